#pragma once
// The inner loops of an Infomax training run, on the data held sample after sample (the values
// of one sample side by side), so that a block of shuffled samples is a few rows and every inner
// loop runs over components or channels, where the compiler uses vector instructions. Each value
// is summed in the order of the plain loops, so that every instruction set gives the same bits.

#include <cstddef>

namespace vectorkernels {

// Rows k, k + step, ... of the lower triangle of the sum over t of x_t x_t^T, added to acc
// (n x n): xs holds `frames` samples of n values.
void CovarianceRows(double const* xs, size_t n, size_t frames, size_t k, size_t step, double* acc);

// x_t <- m x_t (mT: m transposed) for samples begin .. end-1 of xs, also into data (n x frames).
void TransformSamples(double* xs, double* data, double const* mT, size_t n, size_t frames, size_t begin,
                      size_t end);

// Over the samples t (samples[0 .. count-1], or all when null) and v = W x_t (WT: W
// transposed), for components i0 .. i1-1: sums[i] += v_i, or with `moments` sums[i] += v_i^2
// and sums[n + i] += v_i^4.
void ProjectedSums(double const* xs, size_t n, double const* WT, size_t const* samples, size_t count,
                   size_t i0, size_t i1, bool moments, double* sums);

// One block of training: the block's samples (rows of xs picked by
// `samples`) update W (and WT), the momentum step and the bias.
struct InfomaxBlock {
  size_t n, block;
  bool bias, extended;
  double lrate, momentum;
  double const* xs;
  size_t const* samples;
  double const* signs;
  double *u, *y, *th, *grad, *acc, *bsum, *W, *WT, *prevStep, *biasv;
};

void TrainInfomaxBlock(InfomaxBlock const& b);

}  // namespace vectorkernels

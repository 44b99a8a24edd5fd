#pragma once
// Power-of-two and mixed-radix complex transforms over the four lanes of a vector at once:
// every lane is its own sequence, held in split arrays of real and imaginary lanes. They serve
// the FIR overlap-add convolver and the built-in FFT engine's transforms, whose plans (lengths,
// twiddles, the kernel's spectrum) are made by the callers and passed in.

#include <algorithm>
#include <bit>
#include <cmath>
#include <complex>
#include <cstddef>
#include <memory>
#include <numbers>
#include <utility>
#include <vector>

namespace vectorkernels {

// Four lanes side by side; the arithmetic is element by element.
typedef double LaneV4 __attribute__((vector_size(32)));

constexpr std::size_t kLanes = 4;
constexpr std::size_t kPieces = 2 * kLanes;  // real and imaginary part of every lane

// The transform blocks of a thread: two pairs of split arrays (real and
// imaginary lanes) for the ping-pong of the autosort transform, placed at a
// 32-byte boundary of plain storage (a container of vectors would not keep
// that alignment in the build without AVX).
struct LaneWork {
  std::vector<double> store;
  LaneV4 *aRe = nullptr, *aIm = nullptr, *bRe = nullptr, *bIm = nullptr;
  std::size_t fitted = 0;
  void Fit(std::size_t n) {
    if (fitted >= n) return;
    store.assign(4 * kLanes * n + kLanes, 0.0);
    void* p = store.data();
    std::size_t space = store.size() * sizeof(double);
    auto* base = static_cast<LaneV4*>(std::align(sizeof(LaneV4), 4 * n * sizeof(LaneV4), p, space));
    aRe = base;
    aIm = base + n;
    bRe = base + 2 * n;
    bIm = base + 3 * n;
    fitted = n;
  }
};

// The twiddles of length n: e^(-2 pi i j / n) for j below n.
inline void LaneTwiddles(std::size_t n, std::vector<double>& re, std::vector<double>& im) {
  re.resize(n);
  im.resize(n);
  for (std::size_t j = 0; j < n; ++j) {
    const double angle = -2.0 * std::numbers::pi * static_cast<double>(j) / static_cast<double>(n);
    re[j] = std::cos(angle);
    im[j] = std::sin(angle);
  }
}

// The radices that the mixed-radix transform below splits n into: fours, at
// most one two, threes and fives. False when n has another prime factor (or
// is 0); 1 takes no stage.
inline bool LaneRadices(std::size_t n, std::vector<unsigned>& radices) {
  radices.clear();
  if (n == 0) return false;
  for (; n % 4 == 0; n /= 4) radices.push_back(4);
  for (; n % 2 == 0; n /= 2) radices.push_back(2);
  for (; n % 3 == 0; n /= 3) radices.push_back(3);
  for (; n % 5 == 0; n /= 5) radices.push_back(5);
  return n == 1;
}

// Transforms count real sequences of n = 2^m values (in[j], n each), eight at a time, into their
// bins 0 to n/2 (out[j], scaled by 2 / n). zero holds n zeros and spill room for n/2 + 1 bins, for
// the lanes of a last, partial group. twr and twi are LaneTwiddles(n).
void TransformRealSequences(double const* const* in, std::complex<double>* const* out, std::size_t count,
                            unsigned long long n, double const* twr, double const* twi, double const* zero,
                            std::complex<double>* spill, LaneWork& w);

// The shared set-up of a double-precision transform of n = 4 m points of one sequence (m of
// LaneRadices). The four sequences x[4t + j] ride in the four lanes through one transform of m
// points (twRe, twIm: LaneTwiddles(m)), and a last radix-4 step combines them: X[k + q m] = sum
// over j of w^(jk) Y_j[k] (-i)^(jq), w = e^(-2 pi i / n), combine[4 k + j] = w^(jk) for k below m.
// half[k] = e^(-pi i k / n) for k up to n/2 serves the half-length trick of real input of 2n
// points.
struct SequencePlan {
  std::size_t n = 0, m = 0;
  unsigned const* radices = nullptr;
  std::size_t stages = 0;
  double const *twRe = nullptr, *twIm = nullptr;
  double const *combineRe = nullptr, *combineIm = nullptr;
  double const *halfRe = nullptr, *halfIm = nullptr;
};

// In place, plan.n complex values, scaled by `scale`; the inverse transform is the conjugate of
// the forward one of the conjugate.
void TransformComplexSequence(SequencePlan const& plan, LaneWork& w, std::complex<double>* data, bool inverse,
                              double scale);
// The same on split arrays.
void TransformSplitSequence(SequencePlan const& plan, LaneWork& w, double* re, double* im, bool inverse,
                            double scale);
// Forward transform of 2 n real values, the real parts of data, through the complex one of n
// points of their pairs (x[2t] + i x[2t + 1]): bins 0 to n land in data scaled by `scale`, the
// rest are their conjugates. half holds n values.
void TransformRealSequence(SequencePlan const& plan, LaneWork& w, std::complex<double>* data,
                           std::complex<double>* half, double scale);

// The overlap-add convolution's plan: a power-of-two transform length, its twiddles
// (LaneTwiddles(length)) and the kernel's spectrum over that length, scaled by 1 / length.
struct PiecePlan {
  std::size_t length = 0;
  double const *twRe = nullptr, *twIm = nullptr;
  double const *specRe = nullptr, *specIm = nullptr;
};

// The spectrum of the `count` taps (at most length of them) over plan.length points, scaled by
// 1 / length, into specRe and specIm (length values each); twr and twi as in PiecePlan.
void KernelSpectrum(double const* taps, std::size_t count, std::size_t length, double const* twr,
                    double const* twi, double* specRe, double* specIm);

// Convolves the blocks x[c] (n samples each, c below count) with the k-tap kernel of the plan,
// in stretches of length - k + 1 samples (the pieces), eight at a time, adding each piece's
// result into y[c] (n + k - 1 values, cleared before).
void ConvolvePieces(PiecePlan const& plan, std::size_t k, double const* const* x, std::size_t count,
                    std::size_t n, double* const* y, LaneWork& w);

}  // namespace vectorkernels

#pragma once
// Common spatial patterns of two classes of multichannel trials: the filters
// learned from the class scatter matrices, the filtering of a data set's
// trials, their normalised log-variance features and the per-channel min-max
// scaling applied before the filters.
#include <newmat/newmat.h>

#include <string>
#include <vector>

class ClassifierProgress;
namespace platform {
class Random;
}
class CSPDataSetInfo;

namespace trainer {

struct FilterScore {
  int row = 0;  // the filter's row before the reordering by score
  double score = 1.0;
};

// What one training learns; replaced as a whole by the next successful one.
struct CspModel {
  NEWMAT::Matrix W;  // filters in rows, each of length 1
  NEWMAT::Matrix A;  // the inverse of W: spatial patterns in columns
  std::vector<FilterScore> FilterScores;
  NEWMAT::ColumnVector ScaleMax, ScaleMin;
};

// Learns W, A and the scores from the trials (sensors in rows) and labels
// (> 0 class 1, else class 2); shorter trials count as zero-padded to the
// longest. Each filter's score is its median class-1 power share; with
// optimize the rows are reordered by it. The model changes only on success (0). -1000 for differing trial and
// label counts, -10 for trials of differing row counts or no rows, -50 when a
// class has no trial, -51 for a singular composite or filter matrix.
int ComputeCSPFilters(CspModel& model, const std::vector<NEWMAT::Matrix>& trials,
                      const NEWMAT::ColumnVector& labels, bool optimize);
// The data set's filtered trials, W times each trial. -10 when it holds no
// trial or a trial's rows do not match the filters' columns.
int ApplyCSPFilters(const NEWMAT::Matrix& W, CSPDataSetInfo& set);
// 2m features a trial: the variances of the first m and the last m filtered
// rows, each replaced by ln(v / sum). -10 when 2m exceeds the rows (or m < 1);
// -11 when a feature row sums to 0 (that row is left 0).
int ComputeFeatures(CSPDataSetInfo& set, int m);
// Per-channel minimum and maximum over all trials. -10 for no trial.
int ComputeScalingRange(CspModel& model, const std::vector<NEWMAT::Matrix>& trials,
                        ClassifierProgress& progress);
// Maps each channel's training range onto [-1, +1] (a channel whose range is
// empty maps to 0). -10, the trial unchanged, when its rows differ from the
// ranges.
int ScaleData(const CspModel& model, NEWMAT::Matrix& trial, ClassifierProgress& progress);
int ScaleData(const CspModel& model, std::vector<NEWMAT::Matrix>& trials, ClassifierProgress& progress);

// out (rw x n) = w (rw x c) times x (c x n), all row-major.
void MultiplyRows(const double* w, int rw, const double* x, int c, int n, double* out);

// A draw exactly uniform on 0 .. n-1 from the generator's 15-bit values:
// as many joined as n needs, drawn again above the largest multiple of n.
int UniformBelow(platform::Random& random, int n);

// The positions [begin, end) of fold v of k over n elements.
std::pair<int, int> FoldRange(int n, int v, int k);

}  // namespace trainer

#pragma once
// The built-in FastICA engine: centring, whitening through the singular-value
// decomposition of the covariance, and the symmetric fixed-point iteration
// with the tanh non-linearity. Matrices are dense, row-major and contiguous.
//
// Every function reports trouble by its result instead of printing it: a
// failed allocation, a decomposition that does not converge and a covariance
// of too low a rank (a flat channel, or one that is a combination of others)
// stop the computation with a code and leave the outputs empty.
#include <cstddef>
#include <functional>
#include <vector>

#include "tracecore/spatialfilters/decomposingfilter.h"

namespace componentsplitter {

// Rows of equal length, row-major (the decomposing filters' dense matrix).
using Matrix = tracecore::DenseMatrix;

inline double* Row(Matrix& m, size_t r) { return m.v.data() + r * m.cols; }
inline double const* Row(Matrix const& m, size_t r) { return m.v.data() + r * m.cols; }

Matrix Transpose(Matrix const& a);
// a times b; an empty matrix when the sizes do not fit.
Matrix Multiply(Matrix const& a, Matrix const& b);

// Result codes of the engine.
constexpr int kIcaOk = 0;
constexpr int kIcaBadArguments = -1;   // sizes out of range (fewer samples than channels, a > c, ...)
constexpr int kIcaNoMemory = -2;       // an allocation failed
constexpr int kIcaSvdFailed = -3;      // a decomposition did not converge or had too few rows
constexpr int kIcaRankDeficient = -4;  // a zero (or vanishing) singular value: no whitening exists
constexpr int kIcaNotFinite = -5;      // the data hold NaN or infinite values
constexpr int kIcaCancelled = -6;      // the monitor asked to stop

// Text for a result code, for the tool's messages.
char const* IcaErrorText(int code);

// Called after each iteration with its number and convergence measure; false stops the run.
using IcaMonitor = std::function<bool(int iteration, double delta)>;

// Decomposes the m x n matrix A into U diag(w) V^T: A becomes U (m x n), w the
// n singular values, V the n x n matrix. kIcaSvdFailed when m < n or the
// decomposition does not converge (A, w and V are then unspecified).
int SvdDecompose(Matrix& A, size_t m, size_t n, std::vector<double>& w, Matrix& V);

// The unmixing matrix (a x a) for whitened data Z (a rows of r samples),
// starting from the suite's random generator. Stops after maxIter iterations
// or once every row has turned by less than tol (|1 - |w_new . w_old|| <= tol
// for all rows). With tol not below maxIter no iteration runs and the
// decorrelated start is returned. `iterations` receives the count run.
int FastIcaIterate(Matrix const& Z, size_t a, size_t r, int maxIter, double tol, Matrix& W,
                   IcaMonitor const& monitor = {}, int* iterations = nullptr);

// X holds r samples (rows) of c channels (columns) and is not changed. K
// receives the c x a transposed sphering matrix and W the a x a transposed
// unmixing matrix (the caller transposes them back); the components are
// W^T-transposed-back times K-transposed-back times the centred samples.
int ComputeFastICA(Matrix const& X, size_t r, size_t c, size_t a, Matrix& K, Matrix& W, int maxIter,
                   double tol, IcaMonitor const& monitor = {}, int* iterations = nullptr);

}  // namespace componentsplitter

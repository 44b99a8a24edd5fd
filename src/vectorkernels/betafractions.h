#pragma once

#include <cstddef>

namespace vectorkernels {

// out[i] = I_x[i](a, b), the regularised incomplete beta function, for i below n, with lnGammas =
// ln Gamma(a + b) - ln Gamma(a) - ln Gamma(b): not-a-number for x outside [0, 1], for a or b not
// above 0 and for a fraction that does not converge. Each value is the scalar function's to the
// bit: its steps in their order, with the same operations (never a fused multiply-add), sixteen
// points at a time.
void IncompleteBetaOfMany(double a, double b, double lnGammas, double const* x, double* out, size_t n);

}  // namespace vectorkernels

#pragma once

#include <cstddef>

namespace vectorkernels {

// Adds the power (re² + im²), its square, the amplitude (the correctly rounded root of the power)
// and its square of `count` complex values, stored as re, im pairs, to the four sums of each.
void AccumulatePowerAndAmplitude(double const* reIm, size_t count, double* power, double* powerSq,
                                 double* amplitude, double* amplitudeSq);

}  // namespace vectorkernels

#pragma once

#include <cstddef>

namespace vectorkernels {

// Widens [lo, hi] to the `count` values from `in` when all are finite; false when one is an
// infinity or a NaN (lo and hi are then of no use).
bool FiniteRange(float const* in, size_t count, float& lo, float& hi);

}  // namespace vectorkernels

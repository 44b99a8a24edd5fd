#pragma once

#include <cstddef>

namespace vectorkernels {

// For each sample k of [from, from + count): the values rows[g][k] of the `rowCount` rows (each less
// subtracted[g][k] where `subtracted` is given), widened to double, are added one row after the
// other to sum[k - from], and their squares to sumSq[k - from]. Every sum takes its values in row
// order, as a loop over the rows would.
void AccumulateSumAndSquares(float const* const* rows, float const* const* subtracted, size_t rowCount,
                             size_t from, size_t count, double* sum, double* sumSq);

}  // namespace vectorkernels

#pragma once

#include <cstddef>

namespace vectorkernels {

// y[i] = the pixel row of values[i] x scale, plus origin, for i below count. A row is the product
// truncated towards zero, held within a million pixels either way (not-a-number gives the lower
// bound), as a trace's clamp gives it.
void PixelRowsFromSamples(float const* values, size_t count, double scale, int origin, int* y);

}  // namespace vectorkernels

/*
 * Turns float samples into integer pixel rows, with the loop compiled for several Highway targets
 * and the variant that fits the running processor picked at each call.
 */
#include "vectorkernels/pixelrows.h"

#include "vectorkernels/dispatchtargets.h"

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "vectorkernels/pixelrows.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

HWY_BEFORE_NAMESPACE();
namespace vectorkernels {
namespace HWY_NAMESPACE {
namespace {

// Written without branches, so that the loop vectorises.
void PixelRowsFromSamplesOn(float const* values, size_t count, double scale, int origin, int* y) {
  for (size_t i = 0; i < count; ++i) {
    double v = values[i] * scale;
    // A not-a-number fails this comparison and takes the lower bound. Clamping comes before the
    // cast, as converting an out-of-range double to int is undefined.
    v = v > -1e6 ? v : -1e6;
    y[i] = static_cast<int>(v < 1e6 ? v : 1e6) + origin;
  }
}

}  // namespace
}  // namespace HWY_NAMESPACE
}  // namespace vectorkernels
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace vectorkernels {

HWY_EXPORT(PixelRowsFromSamplesOn);

void PixelRowsFromSamples(float const* values, size_t count, double scale, int origin, int* y) {
  HWY_DYNAMIC_DISPATCH(PixelRowsFromSamplesOn)(values, count, scale, origin, y);
}

}  // namespace vectorkernels
#endif

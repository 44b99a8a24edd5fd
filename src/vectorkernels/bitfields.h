#pragma once

#include <cstddef>
#include <cstdint>

namespace vectorkernels {

// Fields of the 32-bit word (the machine's own byte order) at `in` + f x `stride` of each of
// `frames` frames: out[k][f] = (word >> shifts[k]) & masks[k] as a float, for the `fields` fields
// (each mask below 2^31, so every value is exact).
void UnpackBitFields(unsigned char const* in, size_t stride, size_t frames, unsigned const* shifts,
                     uint32_t const* masks, size_t fields, float* const* out);

}  // namespace vectorkernels

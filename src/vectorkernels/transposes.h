#pragma once

#include <cstddef>

namespace vectorkernels {

// Frames of floats (the machine's own byte order, one frame every `stride` bytes from `in`, the
// channels' values side by side from its start) into a row a channel: out[c][at + f] for `frames`
// frames of `channels` channels, a NaN becoming 0.
void FramesToRowsNaNAsZero(unsigned char const* in, size_t stride, size_t frames, size_t channels,
                           float* const* out, size_t at);

// The other way for four rows: the values rows[0..3][f] side by side as floats at `out` +
// f x `stride` for `frames` frames.
void FourRowsToFrames(float const* const* rows, size_t frames, unsigned char* out, size_t stride);

}  // namespace vectorkernels

#pragma once

#include <cstddef>

namespace vectorkernels {

// `count` stored values (the machine's own byte order, at any address) from `in` into floats: the
// value rounded to the nearest float once. DoubleToFloat makes a value beyond the float range an
// infinity of its sign and keeps a NaN a NaN.
void Int16ToFloat(unsigned char const* in, size_t count, float* out);
void Uint16ToFloat(unsigned char const* in, size_t count, float* out);
void Int32ToFloat(unsigned char const* in, size_t count, float* out);
void Uint32ToFloat(unsigned char const* in, size_t count, float* out);
void DoubleToFloat(unsigned char const* in, size_t count, float* out);

// Calibrated int16 samples of whole groups of 8 frames (one every `stride` bytes from `in`, the
// channels' samples side by side from its start): out[c][at + f] = (sample - offsets[c]) * gains[c]
// in float for the `channels` channels. Returns the frames done (a multiple of 8; none with fewer
// than 8 channels); the caller decodes the rest.
size_t CalibrateInt16Frames(unsigned char const* in, size_t stride, size_t frames, float* const* out,
                            size_t at, float const* offsets, float const* gains, size_t channels);

}  // namespace vectorkernels

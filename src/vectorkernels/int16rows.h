#pragma once

#include <cstddef>

namespace vectorkernels {

// dest[t] = v_t x gain + offset for the `count` little-endian 16-bit samples v_t from `bytes` on,
// computed in double and rounded once to float (no fused multiply-add): the same floats on every
// instruction set.
void ScaleInt16ToFloat(unsigned char const* bytes, size_t count, double gain, double offset, float* dest);

// Samples [t0, t1) of `signals` little-endian 16-bit signals of one record, signal c's samples
// from record + byteOffsets[c] on, scaled as ScaleInt16ToFloat scales them, into rows: sample t
// of signal c goes to out[(t - t0) x signals + c].
void ScaleInt16ToRows(unsigned char const* record, long long const* byteOffsets, double const* gains,
                      double const* offsets, size_t signals, long long t0, long long t1, float* out);

}  // namespace vectorkernels

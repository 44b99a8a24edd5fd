#pragma once
// Sample-major rows of 32-bit floats (the sample file's layout) into
// one array a sensor. On a little-endian machine a
// stored float is its own bytes, so the values only change places; a NaN
// read becomes 0, as every reader of the file makes it.
#include <bit>
#include <cstddef>

#include "vectorkernels/transposes.h"

namespace qexformat {

// Whether the transposition below applies: floats in memory as in the file.
constexpr bool kFloatRowsAsStored = std::endian::native == std::endian::little;

// rows x sensors floats from p (row after row) into out[k][at + j]; a NaN
// becomes 0. Returns false (nothing done) where the values would need
// their bytes turned.
inline bool RowsToSensors(unsigned char const* p, size_t rows, size_t sensors, float* const* out, size_t at) {
  if constexpr (!kFloatRowsAsStored) return false;
  vectorkernels::FramesToRowsNaNAsZero(p, sensors * sizeof(float), rows, sensors, out, at);
  return true;
}

}  // namespace qexformat

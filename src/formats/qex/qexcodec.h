#pragma once
// Conversions between sample values and the stored machine types of the data
// modes, and their little-endian byte forms. Shared by the helper's single
// sample codec, the decimating writers and the sample-file reader.
//
// Floating values convert to integers by truncation toward zero; values
// outside the intermediate integer's range saturate (NaN gives 0), so that no
// conversion is undefined. Integer targets then keep the low bits.

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include "formats/qex/qexmodes.h"

namespace qexformat {

inline int32_t TruncI32(double v) {
  if (std::isnan(v)) return 0;
  if (v >= 2147483647.0) return std::numeric_limits<int32_t>::max();
  if (v <= -2147483648.0) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(v);
}

inline int64_t TruncI64(double v) {
  if (std::isnan(v)) return 0;
  if (v >= 9223372036854775807.0) return std::numeric_limits<int64_t>::max();
  if (v <= -9223372036854775808.0) return std::numeric_limits<int64_t>::min();
  return static_cast<int64_t>(v);
}

// Nearest single-precision value; beyond the single range an infinity.
inline float ToFloat(double v) {
  constexpr double kMax = std::numeric_limits<float>::max();
  if (v > kMax) return std::numeric_limits<float>::infinity();
  if (v < -kMax) return -std::numeric_limits<float>::infinity();
  return static_cast<float>(v);
}

// The stored value of x for each machine type (the "T(x)" of the writers).
template <typename T>
T Convert(double x);
template <>
inline int16_t Convert<int16_t>(double x) {
  return static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint32_t>(TruncI32(x))));
}
template <>
inline uint16_t Convert<uint16_t>(double x) {
  return static_cast<uint16_t>(static_cast<uint32_t>(TruncI32(x)));
}
template <>
inline int32_t Convert<int32_t>(double x) {
  return TruncI32(x);
}
template <>
inline uint32_t Convert<uint32_t>(double x) {
  return static_cast<uint32_t>(static_cast<uint64_t>(TruncI64(x)));
}
template <>
inline float Convert<float>(double x) {
  return ToFloat(x);
}
template <>
inline double Convert<double>(double x) {
  return x;
}

template <typename T>
inline void StoreLE(unsigned char* p, T value) {
  if constexpr (std::is_floating_point_v<T>) {
    using U = std::conditional_t<sizeof(T) == 4, uint32_t, uint64_t>;
    StoreLE<U>(p, std::bit_cast<U>(value));
  } else {
    using U = std::make_unsigned_t<T>;
    const U u = static_cast<U>(value);
    if constexpr (std::endian::native == std::endian::little) {
      std::memcpy(p, &u, sizeof u);
    } else {
      for (size_t i = 0; i < sizeof(T); ++i) p[i] = static_cast<unsigned char>(u >> (8 * i));
    }
  }
}

template <typename T>
inline T LoadLE(unsigned char const* p) {
  if constexpr (std::is_floating_point_v<T>) {
    using U = std::conditional_t<sizeof(T) == 4, uint32_t, uint64_t>;
    return std::bit_cast<T>(LoadLE<U>(p));
  } else {
    using U = std::make_unsigned_t<T>;
    U u = 0;
    for (size_t i = 0; i < sizeof(T); ++i) u = static_cast<U>(u | (static_cast<U>(p[i]) << (8 * i)));
    return static_cast<T>(u);
  }
}

// The stored value at p of the data mode, as a double (exact for every type);
// 0 for a mode outside the list.
inline double LoadAsDouble(unsigned char const* p, Qex::Format::Data::Mode mode) {
  switch (mode) {
    case Qex::Format::Data::Int16:
      return LoadLE<int16_t>(p);
    case Qex::Format::Data::Int32:
      return LoadLE<int32_t>(p);
    case Qex::Format::Data::Uint16:
      return LoadLE<uint16_t>(p);
    case Qex::Format::Data::Uint32:
      return LoadLE<uint32_t>(p);
    case Qex::Format::Data::Real4:
      return LoadLE<float>(p);
    case Qex::Format::Data::Real8:
      return LoadLE<double>(p);
  }
  return 0.0;
}

}  // namespace qexformat

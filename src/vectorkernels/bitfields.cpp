/*
 * Splits one packed 32-bit word per frame into a separate float array for each field. The kernel
 * is compiled once for each instruction set Highway targets, and the wrapper at the end picks a
 * build at run time. Within a build, rounds of two vectors come first and a plain loop finishes
 * the leftover frames with the same shift, mask and conversion.
 */
#include "vectorkernels/bitfields.h"

#include <cstring>

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "vectorkernels/bitfields.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

HWY_BEFORE_NAMESPACE();
namespace vectorkernels {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

void UnpackBitFieldsOn(unsigned char const* in, size_t stride, size_t frames, unsigned const* shifts,
                       uint32_t const* masks, size_t fields, float* const* out) {
  // Copied bytewise because a frame's address need not be a multiple of 4; four bytes are read
  // whatever the stride.
  auto word = [&](size_t f) {
    uint32_t bits;
    std::memcpy(&bits, in + f * stride, sizeof bits);
    return bits;
  };
  const hn::ScalableTag<uint32_t> du;
  const hn::RebindToSigned<decltype(du)> di;
  const hn::RebindToFloat<decltype(du)> df;
  const size_t lanes = hn::Lanes(du);
  size_t f = 0;
  // Two vectors of frames a round: the words are read once for all the fields, and each field's
  // store fills at least half a cache line.
  HWY_ALIGN uint32_t words[2 * HWY_MAX_BYTES / sizeof(uint32_t)];
  for (; f + 2 * lanes <= frames; f += 2 * lanes) {
    for (size_t j = 0; j < 2 * lanes; ++j) words[j] = word(f + j);
    const auto lo = hn::Load(du, words), hi = hn::Load(du, words + lanes);
    for (size_t k = 0; k < fields; ++k) {
      const int shift = static_cast<int>(shifts[k]);
      const auto mask = hn::Set(du, masks[k]);
      float* o = out[k] + f;
      // The signed conversion is right because masks below 2^31 leave the sign bit clear. Word
      // 0x00ABC123 with shift 12 and mask 0xFFF gives 0xABC, stored as 2748.0f.
      hn::StoreU(hn::ConvertTo(df, hn::BitCast(di, hn::And(hn::ShiftRightSame(lo, shift), mask))), df, o);
      hn::StoreU(hn::ConvertTo(df, hn::BitCast(di, hn::And(hn::ShiftRightSame(hi, shift), mask))), df,
                 o + lanes);
    }
  }
  for (; f < frames; ++f) {
    const uint32_t bits = word(f);
    for (size_t k = 0; k < fields; ++k)
      out[k][f] = static_cast<float>(static_cast<int32_t>((bits >> shifts[k]) & masks[k]));
  }
}

}  // namespace HWY_NAMESPACE
}  // namespace vectorkernels
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace vectorkernels {

HWY_EXPORT(UnpackBitFieldsOn);

void UnpackBitFields(unsigned char const* in, size_t stride, size_t frames, unsigned const* shifts,
                     uint32_t const* masks, size_t fields, float* const* out) {
  HWY_DYNAMIC_DISPATCH(UnpackBitFieldsOn)(in, stride, frames, shifts, masks, fields, out);
}

}  // namespace vectorkernels
#endif

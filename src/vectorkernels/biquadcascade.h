#pragma once
// The recursion of a cascade of second-order sections over a group of up to four channels' float
// samples, in double, four channels a vector (one a lane, each with its own coefficients) or a
// lone channel with its sections side by side in the lanes; forwards, or forwards and then
// backwards (zero phase) from rest. The callers group the channels, share them among threads and
// hold the scratch.
//
// A section's output for input x0 after x1, x2 and outputs y1, y2 is a0 x0 + a1 x1 + a2 x2 +
// b1 y1 + b2 y2, the five products summed left to right, in every form and on every instruction
// set (never a fused multiply-add): all forms give the same numbers to the bit.

#include <cstddef>

#include "vectorkernels/fourlanes.h"

namespace vectorkernels {

using lanes::V4;

// Without AVX the compiler gives V4 the alignment of two SSE halves (16);
// the AVX build stores it with 32-byte aligned moves, so everything that
// holds a V4 is put at a 32-byte boundary explicitly.
constexpr size_t kV4Align = 32;

// One section's coefficients.
struct BiquadSection {
  double a0, a1, a2, b1, b2;
};

// A section's coefficients for four channels, one a lane; applied element by
// element, so each lane gets the numbers of its own channel's section (and
// four equal lanes those of the one section).
struct LaneBiquad {
  V4 a0, a1, a2, b1, b2;
};

// Up to four channels whose cascades have as many sections (at least one), n samples each (at
// least one), to filter in place. Lanes past `live` repeat lane 0 (its samples and coefficients)
// and are never written back.
struct CascadeGroup {
  BiquadSection const* sections;   // a lone channel's
  LaneBiquad const* laneSections;  // four lanes', at a 32-byte boundary
  size_t count;                    // sections
  float* lanes[4];
  int live;
  size_t n;
  bool zeroPhase;
  // When zeroPhase: room for `chunk` values, then the states noted at the
  // start of every chunk (HistoryLength values each), of the lane type.
  void* scratch;
  size_t chunk;
  bool single;  // one channel in all, run on doubles
  // Zero phase only: a second group of four lanes with as many sections and
  // samples, filtered together with this one over a block that fits one
  // chunk of this group's scratch (the partner's is not used).
  CascadeGroup const* partner;
};

// The history of a cascade: its input's last two values, then each
// section's last two outputs (which are the next section's last two inputs).
constexpr size_t HistoryLength(size_t sections) { return 2 + 2 * sections; }

// Filters the group's lanes in place (see CascadeGroup).
void RunBiquadCascade(CascadeGroup const& g);

}  // namespace vectorkernels

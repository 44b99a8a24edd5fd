#include "vectorkernels/biquadcascade.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <type_traits>
#include <vector>

#include "vectorkernels/dispatchtargets.h"

// The builds for one count of sections (0: any other count) and one lane type
// (V4 for groups of channels, double for a lone channel). The library compiles
// this file once more for each, with VECTORKERNELS_CASCADE_SECTIONS set to the
// count and VECTORKERNELS_CASCADE_LANES to 4 or 1, and that unit holds that
// build alone, for every instruction set (src/vectorkernels/CMakeLists.txt
// lists them); compiled without them, the file holds the dispatch among them.
// The always-inline kernels make every build long to compile, most of all with
// the sanitizers' instrumentation: in one unit they held up the library's build
// for minutes, in units of their own they are compiled side by side.

namespace vectorkernels::cascade {

// The build of N sections for lane type T (RunBiquadCascade picks it).
template <size_t N, class T>
void RunBuild(CascadeGroup const& g);

}  // namespace vectorkernels::cascade

#if defined(VECTORKERNELS_CASCADE_SECTIONS)

namespace vectorkernels::cascade {
#if VECTORKERNELS_CASCADE_LANES == 4
using PartLanes = V4;
#elif VECTORKERNELS_CASCADE_LANES == 1
using PartLanes = double;
#else
#error "VECTORKERNELS_CASCADE_LANES is 4 or 1"
#endif
}  // namespace vectorkernels::cascade

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "vectorkernels/biquadcascade.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

HWY_BEFORE_NAMESPACE();
namespace vectorkernels {
namespace HWY_NAMESPACE {
namespace {

using lanes::F4;

[[gnu::always_inline, maybe_unused]] inline V4 Load(CascadeGroup const& g, size_t i, V4*) {
  return V4{g.lanes[0][i], g.lanes[1][i], g.lanes[2][i], g.lanes[3][i]};
}

[[gnu::always_inline, maybe_unused]] inline void Store(CascadeGroup const& g, size_t i, V4 v) {
  for (int l = 0; l < g.live; ++l) g.lanes[l][i] = static_cast<float>(v[l]);
}

// Four samples of each of four lanes turned round (lanes::Turn): rows of one
// lane's samples become rows of one sample's lanes (and back), so that a block
// of a group is read or written four samples of a channel at a time rather than
// a value at a time.
// Samples begin .. begin+m-1 of the group's lanes into to[0], to[stride],
// ..., in double as Load gives them.
[[gnu::always_inline, maybe_unused]] inline void LoadBlock(CascadeGroup const& g, size_t begin, size_t m,
                                                           V4* to, size_t stride) {
  size_t i = 0;
  for (; i + 4 <= m; i += 4) {
    F4 r[4];
    for (int l = 0; l < 4; ++l) std::memcpy(&r[l], g.lanes[l] + begin + i, sizeof(F4));
    lanes::Turn(r[0], r[1], r[2], r[3]);
    for (size_t k = 0; k < 4; ++k) to[(i + k) * stride] = __builtin_convertvector(r[k], V4);
  }
  for (; i < m; ++i) to[i * stride] = Load(g, begin + i, to);
}

// from[0], from[stride], ... back into samples begin .. begin+m-1 of the
// live lanes, rounded to float as Store rounds them.
[[gnu::always_inline, maybe_unused]] inline void StoreBlock(CascadeGroup const& g, size_t begin, size_t m,
                                                            V4 const* from, size_t stride) {
  size_t i = 0;
  for (; i + 4 <= m; i += 4) {
    F4 r[4];
    for (size_t k = 0; k < 4; ++k) r[k] = __builtin_convertvector(from[(i + k) * stride], F4);
    lanes::Turn(r[0], r[1], r[2], r[3]);
    for (int l = 0; l < g.live; ++l) std::memcpy(g.lanes[l] + begin + i, &r[l], sizeof(F4));
  }
  for (; i < m; ++i) Store(g, begin + i, from[i * stride]);
}

[[gnu::always_inline, maybe_unused]] inline double Load(CascadeGroup const& g, size_t i, double*) {
  return g.lanes[0][i];
}

[[gnu::always_inline, maybe_unused]] inline void Store(CascadeGroup const& g, size_t i, double v) {
  g.lanes[0][i] = static_cast<float>(v);
}

// The coefficients the lane type is multiplied by.
template <class T>
[[gnu::always_inline]] inline auto Sections(CascadeGroup const& g) {
  if constexpr (std::is_same_v<T, double>)
    return g.sections;
  else
    return g.laneSections;
}

// One section's output for input x0 after x1, x2 and outputs y1, y2: the
// five products summed left to right, the one order every form of the
// recursion keeps, so that all forms give the same numbers to the bit.
template <class C, class T>
[[gnu::always_inline]] inline T SectionOutput(C const& c, T x0, T x1, T x2, T y1, T y2) {
  return c.a0 * x0 + c.a1 * x1 + c.a2 * x2 + c.b1 * y1 + c.b2 * y2;
}

// One sample through the cascade. N sections known at compile time keep the
// history in registers; N = 0 takes the count from the group.
template <size_t N, class T>
[[gnu::always_inline]] inline T Through(CascadeGroup const& g, T* h, T v) {
  const size_t count = N > 0 ? N : g.count;
  T x1 = h[0], x2 = h[1];
  h[1] = h[0];
  h[0] = v;
  for (size_t s = 0; s < count; ++s) {
    auto const& c = Sections<T>(g)[s];
    T& y1 = h[2 + 2 * s];
    T& y2 = h[3 + 2 * s];
    const T y = SectionOutput(c, v, x1, x2, y1, y2);
    x1 = y1;
    x2 = y2;
    y2 = y1;
    y1 = y;
    v = y;
  }
  return v;
}

// A history of the lane type: in registers for N sections known at compile
// time, at a 32-byte boundary on the heap otherwise.
template <size_t N, class T>
struct History {
  explicit History(size_t length) {
    if constexpr (N == 0) {
      heap.resize(length * sizeof(T) / sizeof(double) + kV4Align / sizeof(double));
      void* p = heap.data();
      size_t space = heap.size() * sizeof(double);
      h = static_cast<T*>(std::align(kV4Align, sizeof(T) * length, p, space));
    }
    for (size_t k = 0; k < length; ++k) h[k] = T{};
  }
  alignas(kV4Align) T local[HistoryLength(N)];
  T* h = local;
  std::vector<double> heap;
};

// Samples in(0 .. m-1) through the cascade, out(k, value) for each in turn,
// the history carried in h as Through carries it, with the same arithmetic
// in the same order. For N sections known at compile time the sections are
// skewed: in one step section s takes the sample that section s-1 finished
// in the step before, so the sections of a step do not wait for each other
// and the processor overlaps them, where one sample's way through every
// section one after the other leaves it waiting on each section in turn.
template <size_t N, class T, class In, class Out>
[[gnu::always_inline]] inline void Pipe(CascadeGroup const& g, T* h, size_t m, In in, Out out) {
  if (N == 0 || m < N) {
    for (size_t k = 0; k < m; ++k) out(k, Through<N>(g, h, in(k)));
    return;
  }
  constexpr size_t S = N > 0 ? N : 1;
  auto const* c = Sections<T>(g);
  // Section s's last two outputs, and (from the second section) the input
  // before its last two: those two are the previous section's last outputs
  // while it has not taken the step's sample yet.
  T y1[S], y2[S], x2[S];
  T u1 = h[0], u2 = h[1];  // the first section's last two inputs
  for (size_t s = 0; s < S; ++s) {
    y1[s] = h[2 + 2 * s];
    y2[s] = h[3 + 2 * s];
    if (s > 0) x2[s] = h[3 + 2 * (s - 1)];
  }
  size_t done = 0;
  // Section s >= 1 takes the sample section s-1 finished last.
  auto later = [&](size_t s) __attribute__((always_inline)) {
    const T v = y1[s - 1], v1 = y2[s - 1], v2 = x2[s];
    const T y = SectionOutput(c[s], v, v1, v2, y1[s], y2[s]);
    x2[s] = v1;
    y2[s] = y1[s];
    y1[s] = y;
    if (s == S - 1) out(done++, y);
  };
  auto first = [&](T v) __attribute__((always_inline)) {
    const T y = SectionOutput(c[0], v, u1, u2, y1[0], y2[0]);
    u2 = u1;
    u1 = v;
    y2[0] = y1[0];
    y1[0] = y;
    if (S == 1) out(done++, y);
  };
    // Filling: sample k enters while the sections after it are still empty.
#pragma GCC unroll 8
  for (size_t k = 0; k + 1 < S; ++k) {
#pragma GCC unroll 8
    for (size_t s = k; s >= 1; --s) later(s);
    first(in(k));
  }
  // Two samples a turn leave the history's values where the next turn finds
  // them, without copies between registers.
#pragma GCC unroll 2
  for (size_t k = S - 1; k < m; ++k) {
#pragma GCC unroll 8
    for (size_t s = S - 1; s >= 1; --s) later(s);
    first(in(k));
  }
  // Draining: the last samples go through the sections after the first.
#pragma GCC unroll 8
  for (size_t k = 1; k < S; ++k)
#pragma GCC unroll 8
    for (size_t s = S - 1; s >= k; --s) later(s);
  h[0] = u1;
  h[1] = u2;
  for (size_t s = 0; s < S; ++s) {
    h[2 + 2 * s] = y1[s];
    h[3 + 2 * s] = y2[s];
  }
}

// A lone channel in blocks, its sections side by side in the lanes of
// vectors: the sections are skewed by whole blocks (in one turn section s
// works on the block that section s-1 finished in the turn before), so that
// in a turn the lanes are independent and one vector step takes a sample
// through every section. Section s's input is lane s-1 of the outputs kept
// from the turn before, so only each section's own feedback waits on the
// step before. Each output is (((a0 x + a1 x1) + a2 x2) + b1 y1) + b2 y2 as
// Through sums it, element by element, so the numbers are those of Pipe.
// The turns at either end, where some sections have no block, run section by
// section on plain doubles.
constexpr size_t kBlock = 256;

template <size_t N, class In, class Out>
[[gnu::always_inline]] inline void BlockPipe(CascadeGroup const& g, double* h, size_t m, In in, Out out) {
  constexpr size_t S = N, W = (N + 3) / 4, L = 4 * W;
  BiquadSection const* c = g.sections;
  // Lane s: section s. Lanes past the sections have zero coefficients and
  // stay 0. ybuf[i] holds every section's output at step i of its block.
  alignas(kV4Align) double a0[L] = {}, a1[L] = {}, a2[L] = {}, b1[L] = {}, b2[L] = {};
  alignas(kV4Align) double x1[L] = {}, x2[L] = {}, y1[L] = {}, y2[L] = {};
  alignas(kV4Align) double ybuf[kBlock][L] = {};
  for (size_t s = 0; s < S; ++s) {
    a0[s] = c[s].a0;
    a1[s] = c[s].a1;
    a2[s] = c[s].a2;
    b1[s] = c[s].b1;
    b2[s] = c[s].b2;
    y1[s] = h[2 + 2 * s];
    y2[s] = h[3 + 2 * s];
    x1[s] = s == 0 ? h[0] : h[2 * s];
    x2[s] = s == 0 ? h[1] : h[1 + 2 * s];
  }
  const size_t blocks = (m + kBlock - 1) / kBlock;
  auto length = [&](size_t b) { return std::min(kBlock, m - b * kBlock); };
  for (size_t turn = 0; turn + 1 < blocks + S; ++turn) {
    const size_t begin = turn * kBlock;
    if (turn >= S - 1 && turn + 1 < blocks) {
      // Every section has a whole block (only the last block can be short).
      V4 A0[W], A1[W], A2[W], B1[W], B2[W], X1[W], X2[W], Y1[W], Y2[W];
      for (size_t w = 0; w < W; ++w) {
        std::memcpy(&A0[w], a0 + 4 * w, sizeof(V4));
        std::memcpy(&A1[w], a1 + 4 * w, sizeof(V4));
        std::memcpy(&A2[w], a2 + 4 * w, sizeof(V4));
        std::memcpy(&B1[w], b1 + 4 * w, sizeof(V4));
        std::memcpy(&B2[w], b2 + 4 * w, sizeof(V4));
        std::memcpy(&X1[w], x1 + 4 * w, sizeof(V4));
        std::memcpy(&X2[w], x2 + 4 * w, sizeof(V4));
        std::memcpy(&Y1[w], y1 + 4 * w, sizeof(V4));
        std::memcpy(&Y2[w], y2 + 4 * w, sizeof(V4));
      }
      const size_t outBegin = (turn - (S - 1)) * kBlock;
#pragma GCC unroll 2
      for (size_t i = 0; i < kBlock; ++i) {
        V4 prev[W], x[W];
        for (size_t w = 0; w < W; ++w) std::memcpy(&prev[w], ybuf[i] + 4 * w, sizeof(V4));
        const double v = in(begin + i);
        const V4 vs = {v, v, v, v};
        x[0] = VK_SHUFFLE4(prev[0], vs, 4, 0, 1, 2);
        for (size_t w = 1; w < W; ++w) x[w] = VK_SHUFFLE4(prev[w], prev[w - 1], 7, 0, 1, 2);
        for (size_t w = 0; w < W; ++w) {
          const V4 y = A0[w] * x[w] + A1[w] * X1[w] + A2[w] * X2[w] + B1[w] * Y1[w] + B2[w] * Y2[w];
          X2[w] = X1[w];
          X1[w] = x[w];
          Y2[w] = Y1[w];
          Y1[w] = y;
          std::memcpy(ybuf[i] + 4 * w, &y, sizeof(V4));
        }
        out(outBegin + i, Y1[(S - 1) / 4][(S - 1) % 4]);
      }
      for (size_t w = 0; w < W; ++w) {
        std::memcpy(x1 + 4 * w, &X1[w], sizeof(V4));
        std::memcpy(x2 + 4 * w, &X2[w], sizeof(V4));
        std::memcpy(y1 + 4 * w, &Y1[w], sizeof(V4));
        std::memcpy(y2 + 4 * w, &Y2[w], sizeof(V4));
      }
      continue;
    }
    // Section by section, from the last, so that each reads the outputs of
    // the section before it from the turn before, before they are replaced.
    const size_t first = turn >= blocks ? turn - blocks + 1 : 0, last = std::min(turn, S - 1);
    for (size_t s = last + 1; s-- > first;) {
      const size_t len = length(turn - s);
      double u1 = x1[s], u2 = x2[s], v1 = y1[s], v2 = y2[s];
      for (size_t i = 0; i < len; ++i) {
        const double v = s == 0 ? static_cast<double>(in(begin + i)) : ybuf[i][s - 1];
        const double y = a0[s] * v + a1[s] * u1 + a2[s] * u2 + b1[s] * v1 + b2[s] * v2;
        u2 = u1;
        u1 = v;
        v2 = v1;
        v1 = y;
        ybuf[i][s] = y;
      }
      x1[s] = u1;
      x2[s] = u2;
      y1[s] = v1;
      y2[s] = v2;
    }
    if (turn >= S - 1) {
      const size_t b = turn - (S - 1), len = length(b);
      for (size_t i = 0; i < len; ++i) out(b * kBlock + i, ybuf[i][S - 1]);
    }
  }
  h[0] = x1[0];
  h[1] = x2[0];
  for (size_t s = 0; s < S; ++s) {
    h[2 + 2 * s] = y1[s];
    h[3 + 2 * s] = y2[s];
  }
}

// Pipe, or BlockPipe for a lone channel long enough to fill a few blocks.
template <size_t N, class T, class In, class Out>
[[gnu::always_inline]] inline void Stream(CascadeGroup const& g, T* h, size_t m, In in, Out out) {
  if constexpr (N > 0 && std::is_same_v<T, double>)
    if (m >= 4 * kBlock) return BlockPipe<N>(g, h, m, in, out);
  Pipe<N>(g, h, m, in, out);
}

// Two groups of four lanes, zero phase, section by section over a block kept
// lane-major in the scratch (two vectors a sample, the group's then its
// partner's). Pipe's skewed sections need every section's coefficients at
// each step, more vectors than the processor has registers, so they are
// fetched again for every sample; one section at a time needs five, and its
// recursion, one chain of dependent multiply-adds that alone would leave the
// multipliers waiting, runs beside the other group's, which is independent.
// Each lane gets the operations of Through in the same order (a section's
// outputs depend on its inputs alone, so taking the sections one after the
// other over a block changes no number).

// Samples a piece (a multiple of four): two groups' values of a piece take
// 16 KB.
constexpr size_t kPairPiece = 256;

// Every section of both groups over buf (2 m vectors) in place, forwards or
// from the end, the histories carried in ha and hb as Through carries them.
template <bool Backwards>
[[gnu::always_inline]] inline void PairSections(CascadeGroup const& g, V4* ha, V4* hb, V4* buf, size_t m) {
  LaneBiquad const* const sa = g.laneSections;
  LaneBiquad const* const sb = g.partner->laneSections;
  // The section's last two inputs: the history's input values, then for each
  // further section the section before it's last two outputs, taken before
  // that section replaces them.
  V4 ax1 = ha[0], ax2 = ha[1], bx1 = hb[0], bx2 = hb[1];
  for (size_t s = 0; s < g.count; ++s) {
    const LaneBiquad c = sa[s], d = sb[s];
    V4 ay1 = ha[2 + 2 * s], ay2 = ha[3 + 2 * s], by1 = hb[2 + 2 * s], by2 = hb[3 + 2 * s];
    const V4 nextA1 = ay1, nextA2 = ay2, nextB1 = by1, nextB2 = by2;
    // Two samples a turn, the second taking the first's values as its
    // history: the history changes places by name rather than by copies
    // between registers.
    size_t i = 0;
    for (; i + 2 <= m; i += 2) {
      const size_t k0 = Backwards ? m - 1 - i : i, k1 = Backwards ? m - 2 - i : i + 1;
      const V4 v0 = buf[2 * k0], w0 = buf[2 * k0 + 1];
      const V4 y0 = SectionOutput(c, v0, ax1, ax2, ay1, ay2);
      const V4 z0 = SectionOutput(d, w0, bx1, bx2, by1, by2);
      buf[2 * k0] = y0;
      buf[2 * k0 + 1] = z0;
      const V4 v1 = buf[2 * k1], w1 = buf[2 * k1 + 1];
      const V4 y1 = SectionOutput(c, v1, v0, ax1, y0, ay1);
      const V4 z1 = SectionOutput(d, w1, w0, bx1, z0, by1);
      buf[2 * k1] = y1;
      buf[2 * k1 + 1] = z1;
      ax2 = v0;
      ax1 = v1;
      ay2 = y0;
      ay1 = y1;
      bx2 = w0;
      bx1 = w1;
      by2 = z0;
      by1 = z1;
    }
    if (i < m) {
      const size_t k = Backwards ? 0 : i;
      const V4 v = buf[2 * k], w = buf[2 * k + 1];
      const V4 y = SectionOutput(c, v, ax1, ax2, ay1, ay2);
      const V4 z = SectionOutput(d, w, bx1, bx2, by1, by2);
      ax2 = ax1;
      ax1 = v;
      ay2 = ay1;
      ay1 = y;
      bx2 = bx1;
      bx1 = w;
      by2 = by1;
      by1 = z;
      buf[2 * k] = y;
      buf[2 * k + 1] = z;
    }
    if (s == 0) {
      ha[0] = ax1;
      ha[1] = ax2;
      hb[0] = bx1;
      hb[1] = bx2;
    }
    ha[2 + 2 * s] = ay1;
    ha[3 + 2 * s] = ay2;
    hb[2 + 2 * s] = by1;
    hb[3 + 2 * s] = by2;
    ax1 = nextA1;
    ax2 = nextA2;
    bx1 = nextB1;
    bx2 = nextB2;
  }
}

// Zero phase of a group and its partner over a block that fits the scratch
// whole (2 n vectors): the forward pass leaves its result there, the
// backward pass runs over it from the end. Every section runs over a piece
// of kPairPiece samples before the next piece is taken (the histories
// carried from piece to piece), so that the piece stays in the first-level
// cache through the sections rather than the whole block going through
// memory once a section.
template <size_t N>
[[gnu::always_inline]] inline void RunPair(CascadeGroup const& g) {
  CascadeGroup const& p = *g.partner;
  const size_t length = HistoryLength(N > 0 ? N : g.count);
  History<N, V4> forwardA(length), forwardB(length), backwardA(length), backwardB(length);
  const size_t n = g.n;
  V4* const buf = static_cast<V4*>(g.scratch);
  for (size_t o = 0; o < n; o += kPairPiece) {
    const size_t len = std::min(kPairPiece, n - o);
    LoadBlock(g, o, len, buf + 2 * o, 2);
    LoadBlock(p, o, len, buf + 2 * o + 1, 2);
    PairSections<false>(g, forwardA.h, forwardB.h, buf + 2 * o, len);
  }
  for (size_t o = (n - 1) / kPairPiece * kPairPiece;; o -= kPairPiece) {
    const size_t len = std::min(kPairPiece, n - o);
    PairSections<true>(g, backwardA.h, backwardB.h, buf + 2 * o, len);
    StoreBlock(g, o, len, buf + 2 * o, 2);
    StoreBlock(p, o, len, buf + 2 * o + 1, 2);
    if (o == 0) break;
  }
}

template <size_t N, class T>
[[gnu::always_inline]] inline void RunGroup(CascadeGroup const& g) {
  if constexpr (std::is_same_v<T, V4>)
    if (g.partner) return RunPair<N>(g);
  const size_t length = HistoryLength(N > 0 ? N : g.count);
  History<N, T> forward(length);
  T* h = forward.h;
  const size_t n = g.n;
  T* const lane = nullptr;  // picks the lane type's Load
  if (!g.zeroPhase) {
    Stream<N>(
        g, h, n, [&](size_t k) __attribute__((always_inline)) { return Load(g, k, lane); },
        [&](size_t k, T v) __attribute__((always_inline)) { Store(g, k, v); });
    return;
  }
  const size_t chunk = g.chunk;
  const size_t chunks = (n + chunk - 1) / chunk;
  T* const result = static_cast<T*>(g.scratch);
  T* const marks = result + chunk;
  for (size_t k = 0; k + 1 < chunks; ++k) {
    std::copy(h, h + length, marks + k * length);
    const size_t begin = k * chunk;
    Stream<N>(
        g, h, chunk, [&](size_t i) __attribute__((always_inline)) { return Load(g, begin + i, lane); },
        [](size_t, T) __attribute__((always_inline)){});
  }
  std::copy(h, h + length, marks + (chunks - 1) * length);
  // Backwards over the forward result from rest: the reversed sequence
  // filtered and turned round again.
  History<N, T> backward(length);
  T* b = backward.h;
  for (size_t k = chunks; k-- > 0;) {
    const size_t begin = k * chunk, end = std::min(n, begin + chunk);
    std::copy(marks + k * length, marks + (k + 1) * length, h);
    Stream<N>(
        g, h, end - begin, [&](size_t i) __attribute__((always_inline)) { return Load(g, begin + i, lane); },
        [&](size_t i, T v) __attribute__((always_inline)) { result[i] = v; });
    Stream<N>(
        g, b,
        end - begin, [&](size_t i) __attribute__((always_inline)) { return result[end - begin - 1 - i]; },
        [&](size_t i, T v) __attribute__((always_inline)) { Store(g, end - 1 - i, v); });
  }
}

// Each build starts on a cache line, so that the placement of its loops, to
// which their speed is sensitive, does not move with whatever else the library
// holds.
__attribute__((aligned(64))) void RunPart(CascadeGroup const& g) {
  RunGroup<VECTORKERNELS_CASCADE_SECTIONS, cascade::PartLanes>(g);
}

}  // namespace
}  // namespace HWY_NAMESPACE
}  // namespace vectorkernels
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace vectorkernels::cascade {

HWY_EXPORT(RunPart);

template <>
void RunBuild<VECTORKERNELS_CASCADE_SECTIONS, PartLanes>(CascadeGroup const& g) {
  HWY_DYNAMIC_DISPATCH(RunPart)(g);
}

}  // namespace vectorkernels::cascade
#endif

#else

namespace vectorkernels {
namespace cascade {

#define VECTORKERNELS_CASCADE_BUILDS(N)      \
  template <>                                \
  void RunBuild<N, V4>(CascadeGroup const&); \
  template <>                                \
  void RunBuild<N, double>(CascadeGroup const&);
VECTORKERNELS_CASCADE_BUILDS(1)
VECTORKERNELS_CASCADE_BUILDS(2)
VECTORKERNELS_CASCADE_BUILDS(3)
VECTORKERNELS_CASCADE_BUILDS(4)
VECTORKERNELS_CASCADE_BUILDS(5)
VECTORKERNELS_CASCADE_BUILDS(6)
VECTORKERNELS_CASCADE_BUILDS(0)

template <size_t N>
void RunSections(CascadeGroup const& g) {
  if (g.single)
    RunBuild<N, double>(g);
  else
    RunBuild<N, V4>(g);
}

}  // namespace cascade

void RunBiquadCascade(CascadeGroup const& g) {
  using namespace cascade;
  switch (g.count) {
    case 1:
      return RunSections<1>(g);
    case 2:
      return RunSections<2>(g);
    case 3:
      return RunSections<3>(g);
    case 4:
      return RunSections<4>(g);
    case 5:
      return RunSections<5>(g);
    case 6:
      return RunSections<6>(g);
    default:
      return RunSections<0>(g);
  }
}

}  // namespace vectorkernels

#endif  // VECTORKERNELS_CASCADE_SECTIONS

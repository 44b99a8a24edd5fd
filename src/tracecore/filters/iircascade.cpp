#include "tracecore/filters/iircascade.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <mutex>
#include <tuple>
#include <type_traits>

#include "tracecore/processing/workers.h"

// The vector helpers are inlined into both builds of the kernel: the ABI of
// passing vectors between functions never comes into play.
#pragma GCC diagnostic ignored "-Wpsabi"

namespace tracecore {

// A named namespace, kept out of the library's exports: the kernels are
// compiled in several units (see the end of this file), which call one another.
#pragma GCC visibility push(hidden)
namespace cascade {

// Four channels side by side; the arithmetic is element by element, so each
// lane gets the numbers of the scalar recursion. A lone channel keeps plain
// doubles (no idle lanes in its scratch) and puts its sections in the lanes
// instead (BlockPipe).
typedef double V4 __attribute__((vector_size(32)));
typedef long long V4i __attribute__((vector_size(32)));
// Four samples of one channel, as stored.
typedef float F4 __attribute__((vector_size(16)));
typedef int F4i __attribute__((vector_size(16)));
// Lanes of two vectors picked by constant indices (0-3 the first, 4-7 the second), in the
// spelling of the compiler at hand.
#if defined(__clang__)
#define Shuffle4(a, b, i0, i1, i2, i3) __builtin_shufflevector(a, b, i0, i1, i2, i3)
#define Shuffle4f(a, b, i0, i1, i2, i3) __builtin_shufflevector(a, b, i0, i1, i2, i3)
#else
#define Shuffle4(a, b, i0, i1, i2, i3) __builtin_shuffle(a, b, V4i{i0, i1, i2, i3})
#define Shuffle4f(a, b, i0, i1, i2, i3) __builtin_shuffle(a, b, F4i{i0, i1, i2, i3})
#endif

// Blocks below this many channel samples are filtered on the calling thread.
// A viewer's page (10 s of 64 channels at 512 Hz: 327 680, a few
// milliseconds) is among them: shared among threads it would wait for the
// slowest of them, and on a machine busy with other work a helper that loses
// its processor halfway through its channels holds the page up for longer
// than the whole page takes on one thread. Longer blocks are shared.
constexpr size_t kThreadedSamples = size_t{1} << 20;
// Zero phase runs the backward pass over the forward pass's result, kept in
// double. A block is taken in chunks of at most this many bytes of that
// result, so the scratch stays bounded (and is kept from call to call)
// however long the block: the forward state at the start of every chunk is
// noted on a first forward pass, and each chunk's forward result is made
// again from its noted state, from the last chunk to the first, just before
// the backward pass runs over it. The numbers are those of one forward pass
// over the whole block.
constexpr size_t kChunkBytes = size_t{16} << 20;
// The largest scratch kept for the next call.
constexpr size_t kKeptScratchBytes = size_t{20} << 20;

// Without AVX the compiler gives V4 the alignment of two SSE halves (16);
// the AVX build stores it with 32-byte aligned moves, so everything that
// holds a V4 is put at a 32-byte boundary explicitly.
constexpr size_t kV4Align = 32;

// A section's coefficients for four channels, one a lane; applied element by
// element, so each lane gets the numbers of its own channel's section (and
// four equal lanes those of the one section).
struct LaneBiquad {
  V4 a0, a1, a2, b1, b2;
};

// Up to four channels whose cascades have as many sections. Lanes past
// `live` repeat lane 0 (its samples and coefficients) and are never written
// back.
struct Group {
  Biquad const* sections;          // a lone channel's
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
  // samples, filtered together with this one (RunPair) over a block that
  // fits one chunk of this group's scratch (the partner's is not used).
  Group const* partner;
};

[[gnu::always_inline]] inline V4 Load(Group const& g, size_t i, V4*) {
  return V4{g.lanes[0][i], g.lanes[1][i], g.lanes[2][i], g.lanes[3][i]};
}

[[gnu::always_inline]] inline void Store(Group const& g, size_t i, V4 v) {
  for (int l = 0; l < g.live; ++l) g.lanes[l][i] = static_cast<float>(v[l]);
}

// Four samples of each of four lanes turned round: rows of one lane's
// samples become rows of one sample's lanes (and back), so that a block of a
// group is read or written four samples of a channel at a time rather than a
// value at a time.
[[gnu::always_inline]] inline void Turn(F4& r0, F4& r1, F4& r2, F4& r3) {
  const F4 t0 = Shuffle4f(r0, r1, 0, 4, 1, 5), t1 = Shuffle4f(r2, r3, 0, 4, 1, 5);
  const F4 t2 = Shuffle4f(r0, r1, 2, 6, 3, 7), t3 = Shuffle4f(r2, r3, 2, 6, 3, 7);
  r0 = Shuffle4f(t0, t1, 0, 1, 4, 5);
  r1 = Shuffle4f(t0, t1, 2, 3, 6, 7);
  r2 = Shuffle4f(t2, t3, 0, 1, 4, 5);
  r3 = Shuffle4f(t2, t3, 2, 3, 6, 7);
}

// Samples begin .. begin+m-1 of the group's lanes into to[0], to[stride],
// ..., in double as Load gives them.
[[gnu::always_inline]] inline void LoadBlock(Group const& g, size_t begin, size_t m, V4* to, size_t stride) {
  size_t i = 0;
  for (; i + 4 <= m; i += 4) {
    F4 r[4];
    for (int l = 0; l < 4; ++l) std::memcpy(&r[l], g.lanes[l] + begin + i, sizeof(F4));
    Turn(r[0], r[1], r[2], r[3]);
    for (size_t k = 0; k < 4; ++k) to[(i + k) * stride] = __builtin_convertvector(r[k], V4);
  }
  for (; i < m; ++i) to[i * stride] = Load(g, begin + i, to);
}

// from[0], from[stride], ... back into samples begin .. begin+m-1 of the
// live lanes, rounded to float as Store rounds them.
[[gnu::always_inline]] inline void StoreBlock(Group const& g, size_t begin, size_t m, V4 const* from,
                                              size_t stride) {
  size_t i = 0;
  for (; i + 4 <= m; i += 4) {
    F4 r[4];
    for (size_t k = 0; k < 4; ++k) r[k] = __builtin_convertvector(from[(i + k) * stride], F4);
    Turn(r[0], r[1], r[2], r[3]);
    for (int l = 0; l < g.live; ++l) std::memcpy(g.lanes[l] + begin + i, &r[l], sizeof(F4));
  }
  for (; i < m; ++i) Store(g, begin + i, from[i * stride]);
}

[[gnu::always_inline]] inline double Load(Group const& g, size_t i, double*) { return g.lanes[0][i]; }

[[gnu::always_inline]] inline void Store(Group const& g, size_t i, double v) {
  g.lanes[0][i] = static_cast<float>(v);
}

// The coefficients the lane type is multiplied by.
template <class T>
[[gnu::always_inline]] inline auto Sections(Group const& g) {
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

// The history of a cascade: its input's last two values, then each
// section's last two outputs (which are the next section's last two inputs).
constexpr size_t HistoryLength(size_t sections) { return 2 + 2 * sections; }

// One sample through the cascade. N sections known at compile time keep the
// history in registers; N = 0 takes the count from the group.
template <size_t N, class T>
[[gnu::always_inline]] inline T Through(Group const& g, T* h, T v) {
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
[[gnu::always_inline]] inline void Pipe(Group const& g, T* h, size_t m, In in, Out out) {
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
[[gnu::always_inline]] inline void BlockPipe(Group const& g, double* h, size_t m, In in, Out out) {
  constexpr size_t S = N, W = (N + 3) / 4, L = 4 * W;
  Biquad const* c = g.sections;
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
        x[0] = Shuffle4(prev[0], vs, 4, 0, 1, 2);
        for (size_t w = 1; w < W; ++w) x[w] = Shuffle4(prev[w], prev[w - 1], 7, 0, 1, 2);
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
[[gnu::always_inline]] inline void Stream(Group const& g, T* h, size_t m, In in, Out out) {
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
[[gnu::always_inline]] inline void PairSections(Group const& g, V4* ha, V4* hb, V4* buf, size_t m) {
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
[[gnu::always_inline]] inline void RunPair(Group const& g) {
  Group const& p = *g.partner;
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
[[gnu::always_inline]] inline void RunGroup(Group const& g) {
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

// The AVX builds differ only in their instructions (three operands, no
// fused multiply-add), not in their numbers. Each starts on a cache line, so
// that the placement of its loops, to which their speed is sensitive, does
// not move with whatever else the library holds.
template <size_t N, class T>
__attribute__((target("avx2"), aligned(64))) void RunAvx2(Group const& g) {
  RunGroup<N, T>(g);
}
template <size_t N, class T>
__attribute__((aligned(64))) void RunBase(Group const& g) {
  RunGroup<N, T>(g);
}

// The builds for one count of sections (0: any other count), one lane type
// (V4 for groups of channels, double for a lone channel) and one instruction
// set. The build of the library compiles this file once more for each, with
// TRACECORE_CASCADE_SECTIONS set to the count, TRACECORE_CASCADE_LANES to 4
// or 1 and TRACECORE_CASCADE_AVX2 to 1 or 0, and that unit holds that build
// alone (src/tracecore/CMakeLists.txt lists them); compiled without them, the
// file holds the rest. The always-inline kernels make every build long to
// compile, most of all with the sanitizers' instrumentation: in one unit they
// held up the library's build for minutes, in units of their own they are
// compiled side by side.
#define TRACECORE_CASCADE_BUILDS(EXTERN, N, T)      \
  EXTERN template void RunAvx2<N, T>(Group const&); \
  EXTERN template void RunBase<N, T>(Group const&);

#if defined(TRACECORE_CASCADE_SECTIONS)

#if TRACECORE_CASCADE_LANES == 4
using PartLanes = V4;
#elif TRACECORE_CASCADE_LANES == 1
using PartLanes = double;
#else
#error "TRACECORE_CASCADE_LANES is 4 or 1"
#endif
#if TRACECORE_CASCADE_AVX2
template void RunAvx2<TRACECORE_CASCADE_SECTIONS, PartLanes>(Group const&);
#else
template void RunBase<TRACECORE_CASCADE_SECTIONS, PartLanes>(Group const&);
#endif

#else

#define TRACECORE_CASCADE_EXTERN(N)       \
  TRACECORE_CASCADE_BUILDS(extern, N, V4) \
  TRACECORE_CASCADE_BUILDS(extern, N, double)
TRACECORE_CASCADE_EXTERN(1)
TRACECORE_CASCADE_EXTERN(2)
TRACECORE_CASCADE_EXTERN(3)
TRACECORE_CASCADE_EXTERN(4)
TRACECORE_CASCADE_EXTERN(5)
TRACECORE_CASCADE_EXTERN(6)
TRACECORE_CASCADE_EXTERN(0)

template <size_t N>
void RunSections(Group const& g, bool avx2) {
  if (g.single)
    avx2 ? RunAvx2<N, double>(g) : RunBase<N, double>(g);
  else
    avx2 ? RunAvx2<N, V4>(g) : RunBase<N, V4>(g);
}

void Run(Group const& g) {
  static const bool avx2 = __builtin_cpu_supports("avx2");
  switch (g.count) {
    case 1:
      return RunSections<1>(g, avx2);
    case 2:
      return RunSections<2>(g, avx2);
    case 3:
      return RunSections<3>(g, avx2);
    case 4:
      return RunSections<4>(g, avx2);
    case 5:
      return RunSections<5>(g, avx2);
    case 6:
      return RunSections<6>(g, avx2);
    default:
      return RunSections<0>(g, avx2);
  }
}

// The chunk length (samples) for a block of n samples whose values take
// `bytes` each, and the scratch it needs in doubles (with room to align).
size_t ChunkLength(size_t n, size_t bytes) { return std::max<size_t>(1, std::min(n, kChunkBytes / bytes)); }

size_t ScratchDoubles(size_t n, size_t bytes, size_t sections) {
  const size_t chunk = ChunkLength(n, bytes), chunks = (n + chunk - 1) / chunk;
  return (chunk + chunks * HistoryLength(sections)) * bytes / sizeof(double) + kV4Align / sizeof(double);
}

// Zero-phase scratch kept between calls, one buffer a worker. The buffers
// hold doubles; vectors of four are placed at the first 32-byte boundary.
using Scratch = std::vector<double>;

class ScratchPool {
 public:
  std::unique_ptr<Scratch> Take(size_t doubles) {
    std::unique_ptr<Scratch> b;
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      if (!m_free.empty()) {
        b = std::move(m_free.back());
        m_free.pop_back();
      }
    }
    if (!b) b = std::make_unique<Scratch>();
    if (b->size() < doubles) b->resize(doubles);
    return b;
  }
  // Only a cascade of very many sections over a very long block needs more
  // than a chunk's worth; that is let go rather than kept.
  void Give(std::unique_ptr<Scratch> b) {
    if (b->size() * sizeof(double) > kKeptScratchBytes) return;
    std::lock_guard<std::mutex> lock(m_mutex);
    m_free.push_back(std::move(b));
  }

 private:
  std::mutex m_mutex;
  std::vector<std::unique_ptr<Scratch>> m_free;
};

void* Aligned(Scratch& b) {
  void* p = b.data();
  size_t space = b.size() * sizeof(double);
  return std::align(kV4Align, sizeof(V4), p, space);
}

ScratchPool& Pool() {
  static ScratchPool pool;
  return pool;
}

#endif  // TRACECORE_CASCADE_SECTIONS

}  // namespace cascade
#pragma GCC visibility pop

#if !defined(TRACECORE_CASCADE_SECTIONS)

void SectionCascade::Run(float* const* channels, size_t count, size_t n) const {
  using namespace cascade;
  if (!channels || count == 0 || n == 0 || sections.empty()) return;
  std::vector<CascadeChannel> each(count);
  for (size_t c = 0; c < count; ++c) each[c] = CascadeChannel{this, channels[c], n};
  RunCascades(each.data(), count);
}

void RunCascades(CascadeChannel const* channels, size_t count) {
  using namespace cascade;
  if (!channels || count == 0) return;
  std::vector<CascadeChannel const*> todo;
  for (size_t c = 0; c < count; ++c) {
    CascadeChannel const& ch = channels[c];
    if (ch.cascade && ch.samples && ch.n > 0 && !ch.cascade->sections.empty()) todo.push_back(&ch);
  }
  // Channels that can share vectors next to each other, the longest work
  // first so that the threads finish together; the callers' order otherwise.
  auto key = [](CascadeChannel const* ch) {
    return std::tuple(ch->n * ch->cascade->sections.size(), ch->n, ch->cascade->sections.size(),
                      ch->cascade->zeroPhase);
  };
  std::stable_sort(todo.begin(), todo.end(),
                   [&](CascadeChannel const* a, CascadeChannel const* b) { return key(a) > key(b); });
  struct Lanes {
    CascadeChannel const* lane[4];
    int live;
  };
  std::vector<Lanes> groups;
  size_t samples = 0, mostSections = 0, scratchDoubles = 0;
  for (CascadeChannel const* ch : todo) {
    if (groups.empty() || groups.back().live == 4 || key(groups.back().lane[0]) != key(ch))
      groups.push_back(Lanes{{ch, ch, ch, ch}, 0});
    groups.back().lane[groups.back().live++] = ch;
    samples += ch->n;
    mostSections = std::max(mostSections, ch->cascade->sections.size());
  }
  if (groups.empty()) return;
  const unsigned workers = WorkerCount(samples, kThreadedSamples, groups.size());
  // On one thread (a viewer's page) zero-phase groups of four lanes go two by
  // two where their blocks and section counts agree and the block fits one
  // chunk (RunPair); the rest one by one. Shared among threads, the finer
  // items of single groups keep the threads even. An item is the index of
  // its first group and whether the next one goes with it.
  struct Item {
    size_t group;
    bool pair;
  };
  std::vector<Item> items;
  items.reserve(groups.size());
  for (size_t k = 0; k < groups.size(); ++k) {
    Lanes const& l = groups[k];
    const size_t n = l.lane[0]->n;
    const bool pair = workers == 1 && k + 1 < groups.size() && l.live > 1 && groups[k + 1].live > 1 &&
                      l.lane[0]->cascade->zeroPhase && key(l.lane[0]) == key(groups[k + 1].lane[0]) &&
                      ChunkLength(n, 2 * sizeof(V4)) == n;
    items.push_back(Item{k, pair});
    if (pair) ++k;
  }
  // A lone channel needs values of one double, groups of four of a V4, pairs of two.
  auto valueBytes = [&](Item const& item) {
    return groups[item.group].live == 1 ? sizeof(double) : item.pair ? 2 * sizeof(V4) : sizeof(V4);
  };
  for (Item const& item : items) {
    CascadeChannel const& first = *groups[item.group].lane[0];
    if (first.cascade->zeroPhase)
      scratchDoubles =
          std::max(scratchDoubles, ScratchDoubles(first.n, valueBytes(item), first.cascade->sections.size()));
  }
  // The scratch is taken here, so that a failing allocation reaches the caller.
  std::vector<std::unique_ptr<Scratch>> scratch(scratchDoubles > 0 ? workers : 0);
  for (auto& b : scratch) b = Pool().Take(scratchDoubles);
  // Room for the lane coefficients of two groups.
  std::vector<Scratch> coefficients(
      workers, Scratch(2 * mostSections * sizeof(LaneBiquad) / sizeof(double) + kV4Align / sizeof(double)));
  std::atomic<size_t> next{0};
  auto work = [&](unsigned w) {
    auto* lanes = static_cast<LaneBiquad*>(Aligned(coefficients[w]));
    auto fill = [&](Lanes const& l, LaneBiquad* to, Group& group) {
      SectionCascade const& first = *l.lane[0]->cascade;
      group.sections = first.sections.data();
      group.laneSections = to;
      group.count = first.sections.size();
      group.live = l.live;
      group.n = l.lane[0]->n;
      group.zeroPhase = first.zeroPhase;
      group.single = l.live == 1;
      for (size_t i = 0; i < 4; ++i) group.lanes[i] = l.lane[i]->samples;
      if (!group.single)
        for (size_t s = 0; s < group.count; ++s)
          for (int i = 0; i < 4; ++i) {
            Biquad const& b = l.lane[i]->cascade->sections[s];
            to[s].a0[i] = b.a0;
            to[s].a1[i] = b.a1;
            to[s].a2[i] = b.a2;
            to[s].b1[i] = b.b1;
            to[s].b2[i] = b.b2;
          }
    };
    for (size_t k = next++; k < items.size(); k = next++) {
      Item const& item = items[k];
      Group group{}, partner{};
      fill(groups[item.group], lanes, group);
      if (item.pair) {
        fill(groups[item.group + 1], lanes + mostSections, partner);
        group.partner = &partner;
      }
      if (group.zeroPhase) {
        group.scratch = Aligned(*scratch[w]);
        group.chunk = ChunkLength(group.n, valueBytes(item));
      }
      cascade::Run(group);
    }
  };
  RunWorkers(workers, work);
  for (auto& b : scratch) Pool().Give(std::move(b));
}

void SectionCascade::Pass(double const* in, double* out, size_t n) const {
  std::vector<Biquad> const& s = sections;
  std::vector<double> x1(s.size()), x2(s.size()), y1(s.size()), y2(s.size());
  for (size_t i = 0; i < n; ++i) {
    double v = in[i];
    for (size_t k = 0; k < s.size(); ++k) {
      const double y = cascade::SectionOutput(s[k], v, x1[k], x2[k], y1[k], y2[k]);
      x2[k] = x1[k];
      x1[k] = v;
      y2[k] = y1[k];
      y1[k] = y;
      v = y;
    }
    out[i] = v;
  }
}

#endif  // TRACECORE_CASCADE_SECTIONS

}  // namespace tracecore

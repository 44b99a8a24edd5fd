#include "tracecore/iircascade.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>

#include "tracecore/workers.h"

// The vector helpers are inlined into both builds of the kernel: the ABI of
// passing vectors between functions never comes into play.
#pragma GCC diagnostic ignored "-Wpsabi"

namespace tracecore {

namespace {

// Four channels side by side; the arithmetic is element by element, so each
// lane gets the numbers of the scalar recursion.
typedef double V4 __attribute__((vector_size(32)));

// Blocks below this many channel samples are filtered on the calling thread.
constexpr size_t kThreadedSamples = size_t{1} << 22;
// The largest zero-phase scratch kept for the next call: ten minutes of four
// channels at 1000 Hz.
constexpr size_t kKeptScratchBytes = size_t{20} << 20;

// Without AVX the compiler gives V4 the alignment of two SSE halves (16);
// the AVX build stores it with 32-byte aligned moves, so everything that
// holds a V4 is put at a 32-byte boundary explicitly.
constexpr size_t kV4Align = 32;

// Up to four channels of one cascade. Lanes past `live` repeat lane 0 and are
// never written back.
struct Group {
  Biquad const* sections;
  size_t count;  // sections
  float* lanes[4];
  int live;
  size_t n;
  bool zeroPhase;
  V4* scratch;  // n values when zeroPhase
};

[[gnu::always_inline]] inline V4 Load(Group const& g, size_t i) {
  return V4{g.lanes[0][i], g.lanes[1][i], g.lanes[2][i], g.lanes[3][i]};
}

[[gnu::always_inline]] inline void Store(Group const& g, size_t i, V4 v) {
  for (int l = 0; l < g.live; ++l) g.lanes[l][i] = static_cast<float>(v[l]);
}

// The history of a cascade: its input's last two values, then each
// section's last two outputs (which are the next section's last two inputs).
constexpr size_t HistoryLength(size_t sections) { return 2 + 2 * sections; }

// One sample through the cascade. N sections known at compile time keep the
// history in registers; N = 0 takes the count from the group.
template <size_t N>
[[gnu::always_inline]] inline V4 Through(Group const& g, V4* h, V4 v) {
  const size_t count = N > 0 ? N : g.count;
  V4 x1 = h[0], x2 = h[1];
  h[1] = h[0];
  h[0] = v;
  for (size_t s = 0; s < count; ++s) {
    Biquad const& c = g.sections[s];
    V4& y1 = h[2 + 2 * s];
    V4& y2 = h[3 + 2 * s];
    const V4 y = c.a0 * v + c.a1 * x1 + c.a2 * x2 + c.b1 * y1 + c.b2 * y2;
    x1 = y1;
    x2 = y2;
    y2 = y1;
    y1 = y;
    v = y;
  }
  return v;
}

template <size_t N>
[[gnu::always_inline]] inline void RunGroup(Group const& g) {
  const size_t length = HistoryLength(N > 0 ? N : g.count);
  alignas(kV4Align) V4 local[HistoryLength(N)];
  V4* h = local;
  std::vector<double> heap;
  if constexpr (N == 0) {
    // Room for the history at a 32-byte boundary.
    heap.resize(4 * length + kV4Align / sizeof(double));
    void* p = heap.data();
    size_t space = heap.size() * sizeof(double);
    h = static_cast<V4*>(std::align(kV4Align, sizeof(V4) * length, p, space));
  }
  for (size_t k = 0; k < length; ++k) h[k] = V4{};
  const size_t n = g.n;
  if (!g.zeroPhase) {
    for (size_t i = 0; i < n; ++i) Store(g, i, Through<N>(g, h, Load(g, i)));
    return;
  }
  for (size_t i = 0; i < n; ++i) g.scratch[i] = Through<N>(g, h, Load(g, i));
  // Backwards over the forward result from rest: the reversed sequence
  // filtered and turned round again.
  for (size_t k = 0; k < length; ++k) h[k] = V4{};
  for (size_t i = n; i-- > 0;) Store(g, i, Through<N>(g, h, g.scratch[i]));
}

[[gnu::always_inline]] inline void RunAny(Group const& g) {
  switch (g.count) {
    case 1:
      return RunGroup<1>(g);
    case 2:
      return RunGroup<2>(g);
    case 3:
      return RunGroup<3>(g);
    case 4:
      return RunGroup<4>(g);
    case 5:
      return RunGroup<5>(g);
    case 6:
      return RunGroup<6>(g);
    default:
      return RunGroup<0>(g);
  }
}

__attribute__((target("avx2"))) void RunAvx2(Group const& g) { RunAny(g); }
void RunBase(Group const& g) { RunAny(g); }

void Run(Group const& g) {
  static const bool avx2 = __builtin_cpu_supports("avx2");
  if (avx2)
    RunAvx2(g);
  else
    RunBase(g);
}

// Zero-phase scratch kept between calls, one buffer a worker. The buffers
// hold doubles; vectors of four are placed at the first 32-byte boundary.
using Scratch = std::vector<double>;

class ScratchPool {
 public:
  std::unique_ptr<Scratch> Take(size_t n) {
    std::unique_ptr<Scratch> b;
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      if (!m_free.empty()) {
        b = std::move(m_free.back());
        m_free.pop_back();
      }
    }
    if (!b) b = std::make_unique<Scratch>();
    if (b->size() < 4 * n + 4) b->resize(4 * n + 4);
    return b;
  }
  // Buffers of long blocks (a whole recording) are let go rather than kept
  // for the life of the program; those of pages are kept.
  void Give(std::unique_ptr<Scratch> b) {
    if (b->size() * sizeof(double) > kKeptScratchBytes) return;
    std::lock_guard<std::mutex> lock(m_mutex);
    m_free.push_back(std::move(b));
  }

 private:
  std::mutex m_mutex;
  std::vector<std::unique_ptr<Scratch>> m_free;
};

V4* Aligned(Scratch& b) {
  void* p = b.data();
  size_t space = b.size() * sizeof(double);
  return static_cast<V4*>(std::align(kV4Align, sizeof(V4), p, space));
}

ScratchPool& Pool() {
  static ScratchPool pool;
  return pool;
}

}  // namespace

void SectionCascade::Run(float* const* channels, size_t count, size_t n) const {
  if (!channels || count == 0 || n == 0 || sections.empty()) return;
  const size_t groups = (count + 3) / 4;
  const unsigned workers = WorkerCount(count * n, kThreadedSamples, groups);
  // The scratch is taken here, so that a failing allocation reaches the caller.
  std::vector<std::unique_ptr<Scratch>> scratch(zeroPhase ? workers : 0);
  for (auto& b : scratch) b = Pool().Take(n);
  std::atomic<size_t> next{0};
  auto work = [&](unsigned w) {
    for (size_t g = next++; g < groups; g = next++) {
      Group group{
          sections.data(), sections.size(), {}, 0, n, zeroPhase, zeroPhase ? Aligned(*scratch[w]) : nullptr};
      for (size_t l = 0; l < 4; ++l) {
        const size_t c = 4 * g + l;
        group.lanes[l] = c < count ? channels[c] : channels[4 * g];
        if (c < count) group.live = static_cast<int>(l) + 1;
      }
      tracecore::Run(group);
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
      const double y = s[k].a0 * v + s[k].a1 * x1[k] + s[k].a2 * x2[k] + s[k].b1 * y1[k] + s[k].b2 * y2[k];
      x2[k] = x1[k];
      x1[k] = v;
      y2[k] = y1[k];
      y1[k] = y;
      v = y;
    }
    out[i] = v;
  }
}

}  // namespace tracecore

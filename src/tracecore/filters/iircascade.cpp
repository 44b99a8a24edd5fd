#include "tracecore/filters/iircascade.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>
#include <tuple>

#include "tracecore/processing/workers.h"
#include "vectorkernels/biquadcascade.h"

namespace tracecore {

namespace {

using vectorkernels::CascadeGroup;
using vectorkernels::HistoryLength;
using vectorkernels::kV4Align;
using vectorkernels::LaneBiquad;
using vectorkernels::V4;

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

// One section's output for input x0 after x1, x2 and outputs y1, y2: the
// five products summed left to right, the one order every form of the
// recursion keeps, so that all forms give the same numbers to the bit.
inline double SectionOutput(Biquad const& c, double x0, double x1, double x2, double y1, double y2) {
  return c.a0 * x0 + c.a1 * x1 + c.a2 * x2 + c.b1 * y1 + c.b2 * y2;
}

}  // namespace

void SectionCascade::Run(float* const* channels, size_t count, size_t n) const {
  if (!channels || count == 0 || n == 0 || sections.empty()) return;
  std::vector<CascadeChannel> each(count);
  for (size_t c = 0; c < count; ++c) each[c] = CascadeChannel{this, channels[c], n};
  RunCascades(each.data(), count);
}

void RunCascades(CascadeChannel const* channels, size_t count) {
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
  // chunk (the group's partner); the rest one by one. Shared among threads, the finer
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
  // and those of a lone channel.
  std::vector<std::vector<vectorkernels::BiquadSection>> plain(
      workers, std::vector<vectorkernels::BiquadSection>(mostSections));
  std::atomic<size_t> next{0};
  auto work = [&](unsigned w) {
    auto* lanes = static_cast<LaneBiquad*>(Aligned(coefficients[w]));
    auto fill = [&](Lanes const& l, LaneBiquad* to, vectorkernels::BiquadSection* one, CascadeGroup& group) {
      SectionCascade const& first = *l.lane[0]->cascade;
      group.sections = one;
      group.laneSections = to;
      group.count = first.sections.size();
      group.live = l.live;
      group.n = l.lane[0]->n;
      group.zeroPhase = first.zeroPhase;
      group.single = l.live == 1;
      for (size_t i = 0; i < 4; ++i) group.lanes[i] = l.lane[i]->samples;
      if (group.single)
        for (size_t s = 0; s < group.count; ++s) {
          Biquad const& b = first.sections[s];
          one[s] = {b.a0, b.a1, b.a2, b.b1, b.b2};
        }
      else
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
      CascadeGroup group{}, partner{};
      fill(groups[item.group], lanes, plain[w].data(), group);
      if (item.pair) {
        fill(groups[item.group + 1], lanes + mostSections, plain[w].data(), partner);
        group.partner = &partner;
      }
      if (group.zeroPhase) {
        group.scratch = Aligned(*scratch[w]);
        group.chunk = ChunkLength(group.n, valueBytes(item));
      }
      vectorkernels::RunBiquadCascade(group);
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
      const double y = SectionOutput(s[k], v, x1[k], x2[k], y1[k], y2[k]);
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

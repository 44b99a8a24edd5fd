#include "formkit/events/eventcalc.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <limits>
#include <map>
#include <string>
#include <utility>

namespace formkit {

namespace {

constexpr XTimeInterval::Include kClosed = XTimeInterval::Closed;

std::unique_ptr<XTime> Copy(XTime const* t) { return std::unique_ptr<XTime>(t->Clone()); }

void Add(NewEvents& out, XEventType const* type, XTime const* b, XTime const* e) {
  XTimeInterval iv(b, e, 0, 0);
  out.emplace_back(type->CreateSingleEvent(iv, nullptr));
}

void Add(NewEvents& out, XEventType const* type, XTimeInterval const& iv) {
  out.emplace_back(type->CreateSingleEvent(iv, nullptr));
}

// An amount that does not fit the time's 32-bit offset cannot lie inside a
// recording either.
bool FitsInt(long long v) {
  return v >= std::numeric_limits<int>::min() && v <= std::numeric_limits<int>::max();
}

// The events of each type asked for, sorted by begin (stably, so events with
// equal begins keep the manager's order), searched by bisection: the same
// answers as EventsManager::EventSearchByType on sorted events, without a walk
// over every event of the recording per search.
class TypeIndex {
 public:
  explicit TypeIndex(EventsManager const& mgr) : m_mgr(mgr) {}

  // Forward: the first event of the type whose begin lies strictly after t;
  // Backward: the last one whose begin lies strictly before t.
  XSingleEvent const* Search(XEventType const* type, XTime const* t, Search::Direction direction) {
    if (!type || !t) return nullptr;
    std::vector<XSingleEvent*> const& v = Of(type);
    if (direction == Search::Forward) {
      auto it = std::upper_bound(v.begin(), v.end(), t, [](XTime const* a, XSingleEvent const* e) {
        return a->IsLessThan(e->GetBeginTime());
      });
      return it == v.end() ? nullptr : *it;
    }
    if (direction == Search::Backward) {
      auto it = std::lower_bound(v.begin(), v.end(), t, [](XSingleEvent const* e, XTime const* a) {
        return e->GetBeginTime()->IsLessThan(a);
      });
      return it == v.begin() ? nullptr : *std::prev(it);
    }
    return nullptr;
  }

 private:
  std::vector<XSingleEvent*> const& Of(XEventType const* type) {
    auto found = m_byType.find(type);
    if (found != m_byType.end()) return found->second;
    std::list<XSingleEvent*> events;
    m_mgr.GetEventsOfType(events, type, false);
    std::vector<XSingleEvent*> v(events.begin(), events.end());
    std::stable_sort(v.begin(), v.end(), [](XSingleEvent const* a, XSingleEvent const* b) {
      return a->GetBeginTime()->IsLessThan(b->GetBeginTime());
    });
    return m_byType.emplace(type, std::move(v)).first->second;
  }

  EventsManager const& m_mgr;
  std::map<XEventType const*, std::vector<XSingleEvent*>> m_byType;
};

}  // namespace

NewEvents ShiftEvents(SourceEvents const& src, XTimeInterval const& rec, unsigned sr,
                      XEventType const* target, int shift) {
  return ResizeStates(src, rec, sr, target, shift, shift);
}

NewEvents DecimateEvents(SourceEvents const& src, XEventType const* target, int offset, int skip) {
  NewEvents out;
  const long long period = static_cast<long long>(std::max(skip, 0)) + 1;
  long long n = 0;
  for (XSingleEvent const* ev : src) {
    if (n % period == offset) Add(out, target, *ev->GetTimeInterval());
    ++n;
  }
  return out;
}

// How often the long operations report: often enough for a Cancel to answer
// at once, rarely enough to cost nothing.
constexpr unsigned long long kReportEvery = 4096;

unsigned long long PulsesPerEvent(unsigned long long recordingSamples, int step, int duration) {
  if (duration < 0) return 0;
  const unsigned long long st = static_cast<unsigned long long>(std::max(step, 1));
  // No more pulses than the recording has samples, whatever the duration.
  const unsigned long long d =
      std::min<unsigned long long>(static_cast<unsigned long long>(duration), recordingSamples);
  return d / st + 1;
}

namespace {

// The pulses k (offset + k x step from the event's begin) of one event's train
// that can begin inside the recording of `length` samples (-1: unknown, all).
std::pair<long long, long long> PulseRange(XSingleEvent const* ev, XTimeInterval const& rec, unsigned sr,
                                           long long length, int offset, long long step, int duration) {
  long long kFirst = 0, kLast = duration / step;
  if (length >= 0) {
    const long long at = ev->GetBeginTime()->GetSamplesFrom(rec.Begin(), sr);
    const long long before = -(at + offset);  // samples still before the start at k = 0
    if (before > 0) kFirst = (before + step - 1) / step;
    const long long room = length - (at + offset);
    kLast = room < 0 ? -1 : std::min(kLast, room / step);
  }
  return {kFirst, kLast};
}

long long RecordingLength(XTimeInterval const& rec, unsigned sr) {
  return rec.Begin() && rec.End() ? rec.End()->GetSamplesFrom(rec.Begin(), sr) : -1;
}

}  // namespace

unsigned long long PulseTrainCount(SourceEvents const& src, XTimeInterval const& rec, unsigned sr, int offset,
                                   int step, int duration) {
  if (duration < 0) return 0;
  const long long length = RecordingLength(rec, sr);
  unsigned long long n = 0;
  for (XSingleEvent const* ev : src) {
    const auto [kFirst, kLast] = PulseRange(ev, rec, sr, length, offset, std::max(step, 1), duration);
    if (kLast >= kFirst) n += static_cast<unsigned long long>(kLast - kFirst + 1);
  }
  return n;
}

NewEvents PulseTrainEvents(SourceEvents const& src, XTimeInterval const& rec, unsigned sr,
                           XEventType const* target, int offset, int step, int duration,
                           Progress const& progress) {
  NewEvents out;
  const long long st = std::max(step, 1);
  const long long length = RecordingLength(rec, sr);
  unsigned long long done = 0, total = 0;
  if (progress && length >= 0)
    total = src.size() * PulsesPerEvent(static_cast<unsigned long long>(length), step, duration);
  for (XSingleEvent const* ev : src) {
    // Only the pulses that can begin inside the recording are tried: where the
    // event lies from the recording's start, in samples, bounds the k to try.
    const auto [kFirst, kLast] = PulseRange(ev, rec, sr, length, offset, st, duration);
    // Pulses are placed from the source time each, so that a step shorter than
    // one tick of the event clock still ends the train.
    for (long long k = kFirst; k <= kLast; ++k) {
      const long long at = offset + k * st;
      if (!FitsInt(at)) break;
      auto b = Copy(ev->GetBeginTime());
      auto e = Copy(ev->GetEndTime());
      b->OffsetBySamples(static_cast<int>(at), sr);
      e->OffsetBySamples(static_cast<int>(at), sr);
      XTimeInterval iv(b.get(), e.get(), 0, 0);
      if (rec.Contains(iv, kClosed)) Add(out, target, iv);
      if (progress && ++done % kReportEvery == 0 && !progress(done, std::max(total, done))) return out;
    }
  }
  return out;
}

NewEvents ResizeStates(SourceEvents const& src, XTimeInterval const& rec, unsigned sr,
                       XEventType const* target, int dBegin, int dEnd) {
  NewEvents out;
  for (XSingleEvent const* ev : src) {
    auto b = Copy(ev->GetBeginTime());
    auto e = Copy(ev->GetEndTime());
    b->OffsetBySamples(dBegin, sr);
    e->OffsetBySamples(dEnd, sr);
    XTimeInterval iv(b.get(), e.get(), 0, 0);
    if (rec.Contains(iv, kClosed)) Add(out, target, iv);
  }
  return out;
}

NewEvents SpotsToStates(EventsManager const& mgr, XEventType const* beginType, XEventType const* endType,
                        SpotToStateMode mode, int offset, int duration, XTimeInterval const& rec, unsigned sr,
                        XEventType const* target) {
  NewEvents out;
  if (!beginType) return out;
  SourceEvents src;
  mgr.GetEventsOfType(src, beginType, true);
  TypeIndex index(mgr);
  for (XSingleEvent const* ev : src) {
    auto b = Copy(ev->GetBeginTime());
    std::unique_ptr<XTime> e;
    if (mode == SpotToStateMode::Sequence) {
      XSingleEvent const* next = index.Search(endType, b.get(), Search::Forward);
      e = Copy(next ? next->GetBeginTime() : b.get());
    } else if (mode == SpotToStateMode::Trigger) {
      b->OffsetBySamples(offset, sr);
      e = Copy(b.get());
      e->OffsetBySamples(duration, sr);
    } else {
      e = Copy(b.get());
    }
    rec.ForceInclude(b.get());
    rec.ForceInclude(e.get());
    Add(out, target, b.get(), e.get());
  }
  return out;
}

XEventType* GetOrCreateNumberedType(EventsManager& mgr, XEventType const* target, int k) {
  char label[127];
  std::snprintf(label, sizeof label, "%s - %d", target->GetLabel(), k);
  if (XEventType* t = mgr.GetEventType(label, target->GetClass(), target->GetMode())) return t;
  auto* t = new XEventType(label, target->GetClass(), target->GetMode(), "");
  mgr.FastAddEventType(t);  // the manager owns it from here on
  return t;
}

NewEvents DivideStates(EventsManager& mgr, SourceEvents const& src, XTimeInterval const& rec, unsigned sr,
                       XEventType const* target, int parts) {
  NewEvents out;
  const int n = std::max(parts, 1);
  for (XSingleEvent const* ev : src) {
    const int step = static_cast<int>(ev->GetTimeInterval()->GetDuration(sr) / static_cast<unsigned>(n));
    auto b = Copy(ev->GetBeginTime());
    auto b2 = Copy(ev->GetBeginTime());
    b2->OffsetBySamples(step, sr);
    for (int k = 1; k <= n; ++k) {
      XTimeInterval iv(b.get(), b2.get(), 0, 0);
      if (rec.Contains(iv, kClosed)) Add(out, GetOrCreateNumberedType(mgr, target, k), iv);
      b->OffsetBySamples(step, sr);
      b2->OffsetBySamples(step, sr);
    }
  }
  return out;
}

NewEvents WindowStates(EventsManager& mgr, SourceEvents const& src, XTimeInterval const& rec,
                       XEventType const* target, int offsetMs, int sizeMs, int overlapPct) {
  NewEvents out;
  // A step of 0 ms (size x (100 - overlap) below 100) would never reach the
  // state's end.
  const long long step = std::max(1LL, (100LL - overlapPct) * sizeMs / 100);
  if (!FitsInt(step) || !FitsInt(static_cast<long long>(offsetMs) + sizeMs)) return out;
  for (XSingleEvent const* ev : src) {
    const long long d = ev->GetTimeInterval()->GetDuration(1000);
    auto b = Copy(ev->GetBeginTime());
    auto b2 = Copy(ev->GetBeginTime());
    b->OffsetBySamples(offsetMs, 1000);
    b2->OffsetBySamples(offsetMs + sizeMs, 1000);
    long long reach = static_cast<long long>(offsetMs) + sizeMs;
    for (int k = 1; reach < d; ++k) {
      XTimeInterval iv(b.get(), b2.get(), 0, 0);
      if (rec.Contains(iv, kClosed)) Add(out, GetOrCreateNumberedType(mgr, target, k), iv);
      b->OffsetBySamples(static_cast<int>(step), 1000);
      b2->OffsetBySamples(static_cast<int>(step), 1000);
      reach += step;
    }
  }
  return out;
}

NewEvents StateEndSpots(SourceEvents const& src, XTimeInterval const& rec, XEventType const* target,
                        StateEnd which) {
  NewEvents out;
  for (XSingleEvent const* ev : src) {
    XTimeInterval begin(ev->GetBeginTime(), ev->GetBeginTime(), 0, 0);
    XTimeInterval end(ev->GetEndTime(), ev->GetEndTime(), 0, 0);
    if (which != StateEnd::End && rec.Contains(begin, kClosed)) Add(out, target, begin);
    if (which != StateEnd::Begin && rec.Contains(end, kClosed)) Add(out, target, end);
  }
  return out;
}

NewEvents LogicalOperation(XTimeList const& a, bool aIsState, XTimeList const& b, bool bIsState, LogicOp op,
                           bool removeOverlap, XTimeInterval const& rec, XEventType const* target) {
  XTimeList r;
  if (!aIsState && bIsState) {
    for (XTimeInterval const& iv : a)
      if (b.Contains(iv, kClosed)) r.Append(iv);
  } else if (!aIsState) {
    if (op == LogicOp::Or) {
      r = a;
      for (XTimeInterval const& iv : b)
        if (!a.Contains(iv, kClosed)) r.Append(iv);
    } else if (op == LogicOp::Xor) {
      for (XTimeInterval const& iv : a)
        if (!b.Contains(iv, kClosed)) r.Append(iv);
      for (XTimeInterval const& iv : b)
        if (!a.Contains(iv, kClosed)) r.Append(iv);
    } else {  // AND; NOT is not offered for spots
      r = a;
      r.LogicalAnd(b);
    }
  } else if (op == LogicOp::Not) {
    r = a;
    r.LogicalNot(rec);
  } else if (!bIsState) {
    for (XTimeInterval const& state : a) {
      for (XTimeInterval const& spot : b) {
        if (state.Contains(spot, kClosed)) {
          r.Append(state);
          break;
        }
      }
    }
  } else if (op == LogicOp::Or) {
    r = a;
    r.Merge(b);
  } else if (op == LogicOp::Xor) {
    r = a;
    r.Merge(b);
    XTimeList both = a;
    both.LogicalAnd(b);
    both.LogicalNot(rec);
    r.LogicalAnd(both);
  } else {
    r = a;
    r.LogicalAnd(b);
  }
  if (removeOverlap) r.RemoveOverlap();
  NewEvents out;
  for (XTimeInterval const& iv : r)
    if (!aIsState || iv.HasDuration()) Add(out, target, iv);
  return out;
}

NewEvents RelativePosition(EventsManager const& mgr, XTimeList const& first, XEventType const* second,
                           Search::Direction direction, bool fromEnd, XEventType const* target) {
  NewEvents out;
  TypeIndex index(mgr);
  for (XTimeInterval const& iv : first) {
    XSingleEvent const* found = index.Search(second, fromEnd ? iv.End() : iv.Begin(), direction);
    if (found) Add(out, target, *found->GetTimeInterval());
  }
  return out;
}

NewEvents TrainAnalyzer(XTimeList const& spots, unsigned sr, int minSamples, int maxSamples, int skipFirst,
                        int skipLast, bool asState, XEventType const* target) {
  NewEvents out;
  const std::size_t sf = static_cast<std::size_t>(std::max(skipFirst, 0));
  const std::size_t sl = static_cast<std::size_t>(std::max(skipLast, 0));
  std::vector<XTimeInterval const*> packet;
  std::vector<XTimeInterval> firsts;  // point intervals opening the packets
  firsts.reserve(spots.size());
  auto close = [&] {
    const std::size_t n = packet.size();
    if (n > 1 && n > sf + sl) {
      if (asState) {
        Add(out, target, packet[sf]->Begin(), packet[n - sl - 1]->End());
      } else {
        for (std::size_t i = sf; i < n - sl; ++i) Add(out, target, *packet[i]);
      }
    }
    packet.clear();
  };
  for (auto it = spots.begin(); it != spots.end();) {
    if (packet.empty()) {
      firsts.emplace_back(it->Begin(), it->Begin(), 0, 0);
      packet.push_back(&firsts.back());
      ++it;
      continue;
    }
    const int d = it->Begin()->GetSamplesFrom(packet.back()->Begin(), sr);
    if (minSamples <= d && d <= maxSamples) {
      packet.push_back(&*it);
      ++it;
    } else {
      close();  // the current spot then opens the next packet
    }
  }
  return out;
}

int Random31(platform::Random& rng) {
  const int hi = rng.Next();
  const int mid = rng.Next();
  const int low = rng.Next();
  return (hi << 16) | (mid << 1) | (low & 1);
}

NewEvents RandomSpots(XTimeInterval const& rec, unsigned sr, int count, XEventType const* target,
                      platform::Random& rng, Progress const& progress) {
  NewEvents out;
  const unsigned d = rec.GetDuration(sr);
  if (count > 0) out.reserve(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) {
    if (progress && i > 0 && i % kReportEvery == 0 &&
        !progress(static_cast<unsigned long long>(i), static_cast<unsigned long long>(count)))
      break;
    auto t = Copy(rec.Begin());
    const unsigned r = static_cast<unsigned>(Random31(rng));
    t->OffsetBySamples(d ? static_cast<int>(r % d) : 0, sr);
    rec.ForceInclude(t.get());
    Add(out, target, t.get(), t.get());
  }
  return out;
}

NewEvents RandomClones(SourceEvents const& src, int percent, bool jitter, int fromMs, int toMs,
                       XEventType const* target, platform::Random& rng) {
  NewEvents out;
  std::vector<XSingleEvent*> all(src.begin(), src.end());
  rng.Shuffle(all.begin(), all.end());
  const long long p = std::clamp(percent, 0, 100);
  const std::size_t c = static_cast<std::size_t>(static_cast<long long>(all.size()) * p / 100);
  const long long span = std::llabs(static_cast<long long>(toMs) - fromMs);
  for (std::size_t i = 0; i < c; ++i) {
    std::unique_ptr<XSingleEvent> clone(all[i]->Clone(target));
    if (jitter) {
      const long long j = span ? Random31(rng) % span : 0;
      const long long move = fromMs + j;
      if (FitsInt(move)) clone->AdjustRange(static_cast<int>(move), static_cast<int>(move), 1000);
    }
    out.push_back(std::move(clone));
  }
  return out;
}

NewEvents CounterEvents(EventsManager& mgr, XTimeList const& events, XEventType const* target, int from,
                        int to, int inc, int modulus) {
  NewEvents out;
  PauseManagedFlag pause(mgr.m_mfEvents, nullptr);
  const long long n = static_cast<long long>(events.size());
  if (n < 2 || !target) return out;
  // Ranks typed by hand may lie outside the list; the counted stretch stays in it.
  const long long first = std::clamp<long long>(from, 1, n - 1);
  const long long last = std::clamp<long long>(to, first + 1, n);
  const long long step = std::max(inc, 1);
  const long long m = modulus > 0 ? modulus : 536870911;
  const int width = static_cast<int>(std::to_string(n).size());
  std::map<std::string, XEventType*> made;
  XEventType* current = nullptr;
  long long rank = 1;
  long long k = 0;
  for (XTimeInterval const& iv : events) {
    if (rank > last) break;
    if (rank++ < first) continue;
    if (k % step == 0) {
      const long long v = (k / step) % m + 1;
      char number[32];
      std::snprintf(number, sizeof number, "%0*lld", width, v);
      const std::string label = std::string(target->GetLabel()) + "_" + number;
      auto it = made.find(label);
      if (it == made.end()) {
        std::unique_ptr<XEventType> type(target->Clone());
        type->SetLabel(label.c_str());
        XEventType* raw = type.release();
        mgr.AddEventType(raw, nullptr);  // the manager owns it from here on
        it = made.emplace(label, raw).first;
      }
      current = it->second;
    }
    Add(out, current, iv);
    ++k;
  }
  return out;
}

NewEvents PatternEvents(EventsManager const& mgr, std::vector<XEventType const*> const& sequence,
                        std::set<XEventType const*> const& pool, int maxMs, bool perfectMatch,
                        bool allowOverlap, XEventType const* target) {
  NewEvents out;
  if (sequence.empty() || !sequence.front()) return out;
  auto searchTime = [&](XSingleEvent const* x) { return allowOverlap ? x->GetBeginTime() : x->GetEndTime(); };
  SourceEvents starts;
  mgr.GetEventsOfType(starts, sequence.front(), true);
  TypeIndex index(mgr);
  for (XSingleEvent const* e : starts) {
    XSingleEvent const* cur = e;
    for (std::size_t i = 1; cur && i < sequence.size(); ++i) {
      if (!perfectMatch) {
        cur = index.Search(sequence[i], searchTime(cur), Search::Forward);
        continue;
      }
      XSingleEvent const* earliest = nullptr;
      for (XEventType const* p : pool) {
        XSingleEvent const* next = index.Search(p, searchTime(cur), Search::Forward);
        if (next && (!earliest || next->GetBeginTime()->IsLessThan(earliest->GetBeginTime())))
          earliest = next;
      }
      cur = (earliest && earliest->GetType() == sequence[i]) ? earliest : nullptr;
    }
    if (!cur) continue;
    const int d = cur->GetEndTime()->GetSamplesFrom(e->GetBeginTime(), 1000);
    if (d <= maxMs) Add(out, target, e->GetBeginTime(), cur->GetEndTime());
  }
  return out;
}

}  // namespace formkit

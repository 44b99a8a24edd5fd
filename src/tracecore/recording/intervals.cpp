/*
 * Implements time intervals and the set operations on lists of them. The null-safe comparisons at
 * the top settle how a missing time behaves in the operations built on them. Merge appends and
 * then calls RemoveOverlap, LogicalNot walks the gaps RemoveOverlap leaves, and Remove is a
 * LogicalNot followed by a LogicalAnd. Sorting, LogicalAnd and IsEqualTo first try to turn the
 * times into integer ticks, and fall back to comparing the times themselves. Contains stops early
 * when m_sorted is set, so a method that can upset the order of begins must clear that flag.
 */
#include "tracecore/recording/intervals.h"

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <tuple>
#include <vector>

#include "platform/os/random.h"
#include "tracecore/recording/timekeys.h"

namespace {

XTime* CloneOf(XTime const* t) { return t ? t->Clone() : nullptr; }

// Null-safe comparisons, each asked of the first time. A missing time is
// neither before, after nor equal to any time.
bool Before(XTime const* a, XTime const* b) { return a && b && a->IsLessThan(b); }
bool After(XTime const* a, XTime const* b) { return a && b && a->IsGreaterThan(b); }
bool NotAfter(XTime const* a, XTime const* b) { return a && b && a->IsLessEqThan(b); }
bool NotBefore(XTime const* a, XTime const* b) { return a && b && a->IsGreaterEqThan(b); }
// Two missing times count as the same here, while a missing one differs from a set one, so
// intervals lacking the same end can still compare equal.
bool SameTime(XTime const* a, XTime const* b) { return (a && b) ? a->IsEqualTo(b) : a == b; }

// The two ways of comparing times: through the times themselves, or through
// their tick counts when every time shares one resolution (see timekeys.h).
struct TimeCmp {
  using H = XTime const*;
  // With a missing time all four of these return false, so on this path !lt does not imply ge.
  static bool lt(H a, H b) { return Before(a, b); }
  static bool gt(H a, H b) { return After(a, b); }
  static bool le(H a, H b) { return NotAfter(a, b); }
  static bool ge(H a, H b) { return NotBefore(a, b); }
};
struct TickCmp {
  using H = long long;
  static bool lt(H a, H b) { return a < b; }
  static bool gt(H a, H b) { return a > b; }
  static bool le(H a, H b) { return a <= b; }
  static bool ge(H a, H b) { return a >= b; }
};

// The piece that AND takes from interval s = [sb, se] and interval p = [pb, pe].
struct AndPiece {
  bool any = false;
  bool beginFromP = false;
  bool endFromP = false;
};

// Decides which interval supplies each end of the piece, without building it, so both comparison
// types share one rule. For s = [0, 10] and p = [4, 20], s contains 4, so the begin comes from p;
// s ends first, so the end comes from s: [4, 10].
template <class C>
AndPiece MakeAndPiece(typename C::H sb, typename C::H se, typename C::H pb, typename C::H pe) {
  // s intersects p with both ends closed: s contains p's begin or end, or lies within p.
  const bool meet = (C::le(sb, pb) && C::ge(se, pb)) || (C::le(sb, pe) && C::ge(se, pe)) ||
                    (C::ge(sb, pb) && C::le(se, pe));
  if (!meet) return {};
  // Here s begins inside p, so the piece starts at s's begin. It ends at p's end unless s ends
  // earlier; equal ends also take p's.
  if (C::gt(sb, pb) && C::gt(pe, sb)) return {true, false, !C::lt(se, pe)};
  if (C::le(sb, pb) && C::ge(se, pb)) return {true, true, !C::lt(se, pe)};
  // Well-formed intervals get here only when s begins exactly where p ends: s = [10, 20] and p =
  // [0, 10] yield no piece.
  return {};
}

// Stable sort by begin time.
void SortByBegin(std::list<XTimeInterval>& list) {
  tracecore::TickKeys keys;
  std::vector<std::pair<long long, std::list<XTimeInterval>::iterator>> order;
  order.reserve(list.size());
  for (auto it = list.begin(); it != list.end(); ++it) {
    long long k = 0;
    // A begin without a key ends the pass. The Ok() test below has to notice this, because order
    // is then incomplete and unfit for the splice.
    if (!keys.Key(it->Begin(), k)) break;
    order.emplace_back(k, it);
  }
  if (!keys.Ok()) {
    // list.sort is stable too, so intervals with equal begins keep their order on either path.
    list.sort([](XTimeInterval const& a, XTimeInterval const& b) { return Before(a.Begin(), b.Begin()); });
    return;
  }
  std::stable_sort(order.begin(), order.end(),
                   [](auto const& a, auto const& b) { return a.first < b.first; });
  std::list<XTimeInterval> sorted;
  // Splicing moves list nodes, so the stored iterators stay valid and no time is cloned.
  for (auto& entry : order) sorted.splice(sorted.end(), list, entry.second);
  list.swap(sorted);
}

std::string TextOf(XTime const* t) { return t ? t->GetString(XTime::dtTimeMs) : std::string(); }

}  // namespace

// ---------------------------------------------------------------------------
// XTimeInterval

XTimeInterval::XTimeInterval(XTime const* begin, XTime const* end, int tag1, int tag2)
    : m_tag1(tag1), m_tag2(tag2), m_begin(CloneOf(begin)), m_end(CloneOf(end)) {}

XTimeInterval::XTimeInterval(XTimeInterval const& other)
    : m_tag1(other.m_tag1),
      m_tag2(other.m_tag2),
      m_begin(CloneOf(other.m_begin.get())),
      m_end(CloneOf(other.m_end.get())) {}

// A null pointer gives the default interval, with both ends missing and tags 0.
XTimeInterval::XTimeInterval(XTimeInterval const* other) : XTimeInterval(other ? *other : XTimeInterval()) {}

XTimeInterval& XTimeInterval::operator=(XTimeInterval const& other) {
  if (this == &other) return *this;
  m_tag1 = other.m_tag1;
  m_tag2 = other.m_tag2;
  m_begin.reset(CloneOf(other.m_begin.get()));
  m_end.reset(CloneOf(other.m_end.get()));
  return *this;
}

XTimeInterval::~XTimeInterval() = default;

// The clone is made before reset frees the old time, so t may be the interval's own begin or end.
// The tags stay, and nothing checks the order of the ends.
void XTimeInterval::SetBegin(XTime const* t) { m_begin.reset(CloneOf(t)); }
void XTimeInterval::SetEnd(XTime const* t) { m_end.reset(CloneOf(t)); }

void XTimeInterval::Assign(XTime const* begin, XTime const* end) {
  // Clone both before letting go of anything: either may be one of our own ends.
  std::unique_ptr<XTime> b(CloneOf(begin)), e(CloneOf(end));
  m_begin = std::move(b);
  m_end = std::move(e);
  m_tag1 = m_tag2 = 0;
}

// Unlike operator=, this does not take over the other's tags. Assigning an interval to itself
// keeps its ends but still zeroes its tags.
void XTimeInterval::Assign(XTimeInterval const& other) { Assign(other.Begin(), other.End()); }

bool XTimeInterval::HasDuration() const { return After(m_end.get(), m_begin.get()); }

// The result is 0 for a missing end as well as for equal ends, so 0 alone does not show that both
// ends are set. Reversed ends give a positive count.
unsigned int XTimeInterval::GetDuration(unsigned int rate) const {
  if (!m_begin || !m_end) return 0;
  return static_cast<unsigned int>(std::llabs(m_end->GetSamplesFrom(m_begin.get(), rate)));
}

XTime* XTimeInterval::CreateCenter(unsigned int rate) const {
  if (!m_begin) return nullptr;
  XTime* center = m_begin->Clone();
  // Halving while still unsigned keeps the offset within int: even 4294967295 becomes 2147483647.
  // A duration of 5 moves the center by 2, and a missing end leaves it at the begin.
  center->OffsetBySamples(static_cast<int>(GetDuration(rate) >> 1), rate);
  return center;
}

int XTimeInterval::AdjustRange(int a, int b, unsigned int rate) {
  if (m_begin) m_begin->OffsetBySamples(a, rate);
  if (m_end) m_end->OffsetBySamples(b, rate);
  // Equal ends still pass. A missing end gives -10 too, although the other end has been moved:
  // [100, 200] with a = 150 and b = 0 becomes [250, 200] and also returns -10.
  return NotAfter(m_begin.get(), m_end.get()) ? 0 : -10;
}

int XTimeInterval::Shift(int n, unsigned int rate) { return AdjustRange(n, n, rate); }

// The result tells whether t was changed. A missing end sets no limit on its side, and a null t is
// left alone with false.
bool XTimeInterval::ForceInclude(XTime* t) const {
  if (!t) return false;
  if (After(m_begin.get(), t)) {
    t->Assign(m_begin.get());
    return true;
  }
  if (Before(m_end.get(), t)) {
    t->Assign(m_end.get());
    return true;
  }
  return false;
}

bool XTimeInterval::Contains(XTime const* t, Include include) const { return Compare(t, include) == 0; }

// The begin is tested first, and include decides whether equality passes at each end. For [10, 20]
// and t = 20, Open gives 1 and ClosedEnd gives 0; t = 10 with Open gives -1. A missing t or end
// also gives -1, so that value does not prove t lies before.
int XTimeInterval::Compare(XTime const* t, Include include) const {
  if (!t || !m_begin || !m_end) return -1;
  const bool fromBegin = (include & 1) ? m_begin->IsLessEqThan(t) : m_begin->IsLessThan(t);
  if (!fromBegin) return -1;
  const bool toEnd = (include & 2) ? m_end->IsGreaterEqThan(t) : m_end->IsGreaterThan(t);
  return toEnd ? 0 : 1;
}

// Both ends are tested under the same include, so [10, 20] contains an equal interval only with
// Closed: under ClosedBegin the end 20 already falls outside.
bool XTimeInterval::Contains(XTimeInterval const& other, Include include) const {
  return Contains(other.Begin(), include) && Contains(other.End(), include);
}

bool XTimeInterval::Intersects(XTimeInterval const& other, Include include) const {
  if (Contains(other.Begin(), include) || Contains(other.End(), include)) return true;
  XTime const* b = other.Begin();
  XTime const* e = other.End();
  // Neither end of other lies in this interval, so the remaining way to meet is that other
  // encloses it, as [5, 30] does [10, 20]. Values of include outside 0 to 3 get only the test
  // above.
  switch (include) {
    case 0:
      return After(Begin(), b) && Before(End(), e);
    case 1:
      return NotBefore(Begin(), b) && Before(End(), e);
    case 2:
      return After(Begin(), b) && NotAfter(End(), e);
    case 3:
      return NotBefore(Begin(), b) && NotAfter(End(), e);
    default:
      return false;
  }
}

bool operator==(XTimeInterval const& a, XTimeInterval const& b) {
  return SameTime(a.Begin(), b.Begin()) && SameTime(a.End(), b.End()) && a.GetTag1() == b.GetTag1() &&
         a.GetTag2() == b.GetTag2();
}

// Disjoint inputs give reversed ends: [0, 10] and [20, 30] yield [20, 10], which the caller can
// detect with HasDuration.
XTimeInterval SmallerAndInterval(XTimeInterval const& a, XTimeInterval const& b) {
  XTime const* begin = After(a.Begin(), b.Begin()) ? a.Begin() : b.Begin();
  XTime const* end = Before(a.End(), b.End()) ? a.End() : b.End();
  return XTimeInterval(begin, end, 0, 0);
}

// Any gap between the two is covered as well: [0, 10] and [20, 30] yield [0, 30].
XTimeInterval GreatestOrInterval(XTimeInterval const& a, XTimeInterval const& b) {
  XTime const* begin = Before(a.Begin(), b.Begin()) ? a.Begin() : b.Begin();
  XTime const* end = After(a.End(), b.End()) ? a.End() : b.End();
  return XTimeInterval(begin, end, 0, 0);
}

// ---------------------------------------------------------------------------
// XTimeList

std::size_t XTimeList::Assign(XTimeList const& other) {
  if (this != &other) *this = other;
  return m_list.size();
}

void XTimeList::Append(XTimeInterval const& interval) {
  m_list.push_back(interval);
  m_sorted = false;
}

void XTimeList::Append(XTimeInterval const* interval) {
  if (interval) Append(*interval);
}

// Dropping an interval from either end cannot disturb the order of the rest, so m_sorted keeps its
// value.
void XTimeList::pop_front() {
  if (!m_list.empty()) m_list.pop_front();
}

void XTimeList::pop_back() {
  if (!m_list.empty()) m_list.pop_back();
}

void XTimeList::clear() {
  m_list.clear();
  m_sorted = true;
}

std::size_t XTimeList::sort() {
  SortByBegin(m_list);
  m_sorted = true;
  return m_list.size();
}

// Only neighbours after sorting are compared, and sorting looks at begins alone. [0, 5], [0, 7],
// [0, 5] therefore keeps all three, because the middle one separates the equal pair.
std::size_t XTimeList::RemoveDuplicated() {
  sort();
  auto kept = m_list.begin();
  if (kept == m_list.end()) return 0;
  for (auto it = std::next(kept); it != m_list.end();) {
    if (*it == *kept) {
      it = m_list.erase(it);
    } else {
      kept = it++;
    }
  }
  return m_list.size();
}

// Each interval that opens a run absorbs the later ones beginning before the running end, and the
// result keeps the opener's tags. [0, 10], [5, 15], [15, 20] becomes [0, 15], [15, 20], since 15
// is not strictly before 15. An interval with a missing end absorbs nothing.
std::size_t XTimeList::RemoveOverlap() {
  if (m_list.empty()) return 0;
  SortByBegin(m_list);
  std::vector<XTimeInterval> items(std::make_move_iterator(m_list.begin()),
                                   std::make_move_iterator(m_list.end()));
  m_list.clear();
  // c is the running end; it points into `items` or into the intervals already
  // moved to the result, all alive until the end of this function.
  XTime const* c = nullptr;
  std::size_t i = 0;
  while (i < items.size()) {
    if (c && After(c, items[i].Begin())) {
      ++i;
      continue;
    }
    const std::size_t open = i++;
    c = items[open].End();
    while (i < items.size() && After(c, items[i].Begin())) {
      // The running end only ever grows, so an interval nested inside the run, such as [2, 4] in
      // [0, 10], does not shorten it.
      if (After(items[i].End(), c)) c = items[i].End();
      ++i;
    }
    m_list.push_back(std::move(items[open]));
    // This compares pointers. Moving an interval keeps the address of its end, so a difference
    // means a later interval extended the run and its end must be cloned in.
    if (c != m_list.back().End()) m_list.back().SetEnd(c);
    c = m_list.back().End();
  }
  m_sorted = true;
  return m_list.size();
}

std::size_t XTimeList::Merge(XTimeList const& other) {
  // The copy is needed because the loop below would otherwise append to the list it is walking and
  // never reach the end.
  if (this == &other) return Merge(XTimeList(other));
  for (XTimeInterval const& i : other.m_list) m_list.push_back(i);
  m_sorted = false;
  return RemoveOverlap();
}

std::size_t XTimeList::LogicalNot(XTimeInterval const& bounds) {
  if (m_list.empty()) {
    m_list.push_back(bounds);
    m_sorted = true;
    return 1;
  }
  RemoveOverlap();
  std::list<XTimeInterval> old;
  old.swap(m_list);
  // c marks where the next gap may start. It points into bounds or old, which both outlive the
  // loop, and the new intervals clone what it points to.
  XTime const* c = bounds.Begin();
  for (XTimeInterval const& i : old) {
    // A gap takes the tags of the interval that follows it, and the last gap gets 0. With bounds
    // [0, 100], the list [10, 20], [30, 40] becomes [0, 10], [20, 30], [40, 100]. Touching
    // intervals leave no gap.
    if (After(i.Begin(), c)) m_list.emplace_back(c, i.Begin(), i.GetTag1(), i.GetTag2());
    c = i.End();
  }
  if (Before(c, bounds.End())) m_list.emplace_back(c, bounds.End(), 0, 0);
  return sort();
}

std::size_t XTimeList::LogicalAnd(XTimeList const& other) {
  if (this == &other) return LogicalAnd(XTimeList(other));

  // The pointers refer to intervals still held by the two lists, so neither list may change until
  // the result has been built.
  struct Piece {
    XTimeInterval const* s;
    XTimeInterval const* p;
    AndPiece how;
    long long key;  // begin ticks, on the tick path
  };
  std::vector<XTimeInterval const*> ss, ps;
  for (XTimeInterval const& s : m_list) ss.push_back(&s);
  for (XTimeInterval const& p : other.m_list) ps.push_back(&p);
  std::vector<Piece> pieces;

  // Tick path: every end of both lists a 64-bit tick time of one resolution and
  // every interval well formed (begin not after end). Then an interval p can meet
  // s only when p begins at or before s's end and ends at or after s's begin, so
  // the candidates come from p sorted by begin, walked back while the running
  // maximum of their ends still reaches s's begin.
  tracecore::TickKeys keys;
  std::vector<long long> sb(ss.size()), se(ss.size()), pb(ps.size()), pe(ps.size());
  bool tick = true;
  for (std::size_t i = 0; tick && i < ss.size(); ++i)
    tick = keys.Key(ss[i]->Begin(), sb[i]) && keys.Key(ss[i]->End(), se[i]) && sb[i] <= se[i];
  for (std::size_t j = 0; tick && j < ps.size(); ++j)
    tick = keys.Key(ps[j]->Begin(), pb[j]) && keys.Key(ps[j]->End(), pe[j]) && pb[j] <= pe[j];

  if (tick) {
    std::vector<std::size_t> byBegin(ps.size());
    for (std::size_t j = 0; j < ps.size(); ++j) byBegin[j] = j;
    std::sort(byBegin.begin(), byBegin.end(), [&](std::size_t a, std::size_t b) { return pb[a] < pb[b]; });
    // maxEnd[k] is the latest end among the first k + 1 intervals by begin. Once it falls below
    // s's begin, no earlier interval can reach s. For [0, 50], [5, 10], [20, 30] it is 50
    // throughout, so s = [40, 60] still finds the first one.
    std::vector<long long> maxEnd(ps.size());
    for (std::size_t k = 0; k < ps.size(); ++k)
      maxEnd[k] = k ? std::max(maxEnd[k - 1], pe[byBegin[k]]) : pe[byBegin[k]];
    std::vector<std::size_t> candidates;
    for (std::size_t i = 0; i < ss.size(); ++i) {
      // This finds the first p beginning after s's end. A p beginning exactly at that end stays a
      // candidate, because the ends are closed.
      auto upper = std::upper_bound(byBegin.begin(), byBegin.end(), se[i],
                                    [&](long long v, std::size_t j) { return v < pb[j]; });
      candidates.clear();
      // k is tested before it is decremented, so the body runs from the last candidate position
      // down to 0 and maxEnd is not read once k has reached 0.
      for (std::size_t k = static_cast<std::size_t>(upper - byBegin.begin()); k-- > 0 && maxEnd[k] >= sb[i];)
        if (pe[byBegin[k]] >= sb[i]) candidates.push_back(byBegin[k]);
      // Going back to the other list's order makes pieces with equal begins come out in the same
      // order as on the pairwise path, as the later sort is stable.
      std::sort(candidates.begin(), candidates.end());
      for (std::size_t j : candidates) {
        AndPiece how = MakeAndPiece<TickCmp>(sb[i], se[i], pb[j], pe[j]);
        if (how.any) pieces.push_back({ss[i], ps[j], how, how.beginFromP ? pb[j] : sb[i]});
      }
    }
    std::stable_sort(pieces.begin(), pieces.end(),
                     [](Piece const& a, Piece const& b) { return a.key < b.key; });
  } else {
    for (XTimeInterval const* s : ss)
      for (XTimeInterval const* p : ps) {
        AndPiece how = MakeAndPiece<TimeCmp>(s->Begin(), s->End(), p->Begin(), p->End());
        if (how.any) pieces.push_back({s, p, how, 0});
      }
  }

  std::list<XTimeInterval> result;
  for (Piece const& piece : pieces) {
    XTime const* begin = piece.how.beginFromP ? piece.p->Begin() : piece.s->Begin();
    XTime const* end = piece.how.endFromP ? piece.p->End() : piece.s->End();
    result.emplace_back(begin, end, piece.s->GetTag1(), piece.s->GetTag2());
  }
  // The swap must come after the loop, since the pieces point into the old m_list.
  m_list.swap(result);
  if (tick) {
    m_sorted = true;
    return m_list.size();
  }
  return sort();
}

// Keeps what meets the complement of other: [0, 10] without [4, 6] in bounds [0, 10] is ANDed with
// [0, 4], [6, 10]. The complement is made on a copy, so other stays unchanged and may even be this
// list.
std::size_t XTimeList::Remove(XTimeList const& other, XTimeInterval const& bounds) {
  m_sorted = false;
  XTimeList keep(other);
  keep.LogicalNot(bounds);
  return LogicalAnd(keep);
}

bool XTimeList::Contains(XTime const* t, XTimeInterval::Include include) const {
  for (XTimeInterval const& i : m_list) {
    if (i.Contains(t, include)) return true;
    // In a sorted list all later intervals begin after t too. This trusts m_sorted, so code that
    // moves begins through the iterators has to call sort() afterwards.
    if (m_sorted && After(i.Begin(), t)) break;
  }
  return false;
}

// One interval must contain the whole argument; [0, 10] and [10, 20] together do not contain [5,
// 15].
bool XTimeList::Contains(XTimeInterval const& interval, XTimeInterval::Include include) const {
  for (XTimeInterval const& i : m_list) {
    if (i.Contains(interval, include)) return true;
    if (m_sorted && After(i.Begin(), interval.End())) break;
  }
  return false;
}

bool XTimeList::Intersects(XTimeInterval const& interval, XTimeInterval::Include include) const {
  for (XTimeInterval const& i : m_list)
    if (i.Intersects(interval, include)) return true;
  return false;
}

bool XTimeList::IsEqualTo(XTimeList const& other) const {
  if (m_list.size() != other.m_list.size()) return false;

  // Tick path: look each interval up among the other's, sorted by ends and tags.
  using Entry = std::tuple<long long, long long, int, int>;
  // One key object serves both lists, so their ticks are only compared when the times of both fit
  // together. If any key fails, the pairwise comparison below decides.
  tracecore::TickKeys keys;
  auto entries = [&keys](std::list<XTimeInterval> const& list, std::vector<Entry>& out) {
    for (XTimeInterval const& i : list) {
      long long b = 0, e = 0;
      if (!keys.Key(i.Begin(), b) || !keys.Key(i.End(), e)) return false;
      out.emplace_back(b, e, i.GetTag1(), i.GetTag2());
    }
    return true;
  };
  std::vector<Entry> mine, theirs;
  if (entries(m_list, mine) && entries(other.m_list, theirs)) {
    std::sort(theirs.begin(), theirs.end());
    for (Entry const& e : mine)
      if (!std::binary_search(theirs.begin(), theirs.end(), e)) return false;
    return true;
  }

  for (XTimeInterval const& a : m_list) {
    bool found = false;
    for (XTimeInterval const& b : other.m_list)
      if (a == b) {
        found = true;
        break;
      }
    if (!found) return false;
  }
  return true;
}

void XTimeList::RandomShuffle() {
  std::vector<iterator> order;
  order.reserve(m_list.size());
  for (auto it = m_list.begin(); it != m_list.end(); ++it) order.push_back(it);
  // Shuffling iterators and then splicing in that order rearranges the nodes without cloning a
  // time.
  platform::GlobalRandom().Shuffle(order.begin(), order.end());
  std::list<XTimeInterval> shuffled;
  for (iterator it : order) shuffled.splice(shuffled.end(), m_list, it);
  m_list.swap(shuffled);
  m_sorted = false;
}

bool XTimeList::Log(std::ostream& os, std::string const& separator) const {
  os << separator;
  unsigned int n = 0;
  // Numbering starts at 1, and a missing end prints as empty text.
  for (XTimeInterval const& i : m_list)
    os << ++n << '\t' << TextOf(i.Begin()) << " - " << TextOf(i.End()) << separator;
  return true;
}

#pragma once
// Stretches of a recording between two times, and ordered lists of them with
// the set operations the analyses need (merge, AND, NOT, difference).
//
// Whether an end belongs to a stretch is chosen per query with an Include value,
// not stored. Comparisons are those of the times (at the resolution of the time
// asked). An interval owns clones of its two ends; either end may be missing
// (null), which no comparison treats as containing or preceding anything.

#include <cstddef>
#include <list>
#include <memory>
#include <ostream>
#include <string>

#include "tracecore/recording/xtime.h"

class XTimeInterval {
 public:
  // Bit 1 makes the begin belong to the interval, bit 2 the end.
  using Include = int;
  static constexpr Include Open = 0;
  static constexpr Include ClosedBegin = 1;
  static constexpr Include ClosedEnd = 2;
  static constexpr Include Closed = 3;

  // Both ends missing, tags 0.
  XTimeInterval() = default;
  // Clones of the two times (a null time stays null) and the two tags.
  XTimeInterval(XTime const* begin, XTime const* end, int tag1 = 0, int tag2 = 0);
  XTimeInterval(XTimeInterval const& other);
  explicit XTimeInterval(XTimeInterval const* other);
  XTimeInterval(XTimeInterval&&) noexcept = default;
  XTimeInterval& operator=(XTimeInterval const& other);
  XTimeInterval& operator=(XTimeInterval&&) noexcept = default;
  ~XTimeInterval();

  // The owned ends (no copy).
  XTime* Begin() { return m_begin.get(); }
  XTime const* Begin() const { return m_begin.get(); }
  XTime* End() { return m_end.get(); }
  XTime const* End() const { return m_end.get(); }
  XTime* GetBeginPtr() const { return m_begin.get(); }
  XTime* GetEndPtr() const { return m_end.get(); }
  // Each stores a clone of the new time (null allowed).
  void SetBegin(XTime const* t);
  void SetEnd(XTime const* t);
  // Both ends replaced by clones; both tags become 0.
  void Assign(XTime const* begin, XTime const* end);
  void Assign(XTimeInterval const& other);

  // Two integers carried with the interval; no operation here interprets them.
  int GetTag1() const { return m_tag1; }
  int GetTag2() const { return m_tag2; }
  void SetTags(int tag1, int tag2) {
    m_tag1 = tag1;
    m_tag2 = tag2;
  }

  // Both ends set and the end after the begin.
  bool HasDuration() const;
  // The absolute number of samples at `rate` between the ends.
  unsigned int GetDuration(unsigned int rate) const;
  // A new time owned by the caller: the begin moved by half the duration
  // (halves dropped); null without a begin.
  XTime* CreateCenter(unsigned int rate) const;
  // Moves the begin by a and the end by b samples at `rate`: 0, or -10 when the
  // begin has passed the end (the moves stay done).
  int AdjustRange(int a, int b, unsigned int rate);
  int Shift(int n, unsigned int rate);
  // Brings t into the interval: set to the begin when before it, to the end when
  // after it (true), else unchanged (false).
  bool ForceInclude(XTime* t) const;

  bool Contains(XTime const* t, Include include) const;
  // -1 when t lies before the interval, 1 after it, 0 exactly when Contains is true.
  int Compare(XTime const* t, Include include) const;
  // Both ends of the other interval are contained.
  bool Contains(XTimeInterval const& other, Include include) const;
  bool Intersects(XTimeInterval const& other, Include include) const;

 private:
  int m_tag1 = 0;
  int m_tag2 = 0;
  std::unique_ptr<XTime> m_begin;
  std::unique_ptr<XTime> m_end;
};

// Begins equal, ends equal and both tags equal.
bool operator==(XTimeInterval const& a, XTimeInterval const& b);

// The later begin and the earlier end (b's on equal times), tags 0; no check
// that the begin precedes the end.
XTimeInterval SmallerAndInterval(XTimeInterval const& a, XTimeInterval const& b);
// The earlier begin and the later end (b's on equal times), tags 0.
XTimeInterval GreatestOrInterval(XTimeInterval const& a, XTimeInterval const& b);

class XTimeList {
 public:
  using iterator = std::list<XTimeInterval>::iterator;
  using const_iterator = std::list<XTimeInterval>::const_iterator;

  XTimeList() = default;
  XTimeList(XTimeList const&) = default;
  XTimeList(XTimeList&&) noexcept = default;
  XTimeList& operator=(XTimeList const&) = default;
  XTimeList& operator=(XTimeList&&) noexcept = default;
  // A copy of the other list; returns the new size.
  std::size_t Assign(XTimeList const& other);

  std::size_t size() const { return m_list.size(); }
  bool empty() const { return m_list.empty(); }
  iterator begin() { return m_list.begin(); }
  iterator end() { return m_list.end(); }
  const_iterator begin() const { return m_list.begin(); }
  const_iterator end() const { return m_list.end(); }
  // True when the intervals are known to be in ascending order of begin.
  bool IsSorted() const { return m_sorted; }

  // A copy at the end; the list counts as unsorted afterwards.
  void Append(XTimeInterval const& interval);
  void Append(XTimeInterval const* interval);
  // Nothing on an empty list.
  void pop_front();
  void pop_back();
  void clear();

  // Ascending begin, equal begins keeping their order. Returns the size.
  std::size_t sort();
  // Sorts, then drops each interval equal to the last one kept (ends and tags).
  std::size_t RemoveDuplicated();
  // Sorts and joins overlapping intervals; intervals that only touch stay apart.
  std::size_t RemoveOverlap();
  // Appends the other's intervals, then RemoveOverlap.
  std::size_t Merge(XTimeList const& other);
  // The complement within the bounds (a copy of the bounds for an empty list).
  std::size_t LogicalNot(XTimeInterval const& bounds);
  // The pieces where the intervals of both lists meet (ends closed), each with
  // the tags of this list's interval, sorted.
  std::size_t LogicalAnd(XTimeList const& other);
  // This list without the other's intervals, within the bounds.
  std::size_t Remove(XTimeList const& other, XTimeInterval const& bounds);

  bool Contains(XTime const* t, XTimeInterval::Include include) const;
  bool Contains(XTimeInterval const& interval, XTimeInterval::Include include) const;
  bool Intersects(XTimeInterval const& interval, XTimeInterval::Include include) const;
  // Same size, and each interval of this list has an equal one in the other
  // (order and multiplicity play no part).
  bool IsEqualTo(XTimeList const& other) const;

  // A uniform shuffle drawn from the suite's generator (platform::GlobalRandom()).
  void RandomShuffle();

  // The separator, then for each interval "n\tbegin - end" (times with
  // milliseconds) and the separator. Always true.
  bool Log(std::ostream& os) const { return Log(os, "\n"); }
  bool Log(std::ostream& os, std::string const& separator) const;

 private:
  std::list<XTimeInterval> m_list;
  bool m_sorted = true;
};

inline bool operator==(XTimeList const& a, XTimeList const& b) { return a.IsEqualTo(b); }

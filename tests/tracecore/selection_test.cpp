#include "tracecore/recording/selection.h"

#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

#include "tracecore/recording/tracecursor.h"

namespace {

using Spans = std::vector<std::pair<long long, long long>>;

// A recording at 1000 Hz without pauses that stops at a given sample.
class FlatCursor : public tracecore::SelectionCursor {
 public:
  explicit FlatCursor(long long stop) : m_stop(stop, 1000) {}
  XTime* CreateTime(XTime const& t, int n, unsigned int rate) const override {
    XTime* moved = t.Clone();
    moved->OffsetBySamples(n, rate);
    return moved;
  }
  XTimeInterval* CreateTimeInterval(XTime const& t, unsigned int n, unsigned int rate) const override {
    std::unique_ptr<XTime> end(CreateTime(t, static_cast<int>(n), rate));
    return new XTimeInterval(&t, end.get(), 0, 0);
  }
  XTime const* GetStopRecTime() const override { return &m_stop; }

 private:
  XTime64 m_stop;
};

XTimeList Rejected(Spans const& spans) {
  XTimeList list;
  for (auto [b, e] : spans) {
    XTime64 tb(b, 1000), te(e, 1000);
    list.Append(XTimeInterval(&tb, &te, 0, 0));
  }
  return list;
}

Spans SpansOf(XTimeList const& list) {
  Spans s;
  XTime64 zero(0, 1000);
  for (XTimeInterval const& i : list)
    s.emplace_back(i.Begin()->GetSamplesFrom(&zero, 1000), i.End()->GetSamplesFrom(&zero, 1000));
  return s;
}

TEST(FixedDurationSelection, PicksWholeBlocksBetweenRejections) {
  struct Case {
    Spans rejected;
    long long start, stop;
    int total, block;
    Spans expected;
  };
  const Case cases[] = {
      // 8 from 0, 32 from 13 (37 cut to whole blocks), the last 60 from 53.
      {{{10, 12}, {50, 52}}, 0, 1000, 100, 8, {{0, 8}, {13, 45}, {53, 113}}},
      // Nothing rejected: one piece, cut at the recording's stop.
      {{}, 0, 60, 100, 8, {{0, 60}}},
      // A start inside a rejected stretch goes on after it; a gap below one
      // block is skipped.
      {{{0, 20}, {25, 30}}, 5, 1000, 16, 8, {{31, 47}}},
      // Everything fits before the first rejection.
      {{{500, 600}}, 0, 1000, 100, 8, {{0, 100}}},
      // The last piece is cut at the stop.
      {{{10, 12}}, 0, 50, 100, 4, {{0, 8}, {13, 50}}},
      // A zero block counts as 1.
      {{{10, 12}}, 0, 1000, 20, 0, {{0, 10}, {13, 23}}},
  };
  for (const Case& c : cases) {
    FlatCursor cursor(c.stop);
    XTimeList out;
    XTime64 start(c.start, 1000);
    const std::size_t n = tracecore::GetFixedDurationSelectionFrom(cursor, out, Rejected(c.rejected), start,
                                                                   1000, c.total, c.block);
    EXPECT_EQ(n, c.expected.size()) << &c - cases;
    EXPECT_EQ(SpansOf(out), c.expected) << &c - cases;
  }
}

TEST(FixedDurationSelection, CutsWhatTheListHeldBefore) {
  FlatCursor cursor(100);
  XTimeList out = Rejected({{90, 150}});
  XTime64 start(0, 1000);
  EXPECT_EQ(tracecore::GetFixedDurationSelectionFrom(cursor, out, XTimeList(), start, 1000, 10, 8), 2u);
  EXPECT_EQ(SpansOf(out), (Spans{{90, 100}, {0, 10}}));
  EXPECT_FALSE(out.IsSorted());
}

TEST(FixedDurationSelection, OnATraceCursor) {
  TraceCursorType cursor;
  cursor.SetMemDataSR(1000);
  XTime64 begin(0, 1000), end(1000, 1000);
  cursor.SetRecTimeInterval(XTimeInterval(&begin, &end, 0, 0));
  cursor.SetRecLenSmpl(1000, 0);
  XTime64 start(0, 1000);

  XTimeList out;
  EXPECT_EQ(GetFixedDurationSelectionFrom(cursor, out, Rejected({{10, 12}, {50, 52}}), start, 1000, 100, 8),
            3u);
  EXPECT_EQ(SpansOf(out), (Spans{{0, 8}, {13, 45}, {53, 113}}));

  // A pause of 10 samples inside the piece lengthens it on the time line.
  cursor.SetPauseList(Rejected({{20, 30}}));
  cursor.SetRecLenSmpl(990, 0);
  XTimeList paused;
  GetFixedDurationSelectionFrom(cursor, paused, XTimeList(), start, 1000, 50, 8);
  EXPECT_EQ(SpansOf(paused), (Spans{{0, 60}}));
}

}  // namespace

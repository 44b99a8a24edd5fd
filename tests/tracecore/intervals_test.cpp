/*
 * Checks time intervals and lists of them: containment, set operations, ordering, equality and
 * logging. Most list tests build their input from plain rows, run one operation that changes the
 * list in place, and read it back as rows of samples at 1000 Hz. Because reading back normalises
 * the rate, the same expected rows serve for inputs at 1000 Hz, 2000 Hz or a mix. The last test
 * uses this to compare two computation paths on random rows.
 */
#include "tracecore/recording/intervals.h"

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <random>
#include <sstream>
#include <tuple>
#include <vector>

#include "platform/os/random.h"

namespace {

// Times in samples at 1000 Hz; `scale` 2 gives the same instants at 2000 Hz.
XTimeInterval I(long long b, long long e, int tag1 = 0, int tag2 = 0, int scale = 1) {
  // Scaling both count and rate keeps the instant: sample 5 at 1000 Hz becomes sample 10 at 2000
  // Hz. Both times are locals, so the returned interval has to hold its own copies.
  XTime64 tb(b * scale, 1000 * scale), te(e * scale, 1000 * scale);
  return XTimeInterval(&tb, &te, tag1, tag2);
}

// An interval as samples at 1000 Hz and its tags.
struct Row {
  long long b, e;
  int t1 = 0, t2 = 0;
  bool operator==(Row const&) const = default;
};
// GoogleTest finds this overload by argument type and uses it to print rows when a comparison
// fails.
void PrintTo(Row const& r, std::ostream* os) {
  *os << "[" << r.b << ", " << r.e << " | " << r.t1 << ", " << r.t2 << "]";
}

long long At1000(XTime const* t) {
  XTime64 zero(0, 1000);
  return t->GetSamplesFrom(&zero, 1000);
}

std::vector<Row> Rows(XTimeList const& list) {
  std::vector<Row> rows;
  for (XTimeInterval const& i : list)
    rows.push_back({At1000(i.Begin()), At1000(i.End()), i.GetTag1(), i.GetTag2()});
  return rows;
}

// Keeps the given order and does not sort, so tests can pass rows out of order on purpose.
XTimeList List(std::vector<Row> const& rows, int scale = 1) {
  XTimeList list;
  for (Row const& r : rows) list.Append(I(r.b, r.e, r.t1, r.t2, scale));
  return list;
}

TEST(XTimeInterval, ContainsAndCompareAgreeForEveryInclude) {
  const XTimeInterval iv = I(0, 10);
  for (int inc = 0; inc < 4; ++inc) {
    for (long long t = -1; t <= 11; ++t) {
      XTime64 time(t, 1000);
      // Bit 0 of the include value closes the begin and bit 1 closes the end; with 1, time 0 is
      // inside and time 10 is not.
      const bool inside = (t > 0 && t < 10) || (t == 0 && (inc & 1)) || (t == 10 && (inc & 2));
      EXPECT_EQ(iv.Contains(&time, inc), inside) << "t " << t << " inc " << inc;
      // An excluded end counts as outside on its own side: with include 0, time 0 gives -1 and
      // time 10 gives 1.
      const int expected = inside ? 0 : (t <= 0 ? -1 : 1);
      EXPECT_EQ(iv.Compare(&time, inc), expected) << "t " << t << " inc " << inc;
    }
  }
  EXPECT_FALSE(iv.Contains(static_cast<XTime const*>(nullptr), XTimeInterval::Closed));
  EXPECT_FALSE(XTimeInterval().Contains(iv.Begin(), XTimeInterval::Closed));
}

TEST(XTimeInterval, Intersects) {
  struct Case {
    XTimeInterval a, b;
    int inc;
    bool expected;
  };
  const Case cases[] = {
      {I(0, 10), I(0, 10), 0, false},                                  // identical, open ends
      {I(0, 10), I(0, 10), 3, true},   {I(0, 10), I(0, 10), 1, true},  // the begin is shared and closed
      {I(0, 10), I(10, 20), 3, true},                                  // touching
      {I(0, 10), I(10, 20), 1, false}, {I(2, 5), I(0, 10), 0, true},   // lies within
      {I(0, 10), I(2, 5), 0, true},    {I(0, 10), I(11, 20), 3, false},
      {I(2, 8), I(0, 10), 4, false},  // no such include value: only the containment tests, open
  };
  // The pointer difference prints the index of the failing case.
  for (const Case& c : cases) EXPECT_EQ(c.a.Intersects(c.b, c.inc), c.expected) << &c - cases;
}

TEST(XTimeInterval, DurationCentreAndMoves) {
  XTimeInterval iv = I(100, 105);
  EXPECT_TRUE(iv.HasDuration());
  EXPECT_FALSE(I(5, 5).HasDuration());
  EXPECT_FALSE(XTimeInterval().HasDuration());
  EXPECT_EQ(iv.GetDuration(1000), 5u);
  // Reversed ends still give the distance of 5, not a negative or wrapped value.
  EXPECT_EQ(I(105, 100).GetDuration(1000), 5u);
  // The caller owns the returned time. The middle of 100 and 105 is 102.5, which reads back as
  // 102.
  std::unique_ptr<XTime> centre(iv.CreateCenter(1000));
  EXPECT_EQ(At1000(centre.get()), 102);

  EXPECT_EQ(iv.AdjustRange(-10, 10, 1000), 0);
  EXPECT_EQ(At1000(iv.Begin()), 90);
  EXPECT_EQ(At1000(iv.End()), 115);
  // The begin moves from 90 to 120, past the end at 115. The result is a status, not the
  // difference, which would be -5.
  EXPECT_EQ(iv.AdjustRange(30, 0, 1000), -10);
  EXPECT_EQ(At1000(iv.Begin()), 120) << "the moves stay done";
  // Both ends move by -20, to 100 and 95, so the interval is still reversed and the status is
  // again -10.
  EXPECT_EQ(iv.Shift(-20, 1000), -10);
  EXPECT_EQ(At1000(iv.End()), 95);

  XTimeInterval w = I(10, 20);
  XTime64 before(5, 1000), after(25, 1000), inside(15, 1000);
  // ForceInclude writes through the pointer: a time outside is moved to the nearer end and true is
  // returned, while a time already inside gives false.
  EXPECT_TRUE(w.ForceInclude(&before));
  EXPECT_EQ(before.GetTicks(), 10);
  EXPECT_TRUE(w.ForceInclude(&after));
  EXPECT_EQ(after.GetTicks(), 20);
  EXPECT_FALSE(w.ForceInclude(&inside));
}

TEST(XTimeInterval, CopiesAssignmentsAndEquality) {
  XTimeInterval a = I(1, 2, 7, 8);
  XTimeInterval b(a);
  EXPECT_NE(b.Begin(), a.Begin());
  EXPECT_TRUE(a == b);
  EXPECT_FALSE(a == I(1, 2, 7, 9)) << "tags count";
  // Assigning from an interval leaves tag 1 at 0, whereas the copy constructor above kept the 7.
  b.Assign(a);
  EXPECT_EQ(b.GetTag1(), 0);
  // The arguments point at the interval's own times, so they must be read before they are
  // replaced.
  b.Assign(b.Begin(), b.End());  // its own ends
  EXPECT_EQ(At1000(b.End()), 2);
  b.SetBegin(nullptr);
  EXPECT_EQ(b.GetBeginPtr(), nullptr);
  XTimeInterval c(&b);
  EXPECT_EQ(c.Begin(), nullptr);
  EXPECT_TRUE(c == b);
}

TEST(XTimeInterval, SmallerAndGreatestTakeTheSecondOnTies) {
  XTimeInterval a = I(0, 10, 1, 1), b = I(5, 20, 2, 2);
  // The AND takes the later begin and the earlier end, 5 and 10; the OR takes the earlier begin
  // and the later end, 0 and 20. Neither result carries over the tags of its inputs.
  XTimeInterval s = SmallerAndInterval(a, b);
  XTimeInterval g = GreatestOrInterval(a, b);
  EXPECT_EQ(std::make_tuple(At1000(s.Begin()), At1000(s.End()), s.GetTag1()), std::make_tuple(5LL, 10LL, 0));
  EXPECT_EQ(std::make_tuple(At1000(g.Begin()), At1000(g.End()), g.GetTag1()), std::make_tuple(0LL, 20LL, 0));
  // Equal times: b's object is cloned (seen through its resolution).
  XTimeInterval b2 = I(0, 10, 0, 0, 2);
  EXPECT_EQ(SmallerAndInterval(a, b2).Begin()->GetResolutionSR(), 2000u);
  EXPECT_EQ(GreatestOrInterval(a, b2).End()->GetResolutionSR(), 2000u);
}

TEST(XTimeList, RemoveOverlapJoinsOnlyRealOverlaps) {
  XTimeList touching = List({{10, 20, 2, 0}, {0, 10, 1, 0}});
  EXPECT_EQ(touching.RemoveOverlap(), 2u);
  EXPECT_EQ(Rows(touching), (std::vector<Row>{{0, 10, 1, 0}, {10, 20, 2, 0}}));
  EXPECT_TRUE(touching.IsSorted());

  // In sorted order 5 to 8 lies inside 0 to 10, so the joined end must stay at 10; if it dropped
  // to 8, the interval from 9 would no longer overlap. The first interval's tag survives.
  XTimeList nested = List({{9, 30, 3, 0}, {0, 10, 1, 0}, {5, 8, 2, 0}});
  EXPECT_EQ(nested.RemoveOverlap(), 1u);
  EXPECT_EQ(Rows(nested), (std::vector<Row>{{0, 30, 1, 0}}));

  XTimeList empty;
  EXPECT_EQ(empty.RemoveOverlap(), 0u);
}

TEST(XTimeList, SortIsStableAndDuplicatesGo) {
  XTimeList list = List({{5, 6, 1, 0}, {0, 1, 0, 0}, {5, 7, 2, 0}, {5, 6, 1, 0}, {5, 6, 9, 0}});
  EXPECT_FALSE(list.IsSorted());
  // Only the begin decides the order, so 5 to 7 stays between the intervals ending at 6.
  list.sort();
  EXPECT_EQ(Rows(list),
            (std::vector<Row>{{0, 1, 0, 0}, {5, 6, 1, 0}, {5, 7, 2, 0}, {5, 6, 1, 0}, {5, 6, 9, 0}}));
  // Only a run of equal neighbours shrinks; equality includes the tags.
  EXPECT_EQ(list.RemoveDuplicated(), 5u);
  XTimeList dup = List({{5, 6, 1, 0}, {5, 6, 1, 0}, {5, 6, 2, 0}, {0, 1, 0, 0}});
  EXPECT_EQ(dup.RemoveDuplicated(), 3u);
  EXPECT_EQ(Rows(dup), (std::vector<Row>{{0, 1, 0, 0}, {5, 6, 1, 0}, {5, 6, 2, 0}}));
}

TEST(XTimeList, LogicalNot) {
  XTimeList empty;
  XTimeInterval bounds = I(0, 100, 4, 5);
  EXPECT_EQ(empty.LogicalNot(bounds), 1u);
  EXPECT_EQ(Rows(empty), (std::vector<Row>{{0, 100, 4, 5}}));

  // Each gap takes the tags of the interval that ends it, and the tail after the last interval
  // gets zeros. Only the empty list passes on the tags of the bounds.
  XTimeList two = List({{30, 40, 3, 4}, {10, 20, 1, 2}});
  EXPECT_EQ(two.LogicalNot(bounds), 3u);
  EXPECT_EQ(Rows(two), (std::vector<Row>{{0, 10, 1, 2}, {20, 30, 3, 4}, {40, 100, 0, 0}}));

  // Intervals that touch the bounds leave no zero-length pieces at 0 or 100.
  XTimeList edge = List({{0, 10}, {90, 100}});
  EXPECT_EQ(edge.LogicalNot(bounds), 1u);
  EXPECT_EQ(Rows(edge), (std::vector<Row>{{10, 90, 0, 0}}));
}

TEST(XTimeList, LogicalAndEdgesAndTags) {
  for (int scale : {1, 2}) {  // the tick path and the general path
    XTimeList a = List({{0, 10}});
    // AND is not symmetric for touching intervals: 0 to 10 with 10 to 20 leaves the point 10,
    // while the swapped call below leaves nothing.
    EXPECT_EQ(a.LogicalAnd(List({{10, 20}}, scale)), 1u);
    EXPECT_EQ(Rows(a), (std::vector<Row>{{10, 10, 0, 0}}));
    XTimeList b = List({{10, 20}});
    EXPECT_EQ(b.LogicalAnd(List({{0, 10}}, scale)), 0u);

    XTimeList s = List({{50, 80, 2, 0}, {0, 30, 1, 0}});
    // Each piece keeps the tags of the receiving list, so the 9s of the argument do not appear.
    // For instance, 20 to 60 cuts both 0 to 30 and 50 to 80, giving 20 to 30 and 50 to 60.
    s.LogicalAnd(List({{20, 60, 9, 9}, {70, 75}, {-5, 5}}, scale));
    EXPECT_EQ(Rows(s), (std::vector<Row>{{0, 5, 1, 0}, {20, 30, 1, 0}, {50, 60, 2, 0}, {70, 75, 2, 0}}));
    EXPECT_TRUE(s.IsSorted());
  }
  XTimeList self = List({{0, 10}, {5, 20}});
  // All four pairings count, since overlaps within a list are not joined first: 0 to 10, 5 to 10
  // twice, and 5 to 20.
  EXPECT_EQ(self.LogicalAnd(self), 4u);
}

TEST(XTimeList, MergeAndRemove) {
  XTimeList a = List({{0, 10}, {40, 50}});
  EXPECT_EQ(a.Merge(List({{5, 20}, {60, 70}})), 3u);
  EXPECT_EQ(Rows(a), (std::vector<Row>{{0, 20, 0, 0}, {40, 50, 0, 0}, {60, 70, 0, 0}}));
  // The argument is the list being changed, and the result must still be the same three intervals.
  EXPECT_EQ(a.Merge(a), 3u);

  XTimeList accepted = List({{0, 100, 1, 0}});
  EXPECT_EQ(accepted.Remove(List({{10, 20}, {30, 40}}), I(0, 100)), 3u);
  EXPECT_EQ(Rows(accepted), (std::vector<Row>{{0, 10, 1, 0}, {20, 30, 1, 0}, {40, 100, 1, 0}}));
}

TEST(XTimeList, ContainsIntersectsAndEquality) {
  XTimeList list = List({{20, 30}, {0, 10}});
  XTime64 t5(5, 1000), t15(15, 1000);
  EXPECT_TRUE(list.Contains(&t5, XTimeInterval::Closed));
  EXPECT_FALSE(list.Contains(&t15, XTimeInterval::Closed));
  list.sort();
  EXPECT_TRUE(list.Contains(&t5, XTimeInterval::Closed));
  EXPECT_TRUE(list.Contains(I(21, 29), XTimeInterval::Open));
  // 5 to 25 spans the gap between the two intervals, so neither holds it whole, though it
  // intersects both.
  EXPECT_FALSE(list.Contains(I(5, 25), XTimeInterval::Closed));
  EXPECT_TRUE(list.Intersects(I(5, 25), XTimeInterval::Open));
  EXPECT_FALSE(list.Intersects(I(11, 19), XTimeInterval::Closed));

  for (int scale : {1, 2}) {
    // Both lists have three entries and the same distinct intervals but repeat different ones, and
    // they count as equal. A different length or an unmatched interval breaks equality.
    XTimeList aab = List({{1, 2}, {1, 2}, {3, 4}}), abb = List({{1, 2}, {3, 4}, {3, 4}}, scale);
    EXPECT_TRUE(aab.IsEqualTo(abb));
    EXPECT_TRUE(aab == abb);
    EXPECT_FALSE(aab == List({{1, 2}, {3, 4}}, scale));
    EXPECT_FALSE(aab == List({{1, 2}, {1, 2}, {3, 5}}, scale));
  }
}

TEST(XTimeList, ShuffleRepeatsFromTheSameSeed) {
  std::vector<Row> rows;
  for (int i = 0; i < 20; ++i) rows.push_back({i, i + 1, i, 0});
  XTimeList a = List(rows), b = List(rows);
  platform::SeedRand(7);
  a.RandomShuffle();
  // Seeding again restarts the sequence that the first shuffle advanced; otherwise the second list
  // would draw other numbers.
  platform::SeedRand(7);
  b.RandomShuffle();
  EXPECT_EQ(Rows(a), Rows(b));
  EXPECT_NE(Rows(a), rows);
  EXPECT_FALSE(a.IsSorted());
  // All begins differ, so sorting has just one possible result, the original rows.
  a.sort();
  EXPECT_EQ(Rows(a), rows);
}

TEST(XTimeList, LogWritesNumberedLines) {
  XTimeList list = List({{1000, 2500}, {61000, 61000}});
  std::ostringstream os;
  EXPECT_TRUE(list.Log(os));
  // The separator, a newline by default, comes before the first entry and after each one.
  EXPECT_EQ(os.str(), "\n1\t00:00:01.000 - 00:00:02.500\n2\t00:01:01.000 - 00:01:01.000\n");
  std::ostringstream os2;
  list.Log(os2, ";");
  EXPECT_EQ(os2.str(), ";1\t00:00:01.000 - 00:00:02.500;2\t00:01:01.000 - 00:01:01.000;");
}

// The tick path of AND, NOT, merge and equality must give exactly what the
// general path gives; random lists with overlaps, duplicates and point
// intervals, once at one resolution and once with every other interval at a
// second resolution (which forces the general path).
TEST(XTimeList, TickPathMatchesGeneralPath) {
  std::mt19937 gen(12345);
  std::uniform_int_distribution<int> pos(0, 200), len(0, 25), tag(0, 3);
  auto randomRows = [&](int n) {
    std::vector<Row> rows;
    for (int i = 0; i < n; ++i) {
      const int b = pos(gen);
      // Braces evaluate left to right, so the length is always drawn before the tag and the fixed
      // seed gives repeatable rows.
      rows.push_back({b, b + len(gen), tag(gen), 0});
    }
    return rows;
  };
  auto mixed = [](std::vector<Row> const& rows) {
    XTimeList list;
    for (std::size_t i = 0; i < rows.size(); ++i) {
      list.Append(I(rows[i].b, rows[i].e, rows[i].t1, rows[i].t2, i % 2 ? 2 : 1));
    }
    return list;
  };
  for (int round = 0; round < 40; ++round) {
    // The lists hold 1 to 12 and 1 to 9 rows, and the sizes pair up differently for 36 rounds.
    const std::vector<Row> x = randomRows(1 + round % 12), y = randomRows(1 + round % 9);
    XTimeList fast = List(x), slow = mixed(x);
    fast.LogicalAnd(List(y));
    slow.LogicalAnd(mixed(y));
    ASSERT_EQ(Rows(fast), Rows(slow)) << "AND round " << round;

    XTimeList nf = List(x), ns = mixed(x);
    // Rows can begin at 0 and end as late as 225, so some reach past these bounds on either side.
    nf.Remove(List(y), I(20, 180));
    ns.Remove(mixed(y), I(20, 180));
    ASSERT_EQ(Rows(nf), Rows(ns)) << "Remove round " << round;

    XTimeList mf = List(x), ms = mixed(x);
    mf.Merge(List(y));
    ms.Merge(mixed(y));
    ASSERT_EQ(Rows(mf), Rows(ms)) << "Merge round " << round;

    XTimeList shuffled = List(x);
    shuffled.RandomShuffle();
    // Equality must hold whatever the order of the entries, here at one resolution and below with
    // mixed ones.
    EXPECT_TRUE(List(x).IsEqualTo(shuffled));
    EXPECT_TRUE(mixed(x).IsEqualTo(shuffled));
  }
}

}  // namespace

// Packets of spots, random spots and random clones.
#include <set>

#include "formkit/eventcalc_fixture.h"
#include "formkit/events/eventcalc.h"

namespace formkittest {
namespace {

class TrainRandomTest : public EventCalcTest {};

TEST_F(TrainRandomTest, PacketsTable) {
  XEventType* out = Type("Out");
  // The gaps are 10, 10, 10 and 70 ms. With limits of 5 and 15 the first four spots form a packet,
  // which the gap of 70 closes; the spot at 100 stays alone.
  const XTimeList spots = List({{0, 0}, {10, 10}, {20, 20}, {30, 30}, {100, 100}});
  struct Case {
    const char* what;
    // The skips drop spots from each end of a packet: 1 and 1 leave 10 and 20 of the four, and 2
    // and 2 leave nothing. A maximum of 100 also admits the gap of 70, so no gap closes the packet
    // before the list ends.
    int min, max, skipFirst, skipLast;
    bool state;
    Spans want;
  };
  const Case cases[] = {
      {"spots", 5, 15, 0, 0, false, {{0, 0}, {10, 10}, {20, 20}, {30, 30}}},
      {"spots with skips", 5, 15, 1, 1, false, {{10, 10}, {20, 20}}},
      {"state", 5, 15, 0, 0, true, {{0, 30}}},
      {"state with skips", 5, 15, 1, 1, true, {{10, 20}}},
      {"skips eat the packet", 5, 15, 2, 2, false, {}},
      {"min above max closes every packet", 15, 5, 0, 0, false, {}},
      {"a packet left open by the list's end gives nothing", 5, 100, 0, 0, false, {}},
  };
  for (Case const& c : cases)
    EXPECT_EQ(
        SpansOf(formkit::TrainAnalyzer(spots, kSR, c.min, c.max, c.skipFirst, c.skipLast, c.state, out)),
        c.want)
        << c.what;
  // A packet of one spot never produces anything.
  EXPECT_TRUE(
      formkit::TrainAnalyzer(List({{0, 0}, {100, 100}, {200, 200}}), kSR, 5, 15, 0, 0, false, out).empty());
}

TEST_F(TrainRandomTest, ScatterStaysInTheRecordingAndRepeats) {
  XEventType* out = Type("Out");
  // Two generators with one seed, because a single one would carry on from where the first call
  // left it.
  platform::Random rng1(7), rng2(7);
  const Spans a = SpansOf(formkit::RandomSpots(rec, kSR, 50, out, rng1));
  EXPECT_EQ(a, SpansOf(formkit::RandomSpots(rec, kSR, 50, out, rng2)))
      << "the same seed gives the same spots";
  ASSERT_EQ(a.size(), 50u);
  // Random spots may coincide, so the test asks for more than 40 different times among 50 and not
  // for 50.
  std::set<long long> distinct;
  for (auto [b, e] : a) {
    EXPECT_EQ(b, e);
    EXPECT_GE(b, 0);
    EXPECT_LE(b, 10000);
    distinct.insert(b);
  }
  EXPECT_GT(distinct.size(), 40u);
  // A recording of zero length puts every spot at its begin.
  EXPECT_EQ(SpansOf(formkit::RandomSpots(I(500, 500), kSR, 3, out, rng1)),
            (Spans{{500, 500}, {500, 500}, {500, 500}}));
}

TEST_F(TrainRandomTest, ClonesAndJitter) {
  XEventType* a = Type("A");
  XEventType* out = Type("Out");
  // The sources sit on whole seconds, so a clone's time modulo 1000 reveals how far it was moved.
  auto seven = Spots(a, {1000, 2000, 3000, 4000, 5000, 6000, 7000});
  platform::Random rng(1);
  // Half of seven is 3.5 and is rounded down to 3; likewise 10 percent is 0.7, which gives no
  // clone at all.
  formkit::NewEvents half = formkit::RandomClones(seven, 50, false, 0, 0, out, rng);
  ASSERT_EQ(half.size(), 3u);
  std::set<long long> picked;
  for (auto const& e : half) {
    EXPECT_EQ(e->GetType(), out);
    picked.insert(Ms(e->GetBeginTime()));
  }
  EXPECT_EQ(picked.size(), 3u) << "three different spots";
  EXPECT_TRUE(formkit::RandomClones(seven, 10, false, 0, 0, out, rng).empty());

  struct Case {
    int from, to;
    long long lo, hi;
  };
  // The upper end is not reached: -100 to 100 gives at most 99. Equal ends give that one value,
  // and the reversed 100 to 50 gives 100 to 149.
  for (Case c : {Case{-100, 100, -100, 99}, Case{50, 50, 50, 50}, Case{100, 50, 100, 149}}) {
    // Both start far outside the possible moves, so the first clone replaces them.
    long long seenLo = 1 << 30, seenHi = -(1 << 30);
    // Forty runs of seven clones make 280 draws, enough to expect a move within 20 ms of each
    // limit.
    for (int run = 0; run < 40; ++run) {
      for (auto const& e : formkit::RandomClones(seven, 100, true, c.from, c.to, out, rng)) {
        // Turns the remainder into a signed move: a spot from 2000 moved to 1970 has the remainder
        // 970, which is above 500 and becomes -30. This holds because the ranges stay well below
        // 500 ms.
        const long long move = Ms(e->GetBeginTime()) % 1000 > 500 ? Ms(e->GetBeginTime()) % 1000 - 1000
                                                                  : Ms(e->GetBeginTime()) % 1000;
        EXPECT_EQ(Ms(e->GetEndTime()), Ms(e->GetBeginTime())) << "begin and end move alike";
        seenLo = std::min(seenLo, move);
        seenHi = std::max(seenHi, move);
      }
    }
    EXPECT_GE(seenLo, c.lo) << c.from << ".." << c.to;
    EXPECT_LE(seenHi, c.hi) << c.from << ".." << c.to;
    EXPECT_LT(seenLo, c.lo + 20) << "the range is used";
    EXPECT_GT(seenHi, c.hi - 20) << "the range is used";
  }
}

}  // namespace
}  // namespace formkittest

// The template searches on evaluators of known shape: the grid and its
// count, the compass search's moves and steps, the random draws, stopping,
// and the values that are never evaluated.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "tools/patterncleaner/cleanersearch.h"

using namespace patterncleaner;

namespace {

// Baseline for the tests: with nothing ticked the search has a single combination, `main`, so each
// test ticks just the parameters it varies. The fields of a parameter are ticked, value, range and
// step; `main` holds From 0, Duration 10, roll-off 5 and the moving range -1000 to 1000.
SearchSpec NoneTicked() {
  SearchSpec spec;
  for (SearchParam& p : spec.params) p = {false, 0, 0, 1};
  spec.main = {0, 10, 5, -1000, 1000};
  return spec;
}

// Records the evaluated combinations; the goal is the given function.
struct Recorder {
  std::function<double(Combination const&)> goal = [](Combination const&) { return 1.0; };
  std::vector<Combination> seen;
  // The evaluator captures `this`, so the Recorder must stay in place while a search uses it. The
  // goal runs twice per call and therefore has to give the same result both times.
  SearchEvaluator Evaluator() {
    return [this](Combination const& c, CleanerPowers& p) {
      seen.push_back(c);
      p.cleaned = goal(c);
      return goal(c);
    };
  }
};

}  // namespace

TEST(CleanerSearch, CountsAndEstimate) {
  struct Case {
    std::vector<int> ticked;  // parameters ticked, with range and step below
    std::vector<std::pair<int, int>> rangeStep;
    bool moving;
    long long count;
  };
  // A ticked parameter counts the steps that fit from value - range to value + range: 0 +- 10 by 3
  // gives 20 / 3 + 1 = 7. Duration 0 +- 3 by 2 counts 4 values, including -3 and -1, which a
  // search would not evaluate. The interval parameters count only with a moving range.
  const std::vector<Case> cases{
      {{kFrom}, {{10, 5}}, false, 5},
      {{kFrom, kDuration}, {{10, 5}, {3, 2}}, false, 20},
      {{}, {}, false, 1},
      {{kIntervalFrom}, {{1000, 500}}, true, 5},
      {{kIntervalFrom}, {{1000, 500}}, false, 1},
      {{kFrom}, {{10, 3}}, false, 7},
  };
  for (Case const& c : cases) {
    SearchSpec spec = NoneTicked();
    spec.movingRange = c.moving;
    for (size_t k = 0; k < c.ticked.size(); ++k)
      spec.params[c.ticked[k]] = {true, 0, c.rangeStep[k].first, c.rangeStep[k].second};
    EXPECT_EQ(CountIterations(spec), c.count) << c.ticked.size() << " " << c.moving;
  }
  SearchSpec three = NoneTicked();
  for (int i = 0; i < 3; ++i) three.params[i].ticked = true;
  // 68.59 is 5 * 2.0 * 1.9^3 with three parameters ticked; the random estimate is plain 5 * 2.0.
  // The ticked interval end below brings in a factor of 1.5.
  EXPECT_NEAR(EstimateSeconds(5, 2.0, three, SearchMode::Automatic), 68.59, 1e-9);
  EXPECT_NEAR(EstimateSeconds(5, 2.0, three, SearchMode::Random), 10.0, 1e-12);
  three.movingRange = true;
  three.params[kIntervalTo].ticked = true;
  EXPECT_NEAR(EstimateSeconds(5, 2.0, three, SearchMode::Automatic), 68.59 * 1.5, 1e-9);
}

TEST(CleanerSearch, SystematicVisitsTheGridAndKeepsTheFirstBest) {
  EXPECT_EQ(GridValues(-10, 10, 4), std::vector<int>({-10, -6, -2, 2, 6, 10}));
  // The upper end is included only when a step lands on it: after 8 the next value would be 11.
  EXPECT_EQ(GridValues(-10, 10, 3), std::vector<int>({-10, -7, -4, -1, 2, 5, 8}));
  EXPECT_TRUE(GridValues(5, 4, 1).empty());

  SearchSpec spec = NoneTicked();
  spec.params[kFrom] = {true, 0, 10, 4};
  Recorder r;
  // Two combinations share the smallest goal: the first one evaluated wins.
  r.goal = [](Combination const& c) { return std::abs(std::abs(c[kFrom]) - 2); };
  std::vector<long long> progress;
  SearchHooks hooks;
  hooks.progress = [&](long long done, long long total) {
    progress.push_back(done);
    EXPECT_EQ(total, 6);
  };
  const SearchOutcome out = RunSistematicSearch(spec, r.Evaluator(), hooks);
  std::vector<int> froms;
  for (Combination const& c : r.seen) {
    froms.push_back(c[kFrom]);
    EXPECT_EQ(c[kDuration], 10);  // unticked: the main control's value
  }
  EXPECT_EQ(froms, std::vector<int>({-10, -6, -2, 2, 6, 10}));
  EXPECT_EQ(progress.back(), 6);
  ASSERT_TRUE(out.found);
  // Both -2 and 2 give 0, so a later tie must not replace the best.
  EXPECT_EQ(out.best[kFrom], -2);

  // Durations below 1 and moving ranges that end before they begin are not evaluated.
  SearchSpec bad = NoneTicked();
  // Duration 1 +- 2 spans -1 to 3, of which 1, 2 and 3 are evaluated.
  bad.params[kDuration] = {true, 1, 2, 1};
  Recorder r2;
  RunSistematicSearch(bad, r2.Evaluator(), {});
  ASSERT_EQ(r2.seen.size(), 3u);
  EXPECT_EQ(r2.seen.front()[kDuration], 1);
  SearchSpec moving = NoneTicked();
  moving.movingRange = true;
  moving.params[kIntervalFrom] = {true, 0, 1000, 1000};
  // Three values for each end make nine pairs; the three with equal ends are skipped as well as
  // the three reversed ones.
  moving.params[kIntervalTo] = {true, 0, 1000, 1000};
  Recorder r3;
  RunSistematicSearch(moving, r3.Evaluator(), {});
  for (Combination const& c : r3.seen) EXPECT_GT(c[kIntervalTo], c[kIntervalFrom]);
  EXPECT_EQ(r3.seen.size(), 3u);  // (-1000, 0), (-1000, 1000), (0, 1000)

  // A stop ends the grid; the best so far stays.
  int calls = 0;
  SearchHooks stopping;
  // The hook is asked before each evaluation, so the fourth call stops the search after -10, -6
  // and -2. The goal falls as From grows, which leaves -2 as the best.
  stopping.stop = [&calls] { return ++calls > 3; };
  Recorder r4;
  r4.goal = [](Combination const& c) { return 100.0 - c[kFrom]; };
  const SearchOutcome stopped = RunSistematicSearch(spec, r4.Evaluator(), stopping);
  EXPECT_TRUE(stopped.stopped);
  EXPECT_EQ(r4.seen.size(), 3u);
  EXPECT_EQ(stopped.best[kFrom], -2);
}

TEST(CleanerSearch, AutomaticMovesAndSteps) {
  // Roll-off 2 with step 5: up to 7, down to 0 rather than -3.
  SearchSpec roll = NoneTicked();
  roll.params[kRollOff] = {true, 2, 0, 5};
  roll.main[kRollOff] = 2;
  roll.passes = 1;
  Recorder r;
  RunAutomaticSearch(roll, r.Evaluator(), {});
  ASSERT_EQ(r.seen.size(), 3u);
  EXPECT_EQ(r.seen[1][kRollOff], 7);
  EXPECT_EQ(r.seen[2][kRollOff], 0);

  // Up worse and down better: From keeps its step, Duration halves its own.
  SearchSpec spec = NoneTicked();
  spec.params[kFrom] = {true, 10, 0, 4};
  spec.params[kDuration] = {true, 10, 0, 4};
  spec.main[kFrom] = 10;
  spec.main[kDuration] = 10;
  spec.passes = 2;
  Recorder v;
  // The goal goes from 14 at (10, 10) to 10 at (6, 10) and 6 at (6, 6) in the first pass, then to
  // 4 at (2, 6) and 2 at (2, 4). In the second pass From still moves by 4, while Duration tries 6
  // +- 2.
  v.goal = [](Combination const& c) { return std::abs(c[kFrom] - 3) + std::abs(c[kDuration] - 3); };
  const SearchOutcome out = RunAutomaticSearch(spec, v.Evaluator(), {});
  const std::vector<std::pair<int, int>> expected{{10, 10}, {14, 10}, {6, 10}, {6, 14}, {6, 6},
                                                  {10, 6},  {2, 6},   {2, 8},  {2, 4}};
  ASSERT_EQ(v.seen.size(), expected.size());
  for (size_t k = 0; k < expected.size(); ++k)
    EXPECT_EQ(std::make_pair(v.seen[k][kFrom], v.seen[k][kDuration]), expected[k]) << k;
  EXPECT_EQ(out.best[kFrom], 2);
  EXPECT_EQ(out.best[kDuration], 4);

  // Every step 1 and nothing better: later passes find only tried combinations.
  SearchSpec flat = NoneTicked();
  // The start and its six neighbours make 7 evaluations; without skipping tried combinations, four
  // passes would make 25.
  for (int i = 0; i < 3; ++i) flat.params[i] = {true, flat.main[i], 0, 1};
  flat.passes = 4;
  Recorder f;
  const SearchOutcome same = RunAutomaticSearch(flat, f.Evaluator(), {});
  EXPECT_EQ(f.seen.size(), 7u);
  EXPECT_EQ(same.best, flat.main);
}

TEST(CleanerSearch, RandomDrawsWithinTheRange) {
  SearchSpec spec = NoneTicked();
  spec.params[kFrom] = {true, 7, 0, 1};
  // Draws include the lower end but not the upper: 5 +- 3 yields 2 to 7, never 8, while a range of
  // 0 still yields the value itself.
  spec.params[kDuration] = {true, 5, 3, 1};
  spec.passes = 300;
  Recorder r;
  r.goal = [](Combination const& c) { return static_cast<double>(c[kDuration]); };
  std::mt19937 random(3);
  const SearchOutcome out = RunRandomSearch(spec, r.Evaluator(), {}, random);
  int low = 1000, high = -1000;
  // The first evaluation is left out, so only those from the second on are held to the ranges.
  for (size_t k = 1; k < r.seen.size(); ++k) {
    EXPECT_EQ(r.seen[k][kFrom], 7);
    low = std::min(low, r.seen[k][kDuration]);
    high = std::max(high, r.seen[k][kDuration]);
  }
  EXPECT_EQ(low, 2);
  EXPECT_EQ(high, 7);
  EXPECT_EQ(out.best[kDuration], 2);
}

TEST(CleanerSearch, ResultLines) {
  SearchStep s;
  s.combination = {-3, 40, 5, -1000, 2000};
  s.powers.cleaned = 1.5;
  s.powers.removed = 0.25;
  s.powers.erp = 1e-7;
  s.powers.meanEventsPerTemplate = 4;
  // The third field is the sum of cleaned and removed, 1.5 + 0.25. The window's search test reads
  // the fourth field as the goal and the fifth as From, so the order matters there too.
  EXPECT_EQ(ResultLine(s, false), "1.5\t0.25\t1.75\t1e-07\t-3\t40\t5\n");
  // The moving range adds its two ends and the mean events per template after the roll-off.
  EXPECT_EQ(ResultLine(s, true), "1.5\t0.25\t1.75\t1e-07\t-3\t40\t5\t-1000\t2000\t4\n");
}

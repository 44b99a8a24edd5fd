/*
 * Searches for the five-value combination with the smallest goal in three ways that share one
 * evaluation step. Each candidate goes through EvaluateOnce, which refuses senseless combinations,
 * calls the evaluator, counts the call and reports it; the search around it decides whether the
 * goal becomes the new best in SearchOutcome. The grid search starts with no best, while the other
 * two begin from the main controls through StartFromMain. A stopped search returns the best it has
 * so far.
 */
#include "tools/patterncleaner/cleanersearch.h"

#include <cmath>
#include <cstdio>
#include <limits>
#include <set>

namespace patterncleaner {

namespace {

int SearchedCount(bool movingRange) { return movingRange ? 5 : 3; }

// A goal that is not a number (no usable event) is worse than any other.
double Comparable(double goal) { return std::isnan(goal) ? std::numeric_limits<double>::infinity() : goal; }
bool Better(double goal, double than) { return Comparable(goal) < Comparable(than); }

bool Stopped(SearchHooks const& hooks) { return hooks.stop && hooks.stop(); }

// When `done` is false the combination was refused and `goal` means nothing; an evaluation without
// a usable goal is still done.
struct Evaluation {
  bool done = false;
  double goal = 0;
};

Evaluation EvaluateOnce(Combination const& c, bool movingRange, SearchEvaluator const& evaluate,
                        SearchHooks const& hooks, SearchOutcome& out) {
  Evaluation e;
  if (!Evaluable(c, movingRange)) return e;
  SearchStep step;
  step.combination = c;
  step.goal = evaluate(c, step.powers);
  ++out.evaluations;
  if (hooks.evaluated) hooks.evaluated(step);
  e.done = true;
  e.goal = step.goal;
  return e;
}

// The automatic and random searches start from the main controls' evaluation.
SearchOutcome StartFromMain(SearchSpec const& spec, SearchEvaluator const& evaluate, SearchHooks const& hooks) {
  SearchOutcome out;
  const Evaluation first = EvaluateOnce(spec.main, spec.movingRange, evaluate, hooks, out);
  out.found = true;
  out.best = spec.main;
  out.goal = first.done ? first.goal : std::numeric_limits<double>::max();
  return out;
}

}  // namespace

long long CountIterations(SearchSpec const& spec) {
  long long count = 1;
  for (int i = 0; i < SearchedCount(spec.movingRange); ++i) {
    SearchParam const& p = spec.params[i];
    // Integer division first, then the extra one, as GridValues counts: range 10 and step 4 give
    // 20 / 4 + 1 = 6 values, from -10 to +10 around the centre. Refused combinations are counted
    // too.
    if (p.ticked) count *= 2LL * p.range / std::max(1, p.step) + 1;
  }
  return count;
}

double EstimateSeconds(long long iterations, double evaluationSeconds, SearchSpec const& spec, SearchMode mode) {
  double estimate = static_cast<double>(iterations) * evaluationSeconds;
  if (mode == SearchMode::Automatic) {
    for (int i = 0; i < 3; ++i)
      if (spec.params[i].ticked) estimate *= 1.9;
    if (spec.movingRange)
      for (int i = 3; i < 5; ++i)
        if (spec.params[i].ticked) estimate *= 1.5;
  }
  return estimate;
}

std::vector<int> GridValues(int low, int high, int step) {
  std::vector<int> values;
  if (step < 1) step = 1;
  // The counter is wider than int, so the step past a `high` near the int limit cannot overflow.
  for (long long v = low; v <= high; v += step) values.push_back(static_cast<int>(v));
  return values;
}

bool Evaluable(Combination const& c, bool movingRange) {
  if (c[kDuration] < 1 || c[kRollOff] < 0 || c[kRollOff] > 100) return false;
  return !movingRange || c[kIntervalTo] > c[kIntervalFrom];
}

SearchOutcome RunSistematicSearch(SearchSpec const& spec, SearchEvaluator const& evaluate, SearchHooks const& hooks) {
  SearchOutcome out;
  std::array<std::vector<int>, 5> grid;
  for (int i = 0; i < 5; ++i) {
    SearchParam const& p = spec.params[i];
    // A parameter that is not searched gets a grid of one value, the main control's, so the same
    // five loops serve both modes.
    if (i < SearchedCount(spec.movingRange) && p.ticked)
      grid[i] = GridValues(p.value - p.range, p.value + p.range, p.step);
    else
      grid[i] = {spec.main[i]};
  }
  const long long total = CountIterations(spec);
  long long visited = 0;
  Combination c = spec.main;
  for (int from : grid[kFrom])
    for (int duration : grid[kDuration])
      for (int rollOff : grid[kRollOff])
        for (int intervalFrom : grid[kIntervalFrom])
          for (int intervalTo : grid[kIntervalTo]) {
            if (Stopped(hooks)) {
              out.stopped = true;
              return out;
            }
            c = {from, duration, rollOff, intervalFrom, intervalTo};
            const Evaluation e = EvaluateOnce(c, spec.movingRange, evaluate, hooks, out);
            // The first evaluated combination is taken even without a usable goal; a later finite
            // goal then replaces it.
            if (e.done && (!out.found || Better(e.goal, out.goal))) {
              out.found = true;
              out.best = c;
              out.goal = e.goal;
            }
            if (hooks.progress) hooks.progress(++visited, total);
          }
  return out;
}

SearchOutcome RunAutomaticSearch(SearchSpec const& spec, SearchEvaluator const& evaluate, SearchHooks const& hooks) {
  Combination main = spec.main;
  SearchOutcome out = StartFromMain(spec, evaluate, hooks);
  // `current` is the accepted position, built from the Value fields, while `main` is what gets
  // evaluated. A parameter keeps its main-control value in `main` until its own turn, and one that
  // is not ticked keeps it throughout.
  Combination current;
  std::array<int, 5> step;
  for (int i = 0; i < 5; ++i) {
    current[i] = spec.params[i].value;
    step[i] = std::max(1, spec.params[i].step);
  }
  std::set<Combination> tried;
  for (int pass = 1; pass <= spec.passes; ++pass) {
    if (hooks.progress) hooks.progress(pass, spec.passes);
    for (int i = 0; i < SearchedCount(spec.movingRange); ++i) {
      if (!spec.params[i].ticked) continue;
      // The turn is skipped when a step up would reach the range's end: from 100, to 120 and step
      // 20 fail because 120 < 120 is false. The step is not halved then.
      if (i == kIntervalFrom && !(current[i] + step[i] < current[kIntervalTo])) continue;
      if (i == kIntervalTo && !(current[i] + step[i] > current[kIntervalFrom])) continue;
      bool upImproved = false, downImproved = false;
      // One move: the value in the main control, evaluated unless tried before.
      auto move = [&](int value) {
        Combination key = current;
        key[i] = value;
        main[i] = value;
        if (!tried.insert(key).second) return false;
        if (Stopped(hooks)) {
          out.stopped = true;
          return false;
        }
        const Evaluation e = EvaluateOnce(main, spec.movingRange, evaluate, hooks, out);
        if (!e.done || !Better(e.goal, out.goal)) return false;
        out.goal = e.goal;
        out.best = main;
        current[i] = value;
        return true;
      };
      upImproved = move(current[i] + step[i]);
      if (out.stopped) return out;
      // After an improving move up, `current` already stands one step higher, so two steps lead
      // below the start: 100 with step 10 went to 110, and down tries 90.
      int down = current[i] - (upImproved ? 2 * step[i] : step[i]);
      if (i == kRollOff && down < 0) down = 0;
      downImproved = move(down);
      if (out.stopped) return out;
      // Rounding up keeps the step at 1 or more: 5, 3, 2, 1, 1. For the duration a failed move up
      // is enough to halve it, even when the move down improved.
      if (i == kDuration ? !upImproved : (!upImproved && !downImproved)) step[i] = (step[i] + 1) / 2;
      main[i] = current[i];
    }
  }
  return out;
}

SearchOutcome RunRandomSearch(SearchSpec const& spec, SearchEvaluator const& evaluate, SearchHooks const& hooks,
                              std::mt19937& random) {
  Combination main = spec.main;
  SearchOutcome out = StartFromMain(spec, evaluate, hooks);
  for (int draw = 1; draw <= spec.passes; ++draw) {
    if (hooks.progress) hooks.progress(draw, spec.passes);
    for (int i = 0; i < 5; ++i) {
      SearchParam const& p = spec.params[i];
      const long long low = static_cast<long long>(p.value) - p.range;
      const long long span = 2LL * p.range;
      long long v = low;
      // The remainder runs from 0 to span - 1: value 50 with range 10 gives 40 to 59, never 60. A
      // range of 0 skips the division and keeps the value.
      if (span > 0) v = low + static_cast<long long>(random() & 0x7FFFFFFFu) % span;
      if (p.ticked && i < SearchedCount(spec.movingRange)) main[i] = static_cast<int>(v);
    }
    if (Stopped(hooks)) {
      out.stopped = true;
      return out;
    }
    const Evaluation e = EvaluateOnce(main, spec.movingRange, evaluate, hooks, out);
    if (e.done && Better(e.goal, out.goal)) {
      out.goal = e.goal;
      out.best = main;
    }
  }
  return out;
}

Combination CombinationOf(CleanerSettings const& s) {
  return {s.templateFrom, s.templateDuration, s.rollOff, s.eventIntervalFromMs, s.eventIntervalToMs};
}

CleanerSettings ApplyCombination(CleanerSettings const& start, Combination const& c, bool movingRange,
                                 bool systematic) {
  CleanerSettings s = start;
  s.templateFrom = c[kFrom];
  s.templateDuration = c[kDuration];
  s.rollOff = c[kRollOff];
  if (movingRange) {
    s.eventIntervalFromMs = c[kIntervalFrom];
    s.eventIntervalToMs = c[kIntervalTo];
  }
  if (systematic) {
    // The ERP begin is relative to the template's start and the ERP end to the template's end, so
    // both are recomputed to stay at the same samples. Start -100, duration 200 and offsets 20 and
    // -30 cover -80 to 70; with start -150 and duration 300 the offsets become 70 and -80, again
    // -80 to 70.
    const int erpFrom = start.templateFrom + start.erpRelBegin;
    const int erpDuration = start.erpRelEnd - start.erpRelBegin + start.templateDuration;
    s.erpRelBegin = erpFrom - s.templateFrom;
    s.erpRelEnd = erpDuration + s.erpRelBegin - s.templateDuration;
    s.movingFilter = MovingFilterKind::None;
  }
  return s;
}

std::string ResultLine(SearchStep const& s, bool movingRange) {
  char line[512];
  CleanerPowers const& p = s.powers;
  int n = std::snprintf(line, sizeof line, "%g\t%g\t%g\t%g\t%d\t%d\t%d", p.cleaned, p.removed, p.cleaned + p.removed,
                        p.erp, s.combination[kFrom], s.combination[kDuration], s.combination[kRollOff]);
  if (movingRange && n > 0 && n < static_cast<int>(sizeof line))
    std::snprintf(line + n, sizeof line - static_cast<std::size_t>(n), "\t%d\t%d\t%g", s.combination[kIntervalFrom],
                  s.combination[kIntervalTo], p.meanEventsPerTemplate);
  return std::string(line) + "\n";
}

}  // namespace patterncleaner

#pragma once
// The searches for the template settings that clean best: every combination
// of a grid ("Sistematic"), a coordinate-wise compass search that halves a
// parameter's step when neither direction improves ("Automatic"), and draws
// around the given values ("Random"). Each keeps the combination of the
// smallest goal; they evaluate through a callback so that they can run on a
// worker thread and be stopped between evaluations.
#include <array>
#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "tools/patterncleaner/cleanerengine.h"

namespace patterncleaner {

enum SearchParameter { kFrom = 0, kDuration = 1, kRollOff = 2, kIntervalFrom = 3, kIntervalTo = 4 };
enum class SearchMode { Systematic, Automatic, Random };

struct SearchParam {
  bool ticked = true;
  int value = 0;
  int range = 0;
  int step = 1;
};

// The five values an evaluation takes: from, duration, roll-off (samples,
// samples, percent) and the moving range's from and to (ms).
using Combination = std::array<int, 5>;

struct SearchSpec {
  std::array<SearchParam, 5> params;
  // The form's settings at the start: the values of the main controls.
  Combination main{};
  bool movingRange = false;
  int passes = 5;  // automatic passes or random draws
};

// The number of combinations of the systematic grid (1 for no ticked box);
// the interval parameters count only in the moving-range mode.
long long CountIterations(SearchSpec const& spec);
// Search time: iterations x one evaluation's seconds, times 1.9 for each
// ticked template parameter and 1.5 for each ticked interval parameter in the
// moving-range mode when the search is automatic.
double EstimateSeconds(long long iterations, double evaluationSeconds, SearchSpec const& spec, SearchMode mode);
// The values a parameter takes in the grid: low, low + step, ... up to high.
std::vector<int> GridValues(int low, int high, int step);
// Whether an evaluation of the combination makes sense (duration at least 1,
// roll-off 0 to 100, and in the moving-range mode a range that ends after it
// begins).
bool Evaluable(Combination const& c, bool movingRange);

struct SearchStep {
  Combination combination{};
  double goal = 0;
  CleanerPowers powers;
};

// Evaluates a combination; fills the powers. The systematic search asks for
// its own kind of evaluation (no moving filter, a fixed ERP window).
using SearchEvaluator = std::function<double(Combination const&, CleanerPowers&)>;

struct SearchHooks {
  std::function<bool()> stop;                                 // true: end after this evaluation
  std::function<void(long long done, long long total)> progress;
  std::function<void(SearchStep const&)> evaluated;           // every evaluation
};

struct SearchOutcome {
  bool found = false;  // at least one evaluation (the best is then set)
  Combination best{};
  double goal = 0;
  long long evaluations = 0;
  bool stopped = false;
};

// The grid, outermost From; each evaluated combination reaches `evaluated`
// (for the results file). The best is the first of the smallest goal.
SearchOutcome RunSistematicSearch(SearchSpec const& spec, SearchEvaluator const& evaluate, SearchHooks const& hooks);
// Starts from the main controls' evaluation; then `passes` passes over the
// ticked parameters from their Value fields by their Step fields.
SearchOutcome RunAutomaticSearch(SearchSpec const& spec, SearchEvaluator const& evaluate, SearchHooks const& hooks);
// Starts from the main controls' evaluation; then `passes` draws of
// Value - Range + (r mod 2 Range) for the ticked parameters.
SearchOutcome RunRandomSearch(SearchSpec const& spec, SearchEvaluator const& evaluate, SearchHooks const& hooks,
                              std::mt19937& random);

// The combination held by the settings, and the settings of an evaluation of
// a combination. The systematic search keeps the ERP window where the start
// settings put it and leaves the moving filter out.
Combination CombinationOf(CleanerSettings const& s);
CleanerSettings ApplyCombination(CleanerSettings const& start, Combination const& c, bool movingRange, bool systematic);

// One line of the systematic results file (tab-separated, "%g" powers, line feed).
std::string ResultLine(SearchStep const& step, bool movingRange);

}  // namespace patterncleaner

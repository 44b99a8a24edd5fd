/*
 * Compares the figures computed from confusion matrices with reference values from a text file,
 * with results that follow by hand, and with cases where no figure exists. Matrices are written as
 * rows of counts, one row per asked symbol with abstentions in the last column, and turned into
 * matrix objects by the shared fixture. Undefined figures are expected as NaN, not as zero or an
 * error.
 */
#include "platform/vxengine/metrics.h"
#include "vxengine/matrix_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

namespace {

using Figures = std::map<std::string, double>;

// metrics_reference.txt: "<matrix> <figure> <value>" lines made by metrics_reference.py.
std::map<std::string, Figures> LoadReference() {
  // A missing file simply leaves the map empty, which the caller checks. The value is read as a
  // word because stod throws on a malformed number, while reading a double directly would end the
  // loop quietly.
  std::map<std::string, Figures> ref;
  std::ifstream in(std::string(QEX_TEST_SOURCE_DIR) + "/metrics_reference.txt");
  std::string matrix, figure, value;
  while (in >> matrix >> figure >> value) ref[matrix][figure] = std::stod(value);
  return ref;
}


EasyMat<int> Rows(std::initializer_list<std::vector<int>> rows) {
  EasyMat<int> m;
  for (const auto& r : rows) m.push_back(r);
  return m;
}

TEST(Metrics, MatchScikitLearnScipyAndTheNumpyModel) {
  const auto ref = LoadReference();
  // Without this check a missing file would surface only as an exception from at() below.
  ASSERT_EQ(ref.size(), 2u) << "metrics_reference.txt is missing or incomplete";
  const std::map<std::string, EasyMat<int>> matrices = {
      {"two", Rows({{8, 1, 1}, {2, 6, 2}})},
      {"five", Rows({{20, 2, 1, 0, 1, 1},
                     {3, 15, 2, 1, 0, 4},
                     {0, 1, 18, 3, 2, 0},
                     {1, 0, 4, 12, 6, 2},
                     {2, 2, 0, 1, 17, 3}})},
  };
  for (const auto& [name, counts] : matrices) {
    SCOPED_TRACE(name);
    const Figures& f = ref.at(name);
    const Vx::ConfusionMatrix cm = Matrix(counts);
    EXPECT_NEAR(Vx::GetKappa(cm), f.at("kappa"), 1e-12);
    EXPECT_NEAR(Vx::GetMutualInformation(cm, 2.0), f.at("mi"), 1e-12);
    EXPECT_NEAR(Vx::GetITR_Wolpaw(cm), f.at("wolpaw"), 1e-12);
    EXPECT_NEAR(Vx::GetITR_Nykopp(cm), f.at("nykopp"), 1e-9);
    std::vector<double> rows;
    const double total = Vx::GetChi2Vector(cm, rows);
    EXPECT_NEAR(total, f.at("chi2"), 1e-9);
    // The tolerance scales with p, since a fixed one would accept almost anything for a tiny p.
    // The added 1e-300 keeps it above zero if p itself is 0.
    EXPECT_NEAR(Vx::GetChi2P(total), f.at("p"), 1e-9 * f.at("p") + 1e-300);
    ASSERT_EQ(rows.size(), counts.size());
    for (std::size_t r = 0; r < rows.size(); ++r) {
      EXPECT_NEAR(rows[r], f.at("chi2row" + std::to_string(r)), 1e-9);
      const double p = f.at("prow" + std::to_string(r));
      EXPECT_NEAR(Vx::GetChi2P(rows[r]), p, 1e-8 * p);
    }
    // The last symbol plays the undo: index 1 in "two", index 4 in "five".
    const int undo = static_cast<int>(counts.size()) - 1;
    // True weights the symbols equally, false by how often they were asked. Only "five" can tell
    // these apart: its third row has 24 trials and the others 25, while both rows of "two" have
    // 10.
    EXPECT_NEAR(Vx::GetESC(cm, undo, true), f.at("esc_equi"), 1e-12);
    EXPECT_NEAR(Vx::GetESC(cm, undo, false), f.at("esc_asked"), 1e-12);
    // Equivocation and the asked entropy tie out with the mutual information.
    EXPECT_NEAR(Vx::GetAskedH(cm, 2.0) - Vx::GetE(cm, 2.0), Vx::GetMutualInformation(cm, 2.0), 1e-12);
    // Capacity is never below the information at the asked distribution.
    EXPECT_GE(Vx::GetITR_Nykopp(cm) + 1e-12, Vx::GetMutualInformation(cm, 2.0));
  }
}

TEST(Metrics, PerfectAndChanceMatrices) {
  const Vx::ConfusionMatrix perfect = Matrix(Rows({{5, 0, 0, 0}, {0, 5, 0, 0}, {0, 0, 5, 0}}));
  EXPECT_NEAR(Vx::GetITR_Wolpaw(perfect), std::log2(3.0), 1e-12);
  EXPECT_NEAR(Vx::GetITR_Nykopp(perfect), std::log2(3.0), 1e-9);
  EXPECT_NEAR(Vx::GetKappa(perfect), 1.0, 1e-12);
  EXPECT_NEAR(Vx::GetTPR(perfect), 1.0, 1e-12);
  EXPECT_NEAR(Vx::GetTNR(perfect), 1.0, 1e-12);
  EXPECT_NEAR(Vx::GetHMax(perfect, 2.0), std::log2(3.0), 1e-12);

  // Both rows are alike, so the answer tells nothing about the symbol asked. Accuracy is 8 / 16,
  // just what guessing between two symbols gives.
  const Vx::ConfusionMatrix chance = Matrix(Rows({{4, 4, 0}, {4, 4, 0}}));
  EXPECT_NEAR(Vx::GetITR_Wolpaw(chance), 0.0, 1e-12);
  EXPECT_NEAR(Vx::GetITR_Nykopp(chance), 0.0, 1e-9);
  EXPECT_NEAR(Vx::GetMutualInformation(chance, 2.0), 0.0, 1e-12);
}

TEST(Metrics, UndefinedFiguresAreNaN) {
  const Vx::ConfusionMatrix empty;
  const Vx::ConfusionMatrix noTrials = Matrix(Rows({{0, 0, 0}, {0, 0, 0}}));
  // With a single symbol there is nothing to choose between, so neither a rate nor a chi-square
  // comparison is defined, although trials exist.
  const Vx::ConfusionMatrix one = Matrix(Rows({{3, 1}}));
  const Vx::ConfusionMatrix allAbstain = Matrix(Rows({{0, 0, 3}, {0, 0, 2}}));
  std::vector<double> rows;
  for (const Vx::ConfusionMatrix* cm : {&empty, &noTrials}) {
    EXPECT_TRUE(std::isnan(Vx::GetKappa(*cm)));
    EXPECT_TRUE(std::isnan(Vx::GetMutualInformation(*cm, 2.0)));
    EXPECT_TRUE(std::isnan(Vx::GetITR_Wolpaw(*cm)));
    EXPECT_TRUE(std::isnan(Vx::GetITR_Nykopp(*cm)));
    EXPECT_TRUE(std::isnan(Vx::GetChi2Vector(*cm, rows)));
  }
  EXPECT_TRUE(std::isnan(Vx::GetITR_Wolpaw(one)));
  EXPECT_TRUE(std::isnan(Vx::GetChi2Vector(one, rows)));
  EXPECT_TRUE(std::isnan(Vx::GetKappa(allAbstain)));
  EXPECT_TRUE(std::isnan(Vx::GetMutualInformation(noTrials, 1.0)));
  // A chi-square statistic is a sum of squares over positive expectations and cannot be negative.
  EXPECT_TRUE(std::isnan(Vx::GetChi2P(-1.0)));
  // Errors without an undo symbol, an undo that fails half the time, a symbol
  // that is never recognised: the walk does not end.
  const Vx::ConfusionMatrix errs = Matrix(Rows({{8, 2, 0}, {0, 10, 0}}));
  // Index -1 means no undo symbol, so the 2 errors in 10 on A can never be taken back.
  EXPECT_TRUE(std::isnan(Vx::GetESC(errs, -1, true)));
  // Undo works 5 times in 10 and otherwise adds another error to remove, so on average the walk
  // gets no nearer to its end.
  EXPECT_TRUE(std::isnan(Vx::GetESC(Matrix(Rows({{9, 1, 0}, {5, 5, 0}})), 1, true)));
  EXPECT_TRUE(std::isnan(Vx::GetESC(Matrix(Rows({{0, 9, 1}, {0, 10, 0}})), 1, true)));
  // Index 2 lies past the two symbols, whose indices are 0 and 1.
  EXPECT_TRUE(std::isnan(Vx::GetESC(errs, 2, true)));
  // No undo is needed here because A's misses are abstentions, which only cost a repeat. A takes 1
  // / 0.8 = 1.25 selections and B takes 1, so the mean is 1.125.
  EXPECT_NEAR(Vx::GetESC(Matrix(Rows({{8, 0, 2}, {0, 10, 0}})), -1, true), 1.125, 1e-12);
}

}  // namespace

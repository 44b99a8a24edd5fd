/*
 * Checks that the correctors' cost figures agree with each other on small confusion matrices. The
 * four partial matrices must add up to the full one, its rows to the super tax, and the weighted
 * taxes to GetESC. A second case has no finite cost and must give NaN throughout.
 */
#include "platform/vxengine/corrector.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numeric>

#include "platform/vxengine/metrics.h"
#include "vxengine/matrix_fixture.h"

namespace {


TEST(ErrorCorrector, OvertimeMatricesAddUpToTheSuperTax) {
  EasyMat<int> counts;
  counts.push_back({20, 2, 1, 0, 1, 1});
  counts.push_back({3, 15, 2, 1, 0, 4});
  counts.push_back({0, 1, 18, 3, 2, 0});
  counts.push_back({1, 0, 4, 12, 6, 2});
  counts.push_back({2, 2, 0, 1, 17, 3});
  const Vx::ConfusionMatrix cm = Matrix(counts);
  const int undo = 4;
  const Vx::StandardCorrector standard;
  const Vx::SmartCorrector smart;
  for (const Vx::ErrorCorrector* c :
       {static_cast<const Vx::ErrorCorrector*>(&standard), static_cast<const Vx::ErrorCorrector*>(&smart)}) {
    const auto eom = c->GetEOM(cm, undo), sel = c->GetEOMSel(cm, undo), resel = c->GetEOMReSel(cm, undo),
               prev = c->GetEOMPrevSel(cm, undo), und = c->GetEOMUndo(cm, undo);
    const std::vector<double> tax = c->GetSuperTaxVector(cm, undo);
    ASSERT_EQ(eom.size(), 5u);
    ASSERT_EQ(eom.GetColCount(), 6u);
    double weighted = 0.0, trials = 0.0;
    for (int r = 0; r < 5; ++r) {
      double sum = 0.0, selSum = 0.0;
      for (int k = 0; k < 6; ++k) {
        EXPECT_NEAR(eom[r][k], sel[r][k] + resel[r][k] + prev[r][k] + und[r][k], 1e-12);
        sum += eom[r][k];
        selSum += sel[r][k];
      }
      EXPECT_NEAR(sum, tax[r], 1e-12) << r;
      // Each trial begins with one selection, whatever comes of it.
      EXPECT_NEAR(selSum, 1.0, 1e-12);
      // The undo row is left out of the mean. The other rows weigh in by their trials: 25, 25, 24
      // and 25, 99 in all.
      if (r != undo) {
        const double n = std::accumulate(counts[r].begin(), counts[r].end(), 0.0);
        weighted += n * tax[r];
        trials += n;
      }
    }
    EXPECT_NEAR(weighted / trials, Vx::GetESC(cm, *c, undo, false), 1e-12);
  }
  EXPECT_NEAR(Vx::GetESC(cm, standard, undo, true), Vx::GetESC(cm, undo, true), 1e-15);
  EXPECT_LT(Vx::GetESC(cm, smart, undo, true), Vx::GetESC(cm, standard, undo, true));
  // The smart user never pays for an undo that took the previous symbol back.
  for (const auto& row : smart.GetEOMPrevSel(cm, undo))
    for (double v : row) EXPECT_EQ(v, 0.0);
}

// A right undo removes one error and a wrong one adds another. At 5 in 10 these balance, so 1 / (2
// * 0.5 - 1) has no finite value. Symbol 0 is right 9 times in 10 but still needs undo for its
// errors, so its cost is NaN too.
TEST(ErrorCorrector, EndlessWalkGivesNaN) {
  EasyMat<int> counts;
  counts.push_back({9, 1, 0});
  counts.push_back({5, 5, 0});  // the undo symbol is right only half the time
  const Vx::ConfusionMatrix cm = Matrix(counts);
  const Vx::StandardCorrector c;
  EXPECT_TRUE(std::isnan(c.GetSuperTaxVector(cm, 1)[0]));
  EXPECT_TRUE(std::isnan(c.GetEOM(cm, 1)[0][0]));
  EXPECT_TRUE(std::isnan(Vx::GetESC(cm, c, 1, true)));
}

}  // namespace

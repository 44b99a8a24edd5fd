/*
 * Checks the confusion matrices that the generators work out from an error rate, a rate of
 * undecided answers and a number of trials. These settings are static fields shared by the
 * generators, so the fixture puts them back before and after a test. Run gives a generator a fresh
 * alphabet and returns its matrix, with one row per symbol and one column more for undecided
 * trials. The last test drives the dialog that edits the settings.
 */
#include "spellerkit/ecmgenerators.h"

#include <gtest/gtest.h>

#include <QSpinBox>
#include <memory>

#include "support/test_support.h"
#include "spellerkit/ecmgenedit.h"

namespace {

std::unique_ptr<Vx::VxLogicalAlphabet> Letters(int n) {
  auto a = std::make_unique<Vx::VxLogicalAlphabet>("L", new Vx::TLogicalSymbol<std::string>("?"),
                                                   new Vx::TLogicalSymbolCreator<std::string>());
  for (int i = 0; i < n; ++i)
    a->AddSymbol(new Vx::TLogicalSymbol<std::string>(i < 26 ? std::string(1, char('A' + i))
                                                            : "S" + std::to_string(i)));
  return a;
}

class Generators : public ::testing::Test {
 protected:
  void SetUp() override {
    Vx::ECMGenT::m_error_rate = 10;
    Vx::ECMGenT::m_indet_rate = 10;
    Vx::ECMGenT::m_trials = 1000;
  }
  void TearDown() override { SetUp(); }
  EasyMat<int> Run(Vx::ECMGenBase& g, int n) {
    // The fixture owns the alphabet because the generator holds a plain pointer to it. The next
    // Run frees it, so a generator used earlier must go through Run again before it generates.
    alphabet = Letters(n);
    g.m_lsa = alphabet.get();
    return g.Generate();
  }
  std::unique_ptr<Vx::VxLogicalAlphabet> alphabet;
};

}  // namespace

TEST_F(Generators, WorkedValuesOfFiveSymbols) {
  struct Case {
    std::unique_ptr<Vx::ECMGenBase> gen;
    std::vector<int> diagonal, wrong;
  };
  // Of 1000 trials, 100 are undecided and the diagonal gets what the wrong cells leave: in the
  // second case row 0 has 4 * 8 = 32 wrong, hence 900 - 32 = 868.
  Case cases[] = {
      {std::make_unique<Vx::ECMGenEqualErrInd>(), {800, 800, 800, 800, 800}, {25, 25, 25, 25, 25}},
      {std::make_unique<Vx::ECMGenFirstBestLinear>(), {868, 836, 800, 768, 736}, {8, 16, 25, 33, 41}},
      {std::make_unique<Vx::ECMGenFirstBestPower>(2), {884, 868, 836, 772, 644}, {4, 8, 16, 32, 64}},
      {std::make_unique<Vx::ECMGenLastBestPower>(2), {644, 772, 836, 868, 884}, {64, 32, 16, 8, 4}},
      {std::make_unique<Vx::ECMGenLastBestLinear>(), {736, 768, 800, 836, 868}, {41, 33, 25, 16, 8}},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.gen->m_name);
    const EasyMat<int> m = Run(*c.gen, 5);
    ASSERT_EQ(m.size(), 5u);
    for (int i = 0; i < 5; ++i) {
      ASSERT_EQ(m[i].size(), 6u);
      EXPECT_EQ(m[i][i], c.diagonal[i]);
      EXPECT_EQ(m[i][5], 100);
      for (int j = 0; j < 5; ++j)
        if (j != i) { EXPECT_EQ(m[i][j], c.wrong[i]); }
    }
  }
}

TEST_F(Generators, TrialCountsAndAlphabetSizesThatGiveInexactPercentages) {
  Vx::ECMGenEqualErrInd equal;
  EXPECT_EQ(Run(equal, 27)[26][0], 3);  // 78 wrong trials: 7.8 %
  EXPECT_EQ(Run(equal, 26)[25][0], 4);  // 100 wrong trials: 10 %
  Vx::ECMGenT::m_trials = 999;
  const EasyMat<int> m = Run(equal, 5);
  // Cells are cut to whole numbers on their own: 99.9 / 4 gives 24 and 99.9 gives 99, so the sum
  // is 4 * 24 + 803 + 99 = 998.
  EXPECT_EQ(m[2], (std::vector<int>{24, 24, 803, 24, 24, 99}));  // a row of 998 trials
}

TEST_F(Generators, OneSymbolAndIdeal) {
  Vx::ECMGenFirstBestPower power(2);
  const EasyMat<int> one = Run(power, 1);
  ASSERT_EQ(one.size(), 1u);
  // With no other symbol to mistake it for, the error share goes to the diagonal.
  EXPECT_EQ(one[0], (std::vector<int>{900, 100}));
  Vx::ECMGenIdeal ideal;
  const EasyMat<int> m = Run(ideal, 3);
  EXPECT_EQ(m[1], (std::vector<int>{0, 1, 0, 0}));
  EXPECT_FALSE(ideal.CanEdit());
  EXPECT_TRUE(power.CanEdit());
}

TEST_F(Generators, NothingWithoutAnAlphabet) {
  Vx::ECMGenEqualErrInd g;
  EXPECT_FALSE(g.CanGenerate());
  EXPECT_TRUE(g.Generate().empty());
  EXPECT_FALSE(g.Edit(nullptr));
  EXPECT_TRUE(Run(g, 0).empty());
  // A missing or empty alphabet is not a refusal, so no reason is given.
  EXPECT_TRUE(g.GetRefusal().empty());
}

TEST_F(Generators, SettingsThatGiveANegativeCountAreRefused) {
  Vx::ECMGenFirstBestPower power(3);
  EXPECT_TRUE(Run(power, 26).empty());
  // Row Z gets 69 in each of its 25 wrong cells, 1725 in all, and 900 - 1725 = -825.
  EXPECT_NE(power.GetRefusal().find("-825"), std::string::npos) << power.GetRefusal();
  EXPECT_NE(power.GetRefusal().find("\"Z\""), std::string::npos) << power.GetRefusal();
  // Fewer errors give a matrix again, and the refusal is forgotten.
  Vx::ECMGenT::m_error_rate = 1;
  EXPECT_EQ(Run(power, 26).size(), 26u);
  EXPECT_TRUE(power.GetRefusal().empty());
}

TEST_F(Generators, NamesWriteTheBaseWithADotUnderACommaLocale) {
  qextest::CommaLocale comma;
  EXPECT_EQ(Vx::ECMGenFirstBestPower(2).m_name, "Weighted First Best Power 2.000000");
  EXPECT_EQ(Vx::ECMGenLastBestPower(3).m_name, "Weighted Last Best Power 3.000000");
  EXPECT_EQ(Vx::ECMGenFirstBestLinear().m_name, "Weighted First Best Linear");
  EXPECT_EQ(Vx::ECMGenLastBestLinear().m_name, "Weighted Last Best Linear");
  EXPECT_EQ(Vx::ECMGenEqualErrInd().m_name, "Equal Errors And Indet.");
  EXPECT_EQ(Vx::ECMGenIdeal().m_name, "Ideal");
}

TEST(GeneratorsSetup, StaysOpenWhileTheRatesReachOneHundred) {
  TFormConfusionMatEdit dialog;
  dialog.SetPositions(60, 40, 500);
  dialog.show();
  dialog.done(QDialog::Accepted);
  // 60 + 40 leaves no share for right answers, so accepting is refused; a sum of 99 is let through
  // below.
  EXPECT_TRUE(dialog.isVisible());
  dialog.udIndetRate->setValue(39);
  dialog.done(QDialog::Accepted);
  EXPECT_FALSE(dialog.isVisible());
  double e = 0, i = 0;
  int t = 0;
  dialog.GetPositions(e, i, t);
  EXPECT_EQ(e, 60);
  EXPECT_EQ(i, 39);
  EXPECT_EQ(t, 500);
}

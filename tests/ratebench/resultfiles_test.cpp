/*
 * Checks the readers that turn sequence, count matrix and decision log text into a confusion
 * matrix with its alphabet, and the statistics computed from such matrices. Each reader takes the
 * text and fills a Deduced, returning 0 or a code that names the kind of failure. Decision logs
 * also need a KestrinChoice, which is filled through a picker callback and carries the rule and
 * the repetition count from one file to the next. The chi-square results are compared with stored
 * reference values, and the summing test feeds matrices from the readers into SumMatrices.
 */
#include "tools/ratebench/resultfiles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>

namespace {

using ratebench::Deduced;

// Returns the symbol texts in alphabet order, which is also the order of the matrix rows.
std::vector<std::string> Symbols(const Deduced& d) {
  std::vector<std::string> s;
  for (const auto& sym : *d.ecm.GetLSA()) s.push_back(sym->GetText());
  return s;
}

EasyMat<int> Rows(std::initializer_list<std::vector<int>> rows) {
  EasyMat<int> m;
  for (const auto& r : rows) m.push_back(r);
  return m;
}

// Picks the rule with the row/column choice and binary flag given; counts its calls.
struct Picker {
  std::string rule;
  // 2 takes the lines of Kind 2 only, 3 those of both kinds.
  int rowCol = 3;
  bool binary = false;
  // Any value but 0 is handed back as a refusal, and the choice is then left untouched.
  int result = 0;
  int calls = 0;
  ratebench::RulePicker Get() {
    // The callback holds a pointer to this Picker, which must outlive it; calls and offered can
    // then be read after the reader returns.
    return [this](const std::vector<std::string>& rules, ratebench::KestrinChoice& c) {
      ++calls;
      offered = rules;
      if (result == 0) {
        c.rule = rule;
        c.rowCol = rowCol;
        c.binary = binary;
      }
      return result;
    };
  }
  // Kept last because the tests fill the fields by position, as in {"SWLDA", 3, true}.
  std::vector<std::string> offered = {};  // the rules the last question listed
};

// The 1000 under Classified stands for no decision. SWLDA has one line of Kind 1 and two of Kind
// 2, LDA a single line of Kind 2.
const char* const kLog =
    "\"Index\",\"Kind\",\"Rule\",\"Asked\",\"Classified\",\"Reps\",\"a\",\"b\",\"c\"\n"
    "1,1,\"SWLDA\",A,A,5,0,0,0\n"
    "2,2,\"SWLDA\",A,B,3,0,0,0\n"
    "3,2,\"SWLDA\",B,1000,2,0,0,0\n"
    "4,2,\"LDA\",B,B,7,0,0,0\n";

}  // namespace

TEST(SequenceFile, AskedAndClassifiedPairsGiveTheMatrix) {
  Deduced d;
  // Blank lines are skipped, and tabs and CRLF endings are accepted. "B ?" is an abstention, so it
  // lands in the last column of row B.
  ASSERT_EQ(ratebench::DeduceFromSeqText("A A\nA B\n\nB ?\r\nB\tB\n", d), 0);
  EXPECT_EQ(d.lsa->GetName(), "Logical");
  EXPECT_EQ(Symbols(d), (std::vector<std::string>{"A", "B"}));
  EXPECT_EQ(d.ecm.GetMatrix(), Rows({{1, 1, 0}, {0, 1, 1}}));
}

// A question mark is valid only as the classified symbol, so "? A" is a bad line. A failed read
// sets an error text and leaves the alphabet unset.
TEST(SequenceFile, MalformedFilesGiveTheirCodes) {
  struct Case {
    const char* text;
    int code;
  } cases[] = {
      {"A A\nA B C\n", ratebench::kExtraField}, {"A A\nB\n", ratebench::kBadLine}, {"", ratebench::kNoLine},
      {"\n  \n", ratebench::kNoLine},           {"? A\n", ratebench::kBadLine},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Deduced d;
    EXPECT_EQ(ratebench::DeduceFromSeqText(c.text, d), c.code);
    EXPECT_FALSE(d.error.empty());
    EXPECT_FALSE(d.lsa);
  }
}

// With n rows, a line may hold n counts or n + 1, the last being abstentions; a missing abstention
// column is filled with zeros. Symbols are named by row number from 1. Four columns for two rows,
// uneven rows, negative counts and values beyond the range of int are refused.
TEST(CountMatrixFile, RowsOfCountsWithOrWithoutAbstentions) {
  Deduced d;
  ASSERT_EQ(ratebench::DeduceFromMatText("1 2\n3 4\n", d), 0);
  EXPECT_EQ(Symbols(d), (std::vector<std::string>{"1", "2"}));
  EXPECT_EQ(d.ecm.GetMatrix(), Rows({{1, 2, 0}, {3, 4, 0}}));
  Deduced e;
  ASSERT_EQ(ratebench::DeduceFromMatText("1 2 3\n\n4 5 6\n", e), 0);
  EXPECT_EQ(e.ecm.GetMatrix(), Rows({{1, 2, 3}, {4, 5, 6}}));
  EXPECT_TRUE(e.ecm.IsValid());

  for (const char* bad :
       {"1 2 3 4\n5 6 7 8\n", "1 2\n3\n", "1 x\n3 4\n", "1 -2\n3 4\n", "1 99999999999\n1 1\n"}) {
    SCOPED_TRACE(bad);
    Deduced f;
    EXPECT_EQ(ratebench::DeduceFromMatText(bad, f), ratebench::kBadLine);
    EXPECT_FALSE(f.error.empty());
  }
  Deduced g;
  EXPECT_EQ(ratebench::DeduceFromMatText(" \n", g), ratebench::kNoLine);
}

TEST(DecisionLog, NormalModeCountsTheChosenRuleAndSelectionKind) {
  Picker pick{"SWLDA", 2};
  ratebench::KestrinChoice choice;
  Deduced d;
  ASSERT_EQ(ratebench::DeduceFromKestrinText(kLog, choice, pick.Get(), d), 0);
  // The rules are offered in sorted order, although SWLDA comes first in the log.
  EXPECT_EQ(pick.offered, (std::vector<std::string>{"LDA", "SWLDA"}));
  // Column lines of SWLDA only: A->B, and B without a decision; B is asked, so it is a symbol.
  EXPECT_EQ(Symbols(d), (std::vector<std::string>{"A", "B"}));
  EXPECT_EQ(d.ecm.GetMatrix(), Rows({{0, 1, 0}, {0, 0, 1}}));
  // Only the counted lines add repetitions: 3 + 2 = 5, and the second read brings the same choice
  // to 10.
  EXPECT_EQ(choice.repetitions, 5);
  // The choice holds for the next file of the load: no second question.
  Deduced again;
  ASSERT_EQ(ratebench::DeduceFromKestrinText(kLog, choice, pick.Get(), again), 0);
  EXPECT_EQ(pick.calls, 1);
  EXPECT_EQ(choice.repetitions, 10);
}

// Each decided line counts twice, once for the target and once for the non-target, while a line
// without a decision adds a single abstention to T. The three SWLDA lines thus give 2 + 2 + 1 = 5
// counts.
TEST(DecisionLog, BinaryModeCountsTargetsAndNonTargets) {
  Picker pick{"SWLDA", 3, true};
  ratebench::KestrinChoice choice;
  Deduced d;
  ASSERT_EQ(ratebench::DeduceFromKestrinText(kLog, choice, pick.Get(), d), 0);
  EXPECT_EQ(Symbols(d), (std::vector<std::string>{"NT", "T"}));
  // A=A: T->T and NT->NT; A vs B: T->NT and NT->T; B without decision: T abstains.
  EXPECT_EQ(d.ecm.GetMatrix(), Rows({{1, 1, 0}, {1, 1, 1}}));

  Picker one{"LDA", 3, true};
  ratebench::KestrinChoice c2;
  Deduced e;
  ASSERT_EQ(ratebench::DeduceFromKestrinText(kLog, c2, one.Get(), e), 0);
  EXPECT_EQ(e.ecm.GetMatrix(), Rows({{1, 0, 0}, {0, 1, 0}}));
}

TEST(DecisionLog, RefusalsGiveTheirCodes) {
  ratebench::KestrinChoice choice;
  Picker pick{"SWLDA"};
  Deduced d;
  EXPECT_EQ(ratebench::DeduceFromKestrinText("\"Index\",\"Kind\"\n", choice, pick.Get(), d),
            ratebench::kTooFewLines);
  // The length is checked before the question, so a log with only a header does not bother the
  // user.
  EXPECT_EQ(pick.calls, 0);
  Picker cancel{"", 3, false, ratebench::kRuleCancelled};
  EXPECT_EQ(ratebench::DeduceFromKestrinText(kLog, choice, cancel.Get(), d), ratebench::kRuleCancelled);
  Picker none{"", 3, false, 0};
  EXPECT_EQ(ratebench::DeduceFromKestrinText(kLog, choice, none.Get(), d), ratebench::kNoRuleChosen);
  Picker used{"X"};
  // The line ends after Asked, so the classified symbol is missing.
  EXPECT_EQ(ratebench::DeduceFromKestrinText("h\n1,1,X,A\n", choice, used.Get(), d), ratebench::kBadLine);
  EXPECT_FALSE(d.lsa);
  // No line of the rule: an empty matrix.
  ratebench::KestrinChoice fresh;
  // A new choice is needed here, since a rule already held would be used without asking this
  // picker.
  Picker other{"NONE"};
  Deduced empty;
  EXPECT_EQ(ratebench::DeduceFromKestrinText(kLog, fresh, other.Get(), empty), 0);
  EXPECT_EQ(empty.ecm.GetRowCount(), 0);
}

TEST(ChiSquare, MatchesScipyChisquare) {
  // chi2_reference.txt is written by chi2_reference.py beside this test.
  std::ifstream in(std::string(QEX_TEST_SOURCE_DIR) + "/chi2_reference.txt");
  ASSERT_TRUE(in) << "chi2_reference.txt missing";
  std::string line;
  // Lives outside the loop because a "matrix" line computes the result that the following "total"
  // and row lines are compared with.
  ratebench::ChiSquareTest test;
  int checked = 0;
  while (std::getline(in, line)) {
    std::istringstream is(line);
    std::string kind;
    is >> kind;
    if (kind == "matrix") {
      int rows = 0, cols = 0;
      is >> rows >> cols;
      EasyMat<int> m(rows, cols, 0);
      for (auto& r : m)
        for (int& v : r) is >> v;
      Vx::VxLogicalAlphabet a("L", nullptr, new Vx::TLogicalSymbolCreator<std::string>());
      for (int i = 0; i < rows; ++i) a.AddSymbol(new Vx::TLogicalSymbol<std::string>(std::to_string(i)));
      Vx::ConfusionMatrix cm;
      cm.SetLSA(&a, false);
      ASSERT_TRUE(cm.SetMatrix(m));
      test = ratebench::TestMatrix(cm);
      continue;
    }
    double chi2 = 0, p = 0;
    if (kind == "total") {
      is >> chi2 >> p;
      EXPECT_NEAR(test.chi2, chi2, 1e-9 * (1 + chi2));
      // The tolerance is relative, with a floor of 1e-15 for very small p-values: p = 0.05 may
      // differ by about 5e-11.
      EXPECT_NEAR(test.p, p, 1e-9 * p + 1e-15) << line;
    } else {
      int r = 0;
      is >> r >> chi2 >> p;
      EXPECT_NEAR(test.rowChi2[r], chi2, 1e-9 * (1 + chi2));
      EXPECT_NEAR(test.rowP[r], p, 1e-9 * p + 1e-15) << line;
    }
    ++checked;
  }
  // Without this, a reference file with no result lines would pass.
  EXPECT_GT(checked, 0);
}

// The overall p and the row values are judged together. NaN compares false with any number, so it
// counts as not below the threshold and turns green into yellow.
TEST(ChiSquare, IconsAgainstTheThreshold) {
  ratebench::ChiSquareTest t;
  t.p = 0.01;
  t.rowP = {0.001, 0.04};
  EXPECT_EQ(t.Icon(0.05), 0);   // every p below: green
  EXPECT_EQ(t.Icon(0.02), 1);   // some: yellow
  EXPECT_EQ(t.Icon(0.001), 2);  // none below (0.001 is not below itself): red
  t.rowP.push_back(std::nan(""));
  EXPECT_EQ(t.Icon(0.05), 1);  // a row without trials is never significant
}

TEST(Sum, OnlyMatricesOfOneKindAreAdded) {
  Deduced a, b, c;
  ASSERT_EQ(ratebench::DeduceFromMatText("1 2\n3 4\n", a), 0);
  ASSERT_EQ(ratebench::DeduceFromMatText("10 20 1\n30 40 2\n", b), 0);
  ASSERT_EQ(ratebench::DeduceFromMatText("1 2 3\n4 5 6\n7 8 9\n", c), 0);
  std::vector<int> refused;
  // The first matrix sets the kind, and refused receives positions in the list, here 1 for the 3
  // by 3 matrix. The first one has no abstentions of its own, so the sum keeps the 1 and 2 of the
  // other.
  const Vx::ConfusionMatrix sum = ratebench::SumMatrices({&a.ecm, &c.ecm, &b.ecm}, refused);
  EXPECT_EQ(refused, (std::vector<int>{1}));
  EXPECT_EQ(sum.GetMatrix(), Rows({{11, 22, 1}, {33, 44, 2}}));
  // Same shape, other symbols.
  Deduced s;
  ASSERT_EQ(ratebench::DeduceFromSeqText("A A\nB B\n", s), 0);
  // The list still holds a 1 from the call before; expecting exactly {1} again shows that it is
  // replaced, not extended.
  ratebench::SumMatrices({&a.ecm, &s.ecm}, refused);
  EXPECT_EQ(refused, (std::vector<int>{1}));
}

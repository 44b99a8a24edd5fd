#pragma once
// Confusion matrices deduced from result files: the two-column list of asked
// and classified symbols, a plain matrix of counts, and the comma-separated
// decision log with one decision a line; the chi-square test of a matrix
// against chance, and the sum of the matrices of one load.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/vxengine/confusionmatrix.h"

namespace ratebench {

// Reader results.
enum : int {
  kReadOk = 0,
  kNoLine = -10,        // no usable line, or the file cannot be opened
  kTooFewLines = -11,   // a decision log without a line after its header
  kBadLine = -20,       // a malformed line or shape
  kExtraField = -30,    // a third field in a two-column list
  kRuleCancelled = -1,  // the decision-rule dialog was cancelled
  kNoRuleChosen = -2,   // ... or closed without a rule
};

struct Deduced {
  std::unique_ptr<Vx::VxLogicalAlphabet> lsa;
  Vx::ConfusionMatrix ecm;
  std::string error;  // what went wrong, for a negative result
};

// The decision log's choices, asked for once a load and kept for its later files.
struct KestrinChoice {
  std::string rule;     // empty: ask
  int rowCol = 0;       // 1 rows, 2 columns, 3 every selection ("Character")
  bool binary = false;  // target / non-target pairs instead of the symbols
  int repetitions = 0;  // summed over the used lines of the load
};
// Shows the rule names (sorted, distinct) and fills rule, rowCol and binary:
// 0, or kRuleCancelled / kNoRuleChosen.
using RulePicker = std::function<int(const std::vector<std::string>& rules, KestrinChoice& choice)>;

// The file's whole text; false when it cannot be read.
bool ReadText(const std::string& path, std::string& text);

// "A B" a line: the asked and the classified symbol's text ("?" an abstention).
int DeduceFromSeqText(const std::string& text, Deduced& out);
// N lines of N or N + 1 non-negative counts, row by row (the abstention column
// read as zeros when missing); the symbols are named "1" to "N".
int DeduceFromMatText(const std::string& text, Deduced& out);
// A header line, then fields separated by commas, semicolons, quotes or blanks:
// index, selection kind (1 row, 2 column), rule, asked, classified ("1000": no
// decision), repetitions.
int DeduceFromKestrinText(const std::string& text, KestrinChoice& choice, const RulePicker& pick,
                          Deduced& out);

// The chi-square test of correct against chance, for the whole matrix and for
// each row, with the upper-tail p of one degree of freedom.
struct ChiSquareTest {
  double chi2 = 0, p = 0;
  std::vector<double> rowChi2, rowP;
  // Icon of the test at threshold t: 0 (green) when every p is below t, 2
  // (red) when none is, 1 (yellow) otherwise.
  int Icon(double threshold) const;
};
ChiSquareTest TestMatrix(const Vx::ConfusionMatrix& cm);

// Whether two matrices have the same symbols in the same order and one shape.
bool SameKind(const Vx::ConfusionMatrix& a, const Vx::ConfusionMatrix& b);
// The sum of the matrices of the first one's kind (name and alphabet of the
// first); the positions of the others go into refused.
Vx::ConfusionMatrix SumMatrices(const std::vector<const Vx::ConfusionMatrix*>& matrices,
                                std::vector<int>& refused);

}  // namespace ratebench

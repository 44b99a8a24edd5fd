/*
 * Turns the text of a result file into a confusion matrix with its logical alphabet, then tests
 * and adds up such matrices. Each of the three text readers splits the text into numbered lines
 * and checks them. The two-column list and the decision log become asked/classified pairs counted
 * by one shared builder, while a count matrix is filled directly. Failures return a negative code
 * and leave the reason in the result's error text. Choices made for a decision log live in the
 * caller's KestrinChoice, so reading several logs with the same object asks for the rule once.
 */
#include "tools/ratebench/resultfiles.h"

#include <algorithm>
#include <climits>
#include <set>
#include <sstream>

#include "platform/os/numconv.h"
#include "platform/vxengine/metrics.h"
#include "platform/vxengine/xmlnum.h"
#include "tracecore/statistics/distributions.h"

namespace ratebench {

namespace {

// The non-blank lines of the text, each with its line number.
std::vector<std::pair<int, std::string>> Lines(const std::string& text) {
  std::vector<std::pair<int, std::string>> lines;
  std::istringstream is(text);
  std::string line;
  int number = 0;
  while (std::getline(is, line)) {
    ++number;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.find_first_not_of(" \t\r\f\v") == std::string::npos) continue;
    lines.emplace_back(number, line);
  }
  return lines;
}

std::vector<std::string> Tokens(const std::string& line) {
  std::istringstream is(line);
  std::vector<std::string> tokens;
  std::string t;
  while (is >> t) tokens.push_back(t);
  return tokens;
}

int Fail(Deduced& out, int code, const std::string& why) {
  out.error = why;
  return code;
}

std::string LineText(int number) { return "line " + std::to_string(number); }

using Pair = std::pair<std::string, std::string>;

// One symbol for each text but "?" (the abstention), in sorted order, and
// each pair counted; a classified text outside the alphabet is an abstention.
int BuildFromPairs(const std::set<std::string>& texts, const std::vector<Pair>& pairs, Deduced& out) {
  auto lsa = std::make_unique<Vx::VxLogicalAlphabet>("Logical", new Vx::TLogicalSymbol<std::string>("?"),
                                                     new Vx::TLogicalSymbolCreator<std::string>());
  for (const std::string& t : texts)
    if (t != "?") lsa->AddSymbol(new Vx::TLogicalSymbol<std::string>(t));
  Vx::ConfusionMatrix ecm;
  ecm.SetLSA(lsa.get(), false);
  const Vx::VxLogicalAlphabet* bound = ecm.GetLSA();
  for (const Pair& p : pairs) {
    // Both callers put each asked text into the alphabet's set, so "?" is the one asked text left
    // out of it.
    const Vx::VxSymbol* asked = bound->FindSymbol(p.first, true);
    if (!asked) return Fail(out, kBadLine, "the abstention \"?\" cannot be an asked symbol");
    const Vx::VxSymbol* classified = bound->FindSymbol(p.second, true);
    // The decision log passes only asked texts as symbols, so there an answer that was never asked
    // lands in the abstention column. In the two-column list both texts are symbols, and only "?"
    // does.
    if (!ecm.TableInc(asked, classified ? classified : bound->GetSpecialSymbol()))
      return Fail(out, kBadLine, "too many trials of \"" + p.first + "\"");
  }
  // The result is filled only after each pair has been counted; a failure sets the error text and
  // leaves the alphabet and matrix in it as they were.
  out.lsa = std::move(lsa);
  out.ecm = std::move(ecm);
  return kReadOk;
}

}  // namespace

bool ReadText(const std::string& path, std::string& text) {
  text.clear();
  return vxengine::ReadWholeFile(path.c_str(), text);
}

int DeduceFromSeqText(const std::string& text, Deduced& out) {
  const auto lines = Lines(text);
  if (lines.empty()) return Fail(out, kNoLine, "no line of asked and classified symbols");
  std::set<std::string> texts;
  std::vector<Pair> pairs;
  for (const auto& [number, line] : lines) {
    const auto tokens = Tokens(line);
    if (tokens.size() < 2) return Fail(out, kBadLine, LineText(number) + " has no classified symbol");
    if (tokens.size() > 2) return Fail(out, kExtraField, LineText(number) + " has more than two fields");
    texts.insert(tokens[0]);
    // A text that occurs only as an answer becomes a symbol too: the single line "A B" gives the
    // symbols A and B, with no trials in B's row.
    texts.insert(tokens[1]);
    pairs.emplace_back(tokens[0], tokens[1]);
  }
  return BuildFromPairs(texts, pairs, out);
}

int DeduceFromMatText(const std::string& text, Deduced& out) {
  const auto lines = Lines(text);
  if (lines.empty()) return Fail(out, kNoLine, "no line of counts");
  const std::size_t n = lines.size();
  // The first line fixes the width for the rest. Three lines may hold 3 or 4 counts each; a first
  // line of 5 is refused before any count is parsed.
  const std::size_t cols = Tokens(lines.front().second).size();
  if (cols != n && cols != n + 1)
    return Fail(out, kBadLine,
                std::to_string(n) + " lines of " + std::to_string(cols) +
                    " counts: a matrix of N lines needs N or N + 1 counts a line");
  // One column wider than the symbols whatever the input, so a file of N columns leaves the last
  // one, the abstentions, at zero.
  EasyMat<int> counts(n, n + 1, 0);
  for (std::size_t r = 0; r < n; ++r) {
    const auto tokens = Tokens(lines[r].second);
    if (tokens.size() != cols)
      return Fail(out, kBadLine,
                  LineText(lines[r].first) + " has " + std::to_string(tokens.size()) + " counts, not " +
                      std::to_string(cols));
    for (std::size_t c = 0; c < cols; ++c) {
      long long v = 0;
      if (!vxengine::ParseInt(tokens[c].c_str(), v) || v < 0 || v > INT_MAX)
        return Fail(out, kBadLine, LineText(lines[r].first) + ": \"" + tokens[c] + "\" is not a count");
      counts[r][c] = static_cast<int>(v);
    }
  }
  auto lsa = std::make_unique<Vx::VxLogicalAlphabet>("Logical", new Vx::TLogicalSymbol<std::string>("?"),
                                                     new Vx::TLogicalSymbolCreator<std::string>());
  for (std::size_t i = 1; i <= n; ++i) lsa->AddSymbol(new Vx::TLogicalSymbol<std::string>(std::to_string(i)));
  Vx::ConfusionMatrix ecm;
  ecm.SetLSA(lsa.get(), false);
  ecm.SetMatrix(counts);
  out.lsa = std::move(lsa);
  out.ecm = std::move(ecm);
  return kReadOk;
}

int DeduceFromKestrinText(const std::string& text, KestrinChoice& choice, const RulePicker& pick,
                          Deduced& out) {
  auto lines = Lines(text);
  if (lines.size() < 2) return Fail(out, kTooFewLines, "no decision after the header line");
  std::vector<std::vector<std::string>> rows;
  std::set<std::string> rules;
  for (std::size_t i = 1; i < lines.size(); ++i) {
    std::string line = lines[i].second;
    // Separators become blanks and runs of blanks count as one, so 7,"1";R gives the three fields
    // 7, 1 and R.
    std::replace_if(
        line.begin(), line.end(), [](char c) { return c == '"' || c == ',' || c == ';'; }, ' ');
    auto fields = Tokens(line);
    if (fields.size() > 9) fields.resize(9);
    // A line too short to name a rule adds none here, and the loop over the rows passes over it
    // without an error.
    if (fields.size() >= 3) rules.insert(fields[2]);
    rows.push_back(std::move(fields));
  }
  if (choice.rule.empty()) {
    // Without a picker the question counts as cancelled. A picker's negative result is returned
    // unchanged as this reader's code; a result of 0 with the rule still empty becomes
    // kNoRuleChosen.
    const int r = pick ? pick(std::vector<std::string>(rules.begin(), rules.end()), choice) : kRuleCancelled;
    if (r < 0)
      return Fail(out, r,
                  r == kRuleCancelled ? "no decision rule was chosen" : "no decision rule was selected");
    if (choice.rule.empty()) return Fail(out, kNoRuleChosen, "no decision rule was selected");
  }
  std::set<std::string> texts;
  std::vector<Pair> pairs;
  int repetitions = 0;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const auto& f = rows[i];
    if (f.size() < 3 || f[2] != choice.rule) continue;
    if (choice.rowCol != 3 && choice.rowCol != platform::ToInt(f[1])) continue;
    // Only lines of the chosen rule and selection kind must be complete. Row i came from line
    // entry i + 1, since the header has no row.
    if (f.size() < 5)
      return Fail(out, kBadLine, LineText(lines[i + 1].first) + " has no asked or classified symbol");
    const long long reps = f.size() > 5 ? platform::ToInt(f[5]) : 0;
    // Added as long long and clamped before narrowing, so large counts stop at the int limits
    // instead of overflowing.
    repetitions = static_cast<int>(std::clamp<long long>(repetitions + reps, INT_MIN, INT_MAX));
    const std::string& asked = f[3];
    const std::string& classified = f[4];
    if (!choice.binary) {
      texts.insert(asked);
      pairs.emplace_back(asked, classified == "1000" ? std::string("?") : classified);
    } else {
      texts.insert("T");
      texts.insert("NT");
      // A decision gives two trials, one for the target and one for the non-target, but "1000"
      // gives only the target's. With A asked three times and answered A, B and 1000, row T gets
      // one T, one NT and one "?", and row NT gets one NT and one T.
      if (classified == "1000") {
        pairs.emplace_back("T", "?");
      } else if (classified == asked) {
        pairs.emplace_back("T", "T");
        pairs.emplace_back("NT", "NT");
      } else {
        pairs.emplace_back("T", "NT");
        pairs.emplace_back("NT", "T");
      }
    }
  }
  const int r = BuildFromPairs(texts, pairs, out);
  // The load's total grows only when this file was read in full, so a refused file adds no
  // repetitions.
  if (r == kReadOk)
    choice.repetitions = static_cast<int>(
        std::clamp<long long>(static_cast<long long>(choice.repetitions) + repetitions, INT_MIN, INT_MAX));
  return r;
}

int ChiSquareTest::Icon(double threshold) const {
  // Strictly below: a p equal to the threshold is not significant. At 0.05, an overall p of 0.01
  // with row values 0.02 and 0.2 makes 2 of 3, hence icon 1.
  int significant = threshold > p ? 1 : 0;
  for (double q : rowP) significant += threshold > q ? 1 : 0;
  if (significant == static_cast<int>(rowP.size()) + 1) return 0;
  return significant == 0 ? 2 : 1;
}

ChiSquareTest TestMatrix(const Vx::ConfusionMatrix& cm) {
  ChiSquareTest t;
  t.chi2 = Vx::GetChi2Vector(cm, t.rowChi2);
  // Upper tail of a chi-square distribution with one degree of freedom.
  t.p = gammq(0.5, 0.5 * t.chi2);
  // For one degree of freedom the tail is Q(1/2, x/2): a chi-square of about 3.84 gives p near
  // 0.05.
  for (double x : t.rowChi2) t.rowP.push_back(gammq(0.5, 0.5 * x));
  return t;
}

bool SameKind(const Vx::ConfusionMatrix& a, const Vx::ConfusionMatrix& b) {
  const EasyMat<int>& ma = a.GetMatrix();
  const EasyMat<int>& mb = b.GetMatrix();
  if (ma.size() != mb.size() || ma.GetColCount() != mb.GetColCount()) return false;
  const Vx::VxLogicalAlphabet* la = a.GetLSA();
  const Vx::VxLogicalAlphabet* lb = b.GetLSA();
  // Two matrices without an alphabet match on shape alone; one with and one without do not.
  if (!la || !lb) return la == lb;
  if (la->size() != lb->size()) return false;
  for (std::size_t i = 0; i < la->size(); ++i)
    if (la->GetSymbol(static_cast<int>(i))->GetText() != lb->GetSymbol(static_cast<int>(i))->GetText())
      return false;
  return true;
}

Vx::ConfusionMatrix SumMatrices(const std::vector<const Vx::ConfusionMatrix*>& matrices,
                                std::vector<int>& refused) {
  refused.clear();
  if (matrices.empty()) return {};
  // The copy supplies the name and alphabet only. The totals start from zero and the loop includes
  // the first matrix, so its counts enter once.
  Vx::ConfusionMatrix sum(*matrices.front());
  EasyMat<int> total(sum.GetMatrix().size(), sum.GetMatrix().GetColCount(), 0);
  for (std::size_t k = 0; k < matrices.size(); ++k) {
    if (!SameKind(*matrices.front(), *matrices[k])) {
      // Positions count from 0 in the list passed in, so the caller can map them back to its own
      // entries.
      refused.push_back(static_cast<int>(k));
      continue;
    }
    const EasyMat<int>& m = matrices[k]->GetMatrix();
    // Each cell stops at INT_MAX instead of wrapping round.
    for (std::size_t r = 0; r < total.size(); ++r)
      for (std::size_t c = 0; c < total[r].size(); ++c)
        total[r][c] =
            static_cast<int>(std::min<long long>(static_cast<long long>(total[r][c]) + m[r][c], INT_MAX));
  }
  sum.SetMatrix(total);
  return sum;
}

}  // namespace ratebench

/*
 * Turns an encoder's two alphabets into codings: DoGenerate normally fills a map from semantic
 * symbol to codeword, and Generate in the base class installs it under the generator's name. The
 * fixed-length generators find a length, build a table in counting order, may reorder it, and hand
 * entry j to symbol j. The Max A searches repeat that hand-out and install each candidate, because
 * the encoder itself works out the figure to compare. Huffman merges probabilities instead, and
 * the user-defined generator leaves building and installing to an editor.
 */
#include "spellerkit/codinggenerator.h"

#include <QApplication>
#include <algorithm>
#include <cmath>
#include <map>
#include <numeric>

#include "platform/os/random.h"
#include "spellerkit/manualencoderform.h"
#include "spellerkit/randommaxaform.h"

namespace Vx {

CodingGenerator::CodingGenerator(const char* name, TEncoder* encoder) : m_encoder(encoder), m_name(name) {}

CodingGenerator::~CodingGenerator() = default;

bool CodingGenerator::Generate() {
  // DoGenerate implementations use m_encoder without a null test and rely on this one.
  if (!m_encoder) return false;
  SymbolCodingMap coding;
  if (!DoGenerate(coding)) return false;
  return m_encoder->SetSymbolCodingMap(m_name, coding);
}

bool CodingGenerator::Edit(QWidget* owner) { return m_encoder ? DoEdit(owner) : false; }

bool CodingGenerator::DoEdit(QWidget*) { return false; }

bool CodingGenerator::CanGenerate() const {
  return m_encoder && m_encoder->GetLSA() && m_encoder->GetSSA() && m_encoder->GetLSA()->size() > 0 &&
         m_encoder->GetSSA()->size() > 0;
}

// Without a monitor the answer is true, so a search runs to its end.
bool CodingGenerator::Continue(unsigned long done, unsigned long total) const {
  return !m_monitor || m_monitor(done, total);
}

// ---- fixed-length codewords ----

bool FixedCodewordLength(std::size_t k, std::size_t n, unsigned& length, std::uint64_t& count) {
  // With fewer than two digits no length reaches two or more codewords.
  if (k < 2 && n >= 2) return false;
  // One codeword of length 0 is the start, so n of 0 or 1 needs no digits. For k = 3 and n = 10
  // the count grows 3, 9, 27 and the length ends at 3.
  length = 0;
  count = 1;
  while (count < n) {
    // Dividing the bound rather than multiplying first avoids overflow and keeps the count within
    // 2^40. The loop is entered only for n >= 2, so k is at least 2 here.
    if (count > (std::uint64_t{1} << 40) / k) return false;
    count *= k;
    ++length;
  }
  return true;
}

void BuildCodewordTable(const LogicalSequence& list, unsigned length, std::uint64_t count,
                        CodewordTable& table) {
  table.length = length;
  table.count = static_cast<std::size_t>(count);
  table.symbols.resize(static_cast<std::size_t>(count) * length);
  const std::uint64_t k = list.size();
  for (std::uint64_t i = 0; i < count; ++i) {
    std::uint64_t r = i;
    // Digits come out last place first: with k = 3 and length 3, i = 5 gives 2, then 1, then 0,
    // which reads 0 1 2. For length 0 the loop is skipped, so an empty list is never divided by.
    for (unsigned p = length; p-- > 0;) {
      table.symbols[i * length + p] = list[r % k];
      r /= k;
    }
  }
}

std::uint64_t UniformDraw(std::uint64_t m) { return UniformDraw(m, platform::GlobalRandom()); }

std::uint64_t UniformDraw(std::uint64_t m, platform::Random& random) {
  if (m <= 1) return 0;
  if (m <= 32768) {
    // One 15-bit draw suffices (the mask is 32767): the same steps in 32 bits.
    const auto mm = static_cast<std::uint32_t>(m);
    const std::uint32_t limit = 32767u / mm;
    // True when the 32768 possible draws split evenly into ranges of m, so none has to be
    // rejected. For m = 1024 it holds; for m = 1000 the limit is 32, and draws from 32000 up are
    // repeated to keep the results equally likely.
    const bool whole = 32767u % mm == mm - 1;
    for (;;) {
      const auto b = static_cast<std::uint32_t>(random.Next());
      if (b / mm < limit || whole) return b % mm;
    }
  }
  for (;;) {
    // Draws are joined as base-32768 digits until mask, the largest value they can form, reaches m
    // - 1. For m = 40000 that takes two draws. A rejected value starts again from nothing.
    std::uint64_t value = 0, mask = 0;
    do {
      int b;
      do b = random.Next();
      while (b > 32767);
      value = value * 32768 + static_cast<std::uint64_t>(b);
      mask = mask * 32768 + 32767;
    } while (mask < m - 1);
    // Values beyond the last whole multiple of m are drawn again, so every
    // result is equally likely.
    if (value / m < mask / m || mask % m == m - 1) return value % m;
  }
}

void ShuffleCodewords(CodewordTable& table) {
  platform::Random& random = platform::GlobalRandom();
  // Entry i may stay where it is, hence the range i + 1. The table is shuffled from its present
  // order, not from counting order.
  for (std::size_t i = 1; i < table.size(); ++i) {
    const auto j = static_cast<std::size_t>(UniformDraw(i + 1, random));
    if (j != i) table.SwapRows(i, j);
  }
}

void ShuffleDraws::Prepare(std::size_t n) {
  // Larger ranges need more than one draw and are left to UniformDraw. Slots 0 and 1 are only
  // placeholders that let m index the vector directly; for m = 1 the reciprocal would wrap to 0.
  const std::size_t top = std::min<std::size_t>(n, 32768);
  m_ranges.assign(top + 1, Range{0, 0, false});
  for (std::uint32_t m = 2; m <= top; ++m)
    m_ranges[m] = Range{0xFFFFFFFFu / m + 1, 32767u / m, 32767u % m == m - 1};
}

void ShuffleDraws::Shuffle(std::vector<std::uint32_t>& entries, platform::Random& random) const {
  for (std::size_t i = 1; i < entries.size(); ++i) {
    const std::size_t m = i + 1;
    std::size_t j;
    if (m < m_ranges.size()) {
      const Range& r = m_ranges[m];
      for (;;) {
        const auto b = static_cast<std::uint32_t>(random.Next());
        // The high half of the product is b / m. For m = 10 and b = 57 it gives q = 5, and the
        // remainder 7 becomes j. A rejected b is drawn again, just as in UniformDraw, so both
        // consume the same draws.
        const auto q = static_cast<std::uint32_t>((static_cast<std::uint64_t>(r.reciprocal) * b) >> 32);
        if (q < r.limit || r.whole) {
          j = b - q * static_cast<std::uint32_t>(m);
          break;
        }
      }
    } else {
      // Also taken for entries beyond the prepared size, so a missing or smaller Prepare costs
      // speed but does not change the result.
      j = static_cast<std::size_t>(UniformDraw(m, random));
    }
    if (j != i) std::swap(entries[i], entries[j]);
  }
}

void HandOutCodewords(const TEncoder& encoder, const CodewordTable& table, SymbolCodingMap& coding) {
  const VxSemanticAlphabet* ssa = encoder.GetSSA();
  // The semantic alphabet must not be null; the generators check it beforehand. Assigning replaces
  // a symbol's earlier word, so a search can pass the same map for every candidate.
  for (std::size_t j = 0; j < ssa->size() && j < table.size(); ++j) {
    LogicalSequence& word = coding[static_cast<const VxSemanticSymbol*>(ssa->GetSymbol(static_cast<int>(j)))];
    const auto first = table.symbols.begin() + static_cast<std::ptrdiff_t>(j * table.length);
    word.assign(first, first + table.length);
  }
}

namespace {

// The fixed-length table over the encoder's coding list; false when none exists.
bool FixedTable(const TEncoder& encoder, CodewordTable& table) {
  if (!encoder.GetSSA()) return false;
  const LogicalSequence list = encoder.GetLSForCoding();
  unsigned length = 0;
  std::uint64_t count = 0;
  if (!FixedCodewordLength(list.size(), encoder.GetSSA()->size(), length, count)) return false;
  BuildCodewordTable(list, length, count, table);
  return true;
}

}  // namespace

bool CodingGeneratorClassic::DoGenerate(SymbolCodingMap& coding) {
  CodewordTable table;
  if (!FixedTable(*m_encoder, table)) return false;
  // The table may hold more codewords than there are symbols: 27 for 10 symbols over 3 digits. The
  // last 17 then stay unused.
  HandOutCodewords(*m_encoder, table, coding);
  return true;
}

bool CodingGeneratorFixedRnd::Draw() {
  if (!m_encoder || !m_encoder->GetSSA()) return false;
  const LogicalSequence list = m_encoder->GetLSForCoding();
  unsigned length = 0;
  std::uint64_t count = 0;
  // Entry numbers in m_order are 32 bits wide, which limits the count further than
  // FixedCodewordLength does.
  if (!FixedCodewordLength(list.size(), m_encoder->GetSSA()->size(), length, count) || count > 0xFFFFFFFFu)
    return false;
  // Comparing the list also catches a mere change of order, which alters the codewords. The first
  // call always builds, since m_sorted starts with count 0 and a real count is at least 1.
  if (list != m_list || length != m_sorted.length || count != m_sorted.count) {
    BuildCodewordTable(list, length, count, m_sorted);
    m_list = list;
    m_draws.Prepare(static_cast<std::size_t>(count));
    ++m_version;
  }
  m_order.resize(static_cast<std::size_t>(count));
  // Starting from counting order each time makes a coding depend only on its own draws, not on the
  // shuffles before it.
  std::iota(m_order.begin(), m_order.end(), 0u);
  m_draws.Shuffle(m_order, platform::GlobalRandom());
  return true;
}

void CodingGeneratorFixedRnd::HandOut(SymbolCodingMap& coding) const {
  const VxSemanticAlphabet* ssa = m_encoder->GetSSA();
  const std::size_t length = m_sorted.length;
  for (std::size_t j = 0; j < ssa->size() && j < m_order.size(); ++j) {
    LogicalSequence& word = coding[static_cast<const VxSemanticSymbol*>(ssa->GetSymbol(static_cast<int>(j)))];
    const auto first = m_sorted.symbols.begin() + static_cast<std::ptrdiff_t>(m_order[j] * length);
    word.assign(first, first + static_cast<std::ptrdiff_t>(length));
  }
}

bool CodingGeneratorFixedRnd::DoGenerate(SymbolCodingMap& coding) {
  if (!Draw()) return false;
  HandOut(coding);
  return true;
}

bool CodingGeneratorFixedRnd::Install() {
  // An empty m_order means that nothing has been drawn yet; a successful Draw leaves at least one
  // entry.
  if (!m_encoder || !m_encoder->GetSSA() || m_order.empty()) return false;
  SymbolCodingMap coding;
  HandOut(coding);
  return m_encoder->SetSymbolCodingMap(m_name, coding);
}

// ---- Huffman ----

bool CodingGeneratorHuffman::DoGenerate(SymbolCodingMap& coding) {
  const VxSemanticAlphabet* ssa = m_encoder->GetSSA();
  if (!ssa) return false;
  const LogicalSequence list = m_encoder->GetLSForCoding();
  using Group = std::vector<const VxSemanticSymbol*>;
  // Equal keys keep their insertion order (a joined group goes after the
  // single symbols of the same probability).
  std::multimap<double, Group> pool;
  for (int i = 0; i < static_cast<int>(ssa->size()); ++i) {
    const auto* s = static_cast<const VxSemanticSymbol*>(ssa->GetSymbol(i));
    pool.emplace(ssa->GetProb(s), Group{s});
  }
  // A merge of fewer than two children never shrinks the pool.
  if (pool.size() > 1 && list.size() < 2) return false;
  // Each round joins the lightest groups, at most one per coding symbol, and puts the group back
  // under its summed probability. With two digits and 0.1, 0.3, 0.6, the first two join as 0.4,
  // giving the words 00, 01 and 1. A single symbol needs no merge and leaves the map empty.
  while (pool.size() > 1) {
    const std::size_t m = std::min(list.size(), pool.size());
    Group joined;
    double sum = 0.0;
    for (std::size_t c = 0; c < m; ++c) {
      auto first = pool.begin();
      for (const VxSemanticSymbol* s : first->second) {
        LogicalSequence& word = coding[s];
        // Merging runs from the leaves to the root, so a later digit belongs in front of the
        // earlier ones.
        word.insert(word.begin(), list[c]);
      }
      joined.insert(joined.end(), first->second.begin(), first->second.end());
      sum += first->first;
      pool.erase(first);
    }
    pool.emplace(sum, std::move(joined));
  }
  return true;
}

// ---- User defined ----

bool CodingGeneratorUserDefined::RunEditor() {
  QWidget* owner = m_owner ? m_owner : QApplication::activeWindow();
  TFormManualEncoder editor(owner, m_encoder);
  m_cancelled = editor.exec() != QDialog::Accepted;
  return !m_cancelled;
}

// Replaces the base version, which would install the map that DoGenerate leaves empty over the
// coding from the editor.
bool CodingGeneratorUserDefined::Generate() {
  m_cancelled = false;
  if (!m_encoder) return false;
  return RunEditor();
}

bool CodingGeneratorUserDefined::DoGenerate(SymbolCodingMap&) { return RunEditor(); }

// ---- Max A searches ----

void CodingGeneratorMaxABase::ResetBest() {
  m_best.clear();
  m_bestFigure = 0.0;
}

void CodingGeneratorMaxABase::Judge(const CodewordTable& table, SymbolCodingMap& coding) {
  HandOutCodewords(*m_encoder, table, coding);
  // The probabilities are read back from the encoder, so the candidate must be installed before
  // they are asked for.
  m_encoder->SetSymbolCodingMap(m_name, coding);
  const std::map<std::string, double> probs = m_encoder->GetProbMapLS();
  // A coding that uses no logical symbol has no share to compare: 0.
  const double a = probs.empty() ? 0.0 : probs.begin()->second;
  // The strict comparison keeps the earlier candidate on a tie and never keeps one whose figure is
  // 0.
  if (a > m_bestFigure) {
    m_bestFigure = a;
    m_best = coding;
  }
}

void CodingGeneratorMaxABase::TakeBest(SymbolCodingMap& coding) {
  coding = m_best;
  m_best.clear();
}

bool CodingGeneratorMaxABase::EditIterations(QWidget* owner) {
  TFormRandomMaxA dialog(owner);
  dialog.SetIterations(m_iterations);
  dialog.exec();
  // Cancel keeps the count as well: the dialog only reports what was set.
  m_iterations = dialog.GetIterations();
  return true;
}

bool CodingGeneratorRandomMaxA::DoGenerate(SymbolCodingMap& coding) {
  CodewordTable table;
  if (!FixedTable(*m_encoder, table)) return false;
  ResetBest();
  // A count of zero or less judges nothing, and the result is then an empty map.
  const unsigned long total = m_iterations > 0 ? static_cast<unsigned long>(m_iterations) : 0;
  for (unsigned long it = 0; it < total; ++it) {
    if (!Continue(it, total)) return false;
    ShuffleCodewords(table);
    Judge(table, coding);
  }
  TakeBest(coding);
  return true;
}

bool CodingGeneratorMaxA_LSA::DoGenerate(SymbolCodingMap& coding) {
  if (!m_encoder->GetSSA() || !m_encoder->GetLSA()) return false;
  unsigned length = 0;
  std::uint64_t count = 0;
  if (!FixedCodewordLength(m_encoder->GetLSForCoding().size(), m_encoder->GetSSA()->size(), length, count))
    return false;
  // Orders still to come from the present one, for the progress window.
  LogicalSequence order;
  int index = -1;
  const double all = std::tgamma(static_cast<double>(m_encoder->GetLSA()->size()) + 1.0);
  m_encoder->GetPermutationInfo(order, index);
  // Orders are counted as n!, so 4 logical symbols with index 5 leave 24 - 5 = 19. The total only
  // feeds the progress report; next_permutation_LSA ends the loop.
  const double left = index >= 0 ? all - index : all;
  // The cap keeps the value within a 32-bit unsigned long; 13 symbols, with 6227020800 orders,
  // already exceed it.
  const unsigned long total = left < 4e9 ? static_cast<unsigned long>(left) : 4000000000ul;
  ResetBest();
  CodewordTable table;
  unsigned long done = 0;
  do {
    if (!Continue(done, total)) return false;
    // A new order changes which symbol stands for each digit, so the table is rebuilt; length and
    // count depend only on the sizes and stay.
    BuildCodewordTable(m_encoder->GetLSForCoding(), length, count, table);
    Judge(table, coding);
    ++done;
  } while (m_encoder->next_permutation_LSA());
  TakeBest(coding);
  return true;
}

bool CodingGeneratorMaxA_SSA::DoGenerate(SymbolCodingMap& coding) {
  CodewordTable table;
  if (!FixedTable(*m_encoder, table)) return false;
  ResetBest();
  const unsigned long total = static_cast<unsigned long>(std::max(m_iterations, 0)) + 1;
  int counter = 0;
  for (;;) {
    if (!Continue(static_cast<unsigned long>(counter), total)) return false;
    // The table stays fixed here; the changed alphabet order decides which symbol receives entry
    // j. With m_iterations = 2 the counter runs 0, 1, 2, so up to three orders are judged, the
    // present one first.
    Judge(table, coding);
    if (!m_encoder->next_permutation_SSA()) break;
    if (counter >= m_iterations) break;
    ++counter;
  }
  TakeBest(coding);
  return true;
}

bool GenerateOnCopy(CodingGenerator& generator, TEncoder& encoder, const GeneratorMonitor& monitor) {
  // Searches install candidates and reorder alphabets as they run, so this copy takes those
  // changes and the caller's encoder sees only a successful result.
  TEncoder work(encoder);
  TEncoder* bound = generator.GetEncoder();
  generator.SetEncoder(&work);
  generator.SetMonitor(monitor);
  const bool ok = generator.Generate();
  // Both are reset on failure too: work ends with this function, and the generator must not keep
  // pointing at it or calling the caller's monitor.
  generator.SetMonitor({});
  generator.SetEncoder(bound);
  if (ok) encoder = work;
  return ok;
}

}  // namespace Vx

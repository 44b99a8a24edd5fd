/*
 * Turns semantic symbols into codewords of logical symbols and back, holding the coding together
 * with its two alphabets, undo symbol and marks. Codewords and undo symbol are kept as positions
 * in the alphabets, so a change of alphabet or order has to clear or translate them, and methods
 * that turn codeword positions back into symbols check CodeFits first. The alphabets are set
 * first, then the undo symbol, then the coding, which may not use the undo symbol. Encoding joins
 * codewords; decoding applies the typed corrections, then matches letter by letter, which needs a
 * prefix-free code. The statistics weight the same codewords by semantic probability, and the XML
 * methods store and restore this state.
 */
#include "platform/vxengine/encoder.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <sstream>

#include "platform/os/atomicfile.h"
#include "platform/vxengine/xmlnum.h"

namespace Vx {

TEncoder::TEncoder(const char* name, const VxLogicalSymbol* abstention, VxLogicalSymbol* endOfSequence,
                   VxLogicalSymbolCreator* lsc, VxSemanticSymbolCreator* ssc)
    : m_name(name ? name : ""),
      m_abstention(abstention ? static_cast<VxLogicalSymbol*>(abstention->Clone()) : nullptr),
      m_eos(endOfSequence) {
  if (lsc) {
    // The alphabet gets its own clone of the abstention symbol, separate from m_abstention, so
    // neither depends on the other's object; CleanSequence therefore tests against both.
    m_lsa = std::make_unique<VxLogicalAlphabet>(
        "LSA", abstention ? static_cast<VxLogicalSymbol*>(abstention->Clone()) : nullptr, lsc);
  }
  if (ssc) m_ssa = std::make_unique<VxSemanticAlphabet>("SSA", ssc);
}

TEncoder::~TEncoder() = default;

// The undo symbol and the codewords are positions, so they carry over as they stand, while the
// symbols are new objects. A SymbolCodingMap taken from the original cannot be given to the copy,
// since SetSymbolCodingMap looks symbols up by identity.
TEncoder::TEncoder(const TEncoder& other)
    : m_name(other.m_name),
      m_algorithm(other.m_algorithm),
      m_lsa(other.m_lsa ? other.m_lsa->Copy() : nullptr),
      m_ssa(other.m_ssa ? other.m_ssa->Copy() : nullptr),
      m_undo(other.m_undo),
      m_abstention(other.m_abstention ? static_cast<VxLogicalSymbol*>(other.m_abstention->Clone()) : nullptr),
      m_eos(other.m_eos ? static_cast<VxLogicalSymbol*>(other.m_eos->Clone()) : nullptr),
      m_code(other.m_code) {}

TEncoder& TEncoder::operator=(const TEncoder& other) {
  if (this != &other) {
    // The copy is made before any member changes, so an exception while copying leaves this
    // encoder as it was. The swaps hand the old alphabets to the local copy, which frees them on
    // leaving the block; symbol pointers obtained earlier from this encoder end there.
    TEncoder copy(other);
    std::swap(m_name, copy.m_name);
    std::swap(m_algorithm, copy.m_algorithm);
    std::swap(m_lsa, copy.m_lsa);
    std::swap(m_ssa, copy.m_ssa);
    std::swap(m_undo, copy.m_undo);
    std::swap(m_abstention, copy.m_abstention);
    std::swap(m_eos, copy.m_eos);
    std::swap(m_code, copy.m_code);
  }
  return *this;
}

void TEncoder::SetLSA(VxLogicalAlphabet* lsa) {
  // Resetting a unique_ptr to the pointer it already holds would delete the alphabet and keep a
  // dangling pointer, so an alphabet handed back is left in place. Its undo position survives only
  // while it still lies within the alphabet's size.
  if (lsa != m_lsa.get()) {
    m_lsa.reset(lsa);
    m_undo = -1;
  } else if (!m_lsa || m_undo >= static_cast<int>(m_lsa->size())) {
    m_undo = -1;
  }
  m_code.clear();
}

void TEncoder::SetSSA(VxSemanticAlphabet* ssa) {
  if (ssa != m_ssa.get()) m_ssa.reset(ssa);
  m_code.clear();
}

const VxLogicalSymbol* TEncoder::GetAbstentionSymbol() const {
  if (m_abstention) return m_abstention.get();
  return m_lsa ? m_lsa->GetSpecialSymbol() : nullptr;
}

// Guards against alphabets changed in place through the non-const getters after the coding was
// set. It compares sizes and ranges only, so reordering an alphabet of the same size goes
// unnoticed and the coding has to be set again by the caller.
bool TEncoder::CodeFits() const {
  if (!m_lsa || !m_ssa || m_code.size() != m_ssa->size()) return false;
  for (const auto& w : m_code)
    for (int li : w)
      if (li < 0 || li >= static_cast<int>(m_lsa->size()) || li == m_undo) return false;
  return true;
}

bool TEncoder::SetUndo(const VxSymbol* s) {
  if (!s) {
    m_undo = -1;
    return true;
  }
  const int i = m_lsa ? m_lsa->IndexOf(s) : -1;
  if (i < 0) return false;
  // A coding that uses the new undo symbol as a letter is emptied as a whole, not just in the word
  // concerned. The number of words stays, so CodeFits can still hold while CanEncode and CanDecode
  // report false.
  for (const auto& word : m_code)
    if (std::find(word.begin(), word.end(), i) != word.end()) m_code.assign(m_code.size(), {});
  m_undo = i;
  return true;
}

const VxLogicalSymbol* TEncoder::GetUndoSymbol() const {
  return m_undo >= 0 && m_lsa ? static_cast<const VxLogicalSymbol*>(m_lsa->GetSymbol(m_undo)) : nullptr;
}

LogicalSequence TEncoder::GetLSForCoding() const {
  LogicalSequence v;
  if (!m_lsa) return v;
  for (int i = 0; i < static_cast<int>(m_lsa->size()); ++i)
    if (i != m_undo) v.push_back(static_cast<const VxLogicalSymbol*>(m_lsa->GetSymbol(i)));
  return v;
}

// With one letter, each codeword is a run of that letter and the shorter is a prefix of the
// longer, such as 0 and 0 0, so a single semantic symbol is the most such a code can serve.
bool TEncoder::CanGenerateEncoding() const {
  if (!m_lsa || !m_ssa || m_lsa->size() == 0 || m_ssa->size() == 0) return false;
  const std::size_t k = GetLSForCoding().size();
  return k >= 2 || (k == 1 && m_ssa->size() == 1);
}

bool TEncoder::SetSymbolCodingMap(const std::string& algorithm, const SymbolCodingMap& coding) {
  if (!m_lsa || !m_ssa) return false;
  // The new coding is built aside and moved in only after every symbol was found, which keeps the
  // old one intact on failure. Semantic symbols missing from the map keep an empty word. Prefixes
  // are not checked here; CanEncode and CanDecode do that.
  std::vector<std::vector<int>> code(m_ssa->size());
  // Positions by symbol identity, looked up once per call (searches rate many codings).
  using Positions = std::vector<std::pair<const VxSymbol*, int>>;
  auto positions = [](const VxAlphabet& a) {
    Positions p;
    p.reserve(a.size());
    for (int i = 0; i < static_cast<int>(a.size()); ++i) p.emplace_back(a.GetSymbol(i), i);
    std::sort(p.begin(), p.end());
    return p;
  };
  auto find = [](const Positions& p, const VxSymbol* s) {
    // Positions start at 0, so the pair with -1 sorts before any entry of the same pointer, and
    // lower_bound lands on that entry if there is one.
    const auto at = std::lower_bound(p.begin(), p.end(), std::make_pair(s, -1));
    return at != p.end() && at->first == s ? at->second : -1;
  };
  const Positions semantic = positions(*m_ssa), logical = positions(*m_lsa);
  for (const auto& [sem, word] : coding) {
    const int s = find(semantic, sem);
    if (s < 0) return false;
    std::vector<int> w;
    w.reserve(word.size());
    for (const VxLogicalSymbol* l : word) {
      const int li = find(logical, l);
      if (li < 0 || li == m_undo) return false;
      w.push_back(li);
    }
    code[s] = std::move(w);
  }
  m_code = std::move(code);
  m_algorithm = algorithm;
  return true;
}

// The map holds pointers into this encoder's alphabets and is usable only as long as those symbols
// live. Semantic symbols without a codeword appear with an empty sequence, and a coding that does
// not fit gives an empty map.
SymbolCodingMap TEncoder::GetSymbolCodingMap() const {
  SymbolCodingMap m;
  if (!CodeFits()) return m;
  for (std::size_t s = 0; s < m_code.size(); ++s) {
    LogicalSequence w;
    for (int l : m_code[s]) w.push_back(static_cast<const VxLogicalSymbol*>(m_lsa->GetSymbol(l)));
    m[static_cast<const VxSemanticSymbol*>(m_ssa->GetSymbol(static_cast<int>(s)))] = w;
  }
  return m;
}

namespace {
// No non-empty codeword is a prefix of (or equal to) another.
bool PrefixFree(const std::vector<std::vector<int>>& code) {
  // Each pair is tried in both orders, so the length test loses no case: 0 and 0 1 clash when the
  // shorter is a, and equal words clash either way. The words 0 0, 0 1 and 1 pass.
  for (std::size_t a = 0; a < code.size(); ++a)
    for (std::size_t b = 0; b < code.size(); ++b)
      if (a != b && !code[a].empty() && !code[b].empty() && code[a].size() <= code[b].size() &&
          std::equal(code[a].begin(), code[a].end(), code[b].begin()))
        return false;
  return true;
}
}  // namespace

bool TEncoder::CanEncode() const {
  if (!CodeFits() || m_ssa->size() == 0) return false;
  for (const auto& w : m_code)
    if (w.empty()) return false;
  return PrefixFree(m_code);
}

bool TEncoder::CanDecode() const {
  if (!CodeFits()) return false;
  // Words may be missing here, unlike in CanEncode, but with no word at all nothing could ever
  // match.
  const bool any = std::any_of(m_code.begin(), m_code.end(), [](const auto& w) { return !w.empty(); });
  return any && PrefixFree(m_code);
}

LogicalSequence TEncoder::EncodeOne(const VxSymbol* s, bool undoFirst) const {
  LogicalSequence out;
  if (!CodeFits()) return out;
  const int i = m_ssa->IndexOf(s);
  if (i < 0 || static_cast<std::size_t>(i) >= m_code.size() || m_code[i].empty()) return out;
  if (undoFirst && GetUndoSymbol()) out.push_back(GetUndoSymbol());
  for (int l : m_code[i]) out.push_back(static_cast<const VxLogicalSymbol*>(m_lsa->GetSymbol(l)));
  return out;
}

bool TEncoder::GetEncoding(const std::string& text, LogicalSequence& out) const {
  out.clear();
  if (!m_ssa) return false;
  std::vector<std::string> items;
  // In a "char" alphabet a blank is a symbol like any other and needs its own codeword; in the
  // other case blanks only separate the words and runs of them count once.
  if (m_ssa->GetSymbolType() == "char") {
    for (char c : text) items.emplace_back(1, c);
  } else {
    std::istringstream is(text);
    std::string w;
    while (is >> w) items.push_back(w);
  }
  for (const auto& t : items) {
    const LogicalSequence w = EncodeOne(m_ssa->FindSymbol(t, true), false);
    // An empty result means there is no codeword for this item. The codewords of the items before
    // it stay in out, so a caller should use out only after true.
    if (w.empty()) return false;
    out.insert(out.end(), w.begin(), w.end());
  }
  return true;
}

LogicalSequence TEncoder::CleanSequence(const LogicalSequence& in, bool dropAbstentions) const {
  return CleanSequence(in.begin(), in.end(), dropAbstentions);
}

LogicalSequence TEncoder::CleanSequence(LogicalSequence::const_iterator first,
                                        LogicalSequence::const_iterator last, bool dropAbstentions) const {
  LogicalSequence out;
  const VxSymbol* special = m_lsa ? m_lsa->GetSpecialSymbol() : nullptr;
  auto isAbstention = [&](const VxLogicalSymbol* l) {
    // Identity is tested first, then membership in the alphabet, and the text last. The text test
    // recognises abstentions that are separate objects, such as those of another encoder, and the
    // membership test before it keeps an ordinary symbol with the same text from being dropped.
    if (!l || l == special || l == m_abstention.get()) return true;
    if (m_lsa && m_lsa->IndexOf(l) >= 0) return false;  // an ordinary symbol of the same text
    return (special && l->GetText() == special->GetText()) ||
           (m_abstention && l->GetText() == m_abstention->GetText());
  };
  for (auto it = first; it != last; ++it) {
    const VxLogicalSymbol* l = *it;
    if (isAbstention(l)) {
      if (!dropAbstentions) out.push_back(nullptr);
      continue;
    }
    if (m_undo >= 0 && m_lsa->IndexOf(l) == m_undo) {
      // Takes back the last selection, passing over the abstentions after it.
      auto back =
          std::find_if(out.rbegin(), out.rend(), [](const VxLogicalSymbol* s) { return s != nullptr; });
      // A reverse iterator's base lies one element after the one it refers to, hence the step
      // before base. With abstentions kept, A, abstention, undo leaves just the null element: A is
      // erased and the abstention stays. An undo with no selection left to take back is dropped
      // without effect.
      if (back != out.rend()) out.erase(std::next(back).base());
      continue;
    }
    out.push_back(l);
  }
  return out;
}

bool TEncoder::Decode(LogicalSequence::const_iterator first, LogicalSequence::const_iterator last,
                      std::vector<const VxSemanticSymbol*>& out) const {
  const LogicalSequence in(first, last);
  LogicalSequence rest;
  if (Decode(in, out, &rest)) return true;
  return false;
}

bool TEncoder::Decode(const LogicalSequence& in, std::vector<const VxSemanticSymbol*>& out,
                      LogicalSequence* rest) const {
  out.clear();
  if (rest) rest->clear();
  if (!CanDecode()) return false;
  // A typed sequence may hold corrections: each undo takes back the selection
  // before it, and an abstention selects nothing.
  const LogicalSequence typed = CleanSequence(in, true);
  // Letters collected since the last complete codeword. With the words a = 0 0, b = 0 1 and c = 1,
  // the input 0 1 1 0 gives b, then c, and leaves 0 here for rest.
  std::vector<int> pending;
  for (const VxLogicalSymbol* l : typed) {
    if (!l || (m_eos && (l == m_eos.get() || (m_lsa->IndexOf(l) < 0 && l->GetText() == m_eos->GetText()))))
      continue;
    const int li = m_lsa->IndexOf(l);
    if (li < 0) return false;
    pending.push_back(li);
    bool prefix = false;
    for (std::size_t s = 0; s < m_code.size(); ++s) {
      // The first exact match can be taken at once, because in a prefix-free code no longer word
      // begins with these letters. Empty codewords never match, as pending holds at least one
      // letter here.
      if (m_code[s] == pending) {
        out.push_back(static_cast<const VxSemanticSymbol*>(m_ssa->GetSymbol(static_cast<int>(s))));
        pending.clear();
        prefix = true;
        break;
      }
      if (m_code[s].size() > pending.size() && std::equal(pending.begin(), pending.end(), m_code[s].begin()))
        prefix = true;
    }
    // No codeword equals or begins with the pending letters, so later input cannot repair the
    // sequence and the symbols found so far are discarded too.
    if (!prefix) {
      out.clear();
      return false;
    }
  }
  if (rest)
    for (int li : pending) rest->push_back(static_cast<const VxLogicalSymbol*>(m_lsa->GetSymbol(li)));
  return true;
}

std::vector<double> TEncoder::Probs() const {
  std::vector<double> p;
  double sum = 0.0;
  for (int i = 0; m_ssa && i < static_cast<int>(m_ssa->size()); ++i) {
    p.push_back(m_ssa->GetProb(m_ssa->GetSymbol(i)));
    sum += p.back();
  }
  // With no probability set, the symbols count alike, which keeps the weighted figures meaningful.
  // A positive sum is not rescaled here.
  if (sum <= 0.0)
    for (double& v : p) v = 1.0 / p.size();
  return p;
}

std::map<std::string, int> TEncoder::GetUsedLS() const {
  std::map<std::string, int> m;
  // Entering each symbol for coding with 0 first makes unused letters show up in the result
  // instead of being absent.
  for (const auto* l : GetLSForCoding()) m[l->GetText()] = 0;
  if (!CodeFits()) return m;
  for (const auto& w : m_code)
    for (int li : w) ++m[m_lsa->GetSymbol(li)->GetText()];
  return m;
}

std::map<std::string, double> TEncoder::GetProbMapLS() const {
  std::map<std::string, double> m;
  for (const auto* l : GetLSForCoding()) m[l->GetText()] = 0.0;
  std::vector<double> use;
  if (!GetPositionUse(use)) return m;
  double total = 0.0;
  for (double u : use) total += u;
  // Dividing by the total turns selections per semantic symbol into shares. With the words 0 at
  // probability 0.75 and 1 0 at 0.25, the use is 1.0 and 0.25, the total 1.25, and the shares 0.8
  // and 0.2. Positions with the same text add up under one key.
  for (std::size_t i = 0; i < use.size(); ++i)
    if (use[i] > 0)
      m[m_lsa->GetSymbol(static_cast<int>(i))->GetText()] += total > 0 ? use[i] / total : use[i];
  return m;
}

bool TEncoder::GetPositionUse(std::vector<double>& use, bool equiprobable) const {
  use.clear();
  if (!CodeFits() || m_code.empty()) return false;
  const std::vector<double> p =
      equiprobable ? std::vector<double>(m_code.size(), 1.0 / m_code.size()) : Probs();
  use.assign(m_lsa->size(), 0.0);
  // A letter occurring twice in a word counts twice, which is what makes the sum over all
  // positions equal the mean codeword length.
  for (std::size_t s = 0; s < m_code.size() && s < p.size(); ++s)
    for (int li : m_code[s]) use[static_cast<std::size_t>(li)] += p[s];
  return true;
}

int TEncoder::GetMinCodeWordLength() const {
  // The value -1 means no word seen yet, since 0 is a real length for a symbol without codeword;
  // an empty coding ends as 0.
  int best = -1;
  for (const auto& w : m_code)
    if (best < 0 || static_cast<int>(w.size()) < best) best = static_cast<int>(w.size());
  return std::max(best, 0);
}

int TEncoder::GetMaxCodeWordLength() const {
  std::size_t best = 0;
  for (const auto& w : m_code) best = std::max(best, w.size());
  return static_cast<int>(best);
}

double TEncoder::GetMeanCodeWordLength() const {
  if (m_code.empty()) return std::numeric_limits<double>::quiet_NaN();
  const std::vector<double> p = Probs();
  double mean = 0.0;
  for (std::size_t s = 0; s < m_code.size() && s < p.size(); ++s) mean += p[s] * m_code[s].size();
  return mean;
}

double TEncoder::GetCodeEfficiency() const {
  const double k = static_cast<double>(GetLSForCoding().size());
  const double mean = GetMeanCodeWordLength();
  // One letter would make log2 k zero, and the negated comparison also catches a NaN mean from an
  // empty coding. Four symbols at 0.25 with two-letter words over two letters give 2 / (2 * 1) =
  // 1.
  if (!CanEncode() || k < 2 || !(mean > 0)) return std::numeric_limits<double>::quiet_NaN();
  double h = 0.0;
  for (double p : Probs())
    if (p > 0) h -= p * std::log2(p);
  return h / (mean * std::log2(k));
}

bool TEncoder::next_permutation_LSA() {
  if (!m_lsa) return false;
  // The undo symbol is remembered by pointer, and the fit and ranks are taken, before the order
  // changes; afterwards the old positions would point at other symbols.
  const VxLogicalSymbol* undo = GetUndoSymbol();
  const bool fits = CodeFits();
  // Each codeword letter as its rank among the symbols for coding.
  const int n = static_cast<int>(m_lsa->size());
  std::vector<int> rank(static_cast<std::size_t>(n), -1);
  for (int i = 0, r = 0; i < n; ++i)
    if (i != m_undo) rank[static_cast<std::size_t>(i)] = r++;
  const bool more = m_lsa->NextPermutation();
  m_undo = undo ? m_lsa->IndexOf(undo) : -1;
  if (!fits) {
    m_code.clear();
    return more;
  }
  std::vector<int> position;
  for (int i = 0; i < n; ++i)
    if (i != m_undo) position.push_back(i);
  // Each letter goes from old position to rank to new position. With A B U C and undo U, the ranks
  // are 0, 1, none, 2. If the next order is A C B U, undo moves to 3 and the letter 3, which meant
  // C, becomes 2 and now means B.
  for (auto& word : m_code)
    for (int& li : word) li = position[static_cast<std::size_t>(rank[static_cast<std::size_t>(li)])];
  return more;
}

bool TEncoder::next_permutation_SSA() {
  if (!m_ssa) return false;
  const bool more = m_ssa->NextPermutation();
  // Codewords belong to semantic positions, so in the new order they would fall to other symbols.
  m_code.clear();
  return more;
}

bool TEncoder::GetPermutationInfo(LogicalSequence& order, int& index) const {
  order.clear();
  index = -1;
  if (!m_lsa) return false;
  std::vector<std::string> texts;
  for (const auto& s : *m_lsa) {
    order.push_back(static_cast<const VxLogicalSymbol*>(s.get()));
    texts.push_back(s->GetText());
  }
  // The rank of this order among the orders of the same texts, ascending first.
  const std::size_t n = texts.size();
  long double rank = 0, factorial = 1;
  // Works from the right, where factorial is the number of orders of the symbols after position i.
  // Each smaller text further right accounts for that many earlier orders. For B C A, C adds 1 * 1
  // and B adds 1 * 2, giving 3, after ABC, ACB, BAC and BCA's predecessors are counted from 0.
  for (std::size_t i = n; i-- > 0;) {
    std::size_t smaller = 0;
    for (std::size_t j = i + 1; j < n; ++j)
      if (texts[j] < texts[i]) ++smaller;
    rank += smaller * factorial;
    factorial *= static_cast<long double>(n - i);
  }
  // Thirteen symbols already have 13! = 6227020800 orders, more than a 32-bit int holds, so the
  // rank is kept in floating point and converted only when it fits.
  if (rank <= static_cast<long double>(std::numeric_limits<int>::max())) index = static_cast<int>(rank);
  return true;
}

bool TEncoder::ReadLSA(const char* path) {
  auto a = CreateLogicalAlphabetFromFile(path);
  if (!a) return false;
  m_lsa = std::move(a);
  // The undo position referred to the old alphabet. ReadSSA has no such step because undo does not
  // depend on the semantic alphabet.
  m_undo = -1;
  m_code.clear();
  return true;
}

bool TEncoder::ReadSSA(const char* path) {
  auto a = CreateSemanticAlphabetFromFile(path);
  if (!a) return false;
  m_ssa = std::move(a);
  m_code.clear();
  return true;
}

void TEncoder::WriteXML(pugi::xml_node& node) const {
  node.append_attribute("name") = m_name.c_str();
  node.append_attribute("algorithm") = m_algorithm.c_str();
  node.append_attribute("undo") = GetUndoSymbol() ? GetUndoSymbol()->GetText().c_str() : "";
  if (m_abstention) node.append_attribute("abstention") = m_abstention->GetText().c_str();
  if (m_eos) node.append_attribute("eos") = m_eos->GetText().c_str();
  if (m_lsa) {
    pugi::xml_node a = node.append_child("alphabet");
    m_lsa->WriteNode(a);
  }
  if (m_ssa) {
    pugi::xml_node a = node.append_child("alphabet");
    m_ssa->WriteNode(a);
  }
  // Letters are written as positions in the whole logical alphabet, undo symbol included, so they
  // depend on the symbol order stored with them. A coding that does not fit is left out.
  for (std::size_t s = 0; CodeFits() && s < m_code.size(); ++s) {
    std::string word;
    for (int li : m_code[s]) word += (word.empty() ? "" : " ") + std::to_string(li);
    pugi::xml_node c = node.append_child("code");
    c.append_attribute("symbol") = m_ssa->GetSymbol(static_cast<int>(s))->GetText().c_str();
    c.text() = word.c_str();
  }
}

int TEncoder::ReadXML(const pugi::xml_node& node) {
  // "encoder" in encoder files, "Encoder" in recording headers.
  if (!node || (std::string(node.name()) != "encoder" && std::string(node.name()) != "Encoder")) return -2;
  // Everything is parsed into locals and each failed check returns before a member is touched, so
  // a refused node leaves the encoder as it was.
  std::unique_ptr<VxLogicalAlphabet> lsa;
  std::unique_ptr<VxSemanticAlphabet> ssa;
  for (pugi::xml_node a : node.children("alphabet")) {
    const std::string kind = a.attribute("kind").value();
    // A second alphabet of the same kind fails both tests and is refused like an unknown kind.
    if (kind == "logical" && !lsa)
      lsa = LogicalAlphabetFromNode(a);
    else if (kind == "semantic" && !ssa)
      ssa = SemanticAlphabetFromNode(a);
    else
      return -2;
    if (!lsa && !ssa) return -2;
    if (kind == "logical" && !lsa) return -2;
    if (kind == "semantic" && !ssa) return -2;
  }
  int undo = -1;
  const std::string undoText = node.attribute("undo").value();
  if (!undoText.empty()) {
    if (!lsa) return -2;
    undo = lsa->IndexOf(lsa->FindSymbol(undoText, true));
    if (undo < 0) return -2;
  }
  std::vector<std::vector<int>> code;
  if (node.child("code")) {
    if (!lsa || !ssa) return -2;
    // Semantic symbols without a code element keep an empty word. Without any code element the
    // coding stays empty altogether.
    code.assign(ssa->size(), {});
    for (pugi::xml_node c : node.children("code")) {
      const int s = ssa->IndexOf(ssa->FindSymbol(c.attribute("symbol").value(), true));
      if (s < 0 || !code[s].empty()) return -2;
      std::istringstream is(c.text().get());
      std::string tok;
      while (is >> tok) {
        long long v = 0;
        // Without an undo symbol, undo is -1 and cannot equal v, which is not negative by then.
        if (!vxengine::ParseInt(tok.c_str(), v) || v < 0 || v >= static_cast<long long>(lsa->size()) ||
            v == undo)
          return -2;
        code[s].push_back(static_cast<int>(v));
      }
    }
  }
  // The abstention and end-of-sequence symbols, made by the logical alphabet.
  std::unique_ptr<VxLogicalSymbol> marks[2];
  const char* markNames[2] = {"abstention", "eos"};
  for (int i = 0; i < 2; ++i) {
    pugi::xml_attribute a = node.attribute(markNames[i]);
    if (!a) continue;
    if (!lsa) return -2;
    marks[i].reset(static_cast<VxLogicalSymbol*>(lsa->NewSymbol()));
    if (!marks[i] || !marks[i]->TextIn(a.value())) return -2;
  }
  // A mark whose attribute is absent is null here, so reading clears an abstention or
  // end-of-sequence symbol the encoder had before.
  m_abstention = std::move(marks[0]);
  m_eos = std::move(marks[1]);
  // A header's node names its encoder by "Name"; without a name the encoder keeps its own.
  if (pugi::xml_attribute name = node.attribute("name"))
    m_name = name.value();
  else if (pugi::xml_attribute header = node.attribute("Name"))
    m_name = header.value();
  m_algorithm = node.attribute("algorithm").value();
  m_lsa = std::move(lsa);
  m_ssa = std::move(ssa);
  m_undo = undo;
  m_code = std::move(code);
  return 0;
}

int TEncoder::Read(const char* path) {
  std::string text;
  if (!vxengine::ReadWholeFile(path, text)) return -1;
  pugi::xml_document doc;
  if (!doc.load_buffer(text.data(), text.size())) return -2;
  // If the root element is missing, child gives an empty node, which ReadXML answers with -2.
  return ReadXML(doc.child("encoder"));
}

bool TEncoder::Write(const char* path) const {
  if (!path) return false;
  pugi::xml_document doc;
  pugi::xml_node root = doc.append_child("encoder");
  WriteXML(root);
  return vxengine::SaveXml(doc, path);
}

std::optional<std::vector<std::unique_ptr<TEncoder>>> ReadHeaderEncoders(const pugi::xml_node& doc) {
  // The first Encoder of the first R2731/ControlInterface and its later siblings.
  const pugi::xml_node first = doc.child("R2731").child("ControlInterface").child("Encoder");
  // Looking up a child of an empty pugixml node gives another empty node, so a missing element
  // anywhere on the path ends here as well.
  if (!first) return std::nullopt;
  std::vector<std::unique_ptr<TEncoder>> out;
  for (pugi::xml_node node = first; node; node = node.next_sibling("Encoder")) {
    const std::string name = node.attribute("Name").value();
    if (name.empty()) continue;
    auto encoder = std::make_unique<TEncoder>(name);
    // The name was set at construction, so an element that ReadXML refuses still yields an encoder
    // with its name but without alphabets or coding.
    encoder->ReadXML(node);
    out.push_back(std::move(encoder));
  }
  return out;
}

}  // namespace Vx

#pragma once
// Coding generators: each gives every semantic symbol of an encoder a
// codeword of logical symbols and installs the coding in the encoder.
// Semantic symbols take their codewords in the alphabet's index order; the
// digits of the codewords are the encoder's logical symbols for coding, in
// that list's order (k of them, the code's radix).
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/os/random.h"
#include "platform/vxengine/encoder.h"

class QWidget;

namespace Vx {

// Told how far a long search has come; false asks it to stop.
using GeneratorMonitor = std::function<bool(unsigned long done, unsigned long total)>;

class CodingGenerator {
 public:
  CodingGenerator(const char* name, TEncoder* encoder);
  virtual ~CodingGenerator();
  CodingGenerator(const CodingGenerator&) = delete;
  CodingGenerator& operator=(const CodingGenerator&) = delete;

  std::string GetName() const { return m_name; }
  // Builds a coding and installs it with the generator's name as algorithm
  // text; false (the encoder keeps its coding) when the generator cannot
  // build one, was stopped, or the encoder refuses the coding.
  virtual bool Generate();
  // The generator's settings in a modal dialog; false when it has none.
  virtual bool Edit(QWidget* owner);
  virtual bool CanEdit() const { return false; }
  // What is wrong with the coding; empty when nothing is.
  virtual std::string CheckDuplicates() { return {}; }
  // An encoder with both alphabets, neither empty.
  virtual bool CanGenerate() const;
  // A search whose run time grows with its settings or the alphabets (run it
  // behind a progress window on a copy of the encoder).
  virtual bool IsSearch() const { return false; }
  // The last Generate() was given up by the user (an editor closed with
  // Cancel): nothing failed, and the encoder keeps its coding.
  virtual bool WasCancelled() const { return false; }

  TEncoder* GetEncoder() const { return m_encoder; }
  void SetEncoder(TEncoder* encoder) { m_encoder = encoder; }
  void SetMonitor(GeneratorMonitor monitor) { m_monitor = std::move(monitor); }

 protected:
  // Fills the empty map with the coding; false when there is none.
  virtual bool DoGenerate(SymbolCodingMap& coding) = 0;
  virtual bool DoEdit(QWidget* owner);
  // Reports progress; false when the search is to stop.
  bool Continue(unsigned long done, unsigned long total) const;

  TEncoder* m_encoder;
  std::string m_name;
  GeneratorMonitor m_monitor;
};

// N codewords of the same length L over the coding list, codeword i being i
// written in base k with L digits, most significant first; kept row after row
// in one block so that shuffles move no allocations.
struct CodewordTable {
  unsigned length = 0;
  std::vector<const VxLogicalSymbol*> symbols;  // size() * length entries
  std::size_t count = 0;                        // N
  std::size_t size() const { return count; }
  LogicalSequence Row(std::size_t i) const {
    return length ? LogicalSequence(symbols.begin() + i * length, symbols.begin() + (i + 1) * length)
                  : LogicalSequence();
  }
  void SwapRows(std::size_t i, std::size_t j) {
    auto* pa = symbols.data() + i * length;
    auto* pb = symbols.data() + j * length;
    for (unsigned p = 0; p < length; ++p) std::swap(pa[p], pb[p]);
  }
};

// The least L with k^L >= n; false when there is none (fewer than two coding
// symbols for two or more semantic symbols) or the table would not fit.
bool FixedCodewordLength(std::size_t k, std::size_t n, unsigned& length, std::uint64_t& count);
// Fills the table for the given length and count from the coding list.
void BuildCodewordTable(const LogicalSequence& list, unsigned length, std::uint64_t count,
                        CodewordTable& table);
// A whole number in 0 .. m - 1 drawn uniformly from the suite's 15-bit generator
// (15 bits a draw, as many draws as m needs).
std::uint64_t UniformDraw(std::uint64_t m);
std::uint64_t UniformDraw(std::uint64_t m, platform::Random& random);
// Exchanges each entry 1 .. N-1 in turn with a uniformly drawn entry at or before it.
void ShuffleCodewords(CodewordTable& table);

// The same shuffle of entry numbers, UniformDraw's values draw for draw, with
// the divisions for each range worked out beforehand: a search shuffles
// tables of one size over and over.
class ShuffleDraws {
 public:
  // For shuffles of n entries.
  void Prepare(std::size_t n);
  void Shuffle(std::vector<std::uint32_t>& entries, platform::Random& random) const;

 private:
  // For m = i + 1 up to 32768 (one 15-bit draw): 2^32 / m rounded up, which
  // divides any 15-bit value exactly by one product, and UniformDraw's
  // acceptance bound.
  struct Range {
    std::uint32_t reciprocal;
    std::uint32_t limit;
    bool whole;
  };
  std::vector<Range> m_ranges;
};
// Semantic symbol j receives table entry j.
void HandOutCodewords(const TEncoder& encoder, const CodewordTable& table, SymbolCodingMap& coding);

// "Fixed Length Sorted": codewords in counting order.
class CodingGeneratorClassic : public CodingGenerator {
 public:
  explicit CodingGeneratorClassic(TEncoder* encoder) : CodingGenerator("Fixed Length Sorted", encoder) {}

 protected:
  bool DoGenerate(SymbolCodingMap& coding) override;
};

// "Fixed Length Random": the whole table shuffled before it is handed out.
class CodingGeneratorFixedRnd : public CodingGenerator {
 public:
  explicit CodingGeneratorFixedRnd(TEncoder* encoder) : CodingGenerator("Fixed Length Random", encoder) {}

  // Draws the next coding as Generate does (the same draws) without
  // installing it: semantic symbol j is to get entry Drawn()[j] of Table().
  // False when no table can be built for the encoder's alphabets.
  bool Draw();
  const CodewordTable& Table() const { return m_sorted; }
  const std::vector<std::uint32_t>& Drawn() const { return m_order; }
  // Counts the tables built, so that what a caller made of Table() can be
  // made again when it changes.
  unsigned TableVersion() const { return m_version; }
  // Installs the coding drawn last in the encoder.
  bool Install();

 protected:
  bool DoGenerate(SymbolCodingMap& coding) override;

 private:
  void HandOut(SymbolCodingMap& coding) const;
  // The counting-order table of the last run and the coding list it was made
  // from: a search that generates over and over only shuffles entry numbers.
  CodewordTable m_sorted;
  LogicalSequence m_list;
  ShuffleDraws m_draws;
  std::vector<std::uint32_t> m_order;
  unsigned m_version = 0;
};

// "Huffman Coding": a k-ary Huffman merge of the semantic probabilities; the
// lightest child of every merge takes the first coding symbol.
class CodingGeneratorHuffman : public CodingGenerator {
 public:
  explicit CodingGeneratorHuffman(TEncoder* encoder) : CodingGenerator("Huffman Coding", encoder) {}

 protected:
  bool DoGenerate(SymbolCodingMap& coding) override;
};

// "User Defined": the coding typed in the manual encoder editor, which
// installs it (as "Manual") when the user confirms.
class CodingGeneratorUserDefined : public CodingGenerator {
 public:
  explicit CodingGeneratorUserDefined(TEncoder* encoder) : CodingGenerator("User Defined", encoder) {}
  // True when the editor was closed with OK.
  bool Generate() override;
  // The owner of the editor (null: the application's active window).
  void SetOwner(QWidget* owner) { m_owner = owner; }
  bool WasCancelled() const override { return m_cancelled; }

 protected:
  bool DoGenerate(SymbolCodingMap& coding) override;

 private:
  bool RunEditor();
  QWidget* m_owner = nullptr;
  bool m_cancelled = false;
};

// The searches for the fixed-length coding in which the first logical symbol
// (in text order) takes the largest share of the selections: figure A.
class CodingGeneratorMaxABase : public CodingGenerator {
 public:
  using CodingGenerator::CodingGenerator;
  bool IsSearch() const override { return true; }
  int GetIterations() const { return m_iterations; }
  void SetIterations(int n) { m_iterations = n; }

 protected:
  // Installs the candidate, keeps it when its A beats the best so far.
  void Judge(const CodewordTable& table, SymbolCodingMap& coding);
  // Starts a search: no best candidate, figure 0.
  void ResetBest();
  // Hands the best candidate back (empty when none had an A above 0).
  void TakeBest(SymbolCodingMap& coding);
  // The iterations dialog on m_iterations; true whatever closed it.
  bool EditIterations(QWidget* owner);

  int m_iterations = 1000;

 private:
  SymbolCodingMap m_best;
  double m_bestFigure = 0.0;
};

// "Random Max A": m_iterations cumulative shuffles of the table.
class CodingGeneratorRandomMaxA : public CodingGeneratorMaxABase {
 public:
  explicit CodingGeneratorRandomMaxA(TEncoder* encoder) : CodingGeneratorMaxABase("Random Max A", encoder) {}
  bool Edit(QWidget* owner) override { return EditIterations(owner); }
  bool CanEdit() const override { return true; }

 protected:
  bool DoGenerate(SymbolCodingMap& coding) override;
};

// "Max A LSA": every following order of the logical alphabet.
class CodingGeneratorMaxA_LSA : public CodingGeneratorMaxABase {
 public:
  explicit CodingGeneratorMaxA_LSA(TEncoder* encoder) : CodingGeneratorMaxABase("Max A LSA", encoder) {}

 protected:
  bool DoGenerate(SymbolCodingMap& coding) override;
};

// "Max A SSA": following orders of the semantic alphabet, at most
// m_iterations + 1 of them.
class CodingGeneratorMaxA_SSA : public CodingGeneratorMaxABase {
 public:
  explicit CodingGeneratorMaxA_SSA(TEncoder* encoder) : CodingGeneratorMaxABase("Max A SSA", encoder) {}
  bool Edit(QWidget* owner) override { return EditIterations(owner); }
  bool CanEdit() const override { return true; }

 protected:
  bool DoGenerate(SymbolCodingMap& coding) override;
};

// Runs the generator on a copy of the encoder and, when it succeeds, makes
// the encoder that copy; stopped or failed, the encoder is left as it was.
bool GenerateOnCopy(CodingGenerator& generator, TEncoder& encoder, const GeneratorMonitor& monitor);

}  // namespace Vx

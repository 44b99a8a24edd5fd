#pragma once
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/vxengine/alphabet.h"


namespace Vx {

// The coding handed to an encoder: semantic symbol to codeword (first logical
// symbol first), every pointer into the encoder's own alphabets.
using SymbolCodingMap = std::map<const VxSemanticSymbol*, std::vector<const VxLogicalSymbol*>>;
using LogicalSequence = std::vector<const VxLogicalSymbol*>;

// Encodes what a speller user means (semantic symbols) as sequences of
// classifier outputs (logical symbols) and back. ".enc" files are XML:
//   <encoder name=".." algorithm=".." undo="<logical text or empty>">
//     <alphabet kind="logical" ..>..</alphabet> <alphabet kind="semantic" ..>..</alphabet>
//     <code symbol="<semantic text>">0 2 1</code> (logical positions) ... </encoder>
class TEncoder {
 public:
  // An encoder without coding. The abstention symbol is copied, the
  // end-of-sequence symbol and both creators are taken over; with a creator
  // the encoder starts with an empty alphabet of that kind ("LSA" or "SSA"),
  // the logical one with a copy of the abstention symbol as its special
  // symbol. Every argument after the name may be null.
  explicit TEncoder(const char* name = "", const VxLogicalSymbol* abstention = nullptr,
                    VxLogicalSymbol* endOfSequence = nullptr, VxLogicalSymbolCreator* lsc = nullptr,
                    VxSemanticSymbolCreator* ssc = nullptr);
  explicit TEncoder(const std::string& name) : TEncoder(name.c_str()) {}
  virtual ~TEncoder();
  // Copies of the alphabets, symbols and coding.
  TEncoder(const TEncoder& other);
  TEncoder& operator=(const TEncoder& other);

  // 0, or -1 (cannot read), -2 (not an encoder file or corrupt); unchanged on failure.
  virtual int Read(const char* path);
  // From an <encoder> node, or an <Encoder Name=".."> node of a recording
  // header; a node without a name leaves the encoder's name.
  int ReadXML(const pugi::xml_node& node);
  void WriteXML(pugi::xml_node& node) const;
  // Writes through a temporary file; false when it cannot be written.
  bool Write(const char* path) const;
  // Alphabets from their files (the coding is cleared); false when unreadable.
  bool ReadLSA(const char* path);
  bool ReadSSA(const char* path);

  const std::string& GetName() const { return m_name; }
  const std::string& GetAlgorithm() const { return m_algorithm; }
  const std::string& GetAlgo() const { return m_algorithm; }
  const VxLogicalAlphabet* GetLSA() const { return m_lsa.get(); }
  const VxSemanticAlphabet* GetSSA() const { return m_ssa.get(); }
  // The alphabets to change in place; the coding must be set again afterwards
  // (a coding that no longer fits the alphabets cannot encode).
  VxLogicalAlphabet* GetLSA() { return m_lsa.get(); }
  VxSemanticAlphabet* GetSSA() { return m_ssa.get(); }
  // Take an alphabet over (handing back the encoder's own is allowed) and
  // clear the coding; a new logical alphabet also clears the undo symbol.
  void SetLSA(VxLogicalAlphabet* lsa);
  void SetSSA(VxSemanticAlphabet* ssa);
  // The symbol that stands for a classifier's abstention: the one given at
  // construction, else the logical alphabet's special symbol, else null.
  const VxLogicalSymbol* GetAbstentionSymbol() const;
  // The end-of-sequence symbol, or null.
  const VxLogicalSymbol* GetEOSS() const { return m_eos.get(); }

  // The undo symbol (a logical symbol of the alphabet) or null for none; false
  // for a symbol not in the alphabet.
  bool SetUndo(const VxSymbol* s);
  const VxLogicalSymbol* GetUndoSymbol() const;
  int GetUndoRow() const { return m_undo; }
  int GetUndoIndex() const { return m_undo; }
  // The logical symbols a code may use: all but the undo symbol, in order.
  LogicalSequence GetLSForCoding() const;
  // Both alphabets present and not empty, and at least two logical symbols to
  // code with (one suffices for a single semantic symbol).
  bool CanGenerateEncoding() const;
  // Replaces the coding; false (coding unchanged) when a pointer is not into the
  // encoder's alphabets or a codeword uses the undo symbol.
  bool SetSymbolCodingMap(const std::string& algorithm, const SymbolCodingMap& coding);
  SymbolCodingMap GetSymbolCodingMap() const;
  // Every semantic symbol has a non-empty codeword and none is a prefix of another.
  bool CanEncode() const;
  // At least one semantic symbol has a codeword, and the codewords there are
  // (none empty) form a prefix-free code, so a sequence decodes one way only.
  bool CanDecode() const;

  // The codeword of a semantic symbol (empty when it has none); with undoFirst and
  // an undo symbol set, the undo symbol comes first (the selections that correct
  // one wrong symbol and then give this one).
  LogicalSequence EncodeOne(const VxSymbol* s, bool undoFirst) const;
  // The codewords of a text: one character a symbol for "char" alphabets, words
  // separated by blanks for "string" ones. False for a symbol without codeword.
  bool GetEncoding(const std::string& text, LogicalSequence& out) const;
  // Applies each undo to the logical symbol before it (abstentions are
  // skipped over) and drops the abstentions (null, the special or abstention
  // symbol), or keeps each as a null element when dropAbstentions is false.
  LogicalSequence CleanSequence(const LogicalSequence& in, bool dropAbstentions = true) const;
  LogicalSequence CleanSequence(LogicalSequence::const_iterator first, LogicalSequence::const_iterator last,
                                bool dropAbstentions) const;
  // Decodes a typed sequence: its corrections are applied first (as
  // CleanSequence does), null elements, abstentions and end-of-sequence
  // symbols are passed over; a trailing incomplete codeword is left in rest.
  // False, and out empty, when the sequence matches no codeword.
  bool Decode(const LogicalSequence& in, std::vector<const VxSemanticSymbol*>& out,
              LogicalSequence* rest) const;
  bool Decode(LogicalSequence::const_iterator first, LogicalSequence::const_iterator last,
              std::vector<const VxSemanticSymbol*>& out) const;

  // Logical symbol text to its occurrences in all codewords.
  std::map<std::string, int> GetUsedLS() const;
  // Logical symbol text to its share of the selections, weighting each codeword
  // by its semantic symbol's probability.
  std::map<std::string, double> GetProbMapLS() const;
  // Per position of the logical alphabet, how often the coding selects that
  // symbol for one semantic symbol on average: each codeword weighted by its
  // semantic symbol's probability (all alike when equiprobable), so the sum
  // is the mean codeword length. False, and use empty, when the coding does
  // not fit the alphabets or has no codeword.
  bool GetPositionUse(std::vector<double>& use, bool equiprobable = false) const;
  // The semantic symbols' probabilities in alphabet order, all alike when
  // none is set: the weights of the figures above.
  std::vector<double> GetSemanticProbs() const { return Probs(); }
  int GetMinCodeWordLength() const;
  int GetMaxCodeWordLength() const;
  // Probability-weighted mean length (plain mean when no probabilities are set).
  double GetMeanCodeWordLength() const;
  // Entropy of the semantic symbols over the information the mean codeword
  // carries at best: H / (mean length * log2 k), k the symbols for coding.
  double GetCodeEfficiency() const;

  // Next order of the alphabet's symbols in lexicographic order of their texts;
  // false (and back to the first order) after the last. The logical one keeps
  // the codewords' letters, each the n-th symbol for coding (the undo symbol
  // left out), so the symbols those letters stand for change with the order;
  // the semantic one clears the coding.
  bool next_permutation_LSA();
  bool next_permutation_SSA();
  // The logical symbols in their present order, and that order's position in
  // the sequence next_permutation_LSA walks (0 for ascending texts; -1 when
  // the position does not fit an int). False without a logical alphabet.
  bool GetPermutationInfo(LogicalSequence& order, int& index) const;

 private:
  std::vector<double> Probs() const;
  std::string m_name;
  std::string m_algorithm;
  std::unique_ptr<VxLogicalAlphabet> m_lsa;
  std::unique_ptr<VxSemanticAlphabet> m_ssa;
  bool CodeFits() const;
  int m_undo = -1;
  std::unique_ptr<VxLogicalSymbol> m_abstention;
  std::unique_ptr<VxLogicalSymbol> m_eos;
  std::vector<std::vector<int>> m_code;  // per semantic position: logical positions
};

// The encoders stored in a recording's header document, given by its "DOC"
// element: one for each named R2731/ControlInterface/Encoder element in
// document order; nothing when there is no document (an empty node) or it
// holds no Encoder element at all (a header whose elements are all unnamed
// gives an empty list, which replaces the old one).
std::optional<std::vector<std::unique_ptr<TEncoder>>> ReadHeaderEncoders(const pugi::xml_node& doc);

}  // namespace Vx

#pragma once
#include <string>
#include <utility>
#include <vector>

#include "platform/vxengine/confusionmatrix.h"
#include "platform/vxengine/encoder.h"

namespace Vx {

class ErrorCorrector;

// For each logical symbol that codes (alphabet order), the semantic symbols
// whose codeword goes on with it after what is pending.
using LStoSSMap = std::vector<std::pair<const VxLogicalSymbol*, std::vector<const VxSemanticSymbol*>>>;

// Binds an encoder, a confusion matrix and an error corrector (none owned) for
// the speller: the expected cost and efficiency of spelling with them, and the
// live loop that turns classified logical symbols into the text typed so far.
class VxControlInterface {
 public:
  VxControlInterface(const TEncoder* encoder = nullptr, const ConfusionMatrix* cm = nullptr);
  virtual ~VxControlInterface();

  void SetEncoder(const TEncoder* encoder);
  void SetConfusionMatrix(const ConfusionMatrix* cm) { m_cm = cm; }
  // The corrector the costs assume; null (the default) means a standard one.
  void SetErrorCorrector(const ErrorCorrector* corrector) { m_corrector = corrector; }
  const ErrorCorrector* GetErrorCorrector() const { return m_corrector; }
  // Expected selections to enter one logical symbol of the encoded text, errors
  // undone with the encoder's undo symbol and abstentions repeated as the
  // bound corrector does (metrics GetESC): the matrix rows, found by their
  // symbols' texts (by position when the texts differ), weighted by how often
  // the coding selects each symbol, its codewords weighted by the semantic
  // probabilities (all alike when equiprobable). An encoder without a coding
  // takes the rows as asked (or alike when equiprobable). NaN without encoder
  // and matrix, or when the walk never ends.
  double GetESC(bool equiprobable = false) const;
  // Semantic symbols entered per selection: 1 / (mean codeword length x ESC),
  // 1 / ESC for an encoder without a coding.
  double GetEfficiency(bool equiprobable = false) const;
  // Expected logical selections to spell k semantic symbols, corrections
  // included: k x mean codeword length x ESC, that is k / efficiency (0 for
  // k = 0, NaN for an encoder without a coding).
  double GetExpectedEncodedLength(long long k) const;
  // Figures of the bound matrix taken as what happened: the selection cost
  // with the rows weighted as often as they were asked (A), and the
  // efficiency with them weighted so (A) or by the coding's use (C, the same
  // as GetEfficiency), both in semantic symbols per selection.
  double GetExpectedSelectionCostAPosterioriA() const;
  double GetEfficiencyAPosterioriA() const;
  double GetEfficiencyAPosterioriC() const;

  // One classifier output (null or an abstention symbol for an abstention);
  // returns the semantic symbols typed so far.
  virtual const std::vector<const VxSemanticSymbol*>& OnClassified(const VxLogicalSymbol* classified);
  // The same, handing back what this output changed: 0 when the typed text
  // only grew (by the symbols put into emitted, maybe none), 1 when an undo
  // took typed symbols back, 2 when the output broke the code and was
  // dropped, -1 without an encoder. After 1 or 2 show GetSS_SeqOut anew.
  int OnClassified(const VxLogicalSymbol* classified, std::vector<const VxSemanticSymbol*>& emitted);
  // The semantic symbols typed so far.
  const std::vector<const VxSemanticSymbol*>& GetSS_SeqOut() const { return m_typed; }
  // The outputs so far with the undos applied (abstentions dropped, or kept
  // as null elements when dropAbstentions is false).
  LogicalSequence GetCleanedLS_SeqIn(bool dropAbstentions) const;
  // What each next logical symbol would lead to.
  LStoSSMap GetLStoSSMap() const;
  // The typed text: symbol texts joined (with blanks for "string" alphabets).
  std::string GetText() const;
  void Reset();

 private:
  // The undo symbol's matrix row, and the coding's use of each matrix row
  // with its sum, the mean codeword length; false without a usable coding.
  int UndoRow() const;
  bool RowUse(bool equiprobable, std::vector<double>& use, double& meanLength) const;
  // The walk with the rows as asked (or alike).
  double MatrixESC(bool equiprobable) const;
  // GetESC, with the coding's mean length (0 without a usable coding).
  double CodeESC(bool equiprobable, double& meanLength) const;
  const TEncoder* m_encoder = nullptr;
  const ConfusionMatrix* m_cm = nullptr;
  const ErrorCorrector* m_corrector = nullptr;
  LogicalSequence m_raw;
  std::vector<const VxSemanticSymbol*> m_typed;
};

}  // namespace Vx

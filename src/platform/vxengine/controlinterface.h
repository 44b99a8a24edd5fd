#pragma once
#include <string>
#include <vector>

#include "platform/vxengine/confusionmatrix.h"
#include "platform/vxengine/encoder.h"

namespace Vx {

// Binds an encoder and a confusion matrix (neither owned) for the speller: the
// expected cost and efficiency of spelling with them, and the live loop that
// turns classified logical symbols into the text typed so far.
class VxControlInterface {
 public:
  VxControlInterface(const TEncoder* encoder = nullptr, const ConfusionMatrix* cm = nullptr);
  virtual ~VxControlInterface();

  void SetEncoder(const TEncoder* encoder);
  void SetConfusionMatrix(const ConfusionMatrix* cm) { m_cm = cm; }
  // Estimated selections a logical symbol with the encoder's undo symbol (GetESC),
  // NaN without both.
  double GetESC(bool equiprobable = false) const;
  // 1 / ESC.
  double GetEfficiency(bool equiprobable = false) const;

  // One classifier output (null or the special symbol for an abstention);
  // returns the semantic symbols typed so far.
  virtual const std::vector<const VxSemanticSymbol*>& OnClassified(const VxLogicalSymbol* classified);
  // The typed text: symbol texts joined (with blanks for "string" alphabets).
  std::string GetText() const;
  void Reset();

 private:
  const TEncoder* m_encoder = nullptr;
  const ConfusionMatrix* m_cm = nullptr;
  LogicalSequence m_raw;
  std::vector<const VxSemanticSymbol*> m_typed;
};

}  // namespace Vx

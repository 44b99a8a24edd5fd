#include "platform/vxengine/controlinterface.h"

#include <limits>

#include "platform/vxengine/metrics.h"

namespace Vx {

VxControlInterface::VxControlInterface(const TEncoder* encoder, const ConfusionMatrix* cm)
    : m_encoder(encoder), m_cm(cm) {}
VxControlInterface::~VxControlInterface() = default;

void VxControlInterface::SetEncoder(const TEncoder* encoder) {
  m_encoder = encoder;
  Reset();
}

double VxControlInterface::GetESC(bool equiprobable) const {
  if (!m_encoder || !m_cm) return std::numeric_limits<double>::quiet_NaN();
  return Vx::GetESC(*m_cm, m_encoder->GetUndoRow(), equiprobable);
}

double VxControlInterface::GetEfficiency(bool equiprobable) const { return 1.0 / GetESC(equiprobable); }

const std::vector<const VxSemanticSymbol*>& VxControlInterface::OnClassified(
    const VxLogicalSymbol* classified) {
  if (!m_encoder) return m_typed;
  // An undo with nothing pending of the current codeword takes back the last
  // typed semantic symbol.
  const bool undo = classified && classified == m_encoder->GetUndoSymbol();
  m_raw.push_back(classified);
  LogicalSequence clean = m_encoder->CleanSequence(m_raw);
  std::vector<const VxSemanticSymbol*> typed;
  LogicalSequence rest;
  if (m_encoder->Decode(clean, typed, &rest)) {
    m_typed = typed;
  } else if (!undo) {
    // A sequence that is no codeword: drop the selection that broke it.
    m_raw.pop_back();
  }
  return m_typed;
}

std::string VxControlInterface::GetText() const {
  std::string text;
  const bool words = m_encoder && m_encoder->GetSSA() && m_encoder->GetSSA()->GetSymbolType() != "char";
  for (const VxSemanticSymbol* s : m_typed) {
    if (words && !text.empty()) text += ' ';
    text += s->GetText();
  }
  return text;
}

void VxControlInterface::Reset() {
  m_raw.clear();
  m_typed.clear();
}

}  // namespace Vx

#include "platform/vxengine/controlinterface.h"

#include <algorithm>
#include <limits>

#include "platform/vxengine/corrector.h"
#include "platform/vxengine/metrics.h"

namespace Vx {

namespace {
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

const ErrorCorrector& Corrector(const ErrorCorrector* bound) {
  static const StandardCorrector standard;
  return bound ? *bound : standard;
}

// The matrix row of each encoder position: by text when the matrix's alphabet
// holds every text of the encoder's, else by position when the sizes agree;
// empty when neither holds.
std::vector<int> RowsOf(const VxLogicalAlphabet& lsa, const ConfusionMatrix& cm) {
  const int n = static_cast<int>(lsa.size());
  std::vector<int> rows;
  if (const VxLogicalAlphabet* own = cm.GetLSA(); own && own->size() == static_cast<std::size_t>(cm.GetRowCount())) {
    for (int i = 0; i < n; ++i) {
      const int r = own->IndexOf(own->FindSymbol(lsa.GetSymbol(i)->GetText(), true));
      if (r < 0) break;
      rows.push_back(r);
    }
    if (static_cast<int>(rows.size()) == n) return rows;
    rows.clear();
  }
  if (n != cm.GetRowCount()) return rows;
  for (int i = 0; i < n; ++i) rows.push_back(i);
  return rows;
}
}  // namespace

VxControlInterface::VxControlInterface(const TEncoder* encoder, const ConfusionMatrix* cm)
    : m_encoder(encoder), m_cm(cm) {}
VxControlInterface::~VxControlInterface() = default;

void VxControlInterface::SetEncoder(const TEncoder* encoder) {
  m_encoder = encoder;
  Reset();
}

int VxControlInterface::UndoRow() const {
  const int undo = m_encoder->GetUndoRow();
  if (undo < 0 || !m_encoder->GetLSA()) return undo;
  const std::vector<int> rows = RowsOf(*m_encoder->GetLSA(), *m_cm);
  return undo < static_cast<int>(rows.size()) ? rows[static_cast<std::size_t>(undo)] : undo;
}

bool VxControlInterface::RowUse(bool equiprobable, std::vector<double>& use, double& meanLength) const {
  std::vector<double> byPosition;
  if (!m_encoder->GetPositionUse(byPosition, equiprobable)) return false;
  const std::vector<int> rows = RowsOf(*m_encoder->GetLSA(), *m_cm);
  if (rows.size() != byPosition.size()) return false;
  use.assign(static_cast<std::size_t>(m_cm->GetRowCount()), 0.0);
  meanLength = 0.0;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    use[static_cast<std::size_t>(rows[i])] += byPosition[i];
    meanLength += byPosition[i];
  }
  return meanLength > 0.0;
}

double VxControlInterface::MatrixESC(bool equiprobable) const {
  if (!m_encoder || !m_cm) return kNaN;
  return Vx::GetESC(*m_cm, Corrector(m_corrector), UndoRow(), equiprobable);
}

double VxControlInterface::CodeESC(bool equiprobable, double& meanLength) const {
  meanLength = 0.0;
  if (!m_encoder || !m_cm) return kNaN;
  std::vector<double> use;
  if (!RowUse(equiprobable, use, meanLength)) return MatrixESC(equiprobable);
  return Vx::GetESC(*m_cm, Corrector(m_corrector), UndoRow(), use);
}

double VxControlInterface::GetESC(bool equiprobable) const {
  double length;
  return CodeESC(equiprobable, length);
}

double VxControlInterface::GetEfficiency(bool equiprobable) const {
  double length;
  const double esc = CodeESC(equiprobable, length);
  return 1.0 / (length > 0.0 ? length * esc : esc);
}

double VxControlInterface::GetExpectedEncodedLength(long long k) const {
  if (k == 0) return 0.0;
  double length;
  const double esc = CodeESC(false, length);
  if (k < 0 || !(length > 0.0)) return kNaN;
  return static_cast<double>(k) * length * esc;
}

double VxControlInterface::GetExpectedSelectionCostAPosterioriA() const { return MatrixESC(false); }

double VxControlInterface::GetEfficiencyAPosterioriA() const {
  double length;
  CodeESC(false, length);
  const double esc = MatrixESC(false);
  return 1.0 / (length > 0.0 ? length * esc : esc);
}

double VxControlInterface::GetEfficiencyAPosterioriC() const { return GetEfficiency(false); }

const std::vector<const VxSemanticSymbol*>& VxControlInterface::OnClassified(const VxLogicalSymbol* classified) {
  std::vector<const VxSemanticSymbol*> emitted;
  OnClassified(classified, emitted);
  return m_typed;
}

int VxControlInterface::OnClassified(const VxLogicalSymbol* classified,
                                     std::vector<const VxSemanticSymbol*>& emitted) {
  emitted.clear();
  if (!m_encoder) return -1;
  const bool undo = classified && classified == m_encoder->GetUndoSymbol();
  m_raw.push_back(classified);
  const LogicalSequence clean = m_encoder->CleanSequence(m_raw);
  std::vector<const VxSemanticSymbol*> typed;
  LogicalSequence rest;
  if (!m_encoder->Decode(clean, typed, &rest)) {
    // A sequence that is no codeword: drop the selection that broke it.
    if (!undo) m_raw.pop_back();
    return 2;
  }
  const bool grew = typed.size() >= m_typed.size() && std::equal(m_typed.begin(), m_typed.end(), typed.begin());
  if (grew) emitted.assign(typed.begin() + static_cast<std::ptrdiff_t>(m_typed.size()), typed.end());
  m_typed = std::move(typed);
  return grew ? 0 : 1;
}

LogicalSequence VxControlInterface::GetCleanedLS_SeqIn(bool dropAbstentions) const {
  return m_encoder ? m_encoder->CleanSequence(m_raw, dropAbstentions) : LogicalSequence{};
}

LStoSSMap VxControlInterface::GetLStoSSMap() const {
  LStoSSMap map;
  if (!m_encoder || !m_encoder->CanDecode()) return map;
  std::vector<const VxSemanticSymbol*> typed;
  LogicalSequence pending;
  if (!m_encoder->Decode(m_encoder->CleanSequence(m_raw), typed, &pending)) pending.clear();
  const SymbolCodingMap coding = m_encoder->GetSymbolCodingMap();
  const VxSemanticAlphabet* ssa = m_encoder->GetSSA();
  for (const VxLogicalSymbol* l : m_encoder->GetLSForCoding()) {
    LogicalSequence prefix = pending;
    prefix.push_back(l);
    std::vector<const VxSemanticSymbol*> reached;
    for (const auto& s : *ssa) {
      const auto* sem = static_cast<const VxSemanticSymbol*>(s.get());
      const auto word = coding.find(sem);
      if (word != coding.end() && word->second.size() >= prefix.size() &&
          std::equal(prefix.begin(), prefix.end(), word->second.begin()))
        reached.push_back(sem);
    }
    map.emplace_back(l, std::move(reached));
  }
  return map;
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

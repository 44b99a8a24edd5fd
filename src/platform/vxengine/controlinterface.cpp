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

bool CodingRating::Prepare(const TEncoder& encoder, const ConfusionMatrix& cm, const ErrorCorrector* corrector) {
  m_rows.clear();
  m_use.clear();
  if (!encoder.GetLSA()) return false;
  m_rows = RowsOf(*encoder.GetLSA(), cm);
  if (m_rows.size() != encoder.GetLSA()->size()) return false;
  const int undo = encoder.GetUndoRow();
  m_undoRow = undo >= 0 && undo < static_cast<int>(m_rows.size()) ? m_rows[static_cast<std::size_t>(undo)] : -1;
  if (!detail::PrepareWalk(cm, m_undoRow, Corrector(corrector).UndoCancelsPrevious(), m_terms)) return false;
  m_use.assign(static_cast<std::size_t>(cm.GetRowCount()), 0.0);
  return true;
}

double CodingRating::ESC() const { return detail::MeanWalkCost(m_terms, m_use.data(), m_use.size()); }

double CodingRating::SemanticCost() const {
  double length = 0.0;
  for (double u : m_use) length += u;
  return length * ESC();
}

double VxControlInterface::MatrixESC(bool equiprobable) const {
  if (!m_encoder || !m_cm) return kNaN;
  CodingRating rating;
  const int undo = rating.Prepare(*m_encoder, *m_cm, m_corrector) ? rating.UndoRow() : m_encoder->GetUndoRow();
  return Vx::GetESC(*m_cm, Corrector(m_corrector), undo, equiprobable);
}

double VxControlInterface::CodeESC(bool equiprobable, double& meanLength) const {
  meanLength = 0.0;
  if (!m_encoder || !m_cm) return kNaN;
  std::vector<double> use;
  CodingRating rating;
  if (!m_encoder->GetPositionUse(use, equiprobable) || !rating.Prepare(*m_encoder, *m_cm, m_corrector))
    return MatrixESC(equiprobable);
  for (std::size_t i = 0; i < use.size(); ++i) {
    rating.Add(rating.Row(i), use[i]);
    meanLength += use[i];
  }
  return rating.ESC();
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

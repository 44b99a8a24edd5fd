/*
 * Keeps the cursor pair in order, picks out measures by their own selected flag, and numbers
 * drawing rounds so that nested ones share the outer number.
 */
#include "viewers/shared/measures/measmanager.h"

#include <algorithm>
#include <utility>

// The shown texts copy the members, not the parameters, which have already been moved from; this
// relies on m_name and m_unit being declared first.
MyMeasBase::MyMeasBase(std::string name, std::string unit)
    : m_name(std::move(name)), m_unit(std::move(unit)), m_shownName(m_name), m_shownUnit(m_unit) {}

MyMeasBase::~MyMeasBase() = default;

MeasManager::MeasManager(EEGTraceInfoType* trace) : m_trace(trace) {}

MeasManager::~MeasManager() = default;

MeasManager::Round::Round(MeasManager& manager) : m_manager(manager), m_outer(manager.m_round == 0) {
  // m_roundsBegun is not reset when a round ends, so numbers are not reused: after rounds 1 and 2
  // comes 3.
  if (m_outer) m_manager.m_round = ++m_manager.m_roundsBegun;
}

MeasManager::Round::~Round() {
  if (m_outer) m_manager.m_round = 0;
}

void MeasManager::SetCursors(int a, int b) {
  m_left = std::min(a, b);
  m_right = std::max(a, b);
}

void MeasManager::CheckCursors() {
  if (m_right < m_left) std::swap(m_left, m_right);
}

unsigned MeasManager::GetSelCount() const {
  return static_cast<unsigned>(
      std::count_if(m_measures.begin(), m_measures.end(), [](auto const& m) { return m->IsSelected(); }));
}

size_t MeasManager::GetSelected(std::vector<MyMeasBase*>& out) const {
  for (auto const& m : m_measures)
    if (m->IsSelected()) out.push_back(m.get());
  return out.size();
}

/*
 * Answers questions about a montage's channels and sensors, and keeps an owning list of montages.
 * The list is one sequence with the user montages in front, counted by m_nUserMtg, and the
 * built-in ones behind them. Three built-in montages are found by their distance from the end, so
 * the order in which they are appended matters. Operations that drop montages first take them out
 * of the list, then run the removal callback while they are still alive, and only then destroy
 * them.
 */
#include "tracecore/recording/montage.h"

#include <algorithm>
#include <utility>

#include "tracecore/sensors.h"

// ---------------------------------------------------------------------------
// MontageType

void MontageType::Init() {
  m_name.clear();
  m_comment.clear();
  m_channels.clear();
  m_avgSensors.clear();
}

// The pointer refers into m_channels, so adding or removing channels can invalidate it.
ChnType* MontageType::GetChn(unsigned int n) { return n < m_channels.size() ? &m_channels[n] : nullptr; }

ChnType const* MontageType::GetChn(unsigned int n) const {
  return n < m_channels.size() ? &m_channels[n] : nullptr;
}

// Mappable acts as a bit mask, while other types must match exactly. Matches are added to whatever
// list already holds, and the returned size includes those earlier entries.
unsigned long long MontageType::GetChnListOfType(std::list<ChnType const*>& list, int type) const {
  for (ChnType const& c : m_channels) {
    const bool match = type == tracecore::TypeCode::Mappable
                           ? (c.GetType() & tracecore::TypeCode::Mappable) != 0
                           : c.GetType() == type;
    if (match) list.push_back(&c);
  }
  return list.size();
}

void MontageType::AppendChannel(ChnType& channel) { m_channels.push_back(channel); }

void MontageType::AppendChannel(ChnType&& channel) { m_channels.push_back(std::move(channel)); }

// The match is by value, so a copy of the channel will do, and only the first equal channel goes.
void MontageType::RemoveChannel(ChnType& channel) {
  auto it = std::find(m_channels.begin(), m_channels.end(), channel);
  if (it != m_channels.end()) m_channels.erase(it);
}

bool MontageType::operator==(MontageType const& other) const {
  return m_name == other.m_name && m_comment == other.m_comment && m_channels == other.m_channels &&
         m_avgSensors == other.m_avgSensors;
}

std::set<int> MontageType::GetChnTypeSet() const {
  std::set<int> types;
  for (ChnType const& c : m_channels) types.insert(c.GetType());
  return types;
}

std::set<int> MontageType::GetUsedSensorTypeSet() const {
  std::set<int> types;
  for (ChnType const& c : m_channels) {
    if (c.GetSensorPos()) types.insert(c.GetSensorPos()->GetType());
    if (c.GetSensorNeg()) types.insert(c.GetSensorNeg()->GetType());
  }
  return types;
}

// All channels must share the very same negative sensor object. Having none at all also counts as
// shared, but an empty montage does not pass.
bool MontageType::IsMappable() const {
  if (m_channels.empty()) return false;
  SensorType const* ref = m_channels.front().GetSensorNeg();
  for (ChnType const& c : m_channels)
    if (c.GetSensorNeg() != ref) return false;
  return true;
}

bool MontageType::IsMappable2D() const {
  for (ChnType const& c : m_channels)
    if (c.IsMappable() && c.GetSensorPos() && c.GetSensorPos()->HasCoords2D()) return true;
  return false;
}

// Here the negative sensors may differ between channels, as long as each exists and is a
// reference.
bool MontageType::IsUnipolar() const {
  if (m_channels.empty()) return false;
  for (ChnType const& c : m_channels)
    if (!c.GetSensorNeg() || !IsReference(*c.GetSensorNeg())) return false;
  return true;
}

// ---------------------------------------------------------------------------
// MontageList

MontageList::MontageList() : m_mfUpdated("m_mfUpdated"), m_mfSelected("m_mfSelected") {}

// The montages are deep copies, so pointers obtained from one list do not refer into the other.
// The removal callback is not taken over.
MontageList::MontageList(MontageList const& other)
    : m_mfUpdated(other.m_mfUpdated),
      m_mfSelected(other.m_mfSelected),
      m_nAcqMtg(other.m_nAcqMtg),
      m_nUserMtg(other.m_nUserMtg),
      m_montages(CopySlots(other.m_montages)) {}

MontageList& MontageList::operator=(MontageList const& other) {
  // Without this test, self-assignment would report every montage as removed and leave callers'
  // pointers dangling.
  if (this == &other) return *this;
  // Copying comes first, so an exception during it leaves this list unchanged. After the swap, old
  // keeps the previous montages alive for the callback.
  Slots old = CopySlots(other.m_montages);
  old.swap(m_montages);
  m_nAcqMtg = other.m_nAcqMtg;
  m_nUserMtg = other.m_nUserMtg;
  m_mfUpdated = other.m_mfUpdated;
  m_mfSelected = other.m_mfSelected;
  NotifyRemoved(old);
  return *this;
}

MontageList::Slots MontageList::CopySlots(Slots const& slots) {
  Slots copy;
  copy.reserve(slots.size());
  // Each slot is dereferenced, so a slot must never be null.
  for (auto const& m : slots) copy.push_back(std::make_unique<MontageType>(*m));
  return copy;
}

void MontageList::NotifyRemoved(Slots const& removed) const {
  if (!m_onRemoval) return;
  for (auto const& m : removed) m_onRemoval(*m);
}

void MontageList::clear() {
  Slots old;
  old.swap(m_montages);
  m_nUserMtg = 0;
  m_nAcqMtg = 0;
  NotifyRemoved(old);
}

// The check is against the whole list, not m_nUserMtg, so indexes past the user montages reach the
// built-in ones.
MontageType* MontageList::GetUserMontage(unsigned long long n) {
  return n < m_montages.size() ? m_montages[n].get() : nullptr;
}

MontageType* MontageList::GetAcqMontage() {
  return m_nAcqMtg >= 0 ? GetUserMontage(static_cast<unsigned long long>(m_nAcqMtg)) : nullptr;
}

// k counts from 1 at the last montage: with 5 montages, k = 3 gives index 2.
MontageType* MontageList::FromEnd(unsigned long long k) {
  return k >= 1 && k <= m_montages.size() ? m_montages[m_montages.size() - k].get() : nullptr;
}

// These three rely on the reference, CAR and uni montages being appended last, in that order.
// Appending another built-in afterwards would shift all three.
MontageType* MontageList::GetUniMtg() { return FromEnd(1); }
MontageType* MontageList::GetCARMtg() { return FromEnd(2); }
MontageType* MontageList::GetRefMtg() { return FromEnd(3); }

int MontageList::AppendUserMontage(MontageType const& montage) {
  // Inserting at the boundary keeps user montages in front: with 2 user and 3 built-in ones the
  // new montage gets index 2, and distances from the end stay the same.
  const size_t pos = std::min(static_cast<size_t>(m_nUserMtg), m_montages.size());
  m_montages.insert(m_montages.begin() + static_cast<long>(pos), std::make_unique<MontageType>(montage));
  ++m_nUserMtg;
  return 0;
}

int MontageList::AppendBuiltInMontage(MontageType const& montage) {
  m_montages.push_back(std::make_unique<MontageType>(montage));
  return 0;
}

int MontageList::AppendBuiltInMontage(MontageType&& montage) {
  m_montages.push_back(std::make_unique<MontageType>(std::move(montage)));
  return 0;
}

// Finds the first user montage equal by value, so the argument may be a copy. If it points to the
// stored montage itself, it dangles after success. Built-in montages are not searched and give
// -10.
int MontageList::DeleteUserMontage(MontageType* montage) {
  if (!montage || m_montages.empty()) return -10;
  const size_t users = std::min(static_cast<size_t>(m_nUserMtg), m_montages.size());
  for (size_t i = 0; i < users; ++i) {
    if (*m_montages[i] == *montage) {
      Slots removed;
      // Moving the montage out before the erase keeps it alive until the callback has run.
      removed.push_back(std::move(m_montages[i]));
      m_montages.erase(m_montages.begin() + static_cast<long>(i));
      --m_nUserMtg;
      NotifyRemoved(removed);
      return 0;
    }
  }
  return -10;
}

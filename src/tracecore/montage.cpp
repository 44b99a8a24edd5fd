/*
 * Keeps montages by value in one vector with the user's montages in front and the built-in ones
 * behind, and a count marks the border between them. Insertion and deletion of user montages work
 * at or before that border and move it, while built-in montages are found by their distance from
 * the end. A montage in turn holds its channels by value, and its queries scan them in order.
 * Sensors are only pointed to, so they must outlive the montages.
 */
#include "tracecore/montage.h"

#include <algorithm>

#include "tracecore/sensors.h"

// ---------------------------------------------------------------------------
// MontageType

void MontageType::Init() {
  m_name.clear();
  m_comment.clear();
  m_channels.clear();
  m_avgSensors.clear();
}

ChnType* MontageType::GetChn(unsigned int n) { return n < m_channels.size() ? &m_channels[n] : nullptr; }

ChnType const* MontageType::GetChn(unsigned int n) const {
  return n < m_channels.size() ? &m_channels[n] : nullptr;
}

// Appends without clearing, so the result also counts what the list held before: 2 old entries and
// 3 matches give 5. The pointers go stale once this montage's channels change.
unsigned long long MontageType::GetChnListOfType(std::list<ChnType const*>& list, int type) const {
  for (ChnType const& c : m_channels) {
    const bool match = type == tracecore::TypeCode::Mappable
                           ? (c.GetType() & tracecore::TypeCode::Mappable) != 0
                           : c.GetType() == type;
    if (match) list.push_back(&c);
  }
  return list.size();
}

void MontageType::AppendChannel(ChnType& channel) { m_channels.push_back(ChnType(channel)); }

void MontageType::RemoveChannel(ChnType& channel) {
  auto it = std::find(m_channels.begin(), m_channels.end(), channel);
  if (it != m_channels.end()) m_channels.erase(it);
}

// Channel order counts, and averaged sensors compare by address, so equal-looking sensors of two
// traces differ.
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

// Tests each reference on its own, so unlike IsMappable it does not require one shared sensor.
bool MontageType::IsUnipolar() const {
  if (m_channels.empty()) return false;
  for (ChnType const& c : m_channels)
    if (!c.GetSensorNeg() || !IsReference(*c.GetSensorNeg())) return false;
  return true;
}

// ---------------------------------------------------------------------------
// MontageList

MontageList::MontageList() : m_mfUpdated("m_mfUpdated"), m_mfSelected("m_mfSelected") {}

void MontageList::clear() {
  m_montages.clear();
  m_nUserMtg = 0;
  m_nAcqMtg = 0;
}

MontageType* MontageList::GetUserMontage(unsigned long long n) {
  return n < m_montages.size() ? &m_montages[n] : nullptr;
}

MontageType* MontageList::GetAcqMontage() {
  // A negative index must be caught before the cast, which would turn it into a huge number.
  return m_nAcqMtg >= 0 ? GetUserMontage(static_cast<unsigned long long>(m_nAcqMtg)) : nullptr;
}

// k counts from 1: with 6 montages, k = 3 gives index 3. Zero would pass the test and index past
// the end.
MontageType* MontageList::FromEnd(unsigned long long k) {
  return k <= m_montages.size() ? &m_montages[m_montages.size() - k] : nullptr;
}

MontageType* MontageList::GetUniMtg() { return FromEnd(1); }
MontageType* MontageList::GetCARMtg() { return FromEnd(2); }
// Relies on the last three built-in montages having been appended in the order Ref, CAR, Unipolar.
MontageType* MontageList::GetRefMtg() { return FromEnd(3); }

int MontageList::AppendUserMontage(MontageType const& montage) {
  const size_t pos = std::min(static_cast<size_t>(m_nUserMtg), m_montages.size());
  // With 2 user and 4 built-in montages the copy lands at index 2, and the built-in ones move up
  // by one.
  m_montages.insert(m_montages.begin() + static_cast<long>(pos), montage);
  ++m_nUserMtg;
  return 0;
}

int MontageList::AppendBuiltInMontage(MontageType const& montage) {
  m_montages.push_back(montage);
  return 0;
}

int MontageList::DeleteUserMontage(MontageType* montage) {
  if (!montage || m_montages.empty()) return -10;
  const size_t users = std::min(static_cast<size_t>(m_nUserMtg), m_montages.size());
  for (size_t i = 0; i < users; ++i) {
    // Matches by value, so the argument may be a copy from outside the list; of duplicates only
    // the first goes.
    if (m_montages[i] == *montage) {
      m_montages.erase(m_montages.begin() + static_cast<long>(i));
      --m_nUserMtg;
      return 0;
    }
  }
  return -10;
}

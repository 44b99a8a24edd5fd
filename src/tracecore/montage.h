#pragma once
// Montages (a named, ordered set of channels shown together, with the sensors
// that are averaged into the average reference and the global field power while
// the montage is current) and the montage list of a recording: the user's
// montages first, then the built-in ones "ALL-MAP", "Ref", "CAR", "Unipolar".
//
// Montages are values: pointers into a list or a montage stay valid only until
// the next insertion or deletion.

#include <list>
#include <set>
#include <string>
#include <vector>

#include "tracecore/channels.h"
#include "tracecore/flags.h"

class SensorType;

class MontageType {
 public:
  using ChnIterator = std::vector<ChnType>::iterator;
  using ConstChnIterator = std::vector<ChnType>::const_iterator;
  // Ordered, without duplicates; the sensors are the trace's.
  using SensorSet = std::set<SensorType const*>;

  MontageType() = default;
  explicit MontageType(char const* name) : m_name(name ? name : "") {}
  MontageType(MontageType const&) = default;
  MontageType& operator=(MontageType const&) = default;
  void Copy(MontageType const& other) { *this = other; }
  // Empties name, comment, channels and averaged sensors.
  void Init();

  std::string const& GetName() const { return m_name; }
  void SetName(char const* name) { m_name = name ? name : ""; }
  std::string const& GetComment() const { return m_comment; }
  void SetComment(char const* comment) { m_comment = comment ? comment : ""; }

  unsigned long long GetNumTraces() const { return m_channels.size(); }
  // Null for n not below the number of channels.
  ChnType* GetChn(unsigned int n);
  ChnType const* GetChn(unsigned int n) const;
  ChnIterator BeginChn() { return m_channels.begin(); }
  ChnIterator EndChn() { return m_channels.end(); }
  ConstChnIterator BeginChn() const { return m_channels.begin(); }
  ConstChnIterator EndChn() const { return m_channels.end(); }

  // Appends every channel of that type code (0x20000: of every brain-signal
  // type); the list's size afterwards.
  unsigned long long GetChnListOfType(std::list<ChnType const*>& list, int type) const;
  // A copy as a plain ChnType (a driver's derived channel is sliced).
  void AppendChannel(ChnType& channel);
  // The first equal channel; nothing when none is equal.
  void RemoveChannel(ChnType& channel);

  bool operator==(MontageType const& other) const;
  bool operator!=(MontageType const& other) const { return !(*this == other); }

  std::set<int> GetChnTypeSet() const;
  // The types of every active and reference sensor.
  std::set<int> GetUsedSensorTypeSet() const;
  // All channels against one and the same reference sensor.
  bool IsMappable() const;
  // Some mappable channel has an active sensor with 2-D coordinates.
  bool IsMappable2D() const;
  // Channels, each against the reference placeholder.
  bool IsUnipolar() const;

  // The sensors averaged into the average reference and global field power.
  SensorSet const& GetAvgSensors() const { return m_avgSensors; }
  void SetAvgSensors(SensorSet const& sensors) { m_avgSensors = sensors; }
  void AddAvgSensor(SensorType const* sensor) {
    if (sensor) m_avgSensors.insert(sensor);
  }
  void ClearAvgSensors() { m_avgSensors.clear(); }

 private:
  std::string m_name;
  std::string m_comment;
  std::vector<ChnType> m_channels;
  SensorSet m_avgSensors;
};

class MontageList {
 public:
  using iterator = std::vector<MontageType>::iterator;
  using const_iterator = std::vector<MontageType>::const_iterator;

  MontageList();
  MontageList(MontageList const&) = default;
  MontageList& operator=(MontageList const&) = default;

  // Removes every montage; both counts become 0.
  void clear();
  unsigned long long size() const { return m_montages.size(); }
  unsigned long long GetTotalMontageCount() const { return m_montages.size(); }
  long long GetUserMontageCount() const { return m_nUserMtg; }

  // Montage n of the whole list; null out of range.
  MontageType* GetUserMontage(unsigned long long n);
  MontageType* GetAcqMontage();
  // The last, second to last and third to last montage; null when the list is
  // too short.
  MontageType* GetUniMtg();
  MontageType* GetCARMtg();
  MontageType* GetRefMtg();

  // A copy after the user montages (before the built-in ones); 0.
  int AppendUserMontage(MontageType const& montage);
  // A built-in montage at the end of the list; 0.
  int AppendBuiltInMontage(MontageType const& montage);
  // Removes the first user montage equal to the given one: 0, or -10 when the
  // list holds none (built-in montages are not removed).
  int DeleteUserMontage(MontageType* montage);

  int GetAcqMontageIndex() const { return m_nAcqMtg; }
  void SetAcqMontageIndex(int index) { m_nAcqMtg = index; }

  iterator begin() { return m_montages.begin(); }
  iterator end() { return m_montages.end(); }
  const_iterator begin() const { return m_montages.begin(); }
  const_iterator end() const { return m_montages.end(); }

  // Raised by the code that edits the list and by the code that selects a montage.
  ManagedFlag m_mfUpdated;
  ManagedFlag m_mfSelected;

 private:
  MontageType* FromEnd(unsigned long long k);

  int m_nAcqMtg = 0;
  int m_nUserMtg = 0;
  std::vector<MontageType> m_montages;
};

#pragma once
// Montages (a named, ordered set of channels shown together, with the sensors
// that are averaged into the average reference and the global field power while
// the montage is current) and the montage list of a recording: the user's
// montages first, then the built-in ones "ALL-MAP", "Ref", "CAR", "Unipolar".
//
// A montage keeps its address in the list from its insertion to its removal, so
// the trace information may point at its current montage while the user adds
// and deletes others; a montage's channels are values that move when channels
// are added or removed.

#include <cstddef>
#include <functional>
#include <iterator>
#include <list>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "tracecore/recording/channels.h"
#include "tracecore/recording/flags.h"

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
  MontageType(MontageType&&) noexcept = default;
  MontageType& operator=(MontageType&&) noexcept = default;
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
  void AppendChannel(ChnType&& channel);
  void ReserveChannels(size_t count) { m_channels.reserve(count); }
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
  using Slots = std::vector<std::unique_ptr<MontageType>>;

  // Walks the montages themselves rather than their slots.
  template <class Slot, class Value>
  class Iter {
   public:
    using iterator_category = std::bidirectional_iterator_tag;
    using value_type = MontageType;
    using difference_type = std::ptrdiff_t;
    using pointer = Value*;
    using reference = Value&;

    Iter() = default;
    explicit Iter(Slot slot) : m_slot(slot) {}
    reference operator*() const { return **m_slot; }
    pointer operator->() const { return m_slot->get(); }
    Iter& operator++() {
      ++m_slot;
      return *this;
    }
    Iter operator++(int) { return Iter(m_slot++); }
    Iter& operator--() {
      --m_slot;
      return *this;
    }
    Iter operator--(int) { return Iter(m_slot--); }
    bool operator==(Iter const& other) const { return m_slot == other.m_slot; }

   private:
    Slot m_slot{};
  };

 public:
  using iterator = Iter<Slots::iterator, MontageType>;
  using const_iterator = Iter<Slots::const_iterator, MontageType const>;
  // Told of every montage that leaves the list, while it still exists and is no
  // longer in the list: the owner moves anything that points at it elsewhere.
  using RemovalListener = std::function<void(MontageType const& removed)>;

  MontageList();
  // Copies of the montages; the copy has no removal listener.
  MontageList(MontageList const& other);
  // Copies of the other's montages replace this list's, whose removal listener
  // is told of each montage it loses.
  MontageList& operator=(MontageList const& other);

  // Removes every montage (the removal listener is told); both counts become 0.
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
  int AppendBuiltInMontage(MontageType&& montage);
  // Removes the first user montage equal to the given one: 0, or -10 when the
  // list holds none (built-in montages are not removed). The other montages
  // keep their addresses; the removal listener is told.
  int DeleteUserMontage(MontageType* montage);

  int GetAcqMontageIndex() const { return m_nAcqMtg; }
  void SetAcqMontageIndex(int index) { m_nAcqMtg = index; }

  void SetRemovalListener(RemovalListener listener) { m_onRemoval = std::move(listener); }

  iterator begin() { return iterator(m_montages.begin()); }
  iterator end() { return iterator(m_montages.end()); }
  const_iterator begin() const { return const_iterator(m_montages.begin()); }
  const_iterator end() const { return const_iterator(m_montages.end()); }

  // Raised by the code that edits the list and by the code that selects a montage.
  ManagedFlag m_mfUpdated;
  ManagedFlag m_mfSelected;

 private:
  MontageType* FromEnd(unsigned long long k);
  static Slots CopySlots(Slots const& slots);
  // Tells the listener of each montage of the slots, which have left the list.
  void NotifyRemoved(Slots const& removed) const;

  int m_nAcqMtg = 0;
  int m_nUserMtg = 0;
  Slots m_montages;
  RemovalListener m_onRemoval;
};

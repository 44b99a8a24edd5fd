#pragma once
// One trial (epoch) of an average, and the record of the data chosen for a
// viewer.
//
// A trial keeps the trigger that started it, the stretch of the recording it
// covers, the event type of the trigger and the marks that exclude it from
// averaging. Trials of an average are ordered by the begins of their
// intervals.

#include <memory>
#include <string>

#include "syscore/filepath.h"
#include "tracecore/events/eventtypes.h"
#include "tracecore/recording/intervals.h"
#include "tracecore/recording/xtime.h"

class TrialInfo {
 public:
  // A copy of the interval, a clone of the trigger (none for null), the type
  // (not owned), discard mask 0.
  TrialInfo(XTime const* trigger, XEventType const* type, XTimeInterval const& interval);
  // The copy gets its own clone of the trigger.
  TrialInfo(TrialInfo const& other);
  TrialInfo& operator=(TrialInfo const& other);
  ~TrialInfo();

  // Moves the trigger and both ends of the interval by that many samples at
  // the rate.
  void Shift(int samples, unsigned int rate);

  int GetDiscard() const { return m_discard; }
  // The mask becomes (on ? mask | bits : mask & ~bits) limited to the three
  // bits 1, 2 and 4; true when it changed.
  bool SetDiscard(int bits, bool on);
  // Stores the mask as given; true when it changed.
  bool SetDiscard(int mask);

  // The owned trigger time; null for a trial made without one.
  XTime const* GetTrigger() const { return m_trigger.get(); }
  XTimeInterval const& GetInterval() const { return m_interval; }
  XTimeInterval& GetInterval() { return m_interval; }
  XEventType const* GetType() const { return m_type; }

 private:
  std::unique_ptr<XTime> m_trigger;
  XTimeInterval m_interval;
  XEventType const* m_type;  // the recording's
  int m_discard = 0;
};

// One trial before another: its interval begins earlier.
bool operator<(TrialInfo const& a, TrialInfo const& b);

namespace tracecore {
// The order of trials by the begins of their intervals, for sorting lists of
// trial pointers (a trial without a begin sorts first).
struct TrialBeginLess {
  bool operator()(TrialInfo const* a, TrialInfo const* b) const;
};
}  // namespace tracecore

class DataRecord {
 public:
  DataRecord() = default;
  DataRecord(DataRecord const& other) = default;
  DataRecord& operator=(DataRecord const& other);
  ~DataRecord() = default;

  void Assign(DataRecord const& other) { *this = other; }
  // As a new record: every text and the path empty.
  void Clear();

  // The full path of the file.
  char const* GetFileName() const { return m_filePath.GetFullPath(); }
  FilePath const& GetFilePath() const { return m_filePath; }
  void SetFilePath(FilePath const& path) { m_filePath = path; }

  char const* GetDataType() const { return m_dataType.c_str(); }
  void SetDataType(char const* text) { m_dataType = text ? text : ""; }
  char const* GetRecordDate() const { return m_recordDate.c_str(); }
  void SetRecordDate(char const* text) { m_recordDate = text ? text : ""; }
  char const* GetViewerName() const { return m_viewerName.c_str(); }
  void SetViewerName(char const* text) { m_viewerName = text ? text : ""; }
  char const* GetDriverName() const { return m_driverName.c_str(); }
  void SetDriverName(char const* text) { m_driverName = text ? text : ""; }

 private:
  std::string m_dataType;
  std::string m_recordDate;
  std::string m_viewerName;
  std::string m_driverName;
  FilePath m_filePath;
};

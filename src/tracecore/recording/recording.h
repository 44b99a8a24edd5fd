#pragma once
// The abstract recording object: one open recording file (or file set) with
// its sensors, sample memory, events, processors and side documents. Every
// format driver derives from it (through EEGFileInfoType) and overrides the
// hooks its format needs; the template operations fix the order in which a
// recording is opened, loaded, saved and closed.
//
// Calling order: construct (the driver's entry point), SetMainFileName,
// CreateObjects, FillMoreInfo, then FileOpen; any number of loads, event edits,
// SaveChanges and FileSave; then FileClose and destruction by the driver that
// made the object. Closing twice does no harm.
//
// Ownership: the recording owns its trace information, events manager, objects
// builder and side-document helper (unless the recording is its own helper).
// SetTIT and SetEvMgr replace the pointer without deleting: the recording
// deletes whatever it holds when it is destroyed, so a caller that lends one
// takes it back with a null pointer first. The ones the recording made itself
// are kept while a lent one replaces them, and can be set back.
//
// Sample positions count stored samples at the memory rate of the trace
// information unless said otherwise. All calls come from one thread.

#include <list>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <valarray>
#include <vector>

#include "tracecore/events/eventtypes.h"
#include "tracecore/recording/bids.h"
#include "tracecore/recording/decimation.h"
#include "tracecore/recording/filecaps.h"
#include "tracecore/recording/intervals.h"
#include "tracecore/recording/tracecursor.h"
#include "tracecore/recording/xtime.h"

class Attributes;
class Command;
class EventsManager;
class GenericGUI;
class GenericPlatform;
class GenericWindow;
class ObjectsBuilder;
class ProcEditorBase;
class SensorType;
class SpatialFilter;
class TraceInfoType;
class UserType;
class XSingleEvent;
class ZizoderezHelper;

// A driver's extra information about a file; the base holds nothing.
class MoreFileInfo {
 public:
  MoreFileInfo() = default;
  MoreFileInfo(MoreFileInfo const&) {}
  MoreFileInfo& operator=(MoreFileInfo const&) { return *this; }
  virtual ~MoreFileInfo();
  // A new copy owned by the caller (a driver's class returns a copy of itself).
  virtual MoreFileInfo* Clone() const;
};

class FileInfo {
 public:
  // File modes.
  static constexpr int kModeRead = 0;       // opened for reading only
  static constexpr int kModeWrite = 1;      // changes may be written back
  static constexpr int kModeTolerant = 10;  // an open whose DoOpen fails stays open

  // Open failures of DoOpen, after the file was closed.
  static constexpr int kErrSensorTypes = -100;
  static constexpr int kErrSensors = -200;
  static constexpr int kErrVirtualSensors = -300;
  static constexpr int kErrEvents = -600;

  // Every pointer null, texts and maps empty, flags, mode and rate 0.
  FileInfo();
  // Recordings are never copied (a copy would share the owned objects).
  FileInfo(FileInfo const&) = delete;
  FileInfo& operator=(FileInfo const&) = delete;
  virtual ~FileInfo();

  // Builder (CreateObjectsBuilder), trace information (reset), events manager
  // (emptied) and helper, each made anew. 0.
  virtual int CreateObjects();
  virtual ZizoderezHelper* GetHelper();
  virtual ZizoderezHelper const* GetHelper() const;
  // The base makes none: null.
  virtual MoreFileInfo* CreateMoreInfo();
  virtual MoreFileInfo* GetMoreInfo();
  // The base releases nothing: -100 (not supported).
  virtual int DeleteMoreInfo(MoreFileInfo** info);
  virtual int FillMoreInfo(UserType* user, GenericWindow const* window, int mode);
  virtual TraceInfoType* GetTIT();
  virtual TraceInfoType const* GetTIT() const;
  // Replaces the pointer (see Ownership above). 0.
  virtual int SetTIT(TraceInfoType* trace);
  virtual EventsManager* GetEvMgr();
  virtual EventsManager const* GetEvMgr() const;
  virtual int SetEvMgr(EventsManager* events);
  virtual int GetFileMode() const { return m_nFileMode; }
  virtual void SetFileMode(int mode) { m_nFileMode = mode; }
  // The base can do nothing: false.
  virtual bool IsFileCapableOf(Vx::File::Caps caps) const;
  virtual bool CanDecorate() const { return true; }
  virtual bool HasDecoration() const { return false; }

  // SetMainFileName, then BeforeOpen, DoOpen and AfterOpen. A failure closes
  // the file and is returned; in the tolerant mode a failing DoOpen still runs
  // AfterOpen and leaves the file open, and AfterOpen's code is returned as it is.
  virtual int FileOpen(char const* name, int mode);
  // BeforeClose + DoClose + AfterClose, all three called.
  virtual int FileClose();
  // The header of a new file through this object: SetMainFileName, mode 1,
  // WriteHeader.
  virtual int FileSave(char const* name, std::list<SensorType const*>& sensors, GenericPlatform* platform);
  // BeforeLoadData, DoLoadData, AfterLoadData over the cursor's range: 0, or
  // BeforeLoadData's code, or the sum of the other two.
  virtual int LoadData();
  // BeforeSaveData + DoSaveData + AfterSaveData, all three called.
  virtual int SaveData();
  virtual int AppendData(FileInfo const* source, std::list<SensorType const*>& sensors,
                         Signal::Decimation::Mode mode);
  // One sensor's samples over an interval (both ends' stored samples
  // included), loaded one second at a time; the command steps once per block.
  // Samples past the recording's end stay 0. 0, or the code of the first load
  // that failed (the samples read before it stay in the output).
  virtual int LoadSensor(SensorType const* sensor, std::valarray<float>& out, XTimeInterval const& interval,
                         int unused, Command* command);
  virtual int LoadSpatialFilters(std::map<std::string, ProcEditorBase*>& editors,
                                 GenericPlatform const* platform);
  // Gives the filter its editor and appends it to the trace's chain (which
  // owns it from then on). 0; -20 without trace information or filter.
  virtual int AppendSpatialFilter(SpatialFilter* filter, ProcEditorBase* editor);
  // Takes every occurrence of the filter out of the chain; the caller owns it
  // again. -20 for null, else 0.
  virtual int TODO_TEST_RemoveSpatialFilter(SpatialFilter* filter);
  // The spatial filters of the chain in order; with a name, only those of that
  // name (any case).
  virtual std::vector<SpatialFilter*> TODO_TEST_GetSpatialFilters(char const* name) const;
  virtual bool HasSpatialFilter(char const* name) const;
  virtual int LoadFilters();
  virtual int SaveFilters() const;
  virtual int LoadSensors();
  virtual int SaveSensors(std::list<SensorType const*> const& sensors) const;

  // Side files of the BIDS convention and the IEEE R2731 document (bids.h).
  // Each Has... tests the file system afresh.
  virtual bool HasBIDSSensorInfo() const;
  virtual bool HasBIDSEvents() const;
  virtual bool HasBIDSElectCoords() const;
  // The channels table's units onto the sensors of those names.
  virtual int LoadBIDSSensorInfo();
  // The events table's rows as events (see tracecore::ReadBIDSEvents).
  virtual int LoadBIDSEvents();
  // The electrodes table is opened but its coordinates are not applied.
  virtual int LoadBIDSElectCoords();
  virtual bool HasR2731Info() const;
  virtual int LoadR2731Info();

  // The base cannot: -10.
  virtual int LoadLength();
  // In mode 1 DoSaveChanges; otherwise -1 without asking.
  virtual int SaveChanges(GenericGUI const* gui, GenericWindow const* window);
  // Each driver builds the recording's start time and sets the trace's
  // recording interval.
  virtual void CreateRecordingTime() = 0;
  // A type made by the builder and added to the events manager; null without
  // builder or events manager.
  virtual XEventType* CreateNewEventType(char const* name, Event::Class::enClass cls,
                                         Event::BuildMode::enMode mode, char const* comment);
  virtual ObjectsBuilder* GetObjBuilder() const;
  // New times and intervals owned by the caller, at stored samples of the
  // memory rate (null without trace information or recording start).
  virtual XTime* CreateTime(unsigned long long sample) const;
  virtual XTime* CreateTime(XTime& time, int samples) const;
  virtual XTimeInterval* CreateTimeInterval(unsigned long long begin, unsigned long long length) const;
  virtual XTimeInterval* CreateTimeInterval(XTime const& begin, unsigned long long length) const;
  // The recording's rate, a rate met; with memToo the trace's memory rate too.
  virtual void SetSR(unsigned int rate, bool memToo);
  // True when exactly one acquisition rate was met.
  virtual bool IsMultiRate() const;
  virtual bool IsFloatingPointSamplingRate() const { return false; }
  virtual std::list<std::string> GetFileNames() const;
  virtual std::string GetMainFileName() const { return m_sMainFileName; }
  virtual std::string GetFileRecordDate() const { return m_sRecDate; }
  virtual std::string GetFileRecordTime() const { return m_sRecTime; }
  virtual void SetFileRecordDate(std::string const& date) { m_sRecDate = date; }
  virtual void SetFileRecordTime(std::string const& time) { m_sRecTime = time; }
  // The main file name, and the side document's name: the same with ".xml".
  virtual void SetMainFileName(std::string const& name);
  // Sample streaming of the native format; the base does nothing: 0.
  virtual int WriteSample(double value);
  virtual int WriteSample(int value);
  // WriteSample for each element; the last call's result (0 for none).
  virtual int WriteSamples(std::vector<double> const& values);
  virtual int WriteSamples(std::vector<int> const& values);
  virtual int ReadSample(double& value);
  virtual int ReadSample(int& value);
  virtual int ReadSamples(std::vector<double>& values);
  virtual int ReadSamples(std::vector<int>& values);
  // A plain ObjectsBuilder, kept by the recording.
  virtual void CreateObjectsBuilder();
  virtual int AllocMemory(unsigned long long samples);
  // The trace information's reset (cursor counters).
  virtual void FreeMemory();
  // "RF" (-1), "TM" (-2), "AR" (-3) and "GFP" (-5), each only when missing. 0.
  virtual int CreateVirtualSensors();

  // Hooks of the templates.
  virtual int BeforeOpen(char const* name);
  // Sensor types, sensors, virtual sensors, rates, recording time, events.
  virtual int DoOpen(char const* name);
  // The BIDS events and the R2731 information when present (results ignored). 0.
  virtual int AfterOpen();
  // Widens the cursor by the samples the processors spoil at either end: 0; -10
  // for a begin beyond the recording, -20 for an empty cursor, -30 without
  // memory rate.
  virtual int BeforeLoadData();
  // Runs the chain, then takes the widening off again.
  virtual int AfterLoadData();
  // The driver reads the cursor's range of every sensor into memory.
  virtual int DoLoadData();
  virtual int BeforeClose();
  // Ends the processors, removes the events, frees the memory. 0.
  virtual int DoClose();
  virtual int AfterClose();
  virtual int BeforeSaveData();
  virtual int DoSaveData();
  virtual int AfterSaveData();
  // Saves changed events and processors after asking (without a GUI the events
  // are saved without asking); the last save's code, 0 when none ran.
  virtual int DoSaveChanges(GenericGUI const* gui, GenericWindow const* window);
  virtual int WriteHeader(char const* sideDocName, char const* mainFileName,
                          std::list<SensorType const*>& sensors, GenericPlatform* platform);
  virtual int LoadEvents();
  virtual int SaveEvents() const;
  virtual int LoadProcessors();
  virtual int SaveProcessors();

  // Ordinary operations.

  // Stores the pointer (the previous one is not released). 0.
  int SetMoreInfo(MoreFileInfo* info);
  TraceCursorType const* GetCursor() const;
  // Copies the cursor into the trace information and, with reload, loads
  // (its result is not passed on). False without trace information.
  bool SetCursor(TraceCursorType const& cursor, bool reload);
  unsigned int GetSR() const { return m_nSR; }
  int LoadAllData();
  bool AreAllDataLoaded() const { return m_bAllDataLoaded != 0; }
  int LoadDataFromRange(XTimeInterval const& interval);
  // A count of 0 keeps the cursor's length.
  int LoadDataFromTime(XTime const* time, unsigned long long count);
  unsigned int GetSample(XTime const* time) const;
  unsigned int GetNumSamples() const;
  // arMode 1 counts from the recording start, 0 gives the time of day.
  std::string GetTimeStrFromSmpl(unsigned long long sample, XTime::DTMode dtMode, int arMode) const;
  // The first type of the class with exactly that label (case counts); the
  // comment plays no part. Null when none.
  XEventType* FindEventType(char const* name, Event::Class::enClass cls, char const* comment);
  XEventType* FindOrCreateEventType(char const* name, Event::Class::enClass cls,
                                    Event::BuildMode::enMode mode, char const* comment);
  // A new event over a copy of the interval, owned by the caller and added to
  // no manager.
  XSingleEvent* CreateNewSingleEvent(XEventType const* type, XTimeInterval const& interval,
                                     Attributes* attributes);
  std::map<std::string, std::vector<double>> GetFiducialPoints() const { return m_mapFiducials; }
  int SetFiducialPoints(std::map<std::string, std::vector<double>> const& points);

  // The BIDS table beside the recording: the main file name's entities up to
  // its last underscore, then suffix and extension (sub-01_task-rest_eeg gives
  // sub-01_task-rest_channels.tsv). A name without underscore keeps its whole
  // name before an underscore (rec gives rec_channels.tsv). Empty without a
  // main file name.
  std::string& GetBIDSFileName(std::string& out, char const* suffix, char const* ext) const;
  // The main file name with the suffix appended and the extension replaced
  // (rec.qex gives rec_IEEE-R2731.xml).
  std::string& GetR2731FileName(std::string& out, char const* suffix, char const* ext) const;
  // What the last LoadBIDSEvents and LoadBIDSSensorInfo made of their tables.
  tracecore::BIDSReadReport const& GetBIDSEventsReport() const { return m_bidsEvents; }
  tracecore::BIDSReadReport const& GetBIDSSensorInfoReport() const { return m_bidsSensorInfo; }

 protected:
  // The samples the processors spoil at either end of the current load.
  unsigned long long GetInvalidPre() const { return m_nInvalidPre; }
  unsigned long long GetInvalidPost() const { return m_nInvalidPost; }
  // The recording's own trace information and events manager, whichever a
  // caller lent in their place.
  TraceInfoType* TIT() const { return m_pTIT.get(); }
  EventsManager* EvMgr() const { return m_pEvMgr.get(); }
  // The builder that CreateObjectsBuilder makes; the recording owns it.
  void SetObjBuilder(ObjectsBuilder* builder);

  void* m_pReserved = nullptr;  // left to the drivers

 private:
  std::unique_ptr<TraceInfoType> m_pTIT;
  std::unique_ptr<EventsManager> m_pEvMgr;
  std::unique_ptr<ObjectsBuilder> m_pObjBuilder;
  ZizoderezHelper* m_pHelper = nullptr;
  std::unique_ptr<ZizoderezHelper> m_pOwnHelper;
  // The ones this recording made, kept aside while a caller's replace them.
  TraceInfoType* m_pMadeTIT = nullptr;
  EventsManager* m_pMadeEvMgr = nullptr;
  std::unique_ptr<TraceInfoType> m_pSpareTIT;
  std::unique_ptr<EventsManager> m_pSpareEvMgr;

  std::string m_sSideDocName;
  std::string m_sMainFileName;
  std::string m_sRecDate;
  std::string m_sRecTime;
  std::map<std::string, std::vector<double>> m_mapFiducials;
  std::set<unsigned int> m_setAcqSR;
  MoreFileInfo* m_pMoreInfo = nullptr;  // not owned
  int m_bAllDataLoaded = 0;
  int m_nFileMode = 0;
  unsigned int m_nSR = 0;
  unsigned long long m_nInvalidPre = 0;
  unsigned long long m_nInvalidPost = 0;
  tracecore::BIDSReadReport m_bidsEvents;
  tracecore::BIDSReadReport m_bidsSensorInfo;
};

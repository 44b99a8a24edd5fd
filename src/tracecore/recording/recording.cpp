#include "tracecore/recording/recording.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "syscore/filepath.h"
#include "syscore/platformobject.h"
#include "syscore/warnbox.h"
#include "syscore/window.h"
#include "tracecore/events/eventsmanager.h"
#include "tracecore/recording/builders.h"
#include "tracecore/recording/nocase.h"
#include "tracecore/recording/openfailure.h"
#include "tracecore/recording/progresscmd.h"
#include "tracecore/recording/traceinfo.h"
#include "tracecore/recording/xmlside.h"
#include "tracecore/sensors.h"
#include "tracecore/spatialfilters/spatialfilter.h"

namespace {

// The trace owns its sensors and lets the recording change their samples; its
// lists hand them out as const.
SensorType* Mutable(SensorType const* sensor) { return const_cast<SensorType*>(sensor); }

}  // namespace

// ---------------------------------------------------------------------------
// MoreFileInfo

MoreFileInfo::~MoreFileInfo() = default;

MoreFileInfo* MoreFileInfo::Clone() const { return new MoreFileInfo(*this); }

// ---------------------------------------------------------------------------
// Construction, owned objects

FileInfo::FileInfo() = default;

FileInfo::~FileInfo() {
  tracecore::ForgetOpenFailure(this);
  m_pTIT.reset();
  m_pSpareTIT.reset();
  m_pEvMgr.reset();
  m_pSpareEvMgr.reset();
  m_pObjBuilder.reset();
  m_pOwnHelper.reset();
  m_pHelper = nullptr;
  // At this point of destruction this is the base operation, which releases
  // nothing: a driver that made extra information releases it itself.
  FileInfo::DeleteMoreInfo(&m_pMoreInfo);
}

int FileInfo::CreateObjects() {
  CreateObjectsBuilder();
  if (!m_pObjBuilder) return 0;

  m_pSpareTIT.reset();
  m_pTIT.reset(m_pObjBuilder->CreateTraceInfo());
  m_pMadeTIT = m_pTIT.get();
  if (m_pTIT) m_pTIT->Reset();

  m_pSpareEvMgr.reset();
  m_pEvMgr.reset(m_pObjBuilder->CreateRecInfo());
  m_pMadeEvMgr = m_pEvMgr.get();
  if (m_pEvMgr) {
    m_pEvMgr->Init();
    // Emptying a new manager is no change of the user's: a freshly read
    // recording has no history, so closing it asks nothing.
    m_pEvMgr->m_mfEvents.ResetHistory();
  }

  m_pOwnHelper.reset();
  if (auto* self = dynamic_cast<ZizoderezHelper*>(this)) {
    m_pHelper = self;
  } else {
    m_pOwnHelper.reset(m_pObjBuilder->CreateFileHelper(this));
    m_pHelper = m_pOwnHelper.get();
  }
  return 0;
}

void FileInfo::CreateObjectsBuilder() { SetObjBuilder(new ObjectsBuilder()); }

void FileInfo::SetObjBuilder(ObjectsBuilder* builder) { m_pObjBuilder.reset(builder); }

ObjectsBuilder* FileInfo::GetObjBuilder() const { return m_pObjBuilder.get(); }

ZizoderezHelper* FileInfo::GetHelper() { return m_pHelper; }

ZizoderezHelper const* FileInfo::GetHelper() const { return m_pHelper; }

MoreFileInfo* FileInfo::CreateMoreInfo() { return nullptr; }

MoreFileInfo* FileInfo::GetMoreInfo() { return m_pMoreInfo; }

int FileInfo::DeleteMoreInfo(MoreFileInfo**) { return -100; }

int FileInfo::FillMoreInfo(UserType*, GenericWindow const*, int) { return 0; }

int FileInfo::SetMoreInfo(MoreFileInfo* info) {
  m_pMoreInfo = info;
  return 0;
}

TraceInfoType* FileInfo::GetTIT() { return m_pTIT.get(); }

TraceInfoType const* FileInfo::GetTIT() const { return m_pTIT.get(); }

EventsManager* FileInfo::GetEvMgr() { return m_pEvMgr.get(); }

EventsManager const* FileInfo::GetEvMgr() const { return m_pEvMgr.get(); }

namespace {

// Replaces the held object without deleting it. The one the recording made
// itself is kept aside rather than lost, and taken back when it is set again.
template <class T>
void Replace(std::unique_ptr<T>& held, std::unique_ptr<T>& spare, T* made, T* next) {
  if (next == held.get()) return;
  T* previous = held.release();
  if (previous && previous == made) spare.reset(previous);
  if (next && next == spare.get())
    held = std::move(spare);
  else
    held.reset(next);
}

}  // namespace

int FileInfo::SetTIT(TraceInfoType* trace) {
  Replace(m_pTIT, m_pSpareTIT, m_pMadeTIT, trace);
  return 0;
}

int FileInfo::SetEvMgr(EventsManager* events) {
  Replace(m_pEvMgr, m_pSpareEvMgr, m_pMadeEvMgr, events);
  return 0;
}

bool FileInfo::IsFileCapableOf(Vx::File::Caps) const { return false; }

// ---------------------------------------------------------------------------
// Open, close, save

void FileInfo::SetMainFileName(std::string const& name) {
  FilePath side(name.c_str());
  side.SetExt(".xml");
  m_sSideDocName = side.GetFullPath();
  m_sMainFileName = name;
}

std::list<std::string> FileInfo::GetFileNames() const { return {GetMainFileName()}; }

int FileInfo::FileOpen(char const* name, int mode) {
  tracecore::SetOpenFailure(this, {});
  tracecore::ForgetLeftOutEvents(this);
  SetFileMode(mode);
  SetMainFileName(name ? name : "");

  int r = BeforeOpen(name);
  if (r != 0) {
    FileClose();
    return r;
  }
  r = DoOpen(name);
  if (r == 0) {
    // A window sized for a rate no amplifier records would ask for absurd memory.
    const TraceInfoType* trace = m_pTIT.get();
    const unsigned int rate = std::max(m_nSR, trace ? trace->GetMemDataSR() : 0u);
    if (rate > tracecore::kMaxSamplingRate) {
      tracecore::SetOpenFailure(
          this, "Its header claims a sampling rate of " + std::to_string(rate) +
                    " Hz, above the 1 MHz that any amplifier records: the header is damaged.");
      FileClose();
      return tracecore::kErrSamplingRate;
    }
  }
  if (r != 0) {
    if (mode == kModeTolerant) {
      AfterOpen();
      return r;
    }
    FileClose();
    return r;
  }
  r = AfterOpen();
  // Events read from the file or its side files are not the user's additions.
  if (m_pEvMgr) m_pEvMgr->ForgetAddedEvents();
  if (mode == kModeTolerant) return r;
  if (r != 0) {
    FileClose();
    return r;
  }
  // What the driver left out of the file's events, and what it read in its
  // own way, said once the user has the recording, in one box.
  if (const std::string said = tracecore::OpenNotesText(this, name ? name : ""); !said.empty())
    syscore::ShowWarning("Warning!", said);
  return 0;
}

int FileInfo::BeforeOpen(char const*) { return 0; }

int FileInfo::DoOpen(char const*) {
  TraceInfoType* trace = m_pTIT.get();
  if (trace && trace->BuildSensorsTypeMap() != 0) {
    FileClose();
    return kErrSensorTypes;
  }
  if (LoadSensors() != 0) {
    FileClose();
    return kErrSensors;
  }
  if (CreateVirtualSensors() != 0) {
    FileClose();
    return kErrVirtualSensors;
  }

  std::vector<SensorType const*> sensors;
  if (trace) trace->GetSensorsList(sensors, Sensor::All);
  for (SensorType const* s : sensors) m_setAcqSR.insert(s->GetAcqSR());
  const unsigned int highest = m_setAcqSR.empty() ? 1 : *m_setAcqSR.rbegin();
  for (SensorType const* s : sensors) Mutable(s)->SetMemSR(highest);

  if (m_nSR == 0) {
    const unsigned int memory = trace ? trace->GetMemDataSR() : 0;
    SetSR(memory != 0 ? memory : highest, true);
  }
  CreateRecordingTime();
  if (LoadEvents() != 0) {
    FileClose();
    return kErrEvents;
  }
  if (m_pEvMgr) m_pEvMgr->MergeAllEventsWithSameClassAndLabel();
  return 0;
}

int FileInfo::AfterOpen() {
  if (HasBIDSEvents()) LoadBIDSEvents();
  if (HasR2731Info()) LoadR2731Info();
  return 0;
}

int FileInfo::CreateVirtualSensors() {
  TraceInfoType* trace = m_pTIT.get();
  if (!trace) return 0;
  struct Virtual {
    int index;
    char const* name;
    int type;
    bool isSignal;
  };
  static constexpr Virtual kVirtual[] = {
      {tracecore::kSensorIndexRF, "RF", tracecore::TypeCode::Reference, false},
      {tracecore::kSensorIndexTM, "TM", tracecore::TypeCode::System, true},
      {tracecore::kSensorIndexAR, "AR", tracecore::TypeCode::EEG, true},
      {tracecore::kSensorIndexGFP, "GFP", tracecore::TypeCode::EEG, true},
  };
  const unsigned int rate = trace->GetMemDataSR();
  for (Virtual const& v : kVirtual) {
    if (trace->TODO_REMOVE_GetSensorByIndex(v.index)) continue;
    trace->AddSensor(v.index, new SensorType(v.name, rate, v.type, v.isSignal, Sensor::Virtual));
  }
  return 0;
}

int FileInfo::FileClose() {
  const int a = BeforeClose();
  const int b = DoClose();
  const int c = AfterClose();
  return a + b + c;
}

int FileInfo::BeforeClose() { return 0; }

int FileInfo::DoClose() {
  if (m_pTIT) m_pTIT->ProcessingClose();
  if (m_pEvMgr) m_pEvMgr->RemoveAllEvents(nullptr);
  FreeMemory();
  return 0;
}

int FileInfo::AfterClose() { return 0; }

int FileInfo::FileSave(char const* name, std::list<SensorType const*>& sensors, GenericPlatform* platform) {
  SetMainFileName(name ? name : "");
  SetFileMode(kModeWrite);
  tracecore::SetWriteFailure(this, {});
  tracecore::ClearWriteNotes(this);
  return WriteHeader(m_sSideDocName.c_str(), m_sMainFileName.c_str(), sensors, platform);
}

int FileInfo::WriteHeader(char const*, char const*, std::list<SensorType const*>&, GenericPlatform*) {
  return 0;
}

int FileInfo::SaveData() {
  const int a = BeforeSaveData();
  const int b = DoSaveData();
  const int c = AfterSaveData();
  return a + b + c;
}

int FileInfo::BeforeSaveData() { return 0; }
int FileInfo::DoSaveData() { return 0; }
int FileInfo::AfterSaveData() { return 0; }

int FileInfo::SaveChanges(GenericGUI const* gui, GenericWindow const* window) {
  if (GetFileMode() != kModeWrite) return -1;
  return DoSaveChanges(gui, window);
}

int FileInfo::DoSaveChanges(GenericGUI const* gui, GenericWindow const* window) {
  int result = 0;
  if (IsFileCapableOf(Vx::File::SaveEventsTable) || IsFileCapableOf(Vx::File::SaveEventsList)) {
    if (!gui || !m_pEvMgr) {
      result = SaveEvents();
    } else if (m_pEvMgr->m_mfEvents.HasHistory() &&
               gui->MsgBoxYesNo(window,
                                "The Events Table has been modified.\nDo you want to save the changes?",
                                "Qex Studio")) {
      result = SaveEvents();
    }
  }
  if (gui && m_pTIT && IsFileCapableOf(Vx::File::SaveProcessors)) {
    bool modified = false;
    for (ProcBase* p : m_pTIT->GetProcessors())
      if (p && (p->m_mfProcBaseFlag.HasHistory() || p->IsModified())) modified = true;
    if (modified &&
        gui->MsgBoxYesNo(window, "Some Processors have been modified.\nDo you want to save the changes?",
                         "Qex Studio"))
      result = SaveProcessors();
  }
  return result;
}

int FileInfo::AppendData(FileInfo const*, std::list<SensorType const*>&, Signal::Decimation::Mode) {
  return 0;
}

int FileInfo::LoadFilters() { return 0; }
int FileInfo::SaveFilters() const { return 0; }
int FileInfo::LoadSensors() { return 0; }
int FileInfo::SaveSensors(std::list<SensorType const*> const&) const { return 0; }
int FileInfo::LoadR2731Info() { return 0; }
int FileInfo::LoadLength() { return -10; }
int FileInfo::LoadEvents() { return 0; }
int FileInfo::SaveEvents() const { return 0; }
int FileInfo::LoadProcessors() { return 0; }
int FileInfo::SaveProcessors() { return 0; }

// ---------------------------------------------------------------------------
// Loading

int FileInfo::AllocMemory(unsigned long long samples) {
  if (m_pTIT) m_pTIT->AllocMemory(samples);
  return 0;
}

void FileInfo::FreeMemory() {
  if (m_pTIT) m_pTIT->Reset();
}

int FileInfo::LoadData() {
  int r = BeforeLoadData();
  if (r != 0) {
    m_bAllDataLoaded = 0;
    return r;
  }
  const int a = DoLoadData();
  const int b = AfterLoadData();
  m_bAllDataLoaded = 0;
  if (a + b != 0) return a + b;
  if (m_pTIT && m_pTIT->m_nViewStartSmpl == 0 &&
      m_pTIT->m_nViewLenSmpl == m_pTIT->GetNumSamples(Sample::Real, 0))
    m_bAllDataLoaded = 1;
  return 0;
}

int FileInfo::BeforeLoadData() {
  TraceInfoType* trace = m_pTIT.get();
  if (!trace) return -10;
  unsigned long long pre = trace->GetProcessors().GetInvalidPreSamples();
  unsigned long long post = trace->GetProcessors().GetInvalidPostSamples();

  long long begin = trace->m_nViewStartSmpl;
  if (begin < 0) {
    begin = 0;
    pre = 0;
  } else if (static_cast<unsigned long long>(begin) < pre) {
    pre = static_cast<unsigned long long>(begin);
  }
  const unsigned long long count = trace->GetNumSamples(Sample::Real, 0);
  unsigned long long length = trace->m_nViewLenSmpl;
  trace->m_nViewStartSmpl = static_cast<int>(begin);
  m_nInvalidPre = 0;
  m_nInvalidPost = 0;
  if (static_cast<unsigned long long>(begin) >= count) return -10;
  if (length == 0) return -20;
  if (trace->GetMemDataSR() == 0) return -30;

  const unsigned long long b = static_cast<unsigned long long>(begin);
  if (b + length > count) length = count - b;
  if (b + length + post > count) post = count - b - length;
  m_nInvalidPre = pre;
  m_nInvalidPost = post;
  m_nSR = trace->GetMemDataSR();

  trace->m_nViewStartSmpl = static_cast<int>(b - pre);
  trace->m_nViewLenSmpl = static_cast<unsigned int>(length + pre + post);
  return 0;
}

int FileInfo::DoLoadData() { return 0; }

int FileInfo::AfterLoadData() {
  TraceInfoType* trace = m_pTIT.get();
  if (!trace) return 0;
  const int r = trace->ProcessingExecute();

  const unsigned long long pre = m_nInvalidPre;
  const unsigned long long widened = m_nInvalidPre + m_nInvalidPost;
  trace->m_nViewStartSmpl += static_cast<int>(pre);
  trace->m_nViewLenSmpl =
      trace->m_nViewLenSmpl > widened ? static_cast<unsigned int>(trace->m_nViewLenSmpl - widened) : 0u;
  trace->m_nLoadedSmpl =
      trace->m_nLoadedSmpl > widened ? static_cast<unsigned int>(trace->m_nLoadedSmpl - widened) : 0u;

  if (pre != 0) {
    // The memory starts at the requested begin again.
    std::list<SensorType const*> sensors;
    trace->GetSensorsList(sensors, Sensor::All);
    const size_t length = trace->m_nViewLenSmpl;
    for (SensorType const* s : sensors) {
      std::valarray<float>& x = Mutable(s)->Signal();
      const size_t available = x.size() > pre ? static_cast<size_t>(x.size() - pre) : 0;
      const size_t n = std::min(length, available);
      if (n > 0) std::memmove(&x[0], &x[pre], n * sizeof(float));
    }
  }
  return r;
}

TraceCursorType const* FileInfo::GetCursor() const { return m_pTIT.get(); }

bool FileInfo::SetCursor(TraceCursorType const& cursor, bool reload) {
  if (!m_pTIT) return false;
  m_pTIT->TraceCursorType::Copy(cursor);
  if (reload) LoadData();
  return true;
}

int FileInfo::LoadAllData() {
  if (!m_pTIT) return -10;
  m_pTIT->m_nViewStartSmpl = 0;
  m_pTIT->m_nViewLenSmpl = m_pTIT->GetNumSamples(Sample::Real, 0);
  return LoadData();
}

int FileInfo::LoadDataFromRange(XTimeInterval const& interval) {
  if (!m_pTIT) return -10;
  m_pTIT->m_nViewStartSmpl = static_cast<int>(m_pTIT->GetSample(interval.Begin(), Sample::Real, 0));
  m_pTIT->m_nViewLenSmpl = interval.GetDuration(m_pTIT->GetMemDataSR());
  return LoadData();
}

int FileInfo::LoadDataFromTime(XTime const* time, unsigned long long count) {
  if (!m_pTIT) return -10;
  m_pTIT->m_nViewStartSmpl = static_cast<int>(m_pTIT->GetSample(time, Sample::Real, 0));
  if (count != 0) m_pTIT->m_nViewLenSmpl = static_cast<unsigned int>(count);
  return LoadData();
}

int FileInfo::LoadSensor(SensorType const* sensor, std::valarray<float>& out, XTimeInterval const& interval,
                         int, Command* command) {
  out.resize(0);
  TraceInfoType* trace = m_pTIT.get();
  if (!trace) return -10;
  const long long a = GetSample(interval.Begin());
  const long long b = GetSample(interval.End());
  if (b >= a) out.resize(static_cast<size_t>(b - a + 1), 0.0f);

  const long long count = GetNumSamples();
  trace->m_nViewLenSmpl = trace->GetMemDataSR();
  trace->m_nViewStartSmpl = static_cast<int>(a);
  // Past the recording's end there is nothing to read: those samples stay 0.
  while (trace->m_nViewStartSmpl <= b && trace->m_nViewStartSmpl < count) {
    const int r = LoadData();
    if (r != 0) return r;
    if (command) command->Step();
    const long long at = trace->m_nViewStartSmpl - a;
    if (sensor && at >= 0 && static_cast<size_t>(at) < out.size()) {
      std::valarray<float> const& x = sensor->Signal();
      const size_t n = std::min(
          {static_cast<size_t>(trace->m_nViewLenSmpl), x.size(), out.size() - static_cast<size_t>(at)});
      for (size_t i = 0; i < n; ++i) out[static_cast<size_t>(at) + i] = x[i];
    }
    // An empty block would never reach the end.
    if (trace->m_nViewLenSmpl == 0) return -20;
    trace->m_nViewStartSmpl += static_cast<int>(trace->m_nViewLenSmpl);
  }
  return 0;
}

// ---------------------------------------------------------------------------
// Spatial filters

int FileInfo::LoadSpatialFilters(std::map<std::string, ProcEditorBase*>&, GenericPlatform const*) {
  return 0;
}

int FileInfo::AppendSpatialFilter(SpatialFilter* filter, ProcEditorBase* editor) {
  if (!filter || !m_pTIT) return -20;
  filter->SetEditor(editor);
  return m_pTIT->GetProcessors().AppendProcessor(filter);
}

int FileInfo::TODO_TEST_RemoveSpatialFilter(SpatialFilter* filter) {
  if (!filter) return -20;
  if (m_pTIT) m_pTIT->GetProcessors().RemoveProcessor(filter);
  return 0;
}

std::vector<SpatialFilter*> FileInfo::TODO_TEST_GetSpatialFilters(char const* name) const {
  std::vector<SpatialFilter*> filters;
  if (!m_pTIT) return filters;
  for (ProcBase* p : m_pTIT->GetProcessors()) {
    auto* f = dynamic_cast<SpatialFilter*>(p);
    if (!f) continue;
    if (name && *name && !tracecore::EqualsNoCase(f->GetName(), name)) continue;
    filters.push_back(f);
  }
  return filters;
}

bool FileInfo::HasSpatialFilter(char const*) const { return false; }

// ---------------------------------------------------------------------------
// Events

XEventType* FileInfo::CreateNewEventType(char const* name, Event::Class::enClass cls,
                                         Event::BuildMode::enMode mode, char const* comment) {
  if (!m_pObjBuilder || !m_pEvMgr) return nullptr;
  XEventType* type = m_pObjBuilder->CreateEventType(name, cls, mode, comment);
  if (!type) return nullptr;
  m_pEvMgr->AddEventType(type, nullptr);
  return type;
}

XEventType* FileInfo::FindEventType(char const* name, Event::Class::enClass cls, char const*) {
  if (!m_pEvMgr || !name) return nullptr;
  for (auto it = m_pEvMgr->GetTypeBegin(); it != m_pEvMgr->GetTypeEnd(); ++it) {
    XEventType* type = *it;
    if (type && type->GetClass() == cls && std::string_view(type->GetLabel()) == name) return type;
  }
  return nullptr;
}

XEventType* FileInfo::FindOrCreateEventType(char const* name, Event::Class::enClass cls,
                                            Event::BuildMode::enMode mode, char const* comment) {
  if (XEventType* type = FindEventType(name, cls, comment)) return type;
  return CreateNewEventType(name, cls, mode, comment);
}

XSingleEvent* FileInfo::CreateNewSingleEvent(XEventType const* type, XTimeInterval const& interval,
                                             Attributes* attributes) {
  if (type) return type->CreateSingleEvent(interval, attributes);
  return new XSingleEvent(nullptr, interval, attributes);
}

int FileInfo::SetFiducialPoints(std::map<std::string, std::vector<double>> const& points) {
  m_mapFiducials = points;
  return 0;
}

// ---------------------------------------------------------------------------
// Times and rates

XTime* FileInfo::CreateTime(unsigned long long sample) const {
  if (!m_pTIT) return nullptr;
  return m_pTIT->CreateTime(Sample::Real, static_cast<unsigned int>(sample), 0);
}

XTime* FileInfo::CreateTime(XTime& time, int samples) const {
  if (!m_pTIT) return nullptr;
  return m_pTIT->CreateTime(time, samples, 0);
}

XTimeInterval* FileInfo::CreateTimeInterval(unsigned long long begin, unsigned long long length) const {
  if (!m_pTIT) return nullptr;
  return m_pTIT->CreateTimeInterval(Sample::Real, static_cast<unsigned int>(begin),
                                    static_cast<unsigned int>(length), 0);
}

XTimeInterval* FileInfo::CreateTimeInterval(XTime const& begin, unsigned long long length) const {
  if (!m_pTIT) return nullptr;
  return m_pTIT->CreateTimeInterval(Sample::Real, begin, static_cast<unsigned int>(length), 0);
}

void FileInfo::SetSR(unsigned int rate, bool memToo) {
  m_nSR = rate;
  m_setAcqSR.insert(rate);
  if (m_pTIT && memToo) m_pTIT->SetMemDataSR(rate);
}

bool FileInfo::IsMultiRate() const { return m_setAcqSR.size() == 1; }

unsigned int FileInfo::GetSample(XTime const* time) const {
  return m_pTIT ? m_pTIT->GetSample(time, Sample::Real, 0) : 0;
}

unsigned int FileInfo::GetNumSamples() const { return m_pTIT ? m_pTIT->GetNumSamples(Sample::Real, 0) : 0; }

std::string FileInfo::GetTimeStrFromSmpl(unsigned long long sample, XTime::DTMode dtMode, int arMode) const {
  if (!m_pTIT) return {};
  return m_pTIT->GetTimeStrFromSmpl(Sample::Real, 0, static_cast<unsigned int>(sample), dtMode, arMode);
}

// ---------------------------------------------------------------------------
// Sample streaming

int FileInfo::WriteSample(double) { return 0; }
int FileInfo::WriteSample(int) { return 0; }

int FileInfo::WriteSamples(std::vector<double> const& values) {
  int r = 0;
  for (double v : values) r = WriteSample(v);
  return r;
}

int FileInfo::WriteSamples(std::vector<int> const& values) {
  int r = 0;
  for (int v : values) r = WriteSample(v);
  return r;
}

int FileInfo::ReadSample(double& value) {
  value = 0.0;
  return 0;
}

int FileInfo::ReadSample(int& value) {
  value = 0;
  return 0;
}

int FileInfo::ReadSamples(std::vector<double>& values) {
  int r = 0;
  for (double& v : values) r = ReadSample(v);
  return r;
}

int FileInfo::ReadSamples(std::vector<int>& values) {
  int r = 0;
  for (int& v : values) r = ReadSample(v);
  return r;
}

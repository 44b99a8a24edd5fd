/*
 * Gives an EEG recording its montages and turns sensor buffers into channel samples, each the
 * active sensor minus its reference. Opening builds four built-in montages and selects one; after
 * that every LoadData reads a block through the base class, then mounts the channels and rectifies
 * those that ask for it. Selecting a montage and computing its channels are separate steps, so
 * code that selects one has to mount it or load afterwards. Reading one channel over a long
 * interval borrows the recording's own cursor, processors and montage selection, and scope guards
 * put the cursor and selection back.
 */
#include "tracecore/recording/eegfileinfo.h"

#include <algorithm>
#include <cmath>
#include <tuple>
#include <utility>
#include <vector>

#include "platform/os/muldiv.h"
#include "syscore/platformobject.h"
#include "syscore/window.h"
#include "tracecore/recording/clocktext.h"
#include "tracecore/recording/defaultsensors.h"
#include "tracecore/recording/progresscmd.h"
#include "tracecore/sensors.h"

namespace {

constexpr unsigned long long kAllMapMaxPairs = 1000;
// Blocks longer than this (about 8.5 minutes at 512 Hz; a whole recording)
// hold no copy of a channel that is not a sensor's own samples: it is
// computed for the samples that are read.
constexpr size_t kOnDemandSamples = size_t{1} << 18;

}  // namespace

EEGFileInfoType::EEGFileInfoType() {
  // A montage that leaves the list while it is current gives way to the one
  // the recording opens with (none once the list is empty), selected as the
  // user would select it: its channels computed and every view told.
  m_MtgList.SetRemovalListener([this](MontageType const& removed) {
    EEGTraceInfoType* trace = GetTIT();
    // Compared by address: removing a montage that is not the current one leaves the selection as
    // it is.
    if (!trace || trace->GetMtg() != &removed) return;
    trace->SetMtg(m_MtgList.GetUniMtg(), nullptr);
    MountData();
  });
}

EEGFileInfoType::~EEGFileInfoType() {
  // Emptied while the other members still stand, since the list's removal listener holds this
  // object.
  m_MtgList.clear();
  m_Patient.Clear();
  m_lpMtgProc.Close(nullptr);
}

// Null when the base holds no trace or one of another class, so the methods here test the result
// before use.
EEGTraceInfoType* EEGFileInfoType::GetTIT() { return dynamic_cast<EEGTraceInfoType*>(FileInfo::GetTIT()); }

EEGTraceInfoType const* EEGFileInfoType::GetTIT() const {
  return dynamic_cast<EEGTraceInfoType const*>(FileInfo::GetTIT());
}

EEGObjectsBuilder* EEGFileInfoType::GetObjBuilder() const {
  return dynamic_cast<EEGObjectsBuilder*>(FileInfo::GetObjBuilder());
}

void EEGFileInfoType::CreateObjectsBuilder() { SetObjBuilder(new EEGObjectsBuilder()); }

int EEGFileInfoType::LoadFilters() { return 0; }

int EEGFileInfoType::SaveFilters() const { return 0; }

// Channels are computed even after a failed read, and the base's code is returned unchanged.
int EEGFileInfoType::LoadData() {
  const int r = FileInfo::LoadData();
  DoMtgProcessing();
  return r;
}

// ---------------------------------------------------------------------------
// Open and save

int EEGFileInfoType::AfterOpen() {
  FileInfo::AfterOpen();
  // The montages must all be in the list before the selection below asks it for one. A failing
  // step closes the file, and the code returned tells which step it was.
  if (LoadMontages() != 0) {
    FileClose();
    return kErrMontages;
  }
  if (CreateVirtualMontages() != 0) {
    FileClose();
    return kErrBuiltInMontages;
  }
  if (EEGTraceInfoType* trace = GetTIT()) {
    // MountData is not run here: the selected channels get their samples with the next LoadData.
    trace->SetMtg(m_MtgList.GetUniMtg(), nullptr);
    trace->m_mfMtgSelChange.Set(nullptr);
  }
  return 0;
}

int EEGFileInfoType::SaveMontages() { return 0; }

// Reads nothing and reports success, so opening goes on to the built-in montages.
int EEGFileInfoType::LoadMontages() { return 0; }

int EEGFileInfoType::DoSaveChanges(GenericGUI const* gui, GenericWindow const* window) {
  const int r = FileInfo::DoSaveChanges(gui, window);
  // The base has already done its saving by now; -20 replaces its result when montages cannot be
  // saved or there is no EEG trace.
  if (!IsFileCapableOf(Vx::File::SaveMontages) || !GetTIT()) return -20;
  // Without a gui nobody can be asked, so the montages are saved at once. With one, the question
  // comes only if the list has noted an update or a selection, and a no returns the base's result.
  if (!gui) return SaveMontages();
  if ((m_MtgList.m_mfUpdated.HasHistory() || m_MtgList.m_mfSelected.HasHistory()) &&
      gui->MsgBoxYesNo(window, "Some montages have been modified.\nDo you want to save them?", "Qex Studio"))
    return SaveMontages();
  return r;
}

// ---------------------------------------------------------------------------
// Montages

int EEGFileInfoType::CreateVirtualMontages() {
  TraceInfoType* trace = TIT();
  if (!trace) return 0;

  // The sensors in index order, gathered once and sorted here.
  std::vector<SensorType const*> sensors;
  trace->GetSensorsList(sensors, Sensor::All);
  std::vector<SensorType const*> physical, virtuals;
  physical.reserve(sensors.size());
  bool anyEEG = false;
  for (SensorType const* s : sensors) {
    // Only sensors that carry a signal enter these two lists, while the test for EEG below also
    // counts physical sensors without one.
    if (s->IsSignal()) (s->IsVirtual() ? virtuals : physical).push_back(s);
    anyEEG = anyEEG || (!s->IsVirtual() && TraceInfoType::IsOfType(*s, tracecore::TypeCode::EEG));
  }
  // A recording without a single physical EEG sensor builds CAR, Ref and ALL-MAP from its MEG
  // sensors instead.
  const int mainType = anyEEG ? tracecore::TypeCode::EEG : tracecore::TypeCode::MEG;
  std::vector<SensorType const*> main, mainSignals;
  for (SensorType const* s : sensors) {
    if (s->IsVirtual() || !TraceInfoType::IsOfType(*s, mainType)) continue;
    main.push_back(s);
    if (s->IsSignal()) mainSignals.push_back(s);
  }

  SensorType const* ref = trace->GetSensorRef();
  SensorType const* ar = trace->GetSensorAR();
  SensorType const* gfp = trace->GetSensorGFP();

  // Appends a channel and returns the montage's own copy of it, so that a setting such as the
  // polarity below reaches the montage and not a temporary.
  auto add = [](MontageType& montage, SensorType const* active, SensorType const* reference) -> ChnType& {
    montage.AppendChannel(ChnType(active, reference));
    return *montage.GetChn(static_cast<unsigned int>(montage.GetNumTraces() - 1));
  };

  MontageType uni("Unipolar");
  uni.ReserveChannels(physical.size() + virtuals.size());
  for (SensorType const* s : physical) add(uni, s, ref);
  for (SensorType const* s : virtuals) {
    ChnType& c = add(uni, s, ref);
    if (s == gfp) c.SetPolarity(true);
  }

  MontageType car("CAR");
  for (SensorType const* s : mainSignals) add(car, s, ar);
  add(car, ar, ref);

  MontageType refMtg("Ref");
  // The first main sensor is the reference of every channel, its own included, which therefore
  // shows a flat line of zeros.
  SensorType const* first = main.empty() ? nullptr : main.front();
  for (SensorType const* s : main) add(refMtg, s, first);

  MontageType all("ALL-MAP");
  for (size_t i = 0; i < main.size(); ++i) {
    // The limit counts all channels so far, those against ar included. With 44 sensors the 946
    // pairs and 44 channels against ar make 990 and all fit; with 45 it would be 1035, so the last
    // pairs are dropped, though each sensor still gets its channel against ar.
    for (size_t j = i + 1; j < main.size(); ++j)
      if (all.GetNumTraces() < kAllMapMaxPairs) add(all, main[i], main[j]);
    add(all, main[i], ar);
  }

  // LoadChn copies the current montage's list of these sensors when it reads a channel that uses
  // ar or gfp.
  for (SensorType const* s : mainSignals) {
    uni.AddAvgSensor(s);
    car.AddAvgSensor(s);
    all.AddAvgSensor(s);
  }

  // The montages are moved into the list, so their channels and averaging sensors must be complete
  // by here, and the local objects are not to be used afterwards.
  m_MtgList.AppendBuiltInMontage(std::move(all));
  m_MtgList.AppendBuiltInMontage(std::move(refMtg));
  m_MtgList.AppendBuiltInMontage(std::move(car));
  m_MtgList.AppendBuiltInMontage(std::move(uni));
  return 0;
}

// Takes the first way that fits for each channel: share the active sensor's buffer, compute on
// demand for a long block, or store the difference in the channel's own memory. Rectifying is left
// to DoMtgProcessing.
int EEGFileInfoType::MountData() {
  EEGTraceInfoType* trace = GetTIT();
  if (!trace || !trace->GetMtg()) return 0;
  MontageType const* montage = trace->GetMtg();
  // A reference that carries no samples and holds only zeros ("RF") takes
  // nothing away: its channels read their active sensor's buffer instead of
  // holding a copy of it (a rectified channel keeps a buffer of its own).
  std::map<SensorType const*, bool> flat;
  auto isFlat = [&flat](SensorType const* reference) {
    if (!reference) return true;
    // A reference with a signal is never flat, even if the present block holds only zeros, since
    // the next block may not.
    if (reference->IsSignal()) return false;
    // Many channels share one reference, so its buffer is scanned once a call. The answer is not
    // kept between calls, because the buffer may have changed.
    auto it = flat.find(reference);
    if (it == flat.end()) {
      std::valarray<float> const& r = reference->Signal();
      bool zero = true;
      for (size_t i = 0; i < r.size() && zero; ++i) zero = r[i] == 0.0f;
      it = flat.emplace(reference, zero).first;
    }
    return it->second;
  };
  for (auto it = montage->BeginChn(); it != montage->EndChn(); ++it) {
    ChnType const* channel = &*it;
    SensorType const* active = channel->GetSensorPos();
    SensorType const* reference = channel->GetSensorNeg();
    // Rectifying writes into the channel's memory and would alter the sensor's samples if the two
    // shared it. A sensor set against itself must be subtracted, giving zeros and not its own
    // signal.
    if (active && !channel->GetRectify() && active != reference && isFlat(reference)) {
      trace->ShareSensorData(channel, active);
      continue;
    }
    const size_t n = active ? active->Signal().size() : 0;
    if (n > kOnDemandSamples) {
      trace->ComputeChnOnDemand(channel);
      continue;
    }
    std::valarray<float>& memory = trace->ChnData(channel);
    if (memory.size() != n) memory.resize(n);
    if (n == 0) continue;
    std::valarray<float> const& x = active->Signal();
    // A reference may be shorter than the active sensor: with 1000 samples against 800, the first
    // 800 become differences and the last 200 are copied as they are.
    const size_t m = reference ? std::min(n, reference->Signal().size()) : 0;
    for (size_t i = 0; i < m; ++i) memory[i] = x[i] - reference->Signal()[i];
    for (size_t i = m; i < n; ++i) memory[i] = x[i];
  }
  return 0;
}

void EEGFileInfoType::DoMtgProcessing() {
  // Mounting first gives the rectifier fresh differences to work on.
  MountData();
  EEGTraceInfoType* trace = GetTIT();
  if (!trace || !trace->GetMtg()) return;
  MontageType const* montage = trace->GetMtg();
  for (auto it = montage->BeginChn(); it != montage->EndChn(); ++it) {
    if (!it->GetRectify()) continue;
    // Such a channel has no full copy to rectify in place, so it is computed anew for the loaded
    // samples.
    if (trace->IsChnOnDemand(&*it)) {
      trace->ComputeChnOnDemand(&*it, trace->m_nLoadedSmpl);
      continue;
    }
    std::valarray<float>& memory = trace->ChnData(&*it);
    for (unsigned int i = 0; i < trace->m_nLoadedSmpl; ++i) {
      // The buffer is circular, so the i-th loaded sample is looked up by its place in it. The
      // bound also covers a channel without an active sensor, whose memory is empty.
      const unsigned int k = trace->GetCircSmpl(i);
      if (k < memory.size()) memory[k] = std::fabs(memory[k]);
    }
  }
}

void EEGFileInfoType::SetChangeMontage(unsigned int index, FlagListener* listener) {
  EEGTraceInfoType* trace = GetTIT();
  if (!trace) return;
  unsigned long long n = index;
  // An index past the list means the acquisition montage; without one, the selection stays as it
  // was.
  if (n >= m_MtgList.size()) {
    const int acq = m_MtgList.GetAcqMontageIndex();
    if (acq < 0) return;
    n = static_cast<unsigned long long>(acq);
  }
  MontageType* montage = m_MtgList.GetUserMontage(n);
  if (!montage) return;
  trace->SetMtg(montage, listener);
  MountData();
  // Raised only after mounting, so whoever reacts to the change finds the channels computed.
  trace->m_mfMtgSelChange.Set(listener);
}

int EEGFileInfoType::ChangeMntg(int index, bool reload, FlagListener* listener) {
  // If there is no acquisition montage either, -1 becomes the largest unsigned value, and
  // SetChangeMontage then returns without a change.
  const int n = index == -1 ? m_MtgList.GetAcqMontageIndex() : index;
  SetChangeMontage(static_cast<unsigned int>(n), listener);
  // LoadData ends with DoMtgProcessing itself. Without a reload it must run here, because
  // SetChangeMontage mounts the channels but does not rectify them.
  if (reload) return LoadData();
  DoMtgProcessing();
  return 0;
}

// Found by address; -1 when nothing is selected or the current montage is not in the list.
int EEGFileInfoType::GetMtgIndex() const {
  EEGTraceInfoType const* trace = GetTIT();
  if (!trace || !trace->GetMtg()) return -1;
  int i = 0;
  for (auto it = m_MtgList.begin(); it != m_MtgList.end(); ++it, ++i)
    if (&*it == trace->GetMtg()) return i;
  return -1;
}

// Only selects: the caller has to compute the channels afterwards.
int EEGFileInfoType::SetMtgIndex(unsigned short index, FlagListener* listener) {
  EEGTraceInfoType* trace = GetTIT();
  if (!trace) return -20;
  if (index >= m_MtgList.size()) return -10;
  trace->SetMtg(m_MtgList.GetUserMontage(index), listener);
  return 0;
}

int EEGFileInfoType::LoadSpatialFiltersAndUpdateMtg(std::map<std::string, ProcEditorBase*>& editors,
                                                    GenericPlatform const* platform) {
  // The channels below are added for whatever components the trace holds, also when this load
  // reports an error; its code is returned at the end.
  const int r = LoadSpatialFilters(editors, platform);
  TraceInfoType* trace = TIT();
  MontageType* uni = m_MtgList.GetUniMtg();
  if (!trace || !uni) return r;
  std::list<SensorType const*> sensors;
  trace->GetSensorsList(sensors, Sensor::All);
  for (SensorType const* s : sensors) {
    if (!dynamic_cast<ComponentType const*>(s)) continue;
    ChnType channel(s, trace->GetSensorRef());
    // Hidden at first, so the montage looks the same until the user shows them.
    channel.SetShow(false);
    uni->AppendChannel(channel);
  }
  return r;
}

// ---------------------------------------------------------------------------
// One channel over a long interval

int EEGFileInfoType::LoadChn(ChnType const* channel, std::valarray<float>& out, XTimeInterval const& interval,
                             CmndProgress* progress) {
  // Emptied before the checks, so an early return leaves no old samples behind.
  out.resize(0);
  if (!channel) return -10;
  EEGTraceInfoType* trace = GetTIT();
  if (!trace) return -20;

  const long long count = GetNumSamples();
  const long long a = GetSample(interval.Begin());
  long long b = GetSample(interval.End());
  // An end past the recording counts as the recording's length.
  if (interval.End() && trace->GetVirtualSample(interval.End(), 0) >
                            static_cast<long long>(trace->GetNumSamples(Sample::Virtual, 0)))
    b = count;
  if (b < a) return 0;
  // Both ends are included: samples 100 to 199 make 100 values. They start at zero, which is what
  // stays wherever nothing is read.
  out.resize(static_cast<size_t>(b - a + 1), 0.0f);

  // Noted before the temporary montage is added and selected.
  const int noted = GetMtgIndex();
  SensorType const* active = channel->GetSensorPos();
  SensorType const* reference = channel->GetSensorNeg();
  MontageType temp("temp");
  {
    ChnType copy(*channel);
    temp.AppendChannel(copy);
  }
  SensorType const* ar = trace->GetSensorAR();
  SensorType const* gfp = trace->GetSensorGFP();
  auto is = [&](SensorType const* s) { return s && (s == active || s == reference); };
  // The temporary montage has no averaging sensors of its own, so a channel that uses ar or gfp
  // takes those of the current montage.
  if ((is(ar) || is(gfp)) && trace->GetMtg()) temp.SetAvgSensors(trace->GetMtg()->GetAvgSensors());

  int result = 0;
  {
    // Must stand before the view is changed below, as it copies the cursor when it is made.
    TmpEEGTraceCursorType guard(this);
    trace->m_nViewStartSmpl = static_cast<int>(a);
    // Blocks of bounded length: every sensor's buffer holds one block, not
    // the whole interval.
    trace->m_nViewLenSmpl = static_cast<unsigned int>(std::min<size_t>(out.size(), kLoadChnBlock));

    m_MtgList.AppendUserMontage(temp);
    // The list's own entry is selected and read, not the local object, so that the channel pointer
    // belongs to the current montage.
    MontageType* appended =
        m_MtgList.GetUserMontage(static_cast<unsigned long long>(m_MtgList.GetUserMontageCount() - 1));
    trace->SetMtg(appended, nullptr);
    ChnType const* read = appended->GetChn(0);

    std::list<SensorType const*> sensors;
    trace->GetSensorsList(sensors, Sensor::All);
    // Past the recording's end there is nothing to read: those samples stay 0.
    while (trace->m_nViewStartSmpl <= b && trace->m_nViewStartSmpl < count) {
      trace->SetDataLag(0);
      // The processors that work by sensors run for the channel's two sensors only.
      std::vector<std::tuple<ProcBySensors*, SensorType const*, bool>> switches;
      for (ProcBase* p : trace->GetProcessors()) {
        auto* bySensors = dynamic_cast<ProcBySensors*>(p);
        if (!bySensors) continue;
        for (SensorType const* s : sensors) {
          switches.emplace_back(bySensors, s, bySensors->GetEnabled(s));
          if (s != active && s != reference) bySensors->SetEnabled(s, false);
        }
      }
      const int r = LoadData();
      // Put back before the result is looked at, so a failed load does not leave processors
      // switched off.
      for (auto const& [p, s, enabled] : switches) p->SetEnabled(s, enabled);
      if (r != 0) {
        result = r;
        break;
      }
      const long long begin = trace->m_nViewStartSmpl;
      // Shows where the block begins: with a = 1000 and b = 2999, a block at 2000 gives 50. A
      // single sample would divide by zero and counts as 100.
      if (progress)
        progress->SetPosition(b > a ? MulDiv(static_cast<int>(begin - a), 100, static_cast<int>(b - a))
                                    : 100);
      const long long at = begin - a;
      if (at >= 0 && static_cast<size_t>(at) < out.size()) {
        // The last block is cut to the room left: at 2000 of 2500 values, a view of 1000 copies
        // 500.
        const size_t n =
            std::min(static_cast<size_t>(trace->m_nViewLenSmpl), out.size() - static_cast<size_t>(at));
        trace->ReadChn(read, 0, n, &out[static_cast<size_t>(at)]);
      }
      // A view of no length would never move the start on, and the loop would not end.
      if (trace->m_nViewLenSmpl == 0) {
        result = -20;
        break;
      }
      trace->m_nViewStartSmpl += static_cast<int>(trace->m_nViewLenSmpl);
    }
  }  // the guard puts the cursor back and reloads, then selects the noted index

  m_MtgList.DeleteUserMontage(&temp);
  // The index is checked again because the list has changed since; with no montage noted, the
  // selection is cleared.
  if (noted >= 0 && static_cast<unsigned long long>(noted) < m_MtgList.size())
    trace->SetMtg(m_MtgList.GetUserMontage(static_cast<unsigned long long>(noted)), nullptr);
  else
    trace->SetMtg(nullptr, nullptr);
  // Selecting a montage gives its channels empty memory: they take the
  // reloaded block again.
  DoMtgProcessing();
  return result;
}

// ---------------------------------------------------------------------------
// Default sensor types, patient

// Every recording reads the one table of the process, not a copy of it made
// at each open.
void EEGFileInfoType::FillDefaultSensorTypes() { m_bDefSensorTypes = true; }

int EEGFileInfoType::GetDefaultSensorType(char const* name) const {
  // Every label is unknown until FillDefaultSensorTypes has been called.
  if (!m_bDefSensorTypes) return tracecore::TypeCode::Unknown;
  return tracecore::GetDefaultSensorType(tracecore::DefaultSensorTypes(), name);
}

int EEGFileInfoType::GetPatientName(std::string&) const { return -100; }

char const* EEGFileInfoType::GetPatientName() const {
  // A full name that is missing is joined from the first and last names and stored, so this const
  // call can change the patient record.
  if (*m_Patient.GetFullName() == '\0')
    m_Patient.SetFullName((std::string(m_Patient.GetFirstName()) + " " + m_Patient.GetLastName()).c_str());
  return m_Patient.GetFullName();
}

// ---------------------------------------------------------------------------
// Scope guards

TmpTraceCursorType::TmpTraceCursorType(FileInfo* recording) : m_pFileInfo(recording) {
  if (recording && recording->GetCursor()) m_Cursor.Copy(*recording->GetCursor());
}

TmpTraceCursorType::~TmpTraceCursorType() {
  if (m_pFileInfo) m_pFileInfo->SetCursor(m_Cursor, true);
}

// With no montage selected, the index -1 becomes 0xFFFF, which SetMtgIndex refuses for any list
// shorter than that.
TmpEEGTraceCursorType::TmpEEGTraceCursorType(EEGFileInfoType* recording)
    : m_pFileInfo(recording),
      m_nMtgIndex(recording ? static_cast<unsigned short>(recording->GetMtgIndex()) : 0xFFFF) {
  if (recording && recording->GetCursor()) m_Cursor.Copy(*recording->GetCursor());
}

TmpEEGTraceCursorType::~TmpEEGTraceCursorType() {
  if (!m_pFileInfo) return;
  // The cursor goes back first, then the montage. That last step only selects, so the guard's user
  // still has to run DoMtgProcessing.
  m_pFileInfo->SetCursor(m_Cursor, true);
  m_pFileInfo->SetMtgIndex(m_nMtgIndex, nullptr);
}

// Gives the start's date and time to the millisecond when the start names a real calendar day, and
// otherwise the date text the file itself holds.
std::string RecordingDateText(EEGFileInfoType const& recording) {
  EEGTraceInfoType const* trace = recording.GetTIT();
  XTime const* start = trace ? trace->GetStartRecTime() : nullptr;
  if (!start ||
      !tracecore::IsCalendarDay(static_cast<int>(start->GetYear()), static_cast<int>(start->GetMonth()),
                                static_cast<int>(start->GetDay())))
    return recording.GetFileRecordDate();
  return recording.GetTimeStrFromSmpl(0, XTime::dtDateTimeMs, 0);
}

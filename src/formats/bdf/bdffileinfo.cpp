/*
 * Opens a BDF file and turns its header, signals, triggers and annotations into the sensors,
 * samples and events of a recording. BeforeOpen reads the header and the time line into members;
 * the later steps for length, sensors, start time, samples and events work from those members and
 * need a BeforeOpen that succeeded. The parsing itself lies in the qexdrv::edf helpers, told by
 * the argument 3 that a sample takes three bytes. m_pFile stays open after the open, since
 * DoLoadData reads the samples from it window by window.
 */
#include "formats/bdf/bdffileinfo.h"

#include <strings.h>

#include <cmath>
#include <cstring>
#include <memory>

#include "formats/bdf/bdfstatus.h"
#include "formats/common/cutshort.h"
#include "formats/common/edfannotations.h"
#include "formats/common/edfrecording.h"
#include "formats/common/edfrecords.h"
#include "formats/common/edftimeline.h"
#include "tracecore/recording/openfailure.h"

// Without header numbers the range, gain, offset and samples per record are those of a default
// SignalNumbers.
BDFSensorType::BDFSensorType(BDFSensInfo const& info, unsigned int rate)
    : BDFSensorType(info, qexdrv::edf::SignalNumbers(), rate) {}

// The label alone decides between a physical signal and a virtual annotation one. The answer is
// kept in m_bAnnotation, by which DoLoadData withholds the signal buffer.
BDFSensorType::BDFSensorType(BDFSensInfo const& info, qexdrv::edf::SignalNumbers const& numbers,
                             unsigned int rate)
    : RawSensorType(info.label, rate, tracecore::TypeCode::Unknown,
                    !qexdrv::edf::IsAnnotationLabel(info.label),
                    qexdrv::edf::IsAnnotationLabel(info.label) ? Sensor::Virtual : Sensor::Physical),
      m_nSamplesPerRecord(numbers.samples),
      m_bAnnotation(qexdrv::edf::IsAnnotationLabel(info.label)) {
  SetMU(info.physDim);
  SetMaxDynamics(numbers.physMax);
  SetMinDynamics(numbers.physMin);
  SetGain(numbers.gain);
  SetOffset(numbers.offset);
  // The raw buffer is sized by the first load that reads a record (one
  // record, not one second: a header of a tiny record duration derives a
  // rate of billions from a handful of samples).
}

BDFFileInfoType::BDFFileInfoType() = default;

BDFFileInfoType::~BDFFileInfoType() { CloseInput(); }

// May be called again at no cost: the pointer is cleared after fclose, so the destructor does not
// close a handle that a failed BeforeOpen has closed already.
void BDFFileInfoType::CloseInput() {
  if (m_pFile) std::fclose(m_pFile);
  m_pFile = nullptr;
}

void BDFFileInfoType::CreateObjectsBuilder() { SetObjBuilder(new BDFObjectsBuilder()); }

int BDFFileInfoType::BeforeOpen(char const* path) {
  const int base = EEGFileInfoType::BeforeOpen(path);
  if (base != 0) return base;
  // Everything of a file opened before goes first, so that a failure further down does not leave
  // its header or sensor pointers behind.
  CloseInput();
  m_Header = qexdrv::edf::Header();
  m_TimeLine = {};
  m_vSensInfo.clear();
  m_vSensors.clear();
  m_nDataOffset = 0;
  m_dRecordDuration = 0;
  if (!path) return -10;
  m_pFile = std::fopen(path, "rb");
  if (!m_pFile) return -10;
  // The comparison starts at id + 1, so the first byte may be anything, and case is ignored. A
  // file of fewer than eight bytes gives -20 as well.
  char id[8] = {};
  if (std::fread(id, 1, 8, m_pFile) != 8 || strncasecmp(id + 1, "BIOSEMI", 7) != 0) {
    CloseInput();
    return -20;
  }
  const int r = qexdrv::edf::ReadHeader(m_pFile, 3, m_Header);
  if (r != 0) {
    CloseInput();
    return r;
  }
  // Has to come before m_Header.infos is copied below, so that the sensors are made from the
  // scaled description.
  qexdrv::edf::ScaleVoltagesToMicrovolts(m_Header);
  // Signals in records that last no time have no rate: said in the open's box.
  formats::AddOpenNote(this, qexdrv::edf::RatelessText(m_Header, path));
  // The result of the next call is not looked at: when it finds no start, this 0 stands and the
  // recording begins at the header's time.
  m_dFirstRecordStart = 0;
  qexdrv::edf::ReadFirstRecordStart(m_pFile, m_Header, 3, m_dFirstRecordStart);
  m_TimeLine = qexdrv::edf::ReadTimeLine(m_pFile, m_Header, 3);
  m_nDataOffset = m_Header.headerBytes;
  m_dRecordDuration = m_Header.duration;
  m_vSensInfo = m_Header.infos;
  // LoadLength reads m_dRecordDuration, which therefore has to be set by now.
  return LoadLength();
}

int BDFFileInfoType::LoadLength() {
  if (!m_pFile) return -10;
  if (TraceInfoType* trace = FileInfo::GetTIT()) {
    // Records of no duration (annotations only) hold no samples: LoadEvents
    // sets the length from the events.
    const long long samples = m_dRecordDuration > 0 ? m_Header.records * m_Header.maxSamples : 0;
    // 100 records of at most 2048 samples a signal give 204800. The length is 32 bits wide, so a
    // larger product is held at the maximum; a bare cast would turn 4294967296 into 0.
    trace->SetRecLenSmpl(static_cast<unsigned int>(std::min<long long>(samples, 0xFFFFFFFFLL)), 0);
  }
  return 0;
}

// Sensor i has to belong to m_Header.numbers[i], because DoLoadData pairs the two by index.
int BDFFileInfoType::LoadSensors() {
  return qexdrv::edf::LoadSignalSensors(*this, m_Header, m_vSensInfo, m_vSensors);
}

int BDFFileInfoType::AfterOpen() {
  const int base = EEGFileInfoType::AfterOpen();
  if (base != 0) return base;
  // The patient as the header gives it: by the EDF+ subfields in a BDF+
  // file or one that writes them; BioSemi's own files hold free text.
  if (strncasecmp(m_Header.reserved.c_str(), "BDF+", 4) == 0 ||
      qexdrv::edf::HasPatientSubfields(m_Header.patient)) {
    qexdrv::edf::ReadPatient(m_Header.patient, true, GetPatient());
  } else {
    // Free text has no marked first and last name, so both are blanked and the whole text becomes
    // the name.
    SetPatientFirstName("");
    SetPatientLastName("");
    SetPatientName(qexdrv::edf::PatientFieldText(m_Header.patient).c_str());
  }
  return 0;
}

void BDFFileInfoType::CreateRecordingTime() {
  if (TraceInfoType* trace = FileInfo::GetTIT())
    qexdrv::edf::SetRecordingStart<BDFTimeWithOffset>(*trace, m_Header, m_dFirstRecordStart, m_TimeLine);
}

int BDFFileInfoType::DoLoadData() {
  const int base = EEGFileInfoType::DoLoadData();
  if (base != 0) return base;
  TraceInfoType* trace = FileInfo::GetTIT();
  if (!m_pFile || !trace) return -10;
  if (m_Header.dataSignals == 0) return qexdrv::edf::LoadEmptyWindow(*this, *trace);
  return qexdrv::edf::LoadViewWindow<int32_t>(
      m_pFile, m_Header, *trace, m_vSensors.size(), [this](unsigned long long n) { AllocMemory(n); },
      [this](size_t i) {
        // An annotation signal gets a null signal pointer, as its bytes are text and not samples;
        // its raw buffer is passed all the same.
        BDFSensorType* s = m_vSensors[i];
        return qexdrv::edf::Slot<int32_t>{&m_Header.numbers[i], s->IsAnnotation() ? nullptr : &s->Signal(),
                                          &s->RawBuffer()};
      });
}

int BDFFileInfoType::LoadEvents() {
  EEGFileInfoType::LoadEvents();
  DoLoadEvents();
  return 0;
}

// Both kinds of events are placed by the same m_TimeLine, so triggers and annotations agree about
// the pauses of a discontinuous file.
int BDFFileInfoType::DoLoadEvents() {
  LoadStatusEvents();
  qexdrv::edf::LoadAnnotationEvents<BDFTime>(*this, m_pFile, m_Header, 3, m_TimeLine);
  return 0;
}

void BDFFileInfoType::LoadStatusEvents() {
  EventsManager* events = FileInfo::GetEvMgr();
  const int signal = qexdrv::bdf::StatusSignal(m_Header);
  if (!events || signal < 0 || m_Header.dataSignals == 0) return;
  // With too many runs the scan returns no triggers, so the loop below adds nothing and only the
  // note tells of it.
  const qexdrv::bdf::StatusTriggers found = qexdrv::bdf::ScanStatus(m_pFile, m_Header, signal, m_TimeLine);
  if (found.tooManyRuns) formats::AddOpenNote(this, qexdrv::bdf::TooManyRunsText(GetMainFileName()));
  // A rate of 0 is replaced by 1, so that the times below are not built on a zero rate.
  const unsigned int rate = events->GetEventsSR() ? events->GetEventsSR() : 1;
  for (qexdrv::bdf::Trigger const& t : found.triggers) {
    // One sample of the signal is a spot; a code held longer, a state.
    const Event::Class::enClass cls = t.samples > 1 ? Event::Class::State : Event::Class::Spot;
    const std::string name = std::to_string(t.code);
    // Looked up by name and class together: code 5 seen for one sample and code 5 held longer ask
    // for two types, both named "5".
    XEventType* type = events->GetEventType(name.c_str(), cls, 0);
    if (!type) type = CreateNewEventType(name.c_str(), cls, Event::BuildMode::Editable, "");
    if (!type) continue;
    // A spot ends where it begins, although t.end lies later: with 256 Status samples in a record
    // of 2048 positions, one sample spans 8 of them. A state ends one past its last sample.
    BDFTime b(t.begin, rate), e(cls == Event::Class::State ? t.end : t.begin, rate);
    events->FastAddSingleEvent(type->CreateSingleEvent(XTimeInterval(&b, &e, 0, 0), nullptr));
  }
}

XSingleEvent* BDFFileInfoType::AddEvent(XEventType const* type, BDFTime const& start, BDFTime const& stop,
                                        Attributes* attributes) {
  return qexdrv::AddDriverEvent<BDFSingleEvent>(FileInfo::GetEvMgr(), "BDF", type, start, stop, attributes);
}

int BDFFileInfoType::FileOpen(char const* name, int mode) {
  const int r = FileInfo::FileOpen(name, mode);
  // Words already set by a deeper step are kept, as they may say more than the code does.
  if (r != 0 && tracecore::OpenFailure(this).empty()) tracecore::SetOpenFailure(this, DescribeOpenFailure(r));
  if (r != 0) return r;
  // Asked only after a successful open, when m_Header describes the file.
  qexdrv::edf::TellIfCutShort(m_Header, name ? name : "");
  return r;
}

std::string BDFFileInfoType::DescribeOpenFailure(int code) const {
  return qexdrv::edf::DescribeOpenFailure(code, "It is not a BDF file: it lacks the BIOSEMI mark.",
                                          &m_Header);
}

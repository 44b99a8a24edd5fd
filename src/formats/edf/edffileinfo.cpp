/*
 * Opens EDF and EDF+ files and reads their samples on demand. BeforeOpen parses the header into
 * m_Header and leaves m_pFile open; sensors, length, start time, events and each window or row
 * load are then worked out from those two. m_vSensors and m_Header.numbers share one index, which
 * ties a sensor to its signal in the records. Most of the format work is done by the shared
 * qexdrv::edf helpers, with this class supplying its own types and state.
 */
#include "formats/edf/edffileinfo.h"

#include <strings.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <sstream>

#include "formats/common/cutshort.h"
#include "formats/common/edfannotations.h"
#include "formats/common/edfrecords.h"
#include "formats/common/edftimeline.h"
#include "platform/os/numconv.h"
#include "tracecore/recording/openfailure.h"

void EDFFileInfoType::ReadPatient(std::string const& field, bool plus, PatientRecord& patient) {
  qexdrv::edf::ReadPatient(field, plus, patient);
}

// The pointer is cleared, so a second call does nothing; BeforeOpen relies on this when it starts
// and when the header is refused.
void EDFFileInfoType::CloseInput() {
  if (m_pFile) std::fclose(m_pFile);
  m_pFile = nullptr;
}

void EDFFileInfoType::CreateObjectsBuilder() { SetObjBuilder(new EDFObjectsBuilder()); }

// The weight u follows half a cosine wave, so the curve leaves a and reaches b with no slope: t 0
// gives a, t 1 gives b, and t 0.25 between 0 and 10 gives about 1.46, not 2.5.
double EDFFileInfoType::CosineInterpolate(double a, double b, double t) {
  const double u = (1 - std::cos(t * M_PI)) * 0.5;
  return (1 - u) * a + u * b;
}

int EDFFileInfoType::BeforeOpen(char const* path) {
  const int base = EEGFileInfoType::BeforeOpen(path);
  if (base != 0) return base;
  // Everything from an earlier open is dropped first, so a failure further down cannot leave the
  // old file's header or sensors in use.
  CloseInput();
  m_Header = qexdrv::edf::Header();
  m_TimeLine = {};
  m_vSensInfo.clear();
  m_vSensors.clear();
  m_nDataRecords = 0;
  m_nSignals = 0;
  m_nDataOffset = 0;
  m_nRecordSize = 0;
  m_dRecordDuration = 0;
  if (!path) return -10;
  m_pFile = std::fopen(path, "rb");
  if (!m_pFile) return -10;
  const int r = qexdrv::edf::ReadHeader(m_pFile, 2, m_Header);
  if (r != 0) {
    CloseInput();
    return r;
  }
  // Done before anything else takes values from m_Header, so that the sensors' ranges and the
  // sample scaling agree on the unit.
  qexdrv::edf::ScaleVoltagesToMicrovolts(m_Header);
  // Signals in records that last no time have no rate: said in the open's box.
  formats::AddOpenNote(this, qexdrv::edf::RatelessText(m_Header, path));
  qexdrv::edf::Header const& h = m_Header;
  m_nVersion = platform::ToInt(h.version);
  m_dFirstRecordStart = 0;
  qexdrv::edf::ReadFirstRecordStart(m_pFile, h, 2, m_dFirstRecordStart);
  m_TimeLine = qexdrv::edf::ReadTimeLine(m_pFile, h, 2);
  m_nDataOffset = h.headerBytes;
  // Only the first five characters count, in either case, so text after "EDF+C" does no harm.
  // Anything else is treated as plain EDF.
  if (strncasecmp(h.reserved.c_str(), "EDF+C", 5) == 0)
    m_nFormatType = etEDFPlusC;
  else if (strncasecmp(h.reserved.c_str(), "EDF+D", 5) == 0)
    m_nFormatType = etEDFPlusD;
  else
    m_nFormatType = etEDF;
  // Must follow the format test, since the patient field is read differently for EDF+.
  ReadPatient(h.patient, m_nFormatType != etEDF, GetPatient());
  m_nDataRecords = h.records;
  m_dRecordDuration = h.duration;
  m_nSignals = h.signals;
  m_nRecordSize = h.recordBytes;
  // A file with annotation signals only has no samples to prepare for.
  if (h.dataSignals > 0) qexdrv::edf::PrepareReading(h);
  return 0;
}

int EDFFileInfoType::LoadLength() {
  TraceInfoType* trace = FileInfo::GetTIT();
  if (!trace) return 0;
  // Every record holds maxSamples at the full rate. Records of no duration
  // (annotations only) hold none: LoadEvents sets the length from the events.
  const long long samples = m_dRecordDuration > 0 ? m_nDataRecords * m_Header.maxSamples : 0;
  trace->SetRecLenSmpl(static_cast<unsigned int>(std::min<long long>(samples, 0xFFFFFFFFLL)), 0);
  return 0;
}

int EDFFileInfoType::LoadSensors() {
  return qexdrv::edf::LoadSignalSensors(*this, m_Header, m_Header.infos, m_vSensors);
}

void EDFFileInfoType::CreateRecordingTime() {
  if (TraceInfoType* trace = FileInfo::GetTIT())
    qexdrv::edf::SetRecordingStart<EDFTimeWithOffset>(*trace, m_Header, m_dFirstRecordStart, m_TimeLine);
}

int EDFFileInfoType::DoLoadData() {
  const int base = EEGFileInfoType::DoLoadData();
  if (base != 0) return base;
  TraceInfoType* trace = FileInfo::GetTIT();
  if (!m_pFile || !trace) return -10;
  // With annotation signals only there is nothing to read from the records, so the window is
  // handled apart.
  if (m_Header.dataSignals == 0) return qexdrv::edf::LoadEmptyWindow(*this, *trace);
  return qexdrv::edf::LoadViewWindow<int16_t>(
      m_pFile, m_Header, *trace, m_vSensors.size(), [this](unsigned long long n) { AllocMemory(n); },
      [this](size_t i) {
        // The callback pairs signal i's scaling numbers with sensor i's buffers. An annotation
        // signal gets a null signal pointer because its bytes are text, not samples.
        EDFSensorType* s = m_vSensors[i];
        return qexdrv::edf::Slot<int16_t>{&m_Header.numbers[i], s->IsAnnotation() ? nullptr : &s->Signal(),
                                          &s->RawBuffer()};
      });
}

// Turns sensors into signal indices for a row read and refuses the whole list if any sensor does
// not fit: one that is not of this recording, an annotation, or one sampled below the full rate.
// With maxSamples 256, a signal of 1 sample per record is refused, since its rows would not line
// up with the others.
bool EDFFileInfoType::RowSignals(std::list<SensorType const*> const& sensors,
                                 std::vector<size_t>& signals) const {
  signals.clear();
  if (!m_pFile || m_Header.dataSignals == 0 || m_Header.maxSamples <= 0 ||
      m_vSensors.size() > m_Header.numbers.size())
    return false;
  for (SensorType const* c : sensors) {
    const auto at = std::find(m_vSensors.begin(), m_vSensors.end(), c);
    if (at == m_vSensors.end() || (*at)->IsAnnotation()) return false;
    const auto i = static_cast<size_t>(at - m_vSensors.begin());
    if (m_Header.numbers[i].samples != m_Header.maxSamples) return false;
    signals.push_back(i);
  }
  // An empty list counts as not readable.
  return !signals.empty();
}

bool EDFFileInfoType::CanReadRows(std::list<SensorType const*> const& sensors) const {
  std::vector<size_t> signals;
  return RowSignals(sensors, signals);
}

int EDFFileInfoType::ReadRows(std::list<SensorType const*> const& sensors, unsigned long long first,
                              size_t count, float* out) {
  std::vector<size_t> signals;
  // The same test as CanReadRows, repeated here so that a caller that did not ask first gets -10.
  if (!RowSignals(sensors, signals)) return -10;
  // Records are read by position into a buffer of the calling thread's own,
  // so that several threads may read rows of the file at once.
  thread_local std::vector<unsigned char> buffer;
  return qexdrv::edf::LoadRows(m_pFile, m_Header, signals, static_cast<long long>(first),
                               static_cast<long long>(count), out, buffer);
}

int EDFFileInfoType::DoClose() {
  // Writing is finished before the base closes, and the base's close runs even if that failed. The
  // write's error is the one returned when both fail.
  const int finished = FinishWrite();
  const int base = EEGFileInfoType::DoClose();
  return finished != 0 ? finished : base;
}

int EDFFileInfoType::LoadEvents() {
  const int base = EEGFileInfoType::LoadEvents();
  if (base != 0) return base;
  // Runs only after the base has succeeded; for records of no duration this step also settles the
  // recording's length.
  DoLoadEvents();
  return 0;
}

int EDFFileInfoType::DoLoadEvents() {
  qexdrv::edf::LoadAnnotationEvents<EDFTime>(*this, m_pFile, m_Header, 2, m_TimeLine);
  return 0;
}

XSingleEvent* EDFFileInfoType::AddEvent(XEventType const* type, EDFTime const& start, EDFTime const& stop,
                                        Attributes* attributes) {
  return qexdrv::AddDriverEvent<EDFSingleEvent>(FileInfo::GetEvMgr(), "EDF", type, start, stop, attributes);
}

int EDFFileInfoType::FileOpen(char const* name, int mode) {
  const int r = FileInfo::FileOpen(name, mode);
  if (r != 0 && tracecore::OpenFailure(this).empty()) tracecore::SetOpenFailure(this, DescribeOpenFailure(r));
  if (r != 0) return r;
  // Reached only after a successful open: a file cut short is still opened, and the user is told.
  qexdrv::edf::TellIfCutShort(m_Header, name ? name : "");
  return r;
}

std::string EDFFileInfoType::DescribeOpenFailure(int code) const {
  // The header is passed along so that the words can draw on what was read before the failure.
  return qexdrv::edf::DescribeOpenFailure(code, "It is not an EDF file.", &m_Header);
}

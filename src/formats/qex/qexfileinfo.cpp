// The native recording object: construction, the open and close steps, and
// the reading of length, times, subject, sensors and fiducial points.
#include "formats/qex/qexfileinfo.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <fstream>
#include <iterator>
#include <limits>
#include <sstream>

#include "formats/qex/qexbuilder.h"
#include "formats/qex/qextime.h"
#include "formats/qex/qexxml.h"
#include "platform/os/atomicfile.h"
#include "platform/os/folders.h"
#include "syscore/filepath.h"
#include "tracecore/events/eventsmanager.h"
#include "tracecore/recording/openfailure.h"
#include "tracecore/recording/traceinfo.h"
#include "tracecore/sensors.h"

using qexformat::AttrDouble;
using qexformat::AttrInt;
using qexformat::AttrText;
using qexformat::AttrUInt;
using qexformat::ChildText;
using qexformat::ChildUInt;

void QexFileInfoType::FileCloser::operator()(std::FILE* f) const {
  if (f) std::fclose(f);
}

QexFileInfoType::QexFileInfoType() = default;

QexFileInfoType::~QexFileInfoType() { CloseSampleFile(false); }

QexHelper* QexFileInfoType::GetHelper() { return dynamic_cast<QexHelper*>(FileInfo::GetHelper()); }

QexHelper const* QexFileInfoType::GetHelper() const {
  return dynamic_cast<QexHelper const*>(FileInfo::GetHelper());
}

bool QexFileInfoType::IsFileCapableOf(Vx::File::Caps caps) const {
  if (GetFileMode() == 0) return false;
  switch (static_cast<unsigned int>(caps)) {
    case 0x101:
    case 0x102:
    case 0x104:
    case 0x120:
    case 0x201:
    case 0x202:
    case 0x204:
    case 0x220:
    case 0x401:
    case 0x402:
    case 0x404:
    case 0x410:
    case 0x420:
    case 0x801:
    case 0x802:
    case 0x804:
    case 0x820:
      return true;
  }
  return false;
}

void QexFileInfoType::SetMainFileName(std::string const& name) {
  EEGFileInfoType::SetMainFileName(name);
  FilePath header(name.c_str());
  header.SetExt("qex");
  m_sHeaderPath = header.GetFullPath();
}

void QexFileInfoType::CreateObjectsBuilder() { SetObjBuilder(new QexObjectsBuilder()); }

std::map<std::string, double> QexFileInfoType::GetImpedanceVect(int) const { return {}; }

// ---------------------------------------------------------------------------
// Open

void QexFileInfoType::ReadVersion() {
  QexHelper* h = GetHelper();
  pugi::xml_node info = h->GetXMLDocRoot().child("FileInfo");
  unsigned int version = AttrUInt(info, "Version");
  if (version == 0) version = ChildUInt(info, "Version");
  h->SetFormatVersion(version);
}

int QexFileInfoType::BeforeOpen(char const* name) {
  FileInfo::BeforeOpen(name);
  QexHelper* h = GetHelper();
  if (!h) return kErrNoHelper;
  CloseSampleFile(false);
  m_nSampleOpenFailure = 0;

  // A header that does not parse is refused, and never written back over its
  // file: read as an empty one it would give a recording without sensors.
  h->ResetDocument();
  m_filterElements.clear();
  m_savedDocText.reset();
  m_bOriginalKept = false;
  m_docState = h->LoadXMLDoc(name ? name : "") ? DocState::Loaded : DocState::LoadFailed;
  if (m_docState == DocState::LoadFailed || !h->GetXMLDocRoot().first_child()) {
    tracecore::SetOpenFailure(this, qexformat::DocumentFailure(name ? name : "", "native header"));
    // The close that follows the refusal must leave the file as it is.
    m_docState = DocState::LoadFailed;
    return kErrHeader;
  }
  ReadVersion();

  pugi::xml_node recording = h->GetXMLDocRoot().child("Recording");
  // An average file is a native document too, of averages and no samples:
  // only its content tells it from a recording's header.
  if (!recording && h->GetXMLDocRoot().child("ERP") && GetFileMode() != kModeTolerant) {
    tracecore::SetOpenFailure(
        this,
        "It is a native average file, not a recording: averages open with the recording "
        "they were made of.");
    m_docState = DocState::LoadFailed;
    return kErrHeader;
  }
  unsigned int rate = 0;
  unsigned int samples = 0;
  if (h->IsOlderForm()) {
    rate = ChildUInt(recording, "BaseSR");
    samples = ChildUInt(recording, "Samples");
  } else {
    rate = AttrUInt(recording, "BaseSR");
    samples = AttrUInt(recording, "Samples");
  }
  SetSR(rate, true);
  if (rate != 0 && samples != 0 && GetTIT()) GetTIT()->SetRecLenSmpl(samples, rate);

  const int layout = ReadSampleLayout();
  if (layout != 0) {
    if (tracecore::OpenFailure(this).empty())
      tracecore::SetOpenFailure(
          this, "Its header names a sample layout (DataMode, SortMode) this reader cannot decode.");
    return layout;
  }
  const int opened = OpenSampleFile(name);
  // The tolerant mode keeps the header when the samples cannot be opened; the
  // open still fails, with this code, once the header has been read.
  if (opened != 0 && GetFileMode() == kModeTolerant) {
    CloseSampleFile(false);
    m_nSampleOpenFailure = opened;
    return 0;
  }
  return opened;
}

int QexFileInfoType::DoOpen(char const* name) {
  const int r = EEGFileInfoType::DoOpen(name);
  if (r != 0) return r;
  if (m_nSampleOpenFailure != 0) return m_nSampleOpenFailure;
  return GetHelper() ? 0 : kErrNoHelper;
}

int QexFileInfoType::AfterOpen() {
  const int r = EEGFileInfoType::AfterOpen();
  QexHelper* h = GetHelper();
  if (!h) return kErrNoHelper;

  pugi::xml_node doc = h->GetXMLDocRoot();
  pugi::xml_node info = GetChildOrAppend(doc, "FileInfo");
  std::string first, last, birth, gender;
  if (!h->IsOlderForm()) {
    pugi::xml_node subject = GetChildOrAppend(GetChildOrAppend(info, "Owner"), "Subject");
    first = AttrText(subject, "FirstName");
    last = AttrText(subject, "LastName");
    birth = AttrText(subject, "BirthDate");
    gender = AttrText(subject, "Gender");
  } else {
    pugi::xml_node owner = GetChildOrAppend(doc, "Owner");
    first = ChildText(owner, "FirstName");
    last = ChildText(owner, "LastName");
    birth = ChildText(owner, "BirthDate");
    gender = ChildText(owner, "Gender");
  }
  SetPatientName((first + " " + last).c_str());
  SetPatientFirstName(first.c_str());
  SetPatientLastName(last.c_str());
  SetPatientBirthDate(birth.c_str());
  SetPatientGender(gender.c_str());
  // What the open itself added (an empty owner) is no change of the user's.
  m_savedDocText = HeaderDocumentText();
  return r;
}

int QexFileInfoType::LoadSensors() {
  QexHelper* h = GetHelper();
  TraceInfoType* trace = GetTIT();
  if (!h || !trace) return -1;
  pugi::xml_node doc = h->GetXMLDocRoot();
  int index = 0;
  for (pugi::xml_node s = doc.child("Sensor"); s; s = s.next_sibling("Sensor")) {
    auto* sensor = new SensorType(s);
    if (sensor->GetAcqSR() == 0) sensor->SetAcqSR(trace->GetMemDataSR());
    trace->AddSensor(index++, sensor);
  }
  auto points = GetFiducialPoints();
  for (pugi::xml_node p = doc.child("Recording").child("FiducialPoint"); p;
       p = p.next_sibling("FiducialPoint"))
    points[AttrText(p, "Name")] = {AttrDouble(p, "X"), AttrDouble(p, "Y"), AttrDouble(p, "Z")};
  SetFiducialPoints(points);
  return 0;
}

int QexFileInfoType::LoadLength() {
  QexHelper* h = GetHelper();
  if (!h) return -1;
  pugi::xml_node recording = h->GetXMLDocRoot().child("Recording");
  unsigned int samples = 0;
  unsigned int rate = 0;
  if (!h->IsOlderForm()) {
    samples = AttrUInt(recording, "Samples");
    rate = AttrUInt(recording, "BaseSR");
  }
  if (h->IsOlderForm() || static_cast<unsigned long long>(samples) * rate == 0) {
    samples = ChildUInt(recording, "Samples");
    rate = ChildUInt(recording, "BaseSR");
  }
  if (GetTIT()) GetTIT()->SetRecLenSmpl(samples, rate);
  return 0;
}

namespace {

QexTimeWithOffset TimeOf(pugi::xml_node const& node, unsigned int rate) {
  auto u = [&](char const* name) { return static_cast<unsigned int>(AttrInt(node, name)); };
  return QexTimeWithOffset(AttrInt(node, "Year"), u("Month"), u("Day"), u("Hour"), u("Minute"), u("Second"),
                           u("Millisecond"), 0, rate);
}

int ClampToInt(long long v) { return static_cast<int>(std::clamp<long long>(v, INT_MIN, INT_MAX)); }

}  // namespace

void QexFileInfoType::CreateRecordingTime() {
  QexHelper* h = GetHelper();
  TraceInfoType* trace = GetTIT();
  if (!h || !trace) return;
  pugi::xml_node recording = h->GetXMLDocRoot().child("Recording");
  pugi::xml_node beginNode = recording.child("Begin");

  const std::string d = "-";
  const std::string c = ":";
  auto text = [&](char const* name) { return std::to_string(AttrInt(beginNode, name)); };
  SetFileRecordDate(text("Day") + d + text("Month") + d + text("Year"));
  SetFileRecordTime(text("Hour") + c + text("Minute") + c + text("Second"));

  unsigned int rate = trace->GetMemDataSR();
  if (rate == 0) rate = GetSR();
  if (rate == 0 && GetEvMgr()) rate = GetEvMgr()->GetEventsSR();
  const unsigned int memRate = trace->GetMemDataSR();

  QexTimeWithOffset begin = TimeOf(beginNode, rate);
  // The end counts on from the begin by the samples and pauses: "End" holds
  // the stop's calendar time, and files written before it did hold the
  // begin's there, so that counting on from "End" would go too far.
  QexTimeWithOffset end = begin;
  end.OffsetBySamples(ClampToInt(trace->GetNumSamples(Sample::Real, 0)), memRate);

  XTimeList pauses;
  const long long count = GetNumSamples();
  for (pugi::xml_node p = recording.child("Pause"); p; p = p.next_sibling("Pause")) {
    const int vsb = AttrInt(p, "VSB");
    if (!(vsb < count || !pauses.empty())) continue;
    const int vse = AttrInt(p, "VSE");
    // A pause that ends before it begins cannot be placed on the time line.
    if (vse < vsb) continue;
    std::unique_ptr<XTime> b(begin.Clone());
    std::unique_ptr<XTime> e(begin.Clone());
    b->OffsetBySamples(vsb, memRate);
    e->OffsetBySamples(vse, memRate);
    pauses.Append(XTimeInterval(b.get(), e.get()));
    end.OffsetBySamples(vse - vsb, memRate);
  }
  trace->SetRecTimeInterval(XTimeInterval(&begin, &end));
  trace->SetPauseList(pauses);
}

int QexFileInfoType::UpdateSamplesXML() {
  QexHelper* h = GetHelper();
  if (!h) return -1;
  pugi::xml_node recording = GetChildOrAppend(h->GetXMLDocRoot(), "Recording");
  const unsigned int count = GetTIT() ? GetTIT()->GetNumSamples(Sample::Real, GetSR()) : 0;
  if (h->IsOlderForm())
    qexformat::SetChildText(recording, "Samples", qexformat::IntText(count));
  else
    qexformat::SetAttr(recording, "Samples", static_cast<long long>(count));
  return 0;
}

// ---------------------------------------------------------------------------
// Close and save

std::string QexFileInfoType::HeaderDocumentText() const {
  QexHelper const* h = GetHelper();
  if (!h) return {};
  std::ostringstream text;
  h->GetXMLDocRoot().print(text, "\t", pugi::format_indent);
  return text.str();
}

bool QexFileInfoType::SaveHeaderDocument() {
  QexHelper* h = GetHelper();
  // Only a document that was read whole or built by a save is written: a
  // header that failed to parse, or one never read, keeps its file.
  if (!h || m_sHeaderPath.empty()) return false;
  if (m_docState != DocState::Loaded && m_docState != DocState::Written) return false;
  // The header file as it stood before this recording first wrote it is kept
  // byte for byte as ".bak" (the rewrite drops what the reader does not keep,
  // such as comments); later writes of the same recording leave that copy
  // alone. Without the copy the header is not written over.
  if (!m_bOriginalKept && platform::IsRegularFile(m_sHeaderPath)) {
    FilePath backup(m_sHeaderPath.c_str());
    backup.SetExt(".bak");
    std::ifstream in(m_sHeaderPath, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!in.is_open() || in.bad() || !platform::WriteFileAtomic(backup.GetFullPath(), bytes)) return false;
  }
  if (!h->SaveXMLDoc(m_sHeaderPath.c_str())) return false;
  m_bOriginalKept = true;
  if (m_docState == DocState::Loaded) m_savedDocText = HeaderDocumentText();
  return true;
}

int QexFileInfoType::AfterClose() {
  FileInfo::AfterClose();
  if (!GetHelper()) return kErrNoHelper;
  const bool wasWriting = m_writeFile != nullptr;
  CloseSampleFile(true);
  if (wasWriting && m_bWriteFailed) {
    // A sample file that could not be completed leaves the previous
    // recording as it was, header included, and this document is not
    // written later either.
    m_docState = DocState::None;
    return 0;
  }
  // A recording that was only read keeps its header file untouched (no
  // rewrite, no ".bak"): only a document changed since it was opened or last
  // saved (events, montages, filters stored into it) is written. A failed
  // open never took its picture of the document, so it writes nothing either.
  if (m_docState == DocState::Loaded && (!m_savedDocText || *m_savedDocText == HeaderDocumentText()))
    return 0;
  return SaveHeaderDocument() ? 1 : 0;
}

int QexFileInfoType::AfterSaveData() {
  FileInfo::AfterSaveData();
  if (!GetHelper()) return kErrNoHelper;
  // While a new sample file is being written, the header waits for the close
  // that puts the sample file in place, so that the two always match.
  if (m_writeFile) return 0;
  return SaveHeaderDocument() ? 1 : 0;
}

int QexFileInfoType::WriteHeader(char const* headerPath, char const* name,
                                 std::list<SensorType const*>& sensors, GenericPlatform* platform) {
  const int a = WriteHeaderXML(headerPath, name, sensors, platform);
  const int b = WriteHeaderBIN(name, sensors);
  return a + b;
}

// The recording's part of the native header document.
#include <climits>

#include "formats/qex/qexfileinfo.h"
#include "formats/qex/qextime.h"
#include "formats/qex/qexxml.h"
#include "tracecore/recording/traceinfo.h"
#include "tracecore/recording/xtime.h"

using qexformat::SetAttr;
using qexformat::SetChildText;

int QexFileInfoType::WriteHeaderXML(char const* headerPath, char const* name,
                                    std::list<SensorType const*> const& sensors, GenericPlatform* platform) {
  QexHelper* h = GetHelper();
  if (!h) return kErrNoHelper;
  h->WriteHeaderXML(headerPath, name, sensors, platform);
  m_docState = DocState::Written;
  m_bOriginalKept = false;

  pugi::xml_node doc = h->GetXMLDocRoot();
  pugi::xml_node info = GetChildOrAppend(doc, "FileInfo");
  pugi::xml_node owner = GetChildOrAppend(info, "Owner");
  pugi::xml_node subject = GetChildOrAppend(owner, "Subject");
  pugi::xml_node data = GetChildOrAppend(info, "Data");
  // A subject known by its whole name alone (as some formats hold it) keeps
  // it as the last name: the header has no place for the whole name.
  std::string firstName = GetPatientFirstName(), lastName = GetPatientLastName();
  if (firstName.empty() && lastName.empty()) {
    const std::string full = GetPatient().GetFullName();
    const size_t from = full.find_first_not_of(' ');
    if (from != std::string::npos) lastName = full.substr(from, full.find_last_not_of(' ') - from + 1);
  }
  const std::string gender = GetPatientGender();
  if (!h->IsOlderForm()) {
    SetAttr(subject, "FirstName", firstName.c_str());
    SetAttr(subject, "LastName", lastName.c_str());
    SetAttr(subject, "BirthDate", GetPatientBirthDate());
    // Only a known sex: the reader takes an absent one as empty.
    if (!gender.empty()) SetAttr(subject, "Gender", gender.c_str());
    SetAttr(data, "Type", "EEG");
  } else {
    // The older form keeps the subject where its reader looks: under DOC/Owner.
    pugi::xml_node older = GetChildOrAppend(doc, "Owner");
    SetChildText(older, "FirstName", firstName.c_str());
    SetChildText(older, "LastName", lastName.c_str());
    SetChildText(older, "BirthDate", GetPatientBirthDate());
    if (!gender.empty()) SetChildText(older, "Gender", gender.c_str());
    SetChildText(data, "Type", "EEG");
  }

  TraceInfoType* trace = GetTIT();
  pugi::xml_node recording = GetChildOrAppend(doc, "Recording");
  const unsigned int samples = trace ? trace->GetNumSamples(Sample::Real, GetSR()) : 0;
  if (!h->IsOlderForm()) {
    SetAttr(recording, "BaseSR", static_cast<long long>(GetSR()));
    SetAttr(recording, "Samples", static_cast<long long>(samples));
  } else {
    SetChildText(recording, "BaseSR", qexformat::IntText(GetSR()));
    SetChildText(recording, "Samples", qexformat::IntText(samples));
  }

  // Written again, the recording's lists replace the ones there.
  qexformat::RemoveChildren(recording, "FiducialPoint");
  qexformat::RemoveChildren(recording, "Pause");
  for (auto const& [pointName, xyz] : GetFiducialPoints()) {
    pugi::xml_node p = recording.append_child("FiducialPoint");
    p.append_attribute("Name").set_value(pointName.c_str());
    p.append_attribute("X").set_value(qexformat::DoubleText(xyz.size() > 0 ? xyz[0] : 0.0).c_str());
    p.append_attribute("Y").set_value(qexformat::DoubleText(xyz.size() > 1 ? xyz[1] : 0.0).c_str());
    p.append_attribute("Z").set_value(qexformat::DoubleText(xyz.size() > 2 ? xyz[2] : 0.0).c_str());
  }

  XTime const* start = trace ? trace->GetStartRecTime() : nullptr;
  XTime const* stop = trace ? trace->GetStopRecTime() : nullptr;
  pugi::xml_node begin = GetChildOrAppend(recording, "Begin");
  pugi::xml_node end = GetChildOrAppend(recording, "End");
  // The time attributes are appended: a rewritten element starts empty.
  begin.remove_attributes();
  end.remove_attributes();
  h->WriteTime(begin, start);
  // The end is the begin moved on by what the file holds, its samples and
  // pauses, as a calendar time: the stop time the recording came with may be
  // a time offset that still carries the begin's calendar fields.
  if (start && stop && GetSR() != 0) {
    long long held = samples;
    for (XTimeInterval const& pause : trace->GetPauseList())
      if (pause.Begin() && pause.End()) held += pause.End()->GetSamplesFrom(pause.Begin(), GetSR());
    QexTimeWithOffset stopAt(static_cast<int>(start->GetYear()), start->GetMonth(), start->GetDay(),
                             start->GetHour(), start->GetMinute(), start->GetSecond(),
                             start->GetMillisecond(), 0, GetSR());
    stopAt.SetTicks(held);
    const QexTimeWithOffset calendar = CalendarTimeOf(stopAt);
    h->WriteTime(end, &calendar);
  } else {
    h->WriteTime(end, stop);
  }

  if (trace) {
    for (XTimeInterval const& pause : trace->GetPauseList()) {
      pugi::xml_node p = recording.append_child("Pause");
      const long long b = start && pause.Begin() ? pause.Begin()->GetSamplesFrom(start, GetSR()) : 0;
      const long long e = start && pause.End() ? pause.End()->GetSamplesFrom(start, GetSR()) : 0;
      p.append_attribute("VSB").set_value(qexformat::IntText(b).c_str());
      p.append_attribute("VSE").set_value(qexformat::IntText(e).c_str());
    }
  }

  SaveSensors(sensors);
  SaveMontages();
  SaveEvents();
  SaveFilters();
  return 0;
}

int QexFileInfoType::SaveSensors(std::list<SensorType const*> const& sensors) const {
  FileInfo::SaveSensors(sensors);
  QexHelper const* h = GetHelper();
  if (!h) return kErrNoHelper;
  pugi::xml_node doc = h->GetXMLDocRoot();
  qexformat::RemoveChildren(doc, "Sensor");
  return h->SaveSensorsList(doc, sensors);
}

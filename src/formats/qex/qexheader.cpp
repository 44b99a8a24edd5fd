// The recording's part of the native header document.
#include <climits>

#include "formats/qex/qexfileinfo.h"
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

  pugi::xml_node doc = h->GetXMLDocRoot();
  pugi::xml_node info = GetChildOrAppend(doc, "FileInfo");
  pugi::xml_node owner = GetChildOrAppend(info, "Owner");
  pugi::xml_node subject = GetChildOrAppend(owner, "Subject");
  pugi::xml_node data = GetChildOrAppend(info, "Data");
  if (!h->IsOlderForm()) {
    SetAttr(subject, "FirstName", GetPatientFirstName());
    SetAttr(subject, "LastName", GetPatientLastName());
    SetAttr(subject, "BirthDate", GetPatientBirthDate());
    SetAttr(data, "Type", "EEG");
  } else {
    // The older form keeps the subject where its reader looks: under DOC/Owner.
    pugi::xml_node older = GetChildOrAppend(doc, "Owner");
    SetChildText(older, "FirstName", GetPatientFirstName());
    SetChildText(older, "LastName", GetPatientLastName());
    SetChildText(older, "BirthDate", GetPatientBirthDate());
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
  h->WriteTime(end, stop);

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

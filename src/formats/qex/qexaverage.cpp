/*
 * Reads and writes averages as one XML document, turning each sensor's mean, deviation and count
 * buffer into tab-separated text and back. A load parses the document, restores the settings and
 * trials, and then makes one sensor with its buffer for each stored sensor. When a recording is
 * given, its events manager is set before that, so that trials take their types from it, and its
 * sensors replace the ones just read. Buffers are found by sensor pointer, so the sensor list, the
 * buffer map and the list of owned sensors have to change together. A save goes the other way and
 * touches the file only after the whole document is built.
 */
#include "formats/qex/qexaverage.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <string>

#include "formats/qex/qexsensor.h"
#include "formats/qex/qextime.h"
#include "formats/qex/qexxml.h"
#include "platform/os/folders.h"
#include "platform/os/numconv.h"
#include "tracecore/events/eventsmanager.h"
#include "tracecore/recording/eegfileinfo.h"
#include "tracecore/recording/nocase.h"
#include "tracecore/recording/traceinfo.h"

using namespace Qex::Format;
using qexformat::AttrInt;
using qexformat::AttrText;
using qexformat::AttrUInt;
using qexformat::SetAttr;

namespace {

// Whitespace-separated numbers of a text, at most `limit` of them; reading
// stops at the first token that is not a number.
std::vector<double> Numbers(char const* text, size_t limit) {
  std::vector<double> values;
  std::string_view rest(text ? text : "");
  while (values.size() < limit) {
    size_t i = 0;
    while (i < rest.size() && std::isspace(static_cast<unsigned char>(rest[i]))) ++i;
    rest.remove_prefix(i);
    if (rest.empty()) break;
    double v = 0.0;
    size_t used = 0;
    // A parse that consumes nothing must stop the loop too, or the same text would be read again
    // until the limit is reached.
    if (!platform::ParseDouble(rest, v, &used) || used == 0) break;
    values.push_back(v);
    rest.remove_prefix(used);
  }
  return values;
}

// Picks the mean for 0, the deviation for 1 and the count otherwise. Each value ends in a tab, the
// last one too; Numbers skips it as whitespace, so counts 12, 12 and 11 come back as exactly three
// values.
std::string BufferText(AvgBuffer const& buffer, int what) {
  std::string text;
  for (MeanAndVar const& m : buffer) {
    if (what == 0)
      text += platform::FormatDouble(m.GetMean(), 6);
    else if (what == 1)
      text += platform::FormatDouble(m.GetSD(), 6);
    else
      text += std::to_string(m.Count());
    text += '\t';
  }
  return text;
}

}  // namespace

// ---------------------------------------------------------------------------
// Construction

QexAverageType::QexAverageType(ErpMacroType const& macro, std::list<SensorType const*> const& sensors,
                               int rate, char const* fileName, XTimeInterval* interval)
    : AverageTypeBase(macro, sensors, rate, fileName, interval),
      QexHelper(Type::Derived, Link::External, File::Binary, Sort::BySample, Data::Real4) {}

QexAverageType::QexAverageType(ErpMacroType const& macro, EEGFileInfoType* recording,
                               AveragingMode::Mode mode, int excludeMask, GenericProgress* progress)
    : AverageTypeBase(macro, recording, mode, excludeMask, progress),
      QexHelper(Type::Derived, Link::External, File::Binary, Sort::BySample, Data::Real4) {
  // Trial triggers are written as distances from the begin of this interval.
  if (recording && recording->GetTIT()) SetRecordingTime(recording->GetTIT()->GetRecTimeInterval());
}

QexAverageType::QexAverageType()
    : AverageTypeBase(),
      QexHelper(Type::Derived, Link::External, File::Binary, Sort::BySample, Data::Real4) {}

// Inside a constructor the virtual call reaches this class's Load, even when the object is of a
// derived class.
QexAverageType::QexAverageType(char const* fileName) : QexAverageType() { Load(fileName); }

QexAverageType::~QexAverageType() = default;

// Null for a sensor the average does not own. A caller that ignores the result destroys the sensor
// at once.
std::unique_ptr<SensorType> QexAverageType::ReleaseOwnSensor(SensorType const* sensor) {
  for (auto it = m_ownSensors.begin(); it != m_ownSensors.end(); ++it) {
    if (it->get() == sensor) {
      std::unique_ptr<SensorType> owned = std::move(*it);
      m_ownSensors.erase(it);
      return owned;
    }
  }
  return nullptr;
}

// ---------------------------------------------------------------------------
// Reading

int QexAverageType::Load(char const* path) {
  AverageTypeBase::Load(path);
  if (!path || !platform::IsReadable(path)) return -10;
  pugi::xml_document doc;
  if (!doc.load_file(path)) return -1;
  // pugixml's default parsing keeps neither the XML declaration nor comments as nodes, so the
  // first child is the root element. Its name is not checked here.
  return ReadXML(doc.first_child());
}

// The rate comes first because the trial times below are built from it. An element that is not
// there is a null pugixml node, over which the loops run zero times.
int QexAverageType::ReadXML(pugi::xml_node const& doc) {
  pugi::xml_node erp = doc.child("ERP");
  // A negative rate becomes 0 instead of wrapping to a huge unsigned number.
  SetSR(static_cast<unsigned int>(std::max(0, AttrInt(erp, "SR"))));
  SetName(AttrText(erp, "Name").c_str());

  if (!m_macro) m_macro = std::make_unique<ErpMacroType>();
  // The macro's code is only kept for the return value; the trials and sensors are read whatever
  // it is.
  const int result = m_macro->ReadXML(erp.child("Macro"));

  pugi::xml_node mode = erp.child("Mode");
  m_avgMode = static_cast<AveragingMode::Mode>(AttrInt(mode, "Type"));
  m_excludeMask = AttrInt(mode, "Exclude");

  pugi::xml_node trials = erp.child("Trials");
  ClearTrialsList();
  // The counts are taken as stored, not from the number of "Trial" elements.
  SetStoredCounts(AttrInt(trials, "Total"), AttrUInt(trials, "Accepted"));

  const unsigned int rate = GetSR();
  if (!m_pEvents) {
    // The trials of an earlier load are cleared by now, so none still points to a type of the
    // manager replaced here.
    m_pOwnEvents = std::make_unique<EventsManager>();
    m_pOwnEvents->SetEventsSR(rate);
  }
  for (pugi::xml_node t = trials.child("Trial"); t; t = t.next_sibling("Trial")) {
    const int trigger = AttrInt(t, "Trigger");
    const int discard = AttrInt(t, "Discard");
    const std::string label = AttrText(t, "Type");
    XEventType const* type = nullptr;
    std::unique_ptr<XTime> time;
    if (m_pEvents) {
      // The recording's manager is only looked up, never extended, so a label without a type there
      // adds nothing to it.
      type = m_pEvents->GetEventType(label.c_str(), Event::Class::Spot, 0);
      if (m_recInterval && m_recInterval->Begin()) {
        time.reset(m_recInterval->Begin()->Clone());
        // The trigger is a sample distance from the recording's begin: 500 at a rate of 250 lies
        // two seconds after it.
        time->OffsetBySamples(trigger, rate);
      }
    } else {
      XEventType* own = m_pOwnEvents->GetEventType(label.c_str(), Event::Class::Spot, 0);
      if (!own) {
        own = new XEventType(label.c_str(), Event::Class::Spot, Event::BuildMode::Editable, "");
        m_pOwnEvents->AddEventType(own, nullptr);
      }
      type = own;
    }
    // With no begin to count from, the trigger counts from time 0, as WriteXML does without an
    // interval.
    if (!time) time = std::make_unique<XTime64>(trigger, rate);
    if (TrialInfo* trial = AddTrial(time.get(), type)) trial->SetDiscard(discard);
  }

  m_sensorBuffers.clear();
  m_chnBuffers.clear();
  for (pugi::xml_node s = doc.child("Sensor"); s; s = s.next_sibling("Sensor"))
    m_sensors.push_back(CreateSensor(s));
  return result;
}

SensorType* QexAverageType::CreateSensor(pugi::xml_node const& node) {
  SensorType* sensor = QexHelper::CreateSensor(node);
  // The average owns the sensor before its buffer is read, so a failure while reading cannot leak
  // it.
  m_ownSensors.emplace_back(sensor);
  AvgBuffer buffer;
  LoadBuffer(node, buffer);
  m_sensorBuffers[sensor] = buffer;
  return sensor;
}

// The number of means decides the length: "Size" 5 with three means and two deviations gives three
// samples, the last with deviation 0.
int QexAverageType::LoadBuffer(pugi::xml_node const& node, AvgBuffer& buffer) {
  pugi::xml_node mean = node.child("Mean");
  const int declared = std::max(0, AttrInt(mean, "Size"));
  // The values the file holds bound the size, so a damaged "Size" cannot ask
  // for more memory than the file accounts for.
  const std::vector<double> means = Numbers(mean.attribute("Data").value(), static_cast<size_t>(declared));
  const size_t size = means.size();
  const std::vector<double> sds = Numbers(node.child("SD").attribute("Data").value(), size);
  const std::vector<double> counts = Numbers(node.child("N").attribute("Data").value(), size);
  buffer.resize(size);
  for (size_t i = 0; i < size; ++i) {
    const double sd = i < sds.size() ? sds[i] : 0.0;
    const double n = i < counts.size() ? counts[i] : 0.0;
    // The clamp comes before the cast, since casting a double beyond the integer's range is
    // undefined. A count of 1e12 becomes 2147483647; a negative one or a NaN becomes 0.
    const long long count = n > 0 ? static_cast<long long>(std::min(n, 2147483647.0)) : 0;
    // The file holds deviations and the buffer takes variances, so a stored 3 goes in as 9.
    buffer[i] = MeanAndVar(means[i], sd * sd, static_cast<unsigned long long>(count));
  }
  return 0;
}

int QexAverageType::Load(char const* path, MontageType const& montage,
                         std::list<SensorType const*> const& sensors, EventsManager const& events) {
  // This has to be set before Load, because ReadXML chooses the source of the event types by it.
  m_pEvents = &events;
  const int result = Load(path);

  SensorType const* reference = nullptr;
  for (SensorType const* s : sensors) {
    if (!s) continue;
    if (IsReference(*s)) reference = s;
    // The loop variable is a reference to the list's own pointer, so assigning to it below
    // replaces the sensor in m_sensors.
    for (SensorType const*& t : m_sensors) {
      if (!t || t == s || !tracecore::EqualsNoCase(t->GetName(), s->GetName())) continue;
      auto b = m_sensorBuffers.find(t);
      if (b != m_sensorBuffers.end()) {
        // The buffer moves from the read sensor's key to the recording's; it is copied first
        // because erasing destroys it.
        AvgBuffer copy = b->second;
        m_sensorBuffers.erase(b);
        m_sensorBuffers[s] = copy;
      }
      // The dropped result destroys the read sensor, so its name and its buffer must not be needed
      // after this point.
      ReleaseOwnSensor(t);
      t = s;
    }
  }
  // The reference's buffer below is modelled on an existing one, so at least one has to be there.
  if (m_sensorBuffers.empty()) return -10;
  if (reference) {
    AvgBuffer const first = m_sensorBuffers.begin()->second;
    AvgBuffer flat = first;
    flat.SetZero();
    for (size_t i = 0; i < flat.size(); ++i) flat[i] = MeanAndVar(0.0, 0.0, first[i].Count());
    // This also replaces a buffer the reference may have received by name in the loop above.
    m_sensorBuffers[reference] = flat;
  }
  Mount(montage);
  return result;
}

// ---------------------------------------------------------------------------
// Writing

int QexAverageType::SaveSensor(pugi::xml_node& node, SensorType const* sensor) const {
  const int result = QexHelper::SaveSensor(node, sensor);
  // A sensor without a buffer is no error; only its record is written.
  auto b = m_sensorBuffers.find(sensor);
  if (b != m_sensorBuffers.end()) WriteBuffer(node, b->second);
  return result;
}

int QexAverageType::WriteBuffer(pugi::xml_node& node, AvgBuffer const& buffer) const {
  // The order has to match the numbers BufferText takes: 0 mean, 1 deviation, 2 count.
  char const* names[] = {"Mean", "SD", "N"};
  for (int what = 0; what < 3; ++what) {
    pugi::xml_node child = GetChildOrAppend(node, names[what]);
    SetAttr(child, "Size", static_cast<long long>(buffer.size()));
    SetAttr(child, "Data", BufferText(buffer, what));
  }
  return 0;
}

int QexAverageType::WriteXML(GenericPlatform* platform) {
  // The constructors set external binary samples; here the values stand in the document as text,
  // sensor by sensor, so the modes change before the header is written.
  SetFormatModeLink(Link::Internal);
  SetFormatModeFile(File::Ascii);
  SetFormatModeSort(Sort::ByChannel);
  // Every save starts from an empty document, so nothing is written twice.
  ResetDocument();
  const int header = QexHelper::WriteHeaderXML("", "", m_sensors, platform);

  pugi::xml_node doc = GetXMLDocRoot();
  pugi::xml_node info = GetChildOrAppend(doc, "FileInfo");
  GetChildOrAppend(info, "Owner");
  SetAttr(GetChildOrAppend(info, "Data"), "Type", "ERP");
  SaveSensorsList(doc, m_sensors);
  // The file information and sensors are written even after a header failure, but the "ERP"
  // element is not.
  if (header != 0) return header;

  pugi::xml_node erp = GetChildOrAppend(doc, "ERP");
  SetAttr(erp, "SR", static_cast<long long>(GetSR()));
  SetAttr(erp, "Name", GetName());
  XTime const* begin = m_recInterval ? m_recInterval->Begin() : nullptr;
  if (m_recInterval) {
    // A recording's times keep the start's calendar next to a tick offset:
    // the file holds the calendar time each one stands for.
    auto writeCalendar = [&](char const* name, XTime const* time) {
      if (!time) {
        WriteTime(name, erp, nullptr);
        return;
      }
      const QexTimeWithOffset calendar = CalendarTimeOf(*time);
      WriteTime(name, erp, &calendar);
    };
    writeCalendar("BeginTime", m_recInterval->Begin());
    writeCalendar("EndTime", m_recInterval->End());
  }
  pugi::xml_node mode = GetChildOrAppend(erp, "Mode");
  SetAttr(mode, "Type", static_cast<long long>(m_avgMode));
  SetAttr(mode, "Exclude", static_cast<long long>(m_excludeMask));
  pugi::xml_node macro = GetChildOrAppend(erp, "Macro");
  const int result = m_macro ? m_macro->WriteXML(macro) : 0;

  pugi::xml_node trials = GetChildOrAppend(erp, "Trials");
  SetAttr(trials, "Accepted", static_cast<long long>(GetNumAccepted(0)));
  SetAttr(trials, "Total", static_cast<long long>(GetNumTrials()));
  // Without a recording interval trigger positions count from time 0.
  const XTime64 zero(0, GetSR());
  for (auto const& trial : m_trials) {
    // Each trial needs an element of its own, so it is appended and not looked up by name.
    pugi::xml_node t = trials.append_child("Trial");
    XTime const* trigger = trial->GetTrigger();
    // This is the inverse of the offset in ReadXML; a trial without a trigger is written at 0.
    const int at = trigger ? trigger->GetSamplesFrom(begin ? begin : &zero, GetSR()) : 0;
    t.append_attribute("Trigger").set_value(qexformat::IntText(at).c_str());
    t.append_attribute("Discard").set_value(qexformat::IntText(trial->GetDiscard()).c_str());
    if (trial->GetType()) t.append_attribute("Type").set_value(trial->GetType()->GetLabel());
  }
  return result;
}

int QexAverageType::SaveAs(char const* path, GenericPlatform* platform) {
  // The path may be the average's own file name, which the base replaces.
  const std::string target = path ? path : "";
  AverageTypeBase::SaveAs(path ? target.c_str() : nullptr, platform);
  const int result = WriteXML(platform);
  // A failed build returns before the file is touched.
  if (result != 0) return result;
  // A null path still builds the document but gives -1.
  return path && SaveXMLDoc(target.c_str()) ? 0 : -1;
}

namespace qexformat {

std::string AverageFileFailure(std::string const& path) {
  std::string why = DocumentFailure(path, "native average file");
  if (!why.empty()) return why;
  pugi::xml_document doc;
  doc.load_file(path.c_str(), pugi::parse_default, pugi::encoding_auto);
  pugi::xml_node const root = doc.child("DOC");
  // Null nodes have null children, so a file without a "DOC" root also ends in one of these
  // messages.
  if (!root.child("ERP")) {
    // Both are native documents: only the content tells them apart.
    if (root.child("Recording")) return "It is a native recording, not an average.";
    return "It holds no average (no ERP element).";
  }
  if (!root.child("Sensor")) return "It holds no sensors.";
  return {};
}

}  // namespace qexformat

// What a user adds to a native recording: events, user montages and spatial
// filters, read from and written into the header document.
#include <algorithm>
#include <cstdlib>
#include <memory>
#include <stdexcept>

#include "formats/qex/qexfileinfo.h"
#include "formats/qex/qexxml.h"
#include "formats/qex/spatialfiltermakers.h"
#include "syscore/errors.h"
#include "syscore/platformobject.h"
#include "tracecore/events/eventsmanager.h"
#include "tracecore/events/markerpairs.h"
#include "tracecore/recording/channels.h"
#include "tracecore/recording/montage.h"
#include "tracecore/recording/traceinfo.h"
#include "tracecore/recording/xtime.h"
#include "tracecore/spatialfilters/decomposingfilter.h"
#include "tracecore/spatialfilters/spatialfilter.h"

using qexformat::AttrInt;
using qexformat::AttrText;
using qexformat::AttrUInt;

// ---------------------------------------------------------------------------
// Events

int QexFileInfoType::LoadEvents() {
  // Exceptions end here: AddEvent throws for an event without a type or one that ends before it
  // begins, and the caller sees kErrEvents. Events added before the throw stay in the manager.
  FileInfo::LoadEvents();
  try {
    return DoLoadEvents();
  } catch (std::exception const& e) {
    NotifyException("_debug.txt", 1, 7, nullptr, "%s", e.what());
  } catch (...) {
    NotifyException("_debug.txt", 1, 7, nullptr, "%s", "QexFormat: events could not be read");
  }
  return kErrEvents;
}

int QexFileInfoType::DoLoadEvents() {
  QexHelper* h = GetHelper();
  EventsManager* events = GetEvMgr();
  if (!h || !events) return kErrNoHelper;
  pugi::xml_node node = h->GetXMLDocRoot().child("Events");
  const unsigned int rate = AttrUInt(node, "ResolutionSR");
  // The rate is set before any event is added, because AddEvent asks the manager for it when it
  // shifts positions.
  events->SetEventsSR(rate);

  for (pugi::xml_node t = node.child("Type"); t; t = t.next_sibling("Type")) {
    const int cls = AttrInt(t, "Class");
    const int mode = AttrInt(t, "Mode");
    const std::string name = AttrText(t, "Name");
    const std::string comment = AttrText(t, "Comment");

    XEventType* type = nullptr;
    for (auto it = events->GetTypeBegin(); it != events->GetTypeEnd(); ++it) {
      XEventType* candidate = *it;
      // A type is the same when label, comment and class agree; the mode is not compared. Its
      // events then join the existing type instead of a second one.
      if (name == candidate->GetLabel() && comment == candidate->GetComment() && candidate->GetClass() == cls)
        type = candidate;
    }
    if (!type) {
      // A nameless type that matches no existing one is skipped together with its events.
      if (name.empty()) continue;
      type = CreateNewEventType(name.c_str(), cls, mode, comment.c_str());
      if (!type) continue;
    }
    for (pugi::xml_node e = t.child("Event"); e; e = e.next_sibling("Event")) {
      const int vsb = AttrInt(e, "VSB");
      // Spots end where they begin unless their "VSE" lies past "VSB": a spot
      // that marks a stretch (a pattern of events) keeps its length.
      int vse = AttrInt(e, "VSE");
      // A spot at 100 with "VSE" 80 ends at 100, and one with "VSE" 150 keeps its 50 samples.
      // Other classes are not corrected, so an end before the begin makes AddEvent throw.
      if (cls == Event::Class::Spot && (!e.attribute("VSE") || vse < vsb)) vse = vsb;
      pugi::xml_attribute par1 = e.attribute("Par1");
      // The value -1 stands for no parameter, and SaveEvents leaves "Par1" out for it.
      const int parameter = par1 ? AttrInt(e, "Par1") : -1;
      // The parameter comes back as the event's attribute value, so that the
      // next save writes it again.
      std::unique_ptr<Attributes> attributes;
      if (parameter != -1) {
        attributes = std::make_unique<Attributes>();
        attributes->SetValue(parameter);
      }
      // The event is one of a marker's two (its type's and its
      // description's, of a BrainVision recording): a writer of the format
      // writes the marker once again.
      if (e.attribute("MarkerType")) {
        if (!attributes) attributes = std::make_unique<Attributes>();
        pugi::xml_attribute size = e.attribute("MarkerSize");
        attributes->SetMarker(AttrText(e, "MarkerType"), AttrText(e, "MarkerDescription"),
                              size ? AttrInt(e, "MarkerSize") : -1);
      }
      // The event takes over the attributes only when it was made; otherwise, and when AddEvent
      // throws, the unique_ptr still frees them.
      if (AddEvent(type, XTime64(vsb, rate), XTime64(vse, rate), parameter, attributes.get()))
        attributes.release();
    }
  }
  events->m_mfEvents.ResetHistory();
  // Events go in one by one in the document's order, type after type, so they are sorted once at
  // the end.
  events->SortEvents();
  return 0;
}

// The unnamed integer is not used; the parameter arrives inside the attributes. A null result
// means that there was no events manager or no start time, and the attributes still belong to the
// caller.
XSingleEvent* QexFileInfoType::AddEvent(XEventType* type, XTime64 const& begin, XTime64 const& end, int,
                                        Attributes* attributes) {
  if (!type) throw std::runtime_error("QexFormat: Invalid Event Type");
  // An equal begin and end is allowed, as a spot without a length has both at the same place.
  if (begin.IsGreaterThan(&end)) throw std::runtime_error("QexFormat: Begin Time Is Greater Than End Time");
  EventsManager* events = GetEvMgr();
  TraceInfoType* trace = GetTIT();
  XTime const* start = trace ? trace->GetStartRecTime() : nullptr;
  if (!events || !start) return nullptr;

  const unsigned int rate = events->GetEventsSR();
  XTime64 b(begin);
  XTime64 e(end);
  const XTime64 zero(0, rate);
  // Stored positions count from the recording's start; in memory they include it.
  const int offset = start->GetSamplesFrom(&zero, rate);
  // If the start lies 1000 samples after time 0, a stored 250 becomes 1250; SaveEvents subtracts
  // the start again.
  if (offset != 0) {
    b.OffsetBySamples(offset, rate);
    e.OffsetBySamples(offset, rate);
  }
  auto* event = new XSingleEvent(type, XTimeInterval(&b, &e), attributes);
  events->FastAddSingleEvent(event);
  return event;
}

namespace {

// The rate the document counts event positions at: the events manager's,
// unless a position would not fit the 32 bits the format stores them in
// (events finer than the samples over a long recording): then as much
// coarser as makes every position fit.
unsigned int PositionRate(EventsManager const& events, XTime const* start) {
  const unsigned int rate = events.GetEventsSR();
  long long largest = 0;
  // Without a rate or a start there is no position to measure, so the rate is returned as it is.
  if (rate == 0 || !start) return rate;
  // The search takes the largest distance from the start in either direction. The cast gives null
  // for a missing time or one of another kind, and such a time does not count.
  for (auto it = events.GetEventBegin(); it != events.GetEventEnd(); ++it)
    for (XTime const* t : {(*it)->GetBeginTime(), (*it)->GetEndTime()})
      if (auto const* wide = dynamic_cast<XTTime<long long> const*>(t))
        largest = std::max(largest, std::llabs(wide->GetSamplesFrom64(start, rate)));
  const long long most = 2147483647;
  if (largest <= most) return rate;
  // The division rounds up, so that the largest position fits. At rate 1000000 a position of
  // 5000000000 gives 3, the rate becomes 333333 and the position about 1666665000.
  const long long by = (largest + most - 1) / most;
  // The rate never drops to 0, however large the divisor.
  return static_cast<unsigned int>(std::max<long long>(1, rate / by));
}

}  // namespace

int QexFileInfoType::SaveEvents() const {
  FileInfo::SaveEvents();
  QexHelper const* h = GetHelper();
  if (!h) return kErrNoHelper;
  // A pugixml node is a handle to the document, which is why a const method can change the content
  // behind it.
  pugi::xml_node doc = h->GetXMLDocRoot();
  // The old element goes first, so a repeated save does not leave two lists of events.
  qexformat::RemoveChildren(doc, "Events");
  pugi::xml_node node = doc.append_child("Events");
  EventsManager const* events = GetEvMgr();
  TraceInfoType const* trace = GetTIT();
  XTime const* start = trace ? trace->GetStartRecTime() : nullptr;
  const unsigned int rate = events ? PositionRate(*events, start) : 0;
  // The positions below are counted at this rate, which may be coarser than the manager's, so the
  // reader must take the rate from here. Without an events manager it is 0 and the element holds
  // no types.
  node.append_attribute("ResolutionSR").set_value(qexformat::IntText(rate).c_str());
  h->WriteTime("ReferenceTime", node, start);
  if (!events) return 0;

  for (auto it = events->GetTypeBegin(); it != events->GetTypeEnd(); ++it) {
    XEventType const* type = *it;
    pugi::xml_node t = node.append_child("Type");
    t.append_attribute("Name").set_value(type->GetLabel());
    t.append_attribute("Comment").set_value(type->GetComment());
    t.append_attribute("Class").set_value(qexformat::IntText(type->GetClass()).c_str());
    t.append_attribute("Mode").set_value(qexformat::IntText(type->GetMode()).c_str());
    std::list<XSingleEvent*> list;
    events->GetEventsOfType(list, type, true);
    for (XSingleEvent const* event : list) {
      pugi::xml_node e = t.append_child("Event");
      const XTime* b = event->GetBeginTime();
      const XTime* en = event->GetEndTime();
      // Positions are distances from the recording's start, the form in which AddEvent expects
      // them back.
      const int vsb = b ? b->GetSamplesFrom(start, rate) : 0;
      const int vse = en ? en->GetSamplesFrom(start, rate) : 0;
      e.append_attribute("VSB").set_value(qexformat::IntText(vsb).c_str());
      // A spot without a length has no "VSE", as readers of the format expect.
      if (type->GetClass() != Event::Class::Spot || vse > vsb)
        e.append_attribute("VSE").set_value(qexformat::IntText(vse).c_str());
      Attributes const* a = event->GetAttributes();
      // Leaving out -1 matches the reader, which takes a missing "Par1" as -1.
      if (a && a->GetValue() != -1)
        e.append_attribute("Par1").set_value(qexformat::IntText(a->GetValue()).c_str());
      if (MarkerPairs::OfMarker(*event)) {
        e.append_attribute("MarkerType").set_value(a->GetMarkerType().c_str());
        e.append_attribute("MarkerDescription").set_value(a->GetMarkerDescription().c_str());
        // The size follows the same rule: -1 means none, and the reader restores it from the
        // missing attribute.
        if (a->GetMarkerSize() != -1)
          e.append_attribute("MarkerSize").set_value(qexformat::IntText(a->GetMarkerSize()).c_str());
      }
    }
  }
  return 0;
}

// The code of SaveEvents is not passed on; the result is 0 in every case.
int QexFileInfoType::UpdateEventsXML() {
  SaveEvents();
  return 0;
}

// ---------------------------------------------------------------------------
// Montages

int QexFileInfoType::LoadMontages() {
  EEGTraceInfoType* trace = GetTIT();
  std::list<SensorType const*> sensors;
  SensorType const* reference = nullptr;
  // Without trace information the sensor list stays empty and the reference null, but the montages
  // are still read.
  if (trace) {
    trace->GetSensorsList(sensors, Sensor::All);
    reference = trace->GetSensorRef();
  }
  QexHelper* h = GetHelper();
  if (!h) return -1;
  for (pugi::xml_node m = h->GetXMLDocRoot().child("Montage"); m; m = m.next_sibling("Montage")) {
    MontageType montage(m.child("Name").child_value());
    for (pugi::xml_node t = m.child("Trace"); t; t = t.next_sibling("Trace")) {
      std::string pos = AttrText(t, "Pos");
      // "Left" and "Right" stand in when "Pos" or "Neg" is missing or empty. SaveMontages writes
      // "Pos" and "Neg" only, so such a montage changes to these names at the next save.
      if (pos.empty()) pos = AttrText(t, "Left");
      std::string neg = AttrText(t, "Neg");
      if (neg.empty()) neg = AttrText(t, "Right");
      ChnType channel;
      channel.SetSensorsByLabel(sensors, reference, pos.c_str(), neg.c_str(), Sens::TypeDefault,
                                AttrText(t, "Name").c_str());
      montage.AppendChannel(channel);
    }
    for (pugi::xml_node a = m.child("AR"); a; a = a.next_sibling("AR")) {
      SensorType const* s = trace ? trace->GetSensorByName(AttrText(a, "Sensor").c_str()) : nullptr;
      // A name that matches no sensor of the recording is left out of the average reference.
      if (s) montage.AddAvgSensor(s);
    }
    GetMontageList().AppendUserMontage(montage);
  }
  return 0;
}

int QexFileInfoType::SaveMontages() {
  QexHelper* h = GetHelper();
  if (!h) return -1;
  pugi::xml_node doc = h->GetXMLDocRoot();
  // The montages are rebuilt from the user montages in the list, so one deleted there disappears
  // from the document too.
  qexformat::RemoveChildren(doc, "Montage");
  MontageList& list = GetMontageList();
  const long long count = list.GetUserMontageCount();
  for (long long i = 0; i < count; ++i) {
    MontageType const* montage = list.GetUserMontage(static_cast<unsigned long long>(i));
    if (!montage) continue;
    pugi::xml_node m = doc.append_child("Montage");
    m.append_child("Name").text().set(montage->GetName().c_str());
    for (auto c = montage->BeginChn(); c != montage->EndChn(); ++c) {
      pugi::xml_node t = m.append_child("Trace");
      t.append_attribute("Name").set_value(c->GetLabel().c_str());
      t.append_attribute("Pos").set_value(c->GetLabelPos().c_str());
      t.append_attribute("Neg").set_value(c->GetLabelNeg().c_str());
      t.append_attribute("PolarityUp").set_value(c->GetPolarity() ? "Positive" : "Negative");
    }
    for (SensorType const* s : montage->GetAvgSensors())
      if (s) m.append_child("AR").append_attribute("Sensor").set_value(s->GetName().c_str());
  }
  return 0;
}

// ---------------------------------------------------------------------------
// Spatial filters

namespace {

// Why a filter whose element was read could not be set up, in words.
std::string SetupProblem(int code) {
  // Each text completes the sentence "The spatial filter ... is not used:" and therefore starts in
  // lower case and has no full stop.
  switch (code) {
    case -10:
      return "it has no \"InvertedWeights\" table";
    case -200:
      return "its \"Weights\" times its \"Sphere\" table is not square";
    case -20:
      return "its tables do not fit together or do not match the recording's sensors";
    default:
      return "it could not be set up (code " + std::to_string(code) + ")";
  }
}

}  // namespace

// Each element is made into a filter, read, set up and, if all of that works, appended to the
// processor chain. The result is the number of filters kept, or -1 without a helper or trace
// information.
int QexFileInfoType::LoadSpatialFilters(std::map<std::string, ProcEditorBase*>& editors,
                                        GenericPlatform const* platform) {
  QexHelper* h = GetHelper();
  TraceInfoType* trace = GetTIT();
  if (!h || !trace) return -1;
  std::list<SensorType const*> signals;
  trace->GetSignalsList(signals, Sensor::Physical);
  pugi::xml_node doc = h->GetXMLDocRoot();
  int n = 0;
  // The elements are counted beforehand because the names depend on whether there is more than
  // one.
  for (pugi::xml_node f = doc.child("SpatialFilter"); f; f = f.next_sibling("SpatialFilter")) ++n;

  int k = 0;
  std::string refused;
  for (pugi::xml_node f = doc.child("SpatialFilter"); f; f = f.next_sibling("SpatialFilter")) {
    const std::string type = AttrText(f, "Type");
    // A single filter of type A is named "A"; types A and B give "1:A" and "2:B". The number
    // counts the filters kept so far, so if A is refused, B becomes "1:B".
    const std::string name = n < 2 ? type : std::to_string(k + 1) + ":" + type;
    qexformat::SpatialFilterMaker make = qexformat::FindSpatialFilterMaker(type);
    // An unknown type is passed over without a message; its element stays in the document and
    // SaveProcessors leaves it there.
    if (!make) continue;
    std::unique_ptr<SpatialFilter> filter(make(name.c_str(), signals));
    if (!filter) continue;
    const int read = filter->Read(trace, f);
    auto editor = editors.find(type);
    // The editor is set before Init runs; a type without one in the map goes on without it.
    if (editor != editors.end()) filter->SetEditor(editor->second);
    // Init runs only after a successful read; otherwise the read's code stands for the whole
    // setup.
    const int setup = read == 0 ? filter->Init(platform, trace) : read;
    if (setup != 0) {
      // A filter left out takes its component sensors with it: they would
      // show as flat channels pointing at a filter that no longer exists.
      auto* decomposing = dynamic_cast<DecomposingFilter*>(filter.get());
      if (decomposing) decomposing->RemoveComponents(trace);
      // A decomposing filter that failed while reading can name its own reason; if that is empty,
      // the text for the code is used.
      std::string why = decomposing && read != 0 ? decomposing->GetReadProblem() : SetupProblem(setup);
      if (why.empty()) why = SetupProblem(setup);
      refused += "The spatial filter \"" + name + "\" is not used: " + why + ".\n";
      continue;
    }
    // Ownership passes to the processor chain here; the filters refused above are destroyed by the
    // unique_ptr.
    SpatialFilter* kept = filter.release();
    trace->GetProcessors().AppendProcessor(kept);
    // A loaded filter starts switched off.
    kept->SetEnable(nullptr, false);
    // SaveProcessors uses this link to put the rewritten element in the old one's place.
    m_filterElements[kept] = f;
    ++k;
  }
  // All refusals are shown in one message after the loop, and without a platform there is none.
  if (!refused.empty() && platform)
    platform->MsgBoxOk(platform->GetMainWindow(), refused.c_str(), "Qex Studio");
  return k;
}

bool QexFileInfoType::HasSpatialFilter(char const* name) const {
  QexHelper const* h = GetHelper();
  if (!h || !name) return false;
  pugi::xml_node first = h->GetXMLDocRoot().child("SpatialFilter");
  // Only the first filter element is compared, with case. The test for the element itself keeps an
  // empty name from matching a document without filters.
  return first && AttrText(first, "Type") == name;
}

int QexFileInfoType::SaveProcessors() {
  QexHelper* h = GetHelper();
  if (!h) return kErrNoHelper;
  pugi::xml_node doc = h->GetXMLDocRoot();
  TraceInfoType* trace = GetTIT();
  if (!trace) return 0;
  // Elements no filter of the chain stands for (a family this program does
  // not know, a filter that was refused) are the user's data and stay.
  std::vector<pugi::xml_node> present;
  // The elements are listed before anything is written, so a remembered element counts as loaded
  // only if it is still in this document.
  for (pugi::xml_node f = doc.child("SpatialFilter"); f; f = f.next_sibling("SpatialFilter"))
    present.push_back(f);
  std::map<ProcBase const*, pugi::xml_node> written;
  for (ProcBase* p : trace->GetProcessors()) {
    auto* filter = dynamic_cast<SpatialFilter*>(p);
    if (!filter) continue;
    pugi::xml_node last = doc.last_child();
    filter->Write(trace, doc);
    pugi::xml_node element = doc.last_child();
    // Whether the filter wrote something is seen from the document: its last child must be a new
    // one and a "SpatialFilter".
    const bool wrote = element != last && std::string(element.name()) == "SpatialFilter";
    auto old = m_filterElements.find(p);
    const bool loaded = old != m_filterElements.end() &&
                        std::find(present.begin(), present.end(), old->second) != present.end();
    if (loaded && wrote) {
      // The new element takes the old one's place, so the filters keep their
      // order and their names at the next open.
      doc.insert_move_before(element, old->second);
      doc.remove_child(old->second);
    }
    if (wrote)
      written[p] = element;
    else if (loaded)
      written[p] = old->second;
  }
  // The next save finds the elements written now and replaces them instead of appending them
  // again. Filters no longer in the chain drop out of the map.
  m_filterElements = std::move(written);
  return 0;
}

int QexFileInfoType::LoadProcessors() { return EEGFileInfoType::LoadProcessors(); }

// Nothing is read here, and 0 reports success.
int QexFileInfoType::LoadFilters() { return 0; }

/*
 * Keeps the navigator's settings in one XML document, m_doc, and the drawing attributes of the
 * event types in a map beside it. Loading fills the section colours and class defaults first; a
 * type then starts from its class default, and a matching Event node replaces it. Lookups go to
 * the map and turn to the document only for a type not yet there. Saving writes the map back into
 * the same document, so elements it does not touch, such as the sections, go out as they were
 * read.
 */
#include "viewers/raw/navigatorsettings.h"

#include <unistd.h>

#include <cstdlib>
#include <sstream>
#include <vector>

#include "platform/os/atomicfile.h"
#include "syscore/filepath.h"
#include "tracecore/events/eventsmanager.h"
#include "tracecore/events/eventtypes.h"
#include "tracecore/recording/xmlside.h"

std::string NavigatorSettings::DefaultPath() {
  QexUserFolder path("");
  path.SetFile("Navigator");
  path.SetExt("xml");
  return path.GetShortPath();
}

NavigatorSettings::NavigatorSettings(std::string path) : m_path(std::move(path)) {
  // With no file to read, Parse is not called and the load does not count as failed; LoadSections
  // then works on an empty document and takes the defaults.
  if (!m_path.empty() && access(m_path.c_str(), R_OK) == 0)
    Parse(m_doc.load_file(m_path.c_str(), pugi::parse_default, pugi::encoding_auto));
  LoadSections();
}

NavigatorSettings NavigatorSettings::FromBytes(void const* data, size_t size) {
  NavigatorSettings s;
  s.Parse(s.m_doc.load_buffer(data, size, pugi::parse_default, pugi::encoding_auto));
  s.LoadSections();
  return s;
}

void NavigatorSettings::Parse(pugi::xml_parse_result const& result) {
  if (!result) {
    // What the parser built of a broken file is not used, and the file is kept.
    m_loadFailed = true;
    m_doc.reset();
  }
  // Makes sure a root exists, because the const BarNode cannot append one.
  Doc();
}

pugi::xml_node NavigatorSettings::Doc() { return GetChildOrAppend(m_doc, "DOC"); }

pugi::xml_node NavigatorSettings::BarNode(char const* name) const {
  return m_doc.document_element().child(name);
}

void NavigatorSettings::LoadSections() {
  pugi::xml_node sections = Doc().child("Sections");
  auto read = [&](char const* key, std::uint32_t& value, std::uint32_t fallback) {
    pugi::xml_attribute color = sections.child(key).attribute("Color");
    // The presence of the attribute decides, not its value, so a stored 0 is kept as a colour.
    value = color ? color.as_uint() : fallback;
  };
  const Sections defaults;
  read("bcVacant", m_sections.bcVacant, defaults.bcVacant);
  read("bcAcq", m_sections.bcAcq, defaults.bcAcq);
  read("bcPause", m_sections.bcPause, defaults.bcPause);
  read("bcZoneSel", m_sections.bcZoneSel, defaults.bcZoneSel);
  read("bcGeneric", m_sections.bcGeneric, defaults.bcGeneric);
  read("bcHTicks", m_sections.bcHTicks, defaults.bcHTicks);
  m_spotDefault = DrawAttr(32768, -50, 50);
  m_stateDefault = DrawAttr(16711680, -80, -20);
  // Depends on bcGeneric, so the sections must have been read before.
  m_otherDefault = DrawAttr(m_sections.bcGeneric, 0, 100);
}

DrawAttr const& NavigatorSettings::ClassDefault(int eventClass) const {
  if (eventClass == Event::Class::Spot) return m_spotDefault;
  if (eventClass == Event::Class::State) return m_stateDefault;
  return m_otherDefault;
}

// Label and class must both agree, since types of different classes can share a label.
bool NavigatorSettings::Matches(pugi::xml_node node, XEventType const* type) {
  return std::string(node.attribute("Label").as_string()) == type->GetLabel() &&
         node.attribute("Class").as_string() == EventClassLabel(type);
}

// An absent attribute reads as off or 0, not as the class default: a node holding only a Color
// hides its type. The pen is dropped because it may still have the old colour.
void NavigatorSettings::ReadNode(pugi::xml_node node, DrawAttr& attr) {
  attr.ShowBar = node.attribute("ShowBar").as_bool(false);
  attr.ShowTip = node.attribute("ShowTip").as_bool(false);
  attr.ShowTrax = node.attribute("ShowTrax").as_bool(false);
  attr.Color = node.attribute("Color").as_uint(0);
  attr.StartYPerc = node.attribute("StartYPerc").as_int(0);
  attr.StopYPerc = node.attribute("StopYPerc").as_int(0);
  attr.Pen.reset();
}

// The index by label spares each type a walk over all Event nodes. Clearing the map makes pointers
// handed out by GetDrawAttr invalid.
void NavigatorSettings::LoadEventNodes(EventsManager const& events) {
  m_attrs.clear();
  m_labels.clear();
  for (pugi::xml_node node : Doc().children("Event")) m_labels.emplace(node.attribute("Label").as_string(), node);
  for (auto it = events.GetTypeBegin(); it != events.GetTypeEnd(); ++it) LoadDrawAttr(*it);
}

void NavigatorSettings::LoadDrawAttr(XEventType const* type) {
  if (!type) return;
  DrawAttr& attr = m_attrs[type];
  attr = ClassDefault(type->GetClass());
  auto [begin, end] = m_labels.equal_range(type->GetLabel());
  for (auto it = begin; it != end; ++it)
    if (Matches(it->second, type)) ReadNode(it->second, attr);
}

// Walks the document itself, so it also works for a type that came after LoadEventNodes. If
// several nodes match, the last one wins.
DrawAttr* NavigatorSettings::CreateDrawAttr(XEventType const* type) {
  if (!type) return nullptr;
  DrawAttr attr = ClassDefault(type->GetClass());
  for (pugi::xml_node node : Doc().children("Event"))
    if (Matches(node, type)) ReadNode(node, attr);
  return &(m_attrs[type] = attr);
}

DrawAttr* NavigatorSettings::GetDrawAttr(XEventType const* type) {
  if (!type) return nullptr;
  auto found = m_attrs.find(type);
  return found != m_attrs.end() ? &found->second : CreateDrawAttr(type);
}

// Missing text, text that is no number, and values of 0 or less all give the default.
double NavigatorSettings::GetHeightPerM(int bars) {
  if (bars <= 0) return kDefaultHeightPerM;
  const double v = std::atof(Doc().child(bars == 1 ? "Height1PerM" : "Height2PerM").child_value());
  return v > 0 ? v : kDefaultHeightPerM;
}

double NavigatorSettings::GetSeparatorPerc() { return Doc().attribute("SeparatorPerc").as_double(0.0); }

void NavigatorSettings::WriteEventNodes(EventsManager const& events) {
  pugi::xml_node doc = Doc();
  std::vector<pugi::xml_node> listed;
  for (pugi::xml_node node : doc.children("Event")) listed.push_back(node);
  for (auto it = events.GetTypeBegin(); it != events.GetTypeEnd(); ++it) {
    XEventType const* type = *it;
    DrawAttr const& a = m_attrs[type];
    pugi::xml_node node;
    // Searched from the end, because of several matching nodes the last is the one CreateDrawAttr
    // applies.
    for (auto n = listed.rbegin(); n != listed.rend() && !node; ++n)
      if (Matches(*n, type)) node = *n;
    // A type set back to its class default rewrites its node, which the
    // clean-up below then removes; left as it was, the next session would
    // read the old attributes again.
    if (a.SameValues(ClassDefault(type->GetClass())) && !node) continue;
    if (!node) {
      node = doc.append_child("Event");
      node.append_attribute("Label") = type->GetLabel();
      node.append_attribute("Class") = EventClassLabel(type).c_str();
    }
    GetAttributeOrAppend(node, "ShowBar").set_value(a.ShowBar);
    GetAttributeOrAppend(node, "ShowTip").set_value(a.ShowTip);
    GetAttributeOrAppend(node, "ShowTrax").set_value(a.ShowTrax);
    GetAttributeOrAppend(node, "Color").set_value(static_cast<int>(a.Color));
    GetAttributeOrAppend(node, "StartYPerc").set_value(a.StartYPerc);
    GetAttributeOrAppend(node, "StopYPerc").set_value(a.StopYPerc);
  }
  // Nodes that say no more than their class default go.
  for (pugi::xml_node node = doc.child("Event"); node;) {
    // Taken before the removal, which destroys the node and its link to the next.
    pugi::xml_node next = node.next_sibling("Event");
    DrawAttr read;
    ReadNode(node, read);
    const std::string cls = node.attribute("Class").as_string();
    // Nodes of types the recording does not have are checked as well, but stay when they differ
    // from the default. Nodes of other classes are kept whatever they say.
    if ((cls == "Spot" && read.SameValues(m_spotDefault)) || (cls == "State" && read.SameValues(m_stateDefault)))
      doc.remove_child(node);
    node = next;
  }
}

// After a failed load m_doc is only an empty replacement, so nothing is written over the file. The
// text is complete in memory before the file is written, and the result of that write is returned.
bool NavigatorSettings::Save(EventsManager const& events) {
  if (m_loadFailed || m_path.empty()) return false;
  WriteEventNodes(events);
  std::ostringstream out;
  m_doc.save(out, "\t", pugi::format_indent, pugi::encoding_auto);
  return platform::WriteFileAtomic(m_path, out.str());
}

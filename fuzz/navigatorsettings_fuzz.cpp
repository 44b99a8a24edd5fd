// links: RawViewerCore FormKit TraceCore
// The navigator's settings file ("Navigator.xml") on arbitrary bytes: any
// document reads to the defaults or its values, the bars' values stay in
// their ranges, and writing the event nodes back leaves no node that only
// repeats its class default.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "tracecore/events/eventsmanager.h"
#include "viewers/raw/navigatorsettings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static EventsManager* events = [] {
    auto* e = new EventsManager;
    e->AddEventType(new XEventType("Stim", Event::Class::Spot, 0, ""), nullptr);
    e->AddEventType(new XEventType("Artifact", Event::Class::State, 0, ""), nullptr);
    e->AddEventType(new XEventType("Misc", Event::Class::Unknown, 0, ""), nullptr);
    return e;
  }();
  NavigatorSettings s = NavigatorSettings::FromBytes(data, size);
  s.LoadEventNodes(*events);
  for (int bars = 0; bars <= 2; ++bars)
    if (!(s.GetHeightPerM(bars) > 0)) abort();
  for (auto it = events->GetTypeBegin(); it != events->GetTypeEnd(); ++it)
    if (!s.GetDrawAttr(*it)) abort();
  s.GetSeparatorPerc();
  s.WriteEventNodes(*events);
  for (pugi::xml_node node : s.Doc().children("Event")) {
    const std::string cls = node.attribute("Class").as_string();
    DrawAttr read;
    NavigatorSettings::ReadNode(node, read);
    if (cls == "Spot" && read.SameValues(s.ClassDefault(Event::Class::Spot))) abort();
    if (cls == "State" && read.SameValues(s.ClassDefault(Event::Class::State))) abort();
  }
  return 0;
}

// links: QexFormat TraceCore SysCore
// BIDS side files applied to an open recording: the bytes before the first
// form feed are the events table, the rest the channels table, both beside a
// small native recording. The open applies the events; applying both tables
// again, reading the events back and loading windows must do no harm, and no
// event the tables add ends before it begins.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "qexfuzz_common.h"
#include "tracecore/events/eventsmanager.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string header = qexfuzz::Recording("rec");
  const std::string dir = qexfuzz::Folder();
  size_t split = 0;
  while (split < size && data[split] != '\f') ++split;
  qexfuzz::Write(dir + "rec_events.tsv", data, split);
  const size_t rest = split < size ? split + 1 : size;
  qexfuzz::Write(dir + "rec_channels.tsv", data + rest, size - rest);

  auto r = qexfuzz::Made(header);
  if (r->FileOpen(header.c_str(), 0) == 0) {
    r->LoadBIDSSensorInfo();
    r->LoadBIDSEvents();
    EventsManager* events = r->GetEvMgr();
    for (auto it = events->GetEventBegin(); it != events->GetEventEnd(); ++it)
      if ((*it)->GetBeginTime()->IsGreaterThan((*it)->GetEndTime())) std::abort();
    qexfuzz::Windows(*r);
    r->UpdateEventsXML();
  }
  r->FileClose();
  return 0;
}

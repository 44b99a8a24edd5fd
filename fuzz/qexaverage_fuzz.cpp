// links: QexFormat TraceCore SysCore
// The native average file (".qav") on arbitrary bytes: any file loads to a
// result code, alone and bound to a recording's sensors, event types and
// montage. A file that loads can be evaluated, exported and saved, and what
// was saved loads again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include "formats/qex/qexaverage.h"
#include "formats/qex/qextime.h"
#include "fuzz_files.h"
#include "tracecore/averaging/avgexport.h"
#include "tracecore/events/eventsmanager.h"
#include "tracecore/recording/montage.h"
#include "tracecore/sensors.h"

namespace {

void Use(QexAverageType& avg) {
  for (auto const& t : avg.GetTrialList())
    if (t->GetTrigger()) (void)t->GetTrigger()->GetSamplesFrom(t->GetTrigger(), 500);
  avg.GetNumAccepted(0);
  avg.ComputeMeasures();
  std::ostringstream out;
  for (bool byRows : {false, true}) {
    const ErpExportMode mode{true, true, true, true, true, true, byRows, 1};
    avg.Export(out, mode);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string dir = fuzzfiles::Folder();
  const std::string path = dir + "a.qav";
  fuzzfiles::Write(path, data, size);
  // The check the tools make before they take a file as an average: any file
  // gets an answer.
  (void)qexformat::AverageFileFailure(path);
  {
    QexAverageType avg;
    if (avg.Load(path.c_str()) == 0) {
      Use(avg);
      // What the writer makes of an average it read reads again.
      const std::string again = dir + "b.qav";
      if (avg.SaveAs(again.c_str(), nullptr) != 0) std::abort();
      QexAverageType back;
      if (back.Load(again.c_str()) != 0) std::abort();
    }
  }
  // Bound to a recording at 500 Hz with Fz, Cz, the reference and a "Stim" type.
  SensorType fz("Fz", 500, 0x20001, true, Sensor::Physical);
  SensorType cz("Cz", 500, 0x20001, true, Sensor::Physical);
  SensorType rf("RF", 500, 0x10001, false, Sensor::Virtual);
  EventsManager events;
  events.SetEventsSR(500);
  events.AddEventType(new XEventType("Stim", Event::Class::Spot, Event::BuildMode::Editable, ""), nullptr);
  MontageType montage("Unipolar");
  for (SensorType const* s : {&fz, &cz}) {
    ChnType channel(s, &rf);
    montage.AppendChannel(channel);
  }
  QexTimeWithOffset begin(2021, 3, 7, 9, 5, 0, 0, 0, 500);
  QexTimeWithOffset end = begin;
  end.OffsetBySamples(5000, 500);
  QexAverageType bound;
  bound.SetRecordingTime(XTimeInterval(&begin, &end));
  if (bound.Load(path.c_str(), montage, {&fz, &cz, &rf}, events) == 0) Use(bound);
  return 0;
}

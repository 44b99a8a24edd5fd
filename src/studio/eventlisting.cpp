#include "studio/eventlisting.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <list>
#include <vector>

#include "driverhub/driverhub.h"
#include "driverhub/driverregistry.h"
#include "platform/os/folders.h"
#include "studio/studioapp.h"
#include "studio/theframe.h"
#include "syscore/filepath.h"
#include "syscore/window.h"
#include "tracecore/averaging/trialinfo.h"
#include "tracecore/averaging/trialwindow.h"
#include "tracecore/events/eventsmanager.h"
#include "tracecore/events/singleevent.h"
#include "tracecore/recording/openfailure.h"
#include "tracecore/recording/patient.h"
#include "tracecore/recording/recording.h"
#include "tracecore/recording/traceinfo.h"
#include "widgets/panekit/globalwindow.h"

namespace studio {

namespace {

struct Line {
  long long sample = 0;
  int order = 0;  // stretches before the events of their first sample
  std::string text;
};

std::string Seconds(long long samples, unsigned int rate) {
  char text[64];
  std::snprintf(text, sizeof text, "%.6f", static_cast<double>(samples) / static_cast<double>(rate));
  return text;
}

}  // namespace

int ListRecordingEvents(std::string const& path, std::ostream& out, std::ostream& err) {
  auto refuse = [&](std::string const& why) {
    err << path << "\n" << why << "\n";
    return 1;
  };
  if (path.empty() || access(path.c_str(), R_OK) != 0)
    return refuse("The recording could not be opened.\n" + platform::UnreadableReason(path));

  // The driver is found as the open command finds it with "All recordings"
  // chosen: by the file's name, and where several claim it by its content.
  std::list<FileTypeDescr> formats;
  GetSupportedFilesList(formats);
  std::vector<FileTypeDescr const*> readable;
  for (FileTypeDescr const& format : formats)
    if (format.m_nMode & FileTypeDescr::Read) readable.push_back(&format);
  if (readable.empty()) return refuse("No format driver was found in the program folder.");
  if (const std::string why = driverhub::NoOwnerOfFile(readable, path); !why.empty()) return refuse(why);
  int index = driverhub::OwnerOfFile(readable, -1, path);
  if (index < 0) index = 0;
  FileTypeDescr const* type = readable[static_cast<size_t>(index)];

  DataRecord data;
  data.SetFilePath(FilePath(path.c_str()));
  data.SetViewerName("EEG");
  data.SetDataType("EEG");
  PatientRecord patient;
  MSWindow window(nullptr);
  FileInfo* object = CreateEEGFileInfo3(&window, GW().GetUser(), type, 1, &patient, &data);
  // The driver told why on the error stream, or its input form was refused.
  if (!object) return refuse("The format driver made no recording of it.");
  struct GiveBack {
    MSWindow& window;
    FileInfo*& object;
    ~GiveBack() { DeleteEEGFileInfo(&window, &object); }
  } giveBack{window, object};
  const int openMode = type->m_nMode & FileTypeDescr::Write ? 1 : 0;
  if (const int code = object->FileOpen(path.c_str(), openMode); code != 0)
    return refuse(tracecore::OpenFailureReason(path, code, tracecore::OpenFailure(object)));

  TraceInfoType* trace = object->GetTIT();
  const unsigned int rate = trace ? trace->GetMemDataSR() : 0;
  if (!trace || rate == 0) {
    object->FileClose();
    return refuse("The recording has no sampling rate.");
  }
  std::vector<Line> lines;
  // The stretches of recorded data, in stored samples: a pause lies between two.
  const long long count = trace->GetNumSamples(Sample::Real, rate);
  std::vector<long long> starts{0};
  for (long long start : tracecore::StretchStarts(*trace, rate))
    if (start > starts.back() && start < count) starts.push_back(start);
  for (size_t i = 0; i < starts.size(); ++i) {
    const long long end = i + 1 < starts.size() ? starts[i + 1] : count;
    lines.push_back({starts[i], 0,
                     "stretch\t" + Seconds(starts[i], rate) + "\t" + Seconds(end - starts[i], rate) + "\t" +
                         std::to_string(starts[i])});
  }
  if (EventsManager const* events = object->GetEvMgr()) {
    for (auto it = events->GetEventBegin(); it != events->GetEventEnd(); ++it) {
      XSingleEvent const* event = *it;
      XTimeInterval const* interval = event ? event->GetTimeInterval() : nullptr;
      if (!interval || !interval->Begin()) continue;
      // The onset as the event's own time gives it (which need not lie on a
      // sample); the sample the nearest one.
      const long long sample = object->GetSample(interval->Begin());
      const unsigned int ticks =
          interval->Begin()->GetResolutionSR() ? interval->Begin()->GetResolutionSR() : rate;
      const long long onset = trace->GetSample(interval->Begin(), Sample::Real, ticks);
      // Macros trigger on spot events; every other class lasts over its stretch.
      const bool spot = event->GetClass() == Event::Class::Spot;
      const long long length = spot ? 0 : interval->GetDuration(ticks);
      lines.push_back({sample, 1,
                       std::string(spot ? "spot" : "lasting") + "\t" + Seconds(onset, ticks) + "\t" +
                           Seconds(length, ticks) + "\t" + std::to_string(sample) + "\t" + event->GetName()});
    }
  }
  object->FileClose();
  std::stable_sort(lines.begin(), lines.end(), [](Line const& a, Line const& b) {
    return a.sample != b.sample ? a.sample < b.sample : a.order < b.order;
  });
  // The rate first: a window of samples (a trial's) is checked against the
  // stretches in samples, not in rounded seconds.
  out << "rate\t" << rate << "\n";
  for (Line const& line : lines) out << line.text << "\n";
  out.flush();
  return 0;
}

}  // namespace studio

#pragma once
// What the format-driver fuzz targets share: the recording opened the way a
// viewer opens it (header, sensors, events), every event checked to begin
// within the recording, windows loaded at the start, the middle and the end,
// and the recording closed.
#include <algorithm>
#include <cstdlib>
#include <string>

#include "fuzz_files.h"
#include "tracecore/events/eventsmanager.h"
#include "tracecore/fileinfo.h"
#include "tracecore/recording/traceinfo.h"

namespace fuzzfiles {

inline void DriveRecording(FileInfo& recording, std::string const& path) {
  recording.SetMainFileName(path);
  recording.CreateObjects();
  if (recording.FileOpen(path.c_str(), 0) != 0) return;
  TraceInfoType* trace = recording.GetTIT();
  const long long n = trace->GetNumSamples(Sample::Real, 0);
  if (EventsManager* events = recording.GetEvMgr()) {
    // Events lie on the time line, which runs through the pauses of a recording that was stopped
    // and started: they end within its length, not within the stored samples.
    XTime const* origin = trace->GetStartRecTime();
    const long long timeLine = trace->GetNumSamples(Sample::Virtual, events->GetEventsSR());
    for (auto it = events->GetEventBegin(); it != events->GetEventEnd(); ++it)
      if ((*it)->GetBeginTime()->GetSamplesFrom(origin, events->GetEventsSR()) > timeLine) std::abort();
  }
  const long long window = std::min<long long>(n, 4096);
  for (long long first : {0LL, n / 2, n - window}) {
    if (window <= 0) break;
    trace->m_nViewStartSmpl = static_cast<int>(std::max(0LL, first));
    trace->m_nViewLenSmpl = static_cast<unsigned int>(window);
    (void)recording.LoadData();
  }
  recording.FileClose();
}

}  // namespace fuzzfiles

/*
 * Opens a native recording and turns it into plain float rows, one per physical sensor, plus a
 * list of spot types with their spacing statistics. LoadRecording checks the size before it
 * allocates, fills a local LoadedRecording block by block, and moves it to the caller only after
 * the last step succeeds. The open file object moves along with it, because the sensor, event type
 * and event pointers handed out come from that object. The remaining functions turn event times or
 * the sampling rate into figures and proposed settings, and keep no state of their own.
 */
#include "tools/patterncleaner/cleanerload.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <list>
#include <new>

#include "formats/qex/qexfileinfo.h"
#include "platform/os/folders.h"
#include "tracecore/events/eventsmanager.h"
#include "tracecore/events/singleevent.h"
#include "tracecore/recording/openfailure.h"
#include "tracecore/recording/traceinfo.h"
#include "tracecore/sensors.h"

namespace patterncleaner {

char const* const kTooBigText =
    "The file size is too big. Try to reduce it (e.g. subsampling, removing sensors, etc...)";
char const* const kNoMemoryText = "There is not enough free memory to process the file";

LoadedRecording::LoadedRecording() = default;
// The moved-from object has a null file, so only the last holder closes the recording.
LoadedRecording::~LoadedRecording() {
  if (file) file->FileClose();
}
LoadedRecording::LoadedRecording(LoadedRecording&&) noexcept = default;
// The file held so far must be closed here, since replacing the pointer alone would skip the
// FileClose that the destructor makes. The self-assignment test keeps an object from closing its
// own file.
LoadedRecording& LoadedRecording::operator=(LoadedRecording&& other) noexcept {
  if (this != &other) {
    if (file) file->FileClose();
    file = std::move(other.file);
    sensors = std::move(other.sensors);
    eeg = std::move(other.eeg);
    codes = std::move(other.codes);
    data = std::move(other.data);
    rate = other.rate;
    samples = other.samples;
    spots = std::move(other.spots);
  }
  return *this;
}

SizeCheck CheckLoadSize(unsigned long long values, unsigned long long available) {
  const unsigned long long bytes = values * 8ULL;
  // Dividing the limit instead of multiplying the count keeps a huge count from slipping through
  // by overflow. The limit is 134217728 values: 64 sensors of 2100000 samples (134400000 values)
  // are refused, while 64 of 2000000 go on to the next test, which needs at least 1280000000 bytes
  // available.
  if (values > kMaxLoadBytes / 8ULL) return SizeCheck::TooBig;
  if (available > 0 && static_cast<double>(bytes) > 0.8 * static_cast<double>(available))
    return SizeCheck::NoMemory;
  return SizeCheck::Fits;
}

// The list is taken by value because it is sorted here. Spacings 100, 110, 120 and 130 give median
// 120 (index 2), mean 115 and sd of about 12.9, the root of 500 / 3.
void SpacingFigures(std::vector<long long> spacings, long long& median, double& mean, double& sd) {
  median = 0;
  mean = 0;
  sd = 0;
  const std::size_t n = spacings.size();
  if (n < 2) return;
  std::sort(spacings.begin(), spacings.end());
  median = spacings[n / 2];
  double sum = 0;
  for (long long v : spacings) sum += static_cast<double>(v);
  mean = sum / static_cast<double>(n);
  double squares = 0;
  for (long long v : spacings) squares += (static_cast<double>(v) - mean) * (static_cast<double>(v) - mean);
  sd = std::sqrt(squares / static_cast<double>(n - 1));
}

std::vector<long long> EventSpacings(FileInfo& recording, XEventType const* type) {
  std::vector<long long> spacings;
  TraceInfoType* trace = recording.GetTIT();
  EventsManager* events = recording.GetEvMgr();
  if (!trace || !events || !type) return spacings;
  const unsigned int rate = trace->GetMemDataSR();
  const XTimeInterval whole = trace->GetRecTimeInterval();
  XTimeList list;
  events->GetEventsOccurrences(type, list, &whole);
  XTime const* previous = nullptr;
  for (XTimeInterval const& interval : list) {
    // Spacings run from begin to begin, so the length of an event plays no part, and k occurrences
    // give k - 1 spacings.
    if (previous) spacings.push_back(interval.GetBeginPtr()->GetSamplesFrom(previous, rate));
    previous = interval.GetBeginPtr();
  }
  return spacings;
}

// A single spacing is enough here, whereas SpacingFigures reports 0 for it. Two spacings of 90 and
// 110 give 110.
std::optional<long long> MedianSpacing(std::vector<long long> spacings) {
  if (spacings.empty()) return std::nullopt;
  std::sort(spacings.begin(), spacings.end());
  return spacings[spacings.size() / 2];
}

// At 250 samples a second the template covers -125 to 0, ending at the event, the average -125 to
// 125 and the chart -500 to 500. An odd rate loses its half sample.
Proposal ProposeFromRate(unsigned int rate) {
  const int sr = static_cast<int>(rate);
  Proposal p;
  p.templateFrom = -(sr / 2);
  p.templateDuration = sr / 2;
  p.erpRelBegin = -(sr / 2);
  p.erpRelEnd = sr / 2;
  p.chartFrom = -2 * sr;
  p.chartTo = 2 * sr;
  p.periodicity = sr;
  return p;
}

// The template starts a tenth of a spacing before the event and lasts 1.2 spacings, so it reaches
// past the next event. P = 1000 gives a template from -100 lasting 1200, an average from -500 to
// 500 and a chart from -1500 to 1500. The casts cut towards zero, so P = 25 starts at -2.
Proposal ProposeFromSpacing(long long P) {
  Proposal p;
  const double d = static_cast<double>(P);
  p.templateFrom = static_cast<int>(-0.1 * d);
  p.templateDuration = static_cast<int>(1.2 * d);
  p.erpRelEnd = static_cast<int>(P / 2);
  p.erpRelBegin = -static_cast<int>(P / 2);
  p.periodicity = static_cast<int>(P);
  p.chartFrom = static_cast<int>(-1.5 * d);
  p.chartTo = static_cast<int>(1.5 * d);
  return p;
}

std::vector<SpotEvent> SpotEventsOf(FileInfo& recording, XEventType const* type) {
  std::vector<SpotEvent> out;
  if (!recording.GetEvMgr() || !type) return out;
  std::list<XSingleEvent*> events;
  recording.GetEvMgr()->GetEventsOfType(events, type, true);
  out.reserve(events.size());
  for (XSingleEvent const* e : events)
    out.push_back({e, static_cast<long long>(recording.GetSample(e->GetBeginTime()))});
  return out;
}

std::string LoadRecording(std::string const& path, LoadedRecording& out, std::string& caption,
                          unsigned long long available) {
  // Closes whatever recording the caller still held, so a failed load leaves an empty one and not
  // the previous one.
  out = LoadedRecording();
  caption = "Error";
  // A trial open comes first, so that an unreadable path is reported with the system's reason and
  // not with a format error.
  if (std::FILE* probe = std::fopen(path.c_str(), "rb")) {
    std::fclose(probe);
  } else {
    caption = "Unable to access the file:";
    return path + "\n" + platform::UnreadableReason(path);
  }
  auto file = std::make_unique<QexFileInfoType>();
  file->SetMainFileName(path);
  file->CreateObjects();
  if (const int code = file->FileOpen(path.c_str(), FileInfo::kModeRead); code != 0) {
    caption = "The following file was not opened";
    return tracecore::OpenFailureText(path, code, file.get());
  }
  TraceInfoType* trace = file->GetTIT();
  std::list<SensorType const*> physical;
  trace->GetSignalsList(physical, Sensor::Physical);
  const unsigned int n = trace->GetNumSamples(Sample::Real, 0);
  const unsigned int rate = trace->GetMemDataSR();
  switch (CheckLoadSize(static_cast<unsigned long long>(n) * physical.size(), available)) {
    case SizeCheck::TooBig:
      file->FileClose();
      return kTooBigText;
    case SizeCheck::NoMemory:
      file->FileClose();
      return kNoMemoryText;
    case SizeCheck::Fits:
      break;
  }
  // The copy loop advances by the rate and would never end with 0.
  if (rate == 0) {
    file->FileClose();
    caption = "The following file was not opened";
    return path + " (no sampling rate)";
  }

  // The file joins r only at the end, so until then every failure after the opening has to close
  // it explicitly.
  LoadedRecording r;
  try {
    r.data.assign(physical.size(), FloatRow(n, 0.0f));
  } catch (std::bad_alloc const&) {
    file->FileClose();
    return kNoMemoryText;
  }
  for (SensorType const* s : physical) {
    r.sensors.push_back(s);
    r.eeg.push_back(s->GetType() == 0x20001);
    r.codes.push_back(tracecore::IsCodeChannel(*s));
  }
  // One second at a time, the last block shortened, so every sample is copied.
  const int oldStart = trace->m_nViewStartSmpl;
  const unsigned int oldLen = trace->m_nViewLenSmpl;
  std::string failure;
  // With 1100 samples at a rate of 500 the blocks start at 0, 500 and 1000, and the last one holds
  // 100. The view fields tell LoadData which block to read.
  for (unsigned int p = 0; p < n; p += rate) {
    const unsigned int len = std::min(rate, n - p);
    trace->m_nViewStartSmpl = static_cast<int>(p);
    trace->m_nViewLenSmpl = len;
    const int rc = file->LoadData();
    // A short block counts as a failure even when the code is 0, since the gap would otherwise
    // pass for real zeros.
    if (rc != 0 || trace->m_nLoadedSmpl < len) {
      failure = path + "\nThe samples from " + std::to_string(p) + " could not be read (code " +
                std::to_string(rc) + ").";
      break;
    }
    std::size_t i = 0;
    for (SensorType const* s : physical) {
      std::valarray<float> const& v = *s->GetSignalPtr();
      const std::size_t have = std::min<std::size_t>(len, v.size());
      // The sensor's buffer is circular, so GetCircSmpl maps the position in the block to its
      // place in it. Positions beyond the buffer's size keep the 0 they were allocated with.
      for (std::size_t j = 0; j < have; ++j)
        r.data[i][p + j] = v[trace->GetCircSmpl(static_cast<unsigned int>(j))];
      ++i;
    }
  }
  // The view is put back on both paths, after a full copy and after a broken one.
  trace->m_nViewStartSmpl = oldStart;
  trace->m_nViewLenSmpl = oldLen;
  if (!failure.empty()) {
    file->FileClose();
    caption = "The following file was not opened";
    return failure;
  }

  r.rate = rate;
  r.samples = n;
  EventsManager::CountMap counts;
  file->GetEvMgr()->GetEventsCountMap(counts, Event::Class::Spot, false);
  for (auto const& entry : counts) {
    // Types without events are left out, so they never appear in the spot list.
    if (entry.second == 0) continue;
    SpotStats st;
    st.type = entry.first;
    st.label = entry.first->GetLabel();
    st.count = entry.second;
    SpacingFigures(EventSpacings(*file, entry.first), st.median, st.mean, st.sd);
    r.spots.push_back(st);
  }
  r.file = std::move(file);
  out = std::move(r);
  return {};
}

}  // namespace patterncleaner

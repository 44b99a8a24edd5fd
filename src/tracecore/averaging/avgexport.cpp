// Text export of an average: tab-separated means (and standard deviations)
// of every sample of every sensor or montage channel. Numbers take the
// stream's own formatting; every value is followed by a tab.

#include <algorithm>
#include <vector>

#include "tracecore/averaging/average.h"
#include "tracecore/recording/channels.h"
#include "tracecore/sensors.h"

namespace {

struct Trace {
  std::string title;
  AvgBuffer const* buffer;
};

}  // namespace

int AverageTypeBase::Export(std::ostringstream& out, ErpExportMode const& mode) {
  const size_t accepted = GetNumAccepted(0);
  const long long declared = GetTrialDurationSmpl();
  const int pre = GetPreTriggerMS();
  auto timeOf = [this](long long i) { return GetSampleTimeMS(i); };

  std::vector<Trace> traces;
  if (mode.CurrentMontage) {
    for (auto const& [channel, buffer] : ChnBuffersInOrder()) traces.push_back({channel->GetLabel(), buffer});
  } else {
    for (auto const& [sensor, buffer] : SensorBuffersInOrder()) traces.push_back({sensor->GetName(), buffer});
  }
  // Rows stop where the samples held stop: a damaged file's duration alone
  // must not make a table of made-up zeros as long as it says.
  size_t held = 0;
  for (auto const& [sensor, buffer] : m_sensorBuffers) held = std::max(held, buffer.size());
  for (auto const& [channel, buffer] : m_chnBuffers) held = std::max(held, buffer.size());
  const long long n = std::min(declared, static_cast<long long>(held));
  // Samples beyond a trace's buffer read as an empty accumulator would.
  auto meanOf = [](Trace const& t, long long i) {
    return static_cast<size_t>(i) < t.buffer->size() ? (*t.buffer)[static_cast<size_t>(i)].GetMean() : 0.0;
  };
  auto sdOf = [&](Trace const& t, long long i) {
    if (accepted < 2 || static_cast<size_t>(i) >= t.buffer->size()) return 0.0;
    return (*t.buffer)[static_cast<size_t>(i)].GetSD();
  };
  auto endLine = [&out]() { out << '\n' << std::flush; };

  if (mode.InfoHeader) {
    out << "Average Name: " << GetName();
    endLine();
    out << "Data Type: ERP";
    endLine();
    out << "Description: ";
    if (m_macro) m_macro->GetLongDescrStr(out, "\n", "\n", "\t");
    endLine();
    endLine();
    out << "Timing (ms) (PreTrigger/Duration): " << pre << "/" << GetTrialDurationMS();
    endLine();
    out << "Timing (Samples) (PreTrigger/Duration): " << GetPreTriggerSmpl() << "/" << n;
    endLine();
    out << "Sampling Rate: " << m_sr;
    endLine();
    out << "Trials (Accepeted/Count): " << accepted << "/" << GetNumTrials();
    endLine();
  }

  if (!mode.ByRows) {
    if (mode.ItemsHeader) {
      if (mode.Samples) out << "Sample\t";
      if (mode.Time) out << "Time(ms)\t";
      for (Trace const& t : traces) {
        out << t.title << '\t';
        if (mode.SD) out << "SD(" << t.title << ")\t";
      }
      endLine();
    }
    const long long every = mode.Skip >= 0 ? static_cast<long long>(mode.Skip) + 1 : 1;
    for (long long i = 0; i < n; ++i) {
      if (i % every != 0) continue;
      if (mode.Samples) out << i << '\t';
      if (mode.Time) out << timeOf(i) << '\t';
      for (Trace const& t : traces) {
        out << meanOf(t, i) << '\t';
        if (mode.SD) out << sdOf(t, i) << '\t';
      }
      endLine();
    }
    return 0;
  }

  if (mode.Samples) {
    if (mode.ItemsHeader) out << "Sample\t";
    for (long long i = 0; i < n; ++i) out << i << '\t';
    endLine();
  }
  if (mode.Time) {
    if (mode.ItemsHeader) out << "Time(ms)\t";
    for (long long i = 0; i < n; ++i) out << timeOf(i) << '\t';
    endLine();
  }
  for (Trace const& t : traces) {
    if (mode.ItemsHeader) out << t.title << '\t';
    for (long long i = 0; i < n; ++i) out << meanOf(t, i) << '\t';
    endLine();
    if (mode.SD) {
      if (mode.ItemsHeader) out << "SD(" << t.title << ")\t";
      for (long long i = 0; i < n; ++i) out << sdOf(t, i) << '\t';
      endLine();
    }
  }
  return 0;
}

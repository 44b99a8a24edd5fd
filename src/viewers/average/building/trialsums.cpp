#include "viewers/average/building/trialsums.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "syscore/localefmt.h"
#include "tracecore/averaging/average.h"
#include "tracecore/averaging/erpmacro.h"
#include "tracecore/averaging/trialwindow.h"
#include "tracecore/recording/channels.h"
#include "tracecore/recording/eegfileinfo.h"
#include "tracecore/recording/traceinfo.h"
#include "tracecore/sensors.h"

namespace averageviewer {

BaselineWindow TrialBaseline(AverageTypeBase const& average, size_t length) {
  BaselineWindow w;
  ErpMacroType const* macro = average.GetMacro();
  if (!macro || !macro->m_BaselineEnable || length == 0) return w;
  const long long last = static_cast<long long>(length) - 1;
  if (macro->m_BaselineAllLength) return {0, last};
  // The macro's window is relative to the trigger; the trial starts at the
  // (negative) pre-trigger offset.
  const long long start = average.GetPreTriggerSmpl();
  w.from = std::max(0LL, average.GetBaseLineCorrFromSmpl() - start);
  w.to = std::min(last, average.GetBaseLineCorrToSmpl() - start);
  return w;
}

static double BaselineOf(float const* signal, size_t length, BaselineWindow const& baseline) {
  if (baseline.empty() || static_cast<size_t>(baseline.from) >= length) return 0.0;
  const size_t to = std::min(static_cast<size_t>(baseline.to), length - 1);
  double sum = 0.0;
  for (size_t k = static_cast<size_t>(baseline.from); k <= to; ++k) sum += signal[k];
  return sum / static_cast<double>(to - static_cast<size_t>(baseline.from) + 1);
}

void UpdateSums(AvgBuffer& buffer, float const* signal, size_t length, BaselineWindow const& baseline,
                bool accept) {
  UpdateSums(buffer, signal, length, BaselineOf(signal, length, baseline), accept);
}

void UpdateSums(AvgBuffer& buffer, float const* signal, size_t length, double offset, bool accept) {
  const size_t n = std::min(length, buffer.size());
  if (accept) {
    for (size_t j = 0; j < n; ++j) buffer[j].Add(static_cast<float>(signal[j] - offset));
  } else {
    for (size_t j = 0; j < n; ++j) buffer[j].Remove(static_cast<float>(signal[j] - offset));
  }
}

bool ReadCurrentTrial(AverageTypeBase const& average, EEGFileInfoType* recording, TrialSamples& out) {
  out.sensors.clear();
  out.offsets.clear();
  TrialInfo const* trial = average.GetCurrTrial();
  EEGTraceInfoType* trace = recording ? recording->GetTIT() : nullptr;
  if (!trial || !trace) return false;
  std::vector<SensorType const*> sensors;
  for (auto const& [sensor, buffer] : average.GetSensorBuffers()) sensors.push_back(sensor);
  // As the averaging run reads it: one load with the baseline window, whose
  // means come with the samples.
  const long long first = average.LoadTrialSamples(recording, *trial, sensors, out.offsets);
  if (first < 0) return false;
  const auto d = static_cast<size_t>(first);
  const auto length = static_cast<size_t>(std::max(0LL, average.GetTrialDurationSmpl()));
  for (SensorType const* sensor : sensors) {
    std::valarray<float> const& x = sensor->Signal();
    const size_t held = std::min<size_t>(trace->m_nLoadedSmpl, x.size());
    const size_t valid = held > d ? std::min(held - d, length) : 0;
    std::vector<float> v(valid);
    for (size_t k = 0; k < valid; ++k) v[k] = x[trace->GetCircSmpl(static_cast<unsigned int>(k + d))];
    out.sensors.push_back(std::move(v));
  }
  return true;
}

bool SetTrialState(AverageTypeBase& average, TrialSamples const& samples, bool accept, bool update) {
  TrialInfo* trial = average.GetCurrTrial();
  if (!trial) return false;
  const int before = trial->GetDiscard();
  if (accept)
    trial->SetDiscard(tracecore::kDiscardRandom | tracecore::kDiscardArtifact | tracecore::kDiscardUser,
                      false);
  else
    trial->SetDiscard(tracecore::kDiscardUser, true);
  const bool changed = accept ? before != 0 : before == 0;
  if (!changed || !update) return changed;

  // Sensors, in the order of the samples, with the baseline mean each came
  // with (or, without one, the mean over the trial's own window).
  struct Read {
    std::vector<float> const* samples;
    double offset;
  };
  std::map<SensorType const*, Read> bySensor;
  size_t i = 0;
  for (auto& [sensor, buffer] : average.GetSensorBuffers()) {
    if (i >= samples.sensors.size()) break;
    std::vector<float> const& v = samples.sensors[i];
    const double offset = i < samples.offsets.size()
                              ? samples.offsets[i]
                              : BaselineOf(v.data(), v.size(), TrialBaseline(average, v.size()));
    ++i;
    bySensor[sensor] = {&v, offset};
    UpdateSums(buffer, v.data(), v.size(), offset, accept);
  }
  // A channel: the difference of its two sensors, corrected by the
  // difference of their baseline means, as the averaging run corrects it.
  std::vector<float> derived;
  auto difference = [&](SensorType const* p, SensorType const* q, double& offset) {
    auto pos = bySensor.find(p);
    if (pos == bySensor.end()) return false;
    auto neg = bySensor.find(q);
    derived = *pos->second.samples;
    offset = pos->second.offset;
    if (neg != bySensor.end() && neg->second.samples != pos->second.samples) {
      std::vector<float> const& r = *neg->second.samples;
      derived.resize(std::min(derived.size(), r.size()));
      for (size_t k = 0; k < derived.size(); ++k) derived[k] -= r[k];
      offset -= neg->second.offset;
    }
    return true;
  };
  double offset = 0.0;
  // The per-trial channel sums of the run follow too: mounting the montage
  // again takes the channels from them.
  for (auto& [pair, buffer] : average.GetPairBuffers())
    if (difference(pair.first, pair.second, offset))
      UpdateSums(buffer, derived.data(), derived.size(), offset, accept);
  for (auto& [channel, buffer] : average.GetChnBuffers())
    if (difference(channel->GetSensorPos(), channel->GetSensorNeg(), offset))
      UpdateSums(buffer, derived.data(), derived.size(), offset, accept);
  average.SetModified();
  return true;
}

std::string TrialStatusText(AverageTypeBase& average, bool singleTrialMode, GenericLocale const& locale) {
  const size_t n = average.GetNumTrials();
  // Triggers whose windows do not fit are said with their count and why, so
  // that an average of fewer trials (or none) is not taken for the whole.
  std::string leftOut = tracecore::LeftOutText(average.GetNumLeftOut(), average.GetNumCandidates());
  if (!leftOut.empty()) leftOut = "    " + leftOut;
  char buffer[256];
  if (n < 1) {
    // No event of a trigger at all: the user chose a trigger the recording
    // lacks, which the status says in place of a bare refusal.
    ErpMacroType const* macro = average.GetMacro();
    if (leftOut.empty() && average.GetNumCandidates() == 0 && macro && !macro->m_Triggers.empty()) {
      std::string names;
      for (std::string const& name : macro->m_Triggers)
        names += (names.empty() ? "\"" : ", \"") + name + "\"";
      leftOut = std::string("    the recording holds no event of its ") +
                (macro->m_Triggers.size() == 1 ? "trigger " : "triggers ") + names;
    }
    std::snprintf(buffer, sizeof buffer, "%s: No Trials!%s", average.GetName(), leftOut.c_str());
    return buffer;
  }
  const size_t a = average.GetNumAccepted(0);
  const std::string p = locale.FloatToStrLoc(static_cast<double>(a) * 100.0 / static_cast<double>(n), 1);
  if (singleTrialMode) {
    std::string event;
    average.GetCurrTrialEventString(event);
    std::string text = std::string(average.GetName()) + ": Trial " +
                       std::to_string(average.GetCurrTrialIndex() + 1) + "/" + std::to_string(n) + " (" +
                       event + ")    Accepted: " + std::to_string(a) + "  (" + p + " %)" + leftOut;
    return text.substr(0, 255);
  }
  std::snprintf(buffer, sizeof buffer, "%s: Accepted: %zu/%zu  (%s %%)%s", average.GetName(), a, n, p.c_str(),
                leftOut.c_str());
  return buffer;
}

}  // namespace averageviewer

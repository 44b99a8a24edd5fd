// links: TraceCore
// Loading a page, the hot path of every viewer: a 10 s page at 512 Hz of 64, 128
// and 256 EEG sensors is copied into the sensor buffers (as a format driver
// reads it), run through a chain of two processors (a gain and a mean removal),
// and the time-marker, average-reference and global-field-power samples are
// computed. The buffers are allocated once and reused from page to page.
//
// The peer does the same arithmetic with plain loops over plain arrays, on the
// same data in the same run; the ratio (trace / plain) is printed at the end.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "platform/os/random.h"
#include "support/ratio_reporter.h"
#include "tracecore/recording/traceinfo.h"

namespace {

constexpr unsigned int kRate = 512;
constexpr unsigned int kPage = 10 * kRate;
constexpr unsigned int kRecording = 6 * kPage;

// A minute of noise a sensor, the same for both contenders.
std::vector<std::vector<float>> const& Recording(size_t sensors) {
  static std::map<size_t, std::vector<std::vector<float>>> cache;
  auto& rec = cache[sensors];
  if (rec.empty()) {
    platform::Random rnd(11);
    rec.assign(sensors, std::vector<float>(kRecording));
    for (auto& s : rec)
      for (float& v : s) v = static_cast<float>(rnd.Next()) / 256.0f - 64.0f;
  }
  return rec;
}

class GainProc : public ProcBase {
 public:
  GainProc() : ProcBase("Gain", "Bench", "", 1, 0, true) {}
  int Execute(TraceInfoType* trace) override {
    for (SensorType const* s : *this) {
      if (s->IsVirtual()) continue;
      // The signal list holds the trace's own sensors, which processors change in place.
      const_cast<SensorType*>(s)->Signal() *= 0.5f;
    }
    return 0;
  }
};

class DeMeanProc : public ProcBase {
 public:
  DeMeanProc() : ProcBase("DeMean", "Bench", "", 1, 0, true) {}
  int Execute(TraceInfoType* trace) override {
    const size_t n = trace->m_nLoadedSmpl;
    for (SensorType const* s : *this) {
      if (s->IsVirtual()) continue;
      std::valarray<float>& x = const_cast<SensorType*>(s)->Signal();
      double sum = 0.0;
      for (size_t j = 0; j < n; ++j) sum += x[j];
      const float mean = static_cast<float>(sum / static_cast<double>(n));
      for (size_t j = 0; j < n; ++j) x[j] -= mean;
    }
    return 0;
  }
};

void TracePage(benchmark::State& state) {
  const auto sensors = static_cast<size_t>(state.range(0));
  auto const& rec = Recording(sensors);

  EEGTraceInfoType trace;
  trace.SetMemDataSR(kRate);
  trace.SetRecLenSmpl(kRecording, 0);
  for (size_t s = 0; s < sensors; ++s)
    trace.AddSensor(static_cast<int>(s), new SensorType(("E" + std::to_string(s)).c_str(), kRate, 0x20001,
                                                        true, Sensor::Physical));
  trace.AddSensor(-1, new SensorType("RF", kRate, 0x10001, false, Sensor::Virtual));
  trace.AddSensor(-2, new SensorType("TM", kRate, 0x800000, true, Sensor::Virtual));
  trace.AddSensor(-3, new SensorType("AR", kRate, 0x20001, true, Sensor::Virtual));
  trace.AddSensor(-5, new SensorType("GFP", kRate, 0x20001, true, Sensor::Virtual));
  trace.GetProcessors().AppendProcessor(new GainProc);
  trace.GetProcessors().AppendProcessor(new DeMeanProc);
  trace.ProcessingInit(nullptr);
  std::vector<std::valarray<float>*> buffers;
  for (size_t s = 0; s < sensors; ++s)
    buffers.push_back(&trace.TODO_REMOVE_GetSensorByIndex(static_cast<int>(s))->Signal());

  unsigned int start = 0;
  for (auto _ : state) {
    trace.AllocMemory(kPage);  // same size: the storage stays
    trace.m_nViewStartSmpl = static_cast<int>(start);
    for (size_t s = 0; s < sensors; ++s) {
      float const* src = rec[s].data() + start;
      std::copy(src, src + kPage, &(*buffers[s])[0]);
    }
    trace.m_nLoadedSmpl = kPage;
    trace.ProcessingExecute();
    benchmark::DoNotOptimize(trace.GetSensorGFP()->Signal()[kPage - 1]);
    start = (start + kPage) % kRecording;
  }
  trace.ProcessingClose();
  state.SetItemsProcessed(state.iterations() * static_cast<long long>(sensors) * kPage);
}

void PlainPage(benchmark::State& state) {
  const auto sensors = static_cast<size_t>(state.range(0));
  auto const& rec = Recording(sensors);
  std::vector<std::vector<float>> x(sensors, std::vector<float>(kPage));
  std::vector<float> tm(kPage), ar(kPage), gfp(kPage);
  std::vector<double> sum(kPage), sumSq(kPage);

  unsigned int start = 0;
  for (auto _ : state) {
    for (size_t s = 0; s < sensors; ++s) {
      float const* src = rec[s].data() + start;
      std::copy(src, src + kPage, x[s].data());
    }
    for (auto& v : x)
      for (float& f : v) f *= 0.5f;
    for (auto& v : x) {
      double m = 0.0;
      for (float f : v) m += f;
      const float mean = static_cast<float>(m / kPage);
      for (float& f : v) f -= mean;
    }
    for (unsigned int j = 0; j < kPage; ++j) tm[j] = (j + start) % kRate < 8 ? -50.0f : 0.0f;
    std::fill(sum.begin(), sum.end(), 0.0);
    std::fill(sumSq.begin(), sumSq.end(), 0.0);
    for (auto const& v : x)
      for (unsigned int j = 0; j < kPage; ++j) {
        sum[j] += v[j];
        sumSq[j] += static_cast<double>(v[j]) * v[j];
      }
    for (unsigned int j = 0; j < kPage; ++j) {
      ar[j] = static_cast<float>(sum[j] / static_cast<double>(sensors));
      gfp[j] = static_cast<float>(std::sqrt(sumSq[j] / static_cast<double>(sensors)));
    }
    benchmark::DoNotOptimize(gfp[kPage - 1]);
    benchmark::DoNotOptimize(tm[kPage - 1]);
    start = (start + kPage) % kRecording;
  }
  state.SetItemsProcessed(state.iterations() * static_cast<long long>(sensors) * kPage);
}

}  // namespace

int main(int argc, char** argv) {
  // The EEG trace loads and saves the user's channel colours: keep them away
  // from the real user folder.
  char folder[] = "/tmp/qexbench.XXXXXX";
  const bool ownFolder = mkdtemp(folder) != nullptr;
  if (ownFolder) setenv("XDG_CONFIG_HOME", folder, 1);

  const std::vector<long long> counts{64, 128, 256};
  for (long long n : counts) {
    benchmark::RegisterBenchmark("trace_page", TracePage)->Arg(n)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("plain_page", PlainPage)->Arg(n)->Unit(benchmark::kMicrosecond);
  }
  qexbench::RatioReporter reporter;
  if (!qexbench::RunPlain(argc, argv, reporter)) return 1;
  for (long long n : counts) {
    const auto t = reporter.times.find("trace_page/" + std::to_string(n));
    const auto p = reporter.times.find("plain_page/" + std::to_string(n));
    if (t != reporter.times.end() && p != reporter.times.end() && p->second > 0)
      std::printf("%lld sensors: trace / plain = %.2f\n", n, t->second / p->second);
  }
  std::error_code ec;
  if (ownFolder) std::filesystem::remove_all(folder, ec);
  return 0;
}

// links: PsdKit FreqStore TraceCore Qt6::Widgets qex_synthetic_recording
// The spectral map window over 64 EEG sensors, 10 min at 500 Hz, in a grid of
// 3 x 4 maps (1600 x 900): a recompute (the spectra of the whole recording in
// 1 s Hanning windows, then the band measures of every map) and a repaint
// without recompute (the values taken again from the computed spectra, the
// twelve maps drawn into an image). Target: a repaint under 16 ms.
//
// The peer, psdkit_spectralmap_scipy.py beside this file, gives numpy and
// scipy the recompute's work on the same data, in double precision as here:
// the default processors' rows (the average reference, the global field
// power, the time marker), the spectra of those 67 rows in 600 Hanning windows
// of 500 points (this program's window file), power and amplitude summed over
// the windows with their sums of squares, the same sums kept for the whole
// recording and its step, for the sensors and the montage's 64 channels, and
// the band measures the twelve maps show. It prints the ratio of the
// recompute's median time to its own. The samples are ready in memory for
// both; only the recompute copies them (the recording's reader fills the
// trace block by block, as a file's reader does). peer_work below is
// scipy.signal.welch's work alone, compared with welch itself.
// Sample k of sensor s is (s % 8 + 1) sin(2 pi 10 k / 500) + noise[(k + 37 s) % 4096],
// as float, noise a linear congruential sequence in -0.5 .. 0.5 (the script
// builds the same).
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <memory>
#include <valarray>
#include <vector>

#include "../tests/support/synthetic_recording.h"
#include "freqstore/spectramacro.h"
#include "freqstore/spectramgr.h"
#include "freqstore/spectresult.h"
#include "platform/os/folders.h"
#include "psdkit/psdkit.h"
#include "psdkit/spectmap.h"
#include "support/ratio_reporter.h"
#include "syscore/user.h"
#include "tracecore/processing/fft.h"
#include "tracecore/recording/eegfileinfo.h"
#include "tracecore/recording/traceinfo.h"
#include "widgets/panekit/globalwindow.h"

namespace {

constexpr unsigned kRate = 500, kSensors = 64, kSeconds = 600;

std::vector<std::vector<float>>& Stored() {
  static std::vector<std::vector<float>> rows;
  return rows;
}

// The main result's own selection: the whole recording.
class WholeRecordingMaps : public SpectMap {
 public:
  using SpectMap::SpectMap;
  void GetEventList(XTimeList& list) override {
    list.clear();
    if (GetManager()->GetMain()) GetManager()->GetMain()->GetEventList(GetRecording(), list, nullptr);
  }
};

struct Maps {
  GlobalWindow gw;
  std::unique_ptr<qextest::SyntheticRecording> rec;
  std::unique_ptr<SpectraMgr> mgr;
  std::unique_ptr<WholeRecordingMaps> window;

  Maps() {
    gw.Init("bench", nullptr);
    qextest::SyntheticSpec spec;
    spec.rate = kRate;
    spec.seconds = kSeconds;
    spec.sensors = qextest::EEGSensors(kSensors);
    static std::vector<double> const noise = [] {
      std::vector<double> n(4096);
      std::uint32_t state = 1;
      for (double& v : n) {
        state = state * 1103515245u + 12345u;
        v = static_cast<double>((state >> 16) & 0x7fff) / 32768.0 - 0.5;
      }
      return n;
    }();
    static std::vector<double> const sine = [] {
      std::vector<double> t(50);
      for (size_t i = 0; i < t.size(); ++i) t[i] = std::sin(2 * M_PI * 10 * double(i) / kRate);
      return t;
    }();
    spec.value = [](int s, long long k) {
      return static_cast<float>((s % 8 + 1) * sine[static_cast<size_t>(k % 50)] +
                                noise[static_cast<size_t>((k + 37 * s) % 4096)]);
    };
    // The samples are ready in memory, as scipy's are: the recording's reader
    // copies them into the trace's buffers, as a file's reader does.
    std::vector<std::vector<float>>& stored = Stored();
    if (stored.empty()) {
      stored.assign(kSensors, std::vector<float>(static_cast<size_t>(kRate) * kSeconds));
      for (unsigned s = 0; s < kSensors; ++s)
        for (size_t k = 0; k < stored[s].size(); ++k)
          stored[s][k] = spec.value(static_cast<int>(s), static_cast<long long>(k));
    }
    spec.stored = &stored;
    rec = std::make_unique<qextest::SyntheticRecording>(spec);
    rec->Open();
    // A golden-angle spiral over the head.
    std::vector<ElectInfo> electrodes;
    for (unsigned i = 0; i < kSensors; ++i) {
      const double r = 0.9 * std::sqrt((i + 0.5) / kSensors), a = i * 2.39996;
      rec->Sensor(static_cast<int>(i))->SetCoords2D({r * std::cos(a), r * std::sin(a)});
      electrodes.emplace_back(rec->Sensor(static_cast<int>(i))->GetName().c_str(), r * std::cos(a),
                              r * std::sin(a), 0.0);
    }
    mgr = std::make_unique<SpectraMgr>(nullptr, SpectraMgr::TTest, nullptr);
    SPECT::Band& alpha = mgr->GetBand(0);
    alpha.lo = 8.0;
    alpha.hi = 12.0;
    SpectraMacro macro;
    macro.SetFFTSeconds(1.0);
    macro.SetOverlapPerc(0);
    macro.SetDSPWindowStr("Hanning");
    macro.SetTimeIntervalSelectMode(SpectraMacro::AllRecording);
    macro.SetRejectEventsList({});
    mgr->SetMain(mgr->CreateNewSpectra(&macro));
    gw.GetUser()->PutInt("SpectMap", "NumRows", 3);
    gw.GetUser()->PutInt("SpectMap", "NumCols", 4);
    window = std::make_unique<WholeRecordingMaps>(gw, rec.get(), mgr.get(), false, electrodes);
    window->resize(1600, 900);
    window->Create();
    // The first paint hides the maps until they are filled, which follows it.
    QImage first(window->size(), QImage::Format_RGB32);
    QPainter painter(&first);
    window->render(&painter);
    window->FirstFill();
  }
};

// Made in main, after the application and before the first run; freed before the application.
std::unique_ptr<Maps> g_maps;

Maps& Shared() {
  if (!g_maps) g_maps = std::make_unique<Maps>();
  return *g_maps;
}

void Recompute(benchmark::State& state) {
  Maps& m = Shared();
  for (auto _ : state) {
    m.mgr->GetMain()->ResetData();
    benchmark::DoNotOptimize(m.window->SetMapValues(true));
  }
  state.counters["windows"] = m.mgr->GetMain()->GetFFTCount();
}

// Exactly the peer's work, with the window's transform: the 64 rows in memory,
// 1 s Hann windows without overlap, the power of every bin summed, the mean of
// the 8-12 Hz bins a sensor. The recompute above does more: the reader copies
// the samples into the trace, the trace's default processors run on them (the
// average reference), the computed sensors and the montage's channels get
// spectra too, and every bin keeps amplitude and power with their sums of
// squares for the statistics.
void PeerWork(benchmark::State& state) {
  Shared();
  FFTEngine* engine = SPECT::GetGlobals()->GetFFTEngine();
  const unsigned long long n = freqstore::FFTPoints(kRate);
  if (!engine || n == 0) {
    state.SkipWithError("no transform engine");
    return;
  }
  std::vector<std::vector<float>> const& rows = Stored();
  std::vector<double> window(kRate), samples(n * kSensors, 0.0), power(kSensors * (n / 2));
  for (unsigned k = 0; k < kRate; ++k) window[k] = 0.5 - 0.5 * std::cos(2 * M_PI * k / kRate);
  std::vector<std::valarray<std::complex<double>>> spectra(kSensors, std::valarray<std::complex<double>>(n));
  std::vector<double const*> in(kSensors);
  std::vector<std::complex<double>*> out(kSensors);
  for (unsigned s = 0; s < kSensors; ++s) {
    in[s] = samples.data() + n * s;
    out[s] = &spectra[s][0];
  }
  std::vector<double> band(kSensors);
  for (auto _ : state) {
    std::fill(power.begin(), power.end(), 0.0);
    for (unsigned w = 0; w + 1 <= kSeconds; ++w) {
      for (unsigned s = 0; s < kSensors; ++s) {
        float const* x = rows[s].data() + static_cast<size_t>(w) * kRate;
        double* row = samples.data() + n * s;
        for (unsigned k = 0; k < kRate; ++k) row[k] = x[k] * window[k];
      }
      engine->RealFFT(in.data(), out.data(), kSensors, n);
      for (unsigned s = 0; s < kSensors; ++s)
        for (unsigned long long i = 0; i < n / 2; ++i) power[s * (n / 2) + i] += std::norm(spectra[s][i]);
    }
    for (unsigned s = 0; s < kSensors; ++s) {
      double sum = 0.0;
      int bins = 0;
      for (unsigned long long i = 0; i < n / 2; ++i) {
        const double f = static_cast<double>(i) * kRate / static_cast<double>(n);
        if (f >= 8.0 && f < 12.0) {
          sum += power[s * (n / 2) + i];
          ++bins;
        }
      }
      band[s] = bins ? sum / bins : 0.0;
    }
    benchmark::DoNotOptimize(band.data());
  }
}

void RepaintWithoutRecompute(benchmark::State& state) {
  Maps& m = Shared();
  m.window->SetMapValues(true);
  const int before = m.window->GetRecomputeCount();
  QImage image(m.window->size(), QImage::Format_RGB32);
  for (auto _ : state) {
    m.window->SetMapValues(true);
    QPainter painter(&image);
    m.window->render(&painter);
  }
  if (m.window->GetRecomputeCount() != before) state.SkipWithError("a repaint computed the spectra again");
}

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  setenv("QEX_NONINTERACTIVE", "1", 0);
  QApplication app(argc, argv);
  // The profile and settings the window writes go to a folder of this run.
  QTemporaryDir home;
  setenv("XDG_CONFIG_HOME", home.path().toUtf8().constData(), 1);
  setenv("XDG_DATA_HOME", home.path().toUtf8().constData(), 1);
  // The head masks lie beside the libraries.
  const std::string lib = platform::ModulePathOf(reinterpret_cast<const void*>(&PsdKitModule));
  platform::SetProgramFolder(lib.substr(0, lib.rfind('/') + 1));
  AbstractMap::SetUserCfgFileName("");
  benchmark::RegisterBenchmark("spectral_maps/recompute", Recompute)
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime();
  benchmark::RegisterBenchmark("spectral_maps/peer_work", PeerWork)
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime();
  benchmark::RegisterBenchmark("spectral_maps/repaint", RepaintWithoutRecompute)
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime();
  qexbench::RatioReporter reporter;
  const bool ran = qexbench::RunInterleaved(argc, argv, reporter);
  g_maps.reset();
  if (!ran) return 1;
  const auto repaint = reporter.times.find("spectral_maps/repaint");
  if (repaint != reporter.times.end())
    std::printf("repaint without recompute: %.2f ms (target under 16 ms)\n", repaint->second);
  return 0;
}

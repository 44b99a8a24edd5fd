#include "viewers/raw/measeeg.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "tracecore/processing/fft.h"
#include "tracecore/recording/montage.h"
#include "tracecore/recording/traceinfo.h"

namespace {

// The highest band edge of the three band measures.
constexpr double kMaxBandHz = 32.0;
constexpr char kMicroVolt[] = "µV";
constexpr char kMicroVoltSquared[] = "µV²";
constexpr char kMicroVoltSecond[] = "µV·sec";
constexpr char kHertz[] = "Hz";

// FNV-1a over the bit patterns of the samples: tells whether a channel's
// interval still holds what its cached spectrum was made from.
std::uint64_t Digest(float const* x, size_t n) {
  std::uint64_t h = 1469598103934665603ull;
  for (size_t i = 0; i < n; ++i) {
    std::uint32_t bits;
    std::memcpy(&bits, &x[i], sizeof bits);
    h = (h ^ bits) * 1099511628211ull;
  }
  return h ^ n;
}

}  // namespace

namespace rawviewer {

// Bin lo .. hi - 1 of a real signal's power spectrum of transform length n
// (bins above n / 2 mirror those below): the first strictly strongest one,
// 0 when none rises above the smallest normal double.
int PeakBin(std::vector<double> const& power, int lo, int hi, unsigned long long n) {
  int best = 0;
  double max = std::numeric_limits<double>::min();
  // The transform has n bins; a band above the rate reaches no further.
  hi = static_cast<int>(std::min<long long>(hi, static_cast<long long>(n)));
  for (int j = std::max(lo, 0); j < hi; ++j) {
    const size_t k = static_cast<unsigned long long>(j) <= n / 2 ? static_cast<size_t>(j) : static_cast<size_t>(n - j);
    const double p = k < power.size() ? power[k] : 0.0;
    if (p > max) best = j;
    max = std::max(max, p);
  }
  return best;
}

}  // namespace rawviewer

EEGBandCache::EEGBandCache() = default;
EEGBandCache::~EEGBandCache() = default;

MeasMgrEEG::MeasMgrEEG(EEGTraceInfoType* trace) : MeasManager(trace) {
  Append(std::make_unique<MeasAmplitude>());
  Append(std::make_unique<MeasDelta>());
  Append(std::make_unique<MeasAverage>());
  Append(std::make_unique<MeasPower>());
  Append(std::make_unique<MeasAlfaBand>());
  Append(std::make_unique<MeasBetaBand>());
  Append(std::make_unique<MeasDominantFreq>());
  Append(std::make_unique<MeasArea>());
  Append(std::make_unique<MeasMax>());
  Append(std::make_unique<MeasMaxAbs>());
  m_measures.front()->SetSelected(true);
}

MyMeasBase::Values const& MyMeasEEG::GetValues(MeasManager* manager) {
  if (auto* eeg = dynamic_cast<MeasMgrEEG*>(manager)) {
    m_manager = eeg;
    Compute(eeg->GetBipTrace(), eeg->GetLeftCursor(), eeg->GetRightCursor());
    m_manager = nullptr;
  }
  return m_values;
}

float const* MyMeasEEG::Samples(EEGTraceInfoType* trace, ChnType const* channel, unsigned long long& count) {
  count = 0;
  std::valarray<float> const* data = trace ? trace->GetChnData(channel) : nullptr;
  if (!data || data->size() == 0) return nullptr;
  count = data->size();
  if (trace->m_nLoadedSmpl > 0) count = std::min<unsigned long long>(count, trace->m_nLoadedSmpl);
  return &(*data)[0];
}

namespace {

// Walks the montage: for each channel whose samples hold both cursors, the
// value f(x) of its samples; the others get no value.
template <typename F>
void ForEachChannel(MyMeasBase::Values& values, EEGTraceInfoType* trace, int first, int last, F f,
                    float const* (*samples)(EEGTraceInfoType*, ChnType const*, unsigned long long&)) {
  MontageType const* mtg = trace ? static_cast<EEGTraceInfoType const*>(trace)->GetMtg() : nullptr;
  if (!mtg) return;
  for (auto it = mtg->BeginChn(); it != mtg->EndChn(); ++it) {
    ChnType const* c = &*it;
    unsigned long long count = 0;
    float const* x = samples(trace, c, count);
    const bool inside = x && first >= 0 && last >= first && static_cast<unsigned long long>(last) < count;
    values[c] = inside ? f(x) : MyMeasBase::kNoValue;
  }
}

}  // namespace

#define QEX_EEG_MEASURE(Class, Name, Unit)  \
  Class::Class() : MyMeasEEG(Name, Unit) {}

QEX_EEG_MEASURE(MeasAmplitude, "Ampli", kMicroVolt)
QEX_EEG_MEASURE(MeasDelta, "DeltaV", kMicroVolt)
QEX_EEG_MEASURE(MeasAverage, "Average", kMicroVolt)
QEX_EEG_MEASURE(MeasPower, "Power", kMicroVoltSquared)
QEX_EEG_MEASURE(MeasArea, "Area", kMicroVoltSecond)
QEX_EEG_MEASURE(MeasMax, "Max", kMicroVolt)
QEX_EEG_MEASURE(MeasMaxAbs, "MaxAbs", kMicroVolt)
#undef QEX_EEG_MEASURE

MeasAlfaBand::MeasAlfaBand() : MyBandMeas("Alpha", kHertz) {}
MeasBetaBand::MeasBetaBand() : MyBandMeas("Beta", kHertz) {}
MeasDominantFreq::MeasDominantFreq() : MyBandMeas("Dominant", kHertz) {}

void MeasAmplitude::Compute(EEGTraceInfoType* trace, int first, int last) {
  ForEachChannel(m_values, trace, first, last, [first](float const* x) { return double(x[first]); }, Samples);
}

void MeasDelta::Compute(EEGTraceInfoType* trace, int first, int last) {
  // The difference is taken in single precision, then widened.
  ForEachChannel(
      m_values, trace, first, last, [=](float const* x) { return double(float(x[first] - x[last])); }, Samples);
}

void MeasAverage::Compute(EEGTraceInfoType* trace, int first, int last) {
  ForEachChannel(
      m_values, trace, first, last,
      [=](float const* x) {
        double sum = 0.0;
        for (int i = first; i <= last; ++i) sum += x[i];
        return sum / (double(last - first) + 1.0);
      },
      Samples);
}

void MeasPower::Compute(EEGTraceInfoType* trace, int first, int last) {
  ForEachChannel(
      m_values, trace, first, last,
      [=](float const* x) {
        const double v = x[first];
        return v * v;
      },
      Samples);
}

void MeasArea::Compute(EEGTraceInfoType* trace, int first, int last) {
  const double rate = trace ? trace->GetMemDataSR() : 0.0;
  ForEachChannel(
      m_values, trace, first, last,
      [=](float const* x) {
        // Both cursors on one sample leave nothing to divide.
        if (last == first) return kNoValue;
        double sum = 0.0;
        for (int i = first; i < last; ++i) sum += std::fabs(x[i]);
        return sum / (rate * double(last - first));
      },
      Samples);
}

void MeasMax::Compute(EEGTraceInfoType* trace, int first, int last) {
  ForEachChannel(
      m_values, trace, first, last,
      [=](float const* x) {
        // The largest sample itself, below zero too; both cursors on one
        // sample leave no sample to take it from.
        if (last == first) return kNoValue;
        float v = x[first];
        for (int i = first + 1; i < last; ++i) v = std::max(v, x[i]);
        return double(v);
      },
      Samples);
}

void MeasMaxAbs::Compute(EEGTraceInfoType* trace, int first, int last) {
  ForEachChannel(
      m_values, trace, first, last,
      [=](float const* x) {
        float v = 0.0f;
        for (int i = first; i < last; ++i) v = std::max(v, std::fabs(x[i]));
        return double(v);
      },
      Samples);
}

void MeasAlfaBand::Compute(EEGTraceInfoType* trace, int first, int last) {
  ComputeBand(trace, first, last, 8.0, 12.0);
}
void MeasBetaBand::Compute(EEGTraceInfoType* trace, int first, int last) {
  ComputeBand(trace, first, last, 12.5, 30.0);
}
void MeasDominantFreq::Compute(EEGTraceInfoType* trace, int first, int last) {
  ComputeBand(trace, first, last, 1.0, 32.0);
}

void MyBandMeas::ComputeBand(EEGTraceInfoType* trace, int first, int last, double low, double high) {
  MontageType const* mtg = trace ? static_cast<EEGTraceInfoType const*>(trace)->GetMtg() : nullptr;
  if (!mtg) return;
  const unsigned rate = trace->GetMemDataSR();
  const auto n = static_cast<std::uint32_t>(last - first + 1);
  // Shorter than half a second: no band value.
  if (n < rate / 2) {
    for (auto it = mtg->BeginChn(); it != mtg->EndChn(); ++it) m_values[&*it] = kNoValue;
    return;
  }
  const int k = static_cast<int>(std::ceil(std::log(double(n)) / 0.6931471805599453));
  const unsigned long long N = 1ull << (k + 1);
  const int lo = static_cast<int>(double(N) * low / rate);
  const int hi = static_cast<int>(double(N) * high / rate);

  // Spectra of the manager's cache; a spectrum is reused when its channel's
  // samples and the interval are what it was made from.
  EEGBandCache local;
  EEGBandCache& cache = m_manager ? m_manager->BandCache() : local;
  cache.first = first;
  cache.last = last;
  cache.rate = rate;
  cache.n = N;
  // Powers are kept up to the highest band edge of the three measures; a
  // band reaching further, or a rate below 64 Hz (bands mirrored past N / 2),
  // keeps them all.
  const size_t bins = N / 2 + 1;
  const size_t keep = high <= kMaxBandHz && rate >= 2 * kMaxBandHz
                          ? std::min<size_t>(bins, static_cast<size_t>(double(N) * kMaxBandHz / rate) + 2)
                          : bins;
  // Channels whose samples changed (or are new) are transformed together.
  struct Pending {
    ChnType const* channel;
    float const* x;
    std::uint64_t digest;
  };
  std::vector<Pending> pending;
  for (auto it = mtg->BeginChn(); it != mtg->EndChn(); ++it) {
    ChnType const* c = &*it;
    unsigned long long count = 0;
    float const* x = Samples(trace, c, count);
    if (!x || first < 0 || static_cast<unsigned long long>(last) >= count) {
      cache.spectra.erase(c);
      continue;
    }
    const std::uint64_t digest = Digest(x + first, static_cast<size_t>(last - first)) ^
                                 (static_cast<std::uint64_t>(first) * 0x9E3779B97F4A7C15ull) ^ (N << 1) ^
                                 (static_cast<std::uint64_t>(rate) << 40) ^ (static_cast<std::uint64_t>(keep) << 20);
    auto found = cache.spectra.find(c);
    if (found == cache.spectra.end() || found->second.first != digest) pending.push_back({c, x, digest});
  }
  if (!pending.empty()) {
    if (!cache.engine) cache.engine = CreateFFTEngine();
    const size_t m = static_cast<size_t>(last - first);
    if (cache.inN != N) {
      std::fill(cache.in.begin(), cache.in.end(), 0.0);
      std::fill(cache.rowUsed.begin(), cache.rowUsed.end(), 0);
      cache.inN = N;
    }
    if (cache.in.size() < pending.size() * N) cache.in.resize(pending.size() * N, 0.0);
    if (cache.rowUsed.size() < pending.size()) cache.rowUsed.resize(pending.size(), 0);
    if (cache.out.size() < pending.size() * bins) cache.out.resize(pending.size() * bins);
    std::vector<double const*> inRows(pending.size());
    std::vector<std::complex<double>*> outRows(pending.size());
    for (size_t p = 0; p < pending.size(); ++p) {
      double* row = &cache.in[p * N];
      // The sample at the last cursor is not used; the rest is zero padding.
      for (size_t i = 0; i < m; ++i) row[i] = pending[p].x[first + i];
      if (cache.rowUsed[p] > m) std::fill(row + m, row + cache.rowUsed[p], 0.0);
      cache.rowUsed[p] = m;
      inRows[p] = row;
      outRows[p] = &cache.out[p * bins];
    }
    cache.engine->RealFFT(inRows.data(), outRows.data(), pending.size(), N);
    for (size_t p = 0; p < pending.size(); ++p) {
      auto& slot = cache.spectra[pending[p].channel];
      slot.first = pending[p].digest;
      slot.second.resize(keep);
      for (size_t j = 0; j < keep; ++j) slot.second[j] = std::norm(outRows[p][j]);
    }
  }
  for (auto it = mtg->BeginChn(); it != mtg->EndChn(); ++it) {
    ChnType const* c = &*it;
    auto found = cache.spectra.find(c);
    if (found == cache.spectra.end()) {
      m_values[c] = kNoValue;
      continue;
    }
    const int best = rawviewer::PeakBin(found->second.second, lo, hi, N);
    m_values[c] = static_cast<double>(static_cast<std::int32_t>(best * rate)) / double(N);
  }
}

#include "tracecore/filters/firfilter.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <new>
#include <numbers>
#include <vector>

#include "tracecore/processing/workers.h"

namespace {

constexpr unsigned long long kMinOrder = 256;
constexpr unsigned long long kMaxOrder = 32768;

// Blocks of fewer channel samples than this are filtered on the calling thread.
constexpr size_t kThreadedSamples = size_t{1} << 16;
// How many pieces the convolver should get at once (the width of its transforms).
constexpr size_t kBlocksTogether = 8;
// The largest scratch the calling thread keeps for the next call: pages are
// filtered again and again, a whole recording seldom.
constexpr size_t kKeptScratchBytes = size_t{20} << 20;

unsigned long long ClampOrder(unsigned long long order) {
  order &= ~1ULL;
  return std::clamp(order, kMinOrder, kMaxOrder);
}

}  // namespace

FilterFIRSignal::FilterFIRSignal(ProcFilterSensorsList* owner) : FilterSignalBase("FIR", owner) {
  m_zeroPhase = false;
}

FilterFIRSignal::FilterFIRSignal(FilterFIRSignal const& other)
    : FilterSignalBase(other), m_firOrder(other.m_firOrder), m_kernel(other.m_kernel) {
  m_convolver.SetKernel(std::begin(m_kernel), m_kernel.size());
}

FilterFIRSignal& FilterFIRSignal::operator=(FilterFIRSignal const& other) {
  if (this == &other) return *this;
  FilterSignalBase::operator=(other);
  m_firOrder = other.m_firOrder;
  m_kernel.resize(other.m_kernel.size());
  m_kernel = other.m_kernel;
  m_convolver.SetKernel(std::begin(m_kernel), m_kernel.size());
  return *this;
}

FilterFIRSignal::~FilterFIRSignal() = default;

std::unique_ptr<FilterSignalBase> FilterFIRSignal::Clone() const {
  return std::make_unique<FilterFIRSignal>(*this);
}

int FilterFIRSignal::Init(unsigned int sampleRate) {
  FilterSignalBase::Init(sampleRate);
  if (sampleRate <= 128) {
    m_firOrder = kMinOrder;
  } else {
    // Five seconds of samples, counted in 32 bits as stored settings expect.
    const unsigned int order = (5u * sampleRate) & ~1u;
    m_firOrder = ClampOrder(order);
  }
  return Flush();
}

void FilterFIRSignal::SetOrder(unsigned long long order) { m_firOrder = ClampOrder(order); }

unsigned long long FilterFIRSignal::SetFIRLength(unsigned long long len) {
  SetOrder(len);
  Flush();
  return GetFIRLength();
}

unsigned long long FilterFIRSignal::SetTransitionBand(double hz) {
  if (hz > 0.0) {
    const double order = 4.0 * m_sampleRate / hz;
    SetOrder(order >= static_cast<double>(kMaxOrder) ? kMaxOrder : static_cast<unsigned long long>(order));
    Flush();
  }
  return GetFIRLength();
}

double FilterFIRSignal::GetTransitionBand() const {
  return m_firOrder ? 4.0 / static_cast<double>(m_firOrder) : 0.0;
}

int FilterFIRSignal::CreateBlackman(unsigned long long L) {
  if (m_window.size() == L + 1) return 10;
  m_window.resize(L + 1);
  const double len = static_cast<double>(L);
  for (unsigned long long i = 0; i <= L; ++i) {
    const double x = static_cast<double>(i);
    m_window[i] = 0.42 - 0.5 * std::cos(2.0 * std::numbers::pi * x / len) +
                  0.08 * std::cos(4.0 * std::numbers::pi * x / len);
  }
  return 0;
}

int FilterFIRSignal::CreateLoPass(double w, std::valarray<double>& v) {
  const size_t L = v.size();
  if (L == 0) return 0;
  const size_t C = L / 2;
  for (size_t i = 1; i < C; ++i) {
    const double x = static_cast<double>(i) * w;
    v[C + i] = v[C - i] = std::sin(x) / x;
  }
  v[C] = 1.0;
  CreateBlackman(L);
  for (size_t i = 0; i < L; ++i) v[i] *= m_window[i];
  // Unity gain at zero frequency.
  const double sum = v.sum();
  if (sum != 0.0) v /= sum;
  return 0;
}

int FilterFIRSignal::SpectralReversal(std::valarray<double>& v) {
  if (v.size() == 0) return 0;
  v = -v;
  v[v.size() / 2] += 1.0;
  return 0;
}

int FilterFIRSignal::CreateHiPass(double w, std::valarray<double>& v) {
  CreateLoPass(w, v);
  return SpectralReversal(v);
}

int FilterFIRSignal::CreateBandReject(double w1, double w2, std::valarray<double>& v) {
  std::valarray<double> low(0.0, v.size());
  std::valarray<double> high(0.0, v.size());
  CreateLoPass(w1, low);
  CreateHiPass(w2, high);
  v = low + high;
  return 0;
}

int FilterFIRSignal::CreateBandPass(double w1, double w2, std::valarray<double>& v) {
  CreateBandReject(w1, w2, v);
  if (v.size()) v[v.size() / 2] -= 1.0;
  return 0;
}

int FilterFIRSignal::DoFlush() {
  const double nyquist = m_sampleRate * 0.5;
  const double w = 2.0 * std::numbers::pi / m_sampleRate;
  const bool lowOn = m_loPassFreq > 0.0 && m_loPassFreq < nyquist;
  const bool highOn = m_hiPassFreq > 0.0 && m_hiPassFreq < nyquist;
  const size_t taps = static_cast<size_t>(m_firOrder) + 1;

  if (lowOn || highOn)
    m_kernel = std::valarray<double>(0.0, taps);
  else
    m_kernel = std::valarray<double>();

  if (lowOn && highOn) {
    // A low-pass at the upper edge plus a high-pass at the lower edge is one
    // plus the band-pass between them.
    CreateBandReject(m_loPassFreq * w, m_hiPassFreq * w, m_kernel);
    m_kernel[m_kernel.size() / 2] -= 1.0;
  } else if (lowOn) {
    CreateLoPass(m_loPassFreq * w, m_kernel);
  } else if (highOn) {
    CreateHiPass(m_hiPassFreq * w, m_kernel);
  }

  if (IsNotchInForce()) {
    std::valarray<double> notch(0.0, taps);
    CreateBandReject(0.92 * m_notchFreq * w, 1.08 * m_notchFreq * w, notch);
    if (m_kernel.size() == 0) {
      m_kernel = notch;
    } else {
      const std::vector<double> both =
          tracecore::Convolve(std::begin(m_kernel), m_kernel.size(), std::begin(notch), notch.size());
      m_kernel = std::valarray<double>(both.data(), both.size());
    }
  }
  m_convolver.SetKernel(std::begin(m_kernel), m_kernel.size());
  m_enabled = m_kernel.size() != 0;
  return 0;
}

bool FilterFIRSignal::SameDesign(FilterFIRSignal const& other) const {
  return m_enabled == other.m_enabled && m_zeroPhase == other.m_zeroPhase &&
         m_kernel.size() == other.m_kernel.size() &&
         std::equal(std::begin(m_kernel), std::end(m_kernel), std::begin(other.m_kernel));
}

int FilterFIRSignal::DoExecute(TraceCursorType const* cursor, std::valarray<float>* data) {
  const size_t n = BlockLength(cursor, data);
  if (!m_enabled || n == 0 || m_kernel.size() == 0) return 0;
  float* block = &(*data)[0];
  return FilterBlocks(&block, 1, n);
}

int FilterFIRSignal::FilterBlocks(float* const* blocks, size_t count, size_t n) {
  const size_t k = m_kernel.size();
  if (!m_enabled || !blocks || count == 0 || n == 0 || k == 0) return 0;
  const size_t h = k / 2;
  const size_t total = n + k - 1;
  m_convolver.Prepare(n);
  // Blocks go to the convolver a few at a time, enough to fill the lanes of
  // its transforms, so that the double copies of a page stay small.
  const size_t length = m_convolver.TransformLengthFor(n);
  size_t chunk = 1;
  if (length != 0) {
    const size_t pieces = (n + (length - k)) / (length - k + 1);
    chunk = std::clamp<size_t>((kBlocksTogether + pieces - 1) / pieces, 1, count);
  }
  const size_t chunks = (count + chunk - 1) / chunk;
  const unsigned workers = tracecore::WorkerCount(count * n, kThreadedSamples, chunks);

  // Each worker's copies in double: the blocks and their full convolutions.
  // Every thread keeps its copies of pages for the next call (the helpers
  // live as long as the process), so that a page neither allocates nor
  // touches fresh memory. The caller's are made here, so that a failing
  // allocation reaches the caller; a helper that cannot make its own leaves
  // its items to the others.
  const size_t need = chunk * (n + total);
  thread_local std::vector<double> kept;
  if (kept.size() < need) kept.resize(need);
  auto release = [] {
    if (kept.size() * sizeof(double) > kKeptScratchBytes) std::vector<double>().swap(kept);
  };

  std::atomic<size_t> next{0};
  auto work = [&](unsigned w) {
    if (w != 0) {
      try {
        if (kept.size() < need) kept.resize(need);
      } catch (std::bad_alloc const&) {
        return;
      }
    }
    double* base = kept.data();
    std::vector<double const*> in(chunk);
    std::vector<double*> out(chunk);
    for (size_t c = 0; c < chunk; ++c) {
      out[c] = base + c * (n + total);
      in[c] = out[c] + total;
    }
    for (size_t g = next++; g < chunks; g = next++) {
      const size_t first = g * chunk;
      const size_t m = std::min(chunk, count - first);
      for (size_t c = 0; c < m; ++c) {
        float const* d = blocks[first + c];
        double* x = out[c] + total;
        for (size_t i = 0; i < n; ++i) x[i] = d[i];
      }
      m_convolver.ConvolvePrepared(in.data(), m, n, out.data());
      if (m_zeroPhase) {
        // Backwards through the delay-compensated output; the result is
        // read turned round.
        for (size_t c = 0; c < m; ++c) {
          double* x = out[c] + total;
          for (size_t i = 0; i < n; ++i) x[i] = out[c][h + n - 1 - i];
        }
        m_convolver.ConvolvePrepared(in.data(), m, n, out.data());
        for (size_t c = 0; c < m; ++c)
          for (size_t i = 0; i < n; ++i) blocks[first + c][i] = static_cast<float>(out[c][total - 1 - h - i]);
      } else {
        for (size_t c = 0; c < m; ++c)
          for (size_t i = 0; i < n; ++i) blocks[first + c][i] = static_cast<float>(out[c][h + i]);
      }
    }
    if (w != 0) release();
  };
  tracecore::RunWorkers(workers, work);
  release();
  return 0;
}

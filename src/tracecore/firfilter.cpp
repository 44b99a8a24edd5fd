/*
 * Designs a linear-phase low-pass, high-pass, band or notch kernel from windowed sincs and
 * convolves blocks of float samples with it. DoFlush turns the cut-offs, the notch and the order
 * into m_kernel, hands that to m_convolver and sets m_enabled; DoExecute then only applies what
 * was last designed. A changed order or cut-off therefore has no effect until a flush. Cut-offs
 * reach the kernel builders in radians per sample, and the builders work in place on a zero-filled
 * array of order + 1 taps.
 */
#include "tracecore/firfilter.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

constexpr unsigned long long kMinOrder = 256;
constexpr unsigned long long kMaxOrder = 32768;

// Clears the lowest bit before clamping; both limits are even, so the order stays even and order +
// 1 taps have a true centre tap. 301 gives 300, and 100 gives 256.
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
  // The convolver is not copied but loaded again from the copied kernel, so a clone can filter
  // without a new design.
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
    // 1000 Hz gives order 5000; from 6554 Hz on, five seconds exceed the upper limit and the order
    // stays at 32768.
    m_firOrder = ClampOrder(order);
  }
  return Flush();
}

// Stores the order only: m_kernel keeps its old length until the next design.
void FilterFIRSignal::SetOrder(unsigned long long order) { m_firOrder = ClampOrder(order); }

unsigned long long FilterFIRSignal::SetFIRLength(unsigned long long len) {
  SetOrder(len);
  Flush();
  return GetFIRLength();
}

unsigned long long FilterFIRSignal::SetTransitionBand(double hz) {
  if (hz > 0.0) {
    const double order = 4.0 * m_sampleRate / hz;
    // Compared as a double before the cast, because converting a value too large for the integer
    // type is undefined. At 1000 Hz, a 2 Hz band gives order 2000.
    SetOrder(order >= static_cast<double>(kMaxOrder) ? kMaxOrder : static_cast<unsigned long long>(order));
    Flush();
  }
  return GetFIRLength();
}

// The result is a fraction of the sample rate: order 2000 gives 0.002, which is 2 Hz at 1000 Hz.
double FilterFIRSignal::GetTransitionBand() const {
  return m_firOrder ? 4.0 / static_cast<double>(m_firOrder) : 0.0;
}

int FilterFIRSignal::CreateBlackman(unsigned long long L) {
  // The window depends on nothing but its length, so one of the right size is kept.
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
  // The centre is set apart because sin(x)/x would be 0/0 there. With an odd length the two end
  // taps are not written, so v must come in filled with zeros.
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
  // A unit impulse at the centre minus the low-pass leaves what the low-pass removes; taps that
  // summed to 1 now sum to 0.
  v[v.size() / 2] += 1.0;
  return 0;
}

int FilterFIRSignal::CreateHiPass(double w, std::valarray<double>& v) {
  CreateLoPass(w, v);
  return SpectralReversal(v);
}

// Adds a low-pass at w1 to a high-pass at w2. With w1 below w2 the gap between them is rejected;
// with w1 above w2 both pass the overlap, where the gain is about 2 until DoFlush takes one off.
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
    // The stop band reaches 8 % to each side: a 50 Hz notch rejects about 46 to 54 Hz.
    CreateBandReject(0.92 * m_notchFreq * w, 1.08 * m_notchFreq * w, notch);
    if (m_kernel.size() == 0) {
      m_kernel = notch;
    } else {
      // Convolving the two kernels gives one kernel that acts as both filters in series.
      const std::vector<double> both =
          tracecore::Convolve(std::begin(m_kernel), m_kernel.size(), std::begin(notch), notch.size());
      m_kernel = std::valarray<double>(both.data(), both.size());
    }
  }
  m_convolver.SetKernel(std::begin(m_kernel), m_kernel.size());
  m_enabled = m_kernel.size() != 0;
  return 0;
}

int FilterFIRSignal::DoExecute(TraceCursorType const* cursor, std::valarray<float>* data) {
  const size_t n = BlockLength(cursor, data);
  const size_t k = m_kernel.size();
  if (!m_enabled || n == 0 || k == 0) return 0;
  // Taken from the kernel's actual size, not from the order, since joining the notch can change
  // the length. This is the delay in samples that the output is read past.
  const size_t h = k / 2;
  std::valarray<float>& d = *data;

  m_inBuf.resize(n);
  for (size_t i = 0; i < n; ++i) m_inBuf[i] = d[i];
  m_outBuf.resize(n + k - 1);
  m_convolver.Convolve(m_inBuf.data(), n, m_outBuf.data());
  if (m_zeroPhase) {
    // Backwards through the delay-compensated output, then turned round.
    for (size_t i = 0; i < n; ++i) m_inBuf[i] = m_outBuf[h + n - 1 - i];
    // The second pass delays by h again, in reversed time. With n = 1000 and k = 257, output 128 +
    // i after the reversal was 1127 - i before it, so the same offset h serves both modes below.
    m_convolver.Convolve(m_inBuf.data(), n, m_outBuf.data());
    std::reverse(m_outBuf.begin(), m_outBuf.end());
  }
  for (size_t i = 0; i < n; ++i) d[i] = static_cast<float>(m_outBuf[h + i]);
  ReleaseScratch();
  return 0;
}

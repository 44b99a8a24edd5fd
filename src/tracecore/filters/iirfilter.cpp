#include "tracecore/filters/iirfilter.h"

#include <algorithm>
#include <cmath>
#include <numbers>

// ---------------------------------------------------------------------------
// FilterIIRBaseSignal

FilterIIRBaseSignal::FilterIIRBaseSignal(char const* name, ProcFilterSensorsList* owner)
    : FilterSignalBase(name, owner) {}

FilterIIRBaseSignal::~FilterIIRBaseSignal() = default;

unsigned long long FilterIIRBaseSignal::GetInvalidPreSamples() const {
  return GetEnable() ? 2ULL * m_sampleRate : 0;
}

unsigned long long FilterIIRBaseSignal::GetInvalidPostSamples() const {
  return GetEnable() ? 2ULL * m_sampleRate : 0;
}

int FilterIIRBaseSignal::Filter() {
  tracecore::SectionCascade cascade;
  if (!BuildCascade(cascade)) return 0;
  m_outBuf.resize(m_inBuf.size());
  cascade.Pass(m_inBuf.data(), m_outBuf.data(), m_inBuf.size());
  return 0;
}

bool FilterIIRBaseSignal::GetCascade(tracecore::SectionCascade& cascade) {
  if (!m_ready) {
    DoFlush();
    m_ready = true;
  }
  if (!m_enabled) return false;
  cascade.sections.clear();
  if (!BuildCascade(cascade)) return false;
  cascade.zeroPhase = m_zeroPhase;
  return true;
}

int FilterIIRBaseSignal::DoExecute(TraceCursorType const* cursor, std::valarray<float>* data) {
  const size_t n = BlockLength(cursor, data);
  if (!m_enabled || n == 0) return 0;
  std::valarray<float>& d = *data;
  tracecore::SectionCascade cascade;
  if (BuildCascade(cascade)) {
    // Straight from the float samples: no copies of the block but the
    // forward pass that zero phase keeps.
    cascade.zeroPhase = m_zeroPhase;
    float* samples = &d[0];
    cascade.Run(&samples, 1, n);
    return 0;
  }
  m_outBuf.assign(n, 0.0);
  m_inBuf.resize(n);
  for (size_t i = 0; i < n; ++i) m_inBuf[i] = d[i];
  int r = Filter();
  if (m_zeroPhase) {
    for (size_t k = 0; k < n; ++k) m_inBuf[k] = m_outBuf[n - 1 - k];
    r = Filter();
    std::reverse(m_outBuf.begin(), m_outBuf.end());
  }
  if (r == 0)
    for (size_t i = 0; i < n; ++i) d[i] = static_cast<float>(m_outBuf[i]);
  ReleaseScratch();
  return r;
}

// ---------------------------------------------------------------------------
// Notch section

namespace tracecore {

void NotchSection::Design(double notchFreq, unsigned int sampleRate) {
  // A notch at 0 Hz or at or above half the rate has no design (the gain
  // normalisation would divide by zero).
  if (!(notchFreq > 0.0 && notchFreq < sampleRate * 0.5)) {
    Identity();
    return;
  }
  const double c = std::cos(2.0 * std::numbers::pi * notchFreq / sampleRate);
  const double r = 1.0 - 6.0 / sampleRate;
  const double k = (1.0 - 2.0 * r * c + r * r) / (2.0 - 2.0 * c);
  a0 = k;
  a1 = -2.0 * k * c;
  a2 = k;
  b1 = 2.0 * r * c;
  b2 = -r * r;
}

void NotchSection::Apply(double const* in, double* out, size_t n) const {
  if (n == 0) return;
  out[0] = a0 * in[0];
  if (n == 1) return;
  out[1] = a0 * in[1] + a1 * in[0] + b1 * out[0];
  for (size_t i = 2; i < n; ++i)
    out[i] = a0 * in[i] + a1 * in[i - 1] + a2 * in[i - 2] + b1 * out[i - 1] + b2 * out[i - 2];
}

}  // namespace tracecore

// ---------------------------------------------------------------------------
// ChebyshevFilterIIRSignal

ChebyshevFilterIIRSignal::ChebyshevFilterIIRSignal(ProcFilterSensorsList* owner)
    : FilterIIRBaseSignal("IIR", owner) {
  m_zeroPhase = true;
}

ChebyshevFilterIIRSignal::~ChebyshevFilterIIRSignal() = default;

std::unique_ptr<FilterSignalBase> ChebyshevFilterIIRSignal::Clone() const {
  return std::make_unique<ChebyshevFilterIIRSignal>(*this);
}

void ChebyshevFilterIIRSignal::TwoPoles(Filter::enPass pass, double fc, int p, double& a0, double& a1,
                                        double& a2, double& b1, double& b2) const {
  const double P = m_poles;
  const double pi = std::numbers::pi;
  // The pole on the unit circle (Butterworth) ...
  double rp = -std::cos(pi / (2.0 * P) + (p - 1) * pi / P);
  double ip = std::sin(pi / (2.0 * P) + (p - 1) * pi / P);
  // ... warped onto the ellipse of the Chebyshev response.
  if (m_ripple > 0.0) {
    const double es = std::sqrt(std::pow(1.0 / (1.0 - m_ripple), 2.0) - 1.0);
    const double vx = (1.0 / P) * std::log(1.0 / es + std::sqrt(1.0 / (es * es) + 1.0));
    double kx = (1.0 / P) * std::log(1.0 / es + std::sqrt(1.0 / (es * es) - 1.0));
    kx = (std::exp(kx) + std::exp(-kx)) / 2.0;
    rp = rp * ((std::exp(vx) - std::exp(-vx)) / 2.0) / kx;
    ip = ip * ((std::exp(vx) + std::exp(-vx)) / 2.0) / kx;
  }
  // s-plane to z-plane (bilinear transform at 1 radian per sample) ...
  const double t = 2.0 * std::tan(0.5);
  const double m = rp * rp + ip * ip;
  double d = 4.0 - 4.0 * rp * t + m * t * t;
  const double x0 = t * t / d;
  const double x1 = 2.0 * t * t / d;
  const double x2 = t * t / d;
  const double y1 = (8.0 - 2.0 * m * t * t) / d;
  const double y2 = (-4.0 - 4.0 * rp * t - m * t * t) / d;
  // ... then moved from 1 radian to the cut-off (low-pass to low-pass or to high-pass).
  const double w = 2.0 * pi * fc / m_sampleRate;
  const double k = pass == Filter::HighPass ? -std::cos(w / 2.0 + 0.5) / std::cos(w / 2.0 - 0.5)
                                            : std::sin(0.5 - w / 2.0) / std::sin(0.5 + w / 2.0);
  d = 1.0 + y1 * k - y2 * k * k;
  a0 = (x0 - x1 * k + x2 * k * k) / d;
  a1 = (-2.0 * x0 * k + x1 + x1 * k * k - 2.0 * x2 * k) / d;
  a2 = (x0 * k * k - x1 * k + x2) / d;
  b1 = (2.0 * k + y1 + y1 * k * k - 2.0 * y2 * k) / d;
  b2 = (-k * k - y1 * k + y2) / d;
  if (pass == Filter::HighPass) {
    a1 = -a1;
    b1 = -b1;
  }
}

void ChebyshevFilterIIRSignal::DesignSection(Filter::enPass pass, double fc, std::vector<double>& A,
                                             std::vector<double>& B,
                                             std::vector<tracecore::Biquad>& pairs) const {
  const int P = m_poles;
  pairs.clear();
  // The polynomials sit at offset 2 so that the products can look two back.
  A[2] = 1.0;
  B[2] = 1.0;
  for (int p = 1; p <= P / 2; ++p) {
    double a0, a1, a2, b1, b2;
    TwoPoles(pass, fc, p, a0, a1, a2, b1, b2);
    pairs.push_back(tracecore::Biquad{a0, a1, a2, b1, b2});
    const std::vector<double> ta = A;
    const std::vector<double> tb = B;
    for (int j = 2; j <= P + 2; ++j) {
      A[j] = a0 * ta[j] + a1 * ta[j - 1] + a2 * ta[j - 2];
      B[j] = tb[j] - b1 * tb[j - 1] - b2 * tb[j - 2];
    }
  }
  B[2] = 0.0;
  for (int j = 0; j <= P; ++j) {
    A[j] = A[j + 2];
    B[j] = -B[j + 2];
  }
  // Unity gain at zero frequency (low-pass) or at half the rate (high-pass).
  double sa = 0.0, sb = 0.0;
  for (int j = 0; j <= P; ++j) {
    const double sign = (pass == Filter::HighPass && j % 2) ? -1.0 : 1.0;
    sa += A[j] * sign;
    sb += B[j] * sign;
  }
  const double gain = sb == 1.0 ? 1.0 : sa / (1.0 - sb);
  if (gain != 0.0 && std::isfinite(gain)) {
    for (double& a : A) a /= gain;
    if (!pairs.empty()) {
      pairs.front().a0 /= gain;
      pairs.front().a1 /= gain;
      pairs.front().a2 /= gain;
    }
  }
}

int ChebyshevFilterIIRSignal::DoFlush() {
  const size_t size = static_cast<size_t>(std::max(m_poles, 0)) + 3;
  const double nyquist = m_sampleRate * 0.5;
  m_lowA.assign(size, 0.0);
  m_lowB.assign(size, 0.0);
  m_highA.assign(size, 0.0);
  m_highB.assign(size, 0.0);
  m_lowPairs.clear();
  m_highPairs.clear();
  if (m_loPassFreq > 0.0 && m_loPassFreq < nyquist)
    DesignSection(Filter::LowPass, m_loPassFreq, m_lowA, m_lowB, m_lowPairs);
  else
    m_lowA[0] = 1.0;
  if (m_hiPassFreq > 0.0 && m_hiPassFreq < nyquist)
    DesignSection(Filter::HighPass, m_hiPassFreq, m_highA, m_highB, m_highPairs);
  else
    m_highA[0] = 1.0;
  // The design decides only for a filter its owner switched on; one that is
  // off for want of a band comes back when it is given one (a filter of a
  // sensor that is not filtered at all stays off).
  if (m_switchedOn)
    m_enabled = (m_hiPassFreq < nyquist && m_loPassFreq != 0.0) || IsNotchInForce() ||
                (m_hiPassFreq > 0.0 && m_hiPassFreq < nyquist);
  else
    m_enabled = false;
  return 0;
}

bool ChebyshevFilterIIRSignal::BuildCascade(tracecore::SectionCascade& cascade) const {
  // The same poles and zeros as the order-`poles` polynomials, run as a chain
  // of pole pairs: better conditioned, and the same response within rounding.
  cascade.sections.insert(cascade.sections.end(), m_lowPairs.begin(), m_lowPairs.end());
  cascade.sections.insert(cascade.sections.end(), m_highPairs.begin(), m_highPairs.end());
  return true;
}

// ---------------------------------------------------------------------------
// ChebyshevFilterIIRSignal2

ChebyshevFilterIIRSignal2::ChebyshevFilterIIRSignal2(ProcFilterSensorsList* owner)
    : ChebyshevFilterIIRSignal(owner) {}

ChebyshevFilterIIRSignal2::~ChebyshevFilterIIRSignal2() = default;

std::unique_ptr<FilterSignalBase> ChebyshevFilterIIRSignal2::Clone() const {
  return std::make_unique<ChebyshevFilterIIRSignal2>(*this);
}

int ChebyshevFilterIIRSignal2::DoFlush() {
  const int r = ChebyshevFilterIIRSignal::DoFlush();
  if (IsNotchInForce())
    m_notchSection.Design(m_notchFreq, m_sampleRate);
  else
    m_notchSection.Identity();
  return r;
}

bool ChebyshevFilterIIRSignal2::BuildCascade(tracecore::SectionCascade& cascade) const {
  ChebyshevFilterIIRSignal::BuildCascade(cascade);
  if (IsNotchInForce()) cascade.sections.push_back(m_notchSection.AsBiquad());
  return true;
}

// ---------------------------------------------------------------------------
// FilterRecursive

FilterRecursive::FilterRecursive(ProcFilterSensorsList* owner) : FilterIIRBaseSignal("Recursive", owner) {
  m_zeroPhase = true;
}

FilterRecursive::~FilterRecursive() = default;

std::unique_ptr<FilterSignalBase> FilterRecursive::Clone() const {
  return std::make_unique<FilterRecursive>(*this);
}

int FilterRecursive::SetNumStages(int stages) {
  const int previous = m_stages;
  m_stages = stages;
  return previous;
}

int FilterRecursive::DoFlush() {
  int r = -1;
  if (IsNotchInForce()) {
    m_notchSection.Design(m_notchFreq, m_sampleRate);
    r = 0;
  } else {
    m_notchSection.Identity();
  }
  // A cascade of equal single-pole sections falls off earlier than one
  // section: the cut-off is moved up by the fourth root of the passes.
  const int stages = std::max(m_stages, 1);
  double c = std::pow(static_cast<double>(stages), 0.25);
  if (m_zeroPhase) c *= 1.189207115002721;  // 2^0.25
  const unsigned int half = m_sampleRate / 2;
  const double pi = std::numbers::pi;

  m_lowA0 = 1.0;
  m_lowB1 = 0.0;
  if (m_loPassFreq > 0.0 && m_loPassFreq < half) {
    const double x = std::exp(-2.0 * pi * m_loPassFreq * c / m_sampleRate);
    m_lowA0 = 1.0 - x;
    m_lowB1 = x;
    r = 0;
  }
  m_highA0 = 1.0;
  m_highA1 = 0.0;
  m_highB1 = 0.0;
  if (m_hiPassFreq > 0.0 && m_hiPassFreq < half) {
    const double x = std::exp(-2.0 * pi * m_hiPassFreq * c / m_sampleRate);
    m_highA0 = (1.0 + x) / 2.0;
    m_highA1 = -(1.0 + x) / 2.0;
    m_highB1 = x;
    r = 0;
  }
  m_enabled = r == 0;
  return r;
}

bool FilterRecursive::BuildCascade(tracecore::SectionCascade& cascade) const {
  // Sections left as the identity are passed over: they would give back
  // their input unchanged.
  const tracecore::Biquad high{m_highA0, m_highA1, 0.0, m_highB1, 0.0};
  const tracecore::Biquad low{m_lowA0, 0.0, 0.0, m_lowB1, 0.0};
  const tracecore::Biquad identity;
  const bool notch = IsNotchInForce();
  for (int s = 0; s < std::max(m_stages, 1); ++s) {
    if (!(high == identity)) cascade.sections.push_back(high);
    if (!(low == identity)) cascade.sections.push_back(low);
    if (notch) cascade.sections.push_back(m_notchSection.AsBiquad());
  }
  return true;
}

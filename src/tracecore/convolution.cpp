#include "tracecore/convolution.h"

#include <algorithm>
#include <cmath>
#include <kissfft/kissfft.hh>

namespace tracecore {

namespace {

bool IsPowerOfTwo(size_t v) { return v != 0 && (v & (v - 1)) == 0; }

size_t NextPowerOfTwo(size_t v) {
  size_t p = 1;
  while (p < v) p <<= 1;
  return p;
}

// Work of one pair of blocks at transform length p (two transforms and the
// product with the kernel's spectrum), in multiply-adds of the direct way.
double PairCost(size_t p) { return 2.0 * 2.0 * p * std::log2(static_cast<double>(p)) + 4.0 * p; }

}  // namespace

Convolver::Convolver() = default;
Convolver::~Convolver() = default;

Convolver::Convolver(Convolver const& other) : m_kernel(other.m_kernel), m_forced(other.m_forced) {}

Convolver& Convolver::operator=(Convolver const& other) {
  if (this != &other) {
    SetKernel(other.m_kernel.data(), other.m_kernel.size());
    m_forced = other.m_forced;
  }
  return *this;
}

void Convolver::SetKernel(double const* taps, size_t count) {
  m_kernel.assign(taps, taps + (taps ? count : 0));
  // The kernel's spectrum belongs to the old kernel.
  m_length = 0;
  m_forward.reset();
  m_inverse.reset();
  std::vector<std::complex<double>>().swap(m_kernelSpectrum);
  std::vector<std::complex<double>>().swap(m_work);
  std::vector<std::complex<double>>().swap(m_spectrum);
}

size_t Convolver::TransformLengthFor(size_t n) const {
  const size_t k = m_kernel.size();
  if (n == 0 || k == 0) return 0;
  if (m_forced == 0) return 0;
  if (IsPowerOfTwo(m_forced) && m_forced >= k) return m_forced;
  double best = static_cast<double>(n) * static_cast<double>(k);
  size_t bestLength = 0;
  const size_t last = NextPowerOfTwo(n + k - 1);
  for (size_t p = NextPowerOfTwo(k); p <= last; p <<= 1) {
    const size_t block = p - k + 1;
    const size_t blocks = (n + block - 1) / block;
    const double cost = static_cast<double>((blocks + 1) / 2) * PairCost(p);
    if (cost < best) {
      best = cost;
      bestLength = p;
    }
  }
  return bestLength;
}

void Convolver::Convolve(double const* x, size_t n, double* y) {
  if (!x || !y || n == 0 || m_kernel.empty()) return;
  const size_t length = TransformLengthFor(n);
  if (length == 0)
    ConvolveDirect(x, n, y);
  else
    ConvolveFFT(x, n, y, length);
}

void Convolver::ConvolveDirect(double const* x, size_t n, double* y) const {
  const size_t k = m_kernel.size();
  const double* h = m_kernel.data();
  std::fill(y, y + n + k - 1, 0.0);
  for (size_t i = 0; i < n; ++i) {
    const double xi = x[i];
    double* out = y + i;
    for (size_t j = 0; j < k; ++j) out[j] += xi * h[j];
  }
}

void Convolver::Plan(size_t length) {
  if (m_length == length && m_forward) return;
  m_length = length;
  m_forward = std::make_unique<kissfft<double>>(length, false);
  m_inverse = std::make_unique<kissfft<double>>(length, true);
  m_work.assign(length, {0.0, 0.0});
  m_spectrum.assign(length, {0.0, 0.0});
  m_kernelSpectrum.assign(length, {0.0, 0.0});
  for (size_t i = 0; i < m_kernel.size(); ++i) m_work[i] = {m_kernel[i], 0.0};
  m_forward->transform(m_work.data(), m_kernelSpectrum.data());
  // The inverse transform is unnormalised: its 1/length goes into the kernel.
  const double scale = 1.0 / static_cast<double>(length);
  for (auto& v : m_kernelSpectrum) v *= scale;
}

void Convolver::ConvolveFFT(double const* x, size_t n, double* y, size_t length) {
  Plan(length);
  const size_t k = m_kernel.size();
  const size_t block = length - k + 1;
  const size_t total = n + k - 1;
  std::fill(y, y + total, 0.0);
  // Two consecutive blocks ride in one transform, one as the real part and one
  // as the imaginary part: the kernel is real, so they do not mix.
  for (size_t s = 0; s < n; s += 2 * block) {
    const size_t second = s + block;
    for (size_t t = 0; t < length; ++t) {
      const double re = (t < block && s + t < n) ? x[s + t] : 0.0;
      const double im = (t < block && second + t < n) ? x[second + t] : 0.0;
      m_work[t] = {re, im};
    }
    m_forward->transform(m_work.data(), m_spectrum.data());
    for (size_t t = 0; t < length; ++t) m_spectrum[t] *= m_kernelSpectrum[t];
    m_inverse->transform(m_spectrum.data(), m_work.data());
    const size_t firstEnd = std::min(total, s + length);
    for (size_t i = s; i < firstEnd; ++i) y[i] += m_work[i - s].real();
    if (second < n) {
      const size_t secondEnd = std::min(total, second + length);
      for (size_t i = second; i < secondEnd; ++i) y[i] += m_work[i - second].imag();
    }
  }
}

std::vector<double> Convolve(double const* a, size_t na, double const* b, size_t nb) {
  if (!a || !b || na == 0 || nb == 0) return {};
  std::vector<double> y(na + nb - 1);
  Convolver c;
  // The longer one is the signal: fewer, longer blocks.
  if (na >= nb) {
    c.SetKernel(b, nb);
    c.Convolve(a, na, y.data());
  } else {
    c.SetKernel(a, na);
    c.Convolve(b, nb, y.data());
  }
  return y;
}

}  // namespace tracecore

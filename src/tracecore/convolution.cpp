#include "tracecore/convolution.h"

#include <algorithm>
#include <cmath>
#include <kissfft/kissfft.hh>
#include <mutex>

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

struct Convolver::Plan {
  Plan(std::vector<double> const& taps, size_t n)
      : kernel(taps), length(n), forward(n, false), inverse(n, true) {
    std::vector<std::complex<double>> work(n, {0.0, 0.0});
    for (size_t i = 0; i < kernel.size(); ++i) work[i] = {kernel[i], 0.0};
    kernelSpectrum.assign(n, {0.0, 0.0});
    forward.transform(work.data(), kernelSpectrum.data());
    // The inverse transform is unnormalised: its 1/length goes into the kernel.
    const double scale = 1.0 / static_cast<double>(n);
    for (auto& v : kernelSpectrum) v *= scale;
  }
  std::vector<double> kernel;
  size_t length;
  kissfft<double> forward;
  kissfft<double> inverse;
  std::vector<std::complex<double>> kernelSpectrum;
};

std::shared_ptr<Convolver::Plan const> Convolver::PlanFor(std::vector<double> const& kernel, size_t length) {
  // Plans live while a convolver uses them; the list only remembers them.
  static std::mutex mutex;
  static std::vector<std::weak_ptr<Plan const>> plans;
  std::lock_guard<std::mutex> lock(mutex);
  std::erase_if(plans, [](std::weak_ptr<Plan const> const& p) { return p.expired(); });
  for (auto const& weak : plans)
    if (std::shared_ptr<Plan const> p = weak.lock(); p->length == length && p->kernel == kernel) return p;
  auto made = std::make_shared<Plan const>(kernel, length);
  plans.push_back(made);
  return made;
}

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
  m_plan.reset();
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

void Convolver::ConvolveFFT(double const* x, size_t n, double* y, size_t length) {
  if (!m_plan || m_plan->length != length) m_plan = PlanFor(m_kernel, length);
  Plan const& plan = *m_plan;
  // Working blocks of the thread, grown to the longest transform it ran.
  thread_local std::vector<std::complex<double>> work, spectrum;
  if (work.size() < length) {
    work.resize(length);
    spectrum.resize(length);
  }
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
      work[t] = {re, im};
    }
    plan.forward.transform(work.data(), spectrum.data());
    for (size_t t = 0; t < length; ++t) spectrum[t] *= plan.kernelSpectrum[t];
    plan.inverse.transform(spectrum.data(), work.data());
    const size_t firstEnd = std::min(total, s + length);
    for (size_t i = s; i < firstEnd; ++i) y[i] += work[i - s].real();
    if (second < n) {
      const size_t secondEnd = std::min(total, second + length);
      for (size_t i = second; i < secondEnd; ++i) y[i] += work[i - second].imag();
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

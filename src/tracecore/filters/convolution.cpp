#include "tracecore/filters/convolution.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <mutex>

#include "vectorkernels/lanetransform.h"

namespace tracecore {

namespace {

bool IsPowerOfTwo(size_t v) { return v != 0 && (v & (v - 1)) == 0; }

size_t NextPowerOfTwo(size_t v) {
  size_t p = 1;
  while (p < v) p <<= 1;
  return p;
}

// Work of one piece at transform length p, in multiply-adds of the direct
// way: its share of a forward and an inverse transform of eight pieces, and
// moving it in and out of the lanes. Transforms whose two working blocks no
// longer fit a core's own cache (512 KB here) run slower.
double PieceCost(size_t p) {
  const double transforms = static_cast<double>(p) * std::log2(static_cast<double>(p));
  const double cache = p > 2048 ? 1.0 + 0.1 * std::log2(static_cast<double>(p) / 2048.0) : 1.0;
  return transforms * cache + 3.0 * static_cast<double>(p);
}

}  // namespace

struct Convolver::Plan {
  Plan(std::vector<double> const& taps, size_t n);
  std::vector<double> kernel;
  size_t length;
  std::vector<double> twRe, twIm;      // e^(-2 pi i j / length)
  std::vector<double> specRe, specIm;  // the kernel's spectrum over length (the inverse is unnormalised)
  vectorkernels::PiecePlan lanes;      // the above
  Plan(Plan const&) = delete;          // lanes points into this plan's own arrays
  Plan& operator=(Plan const&) = delete;
};

Convolver::Plan::Plan(std::vector<double> const& taps, size_t n)
    : kernel(taps), length(n), specRe(n), specIm(n) {
  vectorkernels::LaneTwiddles(n, twRe, twIm);
  vectorkernels::KernelSpectrum(kernel.data(), kernel.size(), n, twRe.data(), twIm.data(), specRe.data(),
                                specIm.data());
  lanes = {length, twRe.data(), twIm.data(), specRe.data(), specIm.data()};
}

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
    const size_t step = p - k + 1;
    const size_t pieces = (n + step - 1) / step;
    const double cost = static_cast<double>(pieces) * PieceCost(p);
    if (cost < best) {
      best = cost;
      bestLength = p;
    }
  }
  return bestLength;
}

void Convolver::Prepare(size_t n) {
  const size_t length = TransformLengthFor(n);
  if (length != 0 && (!m_plan || m_plan->length != length)) m_plan = PlanFor(m_kernel, length);
}

void Convolver::Convolve(double const* x, size_t n, double* y) { ConvolveMany(&x, 1, n, &y); }

void Convolver::ConvolveMany(double const* const* x, size_t count, size_t n, double* const* y) {
  Prepare(n);
  ConvolvePrepared(x, count, n, y);
}

void Convolver::ConvolvePrepared(double const* const* x, size_t count, size_t n, double* const* y) const {
  if (!x || !y || n == 0 || m_kernel.empty()) return;
  for (size_t c = 0; c < count; ++c)
    if (!x[c] || !y[c]) return;
  const size_t length = TransformLengthFor(n);
  if (length == 0) {
    for (size_t c = 0; c < count; ++c) ConvolveDirect(x[c], n, y[c]);
    return;
  }
  if (!m_plan || m_plan->length != length) return;
  const size_t k = m_kernel.size();
  for (size_t c = 0; c < count; ++c) std::fill(y[c], y[c] + n + k - 1, 0.0);
  thread_local vectorkernels::LaneWork work;
  vectorkernels::ConvolvePieces(m_plan->lanes, k, x, count, n, y, work);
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

#include "tracecore/filters/convolution.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <mutex>

#include "tracecore/processing/lanefft.h"

namespace tracecore {

namespace {

using lanefft::Forward;
using lanefft::kLanes;
using lanefft::kPieces;
using lanefft::V4;
using lanefft::Work;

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
};

namespace {

// Which block and where in it a piece starts.
struct Piece {
  size_t block, start;
};

// Convolves the stretches of `step` samples of every block (the pieces),
// eight at a time, adding each piece's result into its block's output, which
// must be cleared before.
[[gnu::always_inline]] inline void RunPieces(Convolver::Plan const& plan, size_t k, double const* const* x,
                                             size_t count, size_t n, double* const* y, Work& w) {
  const size_t len = plan.length;
  const size_t step = len - k + 1;
  const size_t total = n + k - 1;
  const size_t per = (n + step - 1) / step;
  const size_t all = per * count;
  w.Fit(len);
  V4* const lanes[2] = {w.aRe, w.aIm};
  auto where = [&](size_t piece) { return Piece{piece / per, (piece % per) * step}; };
  for (size_t first = 0; first < all; first += kPieces) {
    const size_t take = std::min(kPieces, all - first);
    // Cleared whole, then the pieces' samples put in their lanes.
    std::fill(w.aRe, w.aRe + len, V4{});
    std::fill(w.aIm, w.aIm + len, V4{});
    for (size_t j = 0; j < take; ++j) {
      V4* dst = lanes[j / kLanes];
      const size_t lane = j % kLanes;
      const Piece p = where(first + j);
      const size_t have = std::min(step, n - p.start);
      double const* src = x[p.block] + p.start;
      for (size_t t = 0; t < have; ++t) dst[t][lane] = src[t];
    }
    const bool inB = Forward(w.aRe, w.aIm, w.bRe, w.bIm, len, plan.twRe.data(), plan.twIm.data());
    V4* re = inB ? w.bRe : w.aRe;
    V4* im = inB ? w.bIm : w.aIm;
    V4* re2 = inB ? w.aRe : w.bRe;
    V4* im2 = inB ? w.aIm : w.bIm;
    double const* hr = plan.specRe.data();
    double const* hi = plan.specIm.data();
    for (size_t t = 0; t < len; ++t) {
      const V4 r = re[t], i = im[t];
      re[t] = r * hr[t] - i * hi[t];
      im[t] = r * hi[t] + i * hr[t];
    }
    // The inverse is the forward transform with real and imaginary parts
    // exchanged on the way in and out.
    const bool back = Forward(im, re, im2, re2, len, plan.twRe.data(), plan.twIm.data());
    V4 const* const out[2] = {back ? re2 : re, back ? im2 : im};
    for (size_t j = 0; j < take; ++j) {
      V4 const* src = out[j / kLanes];
      const size_t lane = j % kLanes;
      const Piece p = where(first + j);
      const size_t end = std::min(total, p.start + len) - p.start;
      double* dst = y[p.block] + p.start;
      for (size_t t = 0; t < end; ++t) dst[t] += src[t][lane];
    }
  }
}

__attribute__((target("avx2"))) void RunPiecesAvx2(Convolver::Plan const& plan, size_t k,
                                                   double const* const* x, size_t count, size_t n,
                                                   double* const* y, Work& w) {
  RunPieces(plan, k, x, count, n, y, w);
}

void RunPiecesBase(Convolver::Plan const& plan, size_t k, double const* const* x, size_t count, size_t n,
                   double* const* y, Work& w) {
  RunPieces(plan, k, x, count, n, y, w);
}

}  // namespace

Convolver::Plan::Plan(std::vector<double> const& taps, size_t n)
    : kernel(taps), length(n), specRe(n), specIm(n) {
  lanefft::Twiddles(n, twRe, twIm);
  Work w;
  w.Fit(n);
  for (size_t j = 0; j < kernel.size() && j < n; ++j) w.aRe[j] = V4{} + kernel[j];
  const bool other = Forward(w.aRe, w.aIm, w.bRe, w.bIm, n, twRe.data(), twIm.data());
  const double scale = 1.0 / static_cast<double>(n);
  for (size_t j = 0; j < n; ++j) {
    specRe[j] = (other ? w.bRe : w.aRe)[j][0] * scale;
    specIm[j] = (other ? w.bIm : w.aIm)[j][0] * scale;
  }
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
  thread_local Work work;
  static const bool avx2 = __builtin_cpu_supports("avx2");
  if (avx2)
    RunPiecesAvx2(*m_plan, k, x, count, n, y, work);
  else
    RunPiecesBase(*m_plan, k, x, count, n, y, work);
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

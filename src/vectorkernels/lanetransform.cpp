#include "vectorkernels/lanetransform.h"

#include <algorithm>
#include <cstring>

#include "vectorkernels/dispatchtargets.h"

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "vectorkernels/lanetransform.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

HWY_BEFORE_NAMESPACE();
namespace vectorkernels {
namespace HWY_NAMESPACE {
namespace {

using V4 = LaneV4;

// Forward transform (exponent sign -1, unnormalised) of n = 2^m points in
// the lanes (re, im), by the self-sorting (Stockham) decimation in frequency:
// one radix-2 stage when m is odd, then radix-4 stages. (re2, im2) is the
// other half of the ping-pong; the result is there when it returns true, else
// in (re, im). Twiddle k is e^(-2 pi i k / n).
[[gnu::always_inline]] inline bool Forward(V4* re, V4* im, V4* re2, V4* im2, std::size_t n, double const* twr,
                                           double const* twi) {
  V4 *xr = re, *xi = im, *yr = re2, *yi = im2;
  bool other = false;
  std::size_t len = n, s = 1;
  auto next = [&](std::size_t radix) {
    std::swap(xr, yr);
    std::swap(xi, yi);
    other = !other;
    len /= radix;
    s *= radix;
  };
  if ((std::countr_zero(n) & 1) != 0) {
    const std::size_t m = len / 2, stride = n / len;
    for (std::size_t p = 0; p < m; ++p) {
      const double wr = twr[p * stride], wi = twi[p * stride];
      for (std::size_t q = 0; q < s; ++q) {
        const std::size_t a = q + s * p, b = a + s * m, o = q + s * 2 * p;
        const V4 ar = xr[a], ai = xi[a], br = xr[b], bi = xi[b];
        yr[o] = ar + br;
        yi[o] = ai + bi;
        const V4 dr = ar - br, di = ai - bi;
        yr[o + s] = dr * wr - di * wi;
        yi[o + s] = dr * wi + di * wr;
      }
    }
    next(2);
  }
  while (len >= 4) {
    const std::size_t m = len / 4, stride = n / len;
    for (std::size_t p = 0; p < m; ++p) {
      const double w1r = twr[p * stride], w1i = twi[p * stride];
      const double w2r = twr[2 * p * stride], w2i = twi[2 * p * stride];
      const double w3r = twr[3 * p * stride], w3i = twi[3 * p * stride];
      for (std::size_t q = 0; q < s; ++q) {
        const std::size_t a = q + s * p, o = q + s * 4 * p;
        const V4 ar = xr[a], ai = xi[a];
        const V4 br = xr[a + s * m], bi = xi[a + s * m];
        const V4 cr = xr[a + 2 * s * m], ci = xi[a + 2 * s * m];
        const V4 dr = xr[a + 3 * s * m], di = xi[a + 3 * s * m];
        const V4 apcR = ar + cr, apcI = ai + ci, amcR = ar - cr, amcI = ai - ci;
        const V4 bpdR = br + dr, bpdI = bi + di, bmdR = br - dr, bmdI = bi - di;
        yr[o] = apcR + bpdR;
        yi[o] = apcI + bpdI;
        // (a - c) - i (b - d), (a + c) - (b + d), (a - c) + i (b - d), each turned by its twiddle.
        const V4 t1r = amcR + bmdI, t1i = amcI - bmdR;
        const V4 t2r = apcR - bpdR, t2i = apcI - bpdI;
        const V4 t3r = amcR - bmdI, t3i = amcI + bmdR;
        yr[o + s] = t1r * w1r - t1i * w1i;
        yi[o + s] = t1r * w1i + t1i * w1r;
        yr[o + 2 * s] = t2r * w2r - t2i * w2i;
        yi[o + 2 * s] = t2r * w2i + t2i * w2r;
        yr[o + 3 * s] = t3r * w3r - t3i * w3i;
        yi[o + 3 * s] = t3r * w3i + t3i * w3r;
      }
    }
    next(4);
  }
  return other;
}

// Forward transform of n points in the lanes as Forward does, by the same
// self-sorting decimation in frequency, in stages of the given radices (2, 3,
// 4 or 5, their product n). The twiddles are those of length n.
[[gnu::always_inline]] inline bool ForwardMixed(V4* re, V4* im, V4* re2, V4* im2, std::size_t n,
                                                unsigned const* radices, std::size_t stages,
                                                double const* twr, double const* twi) {
  V4 *xr = re, *xi = im, *yr = re2, *yi = im2;
  bool other = false;
  std::size_t len = n, s = 1;
  // Output u of a butterfly turned by its twiddle.
  auto put = [&](std::size_t o, V4 tr, V4 ti, double wr, double wi) {
    yr[o] = tr * wr - ti * wi;
    yi[o] = tr * wi + ti * wr;
  };
  for (std::size_t stage = 0; stage < stages; ++stage) {
    const std::size_t radix = radices[stage];
    const std::size_t m = len / radix, stride = n / len, sm = s * m;
    // Every butterfly of the stage: body(a, o, t) with its first input a, its
    // first output o and its twiddle index t.
    auto each = [&](auto body) {
      for (std::size_t p = 0; p < m; ++p)
        for (std::size_t q = 0; q < s; ++q) body(q + s * p, q + s * radix * p, p * stride);
    };
    if (radix == 2) {
      each([&](std::size_t a, std::size_t o, std::size_t t) {
        const V4 ar = xr[a], ai = xi[a], br = xr[a + sm], bi = xi[a + sm];
        yr[o] = ar + br;
        yi[o] = ai + bi;
        put(o + s, ar - br, ai - bi, twr[t], twi[t]);
      });
    } else if (radix == 4) {
      each([&](std::size_t a, std::size_t o, std::size_t t) {
        const V4 ar = xr[a], ai = xi[a], br = xr[a + sm], bi = xi[a + sm];
        const V4 cr = xr[a + 2 * sm], ci = xi[a + 2 * sm], dr = xr[a + 3 * sm], di = xi[a + 3 * sm];
        const V4 apcR = ar + cr, apcI = ai + ci, amcR = ar - cr, amcI = ai - ci;
        const V4 bpdR = br + dr, bpdI = bi + di, bmdR = br - dr, bmdI = bi - di;
        yr[o] = apcR + bpdR;
        yi[o] = apcI + bpdI;
        put(o + s, amcR + bmdI, amcI - bmdR, twr[t], twi[t]);
        put(o + 2 * s, apcR - bpdR, apcI - bpdI, twr[2 * t], twi[2 * t]);
        put(o + 3 * s, amcR - bmdI, amcI + bmdR, twr[3 * t], twi[3 * t]);
      });
    } else if (radix == 3) {
      // e^(-2 pi i / 3) = -1/2 - i sqrt(3)/2.
      constexpr double kS = 0.86602540378443864676;
      each([&](std::size_t a, std::size_t o, std::size_t t) {
        const V4 ar = xr[a], ai = xi[a], br = xr[a + sm], bi = xi[a + sm];
        const V4 cr = xr[a + 2 * sm], ci = xi[a + 2 * sm];
        const V4 sr = br + cr, si = bi + ci, dr = (br - cr) * kS, di = (bi - ci) * kS;
        const V4 mr = ar - 0.5 * sr, mi = ai - 0.5 * si;
        yr[o] = ar + sr;
        yi[o] = ai + si;
        put(o + s, mr + di, mi - dr, twr[t], twi[t]);
        put(o + 2 * s, mr - di, mi + dr, twr[2 * t], twi[2 * t]);
      });
    } else {
      // cos and sin of 2 pi / 5 and 4 pi / 5.
      constexpr double kC1 = 0.30901699437494742410, kC2 = -0.80901699437494742410;
      constexpr double kS1 = 0.95105651629515357212, kS2 = 0.58778525229247312917;
      each([&](std::size_t a, std::size_t o, std::size_t t) {
        const V4 x0r = xr[a], x0i = xi[a];
        const V4 a1r = xr[a + sm] + xr[a + 4 * sm], a1i = xi[a + sm] + xi[a + 4 * sm];
        const V4 b1r = xr[a + sm] - xr[a + 4 * sm], b1i = xi[a + sm] - xi[a + 4 * sm];
        const V4 a2r = xr[a + 2 * sm] + xr[a + 3 * sm], a2i = xi[a + 2 * sm] + xi[a + 3 * sm];
        const V4 b2r = xr[a + 2 * sm] - xr[a + 3 * sm], b2i = xi[a + 2 * sm] - xi[a + 3 * sm];
        yr[o] = x0r + a1r + a2r;
        yi[o] = x0i + a1i + a2i;
        // Outputs 1 and 4 (2 and 3) share their even part p and differ in the sign of i q.
        const V4 p1r = x0r + kC1 * a1r + kC2 * a2r, p1i = x0i + kC1 * a1i + kC2 * a2i;
        const V4 q1r = kS1 * b1r + kS2 * b2r, q1i = kS1 * b1i + kS2 * b2i;
        const V4 p2r = x0r + kC2 * a1r + kC1 * a2r, p2i = x0i + kC2 * a1i + kC1 * a2i;
        const V4 q2r = kS2 * b1r - kS1 * b2r, q2i = kS2 * b1i - kS1 * b2i;
        put(o + s, p1r + q1i, p1i - q1r, twr[t], twi[t]);
        put(o + 2 * s, p2r + q2i, p2i - q2r, twr[2 * t], twi[2 * t]);
        put(o + 3 * s, p2r - q2i, p2i + q2r, twr[3 * t], twi[3 * t]);
        put(o + 4 * s, p1r - q1i, p1i + q1r, twr[4 * t], twi[4 * t]);
      });
    }
    std::swap(xr, yr);
    std::swap(xi, yi);
    other = !other;
    len = m;
    s *= radix;
  }
  return other;
}

// Transforms count real sequences of n = 2^m values, eight at a time: four
// lanes, each the complex sequence of two of them, split afterwards as
// SplitPair does. zero holds n zeros and spill room for n/2 + 1 bins, for the
// lanes of a last, partial group.
[[gnu::always_inline]] inline void RealLanes(double const* const* in, std::complex<double>* const* out,
                                             std::size_t count, unsigned long long n, double const* twr,
                                             double const* twi, double const* zero,
                                             std::complex<double>* spill, LaneWork& w) {
  const double scale = 2.0 / static_cast<double>(n);
  w.Fit(n);
  for (std::size_t first = 0; first < count; first += kPieces) {
    const std::size_t take = std::min(kPieces, count - first);
    double const* src[kPieces];
    for (std::size_t j = 0; j < kPieces; ++j) src[j] = j < take ? in[first + j] : zero;
    for (unsigned long long t = 0; t < n; ++t) {
      w.aRe[t] = V4{src[0][t], src[1][t], src[2][t], src[3][t]};
      w.aIm[t] = V4{src[4][t], src[5][t], src[6][t], src[7][t]};
    }
    const bool inB = Forward(w.aRe, w.aIm, w.bRe, w.bIm, n, twr, twi);
    V4 const* re = inB ? w.bRe : w.aRe;
    V4 const* im = inB ? w.bIm : w.aIm;
    // Lane j holds sequence j in its real part and j + 4 in its imaginary
    // part; the bins of missing sequences go to the spill row.
    std::complex<double>* dst[kPieces];
    for (std::size_t j = 0; j < kPieces; ++j) dst[j] = j < take ? out[first + j] : spill;
    const V4 h = V4{} + 0.5 * scale;
    for (unsigned long long k = 0; k <= n / 2; ++k) {
      const unsigned long long m = k == 0 ? 0 : n - k;
      const V4 ar = re[k], ai = im[k], br = re[m], bi = -im[m];
      const V4 xr = h * (ar + br), xi = h * (ai + bi), yr = h * (ai - bi), yi = h * (br - ar);
      for (std::size_t lane = 0; lane < kLanes; ++lane) {
        dst[lane][k] = std::complex<double>(xr[lane], xi[lane]);
        dst[lane + kLanes][k] = std::complex<double>(yr[lane], yi[lane]);
      }
    }
  }
}

void TransformRealSequencesOn(double const* const* in, std::complex<double>* const* out, std::size_t count,
                              unsigned long long n, double const* twr, double const* twi, double const* zero,
                              std::complex<double>* spill, LaneWork& w) {
  RealLanes(in, out, count, n, twr, twi, zero, spill, w);
}

// The forward DFT (unnormalised) of one sequence of plan.n points: load(t, re,
// im) fills lane j of re and im with point 4t + j; store(k, re, im) takes bin k.
template <class Load, class Store>
[[gnu::always_inline]] inline void Sequence(SequencePlan const& plan, LaneWork& w, Load load, Store store) {
  const std::size_t m = plan.m;
  w.Fit(m);
  for (std::size_t t = 0; t < m; ++t) load(t, w.aRe[t], w.aIm[t]);
  const bool inB =
      ForwardMixed(w.aRe, w.aIm, w.bRe, w.bIm, m, plan.radices, plan.stages, plan.twRe, plan.twIm);
  V4 const* yr = inB ? w.bRe : w.aRe;
  V4 const* yi = inB ? w.bIm : w.aIm;
  for (std::size_t k = 0; k < m; ++k) {
    V4 cr, ci;
    std::memcpy(&cr, plan.combineRe + 4 * k, sizeof cr);
    std::memcpy(&ci, plan.combineIm + 4 * k, sizeof ci);
    const V4 zr = yr[k] * cr - yi[k] * ci, zi = yr[k] * ci + yi[k] * cr;
    const double s02r = zr[0] + zr[2], s02i = zi[0] + zi[2], d02r = zr[0] - zr[2], d02i = zi[0] - zi[2];
    const double s13r = zr[1] + zr[3], s13i = zi[1] + zi[3], d13r = zr[1] - zr[3], d13i = zi[1] - zi[3];
    store(k, s02r + s13r, s02i + s13i);
    store(k + m, d02r + d13i, d02i - d13r);
    store(k + 2 * m, s02r - s13r, s02i - s13i);
    store(k + 3 * m, d02r - d13i, d02i + d13r);
  }
}

// The transforms of the built-in engine in double precision. The inverse one
// is the conjugate of the forward transform of the conjugate.
struct SeqTransforms {
  // In place, n complex values, scaled by `scale`.
  [[gnu::always_inline]] static void Complex(SequencePlan const& plan, LaneWork& w,
                                             std::complex<double>* data, bool inverse, double scale) {
    const double sign = inverse ? -1.0 : 1.0;
    Sequence(
        plan, w,
        [&](std::size_t t, V4& re, V4& im) {
          std::complex<double> const* x = data + 4 * t;
          re = V4{x[0].real(), x[1].real(), x[2].real(), x[3].real()};
          im = V4{x[0].imag(), x[1].imag(), x[2].imag(), x[3].imag()} * sign;
        },
        [&](std::size_t k, double re, double im) {
          data[k] = {re * scale, im * sign * scale};
        });
  }
  // The same on split arrays.
  [[gnu::always_inline]] static void Split(SequencePlan const& plan, LaneWork& w, double* re, double* im,
                                           bool inverse, double scale) {
    const double sign = inverse ? -1.0 : 1.0;
    Sequence(
        plan, w,
        [&](std::size_t t, V4& r, V4& i) {
          r = V4{re[4 * t], re[4 * t + 1], re[4 * t + 2], re[4 * t + 3]};
          i = V4{im[4 * t], im[4 * t + 1], im[4 * t + 2], im[4 * t + 3]} * sign;
        },
        [&](std::size_t k, double r, double i) {
          re[k] = r * scale;
          im[k] = i * sign * scale;
        });
  }
  // Forward transform of 2 n real values, the real parts of data, through the
  // complex one of n points of their pairs (x[2t] + i x[2t + 1]): bins 0 to n
  // land in data scaled by `scale`, the rest are their conjugates. half holds
  // n values.
  [[gnu::always_inline]] static void Real(SequencePlan const& plan, LaneWork& w, std::complex<double>* data,
                                          std::complex<double>* half, double scale) {
    const std::size_t n = plan.n;
    Sequence(
        plan, w,
        [&](std::size_t t, V4& re, V4& im) {
          std::complex<double> const* x = data + 8 * t;
          re = V4{x[0].real(), x[2].real(), x[4].real(), x[6].real()};
          im = V4{x[1].real(), x[3].real(), x[5].real(), x[7].real()};
        },
        [&](std::size_t k, double re, double im) {
          half[k] = {re, im};
        });
    // With Z the transform of the pairs: E = (Z[k] + Z*[n-k]) / 2 is the
    // transform of the even points, O = (Z[k] - Z*[n-k]) / 2i that of the odd
    // ones; X[k] = E + v^k O and X[n-k] = (E - v^k O)*, v = e^(-pi i / n).
    const double h = 0.5 * scale;
    for (std::size_t k = 0; k <= n / 2; ++k) {
      const std::complex<double> a = half[k], b = std::conj(half[k == 0 ? 0 : n - k]);
      const double er = h * (a.real() + b.real()), ei = h * (a.imag() + b.imag());
      const double orr = h * (a.imag() - b.imag()), oi = -h * (a.real() - b.real());
      const double vr = plan.halfRe[k], vi = plan.halfIm[k];
      const double tr = vr * orr - vi * oi, ti = vr * oi + vi * orr;
      data[k] = {er + tr, ei + ti};
      data[n - k] = {er - tr, ti - ei};
      // The mirrored upper half: bin 2n - j is the conjugate of bin j.
      if (k > 0) {
        data[2 * n - k] = std::conj(data[k]);
        data[n + k] = std::conj(data[n - k]);
      }
    }
  }
};

void TransformComplexSequenceOn(SequencePlan const& p, LaneWork& w, std::complex<double>* d, bool inverse,
                                double scale) {
  SeqTransforms::Complex(p, w, d, inverse, scale);
}
void TransformSplitSequenceOn(SequencePlan const& p, LaneWork& w, double* re, double* im, bool inverse,
                              double scale) {
  SeqTransforms::Split(p, w, re, im, inverse, scale);
}
void TransformRealSequenceOn(SequencePlan const& p, LaneWork& w, std::complex<double>* d,
                             std::complex<double>* half, double scale) {
  SeqTransforms::Real(p, w, d, half, scale);
}

void KernelSpectrumOn(double const* taps, std::size_t count, std::size_t n, double const* twr,
                      double const* twi, double* specRe, double* specIm) {
  LaneWork w;
  w.Fit(n);
  for (std::size_t j = 0; j < count && j < n; ++j) w.aRe[j] = V4{} + taps[j];
  const bool other = Forward(w.aRe, w.aIm, w.bRe, w.bIm, n, twr, twi);
  const double scale = 1.0 / static_cast<double>(n);
  for (std::size_t j = 0; j < n; ++j) {
    specRe[j] = (other ? w.bRe : w.aRe)[j][0] * scale;
    specIm[j] = (other ? w.bIm : w.aIm)[j][0] * scale;
  }
}

// Which block and where in it a piece starts.
struct Piece {
  size_t block, start;
};

// Convolves the stretches of `step` samples of every block (the pieces),
// eight at a time, adding each piece's result into its block's output, which
// must be cleared before.
[[gnu::always_inline]] inline void RunPieces(PiecePlan const& plan, size_t k, double const* const* x,
                                             size_t count, size_t n, double* const* y, LaneWork& w) {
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
    const bool inB = Forward(w.aRe, w.aIm, w.bRe, w.bIm, len, plan.twRe, plan.twIm);
    V4* re = inB ? w.bRe : w.aRe;
    V4* im = inB ? w.bIm : w.aIm;
    V4* re2 = inB ? w.aRe : w.bRe;
    V4* im2 = inB ? w.aIm : w.bIm;
    double const* hr = plan.specRe;
    double const* hi = plan.specIm;
    for (size_t t = 0; t < len; ++t) {
      const V4 r = re[t], i = im[t];
      re[t] = r * hr[t] - i * hi[t];
      im[t] = r * hi[t] + i * hr[t];
    }
    // The inverse is the forward transform with real and imaginary parts
    // exchanged on the way in and out.
    const bool back = Forward(im, re, im2, re2, len, plan.twRe, plan.twIm);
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

void ConvolvePiecesOn(PiecePlan const& plan, std::size_t k, double const* const* x, std::size_t count,
                      std::size_t n, double* const* y, LaneWork& w) {
  RunPieces(plan, k, x, count, n, y, w);
}

}  // namespace
}  // namespace HWY_NAMESPACE
}  // namespace vectorkernels
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace vectorkernels {

HWY_EXPORT(TransformRealSequencesOn);
HWY_EXPORT(TransformComplexSequenceOn);
HWY_EXPORT(TransformSplitSequenceOn);
HWY_EXPORT(TransformRealSequenceOn);
HWY_EXPORT(KernelSpectrumOn);
HWY_EXPORT(ConvolvePiecesOn);

void TransformRealSequences(double const* const* in, std::complex<double>* const* out, std::size_t count,
                            unsigned long long n, double const* twr, double const* twi, double const* zero,
                            std::complex<double>* spill, LaneWork& w) {
  HWY_DYNAMIC_DISPATCH(TransformRealSequencesOn)(in, out, count, n, twr, twi, zero, spill, w);
}

void TransformComplexSequence(SequencePlan const& plan, LaneWork& w, std::complex<double>* data, bool inverse,
                              double scale) {
  HWY_DYNAMIC_DISPATCH(TransformComplexSequenceOn)(plan, w, data, inverse, scale);
}

void TransformSplitSequence(SequencePlan const& plan, LaneWork& w, double* re, double* im, bool inverse,
                            double scale) {
  HWY_DYNAMIC_DISPATCH(TransformSplitSequenceOn)(plan, w, re, im, inverse, scale);
}

void TransformRealSequence(SequencePlan const& plan, LaneWork& w, std::complex<double>* data,
                           std::complex<double>* half, double scale) {
  HWY_DYNAMIC_DISPATCH(TransformRealSequenceOn)(plan, w, data, half, scale);
}

void KernelSpectrum(double const* taps, std::size_t count, std::size_t length, double const* twr,
                    double const* twi, double* specRe, double* specIm) {
  HWY_DYNAMIC_DISPATCH(KernelSpectrumOn)(taps, count, length, twr, twi, specRe, specIm);
}

void ConvolvePieces(PiecePlan const& plan, std::size_t k, double const* const* x, std::size_t count,
                    std::size_t n, double* const* y, LaneWork& w) {
  HWY_DYNAMIC_DISPATCH(ConvolvePiecesOn)(plan, k, x, count, n, y, w);
}

}  // namespace vectorkernels
#endif

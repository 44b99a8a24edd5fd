#pragma once
// A power-of-two complex transform over four lanes of a vector at once:
// every lane is its own sequence, held in split arrays of real and imaginary
// lanes. It serves the FIR overlap-add convolver and the built-in FFT engine's
// batches of real sequences. The routines are inlined into each caller, which
// builds them once for AVX2 and once for the baseline instruction set.

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <memory>
#include <numbers>
#include <utility>
#include <vector>

// The vector helpers are inlined into both builds of their callers: the ABI
// of passing vectors between functions never comes into play.
#pragma GCC diagnostic ignored "-Wpsabi"

namespace tracecore::lanefft {

// Four lanes side by side; the arithmetic is element by element.
typedef double V4 __attribute__((vector_size(32)));

constexpr std::size_t kLanes = 4;
constexpr std::size_t kPieces = 2 * kLanes;  // real and imaginary part of every lane

// The transform blocks of a thread: two pairs of split arrays (real and
// imaginary lanes) for the ping-pong of the autosort transform, placed at a
// 32-byte boundary of plain storage (a container of vectors would not keep
// that alignment in the build without AVX).
struct Work {
  std::vector<double> store;
  V4 *aRe = nullptr, *aIm = nullptr, *bRe = nullptr, *bIm = nullptr;
  std::size_t fitted = 0;
  void Fit(std::size_t n) {
    if (fitted >= n) return;
    store.assign(4 * kLanes * n + kLanes, 0.0);
    void* p = store.data();
    std::size_t space = store.size() * sizeof(double);
    auto* base = static_cast<V4*>(std::align(sizeof(V4), 4 * n * sizeof(V4), p, space));
    aRe = base;
    aIm = base + n;
    bRe = base + 2 * n;
    bIm = base + 3 * n;
    fitted = n;
  }
};

// The twiddles of length n: e^(-2 pi i j / n) for j below n.
inline void Twiddles(std::size_t n, std::vector<double>& re, std::vector<double>& im) {
  re.resize(n);
  im.resize(n);
  for (std::size_t j = 0; j < n; ++j) {
    const double angle = -2.0 * std::numbers::pi * static_cast<double>(j) / static_cast<double>(n);
    re[j] = std::cos(angle);
    im[j] = std::sin(angle);
  }
}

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

// The radices that the mixed-radix transform below splits n into: fours, at
// most one two, threes and fives. False when n has another prime factor (or
// is 0); 1 takes no stage.
inline bool Radices(std::size_t n, std::vector<unsigned>& radices) {
  radices.clear();
  if (n == 0) return false;
  for (; n % 4 == 0; n /= 4) radices.push_back(4);
  for (; n % 2 == 0; n /= 2) radices.push_back(2);
  for (; n % 3 == 0; n /= 3) radices.push_back(3);
  for (; n % 5 == 0; n /= 5) radices.push_back(5);
  return n == 1;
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

}  // namespace tracecore::lanefft

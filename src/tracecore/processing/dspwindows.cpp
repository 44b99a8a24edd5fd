#include "tracecore/processing/dspwindows.h"

#include <cmath>

namespace {

// Fills w with f(2 pi i / (n - 1)) for i = 0 .. n - 1. A single point has no
// period to span: its window is the peak value 1 (all three windows reach 1
// in their middle).
template <typename F>
unsigned long long Fill(std::vector<double>& w, unsigned long long n, F f) {
  w.assign(n, 1.0);
  if (n < 2) return n;
  const double step = 2.0 * M_PI / static_cast<double>(n - 1);
  for (unsigned long long i = 0; i < n; ++i) w[i] = f(step * static_cast<double>(i));
  return n;
}

}  // namespace

unsigned long long Hamming(std::vector<double>& w, unsigned long long n) {
  return Fill(w, n, [](double a) { return 0.54 - 0.46 * std::cos(a); });
}

unsigned long long Hanning(std::vector<double>& w, unsigned long long n) {
  return Fill(w, n, [](double a) { return 0.5 * (1.0 - std::cos(a)); });
}

unsigned long long Blackman(std::vector<double>& w, unsigned long long n) {
  Fill(w, n, [](double a) { return 0.42 - 0.5 * std::cos(a) + 0.08 * std::cos(2.0 * a); });
  // The second half mirrors the first, so the window is exactly symmetric.
  for (unsigned long long i = 0; i < n / 2; ++i) w[n - 1 - i] = w[i];
  return n;
}

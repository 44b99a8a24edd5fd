/*
 * Computes t tests sample by sample and the tick distance of the time axis. BuildPopulation turns
 * a list of averages into one history per sample, and PairedP or UnpairedP compares the histories
 * of two populations at one sample. Both reduce their data to a t and its degrees of freedom and
 * leave the probability to TwoSidedP.
 */
#include "tools/targetttest/ttest.h"

#include <strings.h>

#include <cmath>

#include "tracecore/averaging/average.h"
#include "tracecore/sensors.h"
#include "tracecore/statistics/distributions.h"

namespace targetttest {

SensorType const* FindSensor(AverageTypeBase const& average, std::string const& name) {
  SensorType const* found = nullptr;
  for (SensorType const* s : average.GetSensorsList())
    if (s && strcasecmp(s->GetName().c_str(), name.c_str()) == 0) found = s;
  return found;
}

size_t SampleCount(AverageTypeBase const& average, SensorType const* sensor) {
  AvgBuffer const* buffer = sensor ? average.GetBuffer(sensor) : nullptr;
  return buffer ? buffer->size() : 0;
}

// An average goes into the history of every sample or of none, so the histories have equal counts.
// Leaving one out moves the later ones up: if B of A, B, C is too short, C supplies value 1, and
// PairedP pairs by that position.
Population BuildPopulation(std::vector<AverageTypeBase const*> const& averages, std::string const& sensor,
                           size_t n) {
  Population population;
  population.samples.resize(n);
  for (AverageTypeBase const* average : averages) {
    SensorType const* s = average ? FindSensor(*average, sensor) : nullptr;
    AvgBuffer const* buffer = s ? average->GetBuffer(s) : nullptr;
    if (!buffer || buffer->size() < n) {
      population.leftOut.push_back(average ? average->GetName() : "");
      continue;
    }
    for (size_t k = 0; k < n; ++k) population.samples[k].Insert((*buffer)[k].GetMean());
  }
  return population;
}

// Squaring t drops its sign, which makes the result two-sided. For t = 0 the last argument is 1
// and p is 1; as t grows it tends to 0, and p with it.
double TwoSidedP(double t, double df) { return betai(df / 2.0, 0.5, df / (df + t * t)); }

// Gets the variance of the differences without forming them. For 1, 2, 3 against 2, 4, 6 the
// variances are 1 and 4 and the covariance 2, so it is 1 + 4 - 4 = 1, and t is -2 / sqrt(1/3),
// about -3.46, with 2 degrees of freedom.
bool PairedP(MeanAndVarHistory const& a, MeanAndVarHistory const& b, double& p) {
  const unsigned long long n = a.Count();
  if (n < 2 || b.Count() != n) return false;
  const double m1 = a.GetMean(), m2 = b.GetMean();
  double cov = 0;
  for (unsigned long long j = 0; j < n; ++j) cov += (a.GetValByIndex(j) - m1) * (b.GetValByIndex(j) - m2);
  cov /= static_cast<double>(n - 1);
  const double var = a.GetVar() + b.GetVar() - 2.0 * cov;
  const double se = std::sqrt(var / static_cast<double>(n));
  // The negated test also catches NaN, which the root gives if rounding pushes the variance below
  // zero.
  if (!(se > 0)) return false;
  p = TwoSidedP((m1 - m2) / se, static_cast<double>(n - 1));
  return true;
}

bool UnpairedP(MeanAndVarHistory const& a, MeanAndVarHistory const& b, double& p) {
  const unsigned long long n1 = a.Count(), n2 = b.Count();
  // Ensures at least one degree of freedom and keeps the unsigned subtraction below from wrapping.
  if (n1 + n2 < 3) return false;
  const float df = static_cast<float>(n1 + n2 - 2);
  const float v1 = static_cast<float>(a.GetVar()), v2 = static_cast<float>(b.GetVar());
  const float pooled = ((static_cast<float>(n1) - 1) * v1 + (static_cast<float>(n2) - 1) * v2) / df;
  if (!(pooled > 0)) return false;
  const float diff = static_cast<float>(a.GetMean()) - static_cast<float>(b.GetMean());
  const double t = diff / std::sqrt(pooled * (1.0 / static_cast<double>(n1) + 1.0 / static_cast<double>(n2)));
  p = TwoSidedP(t, df);
  return true;
}

namespace {

// The tolerance absorbs rounding: 0.3 / 0.1 comes out just below 3, and a plain floor in LastTick
// would lose the tick at 0.3.
long long FirstTick(double from, double step) {
  return static_cast<long long>(std::ceil(from / step - 1e-9));
}
long long LastTick(double to, double step) { return static_cast<long long>(std::floor(to / step + 1e-9)); }
bool OnTick(double t, double step) { return std::abs(t / step - std::round(t / step)) < 1e-9; }

}  // namespace

double TickStep(double from, double to, int most) {
  if (!std::isfinite(from) || !std::isfinite(to) || !(to > from) || most < 1) return 0;
  const double mantissas[] = {1, 2, 2.5, 5};
  double finest = 0;
  // Starts a decade below the even share and tries ever larger steps. For -250 to 750 with at most
  // 6 ticks, 10 to 100 give too many; 200 gives 5 but misses the ends, and 250 gives 5 and meets
  // both, so 250 is returned. Growing steps bring the count below three in the end, which ends the
  // loop.
  for (int e = static_cast<int>(std::floor(std::log10((to - from) / most))) - 1;; ++e)
    for (double m : mantissas) {
      const double step = m * std::pow(10.0, e);
      const long long ticks = LastTick(to, step) - FirstTick(from, step) + 1;
      if (ticks > most) continue;
      if (finest == 0) finest = step;
      if (ticks < 3) return finest;
      if (OnTick(from, step) && OnTick(to, step)) return step;
    }
}

}  // namespace targetttest

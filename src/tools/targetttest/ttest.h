#pragma once
// Sample-by-sample Student's t tests between two populations of averages: the
// value a population takes from one average at one sample is that average's
// mean there. Two-sided p from the regularized incomplete beta function.
#include <string>
#include <vector>

#include "tracecore/statistics/meanvar.h"

class AverageTypeBase;
class SensorType;

namespace targetttest {

// The average's sensor of that name, any case (the last of several); null.
SensorType const* FindSensor(AverageTypeBase const& average, std::string const& name);
// The number of samples of the average's buffer for that sensor (0 without).
size_t SampleCount(AverageTypeBase const& average, SensorType const* sensor);

struct Population {
  std::vector<MeanAndVarHistory> samples;  // one history per sample
  std::vector<std::string> leftOut;        // names of averages lacking the sensor or too short
};

// One history per sample 0 .. n - 1, the j-th value from the j-th average
// that holds the sensor with at least n samples; the others are left out.
Population BuildPopulation(std::vector<AverageTypeBase const*> const& averages, std::string const& sensor,
                           size_t n);

// The two-sided p of t with df degrees of freedom.
double TwoSidedP(double t, double df);

// Paired test at one sample (j-th values paired); false where the standard
// error is not positive (no t there).
bool PairedP(MeanAndVarHistory const& a, MeanAndVarHistory const& b, double& p);
// Unpaired test with the pooled variance (single precision, as the variances
// are kept); false where the pooled variance is not positive.
bool UnpairedP(MeanAndVarHistory const& a, MeanAndVarHistory const& b, double& p);

// The distance of the time axis's ticks over [from, to] (ms), laid from 0 so
// that the trigger gets one: 1, 2, 2.5 or 5 times a power of ten, at most
// `most` ticks; of those with three ticks or more, the finest that puts a
// tick on both ends, else the finest. 0 for an empty span.
double TickStep(double from, double to, int most);

}  // namespace targetttest

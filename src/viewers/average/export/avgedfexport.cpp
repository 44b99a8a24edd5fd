#include "viewers/average/export/avgedfexport.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "formats/common/edffields.h"
#include "platform/os/atomicfile.h"
#include "tracecore/averaging/average.h"
#include "tracecore/sensors.h"

namespace {

using edffields::FitOutward;
using edffields::PutField;
using edffields::ValueOf;

// The physical and digital range of one signal, chosen from the values
// written as the EDF writer chooses it for values off any grid: values all
// on one side of zero keep their own range over the whole digital range;
// any other gets the symmetric range of its largest magnitude over -32767 ..
// 32767, so that zero is digital 0. No data: the sensor's dynamics.
struct Range {
  std::string physMin, physMax;
  int digMin = -32767, digMax = 32767;
  double Digital(double v) const {
    if (std::isnan(v)) v = 0.0;
    const double lo = ValueOf(physMin), hi = ValueOf(physMax);
    const double d = (v - lo) * (static_cast<double>(digMax) - digMin) / (hi - lo) + digMin;
    // Out-of-range values saturate instead of wrapping round.
    return std::clamp(std::round(d), static_cast<double>(digMin), static_cast<double>(digMax));
  }
};

Range ChooseRange(std::vector<double> const& values, SensorType const* sensor) {
  double low = 0, high = 0;
  bool any = false;
  for (double v : values) {
    if (!std::isfinite(v)) continue;
    low = any ? std::min(low, v) : v;
    high = any ? std::max(high, v) : v;
    any = true;
  }
  if (any && (low > 0 || high < 0) && high > low) {
    Range span{FitOutward(low, false), FitOutward(high, true), -32768, 32767};
    if (ValueOf(span.physMax) > ValueOf(span.physMin)) return span;
  }
  double m = any ? std::max(std::fabs(low), std::fabs(high)) : 0;
  if (!(m > 0) || !std::isfinite(m))
    m = std::max(std::fabs(sensor->GetMinDynamics()), std::fabs(sensor->GetMaxDynamics()));
  if (!(m > 0) || !std::isfinite(m)) m = 0.5;
  // The negative text is the longer one, so it decides the precision.
  const std::string magnitude = FitOutward(-m, false).substr(1);
  Range range{"-" + magnitude, magnitude};
  if (!(ValueOf(range.physMax) > 0)) range = {"-1", "1"};
  return range;
}

}  // namespace

int ExportAverageEDF(char const* path, AverageTypeBase const* average) {
  if (!average) return -20;
  platform::AtomicFile file;
  if (!path || !file.Open(path)) return -10;

  const long long samples = std::max(0LL, average->GetTrialDurationSmpl());
  const long long rate = std::max(1u, average->GetSR());
  const long long seconds = (samples + rate - 1) / rate;
  const long long perRecord = seconds * rate;
  std::vector<SensorType const*> sensors(average->GetSensorsList().begin(), average->GetSensorsList().end());
  const size_t ns = sensors.size();

  std::string header;
  PutField(header, "0", 8);
  PutField(header, "", 80);
  PutField(header, "", 80);
  PutField(header, "01.01.80", 8);
  PutField(header, "00.00.00", 8);
  PutField(header, std::to_string(256 * (ns + 1)), 8);
  PutField(header, "", 44);
  PutField(header, "1", 8);
  PutField(header, std::to_string(seconds), 8);
  PutField(header, std::to_string(ns), 4);

  // Every signal's values as written (the zeros of the padding too), and
  // the range chosen from them.
  std::vector<std::vector<double>> values(ns, std::vector<double>(static_cast<size_t>(perRecord), 0.0));
  std::vector<Range> ranges(ns);
  for (size_t i = 0; i < ns; ++i) {
    AvgBuffer const* buffer = average->GetBuffer(sensors[i]);
    for (long long j = 0; buffer && j < samples && static_cast<size_t>(j) < buffer->size(); ++j)
      values[i][static_cast<size_t>(j)] = (*buffer)[static_cast<size_t>(j)].GetMean();
    ranges[i] = ChooseRange(values[i], sensors[i]);
  }
  for (size_t i = 0; i < ns; ++i) PutField(header, sensors[i]->GetName(), 16);
  for (size_t i = 0; i < ns; ++i) PutField(header, sensors[i]->GetDescription(), 80);
  for (size_t i = 0; i < ns; ++i) PutField(header, edffields::AsciiUnits(sensors[i]->GetMU()), 8);
  for (size_t i = 0; i < ns; ++i) PutField(header, ranges[i].physMin, 8);
  for (size_t i = 0; i < ns; ++i) PutField(header, ranges[i].physMax, 8);
  for (size_t i = 0; i < ns; ++i) PutField(header, std::to_string(ranges[i].digMin), 8);
  for (size_t i = 0; i < ns; ++i) PutField(header, std::to_string(ranges[i].digMax), 8);
  for (size_t i = 0; i < ns; ++i) PutField(header, "", 80);
  for (size_t i = 0; i < ns; ++i) PutField(header, std::to_string(perRecord), 8);
  for (size_t i = 0; i < ns; ++i) PutField(header, "", 32);
  bool ok = file.Write(header);

  std::string data;
  data.reserve(static_cast<size_t>(perRecord) * 2 * ns);
  for (size_t i = 0; i < ns && ok; ++i) {
    for (double v : values[i]) {
      const auto d = static_cast<int>(ranges[i].Digital(v));
      const auto u = static_cast<unsigned short>(static_cast<short>(d));
      data.push_back(static_cast<char>(u & 0xFF));
      data.push_back(static_cast<char>(u >> 8));
    }
  }
  ok = ok && file.Write(data);
  if (!ok || !file.Commit()) return -30;
  return 0;
}

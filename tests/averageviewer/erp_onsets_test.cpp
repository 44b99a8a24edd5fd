// Averages on EDF+ annotations whose onsets an exporter wrote to six
// decimals: each trial starts at the sample nearest its onset, so the
// average equals the one of the same data whose onsets fall on the samples.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "averageviewer/erp_workbench.h"
#include "formats_edf/edf_fixture.h"

namespace {

using namespace std::string_literals;

constexpr int kRate = 512;
constexpr int kRecords = 12;

// A stimulus in each of records 1 to 10, at a sample no multiple of 8: its
// onset has nine decimals, and six of them fall short of the sample.
long long Stimulus(int record) { return static_cast<long long>(record) * kRate + 101 + 37 * record; }

// An EDF+ of Cz at 512 Hz whose "Stim" onsets are written with `decimals`
// decimals (cut, not rounded, at six: always short of the sample).
std::string WriteRecording(std::string const& dir, int decimals) {
  edftest::FileSpec spec;
  spec.reserved = "EDF+C";
  spec.records = kRecords;
  spec.signals = {edftest::SignalSpec{"Cz", "uV", "-32768", "32767", "-32768", "32767", kRate, ""},
                  edftest::SignalSpec{"EDF Annotations", "", "-1", "1", "-32768", "32767", 40, ""}};
  spec.value = [](int, long long r, long long i) { return ((r * kRate + i) * 37) % 211 - 105; };
  for (int r = 0; r < kRecords; ++r) {
    std::string block = "+" + std::to_string(r) + "\x14\x14\0"s;
    if (r >= 1 && r <= 10) {
      const double exact = static_cast<double>(Stimulus(r)) / kRate;
      char onset[64];
      if (decimals == 6)
        std::snprintf(onset, sizeof onset, "+%.6f", std::floor(exact * 1e6) / 1e6);
      else
        std::snprintf(onset, sizeof onset, "+%.9f", exact);
      block += onset + "\x14Stim\x14\0"s;
    }
    spec.text[{1, r}] = block;
  }
  const std::string path = dir + "/stim" + std::to_string(decimals) + ".edf";
  qextest::WriteFile(path, edftest::MakeFile(spec));
  return path;
}

// The average of Cz on "Stim" through File > "ERP Mode Open" and the Average
// Manager's "Automatic".
std::vector<double> AverageOnStim(std::string const& path) {
  rawtest::Boxes boxes;
  rawtest::Workbench wb;
  TracceEP* window = erptest::OpenAveraged(wb, path, "Stim", "Stim");
  std::vector<double> out;
  if (!window) {
    ADD_FAILURE() << "no average window for " << path;
    return out;
  }
  AverageTypeBase* average = window->GetAverages().GetMainAvg();
  EXPECT_EQ(average->GetNumAccepted(0), 10u) << path;
  for (auto const& [sensor, buffer] : average->GetSensorBuffers())
    if (sensor->GetName() == "Cz")
      for (MeanAndVar const& v : buffer) out.push_back(v.GetMean());
  return out;
}

}  // namespace

TEST(ErpOnsets, OnsetsWrittenToSixDecimalsAverageAsTheSamplesTheyName) {
  const std::string dir = qextest::MakeTempDir("erponsets");
  const std::vector<double> exact = AverageOnStim(WriteRecording(dir, 9));
  const std::vector<double> rounded = AverageOnStim(WriteRecording(dir, 6));
  ASSERT_FALSE(exact.empty());
  ASSERT_EQ(rounded.size(), exact.size());
  for (size_t k = 0; k < exact.size(); ++k) ASSERT_NEAR(rounded[k], exact[k], 1e-6) << "sample " << k;
}

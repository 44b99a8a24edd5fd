// The averages, deviations and t tests of a synthetic recording against
// numpy and scipy on the same epochs (reference/averaging_reference.py wrote
// reference/averaging.txt; its text describes the recording rebuilt here).
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "platform/os/random.h"
#include "support/synthetic_recording.h"
#include "tracecore/averaging.h"
#include "tracecore/recording/eegfileinfo.h"
#include "tracecore/reference/refdata.h"

namespace {

// Builds a noisy two-sensor signal with a bump after each event, averages it by condition and
// compares every sample with stored reference values. Data makes the signal and events, Recording
// serves them through a callback, and the tests look up results by keys such as E1.A.mean. The
// reference values hold only for exactly this signal, so the seed, the order of the random draws,
// the amplitudes and the event positions cannot change without new reference data.
constexpr unsigned int kRate = 250;
// A multiple of the rate, as the recording's length is given in whole seconds: 12250 / 250 = 49.
// The last trigger is at 100 + 100 * 119 = 12000, so its window still fits.
constexpr int kLength = 12250;

struct Data {
  std::vector<std::vector<float>> signal;
  std::vector<qextest::SyntheticEvent> events;

  Data() : signal(2, std::vector<float>(kLength)) {
    platform::Random random(2024);
    std::vector<std::vector<double>> noise(2, std::vector<double>(kLength));
    // All noise of the first sensor is drawn before that of the second. Swapping the loops would
    // give other signals from the same seed.
    for (auto& sensor : noise)
      for (double& v : sensor) v = (random.Next() / 32767.0 - 0.5) * 20.0;
    // The first index is the condition, A or B, and the second the sensor.
    const double amp[2][2] = {{8, 3}, {5, 4}};
    std::vector<std::vector<double>> x = noise;
    for (int i = 0; i < 120; ++i) {
      const int t = 100 + 100 * i;
      events.push_back({i % 2 == 0 ? "A" : "B", Event::Class::Spot, static_cast<unsigned int>(t), 0});
      // The bump is 0 at both ends and 1 at j = 25, since 25 * 25 / 625 = 1, so A adds 8 to the
      // first sensor at its peak. Bumps cover 51 samples and start 100 apart, so they never
      // overlap.
      for (int j = 0; j <= 50; ++j)
        for (int s = 0; s < 2; ++s) x[s][t + j] = noise[s][t + j] + amp[i % 2][s] * (j * (50 - j) / 625.0);
    }
    // Everything stays in double until here, so each sample is rounded to float just once.
    for (int s = 0; s < 2; ++s)
      for (int k = 0; k < kLength; ++k) signal[s][k] = static_cast<float>(x[s][k]);
  }
};

void ExpectNear(std::vector<double> const& expected, AvgBuffer const& buffer, bool sd,
                std::string const& what) {
  // A failed ASSERT leaves only this function; the calling test continues with its next
  // comparison.
  ASSERT_EQ(expected.size(), buffer.size()) << what;
  for (size_t k = 0; k < expected.size(); ++k) {
    const double got = sd ? buffer[k].GetSD() : buffer[k].GetMean();
    // The tolerance is absolute up to a magnitude of 1 and relative above it: an expected 20
    // allows 2e-8.
    EXPECT_NEAR(got, expected[k], 1e-9 * std::max(1.0, std::fabs(expected[k]))) << what << " sample " << k;
  }
}

// The recording of the data; `data` must outlive it.
std::unique_ptr<qextest::SyntheticRecording> Recording(Data const& data) {
  qextest::SyntheticSpec spec;
  spec.rate = kRate;
  spec.seconds = kLength / kRate;
  spec.sensors = qextest::EEGSensors(2);
  spec.events = data.events;
  // Positions outside the signal read as zero instead of indexing past the vector.
  spec.value = [&data](int sensor, long long k) {
    return k >= 0 && k < kLength ? data.signal[static_cast<size_t>(sensor)][static_cast<size_t>(k)] : 0.0f;
  };
  return std::make_unique<qextest::SyntheticRecording>(spec);
}

TEST(AverageReference, MeansDeviationsAndTTestsEqualNumpyAndScipy) {
  const auto ref = qextest::ReadReference("averaging.txt");
  ASSERT_FALSE(ref.empty()) << "reference file not read";
  const Data data;
  auto recording = Recording(data);
  qextest::SyntheticRecording& rec = *recording;
  ASSERT_EQ(rec.Open(), 0);
  MontageType bipolar("bipolar");
  ChnType channel(rec.Sensor(0), rec.Sensor(1));
  bipolar.AppendChannel(channel);
  rec.GetMontageList().AppendUserMontage(bipolar);
  // The montage is mounted before the averages are made, so the channel's sums come from the
  // trials themselves. Its deviation cannot be derived from those of the two sensors alone.
  ASSERT_EQ(rec.ChangeMntg(0, false, nullptr), 0);

  std::unique_ptr<AverageTypeBase> avg[2];
  char const* conditions[2] = {"A", "B"};
  for (int c = 0; c < 2; ++c) {
    ErpMacroType macro;
    macro.m_Triggers = {conditions[c]};
    macro.m_PreMS = -100;
    // From -100 to +100 ms, which at 250 Hz is 25 samples on either side of the trigger and the
    // trigger itself, 51 in all.
    macro.m_DurationMS = 200;
    macro.m_ArtRejectMode = 0;
    avg[c] = std::make_unique<AverageTypeBase>(macro, &rec, AveragingMode::AllTrials, 0, nullptr);
    // The events alternate between A and B, so each condition gets 60 of the 120.
    ASSERT_EQ(avg[c]->GetNumAccepted(0), 60u);
  }

  struct Trace {
    std::string name;
    AvgBuffer const* buffer[2];
  };
  const Trace traces[] = {
      {"E1", {avg[0]->GetBuffer(rec.Sensor(0)), avg[1]->GetBuffer(rec.Sensor(0))}},
      {"E2", {avg[0]->GetBuffer(rec.Sensor(1)), avg[1]->GetBuffer(rec.Sensor(1))}},
      {"E1-E2", {&avg[0]->GetChnBuffers().begin()->second, &avg[1]->GetChnBuffers().begin()->second}},
  };
  ListAvg list;
  // The list is given plain pointers while avg keeps ownership. It is declared after avg and so is
  // destroyed first.
  list.push_back(avg[0].get(), nullptr);
  list.push_back(avg[1].get(), nullptr);
  list.SetMainAvg(avg[0].get());
  list.SetSecondAvg(avg[1].get());
  list.EnableStatistics(true);

  for (Trace const& t : traces) {
    // A sensor without a buffer gives a null pointer, so this check comes before the dereferences
    // below.
    ASSERT_TRUE(t.buffer[0] && t.buffer[1]) << t.name;
    for (int c = 0; c < 2; ++c) {
      const std::string key = t.name + "." + conditions[c];
      ExpectNear(qextest::RefValues(ref, key + ".mean"), *t.buffer[c], false, key + ".mean");
      ExpectNear(qextest::RefValues(ref, key + ".sd"), *t.buffer[c], true, key + ".sd");
    }
    const std::vector<double> p = qextest::RefValues(ref, t.name + ".p");
    const std::vector<double> got = tracecore::ComparePerSample(*t.buffer[0], *t.buffer[1]);
    ASSERT_EQ(got.size(), p.size()) << t.name;
    for (size_t k = 0; k < p.size(); ++k) EXPECT_NEAR(got[k], p[k], 1e-9) << t.name << " p " << k;
  }
  // The list keeps the same p values in single precision.
  std::valarray<float> const* sensorP = list.GetP(rec.Sensor(0));
  std::valarray<float> const* channelP = list.GetP(rec.GetTIT()->GetChn(0));
  ASSERT_TRUE(sensorP && channelP);
  const std::vector<double> p1 = qextest::RefValues(ref, "E1.p"), pc = qextest::RefValues(ref, "E1-E2.p");
  // One loop serves both, as sensor and channel have the same number of samples. The tolerance is
  // 1e-7 because a float just below 1 can be off by about 3e-8.
  for (size_t k = 0; k < p1.size(); ++k) {
    EXPECT_NEAR((*sensorP)[k], p1[k], 1e-7) << k;
    EXPECT_NEAR((*channelP)[k], pc[k], 1e-7) << k;
  }
}

TEST(AverageReference, BaselineCorrectedMeansEqualNumpy) {
  const auto ref = qextest::ReadReference("averaging.txt");
  ASSERT_FALSE(ref.empty()) << "reference file not read";
  const Data data;
  auto rec = Recording(data);
  ASSERT_EQ(rec->Open(), 0);
  ErpMacroType macro;
  macro.m_Triggers = {"A"};
  macro.m_PreMS = -100;
  macro.m_DurationMS = 200;
  macro.m_ArtRejectMode = 0;
  macro.m_BaselineEnable = true;
  macro.m_BaselineAllLength = false;
  // With both ends included, this window is 26 samples at 250 Hz. Each trial loses its own
  // baseline mean, which changes the spread between trials, so the deviations are compared as well
  // as the means.
  macro.m_BaselineFromMS = -100;
  macro.m_BaselineToMS = 0;
  AverageTypeBase avg(macro, rec.get(), AveragingMode::AllTrials, 0, nullptr);
  ASSERT_EQ(avg.GetNumAccepted(0), 60u);
  for (int s = 0; s < 2; ++s) {
    const std::string key = std::string(s == 0 ? "E1" : "E2") + ".A.baseline";
    AvgBuffer const* buffer = avg.GetBuffer(rec->Sensor(s));
    ASSERT_TRUE(buffer) << key;
    ExpectNear(qextest::RefValues(ref, key + ".mean"), *buffer, false, key + ".mean");
    ExpectNear(qextest::RefValues(ref, key + ".sd"), *buffer, true, key + ".sd");
  }
}

}  // namespace

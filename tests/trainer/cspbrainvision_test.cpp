// The CSP form on a BrainVision recording whose state markers have a size,
// reached as a user reaches it: the Classifier Manager's "Load File..." on
// the header (under whatever filter the dialog shows), then "EEG (CSP)
// Classifiers" and "Learn...". A marker of n samples gives an n-sample
// trial, from the marker's first sample to its last.
#include <gtest/gtest.h>

#include <QDialog>
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "csp_road.h"
#include "formats_brainvision/bva_fixture.h"
#include "support/test_modal.h"
#include "support/test_support.h"
#include "tracecore/recording/recording.h"
#include "trainer/classifycsp.h"
#include "trainer/dataloader.h"

namespace {

// Left and Right markers of 750 samples in turn, 250 samples apart, at 250
// Hz; channel 0 is three times louder during Left, channel 1 during Right.
constexpr int kRun = 750, kRest = 250, kRuns = 8, kChannels = 3;

bool LeftAt(size_t s) { return (s / (kRest + kRun)) % 2 == 0; }
bool InRun(size_t s) {
  return s < static_cast<size_t>(kRuns * (kRest + kRun)) && s % (kRest + kRun) >= kRest;
}

int16_t ValueAt(int channel, size_t s) {
  std::uint64_t z = static_cast<std::uint64_t>(channel) * 1000003 + s + 0x9E3779B97F4A7C15ULL;
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
  z ^= z >> 31;
  const int noise = static_cast<int>(z % 201) - 100;
  const bool loud = InRun(s) && ((channel == 0 && LeftAt(s)) || (channel == 1 && !LeftAt(s)));
  return static_cast<int16_t>(noise * (loud ? 3 : 1));
}

std::string ImageryFile() {
  qextest::HeaderSpec spec;
  spec.interval = "4000";
  spec.channels = {"C3,,1,\xC2\xB5V", "Cz,,1,\xC2\xB5V", "C4,,1,\xC2\xB5V"};
  const size_t samples = static_cast<size_t>(kRuns * (kRest + kRun) + kRest);
  std::vector<int> values;
  for (size_t s = 0; s < samples; ++s)
    for (int c = 0; c < kChannels; ++c) values.push_back(ValueAt(c, s));
  // The recording starts at a time of day; positions count from 1.
  std::string markers = qextest::kMarkerHead + "Mk1=New Segment,,1,1,0,20240506070809000000\r\n";
  for (int k = 0; k < kRuns; ++k) {
    const int begin = k * (kRest + kRun) + kRest;
    markers += "Mk" + std::to_string(k + 2) + "=Stimulus," + (k % 2 == 0 ? "Left" : "Right") + "," +
               std::to_string(begin + 1) + "," + std::to_string(kRun) + ",0\r\n";
  }
  return qextest::WriteRecording(spec, qextest::Int16Bytes(values), markers, "cspbva");
}

}  // namespace

TEST(CspBrainVision, EveryTrialHoldsEverySampleOfItsMarker) {
  const std::string path = ImageryFile();
  qextest::BoxRecorder boxes;
  RegisterCspForm();
  TFormDataLoader loader;
  loader.Loader().SetChooser(
      [&](std::vector<std::string> const&, auto const&, std::string& chosen, int& index) {
        chosen = path;
        index = 1;
        return true;
      });
  loader.Button1Click();
  ASSERT_NE(loader.Recording(), nullptr);
  ASSERT_EQ(loader.Recording()->GetSR(), 250u);

  const csproad::TrainedTrials trained = csproad::TrainOnStates(loader.BCIButton, "Left", "Right");
  ASSERT_TRUE(trained.shown);
  std::vector<int> const& widths = trained.widths;
  std::vector<double> const& firsts = trained.firsts;
  std::vector<double> const& lasts = trained.lasts;
  EXPECT_TRUE(boxes.boxes.empty()) << boxes.boxes.front().text;

  // Left trials first, then Right, each in time order.
  ASSERT_EQ(widths.size(), static_cast<size_t>(kRuns));
  EXPECT_EQ(widths, std::vector<int>(kRuns, kRun));
  ASSERT_EQ(lasts.size(), static_cast<size_t>(kRuns));
  auto beginOf = [](int j) {
    const int k = j < kRuns / 2 ? 2 * j : 2 * (j - kRuns / 2) + 1;
    return static_cast<size_t>(k * (kRest + kRun) + kRest);
  };
  // Their first and last columns are the marker's first and last samples, as
  // the form's default scaling maps them (min-max of the trials to [-1, 1]).
  double lo = 1e9, hi = -1e9;
  for (int j = 0; j < kRuns; ++j)
    for (size_t s = beginOf(j); s < beginOf(j) + kRun; ++s) {
      lo = std::min<double>(lo, ValueAt(0, s));
      hi = std::max<double>(hi, ValueAt(0, s));
    }
  auto scaled = [&](size_t s) { return (ValueAt(0, s) - lo) * 2.0 / (hi - lo) - 1.0; };
  for (int j = 0; j < kRuns; ++j) {
    EXPECT_DOUBLE_EQ(firsts[static_cast<size_t>(j)], scaled(beginOf(j))) << "trial " << j;
    EXPECT_DOUBLE_EQ(lasts[static_cast<size_t>(j)], scaled(beginOf(j) + kRun - 1)) << "trial " << j;
  }
}

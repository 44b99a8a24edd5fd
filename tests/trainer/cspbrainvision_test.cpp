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
  csproad::LoadFile(loader, path);
  ASSERT_NE(loader.Recording(), nullptr);
  ASSERT_EQ(loader.Recording()->GetSR(), 250u);

  const csproad::TrainedTrials trained = csproad::TrainOnStates(loader.BCIButton, "Left", "Right");
  ASSERT_TRUE(trained.shown);
  EXPECT_TRUE(boxes.boxes.empty()) << boxes.boxes.front().text;

  // Trials of the first state first, then the second, each a whole run.
  csproad::ExpectTrialsAreTheRuns(trained, kRuns, kRun, kRest, [](size_t s) { return ValueAt(0, s); });
}

// Accepting and rejecting trials: the running sums against numpy, the status
// line, and the window's keys over a synthetic recording.
#include <gtest/gtest.h>

#include <QApplication>
#include <fstream>
#include <sstream>

#include "syscore/localefmt.h"
#include "tracecore/averaging/average.h"
#include "tracecore/recording/xtime.h"
#include "tracecore/sensors.h"
#include "viewers/average/building/trialsums.h"

namespace {

// Checks the trial arithmetic of an average without a window. ReadReference loads the sample
// values of ten trials and the expected means from a text file, and TrialFixture builds a matching
// average whose ten trials all start rejected. The tests select a trial with SetCurrTrial, pass
// its samples to SetTrialState, then read counts and means back from the sensor buffers. The
// baseline window and the status text are tested on the same fixture.
struct Reference {
  std::vector<std::vector<std::vector<float>>> trials;  // [t][s][j]
  std::vector<std::vector<double>> mean;                // [s][j]
};

// Each line is either "trial t s values..." or "mean s values...", and other lines are skipped.
// The indexes are not range checked, so the file must keep to trials 0-9 and sensors 0-2. The file
// check is an EXPECT because gtest's ASSERT macros cannot be used in a function that returns a
// value.
Reference ReadReference() {
  Reference r;
  r.trials.assign(10, std::vector<std::vector<float>>(3));
  r.mean.resize(3);
  std::ifstream in(QEX_TEST_SOURCE_DIR + "/trialsums_reference.txt");
  EXPECT_TRUE(in.good());
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream row(line);
    std::string kind;
    row >> kind;
    if (kind == "trial") {
      int t = 0, s = 0;
      row >> t >> s;
      for (float v; row >> v;) r.trials[t][s].push_back(v);
    } else if (kind == "mean") {
      int s = 0;
      row >> s;
      for (double v; row >> v;) r.mean[s].push_back(v);
    }
  }
  return r;
}

// An average of 3 sensors, -100..199 ms at 1000 Hz, correcting over
// 150..300 ms: past the trial's end.
struct TrialFixture {
  ErpMacroType macro;
  std::vector<std::unique_ptr<SensorType>> sensors;
  // Declared after sensors so that it is destroyed first, as its buffers are keyed by raw pointers
  // to them.
  std::unique_ptr<AverageTypeBase> avg;
  TrialFixture() {
    macro.m_PreMS = -100;
    macro.m_DurationMS = 300;
    macro.m_BaselineEnable = true;
    macro.m_BaselineAllLength = false;
    macro.m_BaselineFromMS = 150;
    macro.m_BaselineToMS = 300;
    std::list<SensorType const*> list;
    for (char const* n : {"Fz", "Cz", "Pz"}) {
      sensors.push_back(std::make_unique<SensorType>(n, 1000, 0x20001, true, Sensor::Physical));
      list.push_back(sensors.back().get());
    }
    avg = std::make_unique<AverageTypeBase>(macro, list, 1000, "rec.qex", nullptr);
    // 300 ms at 1000 Hz makes 300 samples per sensor.
    for (auto const& s : sensors) avg->GetSensorBuffers()[s.get()].resize(300);
    XTime64 t(0, 1000);
    for (int i = 0; i < 10; ++i) avg->AddTrial(&t, nullptr)->SetDiscard(4);
    // Adding trials may mark the average as modified, so the flag is cleared to let the tests
    // attribute a later change to SetTrialState.
    avg->ClearModified();
  }
  averageviewer::TrialSamples Samples(Reference const& r, int t) {
    averageviewer::TrialSamples out;
    for (int s = 0; s < 3; ++s) out.sensors.push_back(r.trials[t][s]);
    return out;
  }
};

}  // namespace

TEST(TrialSums, BaselineWindowIsCutAtTheTrialEnd) {
  TrialFixture f;
  averageviewer::BaselineWindow w = averageviewer::TrialBaseline(*f.avg, 300);
  // Indexes count from the window's start at -100 ms: 150 ms is sample 150 + 100 = 250. The end,
  // 300 ms, would be sample 400 and is cut to 299, the last one, so both bounds are inclusive.
  EXPECT_EQ(w.from, 250);
  EXPECT_EQ(w.to, 299);
  f.avg->GetMacro()->m_BaselineEnable = false;
  EXPECT_TRUE(averageviewer::TrialBaseline(*f.avg, 300).empty());
  f.avg->GetMacro()->m_BaselineEnable = true;
  f.avg->GetMacro()->m_BaselineAllLength = true;
  w = averageviewer::TrialBaseline(*f.avg, 300);
  EXPECT_EQ(w.from, 0);
  EXPECT_EQ(w.to, 299);
}

TEST(TrialSums, AcceptAndRejectFollowNumpyAverage) {
  const Reference r = ReadReference();
  TrialFixture f;
  // Every trial accepted, then 2, 5 and 7 rejected again: the sums are the
  // fresh average of the other seven.
  for (int t = 0; t < 10; ++t) {
    // SetTrialState takes no trial number and works on the current trial, so this must come first.
    f.avg->SetCurrTrial(t);
    EXPECT_TRUE(averageviewer::SetTrialState(*f.avg, f.Samples(r, t), true, true));
  }
  for (int t : {2, 5, 7}) {
    f.avg->SetCurrTrial(t);
    EXPECT_TRUE(averageviewer::SetTrialState(*f.avg, f.Samples(r, t), false, true));
  }
  EXPECT_TRUE(f.avg->GetModified());
  EXPECT_EQ(f.avg->GetNumAccepted(0), 7u);
  size_t s = 0;
  for (auto const& [sensor, buffer] : f.avg->GetSensorBuffers()) {
    ASSERT_EQ(buffer.size(), 300u);
    for (size_t j = 0; j < 300; ++j) {
      ASSERT_EQ(buffer[j].Count(), 7u);
      ASSERT_NEAR(buffer[j].GetMean(), r.mean[s][j], 1e-6) << sensor->GetName() << " " << j;
    }
    ++s;
  }
}

TEST(TrialSums, UnchangedStateLeavesTheSumsAlone) {
  const Reference r = ReadReference();
  TrialFixture f;
  f.avg->SetCurrTrial(0);
  EXPECT_FALSE(averageviewer::SetTrialState(*f.avg, f.Samples(r, 0), false, true));  // already rejected
  // A call that returns false must not mark the average as modified either.
  EXPECT_FALSE(f.avg->GetModified());
  EXPECT_TRUE(averageviewer::SetTrialState(*f.avg, f.Samples(r, 0), true, true));
  EXPECT_FALSE(averageviewer::SetTrialState(*f.avg, f.Samples(r, 0), true, true));  // already accepted
  // A count of 2 here would mean that the repeated accept had added the trial twice.
  EXPECT_EQ(f.avg->GetSensorBuffers().begin()->second[0].Count(), 1u);
}

TEST(TrialSums, SamplesLongerThanTheSumsStopAtTheirEnd) {
  const Reference r = ReadReference();
  TrialFixture f;
  // The trials still hold 300 samples, so adding them must stop after index 119.
  for (auto& [sensor, buffer] : f.avg->GetSensorBuffers()) buffer.resize(120);
  f.avg->SetCurrTrial(3);
  EXPECT_TRUE(averageviewer::SetTrialState(*f.avg, f.Samples(r, 3), true, true));
  EXPECT_EQ(f.avg->GetSensorBuffers().begin()->second[119].Count(), 1u);
}

TEST(TrialSums, StatusLine) {
  TrialFixture f;
  GenericLocale locale;
  struct Case {
    int accepted;
    bool single;
    std::string text;
  };
  f.avg->SetName("Target");
  for (Case const& c : {Case{0, false, "Target: Accepted: 0/10  (0.0 %)"},
                        Case{10, false, "Target: Accepted: 10/10  (100.0 %)"},
                        Case{7, true, "Target: Trial 1/10 ()    Accepted: 7  (70.0 %)"}}) {
    // Sets all ten flags on every pass, so nothing carries over from the case before.
    for (int t = 0; t < 10; ++t) f.avg->GetTrial(t)->SetDiscard(t < c.accepted ? 0 : 4);
    EXPECT_EQ(averageviewer::TrialStatusText(*f.avg, c.single, locale), c.text);
  }
  TrialFixture three;
  three.avg->SetName("A");
  // Drops the fixture's ten trials so that the total becomes 3. With the middle one rejected, 2/3
  // is shown rounded as 66.7 %.
  three.avg->ClearTrialsList();
  XTime64 t(0, 1000);
  for (int i = 0; i < 3; ++i) three.avg->AddTrial(&t, nullptr)->SetDiscard(i == 1 ? 4 : 0);
  EXPECT_EQ(averageviewer::TrialStatusText(*three.avg, false, locale), "A: Accepted: 2/3  (66.7 %)");
  three.avg->ClearTrialsList();
  // With an empty list there is no total to divide by, so the text carries no percentage.
  EXPECT_EQ(averageviewer::TrialStatusText(*three.avg, false, locale), "A: No Trials!");
}

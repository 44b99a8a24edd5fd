// The ERP measures against numpy (measures_reference.py beside this file) on
// an average of 3 of 4 trials, in plain and difference mode, and the cases
// where a channel has no value.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>
#include <sstream>

#include "support/synthetic_recording.h"
#include "tracecore/averaging.h"
#include "tracecore/recording/eegfileinfo.h"
#include "tracecore/recording/montage.h"
#include "tracecore/recording/xtime.h"
#include "viewers/average/measures/measerp.h"

namespace {

struct Reference {
  double trials[4][3][10] = {};
  double second[2][6] = {};
  std::map<std::string, double> values;  // "Ampli main 0"
};

Reference ReadReference() {
  Reference r;
  std::ifstream in(QEX_TEST_SOURCE_DIR + "/measures_reference.txt");
  EXPECT_TRUE(in) << "measures_reference.txt";
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream s(line);
    std::string kind;
    s >> kind;
    if (kind == "trial") {
      int t, c;
      s >> t >> c;
      for (double& v : r.trials[t][c]) s >> v;
    } else if (kind == "second") {
      int c;
      s >> c;
      for (double& v : r.second[c]) s >> v;
    } else if (kind == "measure") {
      std::string name, mode;
      int c;
      double v;
      s >> name >> mode >> c >> v;
      r.values[name + " " + mode + " " + std::to_string(c)] = v;
    }
  }
  return r;
}

// A 3-sensor recording at 1000 Hz; its montage's first three channels carry
// the averages' buffers.
struct Fixture {
  Reference ref = ReadReference();
  std::unique_ptr<qextest::SyntheticRecording> rec;
  std::unique_ptr<AverageTypeBase> main;
  std::unique_ptr<AverageTypeBase> second;
  std::vector<ChnType const*> chn;

  Fixture() {
    qextest::SyntheticSpec spec;
    spec.rate = 1000;
    spec.sensors = qextest::EEGSensors(3);
    rec = std::make_unique<qextest::SyntheticRecording>(spec);
    EXPECT_EQ(rec->Open(), 0);
    MontageType const* mtg = rec->GetTIT()->GetMtg();
    for (auto it = mtg->BeginChn(); it != mtg->EndChn() && chn.size() < 3; ++it) chn.push_back(&*it);
    ErpMacroType macro;
    macro.m_PreMS = 0;
    macro.m_DurationMS = 9;
    main = std::make_unique<AverageTypeBase>(macro, nullptr);
    main->SetSR(1000);
    second = std::make_unique<AverageTypeBase>(macro, nullptr);
    second->SetSR(1000);
    for (int t = 0; t < 4; ++t) {
      XTime64 at(1000LL * (t + 1), 1000);
      TrialInfo* trial = main->AddTrial(&at, nullptr);
      if (t == 2) trial->SetDiscard(2);
    }
    XTime64 at(500, 1000);
    second->AddTrial(&at, nullptr);
    for (int c = 0; c < 3; ++c) {
      AvgBuffer buf(10);
      for (int s = 0; s < 10; ++s)
        for (int t : {0, 1, 3}) buf[s].Insert(ref.trials[t][c][s]);
      main->GetChnBuffers()[chn[c]] = buf;
    }
    for (int c = 0; c < 2; ++c) {
      AvgBuffer buf(6);
      for (int s = 0; s < 6; ++s) buf[s].Insert(ref.second[c][s]);
      second->GetChnBuffers()[chn[c]] = buf;
    }
  }
  ~Fixture() { rec->FileClose(); }
};

double Value(MeasMgrERP& mgr, size_t measure, ChnType const* c) {
  return mgr.GetMeasure(measure)->GetValues(&mgr).at(c);
}

constexpr char const* kNames[] = {"Ampli", "Delta", "Area", "Mean"};

}  // namespace

TEST(ErpMeasures, AgreeWithNumpyInOrderAndReversed) {
  Fixture f;
  ASSERT_EQ(f.main->GetTrialDurationSmpl(), 10);
  ASSERT_EQ(f.main->GetNumAccepted(0), 3u);
  MeasMgrERP mgr(f.rec->GetTIT(), f.main.get());
  ASSERT_EQ(mgr.GetSelCount(), 4u);
  EXPECT_EQ(mgr.GetMeasure(2)->GetUnit(), "\xB5V\xB7sec");
  for (auto cursors : {std::pair{2, 7}, std::pair{7, 2}}) {
    mgr.SetCursors(cursors.first, cursors.second);
    for (size_t m = 0; m < 4; ++m)
      for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(Value(mgr, m, f.chn[c]),
                    f.ref.values.at(std::string(kNames[m]) + " main " + std::to_string(c)), 1e-9)
            << kNames[m] << " " << c;
  }
}

TEST(ErpMeasures, DifferenceModeGivesNoValueWhereTheSecondAverageEnds) {
  Fixture f;
  MeasMgrERP mgr(f.rec->GetTIT(), f.main.get());
  mgr.SetAverages(f.main.get(), f.second.get());
  mgr.SetDifferenceMode(true);
  mgr.SetCursors(2, 5);  // inside the second average's 6 samples
  const double a = f.ref.trials[0][0][2] + f.ref.trials[1][0][2] + f.ref.trials[3][0][2];
  EXPECT_NEAR(Value(mgr, 0, f.chn[0]), a / 3 - f.ref.second[0][2], 1e-9);
  for (size_t m = 0; m < 4; ++m)
    EXPECT_EQ(Value(mgr, m, f.chn[2]), MyMeasBase::kNoValue) << "lacking channel";
  // Right cursor 7: past the second average's end for Delta, Area and Mean.
  mgr.SetCursors(2, 7);
  EXPECT_NEAR(Value(mgr, 0, f.chn[1]), f.ref.values.at("Ampli diff 1"), 1e-9);
  for (size_t m = 1; m < 4; ++m) EXPECT_EQ(Value(mgr, m, f.chn[1]), MyMeasBase::kNoValue) << kNames[m];
  // Difference mode without a second average: the main average alone.
  mgr.SetAverages(f.main.get(), nullptr);
  EXPECT_NEAR(Value(mgr, 3, f.chn[1]), f.ref.values.at("Mean main 1"), 1e-9);
}

TEST(ErpMeasures, CursorEdgesAndMissingData) {
  Fixture f;
  MeasMgrERP mgr(f.rec->GetTIT(), f.main.get());
  mgr.SetCursors(4, 4);
  EXPECT_NE(Value(mgr, 0, f.chn[0]), MyMeasBase::kNoValue);
  EXPECT_EQ(Value(mgr, 1, f.chn[0]), 0.0);
  EXPECT_EQ(Value(mgr, 2, f.chn[0]), MyMeasBase::kNoValue);
  EXPECT_EQ(Value(mgr, 3, f.chn[0]), MyMeasBase::kNoValue);
  // Outside the trial: sample 0 and the last sample.
  mgr.SetCursors(-50, 500);
  auto* amp = dynamic_cast<MyMeasERP*>(mgr.GetMeasure(0));
  amp->GetValues(&mgr);
  EXPECT_EQ(amp->GetLeftSample(), 0);
  EXPECT_EQ(amp->GetRightSample(), 9);
  // No accepted trial: no value anywhere.
  f.main->SetAllTrialsFlag(2, true);
  for (size_t m = 0; m < 4; ++m) EXPECT_EQ(Value(mgr, m, f.chn[0]), MyMeasBase::kNoValue);
  // A trial of no samples.
  ErpMacroType empty;
  empty.m_PreMS = 0;
  empty.m_DurationMS = 0;
  AverageTypeBase none(empty, nullptr);
  MeasMgrERP mgr2(f.rec->GetTIT(), &none);
  mgr2.SetCursors(0, 3);
  EXPECT_EQ(Value(mgr2, 0, f.chn[0]), MyMeasBase::kNoValue);
  // A manager of another family leaves the values as they are.
  EXPECT_EQ(mgr.GetMeasure(0)->GetValues(nullptr).at(f.chn[0]), MyMeasBase::kNoValue);
}

// The area and the mean of one drawing share one pass over the averages; a
// drawing after the average changed, or with other cursors or averages, reads
// them again, and values in a round are those without one.
TEST(ErpMeasures, ARoundSharesItsPassOnlyWhileNothingChanges) {
  Fixture f;
  MeasMgrERP mgr(f.rec->GetTIT(), f.main.get());
  mgr.SetCursors(2, 7);
  const double area = Value(mgr, 2, f.chn[0]);
  const double mean = Value(mgr, 3, f.chn[0]);
  {
    MeasManager::Round round(mgr);
    EXPECT_EQ(Value(mgr, 2, f.chn[0]), area);
    EXPECT_EQ(Value(mgr, 3, f.chn[0]), mean);
    // Other cursors within the round.
    mgr.SetCursors(2, 5);
    EXPECT_NEAR(Value(mgr, 3, f.chn[0]),
                (f.ref.trials[0][0][2] + f.ref.trials[1][0][2] + f.ref.trials[3][0][2] +
                 f.ref.trials[0][0][3] + f.ref.trials[1][0][3] + f.ref.trials[3][0][3] +
                 f.ref.trials[0][0][4] + f.ref.trials[1][0][4] + f.ref.trials[3][0][4]) /
                    9,
                1e-9);
    // In difference mode with a second average.
    mgr.SetAverages(f.main.get(), f.second.get());
    mgr.SetDifferenceMode(true);
    const double a = f.ref.trials[0][0][2] + f.ref.trials[1][0][2] + f.ref.trials[3][0][2];
    const double b = f.ref.trials[0][0][3] + f.ref.trials[1][0][3] + f.ref.trials[3][0][3];
    const double c = f.ref.trials[0][0][4] + f.ref.trials[1][0][4] + f.ref.trials[3][0][4];
    EXPECT_NEAR(
        Value(mgr, 3, f.chn[0]),
        ((a / 3 - f.ref.second[0][2]) + (b / 3 - f.ref.second[0][3]) + (c / 3 - f.ref.second[0][4])) / 3,
        1e-9);
  }
  mgr.SetAverages(f.main.get(), nullptr);
  mgr.SetDifferenceMode(false);
  mgr.SetCursors(2, 7);
  {
    MeasManager::Round round(mgr);
    EXPECT_EQ(Value(mgr, 2, f.chn[0]), area);
  }
  // A trial taken out by hand changes the sums between two drawings.
  AvgBuffer& buffer = f.main->GetChnBuffers()[f.chn[0]];
  for (int s = 0; s < 10; ++s) buffer[s].Remove(f.ref.trials[3][0][s]);
  double sum = 0, abs = 0;
  for (int s = 2; s < 7; ++s) {
    const double w = (f.ref.trials[0][0][s] + f.ref.trials[1][0][s]) / 2;
    sum += w;
    abs += std::fabs(w);
  }
  for (int drawing = 0; drawing < 2; ++drawing) {
    MeasManager::Round round(mgr);
    EXPECT_NEAR(Value(mgr, 2, f.chn[0]), abs / 1000.0, 1e-9) << drawing;
    EXPECT_NEAR(Value(mgr, 3, f.chn[0]), sum / 5, 1e-9) << drawing;
  }
}

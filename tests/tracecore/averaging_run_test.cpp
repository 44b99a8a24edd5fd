// Segmentation of a synthetic recording into trials, artifact rejection and
// the averaging run.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "support/synthetic_recording.h"
#include "syscore/progress.h"
#include "tracecore/averaging.h"
#include "tracecore/recording/eegfileinfo.h"

namespace {

using qextest::SyntheticEvent;
using qextest::SyntheticRecording;
using qextest::SyntheticSpec;

constexpr auto Spot = Event::Class::Spot;
constexpr auto State = Event::Class::State;

// A recording at 1000 Hz (a sample is a millisecond) with two EEG sensors E1, E2.
std::unique_ptr<SyntheticRecording> Open(std::vector<SyntheticEvent> events,
                                         std::function<float(int, long long)> value = {},
                                         unsigned int seconds = 10) {
  SyntheticSpec spec;
  spec.rate = 1000;
  spec.seconds = seconds;
  spec.sensors = qextest::EEGSensors(2);
  spec.events = std::move(events);
  spec.value = value ? value : [](int, long long) { return 0.0f; };
  auto rec = std::make_unique<SyntheticRecording>(std::move(spec));
  EXPECT_EQ(rec->Open(), 0);
  return rec;
}

std::vector<SyntheticEvent> Spots(char const* label, std::vector<unsigned int> samples) {
  std::vector<SyntheticEvent> events;
  for (unsigned int s : samples) events.push_back({label, Spot, s, 0});
  return events;
}

std::vector<SyntheticEvent> operator+(std::vector<SyntheticEvent> a, std::vector<SyntheticEvent> const& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// -100 ms to +200 ms around "S1", nothing rejected.
ErpMacroType Macro(std::set<std::string> triggers = {"S1"}) {
  ErpMacroType m;
  m.m_Triggers.insert(triggers.begin(), triggers.end());
  m.m_PreMS = -100;
  m.m_DurationMS = 300;
  m.m_ArtRejectMode = 0;
  return m;
}

// An average of the recording made with the macro, without the averaging run.
std::unique_ptr<AverageTypeBase> Segmented(ErpMacroType const& macro, SyntheticRecording& rec, int* result) {
  auto avg = std::make_unique<AverageTypeBase>(macro, nullptr);
  avg->SetSR(rec.GetTIT()->GetMemDataSR());
  *result = avg->Prepare(nullptr, &rec);
  return avg;
}

long long TriggerSample(TrialInfo const* t) {
  return dynamic_cast<XTime64 const*>(t->GetTrigger())->GetTicks();
}

SensorType const* Sensor(SyntheticRecording& rec, int i) { return rec.Sensor(i); }

// ------------------------------------------------------------------ segmentation

TEST(AverageSegmentation, TriggersAndSpotConditions) {
  auto rec = Open(Spots("S1", {1000, 2000, 3000}) + Spots("R", {1100, 2100, 3100}));
  int r = 0;
  auto avg = Segmented(Macro({}), *rec, &r);
  EXPECT_EQ(r, -4);
  EXPECT_EQ(avg->GetNumTrials(), 0u);
  Segmented(Macro({"nothing"}), *rec, &r);
  EXPECT_EQ(r, -4);

  avg = Segmented(Macro(), *rec, &r);
  ASSERT_EQ(r, 0);
  ASSERT_EQ(avg->GetNumTrials(), 3u);
  TrialInfo const* first = avg->GetTrial(0);
  EXPECT_EQ(TriggerSample(first), 1000);
  EXPECT_STREQ(first->GetType()->GetLabel(), "S1");
  EXPECT_EQ(dynamic_cast<XTime64 const*>(first->GetInterval().Begin())->GetTicks(), 900);
  EXPECT_EQ(dynamic_cast<XTime64 const*>(first->GetInterval().End())->GetTicks(), 1201);

  ErpMacroType reject = Macro();
  reject.m_CondSpot.m_Mode = 1;
  reject.m_CondSpot.m_Events = {"R"};
  reject.m_CondSpot.m_ToMS = 500;
  Segmented(reject, *rec, &r);
  EXPECT_EQ(r, -4);
  reject.m_CondSpot.m_ToMS = 50;
  EXPECT_EQ(Segmented(reject, *rec, &r)->GetNumTrials(), 3u);
}

// A trial is a trigger whose whole window, -100 to +200 ms, was recorded:
// one sample before the start or past the end of the 10000, and it is none.
TEST(AverageSegmentation, OnlyWindowsThatFitTheRecordingMakeTrials) {
  auto rec = Open(Spots("S1", {40, 99, 100, 5000, 9799, 9800, 9950}));
  int r = 0;
  auto avg = Segmented(Macro(), *rec, &r);
  ASSERT_EQ(r, 0);
  std::vector<long long> kept;
  for (TrialInfo const* t : avg->SelectTrialList(0)) kept.push_back(TriggerSample(t));
  EXPECT_EQ(kept, (std::vector<long long>{100, 5000, 9799}));
  // A window wholly after its trigger reaches the end sooner.
  ErpMacroType after = Macro();
  after.m_PreMS = 50;
  avg = Segmented(after, *rec, &r);
  kept.clear();
  for (TrialInfo const* t : avg->SelectTrialList(0)) kept.push_back(TriggerSample(t));
  EXPECT_EQ(kept, (std::vector<long long>{40, 99, 100, 5000}));
}

TEST(AverageSegmentation, ResponseDelaysAndOmissions) {
  auto rec = Open(Spots("S1", {1000, 2000, 3000}) + Spots("R", {1412, 2412}));
  ErpMacroType accept = Macro();
  accept.m_CondSpot.m_Mode = 2;
  accept.m_CondSpot.m_Events = {"R"};
  accept.m_CondSpot.m_ToMS = 1000;
  int r = 0;
  auto avg = Segmented(accept, *rec, &r);
  ASSERT_EQ(avg->GetNumTrials(), 2u);
  EXPECT_EQ(avg->GetConditioningPerformance().m_Omissions, 1);
  EXPECT_EQ(avg->GetConditioningPerformance().m_Delays, (std::vector<int>{412, 412}));
  EXPECT_EQ(avg->GetCurrTrialResponseDelayMS(), 412);
  EXPECT_EQ(avg->GetCurrTrialResponseString(true), "412 ms   Omissions = 1");

  // Segmenting again starts the count afresh: one delay a trial.
  EXPECT_EQ(avg->Prepare(nullptr, rec.get()), 0);
  EXPECT_EQ(avg->GetConditioningPerformance().m_Delays.size(), 2u);
  EXPECT_EQ(avg->GetConditioningPerformance().m_Omissions, 1);
  EXPECT_EQ(avg->GetCurrTrialResponseDelayMS(), 412);

  // Without condition names the condition is inactive: every trial, delay -1.
  accept.m_CondSpot.m_Events.clear();
  avg = Segmented(accept, *rec, &r);
  EXPECT_EQ(avg->GetNumTrials(), 3u);
  EXPECT_EQ(avg->GetConditioningPerformance().m_Delays, (std::vector<int>{-1, -1, -1}));
}

TEST(AverageSegmentation, DelaysStayWithTheirTrialsAcrossTriggerNames) {
  // Trials of A come first in the order of acceptance, then those of B; sorted
  // by time they interleave, and each keeps its own delay.
  auto rec = Open(Spots("A", {1000, 3000}) + Spots("B", {2000}) + Spots("R", {1100, 2200, 3300}));
  ErpMacroType m = Macro({"A", "B"});
  m.m_CondSpot.m_Mode = 2;
  m.m_CondSpot.m_Events = {"R"};
  m.m_CondSpot.m_ToMS = 500;
  int r = 0;
  auto avg = Segmented(m, *rec, &r);
  ASSERT_EQ(avg->GetNumTrials(), 3u);
  const long long triggers[] = {1000, 2000, 3000};
  const int delays[] = {100, 200, 300};
  for (size_t k = 0; k < 3; ++k) {
    avg->SetCurrTrial(k);
    EXPECT_EQ(TriggerSample(avg->GetCurrTrial()), triggers[k]);
    EXPECT_EQ(avg->GetCurrTrialResponseDelayMS(), delays[k]) << k;
  }
  EXPECT_EQ(avg->GetAllResponseDelay(), (std::map<int, double>{{0, 100}, {1, 200}, {2, 300}}));
}

TEST(AverageSegmentation, StateAndSegmentationConditions) {
  // The window of the trigger at 1000 is [900, 1201]; a state from 1201 on
  // touches it at its last sample.
  auto rec = Open(Spots("S1", {1000, 2000, 3000}) +
                  std::vector<SyntheticEvent>{{"Art", State, 1201, 100}, {"Block", State, 2800, 700}});
  int r = 0;
  ErpMacroType m = Macro();
  m.m_CondState.m_Mode = 2;
  Segmented(m, *rec, &r);
  EXPECT_EQ(r, -4);  // accept mode without names accepts nothing

  m.m_CondState.m_Mode = 1;
  m.m_CondState.m_Events = {"Art"};
  auto avg = Segmented(m, *rec, &r);
  ASSERT_EQ(avg->GetNumTrials(), 2u);
  EXPECT_EQ(TriggerSample(avg->GetTrial(0)), 2000);

  ErpMacroType seg = Macro();
  seg.m_SegEvents = {"Block"};
  avg = Segmented(seg, *rec, &r);
  ASSERT_EQ(avg->GetNumTrials(), 1u);
  EXPECT_EQ(TriggerSample(avg->GetTrial(0)), 3000);
  seg.m_SegEvents = {"Art"};
  Segmented(seg, *rec, &r);
  EXPECT_EQ(r, -4);
}

// ------------------------------------------------------------------ artifacts

TEST(AverageRun, WholeTrialRejectionByAmplitude) {
  auto rec = Open(Spots("S1", {1000, 2000, 3000}), [](int sensor, long long k) {
    if (sensor != 0) return k == 3050 ? 500.0f : 0.0f;  // E2 is not tested
    return k == 1050 ? 100.0f : k == 2050 ? 100.5f : 0.0f;
  });
  ErpMacroType m = Macro();
  m.m_ArtRejectMode = ErpMacroType::kRejectWholeTrial;
  m.m_ArtChannels = {"E1"};
  m.m_AmplMin = -100;
  m.m_AmplMax = 100;
  AverageTypeBase avg(m, rec.get(), AveragingMode::AllTrials, 0, nullptr);
  ASSERT_EQ(avg.GetNumTrials(), 3u);
  EXPECT_EQ(avg.GetTrial(0)->GetDiscard(), 0);  // exactly the limit passes
  EXPECT_EQ(avg.GetTrial(1)->GetDiscard(), 2);
  EXPECT_EQ(avg.GetTrial(2)->GetDiscard(), 0);
  EXPECT_EQ(avg.GetNumAccepted(0), 2u);
  EXPECT_EQ((*avg.GetBuffer(Sensor(*rec, 0)))[150].Count(), 2u);

  // Its own window, from FromMS up to (not with) ToMS: only the spikes inside
  // it count. +60 to +100 ms misses every spike; +40 to +60 ms, and a window of
  // the spike's sample alone, catch the second trial's; one that ends at the
  // spike misses it.
  struct Window {
    int from, to;
    int discard1;
  };
  for (Window w : {Window{60, 100, 0}, Window{40, 60, 2}, Window{50, 51, 2}, Window{-100, 50, 0}}) {
    m.m_ArtRejectMode = ErpMacroType::kRejectUserInterval;
    m.m_ArtFromMS = w.from;
    m.m_ArtToMS = w.to;
    avg.SetMacro(m);
    EXPECT_EQ(avg.ArtifactReject(rec.get(), nullptr), 0);
    EXPECT_EQ(avg.GetTrial(0)->GetDiscard(), 0) << w.from << ".." << w.to;
    EXPECT_EQ(avg.GetTrial(1)->GetDiscard(), w.discard1) << w.from << ".." << w.to;
    EXPECT_EQ(avg.GetTrial(2)->GetDiscard(), 0) << w.from << ".." << w.to;
  }

  // The partial modes and none leave the artifact bits alone.
  for (int mode : {0, 3, 4}) {
    avg.GetTrial(0)->SetDiscard(2, true);
    m.m_ArtRejectMode = mode;
    avg.SetMacro(m);
    EXPECT_EQ(avg.ArtifactReject(rec.get(), nullptr), 0);
    EXPECT_EQ(avg.GetTrial(0)->GetDiscard(), 2) << mode;
  }
}

// A new average judges each trial for artifacts during its averaging run:
// the trials it rejects and every sum (the sensors, the average reference
// among them, and the channels against the reference) are those of the
// rejection run first and the averaging run after it, bit for bit, whether
// the windows are one load or two (a baseline before the trial, the user's
// own window).
TEST(AverageRun, RejectionDuringTheRunGivesTheSumsOfARejectionBefore) {
  std::vector<unsigned int> triggers;
  for (unsigned int i = 0; i < 12; ++i) triggers.push_back(600 + i * 700);
  auto value = [](int sensor, long long k) {
    if (sensor == 0 && (k == 2050 || k == 4790)) return 150.0f;  // trials 2 and 6
    if (sensor == 1 && k == 6870) return -150.0f;                // trial 9, before its trigger
    if (sensor == 0 && k == 3270) return 150.0f;  // before trial 4, in the baseline from -150 ms only
    return static_cast<float>(std::sin(0.21 * static_cast<double>(k) + sensor) * 20.0 + 0.1 * sensor);
  };
  auto rec = Open(Spots("S1", triggers), value);
  struct Case {
    int mode, artFrom, artTo, baseFrom, baseTo;
    std::vector<unsigned int> rejected;
  };
  for (Case const& c : {Case{ErpMacroType::kRejectWholeTrial, 0, 0, -100, 0, {2, 6, 9}},
                        Case{ErpMacroType::kRejectWholeTrial, 0, 0, -150, -20, {2, 6, 9}},
                        Case{ErpMacroType::kRejectUserInterval, 0, 100, -100, 0, {2}}}) {
    ErpMacroType m = Macro();
    m.m_ArtRejectMode = c.mode;
    m.m_RejAllChannels = true;
    m.m_AmplMin = -100;
    m.m_AmplMax = 100;
    m.m_ArtFromMS = c.artFrom;
    m.m_ArtToMS = c.artTo;
    m.m_BaselineEnable = true;
    m.m_BaselineAllLength = false;
    m.m_BaselineFromMS = c.baseFrom;
    m.m_BaselineToMS = c.baseTo;
    const std::string what =
        "mode " + std::to_string(c.mode) + ", baseline from " + std::to_string(c.baseFrom);
    AverageTypeBase during(m, rec.get(), AveragingMode::AllTrials, 0, nullptr);
    int r = 0;
    auto before = Segmented(m, *rec, &r);
    ASSERT_EQ(r, 0);
    ASSERT_EQ(before->ArtifactReject(rec.get(), nullptr), 0);
    before->PerformAverage(rec.get(), AveragingMode::AllTrials, 0, nullptr);

    ASSERT_EQ(during.GetNumTrials(), triggers.size()) << what;
    std::vector<unsigned int> rejected;
    for (unsigned int i = 0; i < during.GetNumTrials(); ++i) {
      EXPECT_EQ(during.GetTrial(i)->GetDiscard(), before->GetTrial(i)->GetDiscard())
          << what << ", trial " << i;
      if (during.GetTrial(i)->GetDiscard() == tracecore::kDiscardArtifact) rejected.push_back(i);
    }
    EXPECT_EQ(rejected, c.rejected) << what;
    EXPECT_EQ(during.GetLoadFailures(), 0) << what;
    auto sameSums = [&](auto const& a, auto const& b, std::string const& name) {
      ASSERT_EQ(a.size(), b.size()) << what << ", " << name;
      for (size_t k = 0; k < a.size(); ++k) {
        ASSERT_EQ(a[k].Count(), b[k].Count()) << what << ", " << name << " sample " << k;
        ASSERT_EQ(a[k].GetSum(), b[k].GetSum()) << what << ", " << name << " sample " << k;
        ASSERT_EQ(a[k].GetSSX(), b[k].GetSSX()) << what << ", " << name << " sample " << k;
      }
    };
    ASSERT_EQ(during.GetSensorBuffers().size(), before->GetSensorBuffers().size()) << what;
    bool reference = false;
    for (auto const& [sensor, buffer] : during.GetSensorBuffers()) {
      ASSERT_NE(before->GetBuffer(sensor), nullptr) << what << ", " << sensor->GetName();
      reference = reference || sensor->GetName() == "AR";
      sameSums(buffer, *before->GetBuffer(sensor), sensor->GetName());
    }
    EXPECT_TRUE(reference) << what;
    ASSERT_EQ(during.GetChnBuffers().size(), before->GetChnBuffers().size()) << what;
    EXPECT_FALSE(during.GetChnBuffers().empty()) << what;
    for (auto const& [channel, buffer] : during.GetChnBuffers()) {
      ASSERT_NE(before->FindChnBuffer(channel), nullptr) << what << ", " << channel->GetLabel();
      sameSums(buffer, *before->FindChnBuffer(channel), channel->GetLabel());
    }
    EXPECT_EQ((*during.GetBuffer(Sensor(*rec, 0)))[150].Count(), triggers.size() - c.rejected.size()) << what;
  }
}

TEST(AverageRun, ThresholdModeLeavesOutSingleSamples) {
  // Both sensors reach 80 at 50 ms after the first trigger; only E1 is tested.
  auto rec = Open(Spots("S1", {1000, 2000, 3000}), [](int, long long k) { return k == 1050 ? 80.0f : 1.0f; });
  ErpMacroType m = Macro();
  m.m_ArtRejectMode = ErpMacroType::kRejectByThreshold;
  m.m_ArtChannels = {"E1"};
  m.m_AmplMin = -50;
  m.m_AmplMax = 50;
  AverageTypeBase avg(m, rec.get(), AveragingMode::AllTrials, 0, nullptr);
  AvgBuffer const& e1 = *avg.GetBuffer(Sensor(*rec, 0));
  AvgBuffer const& e2 = *avg.GetBuffer(Sensor(*rec, 1));
  EXPECT_EQ(e1[150].Count(), 2u);
  EXPECT_EQ(e1[150].GetMean(), 1.0);
  EXPECT_EQ(e1[149].Count(), 3u);
  EXPECT_EQ(e2[150].Count(), 3u);
  EXPECT_DOUBLE_EQ(e2[150].GetMean(), 82.0 / 3.0);
}

TEST(AverageRun, EventModeLeavesOutSamplesInsideArtifactStates) {
  // A blink over the middle 100 ms of the second trial (window 1900 to 2200).
  auto rec = Open(Spots("S1", {1000, 2000, 3000}) + std::vector<SyntheticEvent>{{"Blink", State, 2000, 100}},
                  [](int, long long) { return 2.0f; });
  ErpMacroType m = Macro();
  m.m_ArtRejectMode = ErpMacroType::kRejectByEvent;
  m.m_ArtEvents = {"Blink"};
  AverageTypeBase avg(m, rec.get(), AveragingMode::AllTrials, 0, nullptr);
  AvgBuffer const& e1 = *avg.GetBuffer(Sensor(*rec, 0));
  EXPECT_EQ(e1[99].Count(), 3u);
  EXPECT_EQ(e1[100].Count(), 2u);  // the blink's ends belong to it
  EXPECT_EQ(e1[200].Count(), 2u);
  EXPECT_EQ(e1[201].Count(), 3u);
  EXPECT_EQ(e1[300].Count(), 3u);
}

TEST(AverageRun, BaselineIsTheMeanOfTheWindowWithBothEnds) {
  // A ramp: each sample's value is its position.
  auto rec = Open(Spots("S1", {1000, 2000, 5000}), [](int, long long k) { return static_cast<float>(k); });
  ErpMacroType m = Macro();
  m.m_BaselineEnable = true;
  m.m_BaselineAllLength = false;
  m.m_BaselineFromMS = -100;
  m.m_BaselineToMS = 0;
  AverageTypeBase avg(m, rec.get(), AveragingMode::AllTrials, 0, nullptr);
  AvgBuffer const& e1 = *avg.GetBuffer(Sensor(*rec, 0));
  ASSERT_EQ(e1.size(), 301u);
  // The window holds both its ends: the 101 samples from T - 100 to the
  // trigger itself, mean T - 50; the trial starts at T - 100.
  for (size_t k : {0u, 1u, 150u, 300u}) {
    EXPECT_EQ(e1[k].GetMean(), static_cast<double>(k) - 50.0) << k;
    EXPECT_EQ(e1[k].GetVar(), 0.0) << k;
  }
  // Over the trial itself (its 301 samples, T - 100 to T + 200): mean T + 50.
  m.m_BaselineAllLength = true;
  avg.SetMacro(m);
  avg.PerformAverage(rec.get(), AveragingMode::AllTrials, 0, nullptr);
  EXPECT_EQ(e1[0].GetMean(), -150.0);
}

// A processor that spoils the first samples of every block, as a recursive
// filter's start does.
class WarmUp : public ProcBase {
 public:
  WarmUp() : ProcBase("WarmUp", "Test", "", 1, 0, true) {}
  unsigned long long GetInvalidPreSamples() const override { return 10; }
  int Execute(TraceInfoType* trace) override {
    std::list<SensorType const*> sensors;
    trace->GetSensorsList(sensors, Sensor::Physical);
    for (SensorType const* s : sensors) {
      auto& x = const_cast<SensorType*>(s)->Signal();
      for (size_t k = 0; k < 10 && k < x.size(); ++k) x[k] = 1e6f;
    }
    return 0;
  }
};

TEST(AverageRun, ProcessorMarginsDoNotShiftTheSamples) {
  auto value = [](int sensor, long long k) {
    if (k == 1900) return 300.0f;  // the first sample of the second trial's window
    return static_cast<float>((k * 7 + sensor * 3) % 23);
  };
  const auto events = Spots("S1", {1000, 2000, 3000, 4000});
  ErpMacroType m = Macro();
  m.m_ArtRejectMode = ErpMacroType::kRejectWholeTrial;
  m.m_RejAllChannels = true;
  m.m_BaselineEnable = true;
  m.m_BaselineAllLength = false;
  m.m_BaselineFromMS = -50;

  auto plain = Open(events, value);
  AverageTypeBase reference(m, plain.get(), AveragingMode::AllTrials, 0, nullptr);
  auto filtered = Open(events, value);
  filtered->GetTIT()->GetProcessors().AppendProcessor(new WarmUp);
  AverageTypeBase avg(m, filtered.get(), AveragingMode::AllTrials, 0, nullptr);

  EXPECT_EQ(avg.GetTrial(1)->GetDiscard(), 2);  // the spike is found
  EXPECT_EQ(avg.GetNumAccepted(0), 3u);
  for (int s = 0; s < 2; ++s) {
    AvgBuffer const& a = *avg.GetBuffer(filtered->Sensor(s));
    AvgBuffer const& b = *reference.GetBuffer(plain->Sensor(s));
    ASSERT_EQ(a.size(), b.size());
    for (size_t k = 0; k < a.size(); ++k) {
      ASSERT_EQ(a[k].Count(), b[k].Count()) << k;
      ASSERT_EQ(a[k].GetSum(), b[k].GetSum()) << k;
      ASSERT_EQ(a[k].GetSSX(), b[k].GetSSX()) << k;
    }
  }
  filtered->GetTIT()->ProcessingClose();
}

TEST(AverageRun, TrialsThatCannotBeLoadedAreLeftOut) {
  // The trigger at the very end of the recording has no window in it: no
  // trial. One added there by hand leaves no sample to load.
  auto rec = Open(Spots("S1", {2000, 10000}), [](int, long long k) { return k < 5000 ? 3.0f : 90.0f; });
  ErpMacroType m = Macro();
  m.m_PreMS = 0;
  m.m_ArtRejectMode = ErpMacroType::kRejectWholeTrial;
  m.m_ArtChannels = {"E1"};
  AverageTypeBase avg(m, rec.get(), AveragingMode::AllTrials, 0, nullptr);
  ASSERT_EQ(avg.GetNumTrials(), 1u);
  EXPECT_EQ(avg.GetLoadFailures(), 0);
  XTime64 end(10000, 1000);
  avg.AddTrial(&end, nullptr);
  EXPECT_EQ(avg.PerformAverage(rec.get(), AveragingMode::AllTrials, 0, nullptr), 2);
  EXPECT_EQ(avg.GetLoadFailures(), 1);
  AvgBuffer const& e1 = *avg.GetBuffer(Sensor(*rec, 0));
  EXPECT_EQ(e1[10].Count(), 1u);
  EXPECT_EQ(e1[10].GetMean(), 3.0);
}

TEST(AverageRun, RandomSubsetsAndManualRejection) {
  std::vector<unsigned int> triggers;
  for (unsigned int i = 0; i < 50; ++i) triggers.push_back(500 + i * 400);
  auto rec = Open(Spots("S1", triggers), {}, 21);
  ErpMacroType m = Macro();
  m.m_MovingRange.m_Trials = 20;
  AverageTypeBase avg(m, rec.get(), AveragingMode::RandomSubset, 0, nullptr);
  ASSERT_EQ(avg.GetNumTrials(), 50u);
  EXPECT_EQ(avg.GetAvgMode(), AveragingMode::RandomSubset);
  EXPECT_EQ(avg.GetNumAccepted(0), 20u);
  EXPECT_EQ((*avg.GetBuffer(Sensor(*rec, 0)))[0].Count(), 20u);
  std::vector<int> first;
  for (auto const& t : avg.GetTrialList()) first.push_back(t->GetDiscard());
  avg.PerformAverage(rec.get(), AveragingMode::RandomSubset, 0, nullptr);
  std::vector<int> second;
  for (auto const& t : avg.GetTrialList()) second.push_back(t->GetDiscard());
  EXPECT_NE(first, second);
  EXPECT_EQ(avg.GetPerformedCount(), 2u);

  m.m_MovingRange.m_Trials = 100;
  avg.SetMacro(m);
  avg.PerformAverage(rec.get(), AveragingMode::RandomSubset, 0, nullptr);
  EXPECT_EQ(avg.GetNumAccepted(0), 50u);

  // A trial rejected by hand is gone through but adds nothing.
  avg.GetTrial(3)->SetDiscard(4, true);
  EXPECT_EQ(avg.PerformAverage(rec.get(), AveragingMode::AllTrials, 0, nullptr), 50);
  EXPECT_EQ((*avg.GetBuffer(Sensor(*rec, 0)))[0].Count(), 49u);
}

class CancelAt : public GenericProgress {
 public:
  explicit CancelAt(unsigned long at) : GenericProgress(nullptr, nullptr, ""), m_at(at) {}
  void SetCaption(char const* caption) override { captions.push_back(caption); }
  void UpdateProgress(unsigned long done, unsigned long) override { m_done = done; }
  bool HasUserCancelled() override { return m_done == m_at; }
  std::vector<std::string> captions;

 private:
  unsigned long m_at;
  unsigned long m_done = 0;
};

TEST(AverageRun, CancelStopsBeforeTheTrial) {
  std::vector<unsigned int> triggers;
  for (unsigned int i = 0; i < 10; ++i) triggers.push_back(500 + i * 400);
  auto rec = Open(Spots("S1", triggers), [](int, long long) { return 1.0f; });
  AverageTypeBase avg(Macro(), rec.get(), AveragingMode::AllTrials, 0, nullptr);
  ASSERT_EQ(avg.GetPerformedCount(), 1u);
  CancelAt first(0), seventh(6);
  EXPECT_EQ(avg.PerformAverage(rec.get(), AveragingMode::AllTrials, 0, &first), -10000);
  EXPECT_EQ(avg.PerformAverage(rec.get(), AveragingMode::AllTrials, 0, &seventh), -10006);
  EXPECT_EQ(seventh.captions, (std::vector<std::string>{"Averaging..."}));
  EXPECT_EQ((*avg.GetBuffer(Sensor(*rec, 0)))[0].Count(), 6u);
  EXPECT_EQ(avg.GetPerformedCount(), 1u);
  for (auto const& [channel, buffer] : avg.GetChnBuffers()) EXPECT_EQ(buffer[0].Count(), 0u);

  ErpMacroType m = Macro();
  m.m_ArtRejectMode = 1;
  avg.SetMacro(m);
  EXPECT_EQ(avg.ArtifactReject(rec.get(), &seventh), -10006);
}

TEST(AverageRun, SumsTakeEveryTrialInTurnBitForBit) {
  // More trials than the run adds at once, the last one ending at the
  // recording's last sample: every sensor's and channel's sums are the
  // trials' values added one after the other in trial order, in doubles.
  std::vector<unsigned int> triggers;
  for (unsigned int i = 0; i < 19; ++i) triggers.push_back(500 + i * 500);
  triggers.back() = 9799;  // its window's last sample is the recording's
  auto value = [](int sensor, long long k) {
    return static_cast<float>(std::sin(0.37 * static_cast<double>(k) + sensor) * 10.0 + 1.0 / 3.0);
  };
  auto rec = Open(Spots("S1", triggers), value);
  MontageType bipolar("bipolar");
  ChnType chnE1E2(rec->Sensor(0), rec->Sensor(1));
  bipolar.AppendChannel(chnE1E2);
  rec->GetMontageList().AppendUserMontage(bipolar);
  ASSERT_EQ(rec->ChangeMntg(0, false, nullptr), 0);
  AverageTypeBase avg(Macro(), rec.get(), AveragingMode::AllTrials, 0, nullptr);
  ASSERT_EQ(avg.GetNumTrials(), triggers.size());
  AvgBuffer const& e1 = *avg.GetBuffer(Sensor(*rec, 0));
  AvgBuffer const& e2 = *avg.GetBuffer(Sensor(*rec, 1));
  AvgBuffer const& chn = avg.GetChnBuffers().begin()->second;
  for (size_t k = 0; k < e1.size(); ++k) {
    double s1 = 0, q1 = 0, s2 = 0, q2 = 0, sc = 0, qc = 0;
    unsigned long long n = 0;
    for (unsigned int t : triggers) {
      const long long at = static_cast<long long>(t) - 100 + static_cast<long long>(k);
      if (at >= 10000) continue;
      const double a = value(0, at), b = value(1, at);
      s1 += a;
      q1 += a * a;
      s2 += b;
      q2 += b * b;
      sc += a - b;
      qc += (a - b) * (a - b);
      ++n;
    }
    ASSERT_EQ(e1[k].Count(), n) << "sample " << k;
    ASSERT_EQ(e1[k].GetSum(), s1) << "sample " << k;
    ASSERT_EQ(e1[k].GetSSX(), q1) << "sample " << k;
    ASSERT_EQ(e2[k].GetSum(), s2) << "sample " << k;
    ASSERT_EQ(e2[k].GetSSX(), q2) << "sample " << k;
    ASSERT_EQ(chn[k].Count(), n) << "sample " << k;
    ASSERT_EQ(chn[k].GetSum(), sc) << "sample " << k;
    ASSERT_EQ(chn[k].GetSSX(), qc) << "sample " << k;
  }
  EXPECT_EQ(e1[300].Count(), triggers.size());
}

TEST(AverageRun, ChannelStatisticsComeFromTheTrials) {
  // E1 and E2 share a large trial-to-trial swing; their difference varies little.
  auto rec = Open(Spots("S1", {1000, 2000, 3000, 4000, 5000}), [](int sensor, long long k) {
    const float common = static_cast<float>((k / 1000) * 40);
    return sensor == 0 ? common + static_cast<float>(k / 1000) : common;
  });
  MontageType bipolar("bipolar");
  ChnType chn(rec->Sensor(0), rec->Sensor(1));
  bipolar.AppendChannel(chn);
  rec->GetMontageList().AppendUserMontage(bipolar);
  ASSERT_EQ(rec->ChangeMntg(0, false, nullptr), 0);
  AverageTypeBase avg(Macro(), rec.get(), AveragingMode::AllTrials, 0, nullptr);
  ASSERT_EQ(avg.GetChnBuffers().size(), 1u);
  AvgBuffer const& c = avg.GetChnBuffers().begin()->second;
  // Differences 1, 2, 3, 4, 5 (E1 - E2 at samples of seconds 1 to 5).
  EXPECT_EQ(c[150].Count(), 5u);
  EXPECT_DOUBLE_EQ(c[150].GetMean(), 3.0);
  EXPECT_DOUBLE_EQ(c[150].GetVar(), 2.5);
  // A montage mounted later (no trials of its own) gets the conservative value.
  MontageType again("again");
  again.AppendChannel(chn);
  ChnType reversed(rec->Sensor(1), rec->Sensor(0));
  again.AppendChannel(reversed);
  avg.Mount(again);
  AvgBuffer const* kept = avg.GetBuffer(avg.GetMontage().GetChn(0));
  AvgBuffer const* derived = avg.GetBuffer(avg.GetMontage().GetChn(1));
  EXPECT_DOUBLE_EQ((*kept)[150].GetVar(), 2.5);
  EXPECT_DOUBLE_EQ((*derived)[150].GetMean(), -3.0);
  AvgBuffer const& e1 = *avg.GetBuffer(rec->Sensor(0));
  AvgBuffer const& e2 = *avg.GetBuffer(rec->Sensor(1));
  EXPECT_DOUBLE_EQ((*derived)[150].GetVar(), e1[150].GetVar() + e2[150].GetVar());
}

}  // namespace

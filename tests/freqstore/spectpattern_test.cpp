/*
 * Checks spectral patterns, whose conditions compare a statistic of a channel's dominant
 * frequencies, one per step, with a threshold. Steps makes a recording with a known frequency in
 * each second and returns the computed result that PatternCondition::Check reads. The remaining
 * tests cover results without steps and the saving, loading, copying and deleting of pattern
 * lists, including which pointers are cleared on the way.
 */
#include <gtest/gtest.h>

#include "freqstore_fixture.h"
#include "syscore/filepath.h"

namespace {

// Ten one-second steps of channel E1 - E2 (E2 silent); step k holds a sine of freq(k).
std::unique_ptr<SpectMacroResult> Steps(qextest::SyntheticRecording*& rec, double (*freq)(int)) {
  std::vector<std::vector<float>> data(2, std::vector<float>(64 * 10, 0.0f));
  // The integer division k / 64 picks the step, k / 64.0 is the time in seconds: sample 200
  // belongs to step 3 at 3.125 s.
  for (int k = 0; k < 640; ++k) data[0][k] = static_cast<float>(std::sin(2 * M_PI * freq(k / 64) * k / 64.0));
  auto spec = fstest::SpecOf(data, 64);
  // One event for each second, so selection by state events yields ten intervals of exactly one
  // window each.
  for (unsigned int s = 0; s < 10; ++s) spec.events.push_back({"A", Event::Class::State, s * 64, 64});
  // The recording goes back to the caller through rec, and the caller has to delete it.
  rec = new qextest::SyntheticRecording(spec);
  EXPECT_EQ(rec->Open(), 0);
  fstest::UseBipolar(*rec, 0, 1);
  SpectraMacro m = fstest::Macro(1.0, 0, SpectraMacro::ByStateEvents);
  m.SetAcceptStateList({"A"});
  return std::make_unique<SpectMacroResult>(m, rec, nullptr);
}

TEST(SpectralPattern, ConditionsOnDominantFrequencies) {
  qextest::SyntheticRecording* rec = nullptr;
  auto six = Steps(rec, [](int) { return 6.0; });
  std::unique_ptr<qextest::SyntheticRecording> keep(rec);
  ChnType const* chn = &*six->GetMontage().BeginChn();
  ASSERT_EQ(six->GetSpeCartoonChnLen(), 10u);
  PatternCondition c;  // 4-8 Hz, mean dominant frequency > 5
  EXPECT_TRUE(c.Check(six.get(), chn));
  std::string text;
  c.GetLongInfo(text);
  // The long text shows the band edges with two decimals, the short one with one; the threshold
  // has two in both.
  EXPECT_EQ(text, "Dominant Freq.  (4.00; 8.00) > 5.00");
  c.GetShortInfo(text);
  EXPECT_EQ(text, "DF(4.0; 8.0) > 5.00");

  auto mixed = Steps(rec, [](int k) { return k < 3 ? 10.0 : 20.0; });
  // This frees the first recording. The channel is then fetched again, because it must come from
  // the montage of the result being checked.
  keep.reset(rec);
  chn = &*mixed->GetMontage().BeginChn();
  // With three steps at 10 Hz and seven at 20 Hz the minimum is 10, the maximum 20, the range 10
  // and the mean (30 + 140) / 10 = 17. The thresholds equal these values exactly, so modes 2 and 3
  // must hold on equality, while mode 4 must not.
  struct Case {
    int measure, mode;
    double lo, hi, value;
    bool holds;
  } cases[] = {
      {3, 3, 8, 12, 30, true},    // 3 of 10 steps peak within [8, 12]
      {3, 4, 8, 12, 30, false},
      {1, 2, 8, 24, 10, true},    // smallest dominant frequency in 8-24 Hz
      {2, 2, 8, 24, 20, true},
      {4, 2, 8, 24, 10, true},    // range
      {0, 2, 8, 24, 17, true},    // mean of 3 x 10 and 7 x 20
      {5, 2, 8, 24, 17, false},   // no such measure
      {0, 5, 8, 24, 17, false},   // no such mode
  };
  for (auto const& k : cases) {
    PatternCondition p;
    p.Measure = k.measure;
    p.Mode = k.mode;
    p.BandLo = k.lo;
    p.BandHi = k.hi;
    p.Value = k.value;
    EXPECT_EQ(p.Check(mixed.get(), chn), k.holds) << k.measure << " " << k.mode;
  }
}

TEST(SpectralPattern, ResultWithoutSteps) {
  SpectMacroResult empty{fstest::Macro(1.0, 0)};
  PatternCondition c;
  c.Measure = 1;
  c.Mode = 4;  // the largest double > 5
  EXPECT_TRUE(c.Check(&empty, nullptr));
  c.Measure = 2;
  c.Mode = 0;  // the most negative double < 5
  EXPECT_TRUE(c.Check(&empty, nullptr));
  // The mean and the percentage have no steps to be taken over, so none of the five modes may
  // hold, not even "less than".
  for (int m : {0, 3}) {
    c.Measure = m;
    for (int mode = 0; mode < 5; ++mode) {
      c.Mode = mode;
      EXPECT_FALSE(c.Check(&empty, nullptr)) << m;
    }
  }
}

TEST(SpectralPattern, FileRoundTripAndChecks) {
  QexAppFolder made("MACRO");  // makes the QexStudio folder
  PatternList list;
  Pattern* p = list.Create("Theta");
  p->CreateCondition()->Value = 6.5;
  PatternCondition* gone = p->CreateCondition();
  // DeleteCondition takes the address of the pointer and sets it to null, so the caller is not
  // left with a pointer to a deleted condition.
  p->DeleteCondition(&gone);
  EXPECT_EQ(gone, nullptr);
  ASSERT_EQ(list.Save(), 0);
  PatternList loaded;
  loaded.Load();
  // Load adds to the list and does not replace it: the single saved pattern is there twice after
  // two calls.
  loaded.Load();
  ASSERT_EQ(loaded.size(), 2u);
  EXPECT_EQ(loaded.front()->Name, "Theta");
  ASSERT_EQ(loaded.front()->Conditions.size(), 1u);
  EXPECT_DOUBLE_EQ(loaded.front()->Conditions.front()->Value, 6.5);
  PatternList copy(loaded);
  // The move hands over both patterns and leaves the source empty.
  PatternList moved(std::move(copy));
  EXPECT_TRUE(copy.empty());
  EXPECT_EQ(moved.size(), 2u);
  Pattern* first = moved.front();
  moved.Delete(&first);
  EXPECT_EQ(moved.size(), 1u);
  std::map<PatternCondition*, bool> out;
  SpectMacroResult empty{fstest::Macro(1.0, 0)};
  // The default condition tests the mean, which cannot hold without steps. It still gets its entry
  // in the map, so a caller finds conditions that failed as well.
  EXPECT_EQ(moved.front()->Check(out, &empty, nullptr), 0);
  EXPECT_EQ(out.size(), 1u);
}

TEST(SpectralPattern, FailedSaveIsReported) {
  PatternList list;
  list.Create("A");
  // No QexStudio folder in the fresh data folder: the write fails and says so.
  EXPECT_EQ(list.Save(), -1);
}

}  // namespace

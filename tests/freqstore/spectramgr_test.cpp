/*
 * Checks SpectraMgr, which holds several results and compares a main one with a secondary one by
 * ratios and t-tests, and fits regressions over their contrast values. TwoConditions supplies a
 * recording with two sets of events and adds a computed result for either of them to a manager.
 * The manager owns the results it creates until Remove hands one over. Expected statistics come
 * from the reference file or follow from comparing equal data.
 */
#include <gtest/gtest.h>

#include "freqstore_fixture.h"

namespace {

// The numpy-made recording with state events "A" at 0, 2, 4, 6 s and "B" at
// 8, 10, 12, 14 s, each one second (one window of D = 128).
struct TwoConditions {
  TwoConditions() : rec(Spec()) {
    EXPECT_EQ(rec.Open(), 0);
    fstest::UseBipolar(rec, 0, 1);
  }
  // Static because it is called while the recording member is still being constructed.
  static qextest::SyntheticSpec Spec() {
    auto spec = fstest::SpecOf(fstest::ReadInput(), 128);
    // Times are in seconds and 128 samples make one: the event at 2 s starts at sample 256. Every
    // event is as long as one window, so each condition has four observations.
    for (unsigned int t : {0u, 2u, 4u, 6u}) spec.events.push_back({"A", Event::Class::State, t * 128, 128});
    for (unsigned int t : {8u, 10u, 12u, 14u}) spec.events.push_back({"B", Event::Class::State, t * 128, 128});
    return spec;
  }
  // The contrast is the x value that all windows of this result get in the regression. The
  // returned pointer still belongs to the manager.
  SpectMacroResult* Add(SpectraMgr& mgr, char const* name, int contrast) {
    SpectraMacro m = fstest::Macro(1.0, 0, SpectraMacro::ByStateEvents);
    m.SetAcceptStateList({name});
    m.SetContrastValue(contrast);
    SpectMacroResult* r = mgr.CreateNewSpectra(&m);
    r->ComputeFFT(&rec, nullptr);
    return r;
  }
  qextest::SyntheticRecording rec;
};

// The reference values are powers, so the shared entity is switched for the test and set back
// afterwards.
class SpectraMgrTest : public testing::Test {
 protected:
  void SetUp() override { SPECT::GetGlobals()->SetMeasEntity(SPECT::Entity::Power); }
  void TearDown() override { SPECT::GetGlobals()->SetMeasEntity(SPECT::Entity::Amplitude); }
  WinPlatform platform;
};

TEST_F(SpectraMgrTest, TTestAndRegressionEqualScipy) {
  fstest::Reference ref = fstest::ReadReference();
  ASSERT_FALSE(ref.empty());
  TwoConditions data;
  SpectraMgr mgr(&platform, SpectraMgr::TTestPerInterval, nullptr);
  SpectMacroResult* a = data.Add(mgr, "A", 0);
  SpectMacroResult* b = data.Add(mgr, "B", 1);
  EXPECT_EQ(a->GetSpeCartoonSensLen(), 4u);
  mgr.SetMain(a);
  mgr.SetSecondary(b);
  mgr.EnableStatistics(true);
  // The comparison below is relative to the reference p, but values under 0.01 all get the same
  // tolerance of 1e-4 * 1e-2 = 1e-6.
  auto const* p = mgr.GetP(data.rec.Sensor(0));
  ASSERT_NE(p, nullptr);
  // The means and variances are taken in single precision.
  for (int k = 1; k < 64; ++k) EXPECT_NEAR((*p)[k], ref["p"].at(k), 1e-4 * std::max(ref["p"].at(k), 1e-2)) << k;
  ASSERT_NE(mgr.GetP(&*a->GetMontage().BeginChn()), nullptr);

  std::list<BCIReg> fits;
  ASSERT_EQ(mgr.ComputeBCIRegression({a, b}, fits, {data.rec.Sensor(0)}, 0, 64), 0);
  // Bins 1 to 63 are fitted; bin 0 is left out. Each fit has 8 observations, four at contrast 0
  // and four at contrast 1.
  ASSERT_EQ(fits.size(), 63u);
  for (BCIReg const& f : fits) {
    // Bins are 1 Hz apart, so the frequency is also the key into the reference.
    int k = static_cast<int>(f.frequency);
    EXPECT_EQ(f.observations, 8u);
    EXPECT_PRED3(fstest::Near, f.slope, ref["slope"].at(k), std::fabs(ref["slope"].at(k)) + 1e-3) << k;
    EXPECT_PRED3(fstest::Near, f.intercept, ref["intercept"].at(k), 1.0) << k;
    EXPECT_PRED3(fstest::Near, f.r, ref["r"].at(k), 1.0) << k;
    EXPECT_EQ(f.results.size(), 3u);
  }
  // Both entries have contrast 0. Without any spread in x there is no slope to fit, which gives
  // -20; an empty list gives -10.
  EXPECT_EQ(mgr.ComputeBCIRegression({a, a}, fits, {data.rec.Sensor(0)}, 0, 64), -20);
  EXPECT_EQ(mgr.ComputeBCIRegression({}, fits, {data.rec.Sensor(0)}, 0, 64), -10);
}

TEST_F(SpectraMgrTest, IdenticalResultsAndSingleWindows) {
  TwoConditions data;
  SpectraMgr mgr(&platform, SpectraMgr::TTest, nullptr);
  SpectMacroResult* a = data.Add(mgr, "A", 0);
  SpectMacroResult* a2 = data.Add(mgr, "A", 0);
  mgr.EnableStatistics(true);
  // Statistics were enabled before there was a secondary result, so setting one must bring the p
  // values up to date. The main result needs no call: the one created last takes that place.
  mgr.SetSecondary(a);
  ASSERT_EQ(mgr.GetMain(), a2);
  auto const* p = mgr.GetP(data.rec.Sensor(1));
  ASSERT_NE(p, nullptr);
  for (size_t k = 1; k < p->size(); ++k) EXPECT_FLOAT_EQ((*p)[k], 1.0f) << k;
  mgr.EnableRatio(true);
  ASSERT_NE(mgr.GetRatio(data.rec.Sensor(1)), nullptr);
  EXPECT_FLOAT_EQ((*mgr.GetRatio(data.rec.Sensor(1)))[10], 1.0f);
  // A result cannot be compared with itself. Choosing the main one as secondary clears the
  // secondary, and the p values go with it.
  mgr.SetSecondary(mgr.GetMain());
  EXPECT_EQ(mgr.GetSecondary(), nullptr);
  EXPECT_EQ(mgr.GetP(data.rec.Sensor(1)), nullptr);

  // One window on each side: p is 1 for sensors and channels alike, never NaN.
  SpectraMacro one = fstest::Macro(1.0, 0, SpectraMacro::ByStateEvents);
  one.SetAcceptStateList({"A"});
  // Limits the selection to a single epoch. With one window on each side the t-test has 1 + 1 - 2
  // = 0 degrees of freedom, and p has to be set to 1 instead of being computed.
  one.SetEpochsSelMode(SpectraMacro::FirstEpochs);
  SpectMacroResult* s1 = mgr.CreateNewSpectra(&one);
  s1->ComputeFFT(&data.rec, nullptr);
  SpectMacroResult* s2 = mgr.CreateNewSpectra(&one);
  s2->ComputeFFT(&data.rec, nullptr);
  mgr.SetSecondary(s1);
  EXPECT_EQ(s1->GetFFTCount(), 1u);
  for (float v : *mgr.GetP(data.rec.Sensor(0))) EXPECT_EQ(v, 1.0f);
  for (float v : *mgr.GetP(&*s2->GetMontage().BeginChn())) EXPECT_EQ(v, 1.0f);
}

TEST_F(SpectraMgrTest, RemoveAndDifferentResolutions) {
  TwoConditions data;
  SpectraMgr mgr(&platform, SpectraMgr::TTest, nullptr);
  SpectMacroResult* a = data.Add(mgr, "A", 0);
  EXPECT_FALSE(mgr.Remove(a));  // the only result stays the manager's
  EXPECT_EQ(mgr.Size(), 1u);
  // Half-second windows give bins of 2 Hz against 1 Hz for the other result. The bins do not
  // correspond, so ratio and statistics refuse to be enabled and stay off.
  SpectraMacro half = fstest::Macro(0.5, 0);
  SpectMacroResult* h = mgr.CreateNewSpectra(&half);
  h->ComputeFFT(&data.rec, nullptr);
  mgr.SetSecondary(a);
  mgr.EnableRatio(true);
  EXPECT_FALSE(mgr.IsRatioEnabled());
  EXPECT_EQ(mgr.GetRatio(data.rec.Sensor(0)), nullptr);
  mgr.EnableStatistics(true);
  EXPECT_FALSE(mgr.IsStatisticsEnabled());
  // With the main result gone the remaining one takes its place. It was the secondary until then
  // and cannot be both, so there is no secondary any more.
  ASSERT_TRUE(mgr.Remove(h));
  EXPECT_EQ(mgr.GetMain(), a);
  EXPECT_EQ(mgr.GetSecondary(), nullptr);
  delete h;  // the caller owns it now
  EXPECT_FALSE(mgr.Remove(h));
  mgr.SetMeasEntity(SPECT::Entity::CoherMod);
  EXPECT_EQ(mgr.GetCurrMeasEntityStr(), "Coher. Mod.");
  EXPECT_EQ(mgr.GetBandMeasUnit(static_cast<SPECT::Meas::Type>(8)), "");
  EXPECT_TRUE(mgr.CanDoDFT());
}

TEST(LinReg, FitsALine) {
  double c0, c1, r, rss;
  // The y values come first, then x. The points lie on y = 1 + 2x, so c0 is the intercept, c1 the
  // slope and r is 1.
  ASSERT_TRUE(freqstore::LinReg({1, 3, 5, 7}, {0, 1, 2, 3}, c0, c1, r, rss));
  EXPECT_NEAR(c0, 1.0, 1e-12);
  EXPECT_NEAR(c1, 2.0, 1e-12);
  EXPECT_NEAR(r, 1.0, 1e-12);
  // Equal x values and a single point do not determine a slope; both are reported as false.
  EXPECT_FALSE(freqstore::LinReg({1, 2}, {3, 3}, c0, c1, r, rss));
  EXPECT_FALSE(freqstore::LinReg({1}, {3}, c0, c1, r, rss));
}

}  // namespace

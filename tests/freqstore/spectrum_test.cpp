/*
 * Checks the spectrum classes with hand-made Fourier values whose results can be worked out on
 * paper. Each test sizes a spectrum, feeds it one or more windows through ProcessFFTData, calls
 * Normalize and only then reads bins or band measures. The reading depends on the measured entity
 * held in the SPECT globals, so tests that need power or coherence modulus set it through the
 * scoped Entity helper, which puts the old value back at the end.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "freqstore/spectrum.h"

namespace {

using Complexes = std::valarray<std::complex<double>>;

// Sets the globals' entity for a scope.
struct Entity {
  // The old entity is read in the initializer list, before the body overwrites it. The destructor
  // restores it even when an ASSERT leaves the test early, so one test cannot change what the next
  // one measures.
  explicit Entity(SPECT::Entity::Type t) : old(SPECT::GetGlobals()->GetMeasEntity()) {
    SPECT::GetGlobals()->SetMeasEntity(t);
  }
  ~Entity() { SPECT::GetGlobals()->SetMeasEntity(old); }
  SPECT::Entity::Type old;
};

Complexes Phasors(size_t n, double phase, double mag = 1.0) {
  Complexes c(n);
  for (auto& v : c) v = std::polar(mag, phase);
  return c;
}

TEST(SpectrumChn, CoherenceOfPhaseLockedAndOpposedWindows) {
  SpectrumChn locked, opposed;
  locked.ReSize(4);
  opposed.ReSize(4);
  Complexes ref = Phasors(4, 0.0, 2.0);
  // Both windows keep the reference 0.5 rad ahead, so the phase differences agree although the
  // phases themselves move. The temporary behind the pointer lives only until the end of this
  // statement.
  for (double phase : {0.3, 1.2}) locked.ProcessFFTData(Phasors(4, phase), &Complexes(Phasors(4, phase + 0.5))[0]);
  opposed.ProcessFFTData(Phasors(4, 0.0), &ref[0]);
  Complexes flipped = Phasors(4, M_PI, 2.0);
  opposed.ProcessFFTData(Phasors(4, 0.0), &flipped[0]);
  locked.Normalize();
  opposed.Normalize();
  Entity e(SPECT::Entity::CoherMod);
  for (int i = 1; i < 4; ++i) {
    EXPECT_NEAR(locked.GetValue(i), 1.0, 1e-12);
    EXPECT_NEAR(locked.Value(i).GetCohP(), 0.5, 1e-12);
    EXPECT_NEAR(opposed.GetValue(i), 0.0, 1e-12);
  }
  EXPECT_EQ(locked.Value(0).GetCohP(), 0.0);  // bin 0 is never accumulated
  EXPECT_EQ(locked.GetCount(), 2u);
}

TEST(SpectrumChn, OneWindowKeepsItsPhasorAndShortArraysCountNothing) {
  SpectrumChn c;
  c.ReSize(3);
  Complexes ref = Phasors(3, 0.25);
  c.ProcessFFTData(Phasors(3, 0.0), &ref[0]);
  c.Normalize();
  EXPECT_NEAR(c.Value(1).m_re, std::cos(0.25), 1e-12);
  EXPECT_NEAR(c.Value(1).m_im, std::sin(0.25), 1e-12);
  c.ProcessFFTData(Phasors(2, 0.0), nullptr);
  EXPECT_EQ(c.GetCount(), 1u);
  // Active minus reference gives the power.
  EXPECT_NEAR(c.Value(1).m_power.GetMean(), std::norm(std::polar(1.0, 0.0) - std::polar(1.0, 0.25)), 1e-12);
}

// A flat spectrum of value 1 in every bin (power and amplitude).
SpectrumSens Flat(size_t n, std::vector<std::pair<size_t, double>> peaks = {}) {
  SpectrumSens s;
  s.ReSize(n);
  Complexes x(std::complex<double>(1.0, 0.0), n);
  // Power is the square of the amplitude passed in, so a peak of 4 is stored as 2.
  for (auto [i, v] : peaks) x[i] = std::sqrt(v);
  s.ProcessFFTData(x);
  s.Normalize();
  return s;
}

TEST(SpectrumSingle, BandMeasures) {
  Entity e(SPECT::Entity::Power);
  SpectrumSens s = Flat(32, {{9, 4.0}});
  s.ComputeTotalPower(1.0, 0.0, 32.0);
  // Bin 0 is left out: 31 bins of 1 plus the extra 3 at bin 9 give 34, doubled to 68. The relative
  // measures below double the band too, hence 200 instead of 100.
  EXPECT_DOUBLE_EQ(s.GetTotalPower(), (31 + 3) * 2.0);
  ASSERT_TRUE(s.ComputeMeasure(0, 1.0, 8.0, 12.0));  // bins 8 to 11
  EXPECT_DOUBLE_EQ(s.GetMeasure(0, SPECT::Meas::Power), 7.0);
  EXPECT_DOUBLE_EQ(s.GetMeasure(0, SPECT::Meas::PeakFreq), 9.0);
  EXPECT_DOUBLE_EQ(s.GetMeasure(0, SPECT::Meas::RelPower), 200.0 * 7 / 68);
  EXPECT_DOUBLE_EQ(s.GetMeasure(0, SPECT::Meas::PeakRelPow), 200.0 * 4 / 68);
  EXPECT_DOUBLE_EQ(s.GetMeasure(0, SPECT::Meas::MeanFreq), (8 + 36 + 10 + 11) / 7.0);
  // Running sums 1, 5, 6, 7 against half 3.5: bin 9 is the first to reach it.
  EXPECT_DOUBLE_EQ(s.GetMeasure(0, SPECT::Meas::MedianFreq), 9.0);
  EXPECT_DOUBLE_EQ(s.GetMeasure(0, SPECT::Meas::LogRelPow), std::log(200.0 * 7 / 68));
  // r = 0 leaves the row as it was.
  EXPECT_FALSE(s.ComputeMeasure(0, 0.0, 8.0, 12.0));
  EXPECT_DOUBLE_EQ(s.GetMeasure(0, SPECT::Meas::Power), 7.0);
  // Without total power the relative measures are 0.
  s.ResetMeas();
  ASSERT_TRUE(s.ComputeMeasure(1, 1.0, 8.0, 12.0));
  EXPECT_EQ(s.GetMeasure(1, SPECT::Meas::RelPower), 0.0);
  EXPECT_EQ(s.GetMeasure(1, SPECT::Meas::PeakRelPow), 0.0);
  // Zero takes the place of the logarithm of 0, which would be minus infinity.
  EXPECT_EQ(s.GetMeasure(1, SPECT::Meas::LogRelPow), 0.0);
}

TEST(SpectrumSingle, MedianIsTheFirstBinReachingHalf) {
  Entity e(SPECT::Entity::Power);
  struct Case {
    std::vector<std::pair<size_t, double>> peaks;  // bins 8..11 hold 1 but these
    double median;
  } cases[] = {
      {{{8, 3.0}}, 8.0},                          // 3, 1, 1, 1: bin 8 reaches half (3) exactly
      {{{10, 100.0}, {9, 0.6}, {8, 0.5}}, 10.0},  // a sine leaking more below than above
      {{{11, 0.0}, {10, 0.0}, {8, 0.5}}, 9.0},    // 0.5, 1, 0, 0: bin 9 reaches 0.75
  };
  for (Case const& c : cases) {
    SpectrumSens s = Flat(16, c.peaks);
    ASSERT_TRUE(s.ComputeMeasure(0, 1.0, 8.0, 12.0));
    EXPECT_DOUBLE_EQ(s.GetMeasure(0, SPECT::Meas::MedianFreq), c.median) << c.median;
  }
}

TEST(SpectrumSingle, CoherenceFrequenciesDoNotDependOnTheResolution) {
  Entity e(SPECT::Entity::CoherMod);
  SpectrumChn c;
  c.ReSize(32);
  Complexes a(std::complex<double>(1, 0), 32), b(std::complex<double>(0, 1), 32);
  c.ProcessFFTData(a, &b[0]);
  c.Normalize();
  // Bins 8 to 11 all have coherence 1, so the mean is bin 9.5, and the running sums 1, 2, 3, 4
  // reach half of 4 at bin 9. The band limits scale with r and so select the same bins each time.
  for (double r : {1.0, 0.5, 2.0}) {
    ASSERT_TRUE(c.ComputeMeasure(0, r, 8 * r, 12 * r));
    EXPECT_DOUBLE_EQ(c.GetMeasure(0, SPECT::Meas::MeanFreq), 9.5 * r) << r;
    EXPECT_DOUBLE_EQ(c.GetMeasure(0, SPECT::Meas::MedianFreq), 9 * r) << r;
  }
  std::vector<double> sd;
  EXPECT_FALSE(c.GetSpectSD(sd));
}

}  // namespace

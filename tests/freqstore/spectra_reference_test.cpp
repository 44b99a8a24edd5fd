// Spectra of a numpy-made recording against scipy (make_spectra_reference.py).
#include <gtest/gtest.h>

#include "freqstore_fixture.h"

namespace {

class SpectraReference : public testing::Test {
 protected:
  void SetUp() override {
    ref = fstest::ReadReference();
    ASSERT_FALSE(ref.empty()) << "spectra_reference.txt not read";
    SPECT::GetGlobals()->SetMeasEntity(SPECT::Entity::Power);
    WinPlatform defaults;  // bands 0-4, 4-8, ... Hz
    SPECT::GetGlobals()->LoadInfo(&defaults);
  }
  void TearDown() override { SPECT::GetGlobals()->SetMeasEntity(SPECT::Entity::Amplitude); }
  fstest::Reference ref;
};

TEST_F(SpectraReference, PowerAndSDEqualWelchAndSpectrogram) {
  qextest::SyntheticRecording rec(fstest::SpecOf(fstest::ReadInput(), 128));
  ASSERT_EQ(rec.Open(), 0);
  fstest::UseBipolar(rec, 0, 1);
  SpectMacroResult result(fstest::Macro(1.0, 50));
  XTimeList all;
  result.GetEventList(&rec, all, nullptr);
  ASSERT_TRUE(result.ComputeFFT(&rec, 64, all, nullptr));
  EXPECT_EQ(result.GetFFTCount(), 31u);
  EXPECT_TRUE(result.IsComputed());
  EXPECT_DOUBLE_EQ(result.GetFFTResolution(), 1.0);
  for (int s = 0; s < 3; ++s) {
    SpectrumSens const* sp = result.GetSpectrum(rec.Sensor(s));
    ASSERT_NE(sp, nullptr);
    ASSERT_EQ(sp->Data().size(), 64u);
    auto const& psd = ref["psd" + std::to_string(s)];
    auto const& sd = ref["psdsd" + std::to_string(s)];
    double top = 0;
    for (auto [k, v] : psd) top = std::max(top, v);
    for (int k = 1; k < 64; ++k) {
      EXPECT_PRED3(fstest::Near, sp->Value(k).m_power.GetMean(), psd.at(k), top) << "sensor " << s << " bin " << k;
      EXPECT_PRED3(fstest::Near, sp->Value(k).m_power.GetSD(), sd.at(k), top) << "sensor " << s << " bin " << k;
    }
  }
  // The sines sit at their bins.
  EXPECT_DOUBLE_EQ(result.GetSpectrum(rec.Sensor(0))->GetMeasure(2, SPECT::Meas::PeakFreq), 10.0);
  EXPECT_DOUBLE_EQ(result.GetSpectrum(rec.Sensor(0))->GetMeasure(5, SPECT::Meas::PeakFreq), 20.0);
  // Coherence of the channel 0 - 1 against numpy's squared mean phasor.
  ChnType const* chn = &*result.GetMontage().BeginChn();
  SpectrumChn const* c = result.GetSpectrum(chn);
  ASSERT_NE(c, nullptr);
  for (int k = 1; k < 64; ++k) EXPECT_PRED3(fstest::Near, c->Value(k).GetCohM(), ref["coh"].at(k), 1.0) << k;
  EXPECT_NEAR(c->Value(10).GetCohM(), 1.0, 2e-3);
  EXPECT_NEAR(c->Value(10).GetCohP(), 0.7, 1e-2);
}

}  // namespace

// Spectra of a numpy-made recording against scipy (make_spectra_reference.py).
#include <gtest/gtest.h>

#include <algorithm>

#include "driverhub/driverhub.h"
#include "freqstore_fixture.h"
#include "platform/os/folders.h"
#include "support/driver_recording.h"
#include "support/test_support.h"
#include "tracecore/processing/fft.h"

namespace {

// Prepares the shared SPECT globals for comparison with the reference: power as the entity and the
// default bands. TearDown also runs after a failed assertion, so later tests find Amplitude again.
class SpectraReference : public testing::Test {
 protected:
  void SetUp() override {
    ref = fstest::ReadReference();
    ASSERT_FALSE(ref.empty()) << "spectra_reference.txt not read";
    SPECT::GetGlobals()->SetMeasEntity(SPECT::Entity::Power);
    WinPlatform defaults;  // bands 0-4, 4-8, ... Hz
    // The globals outlive a single test. Loading from an unwritten platform brings back the
    // default bands on which the peak and median frequency checks depend.
    SPECT::GetGlobals()->LoadInfo(&defaults);
  }
  void TearDown() override { SPECT::GetGlobals()->SetMeasEntity(SPECT::Entity::Amplitude); }
  fstest::Reference ref;
};

// The parameter picks the engine: false for the built-in FFTPow2Eng, true for FFTWEng.
class SpectraReferenceEngines : public SpectraReference, public testing::WithParamInterface<bool> {};

// Both engines: the built-in one (single precision, a sensor a transform) and
// FFTW (two sensors a transform).
TEST_P(SpectraReferenceEngines, PowerAndSDEqualWelchAndSpectrogram) {
  std::shared_ptr<FFTEngine> engine;
  if (GetParam()) {
    std::string const lib = platform::ProgramFolder() + "libfftw3.so.3";
    if (!platform::IsRegularFile(lib)) {
      // The set-up installs FFTW: CI does not pass without it.
      if (qextest::InCI()) FAIL() << "no " << lib;
      GTEST_SKIP() << "no " << lib;
    }
    engine = std::make_shared<FFTWEng>(lib, 16384);
  } else {
    engine = std::make_shared<FFTPow2Eng>();
  }
  SPECT::Globals* g = SPECT::GetGlobals();
  std::shared_ptr<FFTEngine> old(CreateFFTEngine());
  g->SetFFTEngine(engine);
  // A failed ASSERT leaves the test function at once, so the engine is put back by a destructor
  // and not by a last statement.
  struct Restore {
    std::shared_ptr<FFTEngine> e;
    ~Restore() { SPECT::GetGlobals()->SetFFTEngine(e); }
  } restore{old};
  qextest::SyntheticRecording rec(fstest::SpecOf(fstest::ReadInput(), 128));
  ASSERT_EQ(rec.Open(), 0);
  fstest::UseBipolar(rec, 0, 1);
  // One-second windows at 128 Hz hold 128 samples and, with 50 % overlap, start every 64. The 31
  // windows expected below thus span 30 * 64 + 128 = 2048 samples, or 16 s.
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
    // Up to 64 Hz at 1 Hz a bin makes 64 bins, 0 to 63.
    ASSERT_EQ(sp->Data().size(), 64u);
    auto const& psd = ref["psd" + std::to_string(s)];
    auto const& sd = ref["psdsd" + std::to_string(s)];
    // The largest reference power of the sensor goes to Near with every bin, so one size applies
    // to the whole spectrum and not a separate one to each tiny bin.
    double top = 0;
    for (auto [k, v] : psd) top = std::max(top, v);
    // Bin 0 holds the constant part of the signal and is not compared.
    for (int k = 1; k < 64; ++k) {
      EXPECT_PRED3(fstest::Near, sp->Value(k).m_power.GetMean(), psd.at(k), top)
          << "sensor " << s << " bin " << k;
      EXPECT_PRED3(fstest::Near, sp->Value(k).m_power.GetSD(), sd.at(k), top)
          << "sensor " << s << " bin " << k;
    }
  }
  // The sines sit at their bins.
  EXPECT_DOUBLE_EQ(result.GetSpectrum(rec.Sensor(0))->GetMeasure(2, SPECT::Meas::PeakFreq), 10.0);
  // Bands are 4 Hz wide, so 10 Hz falls into band 2 (8-12) and 20 Hz into band 5 (20-24). The
  // lower edge must therefore count as part of its band.
  EXPECT_DOUBLE_EQ(result.GetSpectrum(rec.Sensor(0))->GetMeasure(5, SPECT::Meas::PeakFreq), 20.0);
  // Median frequencies: the first bin at which the band's running power
  // reaches half (the 10 Hz sines at 10 Hz in the 8-12 Hz band).
  for (int s = 0; s < 3; ++s) {
    auto const& medians = ref["median" + std::to_string(s)];
    ASSERT_EQ(medians.size(), 7u);
    for (auto [band, frequency] : medians)
      EXPECT_DOUBLE_EQ(
          result.GetSpectrum(rec.Sensor(s))->GetMeasure(static_cast<unsigned>(band), SPECT::Meas::MedianFreq),
          frequency)
          << "sensor " << s << " band " << band;
  }
  // Coherence of the channel 0 - 1 against numpy's squared mean phasor.
  ChnType const* chn = &*result.GetMontage().BeginChn();
  SpectrumChn const* c = result.GetSpectrum(chn);
  ASSERT_NE(c, nullptr);
  for (int k = 1; k < 64; ++k) EXPECT_PRED3(fstest::Near, c->Value(k).GetCohM(), ref["coh"].at(k), 1.0) << k;
  // Both sensors carry the 10 Hz sine with a fixed phase difference. Their phasors line up from
  // window to window, so the coherence is close to 1 and its phase close to 0.7.
  EXPECT_NEAR(c->Value(10).GetCohM(), 1.0, 2e-3);
  EXPECT_NEAR(c->Value(10).GetCohP(), 0.7, 1e-2);
}

INSTANTIATE_TEST_SUITE_P(Engines, SpectraReferenceEngines, testing::Values(false, true),
                         [](testing::TestParamInfo<bool> const& info) {
                           // Without this function the test names would end in 0 and 1 instead of
                           // the engine.
                           return info.param ? "fftw" : "builtin";
                         });

}  // namespace

namespace {

// The sines and the noise of test_generator.edf through the EDF driver against
// scipy's welch on MNE's reading (make_edf_spectra_reference.py).
TEST(SpectraReferenceEdf, SensorSpectraOfARealRecording) {
  std::string const path = qextest::RealRecordingPath("edf/test_generator.edf");
  QEX_SKIP_OR_FAIL_WITHOUT(path);
  std::map<std::string, std::map<int, double>> ref;
  {
    // Each entry is a sensor name, a bin and a value separated by blanks, which is why the names
    // in the file cannot contain spaces. A file that cannot be opened leaves the map empty, and
    // the size check after the block catches that.
    std::ifstream in(fstest::SourceFile("edf_spectra_reference.txt"));
    std::string name;
    int bin;
    double v;
    while (in >> name >> bin >> v) ref[name][bin] = v;
  }
  ASSERT_EQ(ref.size(), 3u);
  qextest::DriverRecording opened("EuroAnnotImport.QXD", path);
  FileInfo* file = opened.get();
  ASSERT_NE(file, nullptr);
  ASSERT_EQ(opened.Opened(), 0);
  auto* rec = dynamic_cast<EEGFileInfoType*>(file);
  ASSERT_NE(rec, nullptr);
  ASSERT_EQ(rec->GetTIT()->GetMemDataSR(), 200u);

  // This test does not use the fixture, so it selects power here and sets Amplitude again at its
  // end.
  SPECT::GetGlobals()->SetMeasEntity(SPECT::Entity::Power);
  SpectMacroResult result(fstest::Macro(2.0, 50));
  XTimeList all;
  result.GetEventList(rec, all, nullptr);
  ASSERT_TRUE(result.ComputeFFT(rec, 100, all, nullptr));
  // Two-second windows at 200 Hz are 400 samples long and start every 200: 598 * 200 + 400 =
  // 120000 samples, or 600 s. A window of 2 s also gives the bin width of 0.5 Hz.
  EXPECT_EQ(result.GetFFTCount(), 599u);
  EXPECT_DOUBLE_EQ(result.GetResolutionHz(), 0.5);
  std::list<SensorType const*> sensors;
  rec->GetTIT()->GetSignalsList(sensors, Sensor::Physical);
  int checked = 0;
  for (SensorType const* s : sensors) {
    std::string key = s->GetName();
    // Spaces become underscores to match the names in the reference file.
    std::replace(key.begin(), key.end(), ' ', '_');
    // Sensors without a reference are passed over; the count checked at the end makes sure that
    // the three expected ones were really compared.
    if (!ref.count(key)) continue;
    ++checked;
    // The factor turns the sensor's unit into microvolts. Power is in squared units, so it is
    // applied twice: 1 mV² is 1e6 µV².
    double const scale = s->GetMU() == "mV" ? 1e3 : s->GetMU() == "V" ? 1e6 : 1.0;
    SpectrumSens const* sp = result.GetSpectrum(s);
    ASSERT_NE(sp, nullptr);
    double top = 0;
    for (auto [k, v] : ref[key]) top = std::max(top, v);
    for (int k = 1; k < 200; ++k)
      EXPECT_PRED3(fstest::Near, sp->Value(k).m_power.GetMean() * scale * scale, ref[key].at(k), top)
          << key << " " << k;
    // The sines sit at their bins: 8 Hz is bin 16, 15 Hz bin 30.
    auto const& bins = sp->Data();
    // The search starts after bin 0 so that a constant offset cannot win. The distance is still
    // measured from begin(), which makes it the true bin number.
    auto peak = std::max_element(
        bins.begin() + 1, bins.end(),
        [](SpectSample const& a, SpectSample const& b) { return a.m_power.GetMean() < b.m_power.GetMean(); });
    if (key == "sine_8_Hz") {
      EXPECT_EQ(peak - bins.begin(), 16);
    }
    if (key == "sine_15_Hz") {
      EXPECT_EQ(peak - bins.begin(), 30);
    }
  }
  EXPECT_EQ(checked, 3);
  SPECT::GetGlobals()->SetMeasEntity(SPECT::Entity::Amplitude);
}

}  // namespace

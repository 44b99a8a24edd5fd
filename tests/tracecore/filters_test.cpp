/*
 * Checks the convolver, the windowed-sinc FIR filter and the bin-masking FFT filter against plain
 * recomputation, stored reference records and exact expectations. Most filter tests take the same
 * path: construct without an owner, set the notch frequency, call Init with the rate, set length
 * and bands, then pass a block through Filtered, which builds a cursor and calls Execute. Setters
 * return or expose the resulting design, so many tests read lengths and switches without filtering
 * anything. Blocks that must stay untouched are compared bit for bit, computed ones within a
 * tolerance.
 */
#include "tracecore/filters.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>
#include <string>
#include <valarray>
#include <vector>

#include "filtertestdata.h"
#include "platform/os/random.h"
#include "support/test_support.h"

namespace {

using filtertest::Filtered;

// ------------------------------------------------------------------ convolver

std::vector<double> NaiveConvolution(std::vector<double> const& x, std::vector<double> const& h) {
  // A full convolution has one sample fewer than both lengths together: 1000 samples and 100 taps
  // give 1099. The sum below adds into y, so it has to start at zero.
  std::vector<double> y(x.size() + h.size() - 1, 0.0);
  for (size_t i = 0; i < x.size(); ++i)
    for (size_t j = 0; j < h.size(); ++j) y[i + j] += x[i] * h[j];
  return y;
}

TEST(Convolver, EveryWayGivesTheFullConvolution) {
  platform::Random rnd(11);
  std::vector<double> x(1000), h(100);
  for (double& v : x) v = rnd.Next() / 16384.0 - 1.0;
  for (double& v : h) v = rnd.Next() / 16384.0 - 1.0;
  const std::vector<double> want = NaiveConvolution(x, h);

  // Directly; one transform for the whole block; many blocks, an odd count of
  // them (the last transform carries one block); and many in pairs.
  for (size_t length : {size_t{0}, size_t{2048}, size_t{128}, size_t{256}, size_t{1}}) {
    // Length 0 forces the direct sum. Length 1 is shorter than the 100-tap kernel, and even then
    // the result has to be the full convolution.
    tracecore::Convolver c;
    c.SetKernel(h.data(), h.size());
    c.ForceTransformLength(length);
    // The 123.0 shows up in any sample that Convolve leaves unwritten or adds to instead of
    // overwriting.
    std::vector<double> y(want.size(), 123.0);
    c.Convolve(x.data(), x.size(), y.data());
    for (size_t i = 0; i < y.size(); ++i)
      ASSERT_NEAR(y[i], want[i], 1e-11) << "length " << length << " at " << i;
  }

  // Several blocks at once share the lanes of the transforms (three blocks of
  // eight pieces each: every transform mixes blocks); each gets its own result.
  {
    // The three inputs differ in order or scale, so a result delivered to the wrong block, or one
    // mixed with its neighbour, cannot match its own expectation.
    std::vector<double> reversed(x.rbegin(), x.rend()), doubled(x);
    for (double& v : doubled) v *= 2.0;
    const std::vector<double> wantReversed = NaiveConvolution(reversed, h);
    tracecore::Convolver c;
    c.SetKernel(h.data(), h.size());
    c.ForceTransformLength(256);
    std::vector<std::vector<double>> y(3, std::vector<double>(want.size(), 123.0));
    double const* xs[] = {x.data(), reversed.data(), doubled.data()};
    double* ys[] = {y[0].data(), y[1].data(), y[2].data()};
    c.ConvolveMany(xs, 3, x.size(), ys);
    for (size_t i = 0; i < want.size(); ++i) {
      ASSERT_NEAR(y[0][i], want[i], 1e-11) << i;
      ASSERT_NEAR(y[1][i], wantReversed[i], 1e-11) << i;
      // Twice the amplitude doubles the rounding error too, hence twice the tolerance.
      ASSERT_NEAR(y[2][i], 2.0 * want[i], 2e-11) << i;
    }
  }

  // Kernel and signal are swapped here: convolution is symmetric, so the free function must give
  // the same 1099 samples.
  const std::vector<double> both = tracecore::Convolve(h.data(), h.size(), x.data(), x.size());
  ASSERT_EQ(both.size(), want.size());
  for (size_t i = 0; i < both.size(); ++i) ASSERT_NEAR(both[i], want[i], 1e-11);
  // An empty input gives an empty result, not the 99 samples that the length formula would yield
  // for 0 and 100.
  EXPECT_TRUE(tracecore::Convolve(x.data(), 0, h.data(), h.size()).empty());
}

// TransformLengthFor takes the block length and answers 0 when the direct sum is to be used.
// Directly, 2501 taps over 5000 samples cost about 12.5 million multiplications, over 3 samples
// only 7503, and 5 taps over 5000 samples 25000. A transform has to hold at least the whole
// kernel.
TEST(Convolver, ChoosesTransformsForLongKernelsOnly) {
  std::vector<double> longKernel(2501, 1.0), shortKernel(5, 1.0);
  tracecore::Convolver c;
  c.SetKernel(longKernel.data(), longKernel.size());
  EXPECT_GE(c.TransformLengthFor(5000), 2501u) << "a five-second kernel over a page";
  EXPECT_EQ(c.TransformLengthFor(3), 0u) << "a few samples are cheaper directly";
  c.SetKernel(shortKernel.data(), shortKernel.size());
  EXPECT_EQ(c.TransformLengthFor(5000), 0u);
}

// ------------------------------------------------------------------ FIR filter

TEST(FilterFIRSignal, OrderFollowsTheRate) {
  struct Case {
    unsigned int rate;
    unsigned long long order;
  };
  // Up to 128 Hz the order is 256. Above that it is five times the rate, made even and capped at
  // 32768: 129 Hz gives 645 and so 644, 6553 Hz gives 32765 and so 32764, 6554 Hz gives 32770 and
  // so the cap.
  for (Case c : {Case{100, 256}, Case{128, 256}, Case{129, 644}, Case{256, 1280}, Case{500, 2500},
                 Case{6553, 32764}, Case{6554, 32768}, Case{10000, 32768}}) {
    FilterFIRSignal f(nullptr);
    f.Init(c.rate);
    EXPECT_EQ(f.GetFIROrder(), c.order) << c.rate << " Hz";
    // The taps exist only once there is a band to design, and a quarter of the rate lies below
    // half of it at every rate in the list.
    f.SetLoPassFreq(c.rate / 4.0);
    EXPECT_EQ(f.GetFIRLength(), c.order + 1) << c.rate << " Hz";
  }
  FilterFIRSignal f(nullptr);
  f.Init(500);
  // This is 4 divided by the order of 2500 that Init chose for 500 Hz.
  EXPECT_DOUBLE_EQ(f.GetTransitionBand(), 0.0016);
  f.SetLoPassFreq(30);
  // The argument is treated as an order and the answer counts taps, one more: 1001 becomes order
  // 1000 and so 1001 taps, 10 is raised to 256 and 100000 lowered to 32768.
  EXPECT_EQ(f.SetFIRLength(1001), 1001u) << "odd lengths lose their lowest bit";
  EXPECT_EQ(f.SetFIRLength(10), 257u);
  EXPECT_EQ(f.SetFIRLength(100000), 32769u);
  EXPECT_EQ(f.SetTransitionBand(2.0), 1001u) << "4 x 500 / 2";
  EXPECT_EQ(f.SetTransitionBand(0.0), 1001u) << "no band: unchanged";
}

TEST(FilterFIRSignal, KernelLengthPerBandAndNotch) {
  struct Case {
    double lo, hi;
    bool notch;
    unsigned long long taps;
  };
  // At 500 Hz each designed part has 2501 taps. A band-pass is still one part, but band and notch
  // are convolved into one kernel of 2501 + 2501 - 1 = 5001 taps. Cut-offs of 0, or at or above
  // 250 Hz, design nothing and leave length 0.
  for (Case c : {Case{30, 0.5, true, 5001}, Case{30, 0.5, false, 2501}, Case{0, 0, true, 2501},
                 Case{0, 2, false, 2501}, Case{250, 0, false, 0}, Case{300, 260, false, 0}}) {
    FilterFIRSignal f(nullptr);
    f.SetNotchFreq(50);
    f.Init(500);
    // The high-pass cut-off comes before the low-pass one, the reverse of the order in Case.
    f.SetChnParams(c.hi, c.lo, c.notch, true, 500);
    EXPECT_EQ(f.GetFIRLength(), c.taps) << c.lo << "/" << c.hi << "/" << c.notch;
  }
}

TEST(FilterFIRSignal, NothingToDoSwitchesItselfOffAndABandOn) {
  FilterFIRSignal f(nullptr);
  f.Init(200);
  f.SetLoPassFreq(100);  // half the rate: no low-pass
  f.SetEnable(true);
  EXPECT_FALSE(f.GetEnable());
  const std::valarray<float> x = filtertest::RefBlock(256, 200);
  // With no kernel, Execute must hand the block back unchanged to the last bit.
  EXPECT_TRUE(filtertest::Same(Filtered(f, x), x));

  f.SetLoPassFreq(30);
  f.SetEnable(false);
  EXPECT_TRUE(f.GetEnable()) << "the design decides, not the switch";
  EXPECT_FALSE(filtertest::Same(Filtered(f, x), x));
}

TEST(FilterFIRSignal, NotchNeedsRoomBelowHalfTheRate) {
  FilterFIRSignal f(nullptr);
  f.SetNotchFreq(50);
  f.Init(100);
  // With neither cursor nor block, Execute still makes the filter ready, so the IsReady check at
  // the end can show that SetNotch cleared that state.
  f.Execute(nullptr, nullptr);
  EXPECT_TRUE(f.IsReady());
  // A refused notch is not reported as an error: the call returns 0, and only GetNotch tells that
  // the flag stayed off, since 100 is below 2.1 x 50 = 105.
  EXPECT_EQ(f.SetNotch(true), 0);
  EXPECT_FALSE(f.GetNotch()) << "100 Hz is not above 2.1 x 50 Hz";
  EXPECT_FALSE(f.IsReady()) << "flushed anyway";
}

TEST(FilterFIRSignal, DesignMatchesTheReference) {
  FilterFIRSignal f(nullptr);
  f.Init(200);
  // Init derives an order of 1000 from 200 Hz, so the shorter length is set after it. Order 256
  // makes 257 taps.
  f.SetFIRLength(256);
  f.SetLoPassFreq(30);
  const std::vector<double> want = filtertest::Ref("fir.lp.kernel");
  ASSERT_EQ(f.GetKernel().size(), want.size());
  for (size_t i = 0; i < want.size(); ++i) EXPECT_NEAR(f.GetKernel()[i], want[i], 1e-12) << i;
  // The response at 0 Hz is the plain sum of the taps, so a constant offset passes a low-pass
  // unchanged only if they add up to 1.
  EXPECT_NEAR(f.GetKernel().sum(), 1.0, 1e-12) << "unity gain at zero frequency";
}

// Both ways of convolving give scipy.signal.lfilter's result with the same taps.
TEST(FilterFIRSignal, OutputMatchesScipy) {
  struct Case {
    char const* name;
    double lo, hi;
    bool notch, zeroPhase;
  };
  const std::valarray<float> x = filtertest::RefBlock(256, 200);
  for (Case c : {Case{"fir.lp", 30, 0, false, false}, Case{"fir.band_notch_zp", 40, 2, true, true},
                 Case{"fir.notch", 0, 0, true, false}}) {
    // The block of 256 samples is shorter than the kernel of at least 257 taps, so the start and
    // end of the data affect the whole output, and both ways must treat those edges alike.
    for (bool direct : {false, true}) {
      FilterFIRSignal f(nullptr);
      f.SetNotchFreq(50);
      f.Init(200);
      f.SetFIRLength(256);
      f.SetZeroPhase(c.zeroPhase);
      f.SetChnParams(c.hi, c.lo, c.notch, true, 200);
      // Length 0 makes the filter's own convolver sum directly. Without this call it chooses by
      // itself.
      if (direct) f.GetConvolver().ForceTransformLength(0);
      SCOPED_TRACE(direct ? "direct" : "transforms");
      filtertest::ExpectNear(Filtered(f, x), std::string(c.name) + ".out", 2e-5);
    }
  }
}

// A windowed-sinc kernel passes half the amplitude at its cut-off (-6 dB), as
// scipy finds for the same taps.
TEST(FilterFIRSignal, ResponseAtTheCutOff) {
  struct Case {
    char const* name;
    double lo, hi;
  };
  for (Case c : {Case{"fir.lp.gain_db", 30, 0}, Case{"fir.hp.gain_db", 0, 5}}) {
    FilterFIRSignal f(nullptr);
    f.Init(200);
    f.SetFIRLength(256);
    f.SetChnParams(c.hi, c.lo, false, true, 200);
    // Exactly one cut-off is set in each case, and the other is 0, so this picks the one to
    // measure.
    const double fc = c.lo ? c.lo : c.hi;
    const std::valarray<float> y = Filtered(f, filtertest::Sine(4000, fc, 200));
    // Starting at sample 1000 leaves out the run-in of the 257 taps. The 2000 samples are ten
    // seconds, which hold whole periods of both 30 Hz (300) and 5 Hz (50), as Amplitude requires.
    // Half the amplitude is 20 log10(0.5) = -6.02 dB.
    const double db = filtertest::Db(filtertest::Amplitude(y, 1000, 2000, fc, 200));
    EXPECT_NEAR(db, filtertest::Ref(c.name).at(0), 0.01) << c.name;
    EXPECT_NEAR(db, -6.02, 0.05) << c.name;
  }
}

TEST(FilterFIRSignal, ZeroPhaseKeepsAPeakInPlace) {
  FilterFIRSignal f(nullptr);
  f.Init(200);
  f.SetFIRLength(256);
  f.SetLoPassFreq(20);
  // The impulse sits mid-block with room to spare: two passes of 257 taps reach 256 samples to
  // either side, from 44 to 556, so the block's ends cut nothing off the response. A single pass
  // must keep the peak at 300 as well, without the kernel's delay.
  std::valarray<float> x(0.0f, 600);
  x[300] = 1.0f;
  const std::valarray<float> once = Filtered(f, x);
  f.SetZeroPhase(true);
  const std::valarray<float> twice = Filtered(f, x);
  for (std::valarray<float> const* y : {&once, &twice}) {
    size_t peak = 0;
    for (size_t i = 0; i < y->size(); ++i)
      if ((*y)[i] > (*y)[peak]) peak = i;
    EXPECT_EQ(peak, 300u);
  }
  // Forwards and backwards the response is exactly even (one pass is nearly
  // so: its window is centred half a sample off the kernel's centre).
  for (size_t d = 1; d < 280; ++d) ASSERT_NEAR(twice[300 - d], twice[300 + d], 1e-7) << d;
  EXPECT_LT(twice[300], once[300]) << "filtered twice";
}

// A notch at 0 Hz (what the processor sets when the configured one lies above
// half the rate), or at or above half the rate, is no notch: no division by
// zero, no NaN.
TEST(FilterFIRSignal, NotchOutsideTheBandIsOff) {
  const std::valarray<float> x = filtertest::RefBlock(256, 200);
  for (double notch : {0.0, -5.0, 100.0, 150.0}) {
    FilterFIRSignal f(nullptr);
    // At 0 Hz the rate check in SetNotch passes, because 200 exceeds 2.1 x 0, and the flag stays
    // on when the frequency changes afterwards. It is therefore up to the design to leave the
    // notch out.
    f.SetNotchFreq(0);
    f.Init(200);
    f.SetNotch(true);
    f.SetNotchFreq(notch);
    f.SetEnable(true);
    EXPECT_TRUE(f.GetNotch());
    EXPECT_EQ(f.GetFIRLength(), 0u) << notch << " Hz";
    EXPECT_TRUE(filtertest::Same(Filtered(f, x), x)) << notch << " Hz";
    f.SetLoPassFreq(30);
    // Five times 200 Hz gives order 1000. A notch part convolved in would have made 2001 taps.
    EXPECT_EQ(f.GetFIRLength(), 1001u) << "the band alone, " << notch << " Hz";
    EXPECT_TRUE(filtertest::AllFinite(Filtered(f, x)));
  }
}

TEST(FilterFIRSignal, BlockIsWhatTheCursorHolds) {
  FilterFIRSignal f(nullptr);
  f.Init(200);
  f.SetLoPassFreq(30);
  const std::valarray<float> x = filtertest::RefBlock(300, 200);
  EXPECT_TRUE(filtertest::Same(Filtered(f, x, 0), x)) << "no samples loaded";
  // Only the first 100 samples count as loaded. The rest of the buffer must stay exactly as it
  // was.
  const std::valarray<float> part = Filtered(f, x, 100);
  for (size_t i = 100; i < 300; ++i) ASSERT_EQ(part[i], x[i]) << "past the loaded samples";
  // A cursor that claims more than the buffer holds filters the buffer only.
  std::valarray<float> y = x;
  // Filtered limits the cursor to the block's size, so the oversized count needs a cursor built by
  // hand.
  TraceCursorType cursor;
  cursor.m_nLoadedSmpl = 5000;
  EXPECT_EQ(f.Execute(&cursor, &y), 0);
  EXPECT_TRUE(filtertest::Same(y, Filtered(f, x)));
}

TEST(FilterFIRSignal, CopiesFilterAlike) {
  FilterFIRSignal f(nullptr);
  f.SetNotchFreq(50);
  f.Init(200);
  // A length of 300 differs from the 1000 that the rate would give, so a copy that derived its
  // length anew would filter differently.
  f.SetFIRLength(300);
  f.SetChnParams(1, 40, true, true, 200);
  f.SetZeroPhase(true);
  const std::valarray<float> x = filtertest::RefBlock(256, 200);
  const std::valarray<float> want = Filtered(f, x);

  std::unique_ptr<FilterSignalBase> clone = f.Clone();
  ASSERT_NE(dynamic_cast<FilterFIRSignal*>(clone.get()), nullptr);
  // The original has already run and is ready. The clone takes its settings but not that state,
  // and gets ready in its own first Execute.
  EXPECT_FALSE(clone->IsReady());
  EXPECT_EQ(clone->GetOwner(), nullptr);
  EXPECT_STREQ(clone->GetName(), "FIR");
  EXPECT_TRUE(clone->GetZeroPhase());
  EXPECT_TRUE(filtertest::Same(Filtered(*clone, x), want));

  // This filter never sees Init: rate, length, bands and zero phase all have to arrive through the
  // assignment.
  FilterFIRSignal assigned(nullptr);
  assigned = f;
  EXPECT_EQ(assigned.GetFIRLength(), f.GetFIRLength());
  EXPECT_TRUE(filtertest::Same(Filtered(assigned, x), want));
}

TEST(FilterSignalBase, LoadConfigReadsDotNumbersAndKeepsWhatIsMissing) {
  qextest::CommaLocale comma;  // numbers in files carry a dot whatever the locale
  pugi::xml_document doc;
  ASSERT_TRUE(doc.load_string(R"(<Group Enabled="true" HPFDef="0.5" NotchDef="1"/>)"));
  FilterFIRSignal f(nullptr);
  f.Init(500);
  // The XML names no low-pass, so this value must survive the load, while the high-pass and the
  // notch come from the attributes.
  f.SetLoPassFreq(35.5);
  EXPECT_EQ(f.LoadConfig(doc.first_child()), 0);
  EXPECT_DOUBLE_EQ(f.GetHiPassFreq(), 0.5);
  EXPECT_DOUBLE_EQ(f.GetLoPassFreq(), 35.5);
  EXPECT_TRUE(f.GetNotch());
}

// ------------------------------------------------------------------ FFT filter

std::vector<std::unique_ptr<FFTEngine>> BothEngines() {
  std::vector<std::unique_ptr<FFTEngine>> engines;
  engines.push_back(std::make_unique<FFTPow2Eng>());
  std::unique_ptr<FFTEngine> chosen = CreateFFTEngine();
  // CreateFFTEngine may choose either engine. Only an FFTW one is added, so the built-in engine is
  // not tested twice and the list has one entry where FFTW is not chosen.
  if (dynamic_cast<FFTWEng*>(chosen.get())) engines.push_back(std::move(chosen));
  return engines;
}

TEST(FilterFFTSignal, LengthIsTwoSeconds) {
  FilterFFTSignal f(nullptr);
  f.Init(250);
  EXPECT_EQ(f.GetFFTLength(), 500u);
  EXPECT_EQ(f.SetFFTLength(1024), 1024u);
  EXPECT_STREQ(f.GetName(), "FFT");
  EXPECT_EQ(f.GetInvalidPreSamples(), 0u);
}

// The filter masks bins, so the reference redoes the blocks with numpy.fft;
// both engines transform forwards and back alike.
TEST(FilterFFTSignal, OutputMatchesNumpyOnBothEngines) {
  struct Case {
    char const* name;
    double lo, hi;
    bool notch;
  };
  // At 128 Hz the transform length is 256, so 300 samples make one full block and a remainder of
  // 44, which covers the handling of a short last block.
  const std::valarray<float> x = filtertest::RefBlock(300, 128);
  for (auto& engine : BothEngines()) {
    const bool builtIn = dynamic_cast<FFTPow2Eng*>(engine.get()) != nullptr;
    SCOPED_TRACE(builtIn ? "built-in engine" : "FFTW");
    for (Case c : {Case{"fft.band_notch.out", 40, 3, true}, Case{"fft.hp.out", 0, 2, false}}) {
      FilterFFTSignal f(nullptr);
      f.SetNotchFreq(50);
      f.Init(128);
      // Each filter gets a clone, which leaves the listed engine in place for the next case.
      f.SetEngine(engine->Clone());
      f.SetChnParams(c.hi, c.lo, c.notch, true, 128);
      // The built-in engine computes in single precision.
      filtertest::ExpectNear(Filtered(f, x), c.name, builtIn ? 5e-5 : 1e-5);
    }
  }
}

// Each cleared bin k takes its mirror N - k with it, so every bin passes whole
// or not at all: the spectrum of the response to an impulse is the mask, with
// no bin at half its amplitude.
TEST(FilterFFTSignal, BinsPassWholeOrNotAtAll) {
  struct Case {
    double lo, hi;
    bool notch;
    int firstPass, lastPass;  // bins at 0.5 Hz
  };
  for (auto& engine : BothEngines()) {
    // Two seconds at 250 Hz are 500 samples, so bin k lies at k / 2 Hz: 3 Hz is bin 6, 40 Hz is
    // bin 80 and half the rate is bin 250. The 50 Hz notch clears bins 99 and 100.
    for (Case c : {Case{0, 3, true, 6, 250}, Case{40, 3, false, 6, 80}}) {
      FilterFFTSignal f(nullptr);
      f.SetNotchFreq(50);
      f.Init(250);
      f.SetEngine(engine->Clone());
      f.SetChnParams(c.hi, c.lo, c.notch, true, 250);
      // The block is exactly one transform long, and an impulse at sample 0 has the value 1 in
      // every bin, so the output's spectrum shows directly what each bin was multiplied by.
      std::valarray<float> x(0.0f, 500);
      x[0] = 1.0f;
      const std::valarray<float> y = Filtered(f, x);
      for (int k = 0; k <= 250; ++k) {
        std::complex<double> bin;
        // The bin is summed by definition in double, independent of the engine under test. Bins
        // above 250 mirror these because the output is real.
        for (int t = 0; t < 500; ++t)
          bin += static_cast<double>(y[t]) * std::polar(1.0, -2 * std::numbers::pi * k * t / 500);
        const bool pass = k >= c.firstPass && k <= c.lastPass && !(c.notch && (k == 99 || k == 100));
        ASSERT_NEAR(std::abs(bin), pass ? 1.0 : 0.0, 1e-4)
            << "bin " << k << " (" << c.lo << "/" << c.hi << ")";
      }
    }
  }
}

TEST(FilterFFTSignal, CutOffsInWholeHertzAndZeroMeansNone) {
  FilterFFTSignal f(nullptr);
  f.SetNotchFreq(50);
  f.Init(250);
  f.SetChnParams(0.5, 0, false, true, 250);
  EXPECT_FALSE(f.GetEnable()) << "0.5 Hz is bin 0: no high-pass; 0 Hz: no low-pass";
  const std::valarray<float> x = filtertest::RefBlock(600, 250);
  EXPECT_TRUE(filtertest::Same(Filtered(f, x), x));
  f.SetLoPassFreq(125);
  EXPECT_FALSE(f.GetEnable()) << "a low-pass at half the rate is none";
  // No further SetEnable is needed: the filter was off only for want of a band, and 1 Hz is the
  // lowest whole-hertz cut-off that gives one.
  f.SetHiPassFreq(1);
  EXPECT_TRUE(f.GetEnable());
}

TEST(FilterFFTSignal, NotchOutsideTheBandIsOff) {
  const std::valarray<float> x = filtertest::RefBlock(600, 250);
  for (double notch : {0.0, 125.0, 300.0}) {
    FilterFFTSignal f(nullptr);
    // As in the FIR test, the flag is set while the frequency is 0 and the real value follows.
    // With the notch left out and no band set, even an explicit SetEnable(true) leaves the filter
    // off.
    f.SetNotchFreq(0);
    f.Init(250);
    f.SetNotch(true);
    f.SetNotchFreq(notch);
    f.SetEnable(true);
    EXPECT_FALSE(f.GetEnable()) << notch << " Hz";
    EXPECT_TRUE(filtertest::Same(Filtered(f, x), x)) << notch << " Hz";
  }
}

TEST(FilterFFTSignal, CopyHasAnEngineOfItsOwn) {
  FilterFFTSignal f(nullptr);
  f.SetNotchFreq(50);
  f.Init(128);
  f.SetChnParams(3, 40, true, true, 128);
  std::unique_ptr<FilterSignalBase> clone = f.Clone();
  auto* copy = dynamic_cast<FilterFFTSignal*>(clone.get());
  ASSERT_NE(copy, nullptr);
  // Sharing one engine would tie the copy to the original's transform state and lifetime.
  EXPECT_NE(copy->GetEngine(), f.GetEngine());
  EXPECT_EQ(copy->GetFFTLength(), 256u);
  const std::valarray<float> x = filtertest::RefBlock(300, 128);
  EXPECT_TRUE(filtertest::Same(Filtered(*copy, x), Filtered(f, x)));
}

}  // namespace

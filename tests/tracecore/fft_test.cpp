/*
 * Checks the FFT engines, the choice between them and the in-place radix-2 routines. Expected
 * spectra come from stored numpy results or from a direct DFT defined here, and most engine tests
 * run once for the built-in engine and once for FFTW. The engines scale by 2/n in both directions,
 * so references are multiplied by that factor before comparing, and a forward and inverse pair
 * leaves 4/n. Transforms work in place, which is why inputs are copied first or generated again.
 * Tests that need FFTW are skipped when its library is not in the program folder.
 */
#include "tracecore/processing/fft.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/os/folders.h"
#include "platform/os/random.h"
#include "support/test_support.h"
#include "tracecore/reference/refdata.h"

namespace {

using cplx = std::complex<double>;

// The system's FFTW, which the build copies into the program folder.
std::string ProgramFolderFftw() {
  const std::string path = platform::ProgramFolder() + "libfftw3.so.3";
  return platform::IsRegularFile(path) ? path : std::string();
}

// The values alternate real and imaginary part, so 32 numbers make 16 entries.
std::vector<cplx> Complex(const std::vector<double>& interleaved) {
  std::vector<cplx> z(interleaved.size() / 2);
  for (size_t i = 0; i < z.size(); ++i) z[i] = {interleaved[2 * i], interleaved[2 * i + 1]};
  return z;
}

std::vector<cplx> Real(const std::vector<double>& re) { return std::vector<cplx>(re.begin(), re.end()); }

// Takes the vector by value, so the caller's data keep their scale.
std::vector<cplx> Scaled(std::vector<cplx> z, double factor) {
  for (cplx& v : z) v *= factor;
  return z;
}

void ExpectNear(const std::vector<cplx>& actual, const std::vector<cplx>& expected, double tol,
                const std::string& what) {
  // Stops before the loop if the sizes differ, as it would read past the shorter vector. A failed
  // assertion leaves this helper only; the calling test runs on.
  ASSERT_EQ(actual.size(), expected.size()) << what;
  for (size_t i = 0; i < actual.size(); ++i)
    ASSERT_LT(std::abs(actual[i] - expected[i]), tol)
        << what << " entry " << i << ": " << actual[i] << " vs " << expected[i];
}

// The generator starts from the same seed on each call, so equal arguments give equal signals.
// Tests use this to get their input back after an in-place transform overwrote it.
std::vector<cplx> RandomSignal(size_t n, bool complexValued) {
  platform::Random rnd(99);
  std::vector<cplx> z(n);
  for (cplx& v : z) v = {rnd.Next() / 16384.0 - 1.0, complexValued ? rnd.Next() / 16384.0 - 1.0 : 0.0};
  return z;
}

// Points the program folder elsewhere for one test.
class ProgramFolderScope {
 public:
  // The destructor sets the build's program folder, not the one found here, so scopes must not be
  // nested.
  explicit ProgramFolderScope(const std::string& folder) { platform::SetProgramFolder(folder); }
  ~ProgramFolderScope() { platform::SetProgramFolder(QEX_PROGRAM_DIR); }
};

// RealFFT of batches against numpy's transforms of the reference inputs.
void ExpectRealFormLikeNumpy(FFTEngine& e, double tol) {
  const auto ref = qextest::ReadReference("fft.txt");
  // A power of two (the built-in engine's vectorised batches of eight), an
  // even and an odd length; 11 sequences leave a partial batch and an odd one
  // out. Sequence c is the input times c + 1, so that mixed-up lanes show.
  constexpr size_t kCount = 11;
  for (const char* name : {"real64", "real12", "real15"}) {
    const std::vector<double> x = qextest::RefValues(ref, std::string(name) + ".in");
    const size_t n = x.size();
    const std::vector<cplx> dft =
        Scaled(Complex(qextest::RefValues(ref, std::string(name) + ".dft")), 2.0 / n);
    std::vector<std::vector<double>> in(kCount);
    // A real spectrum needs the bins 0 to n/2; the rest mirror them. The buffer has one entry
    // more, filled with 7, to catch a write too far: for n = 15 the bins are 0 to 7 and entry 8 is
    // the guard.
    std::vector<std::vector<cplx>> out(kCount, std::vector<cplx>(n / 2 + 2, cplx(7.0, 7.0)));
    // The engine takes arrays of pointers, one per sequence. The vectors must not grow after this,
    // or the pointers would dangle.
    std::vector<double const*> inPtrs;
    std::vector<cplx*> outPtrs;
    for (size_t c = 0; c < kCount; ++c) {
      for (double v : x) in[c].push_back(v * static_cast<double>(c + 1));
      inPtrs.push_back(in[c].data());
      outPtrs.push_back(out[c].data());
    }
    e.RealFFT(inPtrs.data(), outPtrs.data(), kCount, n);
    for (size_t c = 0; c < kCount; ++c) {
      const std::vector<cplx> expected(dft.begin(), dft.begin() + static_cast<long>(n / 2 + 1));
      const std::vector<cplx> bins(out[c].begin(), out[c].begin() + static_cast<long>(n / 2 + 1));
      // Sequence c is c + 1 times as large, and so is its rounding error; the tolerance grows
      // along.
      ExpectNear(bins, Scaled(expected, static_cast<double>(c + 1)), tol * static_cast<double>(c + 1),
                 std::string(name) + " sequence " + std::to_string(c));
      EXPECT_EQ(out[c][n / 2 + 1], cplx(7.0, 7.0)) << name << ": written past bin n/2";
    }
    // The batch call leaves the engine set to this length and direction, as a complex transform
    // would.
    EXPECT_EQ(e.GetN(), n);
    EXPECT_EQ(e.GetMode(), FFT::Forward);
  }
}

// ------------------------------------------------------------- both engines

enum class Kind { BuiltIn, Fftw };

// Null means that FFTW cannot be tested here, not that something failed.
std::unique_ptr<FFTEngine> MakeEngine(Kind kind) {
  if (kind == Kind::BuiltIn) return std::make_unique<FFTPow2Eng>();
  const std::string path = ProgramFolderFftw();
  if (path.empty()) return nullptr;
  return std::make_unique<FFTWEng>(path, 16384);
}

class EngineTest : public testing::TestWithParam<Kind> {
 protected:
  void SetUp() override {
    engine = MakeEngine(GetParam());
    // Skipping in SetUp keeps the test body from running, so the bodies may use engine without a
    // null check.
    if (!engine) GTEST_SKIP() << "no libfftw3.so.3 in the program folder: FFTW engine not tested";
    // The built-in engine computes in single precision.
    tol = GetParam() == Kind::BuiltIn ? 2e-5 : 1e-12;
  }
  std::unique_ptr<FFTEngine> engine;
  double tol = 0.0;
};

TEST_P(EngineTest, ComplexFormEqualsNumpyScaledByTwoOverN) {
  const auto ref = qextest::ReadReference("fft.txt");
  // Real input in several lengths: a power of two, an even and an odd length.
  for (const char* name : {"real64", "real12", "real15"}) {
    std::vector<cplx> data = Real(qextest::RefValues(ref, std::string(name) + ".in"));
    const double n = static_cast<double>(data.size());
    engine->FFT(data.data(), data.size(), FFT::Forward);
    ExpectNear(data, Scaled(Complex(qextest::RefValues(ref, std::string(name) + ".dft")), 2.0 / n), tol,
               name);
  }
  // Complex input in both directions.
  for (const char* name : {"complex16", "complex10"}) {
    const std::vector<cplx> in = Complex(qextest::RefValues(ref, std::string(name) + ".in"));
    const double n = static_cast<double>(in.size());
    // Each direction needs its own copy, since the transform overwrites its input.
    std::vector<cplx> fwd = in, inv = in;
    engine->FFT(fwd.data(), fwd.size(), FFT::Forward);
    engine->FFT(inv.data(), inv.size(), FFT::Inverse);
    ExpectNear(fwd, Scaled(Complex(qextest::RefValues(ref, std::string(name) + ".dft")), 2.0 / n), tol,
               std::string(name) + " forward");
    // The reference holds the inverse sum without numpy's usual 1/n, so the same 2/n applies as in
    // the forward direction.
    ExpectNear(inv, Scaled(Complex(qextest::RefValues(ref, std::string(name) + ".idft")), 2.0 / n), tol,
               std::string(name) + " inverse");
  }
}

TEST_P(EngineTest, RealFormTransformsEverySequenceOfABatchLikeNumpy) {
  ExpectRealFormLikeNumpy(*engine, tol);
}

// An engine that only has the complex transform (a direct DFT), so that RealFFT
// takes the base class's way: two sequences a transform, split by symmetry.
class DirectDFT : public FFTEngine {
 public:
  DirectDFT() : FFTEngine(16384) {}
  // Copies the whole object, so length and mode go along.
  std::unique_ptr<FFTEngine> Clone() const override { return std::make_unique<DirectDFT>(*this); }
  bool CanDoDFT() const override { return true; }
  void DoFFT(cplx* data) override {
    const size_t n = m_n;
    // Each output needs all inputs, so the sums are collected here before data is overwritten. The
    // phase uses j * k modulo n, since it repeats every n: for n = 12, j = 7 and k = 11, 77
    // becomes 5. That keeps the angle below a full turn, where sine and cosine lose no digits. The
    // sign of m_mode sets the direction.
    std::vector<cplx> y(n);
    for (size_t k = 0; k < n; ++k)
      for (size_t j = 0; j < n; ++j)
        y[k] += data[j] * std::polar(1.0, -m_mode * 2.0 * M_PI * static_cast<double>(j * k % n) / n);
    for (size_t k = 0; k < n; ++k) data[k] = y[k] * (2.0 / static_cast<double>(n));
  }
  // Does nothing, so expected values for the split form must come from the complex form.
  void DoFFT(double*, double*) override {}
};

TEST(FFTEngine, RealFormOfAComplexOnlyEnginePairsSequences) {
  DirectDFT e;
  // Eleven sequences make five pairs and one left over. Two real sequences a and b travel as a +
  // ib, and A[k] = (Z[k] + conj Z[n - k]) / 2 recovers the first.
  ExpectRealFormLikeNumpy(e, 1e-12);
}

// The built-in engine's own transform splits a length into a last radix-4
// step over stages of 4, 2, 3 and 5, and takes real data through the complex
// transform of half the length: lengths that reach each stage and both ways
// of real data, against a direct DFT, to double precision.
TEST(FFTPow2Eng, MixedRadixLengthsEqualADirectDftInDoublePrecision) {
  FFTPow2Eng e;
  DirectDFT direct;
  // All lengths are multiples of 4, as the last step needs. The rest varies: 36 leaves 9, 40
  // leaves 10, 1000 leaves 250 = 2 * 5 * 5 * 5.
  for (size_t n : {8u, 12u, 24u, 36u, 40u, 96u, 120u, 200u, 512u, 1000u}) {
    for (bool complexValued : {false, true})
      for (FFT::Mode mode : {FFT::Forward, FFT::Inverse}) {
        std::vector<cplx> ours = RandomSignal(n, complexValued), expected = ours;
        e.FFT(ours.data(), n, mode);
        direct.FFT(expected.data(), n, mode);
        ExpectNear(ours, expected, 1e-12,
                   "n = " + std::to_string(n) + (complexValued ? " complex" : " real") + " mode " +
                       std::to_string(mode));
      }
    std::vector<double> re, im;
    for (const cplx& v : RandomSignal(n, true)) {
      re.push_back(v.real());
      im.push_back(v.imag());
    }
    // Yields the same signal as the one just split into re and im, because the seed is fixed.
    std::vector<cplx> expected = RandomSignal(n, true);
    direct.FFT(expected.data(), n, FFT::Inverse);
    e.FFT(re.data(), im.data(), n, FFT::Inverse);
    for (size_t i = 0; i < n; ++i)
      ASSERT_LT(std::abs(cplx(re[i], im[i]) - expected[i]), 1e-12)
          << "split form, n = " << n << " entry " << i;
  }
}

// The set-up of a length is made once and shared by every engine: engines on
// two threads, each going through several lengths (new to the process, so
// that both threads ask for them first) in turn, give exactly what a fresh
// engine gives.
TEST(FFTPow2Eng, SharedSetUpGivesTheSameSpectraOnTwoThreadsAndInterleavedLengths) {
  // 2400 = 32 * 3 * 25, 1296 = 16 * 81 and 3072 = 1024 * 3. Using one of them in an earlier test
  // would make its set-up ready beforehand and spoil the contest between the threads.
  const size_t lengths[] = {2400, 1296, 2048 + 1024};
  // Each thread has its own engine and its own result vector, so the set-up inside the engine code
  // is all they share.
  auto run = [&](std::vector<std::vector<cplx>>& results) {
    FFTPow2Eng e;
    for (int round = 0; round < 6; ++round)
      for (size_t n : lengths) {
        const FFT::Mode mode = round % 2 ? FFT::Inverse : FFT::Forward;
        // Rounds 2 and 5 use complex data, one forward and one inverse; the other four use real
        // data, also in both directions.
        std::vector<cplx> data = RandomSignal(n, round % 3 == 2);
        e.FFT(data.data(), n, mode);
        results.push_back(std::move(data));
      }
  };
  std::vector<std::vector<cplx>> first, second;
  // std::ref is needed because std::thread copies its arguments. The results may be read only
  // after both joins.
  std::thread a(run, std::ref(first)), b(run, std::ref(second));
  a.join();
  b.join();
  // Walks the 18 results in the order run stored them, so both loops must stay the same as there.
  size_t i = 0;
  for (int round = 0; round < 6; ++round)
    for (size_t n : lengths) {
      const FFT::Mode mode = round % 2 ? FFT::Inverse : FFT::Forward;
      std::vector<cplx> fresh = RandomSignal(n, round % 3 == 2);
      FFTPow2Eng().FFT(fresh.data(), n, mode);
      // Compares exactly, without a tolerance: the same steps on the same set-up must give the
      // same bits, and a half-finished table would show.
      EXPECT_EQ(first[i], fresh) << "first thread, round " << round << ", n = " << n;
      EXPECT_EQ(second[i], fresh) << "second thread, round " << round << ", n = " << n;
      ++i;
    }
}

TEST_P(EngineTest, SplitFormScalesLikeTheComplexForm) {
  const auto ref = qextest::ReadReference("fft.txt");
  const std::vector<cplx> in = Complex(qextest::RefValues(ref, "complex16.in"));
  for (auto [mode, key] :
       {std::pair{FFT::Forward, "complex16.dft"}, std::pair{FFT::Inverse, "complex16.idft"}}) {
    std::vector<double> re, im;
    for (const cplx& v : in) {
      re.push_back(v.real());
      im.push_back(v.imag());
    }
    // The split form overwrites both arrays, so they are refilled for each direction.
    engine->FFT(re.data(), im.data(), re.size(), mode);
    std::vector<cplx> out;
    for (size_t i = 0; i < re.size(); ++i) out.emplace_back(re[i], im[i]);
    ExpectNear(out, Scaled(Complex(qextest::RefValues(ref, key)), 2.0 / 16), tol, key);
  }
}

TEST_P(EngineTest, ForwardThenInverseReturnsFourOverNTimesTheInput) {
  // The FFT filter masks a spectrum and transforms it back, dividing out 4/n.
  for (bool complexValued : {false, true}) {
    // Each direction scales by 2/n, and the unscaled pair multiplies by n, which gives 4/n, here
    // 0.008. The length 500 is not a power of two.
    const std::vector<cplx> in = RandomSignal(500, complexValued);
    std::vector<cplx> data = in;
    engine->FFT(data.data(), data.size(), FFT::Forward);
    engine->FFT(data.data(), data.size(), FFT::Inverse);
    ExpectNear(data, Scaled(in, 4.0 / 500), tol, complexValued ? "complex" : "real");
  }
}

TEST_P(EngineTest, SinusoidOfAmplitudeOneShowsMagnitudeOneAtItsBin) {
  const size_t n = 1024, bin = 37;
  std::vector<cplx> data(n);
  // Exactly 37 periods fit into the data, so nothing leaks into bin 38. The raw sum at bin 37 has
  // magnitude n/2 = 512, which 2/n turns into 1; bin 987 mirrors it. The phase of 0.3 changes the
  // angle, not the magnitude.
  for (size_t i = 0; i < n; ++i) data[i] = std::sin(2.0 * M_PI * bin * i / n + 0.3);
  engine->FFT(data.data(), n, FFT::Forward);
  EXPECT_NEAR(std::abs(data[bin]), 1.0, 1e-5);
  EXPECT_NEAR(std::abs(data[n - bin]), 1.0, 1e-5);
  EXPECT_NEAR(std::abs(data[bin + 1]), 0.0, 1e-5);
}

TEST_P(EngineTest, CloneIsIndependentAndKeepsLengthAndMode) {
  // Sets a state other than the one used next, so the checks show that the clone took over both
  // length and direction.
  engine->Init(256, FFT::Inverse);
  std::unique_ptr<FFTEngine> clone = engine->Clone();
  ASSERT_TRUE(clone);
  auto const& cloned = *clone;
  auto const& original = *engine;
  EXPECT_EQ(typeid(cloned), typeid(original));
  EXPECT_EQ(clone->GetN(), 256u);
  EXPECT_EQ(clone->GetMode(), FFT::Inverse);
  EXPECT_EQ(clone->GetMaxPoints(), 16384u);
  EXPECT_TRUE(clone->CanDoDFT());
  // Interleaved use of both, then the original goes: the clone still works.
  std::vector<cplx> a = RandomSignal(256, true), b = a;
  engine->FFT(a.data(), 256, FFT::Forward);
  clone->FFT(b.data(), 256, FFT::Forward);
  // The limit is tight even for the single-precision engine, since both engines do the same
  // arithmetic and should round alike.
  ExpectNear(b, a, 1e-12, "clone");
  // A clone that still used memory of the original would fail in the next transform.
  engine.reset();
  clone->FFT(b.data(), 256, FFT::Inverse);
  ExpectNear(b, Scaled(RandomSignal(256, true), 4.0 / 256), tol, "clone after the original is gone");
}

TEST_P(EngineTest, EmptyLengthOrUnknownModeLeavesTheDataAlone) {
  std::vector<cplx> data = RandomSignal(64, true);
  const std::vector<cplx> before = data;
  engine->FFT(data.data(), 0, FFT::Forward);
  // Neither 0 nor the 2 below is a known direction. The engine must return before scaling or
  // reordering anything, so the data are compared exactly.
  engine->FFT(data.data(), 64, 0);
  std::vector<double> re(64, 1.0), im(64, 2.0);
  engine->FFT(re.data(), im.data(), 64, 2);
  EXPECT_EQ(data, before);
  EXPECT_EQ(re, std::vector<double>(64, 1.0));
  EXPECT_EQ(im, std::vector<double>(64, 2.0));
}

INSTANTIATE_TEST_SUITE_P(Engines, EngineTest, testing::Values(Kind::BuiltIn, Kind::Fftw),
                         [](const testing::TestParamInfo<Kind>& info) {
                           // GoogleTest appends this to the test name, where only letters, digits
                           // and underscores are allowed.
                           return info.param == Kind::BuiltIn ? std::string("BuiltIn") : std::string("Fftw");
                         });

TEST(FFTEngines, GiveTheSameSpectraWithinSinglePrecision) {
  const std::string path = ProgramFolderFftw();
  if (path.empty()) GTEST_SKIP() << "no libfftw3.so.3 in the program folder";
  FFTPow2Eng builtIn;
  FFTWEng fftw(path, 16384);
  for (size_t n : {256u, 4096u, 16384u}) {
    for (FFT::Mode mode : {FFT::Forward, FFT::Inverse}) {
      // Forward gets real data and inverse gets complex data, so both kinds pass through each
      // length.
      std::vector<cplx> a = RandomSignal(n, mode == FFT::Inverse), b = a;
      builtIn.FFT(a.data(), n, mode);
      fftw.FFT(b.data(), n, mode);
      ExpectNear(a, b, 1e-5, "n = " + std::to_string(n) + ", mode " + std::to_string(mode));
    }
  }
}

// ----------------------------------------------------------------- planning

template <typename Base>
class CountingEngine : public Base {
 public:
  using Base::Base;
  // FFT calls this virtual method when it has to prepare for a length or direction, so the count
  // shows how often it did. Base must still run, or nothing would be set up.
  void Init(unsigned long long n, FFT::Mode mode) override {
    ++inits;
    Base::Init(n, mode);
  }
  int inits = 0;
};

// The engine must have the inits counter, so it has to be a CountingEngine that has not been used
// yet.
template <typename Engine>
void ExpectPlansOnlyOnChange(Engine& e) {
  // Long enough for the longer of the two lengths used below.
  std::vector<cplx> data(1030);
  e.FFT(data.data(), 1024, FFT::Forward);
  e.FFT(data.data(), 1024, FFT::Forward);
  // The second call repeats length and direction and reuses the preparation.
  EXPECT_EQ(e.inits, 1);
  // The directions run inverse, forward, inverse, forward, each different from the call before: 1
  // + 4 = 5.
  for (int i = 0; i < 4; ++i) e.FFT(data.data(), 1024, i % 2 ? FFT::Forward : FFT::Inverse);
  EXPECT_EQ(e.inits, 5);
  // 1030 and 1024 share their power of two but are different lengths.
  e.FFT(data.data(), 1030, FFT::Forward);
  e.FFT(data.data(), 1024, FFT::Forward);
  EXPECT_EQ(e.inits, 7);
  EXPECT_EQ(e.GetN(), 1024u);
}

TEST(FFTEngines, PlanOnlyWhenLengthOrDirectionChanges) {
  CountingEngine<FFTPow2Eng> builtIn;
  ExpectPlansOnlyOnChange(builtIn);
  // The last length was 1024, which is 2 to the 10th.
  EXPECT_EQ(builtIn.GetLog2N(), 10u);
  const std::string path = ProgramFolderFftw();
  if (path.empty()) GTEST_SKIP() << "no libfftw3.so.3 in the program folder: FFTW half skipped";
  CountingEngine<FFTWEng> fftw(path, 16384);
  ExpectPlansOnlyOnChange(fftw);
}

// ------------------------------------------------------------- engine choice

TEST(CreateFFTEngine, TakesFftwFromTheProgramFolderOnlyWhenItLoads) {
  const std::string fftw = ProgramFolderFftw();
  struct Case {
    const char* what;
    std::vector<std::pair<std::string, std::string>> files;  // name in the folder, source ("" = junk)
    bool expectFftw;
  };
  std::vector<Case> cases = {
      {"empty folder", {}, false},
      {"not a library", {{"libfftw3.so.3", ""}}, false},
  };
  const std::string single = "/usr/lib/x86_64-linux-gnu/libfftw3f.so.3";
  // Only systems with this library installed run the case. Its entry points carry another prefix,
  // so the engine cannot use it.
  if (platform::IsRegularFile(single))
    cases.push_back({"single precision only: no fftw_ entry points", {{"libfftw3f.so.3", single}}, false});
  if (!fftw.empty()) {
    cases.push_back({"double precision", {{"libfftw3.so.3", fftw}}, true});
    // Sorted by name, the double-precision library comes first.
    if (platform::IsRegularFile(single))
      cases.push_back({"both precisions", {{"libfftw3f.so.3", single}, {"libfftw3.so.3", fftw}}, true});
  }
  for (const Case& c : cases) {
    // A new folder for each case, so that no library is left from the one before.
    const std::string folder = qextest::MakeTempDir("progfolder");
    for (const auto& [name, source] : c.files) {
      if (source.empty())
        qextest::WriteFile(folder + name, "not an ELF file");
      else
        std::filesystem::copy_file(source, folder + name);
    }
    // Must come before CreateFFTEngine, which looks in the program folder. It ends with the loop
    // body, after the engine has gone.
    ProgramFolderScope scope(folder);
    std::unique_ptr<FFTEngine> e = CreateFFTEngine();
    ASSERT_TRUE(e) << c.what;
    EXPECT_EQ(dynamic_cast<FFTWEng*>(e.get()) != nullptr, c.expectFftw) << c.what;
    EXPECT_EQ(e->GetMaxPoints(), 16384u) << c.what;
    std::vector<cplx> data(8, cplx(1.0, 0.0));
    e->FFT(data.data(), 8, FFT::Forward);
    EXPECT_NEAR(data[0].real(), 2.0, 1e-6) << c.what;  // 8 ones: DC 8, scaled by 2/8
  }
  // By now the other cases have run; the skip only makes the gap visible in the test report.
  if (fftw.empty()) GTEST_SKIP() << "no libfftw3.so.3 in the program folder: FFTW cases skipped";
}

TEST(FFTWEng, MissingLibraryIsNotOK) {
  FFTWEng e(qextest::TestRoot() + "no-such-libfftw3.so.3", 16384);
  EXPECT_FALSE(e.IsOK());
  std::vector<cplx> data(4, cplx(1.0, 0.0));
  e.FFT(data.data(), 4, FFT::Forward);  // nothing to run: data untouched
  EXPECT_EQ(data[0], cplx(1.0, 0.0));
}

TEST(GetPow2Int, ExponentOfThePowerOfTwoBelowWithinOneHundredth) {
  // The result is log2(x) + 0.01 rounded down. For 2030 that is 10.987 + 0.01, still 10; for 2040
  // it is 10.994 + 0.01, which reaches 11. Values below 1, zero and negative numbers give 0 rather
  // than a huge unsigned value.
  const std::pair<double, unsigned long long> cases[] = {
      {1024, 10}, {1000, 9}, {2030, 10}, {2040, 11}, {1, 0}, {2, 1}, {16384, 14}, {0.5, 0}, {0, 0}, {-4, 0}};
  for (auto [x, expected] : cases) EXPECT_EQ(GetPow2Int(x), expected) << x;
}

// --------------------------------------------------- radix-2 in-place routines

TEST(Radix2, BitReversalOfEightPoints) {
  std::vector<cplx> x;
  // The imaginary part is the negated index, which shows that both parts move together.
  for (int i = 0; i < 8; ++i) x.emplace_back(i, -i);
  ASSERT_TRUE(tracecore::BitReverse(x.data(), 3));
  // Index 1 is 001 in binary and swaps with 100 = 4; index 3 = 011 swaps with 110 = 6. 0, 2, 5 and
  // 7 read the same both ways and stay.
  const int order[] = {0, 4, 2, 6, 1, 5, 3, 7};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(x[i], cplx(order[i], -order[i]));
  std::vector<double> re(x.size()), im(x.size());
  for (int i = 0; i < 8; ++i) re[i] = im[i] = i;
  ASSERT_TRUE(tracecore::BitReverse(re.data(), im.data(), 3));
  for (int i = 0; i < 8; ++i) EXPECT_EQ(re[i], order[i]);
}

TEST(Radix2, TransformsEqualNumpyWithTheirOwnScaling) {
  const auto ref = qextest::ReadReference("fft.txt");
  const std::vector<cplx> in = Complex(qextest::RefValues(ref, "complex16.in"));
  const std::vector<cplx> dft = Complex(qextest::RefValues(ref, "complex16.dft"));
  const std::vector<cplx> idft = Complex(qextest::RefValues(ref, "complex16.idft"));
  // The radix-2 routines take the exponent, not the length: 4 means 16 points.
  const unsigned m = 4;
  // Interleaved: 2/N in both directions.
  std::vector<cplx> f = in, b = in;
  // The interleaved routine takes -1 for the inverse, while the split one below is called with 0.
  ASSERT_TRUE(tracecore::Radix2FFT(f.data(), m, 1));
  ASSERT_TRUE(tracecore::Radix2FFT(b.data(), m, -1));
  ExpectNear(f, Scaled(dft, 2.0 / 16), 1e-12, "interleaved forward");
  ExpectNear(b, Scaled(idft, 2.0 / 16), 1e-12, "interleaved inverse");
  // Split: unscaled forward, 1/N inverse; in double and in float.
  auto split = [&](auto zero, int dir) {
    using T = decltype(zero);
    std::vector<T> re, im;
    for (const cplx& v : in) {
      re.push_back(static_cast<T>(v.real()));
      im.push_back(static_cast<T>(v.imag()));
    }
    EXPECT_TRUE(tracecore::Radix2FFT(re.data(), im.data(), m, dir));
    std::vector<cplx> out;
    for (size_t i = 0; i < re.size(); ++i) out.emplace_back(re[i], im[i]);
    return out;
  };
  ExpectNear(split(0.0, 1), dft, 1e-12, "split double forward");
  ExpectNear(split(0.0, 0), Scaled(idft, 1.0 / 16), 1e-12, "split double inverse");
  ExpectNear(split(0.0f, 1), dft, 1e-5, "split float forward");
  ExpectNear(split(0.0f, 0), Scaled(idft, 1.0 / 16), 1e-5, "split float inverse");
}

TEST(Radix2, RefusesMoreThan16384Points) {
  // One element is enough, because exponent 15, or 32768 points, must be refused before the data
  // are touched.
  std::vector<cplx> x(1);
  float re = 0, im = 0;
  EXPECT_FALSE(tracecore::Radix2FFT(x.data(), 15, 1));
  EXPECT_FALSE(tracecore::BitReverse(x.data(), 15));
  EXPECT_FALSE(tracecore::Radix2FFT(&re, &im, 15, 1));
  EXPECT_EQ(tracecore::GetRadix2MaxPoints(), 16384u);
  tracecore::SetRadix2MaxPoints(4096);
  EXPECT_EQ(tracecore::GetRadix2MaxPoints(), 4096u);
  // The limit is shared by the whole process, so it goes back to its usual value for the tests
  // that follow.
  tracecore::SetRadix2MaxPoints(16384);
}

}  // namespace

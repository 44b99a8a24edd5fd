#include "platform/infomax/infomax.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "componentsplitter/mixture.h"
#include "platform/os/random.h"
#include "support/test_support.h"
#include "tools/componentsplitter/exporticaform.h"
#include "tools/componentsplitter/icaresults.h"
#include "tools/componentsplitter/infomaxbatch.h"

namespace {

using componentsplitter::Matrix;
using namespace icatest;

bool HasLine(std::string const& text, std::string const& line) {
  return ("\n" + text).find("\n" + line + "\n") != std::string::npos;
}

TEST(InfomaxScriptTest, OptionalLinesOnlyWithTextAndSwitchesAsOnOff) {
  struct Case {
    const char* what;
    std::function<void(componentsplitter::InfomaxOptions&)> set;
    std::vector<std::string> present, absent;
  } cases[] = {
      {"defaults",
       [](auto&) {},
       {"pca\t0", "sphering\ton", "bias\ton", "verbose\ton", "posact\ton", "wait\toff", "lrate\t1.0e-4",
        "maxsteps\t512", "blocksize\t20"},
       {"extended", "weightsinfile\tinput.wts", "biasfile", "signfile"}},
      {"empty extended and pca", [](auto& o) { o.pca.clear(); }, {}, {"extended", "pca"}},
      {"extended given", [](auto& o) { o.extended = "1"; }, {"extended\t1"}, {}},
      {"verbose off", [](auto& o) { o.verbose = false; }, {"verbose\toff"}, {"verbose\ton"}},
      {"weights in ticked", [](auto& o) { o.weightsIn = true; }, {"weightsinfile\tinput.wts"}, {}},
      {"bias file ticked without path", [](auto& o) { o.biasFileOn = true; }, {}, {"biasfile"}},
      {"sign file ticked",
       [](auto& o) { o.signFileOn = true, o.signFile = "/x/a.sgn"; },
       {"signfile\t/x/a.sgn"},
       {}},
  };
  for (auto const& c : cases) {
    componentsplitter::InfomaxOptions o;
    o.dataFile = "/tmp/d.dat";
    o.chans = 4;
    o.samples = "15360";
    o.weightsOut = "/tmp/d.wts";
    o.sphereOut = "/tmp/d.sph";
    c.set(o);
    const std::string text = componentsplitter::BuildInfomaxScript(o);
    EXPECT_EQ(
        text.rfind("datafile\t/tmp/d.dat\nchans\t4\ndatalength\t15360\nweightsoutfile\t/tmp/d.wts\n", 0), 0u)
        << c.what;
    for (auto const& l : c.present) EXPECT_TRUE(HasLine(text, l)) << c.what << ": " << l;
    for (auto const& l : c.absent) EXPECT_EQ(text.find(l), std::string::npos) << c.what << ": " << l;
    // What the tool writes, the program reads.
    infomax::Script s;
    std::string error;
    EXPECT_TRUE(infomax::ParseScript(text, s, error)) << c.what << ": " << error;
    EXPECT_EQ(s.chans, 4);
    EXPECT_EQ(s.verbose, o.verbose) << c.what;
  }
}

TEST(InfomaxScriptTest, TheProgramRefusesBadScripts) {
  const std::string head = "datafile\t/d\nchans\t4\ndatalength\t100\nweightsoutfile\t/w\n";
  struct Case {
    const char* what;
    std::string text;
  } cases[] = {
      {"unknown keyword", head + "colour\tblue\n"},
      {"channel count not a number", "datafile\t/d\nchans\tx\ndatalength\t100\nweightsoutfile\t/w\n"},
      {"no data file", "chans\t4\ndatalength\t100\nweightsoutfile\t/w\n"},
      {"switch neither on nor off", head + "sphering\tmaybe\n"},
      {"fewer samples than channels", "datafile\t/d\nchans\t4\ndatalength\t3\nweightsoutfile\t/w\n"},
      {"a learning rate that is not a number", head + "lrate\tfast\n"},
      {"a principal subspace", head + "pca\t2\n"},
  };
  for (auto const& c : cases) {
    infomax::Script s;
    std::string error;
    EXPECT_FALSE(infomax::ParseScript(c.text, s, error)) << c.what;
    EXPECT_FALSE(error.empty()) << c.what;
  }
}

TEST(InfomaxFilesTest, MatricesOfExactlyFourNSquaredBytesAreRead) {
  const std::string dir = qextest::MakeTempDir("infomaxfiles");
  // Column by column: value k is row k mod n, column k div n.
  std::string bytes;
  for (float f : {1.f, 2.f, 3.f, 4.f}) bytes.append(reinterpret_cast<char const*>(&f), 4);
  qextest::WriteFile(dir + "/ok.wts", bytes);
  qextest::WriteFile(dir + "/short.wts", bytes.substr(0, 12));
  std::vector<double> m;
  ASSERT_EQ(infomax::ReadMatrixFile(dir + "/ok.wts", 2, m), 0);
  EXPECT_EQ(m, (std::vector<double>{1, 3, 2, 4}));
  EXPECT_EQ(infomax::ReadMatrixFile(dir + "/short.wts", 2, m), -2);
  EXPECT_EQ(infomax::ReadMatrixFile(dir + "/none.wts", 2, m), -1);

  Matrix W, K;
  std::string message;
  EXPECT_EQ(componentsplitter::LoadInfomaxMatrices(dir + "/short.wts", dir + "/ok.wts", 2, W, K, message),
            -2);
  EXPECT_EQ(message, "Unable to load Weights: incompatible matrix size");
  EXPECT_EQ(componentsplitter::LoadInfomaxMatrices(dir + "/ok.wts", dir + "/none.sph", 2, W, K, message), -3);
  EXPECT_EQ(message, "Unable to load Spheres");
  ASSERT_EQ(componentsplitter::LoadInfomaxMatrices(dir + "/ok.wts", dir + "/ok.wts", 2, W, K, message), 0);
  EXPECT_EQ(W.at(0, 1), 3.0);
}

TEST(InfomaxProgramTest, RecoversKnownSourcesAsMneDoes) {
  const auto ref = Reference();
  ASSERT_TRUE(ref.count("mne_infomax_min_abs_r"));
  const std::string dir = qextest::MakeTempDir("infomaxrun");
  int rc = 0;
  auto rec = qextest::OpenNative(WriteMixture(dir, "mix"), rc);
  ASSERT_EQ(rc, 0);
  auto sel = componentsplitter::SelectSensors(*rec, {});
  Matrix X;
  ASSERT_EQ(componentsplitter::LoadDataMatrix(*rec, sel, X), 0);
  const std::string data = dir + "/ICA.dat";
  ASSERT_EQ(componentsplitter::WriteDataFile(data, X), 0);
  struct stat st {};
  ASSERT_EQ(::stat(data.c_str(), &st), 0);
  EXPECT_EQ(static_cast<size_t>(st.st_size), 4 * kSamples * 4) << "4 bytes x samples x sensors";

  componentsplitter::InfomaxOptions o;
  o.dataFile = data;
  o.chans = 4;
  o.samples = std::to_string(kSamples);
  o.weightsOut = dir + "/ICA.wts";
  o.sphereOut = dir + "/ICA.sph";
  o.verbose = false;
  // Three of the sources are sub-Gaussian: the extended form is needed, as MNE uses it. Every
  // other setting is the form's default (512 steps in blocks of 20), as a user runs it.
  o.extended = "1";
  o.signFileOn = true;
  o.signFile = dir + "/ICA.sgn";
  qextest::WriteFile(dir + "/my_batch.sc", componentsplitter::BuildInfomaxScript(o));
  const std::string program = std::string(QEX_PROGRAM_DIR) + "/ica32";
  std::string output;
  // At normal priority: at the tool's niceness a busy machine (a build beside the tests) leaves the
  // program a tenth of a core; what is checked here is what it computes, not how it yields.
  ASSERT_EQ(componentsplitter::RunInfomaxProgram(program, dir + "/my_batch.sc", dir, {}, output, {}, 0), 0)
      << output;
  Matrix W, K, M, Minv;
  std::string message;
  ASSERT_EQ(componentsplitter::LoadInfomaxMatrices(o.weightsOut, o.sphereOut, 4, W, K, message), 0)
      << message;
  ASSERT_EQ(componentsplitter::UnmixingAndInverse(W, K, M, Minv), 0);
  const double r = MinBestCorrelation(Apply(M, X));
  EXPECT_GT(r, 0.99);
  EXPECT_GT(r, ref.at("mne_infomax_min_abs_r")[0] - 0.005);
  // The sine, the square wave and the sawtooth are sub-Gaussian, the Laplacian noise is not.
  const std::string signs = qextest::ReadFile(o.signFile);
  EXPECT_EQ(std::count(signs.begin(), signs.end(), '-'), 3) << signs;

  // A data file shorter than the script says: the program fails, and says why.
  o.samples = std::to_string(kSamples + 10);
  o.signFileOn = false;
  qextest::WriteFile(dir + "/bad.sc", componentsplitter::BuildInfomaxScript(o));
  output.clear();
  EXPECT_EQ(componentsplitter::RunInfomaxProgram(program, dir + "/bad.sc", dir, {}, output), -2);
  EXPECT_NE(output.find("fewer samples"), std::string::npos) << output;
  EXPECT_EQ(componentsplitter::RunInfomaxProgram(dir + "/no-such-program", dir + "/bad.sc", dir, {}, output),
            -1);
  // The tool's own runs are at its lower priority.
  qextest::WriteFile(dir + "/niceness.sh", "#!/bin/sh\nnice\n");
  ::chmod((dir + "/niceness.sh").c_str(), 0755);
  output.clear();
  ASSERT_EQ(componentsplitter::RunInfomaxProgram(dir + "/niceness.sh", dir + "/bad.sc", dir, {}, output), 0);
  EXPECT_EQ(std::stoi(output), std::max(::getpriority(PRIO_PROCESS, 0), componentsplitter::kInfomaxNice))
      << output;
  // Stopping kills it.
  o.samples = std::to_string(kSamples);
  o.stop = "0";
  o.maxSteps = "100000";
  qextest::WriteFile(dir + "/long.sc", componentsplitter::BuildInfomaxScript(o));
  int polls = 0;
  EXPECT_EQ(componentsplitter::RunInfomaxProgram(
                program, dir + "/long.sc", dir, [&polls] { return ++polls > 2; }, output),
            -3);
}

// At a learning rate far too small to overshoot, every step turns the weights
// the way the one before did: the angle never reaches the annealing angle, the
// rate is never lowered, and the run would go on to its step limit. It ends
// after 21 such steps in a row, and says why.
TEST(InfomaxProgramTest, StepsThatKeepTheirDirectionEndTheTraining) {
  constexpr size_t n = 4, frames = 4000;
  platform::Random rnd(3);
  auto uniform = [&rnd] { return (rnd.Next() + 0.5) / 32768.0; };
  std::vector<double> data(n * frames, 0.0);
  for (size_t t = 0; t < frames; ++t) {
    double s[n];
    for (size_t c = 0; c < n; ++c) {
      const double u = uniform();
      s[c] = c % 2 ? (u < 0.5 ? std::log(2 * u) : -std::log(2 * (1 - u))) : 2 * u - 1;
    }
    for (size_t i = 0; i < n; ++i)
      for (size_t j = 0; j < n; ++j) data[i * frames + t] += (i == j ? 2.0 : 0.3) * s[j];
  }
  infomax::Script script;
  script.chans = n;
  script.frames = frames;
  script.lrate = 1e-6;
  script.stop = 0;
  script.maxsteps = 200;
  script.extended = 1;
  infomax::Result result;
  std::string log;
  ASSERT_EQ(infomax::Run(script, data, nullptr, result, &log), 0);
  // Steps 3 to 23 are the first whose angles are measured.
  EXPECT_EQ(result.steps, 23);
  EXPECT_NE(log.find("the last 21 steps turned by no more than the annealing angle: training ends"),
            std::string::npos)
      << log;
}

// Forty channels are enough work for the long sweeps (covariance, sphering,
// the kurtosis of the components, their signs) to be shared among threads:
// the data come out white, and two runs give the very same numbers.
TEST(InfomaxProgramTest, SweepsSharedAmongThreadsGiveTheSameNumbersEveryRun) {
  constexpr size_t n = 40, frames = 6000;
  platform::Random rnd(7);
  auto uniform = [&rnd] { return (rnd.Next() + 0.5) / 32768.0; };
  std::vector<double> sources(n * frames), mix(n * n), data(n * frames, 0.0);
  for (size_t c = 0; c < n; ++c)
    for (size_t t = 0; t < frames; ++t) {
      const double u = uniform();
      sources[c * frames + t] = c % 2 ? (u < 0.5 ? std::log(2 * u) : -std::log(2 * (1 - u))) : 2 * u - 1;
    }
  for (size_t k = 0; k < n * n; ++k) mix[k] = uniform() - 0.5 + (k % (n + 1) == 0 ? 2.0 : 0.0);
  for (size_t i = 0; i < n; ++i)
    for (size_t j = 0; j < n; ++j)
      for (size_t t = 0; t < frames; ++t) data[i * frames + t] += mix[i * n + j] * sources[j * frames + t];
  infomax::Script script;
  script.chans = n;
  script.frames = frames;
  script.extended = 10;
  script.maxsteps = 1;
  script.verbose = false;
  std::vector<double> first = data, second = data;
  infomax::Result a, b;
  ASSERT_EQ(infomax::Run(script, first, nullptr, a, nullptr), 0);
  ASSERT_EQ(infomax::Run(script, second, nullptr, b, nullptr), 0);
  EXPECT_EQ(first, second);
  EXPECT_EQ(a.weights, b.weights);
  EXPECT_EQ(a.sphere, b.sphere);
  EXPECT_EQ(a.bias, b.bias);
  EXPECT_EQ(a.signs, b.signs);
  // The sphere is twice the inverse square root of the covariance.
  double worst = 0;
  for (size_t i = 0; i < n; ++i)
    for (size_t j = 0; j <= i; ++j) {
      double c = 0;
      for (size_t t = 0; t < frames; ++t) c += first[i * frames + t] * first[j * frames + t];
      worst = std::max(worst, std::fabs(c / (frames - 1) - (i == j ? 4.0 : 0.0)));
    }
  EXPECT_LT(worst, 1e-9);
}

}  // namespace

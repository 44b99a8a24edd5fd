#include "platform/infomax/infomax.h"

#include <newmat/newmatap.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <numeric>
#include <sstream>
#include <thread>
#include <utility>

#include "platform/os/atomicfile.h"
#include "platform/os/numconv.h"
#include "platform/os/random.h"
#include "vectorkernels/infomaxsteps.h"

namespace infomax {

namespace {

constexpr long kMaxChans = 4096;
constexpr double kMaxWeight = 1e8;      // weights beyond this count as blown up
constexpr double kMinLrate = 1e-12;     // below this a restart is pointless
constexpr double kRestartFactor = 0.9;  // learning-rate factor after a blow-up
constexpr double kDegConst = 180.0 / 3.14159265358979323846;
// Extended: once the signs of the components have come out the same this many
// estimates in a row, the kurtosis is estimated half as often. The signs
// settle early in a run; estimating them every block to its end would cost
// several hundred times the training itself.
constexpr int kSignCountThreshold = 25;
constexpr long kSignCountStep = 2;
// Training ends once this many steps in a row have turned the weights by no
// more than the annealing angle: the learning rate is no longer annealed, and
// further steps at it only drift. Without this a run whose steps keep their
// direction goes on to the step limit.
constexpr int kSmallAngleSteps = 20;

bool ParseLong(std::string const& text, long& v) {
  double d;
  size_t used = 0;
  if (!platform::ParseDouble(text, d, &used) || used != text.size() || d != std::floor(d) ||
      std::fabs(d) > 1e15)
    return false;
  v = static_cast<long>(d);
  return true;
}

bool ParseOnOff(std::string const& text, bool& v) {
  if (text == "on")
    v = true;
  else if (text == "off")
    v = false;
  else
    return false;
  return true;
}

}  // namespace

bool ParseScript(std::string const& text, Script& s, std::string& error) {
  s = Script();
  std::istringstream in(text);
  std::string line;
  int number = 0;
  bool seen[4] = {false, false, false, false};
  while (std::getline(in, line)) {
    ++number;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const size_t b = line.find_first_not_of(" \t");
    if (b == std::string::npos || line[b] == '#') continue;
    const size_t e = line.find_first_of(" \t", b);
    const std::string key = line.substr(b, e == std::string::npos ? std::string::npos : e - b);
    std::string value;
    if (e != std::string::npos) {
      const size_t vb = line.find_first_not_of(" \t", e);
      if (vb != std::string::npos) {
        const size_t ve = line.find_last_not_of(" \t");
        value = line.substr(vb, ve - vb + 1);
      }
    }
    auto fail = [&](char const* what) {
      error = "line " + std::to_string(number) + " (" + key + "): " + what;
      return false;
    };
    double d = 0;
    size_t used = 0;
    auto number_ok = [&] {
      return platform::ParseDouble(value, d, &used) && used == value.size() && std::isfinite(d);
    };
    if (key == "datafile") {
      if (value.empty()) return fail("a path is needed");
      s.datafile = value;
      seen[0] = true;
    } else if (key == "chans") {
      if (!ParseLong(value, s.chans) || s.chans < 1 || s.chans > kMaxChans)
        return fail("not a channel count");
      seen[1] = true;
    } else if (key == "datalength" || key == "frames") {
      if (!ParseLong(value, s.frames) || s.frames < 2) return fail("not a sample count");
      seen[2] = true;
    } else if (key == "weightsoutfile" || key == "WeightsOutFile") {
      if (value.empty()) return fail("a path is needed");
      s.weightsoutfile = value;
      seen[3] = true;
    } else if (key == "spherefile" || key == "SphereFile") {
      s.spherefile = value;
    } else if (key == "weightsinfile" || key == "WeightsInFile") {
      s.weightsinfile = value;
    } else if (key == "biasfile") {
      s.biasfile = value;
    } else if (key == "signfile") {
      s.signfile = value;
    } else if (key == "sphering") {
      if (!ParseOnOff(value, s.sphering)) return fail("on or off expected");
    } else if (key == "bias") {
      if (!ParseOnOff(value, s.bias)) return fail("on or off expected");
    } else if (key == "posact") {
      if (!ParseOnOff(value, s.posact)) return fail("on or off expected");
    } else if (key == "verbose") {
      if (!ParseOnOff(value, s.verbose)) return fail("on or off expected");
    } else if (key == "wait") {
      if (!ParseOnOff(value, s.wait)) return fail("on or off expected");
    } else if (key == "extended") {
      if (!ParseLong(value, s.extended)) return fail("a whole number expected");
    } else if (key == "pca") {
      if (!ParseLong(value, s.pca) || s.pca < 0) return fail("a component count expected");
    } else if (key == "blocksize") {
      if (!ParseLong(value, s.blocksize) || s.blocksize < 0) return fail("a block size expected");
    } else if (key == "maxsteps") {
      if (!ParseLong(value, s.maxsteps) || s.maxsteps < 1) return fail("a step count expected");
    } else if (key == "lrate") {
      if (!number_ok() || d < 0) return fail("a learning rate expected");
      s.lrate = d;
    } else if (key == "stop") {
      if (!number_ok() || d < 0) return fail("a number expected");
      s.stop = d;
    } else if (key == "annealstep") {
      if (!number_ok() || d <= 0 || d > 1) return fail("a factor in (0, 1] expected");
      s.annealstep = d;
    } else if (key == "annealdeg") {
      if (!number_ok() || d < 0) return fail("an angle expected");
      s.annealdeg = d;
    } else if (key == "momentum") {
      if (!number_ok() || d < 0 || d >= 1) return fail("a momentum in [0, 1) expected");
      s.momentum = d;
    } else {
      return fail("unknown keyword");
    }
  }
  char const* names[4] = {"datafile", "chans", "datalength", "weightsoutfile"};
  for (int k = 0; k < 4; ++k)
    if (!seen[k]) {
      error = std::string("the script names no ") + names[k];
      return false;
    }
  if (s.frames <= s.chans) {
    error = "there must be more samples than channels";
    return false;
  }
  if (s.pca != 0 && s.pca != s.chans) {
    error = "pca: only all components (0) are supported";
    return false;
  }
  return true;
}

bool MatrixFromBytes(std::string const& bytes, size_t n, std::vector<double>& m) {
  if (n == 0 || bytes.size() != 4 * n * n) return false;
  m.assign(n * n, 0.0);
  for (size_t k = 0; k < n * n; ++k) {
    float f;
    std::memcpy(&f, bytes.data() + 4 * k, 4);
    m[(k % n) * n + k / n] = f;
  }
  return true;
}

int ReadMatrixFile(std::string const& path, size_t n, std::vector<double>& m) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return -1;
  std::ostringstream ss;
  ss << in.rdbuf();
  if (in.bad()) return -1;
  return MatrixFromBytes(ss.str(), n, m) ? 0 : -2;
}

bool WriteMatrixFile(std::string const& path, size_t n, std::vector<double> const& m) {
  if (m.size() != n * n) return false;
  std::string bytes(4 * n * n, '\0');
  for (size_t k = 0; k < n * n; ++k) {
    const float f = static_cast<float>(m[(k % n) * n + k / n]);
    std::memcpy(bytes.data() + 4 * k, &f, 4);
  }
  return platform::WriteFileAtomic(path, bytes);
}

int ReadDataFile(std::string const& path, size_t chans, size_t frames, std::vector<double>& data) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return -1;
  data.assign(chans * frames, 0.0);
  std::vector<float> frame(chans);
  int rc = 0;
  for (size_t t = 0; t < frames && rc == 0; ++t) {
    if (std::fread(frame.data(), 4, chans, f) != chans) rc = -2;
    for (size_t c = 0; c < chans && rc == 0; ++c) {
      if (!std::isfinite(frame[c])) rc = -3;
      data[c * frames + t] = frame[c];
    }
  }
  std::fclose(f);
  return rc;
}

namespace {

// The long sweeps over the data (covariance, sphering, the signs of the
// components) are shared among a few threads. Every sum runs over the samples
// in their order whatever the split (the threads take whole rows of the
// result), so the numbers do not depend on the thread count.
constexpr size_t kThreadedWork = size_t{1} << 22;  // multiply-adds

unsigned SweepThreads(size_t work, size_t rows) {
  if (work < kThreadedWork || rows < 2) return 1;
  const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
  return static_cast<unsigned>(std::min<size_t>({cores, 4, rows}));
}

// f(k, threads) for k = 0 .. threads-1, k = 0 on the calling thread. When a
// thread cannot be started its share runs on the calling thread.
template <class F>
void Share(unsigned threads, F const& f) {
  std::vector<std::thread> started;
  std::vector<unsigned> left;
  for (unsigned k = 1; k < threads; ++k) {
    try {
      started.emplace_back([&f, k, threads] { f(k, threads); });
    } catch (...) {
      left.push_back(k);
    }
  }
  f(0, threads);
  for (unsigned k : left) f(k, threads);
  for (std::thread& t : started) t.join();
}

// The contiguous share [begin, end) of `rows` rows for thread k of `threads`.
std::pair<size_t, size_t> ShareOf(size_t rows, unsigned k, unsigned threads) {
  return {rows * k / threads, rows * (k + 1) / threads};
}

// The work of a training run, on the data held sample after sample (the
// values of one sample side by side), so that a block of shuffled samples is
// a few rows and every inner loop runs over components or channels, where
// the compiler uses vector instructions. Each value is summed in the order of
// the plain loops (samples, then channels, in turn), so the results are
// theirs to the last bit.
struct Engine {
  size_t n = 0, frames = 0;
  std::vector<double> xs;  // frames x n

  // Symmetric inverse square root of the covariance of the channels (centred
  // data). False for a rank-deficient covariance.
  bool InverseSqrtCov(std::vector<double>& out) const;
  // x <- m x for every sample (m row-major n x n), also into data (n x frames).
  void Transform(std::vector<double> const& m, std::vector<double>& data);
  // Over the samples t (in order; samples[0 .. count-1], or all when null)
  // and v = W x_t: sums[i] = sum of v_i, or with `moments` sums[i] = sum of
  // v_i^2 and sums[n + i] = sum of v_i^4.
  void ComponentSums(std::vector<double> const& WT, size_t const* samples, size_t count, bool moments,
                     std::vector<double>& sums) const;
};

bool Engine::InverseSqrtCov(std::vector<double>& out) const {
  std::vector<double> acc(n * n, 0.0);
  // Rows dealt out in turn, as their lengths grow with the row.
  const unsigned threads = SweepThreads(n * n * frames / 2, n);
  Share(threads, [&](unsigned k, unsigned count) {
    vectorkernels::CovarianceRows(xs.data(), n, frames, k, count, acc.data());
  });
  NEWMAT::SymmetricMatrix cov(static_cast<int>(n));
  for (size_t i = 0; i < n; ++i)
    for (size_t j = 0; j <= i; ++j)
      cov(static_cast<int>(i) + 1, static_cast<int>(j) + 1) =
          acc[i * n + j] / static_cast<double>(frames - 1);
  NEWMAT::DiagonalMatrix d;
  NEWMAT::Matrix v;
  try {
    NEWMAT::EigenValues(cov, d, v);
  } catch (...) {
    return false;
  }
  double top = 0;
  for (size_t k = 0; k < n; ++k) top = std::max(top, d(static_cast<int>(k) + 1));
  for (size_t k = 0; k < n; ++k)
    if (!(d(static_cast<int>(k) + 1) > top * 1e-12)) return false;
  out.assign(n * n, 0.0);
  for (size_t i = 0; i < n; ++i)
    for (size_t j = 0; j < n; ++j) {
      double s = 0;
      for (size_t k = 0; k < n; ++k) {
        const int kk = static_cast<int>(k) + 1;
        s += v(static_cast<int>(i) + 1, kk) * v(static_cast<int>(j) + 1, kk) / std::sqrt(d(kk));
      }
      out[i * n + j] = s;
    }
  return true;
}

void Engine::Transform(std::vector<double> const& m, std::vector<double>& data) {
  std::vector<double> mT(n * n);
  for (size_t i = 0; i < n; ++i)
    for (size_t j = 0; j < n; ++j) mT[j * n + i] = m[i * n + j];
  // Samples are independent: the threads take runs of them.
  Share(SweepThreads(n * n * frames, frames), [&](unsigned k, unsigned count) {
    const auto [begin, end] = ShareOf(frames, k, count);
    vectorkernels::TransformSamples(xs.data(), data.data(), mT.data(), n, frames, begin, end);
  });
}

void Engine::ComponentSums(std::vector<double> const& WT, size_t const* samples, size_t count, bool moments,
                           std::vector<double>& sums) const {
  // The threads take runs of components, each over all the samples.
  Share(SweepThreads(n * n * count, n / 4), [&](unsigned k, unsigned threads) {
    const auto [begin, end] = ShareOf(n / 4, k, threads);
    const size_t i0 = 4 * begin, i1 = end == n / 4 ? n : 4 * end;
    vectorkernels::ProjectedSums(xs.data(), n, WT.data(), samples, count, i0, i1, moments, sums.data());
  });
}

void Transpose(std::vector<double> const& m, size_t n, std::vector<double>& mT) {
  mT.resize(n * n);
  for (size_t i = 0; i < n; ++i)
    for (size_t j = 0; j < n; ++j) mT[j * n + i] = m[i * n + j];
}

void Say(std::string* log, LineSink const& lines, std::string const& text) {
  if (log) *log += text + "\n";
  if (lines) lines(text);
}

}  // namespace

int Run(Script const& s, std::vector<double>& data, std::vector<double> const* initialWeights, Result& result,
        std::string* log, LineSink const& lines) {
  const size_t n = static_cast<size_t>(s.chans);
  const size_t frames = static_cast<size_t>(s.frames);
  if (n == 0 || frames <= n || data.size() != n * frames) return -1;
  if (initialWeights && initialWeights->size() != n * n) return -1;

  Engine e;
  e.n = n;
  e.frames = frames;
  e.xs.resize(n * frames);
  for (size_t i = 0; i < n; ++i) {
    double* x = data.data() + i * frames;
    const double mean = std::accumulate(x, x + frames, 0.0) / static_cast<double>(frames);
    for (size_t t = 0; t < frames; ++t) {
      x[t] -= mean;
      e.xs[t * n + i] = x[t];
    }
  }
  std::vector<double> sphere(n * n, 0.0);
  std::vector<double> isc;
  if (!e.InverseSqrtCov(isc)) return -3;
  if (s.sphering) {
    for (size_t k = 0; k < n * n; ++k) sphere[k] = 2.0 * isc[k];
    e.Transform(sphere, data);
  } else {
    for (size_t i = 0; i < n; ++i) sphere[i * n + i] = 1.0;
  }

  const bool extended = s.extended != 0;
  const long extblocks = s.extended > 0 ? s.extended : 0;
  const size_t fixedSub = s.extended < 0 ? static_cast<size_t>(-s.extended) : 0;
  double lrate = s.lrate > 0 ? s.lrate : 0.00065 / std::log(std::max<double>(2.0, static_cast<double>(n)));
  const size_t block =
      s.blocksize > 0
          ? std::min<size_t>(static_cast<size_t>(s.blocksize), frames)
          : static_cast<size_t>(std::ceil(std::min(5 * std::log(static_cast<double>(frames)), 0.3 * frames)));
  const double annealstep = s.annealstep > 0 ? s.annealstep : (extended ? 0.98 : 0.9);

  std::vector<double> startW(n * n, 0.0);
  if (initialWeights)
    startW = *initialWeights;
  else
    for (size_t i = 0; i < n; ++i) startW[i * n + i] = 1.0;

  platform::Random random(5489);
  std::vector<double> W, WT, bias, signs, oldW, oldDelta, prevStep;
  std::vector<size_t> order(frames);
  // u, y and th (the tanh of u, extended) hold a block sample after sample.
  std::vector<double> u(n * block), y(n * block), th(extended ? n * block : 0), grad(n * n), acc(n), bsum(n);
  int step = 0;
  bool restart = true;
  while (restart) {
    restart = false;
    W = startW;
    Transpose(W, n, WT);
    bias.assign(n, 0.0);
    signs.assign(n, 1.0);
    for (size_t i = 0; i < fixedSub && i < n; ++i) signs[i] = -1.0;
    oldW = W;
    oldDelta.assign(n * n, 0.0);
    prevStep.assign(n * n, 0.0);
    step = 0;
    long blockno = 0;
    long interval = extblocks;  // blocks between two kurtosis estimates
    int unchanged = 0;          // estimates in a row that kept every sign
    int smallAngles = 0;        // steps in a row that turned by no more than annealdeg
    bool estimated = false;
    double change = 0;
    while (step < s.maxsteps) {
      std::iota(order.begin(), order.end(), size_t{0});
      random.Shuffle(order.begin(), order.end());
      for (size_t b0 = 0; b0 + block <= frames; b0 += block) {
        vectorkernels::TrainInfomaxBlock(vectorkernels::InfomaxBlock{
            n, block, s.bias, extended, lrate, s.momentum, e.xs.data(), order.data() + b0, signs.data(),
            u.data(), y.data(), th.data(), grad.data(), acc.data(), bsum.data(), W.data(), WT.data(),
            prevStep.data(), bias.data()});
        ++blockno;
        if (extended && interval > 0 && blockno % interval == 0) {
          // Kurtosis of each component over a stretch of the data picks its sign.
          const size_t m = std::min<size_t>(frames, 6000);
          std::vector<double> moments(2 * n, 0.0);  // m2, then m4
          e.ComponentSums(WT, order.data(), m, true, moments);
          bool same = estimated;
          for (size_t i = 0; i < n; ++i) {
            const double m2 = moments[i] / static_cast<double>(m),
                         m4 = moments[n + i] / static_cast<double>(m);
            const double sign = m2 > 0 && m4 / (m2 * m2) - 3.0 < 0 ? -1.0 : 1.0;
            same = same && sign == signs[i];
            signs[i] = sign;
          }
          estimated = true;
          unchanged = same ? unchanged + 1 : 0;
          if (unchanged >= kSignCountThreshold) {
            interval *= kSignCountStep;
            unchanged = 0;
          }
        }
        const double big = *std::max_element(W.begin(), W.end(),
                                             [](double a, double b) { return std::fabs(a) < std::fabs(b); });
        if (!std::isfinite(big) || std::fabs(big) > kMaxWeight) {
          restart = true;
          break;
        }
      }
      if (restart) break;
      ++step;
      change = 0;
      double dot = 0, oldNorm = 0;
      for (size_t k = 0; k < n * n; ++k) {
        const double d = W[k] - oldW[k];
        change += d * d;
        dot += d * oldDelta[k];
        oldNorm += oldDelta[k] * oldDelta[k];
        oldDelta[k] = d;
      }
      oldW = W;
      double angle = 0;
      if (step > 2 && change > 0 && oldNorm > 0)
        angle = std::acos(std::clamp(dot / std::sqrt(change * oldNorm), -1.0, 1.0)) * kDegConst;
      if (s.verbose) {
        char line[160];
        std::snprintf(line, sizeof line, "step %d - lrate %.6g, wchange %.6g, angledelta %.1f deg", step,
                      lrate, change, angle);
        Say(log, lines, line);
      }
      if (step > 2 && angle > s.annealdeg) lrate *= annealstep;
      if (step > 2 && change < s.stop) break;
      smallAngles = step > 2 && angle <= s.annealdeg ? smallAngles + 1 : 0;
      if (smallAngles > kSmallAngleSteps) {
        if (s.verbose)
          Say(log, lines,
              "the last " + std::to_string(smallAngles) +
                  " steps turned by no more than the annealing angle: " + "training ends");
        break;
      }
    }
    if (restart) {
      lrate *= kRestartFactor;
      Say(log, lines, "weights blew up: restarting with a lower learning rate");
      if (lrate < kMinLrate) return -2;
    }
  }

  if (s.posact) {
    // Each component's activation made net-positive.
    std::vector<double> sums(n, 0.0);
    e.ComponentSums(WT, nullptr, frames, false, sums);
    for (size_t i = 0; i < n; ++i)
      if (sums[i] < 0)
        for (size_t j = 0; j < n; ++j) W[i * n + j] = -W[i * n + j];
  }
  result.weights = W;
  result.sphere = sphere;
  result.bias = bias;
  result.signs = signs;
  result.steps = step;
  return 0;
}

}  // namespace infomax

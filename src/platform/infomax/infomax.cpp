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

#include "platform/os/atomicfile.h"
#include "platform/os/numconv.h"
#include "platform/os/random.h"

namespace infomax {

namespace {

constexpr long kMaxChans = 4096;
constexpr double kMaxWeight = 1e8;      // weights beyond this count as blown up
constexpr double kMinLrate = 1e-12;     // below this a restart is pointless
constexpr double kRestartFactor = 0.9;  // learning-rate factor after a blow-up
constexpr double kDegConst = 180.0 / 3.14159265358979323846;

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

// Symmetric inverse square root of the covariance of the rows (centred data).
bool InverseSqrtCov(std::vector<double> const& data, size_t n, size_t frames, std::vector<double>& out) {
  NEWMAT::SymmetricMatrix cov(static_cast<int>(n));
  for (size_t i = 0; i < n; ++i)
    for (size_t j = 0; j <= i; ++j) {
      double s = 0;
      for (size_t t = 0; t < frames; ++t) s += data[i * frames + t] * data[j * frames + t];
      cov(static_cast<int>(i) + 1, static_cast<int>(j) + 1) = s / static_cast<double>(frames - 1);
    }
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

  for (size_t i = 0; i < n; ++i) {
    double* x = data.data() + i * frames;
    const double mean = std::accumulate(x, x + frames, 0.0) / static_cast<double>(frames);
    for (size_t t = 0; t < frames; ++t) x[t] -= mean;
  }
  std::vector<double> sphere(n * n, 0.0);
  std::vector<double> isc;
  if (!InverseSqrtCov(data, n, frames, isc)) return -3;
  if (s.sphering) {
    for (size_t k = 0; k < n * n; ++k) sphere[k] = 2.0 * isc[k];
    std::vector<double> x(n);
    for (size_t t = 0; t < frames; ++t) {
      for (size_t i = 0; i < n; ++i) x[i] = data[i * frames + t];
      for (size_t i = 0; i < n; ++i) {
        double v = 0;
        for (size_t j = 0; j < n; ++j) v += sphere[i * n + j] * x[j];
        data[i * frames + t] = v;
      }
    }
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
  std::vector<double> W, bias, signs, oldW, oldDelta, prevStep;
  std::vector<size_t> order(frames);
  std::vector<double> u(n * block), y(n * block), grad(n * n), next(n * n);
  int step = 0;
  bool restart = true;
  while (restart) {
    restart = false;
    W = startW;
    bias.assign(n, 0.0);
    signs.assign(n, 1.0);
    for (size_t i = 0; i < fixedSub && i < n; ++i) signs[i] = -1.0;
    oldW = W;
    oldDelta.assign(n * n, 0.0);
    prevStep.assign(n * n, 0.0);
    step = 0;
    long blockno = 0;
    double change = 0;
    while (step < s.maxsteps) {
      std::iota(order.begin(), order.end(), size_t{0});
      random.Shuffle(order.begin(), order.end());
      for (size_t b0 = 0; b0 + block <= frames; b0 += block) {
        for (size_t i = 0; i < n; ++i)
          for (size_t t = 0; t < block; ++t) {
            double v = s.bias ? bias[i] : 0.0;
            const size_t col = order[b0 + t];
            for (size_t j = 0; j < n; ++j) v += W[i * n + j] * data[j * frames + col];
            u[i * block + t] = v;
          }
        // grad = block * I + phi(u) u^T, phi = 1 - 2 logistic(u), or -sign tanh(u) - u (extended)
        for (size_t i = 0; i < n; ++i)
          for (size_t t = 0; t < block; ++t) {
            const double v = u[i * block + t];
            y[i * block + t] = extended ? -signs[i] * std::tanh(v) - v : 1.0 - 2.0 / (1.0 + std::exp(-v));
          }
        for (size_t i = 0; i < n; ++i)
          for (size_t j = 0; j < n; ++j) {
            double g = i == j ? static_cast<double>(block) : 0.0;
            for (size_t t = 0; t < block; ++t) g += y[i * block + t] * u[j * block + t];
            grad[i * n + j] = g;
          }
        for (size_t i = 0; i < n; ++i)
          for (size_t j = 0; j < n; ++j) {
            double v = 0;
            for (size_t k = 0; k < n; ++k) v += grad[i * n + k] * W[k * n + j];
            next[i * n + j] = lrate * v + s.momentum * prevStep[i * n + j];
          }
        for (size_t k = 0; k < n * n; ++k) {
          W[k] += next[k];
          prevStep[k] = next[k];
        }
        if (s.bias)
          for (size_t i = 0; i < n; ++i) {
            double sum = 0;
            for (size_t t = 0; t < block; ++t) {
              const double v = u[i * block + t];
              sum += extended ? -2.0 * std::tanh(v) : 1.0 - 2.0 / (1.0 + std::exp(-v));
            }
            bias[i] += lrate * sum;
          }
        ++blockno;
        if (extended && extblocks > 0 && blockno % extblocks == 0) {
          // Kurtosis of each component over a stretch of the data picks its sign.
          const size_t m = std::min<size_t>(frames, 6000);
          for (size_t i = 0; i < n; ++i) {
            double m2 = 0, m4 = 0;
            for (size_t t = 0; t < m; ++t) {
              double v = 0;
              for (size_t j = 0; j < n; ++j) v += W[i * n + j] * data[j * frames + order[t]];
              m2 += v * v;
              m4 += v * v * v * v;
            }
            m2 /= static_cast<double>(m);
            m4 /= static_cast<double>(m);
            signs[i] = m2 > 0 && m4 / (m2 * m2) - 3.0 < 0 ? -1.0 : 1.0;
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
    }
    if (restart) {
      lrate *= kRestartFactor;
      Say(log, lines, "weights blew up: restarting with a lower learning rate");
      if (lrate < kMinLrate) return -2;
    }
  }

  if (s.posact) {
    // Each component's activation made net-positive.
    for (size_t i = 0; i < n; ++i) {
      double sum = 0;
      for (size_t t = 0; t < frames; ++t) {
        double v = 0;
        for (size_t j = 0; j < n; ++j) v += W[i * n + j] * data[j * frames + t];
        sum += v;
      }
      if (sum < 0)
        for (size_t j = 0; j < n; ++j) W[i * n + j] = -W[i * n + j];
    }
  }
  result.weights = W;
  result.sphere = sphere;
  result.bias = bias;
  result.signs = signs;
  result.steps = step;
  return 0;
}

}  // namespace infomax

#pragma once
// Independent sources under a fixed random mixing, for the Infomax benchmarks:
// half the channels Laplacian, half uniform, mixed by a random matrix with a
// strong diagonal, written as the 32-bit floats (sample after sample) that
// the Infomax program reads, and read back as it reads them.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/infomax/infomax.h"
#include "platform/os/random.h"

namespace qexbench {

struct MixedSources {
  std::vector<double> x;  // channels x samples, as the program holds them (empty if unreadable)
  std::string file;       // float32, sample after sample
};

inline MixedSources MakeMixedSources(size_t channels, size_t samples, unsigned seed,
                                     std::string const& name) {
  MixedSources data;
  platform::Random rnd(seed);
  auto uniform = [&rnd] { return (rnd.Next() + 0.5) / 32768.0; };
  std::vector<double> s(channels * samples), a(channels * channels);
  for (size_t c = 0; c < channels; ++c)
    for (size_t t = 0; t < samples; ++t) {
      const double u = uniform();
      s[c * samples + t] = c % 2 ? (u < 0.5 ? std::log(2 * u) : -std::log(2 * (1 - u))) : 2 * u - 1;
    }
  for (double& v : a) v = uniform() - 0.5;
  for (size_t c = 0; c < channels; ++c) a[c * channels + c] += 2.0;
  std::vector<float> frames(channels * samples);
  for (size_t t = 0; t < samples; ++t)
    for (size_t c = 0; c < channels; ++c) {
      double v = 0;
      for (size_t j = 0; j < channels; ++j) v += a[c * channels + j] * s[j * samples + t];
      frames[t * channels + c] = static_cast<float>(v);
    }
  char const* tmp = std::getenv("TMPDIR");
  data.file = std::string(tmp && *tmp ? tmp : "/tmp") + "/" + name;
  if (std::FILE* f = std::fopen(data.file.c_str(), "wb")) {
    std::fwrite(frames.data(), sizeof(float), frames.size(), f);
    std::fclose(f);
  }
  if (infomax::ReadDataFile(data.file, channels, samples, data.x) != 0) data.x.clear();
  return data;
}

}  // namespace qexbench

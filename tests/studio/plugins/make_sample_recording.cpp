// Writes a small native recording (eight EEG channels, 10 s at 256 Hz, a few
// events) for the workbench's run script: make_sample_recording <path.qex>.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>

#include "qexformat/native_fixture.h"

namespace {

// A normal deviate fixed by the channel and the sample, so the file is the same on every build
// and every machine, whatever order the writer asks for the values in.
double Noise(int sensor, long long k) {
  auto mix = [](std::uint64_t x) {
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
  };
  const std::uint64_t seed = (static_cast<std::uint64_t>(sensor) << 40) ^ static_cast<std::uint64_t>(k);
  const double u1 = (static_cast<double>(mix(seed) >> 11) + 0.5) / 9007199254740992.0;
  const double u2 = (static_cast<double>(mix(seed ^ 0x5555555555555555ull) >> 11) + 0.5) / 9007199254740992.0;
  return std::sqrt(-2.0 * std::log(u1)) * std::cos(2 * M_PI * u2);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <recording.qex>\n", argv[0]);
    return 2;
  }
  qextest::NativeSpec spec;
  spec.rate = 256;
  spec.seconds = 10;
  spec.sensors = {"Fp1", "Fp2", "F3", "F4", "C3", "C4", "O1", "O2"};
  // An alpha rhythm, strongest over the back of the head, on a slow drift, with noise of each
  // channel's own (about 3 uV): without it the eight channels would span three signals only,
  // and the component analysis of the tools would refuse the recording as rank-deficient.
  spec.value = [](int sensor, long long k) {
    const double t = static_cast<double>(k) / 256.0;
    const double alpha = (sensor >= 6 ? 30.0 : 10.0) * std::sin(2 * M_PI * 10.0 * t + sensor);
    return static_cast<float>(alpha + 5.0 * std::sin(2 * M_PI * 0.5 * t) + 3.0 * Noise(sensor, k));
  };
  spec.events = {{"Eyes closed", Event::Class::Spot, 256, 256, -1},
                 {"Stimulus", Event::Class::Spot, 1024, 1024, 1},
                 {"Stimulus", Event::Class::Spot, 1792, 1792, 2}};
  spec.firstName = "Sample";
  spec.lastName = "Recording";
  const int result = qextest::WriteNative(argv[1], spec);
  if (result != 0) {
    std::fprintf(stderr, "make_sample_recording: writing %s failed (%d)\n", argv[1], result);
    return 1;
  }
  return 0;
}

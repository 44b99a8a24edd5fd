// Writes a small native recording (eight EEG channels, 10 s at 256 Hz, a few
// events) for the workbench's run script: make_sample_recording <path.qex>.
#include <cmath>
#include <cstdio>
#include <string>

#include "qexformat/native_fixture.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <recording.qex>\n", argv[0]);
    return 2;
  }
  qextest::NativeSpec spec;
  spec.rate = 256;
  spec.seconds = 10;
  spec.sensors = {"Fp1", "Fp2", "F3", "F4", "C3", "C4", "O1", "O2"};
  // An alpha rhythm, strongest over the back of the head, on a slow drift.
  spec.value = [](int sensor, long long k) {
    const double t = static_cast<double>(k) / 256.0;
    const double alpha = (sensor >= 6 ? 30.0 : 10.0) * std::sin(2 * M_PI * 10.0 * t + sensor);
    return static_cast<float>(alpha + 5.0 * std::sin(2 * M_PI * 0.5 * t));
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

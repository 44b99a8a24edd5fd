#pragma once
// A native recording of two conditions for the t test between averages:
// 19 electrodes of the 10-20 system at 250 Hz, noise on every electrode, a
// slow drift that moves each trial's baseline, and on Cz and Pz an evoked
// response from 224 to 372 ms after every "A" stimulus (none after "B").
// ttest_reference.py beside this file computes the same samples.

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "qexformat/native_fixture.h"

namespace erptest {

constexpr unsigned kTTestRate = 250;
constexpr unsigned kTTestSeconds = 80;
constexpr int kTTestTrials = 60;  // alternately "A" and "B"

inline std::vector<std::string> TenTwenty() {
  return {"Fp1", "Fp2", "F7", "F3", "Fz", "F4", "F8", "T3", "C3", "Cz",
          "C4",  "T4",  "T5", "P3", "Pz", "P4", "T6", "O1", "O2"};
}

inline long long TTestOnset(int trial) { return 250 + 300LL * trial; }

// A uniform value in [-0.5, 0.5) from a sensor and an index.
inline double TTestUniform(int sensor, long long index) {
  std::uint32_t x =
      static_cast<std::uint32_t>(index) * 2654435761u + static_cast<std::uint32_t>(sensor) * 97u + 1u;
  x ^= x >> 15;
  x *= 2246822519u;
  x ^= x >> 13;
  return static_cast<double>(x) / 4294967296.0 - 0.5;
}

// Sample k of sensor i, in microvolts.
inline float TTestValue(int sensor, long long k) {
  const double pi = 3.14159265358979323846;
  double v = 10.0 * (TTestUniform(sensor, 3 * k) + TTestUniform(sensor, 3 * k + 1) +
                     TTestUniform(sensor, 3 * k + 2));
  v += 30.0 * std::sin(2.0 * pi * static_cast<double>(k) / (kTTestRate * 7.3)) + 15.0 * sensor / 19.0;
  if ((sensor == 9 || sensor == 14) && k >= 250) {
    const long long trial = (k - 250) / 300, d = (k - 250) % 300;
    if (trial % 2 == 0 && trial < kTTestTrials && d >= 56 && d <= 93)
      v += 12.0 * std::sin(pi * static_cast<double>(d - 56) / 37.0);
  }
  return static_cast<float>(v);
}

// Writes the recording at the path; 0 on success.
inline int WriteTTestRecording(std::string const& path) {
  qextest::NativeSpec spec;
  spec.rate = kTTestRate;
  spec.seconds = kTTestSeconds;
  spec.sensors = TenTwenty();
  spec.value = [](int i, long long k) { return TTestValue(i, k); };
  for (int j = 0; j < kTTestTrials; ++j) {
    const int at = static_cast<int>(TTestOnset(j));
    spec.events.push_back({j % 2 == 0 ? "A" : "B", Event::Class::Spot, at, at});
  }
  return qextest::WriteNative(path, spec);
}

}  // namespace erptest

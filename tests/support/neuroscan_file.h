/*
 * Builds the recording in memory and returns its bytes. The channel count comes from the electrode
 * list, but sweeps, points and the tail are taken as given, so a header may promise more data than
 * follows.
 */
#pragma once
// A Neuroscan epoched recording (".eeg") written field by field: the 900-byte
// setup header, one 75-byte record an electrode, then the sweeps' bytes.

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace qextest {

struct NeuroscanElectrode {
  std::string name;
  int baseline;
  float sensitivity, calibration;
};

inline std::string NeuroscanRecording(int sweeps, int points, int rate,
                                      std::vector<NeuroscanElectrode> const& electrodes,
                                      std::string const& tail) {
  // Low byte first, and only the lowest 16 bits are kept: 60000 is 0xEA60 and is stored as 60 EA.
  auto put16 = [](std::string& s, size_t at, int v) {
    s[at] = static_cast<char>(v & 0xFF);
    s[at + 1] = static_cast<char>((v >> 8) & 0xFF);
  };
  auto putF32 = [](std::string& s, size_t at, float f) {
    uint32_t u;
    std::memcpy(&u, &f, 4);
    for (int i = 0; i < 4; ++i) s[at + static_cast<size_t>(i)] = static_cast<char>((u >> (8 * i)) & 0xFF);
  };
  std::string b(900, '\0');
  b.replace(0, 11, "Version 3.0");
  put16(b, 362, sweeps);
  put16(b, 368, points);
  put16(b, 370, static_cast<int>(electrodes.size()));
  put16(b, 376, rate);
  for (auto const& e : electrodes) {
    std::string rec(75, '\0');
    // Both lengths stop at 10 bytes, so the record stays 75 bytes long and a shorter name keeps
    // zeros after it.
    rec.replace(0, std::min<size_t>(e.name.size(), 10), e.name.substr(0, 10));
    put16(rec, 47, e.baseline);
    putF32(rec, 59, e.sensitivity);
    putF32(rec, 71, e.calibration);
    b += rec;
  }
  return b + tail;
}

}  // namespace qextest

#pragma once
// Shared pieces of the spectral tests: the numpy-made recording of
// make_spectra_reference.py as a synthetic recording, its reference figures,
// and recordings of sines.

#include <cmath>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "freqstore/freqstore.h"
#include "support/synthetic_recording.h"
#include "syscore/platformobject.h"
#include "tracecore/recording/eegfileinfo.h"

namespace fstest {

// The files beside this header; tests of other folders name the folder.
inline std::string SourceFile(char const* name, std::string const& folder = QEX_TEST_SOURCE_DIR) {
  return folder + "/" + name;
}

// "name bin value" lines of spectra_reference.txt.
using Reference = std::map<std::string, std::map<int, double>>;
inline Reference ReadReference(std::string const& folder = QEX_TEST_SOURCE_DIR) {
  Reference ref;
  std::ifstream in(SourceFile("spectra_reference.txt", folder));
  std::string name;
  int bin;
  double v;
  while (in >> name >> bin >> v) ref[name][bin] = v;
  return ref;
}

// 3 sensors x 2048 samples at 128 Hz.
inline std::vector<std::vector<float>> ReadInput(std::string const& folder = QEX_TEST_SOURCE_DIR) {
  std::ifstream in(SourceFile("spectra_input.f32", folder), std::ios::binary);
  std::vector<std::vector<float>> data(3, std::vector<float>(2048));
  for (auto& row : data) in.read(reinterpret_cast<char*>(row.data()), row.size() * sizeof(float));
  return data;
}

inline qextest::SyntheticSpec SpecOf(std::vector<std::vector<float>> const& data, unsigned int rate) {
  qextest::SyntheticSpec spec;
  spec.rate = rate;
  spec.seconds = static_cast<unsigned int>(data[0].size() / rate);
  spec.sensors = qextest::EEGSensors(static_cast<int>(data.size()));
  spec.value = [data](int s, long long k) {
    return k >= 0 && static_cast<size_t>(k) < data[static_cast<size_t>(s)].size()
               ? data[static_cast<size_t>(s)][static_cast<size_t>(k)]
               : 0.0f;
  };
  return spec;
}

// Sensor s holds sin(2 pi f_s t) for the given frequencies.
inline std::vector<std::vector<float>> Sines(std::vector<double> const& freqs, unsigned int rate, unsigned int seconds) {
  std::vector<std::vector<float>> data(freqs.size(), std::vector<float>(rate * seconds));
  for (size_t s = 0; s < freqs.size(); ++s)
    for (size_t k = 0; k < data[s].size(); ++k)
      data[s][k] = static_cast<float>(std::sin(2 * M_PI * freqs[s] * static_cast<double>(k) / rate));
  return data;
}

// Makes the montage of one channel a - b current.
inline void UseBipolar(qextest::SyntheticRecording& rec, int a, int b) {
  MontageType bipolar("bipolar");
  ChnType channel(rec.Sensor(a), rec.Sensor(b));
  bipolar.AppendChannel(channel);
  rec.GetMontageList().AppendUserMontage(bipolar);
  rec.ChangeMntg(0, false, nullptr);
}

// A macro of the given window length and overlap, over the whole recording.
inline SpectraMacro Macro(double seconds, unsigned int overlap,
                          SpectraMacro::TimeIntervalSelectMode mode = SpectraMacro::AllRecording) {
  SpectraMacro m;
  m.SetFFTSeconds(seconds);
  m.SetOverlapPerc(overlap);
  m.SetTimeIntervalSelectMode(mode);
  m.SetRejectEventsList({});
  return m;
}

// Relative comparison, with a floor for values near zero against the largest.
inline bool Near(double ours, double ref, double scale) {
  double const rel = 1e-5;
  return std::fabs(ours - ref) <= rel * std::fabs(ref) + 1e-9 * scale;
}

// Samples since the recording start of each interval's begin and end.
inline std::vector<std::pair<int, int>> Samples(XTimeList const& list, EEGFileInfoType& rec, unsigned int rate) {
  std::vector<std::pair<int, int>> out;
  auto* tit = rec.GetTIT();
  for (auto const& iv : list)
    out.emplace_back(static_cast<int>(tit->GetSample(iv.Begin(), Sample::Real, rate)),
                     static_cast<int>(tit->GetSample(iv.End(), Sample::Real, rate)));
  return out;
}

}  // namespace fstest

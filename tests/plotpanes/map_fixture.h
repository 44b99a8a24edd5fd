#pragma once
// Electrodes of the stored montage table, as map windows take them: the
// plane positions scaled onto the unit head (x to the right, y toward the
// back, as on the screen).
#include <array>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "scalpplot/abstractmap.h"
#include "scalpplot/electinfo.h"

namespace qextest {

inline std::vector<ElectInfo> MontageElectrodes(const std::string& montage) {
  std::vector<ElectInfo> list;
  std::ifstream in(std::string(QEX_TEST_SOURCE_DIR) + "/montage_positions.txt");
  std::string m, name;
  double x = 0, y = 0;
  while (in >> m >> name >> x >> y)
    if (m == montage) list.emplace_back(name.c_str(), x / 2.0, y / 2.0, 0.0);
  return list;
}

inline std::string MaskFile() { return std::string(QEX_PROGRAM_DIR) + "/mask200.bmp"; }

}  // namespace qextest

#include <map>
#include <sstream>

#include "support/quiet_regex.h"
#include "support/synthetic_recording.h"
#include "tracecore/recording/sensorcodes.h"
#include "tracecore/sensors.h"

namespace qextest {

// The 10-10 positions on the built-in head, by name.
inline std::map<std::string, std::array<double, 3>> HeadPositions() {
  std::ifstream in(std::string(QEX_PROGRAM_DIR) + "/head_1010.xml");
  std::stringstream text;
  text << in.rdbuf();
  const std::string s = text.str();
  std::map<std::string, std::array<double, 3>> out;
  const std::regex entry(R"re(<(\w+) X="([-0-9.]+)" Y="([-0-9.]+)" Z="([-0-9.]+)")re");
  for (auto it = std::sregex_iterator(s.begin(), s.end(), entry); it != std::sregex_iterator(); ++it)
    out[(*it)[1]] = {std::stod((*it)[2]), std::stod((*it)[3]), std::stod((*it)[4])};
  return out;
}

// A recording of the first n biosemi64 electrodes at 256 Hz whose sensors
// carry their plane positions and their positions on the built-in head as
// the electrode files give them (y raised by 2.81, z toward the nose).
inline std::unique_ptr<SyntheticRecording> OpenMapped(int n, std::function<float(int, long long)> value,
                                                      unsigned int seconds = 30) {
  const std::vector<ElectInfo> plane = MontageElectrodes("biosemi64");
  const auto head = HeadPositions();
  SyntheticSpec spec;
  spec.rate = 256;
  spec.seconds = seconds;
  spec.value = std::move(value);
  spec.sensors.clear();
  for (int i = 0; i < n; ++i)
    spec.sensors.push_back({plane[static_cast<size_t>(i)].name, tracecore::TypeCode::EEG, 0});
  auto rec = std::make_unique<SyntheticRecording>(std::move(spec));
  EXPECT_EQ(rec->Open(), 0);
  for (int i = 0; i < n; ++i) {
    SensorType* s = rec->Sensor(i);
    const ElectInfo& e = plane[static_cast<size_t>(i)];
    s->SetCoords2D({e.x, e.y});
    auto it = head.find(e.name);
    if (it != head.end()) s->SetCoords3D({it->second[0], it->second[1] + 2.81, -it->second[2]});
  }
  return rec;
}

}  // namespace qextest

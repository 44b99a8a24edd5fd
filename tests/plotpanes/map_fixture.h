#pragma once
// Electrodes of the stored montage table, as map windows take them: the
// plane positions scaled onto the unit head (x to the right, y toward the
// back, as on the screen).
#include <fstream>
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

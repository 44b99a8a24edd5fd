// links: ScalpPlot Qt6::Gui
// The 2-D scalp map's head-mask bitmap on arbitrary bytes: the map is drawn
// from the mask it takes, or from the drawn head, never larger than a head
// is drawn.
#include <stdlib.h>

#include <QGuiApplication>
#include <QRect>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz_files.h"
#include "scalpplot/map2d.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  new QGuiApplication(*argc, *argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string path = fuzzfiles::Folder() + "mask.bmp";
  fuzzfiles::Write(path, data, size);
  const std::vector<ElectInfo> electrodes{ElectInfo("Fz", 0, 0.5, 0), ElectInfo("Cz", 0, 0, 0),
                                          ElectInfo("T3", -0.9, 0, 0)};
  Map2d map(nullptr, electrodes, 2, path.c_str(), "Fuzz", 2);
  map.Setup(nullptr);
  map.Draw(nullptr, QRect(0, 0, 64, 64), {1.0, -2.0, 3.0});
  if (map.GetWidth() < 2 || map.GetWidth() > 4096 || map.GetHeight() < 2 || map.GetHeight() > 4096)
    std::abort();
  return 0;
}

// links: FormKit
// The electrode position readers on arbitrary bytes taken as both position
// files: any file must leave every sensor with a position or none, and the
// single-name readers must answer with a result code.
#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <list>
#include <string>
#include <vector>

#include "formkit/sensors/electrodes.h"
#include "platform/os/folders.h"
#include "platform/os/msgsink.h"
#include "syscore/config.h"
#include "syscore/platformobject.h"
#include "tracecore/sensors.h"

namespace {

// Settings in memory, no desktop: the defaults name the two files.
class QuietPlatform : public GenericPlatform {
 public:
  QuietPlatform() { m_cfg = std::make_unique<XMLConfigParams>(); }
  const GenericOS* GetOS() const override { return nullptr; }
  const GenericGUI* GetGUI() const override { return nullptr; }
  const GenericHW* GetHW() const override { return nullptr; }
  GenericOS* GetOS() override { return nullptr; }
  GenericGUI* GetGUI() override { return nullptr; }
  GenericHW* GetHW() override { return nullptr; }
  int Donate() override { return -1; }
};

std::string const& Folder() {
  static const std::string folder = [] {
    char shm[] = "/dev/shm/qexelectrodes.XXXXXX";
    char tmp[] = "/tmp/qexelectrodes.XXXXXX";
    char const* made = mkdtemp(shm);
    if (!made) made = mkdtemp(tmp);
    static std::string kept = made ? made : "";
    if (made) std::atexit([] { std::filesystem::remove_all(kept); });
    platform::SetProgramFolder(std::string(made ? made : "/tmp") + "/");
    return std::string(made ? made : "/tmp") + "/";
  }();
  return folder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  for (char const* name : {"eeg_pos_2d.xml", "eeg_pos_3d.xml"}) {
    std::ofstream out(Folder() + name, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<char const*>(data), static_cast<std::streamsize>(size));
  }
  QuietPlatform platform;
  SensorType fp1("Fp1", 256, 0x20001, true, Sensor::Physical);
  SensorType cz("Cz", 256, 0x20001, true, Sensor::Physical);
  SensorType odd("", 256, 0x20001, true, Sensor::Physical);
  if (LoadElectrodesPositions(&platform, {&fp1, &cz, &odd}) != 0) abort();
  std::vector<double> xy, xyz;
  const int r = GetElectrodePositions(&platform, "Cz", xy, xyz);
  if (r == 0 && (xy.size() != 2 || xyz.size() != 3)) abort();
  GetElectrodePosition2D(&platform, "FP1", xy);
  GetElectrodePosition3D(&platform, "", xyz);
  return 0;
}

// links: SysCore
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/os/inifile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  platform::IniFile ini;
  ini.Parse(std::string_view(reinterpret_cast<const char*>(data), size));
  (void)ini.GetString("Global", "Caption", "x");
  (void)ini.GetInt("Errors", "DisplayLevel", 5);
  return 0;
}

#pragma once
#include <string>

namespace platform {

struct OsInfo {
  std::string name;     // kernel name, e.g. "Linux"
  std::string release;  // kernel release, e.g. "6.1.0-13-amd64"
  int major = 0;
  int minor = 0;
  int build = 0;        // the third number of the release, when there is one
  std::string version;  // the kernel's version text
  std::string machine;  // e.g. "x86_64"
  std::string distribution;  // PRETTY_NAME of /etc/os-release, possibly empty
};

OsInfo GetOsInfo();
std::string UserName();
// "model name" of /proc/cpuinfo, possibly empty.
std::string CpuModel();
long CpuCount();
// The memory the kernel reports available for new allocations (MemAvailable
// of /proc/meminfo), in bytes; 0 when it cannot be read.
unsigned long long AvailableMemoryBytes();

}  // namespace platform

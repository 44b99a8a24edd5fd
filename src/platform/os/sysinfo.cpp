/*
 * Gathers facts about the machine and user from system calls and from text files under /etc and
 * /proc. Each function stands alone and reads its source afresh on every call. A source that
 * cannot be read leaves text fields empty and the available memory at 0.
 */
#include "platform/os/sysinfo.h"

#include <pwd.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

namespace platform {

OsInfo GetOsInfo() {
  OsInfo info;
  utsname u{};
  if (uname(&u) == 0) {
    info.name = u.sysname;
    info.release = u.release;
    info.version = u.version;
    info.machine = u.machine;
    int* parts[3] = {&info.major, &info.minor, &info.build};
    const char* p = u.release;
    // Reads up to three dotted numbers and stops at the first other character: "6.1.0-13-amd64"
    // gives 6, 1 and 0, while "6.1-rc2" leaves build at 0.
    for (int i = 0; i < 3 && *p; ++i) {
      char* end = nullptr;
      long v = std::strtol(p, &end, 10);
      if (end == p) break;
      *parts[i] = static_cast<int>(v);
      p = end;
      if (*p != '.') break;
      ++p;
    }
  }
  std::ifstream os("/etc/os-release");
  std::string line;
  while (std::getline(os, line)) {
    if (line.rfind("PRETTY_NAME=", 0) == 0) {
      // 12 is the length of "PRETTY_NAME=". The size test below keeps a single quote character
      // from counting as both ends of a pair.
      std::string v = line.substr(12);
      if (v.size() >= 2 && v.front() == '"' && v.back() == '"') v = v.substr(1, v.size() - 2);
      info.distribution = v;
    }
  }
  return info;
}

std::string UserName() {
  // The effective user's account entry comes first; the USER variable serves only when there is no
  // such entry.
  if (const passwd* pw = getpwuid(geteuid()); pw && pw->pw_name) return pw->pw_name;
  if (const char* u = std::getenv("USER")) return u;
  return {};
}

std::string CpuModel() {
  std::ifstream in("/proc/cpuinfo");
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("model name", 0) == 0) {
      size_t colon = line.find(':');
      if (colon != std::string::npos) {
        size_t start = line.find_first_not_of(' ', colon + 1);
        return start == std::string::npos ? std::string() : line.substr(start);
      }
    }
  }
  return {};
}

long CpuCount() { return sysconf(_SC_NPROCESSORS_ONLN); }

unsigned long long AvailableMemoryBytes() {
  std::ifstream info("/proc/meminfo");
  std::string key;
  unsigned long long kib = 0;
  std::string unit;
  while (info >> key >> kib) {
    // Drops the rest of the line, such as " kB", so that the next read starts at a key.
    std::getline(info, unit);
    if (key == "MemAvailable:") return kib * 1024ULL;
  }
  return 0;
}

}  // namespace platform

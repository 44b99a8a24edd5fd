/*
 * Turns the text of /proc/cpuinfo into two results: bare family and model numbers, and a fuller
 * description. Each Get function reads the whole file and hands the text to its Parse function,
 * which works on text alone and keeps no state between calls. Both parsers walk line by line,
 * split at the first colon and stop at the blank line after the first processor.
 */
#include "platform/os/cpuinfo.h"

#include <fstream>
#include <sstream>

#include "platform/os/numconv.h"

namespace platform {
namespace {

std::string_view Trim(std::string_view s) {
  const char* blanks = " \t\r";
  size_t b = s.find_first_not_of(blanks);
  if (b == std::string_view::npos) return {};
  size_t e = s.find_last_not_of(blanks);
  return s.substr(b, e - b + 1);
}

}  // namespace

CpuIdent ParseCpuIdent(std::string_view text) {
  CpuIdent id;
  bool haveFamily = false, haveModel = false;
  while (!text.empty()) {
    size_t eol = text.find('\n');
    std::string_view line = text.substr(0, eol);
    // The rest is advanced before any continue below, so a line without a colon cannot stall the
    // loop.
    text = eol == std::string_view::npos ? std::string_view() : text.substr(eol + 1);
    // A blank line ends the first processor's block.
    if (Trim(line).empty() && (haveFamily || haveModel)) break;
    size_t colon = line.find(':');
    if (colon == std::string_view::npos) continue;
    std::string_view key = Trim(line.substr(0, colon));
    std::string_view value = Trim(line.substr(colon + 1));
    // "model" must not match "model name".
    if (key == "cpu family" && !haveFamily) {
      id.family = ToInt(value);
      haveFamily = true;
    } else if (key == "model" && !haveModel) {
      id.model = ToInt(value);
      haveModel = true;
    }
  }
  return id;
}

CpuIdent GetCpuIdent() {
  std::ifstream in("/proc/cpuinfo");
  std::ostringstream text;
  text << in.rdbuf();
  return ParseCpuIdent(text.str());
}

}  // namespace platform

#include <sys/utsname.h>
#include <unistd.h>

#include <cstdlib>

namespace platform {

CpuDescription ParseCpuDescription(std::string_view text) {
  CpuDescription cpu;
  std::string family, model, stepping, flags;
  bool seen = false;
  while (!text.empty()) {
    size_t eol = text.find('\n');
    std::string_view line = text.substr(0, eol);
    text = eol == std::string_view::npos ? std::string_view() : text.substr(eol + 1);
    if (Trim(line).empty() && seen) break;
    size_t colon = line.find(':');
    if (colon == std::string_view::npos) continue;
    const std::string_view key = Trim(line.substr(0, colon));
    const std::string value(Trim(line.substr(colon + 1)));
    // Any line with a colon counts, so blank lines ahead of the first block do not end the scan.
    seen = true;
    if (key == "model name" && cpu.name.empty())
      cpu.name = value;
    else if (key == "vendor_id" && cpu.vendorId.empty())
      cpu.vendorId = value;
    else if (key == "cpu family" && family.empty())
      family = value;
    else if (key == "model" && model.empty())
      model = value;
    else if (key == "stepping" && stepping.empty())
      stepping = value;
    else if (key == "cpu MHz" && cpu.mhz == 0)
      cpu.mhz = static_cast<int>(std::strtod(value.c_str(), nullptr));
    else if (key == "flags" && flags.empty())
      flags = " " + value + " ";
  }
  // Without a family the identifier stays empty; with family 6 and model 158 but no stepping it
  // reads "Family 6 Model 158 Stepping 0".
  if (!family.empty())
    cpu.identifier = "Family " + family + " Model " + (model.empty() ? "0" : model) + " Stepping " +
                     (stepping.empty() ? "0" : stepping);
  if (cpu.vendorId == "GenuineIntel")
    cpu.vendorName = "Intel";
  else if (cpu.vendorId == "AuthenticAMD")
    cpu.vendorName = "AMD";
  else if (cpu.vendorId == "CentaurHauls")
    cpu.vendorName = "VIA";
  // The list was padded with a blank at both ends, so whole words match even at its edges: "sse"
  // is not found in " sse2 ". With no flags line every answer is false.
  auto has = [&flags](const char* flag) {
    return flags.find(std::string(" ") + flag + " ") != std::string::npos;
  };
  cpu.mmx = has("mmx");
  cpu.threeDNow = has("3dnow");
  cpu.sse = has("sse");
  cpu.sse2 = has("sse2");
  cpu.sse3 = has("pni");  // the kernel's name for SSE3
  return cpu;
}

CpuDescription GetCpuDescription() {
  std::ifstream in("/proc/cpuinfo");
  std::ostringstream text;
  text << in.rdbuf();
  CpuDescription cpu = ParseCpuDescription(text.str());
  // The parser leaves architecture and count at their defaults; they come from the system calls
  // here.
  struct utsname names {};
  if (uname(&names) == 0) cpu.architecture = names.machine;
  cpu.count = sysconf(_SC_NPROCESSORS_ONLN);
  return cpu;
}

}  // namespace platform

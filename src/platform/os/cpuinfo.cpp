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

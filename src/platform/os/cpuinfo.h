#pragma once
#include <string>
#include <string_view>

namespace platform {

// The processor's family and model numbers ("cpu family" and "model" of
// /proc/cpuinfo, first processor); 0 where the kernel does not report them.
struct CpuIdent {
  int family = 0;
  int model = 0;
};

CpuIdent GetCpuIdent();
CpuIdent ParseCpuIdent(std::string_view cpuinfoText);

}  // namespace platform

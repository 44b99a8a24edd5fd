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

namespace platform {

// What a user reporting a problem tells about the processor: from
// /proc/cpuinfo (first processor) and the kernel's machine name.
struct CpuDescription {
  std::string architecture;  // e.g. "x86_64"; empty when unknown
  long count = 0;            // processors online
  std::string name;          // "model name"
  std::string identifier;    // "Family 6 Model 158 Stepping 10"
  std::string vendorId;      // "vendor_id", e.g. "GenuineIntel"
  std::string vendorName;    // "Intel", "AMD", ...; empty when unknown
  int mhz = 0;               // "cpu MHz", whole
  bool mmx = false, threeDNow = false, sse = false, sse2 = false, sse3 = false;
};

CpuDescription GetCpuDescription();
CpuDescription ParseCpuDescription(std::string_view cpuinfoText);

}  // namespace platform

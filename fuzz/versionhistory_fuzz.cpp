// links: QexStudioShell
// The downloaded version list of the update check.
#include <cstddef>
#include <cstdint>
#include <string>

#include "studio/updatecheck.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const studio::VersionHistory history = studio::ParseVersionHistory(bytes, 11);
  if (history.parsed) (void)studio::VersionReport(history, "www.example.org");
  return 0;
}

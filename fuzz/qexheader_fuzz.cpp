// links: QexFormat TraceCore SysCore
// The native header reader: any header document beside a small, well-formed
// sample file opens, loads and closes without a crash.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "qexfuzz_common.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string dir = qexfuzz::Folder();
  static const bool samples = [&] {
    // Two sensors, 100 samples of 32-bit floats, with the binary header.
    std::vector<unsigned char> bin(32 + 32 + 800, 0);
    std::memcpy(bin.data(), "QEXFILE", 8);
    const uint32_t fields[] = {100, 48, 100, 0, 2, 0};
    std::memcpy(bin.data() + 8, fields, sizeof fields);
    std::memcpy(bin.data() + 32, "A", 1);
    std::memcpy(bin.data() + 48, "B", 1);
    qexfuzz::Write(dir + "h.bin", bin.data(), bin.size());
    return true;
  }();
  (void)samples;
  qexfuzz::Write(dir + "h.qex", data, size);
  qexfuzz::Drive(dir + "h.qex");
  return 0;
}

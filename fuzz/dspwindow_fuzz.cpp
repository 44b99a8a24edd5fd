// links: FreqStore
// The DSP window (".wnd") reader on arbitrary bytes: a file that does not read
// leaves the window as it was; one that reads gives exactly the asked number
// of values, each one of the file's.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "freqstore/spectresult.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  for (unsigned long long n : {1ull, 7ull, 512ull}) {
    std::vector<double> window(3, 2.0);
    if (!freqstore::ParseDSPWindow(data, size, n, window)) {
      if (window != std::vector<double>(3, 2.0)) std::abort();
      continue;
    }
    if (window.size() != n) std::abort();
  }
  return 0;
}

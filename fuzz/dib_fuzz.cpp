// links: WidgetExtras
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "widgets/widgetextras/dib.h"

// The ".bmp" reader: every count and run in the file is bounded by the file
// and by the block it fills.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Pictures of many megapixels are legal, but filling and decoding them only
  // slows the search down; their size checks have unit tests of their own.
  if (size >= 26) {
    int32_t width = 0, height = 0;
    std::memcpy(&width, data + 18, 4);
    std::memcpy(&height, data + 22, 4);
    if (std::llabs(static_cast<long long>(width) * height) > (1 << 20)) return 0;
  }
  widgetextras::UniqueDIB dib(widgetextras::ReadDIB(data, size));
  if (!dib) return 0;
  const char* header = LockDIB(dib.get());
  (void)DIBWidth(header);
  (void)DIBNumColors(header);
  (void)CreateDIBPalette(dib.get());
  (void)DIBToBitmap(dib.get());
  return 0;
}

// links: qex_edf_driver qex_driver_skeleton TraceCore SysCore
// The EDF-layout header (EDF, EDF+, BDF) and the data records behind it: any
// bytes give a code or a window of samples, never a read outside the input.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <valarray>
#include <vector>

#include "formats/common/edfheader.h"
#include "formats/common/edfrecords.h"
#include "formats/common/edftal.h"

namespace {

template <typename Raw>
void LoadFirstWindow(std::FILE* file, qexdrv::edf::Header const& header) {
  std::vector<std::valarray<float>> signals(header.numbers.size());
  std::vector<std::vector<Raw>> raws(header.numbers.size());
  std::vector<qexdrv::edf::Slot<Raw>> slots;
  for (size_t i = 0; i < header.numbers.size(); ++i)
    slots.push_back({&header.numbers[i], &signals[i], &raws[i]});
  // A window starting inside the first record, two records long at most.
  const long long length = std::min<long long>(header.maxSamples * 2, 1 << 16);
  qexdrv::edf::LoadWindow(file, header, {header.maxSamples / 3, length}, slots);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  for (int width : {2, 3}) {
    std::FILE* file = fmemopen(const_cast<uint8_t*>(data), size, "rb");
    if (!file) return 0;
    qexdrv::edf::Header header;
    if (qexdrv::edf::ReadHeader(file, width, header) == 0) {
      if (width == 2)
        LoadFirstWindow<int16_t>(file, header);
      else
        LoadFirstWindow<int32_t>(file, header);
    }
    std::fclose(file);
  }
  std::vector<qexdrv::edf::TALAnnotation> annotations;
  qexdrv::edf::ParseTALBlock(data, size, annotations);
  return 0;
}

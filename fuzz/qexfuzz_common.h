#pragma once
// What the native-format fuzz targets share: a private folder, quiet message
// boxes, a small well-formed recording, and the road a viewer takes through a
// recording (open, a few windows, close).
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "formats/qex/qexfileinfo.h"
#include "fuzz_files.h"
#include "tracecore/recording/traceinfo.h"

namespace qexfuzz {

using fuzzfiles::Folder;
using fuzzfiles::Write;

// A recording at 100 Hz of four EEG sensors E1 to E4, 200 samples of 32-bit
// floats, begun on 7 March 2021: writes its header (every call, since a close
// rewrites it) and its sample file (once) as "name.qex" and "name.bin" in the
// folder; the header's path.
inline std::string Recording(std::string const& name) {
  static const char kHeader[] =
      "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<DOC>\n"
      "<FileInfo MultiRate=\"N\" Format=\"QEX\" Version=\"100\" DataTypeMode=\"0\"><Data Type=\"EEG\" />"
      "</FileInfo>\n"
      "<Format FileMode=\"Binary\" LinkMode=\"External\" SortMode=\"BySample\" DataMode=\"Real4\" />\n"
      "<Recording BaseSR=\"100\" Samples=\"200\">"
      "<Begin Year=\"2021\" Month=\"3\" Day=\"7\" Hour=\"9\" Minute=\"5\" Second=\"0\" Millisecond=\"0\" />"
      "<End Year=\"2021\" Month=\"3\" Day=\"7\" Hour=\"9\" Minute=\"5\" Second=\"2\" Millisecond=\"0\" />"
      "</Recording>\n"
      "<Sensor Name=\"E1\" AcqSR=\"100\" Type=\"EEG\" Attribute=\"Physical\" />\n"
      "<Sensor Name=\"E2\" AcqSR=\"100\" Type=\"EEG\" Attribute=\"Physical\" />\n"
      "<Sensor Name=\"E3\" AcqSR=\"100\" Type=\"EEG\" Attribute=\"Physical\" />\n"
      "<Sensor Name=\"E4\" AcqSR=\"100\" Type=\"EEG\" Attribute=\"Physical\" />\n"
      "</DOC>\n";
  const std::string header = Folder() + name + ".qex";
  Write(header, kHeader, sizeof kHeader - 1);
  const std::string bin = Folder() + name + ".bin";
  if (!std::filesystem::exists(bin)) {
    constexpr uint32_t kSensors = 4, kSamples = 200;
    std::vector<unsigned char> bytes(32 + 16 * kSensors + 4 * kSensors * kSamples, 0);
    std::memcpy(bytes.data(), "QEXFILE", 8);
    const uint32_t fields[] = {100, 16 * kSensors + 16, 100, 0, kSensors, 0};
    std::memcpy(bytes.data() + 8, fields, sizeof fields);
    for (uint32_t i = 0; i < kSensors; ++i) {
      const char label[] = {'E', static_cast<char>('1' + i)};
      std::memcpy(bytes.data() + 32 + 16 * i, label, sizeof label);
    }
    for (uint32_t k = 0; k < kSamples * kSensors; ++k) {
      const float v = static_cast<float>((k * 37) % 101) - 50.0f;
      std::memcpy(bytes.data() + 32 + 16 * kSensors + 4 * k, &v, 4);
    }
    Write(bin, bytes.data(), bytes.size());
  }
  return header;
}

// A recording object named after the header, with its objects made.
inline std::unique_ptr<QexFileInfoType> Made(std::string const& header) {
  auto r = std::make_unique<QexFileInfoType>();
  r->SetMainFileName(header);
  r->CreateObjects();
  return r;
}

// Reads the first and last windows of at most 64 samples, loaded and as
// stored bytes (one window reaching past the end).
inline void Windows(QexFileInfoType& r) {
  TraceInfoType* t = r.GetTIT();
  const unsigned int n = t->GetNumSamples(Sample::Real, 0);
  std::vector<unsigned char> stored(65 * r.FrameBytes());
  for (unsigned int start : {0u, n > 64 ? n - 64 : 0u}) {
    t->m_nViewStartSmpl = static_cast<int>(std::min<unsigned int>(start, 0x7FFFFFFF));
    t->m_nViewLenSmpl = 64;
    r.LoadData();
    if (!stored.empty()) r.ReadFrames(start, start ? 65 : 64, stored.data());
  }
}

// Opens the recording, reads its first and last windows of at most 64
// samples and closes it (the close writes the header back).
inline void Drive(std::string const& header) {
  auto r = Made(header);
  if (r->FileOpen(header.c_str(), 0) == 0) {
    Windows(*r);
    r->UpdateEventsXML();
    r->SaveMontages();
  }
  r->FileClose();
}

}  // namespace qexfuzz

#pragma once
// What both native-format fuzz targets share: a private folder, quiet message
// boxes, and the road a viewer takes through a recording (open, a few
// windows, close).
#include <stdlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "formats/qex/qexfileinfo.h"
#include "platform/os/msgsink.h"
#include "tracecore/traceinfo.h"

namespace qexfuzz {

inline std::string const& Folder() {
  static const std::string folder = [] {
    // Every run writes files (and the close syncs them): memory-backed is far faster.
    char shm[] = "/dev/shm/qexfuzz.XXXXXX";
    char tmp[] = "/tmp/qexfuzz.XXXXXX";
    char const* made = mkdtemp(shm);
    if (!made) made = mkdtemp(tmp);
    platform::SetBoxSink([](platform::BoxRequest const& r) { return r.defaultAnswer; });
    static std::string kept = made ? made : "";
    if (made) std::atexit([] { std::filesystem::remove_all(kept); });
    return std::string(made ? made : "/tmp") + "/";
  }();
  return folder;
}

inline void Write(std::string const& path, void const* data, size_t size) {
  std::ofstream(path, std::ios::binary | std::ios::trunc)
      .write(static_cast<char const*>(data), static_cast<std::streamsize>(size));
}

// Opens the recording, reads its first and last windows of at most 64
// samples and closes it (the close writes the header back).
inline void Drive(std::string const& header) {
  QexFileInfoType r;
  r.SetMainFileName(header);
  r.CreateObjects();
  if (r.FileOpen(header.c_str(), 0) == 0) {
    TraceInfoType* t = r.GetTIT();
    const unsigned int n = t->GetNumSamples(Sample::Real, 0);
    for (unsigned int start : {0u, n > 64 ? n - 64 : 0u}) {
      t->m_nViewStartSmpl = static_cast<int>(std::min<unsigned int>(start, 0x7FFFFFFF));
      t->m_nViewLenSmpl = 64;
      r.LoadData();
    }
    r.UpdateEventsXML();
    r.SaveMontages();
  }
  r.FileClose();
}

}  // namespace qexfuzz

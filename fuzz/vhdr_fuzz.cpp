// links: VhdrDriver
// The BrainVision reader on outside files: the input is a header, a marker
// file and a sample file, separated by lines "%%". The key reader and the
// marker parser are run on the texts directly, then the whole recording is
// opened from files and every sample loaded.
#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "formats/brainvision/bvafileinfo.h"
#include "formats/brainvision/bvaini.h"
#include "formats/brainvision/bvamarkers.h"
#include "platform/os/msgsink.h"
#include "tracecore/recording/traceinfo.h"

namespace {

// A private folder for the three files, removed when the fuzzer exits.
std::string const& Folder() {
  static const std::string folder = [] {
    char name[] = "/tmp/vhdr_fuzz_XXXXXX";
    char const* made = mkdtemp(name);
    platform::SetBoxSink([](platform::BoxRequest const& r) { return r.defaultAnswer; });
    static std::string kept = made ? made : "";
    if (made) std::atexit([] { std::filesystem::remove_all(kept); });
    return std::string(made ? made : "/tmp");
  }();
  return folder;
}

void Write(std::string const& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const size_t first = input.find("\n%%\n");
  const std::string_view header = input.substr(0, first);
  std::string_view markers, samples;
  if (first != std::string_view::npos) {
    const std::string_view rest = input.substr(first + 4);
    const size_t second = rest.find("\n%%\n");
    markers = rest.substr(0, second);
    if (second != std::string_view::npos) samples = rest.substr(second + 4);
  }

  for (char const* section : {"Common Infos", "Binary Infos", "ASCII Infos", "Channel Infos"}) {
    for (bva::IniEntry const& e : bva::ReadIniSection(header, section)) (void)bva::SplitFields(e.value);
  }
  int segments = 0;
  (void)bva::ParseMarkers(bva::KeptMarkerLines(markers), &segments);

  std::string const& dir = Folder();
  Write(dir + "/rec.vhdr", header);
  Write(dir + "/rec.vmrk", markers);
  Write(dir + "/rec.eeg", samples);
  BVAFileInfoType recording;
  const std::string path = dir + "/rec.vhdr";
  recording.SetMainFileName(path);
  recording.CreateObjects();
  if (recording.FileOpen(path.c_str(), 0) == 0) {
    TraceInfoType* trace = recording.FileInfo::GetTIT();
    const unsigned int n = trace->GetNumSamples(Sample::Real, 0);
    if (n > 0 && n < (1u << 22)) {
      trace->m_nViewStartSmpl = 0;
      trace->m_nViewLenSmpl = n;
      (void)recording.LoadData();
    }
    recording.FileClose();
  }
  return 0;
}

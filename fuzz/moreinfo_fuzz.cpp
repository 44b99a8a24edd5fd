// links: TranscodeKit QexFormat TraceCore SysCore
// The converters' additional-information reader: any XML file merged into a
// native header (kept or replacing what is there) leaves a header that is
// written whole and opens again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "qexfuzz_common.h"
#include "tools/transcodekit/transcode.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string header = qexfuzz::Recording("info");
  const std::string info = qexfuzz::Folder() + "info.xml";
  qexfuzz::Write(info, data, size);
  for (bool replace : {false, true}) {
    auto r = qexfuzz::Made(header);
    if (r->FileOpen(header.c_str(), 0) != 0) std::abort();
    transcode::Settings settings;
    settings.infoFiles = {info};
    settings.infoReplace = replace;
    transcode::MergeInfo(*r, settings);
    // The close writes the header with whatever was merged into it.
    r->FileClose();
    auto again = qexfuzz::Made(header);
    if (again->FileOpen(header.c_str(), 0) != 0) std::abort();
    again->FileClose();
  }
  return 0;
}

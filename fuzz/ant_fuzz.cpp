// links: qex_ant_driver
// The ANT reader and its library layer on outside files: the input is a
// ".cnt" recording, optionally followed by a line "%%evt" and the events file
// beside it, and by a line "%%seg" and the segments file beside it; all are
// written and the recording opened and loaded the way a viewer does.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "formats/ant/antfileinfo.h"
#include "fuzz_recording.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const size_t split = input.find("\n%%evt\n");
  const std::string_view cnt = input.substr(0, split);
  std::string_view evt = split == std::string_view::npos ? std::string_view() : input.substr(split + 7);
  const size_t segSplit = evt.find("\n%%seg\n");
  const std::string_view seg =
      segSplit == std::string_view::npos ? std::string_view() : evt.substr(segSplit + 7);
  evt = evt.substr(0, segSplit);
  const std::string path = fuzzfiles::Folder() + "rec.cnt";
  fuzzfiles::Write(path, cnt.data(), cnt.size());
  fuzzfiles::Write(fuzzfiles::Folder() + "rec.evt", evt.data(), evt.size());
  fuzzfiles::Write(fuzzfiles::Folder() + "rec.seg", seg.data(), seg.size());
  ANTFileInfoType recording;
  fuzzfiles::DriveRecording(recording, path);
  return 0;
}

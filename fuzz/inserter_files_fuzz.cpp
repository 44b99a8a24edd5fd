// links: EventInserters
// The event inserters' readers of outside files on arbitrary bytes: a template
// as XML (resampled to three rates) and as numbers, and a list of names. Any
// file gives a template whose offset lies inside it (or none) and whole lines.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz_files.h"
#include "viewers/shared/inserters/autodetect.h"

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size) {
  const std::string path = fuzzfiles::Folder() + "input";
  fuzzfiles::Write(path, data, size);
  for (unsigned rate : {1u, 256u, 4096u}) {
    autodetect::Template t;
    if (autodetect::ReadTemplateXml(path, rate, t) == 0 && t.samples.size() > 0 &&
        (t.offset < 0 || static_cast<size_t>(t.offset) >= t.samples.size()))
      std::abort();
  }
  autodetect::Template text;
  if (autodetect::ReadTemplateText(path, text) == 0 && static_cast<size_t>(text.offset) >= text.samples.size())
    std::abort();
  std::vector<std::string> lines;
  autodetect::ReadListLines(path, lines);
  for (std::string const& l : lines)
    if (autodetect::FirstWord(l).empty()) std::abort();
  return 0;
}

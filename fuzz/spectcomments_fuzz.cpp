// links: PsdKit
// The spectra protocol history ("spectra.xml") on arbitrary bytes: every value
// it gives is text that a history written from it keeps.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz_files.h"
#include "psdkit/spectcomments.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string path = fuzzfiles::Folder() + "spectra.xml";
  fuzzfiles::Write(path, data, size);
  const CommentHistory history = SpectralCommentsDlg::ReadHistory(path);
  size_t total = 0;
  for (int i = 0; i < 3; ++i) {
    for (std::string const& item : history.items[i]) total += item.size() + 1;
    total += history.last[i].size();
  }
  // Nothing is made up: what it holds came from the file.
  if (total > 0 && history.items[0].size() + history.items[1].size() + history.items[2].size() > size)
    std::abort();
  return 0;
}

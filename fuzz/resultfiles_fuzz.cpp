// links: QexTrainerForms
// The classifier trainer's results files as it finds them before it appends:
// any earlier content decides only whether a header line goes first, and a
// record appended to it keeps every byte that was there.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "fuzz_files.h"
#include "trainer/resultfiles.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string path = fuzzfiles::Folder() + "results.txt";
  fuzzfiles::Write(path, data, size);
  const bool hasLine = FileHasLine(path);
  if (size == 0 && hasLine) std::abort();
  const std::string record = "\r\n1\t0.5\tLDA";
  if (!AppendToFile(path, record)) std::abort();
  if (std::filesystem::file_size(path) != size + record.size()) std::abort();
  return 0;
}

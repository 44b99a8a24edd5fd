// links: DriverHub TraceCore
// What a file is by its content, for the formats that share an extension: the
// input is written as a file and judged for each format with a rule, and the
// reader among them chosen.
#include <cstddef>
#include <cstdint>
#include <list>

#include "driverhub/contentclaim.h"
#include "fuzz_files.h"
#include "tracecore/recording/descriptors.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string path = fuzzfiles::Folder() + "rec.dat";
  fuzzfiles::Write(path, data, size);
  static FileTypeDescr const formats[] = {
      FileTypeDescr("BCI 2000 File", "DAT", "Bci2000Import.QXD", 0x4001, ""),
      FileTypeDescr("BCI Competition File", "DAT", "CompetitionImport.QXD", 0x4001, ""),
      FileTypeDescr("ANT Neuro File", "CNT", "EepImport.QXD", 0x8001, "")};
  std::list<FileTypeDescr const*> candidates;
  for (FileTypeDescr const& f : formats) {
    (void)driverhub::ContentClaim(f, path);
    candidates.push_back(&f);
  }
  (void)driverhub::FormatByContent(candidates, path);
  return 0;
}

// links: DriverHub TraceCore
// What a file is by its content, for the formats that share an extension: the
// input is written as a file and judged for each format with a rule, and the
// reader among them chosen; the same bytes under the names of formats the
// suite does not read are told as what they are, or as not being what their
// names say.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <list>
#include <string>
#include <vector>

#include "driverhub/contentclaim.h"
#include "driverhub/driverregistry.h"
#include "driverhub/foreignformat.h"
#include "fuzz_files.h"
#include "tracecore/recording/descriptors.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string path = fuzzfiles::Folder() + "rec.dat";
  fuzzfiles::Write(path, data, size);
  static std::vector<FileTypeDescr> const formats = [] {
    std::vector<FileTypeDescr> f = {
        FileTypeDescr("BCI 2000 File", "DAT", "Bci2000Import.QXD", 0x4001, ""),
        FileTypeDescr("BCI Competition File", "DAT", "CompetitionImport.QXD", 0x4001, ""),
        FileTypeDescr("ANT Neuro File", "DAT", "EepImport.QXD", 0x8001, "")};
    f[2].AddSignature("RIFF");
    f[2].AddSignature("RF64");
    return f;
  }();
  std::list<FileTypeDescr const*> candidates;
  std::vector<FileTypeDescr const*> numbered;
  for (FileTypeDescr const& f : formats) {
    (void)driverhub::ContentClaim(f, path);
    candidates.push_back(&f);
    numbered.push_back(&f);
  }
  (void)driverhub::FormatByContent(candidates, path);
  for (int preferred = -1; preferred <= 3; ++preferred) {
    const int owner = driverhub::OwnerOfFile(numbered, preferred, path);
    if (owner < 0 || owner > 2) std::abort();
  }
  (void)driverhub::NoOwnerOfFile(numbered, path);
  const std::string set = fuzzfiles::Folder() + "rec.set";
  fuzzfiles::Write(set, data, size);
  (void)driverhub::ForeignFormat(set);
  (void)driverhub::NoOwnerOfFile(numbered, set);
  const std::string avr = fuzzfiles::Folder() + "rec.avr";
  fuzzfiles::Write(avr, data, size);
  (void)driverhub::NoOwnerOfFile(numbered, avr);
  return 0;
}

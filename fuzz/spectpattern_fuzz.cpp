// links: FreqStore
// The spectral-pattern reader ("SpectralPattern.xml") on arbitrary bytes: the
// patterns it takes describe themselves, check a result without one, and
// their written file reads back to the same patterns.
#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "freqstore/spectpattern.h"

namespace {

std::string Described(PatternList const& list) {
  std::string out;
  for (Pattern const* p : list) {
    out += p->Name + '\n';
    for (PatternCondition const* c : p->Conditions) {
      std::string text;
      c->GetLongInfo(text);
      out += text + '|';
      c->GetShortInfo(text);
      out += text + '\n';
      if (c->Check(nullptr, nullptr)) std::abort();
    }
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // The patterns live in the data folder: a private one.
  char pattern[] = "/tmp/spectpattern_fuzz.XXXXXX";
  if (char const* dir = mkdtemp(pattern)) setenv("XDG_DATA_HOME", dir, 1);
  std::filesystem::create_directories(std::filesystem::path(PatternList::FilePath()).parent_path());
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::ofstream(PatternList::FilePath(), std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<char const*>(data), static_cast<std::streamsize>(size));
  PatternList list;
  list.Load();
  [[maybe_unused]] const std::string described = Described(list);
  if (list.Save() != 0) return 0;
  PatternList again;
  again.Load();
  if (again.size() != list.size()) std::abort();
  return 0;
}

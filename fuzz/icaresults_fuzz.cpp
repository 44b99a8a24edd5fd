// links: ComponentSplitterCore
// The Infomax results the component-analysis tool reads back (the weights and
// sphere files the external program writes) on arbitrary bytes: the first
// byte picks the matrix order, the rest is split between the two files. The
// load answers with a result code; matrices it takes give the unmixing matrix
// and its inverse, or a refusal, never values that are not numbers.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz_files.h"
#include "tools/componentsplitter/icaresults.h"
#include "tools/componentsplitter/infomaxbatch.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const size_t n = 1 + data[0] % 8;
  const std::string rest(reinterpret_cast<char const*>(data) + 1, size - 1);
  const size_t cut = std::min(rest.size(), 4 * n * n);
  const std::string weights = fuzzfiles::Folder() + "ica.wts", sphere = fuzzfiles::Folder() + "ica.sph";
  fuzzfiles::Write(weights, rest.data(), cut);
  fuzzfiles::Write(sphere, rest.data() + cut, rest.size() - cut);
  componentsplitter::Matrix W, K, M, Minv;
  std::string message;
  const int code = componentsplitter::LoadInfomaxMatrices(weights, sphere, n, W, K, message);
  if (code != 0) {
    if (message.empty()) std::abort();  // a refusal always says why
    return 0;
  }
  if (componentsplitter::UnmixingAndInverse(W, K, M, Minv) == 0)
    for (double const* m : {M.v.data(), Minv.v.data()})
      for (size_t i = 0; i < n * n; ++i)
        if (!std::isfinite(m[i])) std::abort();
  return 0;
}

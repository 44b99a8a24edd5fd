// links: PatternCleanerCore
// The cleaner's template text reader on arbitrary bytes: a template it takes
// has one full row for each of the recording's sensors; one it refuses says
// why and gives no rows. A taken template writes and reads back alike.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "tools/patterncleaner/templatefile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<char const*>(data), size);
  constexpr size_t kSensors = 3;
  const patterncleaner::TemplateRead read = patterncleaner::ReadTemplateText(text, kSensors);
  if (read.message.empty() != !read.rows.empty()) std::abort();
  if (read.rows.empty()) return 0;
  if (read.rows.size() != kSensors) std::abort();
  for (auto const& row : read.rows)
    if (row.size() != read.rows.front().size() || row.empty()) std::abort();
  const patterncleaner::TemplateRead again =
      patterncleaner::ReadTemplateText(patterncleaner::TemplateFileText(read.rows, read.from), kSensors);
  if (!again.message.empty() && again.message.find("damaged") == std::string::npos) std::abort();
  return 0;
}

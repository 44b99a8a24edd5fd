#pragma once
// The cleaner's template text file: a first line "S<tab>L" (sensors, values a
// sensor), then one line a sample offset: the offset and a tab-separated
// value for each sensor. Lines are separated by CR LF with no break after the
// last; values have at most 6 significant digits and a point as decimal mark.
#include <string>

#include "tools/patterncleaner/cleanerengine.h"

namespace patterncleaner {

// The file's text for the template whose first value lies at offset `from`.
std::string TemplateFileText(DoubleMatrix const& rows, int from);
// Writes it through a temporary file; false when it could not be written.
bool WriteTemplateFile(std::string const& path, DoubleMatrix const& rows, int from);

struct TemplateRead {
  DoubleMatrix rows;
  int from = 0;
  std::string message;  // empty on success
};
// Reads a template for a recording of `sensors` physical sensors; a file that
// cannot be read, whose counts do not fit the recording or whose values do
// not all read gives a message and no rows.
TemplateRead ReadTemplateText(std::string const& text, std::size_t sensors);
TemplateRead ReadTemplateFile(std::string const& path, std::size_t sensors);

}  // namespace patterncleaner

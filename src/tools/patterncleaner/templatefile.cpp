/*
 * Converts a template, held as one row per sensor, to text with one line per sample and back.
 * Reading checks both counts before it allocates the matrix and hands the matrix over only when
 * the last value has been read. The classic locale is set in both directions, so the user's
 * decimal mark or digit grouping does not reach the file.
 */
#include "tools/patterncleaner/templatefile.h"

#include <fstream>
#include <locale>
#include <sstream>

#include "platform/os/atomicfile.h"

namespace patterncleaner {

namespace {
// A template longer than this is no template of a recording the cleaner loads.
constexpr long long kMaxValues = 1LL << 24;
}  // namespace

std::string TemplateFileText(DoubleMatrix const& rows, int from) {
  std::ostringstream out;
  out.imbue(std::locale::classic());
  // The first row sets the length; shorter rows are filled up with zeros and longer ones cut.
  const std::size_t L = rows.empty() ? 0 : rows.front().size();
  out << rows.size() << '\t' << L;
  for (std::size_t i = 0; i < L; ++i) {
    out << "\r\n" << from + static_cast<long long>(i);
    for (DoubleRow const& row : rows) out << '\t' << (i < row.size() ? row[i] : 0.0);
  }
  return out.str();
}

bool WriteTemplateFile(std::string const& path, DoubleMatrix const& rows, int from) {
  return platform::WriteFileAtomic(path, TemplateFileText(rows, from));
}

TemplateRead ReadTemplateText(std::string const& text, std::size_t sensors) {
  TemplateRead r;
  std::istringstream in(text);
  in.imbue(std::locale::classic());
  long long S = 0, L = 0;
  if (!(in >> S >> L)) {
    r.message = "The template file does not start with its sensor and sample counts.";
    return r;
  }
  if (S != static_cast<long long>(sensors)) {
    r.message = "The template file holds " + std::to_string(S) + " sensors; the recording has " +
                std::to_string(sensors) + ".";
    return r;
  }
  // Dividing the limit avoids an overflow of S * L: 64 sensors allow 262144 values each. The max
  // keeps a count of zero sensors from dividing by zero.
  if (L < 1 || L > kMaxValues / std::max(1LL, S)) {
    r.message = "The template file gives an invalid template length (" + std::to_string(L) + ").";
    return r;
  }
  DoubleMatrix rows(static_cast<std::size_t>(S), DoubleRow(static_cast<std::size_t>(L), 0.0));
  for (long long i = 0; i < L; ++i) {
    long long offset = 0;
    if (!(in >> offset)) {
      r.message = "The template file ends or is damaged at line " + std::to_string(i + 2) + ".";
      return r;
    }
    // Only the first offset is kept; the later ones are read but not compared with it.
    if (i == 0) {
      if (offset < -536870911LL || offset > 536870911LL) {
        r.message = "The template file gives an invalid first offset.";
        return r;
      }
      r.from = static_cast<int>(offset);
    }
    for (long long j = 0; j < S; ++j)
      if (!(in >> rows[static_cast<std::size_t>(j)][static_cast<std::size_t>(i)])) {
        r.message = "The template file ends or is damaged at line " + std::to_string(i + 2) + ".";
        return r;
      }
  }
  r.rows = std::move(rows);
  return r;
}

TemplateRead ReadTemplateFile(std::string const& path, std::size_t sensors) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    TemplateRead r;
    r.message = "The template file could not be opened:\n" + path;
    return r;
  }
  std::ostringstream text;
  text << in.rdbuf();
  return ReadTemplateText(text.str(), sensors);
}

}  // namespace patterncleaner

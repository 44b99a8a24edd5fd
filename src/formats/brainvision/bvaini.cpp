/*
 * Parses the ini-like header text into key and value pairs and looks values up in them.
 * ReadIniSection runs ForEachLine with a callback that waits for the wanted section, collects its
 * key lines through ParseValue and stops at the next bracket line. The lookups then search that
 * list, where the first match wins. The IniGet functions apply the same parsing to a file on disk
 * and keep nothing between calls, so for many keys one ReadIniSection result is cheaper.
 */
#include "formats/brainvision/bvaini.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>

#include "platform/os/numconv.h"

namespace bva {

namespace {

// A line of the header is read with a buffer of 512 bytes: longer lines go on
// as the next line.
constexpr size_t kLineMax = 511;

// The carriage return of a CRLF line counts as blank, which is how it disappears from the ends of
// keys and values. A zero byte does not count.
bool IsBlank(char c) {
  const unsigned char u = static_cast<unsigned char>(c);
  return u >= 1 && u <= 32;
}

// Only ASCII letters change, whatever the locale, so the bytes of UTF-8 text are compared as they
// are.
char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool EqualNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (Lower(a[i]) != Lower(b[i])) return false;
  return true;
}

size_t FirstNonBlank(std::string_view line) {
  size_t i = 0;
  while (i < line.size() && IsBlank(line[i])) ++i;
  return i;
}

std::string_view TrimRight(std::string_view s) {
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

// Calls f on every line as the header reader sees it; f returns false to stop.
template <typename F>
void ForEachLine(std::string_view text, F&& f) {
  // A line of 1200 bytes reaches f as pieces of 511, 511 and 178 bytes, each treated as a line of
  // its own. The inner loop tests at its end so that an empty line is still passed on once. A
  // final newline adds no extra empty line.
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    const size_t stop = end == std::string_view::npos ? text.size() : end;
    std::string_view physical = text.substr(pos, stop - pos);
    // A zero byte ends the text of a line as the C reader would see it.
    const size_t nul = physical.find('\0');
    do {
      std::string_view chunk = physical.substr(0, std::min(kLineMax, physical.size()));
      physical.remove_prefix(chunk.size());
      if (nul != std::string_view::npos) {
        // Only the part before the zero of this chunk counts.
        const size_t z = chunk.find('\0');
        if (z != std::string_view::npos) chunk = chunk.substr(0, z);
      }
      if (!f(chunk)) return;
    } while (!physical.empty());
    pos = stop + 1;
  }
}

// Works in two passes: the first finds where a comment begins, the second removes the quotes. For
// the raw text "a;b" ; note, with a;b in double quotes, the first semicolon lies inside the quotes
// and is kept, the second ends the value, and a;b is returned.
std::string ParseValue(std::string_view raw) {
  raw.remove_prefix(FirstNonBlank(raw));
  bool quoted = false;
  size_t end = raw.size();
  for (size_t i = 0; i < raw.size(); ++i) {
    const char c = raw[i];
    const bool nextQuote = i + 1 < raw.size() && raw[i + 1] == '"';
    // A doubled quote or a backslash before a quote is stepped over as a pair. An empty quoted
    // value also passes this way and ends up empty below.
    if ((c == '"' || c == '\\') && nextQuote) {
      ++i;  // an escaped quote toggles nothing
      continue;
    }
    if (c == '"') {
      quoted = !quoted;
    } else if (!quoted && (c == ';' || c == '#')) {
      end = i;
      break;
    }
  }
  std::string_view v = TrimRight(raw.substr(0, end));
  // Quotes are removed only as a pair around the whole value. With the closing one missing, the
  // text is returned as it stands, its opening quote and any escapes included.
  if (v.size() >= 2 && v.front() == '"' && v.back() == '"') {
    v = v.substr(1, v.size() - 2);
    std::string out;
    out.reserve(v.size());
    for (size_t i = 0; i < v.size(); ++i) {
      if ((v[i] == '"' || v[i] == '\\') && i + 1 < v.size() && v[i + 1] == '"') {
        out.push_back('"');
        ++i;
      } else {
        out.push_back(v[i]);
      }
    }
    return out;
  }
  return std::string(v);
}

}  // namespace

std::vector<IniEntry> ReadIniSection(std::string_view text, std::string_view section) {
  std::vector<IniEntry> entries;
  bool inside = false;
  ForEachLine(text, [&](std::string_view line) {
    const size_t first = FirstNonBlank(line);
    const bool bracket = first < line.size() && line[first] == '[';
    // Until the section is found, just bracket lines matter. An opening bracket without a closing
    // one starts no section, yet inside the section any line beginning with '[' ends it.
    if (!inside) {
      if (bracket) {
        const size_t close = line.find(']', first);
        if (close != std::string_view::npos &&
            EqualNoCase(line.substr(first + 1, close - first - 1), section))
          inside = true;
      }
      return true;
    }
    if (bracket) return false;  // the section ends; a later one of the same name is not searched
    if (first >= line.size() || line[first] == ';' || line[first] == '#') return true;
    // The equals sign is sought over the whole line first, so "a:b=c" has the key "a:b". A line
    // with neither separator is skipped.
    size_t sep = line.find('=');
    if (sep == std::string_view::npos) sep = line.find(':');
    if (sep == std::string_view::npos) return true;
    // A line that begins with its separator is stored with an empty key. Repeated keys are all
    // stored too.
    std::string_view key = sep > first ? TrimRight(line.substr(first, sep - first)) : std::string_view();
    entries.push_back({std::string(key), ParseValue(line.substr(sep + 1))});
    return true;
  });
  return entries;
}

// The result points into entries: it is valid only while that vector lives unchanged, and null
// when no key matches.
IniEntry const* FindIniEntry(std::vector<IniEntry> const& entries, std::string_view key) {
  for (IniEntry const& e : entries)
    if (EqualNoCase(e.key, key)) return &e;
  return nullptr;
}

// On false, value is left as the caller had it.
bool FindIniValue(std::string_view text, std::string_view section, std::string_view key, std::string& value) {
  const std::vector<IniEntry> entries = ReadIniSection(text, section);
  IniEntry const* e = FindIniEntry(entries, key);
  if (!e) return false;
  value = e->value;
  return true;
}

}  // namespace bva

namespace {

bool ReadWholeFile(char const* path, std::string& text) {
  if (!path) return false;
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream ss;
  ss << in.rdbuf();
  text = ss.str();
  return true;
}

}  // namespace

int IniGetString(char const* section, char const* key, char const* def, char* buffer, int size,
                 char const* file) {
  if (!buffer || !key || size < 1) return 0;
  std::string text;
  std::string value;
  bool found = ReadWholeFile(file, text) && bva::FindIniValue(text, section ? section : "", key, value);
  if (!found) value = def ? def : "";
  // One byte is held back for the terminating zero: with a size of 8, "MULTIPLEXED" is stored as
  // "MULTIPL" and 7 is returned. The test at the top keeps size - 1 from going negative and
  // turning into a huge size_t.
  const size_t n = std::min(value.size(), static_cast<size_t>(size - 1));
  std::memcpy(buffer, value.data(), n);
  buffer[n] = '\0';
  return static_cast<int>(std::strlen(buffer));
}

long IniGetLong(char const* section, char const* key, long def, char const* file) {
  if (!key) return def;
  char buffer[64];
  // The empty default makes a missing file, a missing key and an empty value look alike, and each
  // of them leads to def.
  if (IniGetString(section, key, "", buffer, sizeof buffer, file) == 0) return def;
  long long v = 0;
  platform::ParseInt(buffer, v);
  return static_cast<long>(v);
}

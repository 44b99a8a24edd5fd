/*
 * Reads ini text into a list of sections with their entries, and changes single values in a file
 * on disk. Load fills the list through Parse, and the getters search it without regard to case,
 * the first match winning. WriteString does not use that list: it edits the file's raw text, so
 * comments, blank lines and the order of the other lines survive, and hands the result to
 * WriteFileAtomic.
 */
#include "platform/os/inifile.h"

#include "platform/os/atomicfile.h"

#include <cctype>
#include <cstdio>
#include <fstream>
#include <sstream>

namespace platform {
namespace {

// isspace covers '\r' as well, which is what lets files with CRLF line ends parse. The result is a
// view into the caller's text.
std::string_view Trim(std::string_view s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  return s;
}

bool SameNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

}  // namespace

bool IniFile::Load(const std::string& path) {
  m_sections.clear();
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream ss;
  ss << in.rdbuf();
  Parse(ss.str());
  return true;
}

void IniFile::Parse(std::string_view text) {
  m_sections.clear();
  // A UTF-8 byte-order mark is not part of the first line.
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  Section* current = nullptr;
  size_t pos = 0;
  while (pos <= text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = Trim(text.substr(pos, end - pos));
    pos = end + 1;
    if (line.empty() || line.front() == ';') continue;
    if (line.front() == '[') {
      size_t close = line.find(']');
      std::string_view name = Trim(line.substr(1, close == std::string_view::npos ? line.size() - 1 : close - 1));
      m_sections.push_back(Section{std::string(name), {}});
      // push_back may move the sections in memory, so the pointer is taken again after each one.
      current = &m_sections.back();
      continue;
    }
    if (!current) continue;
    size_t eq = line.find('=');
    if (eq == std::string_view::npos) continue;
    std::string_view key = Trim(line.substr(0, eq));
    std::string_view value = Trim(line.substr(eq + 1));
    // One matching pair of quotes comes off after the trim, so quoted blanks at the ends of a
    // value survive; a lone quote stays.
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
      value = value.substr(1, value.size() - 2);
    current->entries.push_back(Entry{std::string(key), std::string(value)});
    if (pos > text.size()) break;
  }
}

std::optional<std::string> IniFile::Get(std::string_view section, std::string_view key) const {
  for (const Section& s : m_sections) {
    // A name may occur in several blocks: when the first lacks the key, the search goes on in the
    // next.
    if (!SameNoCase(s.name, section)) continue;
    for (const Entry& e : s.entries)
      if (SameNoCase(e.key, key)) return e.value;
  }
  return std::nullopt;
}

std::string IniFile::GetString(std::string_view section, std::string_view key,
                               std::string_view fallback) const {
  auto v = Get(section, key);
  return v ? *v : std::string(fallback);
}

// Reading stops at the first character that is no digit: "12ab" gives 12, and "ab" gives 0 rather
// than the fallback, which is for a missing key. "3000000000" is held at 0x80000000 while reading,
// then becomes 2147483647, or -2147483648 with a minus sign.
int IniFile::GetInt(std::string_view section, std::string_view key, int fallback) const {
  auto v = Get(section, key);
  if (!v) return fallback;
  const std::string& s = *v;
  size_t i = 0;
  bool negative = false;
  if (i < s.size() && (s[i] == '-' || s[i] == '+')) negative = s[i++] == '-';
  long long value = 0;
  for (; i < s.size() && std::isdigit(static_cast<unsigned char>(s[i])); ++i) {
    value = value * 10 + (s[i] - '0');
    if (value > 0x7fffffffLL) value = 0x80000000LL;  // saturate rather than wrap
  }
  if (negative) value = -value;
  if (value > 0x7fffffffLL) value = 0x7fffffffLL;
  return static_cast<int>(value);
}

bool IniFile::WriteString(const std::string& path, std::string_view section, std::string_view key,
                          std::string_view value) {
  auto bad = [](std::string_view t, std::string_view forbidden) {
    return t.find_first_of(forbidden) != std::string_view::npos;
  };
  // A ']' would end the section name early, a '=' the key, and a line break would start a new
  // line; a key led by ';' or '[' would be read back as a comment or a header.
  if (Trim(section).empty() || Trim(key).empty() || bad(section, "\r\n]") || bad(key, "\r\n=") ||
      bad(value, "\r\n") || Trim(key).front() == ';' || Trim(key).front() == '[')
    return false;
  std::string text;
  {
    std::ifstream in(path, std::ios::binary);
    if (in) {
      std::ostringstream ss;
      ss << in.rdbuf();
      if (in.bad()) return false;
      text = ss.str();
    } else if (std::FILE* probe = std::fopen(path.c_str(), "rb")) {
      std::fclose(probe);
      return false;
    }
  }
  const std::string newline = text.find("\r\n") != std::string::npos ? "\r\n" : "\n";
  const std::string pair = std::string(key) + "=" + std::string(value);

  // Lines with their start offsets; the scan follows Parse's rules.
  struct Line {
    size_t begin, end;  // end excludes the line break
  };
  std::vector<Line> lines;
  for (size_t pos = 0; pos < text.size();) {
    size_t end = text.find('\n', pos);
    size_t next = end == std::string::npos ? text.size() : end + 1;
    if (end == std::string::npos) end = text.size();
    size_t stop = end > pos && text[end - 1] == '\r' ? end - 1 : end;
    lines.push_back({pos, stop});
    pos = next;
  }
  bool inSection = false, found = false;
  size_t insertAt = std::string::npos;  // after the last non-empty line of the section
  for (const Line& l : lines) {
    std::string_view line = Trim(std::string_view(text).substr(l.begin, l.end - l.begin));
    if (!line.empty() && line.front() == '[') {
      // Only the first block of that name is edited, which is enough because Get() also looks
      // there first.
      if (found) break;
      size_t close = line.find(']');
      std::string_view name = Trim(line.substr(1, close == std::string_view::npos ? line.size() - 1 : close - 1));
      inSection = SameNoCase(name, Trim(section));
      if (inSection) {
        found = true;
        insertAt = l.end;
      }
      continue;
    }
    if (!inSection) continue;
    if (line.empty()) continue;
    insertAt = l.end;
    if (line.front() == ';') continue;
    size_t eq = line.find('=');
    if (eq == std::string_view::npos || !SameNoCase(Trim(line.substr(0, eq)), Trim(key))) continue;
    // The offsets in lines no longer fit the text after this, hence the return right away.
    text.replace(l.begin, l.end - l.begin, pair);
    return WriteFileAtomic(path, text);
  }
  if (found) {
    // insertAt lies before the line break, so the new break goes in front of the pair: adding y=2
    // to "[A]\nx=1\n" inserts "\ny=2" at offset 7 and gives "[A]\nx=1\ny=2\n".
    text.insert(insertAt, newline + pair);
  } else {
    // A last line without a break gets one first, or the new header would be glued to it.
    if (!text.empty() && text.back() != '\n') text += newline;
    text += "[" + std::string(Trim(section)) + "]" + newline + pair + newline;
  }
  return WriteFileAtomic(path, text);
}

bool WriteIniString(const std::string& path, std::string_view section, std::string_view key,
                    std::string_view value) {
  return IniFile::WriteString(path, section, key, value);
}

std::string ReadIniString(const std::string& path, std::string_view section, std::string_view key,
                          std::string_view fallback) {
  IniFile ini;
  // Load clears the sections before it opens the file, so a failed load ends in the fallback.
  ini.Load(path);
  return ini.GetString(section, key, fallback);
}

int ReadIniInt(const std::string& path, std::string_view section, std::string_view key, int fallback) {
  IniFile ini;
  ini.Load(path);
  return ini.GetInt(section, key, fallback);
}

}  // namespace platform

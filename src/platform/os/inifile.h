#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// Read-only reader of ini-syntax files ("[Section]" lines, "key=value" lines,
// ";" comments), with the lookup rules of the private-profile functions the
// suite's message tables and "QexStudio.ini" were written for: section and key
// names match without regard to case, the first match wins, values are trimmed
// and one pair of surrounding quotes is removed.
class IniFile {
 public:
  // False when the file cannot be read; the object is then empty.
  bool Load(const std::string& path);
  void Parse(std::string_view text);

  std::optional<std::string> Get(std::string_view section, std::string_view key) const;
  std::string GetString(std::string_view section, std::string_view key,
                        std::string_view fallback) const;
  // Leading decimal digits (with sign) of the value; a value without digits is 0;
  // a missing key gives the fallback.
  int GetInt(std::string_view section, std::string_view key, int fallback) const;

  // Sets key = value in the section of the ini text at path, as the
  // private-profile writer does: an existing key (first match, case ignored)
  // gets the new value, a missing key is added at the end of its section and a
  // missing section at the end of the file; other lines, comments included, stay
  // as they are. The file is replaced atomically (a missing file is made). False
  // when the file cannot be read or written, or when section or key is empty or
  // holds a line break or a character that would change the file's structure.
  static bool WriteString(const std::string& path, std::string_view section, std::string_view key,
                          std::string_view value);

 private:
  struct Entry {
    std::string key;
    std::string value;
  };
  struct Section {
    std::string name;
    std::vector<Entry> entries;
  };
  std::vector<Section> m_sections;
};

// One look-up in a file read afresh (edits take effect at once).
std::string ReadIniString(const std::string& path, std::string_view section, std::string_view key,
                          std::string_view fallback);
int ReadIniInt(const std::string& path, std::string_view section, std::string_view key,
               int fallback);
bool WriteIniString(const std::string& path, std::string_view section, std::string_view key,
                    std::string_view value);

}  // namespace platform

#pragma once
// The key reader of the BrainVision header: an ini-like text whose rules differ
// from the private-profile ones. A blank is any byte from 1 to 32; lines are
// read at most 511 bytes at a time; section names match ignoring ASCII case
// with blanks inside the brackets kept; a key line separates at the first "="
// or, without one, at the first ":"; ";" and "#" start comments in values
// outside double quotes; only the first section of a name is searched.

#include <string>
#include <string_view>
#include <vector>

namespace bva {

struct IniEntry {
  std::string key;
  std::string value;
};

// The key lines of the first section named `section`, in file order, each
// value already unquoted and stripped of its comment.
std::vector<IniEntry> ReadIniSection(std::string_view text, std::string_view section);

// The first entry of `entries` whose key equals `key` ignoring ASCII case.
IniEntry const* FindIniEntry(std::vector<IniEntry> const& entries, std::string_view key);

// The value of one key; false when the section or the key is missing.
bool FindIniValue(std::string_view text, std::string_view section, std::string_view key, std::string& value);

}  // namespace bva

// Reads one value from the header file at `file` (opened afresh at each call):
// the value cut to size - 1 bytes and a terminating zero, or `def` when the file
// or the key is missing. The length of the text in the buffer; 0 and nothing
// done for a null buffer or key or a size below 1.
int IniGetString(char const* section, char const* key, char const* def, char* buffer, int size,
                 char const* file);
// The value read as a decimal integer (leading sign and digits, 0 without any);
// `def` for a null key or an empty value.
long IniGetLong(char const* section, char const* key, long def, char const* file);

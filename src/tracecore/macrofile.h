#pragma once
// Reading and writing the small XML files of the averaging library (macros
// ".max" and single measures): root element "DOC", one tab of indentation per
// level, UTF-8. These files come from outside: a file that cannot be read,
// is not well-formed or has another root gives a failure code, so that the
// caller can leave its object as it was.

#include <pugixml.hpp>

namespace tracecore {

// Codes of the macro and measure files.
constexpr int kFileNotRead = -1;    // missing or unreadable; on saving: not written
constexpr int kFileNotXml = -2;     // not well-formed XML (a truncated file, garbage)
constexpr int kFileNotMacro = -3;   // well-formed, but its root is not "DOC"
constexpr int kFileReadOnly = -11;  // an existing file that may not be written

// Parses the file into doc: 0 and the "DOC" element in root, or one of the codes above.
int LoadDocFile(char const* path, pugi::xml_document& doc, pugi::xml_node& root);
// The same from bytes in memory (a file's contents).
int LoadDocBuffer(void const* data, size_t size, pugi::xml_document& doc, pugi::xml_node& root);
// Writes the document through a temporary file that replaces the target only
// when complete: 0, kFileReadOnly (nothing written) or kFileNotRead.
int SaveDocFile(pugi::xml_document const& doc, char const* path);

}  // namespace tracecore

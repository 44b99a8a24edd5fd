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

namespace tracecore {

// Save and load of an object that is a file of its own (an averaging macro or a
// measure): its WriteXML/ReadXML under "DOC", and on success its file name set
// to the path. A failed save leaves the object as it was.
template <typename T>
int SaveObjectFile(T& object, char const* path) {
  pugi::xml_document doc;
  pugi::xml_node root = doc.append_child("DOC");
  object.WriteXML(root);
  const int result = SaveDocFile(doc, path);
  if (result != 0) return result;
  object.SetFileName(path);
  return 0;
}

template <typename T>
int LoadObjectFile(T& object, char const* path) {
  pugi::xml_document doc;
  pugi::xml_node root;
  const int result = LoadDocFile(path, doc, root);
  if (result != 0) return result;
  object.SetFileName(path);
  return object.ReadXML(root);
}

}  // namespace tracecore

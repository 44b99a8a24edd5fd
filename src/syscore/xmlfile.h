#pragma once
#include <pugixml.hpp>
#include <string>

namespace syscore {

// Saves an XML document through a temporary file beside the target, which
// replaces the target only once it is complete: a failed write leaves the old
// file whole and returns false.
bool SaveXmlDocument(const pugi::xml_document& doc, const std::string& path, const char* indent = "\t",
                     unsigned int flags = pugi::format_indent,
                     pugi::xml_encoding encoding = pugi::encoding_utf8);
// The same with tab indentation in UTF-8; error gets the system's error number
// of the failure (0 when it has none, as for an empty path).
bool SaveXmlDocument(const pugi::xml_document& doc, const std::string& path, int& error);

}  // namespace syscore

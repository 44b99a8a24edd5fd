#pragma once
// Numbers and texts of native XML files. Numbers are decimal texts with a dot,
// read and written without regard to the process's locale; an absent value or
// one that is not a number reads as 0, an absent text as empty.

#include <pugixml.hpp>
#include <string>

namespace qexformat {

// The leading number of an attribute's text; 0 when absent or not a number.
// Unsigned reads give 0 for negative texts and saturate at the 32-bit range.
unsigned int AttrUInt(pugi::xml_node const& node, char const* name);
int AttrInt(pugi::xml_node const& node, char const* name);
double AttrDouble(pugi::xml_node const& node, char const* name);
std::string AttrText(pugi::xml_node const& node, char const* name);
// The same for the text of a child element.
unsigned int ChildUInt(pugi::xml_node const& node, char const* child);
std::string ChildText(pugi::xml_node const& node, char const* child);
unsigned int TextToUInt(char const* text);
int TextToInt(char const* text);

// Sets the attribute, appending it only when the node has none of that name.
void SetAttr(pugi::xml_node node, char const* name, char const* value);
void SetAttr(pugi::xml_node node, char const* name, std::string const& value);
void SetAttr(pugi::xml_node node, char const* name, long long value);
// Sets the text of the child element, appending the child when missing.
void SetChildText(pugi::xml_node node, char const* child, std::string const& value);
// Removes every child element of that name.
void RemoveChildren(pugi::xml_node node, char const* name);

// Why the file is not a native document of that kind (an XML document whose
// top element is DOC, holding at least one element), in words: empty, not
// such a document, cut short, or damaged at a byte. Empty when it is one.
// `kind` names what the file should be: "native header", "native average file".
std::string DocumentFailure(std::string const& path, std::string const& kind);

std::string IntText(long long value);
// 17 significant digits and a dot: a double read back is the same double.
std::string DoubleText(double value);

}  // namespace qexformat

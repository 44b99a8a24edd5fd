/*
 * Wraps pugixml access so that native XML values are read and written in one way, and explains in
 * words why a file does not load as a native document. The readers pass pugixml's text straight to
 * the converters: a missing attribute or child yields a null handle whose text is an empty string,
 * so callers need no check of their own. The setters all end in a get-or-append step, which keeps
 * repeated writes from adding duplicates.
 */
#include "formats/qex/qexxml.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iterator>
#include <limits>

#include "platform/os/folders.h"
#include "platform/os/numconv.h"
#include "tracecore/recording/xmlside.h"

namespace qexformat {

// Parses into 64 bits first, so that both ends of the range can be tested before narrowing: "-5"
// gives 0 and "5000000000" gives 4294967295 instead of a wrapped value.
unsigned int TextToUInt(char const* text) {
  long long v = 0;
  if (!text || !platform::ParseInt(text, v) || v < 0) return 0;
  if (v > std::numeric_limits<unsigned int>::max()) return std::numeric_limits<unsigned int>::max();
  return static_cast<unsigned int>(v);
}

int TextToInt(char const* text) { return text ? platform::ToInt(text) : 0; }

unsigned int AttrUInt(pugi::xml_node const& node, char const* name) {
  return TextToUInt(node.attribute(name).value());
}

int AttrInt(pugi::xml_node const& node, char const* name) { return TextToInt(node.attribute(name).value()); }

double AttrDouble(pugi::xml_node const& node, char const* name) {
  double v = 0.0;
  if (!platform::ParseDouble(node.attribute(name).value(), v)) return 0.0;
  return v;
}

std::string AttrText(pugi::xml_node const& node, char const* name) { return node.attribute(name).value(); }

unsigned int ChildUInt(pugi::xml_node const& node, char const* child) {
  return TextToUInt(node.child(child).child_value());
}

std::string ChildText(pugi::xml_node const& node, char const* child) {
  return node.child(child).child_value();
}

void SetAttr(pugi::xml_node node, char const* name, char const* value) {
  GetAttributeOrAppend(node, name).set_value(value ? value : "");
}

void SetAttr(pugi::xml_node node, char const* name, std::string const& value) {
  SetAttr(node, name, value.c_str());
}

// A literal 0 as the value does not compile, being equally close to this overload and the char
// const* one; 0LL picks this one.
void SetAttr(pugi::xml_node node, char const* name, long long value) { SetAttr(node, name, IntText(value)); }

void SetChildText(pugi::xml_node node, char const* child, std::string const& value) {
  GetChildOrAppend(node, child).text().set(value.c_str());
}

// Looks the name up afresh on each pass because removing a child invalidates its handle; the loop
// ends when the lookup gives a null handle.
void RemoveChildren(pugi::xml_node node, char const* name) {
  while (pugi::xml_node c = node.child(name)) node.remove_child(c);
}

std::string IntText(long long value) { return std::to_string(value); }

std::string DoubleText(double value) { return platform::FormatDouble(value, 17); }

}  // namespace qexformat

namespace qexformat {

// Lets pugixml judge the file first; only when parsing fails are the raw bytes read again to
// choose between junk, a cut text and damage.
std::string DocumentFailure(std::string const& path, std::string const& kind) {
  if (!platform::IsReadable(path)) return "The file cannot be read: " + platform::UnreadableReason(path);
  const long long size = platform::FileSize(path);
  if (size == 0) return "The file is empty.";
  pugi::xml_document doc;
  const pugi::xml_parse_result parsed = doc.load_file(path.c_str(), pugi::parse_default, pugi::encoding_auto);
  const std::string what = "It is not a " + kind + " (an XML document whose top element is DOC).";
  // A missing DOC gives a null node, whose first child is null too, so a missing and an empty DOC
  // share one answer.
  if (parsed) return doc.child("DOC").first_child() ? std::string() : what;
  std::ifstream in(path, std::ios::binary);
  char first = 0;
  // The cast matters: isspace is undefined for the negative values a plain char may hold.
  while (in.get(first) && std::isspace(static_cast<unsigned char>(first))) {
  }
  if (!in || first != '<') return what;
  // Bytes no text holds (zero bytes outside a UTF-16 document) make junk that
  // happens to begin as a tag does no damaged header: one reason for junk.
  in.clear();
  in.seekg(0);
  std::string head(65536, '\0');
  in.read(head.data(), static_cast<std::streamsize>(head.size()));
  // Cut to the bytes really read; otherwise the zero filling of a short file's buffer would pass
  // for zero bytes in the file.
  head.resize(static_cast<size_t>(std::max<std::streamsize>(0, in.gcount())));
  // The explicit length 2 keeps the zero byte, at which a plain literal would end.
  const bool utf16 =
      head.size() >= 2 &&
      (head.compare(0, 2, "\xFF\xFE") == 0 || head.compare(0, 2, "\xFE\xFF") == 0 ||
       head.compare(0, 2, std::string("<\0", 2)) == 0 || head.compare(0, 2, std::string("\0<", 2)) == 0);
  if (!utf16 && head.find('\0') != std::string::npos)
    return what + " It holds zero bytes, as pictures, programs and sample files do.";
  const std::string subject = kind == "native header" ? "Its header" : "The document";
  // A text that ends before its last tag closes (no '>' after the place the
  // parser stopped at) was cut short, wherever inside the tag it stopped.
  in.clear();
  // Reading the head of a file under 65536 bytes sets the fail state, in which seekg does nothing,
  // hence the clear before it.
  in.seekg(static_cast<std::streamoff>(std::max<ptrdiff_t>(0, parsed.offset)));
  const std::string rest((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (rest.find('>') == std::string::npos)
    return subject + " is cut short: the document ends at byte " + std::to_string(size) +
           " before it closes.";
  return subject + " is damaged at byte " + std::to_string(parsed.offset) + ": " + parsed.description() + ".";
}

}  // namespace qexformat

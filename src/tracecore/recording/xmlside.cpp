/*
 * Keeps a pugixml document under one DOC element, lets callers file nodes in it and find them
 * again, and moves the whole to and from disk. Adding walks a path of element names and creates
 * what is missing; looking up walks the same way but gives up at the first gap. Saving has two
 * routes: when attribute values and texts stay within U+00FF the document goes straight to the
 * writer, otherwise a copy is escaped first and written without further escaping. Loading parses
 * into a separate document and takes it over only on success.
 */
#include "tracecore/recording/xmlside.h"

#include <cstring>
#include <string>
#include <utility>

#include "syscore/xmlfile.h"
#include "tracecore/recording/recording.h"

namespace {

char const* const kDocRoot = "DOC";

// A byte from 0xC4 on leads a UTF-8 character beyond U+00FF: one that
// ISO-8859-1 has no byte for.
bool BeyondLatin1(char const* text) {
  // Read as unsigned: where plain char is signed, bytes from 0x80 up are negative and would never
  // reach 0xC4.
  for (auto const* p = reinterpret_cast<unsigned char const*>(text); *p; ++p)
    if (*p >= 0xC4) return true;
  return false;
}

bool HasTextBeyondLatin1(pugi::xml_node const& node) {
  for (pugi::xml_attribute a = node.first_attribute(); a; a = a.next_attribute())
    if (BeyondLatin1(a.value())) return true;
  // Only text and CDATA values count here; a comment's value or an element's name does not send
  // the document down the escaping route.
  if ((node.type() == pugi::node_pcdata || node.type() == pugi::node_cdata) && BeyondLatin1(node.value()))
    return true;
  for (pugi::xml_node c = node.first_child(); c; c = c.next_sibling())
    if (HasTextBeyondLatin1(c)) return true;
  return false;
}

// The text as the writer escapes a value (markup characters and control
// characters as references), with every character beyond ISO-8859-1 as a
// character reference too: an ISO-8859-1 document then still holds it, and
// any XML reader gives it back. Bytes that are no UTF-8 stay as they are.
std::string Escaped(char const* text, bool attribute) {
  std::string out;
  for (auto const* p = reinterpret_cast<unsigned char const*>(text); *p;) {
    const unsigned char c = *p;
    if (c < 0x80) {
      switch (c) {
        case '&':
          out += "&amp;";
          break;
        case '<':
          out += "&lt;";
          break;
        case '>':
          out += attribute ? ">" : "&gt;";
          break;
        case '"':
          out += attribute ? "&quot;" : "\"";
          break;
        default:
          // In an attribute, tab, CR and LF become references as well, because an XML reader turns
          // the literal characters into spaces there. A tab gives "&#09;" in an attribute and
          // stays a tab in text.
          if (c < 32 && (attribute || (c != '\t' && c != '\r' && c != '\n'))) {
            // Two digits, as the writer's own references.
            out += "&#";
            out += static_cast<char>('0' + c / 10);
            out += static_cast<char>('0' + c % 10);
            out += ';';
          } else {
            out += static_cast<char>(c);
          }
      }
      ++p;
      continue;
    }
    const int length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
    bool whole = length > 1;
    // The loop stops at the first byte that is no continuation byte. The closing zero is such a
    // byte, so a character cut off at the end of the text is never read past.
    for (int k = 1; whole && k < length; ++k) whole = (p[k] & 0xC0) == 0x80;
    // Broken sequences, and whole characters up to U+00FF, pass through byte by byte. For é (C3
    // A9) both bytes are copied, and the Latin-1 writer makes one byte of them.
    if (!whole || c < 0xC4) {
      out += static_cast<char>(c);
      ++p;
      continue;
    }
    // The mask keeps the payload bits of the lead byte. For CE A9 the length is 2: 0xCE & 0x1F =
    // 0x0E, then (0x0E << 6) | 0x29 = 0x3A9, written as "&#937;".
    unsigned long code = c & (0x7F >> length);
    for (int k = 1; k < length; ++k) code = (code << 6) | (p[k] & 0x3F);
    out += "&#" + std::to_string(code) + ";";
    p += length;
  }
  return out;
}

// Gives every attribute value and text below the node its escaped form; a
// CDATA section holding such characters becomes text, which can hold references.
void EscapeValues(pugi::xml_node node) {
  for (pugi::xml_attribute a = node.first_attribute(); a; a = a.next_attribute())
    a.set_value(Escaped(a.value(), true).c_str());
  for (pugi::xml_node c = node.first_child(); c;) {
    // Fetched before the child is handled, since a replaced CDATA node is gone afterwards and has
    // no sibling to ask for.
    pugi::xml_node next = c.next_sibling();
    if (c.type() == pugi::node_cdata && BeyondLatin1(c.value())) {
      // Inserted ahead of the old node before that is removed, so the text keeps its place among
      // its siblings.
      node.insert_child_before(pugi::node_pcdata, c).set_value(Escaped(c.value(), false).c_str());
      node.remove_child(c);
    } else if (c.type() == pugi::node_pcdata) {
      c.set_value(Escaped(c.value(), false).c_str());
    } else {
      // Elements recurse. A CDATA section within Latin-1 also comes here and stays unchanged,
      // having neither attributes nor children; its markup characters need no escaping.
      EscapeValues(c);
    }
    c = next;
  }
}

}  // namespace

pugi::xml_node GetChildOrAppend(pugi::xml_node node, char const* name) {
  if (!node || !name) return {};
  pugi::xml_node child = node.child(name);
  if (!child) child = node.append_child(name);
  return child;
}

pugi::xml_attribute GetAttributeOrAppend(pugi::xml_node node, char const* name) {
  if (!node || !name) return {};
  pugi::xml_attribute attr = node.attribute(name);
  if (!attr) attr = node.append_attribute(name);
  return attr;
}

namespace tracecore {

pugi::xml_node GetChild(pugi::xml_node const& node, char const* name) {
  return name ? node.child(name) : pugi::xml_node();
}

pugi::xml_attribute GetAttribute(pugi::xml_node const& node, char const* name) {
  return name ? node.attribute(name) : pugi::xml_attribute();
}

pugi::xml_node HeaderDocument(FileInfo const* file) {
  ZizoderezHelper const* helper = file ? file->GetHelper() : nullptr;
  return helper ? helper->GetXMLDocRoot() : pugi::xml_node();
}

}  // namespace tracecore

ZizoderezHelper::ZizoderezHelper() = default;
ZizoderezHelper::~ZizoderezHelper() = default;

pugi::xml_node ZizoderezHelper::GetXMLDocRoot() const {
  pugi::xml_node root = m_doc.child(kDocRoot);
  if (!root) root = m_doc.append_child(kDocRoot);
  return root;
}

pugi::xml_node ZizoderezHelper::GetXMLDocRoot() {
  return static_cast<ZizoderezHelper const*>(this)->GetXMLDocRoot();
}

bool ZizoderezHelper::SaveXMLDoc(char const* path) {
  if (!path || !*path) return false;
  if (!HasTextBeyondLatin1(m_doc))
    return syscore::SaveXmlDocument(m_doc, path, "\t", pugi::format_indent, pugi::encoding_latin1);
  // Names and texts in other scripts (event names, labels, the subject) are
  // written as character references, escaped here in a copy.
  pugi::xml_document copy;
  // reset with a prototype makes a deep copy, so m_doc keeps its plain values and can be saved
  // again without being escaped twice.
  copy.reset(m_doc);
  EscapeValues(copy);
  // format_no_escapes belongs with EscapeValues: with the writer's own escaping on, the "&" of
  // "&#937;" would come out as "&amp;#937;".
  return syscore::SaveXmlDocument(copy, path, "\t", pugi::format_indent | pugi::format_no_escapes,
                                  pugi::encoding_latin1);
}

bool ZizoderezHelper::LoadXMLDoc(char const* path) {
  if (!path || !*path) return false;
  // Parsed apart first: pugixml empties the document it loads into.
  pugi::xml_document loaded;
  if (!loaded.load_file(path, pugi::parse_default, pugi::encoding_auto)) return false;
  m_doc = std::move(loaded);
  return true;
}

int ZizoderezHelper::AddMoreInfoFromPath(std::list<std::string> const& path, pugi::xml_node const& node,
                                         bool replace) {
  pugi::xml_node cur = GetXMLDocRoot();
  for (std::string const& name : path) cur = GetChildOrAppend(cur, name.c_str());
  if (replace) {
    // Removal comes before the copy below, so node must not itself be one of the children removed
    // here. Text, comments and elements of other names stay.
    for (pugi::xml_node child = cur.first_child(); child;) {
      pugi::xml_node next = child.next_sibling();
      if (child.type() == pugi::node_element && std::strcmp(child.name(), node.name()) == 0)
        cur.remove_child(child);
      child = next;
    }
  }
  if (node) cur.append_copy(node);
  return 0;
}

std::list<pugi::xml_node> ZizoderezHelper::GetMoreInfoFromPath(std::list<std::string> const& path) const {
  pugi::xml_node cur = GetXMLDocRoot();
  for (std::string const& name : path) {
    cur = cur.child(name.c_str());
    if (!cur) return {};
  }
  std::list<pugi::xml_node> result{cur};
  // An empty path has no back() to name the siblings by, so it has to leave here.
  if (path.empty()) return result;
  // Only siblings of the last element are gathered. For Info/Block that is each Block under the
  // first Info; a second Info is not searched.
  for (pugi::xml_node sib = cur.next_sibling(path.back().c_str()); sib;
       sib = sib.next_sibling(path.back().c_str()))
    result.push_back(sib);
  return result;
}

int ZizoderezHelper::AddMoreInfoFromRoot(pugi::xml_node const& node, bool replace) {
  return AddMoreInfoFromPath({}, node, replace);
}

std::list<pugi::xml_node> ZizoderezHelper::GetMoreInfoFromRoot() const { return GetMoreInfoFromPath({}); }

int ZizoderezHelper::WriteHeader(char const* sideDocName, char const* mainFileName,
                                 std::list<SensorType const*>& sensors, GenericPlatform* platform) {
  return WriteHeaderXML(sideDocName, mainFileName, sensors, platform);
}

int ZizoderezHelper::WriteHeaderXML(char const*, char const*, std::list<SensorType const*> const&,
                                    GenericPlatform*) {
  return 0;
}

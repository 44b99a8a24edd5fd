#include "tracecore/recording/xmlside.h"

#include <cstring>
#include <utility>

#include "syscore/xmlfile.h"
#include "tracecore/recording/recording.h"

namespace {

char const* const kDocRoot = "DOC";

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
  return syscore::SaveXmlDocument(m_doc, path, "\t", pugi::format_indent, pugi::encoding_latin1);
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
  if (path.empty()) return result;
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

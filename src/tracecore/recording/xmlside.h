#pragma once
// The XML side document that travels with a recording, and the small node
// functions that the XML writers of TraceCore share.
//
// The document's top element is "DOC"; callers keep blocks of extra information
// in it under element paths below "DOC" (Info/Block/...). Nodes handed out point
// into the helper's own document: they stay valid while the document is neither
// reloaded nor the helper destroyed.

#include <list>
#include <pugixml.hpp>
#include <string>

class SensorType;
class GenericPlatform;
class FileInfo;

// The child element of that name, appended as the new last child when there is none.
pugi::xml_node GetChildOrAppend(pugi::xml_node node, char const* name);
// The attribute of that name, appended as the new last attribute when there is none.
pugi::xml_attribute GetAttributeOrAppend(pugi::xml_node node, char const* name);

namespace tracecore {

// Plain lookups: an empty node or attribute when there is none.
pugi::xml_node GetChild(pugi::xml_node const& node, char const* name);
pugi::xml_attribute GetAttribute(pugi::xml_node const& node, char const* name);

// The "DOC" element of a recording's side document; an empty node without a
// recording or without a document keeper.
pugi::xml_node HeaderDocument(FileInfo const* file);

}  // namespace tracecore

class ZizoderezHelper {
 public:
  ZizoderezHelper();
  virtual ~ZizoderezHelper();
  // The system never copies a helper; a copy would share nothing anyway.
  ZizoderezHelper(ZizoderezHelper const&) = delete;
  ZizoderezHelper& operator=(ZizoderezHelper const&) = delete;

  // The "DOC" element, appended when missing (by the const form too).
  virtual pugi::xml_node GetXMLDocRoot() const;
  virtual pugi::xml_node GetXMLDocRoot();

  // Writes the document in ISO-8859-1, one tab per level. The file is replaced
  // only once the new one is complete; false when it could not be written.
  virtual bool SaveXMLDoc(char const* path);
  // Replaces the document by the file's, its encoding detected from the file.
  // A file that does not parse leaves the document as it was and gives false.
  virtual bool LoadXMLDoc(char const* path);

  // Appends a deep copy of node under DOC/path..., creating the path as needed;
  // with replace, the children of that name already there are removed first. 0.
  virtual int AddMoreInfoFromPath(std::list<std::string> const& path, pugi::xml_node const& node,
                                  bool replace);
  // The element at DOC/path... and its later siblings of the same name; empty
  // when the path is not there. An empty path gives the "DOC" element alone.
  virtual std::list<pugi::xml_node> GetMoreInfoFromPath(std::list<std::string> const& path) const;
  virtual int AddMoreInfoFromRoot(pugi::xml_node const& node, bool replace);
  virtual std::list<pugi::xml_node> GetMoreInfoFromRoot() const;

  // Calls WriteHeaderXML with the same arguments.
  virtual int WriteHeader(char const* sideDocName, char const* mainFileName,
                          std::list<SensorType const*>& sensors, GenericPlatform* platform);
  // The base writes nothing: 0. The native format's helper writes the recording header.
  virtual int WriteHeaderXML(char const* sideDocName, char const* mainFileName,
                             std::list<SensorType const*> const& sensors, GenericPlatform* platform);

 protected:
  // Left to derived helpers; null here.
  void* m_pReserved = nullptr;
  // Mutable: the const root lookup appends "DOC" when it is missing.
  mutable pugi::xml_document m_doc;
};

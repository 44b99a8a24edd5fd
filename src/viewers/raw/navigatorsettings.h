#pragma once
// The navigator's settings: how every event type is drawn (DrawAttr), the
// defaults of the three event classes, the colours of the bar sections and
// the hand-made layout values, kept in the user's "Navigator.xml". The file is
// read once when a navigator is made and written once when it goes; only its
// "Event" nodes are written, and only for types drawn other than their class
// default.

#include <cstdint>
#include <map>
#include <pugixml.hpp>
#include <string>

#include "formkit/events/navigshowhide.h"

class EventsManager;
class XEventType;

class NavigatorSettings {
 public:
  // Section colours (Windows colour values) and their defaults.
  struct Sections {
    std::uint32_t bcVacant = 16777215;
    std::uint32_t bcAcq = 65535;
    std::uint32_t bcZoneSel = 4259648;
    std::uint32_t bcPause = 16777215;
    std::uint32_t bcGeneric = 4210752;
    std::uint32_t bcHTicks = 0;
  };
  static constexpr double kDefaultHeightPerM = 70.0;

  // The file "Navigator.xml" of the user's folder.
  static std::string DefaultPath();

  // Reads the file when it exists and can be read. A file that does not parse
  // is left alone: the defaults apply and it is never written over.
  explicit NavigatorSettings(std::string path);
  // The same from bytes already read (no file is ever written).
  static NavigatorSettings FromBytes(void const* data, size_t size);
  NavigatorSettings(NavigatorSettings&&) = default;

  bool LoadFailed() const { return m_loadFailed; }
  std::string const& Path() const { return m_path; }
  pugi::xml_document& Document() { return m_doc; }
  // The document's "DOC" element, appended when missing.
  pugi::xml_node Doc();
  // The element of a bar ("FileBar", "TraceBar") under the document's first element.
  pugi::xml_node BarNode(char const* name) const;

  void LoadSections();
  void LoadEventNodes(EventsManager const& events);
  // The attribute of a type, made from the class default and the file when
  // first asked for; null for a null type.
  DrawAttr* GetDrawAttr(XEventType const* type);
  DrawAttr* CreateDrawAttr(XEventType const* type);
  // The strip height in per mille for this many bars: 70 unless the file says
  // more than 0 in "Height1PerM" or "Height2PerM".
  double GetHeightPerM(int bars);
  double GetSeparatorPerc();
  void WriteEventNodes(EventsManager const& events);
  // WriteEventNodes, then the file (temp + rename). False when nothing was
  // written: after a failed load, without a path, or on a write error.
  bool Save(EventsManager const& events);

  DrawAttrMap& Attributes() { return m_attrs; }
  DrawAttr const& ClassDefault(int eventClass) const;
  Sections const& GetSections() const { return m_sections; }
  // An "Event" node's attributes; those missing read false or 0.
  static void ReadNode(pugi::xml_node node, DrawAttr& attr);

 private:
  NavigatorSettings() = default;
  void Parse(pugi::xml_parse_result const& result);
  void LoadDrawAttr(XEventType const* type);
  static bool Matches(pugi::xml_node node, XEventType const* type);

  std::string m_path;
  pugi::xml_document m_doc;
  bool m_loadFailed = false;
  std::multimap<std::string, pugi::xml_node> m_labels;
  DrawAttrMap m_attrs;
  DrawAttr m_spotDefault;
  DrawAttr m_stateDefault;
  DrawAttr m_otherDefault;
  Sections m_sections;
};

/*
 * Keeps program settings in a pugixml tree and moves them between memory, text and disk. Writes go
 * through a lookup that creates the missing section and attribute, reads through one that finds
 * without creating them, and both start at the root element that GetRoot supplies on demand.
 * Values are stored as text, so the conversion helpers at the top decide how numbers look and how
 * strings fit a caller's buffer. Load swaps in a whole new tree, and changes stay in memory until
 * Save or SaveAs hands the tree to SaveCfgDocument. A second set of accessors applies the same
 * value rules to an element the caller already holds.
 */
#include "syscore/config.h"

#include <cstring>

#include "platform/os/folders.h"
#include "platform/os/numconv.h"
#include "platform/os/readonly.h"
#include "syscore/msgbox.h"
#include "syscore/xmlfile.h"

namespace syscore {
namespace {

const char* const kRootName = "DOC";

void ShowWarning(const std::string& caption, const std::string& text) {
  platform::BoxRequest box;
  box.caption = caption;
  box.text = text;
  box.icon = platform::BoxIcon::Warning;
  ShowBox(box);
}

}  // namespace

std::string FormatCfgDouble(double value) { return platform::FormatDouble(value, 17); }

// Null text gives 0 here; the caller's fallback is applied earlier, when the attribute is missing.
int ParseCfgInt(const char* text) { return text ? platform::ToInt(text) : 0; }

double ParseCfgDouble(const char* text) { return text ? platform::ToDouble(text) : 0.0; }

// The limit counts bytes, not characters: "abcdef" into a buffer of size 4 stores "abc" plus the
// terminator and returns 3. Size 0 must leave first, because size - 1 would wrap to a huge
// unsigned number.
unsigned long long CopyCfgText(const std::string& text, char* buffer, unsigned long long size) {
  if (!buffer || size == 0) return 0;
  unsigned long long n = text.size() < size - 1 ? text.size() : size - 1;
  std::memcpy(buffer, text.data(), static_cast<size_t>(n));
  buffer[n] = '\0';
  return n;
}

bool SaveCfgDocument(const pugi::xml_document& doc, const std::string& path) {
  // The mark is tested up front because replacing a file through a temporary one needs write
  // access to the folder, not to the file itself.
  if (path.empty() || platform::IsMarkedReadOnly(path)) return false;
  // No declaration node is kept from loading, so pugixml writes the plain
  // version-1.0 declaration; empty elements come out as "<Name a="1" />".
  return SaveXmlDocument(doc, path);
}

}  // namespace syscore

// ---------------------------------------------------------------------------

ConfigParams::ConfigParams() = default;
// Only the file name is copied, never settings. XMLConfigParams itself cannot be copied, since its
// pugixml document is not copyable.
ConfigParams::ConfigParams(const ConfigParams& other) : m_fileName(other.m_fileName) {}
ConfigParams& ConfigParams::operator=(const ConfigParams& other) {
  m_fileName = other.m_fileName;
  return *this;
}
ConfigParams::~ConfigParams() = default;

int ConfigParams::SaveAs(const char* path) {
  // The new name stays even when the save fails. A null path becomes an empty name, which
  // XMLConfigParams::Save answers with -10.
  m_fileName = path ? path : "";
  return Save();
}

// ---------------------------------------------------------------------------

XMLConfigParams::XMLConfigParams() = default;
XMLConfigParams::~XMLConfigParams() = default;

int XMLConfigParams::Load(const char* path, bool showErrors) {
  const std::string file = path ? path : "";
  m_fileName = file;
  if (!platform::IsRegularFile(file) || !platform::IsReadable(file)) {
    if (showErrors) syscore::ShowWarning("CFG File Open error: unable to access file", file);
    return 0;
  }
  // Parsed into a document of its own: pugixml clears the document it loads
  // into, and a file that turns out unreadable must leave the settings alone.
  pugi::xml_document loaded;
  pugi::xml_parse_result result = loaded.load_file(file.c_str(), pugi::parse_default, pugi::encoding_auto);
  // Catches a file that passed the checks above but disappeared or failed while being read.
  if (result.status == pugi::status_file_not_found || result.status == pugi::status_io_error) {
    if (showErrors) syscore::ShowWarning("CFG File Open error: unable to access file", file);
    return 0;
  }
  // Any other status counts as malformed, including a file without a single element, such as an
  // empty one.
  if (!result) {
    m_doc.reset();
    // The path is the caption here and the parser's description the text, the reverse of the
    // access warnings.
    syscore::ShowWarning(file, result.description());
    return 0;
  }
  // Replaces the whole tree, so nodes obtained earlier from GetRoot or below it must not be used
  // afterwards.
  m_doc = std::move(loaded);
  return 0;
}

int XMLConfigParams::Save() {
  if (m_fileName.empty()) return -10;
  // A store that was never written still saves its root, so that the file
  // loads again without a parse error.
  GetRoot();
  return syscore::SaveCfgDocument(m_doc, m_fileName) ? 0 : -1;
}

// The cast picks the const overload; without it this function would call itself without end.
pugi::xml_node XMLConfigParams::GetRoot() { return static_cast<const XMLConfigParams*>(this)->GetRoot(); }

// Even a read can add the root to an empty document, because the lookups pass through here. The
// returned node is a handle into m_doc, so changing it changes the settings.
pugi::xml_node XMLConfigParams::GetRoot() const {
  pugi::xml_node root = m_doc.child(syscore::kRootName);
  if (!root) root = m_doc.append_child(syscore::kRootName);
  return root;
}

// A null or empty name yields an empty attribute, which makes the calling Write return false. New
// sections and keys go to the end, keeping the order of first writing.
pugi::xml_attribute XMLConfigParams::WritableAttribute(const char* section, const char* key) {
  if (!section || !*section || !key || !*key) return {};
  pugi::xml_node root = GetRoot();
  pugi::xml_node sect = root.child(section);
  if (!sect) sect = root.append_child(section);
  pugi::xml_attribute attr = sect.attribute(key);
  if (!attr) attr = sect.append_attribute(key);
  return attr;
}

pugi::xml_attribute XMLConfigParams::FindAttribute(const char* section, const char* key) const {
  if (!section || !key) return {};
  // pugixml lookups on an empty node return empty handles, so a missing section needs no check of
  // its own and is not created.
  return GetRoot().child(section).attribute(key);
}

bool XMLConfigParams::WriteInt(const char* section, const char* key, int value) {
  pugi::xml_attribute attr = WritableAttribute(section, key);
  return attr && attr.set_value(std::to_string(value).c_str());
}

bool XMLConfigParams::WriteDouble(const char* section, const char* key, double value) {
  pugi::xml_attribute attr = WritableAttribute(section, key);
  return attr && attr.set_value(syscore::FormatCfgDouble(value).c_str());
}

bool XMLConfigParams::WriteString(const char* section, const char* key, const char* value) {
  pugi::xml_attribute attr = WritableAttribute(section, key);
  // Null is stored as an empty string, so a later read returns "" and not its fallback.
  return attr && attr.set_value(value ? value : "");
}

int XMLConfigParams::ReadInt(const char* section, const char* key, int fallback) const {
  pugi::xml_attribute attr = FindAttribute(section, key);
  // The fallback serves only a missing attribute; one that exists is parsed even when its text is
  // empty.
  return attr ? syscore::ParseCfgInt(attr.value()) : fallback;
}

double XMLConfigParams::ReadDouble(const char* section, const char* key, double fallback) const {
  pugi::xml_attribute attr = FindAttribute(section, key);
  return attr ? syscore::ParseCfgDouble(attr.value()) : fallback;
}

std::string XMLConfigParams::ReadStdString(const char* section, const char* key, const char* fallback) const {
  pugi::xml_attribute attr = FindAttribute(section, key);
  if (attr) return attr.value();
  return fallback ? fallback : "";
}

unsigned long long XMLConfigParams::ReadString(const char* section, const char* key, const char* fallback,
                                               char* buffer, unsigned long long size) const {
  return syscore::CopyCfgText(ReadStdString(section, key, fallback), buffer, size);
}

// --- on an element the caller holds ---

namespace {

// Like WritableAttribute, but the element must already exist. The node is a handle passed by
// value, so an appended attribute still lands in the caller's tree.
pugi::xml_attribute NodeAttribute(pugi::xml_node node, const char* key) {
  if (!node || !key || !*key) return {};
  pugi::xml_attribute attr = node.attribute(key);
  if (!attr) attr = node.append_attribute(key);
  return attr;
}

}  // namespace

bool XMLConfigParams::WriteInt(pugi::xml_node node, const char* key, int value) {
  pugi::xml_attribute attr = NodeAttribute(node, key);
  return attr && attr.set_value(std::to_string(value).c_str());
}

bool XMLConfigParams::WriteDouble(pugi::xml_node node, const char* key, double value) {
  pugi::xml_attribute attr = NodeAttribute(node, key);
  return attr && attr.set_value(syscore::FormatCfgDouble(value).c_str());
}

bool XMLConfigParams::WriteString(pugi::xml_node node, const char* key, const char* value) {
  pugi::xml_attribute attr = NodeAttribute(node, key);
  return attr && attr.set_value(value ? value : "");
}

int XMLConfigParams::ReadInt(const pugi::xml_node& node, const char* key, int fallback) const {
  // A null key is treated as a missing attribute and gives the fallback, as does an empty node.
  pugi::xml_attribute attr = key ? node.attribute(key) : pugi::xml_attribute();
  return attr ? syscore::ParseCfgInt(attr.value()) : fallback;
}

double XMLConfigParams::ReadDouble(const pugi::xml_node& node, const char* key, double fallback) const {
  pugi::xml_attribute attr = key ? node.attribute(key) : pugi::xml_attribute();
  return attr ? syscore::ParseCfgDouble(attr.value()) : fallback;
}

std::string XMLConfigParams::ReadStdString(const pugi::xml_node& node, const char* key,
                                           const char* fallback) const {
  pugi::xml_attribute attr = key ? node.attribute(key) : pugi::xml_attribute();
  if (attr) return attr.value();
  return fallback ? fallback : "";
}

unsigned long long XMLConfigParams::ReadString(const pugi::xml_node& node, const char* key,
                                               const char* fallback, char* buffer,
                                               unsigned long long size) const {
  return syscore::CopyCfgText(ReadStdString(node, key, fallback), buffer, size);
}

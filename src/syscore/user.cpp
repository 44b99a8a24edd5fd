/*
 * Keeps a user's settings as an XML document in memory, backed by one file in a per-user folder.
 * The constructor picks the folder and loads the file; after that the getters and setters work on
 * the document alone, with sections as child elements of the root and keys as their attributes.
 * Changes reach the disk only through Save.
 */
#include "syscore/user.h"

#include <cstring>

#include "platform/os/folders.h"
#include "platform/os/readonly.h"
#include "syscore/config.h"

namespace {

const char* const kRootName = "DOC";
const char* const kProfileName = "User";

// The folder given by the caller is a fallback, used when there is no configuration home or its
// subfolder cannot be made; the program's folder comes last.
std::string ProfileFolder(const char* givenFolder) {
  std::string folder = platform::ConfigHome();
  if (!folder.empty()) {
    folder += "QexStudio/";
    if (platform::MakeDirs(folder)) return folder;
  }
  if (givenFolder && *givenFolder) return givenFolder;
  return platform::ProgramFolder();
}

}  // namespace

UserType::UserType(const char* folder, const char* /*user*/, int level) : m_level(level) {
  SetCFG(ProfileFolder(folder).c_str(), kProfileName, level);
}

UserType::~UserType() = default;

void UserType::SetCFG(const char* folder, const char* name, int level) {
  m_name = name ? name : "";
  std::string path = folder ? folder : "";
  if (!path.empty() && path.back() != '/') path.push_back('/');
  m_fileName = path + m_name + ".xml";
  // Cleared here because the load below may be skipped, and values of a previously opened profile
  // would then remain.
  m_doc.reset();
  if (platform::IsRegularFile(m_fileName) && platform::IsReadable(m_fileName) &&
      !platform::IsMarkedReadOnly(m_fileName)) {
    // A malformed profile is not reported: what the parser kept stays, the
    // rest reads as defaults.
    m_doc.load_file(m_fileName.c_str());
  }
  // Section looks below this root, so it must exist even when nothing was loaded.
  if (!m_doc.child(kRootName)) m_doc.append_child(kRootName);
  m_level = level;
}

char* UserType::GetFileName(char* buffer, unsigned long long size) const {
  // The size has to exceed the name's length to leave room for the terminator: a name of 8
  // characters needs 9 bytes.
  if (!buffer || m_fileName.size() >= size) return nullptr;
  std::memcpy(buffer, m_fileName.c_str(), m_fileName.size() + 1);
  return buffer;
}

pugi::xml_node UserType::Section(const char* section) const {
  if (!section || !*section) return {};
  pugi::xml_node root = m_doc.child(kRootName);
  pugi::xml_node sect = root.child(section);
  // A missing section is added even when the caller only reads. This works in a const method
  // because pugixml nodes are handles to the tree.
  if (!sect) sect = root.append_child(section);
  return sect;
}

int UserType::GetInt(const char* section, const char* key, int fallback) const {
  pugi::xml_attribute attr = key ? Section(section).attribute(key) : pugi::xml_attribute();
  // The fallback stands in for a missing attribute only; one that is present but empty is still
  // parsed.
  return attr ? syscore::ParseCfgInt(attr.value()) : fallback;
}

double UserType::GetDouble(const char* section, const char* key, double fallback) const {
  pugi::xml_attribute attr = key ? Section(section).attribute(key) : pugi::xml_attribute();
  return attr ? syscore::ParseCfgDouble(attr.value()) : fallback;
}

unsigned long long UserType::GetString(const char* section, const char* key, char* buffer,
                                       unsigned long long size, const char* fallback) const {
  pugi::xml_attribute attr = key ? Section(section).attribute(key) : pugi::xml_attribute();
  std::string value = attr ? attr.value() : (fallback ? fallback : "");
  syscore::CopyCfgText(value, buffer, size);
  // This is the length of the whole value, whatever the size of the buffer.
  return value.size();
}

namespace {

pugi::xml_attribute PutAttribute(pugi::xml_node sect, const char* key) {
  // A null node comes from a missing or empty section name; the empty attribute returned makes the
  // Put methods report false.
  if (!sect || !key || !*key) return {};
  pugi::xml_attribute attr = sect.attribute(key);
  if (!attr) attr = sect.append_attribute(key);
  return attr;
}

}  // namespace

bool UserType::PutInt(const char* section, const char* key, int value) {
  pugi::xml_attribute attr = PutAttribute(Section(section), key);
  return attr && attr.set_value(std::to_string(value).c_str());
}

bool UserType::PutDouble(const char* section, const char* key, double value) {
  pugi::xml_attribute attr = PutAttribute(Section(section), key);
  return attr && attr.set_value(syscore::FormatCfgDouble(value).c_str());
}

bool UserType::PutString(const char* section, const char* key, const char* value) {
  pugi::xml_attribute attr = PutAttribute(Section(section), key);
  return attr && attr.set_value(value ? value : "");
}

bool UserType::Save() const {
  if (m_fileName.empty() || !m_doc.first_child()) return false;
  return syscore::SaveCfgDocument(m_doc, m_fileName);
}

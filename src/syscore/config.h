#pragma once
#include <pugixml.hpp>
#include <string>

// Named settings kept in sections and keys and read back with defaults. Every
// read takes the default that applies when the section or the key is missing.
class ConfigParams {
 public:
  ConfigParams();
  ConfigParams(const ConfigParams& other);
  ConfigParams& operator=(const ConfigParams& other);
  virtual ~ConfigParams();

  // Results: 0 for success, negative for failure (see the store's own notes).
  virtual int Load(const char* path, bool showErrors) = 0;
  virtual int Save() = 0;

  virtual bool WriteInt(const char* section, const char* key, int value) = 0;
  virtual bool WriteDouble(const char* section, const char* key, double value) = 0;
  virtual bool WriteString(const char* section, const char* key, const char* value) = 0;
  virtual int ReadInt(const char* section, const char* key, int fallback) const = 0;
  virtual double ReadDouble(const char* section, const char* key, double fallback) const = 0;
  virtual std::string ReadStdString(const char* section, const char* key, const char* fallback) const = 0;
  // Copies the value (or the fallback) into buffer, at most size - 1 bytes and
  // terminated; returns the count of bytes copied.
  virtual unsigned long long ReadString(const char* section, const char* key, const char* fallback,
                                        char* buffer, unsigned long long size) const = 0;
  // The root element of the settings document; other components keep their own
  // sub-trees below it.
  virtual pugi::xml_node GetRoot() = 0;

  std::string GetFileName() const { return m_fileName; }
  void SetFileName(const std::string& name) { m_fileName = name; }
  // Makes path the file of this and every later Save, then saves.
  int SaveAs(const char* path);

 protected:
  std::string m_fileName;
};

// Settings in an XML file: root element "DOC", one element a section, one
// attribute a key (in the order the keys were first written). Written only by
// an explicit Save; numbers are written and read with a dot whatever the
// process locale (doubles with 17 significant digits, so they round-trip).
class XMLConfigParams : public ConfigParams {
 public:
  XMLConfigParams();
  ~XMLConfigParams() override;

  // Always 0. A missing or unreadable file keeps the document as it was (a box
  // tells so when showErrors is set); a malformed file leaves the document
  // empty and is reported by a box whatever showErrors says. The path becomes
  // the store's file in every case, so a later Save creates it.
  int Load(const char* path, bool showErrors) override;
  // 0 when written; -10 without a file name; -1 when the file could not be
  // written (the previous file then stays as it was; a file marked read-only
  // is not replaced).
  int Save() override;

  bool WriteInt(const char* section, const char* key, int value) override;
  bool WriteDouble(const char* section, const char* key, double value) override;
  bool WriteString(const char* section, const char* key, const char* value) override;
  int ReadInt(const char* section, const char* key, int fallback) const override;
  double ReadDouble(const char* section, const char* key, double fallback) const override;
  std::string ReadStdString(const char* section, const char* key, const char* fallback) const override;
  unsigned long long ReadString(const char* section, const char* key, const char* fallback, char* buffer,
                                unsigned long long size) const override;
  pugi::xml_node GetRoot() override;
  // Appends the root when missing, as the non-const form does.
  virtual pugi::xml_node GetRoot() const;

  // The same on an attribute of an element the caller holds.
  bool WriteInt(pugi::xml_node node, const char* key, int value);
  bool WriteDouble(pugi::xml_node node, const char* key, double value);
  bool WriteString(pugi::xml_node node, const char* key, const char* value);
  int ReadInt(const pugi::xml_node& node, const char* key, int fallback) const;
  double ReadDouble(const pugi::xml_node& node, const char* key, double fallback) const;
  std::string ReadStdString(const pugi::xml_node& node, const char* key, const char* fallback) const;
  unsigned long long ReadString(const pugi::xml_node& node, const char* key, const char* fallback,
                                char* buffer, unsigned long long size) const;

 private:
  pugi::xml_attribute WritableAttribute(const char* section, const char* key);
  pugi::xml_attribute FindAttribute(const char* section, const char* key) const;

  // Mutable: the const GetRoot appends the root element when it is missing.
  mutable pugi::xml_document m_doc;
};

namespace syscore {

// Shared by the settings store and the user profile: the value rules of both.
std::string FormatCfgDouble(double value);
int ParseCfgInt(const char* text);
double ParseCfgDouble(const char* text);
// Copies text into buffer (at most size - 1 bytes, terminated); the count copied.
unsigned long long CopyCfgText(const std::string& text, char* buffer, unsigned long long size);
// Writes the document as the settings files are laid out (declaration, a tab
// a level, no byte-order mark) through a temporary file that replaces path only
// when complete. False when the file could not be written or path names a file
// marked read-only.
bool SaveCfgDocument(const pugi::xml_document& doc, const std::string& path);

}  // namespace syscore

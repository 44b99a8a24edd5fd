#pragma once
#include <pugixml.hpp>
#include <string>

// The current user's profile: a level that grants rights, and per-user settings
// (last folders, window choices, dialog options) in "User.xml" in the user's
// "QexStudio" folder, one element a window or feature, one attribute a key.
// Changed in memory; written only by an explicit Save. Doubles are written with
// 17 significant digits and a dot, and read without regard to the locale.
class UserType {
 public:
  // The profile of the user's folder (created when missing); when that folder
  // cannot be had, folder (or the program folder when folder is empty) holds it.
  // The user-name argument is not used: the profile is always "User".
  UserType(const char* folder, const char* user, int level);
  virtual ~UserType();
  UserType(const UserType&) = delete;
  UserType& operator=(const UserType&) = delete;

  // Points the profile at folder + name + ".xml" and loads that file when it
  // can be read and written; the document always has its root afterwards.
  void SetCFG(const char* folder, const char* name, int level);

  const char* GetName() const { return m_name.c_str(); }
  int GetLevel() const { return m_level; }
  bool CanDo(int level) const { return m_level >= level; }
  const char* GetFileName() const { return m_fileName.c_str(); }
  // Copies the file path into buffer and returns buffer when it fits (with its
  // terminator); otherwise null, and the buffer is left alone.
  char* GetFileName(char* buffer, unsigned long long size) const;

  // Reads of a section not yet present add its (empty) element, which a later
  // Save writes.
  int GetInt(const char* section, const char* key, int fallback) const;
  double GetDouble(const char* section, const char* key, double fallback) const;
  // Copies the value (or fallback) into buffer, at most size - 1 bytes and
  // terminated; returns the length of the whole value.
  unsigned long long GetString(const char* section, const char* key, char* buffer, unsigned long long size,
                               const char* fallback) const;

  bool PutInt(const char* section, const char* key, int value);
  bool PutDouble(const char* section, const char* key, double value);
  bool PutString(const char* section, const char* key, const char* value);

  // False when there is no file path, the document is empty, or the file could
  // not be written (a file marked read-only is not replaced; a failed write
  // leaves the previous file whole).
  virtual bool Save() const;

 private:
  pugi::xml_node Section(const char* section) const;

  std::string m_name;
  std::string m_fileName;
  int m_level = 0;
  // Mutable: reads add the elements of new sections.
  mutable pugi::xml_document m_doc;
};

#pragma once
#include <string>

// The localised texts of one module: its message table is the ini-syntax file
// <program folder>/<language>/<module>.txt, where the language is key "Language"
// of section "Environment" of the read-only "QexStudio.ini" (default "Eng").
// A text missing from the table is its key, so the English key is the default
// text. The table is read afresh at every look-up, so edits take effect at once.
class STLIntl {
 public:
  // The module handle is not used.
  explicit STLIntl(char const* module, void* moduleHandle = nullptr);
  STLIntl(const STLIntl&) = default;
  STLIntl(STLIntl&&) = default;
  STLIntl& operator=(const STLIntl&) = default;
  STLIntl& operator=(STLIntl&&) = default;
  ~STLIntl() = default;

  // Empty when the program folder is unknown.
  const char* GetMessageTable() const { return m_table.c_str(); }
  // The program folder, ending with '/'.
  const char* GetFolder() const { return m_folder.c_str(); }
  const char* GetHelpFile() const { return m_help.c_str(); }
  bool IsEnglish() const { return m_english; }

  // The value of the key in section "Global", or the key itself when the table
  // has no value for it. Values are cut to 254 bytes.
  std::string GetMsg(char const* key) const;
  std::string GetMsg(char const* section, char const* key) const;

 private:
  std::string m_table;
  std::string m_folder;
  std::string m_help;
  bool m_english = true;
};

// Switches one category of the C run-time locale for the lifetime of the object.
// The end of the scope restores the setting that was in force when the object
// was made, so nested switches unwind in order. When the locale is unknown the
// switch fails and nothing is restored.
class SmartLocale {
 public:
  SmartLocale(int category, char const* localeName);
  SmartLocale(const SmartLocale&) = default;
  SmartLocale& operator=(const SmartLocale&) = default;
  virtual ~SmartLocale();

  bool Succeeded() const { return m_switched; }
  int Category() const { return m_category; }

 private:
  int m_category;
  bool m_switched = false;
  std::string m_previous;
};

// An English locale whose decimal mark is the dot: the "C" locale.
class TempEngLocale : public SmartLocale {
 public:
  explicit TempEngLocale(int category);
};

// Numbers of the C library with a dot as decimal mark for a scope, whatever the
// user's settings; used around code that reads or writes numbers in files.
class TempNumEngLocale : public TempEngLocale {
 public:
  TempNumEngLocale();
};

namespace syscore {

// SysCore's own message module "ErrIntl", made once per process on first need.
const STLIntl& ErrIntl();
// Sets the reporter's captions from the texts "Error" and "Exception" of the
// module's table.
void SetReporterCaptionsFrom(const STLIntl& intl);
// What the reporter calls the first time it needs a caption.
void LoadReporterCaptions();

// The language folder from key "Language": "Eng" when the value could lead out
// of the program folder (a separator, "." or "..").
std::string LanguageFolder(std::string language);

}  // namespace syscore

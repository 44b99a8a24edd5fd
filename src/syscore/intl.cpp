#include "syscore/intl.h"

#include <clocale>

#include "platform/os/folders.h"
#include "platform/os/inifile.h"
#include "syscore/errors.h"
#include "syscore/filepath.h"
#include "syscore/textconv.h"

namespace {

constexpr char kEnglish[] = "Eng";
constexpr size_t kLanguageChars = 63;
// Message-table values were read into a 255-byte buffer.
constexpr size_t kMsgValueBytes = 254;

bool SameNoCase(const std::string& a, const char* b) {
  size_t i = 0;
  for (; i < a.size() && b[i]; ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return i == a.size() && !b[i];
}

// Sets every category to the user's default, except the numbers of the C
// library: the process keeps them with a dot (syscore::InitProcessLocale), and
// numbers shown to the user are formatted apart from the C library.
void UseUserLocale() {
  const char* numeric = std::setlocale(LC_NUMERIC, nullptr);
  const std::string keep = numeric ? numeric : "C";
  std::setlocale(LC_ALL, "");
  std::setlocale(LC_NUMERIC, keep.c_str());
}

thread_local bool t_buildingErrIntl = false;

}  // namespace

namespace syscore {

std::string LanguageFolder(std::string language) {
  CutUtf8(language, kLanguageChars);
  // The value names a folder below the program folder and must not lead out of it.
  if (language.empty() || language == "." || language == ".." ||
      language.find_first_of("/\\") != std::string::npos)
    return kEnglish;
  return language;
}

const STLIntl& ErrIntl() {
  static const STLIntl intl = [] {
    t_buildingErrIntl = true;
    STLIntl made("ErrIntl");
    t_buildingErrIntl = false;
    return made;
  }();
  return intl;
}

void SetReporterCaptionsFrom(const STLIntl& intl) {
  SetReporterCaptions(intl.GetMsg("Error"), intl.GetMsg("Exception"));
}

void LoadReporterCaptions() {
  // A report made while ErrIntl itself is being built keeps the built-in captions.
  if (t_buildingErrIntl) return;
  SetReporterCaptionsFrom(ErrIntl());
}

}  // namespace syscore

STLIntl::STLIntl(char const* module, void*) {
  const ModuleFilePath program;
  const std::string ini = platform::SystemIniPath();
  const std::string language =
      syscore::LanguageFolder(platform::ReadIniString(ini, "Environment", "Language", kEnglish));
  m_english = SameNoCase(language, kEnglish);
  if (platform::ReadIniInt(ini, "Environment", "Locale", 0) != 0) UseUserLocale();

  if (program.IsEmpty()) {
    GetLastErrorMessage("", 3, 4, nullptr, "GetModuleFileName %s", module ? module : "");
    return;
  }
  m_folder = program.GetFolder();
  FilePath table(program);
  table.AppendToDirName((language + "/").c_str());
  table.SetFile(module ? module : "");
  table.SetExt("txt");
  m_table = table.GetFullPath();
  table.SetExt("hlp");
  m_help = table.GetFullPath();
}

std::string STLIntl::GetMsg(char const* key) const { return GetMsg("Global", key); }

std::string STLIntl::GetMsg(char const* section, char const* key) const {
  if (!key) return {};
  if (m_table.empty() || !section) return key;
  std::string value = platform::ReadIniString(m_table, section, key, "");
  if (value.empty()) return key;
  syscore::CutUtf8(value, kMsgValueBytes);
  return value;
}

SmartLocale::SmartLocale(int category, char const* localeName) : m_category(category) {
  const char* current = std::setlocale(category, nullptr);
  if (!current || !localeName) return;
  std::string previous = current;  // the next setlocale may overwrite the returned text
  if (std::setlocale(category, localeName)) {
    m_switched = true;
    m_previous = std::move(previous);
  }
}

SmartLocale::~SmartLocale() {
  if (m_switched) std::setlocale(m_category, m_previous.c_str());
}

TempEngLocale::TempEngLocale(int category) : SmartLocale(category, "C") {}

TempNumEngLocale::TempNumEngLocale() : TempEngLocale(LC_NUMERIC) {}

/*
 * Keeps a format's extensions in a set ordered by their exact bytes, matches them without regard
 * to ASCII case, and joins them into one filter text.
 */
#include "tracecore/recording/descriptors.h"

#include "tracecore/recording/nocase.h"

bool tracecore::SignedCharLess::operator()(std::string const& a, std::string const& b) const {
  const size_t n = a.size() < b.size() ? a.size() : b.size();
  for (size_t i = 0; i < n; ++i) {
    // The cast fixes the order whatever sign plain char has: byte 0xE9 counts as -23 and sorts
    // before 'a'.
    const auto x = static_cast<signed char>(a[i]);
    const auto y = static_cast<signed char>(b[i]);
    if (x != y) return x < y;
  }
  return a.size() < b.size();
}

FileTypeDescr::FileTypeDescr(char const* name, char const* ext, char const* driverFile, Mode mode,
                             char const* description)
    : m_sName(name ? name : ""), m_sDriverFileName(driverFile ? driverFile : ""), m_nMode(mode) {
  AddExt(ext);
  m_sDescription = description && *description ? description : m_sName;
}

void FileTypeDescr::AddExt(char const* ext) {
  if (ext) m_setExt.insert(ext);
}

bool FileTypeDescr::IsExtComp(char const* ext) const {
  if (!ext) return false;
  for (std::string const& e : m_setExt)
    if (tracecore::EqualsNoCase(e, ext)) return true;
  return false;
}

// Rebuilt on each call, so it follows direct changes of the set; "edf" and "EDF" give
// "*.EDF;*.edf".
char const* FileTypeDescr::GetFilter() {
  m_sFilter.clear();
  for (std::string const& e : m_setExt) {
    if (!m_sFilter.empty()) m_sFilter += ';';
    m_sFilter += "*.";
    m_sFilter += e;
  }
  return m_sFilter.c_str();
}

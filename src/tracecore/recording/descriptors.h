#pragma once
// Value records that describe plug-ins: a format driver fills a FileTypeDescr,
// a viewer plug-in a FileViewerDescr. Both are copied by value across modules;
// the plug-in manager reads and writes their members directly.

#include <set>
#include <string>
#include <vector>

namespace tracecore {

// Texts ordered byte by byte as signed 8-bit values, a text before a longer one
// that begins with it. Exact: "edf" and "EDF" are two entries.
struct SignedCharLess {
  bool operator()(std::string const& a, std::string const& b) const;
};

}  // namespace tracecore

class FileTypeDescr {
 public:
  // Bits of what the driver can do. This record gives no bit a meaning; the
  // workbench lists only readable types in its open dialog.
  using Mode = int;
  static constexpr Mode Read = 0x0001;
  static constexpr Mode Write = 0x0002;

  FileTypeDescr() = default;
  // Name, first extension (without the dot), driver file name, mode and
  // description; an empty description takes the name.
  FileTypeDescr(char const* name, char const* ext, char const* driverFile, Mode mode,
                char const* description);
  FileTypeDescr(FileTypeDescr const&) = default;
  FileTypeDescr& operator=(FileTypeDescr const&) = default;
  ~FileTypeDescr() = default;
  void Assign(FileTypeDescr const& other) { *this = other; }

  // Adds one extension (without the dot); one already there stays one entry.
  void AddExt(char const* ext);
  // An extension of the set equals ext, ignoring the case of ASCII letters.
  bool IsExtComp(char const* ext) const;
  // "*.a;*.b" over the extensions in set order (empty without extensions); the
  // text stays valid until the next call or a change of the record.
  char const* GetFilter();
  char const* GetName() const { return m_sName.c_str(); }
  char const* GetDescription() const { return m_sDescription.c_str(); }

  std::string m_sFilter;
  std::set<std::string, tracecore::SignedCharLess> m_setExt;
  std::string m_sName;
  std::string m_sDescription;
  std::string m_sDriverFileName;
  // Filled by the plug-in manager from the driver's version; empty here.
  std::string m_sVersion;
  Mode m_nMode = 0;
  // Leading bytes that every file of the format begins with, one form an
  // entry; none when the content names no format. Where several formats
  // claim one extension, these tell whose a file is.
  std::vector<std::string> m_vSignatures;
  void AddSignature(char const* bytes) {
    if (bytes && *bytes) m_vSignatures.emplace_back(bytes);
  }
};

class FileViewerDescr {
 public:
  FileViewerDescr() = default;
  FileViewerDescr(FileViewerDescr const&) = default;
  FileViewerDescr& operator=(FileViewerDescr const&) = default;
  ~FileViewerDescr() = default;
  void Assign(FileViewerDescr const& other) { *this = other; }

  char const* GetName() const { return m_sName.c_str(); }
  void SetName(char const* name) { m_sName = name ? name : ""; }
  char const* GetDescription() const { return m_sDescription.c_str(); }
  void SetDescription(char const* text) { m_sDescription = text ? text : ""; }
  char const* GetMenuOpen() const { return m_sMenuOpen.c_str(); }
  void SetMenuOpen(char const* text) { m_sMenuOpen = text ? text : ""; }

  // The viewer's module name ("EEG", "ERP").
  std::string m_sName;
  std::string m_sDescription;
  // The text of the viewer's entry in the File menu.
  std::string m_sMenuOpen;
  // Set and read by the plug-in manager only.
  std::string m_sLibPath;
};

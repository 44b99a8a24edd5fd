/*
 * Splits a path text into drive, directory, file name and extension, and puts the full text
 * together again when one part changes. Split takes the parts from the given text and keeps that
 * text as it is; a setter changes its own part and calls Merge, and those that touch the drive or
 * directory also renew the folder. The program and data folder classes at the end start from the
 * executable's path, whose folder stands in when no base folder is known.
 */
#include "syscore/filepath.h"

#include "platform/os/folders.h"
#include "syscore/textconv.h"

namespace {

constexpr char kProductFolder[] = "QexStudio";

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

std::string Text(const char* s) { return s ? std::string(s) : std::string(); }

size_t LastSeparator(const std::string& s) { return s.find_last_of("/\\"); }

// A drive is a letter and a colon, and only where the path goes on with a
// separator (or ends): "C:/Data" has one, a Linux file named "a:b" has none.
size_t DriveLength(const std::string& path) {
  if (path.size() < 2 || path[1] != ':') return 0;
  const char c = path[0];
  if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))) return 0;
  return path.size() == 2 || IsSeparator(path[2]) ? 2 : 0;
}

// The last dot starts the extension, which keeps it: "a.tar.gz" gives "a.tar" and ".gz", and
// ".profile" gives an empty name and ".profile".
void SplitNameAndExt(const std::string& name, std::string& file, std::string& ext) {
  const size_t dot = name.rfind('.');
  if (dot == std::string::npos) {
    file = name;
    ext.clear();
  } else {
    file = name.substr(0, dot);
    ext = name.substr(dot);
  }
}

// The separator stays at the end of the directory, so the pieces joined again give the path
// unchanged: "C:/Data/run.txt" gives "C:", "/Data/" and "run.txt".
void SplitDriveAndDir(const std::string& path, std::string& drive, std::string& dir, std::string& rest) {
  const size_t driveLen = DriveLength(path);
  drive = path.substr(0, driveLen);
  std::string tail = path.substr(driveLen);
  const size_t sep = LastSeparator(tail);
  if (sep == std::string::npos) {
    dir.clear();
    rest = tail;
  } else {
    dir = tail.substr(0, sep + 1);
    rest = tail.substr(sep + 1);
  }
}

}  // namespace

FilePath::FilePath(const char* path) { SetFullPath(path); }

FilePath::FilePath(const wchar_t* path) { SetFullPath(path); }

void FilePath::SetFullPath(const char* path) { Split(Text(path)); }

void FilePath::SetFullPath(const wchar_t* path) {
  std::string narrow;
  WideCharToString(narrow, path);
  Split(narrow);
}

void FilePath::Split(const std::string& path) {
  std::string name;
  SplitDriveAndDir(path, m_drive, m_dir, name);
  SplitNameAndExt(name, m_file, m_ext);
  m_folder = m_drive + m_dir;
  m_full = path;
}

// Writes a missing ':', '/' or '.' into the full text only; the parts stay as they were set.
void FilePath::Merge() {
  std::string full;
  if (!m_drive.empty()) {
    full += m_drive;
    if (m_drive.back() != ':') full += ':';
  }
  if (!m_dir.empty()) {
    full += m_dir;
    if (!IsSeparator(m_dir.back())) full += '/';
  }
  full += m_file;
  if (!m_ext.empty()) {
    if (m_ext.front() != '.') full += '.';
    full += m_ext;
  }
  m_full = std::move(full);
}

const char* FilePath::GetExt(bool withDot) const {
  if (!withDot && !m_ext.empty() && m_ext.front() == '.') return m_ext.c_str() + 1;
  return m_ext.c_str();
}

void FilePath::SetFolder(const char* folder) {
  m_folder = Text(folder);
  std::string droppedName;
  SplitDriveAndDir(m_folder, m_drive, m_dir, droppedName);
  Merge();
}

void FilePath::SetDrive(const char* drive) {
  m_drive = Text(drive);
  if (!m_drive.empty() && m_drive.back() != ':') m_drive += ':';
  Merge();
  m_folder = m_drive + m_dir;
}

void FilePath::SetDir(const char* dir) {
  m_dir = Text(dir);
  Merge();
  m_folder = m_drive + m_dir;
}

void FilePath::SetFile(const char* file) {
  m_file = Text(file);
  Merge();
}

void FilePath::SetFileDotExt(const char* fileDotExt) {
  std::string name = Text(fileDotExt);
  const size_t sep = LastSeparator(name);
  // The directory goes first, since a dot in it could otherwise be taken for the extension's:
  // "a.b/c" would give ".b/c".
  if (sep != std::string::npos) name.erase(0, sep + 1);
  SplitNameAndExt(name, m_file, m_ext);
  Merge();
}

void FilePath::SetExt(const char* ext) {
  const std::string text = Text(ext);
  // Empty text gives "." rather than no extension; MakeDataFolder relies on this for the "." that
  // ends its full path.
  m_ext = !text.empty() && text.front() == '.' ? text : "." + text;
  Merge();
}

void FilePath::AppendToDirName(const char* text) {
  m_dir += Text(text);
  Merge();
  m_folder = m_drive + m_dir;
}

void FilePath::AppendToFileName(const char* text) {
  m_file += Text(text);
  Merge();
}

ModuleFilePath::ModuleFilePath() {
  const std::string folder = platform::ProgramFolder();
  // The object stays empty, which callers can test with IsEmpty().
  if (folder.empty()) return;
  const std::string exe = platform::ProgramPath();
  const size_t sep = exe.rfind('/');
  SetFullPath((folder + (sep == std::string::npos ? exe : exe.substr(sep + 1))).c_str());
}

namespace {

// The data folder below base: base/QexStudio/sub/, created when missing. The
// object then names the folder itself: empty file name, extension ".".
void MakeDataFolder(FilePath& path, std::string base, const char* subFolder) {
  if (base.empty()) base = path.GetFolder();
  // An empty base gets no slash, which would move the folder to the root.
  if (!base.empty() && !IsSeparator(base.back())) base += '/';
  std::string folder = base + kProductFolder + '/';
  const std::string sub = Text(subFolder);
  if (!sub.empty()) {
    folder += sub;
    if (!IsSeparator(sub.back())) folder += '/';
  }
  platform::MakeDirs(folder);
  path.SetFolder(folder.c_str());
  // Clears the executable's name, which SetFolder leaves in place.
  path.SetFile("");
  path.SetExt("");
}

}  // namespace

QexAppFolder::QexAppFolder(const char* subFolder) { MakeDataFolder(*this, platform::DataHome(), subFolder); }

QexUserFolder::QexUserFolder(const char* subFolder) {
  MakeDataFolder(*this, platform::ConfigHome(), subFolder);
}

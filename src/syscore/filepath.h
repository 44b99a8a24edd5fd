#pragma once
#include <string>

// A file path with its parts kept consistent: drive, directory, file name,
// extension and folder (drive + directory). Paths are built with '/'; splitting
// accepts '/' and '\' alike, so paths stored by older versions still split. A
// drive ("C:") is kept only for Windows-style paths that name one ("C:\..." or
// "C:/..."); on Linux it is normally empty.
//
// Invariant after every operation except SetFolder: GetFolder() is drive +
// directory, and GetFullPath() is the merge of drive, directory, file and
// extension. The readers return texts kept inside the object, valid until the
// next change of it.
class FilePath {
 public:
  FilePath() = default;
  FilePath(const char* path);  // a path text converts to a FilePath
  FilePath(const wchar_t* path);
  FilePath(const FilePath&) = default;
  FilePath& operator=(const FilePath&) = default;
  ~FilePath() = default;

  void SetFullPath(const char* path);
  void SetFullPath(const wchar_t* path);

  const char* GetFullPath() const { return m_full.c_str(); }
  // Linux has no short (8.3) form: this is the full path.
  const char* GetShortPath() const { return m_full.c_str(); }
  const char* GetDrive() const { return m_drive.c_str(); }
  const char* GetDir() const { return m_dir.c_str(); }
  const char* GetFile() const { return m_file.c_str(); }
  const char* GetFolder() const { return m_folder.c_str(); }
  // The extension with its leading dot when withDot, else without it.
  const char* GetExt(bool withDot = true) const;
  bool IsEmpty() const { return m_full.empty(); }

  // The folder becomes the text unchanged; drive and directory are split from it
  // (a last component without a closing separator is a file name and is dropped).
  void SetFolder(const char* folder);
  void SetDrive(const char* drive);
  void SetDir(const char* dir);
  // The file name without extension; the folder is unchanged.
  void SetFile(const char* file);
  // File name and extension from "name.ext"; any directory part is ignored.
  void SetFileDotExt(const char* fileDotExt);
  // "bak" and ".bak" both give the extension ".bak".
  void SetExt(const char* ext);
  // Appended as it is: the caller gives the closing separator when it wants one.
  void AppendToDirName(const char* text);
  // Appended to the file name, in front of the extension.
  void AppendToFileName(const char* text);

 protected:
  void Split(const std::string& path);
  void Merge();

 private:
  std::string m_full;
  std::string m_drive;
  std::string m_dir;
  std::string m_file;
  std::string m_ext;
  std::string m_folder;
};

// The running program's executable. Its folder is the program folder (message
// tables, help files, plug-ins), which tests may point elsewhere
// (platform::SetProgramFolder).
class ModuleFilePath : public FilePath {
 public:
  ModuleFilePath();
};

// A sub-folder of the suite's shared data folder ($XDG_DATA_HOME/QexStudio/sub/),
// created when missing. An empty name gives the product folder itself. The
// folder ends with '/'; the full path names the folder itself (".../sub/.").
class QexAppFolder : public ModuleFilePath {
 public:
  explicit QexAppFolder(const char* subFolder);
};

// As QexAppFolder, in the user's own folder ($XDG_CONFIG_HOME/QexStudio/sub/).
class QexUserFolder : public ModuleFilePath {
 public:
  explicit QexUserFolder(const char* subFolder);
};

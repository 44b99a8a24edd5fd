/*
 * Checks how a path given as one string is split into drive, folder, name and extension, and how
 * setters put the parts together again. The split and setter tests compare strings only, while the
 * program and data folder tests compare with what the platform functions report and expect the
 * data folders to exist on disk. Setters are often applied in sequence to one object, so many
 * expectations rest on the calls before them.
 */
#include "syscore/filepath.h"

#include <gtest/gtest.h>

#include "platform/os/folders.h"
#include "support/test_support.h"

namespace {

// Expected parts of one path: drive includes its colon, dir keeps its outer separators and ext
// includes the dot.
struct SplitCase {
  const char* path;
  const char* drive;
  const char* dir;
  const char* file;
  const char* ext;
};

TEST(FilePath, SplitsIntoItsParts) {
  const SplitCase cases[] = {
      {"C:\\Data\\rec.qex", "C:", "\\Data\\", "rec", ".qex"},
      {"C:/Data/rec.qex", "C:", "/Data/", "rec", ".qex"},
      {"/home/u/rec.qex", "", "/home/u/", "rec", ".qex"},
      {"/srv/archive.tar.gz", "", "/srv/", "archive.tar", ".gz"},
      {"/srv/v1.2/noext", "", "/srv/v1.2/", "noext", ""},
      {"_debug.txt", "", "", "_debug", ".txt"},
      {"mixed\\sub/file.x", "", "mixed\\sub/", "file", ".x"},
      {"a:b.txt", "", "", "a:b", ".txt"},  // a Linux name with a colon is no drive
      {"", "", "", "", ""},
  };
  for (const SplitCase& c : cases) {
    SCOPED_TRACE(c.path);
    FilePath p(c.path);
    EXPECT_STREQ(p.GetDrive(), c.drive);
    EXPECT_STREQ(p.GetDir(), c.dir);
    EXPECT_STREQ(p.GetFile(), c.file);
    EXPECT_STREQ(p.GetExt(true), c.ext);
    // The folder is drive and dir put together, "C:" + "\\Data\\" for the first case, and the full
    // path must come back byte for byte, so mixed separators are not unified.
    EXPECT_EQ(std::string(p.GetFolder()), std::string(c.drive) + c.dir);
    EXPECT_STREQ(p.GetFullPath(), c.path);
    EXPECT_STREQ(p.GetShortPath(), c.path);
    EXPECT_EQ(p.IsEmpty(), *c.path == 0);
  }
  EXPECT_STREQ(FilePath("C:\\Data\\rec.qex").GetExt(false), "qex");
  EXPECT_STREQ(FilePath("/x/noext").GetExt(false), "");
}

TEST(FilePath, SettersKeepThePartsConsistent) {
  FilePath p("/data/rec.qex");
  p.SetExt("bak");
  EXPECT_STREQ(p.GetFullPath(), "/data/rec.bak");
  // With or without its dot the extension gives the same path; no second dot appears.
  p.SetExt(".bak");
  EXPECT_STREQ(p.GetFullPath(), "/data/rec.bak");

  // Only name and extension are taken from the argument; the folder "/data/" stays.
  p.SetFileDotExt("/ignored/dir/other.vhdr");
  EXPECT_STREQ(p.GetFullPath(), "/data/other.vhdr");
  p.AppendToFileName("_filtered");
  EXPECT_STREQ(p.GetFullPath(), "/data/other_filtered.vhdr");

  // The folder starts as "/Prog/" and grows to "/Prog/Eng" with no closing separator, and
  // GetFolder returns it in that form.
  FilePath prog("/Prog/app");
  prog.AppendToDirName("Eng");
  prog.SetFile("Main");
  EXPECT_STREQ(prog.GetFullPath(), "/Prog/Eng/Main");  // the merge adds the missing separator
  EXPECT_STREQ(prog.GetFolder(), "/Prog/Eng");

  FilePath d("/old/x.txt");
  d.SetDir("/new/");
  EXPECT_STREQ(d.GetFullPath(), "/new/x.txt");
  EXPECT_STREQ(d.GetFolder(), "/new/");
  // The letter comes without a colon, which the path has to gain.
  d.SetDrive("D");
  EXPECT_STREQ(d.GetFullPath(), "D:/new/x.txt");
  EXPECT_STREQ(d.GetFolder(), "D:/new/");

  // Taken before SetFile, the copy must keep "x": the two objects share no text.
  FilePath copy = d;
  d.SetFile("y");
  EXPECT_STREQ(copy.GetFullPath(), "D:/new/x.txt");
}

TEST(FilePath, SetFolderDropsALastComponentWithoutSeparator) {
  FilePath p("C:\\Old\\rec.qex");
  // "Data" has no separator after it, so it is read like a file name and lost from the full path,
  // leaving "C:" and "\\" before "rec.qex".
  p.SetFolder("C:\\Data");
  EXPECT_STREQ(p.GetFolder(), "C:\\Data");  // kept as given
  EXPECT_STREQ(p.GetFullPath(), "C:\\rec.qex");
  p.SetFolder("C:\\Data\\");
  EXPECT_STREQ(p.GetFullPath(), "C:\\Data\\rec.qex");
  // A folder without a drive must also clear the "C:" set before, or the path would read
  // "C:/home/u/rec.qex".
  p.SetFolder("/home/u/");
  EXPECT_STREQ(p.GetDrive(), "");
  EXPECT_STREQ(p.GetFullPath(), "/home/u/rec.qex");
}

TEST(FilePath, WidePathsAreUtf8) {
  FilePath p(L"/daten/m\u00FCller.qex");
  EXPECT_STREQ(p.GetFile(), "m\xC3\xBCller");
  EXPECT_STREQ(p.GetFullPath(), "/daten/m\xC3\xBCller.qex");
}

TEST(ModuleFilePath, NamesTheProgramInTheProgramFolder) {
  ModuleFilePath m;
  EXPECT_EQ(std::string(m.GetFolder()), platform::ProgramFolder());
  // Tied to the name of the test executable; renaming that program breaks this check.
  EXPECT_STREQ(m.GetFile(), "test_syscore");
}

TEST(DataFolders, AreCreatedBelowTheProductFolder) {
  const std::string data = platform::DataHome() + "QexStudio/";
  QexAppFolder montage("Montage");
  EXPECT_EQ(std::string(montage.GetFolder()), data + "Montage/");
  // The name is empty and the extension a lone dot, hence the "/." at the end until SetFileDotExt
  // replaces both.
  EXPECT_EQ(std::string(montage.GetFullPath()), data + "Montage/.");
  EXPECT_STREQ(montage.GetFile(), "");
  EXPECT_STREQ(montage.GetExt(true), ".");
  EXPECT_TRUE(platform::IsDirectory(montage.GetFolder()));

  // An empty name gives the product folder itself, with no doubled separator.
  QexAppFolder product("");
  EXPECT_EQ(std::string(product.GetFolder()), data);

  QexUserFolder user("Viewer");
  EXPECT_EQ(std::string(user.GetFolder()), platform::ConfigHome() + "QexStudio/Viewer/");
  EXPECT_TRUE(platform::IsDirectory(user.GetFolder()));

  // A side file in the data folder: the usual way callers use it.
  montage.SetFileDotExt("user.mnt");
  EXPECT_EQ(std::string(montage.GetFullPath()), data + "Montage/user.mnt");
}

}  // namespace

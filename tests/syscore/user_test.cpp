/*
 * Exercises the user profile store against real files: values are put and read by section and key
 * in memory, and Save writes them to an XML file whose folder and name come from the constructor
 * or SetCFG. Most tests follow one path: build a profile, change it, save, then inspect the raw
 * file or load it through a second object. They share one default path under the configuration
 * folder, so a profile left there by one test would alter what the next one reads.
 */
#include "syscore/user.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "platform/os/folders.h"
#include "support/test_support.h"

namespace {

std::string ProfilePath() { return platform::ConfigHome() + "QexStudio/User.xml"; }

TEST(UserType, FirstRunKeepsWritesInMemoryUntilSave) {
  UserType user("", "ignored", 40);
  EXPECT_STREQ(user.GetName(), "User");
  EXPECT_EQ(user.GetFileName(), ProfilePath());
  EXPECT_TRUE(platform::IsDirectory(platform::ConfigHome() + "QexStudio/"));
  EXPECT_EQ(user.GetInt("Dialog", "Width", 640), 640);
  EXPECT_TRUE(user.PutInt("Dialog", "Width", 800));
  EXPECT_TRUE(user.PutString("Folders", "Last", "/data/eeg"));
  EXPECT_FALSE(platform::FileExists(ProfilePath()));

  ASSERT_TRUE(user.Save());
  EXPECT_EQ(qextest::ReadFile(ProfilePath()),
            "<?xml version=\"1.0\"?>\n<DOC>\n\t<Dialog Width=\"800\" />\n\t<Folders Last=\"/data/eeg\" "
            "/>\n</DOC>\n");
  UserType again("", "", 10);
  EXPECT_EQ(again.GetInt("Dialog", "Width", 0), 800);
  char buf[32];
  // The return value is the text's length without its terminator: "/data/eeg" has 9 characters.
  EXPECT_EQ(again.GetString("Folders", "Last", buf, sizeof buf, ""), 9u);
  EXPECT_STREQ(buf, "/data/eeg");
}

TEST(UserType, LevelGrantsRights) {
  UserType user("", "", 40);
  EXPECT_EQ(user.GetLevel(), 40);
  EXPECT_TRUE(user.CanDo(40));
  EXPECT_FALSE(user.CanDo(41));
}

TEST(UserType, AReadOnlyProfileIsNeitherLoadedNorReplaced) {
  platform::MakeDirs(platform::ConfigHome() + "QexStudio/");
  const std::string stored = "<?xml version=\"1.0\"?>\n<DOC>\n\t<Dialog Width=\"123\" />\n</DOC>\n";
  qextest::WriteFile(ProfilePath(), stored);
  ASSERT_EQ(chmod(ProfilePath().c_str(), 0444), 0);
  UserType user("", "", 40);
  // The default 5 comes back instead of the stored 123, which shows that the file's content was
  // not loaded.
  EXPECT_EQ(user.GetInt("Dialog", "Width", 5), 5);
  user.PutInt("Dialog", "Width", 9);
  EXPECT_FALSE(user.Save());
  EXPECT_EQ(qextest::ReadFile(ProfilePath()), stored);
}

TEST(UserType, AFailedWriteIsReported) {
  UserType user("", "", 40);
  user.SetCFG((qextest::TestRoot() + "no/such/folder").c_str(), "User", 40);
  user.PutInt("A", "k", 1);
  EXPECT_FALSE(user.Save());
}

TEST(UserType, GetStringCutsToTheBufferAndReturnsTheWholeLength) {
  UserType user("", "", 40);
  user.PutString("S", "Long", "abcdefghijklmnopqrstuvwxyz0123");
  char buf[10];
  // Ten bytes hold nine characters and the terminator, while the result counts all 26 letters and
  // 4 digits, so a caller can detect the cut.
  EXPECT_EQ(user.GetString("S", "Long", buf, sizeof buf, ""), 30u);
  EXPECT_STREQ(buf, "abcdefghi");
  EXPECT_EQ(user.GetString("S", "None", buf, sizeof buf, "dflt"), 4u);
  EXPECT_STREQ(buf, "dflt");
}

TEST(UserType, ReadingANewSectionAddsItsElement) {
  UserType user("", "", 40);
  // A read is not free of side effects: the missing section becomes an empty element, but the
  // default 3 is not stored as an attribute.
  EXPECT_EQ(user.GetInt("NotYet", "Key", 3), 3);
  ASSERT_TRUE(user.Save());
  EXPECT_NE(qextest::ReadFile(ProfilePath()).find("\t<NotYet />\n"), std::string::npos);
}

TEST(UserType, DoublesAreWrittenWithADotUnderACommaLocale) {
  qextest::CommaLocale comma;
  if (!comma.Available()) GTEST_SKIP() << "no decimal-comma locale on this machine";
  {
    UserType user("", "", 40);
    user.PutDouble("View", "Scale", 0.1);
    ASSERT_TRUE(user.Save());
  }
  // Seventeen significant digits identify a double exactly, which is why the value read back can
  // be compared with 0.1 without a tolerance.
  EXPECT_NE(qextest::ReadFile(ProfilePath()).find("Scale=\"0.10000000000000001\""), std::string::npos);
  UserType again("", "", 40);
  EXPECT_EQ(again.GetDouble("View", "Scale", 0), 0.1);
}

TEST(UserType, SetCfgPointsAtAnotherProfile) {
  const std::string dir = qextest::MakeTempDir();
  qextest::WriteFile(dir + "Tech.xml", "<DOC><A k=\"7\"/></DOC>");
  UserType user("", "", 40);
  user.SetCFG(dir.c_str(), "Tech", 50);
  EXPECT_STREQ(user.GetName(), "Tech");
  EXPECT_EQ(user.GetLevel(), 50);
  EXPECT_EQ(user.GetInt("A", "k", 0), 7);

  char fits[64];
  EXPECT_EQ(user.GetFileName(fits, sizeof fits), fits);
  EXPECT_EQ(std::string(fits), dir + "Tech.xml");
  char small[4] = "abc";
  // A path that does not fit gives a null result and leaves the buffer as it was, unlike
  // GetString, which cuts.
  EXPECT_EQ(user.GetFileName(small, sizeof small), nullptr);
  EXPECT_STREQ(small, "abc");
}

TEST(UserType, AMalformedProfileKeepsWhatCouldBeRead) {
  platform::MakeDirs(platform::ConfigHome() + "QexStudio/");
  // The text ends inside the second tag: A is kept, B falls back to its default, and saving still
  // works.
  qextest::WriteFile(ProfilePath(), "<DOC><A k=\"1\"/><B");
  UserType user("", "", 40);
  EXPECT_EQ(user.GetInt("A", "k", 0), 1);
  EXPECT_EQ(user.GetInt("B", "k", 4), 4);
  user.PutInt("C", "k", 2);
  ASSERT_TRUE(user.Save());
  UserType again("", "", 40);
  EXPECT_EQ(again.GetInt("C", "k", 0), 2);
}

}  // namespace

/*
 * Pins down how XMLConfigParams loads, reads, writes and saves settings, down to the exact bytes
 * of the file. Most cases write through one store, save into a fresh temporary folder and compare
 * the file's text or load it into a second store. Message boxes go to a replaced sink, so a case
 * can count them and no one has to answer. Return codes separate a load or save that worked (0)
 * from a store without a file name (-10) and a failed write (-1).
 */
#include "syscore/config.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "platform/os/msgsink.h"
#include "support/test_support.h"

namespace {

// Collects the message boxes shown while it lives.
class BoxCatcher {
 public:
  // The sink holds a pointer to this object, so the destructor must put the previous sink back
  // before the list of boxes goes away. Answering with the default button lets the code that asked
  // carry on.
  BoxCatcher() {
    m_previous = platform::SetBoxSink([this](const platform::BoxRequest& r) {
      boxes.push_back(r);
      return r.defaultAnswer;
    });
  }
  ~BoxCatcher() { platform::SetBoxSink(m_previous); }
  std::vector<platform::BoxRequest> boxes;

 private:
  platform::BoxSink m_previous;
};

// A missing file is no error for Load: it returns 0 and takes over the path, which the later Save
// uses. The flag only decides whether the warning box appears, so the second Load leaves the count
// at 1.
TEST(XMLConfigParams, FirstStartWarnsReadsDefaultsAndTheFirstSaveCreatesTheFile) {
  const std::string path = qextest::MakeTempDir() + "QexStudio.xml";
  XMLConfigParams cfg;
  {
    BoxCatcher catcher;
    EXPECT_EQ(cfg.Load(path.c_str(), true), 0);
    ASSERT_EQ(catcher.boxes.size(), 1u);
    EXPECT_EQ(catcher.boxes[0].caption, "CFG File Open error: unable to access file");
    EXPECT_EQ(catcher.boxes[0].text, path);
    EXPECT_EQ(catcher.boxes[0].icon, platform::BoxIcon::Warning);
    EXPECT_EQ(cfg.Load(path.c_str(), false), 0);
    EXPECT_EQ(catcher.boxes.size(), 1u) << "no box when not asked for";
  }
  EXPECT_EQ(cfg.GetFileName(), path);
  EXPECT_EQ(cfg.ReadInt("Environment", "Flat", 7), 7);
  EXPECT_DOUBLE_EQ(cfg.ReadDouble("Environment", "Gain", 1.5), 1.5);
  EXPECT_EQ(cfg.ReadStdString("Environment", "Path", "none"), "none");
  // ReadFile also gives an empty string for a file that does not exist.
  EXPECT_FALSE(qextest::ReadFile(path).size()) << "nothing is written before Save";

  EXPECT_TRUE(cfg.WriteInt("Environment", "Flat", 1));
  ASSERT_EQ(cfg.Save(), 0);
  // Gain and Path were read with defaults above but do not appear: reading a default does not
  // store it.
  EXPECT_EQ(qextest::ReadFile(path),
            "<?xml version=\"1.0\"?>\n<DOC>\n\t<Environment Flat=\"1\" />\n</DOC>\n");
}

// The order matters because the saved text is compared whole. B stays ahead of A after being
// rewritten, and C joins the existing Env element although Other was written in between.
TEST(XMLConfigParams, KeysKeepTheOrderOfTheirFirstWriting) {
  const std::string path = qextest::MakeTempDir() + "s.xml";
  XMLConfigParams cfg;
  cfg.SetFileName(path);
  cfg.WriteInt("Env", "B", 1);
  cfg.WriteString("Env", "A", "x");
  cfg.WriteInt("Env", "B", -2);  // rewritten in place
  cfg.WriteInt("Other", "K", 0);
  cfg.WriteString("Env", "C", "a<b & \"c\"");
  // Nodes added straight to the tree share the document with the section and key calls, so Save
  // writes them too.
  pugi::xml_node own = cfg.GetRoot().append_child("Montage").append_child("Item");
  cfg.WriteDouble(own, "Gain", 0.5);
  ASSERT_EQ(cfg.Save(), 0);
  EXPECT_EQ(qextest::ReadFile(path),
            "<?xml version=\"1.0\"?>\n"
            "<DOC>\n"
            "\t<Env B=\"-2\" A=\"x\" C=\"a&lt;b &amp; &quot;c&quot;\" />\n"
            "\t<Other K=\"0\" />\n"
            "\t<Montage>\n"
            "\t\t<Item Gain=\"0.5\" />\n"
            "\t</Montage>\n"
            "</DOC>\n");

  // Everything comes back, the elements of other components included.
  XMLConfigParams again;
  // Installed before Load so that a box raised while reading back would be counted.
  BoxCatcher catcher;
  again.Load(path.c_str(), true);
  EXPECT_TRUE(catcher.boxes.empty());
  EXPECT_EQ(again.ReadInt("Env", "B", 0), -2);
  EXPECT_EQ(again.ReadStdString("Env", "C", ""), "a<b & \"c\"");
  pugi::xml_node item = again.GetRoot().child("Montage").child("Item");
  EXPECT_DOUBLE_EQ(again.ReadDouble(item, "Gain", 0), 0.5);
  EXPECT_EQ(again.ReadInt(item, "Missing", 9), 9);
}

// The comma locale stays in force for both writing and reading, so a conversion that followed the
// locale would show up as a comma in the text or as a changed value.
TEST(XMLConfigParams, NumbersKeepADotAndRoundTripUnderACommaLocale) {
  qextest::CommaLocale comma;
  if (!comma.Available()) GTEST_SKIP() << "no decimal-comma locale on this machine";
  const std::string path = qextest::MakeTempDir() + "s.xml";
  const double values[] = {0.1, -2.25e-7, 1234567.890123, 1e300};
  {
    XMLConfigParams cfg;
    cfg.SetFileName(path);
    for (int i = 0; i < 4; ++i) cfg.WriteDouble("Num", ("v" + std::to_string(i)).c_str(), values[i]);
    ASSERT_EQ(cfg.Save(), 0);
  }
  const std::string text = qextest::ReadFile(path);
  // 0.1 is written with 17 significant digits, enough for a double to come back bit for bit; that
  // is why the values below are compared exactly.
  EXPECT_NE(text.find("v0=\"0.10000000000000001\""), std::string::npos) << text;
  EXPECT_EQ(text.find(','), std::string::npos) << text;
  XMLConfigParams cfg;
  cfg.Load(path.c_str(), true);
  for (int i = 0; i < 4; ++i)
    EXPECT_EQ(cfg.ReadDouble("Num", ("v" + std::to_string(i)).c_str(), 0), values[i]);
}

TEST(XMLConfigParams, TextsThatAreNotNumbersAndShortBuffers) {
  XMLConfigParams cfg;
  cfg.WriteString("S", "Bad", "abc");
  cfg.WriteString("S", "Lead", "12abc");
  cfg.WriteString("S", "Long", "abcdefghijklmnopqrst");
  // The default stands in for a missing key only. "abc" has no leading digits and gives 0, while
  // "12abc" gives 12.
  EXPECT_EQ(cfg.ReadInt("S", "Bad", 5), 0) << "a present value that is not a number is 0, not the default";
  EXPECT_EQ(cfg.ReadDouble("S", "Bad", 5), 0.0);
  EXPECT_EQ(cfg.ReadInt("S", "Lead", 5), 12);

  char buf[8] = "-------";
  // Eight bytes hold seven characters and the terminator, and the count returned leaves the
  // terminator out.
  EXPECT_EQ(cfg.ReadString("S", "Long", "", buf, sizeof buf), 7u);
  EXPECT_STREQ(buf, "abcdefg");
  EXPECT_EQ(cfg.ReadString("S", "Missing", "dflt", buf, sizeof buf), 4u);
  // The buffer still held "abcdefg", so a missing terminator would show as "dfltefg".
  EXPECT_STREQ(buf, "dflt");
  // With size 0 there is no room even for a terminator, and the count is 0.
  EXPECT_EQ(cfg.ReadString("S", "Long", "", buf, 0), 0u);
}

TEST(XMLConfigParams, SaveAsMovesTheStoreToTheNewFile) {
  const std::string dir = qextest::MakeTempDir();
  XMLConfigParams cfg;
  EXPECT_EQ(cfg.Save(), -10) << "no file name yet";
  cfg.WriteInt("A", "k", 1);
  // SaveAs also sets the file name, so the plain Save below, which failed with -10 before, now
  // rewrites one.xml with k at 2.
  ASSERT_EQ(cfg.SaveAs((dir + "one.xml").c_str()), 0);
  cfg.WriteInt("A", "k", 2);
  ASSERT_EQ(cfg.Save(), 0);
  EXPECT_EQ(cfg.GetFileName(), dir + "one.xml");
  EXPECT_NE(qextest::ReadFile(dir + "one.xml").find("k=\"2\""), std::string::npos);
}

TEST(XMLConfigParams, AFailedSaveIsReportedAndLeavesTheOldFileWhole) {
  const std::string dir = qextest::MakeTempDir();
  XMLConfigParams cfg;
  cfg.WriteInt("A", "k", 1);
  // Missing parent folders are not created; the save fails instead.
  EXPECT_EQ(cfg.SaveAs((dir + "no/such/folder/s.xml").c_str()), -1);

  const std::string locked = dir + "locked.xml";
  const std::string good = "<?xml version=\"1.0\"?>\n<DOC>\n\t<A k=\"0\" />\n</DOC>\n";
  qextest::WriteFile(locked, good);
  // The folder itself stays writable, so replacing the file by a rename would be possible; the
  // save has to respect the file's own mode.
  ASSERT_EQ(chmod(locked.c_str(), 0444), 0);
  EXPECT_EQ(cfg.SaveAs(locked.c_str()), -1) << "a file marked read-only is not replaced";
  EXPECT_EQ(qextest::ReadFile(locked), good);
}

// Unlike a missing file, a malformed one raises a box although the flag is false, with the path as
// its caption. It also drops what the store held: Flat was 3 and now reads as the default -1.
TEST(XMLConfigParams, AMalformedFileIsReportedEvenUnaskedAndReadsGiveDefaults) {
  const std::string path = qextest::MakeTempDir() + "bad.xml";
  qextest::WriteFile(path, "<DOC><Env Flat=\"1\"/><Broken");
  XMLConfigParams cfg;
  cfg.WriteInt("Env", "Flat", 3);
  BoxCatcher catcher;
  EXPECT_EQ(cfg.Load(path.c_str(), false), 0);
  ASSERT_EQ(catcher.boxes.size(), 1u);
  EXPECT_EQ(catcher.boxes[0].caption, path);
  EXPECT_FALSE(catcher.boxes[0].text.empty());
  EXPECT_EQ(cfg.ReadInt("Env", "Flat", -1), -1);
  EXPECT_EQ(cfg.GetFileName(), path);
}

TEST(XMLConfigParams, OnlyAReadableFileReplacesTheDocument) {
  const std::string dir = qextest::MakeTempDir();
  qextest::WriteFile(dir + "a.xml", "<DOC><Env Flat=\"1\"/></DOC>");
  qextest::WriteFile(dir + "b.xml",
                     "<?xml version=\"1.0\" encoding=\"UTF-8\"?><DOC><Env Other=\"2\"/></DOC>");
  XMLConfigParams cfg;
  cfg.Load((dir + "a.xml").c_str(), false);
  EXPECT_EQ(cfg.ReadInt("Env", "Flat", 0), 1);
  cfg.Load((dir + "missing.xml").c_str(), false);
  EXPECT_EQ(cfg.ReadInt("Env", "Flat", 0), 1) << "a missing file keeps the settings";
  cfg.Load(dir.c_str(), false);  // a folder cannot be read either
  EXPECT_EQ(cfg.ReadInt("Env", "Flat", 0), 1);
  cfg.Load((dir + "b.xml").c_str(), false);
  // b.xml replaces the document and is not merged into it, so Flat from a.xml is gone and the
  // default 0 comes back.
  EXPECT_EQ(cfg.ReadInt("Env", "Flat", 0), 0);
  EXPECT_EQ(cfg.ReadInt("Env", "Other", 0), 2);
  // The declaration read is not kept: the file is written back in the store's own layout.
  ASSERT_EQ(cfg.Save(), 0);
  // rfind with position 0 matches only at the start, so this checks the beginning of the file,
  // where the encoding attribute no longer stands.
  EXPECT_EQ(qextest::ReadFile(dir + "b.xml").rfind("<?xml version=\"1.0\"?>\n<DOC>", 0), 0u);
}

// Asking for boxes makes both complaints visible, so an empty list means the file was found and
// parsed.
TEST(XMLConfigParams, AStoreNeverWrittenSavesAFileThatLoadsCleanly) {
  const std::string path = qextest::MakeTempDir() + "empty.xml";
  XMLConfigParams cfg;
  ASSERT_EQ(cfg.SaveAs(path.c_str()), 0);
  BoxCatcher catcher;
  XMLConfigParams again;
  again.Load(path.c_str(), true);
  EXPECT_TRUE(catcher.boxes.empty());
}

}  // namespace

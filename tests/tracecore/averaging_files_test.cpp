// Which files beside a recording are its averages, and where a modified
// average is proposed to be saved.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "support/test_support.h"
#include "tracecore/averaging/averagefiles.h"

using tracecore::FindAverageFiles;
using tracecore::IsAverageFileOf;
using tracecore::ProposedAverageName;

TEST(AverageFiles, BaseNameIsMatchedLiterallyInAnyCase) {
  struct Case {
    char const* file;
    char const* base;
    bool match;
  };
  // A base is followed directly by the extension or by a hyphen, so "rec10-X.qav" fails for "rec1"
  // because a "0" comes next. Brackets and stars stand for themselves: read as a pattern, "x[1]"
  // would accept "x1-A.qav". An empty base matches nothing, not even ".qav".
  const Case cases[] = {
      {"rec1.qav", "rec1", true},     {"rec1-A.qav", "rec1", true}, {"REC1-target.QAV", "rec1", true},
      {"rec10-X.qav", "rec1", false}, {"rec1.qex", "rec1", false},  {"rec1-A.qav.bak", "rec1", false},
      {"rec1_A.qav", "rec1", false},  {"x[1]-A.qav", "x[1]", true}, {"x1-A.qav", "x[1]", false},
      {"rec*.qav", "rec*", true},     {"recX.qav", "rec*", false},  {".qav", "", false},
  };
  for (Case const& c : cases)
    EXPECT_EQ(IsAverageFileOf(c.file, c.base), c.match) << c.file << " / " << c.base;
}

TEST(AverageFiles, FolderListingTakesOnlyTheRecordingsAverages) {
  const std::string dir = qextest::MakeTempDir("avgfiles");
  for (char const* name : {"rec1.qav", "rec1-A.qav", "rec10-X.qav", "rec1.vhdr", "other-A.qav"})
    std::ofstream(dir + "/" + name) << "x";
  // This name fits the rule for "rec1", so only its being a directory keeps it out of the two
  // results.
  std::filesystem::create_directory(dir + "/rec1-dir.qav");
  const auto found = FindAverageFiles(dir + "/rec1.vhdr");
  ASSERT_EQ(found.size(), 2u);
  // The order is part of the check: "-" sorts before ".", which puts "rec1-A.qav" ahead of
  // "rec1.qav".
  EXPECT_EQ(std::filesystem::path(found[0]).filename(), "rec1-A.qav");
  EXPECT_EQ(std::filesystem::path(found[1]).filename(), "rec1.qav");
  // A folder that doesn't exist gives an empty list, not an exception.
  EXPECT_TRUE(FindAverageFiles(dir + "/none/rec1.vhdr").empty());
}

TEST(AverageFiles, ProposedNameStaysInTheRecordingsFolder) {
  struct Case {
    char const* name;
    char const* expected;
  };
  // Slashes, backslashes and colons are dropped while dots stay, so "../../etc/x" becomes
  // "....etcx" within one file name. A bare ".." falls back to "Average".
  const Case cases[] = {
      {"Target", "/data/s1/rec-Target.qav"},
      {"../../etc/x", "/data/s1/rec-....etcx.qav"},
      {"a/b\\c:d", "/data/s1/rec-abcd.qav"},
      {"..", "/data/s1/rec-Average.qav"},
  };
  for (Case const& c : cases)
    EXPECT_EQ(ProposedAverageName("/data/s1/rec.vhdr", c.name), c.expected) << c.name;
}

/*
 * Exercises transcode::ConvertEntry on recordings in temporary folders and checks where the output
 * lands, whose identity it carries and that the input survives. In the first two tests NativeOf
 * writes a synthetic recording as a .qex file and Load reopens it and ties it to a BatchEntry; the
 * last test builds a Neuroscan file by hand. Results are checked by reopening them through a
 * format driver or by looking for the expected file names, while the callback collects messages in
 * a memo.
 */
#include "tools/transcodekit/batch.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "support/neuroscan_file.h"
#include "support/synthetic_recording.h"
#include "tools/transcodekit/transcode.h"
#include "tracecore/recording/eegfileinfo.h"
#include "transcode/transcode_fixture.h"

namespace fs = std::filesystem;
using namespace transcodetest;

namespace {

// A native recording of the subject written into the folder.
std::string NativeOf(std::string const& dir, std::string const& name, std::string const& subject) {
  qextest::SyntheticRecording src;
  // gtest's ASSERT macros need a function returning void, so failures here are only recorded and
  // the path is returned regardless. Callers therefore check the loaded recording before using it.
  EXPECT_EQ(src.Open(), 0);
  transcode::Settings s;
  s.driver = "QexFormat.QXD";
  s.copySubject = false;
  s.subject.full = subject;
  s.subject.first = subject;
  const std::string path = dir + "/" + name + ".qex";
  const transcode::Result r = transcode::Convert(src, path, s);
  EXPECT_TRUE(r.ok) << r.error;
  return path;
}

// The entry holds a plain pointer into rec, so rec must live as long as the entry is used. Moving
// a Loaded keeps that pointer valid, because the unique_ptr hands over the same object.
struct Loaded {
  Recording rec;
  transcode::BatchEntry entry;
};

Loaded Load(std::string const& path) {
  Loaded l{Open("QexFormat.QXD", path), {}};
  l.entry.recording = l.rec.get();
  l.entry.data.SetFilePath(FilePath(path.c_str()));
  return l;
}

}  // namespace

TEST(Batch, SubjectFoldersWithAnonymisedIdentity) {
  const std::string dir = qextest::MakeTempDir("batch");
  const char* subjects[] = {"Ann Lee", "Bob O'Neil", ""};
  transcode::BatchOptions o;
  o.format = 1;  // EDF
  o.anonymise = transcode::Anonymise::SubjectFolder;
  o.sensors = {"Fp1", "Cz"};
  std::vector<std::string> memo;
  for (int i = 0; i < 3; ++i) {
    Loaded l = Load(NativeOf(dir, "rec" + std::to_string(i), subjects[i]));
    ASSERT_TRUE(l.rec);
    EXPECT_TRUE(transcode::ConvertEntry(l.entry, o, nullptr, [&](std::string const& t) { memo.push_back(t); }));
  }
  // Folder names come from the real subject, with blanks and apostrophes turned into underscores:
  // "Bob O'Neil" gives Bob_O_Neil. The empty subject falls back to XXXYYY.
  const char* expected[] = {"Ann_Lee/rec0.edf", "Bob_O_Neil/rec1.edf", "XXXYYY/rec2.edf"};
  for (const char* rel : expected) {
    Recording back = Open("EuroDataImport.QXD", dir + "/" + rel);
    ASSERT_TRUE(back) << rel;
    auto* eeg = dynamic_cast<EEGFileInfoType*>(back.get());
    ASSERT_TRUE(eeg);
    // EDF's patient field writes blanks as underscores.
    EXPECT_STREQ(eeg->GetPatientName(), "XXX_YYY") << rel;
    ASSERT_EQ(Sensors(*back).size(), 2u) << rel;
  }
  // All three conversions append to the same memo, so index 1 is the second message of the first
  // one.
  ASSERT_EQ(memo.size(), 6u);
  EXPECT_EQ(memo[1], "File successfully converted!");
}

TEST(Batch, PrefixAndFreeNames) {
  const std::string dir = qextest::MakeTempDir("prefix");
  Loaded l = Load(NativeOf(dir, "rec1", "A B'C"));
  ASSERT_TRUE(l.rec);
  transcode::BatchOptions o;
  o.sensors = {"Fp1", "Fp2", "Cz", "Pz"};
  o.anonymise = transcode::Anonymise::SubjectPrefix;
  auto quiet = [](std::string const&) {};
  ASSERT_TRUE(transcode::ConvertEntry(l.entry, o, nullptr, quiet));
  {
    // The cleaned subject is put straight before the file name with no separator: "A B'C" becomes
    // A_B_C, then rec1 follows.
    Recording anon = Open("QexFormat.QXD", dir + "/A_B_Crec1.qex");
    ASSERT_TRUE(anon);
    auto* eeg = dynamic_cast<EEGFileInfoType*>(anon.get());
    ASSERT_TRUE(eeg);
    EXPECT_STREQ(eeg->GetPatientFirstName(), "XXX");
    EXPECT_STREQ(eeg->GetPatientLastName(), "YYY");
    EXPECT_STREQ(eeg->GetPatientBirthDate(), "1/1/1900");
  }
  // Native to native beside the input: never over it, a free name each time.
  o.anonymise = transcode::Anonymise::None;
  ASSERT_TRUE(transcode::ConvertEntry(l.entry, o, nullptr, quiet));
  ASSERT_TRUE(transcode::ConvertEntry(l.entry, o, nullptr, quiet));
  // The input occupies rec1.qex, so the first run adds one _(X); the second finds that name taken
  // too and adds another.
  EXPECT_TRUE(fs::exists(dir + "/rec1_(X).qex"));
  EXPECT_TRUE(fs::exists(dir + "/rec1_(X)_(X).qex"));
  // With overwriting allowed the input itself is still refused.
  o.overwrite = true;
  std::vector<std::string> memo;
  EXPECT_FALSE(transcode::ConvertEntry(l.entry, o, nullptr, [&](std::string const& t) { memo.push_back(t); }));
  ASSERT_FALSE(memo.empty());
  EXPECT_NE(memo.back().find("input file"), std::string::npos) << memo.back();
  Recording again = Open("QexFormat.QXD", dir + "/rec1.qex");
  EXPECT_TRUE(again) << "the input must stay readable";
}

// A Neuroscan ".eeg" to BrainVision beside it: the output's data file would
// be the input itself, so the output takes a free name, with overwriting
// allowed or not, and the input stays as it was.
TEST(Batch, BrainVisionBesideANeuroscanEegTakesAFreeName) {
  const std::string dir = qextest::MakeTempDir("nscbv");
  std::string sweeps;
  // Each sweep is 13 zero bytes, then 3 points of 2 channels at 4 bytes a value, 37 bytes in
  // total. Only the first byte of a value is set, at most 10 + 2 + 1 = 13, so it fits a char.
  for (int s = 0; s < 2; ++s) {
    sweeps += std::string(13, '\0');
    for (int p = 0; p < 3; ++p)
      for (int c = 0; c < 2; ++c) sweeps += std::string{static_cast<char>(10 * s + p + c), '\0', '\0', '\0'};
  }
  const std::string input = dir + "/nsc.eeg";
  qextest::WriteFile(
      input, qextest::NeuroscanRecording(2, 3, 500, {{"Fz", 0, 1, 204.8f}, {"Cz", 0, 1, 204.8f}}, sweeps));
  const std::string bytes = qextest::ReadFile(input);
  // The order matters: the run without overwriting creates the files that the second run must then
  // replace.
  for (bool overwrite : {false, true}) {
    Recording rec = Open("ScanCntImport.QXD", input);
    ASSERT_TRUE(rec);
    transcode::BatchEntry entry;
    entry.recording = rec.get();
    entry.data.SetFilePath(FilePath(input.c_str()));
    transcode::BatchOptions o;
    o.format = 3;  // BrainVision
    o.overwrite = overwrite;
    o.sensors = {"Fz", "Cz"};
    std::vector<std::string> memo;
    EXPECT_TRUE(transcode::ConvertEntry(entry, o, nullptr, [&](std::string const& t) { memo.push_back(t); }))
        << (memo.empty() ? "" : memo.back());
    EXPECT_EQ(qextest::ReadFile(input), bytes) << "the input must stay as it was";
  }
  // The first run took the free name; the second, allowed to overwrite, the same one.
  for (char const* out : {"nsc_(X).vhdr", "nsc_(X).eeg", "nsc_(X).vmrk"})
    EXPECT_TRUE(fs::exists(dir + "/" + out)) << out;
  // The name nsc.vhdr was itself free; the clash is on nsc.eeg alone, yet all three output files
  // must move to the new name together.
  EXPECT_FALSE(fs::exists(dir + "/nsc.vhdr"));
  EXPECT_FALSE(fs::exists(dir + "/nsc_(X)_(X).vhdr"));
}

/*
 * Checks SpectraMacro, the settings a spectrum is computed from: the limits its setters apply, its
 * .smx files and the default file that carries settings from one macro to the next. The
 * constructor reads Default.smx and the destructor writes it, so the lifetime of each object
 * matters. Several tests therefore put a macro into an inner block and look at the file or build
 * the next macro after the block has ended.
 */
#include "freqstore/spectramacro.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <vector>

#include "support/test_support.h"

namespace {

TEST(SpectraMacro, SettersAndDerivedCounts) {
  SpectraMacro m;
  m.SetFixedDurationSec(5000);
  // Durations are limited to an hour: 5000 s becomes 3600.
  EXPECT_EQ(m.GetFixedDurationSec(), 3600u);
  EXPECT_TRUE(m.SetOverlapPerc(100));
  // The return value tells whether the setting changed. 101 is out of range and leaves 100 in
  // place, and setting 100 a second time changes nothing, so both give false.
  EXPECT_FALSE(m.SetOverlapPerc(101));
  EXPECT_FALSE(m.SetOverlapPerc(100));
  EXPECT_EQ(m.GetOverlapPerc(), 100u);
  m.SetFFTSeconds(1.999);
  // 1.999 s * 256 Hz = 511.7, which comes out as 512 samples; the resolution is then 256 / 512 =
  // 0.5 Hz. A rate of 0 gives 0 instead of a division by zero.
  EXPECT_EQ(m.GetDataSamples(256), 512u);
  EXPECT_DOUBLE_EQ(m.GetResolution(256), 0.5);
  EXPECT_DOUBLE_EQ(m.GetResolution(0), 0.0);
  // A new macro has the window "Rectangular"; a spelling that differs only in case does not count
  // as a change.
  EXPECT_FALSE(m.SetDSPWindowStr("rectangular"));
  EXPECT_TRUE(m.SetDSPWindowStr("Hanning"));
  m.SetTimeIntervalSelectMode(SpectraMacro::ByStateEvents);
  m.SetAcceptStateList({"A"});
  // Accepted names get a plus and rejected ones a minus. For the whole recording the accepted
  // states play no part, so only the rejections remain, although "A" is still in the list.
  EXPECT_EQ(m.GetProcEventString(), "+A-Artefact-Artifact");
  m.SetTimeIntervalSelectMode(SpectraMacro::AllRecording);
  EXPECT_EQ(m.GetProcEventString(), "-Artefact-Artifact");
}

TEST(SpectraMacro, SavedAndReloadedEqualsFieldByField) {
  std::string path = qextest::MakeTempDir() + "/Alpha.smx";
  SpectraMacro a;
  // Values such as 2.5 s, 4 steps and 7 epochs differ from the 1 s, 1 step and 1 epoch of a new
  // macro, so a field lost on the way would show.
  a.SetTimeIntervalSelectMode(SpectraMacro::BySpotEvents);
  a.SetFixedDurationSec(30);
  a.SetDSPWindowName("Hanning");
  a.SetPreTriggerMS(-500);
  a.SetTrgDurationMS(1500);
  a.SetNumSteps(4);
  a.SetStepsIncMS(50);
  a.SetOverlapPerc(50);
  a.SetFFTSeconds(2.5);
  a.SetColor(0x00FF00);
  a.SetContrastValue(-3);
  a.SetEpochsSelMode(SpectraMacro::ShuffledEpochs);
  a.SetNumEpochsToUse(7);
  a.SetAcceptStateList({"S1", "S2"});
  a.SetAcceptSpotList({"T"});
  a.SetRejectEventsList({"Blink"});
  ASSERT_EQ(a.SaveAs(path.c_str()), 0);
  // Saving takes the macro's name from the file name, without folder and extension.
  EXPECT_EQ(a.GetName(), "Alpha");
  // The first macro is still alive and its destructor has not written the default file yet, so the
  // values checked below come from Load.
  SpectraMacro b;
  ASSERT_EQ(b.Load(path.c_str()), 0);
  EXPECT_EQ(b.GetName(), "Alpha");
  EXPECT_EQ(b.GetTimeIntervalSelectMode(), SpectraMacro::BySpotEvents);
  EXPECT_EQ(b.GetFixedDurationSec(), 30u);
  EXPECT_EQ(b.GetDSPWindowStr(), "Hanning");
  EXPECT_EQ(b.GetPreTriggerMS(), -500);
  EXPECT_EQ(b.GetTrgDurationMS(), 1500);
  EXPECT_EQ(b.GetNumSteps(), 4);
  EXPECT_EQ(b.GetStepsIncMS(), 50);
  EXPECT_EQ(b.GetOverlapPerc(), 50u);
  EXPECT_DOUBLE_EQ(b.GetFFTSeconds(), 2.5);
  EXPECT_EQ(b.GetColor(), 0x00FF00u);
  EXPECT_EQ(b.GetContrastValue(), -3);
  EXPECT_EQ(b.GetEpochsSelMode(), SpectraMacro::ShuffledEpochs);
  EXPECT_EQ(b.GetNumEpochsToUse(), 7u);
  EXPECT_EQ(b.GetAcceptStateList(), (SpectraMacro::NameSet{"S1", "S2"}));
  EXPECT_EQ(b.GetAcceptSpotList(), (SpectraMacro::NameSet{"T"}));
  EXPECT_EQ(b.GetRejectEventsList(), (SpectraMacro::NameSet{"Blink"}));
}

TEST(SpectraMacro, DefaultFileRemembersTheLastMacroButNotItsEpochSettings) {
  {
    SpectraMacro m;
    m.SetOverlapPerc(100);
    m.SetFFTSeconds(2.0);
    m.SetNumSteps(5);
    m.SetNumEpochsToUse(9);
  }  // the destructor writes Default.smx
  ASSERT_TRUE(std::filesystem::exists(SpectraMacro::DefaultMacroPath()));
  SpectraMacro next;
  EXPECT_DOUBLE_EQ(next.GetFFTSeconds(), 2.0);
  // The FFT length comes back as 2 s, but overlap, steps and epochs start again at 0, 1 and 1
  // instead of 100, 5 and 9.
  EXPECT_EQ(next.GetOverlapPerc(), 0u);
  EXPECT_EQ(next.GetNumSteps(), 1);
  EXPECT_EQ(next.GetNumEpochsToUse(), 1u);
}

TEST(SpectraMacro, CorruptOrPartialFilesGiveDefaultsOrZeros) {
  std::string dir = qextest::MakeTempDir();
  qextest::WriteFile(dir + "/bad.smx", "<DOC SelectionMode=\"1\"");
  SpectraMacro m;
  m.SetFFTSeconds(3.0);
  // Load returns 0 even for a tag that breaks off. The settings stay as they were, here 3 s, but
  // the name is taken from the file all the same.
  EXPECT_EQ(m.Load((dir + "/bad.smx").c_str()), 0);
  EXPECT_DOUBLE_EQ(m.GetFFTSeconds(), 3.0);
  EXPECT_EQ(m.GetName(), "bad");
  // A corrupt default file leaves the built-in defaults.
  qextest::WriteFile(SpectraMacro::DefaultMacroPath(), "\x01\x02 not xml");
  SpectraMacro d;
  EXPECT_DOUBLE_EQ(d.GetFFTSeconds(), 1.0);
  EXPECT_EQ(d.GetTimeIntervalSelectMode(), SpectraMacro::ByStateEvents);
  EXPECT_EQ(d.GetRejectEventsList().size(), 2u);
  // A well-formed file is different from a broken one: attributes it lacks become empty or zero
  // and keep neither the earlier nor the built-in value.
  qextest::WriteFile(dir + "/partial.smx", "<DOC fFFTSeconds=\"0.5\"/>");
  ASSERT_EQ(m.Load((dir + "/partial.smx").c_str()), 0);
  EXPECT_DOUBLE_EQ(m.GetFFTSeconds(), 0.5);
  EXPECT_EQ(m.GetDSPWindowStr(), "");
  EXPECT_EQ(m.GetTrgDurationMS(), 0);
  EXPECT_TRUE(m.GetRejectEventsList().empty());
}

TEST(SpectraMacro, FailedSavesAreReportedAndKeepTheOldFile) {
  std::string dir = qextest::MakeTempDir();
  std::string path = dir + "/keep.smx";
  SpectraMacro m;
  ASSERT_EQ(m.SaveAs(path.c_str()), 0);
  std::string before = qextest::ReadFile(path);
  chmod(path.c_str(), 0444);
  m.SetFFTSeconds(4.0);
  // A file that exists but is read-only gives -11, a folder that does not exist gives -1.
  EXPECT_EQ(m.SaveAs(path.c_str()), -11);
  chmod(path.c_str(), 0644);
  EXPECT_EQ(m.SaveAs((dir + "/no/such/folder/x.smx").c_str()), -1);
  // The refused save must not have emptied or shortened the file: the bytes from before the change
  // to 4 s are still there.
  EXPECT_EQ(qextest::ReadFile(path), before);
}

// A default that cannot be computed is not taken, and a macro that cannot be
// computed is never stored as the default: the one before it stays.
TEST(SpectraMacro, ImpossibleMacrosNeverBecomeTheDefault) {
  qextest::WriteFile(
      SpectraMacro::DefaultMacroPath(),
      "<DOC fFFTSeconds=\"-5\" nOverlapPerc=\"400\" szDSPWindowName=\"Kaiser\" SelectionMode=\"0\"/>");
  {
    SpectraMacro d;
    // Length, window and selection mode all have their built-in values, so the file is turned down
    // as a whole and not just in its impossible fields.
    EXPECT_DOUBLE_EQ(d.GetFFTSeconds(), 1.0);
    EXPECT_EQ(d.GetDSPWindowStr(), "Rectangular");
    EXPECT_EQ(d.GetTimeIntervalSelectMode(), SpectraMacro::ByStateEvents);
    // These two settings make a valid macro, which the destructor stores. The file then serves as
    // the reference for every case below.
    d.SetFFTSeconds(2.0);
    d.SetDSPWindowStr("Hanning");
  }
  const std::string sound = qextest::ReadFile(SpectraMacro::DefaultMacroPath());
  struct Impossible {
    char const* what;
    void (*spoil)(SpectraMacro&);
  };
  // Each case starts from the stored valid default and spoils it in one way, so the fault found
  // can only come from that change.
  for (Impossible const& c :
       std::vector<Impossible>{{"negative length", [](SpectraMacro& m) { m.SetFFTSeconds(-5); }},
                               {"no length", [](SpectraMacro& m) { m.SetFFTSeconds(0); }},
                               {"unknown window", [](SpectraMacro& m) { m.SetDSPWindowStr("Kaiser"); }},
                               {"a window path", [](SpectraMacro& m) { m.SetDSPWindowStr("../Hanning"); }},
                               {"no duration", [](SpectraMacro& m) {
                                  // A fixed duration matters when selecting by duration, so the
                                  // mode is set along with the zero.
                                  m.SetTimeIntervalSelectMode(SpectraMacro::ByDuration);
                                  m.SetFixedDurationSec(0);
                                }}}) {
    {
      // The macro has to be destroyed before the file is read again, because the destructor is
      // where a default would be written.
      SpectraMacro m;
      c.spoil(m);
      EXPECT_NE(freqstore::MacroFault(m), "") << c.what;
    }
    EXPECT_EQ(qextest::ReadFile(SpectraMacro::DefaultMacroPath()), sound) << c.what;
  }
  EXPECT_DOUBLE_EQ(SpectraMacro().GetFFTSeconds(), 2.0);
}

}  // namespace

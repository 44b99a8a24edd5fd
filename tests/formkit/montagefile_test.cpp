/*
 * Checks how montages travel between memory, XML files and a recording. A montage is written to a
 * file, read into plain data holding sensor names, and only then matched against the sensors of a
 * trace by one of two functions, which can also report the traces they had to leave out. Further
 * tests cover older attribute names, files that cannot be read or written, and file names that
 * would lead out of the montage folder. The last test runs the whole path, from the user's stored
 * list to the montages added to a recording.
 */
#include "formkit/montages/montagefile.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "formkit_fixture.h"
#include "support/synthetic_recording.h"
#include "support/test_support.h"
#include "syscore/user.h"
#include "tracecore/recording/montage.h"

using formkittest::SmallTrace;

namespace {

// The matching functions search only the list they are given, so it holds every class of sensor,
// virtual ones included.
std::list<SensorType const*> AllSensors(TraceInfoType const& trace) {
  std::list<SensorType const*> all;
  trace.GetSensorsList(all, Sensor::All);
  return all;
}

}  // namespace

TEST(MontageFile, RoundTripKeepsNameOrderLabelsSensorsAndAverageReference) {
  SmallTrace t;
  MontageType montage("Bipolar chain");
  ChnType a, b, c;
  a.SetSensors(t.eeg[0], t.eeg[2], Sens::TypeDefault, "Fp1-Cz");
  // A channel with no negative sensor is written with an empty Neg and has to come back as a null
  // sensor, not as a missing one.
  b.SetSensors(t.eeg[3], nullptr, Sens::TypeDefault, "Pz alone");
  c.SetSensors(t.eeg[1], t.eeg[3], Sens::TypeDefault, "");
  // Only this channel has its polarity set, so it alone is written as "Positive"; the other two
  // give "Negative".
  c.SetPolarity(true);
  for (ChnType* ch : {&a, &b, &c}) montage.AppendChannel(*ch);
  montage.AddAvgSensor(t.eeg[0]);
  montage.AddAvgSensor(t.eeg[1]);

  const std::string path = qextest::MakeTempDir("mnt") + "chain.mnt";
  ASSERT_EQ(WriteMontageFile(montage, path.c_str()), 0);
  const std::string text = qextest::ReadFile(path);
  EXPECT_NE(text.find("<DOC>\n\t<Montage>\n\t\t<Name>Bipolar chain</Name>"), std::string::npos) << text;
  EXPECT_NE(text.find(R"(<Trace Name="Pz alone" Pos="Pz" Neg="" PolarityUp="Negative" />)"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find(R"(PolarityUp="Positive")"), std::string::npos);

  MontageFileData data;
  ASSERT_EQ(ReadMontageFile(path.c_str(), data), 0);
  // No reference sensor is passed, because it would be put in for the empty negative side of "Pz
  // alone" and the comparison would fail.
  const MontageType back = MontageFromFileByLabel(data, AllSensors(t.trace), nullptr);
  EXPECT_EQ(back.GetName(), "Bipolar chain");
  ASSERT_EQ(back.GetNumTraces(), 3u);
  for (unsigned i = 0; i < 3; ++i) {
    EXPECT_EQ(back.GetChn(i)->GetLabel(), montage.GetChn(i)->GetLabel()) << i;
    // Sensors are compared by address. That works because the names are matched against the same
    // trace the montage was built from.
    EXPECT_EQ(back.GetChn(i)->GetSensorPos(), montage.GetChn(i)->GetSensorPos()) << i;
    EXPECT_EQ(back.GetChn(i)->GetSensorNeg(), montage.GetChn(i)->GetSensorNeg()) << i;
    EXPECT_FALSE(back.GetChn(i)->GetPolarity()) << "polarity is not read back";
  }
  EXPECT_EQ(back.GetAvgSensors(), montage.GetAvgSensors());
}

TEST(MontageFile, EmptyMontageWritesNameOnly) {
  const std::string path = qextest::MakeTempDir("mnt") + "empty.mnt";
  ASSERT_EQ(WriteMontageFile(MontageType("Nothing"), path.c_str()), 0);
  const std::string text = qextest::ReadFile(path);
  EXPECT_NE(text.find("<Name>Nothing</Name>"), std::string::npos);
  EXPECT_EQ(text.find("<Trace"), std::string::npos);
  EXPECT_EQ(text.find("<AR"), std::string::npos);
}

TEST(MontageFile, OlderLeftRightNamesReadLikePosNeg) {
  // An empty Pos or Neg counts as absent, so the older attribute is used in the third case. In the
  // fourth, Pos has a value and wins over Left, while the negative side still comes from Right.
  struct Case {
    char const* trace;
    char const* pos;
    char const* neg;
  } cases[] = {
      {R"(<Trace Name="x" Pos="Fp1" Neg="Cz"/>)", "Fp1", "Cz"},
      {R"(<Trace Name="x" Left="Fp1" Right="Cz"/>)", "Fp1", "Cz"},
      {R"(<Trace Name="x" Pos="" Left="Fp1" Neg="" Right="Cz"/>)", "Fp1", "Cz"},
      {R"(<Trace Name="x" Pos="Fp2" Left="Fp1" Right="Cz"/>)", "Fp2", "Cz"},
  };
  for (auto const& c : cases) {
    const std::string xml = std::string("<DOC><Montage><Name>m</Name>") + c.trace + "</Montage></DOC>";
    MontageFileData data;
    ASSERT_EQ(ReadMontageText(xml.data(), xml.size(), data), 0);
    ASSERT_EQ(data.traces.size(), 1u) << c.trace;
    EXPECT_EQ(data.traces[0].pos, c.pos) << c.trace;
    EXPECT_EQ(data.traces[0].neg, c.neg) << c.trace;
  }
}

TEST(MontageFile, ReadersResolveNamesAndLeaveOutTracesOfMissingSensors) {
  SmallTrace t;
  // The fixture has used indices 0 to 5, so the reference sensor goes to 6.
  SensorType* rf = t.Add(6, "RF", 0x10001);
  // The first and last traces can be resolved, the first through "fp1" because case is ignored.
  // The second lacks one sensor and the third both. Of the average-reference entries "CZ" finds
  // Cz, and the unknown name is dropped without a report.
  const std::string xml =
      "<DOC><Montage><Name>m</Name>"
      R"(<Trace Name="" Pos="fp1" Neg=""/>)"
      R"(<Trace Name="" Pos="Fp1" Neg="Gone"/>)"
      R"(<Trace Name="lost" Pos="Gone" Neg="Gone2"/>)"
      R"(<Trace Name="Cz-Pz" Pos="Cz" Neg="Pz"/>)"
      R"(<AR Sensor="CZ"/><AR Sensor="Nowhere"/>)"
      "</Montage></DOC>";
  MontageFileData data;
  ASSERT_EQ(ReadMontageText(xml.data(), xml.size(), data), 0);

  // Both readers keep the traces whose sensors are all there and list the
  // others with the names missing; a side left empty takes the reference
  // sensor in the manager and stays empty in the viewers.
  std::vector<LeftOutTrace> byLabel, byName;
  const MontageType manager = MontageFromFileByLabel(data, AllSensors(t.trace), rf, &byLabel);
  const MontageType viewer = MontageFromFileByName(data, t.trace, AllSensors(t.trace), &byName);
  // Both results meet the same checks and differ only in the negative sensor of the first trace:
  // RF where a reference was passed, null in the other.
  for (auto [m, left, neg] : {std::tuple{&manager, &byLabel, static_cast<SensorType const*>(rf)},
                              std::tuple{&viewer, &byName, static_cast<SensorType const*>(nullptr)}}) {
    ASSERT_EQ(m->GetNumTraces(), 2u);
    EXPECT_EQ(m->GetChn(0)->GetSensorPos(), t.eeg[0]);
    EXPECT_EQ(m->GetChn(0)->GetSensorNeg(), neg);
    EXPECT_EQ(m->GetChn(1)->GetLabel(), "Cz-Pz");
    EXPECT_EQ(m->GetChn(1)->GetSensorNeg(), t.eeg[3]);
    ASSERT_EQ(left->size(), 2u);
    // The trace has no name of its own, so the report builds one from its two sensors. The next
    // one is named and keeps "lost".
    EXPECT_EQ((*left)[0].label, "Fp1-Gone");
    EXPECT_EQ((*left)[0].missing, std::vector<std::string>{"Gone"});
    EXPECT_EQ((*left)[1].label, "lost");
    EXPECT_EQ((*left)[1].missing, (std::vector<std::string>{"Gone", "Gone2"}));
    ASSERT_EQ(m->GetAvgSensors().size(), 1u);
    EXPECT_EQ(*m->GetAvgSensors().begin(), t.eeg[2]);
  }
  // The count is the number of traces in the file, so the two left out are reported as 2 of 4. The
  // last argument tells whether the montage was still loaded and selects the wording.
  EXPECT_EQ(LeftOutTracesText("m", byName, 4, true),
            "Montage \"m\": 2 of 4 traces left out, as a sensor it names is not in this recording: "
            "Fp1-Gone (no Gone), lost (no Gone, Gone2).");
  EXPECT_EQ(LeftOutTracesText("m", {byName[1]}, 1, false),
            "Montage \"m\" not loaded: none of its traces can be shown, as a sensor it names is not in this "
            "recording: lost (no Gone, Gone2).");
  // With nothing left out the text is empty, so there is no message to show.
  EXPECT_EQ(LeftOutTracesText("m", {}, 4, true), "");
}

TEST(MontageFile, UnreadableFileIsAnError) {
  const std::string dir = qextest::MakeTempDir("mnt");
  // The closing tags are missing, so the text breaks off after a complete name.
  qextest::WriteFile(dir + "broken.mnt", "<DOC><Montage><Name>m</Name>");
  MontageFileData data;
  // A failed read must not leave the name of an earlier montage behind, as the caller could take
  // it for the new one.
  data.name = "stale";
  EXPECT_EQ(ReadMontageFile((dir + "broken.mnt").c_str(), data), -10);
  EXPECT_TRUE(data.name.empty());
  EXPECT_EQ(ReadMontageFile((dir + "missing.mnt").c_str(), data), -10);
}

TEST(MontageFile, FailedSaveIsReportedAndLeavesTheTargetAlone) {
  const std::string dir = qextest::MakeTempDir("mnt");
  qextest::WriteFile(dir + "plain.txt", "x");
  // The folder is a file: nothing can be written there.
  EXPECT_EQ(WriteMontageFile(MontageType("m"), (dir + "plain.txt/m.mnt").c_str()), -10);
  // The target is a folder: the finished temporary file cannot replace it.
  std::filesystem::create_directories(dir + "taken.mnt/inner");
  // A file cannot be renamed over a folder, so the save fails at its last step. The inner folder
  // shows that the target was not cleared to make room.
  EXPECT_EQ(WriteMontageFile(MontageType("m"), (dir + "taken.mnt").c_str()), -10);
  EXPECT_TRUE(std::filesystem::is_directory(dir + "taken.mnt/inner"));
  // Only the two entries made by the test may remain, which proves that the temporary file is
  // removed after the failure.
  for (auto const& entry : std::filesystem::directory_iterator(dir))
    EXPECT_TRUE(entry.path().filename() == "plain.txt" || entry.path().filename() == "taken.mnt")
        << "left behind: " << entry.path();
}

TEST(MontageFile, AutoLoadNamesStayInsideTheMontageFolder) {
  std::string path;
  EXPECT_TRUE(formkit::MontageFilePath("Mine", path));
  EXPECT_EQ(path, formkit::MontageFolder() + "Mine.mnt");
  EXPECT_TRUE(std::filesystem::is_directory(formkit::MontageFolder()));
  // A name must be a plain file name: empty names, parent folders and both kinds of slash are
  // refused. The path still holds the result for "Mine" at the first refusal, so it is seen to be
  // cleared.
  for (char const* bad : {"", "../Mine", "sub/Mine", "..", "a\\b"}) {
    EXPECT_FALSE(formkit::MontageFilePath(bad, path)) << bad;
    EXPECT_TRUE(path.empty());
  }
}

TEST(MontageAutoLoad, ListedMontagesJoinTheRecordingOnceEachInNameOrder) {
  qextest::SyntheticRecording recording;
  ASSERT_EQ(recording.Open(), 0);
  // The recording may bring user montages of its own, so later counts and positions are taken
  // relative to this number.
  const long long before = recording.GetMontageList().GetUserMontageCount();
  const std::string folder = formkit::MontageFolder();
  auto montage = [](char const* name, char const* traces) {
    return std::string("<DOC><Montage><Name>") + name + "</Name>" + traces + "</Montage></DOC>";
  };
  // The name inside the file differs from the file name, so the checks can tell that the montage
  // carries the inner one.
  qextest::WriteFile(folder + "B.mnt", montage("Bee", R"(<Trace Name="a" Pos="Cz" Neg="Pz"/>)"));
  qextest::WriteFile(folder + "A.mnt",
                     montage("Ay", R"(<Trace Name="x" Pos="Fp1" Neg=""/><AR Sensor="cz"/>)"));
  // No trace of this montage can be resolved, so it is not added at all.
  qextest::WriteFile(folder + "C.mnt", montage("Sea", R"(<Trace Name="n" Pos="Gone" Neg="Gone"/>)"));
  // This file exists and is well formed, so it stays out because of its listed name and not
  // because reading it fails.
  qextest::WriteFile(folder + "../Evil.mnt", montage("Evil", R"(<Trace Name="e" Pos="Fp1" Neg="Fp2"/>)"));
  qextest::WriteFile(folder + "D.mnt", "<DOC><Montage>");

  UserType user("", "u", 0);
  // Of the seven entries only A and B are added, A once although it is listed twice. C has no
  // usable trace, "../Evil" leaves the folder, D is cut short and "Missing" has no file.
  const char* items[] = {"B", "A", "C", "../Evil", "A", "D", "Missing"};
  user.PutInt("MontageAutoLoad", "Count", 7);
  for (int i = 0; i < 7; ++i)
    user.PutString("MontageAutoLoad", ("Item_" + std::to_string(i)).c_str(), items[i]);

  std::list<SensorType const*> sensors;
  recording.GetTIT()->GetSensorsList(sensors, Sensor::All);
  EXPECT_EQ(formkit::AutoLoadMontages(recording, user, sensors), 2);
  MontageList& list = recording.GetMontageList();
  // The count is asserted because the lookups below use positions that exist only if both montages
  // were added.
  ASSERT_EQ(list.GetUserMontageCount(), before + 2);
  // Each is inserted after the user montages already there: A first, then B.
  EXPECT_EQ(list.GetUserMontage(before)->GetName(), "Ay");
  EXPECT_EQ(list.GetUserMontage(before + 1)->GetName(), "Bee");
  EXPECT_EQ(list.GetUserMontage(before)->GetAvgSensors().size(), 1u);
  // Adding montages does not change which one is selected.
  EXPECT_EQ(recording.GetMtgIndex(), 0);

  // A negative Count in the settings is treated as an empty list, even though the items are still
  // stored.
  user.PutInt("MontageAutoLoad", "Count", -3);
  EXPECT_EQ(formkit::AutoLoadMontages(recording, user, sensors), 0);
}

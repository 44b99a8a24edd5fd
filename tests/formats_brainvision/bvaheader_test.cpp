/*
 * Checks how a BrainVision header is turned into a recording, or refused. Most tests edit a
 * HeaderSpec, let WriteRecording put it on disk with a few 16-bit samples, and open it with
 * OpenBva, which hands back both the recording and the driver's result code. Zero means opened,
 * and sampling rate, sensors and scaled samples are then read from the recording; a negative code
 * means refused, and the reason is fetched from the same object through OpenFailure, so it has to
 * outlive the failed open. A BoxRecorder stands in scope before each open to collect message
 * boxes. The last tests cover BVATime texts, AddEvent's checks and number parsing under another
 * locale.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "bva_fixture.h"
#include "formats/brainvision/bvafileinfo.h"
#include "support/param_names.h"
#include "support/test_support.h"
#include "tracecore/recording/openfailure.h"

namespace {

using qextest::BoxRecorder;
using qextest::HeaderSpec;
using qextest::Int16Bytes;
using qextest::OpenBva;
using qextest::WriteRecording;

// The header is written by hand, not through HeaderText, so that it can lack an orientation, a
// marker file and a resolution and end its lines with a bare newline. An interval of 2000
// microseconds gives 1000000 / 2000 = 500 samples a second, and six data bytes on one 16-bit
// channel give three samples.
TEST(BvaHeader, MinimalHeaderOpensWithDefaults) {
  const std::string dir = qextest::MakeTempDir("min");
  qextest::WriteFile(dir + "/m.vhdr",
                     "[Common Infos]\nDataFile=m.eeg\nNumberOfChannels=1\nSamplingInterval=2000\n"
                     "DataFormat=BINARY\n[Binary Infos]\nBinaryFormat=INT_16\n[Channel Infos]\nCh1=Fp1\n");
  qextest::WriteFile(dir + "/m.eeg", Int16Bytes({1, 2, 3}));
  BoxRecorder boxes;
  int r = 1;
  auto rec = OpenBva(dir + "/m.vhdr", r);
  ASSERT_EQ(r, 0);
  EXPECT_EQ(rec->GetSR(), 500u);
  EXPECT_EQ(rec->GetOrientation(), BVAFileInfoType::kOrientMultiplexed);
  ASSERT_EQ(rec->GetSensInfo().size(), 1u);
  EXPECT_EQ(rec->GetSensInfo()[0].m_sLabel, "Fp1");
  EXPECT_DOUBLE_EQ(rec->GetSensInfo()[0].m_dResolution, 1.0);
  EXPECT_EQ(rec->FileInfo::GetTIT()->GetNumSamples(Sample::Real, 0), 3u);
  // No marker file named: one warning, no events.
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(boxes.boxes[0].caption, "Warning!");
  EXPECT_EQ(boxes.boxes[0].text,
            "Unable to access VMRK file. Is it missing?\nBrain Vision file will be opened, but no events "
            "will be loaded!");
  EXPECT_EQ(rec->FileInfo::GetEvMgr()->GetNumEvents(), 0u);
}

// One refused header: the edited spec, the result code it must give and, optionally, a piece of
// the refusal's text.
struct FailCase {
  char const* what;
  HeaderSpec spec;
  int code;
  char const* words = "";  // what the refusal says, where it matters
};

// Starts from the default spec, which opens, so that the edited field is the only cause of the
// refusal. The parameter is a plain function pointer: the lambdas passed in must capture nothing.
HeaderSpec With(void (*edit)(HeaderSpec&)) {
  HeaderSpec s;
  edit(s);
  return s;
}

class BvaHeaderFailures : public ::testing::TestWithParam<FailCase> {};

// The four values are two samples of the two default channels, so the data itself gives no cause
// for refusal. No marker file is written either; a merely absent one does not stop an open, so the
// -102 cases come from the marker's name alone.
TEST_P(BvaHeaderFailures, GiveTheirCode) {
  FailCase const& c = GetParam();
  BoxRecorder boxes;
  const std::string path = WriteRecording(c.spec, Int16Bytes({1, 2, 3, 4}));
  int r = 0;
  auto rec = OpenBva(path, r);
  EXPECT_EQ(r, c.code) << c.what;
  const std::string said = tracecore::OpenFailure(rec.get());
  // An empty words matches at position 0 of whatever string is returned, so cases without a text
  // check the code only.
  EXPECT_NE(said.find(c.words), std::string::npos) << c.what << ": " << said;
}

// Codes group by cause: -101 and -102 for the names of the data and marker file, -140 for the
// channel count, -150 for the interval, -160 for format and orientation, -10 for a data file that
// cannot be opened. The interval is bounded on both sides: 5e6 microseconds would be 0.2 samples a
// second, and 0.0000001 would be 1e13, far above 2147483647.
INSTANTIATE_TEST_SUITE_P(
    Cases, BvaHeaderFailures,
    ::testing::Values(
        FailCase{"dollar not b", With([](HeaderSpec& s) { s.dataFile = "$x.eeg"; }), -101},
        FailCase{"marker dollar not b", With([](HeaderSpec& s) { s.markerFile = "$c.vmrk"; }), -102},
        FailCase{"data file above the folder", With([](HeaderSpec& s) { s.dataFile = "../rec.eeg"; }), -101},
        FailCase{"data file inside a climb", With([](HeaderSpec& s) { s.dataFile = "a/../../rec.eeg"; }),
                 -101},
        FailCase{"marker above the folder", With([](HeaderSpec& s) { s.markerFile = "..\\x.vmrk"; }), -102},
        FailCase{"$b with a climb", With([](HeaderSpec& s) { s.dataFile = "$b/../x.eeg"; }), -101},
        FailCase{"data type", With([](HeaderSpec& s) { s.extraCommon = "DataType=FREQUENCYDOMAIN\r\n"; }),
                 -110},
        FailCase{"averaged", With([](HeaderSpec& s) { s.extraCommon = "Averaged=YES\r\n"; }), -120},
        FailCase{"segmentation", With([](HeaderSpec& s) { s.extraCommon = "SegmentationType=FIXTIME\r\n"; }),
                 -130},
        FailCase{"zero channels", With([](HeaderSpec& s) { s.channelsKey = "0"; }), -140},
        FailCase{"negative channels", With([](HeaderSpec& s) { s.channelsKey = "-3"; }), -140},
        FailCase{"garbage channels", With([](HeaderSpec& s) { s.channelsKey = "lots"; }), -140},
        FailCase{"huge channels", With([](HeaderSpec& s) { s.channelsKey = "99999999999"; }), -140},
        FailCase{"missing interval", With([](HeaderSpec& s) { s.interval.clear(); }), -150,
                 "Its \"SamplingInterval\" line, the microseconds between two samples, is missing: the "
                 "header is damaged."},
        FailCase{"empty interval", With([](HeaderSpec& s) {
                   // Clearing the field keeps HeaderText from writing its own line; the key is
                   // then added back without a value. This separates an empty interval from a
                   // missing one, which has other words.
                   s.interval.clear();
                   s.extraCommon = "SamplingInterval=\r\n";
                 }),
                 -150, "Its \"SamplingInterval\" (\"\") is not a positive number of microseconds"},
        FailCase{"zero interval", With([](HeaderSpec& s) { s.interval = "0"; }), -150},
        FailCase{"negative interval", With([](HeaderSpec& s) { s.interval = "-1000"; }), -150},
        FailCase{"garbage interval", With([](HeaderSpec& s) { s.interval = "fast"; }), -150,
                 "Its \"SamplingInterval\" (\"fast\") is not a positive number of microseconds"},
        FailCase{"interval longer than a second", With([](HeaderSpec& s) { s.interval = "5e6"; }), -150,
                 "Its \"SamplingInterval\" of 5e6 microseconds gives less than one sample a second"},
        FailCase{"tiny interval", With([](HeaderSpec& s) { s.interval = "0.0000001"; }), -150,
                 "Its \"SamplingInterval\" of 0.0000001 microseconds gives more than 2147483647 samples a "
                 "second, a rate this reader cannot take."},
        FailCase{"lower-case format", With([](HeaderSpec& s) { s.format = "binary"; }), -160},
        FailCase{"unknown binary format", With([](HeaderSpec& s) { s.binaryFormat = "INT_24"; }), -160},
        FailCase{"unknown orientation", With([](HeaderSpec& s) { s.orientation = "DIAGONAL"; }), -160},
        FailCase{"missing data file", With([](HeaderSpec& s) { s.dataFile = "other.eeg"; }), -10},
        FailCase{"empty data file", With([](HeaderSpec& s) { s.dataFile = ""; }), -10},
        FailCase{"data file is a folder", With([](HeaderSpec& s) { s.dataFile = "."; }), -10}),
    [](testing::TestParamInfo<FailCase> const& info) {
      // gtest takes only letters, digits and underscores in these names, while the descriptions
      // hold spaces and a dollar sign; the index keeps the names distinct.
      return qextest::CaseName(info.index, info.param.what);
    });

// The refusal's words go to whoever opened the file, for its one box: the
// driver shows none of its own.
TEST(BvaHeader, MissingHeaderFailsWithAMessage) {
  BoxRecorder boxes;
  int r = 0;
  auto rec = OpenBva(qextest::MakeTempDir("none") + "/nothing.vhdr", r);
  EXPECT_EQ(r, -10);
  EXPECT_TRUE(boxes.boxes.empty());
  EXPECT_EQ(tracecore::OpenFailure(rec.get()), "It cannot be opened: No such file or directory.");
}

// An empty rec.eeg does lie beside the header, so the test also shows that the driver does not
// fall back on it when the named file is absent.
TEST(BvaHeader, MissingDataFileNamesThePath) {
  BoxRecorder boxes;
  HeaderSpec s;
  s.dataFile = "gone.eeg";
  const std::string path = WriteRecording(s, "");
  int r = 0;
  auto rec = OpenBva(path, r);
  EXPECT_EQ(r, -10);
  EXPECT_TRUE(boxes.boxes.empty());
  // Dropping the 8 characters of "rec.vhdr" leaves the folder with its trailing slash.
  EXPECT_EQ(tracecore::OpenFailure(rec.get()), "Its data file " + path.substr(0, path.size() - 8) +
                                                   "gone.eeg cannot be opened: No such file or directory.");
}

// Relative names keep their subfolder, with either kind of slash, while absolute ones, Windows or
// Unix, are cut to their last part and looked up in the header's folder. $b stands for the
// header's base name, here rec.
TEST(BvaHeader, SideFileNamesResolveBesideTheHeader) {
  BoxRecorder boxes;
  struct Case {
    char const* value;
    char const* file;  // relative to the folder
  } cases[] = {{"$b.eeg", "rec.eeg"},
               {"sub/data.eeg", "sub/data.eeg"},
               {"sub\\data.eeg", "sub/data.eeg"},
               {"C:\\Recordings\\data.eeg", "data.eeg"},
               {"/elsewhere/data.eeg", "data.eeg"}};
  for (Case const& c : cases) {
    HeaderSpec s;
    s.dataFile = c.value;
    const std::string path = WriteRecording(s, Int16Bytes({5, 6}));
    const std::string dir = path.substr(0, path.size() - 8);
    std::filesystem::create_directories(std::filesystem::path(dir + c.file).parent_path());
    qextest::WriteFile(dir + c.file, Int16Bytes({5, 6}));
    int r = 1;
    auto rec = OpenBva(path, r);
    EXPECT_EQ(r, 0) << c.value;
    // WriteRecording leaves a rec.eeg with the same samples in each folder, so a zero result alone
    // would not show which file was taken.
    EXPECT_EQ(rec->GetDataFilePath(), dir + c.file) << c.value;
  }
}

// The rate is 1000000 / interval, rounded to the nearest whole number: 244.141 gives 4095.99 and
// so 4096, 333.3333 gives 3000.0003 and so 3000. At 1e+06 the rate is 1, the lowest that opens.
TEST(BvaHeader, SamplingIntervalIsRoundedToARate) {
  BoxRecorder boxes;
  struct Case {
    char const* interval;
    unsigned int rate;
  } cases[] = {{"1000", 1000}, {"3906.25", 256},  {"244.141", 4096}, {"244.140625", 4096},
               {"1e+06", 1},   {"1953.125", 512}, {"333.3333", 3000}};
  for (Case const& c : cases) {
    HeaderSpec s;
    s.interval = c.interval;
    int r = 1;
    auto rec = OpenBva(WriteRecording(s, Int16Bytes({1, 2})), r);
    ASSERT_EQ(r, 0) << c.interval;
    EXPECT_EQ(rec->GetSR(), c.rate) << c.interval;
  }
}

TEST(BvaHeader, ChannelEntriesGiveLabelsAndResolutions) {
  BoxRecorder boxes;
  HeaderSpec s;
  s.channels = {"Fp1,,0.1,\xC2\xB5V", "Fp2,,0.5", "C3", "C4,,0", "A\\1B,,2,mV", "Pz,,junk"};
  // The seventh channel has no Ch7 line, yet it still gets a sensor, with an empty label and a
  // resolution of 1. A missing, zero or unreadable resolution also becomes 1, and \1 in a label
  // stands for a comma.
  s.channelsKey = "7";  // one entry missing
  int r = 1;
  // Fourteen values make two samples for the seven channels declared, not for the six listed.
  auto rec = OpenBva(WriteRecording(s, Int16Bytes(std::vector<int>(14, 1))), r);
  ASSERT_EQ(r, 0);
  auto const& info = rec->GetSensInfo();
  ASSERT_EQ(info.size(), 7u);
  const char* labels[] = {"Fp1", "Fp2", "C3", "C4", "A,B", "Pz", ""};
  // The mV channel is read in microvolts.
  const double resolutions[] = {0.1, 0.5, 1, 1, 2000, 1, 1};
  for (size_t i = 0; i < 7; ++i) {
    EXPECT_EQ(info[i].m_sLabel, labels[i]);
    EXPECT_DOUBLE_EQ(info[i].m_dResolution, resolutions[i]) << i;
    EXPECT_EQ(info[i].m_nType, 0x20001);
    ASSERT_NE(info[i].m_pSensor, nullptr);
    EXPECT_EQ(info[i].m_pSensor->GetName(), labels[i]);
  }
  // The default-type table types the sensors, not the entry's EEG code.
  EXPECT_EQ(info[2].m_pSensor->GetType(), rec->GetDefaultSensorType("C3"));
  // The lookup uses the decoded label, with the comma, not the text as it stands in the header.
  EXPECT_EQ(info[4].m_pSensor->GetType(), rec->GetDefaultSensorType("A,B"));
}

TEST(BvaHeader, VoltagesAreReadInMicrovoltsAndOtherUnitsKept) {
  BoxRecorder boxes;
  int r = 1;
  auto rec = OpenBva(qextest::WriteUnitRecording(), r);
  ASSERT_EQ(r, 0);
  auto const& cases = qextest::UnitCases();
  auto const& memory = rec->GetSampleMemory();
  ASSERT_EQ(memory.size(), cases.size());
  for (size_t i = 0; i < cases.size(); ++i) {
    ASSERT_EQ(memory[i].size(), 4u);
    // Each stored value is 10, scaled by the resolution and then by the unit: 0.002 mV gives 10 *
    // 0.002 * 1000 = 20 microvolts. The tolerance is relative because the conversion to floating
    // point rounds.
    EXPECT_NEAR(memory[i][3], cases[i].value, 1e-6 * cases[i].value) << cases[i].entry;
    EXPECT_EQ(rec->GetSensInfo()[i].m_pSensor->GetMU(), cases[i].unit) << cases[i].entry;
  }
}

// BVATime takes a sample position and a rate: 3723004 at 1000 a second is 3723.004 seconds, or 1 h
// 2 min 3.004 s. A format number outside the known ones, such as 9, gives the same text as 1.
TEST(BvaTime, TextForms) {
  BVATime t(3723004, 1000);
  EXPECT_EQ(t.GetString(0), "01:02:03");
  EXPECT_EQ(t.GetString(1), "01:02:03.004");
  EXPECT_EQ(t.GetString(2), "NO DATE");
  EXPECT_EQ(t.GetString(3), "NO DATE, 01:02:03");
  EXPECT_EQ(t.GetString(4), "NO DATE, 01:02:03.004");
  EXPECT_EQ(t.GetString(9), "01:02:03.004");
  // Hours wrap at a day, so 25 hours read as 1.
  EXPECT_EQ(BVATime(25 * 3600, 1).GetString(0), "01:00:00");
  // The caller owns the clone. The cast shows that copying through XTime keeps the derived type.
  std::unique_ptr<XTime> copy(t.Clone());
  EXPECT_NE(dynamic_cast<BVATime*>(copy.get()), nullptr);
}

TEST(BvaEvents, AddEventRefusesReversedIntervalsAndNullTypes) {
  BoxRecorder boxes;
  int r = 1;
  auto rec = OpenBva(WriteRecording(HeaderSpec{}, Int16Bytes({1, 2, 3, 4})), r);
  ASSERT_EQ(r, 0);
  XEventType* type = rec->FindOrCreateEventType("S", Event::Class::Spot, Event::BuildMode::Editable, "");
  // Equal start and stop times are accepted; only a start after the stop is refused.
  EXPECT_NE(rec->AddEvent(type, BVATime(1, 1000), BVATime(1, 1000), nullptr), nullptr);
  try {
    rec->AddEvent(type, BVATime(2, 1000), BVATime(1, 1000), nullptr);
    ADD_FAILURE();
  } catch (std::exception const& e) {
    EXPECT_STREQ(e.what(), "start time greater than stop time");
  }
  try {
    // The times are valid here, so the null type is the only reason to throw.
    rec->AddEvent(nullptr, BVATime(1, 1000), BVATime(1, 1000), nullptr);
    ADD_FAILURE();
  } catch (std::exception const& e) {
    EXPECT_STREQ(e.what(), "BVAEventType NULL");
  }
}

}  // namespace

namespace {

// If parsing stopped at the dot, 3906.25 would become 3906, whose rate of 256.02 still rounds to
// 256. The resolution is what tells: 0.25 would be cut to 0 and replaced by 1, giving a sample of
// 4 where 4 * 0.25 = 1 is expected.
TEST(BvaHeader, NumbersKeepTheirDotUnderACommaLocale) {
  qextest::CommaLocale comma;
  if (!comma.Available()) GTEST_SKIP() << "no decimal-comma locale";
  BoxRecorder boxes;
  HeaderSpec s;
  s.interval = "3906.25";
  s.channels = {"A,,0.25"};
  int r = 1;
  auto rec = OpenBva(WriteRecording(s, Int16Bytes({4})), r);
  ASSERT_EQ(r, 0);
  EXPECT_EQ(rec->GetSR(), 256u);
  EXPECT_EQ(rec->GetSampleMemory()[0][0], 1.0f);
}

}  // namespace

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>

#include "edf_fixture.h"
#include "formats/common/edfheader.h"
#include "formats/edf/edffileinfo.h"
#include "platform/os/numconv.h"
#include "support/param_names.h"

namespace {

using edftest::FileSpec;
using edftest::SignalSpec;

TEST(EdfReader, HeaderFieldsSensorsAndScaling) {
  FileSpec spec;
  spec.reserved = "edf+d";
  spec.signals = {SignalSpec{"Fp1-RF"}, SignalSpec{"EEG Fz"}, SignalSpec{"-RF"}};
  spec.signals[2].physMin = "0", spec.signals[2].physMax = "100";
  spec.signals[2].digMin = "0", spec.signals[2].digMax = "100";
  EDFFileInfoType edf;
  ASSERT_EQ(edftest::Open(edf, edftest::WriteTemp("a.edf", edftest::MakeFile(spec))), 0);
  EXPECT_EQ(edf.GetFormatType(), EDFFileInfoType::etEDFPlusD);
  EXPECT_STREQ(edf.GetPatientName(), "Ann Lee");
  EXPECT_EQ(edf.GetSR(), 256u);
  EXPECT_EQ(edf.GetTIT()->m_nRecLenSmpl, 512u);
  auto sensors = edftest::Physical(edf);
  ASSERT_EQ(sensors.size(), 3u);
  EXPECT_EQ(sensors[0]->GetName(), "Fp1");
  EXPECT_EQ(sensors[1]->GetName(), "Fz");
  EXPECT_EQ(sensors[2]->GetName(), "-RF");
  EXPECT_EQ(sensors[0]->GetMU(), "\xC2\xB5V");
  EXPECT_NEAR(sensors[0]->GetGain(), 0.1, 1e-12);
  // physical = (digital - digital min) x step + physical min: no half-step shift.
  EXPECT_NEAR(sensors[0]->GetOffset(), 0.0, 1e-9);
  // A range 0 .. 100 over 0 .. 100 is the identity (the midpoint rule gave +50).
  EXPECT_NEAR(sensors[2]->GetGain(), 1.0, 1e-12);
  EXPECT_NEAR(sensors[2]->GetOffset(), 0.0, 1e-12);

  ASSERT_EQ(edftest::Load(edf, 0, 512), 0);
  EXPECT_FLOAT_EQ(sensors[0]->Signal()[3], 0.3f);
  EXPECT_FLOAT_EQ(sensors[2]->Signal()[256 + 7], 2107.0f);
  XTime const* start = edf.GetTIT()->GetStartRecTime();
  ASSERT_NE(start, nullptr);
  // The four-digit year of the recording field's "Startdate 04-APR-2011".
  EXPECT_EQ(start->GetString(XTime::dtDateTime), "4/4/2011, 12:57:02");
}

// The patient field: EDF+ gives code, sex, birth date and name (blanks
// written '_'), "X" for what is not known; plain EDF only the fourth word.
TEST(EdfReader, PatientSubfields) {
  struct Case {
    char const* reserved;
    char const* field;
    char const* name;
    char const* first;
    char const* last;
    char const* birth;
    char const* gender;
    char const* pid;
  } const cases[] = {
      {"EDF+C", "MCH-0234567 F 02-MAY-1951 Haagse_Harry", "Haagse Harry", "Haagse", "Harry", "2/5/1951", "F",
       "MCH-0234567"},
      {"EDF+C", "abcxyz99 M 30-JUN-1969 Hans_Muller patient", "Hans Muller", "Hans", "Muller", "30/6/1969",
       "M", "abcxyz99"},
      {"EDF+C", "X X X X", "", "", "", "", "", ""},
      {"EDF+D", "X F X Muller,_Anna_Maria", "Muller, Anna Maria", "Anna Maria", "Muller", "", "F", ""},
      {"EDF+C", "01 x 1969 Lee", "Lee", "", "Lee", "1969", "", "01"},
      {"", "X M 01-JAN-1970 Ann_Lee", "Ann_Lee", "", "", "", "", ""},
      {"", "X X X X", "", "", "", "", "", ""},
  };
  for (Case const& c : cases) {
    FileSpec spec;
    spec.reserved = c.reserved;
    spec.patient = c.field;
    EDFFileInfoType edf;
    ASSERT_EQ(edftest::Open(edf, edftest::WriteTemp("p.edf", edftest::MakeFile(spec))), 0) << c.field;
    PatientRecord const& p = edf.GetPatient();
    EXPECT_STREQ(p.GetFullName(), c.name) << c.field;
    EXPECT_STREQ(p.GetFirstName(), c.first) << c.field;
    EXPECT_STREQ(p.GetLastName(), c.last) << c.field;
    EXPECT_STREQ(p.GetBirthDate(), c.birth) << c.field;
    EXPECT_STREQ(p.GetGender(), c.gender) << c.field;
    EXPECT_STREQ(p.GetPID(), c.pid) << c.field;
  }
}

TEST(EdfReader, SignalTypeWordOfTheLabelTypesTheSensor) {
  // Labels as sleep and clinical EDF+ files write them: the type, a blank, the
  // sensor's own name. A name of the electrode table wins over the word.
  const std::pair<char const*, int> cases[] = {
      {"EEG Fpz-Cz", 0x20001},     {"EEG Fz", 0x20001},        {"EOG horizontal", 0x40002},
      {"ECG I", 0x40004},          {"EMG submental", 0x40003}, {"Resp oro-nasal", 0x40008},
      {"Temp rectal", 0x40009},    {"SaO2", 0x40005},          {"squarewave", 0x2000000},
      {"Event marker", 0x2000000}, {"EEGx", 0x2000000},        {"Cz", 0x20001},
      {"EEG0", 0x20001},           {"EEG63", 0x20001},         {"ECG2", 0x40004}};
  FileSpec spec;
  spec.signals.clear();
  for (auto const& c : cases) spec.signals.push_back(SignalSpec{c.first});
  EDFFileInfoType edf;
  ASSERT_EQ(edftest::Open(edf, edftest::WriteTemp("types.edf", edftest::MakeFile(spec))), 0);
  auto sensors = edftest::Physical(edf);
  ASSERT_EQ(sensors.size(), std::size(cases));
  for (size_t i = 0; i < sensors.size(); ++i)
    EXPECT_EQ(sensors[i]->GetType(), cases[i].second) << cases[i].first;
}

TEST(EdfReader, PhysicalRangesReadAsTheirDecimalText) {
  // The forms files write ranges in, each read to the double its text names.
  char const* const texts[] = {"-3276.8",  "+3276.7",  "-0",       "0.000001", "1e3",
                               "99999999", "-1234.56", "3.141592", "12",       "-2E-3"};
  FileSpec spec;
  spec.signals.clear();
  for (char const* t : texts) {
    SignalSpec s{std::string("S") + std::to_string(spec.signals.size())};
    s.physMin = t;
    s.physMax = "1";
    spec.signals.push_back(s);
  }
  EDFFileInfoType edf;
  ASSERT_EQ(edftest::Open(edf, edftest::WriteTemp("ranges.edf", edftest::MakeFile(spec))), 0);
  auto sensors = edftest::Physical(edf);
  ASSERT_EQ(sensors.size(), std::size(texts));
  for (size_t i = 0; i < sensors.size(); ++i) {
    const double expected = platform::ToDouble(texts[i]);
    EXPECT_EQ(sensors[i]->GetMinDynamics(), expected) << texts[i];
    EXPECT_EQ(std::signbit(sensors[i]->GetMinDynamics()), std::signbit(expected)) << texts[i];
  }
}

// Header fields as devices leave them: zero bytes read as blanks, the
// blanks at the end of a label or a dimension dropped (across the field's
// eight-byte words), what comes before them kept byte for byte, bytes above
// 0x7F included; ranges and reserved fields are kept as stored.
TEST(EdfReader, HeaderFieldBytesAsStoredLessTheirFinalBlanks) {
  using namespace std::string_literals;
  const std::pair<std::string, std::string> labels[] = {
      {"Fp1", "Fp1"},
      {"A\0B"s, "A B"},
      {"C3 \0 \0\0"s, "C3"},
      {"ABCDEFGHIJKLMNOP", "ABCDEFGHIJKLMNOP"},
      {"ABCDEFGH", "ABCDEFGH"},
      {"ABCDEFGHI", "ABCDEFGHI"},
      {"ABCDEFG \0"s, "ABCDEFG"},
      {"  Cz", "  Cz"},
      {"\x80X\xA0", "\x80X\xA0"},
      {"\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0"s, ""},
  };
  FileSpec spec;
  spec.signals.clear();
  for (auto const& [label, kept] : labels) {
    SignalSpec s{label};
    s.dim = spec.signals.size() % 2 ? "mV\0\0"s : "\0uV"s;
    s.physMin = "-3276.8\0"s;
    spec.signals.push_back(s);
  }
  const std::string file = edftest::MakeFile(spec);
  qexdrv::edf::Header header;
  ASSERT_EQ(qexdrv::edf::ParseHeader(reinterpret_cast<unsigned char const*>(file.data()), file.size(),
                                     static_cast<long long>(file.size()), 2, header),
            0);
  ASSERT_EQ(header.infos.size(), std::size(labels));
  for (size_t i = 0; i < header.infos.size(); ++i) {
    EDFSensInfo const& info = header.infos[i];
    // The kept text, then zeros to the field's end.
    std::string label(std::begin(info.label), std::end(info.label));
    std::string expected = labels[i].second;
    expected.resize(sizeof info.label, '\0');
    EXPECT_EQ(label, expected) << i;
    EXPECT_EQ(std::string(info.physDim, sizeof info.physDim), i % 2 ? "mV\0\0\0\0\0\0\0"s : " uV\0\0\0\0\0\0"s);
    EXPECT_EQ(std::string(info.physMin), "-3276.8 ");
    EXPECT_EQ(std::string(info.reserved), std::string(32, ' '));
    EXPECT_EQ(header.numbers[i].physMin, -3276.8);
  }
}

TEST(EdfReader, TypeWordIsCutOnlyBeforeAName) {
  // "EEG" goes where a blank or a name follows it; a channel number after it
  // stays with it, as does a label of the word alone.
  const std::pair<char const*, char const*> cases[] = {
      {"EEG Fz", "Fz"},   {"EEGFz", "Fz"},      {"eeg  O1", "O1"}, {"EEG0", "EEG0"},
      {"EEG63", "EEG63"}, {"EEG 12", "EEG 12"}, {"EEG", "EEG"},    {"Fp1", "Fp1"}};
  FileSpec spec;
  spec.signals.clear();
  for (auto const& c : cases) spec.signals.push_back(SignalSpec{c.first});
  EDFFileInfoType edf;
  ASSERT_EQ(edftest::Open(edf, edftest::WriteTemp("names.edf", edftest::MakeFile(spec))), 0);
  auto sensors = edftest::Physical(edf);
  ASSERT_EQ(sensors.size(), std::size(cases));
  for (size_t i = 0; i < sensors.size(); ++i)
    EXPECT_EQ(sensors[i]->GetName(), cases[i].second) << cases[i].first;
}

TEST(EdfReader, WindowInsideARecordSkipsItsBeginning) {
  FileSpec spec;
  spec.records = 3;
  spec.signals[0].physMin = "-32768", spec.signals[0].physMax = "32767";
  EDFFileInfoType edf;
  ASSERT_EQ(edftest::Open(edf, edftest::WriteTemp("w.edf", edftest::MakeFile(spec))), 0);
  ASSERT_EQ(edftest::Load(edf, 300, 400), 0);
  std::valarray<float> const& x = edftest::Physical(edf)[0]->Signal();
  for (int p = 0; p < 400; ++p) {
    const long long sample = 300 + p;
    ASSERT_FLOAT_EQ(x[p], static_cast<float>(sample / 256 * 100 + sample % 256 % 100)) << p;
  }
  EXPECT_EQ(edf.GetTIT()->m_nLoadedSmpl, 400u);
}

TEST(EdfReader, SignalsOfSeveralRates) {
  // 256, 128 and 96 samples a record: repeated twice, interpolated (ratio 8/3).
  FileSpec spec;
  spec.signals = {SignalSpec{"A"}, SignalSpec{"B"}, SignalSpec{"C"}};
  spec.signals[1].samples = 128;
  spec.signals[2].samples = 96;
  for (SignalSpec& s : spec.signals) s.physMin = "-32768", s.physMax = "32767";
  spec.value = [](int s, long long r, long long i) { return s == 0 ? i : r * 1000 + i; };
  EDFFileInfoType edf;
  ASSERT_EQ(edftest::Open(edf, edftest::WriteTemp("m.edf", edftest::MakeFile(spec))), 0);
  EXPECT_EQ(edf.GetSR(), 256u);
  auto sensors = edftest::Physical(edf);
  EXPECT_EQ(sensors[1]->GetAcqSR(), 128u);
  // Starting at sample 3 keeps the slow signals in time with the fast one.
  ASSERT_EQ(edftest::Load(edf, 3, 509), 0);
  EXPECT_TRUE(edftest::InTime(sensors[1]->Signal(), spec, 1, 256, 3, 509, 0));
  EXPECT_TRUE(edftest::InTime(sensors[2]->Signal(), spec, 2, 256, 3, 509, 1e-3));
}

TEST(EdfReader, LongWindowOfManySignalsIsLoadedInTime) {
  // A long window of many signals: every record lands in its place, from
  // inside a record on, at every rate, beside an annotation signal.
  FileSpec spec;
  spec.reserved = "EDF+C";
  spec.records = 700;
  spec.signals.assign(8, SignalSpec{});
  for (size_t s = 0; s < spec.signals.size(); ++s) spec.signals[s].label = "S" + std::to_string(s);
  spec.signals[6].samples = 128;
  spec.signals[7].samples = 96;
  for (SignalSpec& s : spec.signals) s.physMin = "-32768", s.physMax = "32767";
  spec.signals.push_back(SignalSpec{"EDF Annotations", "", "-1", "1", "-32768", "32767", 30, ""});
  spec.text[{8, 0}] = std::string("+0\x14\x14\0", 5);
  spec.value = [](int s, long long r, long long i) { return (r * 7 + i * 3 + s * 11) % 2000 - 1000; };
  EDFFileInfoType edf;
  ASSERT_EQ(edftest::Open(edf, edftest::WriteTemp("long.edf", edftest::MakeFile(spec))), 0);
  auto sensors = edftest::Physical(edf);
  ASSERT_EQ(sensors.size(), 8u);
  const long long length = 700 * 256 - 5;
  ASSERT_EQ(edftest::Load(edf, 5, static_cast<unsigned>(length)), 0);
  EXPECT_EQ(edf.GetTIT()->m_nLoadedSmpl, static_cast<unsigned>(length));
  for (int s = 0; s < 8; ++s)
    EXPECT_TRUE(edftest::InTime(sensors[static_cast<size_t>(s)]->Signal(), spec, s, 256, 5, length, 1e-3));
}

TEST(EdfReader, RecordOfNonIntegerDurationKeepsEverySample) {
  // 63 samples in 0.7 s: 90 Hz, and all 63 samples of every record are read.
  FileSpec spec;
  spec.duration = "0.7";
  spec.records = 3;
  spec.signals[0].samples = 63;
  spec.signals[0].physMin = "-32768", spec.signals[0].physMax = "32767";
  spec.value = [](int, long long r, long long i) { return r * 63 + i; };
  EDFFileInfoType edf;
  ASSERT_EQ(edftest::Open(edf, edftest::WriteTemp("n.edf", edftest::MakeFile(spec))), 0);
  EXPECT_EQ(edf.GetSR(), 90u);
  EXPECT_EQ(edf.GetTIT()->m_nRecLenSmpl, 189u);
  ASSERT_EQ(edftest::Load(edf, 0, 189), 0);
  std::valarray<float> const& x = edftest::Physical(edf)[0]->Signal();
  for (int p = 0; p < 189; ++p) ASSERT_FLOAT_EQ(x[p], static_cast<float>(p));
}

TEST(EdfReader, RateBelowOneHertzHoldsEachSampleOverItsShare) {
  // One sample in 4 s runs at 1 Hz, each held 4 samples; two in 2.5 s (0.8
  // Hz) at 2 Hz, 5 samples a record, interpolated; a record no whole rate up
  // to 1000 Hz fills with whole samples is refused in words.
  struct Case {
    char const* duration;
    long long samples;
    unsigned int rate;         // 0: refused
    std::vector<float> first;  // the first record at that rate
  } const cases[] = {
      {"4", 1, 1, {0, 0, 0, 0, 100, 100, 100, 100}},
      {"2.5", 2, 2, {0, 0.4f, 0.8f, 1, 1, 100, 100.4f, 100.8f, 101, 101}},
      {"1.0001", 1, 0, {}},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.duration);
    FileSpec spec;
    spec.duration = c.duration;
    spec.records = 3;
    spec.signals[0].samples = c.samples;
    spec.signals[0].physMin = "-32768", spec.signals[0].physMax = "32767";
    spec.value = [](int, long long r, long long i) { return r * 100 + i; };
    EDFFileInfoType edf;
    const int r = edftest::Open(edf, edftest::WriteTemp("slow.edf", edftest::MakeFile(spec)));
    if (c.rate == 0) {
      EXPECT_EQ(r, qexdrv::edf::kErrSlowRate);
      EXPECT_NE(
          edf.DescribeOpenFailure(r).find("records 1 samples in a \"duration of a data record\" of 1.0001 "
                                          "seconds, a rate below 1 Hz"),
          std::string::npos)
          << edf.DescribeOpenFailure(r);
      continue;
    }
    ASSERT_EQ(r, 0);
    EXPECT_EQ(edf.GetSR(), c.rate);
    const auto length = static_cast<unsigned int>(c.first.size() / 2 * 3);
    EXPECT_EQ(edf.GetTIT()->m_nRecLenSmpl, length);
    ASSERT_EQ(edftest::Load(edf, 0, length), 0);
    std::valarray<float> const& x = edftest::Physical(edf)[0]->Signal();
    for (size_t p = 0; p < c.first.size(); ++p) EXPECT_NEAR(x[p], c.first[p], 1e-4) << p;
  }
}

struct YearCase {
  char const* date;
  char const* recording;
  char const* reserved;
  unsigned int year;
};

class EdfStartYear : public testing::TestWithParam<YearCase> {};

TEST_P(EdfStartYear, FollowsTheTwoDigitRuleAndTheEdfPlusStartdate) {
  FileSpec spec;
  spec.date = GetParam().date;
  spec.recording = GetParam().recording;
  spec.reserved = GetParam().reserved;
  EDFFileInfoType edf;
  ASSERT_EQ(edftest::Open(edf, edftest::WriteTemp("y.edf", edftest::MakeFile(spec))), 0);
  XTime const* start = edf.GetTIT()->GetStartRecTime();
  EXPECT_EQ(start->GetYear(), GetParam().year);
  EXPECT_EQ(start->GetMonth(), 2u);
  EXPECT_EQ(start->GetDay(), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, EdfStartYear,
    testing::Values(YearCase{"01.02.20", "X", "", 2020}, YearCase{"01.02.00", "X", "", 2000},
                    YearCase{"01.02.84", "X", "", 2084}, YearCase{"01.02.85", "X", "", 1985},
                    YearCase{"01.02.99", "X", "", 1999},
                    // EDF+: the recording field's four digits.
                    YearCase{"01.02.84", "Startdate 01-FEB-1984 X X X", "EDF+C", 1984},
                    YearCase{"01.02.yy", "Startdate 01-FEB-2091 X X X", "EDF+C", 2091},
                    YearCase{"01.02.20", "Startdate X X X X", "EDF+C", 2020},
                    // Not trusted when it contradicts the date field, nor in plain EDF.
                    YearCase{"01.02.20", "Startdate 01-FEB-1999 X X X", "EDF+C", 2020},
                    YearCase{"01.02.84", "Startdate 01-FEB-1984 X X X", "", 2084}),
    [](testing::TestParamInfo<YearCase> const& info) {
      return qextest::CaseName(
          info.index, std::string(info.param.date) + " " + info.param.reserved + " " + info.param.recording);
    });

struct BadHeader {
  char const* name;
  std::function<void(FileSpec&)> change;
  int code;  // of FileOpen
};

class EdfBadHeader : public testing::TestWithParam<BadHeader> {};

TEST_P(EdfBadHeader, GivesACodeNotACrash) {
  FileSpec spec;
  GetParam().change(spec);
  EDFFileInfoType edf;
  EXPECT_EQ(edftest::Open(edf, edftest::WriteTemp("bad.edf", edftest::MakeFile(spec))), GetParam().code);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, EdfBadHeader,
    testing::Values(BadHeader{"ZeroDuration", [](FileSpec& s) { s.duration = "0"; }, -40},
                    BadHeader{"NegativeDuration", [](FileSpec& s) { s.duration = "-1"; }, -40},

                    BadHeader{"GarbageDuration", [](FileSpec& s) { s.duration = "x1"; }, -40},
                    BadHeader{"GarbageSignalCount", [](FileSpec& s) { s.signalsText = "1x"; }, -40},
                    BadHeader{"NegativeSignalCount", [](FileSpec& s) { s.signalsText = "-3"; }, -40},
                    BadHeader{"ZeroSignals", [](FileSpec& s) { s.signals.clear(); }, -200},
                    BadHeader{"ZeroSamples", [](FileSpec& s) { s.signals[0].samples = 0; }, -40},
                    BadHeader{"GarbageSamples", [](FileSpec& s) { s.signals[0].samplesText = "2e9x"; }, -40},
                    BadHeader{"HugeSamples", [](FileSpec& s) { s.signals[0].samplesText = "99999999"; }, -40},
                    BadHeader{"EmptyDigitalRange", [](FileSpec& s) { s.signals[0].digMax = "-32768"; }, -40},
                    BadHeader{"HeaderSizeTooSmall", [](FileSpec& s) { s.headerBytes = "256"; }, -40},
                    BadHeader{"HeaderCut", [](FileSpec& s) { s.records = 0, s.cut = 10; }, -30},
                    BadHeader{"OnlyTheFixedPart", [](FileSpec& s) { s.records = 0, s.cut = 256; }, -30},
                    BadHeader{"SignalCountBeyondFile",
                              [](FileSpec& s) { s.signalsText = "9999", s.headerBytes = "2560000"; }, -30},
                    // A start that is no calendar date or time of day is never shown as an invented one.
                    BadHeader{"GarbledDate", [](FileSpec& s) { s.date = "ab.cd.ef"; }, -80},
                    BadHeader{"DayAndMonthZero", [](FileSpec& s) { s.date = "00.00.11"; }, -80},
                    BadHeader{"MonthThirteen", [](FileSpec& s) { s.date = "01.13.11"; }, -80},
                    BadHeader{"ThirtyFirstOfFebruary", [](FileSpec& s) { s.date = "31.02.11"; }, -80},
                    BadHeader{"LeapDayOfAYearWithout", [](FileSpec& s) { s.date = "29.02.11"; }, -80},
                    BadHeader{"BlankDate", [](FileSpec& s) { s.date = ""; }, -80},
                    BadHeader{"HourTwentyFive", [](FileSpec& s) { s.time = "25.00.00"; }, -90},
                    BadHeader{"GarbledTime", [](FileSpec& s) { s.time = "12.xx.02"; }, -90}),
    [](testing::TestParamInfo<BadHeader> const& info) { return info.param.name; });

TEST(EdfReader, UnreadableStartIsRefusedInWordsAndRealDatesOpen) {
  struct Case {
    char const* date;
    char const* time;
    char const* words;  // empty: opens
  } const cases[] = {
      {"ab.cd.ef", "12.57.02", "Its start date \"ab.cd.ef\" is not a date of the form dd.mm.yy"},
      {"00.00.11", "12.57.02", "Its start date \"00.00.11\" is not a date"},
      {"04.04.11", "24.00.00", "Its start time \"24.00.00\" is not a time of the form hh.mm.ss"},
      {"29.02.12", "23.59.59", ""},  // a leap day
      {"31.12.99", "00.00.00", ""},
  };
  for (Case const& c : cases) {
    FileSpec spec;
    spec.recording = "X";
    spec.date = c.date;
    spec.time = c.time;
    EDFFileInfoType edf;
    const int r = edftest::Open(edf, edftest::WriteTemp("start.edf", edftest::MakeFile(spec)));
    if (*c.words == 0) {
      EXPECT_EQ(r, 0) << c.date;
      continue;
    }
    EXPECT_NE(r, 0) << c.date;
    EXPECT_NE(edf.DescribeOpenFailure(r).find(c.words), std::string::npos) << edf.DescribeOpenFailure(r);
  }
}

TEST(EdfReader, DataShorterThanTheHeaderSaysReadsTheWholeRecords) {
  FileSpec spec;
  spec.records = 3;
  spec.cut = 100;  // the third record is incomplete
  spec.signals[0].physMin = "-32768", spec.signals[0].physMax = "32767";
  EDFFileInfoType edf;
  ASSERT_EQ(edftest::Open(edf, edftest::WriteTemp("cut.edf", edftest::MakeFile(spec))), 0);
  EXPECT_EQ(edf.GetHeader().declaredRecords, 3);
  EXPECT_EQ(edf.GetHeader().records, 2);
  EXPECT_EQ(edf.GetTIT()->m_nRecLenSmpl, 512u);
  ASSERT_EQ(edftest::Load(edf, 0, 512), 0);
  EXPECT_FLOAT_EQ(edftest::Physical(edf)[0]->Signal()[511], 100.0f + 255 % 100);
}

// Bytes after the records the header declares (a writer that stopped
// counting, a copy padded at its end) are tolerated but are no data: the
// recording keeps its declared length and a page reaching past it ends there,
// never showing the bytes that follow.
TEST(EdfReader, DataLongerThanTheHeaderSaysShowsOnlyTheDeclaredRecords) {
  FileSpec spec;
  spec.records = 3;
  spec.recordsText = "2";
  spec.signals[0].physMin = "-32768", spec.signals[0].physMax = "32767";
  EDFFileInfoType edf;
  ASSERT_EQ(edftest::Open(edf, edftest::WriteTemp("long.edf", edftest::MakeFile(spec))), 0);
  EXPECT_EQ(edf.GetHeader().records, 2);
  EXPECT_EQ(edf.GetTIT()->m_nRecLenSmpl, 512u);
  ASSERT_EQ(edftest::Load(edf, 256, 512), 0);
  std::valarray<float> const& x = edftest::Physical(edf)[0]->Signal();
  ASSERT_EQ(x.size(), 256u);
  for (int p = 0; p < 256; ++p) ASSERT_FLOAT_EQ(x[p], 100.0f + p % 100) << p;
}

// A page of the same size as the one before reuses its memory: whatever the
// chain left in it is overwritten by the file's samples.
TEST(EdfReader, PageOfTheSameSizeKeepsNothingOfTheOneBefore) {
  FileSpec spec;
  spec.records = 3;
  spec.signals[0].physMin = "-32768", spec.signals[0].physMax = "32767";
  EDFFileInfoType edf;
  ASSERT_EQ(edftest::Open(edf, edftest::WriteTemp("same.edf", edftest::MakeFile(spec))), 0);
  for (int first : {0, 300, 512}) {
    ASSERT_EQ(edftest::Load(edf, first, 200), 0);
    std::valarray<float>& x = const_cast<SensorType*>(edftest::Physical(edf)[0])->Signal();
    for (int p = 0; p < 200; ++p) {
      const long long sample = first + p;
      ASSERT_FLOAT_EQ(x[p], static_cast<float>(sample / 256 * 100 + sample % 256 % 100)) << first << " " << p;
    }
    x = 7.0f;  // as a processor of the chain changes the page in place
  }
}

// A long recording of 8 signals whose records 100 .. 599 are a hole of the
// file (never written, as a sparse copy leaves a run of zeros): 4 KB records,
// so that the hole covers whole blocks of the file system.
FileSpec SparseSpec() {
  FileSpec spec;
  spec.records = 700;
  spec.signals.assign(8, SignalSpec{});
  for (SignalSpec& s : spec.signals) s.physMin = "-32768", s.physMax = "32767";
  spec.value = [](int s, long long r, long long i) {
    return r >= 100 && r < 600 ? 0 : (r * 7 + i * 3 + s * 11) % 2000 - 1000;
  };
  return spec;
}

std::string WriteSparse(FileSpec const& spec) {
  const std::string bytes = edftest::MakeFile(spec);
  const size_t record = 8 * 256 * 2, header = 256 * 9;
  const std::string path = edftest::WriteTemp("sparse.edf", bytes.substr(0, header + 100 * record));
  const int fd = open(path.c_str(), O_WRONLY);
  if (fd < 0) return {};
  const size_t tail = header + 600 * record;
  const bool ok = pwrite(fd, bytes.data() + tail, bytes.size() - tail, static_cast<off_t>(tail)) ==
                  static_cast<ssize_t>(bytes.size() - tail);
  return close(fd) == 0 && ok ? path : std::string();
}

TEST(EdfReader, HolesOfASparseFileReadAsZeros) {
  const FileSpec spec = SparseSpec();
  const std::string path = WriteSparse(spec);
  ASSERT_FALSE(path.empty());
  EDFFileInfoType edf;
  ASSERT_EQ(edftest::Open(edf, path), 0);
  auto sensors = edftest::Physical(edf);
  ASSERT_EQ(sensors.size(), 8u);
  // A whole window and short ones, each across an edge of the hole or inside
  // it.
  for (auto [first, length] : {std::pair<long long, long long>{5, 700 * 256 - 5},
                               {90 * 256 + 3, 20 * 256},
                               {595 * 256 + 7, 10 * 256},
                               {300 * 256, 256}}) {
    ASSERT_EQ(edftest::Load(edf, static_cast<int>(first), static_cast<unsigned>(length)), 0) << first;
    for (int s = 0; s < 8; ++s)
      EXPECT_TRUE(edftest::InTime(sensors[static_cast<size_t>(s)]->Signal(), spec, s, 256, first, length, 0))
          << first << " " << s;
  }
}

TEST(EdfReader, FileCutAfterTheOpenFailsTheLoadAndGivesNoZeros) {
  // Records past the new end are neither data nor a hole: the load fails, in
  // a long window and in a short one.
  const FileSpec spec = SparseSpec();
  const std::string path = WriteSparse(spec);
  ASSERT_FALSE(path.empty());
  EDFFileInfoType edf;
  ASSERT_EQ(edftest::Open(edf, path), 0);
  ASSERT_EQ(truncate(path.c_str(), 256 * 9 + 50 * 8 * 256 * 2), 0);
  EXPECT_EQ(edftest::Load(edf, 0, 700 * 256), -60);
  EXPECT_EQ(edftest::Load(edf, 650 * 256, 256), -60);
}

TEST(EdfReader, MissingFileIsMinus10) {
  EDFFileInfoType edf;
  EXPECT_EQ(edftest::Open(edf, qextest::MakeTempDir("edf") + "/none.edf"), -10);
}

}  // namespace

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <memory>

#include "edf_fixture.h"
#include "formats/common/edffields.h"
#include "formats/edf/edffileinfo.h"
#include "platform/os/folders.h"
#include "support/synthetic_recording.h"

namespace {

using qextest::SyntheticRecording;
using qextest::SyntheticSpec;

std::string Field(std::string text, size_t width) {
  text.resize(width, ' ');
  return text;
}

using edftest::Convert;
using edftest::Pages;

TEST(EdfWriter, ReadsBackTheSamePagesRemaindersAndEvents) {
  SyntheticSpec spec;
  spec.rate = 256;
  spec.seconds = 3;
  spec.sensors = qextest::EEGSensors(3);
  spec.value = [](int s, long long k) { return static_cast<float>(std::sin(k * 0.05 + s) * 900.0); };
  spec.events = {{"Eyes", Event::Class::State, 384, 256}, {"T", Event::Class::Spot, 16, 0}};
  for (int i = 0; i < 40; ++i)
    spec.events.push_back({"Stimulus number " + std::to_string(i), Event::Class::Spot, 300, 0});
  SyntheticRecording source(spec);
  ASSERT_EQ(source.Open(), 0);
  const std::string path = qextest::MakeTempDir("edfw") + "/out.edf";
  EDFFileInfoType target(EDFFileInfoType::etEDFPlusC);
  // Pages of 100 samples, the last of them 68: no record is lost to a page edge.
  edftest::Conversion c = Convert(source, target, path, Pages(768, 100));
  ASSERT_EQ(c.header, 0);
  EXPECT_EQ(c.append, 0);
  EXPECT_EQ(c.close, 0);
  EXPECT_TRUE(target.GetDroppedAnnotations().empty());

  const std::string bytes = qextest::ReadFile(path);
  EXPECT_EQ(bytes.substr(192, 5), "EDF+C");
  EXPECT_EQ(bytes.substr(236, 8), "3       ");
  EXPECT_EQ(bytes.substr(184, 8), "1280    ");

  EDFFileInfoType back;
  ASSERT_EQ(edftest::Open(back, path), 0);
  EXPECT_EQ(back.GetSR(), 256u);
  EXPECT_EQ(back.GetTIT()->m_nRecLenSmpl, 768u);
  ASSERT_EQ(edftest::Load(back, 0, 768), 0);
  auto sensors = edftest::Physical(back);
  ASSERT_EQ(sensors.size(), 3u);
  for (int s = 0; s < 3; ++s) {
    EXPECT_EQ(sensors[s]->GetName(), "E" + std::to_string(s + 1));
    const double step = sensors[s]->GetGain();
    for (int k = 0; k < 768; ++k)
      ASSERT_NEAR(sensors[s]->Signal()[k], source.Value(s, k), step * 0.51) << s << " " << k;
  }
  EventsManager* events = back.GetEvMgr();
  EXPECT_EQ(events->GetNumEvents(), spec.events.size());
  XTime const* origin = back.GetTIT()->GetStartRecTime();
  XEventType* eyes = events->GetEventType("Eyes", Event::Class::State, 0);
  XEventType* t = events->GetEventType("T", Event::Class::Spot, 0);
  ASSERT_TRUE(eyes && t);
  std::list<XSingleEvent*> list;
  events->GetEventsOfType(list, eyes, true);
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list.front()->GetBeginTime()->GetSamplesFrom(origin, 256), 384);
  EXPECT_EQ(list.front()->GetEndTime()->GetSamplesFrom(origin, 256), 640);
  list.clear();
  events->GetEventsOfType(list, t, true);
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list.front()->GetBeginTime()->GetSamplesFrom(origin, 256), 16);  // 0.0625 s, not 0.062
}

TEST(EdfWriter, TailShorterThanARecordIsWrittenAtClose) {
  SyntheticSpec spec;
  spec.rate = 256;
  spec.seconds = 3;
  spec.sensors = qextest::EEGSensors(3);
  SyntheticRecording source(spec);
  ASSERT_EQ(source.Open(), 0);
  const std::string path = qextest::MakeTempDir("edfw") + "/tail.edf";
  EDFFileInfoType target(EDFFileInfoType::etEDF);
  // 2.5 records: two whole, the half padded to a third.
  edftest::Conversion c = Convert(source, target, path, {{0, 640}});
  ASSERT_EQ(c.header, 0);
  EXPECT_EQ(c.close, 0);
  const std::string bytes = qextest::ReadFile(path);
  EXPECT_EQ(bytes.substr(184, 8), "1024    ");
  EXPECT_EQ(bytes.size(), 1024u + 3 * 3 * 256 * 2);
  EDFFileInfoType back;
  ASSERT_EQ(edftest::Open(back, path), 0);
  EXPECT_EQ(back.GetFormatType(), EDFFileInfoType::etEDF);
  ASSERT_EQ(edftest::Load(back, 0, 768), 0);
  std::valarray<float> const& x = edftest::Physical(back)[2]->Signal();
  EXPECT_NEAR(x[639], source.Value(2, 639), 1.0);
  EXPECT_NEAR(x[640], 0.0, 1.0);
}

TEST(EdfWriter, HeaderTextsNumbersAndSaturation) {
  SyntheticSpec spec;
  spec.rate = 100;
  spec.seconds = 1;
  spec.sensors = qextest::EEGSensors(2);
  spec.value = [](int s, long long k) {
    if (s == 0 && k == 10) return std::numeric_limits<float>::infinity();
    return k < 50 ? (s == 0 ? 40000.0f : 123456.789f) : (s == 0 ? -40000.0f : -5.0f);
  };
  SyntheticRecording source(spec);
  ASSERT_EQ(source.Open(), 0);
  source.Sensor(1)->SetMaxDynamics(123456.789);
  source.Sensor(1)->SetMinDynamics(-3.0);
  source.Sensor(0)->SetMU("\xC2\xB5V");
  source.SetPatientName("Ann Lee");
  source.SetPatientBirthDate("7/5/1971");
  const std::string path = qextest::MakeTempDir("edfw") + "/h.edf";
  EDFFileInfoType target(EDFFileInfoType::etEDF);
  target.SetPatientName("Ann Lee");
  target.SetPatientBirthDate("7/5/1971");
  ASSERT_EQ(Convert(source, target, path, {{0, 100}}).close, 0);
  const std::string bytes = qextest::ReadFile(path);
  EXPECT_EQ(bytes.substr(8, 80), Field("01 X 07-MAY-1971 Ann_Lee", 80));
  // Units: as the sensor has them (µV in ASCII); a voltage sensor without
  // any is in microvolts.
  EXPECT_EQ(bytes.substr(256 + 2 * 16 + 2 * 80, 16), "uV      uV      ");
  // Physical minima then maxima: the most precise texts of 8 characters.
  const size_t physMin = 256 + 2 * (16 + 80 + 8);
  EXPECT_EQ(bytes.substr(physMin + 8, 8), "-123457 ");
  // Symmetric about zero (zero is digital 0), rounded outward.
  EXPECT_EQ(bytes.substr(physMin + 24, 8), "123457  ");
  EDFFileInfoType back;
  ASSERT_EQ(edftest::Open(back, path), 0);
  ASSERT_EQ(edftest::Load(back, 0, 100), 0);
  auto sensors = edftest::Physical(back);
  // The range comes from the data: nothing is cut to the sensor's dynamic
  // range, and what no range holds (infinity) stores its end, never wrapped.
  EXPECT_EQ(bytes.substr(physMin, 8), "-40000  ");
  EXPECT_NEAR(sensors[0]->Signal()[0], 40000.0, 1e-3);
  EXPECT_NEAR(sensors[0]->Signal()[10], 40000.0, 1e-3);
  EXPECT_NEAR(sensors[0]->Signal()[99], -40000.0, 1e-3);
  const double step = sensors[1]->GetGain();
  EXPECT_NEAR(sensors[1]->Signal()[0], 123456.789, step);
  EXPECT_NEAR(sensors[1]->Signal()[99], -5.0, step);
}

// The patient field as EDF+ has it: code, sex, birth date and name; what the
// subject record holds goes into its subfield, and the reader takes it back.
TEST(EdfWriter, PatientFieldCarriesTheSubject) {
  struct Case {
    char const* pid;
    char const* gender;
    char const* birth;
    char const* field;
    char const* genderBack;
    char const* birthBack;
  } const cases[] = {
      {"", "M", "7/5/1971", "01 M 07-MAY-1971 Ann_Lee", "M", "7/5/1971"},
      {"MCH 0234567", "female", "7/05/1971", "MCH_0234567 F 07-MAY-1971 Ann_Lee", "F", "7/5/1971"},
      {"", "", "", "01 X 01-JAN-1900 Ann_Lee", "", "1/1/1900"},
      {"", "unknown", "1971", "01 X X Ann_Lee", "", ""},
  };
  SyntheticSpec spec;
  spec.rate = 100;
  spec.seconds = 1;
  SyntheticRecording source(spec);
  ASSERT_EQ(source.Open(), 0);
  for (Case const& c : cases) {
    const std::string path = qextest::MakeTempDir("edfp") + "/p.edf";
    EDFFileInfoType target(EDFFileInfoType::etEDFPlusC);
    target.SetPatientName("Ann Lee");
    target.GetPatient().SetPID(c.pid);
    target.SetPatientGender(c.gender);
    target.SetPatientBirthDate(c.birth);
    ASSERT_EQ(Convert(source, target, path, {{0, 100}}).close, 0) << c.field;
    EXPECT_EQ(qextest::ReadFile(path).substr(8, 80), Field(c.field, 80));
    EDFFileInfoType back;
    ASSERT_EQ(edftest::Open(back, path), 0);
    EXPECT_STREQ(back.GetPatientName(), "Ann Lee") << c.field;
    EXPECT_STREQ(back.GetPatientGender(), c.genderBack) << c.field;
    EXPECT_STREQ(back.GetPatientBirthDate(), c.birthBack) << c.field;
  }
}

// An EDF recording opened by the reader, converted by the writer.
struct EdfSource {
  EDFFileInfoType recording;
  explicit EdfSource(edftest::FileSpec const& spec, char const* name = "source.edf") {
    EXPECT_EQ(edftest::Open(recording, edftest::WriteTemp(name, edftest::MakeFile(spec))), 0);
  }
};

struct HeaderCase {
  char const* name;
  char const* date;  // of the source
  char const* recording;
  char const* localPatient;  // set on the writer ("" none)
  char const* localRecording;
  char const* patientField;  // expected
  char const* dateField;
  char const* recordingField;
  unsigned int yearBack;
};

class EdfWriterHeader : public testing::TestWithParam<HeaderCase> {};

TEST_P(EdfWriterHeader, DatesAndIdentificationFields) {
  HeaderCase const& c = GetParam();
  edftest::FileSpec spec;
  spec.date = c.date;
  spec.recording = c.recording;
  spec.reserved = "EDF+C";
  spec.time = "23.59.58";
  EdfSource source(spec);
  const std::string path = qextest::MakeTempDir("edfw") + "/hdr.edf";
  EDFFileInfoType target(EDFFileInfoType::etEDFPlusC);
  if (*c.localPatient) target.SetLocalPatientID(c.localPatient);
  if (*c.localRecording) target.SetLocalRecordingID(c.localRecording);
  ASSERT_EQ(Convert(source.recording, target, path, {{0, 512}}).close, 0);
  const std::string bytes = qextest::ReadFile(path);
  EXPECT_EQ(bytes.substr(0, 8), Field("0", 8));
  EXPECT_EQ(bytes.substr(8, 80), Field(c.patientField, 80));
  EXPECT_EQ(bytes.substr(88, 80), Field(c.recordingField, 80));
  EXPECT_EQ(bytes.substr(168, 8), c.dateField);
  EXPECT_EQ(bytes.substr(176, 8), "23.59.58");
  EXPECT_EQ(bytes.substr(184, 8), Field("768", 8));
  EXPECT_EQ(bytes.substr(192, 44), Field("EDF+C", 44));
  EXPECT_EQ(bytes.substr(236, 24), Field("2", 8) + Field("1", 8) + Field("2", 4) + "Fp1 ");
  EDFFileInfoType back;
  ASSERT_EQ(edftest::Open(back, path), 0);
  EXPECT_EQ(back.GetTIT()->GetStartRecTime()->GetYear(), c.yearBack);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, EdfWriterHeader,
    testing::Values(
        // The reader's patient name (the fourth word) comes back; no birth date.
        HeaderCase{"Year2011", "04.04.11", "Startdate 04-APR-2011 X X X", "", "",
                   "01 X 01-JAN-1900 FIRSTNAME_LASTNAME", "04.04.11",
                   "Startdate 04-APR-2011 HOSPITAL TECHNICIAN EQUIPMENT", 2011},
        HeaderCase{"Year1999", "31.12.99", "X", "", "", "01 X 01-JAN-1900 FIRSTNAME_LASTNAME", "31.12.99",
                   "Startdate 31-DEC-1999 HOSPITAL TECHNICIAN EQUIPMENT", 1999},
        HeaderCase{"LocalIdentification", "01.02.20", "X", "MCH-0234567 F 02-MAY-1951 Haagse_Harry",
                   "Startdate 01-FEB-2020 EMG561 BK/JOP Sony.", "MCH-0234567 F 02-MAY-1951 Haagse_Harry",
                   "01.02.20", "Startdate 01-FEB-2020 EMG561 BK/JOP Sony.", 2020}),
    [](testing::TestParamInfo<HeaderCase> const& info) { return info.param.name; });

TEST(EdfWriter, KeepsASourceGridExactlyAndZeroWhole) {
  // A source of 0.5 µV a step (digital -32768 .. 32767 over -16384 .. 16383.5)
  // and one of free float values.
  edftest::FileSpec spec;
  spec.signals = {edftest::SignalSpec{"Fp1", "uV", "-16384", "16383.5", "-32768", "32767", 256, ""},
                  edftest::SignalSpec{"Fp2", "uV", "-16384", "16383.5", "-32768", "32767", 256, ""}};
  spec.value = [](int s, long long r, long long i) {
    const long long k = r * 256 + i;
    return s == 0 ? (k % 7 - 3) * 1001 : (k == 5 ? 0 : k * 37 - 9000);
  };
  EdfSource source(spec);
  ASSERT_EQ(edftest::Load(source.recording, 0, 512), 0);
  auto in = edftest::Physical(source.recording);
  const std::vector<float> grid(&in[0]->Signal()[0], &in[0]->Signal()[0] + 512);
  const std::string path = qextest::MakeTempDir("edfw") + "/grid.edf";
  EDFFileInfoType target(EDFFileInfoType::etEDF);
  ASSERT_EQ(Convert(source.recording, target, path, {{0, 512}}).close, 0);
  const std::string bytes = qextest::ReadFile(path);
  const size_t physMin = 256 + 2 * (16 + 80 + 8);
  // The grid kept: the same texts and digital range as the source.
  EXPECT_EQ(bytes.substr(physMin, 8), "-16384  ");
  EXPECT_EQ(bytes.substr(physMin + 16, 8), "16383.5 ");
  EXPECT_EQ(bytes.substr(physMin + 32, 16), "-32768  -32768  ");
  EDFFileInfoType back;
  ASSERT_EQ(edftest::Open(back, path), 0);
  ASSERT_EQ(edftest::Load(back, 0, 512), 0);
  auto out = edftest::Physical(back);
  for (int k = 0; k < 512; ++k) ASSERT_EQ(out[0]->Signal()[k], grid[k]) << k;
  // Zero is digital 0 in both signals (sample 5 of Fp2 is 0).
  const size_t data = 256 * 3;
  EXPECT_EQ(bytes.substr(data + 2 * 256 + 2 * 5, 2), std::string(2, '\0'));
  EXPECT_EQ(out[1]->Signal()[5], 0.0f);
}

// A DC channel of 12 V over 16 bits (366 µV a step) beside an EEG channel:
// in µV its limits need nine characters, so it is written in mV, where its
// source's grid fits the field and every sample comes back exactly.
TEST(EdfWriter, KeepsADcChannelTooLargeForMicrovoltsExactly) {
  edftest::FileSpec spec;
  spec.reserved = "EDF+C";
  spec.signals = {edftest::SignalSpec{"Fp1", "uV", "-3276.8", "3276.7", "-32768", "32767", 256, ""},
                  edftest::SignalSpec{"DC01", "mV", "-12002.9", "12002.56", "-32768", "32767", 256, ""},
                  edftest::SignalSpec{"EDF Annotations", "", "-1", "1", "-32768", "32767", 30, ""}};
  spec.value = [](int s, long long r, long long i) -> long long {
    const long long k = r * 256 + i;
    if (s == 1) return k % 3 == 0 ? -32768 : k % 3 == 1 ? 32767 : (k * 977) % 65536 - 32768;
    return (k * 37) % 4000 - 2000;
  };
  EdfSource source(spec);
  ASSERT_EQ(edftest::Load(source.recording, 0, 512), 0);
  auto in = edftest::Physical(source.recording);
  ASSERT_EQ(in[1]->GetMU(), "\xC2\xB5V");
  const std::vector<float> dc(&in[1]->Signal()[0], &in[1]->Signal()[0] + 512);
  const double step = in[1]->GetGain();
  for (auto type : {EDFFileInfoType::etEDF, EDFFileInfoType::etEDFPlusC}) {
    const std::string path = qextest::MakeTempDir("edfw") + "/dc.edf";
    EDFFileInfoType target(type);
    ASSERT_EQ(Convert(source.recording, target, path, {{0, 512}}).close, 0);
    const std::string bytes = qextest::ReadFile(path);
    const int ns = type == EDFFileInfoType::etEDF ? 2 : 3;
    const size_t dims = 256 + ns * (16 + 80);
    EXPECT_EQ(bytes.substr(dims, 16), "uV      mV      ");
    EXPECT_EQ(bytes.substr(dims + ns * 8 + 8, 8), "-12002.9");
    EXPECT_EQ(bytes.substr(dims + ns * 16 + 8, 8), "12002.56");
    EDFFileInfoType back;
    ASSERT_EQ(edftest::Open(back, path), 0);
    ASSERT_EQ(edftest::Load(back, 0, 512), 0);
    auto out = edftest::Physical(back);
    EXPECT_EQ(out[1]->GetMU(), "\xC2\xB5V");
    double worst = 0;
    for (int k = 0; k < 512; ++k) worst = std::max(worst, std::fabs(double(out[1]->Signal()[k]) - dc[k]));
    // Exact but for the float the samples are kept in.
    EXPECT_LE(worst, step * 1e-3) << type;
  }
}

// The record a writer chooses for a length that is no whole number of
// seconds: one that divides it, whose duration gives the rate exactly as
// samples / duration, else the one padding the fewest samples.
TEST(EdfWriter, RecordDurationPadsFewestAndStatesTheRateExactly) {
  struct Case {
    long long length;
    unsigned rate;
    char const* duration;
    long long padding;
  } cases[] = {
      {7900, 1000, "0.79", 0},    // 790 / 0.79 is 1000
      {2402, 1200, "0.6675", 1},  // no duration divides 2402 samples
      {257, 256, "1.015625", 3},  // 1/256 s needs nine characters
      {2560, 256, "1", 0},        // whole seconds
      {1610, 1000, "0.322", 0},   // 0.805 s would read 999.9999999999999 Hz
  };
  for (Case const& c : cases) {
    const edffields::RecordChoice r = edffields::ChooseRecord(c.length, c.rate, 2 * 4);
    EXPECT_EQ(r.duration, c.duration) << c.length << " at " << c.rate;
    EXPECT_EQ(r.padding, c.padding) << c.length << " at " << c.rate;
    EXPECT_EQ(r.whole, c.padding == 0) << c.length << " at " << c.rate;
    EXPECT_EQ(static_cast<double>(r.samples) / std::stod(r.duration), static_cast<double>(c.rate))
        << c.length;
    EXPECT_EQ((c.length + c.padding) % r.samples, 0) << c.length;
  }
}

// The range texts lie on the outer side of the values they were made from,
// in 8 characters: decimals while they fit, then the exponent form.
TEST(EdfWriter, RangeTextsHoldValuesBeyondEightDigits) {
  struct Case {
    double value;
    bool up;
    char const* text;
  } cases[] = {
      {3276.75, true, "3276.75"},           {-3276.75, false, "-3276.75"},
      {99999999, true, "99999999"},         {4294967040.0, true, "4.295e+9"},
      {4294967040.0, false, "4.294e+9"},    {-4294967040.0, false, "-4.30e+9"},
      {-4294967040.0, true, "-4.29e+9"},    {1.5e20, true, "1.50e+20"},
      {-123456789012.0, false, "-1.3e+11"},
  };
  for (Case const& c : cases) {
    const std::string text = edffields::FitOutward(c.value, c.up);
    EXPECT_EQ(text, c.text) << c.value;
    EXPECT_TRUE(c.up ? edffields::ValueOf(text) >= c.value : edffields::ValueOf(text) <= c.value) << text;
  }
}

TEST(EdfWriter, FreeValuesUseTheirRangeAndKeepZeroWhole) {
  // Values about zero, and values all far above it.
  SyntheticSpec spec;
  spec.rate = 128;
  spec.seconds = 2;
  spec.sensors = qextest::EEGSensors(2);
  spec.value = [](int s, long long k) {
    if (s == 1) return static_cast<float>(99000.0 + std::cos(k * 0.1) * 1000.0);
    return k == 7 ? 0.0f : static_cast<float>(std::sin(k * 0.1) * 75.3);
  };
  SyntheticRecording source(spec);
  ASSERT_EQ(source.Open(), 0);
  const std::string path = qextest::MakeTempDir("edfw") + "/free.edf";
  EDFFileInfoType target(EDFFileInfoType::etEDF);
  ASSERT_EQ(Convert(source, target, path, {{0, 256}}).close, 0);
  EDFFileInfoType back;
  ASSERT_EQ(edftest::Open(back, path), 0);
  ASSERT_EQ(edftest::Load(back, 0, 256), 0);
  auto out = edftest::Physical(back);
  // Steps of the data's own ranges, far finer than one unit.
  EXPECT_LT(out[0]->GetGain(), 75.3 / 32767 * 1.01);
  EXPECT_LT(out[1]->GetGain(), 2000.0 / 65535 * 1.01);
  for (int s = 0; s < 2; ++s)
    for (int k = 0; k < 256; ++k)
      ASSERT_NEAR(out[s]->Signal()[k], source.Value(s, k), out[s]->GetGain() * 0.51 + 0.01) << s << " " << k;

  EXPECT_EQ(out[0]->Signal()[7], 0.0f);
}

TEST(EdfWriter, FailuresGiveCodesAndLeaveNoFile) {
  SyntheticRecording source;
  ASSERT_EQ(source.Open(), 0);
  EDFFileInfoType target;
  std::list<SensorType const*> sensors;
  EXPECT_EQ(target.AppendData(&source, sensors, Signal::Decimation::Mode{}), -10);
  const std::string path = qextest::MakeTempDir("edfw") + "/no/such/folder/x.edf";
  EXPECT_EQ(Convert(source, target, path, {{0, 256}}).header, -10);
  EXPECT_FALSE(platform::FileExists(path));
}

TEST(EdfWriter, WriteErrorsAreReportedAndLeaveNoFile) {
  // A file-size limit makes the writes fail part-way, in a child process.
  const std::string path = qextest::MakeTempDir("edfw") + "/full.edf";
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    signal(SIGXFSZ, SIG_IGN);
    rlimit limit{4096, 4096};
    setrlimit(RLIMIT_FSIZE, &limit);
    SyntheticSpec spec;
    spec.seconds = 4;
    SyntheticRecording source(spec);
    source.Open();
    EDFFileInfoType target(EDFFileInfoType::etEDFPlusC);
    edftest::Conversion c = Convert(source, target, path, Pages(1024, 256));
    _exit((c.header != 0) | (c.append != -50) << 1 | (c.close != -50) << 2);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_FALSE(platform::FileExists(path));
}

// The file written from the same samples does not depend on how the samples
// were cut into pages: one page of every sample (many records at once, the
// last part of one), pages completing no record, pages of a few records, and
// uneven pages; with and without a survey of the samples before the header.
namespace pages {

// Writes the source as the converters do, surveying every page first when
// `survey` is set; the file's bytes ("" when a step failed).
std::string Written(FileInfo& source, EDFFileInfoType::enType type, bool survey,
                    std::vector<std::pair<int, unsigned>> const& split, std::string const& name) {
  EDFFileInfoType target(type);
  if (survey) {
    std::list<SensorType const*> sensors;
    source.GetTIT()->GetSensorsList(sensors, Sensor::Physical);
    for (auto [first, length] : split) {
      edftest::Load(source, first, length);
      if (target.SurveyData(&source, sensors) != 0) return "";
    }
  }
  const std::string path = qextest::MakeTempDir("edfpages") + "/" + name;
  const edftest::Conversion c = Convert(source, target, path, split);
  if (c.header != 0 || c.append != 0 || c.close != 0) return "";
  return qextest::ReadFile(path);
}

// Cuts of `total` samples: pages of `sizes` in turn, the last one shorter.
std::vector<std::pair<int, unsigned>> Uneven(int total, std::vector<unsigned> const& sizes) {
  std::vector<std::pair<int, unsigned>> split;
  for (size_t i = 0; split.empty() || split.back().first + static_cast<int>(split.back().second) < total; ++i) {
    const int first = split.empty() ? 0 : split.back().first + static_cast<int>(split.back().second);
    split.emplace_back(first, std::min<unsigned>(sizes[i % sizes.size()], static_cast<unsigned>(total - first)));
  }
  return split;
}

struct Case {
  char const* name;
  EDFFileInfoType::enType type;
  // Whole numbers (on the sensors' grid of 1 unit) or free values with a
  // few that are not finite.
  bool grid;
};

class EdfWriterPages : public testing::TestWithParam<Case> {};

TEST_P(EdfWriterPages, AnyCutIntoPagesWritesTheSameFile) {
  Case const& c = GetParam();
  SyntheticSpec spec;
  spec.rate = 256;
  spec.seconds = 40;
  spec.extraSamples = 77;
  spec.sensors = qextest::EEGSensors(12);
  if (c.grid) {
    spec.value = [](int s, long long k) { return static_cast<float>((k * 37 + s * 1001) % 60001 - 30000); };
  } else {
    spec.value = [](int s, long long k) {
      if (k == 3000 + s) return s % 2 ? std::numeric_limits<float>::quiet_NaN() : -std::numeric_limits<float>::infinity();
      return static_cast<float>(std::sin(k * 0.01 + s) * (150.0 + 40.0 * s) + 0.25 * s);
    };
  }
  for (int i = 0; i < 60; ++i)
    spec.events.push_back({"Mark " + std::to_string(i), i % 3 ? Event::Class::Spot : Event::Class::State,
                           static_cast<unsigned>(i * 173), static_cast<unsigned>(i % 3 ? 0 : 300)});
  SyntheticRecording source(spec);
  ASSERT_EQ(source.Open(), 0);
  const int total = 40 * 256 + 77;
  std::string spooled;
  for (bool survey : {false, true}) {
    SCOPED_TRACE(survey ? "surveyed" : "spooled");
    const std::string whole = Written(source, c.type, survey, {{0, static_cast<unsigned>(total)}}, "whole.edf");
    ASSERT_FALSE(whole.empty());
    // A survey chooses the scaling the spooled file chose at its end.
    if (survey) {
      EXPECT_EQ(whole, spooled) << "surveyed against spooled";
    }
    spooled = whole;
    // 10317 samples at 256 Hz: 43 records of 0.9375 s pad 3 samples.
    EXPECT_EQ(whole.substr(236, 8), "43      ");
    EXPECT_EQ(Written(source, c.type, survey, Pages(total, 100), "small.edf"), whole) << "pages of 100";
    EXPECT_EQ(Written(source, c.type, survey, Pages(total, 768), "three.edf"), whole) << "pages of 3 records";
    EXPECT_EQ(Written(source, c.type, survey, Uneven(total, {37, 5000, 1, 255, 3000}), "uneven.edf"), whole)
        << "uneven pages";
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, EdfWriterPages,
                         testing::Values(Case{"EdfGrid", EDFFileInfoType::etEDF, true},
                                         Case{"EdfFree", EDFFileInfoType::etEDF, false},
                                         Case{"EdfPlusGrid", EDFFileInfoType::etEDFPlusC, true},
                                         Case{"EdfPlusFree", EDFFileInfoType::etEDFPlusC, false}),
                         [](testing::TestParamInfo<Case> const& info) { return info.param.name; });

}  // namespace pages

}  // namespace

#include <gtest/gtest.h>

#include "edf_fixture.h"
#include "formats/bdf/bdffileinfo.h"

namespace {

using edftest::FileSpec;
using edftest::SignalSpec;

FileSpec Bdf() {
  FileSpec spec;
  spec.version =
      "\xff"
      "BIOSEMI";
  spec.width = 3;
  spec.signals = {SignalSpec{"A1", "uV", "-262144", "262143", "-8388608", "8388607", 2048},
                  SignalSpec{"Status", "Boolean", "-8388608", "8388607", "-8388608", "8388607", 2048}};
  return spec;
}

TEST(BdfReader, SamplesAre24BitTwosComplement) {
  BDFFileInfoType::read_struct a{{0x01, 0x00, 0x80}}, b{{0xFF, 0xFF, 0xFF}}, c{{0xFF, 0xFF, 0x7F}};
  EXPECT_EQ(BDFFileInfoType::GetValue(a), -8388607);
  EXPECT_EQ(BDFFileInfoType::GetValue(b), -1);
  EXPECT_EQ(BDFFileInfoType::GetValue(c), 8388607);
}

TEST(BdfReader, OpensAndLoadsAWindow) {
  FileSpec spec = Bdf();
  spec.value = [](int s, long long r, long long i) { return s == 0 ? -(r * 2048 + i) : 0x123456; };
  BDFFileInfoType bdf;
  ASSERT_EQ(edftest::Open(bdf, edftest::WriteTemp("a.bdf", edftest::MakeFile(spec))), 0);
  EXPECT_EQ(bdf.GetSR(), 2048u);
  // The patient field "X M 01-JAN-1970 Ann_Lee" by its EDF+ subfields, not a placeholder.
  EXPECT_STREQ(bdf.GetPatientName(), "Ann Lee");
  EXPECT_STREQ(bdf.GetPatientLastName(), "Lee");
  // The header's "04.04.11 12.57.02" with the year by the EDF rule.
  EXPECT_EQ(bdf.GetTIT()->GetStartRecTime()->GetString(XTime::dtDateTime), "4/4/2011, 12:57:02");
  auto sensors = edftest::Physical(bdf);
  ASSERT_EQ(sensors.size(), 2u);
  ASSERT_EQ(edftest::Load(bdf, 2000, 100), 0);
  // (raw - digital min) x step + physical min.
  const double step = 524287.0 / 16777215.0;
  EXPECT_NEAR(sensors[0]->Signal()[0], (-2000 + 8388608) * step - 262144, 1e-3);
  EXPECT_NEAR(sensors[0]->Signal()[99], (-2099 + 8388608) * step - 262144, 1e-3);
  EXPECT_FLOAT_EQ(sensors[1]->Signal()[50], static_cast<float>(0x123456));
}

TEST(BdfReader, RateFromSamplesAndDuration) {
  FileSpec spec = Bdf();
  spec.duration = "0.5";
  for (SignalSpec& s : spec.signals) s.samples = 1024;
  BDFFileInfoType bdf;
  ASSERT_EQ(edftest::Open(bdf, edftest::WriteTemp("h.bdf", edftest::MakeFile(spec))), 0);
  EXPECT_EQ(bdf.GetSR(), 2048u);
  EXPECT_EQ(bdf.GetTIT()->m_nRecLenSmpl, 2048u);
}

TEST(BdfReader, SignalsOfSeveralRates) {
  // 2048, 512 and 768 samples a record of 24-bit values: the slower signals
  // repeated four times or interpolated (ratio 8/3), in time with the fastest.
  FileSpec spec = Bdf();
  spec.signals = {SignalSpec{"A1", "uV", "-8388608", "8388607", "-8388608", "8388607", 2048},
                  SignalSpec{"B", "uV", "-8388608", "8388607", "-8388608", "8388607", 512},
                  SignalSpec{"C", "uV", "-8388608", "8388607", "-8388608", "8388607", 768}};
  spec.value = [](int s, long long r, long long i) { return s == 0 ? i : -(r * 100000 + i); };
  BDFFileInfoType bdf;
  ASSERT_EQ(edftest::Open(bdf, edftest::WriteTemp("rates.bdf", edftest::MakeFile(spec))), 0);
  EXPECT_EQ(bdf.GetSR(), 2048u);
  EXPECT_EQ(bdf.GetTIT()->m_nRecLenSmpl, 4096u);
  auto sensors = edftest::Physical(bdf);
  ASSERT_EQ(sensors.size(), 3u);
  EXPECT_EQ(sensors[1]->GetAcqSR(), 512u);
  EXPECT_EQ(sensors[2]->GetAcqSR(), 768u);
  ASSERT_EQ(edftest::Load(bdf, 5, 4000), 0);
  EXPECT_TRUE(edftest::InTime(sensors[1]->Signal(), spec, 1, 2048, 5, 4000, 0));
  EXPECT_TRUE(edftest::InTime(sensors[2]->Signal(), spec, 2, 2048, 5, 4000, 1e-2));
}

struct BadBdf {
  char const* name;
  std::function<void(FileSpec&)> change;
  int code;
};

class BdfRefused : public testing::TestWithParam<BadBdf> {};

TEST_P(BdfRefused, WithACode) {
  FileSpec spec = Bdf();
  GetParam().change(spec);
  BDFFileInfoType bdf;
  EXPECT_EQ(edftest::Open(bdf, edftest::WriteTemp("bad.bdf", edftest::MakeFile(spec))), GetParam().code);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BdfRefused,
    testing::Values(BadBdf{"NotBiosemi", [](FileSpec& s) { s.version = "0"; }, -20},
                    BadBdf{"LowerCaseIsBiosemi",
                           [](FileSpec& s) {
                             s.version =
                                 "\xff"
                                 "biosemi";
                           },
                           0},
                    BadBdf{"NoSignals", [](FileSpec& s) { s.signals.clear(); }, FileInfo::kErrSensors},
                    BadBdf{"ZeroDuration", [](FileSpec& s) { s.duration = "0"; }, -40},
                    BadBdf{"Truncated", [](FileSpec& s) { s.records = 0, s.cut = 300; }, -30},
                    // A record of a nanosecond claims a rate of gigahertz: no window is sized for it.
                    BadBdf{"NanosecondRecord",
                           [](FileSpec& s) {
                             s.signals.resize(1);
                             s.signals[0].samples = 4;
                             s.duration = "1e-9";
                             s.records = 1;
                           },
                           -70},
                    // Cut inside its first record: nothing whole to show.
                    BadBdf{"CutInsideTheFirstRecord",
                           [](FileSpec& s) {
                             s.signals.resize(1);
                             s.signals[0].samples = 4;
                             s.records = 1;
                             s.cut = 11;
                           },
                           -50}),
    [](testing::TestParamInfo<BadBdf> const& info) { return info.param.name; });

}  // namespace

namespace {

using namespace std::string_literals;

TEST(BdfReader, BdfPlusAnnotationsAreEventsNotChannels) {
  // Two data signals and an annotation signal of another sample count; the
  // first record starts 0.25 s after the header's time.
  FileSpec spec = Bdf();
  spec.signals[1].label = "EXG1";
  spec.reserved = "BDF+C";
  spec.records = 3;
  spec.signals.push_back(SignalSpec{"BDF Annotations", "", "-1", "1", "-8388608", "8388607", 20, ""});
  spec.text[{2, 0}] =
      "+0.25\x14\x14\0+1.25\x15"
      "0.5\x14Stim A\x14\0"s;
  spec.text[{2, 1}] = "+1.25\x14\x14\0+2.5\x14Stim B\x14\0"s;
  spec.text[{2, 2}] =
      "+2.25\x14\x14\0+7\x14"
      "Beyond\x14\0"s;
  BDFFileInfoType bdf;
  ASSERT_EQ(edftest::Open(bdf, edftest::WriteTemp("plus.bdf", edftest::MakeFile(spec))), 0);
  EXPECT_EQ(bdf.GetSR(), 2048u);
  auto sensors = edftest::Physical(bdf);
  ASSERT_EQ(sensors.size(), 2u);
  EXPECT_EQ(sensors[1]->GetName(), "EXG1");
  EXPECT_EQ(edftest::Spans(bdf),
            (std::vector<edftest::EventSpan>{{"Stim A", 2048, 3072}, {"Stim B", 4608, 4608}}));
  ASSERT_EQ(edftest::Load(bdf, 2000, 4144), 0);
  EXPECT_FLOAT_EQ(sensors[1]->Signal()[4143], static_cast<float>(1000 + 200 + 2047 % 100));
}

// A Status signal whose code changes at every sample (a channel of noise
// wired to the trigger input) holds no triggers: more than a million runs
// make no events, and one box says so; the channel is still shown.
TEST(BdfReader, StatusOfNoTriggersMakesNoEventsAndSaysSo) {
  FileSpec spec = Bdf();
  spec.records = 489;  // 1,001,472 samples
  spec.value = [](int s, long long, long long i) { return s == 0 ? 0 : 1 + i % 2; };
  qextest::BoxRecorder boxes;
  BDFFileInfoType bdf;
  ASSERT_EQ(edftest::Open(bdf, edftest::WriteTemp("noise.bdf", edftest::MakeFile(spec))), 0);
  EXPECT_EQ(bdf.GetEvMgr()->GetNumEvents(), 0u);
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_NE(boxes.boxes[0].text.find("no events were made of it"), std::string::npos) << boxes.boxes[0].text;
  EXPECT_NE(bdf.GetTIT()->GetSensorByName("Status"), nullptr);
}

}  // namespace

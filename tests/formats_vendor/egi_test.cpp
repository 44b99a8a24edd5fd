/*
 * Runs the EGI reader over recordings built in memory. A helper writes the header, each test
 * appends its samples, and the bytes go to a temporary file that the reader opens; the result code
 * is checked before anything is read from the recording. The cases cover refused headers, integer,
 * float and double samples, a file cut short, and mean removal on signal channels but not on event
 * channels. The last test compares a real recording with reference values kept as JSON.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "formats/egi/egifileinfo.h"
#include "vendor_fixture.h"

namespace {

using qextest::Bytes;

// An EGI header (big-endian) with its event codes; the samples follow.
Bytes EgiHeader(int version, int rate, int channels, int bits, int range, int samples,
                std::vector<std::string> const& codes) {
  // The fixed part takes 36 bytes and each code 4 more, so the cuts made below fall at known
  // places: 20 bytes end just before the rate, and 40 bytes keep the first code but lose the
  // second.
  Bytes b(true);
  b.I32(version).I16(2014).I16(4).I16(8).I16(9).I16(46).I16(44).I32(736);
  b.I16(rate).I16(channels).I16(1).I16(bits).I16(range).I32(samples).I16(static_cast<int>(codes.size()));
  for (auto const& c : codes) b.Text(c, 4);
  return b;
}

// The reader opens a path, so the bytes go to disk first. Its code comes back through result,
// which callers preset to a value their check would reject, so a result left unset fails the test.
std::unique_ptr<EGIFileInfoType> Open(std::string const& bytes, int& result) {
  const std::string path = qextest::MakeTempDir("egi") + "/rec.raw";
  qextest::WriteFile(path, bytes);
  return qextest::OpenRecording<EGIFileInfoType>(path, result);
}

// The rows with a wrong version or rate still carry the one 16-bit sample they declare, so a
// shortage of data cannot be what refuses them.
TEST(EgiReader, RefusesWhatItCannotRead) {
  struct Case {
    const char* what;
    std::string bytes;
    int code;
  } cases[] = {
      {"segmented version 3", EgiHeader(3, 250, 1, 0, 0, 1, {}).I16(0).data, EGIFileInfoType::kErrSegmented},
      {"segmented version 7", EgiHeader(7, 250, 1, 0, 0, 1, {}).I16(0).data, EGIFileInfoType::kErrSegmented},
      {"rate 0", EgiHeader(2, 0, 1, 0, 0, 1, {}).I16(0).data, EGIFileInfoType::kErrRate},
      {"negative rate", EgiHeader(2, -250, 1, 0, 0, 1, {}).I16(0).data, EGIFileInfoType::kErrRate},
      {"no channels", EgiHeader(2, 250, 0, 0, 0, 1, {}).data, EGIFileInfoType::kErrCounts},
      {"negative samples", EgiHeader(2, 250, 1, 0, 0, -5, {}).data, EGIFileInfoType::kErrCounts},
      {"header cut", EgiHeader(2, 250, 1, 0, 0, 1, {}).data.substr(0, 20), EGIFileInfoType::kErrShort},
      {"codes cut", EgiHeader(2, 250, 1, 0, 0, 1, {"ABCD", "EFGH"}).data.substr(0, 40), EGIFileInfoType::kErrShort},
      // Thousands of channels declared, the file ends inside the first sample.
      {"first sample cut", EgiHeader(2, 250, 29556, 0, 0, 6, {"STIM"}).I16(0).data, EGIFileInfoType::kErrShort},
  };
  for (auto const& c : cases) {
    int r = 0;
    Open(c.bytes, r);
    EXPECT_EQ(r, c.code) << c.what;
  }
}

TEST(EgiReader, KeepsEverySampleAndTheEventChannelsValues) {
  // 1100 samples at 250 Hz, one channel and one event channel; 12 bits over 400.
  const int n = 1100;
  Bytes b = EgiHeader(2, 250, 1, 12, 400, n, {"STIM"});
  // Samples are interleaved: the channel's value, then the event channel's, for each moment. The
  // event channel is 1 for the first 275 samples and 0 after, which gives it a mean of 0.25.
  for (int t = 0; t < n; ++t) b.I16(t == 0 ? 4096 : (t == 1 ? -1 : 0)).I16(t < n / 4 ? 1 : 0);
  int r = -1;
  auto rec = Open(b.data, r);
  ASSERT_EQ(r, 0);
  EXPECT_EQ(rec->GetTIT()->m_nRecLenSmpl, 1100u);  // the last partial second stays
  ASSERT_EQ(qextest::LoadPage(*rec, 0, n), 0);
  auto sensors = qextest::Physical(*rec);
  ASSERT_EQ(sensors.size(), 2u);
  EXPECT_EQ(sensors[0]->GetName(), "Ch1");
  EXPECT_EQ(sensors[1]->GetName(), "Ev_1");
  EXPECT_EQ(sensors[1]->GetType(), 0x1000002);
  // The samples are microvolts; an event channel's codes have no unit.
  EXPECT_EQ(sensors[0]->GetMU(), "\xC2\xB5V");
  EXPECT_EQ(sensors[1]->GetMU(), "");
  // 4096 * 400 / 2^12 = 400 and FF FF = -1 * 400 / 4096, less the mean.
  const double mean = (400.0 - 400.0 / 4096) / n;
  // The mean is about 0.3635, so these two samples come out near 399.6365 and -0.4612.
  EXPECT_NEAR(sensors[0]->Signal()[0], 400.0 - mean, 1e-3);
  EXPECT_NEAR(sensors[0]->Signal()[1], -400.0 / 4096 - mean, 1e-4);
  EXPECT_EQ(sensors[1]->Signal()[0], 1.0f);  // not de-meaned to 0.75
  EXPECT_EQ(sensors[1]->Signal()[n - 1], 0.0f);
  // A spot and a state type of the code; no events.
  int types = 0;
  // The counter goes up once per event in the recording, not per type; the types themselves are
  // looked up below.
  for (auto it = rec->GetEvMgr()->GetEventBegin(); it != rec->GetEvMgr()->GetEventEnd(); ++it) ++types;
  EXPECT_EQ(types, 0);
  EXPECT_NE(rec->FindEventType("STIM", Event::Class::Spot, ""), nullptr);
  EXPECT_NE(rec->FindEventType("STIM", Event::Class::State, ""), nullptr);
  EXPECT_STREQ(rec->GetPatientLastName(), "lastname");
}

TEST(EgiReader, ATruncatedFileKeepsItsCompleteSamples) {
  // The header declares 50 samples of two floats, but 84 bytes follow: ten whole samples of 8
  // bytes and 4 left over.
  Bytes b = EgiHeader(4, 100, 2, 0, 0, 50, {});
  for (int t = 0; t < 10; ++t) b.F32(static_cast<float>(t)).F32(5.0f);
  b.F32(1.0f);  // half a sample
  int r = -1;
  auto rec = Open(b.data, r);
  ASSERT_EQ(r, 0);
  EXPECT_EQ(rec->GetSampleCount(), 10u);
}

TEST(EgiReader, DoubleSamplesOfVersion6) {
  Bytes b = EgiHeader(6, 100, 1, 0, 0, 2, {});
  // The two values cancel out, so their mean is 0 and removing it leaves 1.5 unchanged.
  b.F64(1.5).F64(-1.5);
  int r = -1;
  auto rec = Open(b.data, r);
  ASSERT_EQ(r, 0);
  ASSERT_EQ(qextest::LoadPage(*rec, 0, 2), 0);
  EXPECT_FLOAT_EQ(qextest::Physical(*rec)[0]->Signal()[0], 1.5f);
}

// The real recording against MNE's reading of it: MNE names the channels
// E1.. and the event channels by their codes and keeps each channel's mean.
TEST(EgiReader, MatchesMneAfterMeanRemoval) {
  const std::string path = qextest::RealRecordingPath("egi/test_egi.raw");
  QEX_SKIP_OR_FAIL_WITHOUT(path);
  const auto ref = qextest::ReadJson(qextest::RealRecordingPath("egi/test_egi.mne.json"));
  int r = -1;
  auto rec = qextest::OpenRecording<EGIFileInfoType>(path, r);
  ASSERT_EQ(r, 0);
  EXPECT_EQ(rec->GetSR(), 250u);
  const unsigned int n = ref["n_samples"];
  ASSERT_EQ(rec->GetTIT()->m_nRecLenSmpl, n);
  ASSERT_EQ(qextest::LoadPage(*rec, 0, n), 0);
  auto sensors = qextest::Physical(*rec);
  auto const& channels = ref["channels"];
  ASSERT_EQ(sensors.size() + 1, channels.size());  // MNE adds a combined trigger channel
  // Signal channels come first and event channels after them, so index eeg is Ev_1 and has the
  // first event code.
  const size_t eeg = rec->GetHeader().channels;
  for (size_t i = 0; i < sensors.size(); ++i) {
    auto const& c = channels[i];
    const bool event = i >= eeg;
    EXPECT_EQ(sensors[i]->GetName(), event ? "Ev_" + std::to_string(i - eeg + 1) : "Ch" + std::to_string(i + 1));
    if (event) {
      EXPECT_EQ(rec->GetEventCodes()[i - eeg], c["name"].get<std::string>());
    }
    const double scale = event ? 1.0 : 1e-6;  // microvolts to volts
    const double mean = event ? 0.0 : c["mean"].get<double>();
    // The reference keeps selected samples only, keyed by the sample's index as text.
    for (auto const& [at, value] : c["samples_at"].items()) {
      const double ours = sensors[i]->Signal()[std::stoul(at)] * scale;
      // The fixed part of the tolerance is 0.002 microvolts; the second grows with the removed
      // mean, so a mean of 0.01 V allows 1e-8 V more.
      EXPECT_NEAR(ours, value.get<double>() - mean, 2e-9 + 1e-6 * std::fabs(mean)) << c["name"] << " at " << at;
    }
  }
  XTime const* start = rec->GetTIT()->GetStartRecTime();
  EXPECT_EQ(start->GetYear(), 2014u);
  EXPECT_EQ(start->GetHour(), 9u);
  EXPECT_EQ(start->GetSecond(), 44u);
}

}  // namespace

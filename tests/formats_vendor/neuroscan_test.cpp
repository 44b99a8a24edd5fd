#include <gtest/gtest.h>

#include "formats/neuroscan/nscfileinfo.h"
#include "support/neuroscan_file.h"
#include "tracecore/recording/openfailure.h"
#include "vendor_fixture.h"

namespace {

using qextest::Bytes;

using Electrode = qextest::NeuroscanElectrode;

std::string Recording(int sweeps, int points, int rate, std::vector<Electrode> const& electrodes,
                      std::string const& tail) {
  return qextest::NeuroscanRecording(sweeps, points, rate, electrodes, tail);
}

std::unique_ptr<NSCFileInfoType> Open(std::string const& bytes, int& r) {
  const std::string path = qextest::MakeTempDir("nsc") + "/rec.eeg";
  qextest::WriteFile(path, bytes);
  return qextest::OpenRecording<NSCFileInfoType>(path, r);
}

TEST(NeuroscanReader, LaysSweepsEndToEndScaled) {
  // Two sweeps of three points, two channels: 12 values, far below a third
  // of the file size, so 32-bit samples.
  Bytes sweeps(false);
  for (int s = 0; s < 2; ++s) {
    sweeps.Zeros(13);
    for (int p = 0; p < 3; ++p)
      sweeps.Int(static_cast<uint32_t>(1000 + 10 * s + p), 4).Int(static_cast<uint32_t>(65535 + p), 4);
  }
  const std::vector<Electrode> e = {{"FP1234567890", 0, 10.0f, 1.0f}, {"Cz", 65535, 2.048f, 100.0f}};
  int r = -1;
  auto rec = Open(Recording(2, 3, 500, e, sweeps.data), r);
  ASSERT_EQ(r, 0);
  EXPECT_EQ(rec->GetFormatSampleType(), NSC::Format::SampleType::Int32);
  EXPECT_EQ(rec->GetSR(), 500u);
  EXPECT_EQ(rec->GetTIT()->m_nRecLenSmpl, 6u);
  ASSERT_EQ(qextest::LoadPage(*rec, 0, 6), 0);
  auto sensors = qextest::Physical(*rec);
  EXPECT_EQ(sensors[0]->GetName(), "FP1234567");         // nine characters at most
  EXPECT_EQ(sensors[0]->GetMU(), "\xC2\xB5V");
  EXPECT_FLOAT_EQ(sensors[0]->Signal()[0], 48.828125f);  // 1000 x 10 / 204.8
  EXPECT_FLOAT_EQ(sensors[0]->Signal()[4], 1011 * 0.048828125f);
  // Baseline 65535 (not -1): 65536 - 65535 = 1, times 2.048 x 100 / 204.8.
  EXPECT_FLOAT_EQ(sensors[1]->Signal()[1], 1.0f);
}

TEST(NeuroscanReader, PicksTheSampleWidthByTheFileSize) {
  // 32 channels x 256 points x 10 sweeps = 81,920 values: 16-bit in a file
  // of 200,000 bytes (more than a third of it), 32-bit in one of 400,000.
  std::vector<Electrode> e(32, {"E", 0, 204.8f, 1.0f});
  const size_t header = 900 + 75 * 32;
  for (auto [size, type] : {std::pair{200000u, NSC::Format::SampleType::Int16},
                            std::pair{400000u, NSC::Format::SampleType::Int32}}) {
    int r = -1;
    auto rec = Open(Recording(10, 256, 250, e, std::string(size - header, '\0')), r);
    ASSERT_EQ(r, 0) << size;
    EXPECT_EQ(rec->GetFormatSampleType(), type) << size;
    EXPECT_EQ(rec->GetTIT()->m_nRecLenSmpl, 2560u);
  }
  // Too few bytes for the sweeps at the chosen width: refused, not misread.
  int r = -1;
  Open(Recording(1, 4, 100, {{"A", 0, 204.8f, 1.0f}}, std::string(13 + 8, '\0')), r);
  EXPECT_EQ(r, NSCFileInfoType::kErrCounts);
}

TEST(NeuroscanReader, RefusesWhatItCannotRead) {
  int r = 0;
  Open(Recording(0, 0, 100, {{"A", 0, 1, 1}}, "").substr(0, 950), r);
  EXPECT_EQ(r, NSCFileInfoType::kErrShort);
  Open(Recording(1, 10, 0, {{"A", 0, 1, 1}}, std::string(53, '\0')), r);
  EXPECT_EQ(r, NSCFileInfoType::kErrRate);
  Open(Recording(100, 1000, 100, {{"A", 0, 1, 1}}, std::string(500, '\0')), r);
  EXPECT_EQ(r, NSCFileInfoType::kErrCounts);
  Open(Recording(0, 0, 100, {{"A", 0, 1, 1}}, std::string(4000, '\1')), r);
  EXPECT_EQ(r, NSCFileInfoType::kErrContinuous);
  // The user reads what kind of file it is, not the code.
  auto continuous = Open(Recording(0, 0, 100, {{"A", 0, 1, 1}}, std::string(4000, '\1')), r);
  EXPECT_NE(tracecore::OpenFailure(continuous.get()).find("continuous Neuroscan recording"),
            std::string::npos);
  // A continuous recording whose header counts more than the file holds is
  // one all the same, told by its event table's position or by its name.
  std::string counted = Recording(1, 60000, 500, {{"A", 0, 1, 1}}, std::string(4000, '\1'));
  const std::string damaged = counted;
  counted.replace(886, 4, std::string("\xA7\x0B\0\0", 4));  // 2983: past the electrode record
  auto continuous2 = Open(counted, r);
  EXPECT_EQ(r, NSCFileInfoType::kErrContinuous);
  EXPECT_NE(tracecore::OpenFailure(continuous2.get()).find("continuous Neuroscan recording"),
            std::string::npos);
  const std::string cnt = qextest::MakeTempDir("nsc") + "/rec.cnt";
  qextest::WriteFile(cnt, damaged);
  qextest::OpenRecording<NSCFileInfoType>(cnt, r);
  EXPECT_EQ(r, NSCFileInfoType::kErrContinuous);
  // An epoched file of those counts is damaged or cut short.
  Open(damaged, r);
  EXPECT_EQ(r, NSCFileInfoType::kErrCounts);
  auto rec = Open(Recording(0, 100, 100, {{"A", 0, 1, 1}}, ""), r);
  EXPECT_EQ(r, 0);  // no sweeps: an empty recording
  EXPECT_EQ(rec->GetTIT()->m_nRecLenSmpl, 0u);
}

}  // namespace

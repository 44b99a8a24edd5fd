// The average as an EDF file: header fields, record length and padding,
// each signal's range from its data, and a failed write leaving no file behind. The
// bytes are compared with a stored file that MNE read back
// (edfexport_mne.py, edfexport_mne.txt), and edflib reads the written file.
#include <edflib.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "support/test_support.h"
#include "tracecore/averaging/average.h"
#include "tracecore/sensors.h"
#include "viewers/average/export/avgedfexport.h"

namespace {

// Fz: dynamics -3276.7..3276.7 µV (Latin-1 micro sign), a sine of 100 µV
// and one value of 5000 µV (beyond the dynamics). Cz: no dynamics, a ramp
// -50..50 µV.
// 500 samples at 256 Hz.
struct EdfFixture {
  std::vector<std::unique_ptr<SensorType>> sensors;
  std::unique_ptr<AverageTypeBase> avg;
  EdfFixture() {
    ErpMacroType macro;
    macro.m_PreMS = -200;
    macro.m_DurationMS = 1950;
    std::list<SensorType const*> list;
    for (char const* n : {"Fz", "Cz"}) {
      sensors.push_back(std::make_unique<SensorType>(n, 256, 0x20001, true, Sensor::Physical));
      list.push_back(sensors.back().get());
    }
    sensors[0]->SetMU("\xB5V");
    sensors[0]->SetMinDynamics(-3276.7);
    sensors[0]->SetMaxDynamics(3276.7);
    sensors[0]->SetDescription("AgCl electrode");
    sensors[1]->SetMU("uV");
    sensors[1]->SetMinDynamics(0.0);
    sensors[1]->SetMaxDynamics(0.0);
    avg = std::make_unique<AverageTypeBase>(macro, list, 256, "rec.qex", nullptr);
    AvgBuffer& fz = avg->GetSensorBuffers()[sensors[0].get()];
    AvgBuffer& cz = avg->GetSensorBuffers()[sensors[1].get()];
    fz.resize(500);
    cz.resize(500);
    for (size_t j = 0; j < 500; ++j) {
      fz[j].Add(j == 7 ? 5000.0 : 100.0 * std::sin(0.05 * static_cast<double>(j)));
      cz[j].Add(-50.0 + 100.0 * static_cast<double>(j) / 499.0);
    }
  }
};

std::string ReadAll(std::string const& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

std::string Field(std::string const& bytes, size_t at, size_t width) {
  std::string f = bytes.substr(at, width);
  while (!f.empty() && f.back() == ' ') f.pop_back();
  return f;
}

short Digital(std::string const& bytes, size_t at) {
  return static_cast<short>(static_cast<unsigned char>(bytes[at]) |
                            (static_cast<unsigned char>(bytes[at + 1]) << 8));
}

}  // namespace

TEST(AverageEdfExport, HeaderRecordAndScaling) {
  EdfFixture f;
  ASSERT_EQ(f.avg->GetTrialDurationSmpl(), 500);
  const std::string path = qextest::MakeTempDir("edfexport") + "/avg.edf";
  ASSERT_EQ(ExportAverageEDF(path.c_str(), f.avg.get()), 0);
  const std::string b = ReadAll(path);
  const size_t ns = 2, header = 256 * (ns + 1);
  ASSERT_EQ(b.size(), header + ns * 512 * 2);
  EXPECT_EQ(Field(b, 0, 8), "0");
  EXPECT_EQ(Field(b, 168, 8), "01.01.80");
  EXPECT_EQ(Field(b, 184, 8), "768");
  EXPECT_EQ(Field(b, 236, 8), "1");
  EXPECT_EQ(Field(b, 244, 8), "2");
  EXPECT_EQ(Field(b, 252, 4), "2");
  const size_t s = 256;  // signal fields, for every signal in turn
  EXPECT_EQ(Field(b, s, 16), "Fz");
  EXPECT_EQ(Field(b, s + 32, 80), "AgCl electrode");
  EXPECT_EQ(Field(b, s + 192, 8), "uV");
  EXPECT_EQ(Field(b, s + 200, 8), "uV");
  // Each signal's range comes from its data, not from the sensor's dynamics,
  // symmetric about zero: Fz's largest magnitude is 5000 µV, Cz's 50 µV.
  EXPECT_EQ(Field(b, s + 208, 8), "-5000");
  EXPECT_EQ(Field(b, s + 224, 8), "5000");
  EXPECT_EQ(Field(b, s + 216, 8), "-50");
  EXPECT_EQ(Field(b, s + 232, 8), "50");
  EXPECT_EQ(Field(b, s + 240, 8), "-32767");
  EXPECT_EQ(Field(b, s + 256, 8), "32767");
  EXPECT_EQ(Field(b, s + 432, 8), "512");
  EXPECT_EQ(Field(b, s + 440, 8), "512");
  // Fz: value x 32767 / 5000, rounded to nearest; 12 zero pads.
  EXPECT_EQ(Digital(b, header + 2 * 1),
            static_cast<short>(std::lround(100.0 * std::sin(0.05) * 32767 / 5000)));
  EXPECT_EQ(Digital(b, header + 2 * 7), 32767);
  for (size_t j = 500; j < 512; ++j) EXPECT_EQ(Digital(b, header + 2 * j), 0) << j;
  EXPECT_EQ(Digital(b, header + 1024 + 0), -32767);
  EXPECT_EQ(Digital(b, header + 1024 + 2 * 499), 32767);

  // The stored file that MNE read back holds the same bytes.
  EXPECT_EQ(b, ReadAll(QEX_TEST_SOURCE_DIR + "/edfexport_reference.edf"));
}

// Half a digital step: the physical range over 65534 steps, halved.
double HalfStep(size_t sensor) { return (sensor == 0 ? 10000.0 : 100.0) / 65534.0 / 2.0; }

TEST(AverageEdfExport, MneReadsTheValuesBackWithinHalfAStep) {
  EdfFixture f;
  std::ifstream in(QEX_TEST_SOURCE_DIR + "/edfexport_mne.txt");
  ASSERT_TRUE(in.good());
  std::string line;
  size_t s = 0;
  while (std::getline(in, line) && s < 2) {
    std::istringstream row(line);
    std::string name;
    row >> name;
    AvgBuffer const* buffer = f.avg->GetBuffer(f.sensors[s].get());
    size_t j = 0;
    for (double v; row >> v && j < 500; ++j)
      ASSERT_NEAR(v * 1e6, (*buffer)[j].GetMean(), HalfStep(s) * 1.0001)
          << name << " " << j;  // MNE reads volts
    EXPECT_EQ(j, 500u);
    ++s;
  }
  EXPECT_EQ(s, 2u);
}

TEST(AverageEdfExport, EdflibReadsTheValuesBackWithinHalfAStep) {
  EdfFixture f;
  const std::string path = qextest::MakeTempDir("edfexport") + "/avg.edf";
  ASSERT_EQ(ExportAverageEDF(path.c_str(), f.avg.get()), 0);
  edf_hdr_struct hdr;
  ASSERT_EQ(edfopen_file_readonly(path.c_str(), &hdr, EDFLIB_DO_NOT_READ_ANNOTATIONS), 0) << hdr.filetype;
  ASSERT_EQ(hdr.edfsignals, 2);
  EXPECT_EQ(hdr.datarecords_in_file, 1);
  for (int s = 0; s < 2; ++s) {
    EXPECT_EQ(hdr.signalparam[s].smp_in_datarecord, 512);
    EXPECT_STREQ(std::string(hdr.signalparam[s].physdimension).substr(0, 2).c_str(), "uV");
    std::vector<double> values(512);
    ASSERT_EQ(edfread_physical_samples(hdr.handle, s, 512, values.data()), 512);
    AvgBuffer const* buffer = f.avg->GetBuffer(f.sensors[static_cast<size_t>(s)].get());
    for (size_t j = 0; j < 500; ++j)
      ASSERT_NEAR(values[j], (*buffer)[j].GetMean(), HalfStep(static_cast<size_t>(s)) * 1.0001)
          << s << " " << j;
  }
  edfclose_file(hdr.handle);
}

TEST(AverageEdfExport, FailuresLeaveNoFile) {
  EdfFixture f;
  const std::string dir = qextest::MakeTempDir("edfexportfail");
  EXPECT_EQ(ExportAverageEDF((dir + "/avg.edf").c_str(), nullptr), -20);
  EXPECT_EQ(ExportAverageEDF((dir + "/missing/avg.edf").c_str(), f.avg.get()), -10);
  // A good file stays whole when its replacement fails part way (a
  // directory of that name cannot be replaced).
  std::filesystem::create_directory(dir + "/taken.edf");
  EXPECT_LT(ExportAverageEDF((dir + "/taken.edf").c_str(), f.avg.get()), 0);
  EXPECT_TRUE(std::filesystem::is_directory(dir + "/taken.edf"));
  for (auto const& e : std::filesystem::directory_iterator(dir))
    EXPECT_EQ(e.path().filename(), "taken.edf") << "left behind: " << e.path();
}

// A recording written by the EDF+ writer, read by MNE-Python (Debian's
// python3-mne); skipped when it is not installed.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "formats/edf/edffileinfo.h"
#include "platform/os/numconv.h"
#include "support/synthetic_recording.h"
#include "support/test_support.h"

namespace {

bool HaveMne() { return std::system("/usr/bin/python3 -c 'import mne' >/dev/null 2>&1") == 0; }

std::string RunCommand(std::string const& command) {
  std::string out;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buf[512];
    while (size_t n = fread(buf, 1, sizeof buf, pipe)) out.append(buf, n);
    pclose(pipe);
  }
  return out;
}

TEST(EdfMne, WrittenEdfPlusReadsTheSame) {
  if (!HaveMne()) GTEST_SKIP() << "python3-mne is not installed";
  qextest::SyntheticSpec spec;
  spec.rate = 256;
  spec.seconds = 2;
  spec.sensors = qextest::EEGSensors(2);
  spec.events = {{"Eyes", Event::Class::State, 384, 64}};
  qextest::SyntheticRecording source(spec);
  ASSERT_EQ(source.Open(), 0);
  const std::string path = qextest::MakeTempDir("edfmne") + "/mne.edf";
  EDFFileInfoType target(EDFFileInfoType::etEDFPlusC);
  target.SetMainFileName(path);
  target.CreateObjects();
  target.SetEvMgr(source.GetEvMgr());
  target.SetTIT(source.GetTIT());
  std::list<SensorType const*> sensors;
  source.GetTIT()->GetSensorsList(sensors, Sensor::Physical);
  ASSERT_EQ(target.FileSave(path.c_str(), sensors, nullptr), 0);
  source.GetTIT()->m_nViewStartSmpl = 0;
  source.GetTIT()->m_nViewLenSmpl = 512;
  ASSERT_EQ(source.LoadData(), 0);
  ASSERT_EQ(target.AppendData(&source, sensors, Signal::Decimation::Mode{}), 0);
  target.SetTIT(nullptr);
  target.SetEvMgr(nullptr);
  ASSERT_EQ(target.FileClose(), 0);

  const std::string out = RunCommand(
      "/usr/bin/python3 -c \"import mne, sys; r = mne.io.read_raw_edf(sys.argv[1], preload=True, "
      "verbose='error'); "
      "a = r.annotations; print(r.info['sfreq'], r.n_times, ','.join(r.ch_names), "
      "'%.9f' % r.get_data()[1][300], a.description[0], '%.4f' % a.onset[0], '%.4f' % a.duration[0])\" " +
      path);
  std::istringstream in(out);
  std::string rate, samples, names, value, label, onset, duration;
  in >> rate >> samples >> names >> value >> label >> onset >> duration;
  EXPECT_EQ(rate + " " + samples + " " + names, "256.0 512 E1,E2") << out;
  // Written in µV, read by MNE in volts; to the file's resolution (the
  // range of the data over 16 bits).
  EXPECT_NEAR(platform::ToDouble(value) * 1e6, source.Value(1, 300), 0.1) << out;
  EXPECT_EQ(label + " " + onset + " " + duration, "Eyes 1.5000 0.2500") << out;
}

}  // namespace

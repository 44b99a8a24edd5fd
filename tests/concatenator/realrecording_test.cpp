// A real recording written twice as a native recording and joined: every
// channel equals MNE's reading of the recording, once and then again.
#include <gtest/gtest.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <filesystem>

#include "concatenator/joinfixtures.h"
#include "driverhub/driverhub.h"
#include "support/test_support.h"
#include "syscore/user.h"
#include "tools/concatenator/concatenation.h"
#include "tools/concatenator/nativeoutput.h"
#include "tracecore/averaging/trialinfo.h"
#include "tracecore/recording/patient.h"

namespace {

// The recording opened by its driver and written as <dir>/<name>.qex.
std::string NativeCopy(std::string const& source, std::string const& dir, std::string const& name) {
  // The recording is created with pointers to these objects, so they stay in scope until it is
  // deleted at the end.
  UserType user("", "", 40);
  PatientRecord patient;
  DataRecord data;
  data.SetFilePath(FilePath(source.c_str()));
  // The driver is named outright, so the choice does not depend on which drivers claim the
  // extension.
  FileInfo* rec = CreateEEGFileInfo2(nullptr, &user, "VhdrImport.QXD", 1, &patient, &data);
  if (!rec) return {};
  if (rec->FileOpen(source.c_str(), 0) != 0) return {};
  // Must come before the conversion, which sizes its pages by GetSR().
  rec->SetSR(rec->GetTIT()->GetMemDataSR(), false);
  QexFileInfoType target;
  const std::string path = dir + "/" + name + ".qex";
  const unsigned int total = rec->GetTIT()->GetNumSamples(Sample::Real, 0);
  roadtest::Convert(*rec, target, path, roadtest::Pages(static_cast<int>(total), rec->GetSR()));
  rec->FileClose();
  DeleteEEGFileInfo(nullptr, &rec);
  return path;
}

TEST(ConcatenationOfARealRecording, EqualsMnesReadingTwice) {
  const std::string source = qextest::RealRecordingPath("brainvision/test.vhdr");
  QEX_SKIP_OR_FAIL_WITHOUT(source);
  QFile file(QString::fromStdString(QEX_TEST_SOURCE_DIR + "/../channeljoiner/test_vhdr_reference.json"));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  // The reference holds, for each channel, its name and the value of every stride-th sample, and
  // for the whole recording its length n_samples.
  const QJsonObject ref = QJsonDocument::fromJson(file.readAll()).object();
  const QJsonArray channels = ref["channels"].toArray();
  const int stride = ref["stride"].toInt();
  const int n = ref["n_samples"].toInt();

  const std::string dir = qextest::MakeTempDir("real");
  auto a = jointest::OpenNative(NativeCopy(source, dir, "test_a"));
  auto b = jointest::OpenNative(NativeCopy(source, dir, "test_b"));
  ASSERT_TRUE(a && b);
  std::vector<std::string> names;
  // Every physical sensor is checked, in the recording's own order, so that output row ch can be
  // compared with the reference's channel ch.
  for (SensorType const* s : roadtest::Physical(*a)) names.push_back(s->GetName());
  UserType user("", "", 40);
  joiner::NativeOutput output(nullptr, &user);
  const std::string out = dir + "/test_Appended.qex";
  const joiner::JoinReport r = joiner::AppendRecordings({a.get(), b.get()}, names, out, output, {});
  ASSERT_TRUE(r.ok) << r.text;

  jointest::Contents c = jointest::ReadAll(out);
  ASSERT_EQ(c.names.size(), static_cast<size_t>(channels.size()));
  // Both copies hold n samples, so the second starts at sample n of the joined recording.
  ASSERT_EQ(c.rows[0].size(), 2u * n);
  for (int ch = 0; ch < channels.size(); ++ch) {
    const QJsonObject rc = channels[ch].toObject();
    EXPECT_EQ(c.names[ch], rc["name"].toString().toStdString());
    const QJsonArray every = rc["every"].toArray();
    // Entry i of the reference is sample i * stride of the recording; in the joined one it must
    // appear there and again n samples later.
    for (int half = 0; half < 2; ++half)
      for (int i = 0; i < every.size(); ++i)
        ASSERT_NEAR(c.rows[ch][half * n + i * stride], every[i].toDouble(), 1e-3) << c.names[ch] << " " << i;
  }
  // The events of both halves: the second copy's markers lie n samples later.
  size_t firstHalf = 0, secondHalf = 0;
  for (std::string const& e : c.events) {
    // Events read "name@begin+length". The last '@' is taken because a name may hold one itself,
    // and stoll stops at the '+': "Stim@1100+0" gives 1100.
    const long long at = std::stoll(e.substr(e.rfind('@') + 1));
    (at < n ? firstHalf : secondHalf) += 1;
  }
  // The state events that the join adds keep the balance: one begins at 0 and counts for the first
  // half, the other begins at exactly n and counts for the second.
  EXPECT_EQ(firstHalf, secondHalf);
}

}  // namespace

// The first page the recording viewer shows, with every processor off, holds
// the values an independent reader (MNE-Python, the *.mne.json beside each
// file) gives for the same samples: ours in µV, MNE's in V.
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cmath>
#include <cstdlib>
#include <filesystem>

#include "plotpanes/traccebase.h"
#include "tracecore/recording/eegfileinfo.h"
#include "workbench_fixture.h"

namespace {

struct Case {
  const char* file;
  const char* reference;
};

QJsonObject Reference(const std::string& path) {
  QFile file(QString::fromStdString(path));
  if (!file.open(QIODevice::ReadOnly)) return {};
  return QJsonDocument::fromJson(file.readAll()).object();
}

}  // namespace

TEST(FirstPage, EqualsTheIndependentReaderInMicrovolts) {
  const std::vector<Case> cases = {
      {"edf/test_generator.edf", "edf/test_generator.mne.json"},
      {"edf/test.edf", "edf/test.mne.json"},
      {"bdf/test.bdf", "bdf/test.mne.json"},
      {"brainvision/test.vhdr", "brainvision/test.mne.json"},
  };
  for (const Case& c : cases) {
    const std::string path = rawtest::SharedFile(c.file);
    if (!qextest::HaveRealFile(path)) continue;
    SCOPED_TRACE(c.file);
    rawtest::Boxes boxes;
    rawtest::Workbench wb;
    ASSERT_TRUE(wb.Open(path));
    ASSERT_TRUE(GW().m_bDataOpen);
    ASSERT_EQ(GW().GetNumWindows(), 4);  // the trace window, the scalp map, the spectral maps, the spectrum
    auto* window = dynamic_cast<TracceBase*>(*GW().GetWinBegin());
    ASSERT_NE(window, nullptr);
    ASSERT_NE(window->GetTrax(), nullptr);
    EXPECT_GT(window->GetTrax()->GetScreenSmpl(), 0u);
    EXPECT_EQ(window->GetFirstSample(), 0);
    EEGFileInfoType* rec = window->GetRecording();
    ASSERT_NE(rec, nullptr);
    EEGTraceInfoType* trace = rec->GetTIT();
    for (ProcBase* p : trace->GetProcessors()) p->SetEnable(nullptr, false);
    trace->m_nViewStartSmpl = 0;
    rec->LoadData();

    const QJsonObject ref = Reference(rawtest::SharedFile(c.reference));
    ASSERT_FALSE(ref.isEmpty());
    const double sfreq = ref["sfreq"].toDouble();
    int compared = 0;
    for (const QJsonValue& value : ref["channels"].toArray()) {
      const QJsonObject ch = value.toObject();
      if (ch["unit"].toString() != QStringLiteral("V")) continue;
      SensorType const* sensor = trace->GetSensorByName(ch["name"].toString().toStdString().c_str());
      // MNE resamples slower channels to the fastest rate: only full-rate channels compare.
      if (!sensor || sensor->GetAcqSR() != static_cast<unsigned>(std::lround(sfreq))) continue;
      const QJsonObject at = ch["samples_at"].toObject();
      for (const QString& key : at.keys()) {
        const unsigned index = key.toUInt();
        if (index >= trace->m_nLoadedSmpl) continue;
        const double mne = at[key].toDouble() * 1e6;
        const double ours = sensor->Signal()[index];
        EXPECT_NEAR(ours, mne, 1e-3 * std::max(1.0, std::fabs(mne)))
            << ch["name"].toString().toStdString() << " @" << index;
        ++compared;
      }
    }
    EXPECT_GT(compared, 0);
    wb.client()->CmFileClose();
    EXPECT_FALSE(GW().m_bDataOpen);
  }
}

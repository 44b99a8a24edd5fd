// GDF and BCI2000 recordings opened in the recording viewer through the
// workbench, as a user opens them with File > Open and the format's filter.
#include <QApplication>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <list>

#include "plotpanes/traccebase.h"
#include "plotpanes/traxbase.h"
#include "qexformat/native_fixture.h"
#include "support/test_shots.h"
#include "support/test_support.h"
#include "tracecore/recording/eegfileinfo.h"
#include "tracecore/recording/sensorcodes.h"
#include "tracecore/recording/traceinfo.h"
#include "viewers/shared/tracewindow/tracceex.h"
#include "widgets/panekit/thechild.h"
#include "workbench_fixture.h"

namespace {

struct Case {
  std::string path;
  const char* shot;
  const char* firstSensor;
  unsigned int rate;
};

TEST(WorkbenchOpenFormats, GdfAndBci2000RecordingsShowTheirTraces) {
  const std::string gdf = rawtest::SharedFile("gdf/test_generator.gdf");
  std::vector<Case> cases = {{qextest::TestDataDir() + "bci2000/small.dat", "workbench-bci2000", "Ch0", 256}};
  if (qextest::HaveRealFile(gdf)) cases.push_back({gdf, "workbench-gdf", "squarewave", 200});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    rawtest::Boxes boxes;
    rawtest::Workbench wb;
    ASSERT_TRUE(wb.Open(c.path));
    ASSERT_TRUE(GW().m_bDataOpen);
    ASSERT_EQ(GW().GetNumWindows(), 4);  // the trace window, the scalp map, the spectral maps, the spectrum
    auto* window = dynamic_cast<TracceBase*>(*GW().GetWinBegin());
    ASSERT_NE(window, nullptr);
    EEGFileInfoType* rec = window->GetRecording();
    ASSERT_NE(rec, nullptr);
    EXPECT_EQ(rec->GetSR(), c.rate);
    std::list<SensorType const*> sensors;
    rec->GetTIT()->GetSensorsList(sensors, Sensor::Physical);
    ASSERT_FALSE(sensors.empty());
    EXPECT_EQ(sensors.front()->GetName(), c.firstSensor);
    EXPECT_GT(window->GetTrax()->GetScreenSmpl(), 0u);
    EXPECT_FALSE(boxes.Saw("Error") || boxes.Saw("could not"));
    QApplication::processEvents();
    qextest::SaveShot(wb.frame(), c.shot);
    wb.client()->CmFileClose();
  }
}

}  // namespace

namespace {

// A file name typed under the first filter (the native format's) opens with
// the driver that claims its extension.
TEST(WorkbenchOpenFormats, TypedNameOpensWithTheDriverOfItsExtension) {
  rawtest::Boxes boxes;
  rawtest::Workbench wb;
  QAction* item = wb.OpenItem();
  ASSERT_NE(item, nullptr);
  const std::string path = qextest::TestDataDir() + "bci2000/small.dat";
  ScalplineMDIClient::SetOpenDialog(
      [path](QWidget*, const QStringList&, const QString&, ScalplineMDIClient::OpenChoice& choice) {
        choice.path = path;
        choice.filterIndex = 1;
        return true;
      });
  item->trigger();
  QApplication::processEvents();
  EXPECT_TRUE(GW().m_bDataOpen);
  EXPECT_FALSE(boxes.Saw("Error") || boxes.Saw("could not"));
  wb.client()->CmFileClose();
}

}  // namespace

namespace {

// Channels of no known type open readable: a sound file's tracks and
// generically labelled channels of small values take the step their first
// page fits, not their type's 100 uV/mm, at which they would lie flat.
TEST(WorkbenchOpenFormats, ChannelsOfNoKnownTypeOpenAtAScaleTheirPageFits) {
  const std::string generic = qextest::MakeTempDir("generic") + "/generic.qex";
  qextest::NativeSpec spec;
  spec.rate = 250;
  spec.seconds = 20;
  spec.sensors = {"Channel 1", "Channel 2", "Channel 3", "Channel 4"};
  spec.sensorType = tracecore::TypeCode::Unknown;
  spec.value = [](int i, long long k) {
    return static_cast<float>(2.0 * std::sin(0.05 * static_cast<double>(k)) + 0.2 * i);
  };
  ASSERT_EQ(qextest::WriteNative(generic, spec), 0);
  for (std::string const& path : {qextest::TestDataDir() + "wav/stereo16.wav", generic}) {
    SCOPED_TRACE(path);
    rawtest::Boxes boxes;
    rawtest::Workbench wb;
    wb.frame()->resize(1400, 1000);
    ASSERT_TRUE(wb.Open(path));
    ASSERT_TRUE(GW().m_bDataOpen) << (boxes.boxes.empty() ? "" : boxes.boxes[0].text);
    auto* window = dynamic_cast<TracceBase*>(*GW().GetWinBegin());
    ASSERT_NE(window, nullptr);
    QApplication::processEvents();
    window->repaint();
    TraxBase* trax = window->GetTrax();
    EEGTraceInfoType* trace = window->GetRecording()->GetTIT();
    const std::vector<const ChnType*> shown(trax->GetDisplayed().begin(), trax->GetDisplayed().end());
    ASSERT_FALSE(shown.empty());
    const double lane =
        static_cast<double>(trax->GetGridRect().height()) / static_cast<double>(shown.size() + 1);
    const auto params = trax->GetChnToDrawParamsMap();
    const long long page = std::min<long long>(trace->GetNumRealSamples(0), trace->m_nViewLenSmpl);
    size_t checked = 0;
    for (const ChnType* c : shown) {
      // The derived traces of the default processors have a type of their own.
      if (c->GetType() != tracecore::TypeCode::Unknown) continue;
      ++checked;
      std::valarray<float> const* data = trace->GetChnData(c);
      ASSERT_NE(data, nullptr) << c->GetLabel();
      const size_t n = std::min(static_cast<size_t>(std::max(0LL, page)), data->size());
      const double spread = TracceEx::Spread(std::vector<float>(std::begin(*data), std::begin(*data) + n));
      ASSERT_GT(spread, 0) << c->GetLabel();
      // The page's swing takes a good part of its row, and stays in it.
      const double height = spread * params.at(c).m_PixPerUnit;
      EXPECT_GE(height, lane / 5) << c->GetLabel() << ": " << height << " pixels of a row of " << lane;
      EXPECT_LE(height, lane) << c->GetLabel();
    }
    EXPECT_EQ(checked, path == generic ? 4u : 2u);
    wb.client()->CmFileClose();
  }
}

}  // namespace

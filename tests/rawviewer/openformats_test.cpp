// GDF and BCI2000 recordings opened in the recording viewer through the
// workbench, as a user opens them with File > Open and the format's filter.
#include <QApplication>
#include <cstdlib>
#include <filesystem>
#include <list>
#include <set>
#include <string>

#include "formkit/events/eventsearchform.h"
#include "plotpanes/traccebase.h"
#include "support/test_modal.h"
#include "support/test_shots.h"
#include "support/test_support.h"
#include "tracecore/recording/eegfileinfo.h"
#include "viewers/raw/tracceeeg.h"
#include "widgets/panekit/thechild.h"
#include "widgets/widgetextras/commands.h"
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

// A BCI platform's GDF 1 recording whose event table holds only the
// platform's own codes (0x8001 and up): the Events Manager lists every entry,
// under the codes' names.
TEST(WorkbenchOpenFormats, Gdf1EventsOutsideTheStandardTableAreAllListed) {
  const std::string path = rawtest::SharedFile("gdf/openvibe_neurofeedback.gdf");
  QEX_SKIP_OR_FAIL_WITHOUT(path);
  rawtest::Boxes boxes;
  rawtest::Workbench wb;
  ASSERT_TRUE(wb.Open(path));
  auto* window = dynamic_cast<TracceEEG*>(*GW().GetWinBegin());
  ASSERT_NE(window, nullptr);
  QMenu* menu = window->GetChildMenu();
  ASSERT_NE(menu, nullptr);
  Q_EMIT menu->aboutToShow();
  QAction* manager = widgetextras::FindCommand(menu->actions(), TracceEEG::CM_EVENTS_MANAGER);
  ASSERT_NE(manager, nullptr);
  QString counts;
  std::set<std::string> types;
  qextest::InteractiveScope interactive;
  qextest::AnswerNextModal<TEventSearchForm>([&](TEventSearchForm* form) {
    counts = form->EditNumberEvents->text();
    for (int i = 0; i < form->lvEventTypes->topLevelItemCount(); ++i)
      types.insert(form->lvEventTypes->topLevelItem(i)->text(0).toStdString());
    form->reject();
  });
  manager->trigger();
  QApplication::processEvents();
  EXPECT_EQ(counts, "92 / 92");
  for (char const* code : {"0x8001", "0x8002", "0x8005", "0x8100", "0x8202"}) EXPECT_EQ(types.count(code), 1u) << code;
  wb.client()->CmFileClose();
}

}  // namespace

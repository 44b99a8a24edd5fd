// The 3-D scalp maps of both viewers on the user's road, the setting
// "Maps"/"Map2d" 0: a 10-20 recording in which one electrode carries a large
// square wave, opened with File > "ERP Mode Open" (its average) or "EEG Mode
// Open" (the recording), the map window's view commands from its menu. Every
// view shows the extreme at its electrode: on the side the view looks at,
// where that electrode sits.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMdiSubWindow>
#include <QTest>
#include <map>
#include <string>
#include <utility>

#include "../plotpanes/map_extreme.h"
#include "../rawviewer/direct_open.h"
#include "erp_workbench.h"
#include "plotpanes/mappa.h"
#include "qexformat/native_fixture.h"
#include "studio/studiocommands.h"
#include "studio/theframe.h"
#include "support/test_shots.h"
#include "syscore/platformobject.h"
#include "ttest_recording.h"
#include "viewers/average/maps/mappaep.h"
#include "widgets/widgetextras/commands.h"

namespace {

// The electrode of that name carries a square wave: 100 uV from 100 ms
// before to 100 ms after every second, 0 for the rest; a stimulus "T" at
// every second. Its average, 100 ms before to 400 ms after "T" without
// baseline correction, is highest at the trial's first sample, where the
// map's cursor starts.
std::string WriteHot(std::string const& dir, std::string const& hot) {
  qextest::NativeSpec spec;
  spec.rate = 250;
  spec.seconds = 30;
  spec.sensors = erptest::TenTwenty();
  int index = -1;
  for (size_t i = 0; i < spec.sensors.size(); ++i)
    if (spec.sensors[i] == hot) index = static_cast<int>(i);
  EXPECT_GE(index, 0);
  spec.value = [index](int i, long long k) { return i == index && (k + 25) % 250 < 50 ? 100.0f : 0.0f; };
  for (int s = 1; s < 29; ++s) spec.events.push_back({"T", Event::Class::Spot, 250 * s, 250 * s});
  const std::string path = dir + "/hot_" + hot + ".qex";
  EXPECT_EQ(qextest::WriteNative(path, spec), 0);
  return path;
}

MappaBase* MapWindow() {
  for (auto it = GW().GetWinBegin(); it != GW().GetWinEnd(); ++it)
    if (auto* w = dynamic_cast<MappaBase*>(*it)) return w;
  return nullptr;
}

// Where the extreme shows in a view, relative to the map's centre and size
// (x to the right, y down, each -0.5 to 0.5); `seen` false when the extreme
// does not show at all in that view. The hot electrode is the one extreme of
// the map, at whichever end of the scale; every other electrode reads the
// same value at the other end, which covers most of the head.
struct Spot {
  bool seen = false;
  double x = 0, y = 0;
};

qextest::MapExtreme Picture(MappaBase* window, int command, std::string const& shot) {
  QAction* view = widgetextras::FindCommand(window->GetChildMenu(), command);
  EXPECT_NE(view, nullptr) << command;
  if (!view) return {};
  view->trigger();
  window->repaint();
  QApplication::processEvents();
  const QImage picture = window->grab().toImage();
  if (!shot.empty()) qextest::SaveShot(picture, shot.c_str());
  return qextest::ExtremeOnScreen(picture, window->GetMapRect(), window->GetPaletteRect());
}

Spot SpotOf(MappaBase* window, qextest::MapExtreme const& e, bool high) {
  const QRect area = window->GetMapRect();
  Spot spot;
  const int count = high ? e.highCount : e.lowCount;
  const QPointF at = high ? e.high : e.low;
  spot.seen = count >= 10;
  spot.x = (at.x() - area.center().x()) / area.width();
  spot.y = (at.y() - area.center().y()) / area.height();
  return spot;
}

// The views of one hot electrode and what each must show.
void CheckViews(MappaBase* window, std::string const& hot, std::string const& viewer) {
  ASSERT_NE(window, nullptr);
  ASSERT_NE(window->GetMap(), nullptr);
  const std::string name = viewer + "_" + hot;
  std::map<int, qextest::MapExtreme> views;
  for (auto const& [command, label] :
       {std::pair{int{MappaEP::CmViewTop}, "top"}, std::pair{int{MappaEP::CmViewFront}, "front"},
        std::pair{int{MappaEP::CmViewBack}, "back"}, std::pair{int{MappaEP::CmViewLeft}, "left"},
        std::pair{int{MappaEP::CmViewRight}, "right"}})
    views[command] = Picture(window, command, name + "_" + label);
  // The view that faces the electrode; the hot electrode's end of the scale
  // is the one fewer pixels read there.
  const bool frontal = hot == "Fp1" || hot == "F3";
  const int home = frontal ? MappaEP::CmViewFront : hot == "T3" ? MappaEP::CmViewLeft : MappaEP::CmViewBack;
  const qextest::MapExtreme& facing = views[home];
  ASSERT_TRUE(facing.lowCount > 0 && facing.highCount > 0) << name;
  const bool high = facing.highCount < facing.lowCount;
  auto spot = [&](int command) { return SpotOf(window, views[command], high); };
  const Spot top = spot(MappaEP::CmViewTop), front = spot(MappaEP::CmViewFront),
             back = spot(MappaEP::CmViewBack), left = spot(MappaEP::CmViewLeft),
             right = spot(MappaEP::CmViewRight);
  if (frontal) {
    EXPECT_TRUE(front.seen) << name;
    EXPECT_FALSE(back.seen) << name;
    EXPECT_GT(front.x, 0.0) << name << ": facing the subject, the left is on the right";
  } else if (hot == "T3") {
    EXPECT_TRUE(left.seen) << name;
    EXPECT_FALSE(right.seen) << name;
  } else {
    EXPECT_TRUE(back.seen) << name;
    EXPECT_FALSE(front.seen) << name;
    EXPECT_GT(back.x, 0.0) << name << ": from behind, the right is on the right";
    EXPECT_TRUE(right.seen) << name;
    EXPECT_FALSE(left.seen) << name;
  }
  // From above, the nose up: the subject's left on the picture's left.
  if (hot == "F3") {
    ASSERT_TRUE(top.seen) << name;
    EXPECT_LT(top.y, -0.05) << name << " not at the front";
    EXPECT_LT(top.x, -0.02) << name << " not on the left";
  } else if (hot == "P4") {
    ASSERT_TRUE(top.seen) << name;
    EXPECT_GT(top.y, 0.05) << name << " not at the back";
    EXPECT_GT(top.x, 0.02) << name << " not on the right";
  }
}

class Map3D : public ::testing::Test {
 protected:
  void SetUp() override { GW().GetPlatform()->WriteCfgInt("Maps", "Map2d", 0); }
  void TearDown() override { GW().GetPlatform()->WriteCfgInt("Maps", "Map2d", 1); }
  rawtest::Boxes boxes;
  rawtest::Workbench wb;
};

}  // namespace

TEST_F(Map3D, AverageViewerShowsTheExtremeAtItsElectrode) {
  const std::string dir = qextest::MakeTempDir("erpmap3d");
  erptest::SaveMacro("T", "T", [](ErpMacroType& macro) { macro.m_BaselineEnable = false; });
  for (char const* hot : {"Fp1", "F3", "P4", "O2", "T3"}) {
    SCOPED_TRACE(hot);
    const std::string path = WriteHot(dir, hot);
    {
      qextest::InteractiveScope interactive;
      erptest::ChooseMacros({"T"}, averageviewer::ChoiceAutomatic);
      ASSERT_TRUE(erptest::OpenErp(wb, path));
    }
    MappaBase* map = MapWindow();
    ASSERT_NE(map, nullptr);
    ASSERT_NE(rawtest::BringForward(map), nullptr);
    CheckViews(map, hot, "erp_map3d");
    QAction* close = widgetextras::FindCommand(wb.frame()->GetMenu(), studio::CM_FILECLOSE);
    ASSERT_NE(close, nullptr);
    close->trigger();
    QApplication::processEvents();
  }
}

TEST_F(Map3D, RecordingViewerShowsTheExtremeAtItsElectrode) {
  const std::string dir = qextest::MakeTempDir("eegmap3d");
  for (char const* hot : {"F3", "P4", "T3"}) {
    SCOPED_TRACE(hot);
    ASSERT_TRUE(wb.Open(WriteHot(dir, hot)));
    MappaBase* map = MapWindow();
    ASSERT_NE(map, nullptr);
    ASSERT_NE(rawtest::BringForward(map), nullptr);
    CheckViews(map, hot, "eeg_map3d");
    QAction* close = widgetextras::FindCommand(wb.frame()->GetMenu(), studio::CM_FILECLOSE);
    ASSERT_NE(close, nullptr);
    close->trigger();
    QApplication::processEvents();
  }
}

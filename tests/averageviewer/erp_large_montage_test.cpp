// An average of a large montage (the 88 channels of ant/test_CA_208, as the
// amplifier maker's software exports it) through File > "ERP Mode Open": the
// scalp boxes and a channel matrix of every channel stay readable. Texts a
// box has no room for are left out, never written over each other, and the
// curves keep inside their boxes.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "erp_workbench.h"
#include "plotpanes/traxep.h"
#include "studio/studiocommands.h"
#include "studio/theframe.h"
#include "support/test_shots.h"
#include "tracecore/averaging/erpmacro.h"
#include "tracecore/recording/sensitivity.h"
#include "tracecore/sensors.h"
#include "widgets/widgetextras/colors.h"
#include "widgets/widgetextras/commands.h"
#include "widgets/widgetextras/messageevent.h"

namespace {

bool Trigger(TracceEP* window, int command) {
  QAction* action = widgetextras::FindCommand(window->GetChildMenu(), command);
  if (!action || !action->isEnabled()) return false;
  action->trigger();
  QApplication::processEvents();
  return true;
}

void FileClose(rawtest::Workbench& wb) {
  if (QAction* close = widgetextras::FindCommand(wb.frame()->GetMenu(), studio::CM_FILECLOSE))
    close->trigger();
  QApplication::processEvents();
}

// The BrainVision twin of the 88-channel recording copied into a folder of
// its own, averaged on its "Impedance" marker at the start for one second by
// "Automatic".
TracceEP* OpenLargeAverage(rawtest::Workbench& wb, int width = 1400, int height = 1000) {
  namespace fs = std::filesystem;
  const std::string dir = qextest::MakeTempDir("erplarge");
  for (char const* name : {"test_CA_208.vhdr", "test_CA_208.vmrk", "test_CA_208.eeg"})
    fs::copy_file(rawtest::SharedFile(std::string("ant/") + name), dir + "/" + name,
                  fs::copy_options::overwrite_existing);
  wb.frame()->resize(width, height);
  erptest::SaveMacro("Impedance", "Impedance", [](ErpMacroType& macro) {
    macro.m_PreMS = 0;
    macro.m_DurationMS = 1000;
    macro.m_BaselineEnable = false;
  });
  qextest::InteractiveScope interactive;
  erptest::ChooseMacros({"Impedance"}, averageviewer::ChoiceAutomatic);
  return erptest::OpenErp(wb, dir + "/test_CA_208.vhdr") ? erptest::TraceWindow() : nullptr;
}

// The boxes whose curve, in its macro's colour, runs inside the box instead
// of along its top and bottom edges.
int CurvesInside(TracceEP* window) {
  const QImage image = window->grab().toImage();
  AverageTypeBase* main = window->GetAverages().GetMainAvg();
  const QColor curve = widgetextras::FromColorRef(main->GetMacro()->m_Color);
  int inside = 0;
  for (auto const& [sensor, region] : window->GetTraxEP()->GetSensorRegions()) {
    const QRect box = erptest::Drawn(region, 980);
    long long all = 0, edge = 0;
    for (int y = box.top(); y <= box.bottom(); ++y)
      for (int x = box.left() + 2; x < box.right() - 2; ++x)
        if (image.pixelColor(x, y) == curve) {
          ++all;
          edge += y <= box.top() + 1 || y >= box.bottom() - 2;
        }
    inside += all > 0 && edge * 10 < all;
  }
  return inside;
}

}  // namespace

TEST(ErpLargeMontage, ScalpBoxesKeepTheirTextsApartAndTheirCurvesInside) {
  QEX_SKIP_OR_FAIL_WITHOUT(rawtest::SharedFile("ant/test_CA_208.vhdr"));
  rawtest::Boxes boxes;
  rawtest::Workbench wb;
  TracceEP* window = OpenLargeAverage(wb);
  ASSERT_NE(window, nullptr);
  AverageTypeBase* main = window->GetAverages().GetMainAvg();
  ASSERT_NE(main, nullptr);
  ASSERT_GT(main->GetNumAccepted(0), 0u);
  ASSERT_TRUE(Trigger(window, TracceEP::CM_DISPLAY_SCALP));
  const int inside = CurvesInside(window);
  qextest::SaveShot(wb.frame(), "erp_scalp_88_channels");
  TraxEP* trax = window->GetTraxEP();
  auto const& regions = trax->GetSensorRegions();
  ASSERT_GE(regions.size(), 60u);
  const int named =
      erptest::CheckTexts(trax, regions, 980, [](SensorType const* s) { return std::string(s->GetName()); });
  EXPECT_GE(named * 10, static_cast<int>(regions.size()) * 9)
      << named << " of " << regions.size() << " named";
  EXPECT_GE(inside * 10, static_cast<int>(regions.size()) * 8)
      << inside << " of " << regions.size() << " curves inside their boxes";
  FileClose(wb);

  // The layout is kept: the next average opens in it, as readable.
  window = OpenLargeAverage(wb);
  ASSERT_NE(window, nullptr);
  QApplication::processEvents();
  ASSERT_EQ(window->GetDisplayMode(), TraxEP::Scalp);
  const int again = CurvesInside(window);
  EXPECT_GE(again * 10, static_cast<int>(window->GetTraxEP()->GetSensorRegions().size()) * 8) << again;
  FileClose(wb);
}

// The grid picker's choice of 9 rows of 10 holds every channel of the montage.
TEST(ErpLargeMontage, ChannelMatrixOfEveryChannelKeepsItsTextsApart) {
  QEX_SKIP_OR_FAIL_WITHOUT(rawtest::SharedFile("ant/test_CA_208.vhdr"));
  rawtest::Boxes boxes;
  rawtest::Workbench wb;
  TracceEP* window = OpenLargeAverage(wb);
  ASSERT_NE(window, nullptr);
  ASSERT_TRUE(Trigger(window, TracceEP::CM_DISPLAY_BY_CHN));
  // The toolbar's "Grid" opens the picker, which answers with its choice.
  rawtest::Choose(wb, TracceEP::CM_ERP_TABLE, true);
  widgetextras::SendWindowMessage(window, TracceEP::IDC_ERP_TABLE, (9u << 16) | 10u, 0);
  QApplication::processEvents();
  window->grab();
  qextest::SaveShot(wb.frame(), "erp_matrix_88_channels");
  TraxEP* trax = window->GetTraxEP();
  auto const& regions = trax->GetChnRegions();
  // The recording's channels and the viewer's computed ones.
  ASSERT_GE(regions.size(), 88u);
  const int named = erptest::CheckTexts(trax, regions, 970, [](ChnType const* c) { return c->GetLabel(); });
  // Only the longest names ("BIP10-RF") may not fit a box a tenth of the area wide.
  EXPECT_GE(named * 10, static_cast<int>(regions.size()) * 8)
      << named << " of " << regions.size() << " named";
  FileClose(wb);
}

namespace {

struct ScalpScale {
  int step = -1, height = 0;
};

// The frame at `width` by `height`, the scalp boxes drawn.
ScalpScale ResizeAndLook(rawtest::Workbench& wb, TracceEP* window, int width, int height) {
  if (width > 0) wb.frame()->resize(width, height);
  QApplication::processEvents();
  window->grab();
  QApplication::processEvents();
  TraxEP* trax = window->GetTraxEP();
  if (trax->GetSensorRegions().empty()) return {};
  return {Sens::GetSensIndex(trax->GetScalpSens()), trax->GetSensorRegions().begin()->second.m_height};
}

}  // namespace

// The scale of the scalp boxes fits the boxes the window has now: a window
// made smaller and larger again, or the next average opened in the layout,
// shows the scale of the boxes that window first had.
TEST(ErpLargeMontage, ScalpScaleFollowsTheBoxesWhateverCameBefore) {
  QEX_SKIP_OR_FAIL_WITHOUT(rawtest::SharedFile("ant/test_CA_208.vhdr"));
  rawtest::Boxes boxes;
  rawtest::Workbench wb;
  wb.frame()->resize(780, 780);
  QApplication::processEvents();
  TracceEP* window = OpenLargeAverage(wb, 780, 780);
  ASSERT_NE(window, nullptr);
  ASSERT_TRUE(Trigger(window, TracceEP::CM_DISPLAY_SCALP));
  const ScalpScale first = ResizeAndLook(wb, window, 0, 0);
  ASSERT_GT(first.height, 0);
  const ScalpScale small = ResizeAndLook(wb, window, 500, 420);
  EXPECT_GT(small.step, first.step) << "boxes of " << small.height << " pixels";
  // The window's bars may take a few pixels more as they settle: a box as
  // many pixels lower may take the next step.
  auto expectLike = [&first](ScalpScale const& now) {
    EXPECT_NEAR(now.height, first.height, 4);
    EXPECT_NEAR(now.step, first.step, now.height == first.height ? 0 : 1)
        << "boxes of " << now.height << " pixels against " << first.height;
  };
  expectLike(ResizeAndLook(wb, window, 780, 780));
  FileClose(wb);
  window = OpenLargeAverage(wb, 780, 780);
  ASSERT_NE(window, nullptr);
  ASSERT_EQ(window->GetDisplayMode(), TraxEP::Scalp);
  expectLike(ResizeAndLook(wb, window, 0, 0));
  FileClose(wb);
}

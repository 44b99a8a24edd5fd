// The first picture of a new average window on the user's road (File > "ERP
// Mode Open" on brainvision/test.vhdr, the "S255" average by "Automatic"):
// its waves are seen, in the traces and in the scalp view, without a press
// of Up or Down.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QTest>
#include <algorithm>
#include <set>

#include "erp_workbench.h"
#include "plotpanes/traxep.h"
#include "studio/studiocommands.h"
#include "studio/theframe.h"
#include "support/test_shots.h"
#include "widgets/widgetextras/commands.h"

namespace {

// The window's picture, and that picture after every curve was flattened onto
// its zero line by pressing Down to the coarsest sensitivity: the pixels that
// differ are those of the waves.
struct Waves {
  QImage shown, flat;
  bool Differs(int x, int y) const { return shown.pixel(x, y) != flat.pixel(x, y); }
};

Waves Picture(TracceEP* window) {
  Waves w;
  w.shown = window->grab().toImage();
  for (int i = 0; i < Sens::kStepCount; ++i) QTest::keyClick(window, Qt::Key_Down);
  QApplication::processEvents();
  w.flat = window->grab().toImage();
  return w;
}

}  // namespace

TEST(ErpFirstPicture, TracesAndScalpBoxesShowTheirWaves) {
  const std::string shared = rawtest::SharedFile("brainvision/test.vhdr");
  QEX_SKIP_OR_FAIL_WITHOUT(shared);
  const std::string path = erptest::CopyRecording(qextest::MakeTempDir("erpfirst"));
  rawtest::Boxes boxes;
  rawtest::Workbench wb;
  wb.frame()->resize(1400, 1000);
  erptest::SaveMacro("S255", "S255");
  {
    qextest::InteractiveScope interactive;
    erptest::ChooseMacros({"S255"}, averageviewer::ChoiceAutomatic);
    ASSERT_TRUE(erptest::OpenErp(wb, path));
  }
  TracceEP* window = erptest::TraceWindow();
  ASSERT_NE(window, nullptr);
  ASSERT_EQ(window->GetDisplayMode(), TraxEP::Array);
  qextest::SaveShot(wb.frame(), "erp_first_picture");
  const QRect grid = window->GetTraxEP()->GetGridRect();
  const int channels = window->GetTraxEP()->GetNumDisplayed();
  ASSERT_GT(channels, 0);

  // Traces: a wave of a few microvolts moves its curve over rows, where a
  // flat line keeps to one.
  const Waves traces = Picture(window);
  long long moved = 0;
  for (int x = grid.left() + 1; x < grid.right(); ++x)
    for (int y = grid.top(); y <= grid.bottom(); ++y) moved += traces.Differs(x, y);
  EXPECT_GT(static_cast<double>(moved) / (grid.width() - 2) / channels, 1.5)
      << "the traces are drawn flat: " << moved << " pixels off their zero lines";

  // Scalp view: the curves move inside their boxes, not pinned to their edges.
  QAction* scalp = widgetextras::FindCommand(window->GetChildMenu(), TracceEP::CM_DISPLAY_SCALP);
  ASSERT_NE(scalp, nullptr);
  scalp->trigger();
  QApplication::processEvents();
  ASSERT_EQ(window->GetDisplayMode(), TraxEP::Scalp);
  qextest::SaveShot(wb.frame(), "erp_first_scalp");
  const Waves inBoxes = Picture(window);
  int readable = 0, seen = 0;
  for (auto const& [sensor, region] : window->GetTraxEP()->GetSensorRegions()) {
    // The box as drawn: 980 per mille of the region.
    const int w = region.m_width * 980 / 1000, h = region.m_height * 980 / 1000;
    const int top = region.m_cy - h / 2, bottom = region.m_cy + h / 2 - 1;
    std::set<int> rows;
    long long pinned = 0, all = 0;
    for (int x = region.m_cx - w / 2 + 2; x < region.m_cx + w / 2 - 2; ++x)
      for (int y = top; y <= bottom; ++y)
        if (inBoxes.Differs(x, y)) {
          ++all;
          rows.insert(y);
          pinned += y <= top + 1 || y >= bottom - 1;
        }
    ++seen;
    if (all > 0 && pinned * 10 < all && rows.size() >= 4) ++readable;
  }
  ASSERT_GT(seen, 10);
  EXPECT_GE(readable * 10, seen * 8) << readable << " of " << seen << " boxes show their wave";
  QAction* close = widgetextras::FindCommand(wb.frame()->GetMenu(), studio::CM_FILECLOSE);
  ASSERT_NE(close, nullptr);
  close->trigger();
  QApplication::processEvents();
}

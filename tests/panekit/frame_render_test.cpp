// The workbench's look, rendered: a frame with its menu bar, toolbars, status
// bar and two data windows. With QEX_FRAME_SHOT set to a file path the picture
// is saved there (and the open File menu beside it, with "-menu" added).
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <cstdlib>

#include "panekit/studio_fixture.h"
#include "syscore/platformobject.h"
#include "syscore/user.h"
#include "widgets/panekit/palette.h"

namespace {

// A scalp map: a head with a colour field and the colour scale beside it.
class MapChild : public qextest::TracesChild {
 public:
  MapChild(GlobalWindow& gw, PModule* module, int number, const char* name)
      : TracesChild(gw, module, number, name) {}
  void CreateGadgets() override {}
  void Draw(QPainter& dc, bool, QRect& rect) override {
    dc.setRenderHint(QPainter::Antialiasing);
    const int size = std::min(rect.width() - 90, rect.height()) - 30;
    const QRect head(15, 15, size, size);
    QRadialGradient field(head.center() + QPoint(-size / 6, -size / 8), size / 1.6);
    for (int step = 0; step < panekit::kScaleLength; step += 7)
      field.setColorAt(step / 77.0, panekit::ScaleColor(2, step));
    QPainterPath outline;
    outline.addEllipse(head);
    dc.fillPath(outline, field);
    dc.setPen(QPen(QColor(40, 40, 40), 2));
    dc.drawPath(outline);
    dc.drawLine(head.center().x() - 10, head.top(), head.center().x(), head.top() - 10);
    dc.drawLine(head.center().x(), head.top() - 10, head.center().x() + 10, head.top());
    WinPlatform platform;
    QFont font;
    font.setPixelSize(11);
    DrawPalette(dc, &platform, 2, QRect(head.right() + 30, 40, 16, size - 60), 1, font, true, false, "uV",
                8.0, -8.0, TA_LEFT);
  }
};

using FrameLook = qextest::StudioTest;

TEST_F(FrameLook, FrameWithDataWindows) {
  // The windows' own fonts, as the user left them.
  gw.GetUser()->PutInt("Traces", "ChildFontHgh", 13);
  gw.GetUser()->PutString("Traces", "ChildFontNam", "DejaVu Sans");
  MakeFrame();
  frame->GetBmpMenu()->SetShowLines(false);
  frame->show();
  qextest::TracesChild* traces = OpenChild(0, "Traces");
  MapChild* map = OpenChild<MapChild>(1, "Map");
  client->tileSubWindows();
  QMdiSubWindow* tracesHost = gw.GetRelativeChild(traces);
  client->setActiveSubWindow(tracesHost);
  traces->EvKillFocus(nullptr);
  map->EvSetFocus(nullptr);
  map->EvKillFocus(nullptr);
  traces->EvSetFocus(nullptr);
  traces->SetStatus("Fp1  -12.4 uV   00:01:23.450");
  QCoreApplication::processEvents();

  const QImage shot = frame->grab().toImage();
  ASSERT_FALSE(shot.isNull());
  EXPECT_EQ(tracesHost->windowTitle(), "EEG Traces");
  EXPECT_EQ(gw.GetRelativeChild(map)->windowTitle(), "Scalp Map");
  EXPECT_TRUE(traces->GetToolbar(1)->isVisible());
  // The traces are drawn inside their window.
  const QPoint origin = traces->mapTo(frame.get(), QPoint(0, 0));
  int traceInk = 0;
  for (int x = 60; x < traces->width() - 10; x += 3)
    for (int y = 0; y < traces->height(); ++y)
      if (shot.pixelColor(origin + QPoint(x, y)) == QColor(20, 60, 160)) ++traceInk;
  EXPECT_GT(traceInk, 50);

  if (const char* path = std::getenv("QEX_FRAME_SHOT")) {
    ASSERT_TRUE(shot.save(QString::fromUtf8(path)));
    QMenu* file = frame->GetMenu()->actions()[0]->menu();
    file->setActiveAction(file->actions()[1]);
    QString menuPath = QString::fromUtf8(path);
    menuPath.insert(menuPath.lastIndexOf('.'), "-menu");
    ASSERT_TRUE(file->grab().save(menuPath));
  }
}

}  // namespace

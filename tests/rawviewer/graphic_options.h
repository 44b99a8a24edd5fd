#pragma once
// "Graphic Options" as a user reaches it with a data window in front: the
// frame's Tools > "Bitmap Options...", the radio buttons, OK; then the
// window's picture copied by Window > "Copy Current View to Clipboard".
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDialogButtonBox>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMimeData>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <string>

#include "studio/studiocommands.h"
#include "studio/theframe.h"
#include "support/test_modal.h"
#include "support/test_shots.h"
#include "syscore/platformobject.h"
#include "viewers/shared/plugin/datamesswin.h"
#include "widgets/panekit/bmputil.h"
#include "widgets/panekit/globalwindow.h"
#include "widgets/panekit/thechild.h"
#include "widgets/widgetextras/commands.h"

namespace rawtest {

// Chooses the clipboard and file depth codes in Graphic Options opened from
// the menu over the active window `front`, and copies that window: the bits a
// pixel of the copied bitmap, or 0 when something on the way failed (reported).
inline int GraphicOptionsThenCopy(TheFrame* frame, QMdiArea* client, TheChild* front, int clip, int file) {
  const std::string name = front->GetName();
  QAction* options = widgetextras::FindCommand(frame->GetMenu(), DataMessWin::CM_LIB_BITMAP_OPTIONS);
  QAction* copy = widgetextras::FindCommand(frame->GetMenu(), studio::CM_SAVETOCLIP);
  if (!options || !copy) {
    ADD_FAILURE() << name << ": no Bitmap Options or no copy in the menu";
    return 0;
  }
  frame->UpdateCommands();
  EXPECT_EQ(options->text().remove('&').toStdString(), "Bitmap Options...");
  EXPECT_TRUE(options->isEnabled()) << name;
  QMdiSubWindow* host = client->activeSubWindow();
  EXPECT_EQ(host, GW().GetRelativeChild(front)) << name << " is not in front";
  QString title;
  QMdiSubWindow* over = nullptr;
  qextest::AnswerLater<BitmapDlg>(
      [&](BitmapDlg* dialog) {
        title = dialog->windowTitle();
        over = client->activeSubWindow();
        qextest::SaveShot(frame, ("graphic_options_over_" + name).c_str());
        if (auto* b = dynamic_cast<QRadioButton*>(widgetextras::FindItem(dialog, BitmapDlg::kClipIds[clip])))
          QTest::mouseClick(b, Qt::LeftButton);
        if (auto* b = dynamic_cast<QRadioButton*>(widgetextras::FindItem(dialog, BitmapDlg::kFileIds[file])))
          QTest::mouseClick(b, Qt::LeftButton);
        QTest::mouseClick(dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok),
                          Qt::LeftButton);
      },
      250);
  options->trigger();
  QApplication::processEvents();
  EXPECT_EQ(title.toStdString(), "Graphic Options") << name;
  EXPECT_EQ(over, host) << name << ": the dialog did not come up over the window in front";
  EXPECT_EQ(client->activeSubWindow(), host) << name;
  EXPECT_EQ(GW().GetPlatform()->ReadCfgInt("BitmapOptions", "NumColorsClip", -1), clip) << name;
  EXPECT_EQ(GW().GetPlatform()->ReadCfgInt("BitmapOptions", "NumColorsFile", -1), file) << name;

  QApplication::clipboard()->clear();
  copy->trigger();
  QApplication::processEvents();
  const QMimeData* copied = QApplication::clipboard()->mimeData();
  const QByteArray bmp = copied ? copied->data("image/bmp") : QByteArray();
  if (bmp.size() <= 30 || !bmp.startsWith("BM")) {
    ADD_FAILURE() << name << ": no bitmap copied";
    return 0;
  }
  return static_cast<unsigned char>(bmp[28]);
}

}  // namespace rawtest

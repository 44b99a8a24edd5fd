// A file dialog's completion list closes with the dialog and stays closed:
// a list left up over the form that asked would keep the mouse, and the next
// click there would only take it away.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QCompleter>
#include <QFileDialog>
#include <QLineEdit>
#include <QTest>
#include <fstream>

#include "support/test_support.h"

namespace {

TEST(FileDialogs, TheCompletionListClosesWithItsDialogAndStaysClosed) {
  const std::string dir = qextest::MakeTempDir("completion");
  for (char const* name : {"speller.xml", "speller_sensors.txt"}) std::ofstream(dir + name) << "x";
  QWidget form;
  form.resize(400, 300);
  form.show();
  QFileDialog dialog(&form);
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setDirectory(QString::fromStdString(dir));
  dialog.show();
  QApplication::processEvents();
  auto* name = dialog.findChild<QLineEdit*>("fileNameEdit");
  ASSERT_NE(name, nullptr);
  QCompleter* completer = name->completer();
  ASSERT_NE(completer, nullptr);
  // A name typed in: its completions come up in the list.
  name->setFocus();
  QTest::keyClicks(QApplication::focusWidget(), "spel");
  QTRY_VERIFY_WITH_TIMEOUT(completer->popup()->isVisible(), 3000);

  // Closed while the list is up, and the list asked for again afterwards, as
  // a folder read in the background does.
  static_cast<QDialog&>(dialog).accept();
  QApplication::processEvents();
  EXPECT_FALSE(completer->popup()->isVisible());
  completer->complete();
  QTest::qWait(50);
  EXPECT_FALSE(completer->popup()->isVisible()) << "the list came up with its dialog closed";
  EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
}

}  // namespace

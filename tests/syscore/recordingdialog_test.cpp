// The recordings' open dialog lists the files whose names are not UTF-8 (Qt
// leaves them out) and hands back their real bytes, whichever way a user
// chooses them.
#include "syscore/recordingdialog.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <utime.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QTest>
#include <QTreeView>
#include <functional>

#include "support/test_modal.h"
#include "support/test_support.h"

namespace {

const QString kLatin1Shown = QString::fromUtf8("caf\xEF\xBF\xBD.edf");  // "caf\xE9.edf" as shown

// A folder holding an EDF under a UTF-8 name, the same bytes under a Latin-1
// name, and a text file under a Latin-1 name, all with one time.
struct Folder {
  Folder() {
    dir = qextest::MakeTempDir("foreign");
    for (std::string const& name : {std::string("ok.edf"), latin1, std::string("note\xE9.txt")}) {
      qextest::WriteFile(dir + name, std::string(300, 'x'));
      utimbuf times{1600000000, 1600000000};
      utime((dir + name).c_str(), &times);
    }
  }
  std::string dir;
  std::string latin1 = "caf\xE9.edf";
};

QModelIndex Row(QFileDialog& dialog, QString const& name) { return qextest::FileDialogRow(&dialog, name); }

// The dialog shown on the folder under the EDF filter, once Qt listed it.
void ShowOn(syscore::RecordingOpenDialog& dialog, Folder const& folder) {
  dialog.setNameFilters({"EDF Files (*.edf)", "All Files (*)"});
  dialog.setDirectory(QString::fromStdString(folder.dir));
  dialog.resize(700, 450);
  dialog.show();
  dialog.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
  QTRY_VERIFY_WITH_TIMEOUT(Row(dialog, "ok.edf").isValid(), 10000);
}

TEST(RecordingOpenDialog, ListsNamesThatAreNotUtf8AsQtListsTheOthers) {
  Folder folder;
  syscore::RecordingOpenDialog dialog(nullptr);
  ShowOn(dialog, folder);
  QTRY_VERIFY(Row(dialog, kLatin1Shown).isValid());
  const QModelIndex own = Row(dialog, "ok.edf"), added = Row(dialog, kLatin1Shown);
  EXPECT_GT(added.row(), own.row()) << "the added rows follow Qt's own";
  EXPECT_TRUE(added.data(Qt::ToolTipRole).toString().contains("not in UTF-8"));
  EXPECT_TRUE(added.data(Qt::ToolTipRole).toString().contains("caf\\xE9.edf"));
  EXPECT_EQ(added.data(syscore::RecordingOpenDialog::kPathBytesRole).toByteArray().toStdString(),
            folder.dir + folder.latin1);
  // Size, type and date read as for a file Qt lists with the same bytes and time.
  for (int column = 1; column < 4; ++column)
    EXPECT_EQ(added.siblingAtColumn(column).data().toString(), own.siblingAtColumn(column).data().toString())
        << "column " << column;
  EXPECT_FALSE(Row(dialog, QString::fromUtf8("note\xEF\xBF\xBD.txt")).isValid())
      << "the EDF filter shows no text file";

  // The filter chosen in its box as a user does: the text file comes, the EDF stays.
  ASSERT_TRUE(qextest::ChooseFileDialogFilter(&dialog, "All Files"));
  QTRY_VERIFY(Row(dialog, QString::fromUtf8("note\xEF\xBF\xBD.txt")).isValid());
  EXPECT_TRUE(Row(dialog, kLatin1Shown).isValid());
  ASSERT_TRUE(qextest::ChooseFileDialogFilter(&dialog, "EDF Files"));
  QTRY_VERIFY(!Row(dialog, QString::fromUtf8("note\xEF\xBF\xBD.txt")).isValid());

  // Sorting by another column and coming back from another folder keep the
  // row chosen and the added rows after Qt's.
  qextest::ClickFileDialogRow(&dialog, Row(dialog, kLatin1Shown));
  dialog.setViewMode(QFileDialog::Detail);
  auto* tree = dialog.findChild<QTreeView*>("treeView");
  ASSERT_NE(tree, nullptr);
  QHeaderView* header = tree->header();
  QTest::mouseClick(
      header->viewport(), Qt::LeftButton, {},
      QPoint(header->sectionViewportPosition(1) + header->sectionSize(1) / 2, header->height() / 2));
  QApplication::processEvents();
  const QModelIndexList selected = tree->selectionModel()->selectedRows();
  ASSERT_EQ(selected.size(), 1);
  EXPECT_EQ(selected.front().data().toString(), kLatin1Shown);
  EXPECT_EQ(selected.front().row(), tree->model()->rowCount(tree->rootIndex()) - 1);
  dialog.setDirectory(QString::fromStdString(qextest::MakeTempDir("elsewhere")));
  QApplication::processEvents();
  EXPECT_FALSE(Row(dialog, kLatin1Shown).isValid());
  dialog.setDirectory(QString::fromStdString(folder.dir));
  QTRY_VERIFY(Row(dialog, "ok.edf").isValid());
  EXPECT_GT(Row(dialog, kLatin1Shown).row(), Row(dialog, "ok.edf").row());
}

TEST(RecordingOpenDialog, EveryWayOfChoosingARowGivesItsBytes) {
  Folder folder;
  using Way = std::function<void(syscore::RecordingOpenDialog&, QModelIndex const&)>;
  auto box = [](QFileDialog& dialog) { return dialog.findChild<QLineEdit*>("fileNameEdit"); };
  const Way clickThenOpen = [](syscore::RecordingOpenDialog& dialog, QModelIndex const& row) {
    qextest::ClickFileDialogRow(&dialog, row);
    QPushButton* open = dialog.findChild<QDialogButtonBox*>("buttonBox")->button(QDialogButtonBox::Open);
    ASSERT_TRUE(open->isEnabled());
    QTest::mouseClick(open, Qt::LeftButton);
  };
  const Way clickThenReturn = [](syscore::RecordingOpenDialog& dialog, QModelIndex const& row) {
    qextest::ClickFileDialogRow(&dialog, row);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  };
  const Way doubleClick = [](syscore::RecordingOpenDialog& dialog, QModelIndex const& row) {
    qextest::ClickFileDialogRow(&dialog, row, true);
  };
  const Way returnInTheNameBox = [&box](syscore::RecordingOpenDialog& dialog, QModelIndex const& row) {
    qextest::ClickFileDialogRow(&dialog, row);
    EXPECT_EQ(box(dialog)->text(), row.data().toString());
    QTest::mouseClick(box(dialog), Qt::LeftButton);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  };
  // The first letters typed, the rest completed from the box's list.
  const Way typed = [&box](syscore::RecordingOpenDialog& dialog, QModelIndex const& row) {
    QTest::mouseClick(box(dialog), Qt::LeftButton);
    QTest::keyClicks(QApplication::focusWidget(), row.data().toString().left(3));
    QTRY_VERIFY(QApplication::activePopupWidget());
    QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_Down);
    QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_Return);
    EXPECT_EQ(box(dialog)->text(), row.data().toString());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  };
  struct Case {
    char const* what;
    Way way;
  };
  for (Case const& c : {Case{"click, Open", clickThenOpen}, Case{"click, Return", clickThenReturn},
                        Case{"double click", doubleClick}, Case{"Return in the name box", returnInTheNameBox},
                        Case{"completed", typed}}) {
    for (std::string const& name : {folder.latin1, std::string("ok.edf")}) {
      syscore::RecordingOpenDialog dialog(nullptr);
      ShowOn(dialog, folder);
      const QString shown = QString::fromStdString(name);
      QTRY_VERIFY(Row(dialog, shown).isValid());
      c.way(dialog, Row(dialog, shown));
      QApplication::processEvents();
      EXPECT_EQ(dialog.result(), QDialog::Accepted) << c.what << ", " << name;
      EXPECT_FALSE(dialog.isVisible()) << c.what << ", " << name;
      EXPECT_EQ(dialog.ChosenPath(), folder.dir + name) << c.what;
      EXPECT_EQ(QDir(dialog.directory()).absolutePath().toStdString() + "/", folder.dir) << c.what;
    }
  }
}

// Several files chosen at once, one of each kind: both paths come back.
TEST(RecordingOpenDialog, SeveralChosenTogetherGiveEveryPath) {
  Folder folder;
  syscore::RecordingOpenDialog dialog(nullptr);
  dialog.setFileMode(QFileDialog::ExistingFiles);
  ShowOn(dialog, folder);
  QTRY_VERIFY(Row(dialog, kLatin1Shown).isValid());
  qextest::ClickFileDialogRow(&dialog, Row(dialog, "ok.edf"));
  qextest::ClickFileDialogRow(&dialog, Row(dialog, kLatin1Shown), false, Qt::ControlModifier);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  QApplication::processEvents();
  ASSERT_EQ(dialog.result(), QDialog::Accepted);
  EXPECT_EQ(dialog.ChosenPaths(),
            (std::vector<std::string>{folder.dir + "ok.edf", folder.dir + folder.latin1}));
}

}  // namespace

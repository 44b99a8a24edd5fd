// The recordings' open dialog lists the files whose names are not UTF-8 (Qt
// leaves them out) and hands back their real bytes, whichever way a user
// chooses them.
#include "syscore/recordingdialog.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <utime.h>

#include <QAbstractItemView>
#include <QAbstractProxyModel>
#include <QApplication>
#include <QCompleter>
#include <QDialogButtonBox>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <filesystem>
#include <functional>
#include <memory>

#include "support/test_modal.h"
#include "support/test_shots.h"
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

// The path of a row of the dialog's list, byte for byte.
std::string PathOfRow(QModelIndex const& row) {
  const QByteArray bytes = row.data(syscore::RecordingOpenDialog::kPathBytesRole).toByteArray();
  return bytes.isEmpty()
             ? QFile::encodeName(row.data(QFileSystemModel::FilePathRole).toString()).toStdString()
             : bytes.toStdString();
}

// The row of the file whose path holds these bytes; invalid when none.
QModelIndex RowOfPath(QFileDialog& dialog, std::string const& path) {
  QAbstractItemView* view = qextest::FileDialogView(&dialog);
  const QModelIndex root = view->rootIndex();
  for (int r = 0; r < view->model()->rowCount(root); ++r)
    if (PathOfRow(view->model()->index(r, 0, root)) == path) return view->model()->index(r, 0, root);
  return QModelIndex();
}

std::vector<std::string> SelectedPaths(QFileDialog& dialog) {
  std::vector<std::string> paths;
  for (QModelIndex const& row : qextest::FileDialogView(&dialog)->selectionModel()->selectedRows())
    paths.push_back(PathOfRow(row));
  return paths;
}

// Types the text where the keyboard focus is, a key event for each character,
// whatever the keyboard's layout (U+FFFD included).
void TypeText(QString const& text) {
  for (QChar c : text) {
    QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
    QApplication::sendEvent(QApplication::focusWidget(), &press);
    QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
    QApplication::sendEvent(QApplication::focusWidget(), &release);
  }
}

// The dialog shown on the folder under the filters, once it lists the file.
void ShowOn(syscore::RecordingOpenDialog& dialog, std::string const& dir, QStringList const& filters,
            std::string const& listed) {
  dialog.setNameFilters(filters);
  dialog.setDirectory(QString::fromStdString(dir));
  dialog.resize(700, 450);
  dialog.show();
  dialog.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
  QTRY_VERIFY_WITH_TIMEOUT(RowOfPath(dialog, dir + listed).isValid(), 10000);
}

// The dialog shown on the folder under the EDF filter, once Qt listed it.
void ShowOn(syscore::RecordingOpenDialog& dialog, Folder const& folder) {
  ShowOn(dialog, folder.dir, {"EDF Files (*.edf)", "All Files (*)"}, "ok.edf");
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

// At the size it opens with, the details show Size, Type and Date Modified
// whole beside a file's name.
// The suite's open and save dialogs, and the plain ones of its forms: every
// details column as wide as the texts of its rows (the size of a 900-byte
// file and of a 1.5 MB one, the type, the date), beside a long name.
TEST(RecordingOpenDialog, OpensWideEnoughForTheDetailsColumns) {
  const std::string dir = qextest::MakeTempDir("wide");
  qextest::WriteFile(dir + "/Subject 12 - resting state, eyes closed.edf", std::string(900, 'x'));
  qextest::WriteFile(dir + "/b.edf", std::string(1536 * 1024 + 77, 'x'));
  struct Case {
    char const* name;
    std::function<std::unique_ptr<QFileDialog>()> make;
    bool wide;  // opens wide enough for every column beside the name
  };
  const Case cases[] = {
      {"open", [] { return std::make_unique<syscore::RecordingOpenDialog>(nullptr, "Open"); }, true},
      {"save",
       [&dir] {
         return std::make_unique<syscore::RecordingSaveDialog>(nullptr, "Save", dir + "/new.edf",
                                                               QStringList{"EDF Files (*.edf)"});
       },
       true},
      // What Qt's save function shows, as the forms' exports ask for it.
      {"Qt's save",
       [] {
         auto d = std::make_unique<QFileDialog>(nullptr, "Export");
         d->setOption(QFileDialog::DontUseNativeDialog);
         d->setAcceptMode(QFileDialog::AcceptSave);
         return d;
       },
       true},
      // What Qt's open function shows, as the forms' imports ask for it.
      {"form's",
       [] {
         auto d = std::make_unique<QFileDialog>(nullptr, "Pick");
         d->setOption(QFileDialog::DontUseNativeDialog);
         return d;
       },
       true},
  };
  for (Case const& c : cases) {
    std::unique_ptr<QFileDialog> dialog = c.make();
    dialog->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
    qextest::ExpectDetailsWhole(dialog.get(), dir, c.name, c.wide);
    qextest::SaveShot(dialog.get(), (std::string(c.name) + "-dialog-details").c_str());
  }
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

// Several names typed in quotes into the name box, however they are set
// apart and whether a name comes with its folder: every one comes back, in
// the order typed.
TEST(RecordingOpenDialog, SeveralNamesTypedInQuotesGiveEveryPath) {
  const std::string dir = qextest::MakeTempDir("quoted");
  for (char const* name : {"a.qex", "b.qex", "c.qex"}) qextest::WriteFile(dir + name, "x");
  qextest::WriteFile(dir + "d\xE9.qex", "x");
  const QString full = QString::fromStdString(dir) + "c.qex";
  struct Case {
    QString typed;
    std::vector<std::string> paths;
  } const cases[] = {
      {"\"a.qex\" \"c.qex\"", {dir + "a.qex", dir + "c.qex"}},
      {"\"c.qex\" \"a.qex\"", {dir + "c.qex", dir + "a.qex"}},
      {"\"a.qex\"  \"c.qex\" ", {dir + "a.qex", dir + "c.qex"}},
      {"\"a.qex\" \"" + full + "\"", {dir + "a.qex", dir + "c.qex"}},
      {"\"b.qex\" \"" + QString::fromUtf8("d\xEF\xBF\xBD.qex") + "\"", {dir + "b.qex", dir + "d\xE9.qex"}},
  };
  for (Case const& c : cases) {
    syscore::RecordingOpenDialog dialog(nullptr);
    dialog.setFileMode(QFileDialog::ExistingFiles);
    ShowOn(dialog, dir, {"Qex Files (*.qex)"}, "b.qex");
    QTRY_VERIFY(RowOfPath(dialog, dir + "d\xE9.qex").isValid());
    auto* box = dialog.findChild<QLineEdit*>("fileNameEdit");
    ASSERT_NE(box, nullptr);
    QTest::mouseClick(box, Qt::LeftButton);
    ASSERT_EQ(QApplication::focusWidget(), box);
    TypeText(c.typed);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QApplication::processEvents();
    ASSERT_EQ(dialog.result(), QDialog::Accepted) << c.typed.toStdString();
    EXPECT_EQ(dialog.ChosenPaths(), c.paths) << c.typed.toStdString();
  }
}

// A name typed without an extension takes the extension of the entry chosen,
// in whatever case the file has it, not the dialog's default one.
TEST(RecordingOpenDialog, ANameTypedWithoutExtensionFollowsTheEntryChosen) {
  const std::string dir = qextest::MakeTempDir("typedbare");
  for (char const* name : {"f.edf", "f.qex", "g.EDF", "h", "h.qex"}) qextest::WriteFile(dir + name, "x");
  const QStringList filters = {"All recordings (*.QEX *.EDF)", "Qex File (*.QEX)", "EDF File (*.EDF)",
                               "All files (*)"};
  struct Case {
    char const* entry;
    char const* typed;
    char const* chosen;
  } const cases[] = {
      {"EDF File", "f", "f.edf"},       {"Qex File", "f", "f.qex"}, {"All recordings", "g", "g.EDF"},
      {"All recordings", "f", "f.qex"}, {"All files", "h", "h"},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(std::string(c.entry) + " " + c.typed);
    syscore::RecordingOpenDialog dialog(nullptr);
    dialog.setDefaultSuffix("qex");
    ShowOn(dialog, dir, filters, "f.qex");
    ASSERT_TRUE(qextest::ChooseFileDialogFilter(&dialog, c.entry));
    auto* box = dialog.findChild<QLineEdit*>("fileNameEdit");
    ASSERT_NE(box, nullptr);
    QTest::mouseClick(box, Qt::LeftButton);
    ASSERT_EQ(QApplication::focusWidget(), box);
    TypeText(c.typed);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QApplication::processEvents();
    ASSERT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.ChosenPath(), dir + c.chosen);
    EXPECT_EQ(dialog.defaultSuffix(), "qex");
  }
}

// A Latin-1 name and a UTF-8 one that show the same text: a click chooses the
// row clicked alone, in a dialog for one file and in one for several.
TEST(RecordingOpenDialog, AClickChoosesTheRowClickedWhateverElseShowsItsName) {
  const std::string dir = qextest::MakeTempDir("twin");
  const std::string latin1 = dir + "a\xE9.qex", utf8 = dir + "a\xEF\xBF\xBD.qex";
  for (std::string const& path : {latin1, utf8, dir + "ok.qex"}) qextest::WriteFile(path, "x");
  for (bool several : {false, true}) {
    syscore::RecordingOpenDialog dialog(nullptr);
    if (several) dialog.setFileMode(QFileDialog::ExistingFiles);
    ShowOn(dialog, dir, {"Qex Files (*.qex)"}, "a\xE9.qex");
    QTRY_VERIFY(RowOfPath(dialog, utf8).isValid());
    qextest::ClickFileDialogRow(&dialog, RowOfPath(dialog, latin1));
    EXPECT_EQ(SelectedPaths(dialog), std::vector<std::string>{latin1}) << several;
    EXPECT_EQ(dialog.findChild<QLineEdit*>("fileNameEdit")->text(), QString::fromUtf8("a\xEF\xBF\xBD.qex"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QApplication::processEvents();
    ASSERT_EQ(dialog.result(), QDialog::Accepted) << several;
    EXPECT_EQ(dialog.ChosenPaths(), std::vector<std::string>{latin1}) << several;
  }
}

// Two Latin-1 names that show the same text ("a\xE8.edf", "a\xE9.edf"): the
// entry taken from the box's completion list decides; the name typed alone
// is refused in words and the dialog stays for a row of the list.
TEST(RecordingOpenDialog, TheEntryChosenDecidesBetweenNamesThatShowAlike) {
  const std::string dir = qextest::MakeTempDir("alike");
  const std::string e8 = dir + "a\xE8.edf", e9 = dir + "a\xE9.edf";
  for (std::string const& path : {e8, e9, dir + "ok.edf", dir + "b\xE9.edf", dir + "n.qex"})
    qextest::WriteFile(path, "x");
  const QString shown = QString::fromUtf8("a\xEF\xBF\xBD.edf");
  auto box = [](QFileDialog& dialog) { return dialog.findChild<QLineEdit*>("fileNameEdit"); };
  auto popup = [] { return qobject_cast<QAbstractItemView*>(QApplication::activePopupWidget()); };
  // Types "a" in the box and waits for the completion list.
  auto typeA = [&](QFileDialog& dialog) {
    QTest::mouseClick(box(dialog), Qt::LeftButton);
    QTest::keyClicks(QApplication::focusWidget(), "a");
    QTRY_VERIFY(popup() && popup()->model()->rowCount() == 2);
  };
  using Way = std::function<void(QFileDialog&)>;
  const Way downs[] = {
      [&](QFileDialog& d) {
        typeA(d);
        QTest::keyClick(popup(), Qt::Key_Down);
        QTest::keyClick(popup(), Qt::Key_Return);
      },
      [&](QFileDialog& d) {
        typeA(d);
        QTest::keyClick(popup(), Qt::Key_Down);
        QTest::keyClick(popup(), Qt::Key_Down);
        QTest::keyClick(popup(), Qt::Key_Return);
      },
  };
  const Way clickSecond = [&](QFileDialog& d) {
    typeA(d);
    QAbstractItemView* list = popup();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      list->visualRect(list->model()->index(1, 0)).center());
  };
  struct Case {
    char const* what;
    Way way;
    std::string chosen;
  };
  for (Case const& c : {Case{"Down, Return", downs[0], e8}, Case{"Down, Down, Return", downs[1], e9},
                        Case{"second entry clicked", clickSecond, e9}}) {
    syscore::RecordingOpenDialog dialog(nullptr);
    ShowOn(dialog, dir, {"EDF Files (*.edf)"}, "a\xE9.edf");
    c.way(dialog);
    QTRY_VERIFY(!QApplication::activePopupWidget());
    EXPECT_EQ(box(dialog)->text(), shown) << c.what;
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QApplication::processEvents();
    ASSERT_EQ(dialog.result(), QDialog::Accepted) << c.what;
    EXPECT_EQ(dialog.ChosenPath(), c.chosen) << c.what;
  }

  // Typed whole, with no entry taken: refused, and a row of the list then opens.
  syscore::RecordingOpenDialog dialog(nullptr);
  ShowOn(dialog, dir, {"EDF Files (*.edf)"}, "a\xE9.edf");
  QTest::mouseClick(box(dialog), Qt::LeftButton);
  TypeText(shown);
  if (QWidget* list = QApplication::activePopupWidget()) QTest::keyClick(list, Qt::Key_Escape);
  qextest::BoxRecorder boxes;
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  QApplication::processEvents();
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_NE(boxes.boxes[0].text.find("Several files show"), std::string::npos) << boxes.boxes[0].text;
  EXPECT_NE(boxes.boxes[0].text.find("Choose the file in the list"), std::string::npos);
  EXPECT_TRUE(dialog.isVisible());
  EXPECT_NE(dialog.result(), QDialog::Accepted);
  qextest::ClickFileDialogRow(&dialog, RowOfPath(dialog, e9));
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  QApplication::processEvents();
  ASSERT_EQ(dialog.result(), QDialog::Accepted);
  EXPECT_EQ(dialog.ChosenPath(), e9);

  // Under a filter that hides them, a name typed whole is taken as any typed
  // name is: the one file that shows it opens, two are refused as above.
  struct Typed {
    QString name;
    std::string chosen;  // empty: refused
  };
  for (Typed const& t :
       {Typed{QString::fromUtf8("b\xEF\xBF\xBD.edf"), dir + "b\xE9.edf"}, Typed{shown, ""}}) {
    syscore::RecordingOpenDialog other(nullptr);
    ShowOn(other, dir, {"Native Files (*.qex)", "EDF Files (*.edf)"}, "n.qex");
    QTest::mouseClick(box(other), Qt::LeftButton);
    TypeText(t.name);
    if (QWidget* list = QApplication::activePopupWidget()) QTest::keyClick(list, Qt::Key_Escape);
    qextest::BoxRecorder refusals;
    // Qt's own "File not found" box, which the dialog must not come to.
    QTimer::singleShot(3000, [] {
      if (auto* qt = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
        ADD_FAILURE() << qt->text().toStdString();
        qt->reject();
      }
    });
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QApplication::processEvents();
    if (t.chosen.empty()) {
      ASSERT_EQ(refusals.boxes.size(), 1u);
      EXPECT_NE(refusals.boxes[0].text.find("Several files show"), std::string::npos)
          << refusals.boxes[0].text;
      EXPECT_NE(other.result(), QDialog::Accepted);
      other.reject();
    } else {
      EXPECT_TRUE(refusals.boxes.empty());
      ASSERT_EQ(other.result(), QDialog::Accepted);
      EXPECT_EQ(other.ChosenPath(), t.chosen);
    }
  }
}

}  // namespace

namespace {

// An output offered beside a Latin-1 "a\xE9.edf": kept, it is written under
// the offered bytes; typed otherwise, as typed. Replacing is asked about the
// file that will be written, not about the one of the decoded name.
TEST(RecordingSaveDialog, KeepsTheOfferedBytesAndAsksAboutTheRealFile) {
  struct Case {
    char const* what;
    std::vector<std::string> existing;  // in the folder before
    char const* filter;                 // chosen in its box; none when null
    QString typed;                      // in the file-name box; the offered name when empty
    std::string written;                // empty when the dialog must stay open
    bool asked;
  } const cases[] = {
      {"kept", {}, nullptr, {}, "a\xE9.qex", false},
      {"another format", {}, "BrainVision", {}, "a\xE9.vhdr", false},
      {"typed", {}, nullptr, "b\u00E9.qex", "b\xC3\xA9.qex", false},
      {"a UTF-8 file of the shown name only", {"a\xEF\xBF\xBD.qex"}, nullptr, {}, "a\xE9.qex", false},
      {"the file itself, not replaced", {"a\xE9.qex"}, nullptr, {}, "", true},
  };
  for (Case const& c : cases) {
    const std::string dir = qextest::MakeTempDir("save");
    for (std::string const& name : c.existing) qextest::WriteFile(dir + name, "old");
    syscore::RecordingSaveDialog dialog(nullptr, "Convert", dir + "a\xE9.qex",
                                        {"Qex Files (*.qex)", "BrainVision Files (*.vhdr)"});
    dialog.resize(700, 450);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    auto* box = dialog.findChild<QLineEdit*>("fileNameEdit");
    EXPECT_EQ(box->text(), QString::fromUtf8("a\xEF\xBF\xBD.qex")) << c.what;
    if (c.filter) ASSERT_TRUE(qextest::ChooseFileDialogFilter(&dialog, c.filter));
    QTest::mouseClick(box, Qt::LeftButton);
    if (!c.typed.isEmpty()) {
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
      TypeText(c.typed);
      if (QWidget* list = QApplication::activePopupWidget()) QTest::keyClick(list, Qt::Key_Escape);
    }
    qextest::BoxRecorder boxes;
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_EQ(boxes.boxes.size(), c.asked ? 1u : 0u) << c.what;
    if (c.asked && !boxes.boxes.empty())
      EXPECT_EQ(boxes.boxes[0].text, "a\xEF\xBF\xBD.qex already exists.\nDo you want to replace it?");
    if (c.written.empty()) {
      EXPECT_TRUE(dialog.isVisible()) << c.what;
      EXPECT_NE(dialog.result(), QDialog::Accepted) << c.what;
    } else {
      EXPECT_EQ(dialog.result(), QDialog::Accepted) << c.what;
      EXPECT_EQ(dialog.ChosenPath(), dir + c.written) << c.what;
    }
  }
}

}  // namespace

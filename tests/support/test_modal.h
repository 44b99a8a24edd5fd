#pragma once
// Answers the next modal dialog a test opens: the answer runs on the dialog
// once it shows, and must close it.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileDialog>
#include <QHeaderView>
#include <QLineEdit>
#include <QListView>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <QWidget>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>

namespace qextest {

template <class D>
void AnswerNextModal(std::function<void(D*)> answer) {
  QTimer::singleShot(0, [answer] {
    auto* dialog = dynamic_cast<D*>(QApplication::activeModalWidget());
    if (!dialog) {
      ADD_FAILURE() << "no modal dialog of the expected kind";
      // Whatever showed instead is closed, so that the test goes on.
      if (QWidget* other = QApplication::activeModalWidget()) other->close();
      return;
    }
    answer(dialog);
  });
}

// Runs the answer on the modal dialog of that kind once it shows, looking for
// it every 20 ms (for dialogs that open after other queued work) for `tries`
// looks and at least a minute of the clock: on a busy machine the work before a
// dialog may take many times its usual time. Whatever else is modal then is
// closed, so that the test goes on.
inline constexpr int kModalPatienceMs = 60000;
template <class D>
void AnswerLater(std::function<void(D*)> answer, int tries = 50,
                 QDeadlineTimer patience = QDeadlineTimer(kModalPatienceMs)) {
  QTimer::singleShot(20, [answer, tries, patience] {
    auto* dialog = dynamic_cast<D*>(QApplication::activeModalWidget());
    if (!dialog) {
      if (tries > 0 || !patience.hasExpired())
        AnswerLater<D>(answer, tries - 1, patience);
      else if (QWidget* other = QApplication::activeModalWidget())
        other->close();
      return;
    }
    answer(dialog);
  });
}

// Chooses a file in a file dialog as a user types its name. The dialog's own
// selectFile leaves the file-name box alone while it has the keyboard focus
// (it may hold what a user is typing), and a dialog that was activated when it
// showed has given it the focus: the box gives the focus up first. A doubled
// separator ("folder//name") would leave "/name" in the box, which the dialog
// then takes as a file at the root: the path is cleaned first.
inline void SelectFile(QFileDialog* dialog, const QString& path) {
  if (QWidget* focus = QApplication::focusWidget(); focus && dialog->isAncestorOf(focus)) focus->clearFocus();
  dialog->selectFile(QDir::cleanPath(path));
}
inline void SelectFile(QFileDialog* dialog, const std::string& path) {
  SelectFile(dialog, QString::fromStdString(path));
}

// Clicks a button that opens a file dialog and answers the dialog with the file at `path`.
inline void ClickAndChoose(QAbstractButton* button, const std::string& path) {
  AnswerLater<QFileDialog>([path](QFileDialog* dialog) {
    SelectFile(dialog, path);
    static_cast<QDialog*>(dialog)->accept();
  });
  button->click();
}

// Answers the next file dialog as a user who keeps the name it offers: the
// name box's text is kept in `offered`, then a click in the box and Return.
inline void KeepOfferedName(QString& offered) {
  AnswerNextModal<QFileDialog>([&offered](QFileDialog* dialog) {
    auto* box = dialog->findChild<QLineEdit*>("fileNameEdit");
    ASSERT_NE(box, nullptr);
    offered = box->text();
    if (!QTest::qWaitForWindowActive(dialog)) dialog->activateWindow();
    QTest::mouseClick(box, Qt::LeftButton);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  });
}

// The view a file dialog shows its folder in: the list or the details.
inline QAbstractItemView* FileDialogView(QFileDialog* dialog) {
  auto* list = dialog->findChild<QListView*>("listView");
  if (list && list->isVisible()) return list;
  return dialog->findChild<QTreeView*>("treeView");
}

// The row of the shown folder that reads `name` in the dialog's view; invalid
// while there is none.
inline QModelIndex FileDialogRow(QFileDialog* dialog, const QString& name) {
  QAbstractItemView* view = FileDialogView(dialog);
  const QModelIndex root = view->rootIndex();
  for (int r = 0; r < view->model()->rowCount(root); ++r)
    if (view->model()->index(r, 0, root).data().toString() == name) return view->model()->index(r, 0, root);
  return QModelIndex();
}

// Clicks (or double-clicks) the row as the window system delivers a click, so
// that the view takes the keyboard focus first as it does for a user.
inline void ClickFileDialogRow(QFileDialog* dialog, const QModelIndex& row, bool twice = false,
                               Qt::KeyboardModifiers keys = {}) {
  QAbstractItemView* view = FileDialogView(dialog);
  view->scrollTo(row);
  const QPoint at = view->viewport()->mapTo(dialog, view->visualRect(row).center());
  if (twice)
    QTest::mouseDClick(dialog->windowHandle(), Qt::LeftButton, keys, at);
  else
    QTest::mouseClick(dialog->windowHandle(), Qt::LeftButton, keys, at);
  QApplication::processEvents();
}

// The shown dialog's details of `dir` (which holds more than one file) as it
// opened: every column as wide as its header and the texts of its rows and,
// when `wide`, all of them beside the name within the view.
inline void ExpectDetailsWhole(QFileDialog* dialog, std::string const& dir, std::string const& what,
                               bool wide) {
  dialog->setNameFilters({"EDF Files (*.edf)"});
  dialog->setDirectory(QString::fromStdString(dir));
  dialog->setViewMode(QFileDialog::Detail);
  auto* tree = dialog->findChild<QTreeView*>("treeView");
  ASSERT_NE(tree, nullptr) << what;
  QTRY_VERIFY_WITH_TIMEOUT(tree->model()->rowCount(tree->rootIndex()) > 1, 10000);
  QApplication::processEvents();
  QHeaderView* header = tree->header();
  for (int c = 0; c < header->count(); ++c) {
    const std::string column = tree->model()->headerData(c, Qt::Horizontal).toString().toStdString();
    EXPECT_GE(header->sectionSize(c), header->sectionSizeHint(c)) << what << " " << column;
    if (c > 0)
      EXPECT_GE(header->sectionSize(c), static_cast<QAbstractItemView*>(tree)->sizeHintForColumn(c))
          << what << ": the " << column << " column cuts its texts";
    if (wide)
      EXPECT_LE(header->sectionViewportPosition(c) + header->sectionSize(c), tree->viewport()->width())
          << what << ": " << column << " is cut";
  }
}

// Chooses the dialog's first name filter whose text holds `part` (or, with
// `holding` false, the first that does not) with the arrow keys in its box,
// as a user does; false when there is none.
inline bool ChooseFileDialogFilter(QFileDialog* dialog, const QString& part, bool holding = true) {
  auto* types = dialog->findChild<QComboBox*>("fileTypeCombo");
  if (!types) return false;
  types->setFocus();
  QApplication::processEvents();
  auto wanted = [&] { return types->currentText().contains(part, Qt::CaseInsensitive) == holding; };
  while (!wanted() && types->currentIndex() > 0) QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up);
  for (int i = 0; i < types->count() && !wanted(); ++i)
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
  QApplication::processEvents();
  return wanted();
}

// Makes the process look interactive while it lives, so that code which shows
// its forms only where a person can answer them shows them here too (the test
// answers them with AnswerNextModal). The offscreen platform still draws them.
class InteractiveScope {
 public:
  InteractiveScope() {
    Set("QEX_NONINTERACTIVE", "0", m_flag);
    Set("QT_QPA_PLATFORM", nullptr, m_qpa);
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) Set("DISPLAY", ":offscreen", m_display);
  }
  ~InteractiveScope() {
    Restore("QEX_NONINTERACTIVE", m_flag);
    Restore("QT_QPA_PLATFORM", m_qpa);
    Restore("DISPLAY", m_display);
  }
  InteractiveScope(const InteractiveScope&) = delete;
  InteractiveScope& operator=(const InteractiveScope&) = delete;

 private:
  struct Saved {
    bool touched = false;
    std::optional<std::string> value;
  };
  static void Set(const char* name, const char* value, Saved& saved) {
    saved.touched = true;
    if (const char* v = std::getenv(name)) saved.value = v;
    if (value)
      setenv(name, value, 1);
    else
      unsetenv(name);
  }
  static void Restore(const char* name, Saved const& saved) {
    if (!saved.touched) return;
    if (saved.value)
      setenv(name, saved.value->c_str(), 1);
    else
      unsetenv(name);
  }
  Saved m_flag, m_qpa, m_display;
};

}  // namespace qextest

// The save question of the average viewer on the user's road: an average
// stored beside the recording and only looked at (views, scale steps, the
// averaging mode, another montage, the measure cursor) is asked about neither when another file
// opens nor at the exit; File > Exit with a modified average asks once, and
// its Cancel, No and Yes do what they say.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "../rawviewer/workbench_fixture.h"
#include "erp_workbench.h"
#include "studio/studiocommands.h"
#include "support/test_keys.h"
#include "support/test_modal.h"
#include "tracecore/averaging.h"
#include "viewers/average/window/traccep.h"
#include "widgets/panekit/combobox.h"
#include "widgets/widgetextras/commands.h"
#include "widgets/widgetextras/toolbar.h"

namespace {

using erptest::ChooseInBox;
using erptest::Pick;
using erptest::Settle;

namespace fs = std::filesystem;

// Every question box that shows while it lives, its text kept and answered
// with the button `answer` names for it, clicked as a user clicks it; the
// save dialog a Yes leads to is answered with the name it offers (a click in
// the name box, then Return).
class Questions {
 public:
  explicit Questions(std::function<QMessageBox::StandardButton(QString const&)> answer)
      : m_answer(std::move(answer)) {
    QObject::connect(&m_timer, &QTimer::timeout, [this] { Look(); });
    m_timer.start(10);
  }
  // The texts that hold `part`.
  int Count(QString const& part) const {
    int n = 0;
    for (QString const& t : texts) n += t.contains(part);
    return n;
  }
  std::vector<QString> texts;
  std::vector<QString> saved;  // the names the save dialogs offered

 private:
  void Look() {
    QWidget* modal = QApplication::activeModalWidget();
    if (auto* dialog = qobject_cast<QFileDialog*>(modal); dialog && dialog != m_dialog) {
      m_dialog = dialog;
      auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
      if (!name) return;
      saved.push_back(name->text());
      if (!QTest::qWaitForWindowActive(dialog)) dialog->activateWindow();
      QTest::mouseClick(name, Qt::LeftButton);
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
      return;
    }
    auto* box = qobject_cast<QMessageBox*>(modal);
    if (!box || box == m_box) return;
    m_box = box;
    texts.push_back(box->text());
    if (QAbstractButton* button = box->button(m_answer(box->text())))
      QTest::mouseClick(button, Qt::LeftButton);
    else
      box->reject();
  }

  std::function<QMessageBox::StandardButton(QString const&)> m_answer;
  QTimer m_timer;
  QPointer<QMessageBox> m_box;
  QPointer<QFileDialog> m_dialog;
};

const QString kAverageQuestion = QStringLiteral("The Average \"S255\" has been modified");

// The S255 average computed on a copy of the recording, whatever boxes the
// open shows answered by default: the average window, or null.
TracceEP* OpenS255WithoutBoxes(rawtest::Workbench& wb, std::string const& path) {
  rawtest::Boxes boxes;
  return erptest::OpenS255MeasuringCz(wb, path);
}

// Another recording opened through File > "ERP Mode Open" (its S255 average
// chosen): no "has been modified" question about the average shown, and the
// other file is the one open.
void OpenOtherWithoutTheQuestion(rawtest::Workbench& wb, std::string const& other) {
  qextest::InteractiveScope interactive;
  Questions questions([](QString const& text) {
    return text.contains("has been modified") ? QMessageBox::Cancel : QMessageBox::No;
  });
  erptest::ChooseMacros({"S255"}, averageviewer::ChoiceAutomatic);
  ASSERT_TRUE(erptest::OpenErp(wb, other));
  EXPECT_EQ(questions.Count("has been modified"), 0);
  EXPECT_EQ(std::string(wb.client()->GetDataRecord().GetFileName()), other);
}

// The box of the window's toolbar that lists the montages: the one just left
// of the averaging mode box.
QComboBox* MontageBox(TracceEP* window) {
  QComboBox* mode = window->GetErpModeBox();
  auto* bar = mode ? qobject_cast<QToolBar*>(mode->parentWidget()) : nullptr;
  for (QWidget* up = mode; up && !bar; up = up->parentWidget()) bar = qobject_cast<QToolBar*>(up);
  if (!bar) return nullptr;
  const int modeX = mode->mapTo(bar, QPoint(0, 0)).x();
  QComboBox* found = nullptr;
  int foundX = -1;
  for (QComboBox* box : bar->findChildren<QComboBox*>()) {
    const int x = box->mapTo(bar, QPoint(0, 0)).x();
    if (box->isVisible() && x < modeX && x > foundX) {
      found = box;
      foundX = x;
    }
  }
  return found;
}

// The main average of the window, or null.
AverageTypeBase* Shown(TracceEP* window) { return window ? window->GetTraxEP()->GetAverage1() : nullptr; }

// A copy of the shared BrainVision recording averaged on S255 through the
// Average Manager, the average saved beside it by the close's question
// (answered Yes, the offered name kept), then opened again through File >
// "ERP Mode Open": the stored average shows, with nothing asked.
TracceEP* OpenStoredAverage(rawtest::Workbench& wb, std::string& dir) {
  dir = qextest::MakeTempDir("erpstored");
  const std::string path = erptest::CopyRecording(dir);
  TracceEP* window = OpenS255WithoutBoxes(wb, path);
  if (!window) return nullptr;
  {
    qextest::InteractiveScope interactive;
    Questions questions([](QString const&) { return QMessageBox::Yes; });
    widgetextras::FindCommand(wb.frame()->GetMenu(), studio::CM_FILECLOSE)->trigger();
    QApplication::processEvents();
    EXPECT_EQ(questions.Count(kAverageQuestion), 1);
  }
  EXPECT_TRUE(fs::exists(dir + "/test-S255.qav"));
  rawtest::Boxes boxes;
  if (!erptest::OpenErp(wb, path)) return nullptr;
  EXPECT_TRUE(boxes.boxes.empty()) << boxes.boxes.front().text;
  return erptest::TraceWindow();
}

}  // namespace

// The stored average looked at in every way that only shows it: the scalp,
// the channel matrix and the traces again, a scale step, single trials and
// back, another montage of the toolbar's box and back, the Measures cursor on
// and off, another montage kept. Another file opened
// through File > "ERP Mode Open" (a copy of the recording elsewhere, averaged
// in the Average Manager) then asks nothing about the average, and opens.
TEST(ErpSaveQuestion, AStoredAverageOnlyLookedAtIsNotAskedAboutWhenAnotherFileOpens) {
  QEX_SKIP_OR_FAIL_WITHOUT(rawtest::SharedFile("brainvision/test.vhdr"));
  const std::string other = erptest::CopyRecording(qextest::MakeTempDir("erpother"));
  rawtest::Workbench wb;
  std::string dir;
  TracceEP* window = OpenStoredAverage(wb, dir);
  ASSERT_NE(window, nullptr);
  ASSERT_NE(Shown(window), nullptr);
  ASSERT_FALSE(Shown(window)->GetModified());
  Settle(window);
  erptest::ShowErpPage(window);

  struct Look {
    char const* name;
    std::function<void()> go;
  };
  const Look looks[] = {
      {"Scalp", [&] { Pick(window, TracceEP::CM_DISPLAY_SCALP); }},
      {"Channel Matrix", [&] { Pick(window, TracceEP::CM_DISPLAY_BY_CHN); }},
      {"traces", [&] { Pick(window, TracceEP::CM_DISPLAY_ARRAY); }},
      {"scale step",
       [&] {
         window->setFocus(Qt::MouseFocusReason);
         QApplication::processEvents();
         qextest::PressAtFocus(Qt::Key_Down);
         qextest::PressAtFocus(Qt::Key_Up);
       }},
      {"single trials and back",
       [&] {
         ChooseInBox(window->GetErpModeBox(), 0);
         QAction* next = widgetextras::FindCommand(window->GetToolbar(1), TracceEP::CM_TRX_NEXT_SEC);
         ASSERT_NE(next, nullptr);
         next->trigger();
         Settle(window);
         ChooseInBox(window->GetErpModeBox(), 1);
       }},
      {"another montage and back",
       [&] {
         QComboBox* montages = MontageBox(window);
         ASSERT_NE(montages, nullptr);
         ASSERT_GE(montages->count(), 2);
         const int first = montages->currentIndex();
         ChooseInBox(montages, first == 0 ? 1 : 0);
         Settle(window);
         ChooseInBox(MontageBox(window), first);
       }},
      {"Measures on and off",
       [&] {
         QAction* measures = widgetextras::FindCommand(window->GetToolbar(1), TracceEP::CM_TRX_ERP_MEASURE);
         ASSERT_NE(measures, nullptr);
         measures->trigger();
         Settle(window);
         ASSERT_NE(window->GetMeasCursor(), nullptr);
         measures->trigger();
       }},
      {"another montage, kept",
       [&] {
         QComboBox* montages = MontageBox(window);
         ASSERT_NE(montages, nullptr);
         ChooseInBox(montages, montages->currentIndex() == 0 ? 1 : 0);
       }},
  };
  for (Look const& look : looks) {
    SCOPED_TRACE(look.name);
    look.go();
    Settle(window);
    ASSERT_EQ(erptest::TraceWindow(), window);
    EXPECT_FALSE(Shown(window)->GetModified());
  }

  OpenOtherWithoutTheQuestion(wb, other);
}

// File > Exit with a modified average: the program's "quit?" (Yes), then the
// average's question once. Cancel keeps the workbench with the recording and
// its average; No ends without saving; Yes saves under the offered name, then
// ends.
TEST(ErpSaveQuestion, ExitAsksOnceForAModifiedAverage) {
  QEX_SKIP_OR_FAIL_WITHOUT(rawtest::SharedFile("brainvision/test.vhdr"));
  const QMessageBox::StandardButton answers[] = {QMessageBox::Cancel, QMessageBox::No, QMessageBox::Yes};
  for (QMessageBox::StandardButton answer : answers) {
    SCOPED_TRACE(answer == QMessageBox::Cancel ? "Cancel" : answer == QMessageBox::No ? "No" : "Yes");
    const std::string dir = qextest::MakeTempDir("erpexit");
    const std::string path = erptest::CopyRecording(dir);
    rawtest::Workbench wb;
    TracceEP* window = OpenS255WithoutBoxes(wb, path);
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(Shown(window)->GetModified()) << "a new average, never saved";

    qextest::InteractiveScope interactive;
    Questions questions(
        [answer](QString const& text) { return text.contains("quit") ? QMessageBox::Yes : answer; });
    QAction* exit = widgetextras::FindCommand(wb.frame()->GetMenu(), studio::CM_FILE_EXIT);
    ASSERT_NE(exit, nullptr);
    exit->trigger();
    (void)QTest::qWaitFor(
        [&] { return questions.Count(kAverageQuestion) > 0 && !QApplication::activeModalWidget(); }, 10000);
    QTest::qWait(50);
    EXPECT_EQ(questions.Count("quit"), 1);
    EXPECT_EQ(questions.Count(kAverageQuestion), 1);
    EXPECT_EQ(questions.texts.size(), 2u) << questions.texts.back().toStdString();
    if (answer == QMessageBox::Cancel) {
      EXPECT_TRUE(wb.frame()->isVisible());
      EXPECT_TRUE(GW().m_bDataOpen);
      EXPECT_EQ(erptest::TraceWindow(), window);
      EXPECT_TRUE(Shown(window)->GetModified());
      EXPECT_FALSE(fs::exists(dir + "/test-S255.qav"));
      // Closed for the next workbench without a word.
      Questions later([](QString const&) { return QMessageBox::No; });
      widgetextras::FindCommand(wb.frame()->GetMenu(), studio::CM_FILECLOSE)->trigger();
      QApplication::processEvents();
      continue;
    }
    EXPECT_FALSE(wb.frame()->isVisible());
    EXPECT_FALSE(GW().m_bDataOpen);
    EXPECT_EQ(fs::exists(dir + "/test-S255.qav"), answer == QMessageBox::Yes);
    if (answer == QMessageBox::Yes) {
      ASSERT_EQ(questions.saved.size(), 1u);
      EXPECT_EQ(questions.saved[0].toStdString(), "test-S255.qav");
    }
  }
}

// The stored average changed (its first trial rejected in single trials),
// then saved with its window's "Save Average": the file holds the change, and
// another file opened through File > "ERP Mode Open" asks nothing about it.
TEST(ErpSaveQuestion, AnAverageSavedFromItsMenuIsNotAskedAboutAgain) {
  QEX_SKIP_OR_FAIL_WITHOUT(rawtest::SharedFile("brainvision/test.vhdr"));
  const std::string other = erptest::CopyRecording(qextest::MakeTempDir("erpother"));
  rawtest::Workbench wb;
  std::string dir;
  TracceEP* window = OpenStoredAverage(wb, dir);
  ASSERT_NE(window, nullptr);
  AverageTypeBase* average = Shown(window);
  ASSERT_NE(average, nullptr);
  Settle(window);
  ChooseInBox(window->GetErpModeBox(), 0);
  QAction* accepted = widgetextras::FindCommand(window->GetToolbar(1), TracceEP::CM_TRIAL_OK);
  ASSERT_NE(accepted, nullptr);
  accepted->trigger();
  Settle(window);
  ASSERT_NE(average->GetTrial(0)->GetDiscard(), 0);
  ASSERT_TRUE(average->GetModified());

  {
    rawtest::Boxes boxes;
    QMenu* menu = window->GetChildMenu();
    Q_EMIT menu->aboutToShow();
    Pick(window, TracceEP::CM_SAVE_AVERAGE);
    EXPECT_TRUE(boxes.boxes.empty()) << boxes.boxes.front().text;
  }
  EXPECT_FALSE(average->GetModified());
  EXPECT_NE(qextest::ReadFile(dir + "/test-S255.qav").find("Discard=\"4\""), std::string::npos);

  OpenOtherWithoutTheQuestion(wb, other);
}

// A freshly computed average, never saved, saved with its window's "Save
// Average": it takes the close question's road, the name beside the
// recording offered, and the average goes there.
TEST(ErpSaveQuestion, SaveAverageOfAnAverageWithoutAFileSavesItBesideTheRecording) {
  QEX_SKIP_OR_FAIL_WITHOUT(rawtest::SharedFile("brainvision/test.vhdr"));
  const std::string dir = qextest::MakeTempDir("erpfresh");
  const std::string path = erptest::CopyRecording(dir);
  rawtest::Workbench wb;
  TracceEP* window = OpenS255WithoutBoxes(wb, path);
  ASSERT_NE(window, nullptr);
  AverageTypeBase* average = Shown(window);
  ASSERT_NE(average, nullptr);
  ASSERT_EQ(std::string(average->GetFileName()), "");
  Settle(window);
  {
    // Without anyone to answer the save dialog, the name it offers is taken.
    rawtest::Boxes boxes;
    QMenu* menu = window->GetChildMenu();
    Q_EMIT menu->aboutToShow();
    Pick(window, TracceEP::CM_SAVE_AVERAGE);
    EXPECT_TRUE(boxes.boxes.empty()) << boxes.boxes.front().text;
  }
  EXPECT_TRUE(fs::exists(dir + "/test-S255.qav"));
  EXPECT_FALSE(average->GetModified());
  widgetextras::FindCommand(wb.frame()->GetMenu(), studio::CM_FILECLOSE)->trigger();
  QApplication::processEvents();
}

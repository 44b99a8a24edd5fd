// Values a control cannot take, typed or chosen as a user does in the
// recording viewer (test.vhdr, 1000 Hz, its default processors on): each is
// refused in words naming the field and why, and the value in force is shown
// again.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFocusEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QTreeWidget>
#include <functional>
#include <string>
#include <valarray>

#include "direct_open.h"
#include "formkit/events/eventcalcform.h"
#include "formkit/events/eventremoval.h"
#include "formkit/events/eventsearchform.h"
#include "formkit/filters/filtereditor.h"
#include "formkit/filters/filterforms.h"
#include "formkit/helpers/numbertext.h"
#include "freqstore/spectramgr.h"
#include "psdkit/macroforms.h"
#include "psdkit/spectrapages.h"
#include "psdkit/spectrumwin.h"
#include "support/test_keys.h"
#include "support/test_modal.h"
#include "support/test_shots.h"
#include "tracecore/events/eventsmanager.h"
#include "tracecore/filters/filterprocessor.h"
#include "tracecore/recording/eegfileinfo.h"
#include "tracecore/recording/tracecursor.h"
#include "tracewindow_fixture.h"
#include "viewers/raw/tracceeeg.h"
#include "viewers/shared/inserters/inserterforms.h"
#include "viewers/shared/sidebar/formlistenerproc.h"
#include "viewers/shared/sidebar/sidebartrax.h"
#include "widgets/widgetextras/commands.h"
#include "workbench_fixture.h"

namespace {

// The bad values the cut-off boxes share, and the words of their refusal.
struct BadCut {
  char const* typed;
  char const* words;
};
constexpr BadCut kBadCuts[] = {
    {"abc", "\"abc\" is not a"},
    {"-5", "-5 Hz is below 0"},
    {"99999", "99999 Hz is not below half the sampling rate (500 Hz)"},
};

class RefusedValues : public ::testing::Test {
 protected:
  virtual char const* Recording() const { return "brainvision/test.vhdr"; }
  void SetUp() override {
    path = rawtest::SharedFile(Recording());
    QEX_SKIP_OR_FAIL_WITHOUT(path);
    ASSERT_TRUE(wb.Open(path));
    window = dynamic_cast<TracceEEG*>(*GW().GetWinBegin());
    ASSERT_NE(window, nullptr);
    GW().m_pCurrentChild = window;
    QApplication::processEvents();
  }
  void TearDown() override {
    if (wb.client()) wb.client()->CmFileClose();
  }
  QAction* Item(int id) const {
    QMenu* menu = window->GetChildMenu();
    if (!menu) return nullptr;
    Q_EMIT menu->aboutToShow();
    return widgetextras::FindCommand(menu->actions(), id);
  }
  // The first EEG sensor's trace filter.
  FilterSignalBase* Filter() const {
    ProcFilterSensorsList* filters = window->GetFilterProcessor();
    for (auto const& [sensor, filter] : filters->GetFilters())
      if (sensor->GetType() == 0x20001) return filter.get();
    return nullptr;
  }

  rawtest::Boxes boxes;
  rawtest::Workbench wb;
  std::string path;
  TracceEEG* window = nullptr;
};

// The side bar's Processors page in front, with the trace filter's page.
TFormFilter* FilterPage(TracceEEG* window) {
  if (!window->GetSideBar()) window->CreateSideBar();
  QApplication::processEvents();
  TFormListenerProc* procs = window->GetProcPage();
  if (!procs) return nullptr;
  QTabWidget* tabs = window->GetSideBar()->pgSideBar;
  for (int i = 0; i < tabs->count(); ++i)
    if (tabs->widget(i)->isAncestorOf(procs) || tabs->widget(i) == procs) tabs->setCurrentIndex(i);
  ProcFilterSensorsList* filters = window->GetFilterProcessor();
  for (int i = 0; i < procs->lvProcessors->topLevelItemCount(); ++i)
    if (procs->lvProcessors->topLevelItem(i)->data(0, Qt::UserRole).value<void*>() == filters)
      procs->lvProcessors->setCurrentItem(procs->lvProcessors->topLevelItem(i));
  QApplication::processEvents();
  return dynamic_cast<TFormFilter*>(procs->GetLiveForm());
}

// Runs what a user does and counts what it sets off besides: clicks on any
// push button of the box's window, and dialogs that come up over it (closed at
// once so that the test goes on).
int SetOffDuring(QWidget* box, std::function<void()> const& act) {
  int count = 0;
  QList<QMetaObject::Connection> links;
  for (QPushButton* b : box->window()->findChildren<QPushButton*>())
    links << QObject::connect(b, &QPushButton::clicked, [&count] { ++count; });
  QTimer closer;
  QWidget* own = box->window();
  QObject::connect(&closer, &QTimer::timeout, [&count, own] {
    if (QWidget* modal = QApplication::activeModalWidget(); modal && modal != own) {
      ++count;
      modal->close();
    }
  });
  closer.start(10);
  act();
  QApplication::processEvents();
  for (auto const& link : links) QObject::disconnect(link);
  return count;
}

// How a user is done with a typed text: Return, Tab, or a click on another box.
enum class Done { Return, Tab, Click };
char const* Name(Done d) {
  return d == Done::Return ? "Return" : d == Done::Tab ? "Tab" : "a click elsewhere";
}

// Types the text into the box as a user does (a click on it, the keys to the
// focus widget) and ends as `done` says; `elsewhere` is the box clicked.
void TypeInto(QWidget* box, char const* text, Done done, QWidget* elsewhere) {
  ASSERT_TRUE(qextest::ClickToFocus(box));
  qextest::TypeAtFocus(text, done == Done::Return ? Qt::Key_Return
                             : done == Done::Tab  ? Qt::Key_Tab
                                                  : Qt::Key_unknown);
  if (done == Done::Click) ASSERT_TRUE(qextest::ClickToFocus(elsewhere));
  QApplication::processEvents();
}

TEST_F(RefusedValues, SideBarCutOffBoxesTakeWhatAUserTypes) {
  TFormFilter* form = FilterPage(window);
  ASSERT_NE(form, nullptr);
  TFrameFilter& frame = *form->FrameFilter1;
  FilterSignalBase* filter = Filter();
  ASSERT_NE(filter, nullptr);
  QComboBox* hf = frame.cbFilterLowPassFreq;
  QComboBox* lf = frame.cbFilterHighPassFreq;
  // Every row of a filter that acts shows the band in force.
  auto rowsShow = [&](TFrameFilter::Column column, double hz) {
    const QString text = formkit::FixedText(hz, 5, 1);
    for (int i = 0; i < frame.lvFilterSensors->topLevelItemCount(); ++i) {
      QTreeWidgetItem* row = frame.lvFilterSensors->topLevelItem(i);
      FilterSignalBase* f = window->GetFilterProcessor()->GetFilter(TFrameFilter::RowSensor(row));
      if (f && f->GetSwitchedOn() && row->text(column) != text) return false;
    }
    return true;
  };
  // Values of no list entry apply, whichever way the user is done.
  struct Good {
    QComboBox* box;
    char const* typed;
    Done done;
    double hz;
  };
  for (Good const& g : {Good{hf, "7.3", Done::Return, 7.3}, Good{hf, "12.5", Done::Tab, 12.5},
                        Good{hf, "30", Done::Click, 30}, Good{lf, "0.7", Done::Return, 0.7},
                        Good{lf, "1.3", Done::Tab, 1.3}}) {
    SCOPED_TRACE(std::string(g.typed) + " and " + Name(g.done));
    boxes.boxes.clear();
    TypeInto(g.box, g.typed, g.done, g.box == hf ? lf : hf);
    EXPECT_TRUE(boxes.boxes.empty()) << boxes.boxes[0].text;
    const bool low = g.box == hf;
    EXPECT_DOUBLE_EQ(low ? filter->GetLoPassFreq() : filter->GetHiPassFreq(), g.hz);
    EXPECT_TRUE(rowsShow(low ? TFrameFilter::kHF : TFrameFilter::kLF, g.hz));
  }
  qextest::SaveShot(wb.frame(), "sidebar-typed-cutoffs");
  // What the filters cannot take is refused in words, and the box shows the
  // cut-off in force again; the band stays.
  for (QComboBox* box : {hf, lf}) {
    const bool high = box == lf;
    for (BadCut const& bad : kBadCuts)
      for (Done done : {Done::Return, Done::Tab, Done::Click}) {
        SCOPED_TRACE(std::string(bad.typed) + " and " + Name(done) + (high ? " in LF" : " in HF"));
        boxes.boxes.clear();
        TypeInto(box, bad.typed, done, high ? hf : lf);
        ASSERT_EQ(boxes.boxes.size(), 1u);
        EXPECT_NE(boxes.boxes[0].text.find(bad.words), std::string::npos) << boxes.boxes[0].text;
        EXPECT_EQ(boxes.boxes[0].text.rfind(high ? "LF (High Pass)" : "HF (Low Pass)", 0), 0u)
            << boxes.boxes[0].text;
        EXPECT_DOUBLE_EQ(filter->GetLoPassFreq(), 30);
        EXPECT_DOUBLE_EQ(filter->GetHiPassFreq(), 1.3);
        double shown = -1;
        EXPECT_TRUE(formkit::ParseNumber(box->currentText(), shown) && shown == (high ? 1.3 : 30.0))
            << box->currentText().toStdString();
      }
  }
}

// A click on the traces ends a refused text: the refusal comes up while the
// button is down and takes its release. The next click into the box is the
// box's, and so are the keys after it.
TEST_F(RefusedValues, AClickBackIntoTheBoxAfterARefusalTakesTheKeys) {
  TFormFilter* form = FilterPage(window);
  ASSERT_NE(form, nullptr);
  QComboBox* hf = form->FrameFilter1->cbFilterLowPassFreq;
  FilterSignalBase* filter = Filter();
  ASSERT_NE(filter, nullptr);
  boxes.boxes.clear();
  ASSERT_TRUE(qextest::ClickToFocus(hf));
  qextest::TypeAtFocus("-5", Qt::Key_unknown);
  const QPoint onTraces = window->GetTrax()->GetGridRect().center();
  QTest::mousePress(window, Qt::LeftButton, {}, onTraces);
  QApplication::processEvents();
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_NE(boxes.boxes[0].text.find("-5 Hz is below 0"), std::string::npos) << boxes.boxes[0].text;
  // The refusal, a window of its own, takes the focus until it is dismissed.
  QWidget* frame = window->window();
  {
    QMessageBox refusal(QMessageBox::Critical, "Error", QString::fromStdString(boxes.boxes[0].text),
                        QMessageBox::Ok, frame);
    refusal.show();
    refusal.activateWindow();
    QApplication::setActiveWindow(&refusal);
    QApplication::processEvents();
  }
  QApplication::setActiveWindow(frame);
  QApplication::processEvents();
  EXPECT_TRUE(qextest::ClickToFocus(hf))
      << "the click went to "
      << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "nothing");
  qextest::TypeAtFocus("20", Qt::Key_Return);
  EXPECT_DOUBLE_EQ(filter->GetLoPassFreq(), 20);
}

TEST_F(RefusedValues, FilterSettingsTakesCutOffsShownWithTheirUnitAndStaysOpenOnARefusal) {
  ProcFilterSensorsList* filters = window->GetFilterProcessor();
  ASSERT_NE(filters, nullptr);
  qextest::InteractiveScope interactive;
  bool shown = false;
  bool closed = false;
  qextest::AnswerLater<TFilterDlgClient>([&](TFilterDlgClient* dlg) {
    shown = true;
    // FP1's row chosen with a click.
    QTreeWidget* list = dlg->List();
    int fp1 = -1;
    for (size_t i = 0; i < dlg->Sensors().size(); ++i)
      if (std::string(dlg->Sensors()[i]->GetName()) == "FP1") fp1 = static_cast<int>(i);
    ASSERT_GE(fp1, 0);
    QTreeWidgetItem* row = list->topLevelItem(fp1);
    list->scrollToItem(row);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(row).center());
    QApplication::processEvents();
    ASSERT_EQ(list->selectedItems(), QList<QTreeWidgetItem*>{row});
    FilterSignalBase* filter = filters->GetFilter(dlg->Sensors()[fp1]);
    ASSERT_NE(filter, nullptr);
    QPushButton* ok = nullptr;
    for (QPushButton* b : dlg->findChildren<QPushButton*>())
      if (b->text() == "OK") ok = b;
    ASSERT_NE(ok, nullptr);
    // "15" completes to the list's "15.0", the "Hz" beside the box its unit:
    // 15 Hz, which applies on Tab.
    filter->SetLoPassFreq(30);
    boxes.boxes.clear();
    ASSERT_TRUE(qextest::ClickToFocus(dlg->HighCut()));
    qextest::TypeAtFocus("15", Qt::Key_unknown);
    EXPECT_EQ(dlg->HighCut()->currentText(), "15.0");
    qextest::PressAtFocus(Qt::Key_Tab);
    EXPECT_TRUE(boxes.boxes.empty()) << boxes.boxes[0].text;
    EXPECT_DOUBLE_EQ(filter->GetLoPassFreq(), 15);
    EXPECT_EQ(row->text(3), "15.0");
    // A refusal leaves the dialog open, whether Tab, Return or OK ended the text.
    for (BadCut const& bad : kBadCuts)
      for (int way = 0; way < 3; ++way) {
        SCOPED_TRACE(std::string(bad.typed) + (way == 0 ? " and Tab" : way == 1 ? " and Return" : " and OK"));
        boxes.boxes.clear();
        ASSERT_TRUE(qextest::ClickToFocus(dlg->HighCut()));
        qextest::TypeAtFocus(bad.typed, way == 0 ? Qt::Key_Tab : way == 1 ? Qt::Key_Return : Qt::Key_unknown);
        if (way == 2) QTest::mouseClick(ok, Qt::LeftButton);
        QApplication::processEvents();
        EXPECT_TRUE(dlg->isVisible()) << "the dialog closed";
        ASSERT_EQ(boxes.boxes.size(), 1u);
        EXPECT_NE(boxes.boxes[0].text.find(bad.words), std::string::npos) << boxes.boxes[0].text;
        EXPECT_EQ(boxes.boxes[0].text.rfind("High Freq.", 0), 0u) << boxes.boxes[0].text;
        EXPECT_DOUBLE_EQ(filter->GetLoPassFreq(), 15);
        EXPECT_EQ(dlg->HighCut()->currentText(), "15.00");
      }
    // A value typed, then OK: it applies and the dialog closes.
    ASSERT_TRUE(qextest::ClickToFocus(dlg->HighCut()));
    qextest::TypeAtFocus("22.5", Qt::Key_unknown);
    QObject::connect(dlg, &QDialog::finished, dlg, [&] { closed = true; });
    QTest::mouseClick(ok, Qt::LeftButton);
    QApplication::processEvents();
    if (dlg->isVisible()) dlg->reject();
  });
  QAction* settings = Item(TracceEx::CM_FILTER_SETTINGS);
  ASSERT_NE(settings, nullptr);
  settings->trigger();
  QApplication::processEvents();
  EXPECT_TRUE(shown);
  EXPECT_TRUE(closed);
  for (SensorType const* s : *filters)
    if (std::string(s->GetName()) == "FP1") EXPECT_DOUBLE_EQ(filters->GetFilter(s)->GetLoPassFreq(), 22.5);
}

// A low cut-off at or above the high one (or a high one at or below the low
// one) would pass no frequency and flatten the trace: refused in words, the
// band in force kept, whether typed or chosen from the box's list.
TEST_F(RefusedValues, FilterSettingsRefusesALowCutOffAboveTheHighOne) {
  ProcFilterSensorsList* filters = window->GetFilterProcessor();
  ASSERT_NE(filters, nullptr);
  qextest::InteractiveScope interactive;
  bool shown = false;
  qextest::AnswerLater<TFilterDlgClient>([&](TFilterDlgClient* dlg) {
    shown = true;
    QTreeWidget* list = dlg->List();
    int fp1 = -1;
    for (size_t i = 0; i < dlg->Sensors().size(); ++i)
      if (std::string(dlg->Sensors()[i]->GetName()) == "FP1") fp1 = static_cast<int>(i);
    ASSERT_GE(fp1, 0);
    QTreeWidgetItem* row = list->topLevelItem(fp1);
    list->scrollToItem(row);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(row).center());
    QApplication::processEvents();
    FilterSignalBase* filter = filters->GetFilter(dlg->Sensors()[fp1]);
    ASSERT_NE(filter, nullptr);
    filter->SetHiPassFreq(1);
    filter->SetLoPassFreq(30);
    struct Case {
      QComboBox* box;
      char const* typed;
      char const* words;
    } const cases[] = {
        {dlg->LowCut(), "50",
         "Low Freq.: a cut-off of 50.00 Hz is not below the High Freq. cut-off of 30.00 Hz"},
        {dlg->LowCut(), "30", "is not below the High Freq. cut-off of 30.00 Hz of FP1"},
        {dlg->HighCut(), "0.5",
         "High Freq.: a cut-off of 0.50 Hz is not above the Low Freq. cut-off of 1.00 Hz"},
    };
    for (Case const& c : cases) {
      SCOPED_TRACE(c.typed);
      boxes.boxes.clear();
      ASSERT_TRUE(qextest::ClickToFocus(c.box));
      qextest::TypeAtFocus(c.typed, Qt::Key_Tab);
      ASSERT_EQ(boxes.boxes.size(), 1u);
      EXPECT_NE(boxes.boxes[0].text.find(c.words), std::string::npos) << boxes.boxes[0].text;
      EXPECT_TRUE(dlg->isVisible());
      EXPECT_DOUBLE_EQ(filter->GetHiPassFreq(), 1);
      EXPECT_DOUBLE_EQ(filter->GetLoPassFreq(), 30);
    }
    // Chosen from the list: 40 Hz is no high cut-off above a low one of 50 Hz.
    filter->SetLoPassFreq(0);
    filter->SetHiPassFreq(50);
    const int forty = dlg->HighCut()->findText("40", Qt::MatchStartsWith);
    ASSERT_GE(forty, 0);
    boxes.boxes.clear();
    Q_EMIT dlg->HighCut()->activated(forty);
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_NE(boxes.boxes[0].text.find("is not above the Low Freq. cut-off of 50.00 Hz"), std::string::npos)
        << boxes.boxes[0].text;
    EXPECT_DOUBLE_EQ(filter->GetHiPassFreq(), 50);
    dlg->reject();
  });
  QAction* settings = Item(TracceEx::CM_FILTER_SETTINGS);
  ASSERT_NE(settings, nullptr);
  settings->trigger();
  QApplication::processEvents();
  EXPECT_TRUE(shown);
}

// A cut-off typed with no row selected applies to none: Filter Settings says
// so and keeps the text in its box; a row then clicked shows its own value,
// without a second word, and a value typed for it applies.
TEST_F(RefusedValues, FilterSettingsKeepsACutOffTypedWithoutARowAndSaysWhy) {
  ProcFilterSensorsList* filters = window->GetFilterProcessor();
  ASSERT_NE(filters, nullptr);
  qextest::InteractiveScope interactive;
  bool shown = false;
  FilterSignalBase* filter = nullptr;
  for (SensorType const* s : *filters)
    if (s->GetName() == "FP1") filter = filters->GetFilter(s);
  ASSERT_NE(filter, nullptr);
  filter->SetLoPassFreq(35);
  qextest::AnswerLater<TFilterDlgClient>([&](TFilterDlgClient* dlg) {
    shown = true;
    QTreeWidget* list = dlg->List();
    list->clearSelection();
    list->setCurrentItem(nullptr);
    QApplication::processEvents();
    ASSERT_TRUE(list->selectedItems().isEmpty());
    boxes.boxes.clear();
    ASSERT_TRUE(qextest::ClickToFocus(dlg->HighCut()));
    qextest::TypeAtFocus("20", Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_TRUE(dlg->isVisible());
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_NE(boxes.boxes[0].text.find("no channel is selected"), std::string::npos) << boxes.boxes[0].text;
    EXPECT_EQ(dlg->HighCut()->currentText(), "20.0") << "the typed text, completed";
    // FP1 clicked: its own value shows.
    int fp1 = -1;
    for (size_t i = 0; i < dlg->Sensors().size(); ++i)
      if (std::string(dlg->Sensors()[i]->GetName()) == "FP1") fp1 = static_cast<int>(i);
    ASSERT_GE(fp1, 0);
    QTreeWidgetItem* row = list->topLevelItem(fp1);
    list->scrollToItem(row);
    boxes.boxes.clear();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(row).center());
    QApplication::processEvents();
    EXPECT_TRUE(boxes.boxes.empty()) << boxes.boxes[0].text;
    EXPECT_EQ(dlg->HighCut()->currentText(), "35.00") << "the row's own value";
    EXPECT_EQ(row->text(3), "35.0");
    ASSERT_TRUE(qextest::ClickToFocus(dlg->HighCut()));
    qextest::TypeAtFocus("20", Qt::Key_unknown);
    qextest::PressAtFocus(Qt::Key_Tab);
    EXPECT_TRUE(boxes.boxes.empty()) << boxes.boxes[0].text;
    EXPECT_DOUBLE_EQ(filter->GetLoPassFreq(), 20);
    if (dlg->isVisible()) dlg->accept();
  });
  QAction* settings = Item(TracceEx::CM_FILTER_SETTINGS);
  ASSERT_NE(settings, nullptr);
  settings->trigger();
  QApplication::processEvents();
  EXPECT_TRUE(shown);
}

// The BCI2000 P300 recording, whose signal channels name no kind ("Unknown")
// and whose states are channels of codes.
class RefusedValuesOnBci2000 : public RefusedValues {
 protected:
  char const* Recording() const override { return "bci2000/P3SpellerS001R01.dat"; }
};

// Filter Settings on channels the trace filter leaves off: a cut-off typed
// for a signal channel gives it that filter, kept after OK; one typed for a
// state is refused in words and the state keeps its values.
TEST_F(RefusedValuesOnBci2000, FilterSettingsFiltersAChannelOfNoKindAndRefusesAState) {
  QAction* settings = Item(TracceEx::CM_FILTER_SETTINGS);
  ASSERT_NE(settings, nullptr);
  qextest::InteractiveScope interactive;
  auto rowOf = [](TFilterDlgClient* dlg, std::string const& name) -> QTreeWidgetItem* {
    for (size_t i = 0; i < dlg->Sensors().size(); ++i)
      if (dlg->Sensors()[i]->GetName() == name) return dlg->List()->topLevelItem(static_cast<int>(i));
    return nullptr;
  };
  auto click = [](TFilterDlgClient* dlg, QTreeWidgetItem* row) {
    QTreeWidget* list = dlg->List();
    list->scrollToItem(row);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(row).center());
    QApplication::processEvents();
  };
  struct Typed {
    char const* row;
    char const* words;  // of the refusal; null when it applies
  };
  for (Typed const& t : {Typed{"Ch0", nullptr}, Typed{"StimulusCode", "holds codes"}}) {
    SCOPED_TRACE(t.row);
    bool shown = false, closed = false;
    // The dialog is closed whatever a check finds.
    auto type30 = [&](TFilterDlgClient* dlg) {
      QTreeWidgetItem* row = rowOf(dlg, t.row);
      ASSERT_NE(row, nullptr);
      EXPECT_EQ(row->text(3), "Open");
      click(dlg, row);
      ASSERT_EQ(dlg->List()->selectedItems(), QList<QTreeWidgetItem*>{row});
      boxes.boxes.clear();
      ASSERT_TRUE(qextest::ClickToFocus(dlg->HighCut()));
      qextest::TypeAtFocus("30", Qt::Key_Return);
      if (t.words) {
        ASSERT_EQ(boxes.boxes.size(), 1u);
        EXPECT_NE(boxes.boxes[0].text.find(t.row + std::string(" ") + t.words), std::string::npos)
            << boxes.boxes[0].text;
        EXPECT_EQ(row->text(3), "Open");
        EXPECT_EQ(dlg->HighCut()->currentText(), "Open");
        ASSERT_TRUE(dlg->isVisible());
      } else {
        EXPECT_TRUE(boxes.boxes.empty()) << boxes.boxes[0].text;
        EXPECT_EQ(row->text(3), "30.0");
      }
      for (QPushButton* b : dlg->findChildren<QPushButton*>())
        if (b->text() == "OK") QTest::mouseClick(b, Qt::LeftButton);
      QApplication::processEvents();
    };
    qextest::AnswerLater<TFilterDlgClient>([&](TFilterDlgClient* dlg) {
      shown = true;
      QObject::connect(dlg, &QDialog::finished, dlg,
                       [&](int result) { closed = result == QDialog::Accepted; });
      type30(dlg);
      if (dlg->isVisible()) dlg->reject();
    });
    settings->trigger();
    QApplication::processEvents();
    ASSERT_TRUE(shown);
    EXPECT_TRUE(closed) << "OK closed the dialog";
  }
  // Reopened: Ch0 holds its 30 Hz, shown in its row and, clicked, in the box.
  bool reopened = false;
  qextest::AnswerLater<TFilterDlgClient>([&](TFilterDlgClient* dlg) {
    reopened = true;
    QTreeWidgetItem* ch0 = rowOf(dlg, "Ch0");
    QTreeWidgetItem* state = rowOf(dlg, "StimulusCode");
    if (ch0 && state) {
      EXPECT_EQ(ch0->text(3), "30.0");
      EXPECT_EQ(state->text(3), "Open");
      click(dlg, ch0);
      EXPECT_EQ(dlg->HighCut()->currentText(), "30.00");
    }
    dlg->reject();
  });
  settings->trigger();
  QApplication::processEvents();
  EXPECT_TRUE(reopened);
  ProcFilterSensorsList* filters = window->GetFilterProcessor();
  for (SensorType const* s : *filters)
    if (s->GetName() == "Ch0") {
      FilterSignalBase* f = filters->GetFilter(s);
      ASSERT_NE(f, nullptr);
      EXPECT_TRUE(f->GetSwitchedOn());
      EXPECT_DOUBLE_EQ(f->GetLoPassFreq(), 30);
    }
}

// The spectrum window's side bar, brought forward by its toolbar button: its
// p-value threshold takes a p-value typed there and refuses anything else.
TEST_F(RefusedValues, SpectraThresholdTakesAPValueAndRefusesTheRest) {
  Spectrum* spectrum = nullptr;
  for (auto it = GW().GetWinBegin(); it != GW().GetWinEnd(); ++it)
    if (auto* w = dynamic_cast<Spectrum*>(*it)) spectrum = w;
  ASSERT_NE(spectrum, nullptr);
  SpectraMgr* mgr = spectrum->GetManager();
  ASSERT_NE(mgr, nullptr);
  rawtest::MakeAlphaSpectrum(mgr, 1.0, 13.0);
  QAction* button = nullptr;
  for (QToolBar* bar : wb.frame()->findChildren<QToolBar*>())
    if (QAction* a = widgetextras::FindCommand(bar, spectrum->GetMenuID())) button = a;
  ASSERT_NE(button, nullptr);
  button->trigger();
  QApplication::processEvents();
  TFormListenerSpectra1* page = spectrum->GetSpectraPage();
  ASSERT_NE(page, nullptr);
  QComboBox* threshold = page->cbThreshold;
  // The Return that ends a value the box takes goes no further: the page's
  // buttons ("New...", "Erase...") stay unpressed.
  EXPECT_EQ(SetOffDuring(threshold,
                         [&] {
                           ASSERT_TRUE(qextest::ClickToFocus(threshold));
                           qextest::TypeAtFocus("0.02", Qt::Key_Return);
                           qextest::PressAtFocus(Qt::Key_Tab);
                           qextest::PressAtFocus(Qt::Key_Return);
                         }),
            0);
  ASSERT_DOUBLE_EQ(mgr->GetPThreshold(), 0.02);
  ASSERT_TRUE(qextest::ClickToFocus(threshold));
  qextest::TypeAtFocus("0.01", Qt::Key_Return);
  ASSERT_DOUBLE_EQ(mgr->GetPThreshold(), 0.01);
  // "0" and "0.00" start items of the list ("0.10", "0.005"): typed, they are
  // what was typed, not the list's completion of it.
  for (char const* typed : {"abc", "1.5", "-0.05", "5", "0", "0.00"})
    for (Qt::Key end : {Qt::Key_Return, Qt::Key_Tab}) {
      SCOPED_TRACE(std::string(typed) + (end == Qt::Key_Tab ? " and Tab" : " and Return"));
      boxes.boxes.clear();
      ASSERT_TRUE(qextest::ClickToFocus(threshold));
      qextest::TypeAtFocus(typed, end);
      ASSERT_EQ(boxes.boxes.size(), 1u);
      EXPECT_EQ(boxes.boxes[0].text.rfind(
                    std::string("p-value threshold [%]: \"") + typed + "\" is not a p-value", 0),
                0u)
          << boxes.boxes[0].text;
      // The label counts in per cent, the box takes a fraction: the words say so.
      EXPECT_NE(boxes.boxes[0].text.find("0.05 stands for 5 %"), std::string::npos) << boxes.boxes[0].text;
      EXPECT_DOUBLE_EQ(mgr->GetPThreshold(), 0.01);
      EXPECT_EQ(threshold->currentText(), "0.01");
    }
}

// The spectrum window brought forward on a recording without a spectrum asks
// for one; the user cancels. A p-value typed in its page then applies on
// Return without asking again or pressing any of the page's buttons.
TEST_F(RefusedValues, APValueTypedWithoutASpectrumAsksForNone) {
  Spectrum* spectrum = nullptr;
  for (auto it = GW().GetWinBegin(); it != GW().GetWinEnd(); ++it)
    if (auto* w = dynamic_cast<Spectrum*>(*it)) spectrum = w;
  ASSERT_NE(spectrum, nullptr);
  SpectraMgr* mgr = spectrum->GetManager();
  ASSERT_NE(mgr, nullptr);
  ASSERT_EQ(mgr->GetMain(), nullptr);
  QAction* button = nullptr;
  for (QToolBar* bar : wb.frame()->findChildren<QToolBar*>())
    if (QAction* a = widgetextras::FindCommand(bar, spectrum->GetMenuID())) button = a;
  ASSERT_NE(button, nullptr);
  qextest::InteractiveScope interactive;
  // Every list of macros that comes up is cancelled, and counted.
  int asked = 0;
  QTimer answer;
  QObject::connect(&answer, &QTimer::timeout, [&] {
    auto* list = dynamic_cast<TFormMacroSpectra*>(QApplication::activeModalWidget());
    if (!list || !list->isVisible()) return;
    ++asked;
    for (QPushButton* b : list->findChildren<QPushButton*>())
      if (b->text() == "Cancel") b->click();
  });
  answer.start(10);
  button->trigger();
  for (int i = 0; i < 50 && asked == 0; ++i) QTest::qWait(20);
  ASSERT_GE(asked, 1);
  ASSERT_EQ(mgr->GetMain(), nullptr);
  TFormListenerSpectra1* page = spectrum->GetSpectraPage();
  ASSERT_NE(page, nullptr);
  QComboBox* threshold = page->cbThreshold;
  QTest::qWait(200);
  ASSERT_TRUE(qextest::ClickToFocus(threshold));
  QTest::qWait(100);
  const int before = asked;
  qextest::TypeAtFocus("0.02", Qt::Key_Return);
  QTest::qWait(100);
  EXPECT_EQ(asked, before) << "the list of macros came up again";
  EXPECT_DOUBLE_EQ(mgr->GetPThreshold(), 0.02);
}

TEST_F(RefusedValues, NegativeThresholdWithRectifyIsRefusedAndTheThresholdInForceComesBack) {
  qextest::InteractiveScope interactive;
  bool shown = false;
  qextest::AnswerLater<TInserterThresholdForm>([&](TInserterThresholdForm* form) {
    shown = true;
    const int inForce = form->udThresholdValue->value();
    form->lbChannels->item(0)->setSelected(true);
    form->cbAbsValue->setChecked(true);
    form->udThresholdValue->setValue(-50);
    boxes.boxes.clear();
    form->BitBtnFind->click();
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_NE(boxes.boxes[0].text.find("Threshold Value (uV): -50 is below 0"), std::string::npos)
        << boxes.boxes[0].text;
    EXPECT_EQ(form->udThresholdValue->value(), inForce);
    EXPECT_TRUE(form->Detected().empty());
    // Without Rectify a negative threshold is a level like any other.
    form->cbAbsValue->setChecked(false);
    form->udThresholdValue->setValue(-50);
    boxes.boxes.clear();
    form->BitBtnFind->click();
    EXPECT_TRUE(boxes.boxes.empty());
    form->reject();
  });
  Item(TracceEEG::CM_INSERT_THRESHOLD)->trigger();
  QApplication::processEvents();
  EXPECT_TRUE(shown);
}

// On a recording whose events may be edited (a native one).
// A recording at 500 Hz (test-na-271.vhdr, from 10:45:07.411), where a time
// in milliseconds is twice as many samples.
class RefusedValuesAt500Hz : public RefusedValues {
 protected:
  char const* Recording() const override { return "ant/test-na-271.vhdr"; }
};

// The event calculator's millisecond boxes beside a count of samples take a
// typed time: the count follows at the recording's rate, and the box shows
// the count's time. What is no number, or no count the samples box takes, is
// refused in words naming the field, and the value in force stays.
TEST_F(RefusedValuesAt500Hz, CalculatorMillisecondBoxesTakeATypedTime) {
  ASSERT_EQ(window->GetRecording()->GetTIT()->GetMemDataSR(), 500u);
  qextest::InteractiveScope interactive;
  bool shown = false;
  qextest::AnswerNextModal<TInserterEventCalculatorForm>([&](TInserterEventCalculatorForm* form) {
    shown = true;
    using F = TInserterEventCalculatorForm;
    struct Pair {
      int page;
      QLineEdit* ms;
      QSpinBox* samples;
      char const* field;
    };
    const Pair pairs[] = {
        {F::pSp2Sp, form->ebSp2SpShiftMS, form->udSp2SpShiftSamples, "Shift"},
        {F::pSp2Sp, form->ebSp2SpTrainOffsetMS, form->udSp2SpTrainOffset, "Pulse Train Offset"},
        {F::pSp2Sp, form->ebSp2SpTrainStepMS, form->udSp2SpTrainStep, "Pulse Train Step"},
        {F::pSp2Sp, form->ebSp2SpTrainDurationMS, form->udSp2SpTrainDuration, "Pulse Train Duration"},
        {F::pSp2St, form->ebSp2StOffset_ms, form->udSp2StOffsetSmpl, "Trigger Mode Offset"},
        {F::pSp2St, form->ebSp2StDuration_ms, form->udSp2StDurationSmpl, "Trigger Mode Duration"},
        {F::pSt2St, form->ebSt2StShiftMS, form->udSt2StShiftSamples, "Shift"},
        {F::pSt2St, form->ebSt2StTrainOffsetMS, form->udSt2StTrainOffset, "Pulse Train Offset"},
        {F::pSt2St, form->ebSt2StTrainStepMS, form->udSt2StTrainStep, "Pulse Train Step"},
        {F::pSt2St, form->ebSt2StTrainDurationMS, form->udSt2StTrainDuration, "Pulse Train Duration"},
    };
    // The form is closed whatever a check finds.
    auto check = [&](Pair const& p) {
      SCOPED_TRACE(p.field + std::string(" on page ") + std::to_string(p.page));
      form->pcSourceMode->setCurrentIndex(p.page);
      if (p.page == F::pSp2St) QTest::mouseClick(form->rgSp2StTrigger, Qt::LeftButton, {}, QPoint(6, 6));
      QApplication::processEvents();
      // 37 ms is 18.5 samples: the nearest count, 19, is 38 ms.
      struct Good {
        char const* typed;
        Done done;
        int samples;
        char const* shown;
      };
      for (Good const& g : {Good{"120", Done::Return, 60, "120"}, Good{"37", Done::Tab, 19, "38"},
                            Good{"250", Done::Click, 125, "250"}}) {
        SCOPED_TRACE(std::string(g.typed) + " and " + Name(g.done));
        boxes.boxes.clear();
        TypeInto(p.ms, g.typed, g.done, p.samples);
        EXPECT_TRUE(boxes.boxes.empty()) << boxes.boxes[0].text;
        EXPECT_EQ(p.samples->value(), g.samples);
        EXPECT_EQ(p.ms->text().toStdString(), g.shown);
        ASSERT_TRUE(form->isVisible()) << "Return took the value and left the form open";
      }
      for (BadCut const& bad : {BadCut{"abc", "\"abc\" is not a number of milliseconds"},
                                BadCut{"9999999999", "9999999999 ms is out of range at 500 Hz"}})
        for (Done done : {Done::Return, Done::Tab}) {
          SCOPED_TRACE(std::string(bad.typed) + " and " + Name(done));
          boxes.boxes.clear();
          TypeInto(p.ms, bad.typed, done, p.samples);
          ASSERT_EQ(boxes.boxes.size(), 1u);
          EXPECT_EQ(boxes.boxes[0].text.rfind(p.field + std::string(": "), 0), 0u) << boxes.boxes[0].text;
          EXPECT_NE(boxes.boxes[0].text.find(bad.words), std::string::npos) << boxes.boxes[0].text;
          EXPECT_EQ(p.samples->value(), 125);
          EXPECT_EQ(p.ms->text().toStdString(), "250");
          ASSERT_TRUE(form->isVisible());
        }
    };
    for (Pair const& p : pairs) check(p);
    qextest::SaveShot(form, "calculator-typed-milliseconds");
    form->reject();
  });
  ASSERT_NE(Item(TracceEEG::CM_EVENTS_CALCULATOR), nullptr);
  Item(TracceEEG::CM_EVENTS_CALCULATOR)->trigger();
  QApplication::processEvents();
  EXPECT_TRUE(shown);
}

// The calculator's Shift moves events by at most the recording's length
// either way: a longer time is refused in words with the limits, a count of
// samples beyond it is not taken, and the length itself is.
TEST_F(RefusedValuesAt500Hz, CalculatorShiftIsLimitedToTheRecordingsLength) {
  TraceCursorType const* cursor = window->GetRecording()->GetTIT();
  const unsigned sr = cursor->GetMemDataSR();
  const int length = static_cast<int>(cursor->GetNumVirtualSamples(sr));
  ASSERT_GT(length, 0);
  const auto ms = [sr](double n) { return formkit::GeneralText(n * 1000.0 / sr).toStdString(); };
  qextest::InteractiveScope interactive;
  bool shown = false;
  qextest::AnswerNextModal<TInserterEventCalculatorForm>([&](TInserterEventCalculatorForm* form) {
    shown = true;
    using F = TInserterEventCalculatorForm;
    struct Shift {
      int page;
      QLineEdit* ms;
      QSpinBox* samples;
    };
    for (Shift const& p : {Shift{F::pSp2Sp, form->ebSp2SpShiftMS, form->udSp2SpShiftSamples},
                           Shift{F::pSt2St, form->ebSt2StShiftMS, form->udSt2StShiftSamples}}) {
      SCOPED_TRACE(p.page);
      form->pcSourceMode->setCurrentIndex(p.page);
      QApplication::processEvents();
      boxes.boxes.clear();
      TypeInto(p.ms, "99999999", Done::Return, p.samples);
      ASSERT_EQ(boxes.boxes.size(), 1u);
      EXPECT_NE(boxes.boxes[0].text.find("Shift: 99999999 ms is out of range"), std::string::npos)
          << boxes.boxes[0].text;
      EXPECT_NE(boxes.boxes[0].text.find("Type from " + ms(-length) + " to " + ms(length) + " ms."),
                std::string::npos)
          << boxes.boxes[0].text;
      EXPECT_EQ(p.samples->value(), 0);
      TypeInto(p.samples, "50000000", Done::Return, p.ms);
      EXPECT_LE(p.samples->value(), length);
      EXPECT_GE(p.samples->value(), -length);
      boxes.boxes.clear();
      TypeInto(p.ms, ms(-length).c_str(), Done::Tab, p.samples);
      EXPECT_TRUE(boxes.boxes.empty()) << boxes.boxes[0].text;
      EXPECT_EQ(p.samples->value(), -length);
      ASSERT_TRUE(form->isVisible());
    }
    form->reject();
  });
  ASSERT_NE(Item(TracceEEG::CM_EVENTS_CALCULATOR), nullptr);
  Item(TracceEEG::CM_EVENTS_CALCULATOR)->trigger();
  QApplication::processEvents();
  EXPECT_TRUE(shown);
}

// The template inserter's offset takes a time typed into its millisecond box:
// the offset goes to the nearest sample of the template.
TEST_F(RefusedValuesAt500Hz, TemplateOffsetMillisecondBoxTakesATypedTime) {
  qextest::InteractiveScope interactive;
  bool shown = false;
  qextest::AnswerNextModal<TInserterCorrelationForm>([&](TInserterCorrelationForm* form) {
    shown = true;
    // A template of 100 samples (198 ms from its first sample to its last).
    std::valarray<float> ramp(100);
    for (std::size_t i = 0; i < ramp.size(); ++i) ramp[i] = static_cast<float>(i);
    form->SetTemplate(ramp, 50);
    auto check = [&] {
      boxes.boxes.clear();
      // Return ends the typing and sets off nothing else (the form's "Load...").
      EXPECT_EQ(
          SetOffDuring(form->ebOffsetMS, [&] { TypeInto(form->ebOffsetMS, "37", Done::Return, nullptr); }),
          0);
      EXPECT_TRUE(boxes.boxes.empty()) << boxes.boxes[0].text;
      EXPECT_EQ(form->udOffsetSamples->value(), 19);
      EXPECT_EQ(form->ebOffsetMS->text().toStdString(), "38.000");
      ASSERT_TRUE(form->isVisible()) << "Return took the value and left the form open";
      // Return in the samples box, and in the millisecond box with nothing
      // typed, stops at the box too.
      EXPECT_EQ(SetOffDuring(form->udOffsetSamples,
                             [&] { TypeInto(form->udOffsetSamples, "30", Done::Return, nullptr); }),
                0);
      EXPECT_EQ(form->udOffsetSamples->value(), 30);
      EXPECT_EQ(SetOffDuring(form->ebOffsetMS,
                             [&] {
                               ASSERT_TRUE(qextest::ClickToFocus(form->ebOffsetMS));
                               qextest::PressAtFocus(Qt::Key_Return);
                             }),
                0);
      EXPECT_EQ(form->udOffsetSamples->value(), 30);
      ASSERT_TRUE(form->isVisible());
      TypeInto(form->ebOffsetMS, "37", Done::Tab, nullptr);
      ASSERT_EQ(form->udOffsetSamples->value(), 19);
      for (BadCut const& bad :
           {BadCut{"abc", "Offset: \"abc\" is not a number of milliseconds"},
            BadCut{"200", "Offset: 200 ms is out of range at 500 Hz. Type from 0 to 198 ms."}}) {
        SCOPED_TRACE(bad.typed);
        boxes.boxes.clear();
        TypeInto(form->ebOffsetMS, bad.typed, Done::Tab, nullptr);
        ASSERT_EQ(boxes.boxes.size(), 1u);
        EXPECT_NE(boxes.boxes[0].text.find(bad.words), std::string::npos) << boxes.boxes[0].text;
        EXPECT_EQ(form->udOffsetSamples->value(), 19);
        EXPECT_EQ(form->ebOffsetMS->text().toStdString(), "38.000");
      }
    };
    check();
    form->reject();
  });
  ASSERT_NE(Item(TracceEEG::CM_INSERT_TEMPLATE), nullptr);
  Item(TracceEEG::CM_INSERT_TEMPLATE)->trigger();
  QApplication::processEvents();
  EXPECT_TRUE(shown);
}

TEST(RemoveByType, NothingTickedSaysSoAndAsksNothing) {
  rawtest::Boxes boxes;
  rawtest::TraceWindow tw(10, 4, [](qextest::SyntheticSpec& s) {
    s.caps = {Vx::File::InsertEvents, Vx::File::EditEventList};
    s.events = {{"Blink", Event::Class::Spot, 256, 0}, {"Rest", Event::Class::State, 512, 256}};
  });
  EventsManager* events = tw.rec->GetEvMgr();
  const unsigned long long before = events->GetNumEvents();
  ASSERT_GT(before, 0u);
  QMenu* menu = tw.window->GetChildMenu();
  Q_EMIT menu->aboutToShow();
  QAction* manager = widgetextras::FindCommand(menu->actions(), TracceEEG::CM_EVENTS_MANAGER);
  ASSERT_NE(manager, nullptr);
  qextest::InteractiveScope interactive;
  bool shown = false;
  qextest::AnswerLater<TEventSearchForm>([&](TEventSearchForm* form) {
    EXPECT_TRUE(form->RemoveEventsByTypeBtn->isEnabled());
    qextest::AnswerLater<TRemoveForm>([&](TRemoveForm* remove) {
      shown = true;
      // Both classes listed, every type unticked.
      if (!remove->SpotCheck->isChecked()) remove->SpotCheck->click();
      if (!remove->StateCheck->isChecked()) remove->StateCheck->click();
      ASSERT_GT(remove->lvEventTypes->topLevelItemCount(), 0);
      remove->BtnDisableAllClick();
      boxes.boxes.clear();
      remove->RemoveBtn->click();
      ASSERT_EQ(boxes.boxes.size(), 1u);
      EXPECT_NE(boxes.boxes[0].text.find("No event type is ticked"), std::string::npos)
          << boxes.boxes[0].text;
      EXPECT_EQ(boxes.boxes[0].buttons, platform::BoxButtons::Ok) << "nothing to confirm";
      EXPECT_EQ(events->GetNumEvents(), before);
      remove->reject();
    });
    form->RemoveEventsByTypeBtn->click();
    form->reject();
  });
  manager->trigger();
  QApplication::processEvents();
  EXPECT_TRUE(shown);
  EXPECT_EQ(events->GetNumEvents(), before);
}

}  // namespace

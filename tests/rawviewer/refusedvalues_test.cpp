// Values a control cannot take, typed or chosen as a user does in the
// recording viewer (test.vhdr, 1000 Hz, its default processors on): each is
// refused in words naming the field and why, and the value in force is shown
// again.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFocusEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>
#include <string>

#include "formkit/events/eventremoval.h"
#include "formkit/events/eventsearchform.h"
#include "formkit/filters/filtereditor.h"
#include "formkit/filters/filterforms.h"
#include "formkit/helpers/numbertext.h"
#include "support/test_modal.h"
#include "support/test_shots.h"
#include "tracecore/events/eventsmanager.h"
#include "tracecore/filters/filterprocessor.h"
#include "tracecore/recording/eegfileinfo.h"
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
  void SetUp() override {
    path = rawtest::SharedFile("brainvision/test.vhdr");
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

TEST_F(RefusedValues, SideBarCutOffBoxesSayWhyAndShowTheCutOffInForce) {
  if (!window->GetSideBar()) window->CreateSideBar();
  QApplication::processEvents();
  TFormListenerProc* procs = window->GetProcPage();
  ASSERT_NE(procs, nullptr);
  // The "Processors" tab in front, as the user picks it.
  QTabWidget* tabs = window->GetSideBar()->pgSideBar;
  for (int i = 0; i < tabs->count(); ++i)
    if (tabs->widget(i)->isAncestorOf(procs) || tabs->widget(i) == procs) tabs->setCurrentIndex(i);
  ProcFilterSensorsList* filters = window->GetFilterProcessor();
  for (int i = 0; i < procs->lvProcessors->topLevelItemCount(); ++i)
    if (procs->lvProcessors->topLevelItem(i)->data(0, Qt::UserRole).value<void*>() == filters)
      procs->lvProcessors->setCurrentItem(procs->lvProcessors->topLevelItem(i));
  auto* form = dynamic_cast<TFormFilter*>(procs->GetLiveForm());
  ASSERT_NE(form, nullptr);
  TFrameFilter& frame = *form->FrameFilter1;
  FilterSignalBase* filter = Filter();
  ASSERT_NE(filter, nullptr);
  // Every row selected; a low-pass of 30 Hz in force, the high-pass as it was.
  QLineEdit* hf = frame.cbFilterLowPassFreq->lineEdit();
  hf->setText("30");
  QTest::keyClick(hf, Qt::Key_Return);
  ASSERT_DOUBLE_EQ(filter->GetLoPassFreq(), 30);
  const double lf = filter->GetHiPassFreq();
  for (QComboBox* combo : {frame.cbFilterLowPassFreq, frame.cbFilterHighPassFreq}) {
    const bool high = combo == frame.cbFilterHighPassFreq;
    for (BadCut const& bad : kBadCuts) {
      boxes.boxes.clear();
      combo->lineEdit()->setText(bad.typed);
      QTest::keyClick(combo->lineEdit(), Qt::Key_Return);
      ASSERT_EQ(boxes.boxes.size(), 1u) << bad.typed;
      EXPECT_NE(boxes.boxes[0].text.find(bad.words), std::string::npos)
          << bad.typed << ": " << boxes.boxes[0].text;
      if (std::string(bad.typed) == "-5" && high) qextest::SaveShot(wb.frame(), "sidebar-refused-cutoff");
      if (std::string(bad.typed) != "abc")
        EXPECT_EQ(boxes.boxes[0].text.rfind(high ? "LF (High Pass)" : "HF (Low Pass)", 0), 0u)
            << boxes.boxes[0].text;
      EXPECT_DOUBLE_EQ(filter->GetLoPassFreq(), 30) << bad.typed;
      EXPECT_DOUBLE_EQ(filter->GetHiPassFreq(), lf) << bad.typed;
      double shown = -1;
      const QString text = combo->currentText();
      if (high && lf == 0)
        EXPECT_EQ(text, "Off") << bad.typed;
      else
        EXPECT_TRUE(formkit::ParseNumber(text, shown) && shown == (high ? lf : 30.0))
            << bad.typed << " left " << text.toStdString();
    }
  }
}

void Leave(QComboBox* combo) {
  QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
  QApplication::sendEvent(combo, &out);
}

TEST_F(RefusedValues, FilterSettingsBoxesSayWhyAndShowTheCutOffInForce) {
  FilterSignalBase* filter = Filter();
  ASSERT_NE(filter, nullptr);
  filter->SetLoPassFreq(30);
  const double lf = filter->GetHiPassFreq();
  qextest::InteractiveScope interactive;
  bool shown = false;
  qextest::AnswerLater<TFilterDlgClient>([&](TFilterDlgClient* dlg) {
    shown = true;
    dlg->List()->selectAll();
    dlg->ShowCommonValues();
    for (QComboBox* combo : {dlg->HighCut(), dlg->LowCut()}) {
      const QString before = combo->currentText();
      for (BadCut const& bad : kBadCuts) {
        boxes.boxes.clear();
        combo->lineEdit()->setText(bad.typed);
        Q_EMIT combo->lineEdit()->textEdited(bad.typed);
        Leave(combo);
        ASSERT_EQ(boxes.boxes.size(), 1u) << bad.typed;
        EXPECT_NE(boxes.boxes[0].text.find(bad.words), std::string::npos) << boxes.boxes[0].text;
        EXPECT_EQ(combo->currentText(), before) << bad.typed;
        EXPECT_DOUBLE_EQ(filter->GetLoPassFreq(), 30) << bad.typed;
        EXPECT_DOUBLE_EQ(filter->GetHiPassFreq(), lf) << bad.typed;
      }
    }
    dlg->reject();
  });
  QAction* settings = Item(TracceEx::CM_FILTER_SETTINGS);
  ASSERT_NE(settings, nullptr);
  settings->trigger();
  QApplication::processEvents();
  EXPECT_TRUE(shown);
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

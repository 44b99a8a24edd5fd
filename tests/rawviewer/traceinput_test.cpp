// The recording trace window's input: automatic page display and scrolling
// with their keys and dialog, dragging, event insertion and editing by mouse,
// the sensitivity keys, and the measures with the navigator on screen.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QFocusEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include "formkit/events/evententry.h"
#include "formkit/events/eventinsertform.h"
#include "formkit/events/eventsearchform.h"
#include "plotpanes/traxbase.h"
#include "support/test_keys.h"
#include "support/test_modal.h"
#include "support/test_shots.h"
#include "syscore/user.h"
#include "tracecore/events/eventsmanager.h"
#include "tracecore/recording/filecaps.h"
#include "tracewindow_fixture.h"
#include "viewers/raw/navigator.h"
#include "viewers/shared/measures/measuresdlg.h"
#include "viewers/shared/measures/measview.h"
#include "widgets/widgetextras/commands.h"
#include "widgets/widgetextras/indicators.h"
#include "widgets/widgetextras/messageevent.h"

using rawtest::TraceWindow;

namespace {

// Clears the event dialogs after a test.
struct Dialogs {
  ~Dialogs() { TracceEEG::s_dialogs = {}; }
};

QPoint InGrid(TracceEEG* w, double fx, double fy) {
  const QRect g = w->GetTrax()->GetGridRect();
  return QPoint(g.left() + static_cast<int>(g.width() * fx), g.top() + static_cast<int>(g.height() * fy));
}

}  // namespace

TEST(AutoDisplay, ScrollStepIsARateThirtySecondOfAtLeastOneSample) {
  rawtest::Boxes boxes;
  struct Case {
    unsigned rate;
    int step;
  };
  for (Case c : {Case{256, 8}, Case{250, 7}, Case{20, 1}}) {
    TraceWindow tw(60, 2, [&](qextest::SyntheticSpec& s) { s.rate = c.rate; });
    EXPECT_EQ(tw.window->ScrollStep(), c.step) << c.rate;
  }
}

TEST(AutoDisplay, KeysToggleStepStopAndChangeThePace) {
  rawtest::Boxes boxes;
  TraceWindow tw(60);
  TracceEEG* w = tw.window;
  UserType* user = GW().GetUser();
  ASSERT_NE(user, nullptr);
  user->PutInt("AutoDisp", "MilliSeconds", 2450);
  user->PutInt("AutoScroll", "MilliSeconds", 50);
  w->EvKeyDown(Qt::Key_Space, {});
  EXPECT_TRUE(w->IsAutoDisp());
  EXPECT_TRUE(w->AutoDispTimer().isActive());
  w->EvKeyDown(Qt::Key_Plus, {});
  EXPECT_EQ(w->GetAutoDispMs(), 2500);
  w->EvKeyDown(Qt::Key_Plus, Qt::KeypadModifier);
  EXPECT_EQ(w->GetAutoDispMs(), 2500);
  EXPECT_EQ(user->GetInt("AutoDisp", "MilliSeconds", 0), 2500);
  // One tick turns one page and sets the timer again.
  w->AutoDisplayTick();
  EXPECT_EQ(w->GetFirstSample(), tw.screen());
  EXPECT_TRUE(w->AutoDispTimer().isActive());

  // Shift+Space: scrolling instead; the minus key down to 0, the timer at 10 ms.
  w->EvKeyDown(Qt::Key_Space, Qt::ShiftModifier);
  EXPECT_FALSE(w->IsAutoDisp());
  EXPECT_TRUE(w->IsAutoScroll());
  EXPECT_FALSE(w->AutoDispTimer().isActive());
  for (int i = 0; i < 6; ++i) w->EvKeyDown(Qt::Key_Minus, {});
  EXPECT_EQ(w->GetAutoScrollMs(), 0);
  const int before = w->GetFirstSample();
  w->AutoScrollTick();
  EXPECT_EQ(w->GetFirstSample(), before + 8);
  EXPECT_EQ(w->AutoScrollTimer().interval(), TracceEEG::kMinTimerMs);

  // Leaving the window suspends; coming back does not restart scrolling.
  w->clearFocus();
  QFocusEvent out(QEvent::FocusOut);
  QApplication::sendEvent(w, &out);
  EXPECT_TRUE(w->IsAutoScroll());
  EXPECT_FALSE(w->AutoScrollTimer().isActive());
  QFocusEvent in(QEvent::FocusIn);
  QApplication::sendEvent(w, &in);
  EXPECT_FALSE(w->AutoScrollTimer().isActive());

  // Esc stops scrolling and starts nothing.
  w->EvKeyDown(Qt::Key_Escape, {});
  EXPECT_FALSE(w->IsAutoScroll());
  EXPECT_FALSE(w->IsAutoDisp());

  // Page display on the last page stops at the next tick, the button released.
  w->CmTrxChgEnd();
  w->ToggleAutoDisplay(false);
  w->AutoDisplayTick();
  EXPECT_FALSE(w->IsAutoDisp());
  EXPECT_FALSE(w->AutoDispTimer().isActive());
}

TEST(AutoDisplay, SettingsDialogRefusesTwentyFiveHundred) {
  rawtest::Boxes boxes;
  TraceWindow tw(20);
  UserType* user = GW().GetUser();
  user->PutInt("AutoDisp", "MilliSeconds", 3000);
  std::vector<std::string> shown;
  QTimer::singleShot(0, [&] {
    auto* dlg = dynamic_cast<AutoDlg*>(QApplication::activeModalWidget());
    ASSERT_NE(dlg, nullptr);
    shown.push_back(dlg->Edit()->text().toStdString());
    dlg->Edit()->setText("2500");
    dlg->Destroy(1);
    EXPECT_TRUE(dlg->isVisible());
    dlg->Edit()->setText("2499");
    qextest::SaveShot(dlg, "auto_display_dialog");
    dlg->Destroy(1);
  });
  EXPECT_EQ(tw.window->CmAutoDispSettings(), 1);
  EXPECT_EQ(shown, std::vector<std::string>{"1000"});
  // The workbench's own start-up notice aside, one box: the refusal.
  std::vector<platform::BoxRequest> errors;
  for (auto& b : boxes.boxes)
    if (b.caption == "Error") errors.push_back(b);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].text.find("2499"), std::string::npos) << errors[0].text;
  EXPECT_EQ(user->GetInt("AutoDisp", "MilliSeconds", 0), 2499);
}

TEST(TraceInput, DraggingMovesThePageBackAndSensitivityKeysStayInRange) {
  rawtest::Boxes boxes;
  TraceWindow tw(60);
  TracceEEG* w = tw.window;
  w->GoTo(5000);
  const int start = w->GetFirstSample();
  const QPoint from = InGrid(w, 0.3, 0.5);
  w->EvLButtonDown(from, {});
  ASSERT_TRUE(w->IsDragging());
  w->EvMouseMove(from + QPoint(100, 0), {});
  const double ms = w->GetTrax()->GetMilliSecondPerPixel();
  EXPECT_EQ(w->GetFirstSample(), start - static_cast<int>(100 * ms * 256 / 1000.0));
  w->EvLButtonUp(from + QPoint(100, 0), {});
  EXPECT_FALSE(w->IsDragging());
  // At 10 ms a pixel and 256 Hz a 100-pixel drag is 256 samples.
  EXPECT_EQ(static_cast<int>(100 * 10.0 * 256 / 1000.0), 256);

  ChnType* c = tw.trace()->GetChn(0);
  w->SetChnSens(c, 34);
  w->EvKeyDown(Qt::Key_Down, {});
  EXPECT_EQ(c->GetSens(), 34);
  w->SetChnSens(c, 0);
  w->EvKeyDown(Qt::Key_Up, {});
  EXPECT_EQ(c->GetSens(), 0);
  w->EvKeyDown(Qt::Key_Down, {});
  EXPECT_EQ(c->GetSens(), 1);
  // Ctrl+C: the page's signals as text.
  QApplication::clipboard()->clear();
  w->EvKeyDown(Qt::Key_C, Qt::ControlModifier);
  EXPECT_FALSE(QApplication::clipboard()->text().isEmpty());
}

TEST(TraceInput, CtrlClicksInsertThroughTheFormOnlyWhereTheFormatCanStoreEvents) {
  rawtest::Boxes boxes;
  Dialogs reset;
  {
    TraceWindow tw(60);
    tw.window->EvLButtonUp(InGrid(tw.window, 0.5, 0.5), Qt::ControlModifier);
    EXPECT_EQ(tw.window->GetSelection(), nullptr);
    EXPECT_TRUE(boxes.Saw("cannot store"));
  }
  boxes.boxes.clear();
  // Before the window: closing it at the end still reports to them.
  std::vector<long long> shownAt;
  int closes = 0;
  TraceWindow tw(60, 4, [](qextest::SyntheticSpec& s) { s.caps = {Vx::File::InsertEvents}; });
  TracceEEG* w = tw.window;
  TracceEEG::s_dialogs.insertShow = [&](QWidget*, QPoint const&, long long sample) {
    shownAt.push_back(sample);
  };
  TracceEEG::s_dialogs.insertClose = [&] { ++closes; };
  w->GoTo(2560);
  const QPoint at = InGrid(w, 0.5, 0.5);
  w->EvLButtonUp(at, Qt::ShiftModifier);
  ASSERT_NE(dynamic_cast<SelBar*>(w->GetSelection()), nullptr);
  w->EvLButtonDown(at, Qt::ControlModifier);
  w->EvLButtonUp(at, Qt::ControlModifier);
  ASSERT_EQ(shownAt.size(), 1u);
  EXPECT_EQ(shownAt[0], w->SampleAt(at));
  // A click is resolved to its pixel: within one pixel's samples of the middle.
  const double perPixel = static_cast<double>(tw.screen()) / w->GetTrax()->GetGridRect().width();
  EXPECT_NEAR(static_cast<double>(shownAt[0]), 2560 + tw.screen() / 2.0, std::max(2.0, perPixel + 1));
  // A navigation command asks first; No leaves page and selection.
  platform::SetBoxSink([](platform::BoxRequest const&) { return platform::BoxAnswer::No; });
  w->CmTrxNextPage();
  EXPECT_EQ(w->GetFirstSample(), 2560);
  EXPECT_NE(w->GetSelection(), nullptr);
  platform::SetBoxSink([](platform::BoxRequest const& r) { return r.defaultAnswer; });
  // The form reports back: the selection ends.
  widgetextras::SendWindowMessage(w, TracceEEG::WM_INSERT_FORM_DONE, 1, 0);
  EXPECT_EQ(w->GetSelection(), nullptr);
  EXPECT_GE(closes, 1);
  // The event list's edits send the same message: with no insertion pending
  // it only refreshes.
  EXPECT_EQ(widgetextras::SendWindowMessage(w, TracceEEG::WM_INSERT_FORM_DONE, 0, 0), 1);
  EXPECT_EQ(w->GetFirstSample(), 2560);
  w->CmTrxNextPage();
  EXPECT_EQ(w->GetFirstSample(), 2560 + tw.screen());
}

TEST(TraceInput, DoubleClickEditsSpotsBelowAndStatesAbove) {
  rawtest::Boxes boxes;
  Dialogs reset;
  TraceWindow tw(60, 4, [](qextest::SyntheticSpec& s) {
    s.events.push_back({"Spot", Event::Class::Spot, 256 * 20 + 100, 0});
    s.events.push_back({"State", Event::Class::State, 256 * 20, 256});
  });
  TracceEEG* w = tw.window;
  std::vector<std::string> asked;
  XSingleEvent* answer = nullptr;
  TracceEEG::s_dialogs.edit = [&](QWidget*, XSingleEvent* e) {
    asked.push_back(e ? e->GetName() : "");
    return answer;
  };
  w->GoTo(256 * 20);
  ASSERT_EQ(w->GetFirstSample(), 256 * 20);
  const QRect g = w->GetTrax()->GetGridRect();
  auto xOf = [&](long long sample) {
    return g.left() + static_cast<int>((sample - 256 * 20) * g.width() / tw.screen());
  };
  const int below = g.top() + g.height() * 3 / 4;
  const int above = g.top() + g.height() / 4;
  w->EvLButtonDblClk(QPoint(xOf(256 * 20 + 100 + 10), below), {});  // within 16 samples
  w->EvLButtonDblClk(QPoint(xOf(256 * 20 + 100), above), {});
  w->EvLButtonDblClk(QPoint(xOf(256 * 20 + 200), below), {});  // no spot there
  EXPECT_EQ(asked, (std::vector<std::string>{"Spot", "State"}));
  // The event the editor returns is centred.
  std::list<XSingleEvent*> states;
  tw.rec->GetEvMgr()->GetEventsOfClass(states, Event::Class::State, Event::BuildMode::Editable);
  ASSERT_EQ(states.size(), 1u);
  answer = states.front();
  w->EvLButtonDblClk(QPoint(xOf(256 * 20 + 100), above), {});
  EXPECT_EQ(w->GetFirstSample(), std::max(0, 256 * 20 + 128 - tw.screen() / 2));
}

TEST(TraceInput, MeasuresWithTheNavigatorOnScreen) {
  rawtest::Boxes boxes;
  TraceWindow tw(900, 4, [](qextest::SyntheticSpec& s) {
    for (unsigned k = 1; k < 90; ++k)
      s.events.push_back({k % 3 ? "Stim" : "Resp", Event::Class::Spot, 256 * 10 * k, 0});
    for (unsigned k = 0; k < 8; ++k)
      s.events.push_back({"Artifact", Event::Class::State, 256 * (100 * k + 30), 256 * 20});
    s.value = [](int sensor, long long k) {
      return static_cast<float>(40 * std::sin(2 * M_PI * 10 * k / 256.0 + sensor) + 10 * std::sin(k / 300.0));
    };
  });
  TracceEEG* w = tw.window;
  ASSERT_NE(w->GetNavigator(), nullptr);
  EXPECT_TRUE(w->IsNavigatorShown());
  ASSERT_NE(w->GetNavigator()->GetFileBar(), nullptr);
  QAction* copyItem =
      widgetextras::FindCommand(w->GetChildMenu()->actions(), TracceEEG::CM_TRX_EEG_COPYCLPBRD);
  ASSERT_NE(copyItem, nullptr);
  EXPECT_FALSE(copyItem->isEnabled());
  // Measures: "Ampli" is chosen already; add "Dominant" and "MaxAbs".
  QTimer::singleShot(0, [] {
    auto* dlg = dynamic_cast<MeasuresDlg*>(QApplication::activeModalWidget());
    ASSERT_NE(dlg, nullptr);
    for (int row : {6, 9}) {
      dlg->List()->setCurrentRow(row);
      dlg->MeasInsert();
    }
    dlg->cmOk();
  });
  w->CmMeasure();
  ASSERT_NE(w->GetMeasCursor(), nullptr);
  EXPECT_TRUE(w->CeMeasure());
  EXPECT_TRUE(copyItem->isEnabled());
  w->GoTo(256 * 60);
  w->repaint();
  QApplication::processEvents();
  // The traces leave room for the sheet and the strip.
  EXPECT_LT(w->GetTrax()->GetGridRect().right(), w->GetClientRect().right() - 60);
  EXPECT_GT(w->GetTrax()->GetGridRect().top(), w->GetNavigatorRect().bottom());
  MeasView& sheet = w->GetMeasCursor()->GetView();
  ASSERT_FALSE(sheet.GetRows().empty());
  EXPECT_STRNE(sheet.GetRows()[0].text[0].data(), "");
  // Dragging a bar measures again.
  MeasCursor* cursor = w->GetMeasCursor();
  const QRect g = w->GetTrax()->GetGridRect();
  const QPoint bar(cursor->GetPixel(0), g.center().y());
  w->EvLButtonDown(bar, {});
  ASSERT_TRUE(cursor->IsCatched());
  w->EvMouseMove(QPoint(g.left() + 2, g.center().y()), {});
  w->EvLButtonUp(QPoint(g.left() + 2, g.center().y()), {});
  EXPECT_EQ(w->GetMeasEng()->GetLeftCursor(), std::min(cursor->GetSmpl(0), cursor->GetSmpl(1)));
  w->repaint();
  QApplication::processEvents();
  qextest::SaveShot(w->GetWindowBitmap(), "trace_window_navigator_measures");
  QApplication::clipboard()->clear();
  widgetextras::SendWindowMessage(w, TracceEx::kCommandMessage, TracceEEG::CM_TRX_EEG_COPYCLPBRD, 0);
  const std::string copied = QApplication::clipboard()->text().toStdString();
  EXPECT_EQ(copied.rfind("\tAmpli\tDominant\tMaxAbs\r\n", 0), 0u) << copied;
  EXPECT_NE(copied.find("Left:00:01:00"), std::string::npos) << copied;
  // A Ctrl click while measuring makes no selection.
  w->EvLButtonUp(InGrid(w, 0.5, 0.5), Qt::ControlModifier);
  EXPECT_EQ(w->GetSelection(), nullptr);
  // Off again.
  w->CmMeasure();
  EXPECT_EQ(w->GetMeasCursor(), nullptr);
}

TEST(TraceInput, TheQuickFormInsertsASpotAndTheEventListEditsOnDoubleClick) {
  rawtest::Boxes boxes;
  TraceWindow tw(60, 4, [](qextest::SyntheticSpec& s) {
    s.caps = {Vx::File::InsertEvents, Vx::File::EditEventList};
    s.events.push_back({"Mark", Event::Class::Spot, 256 * 10 + 64, 0});
  });
  TracceEEG* w = tw.window;
  w->GoTo(256 * 10);
  EventsManager& events = *tw.rec->GetEvMgr();
  const auto before = events.GetNumEvents();
  const QPoint at = InGrid(w, 0.25, 0.7);
  w->EvLButtonUp(at, Qt::ControlModifier);
  w->EvLButtonDown(at, Qt::ControlModifier);
  w->EvLButtonUp(at, Qt::ControlModifier);
  auto* form = dynamic_cast<TInsertEventFastForm*>(GetInsertEventHWND());
  ASSERT_NE(form, nullptr);
  EXPECT_EQ(form->InsertionTime()->GetSamplesFrom(tw.trace()->GetStartRecTime(), 256), w->SampleAt(at));
  form->cbSpot->setEditText("Clicked");
  form->BitBtnSpotClick();
  // The form's report ends the selection; the new event is in.
  EXPECT_EQ(w->GetSelection(), nullptr);
  EXPECT_EQ(events.GetNumEvents(), before + 1);
  EXPECT_NE(events.GetEventType("Clicked", Event::Class::Spot, 0), nullptr);

  // A double click on the spot opens the event list on it; "Go!" is
  // answered by closing it here (no event chosen), and nothing moves.
  std::string shown;
  qextest::AnswerNextModal<TEventSearchForm>([&](TEventSearchForm* list) {
    shown = list->windowTitle().toStdString();
    list->reject();
  });
  const QRect g = w->GetTrax()->GetGridRect();
  w->EvLButtonDblClk(
      QPoint(g.left() + static_cast<int>(64LL * g.width() / tw.screen()), g.top() + g.height() * 3 / 4), {});
  EXPECT_FALSE(shown.empty());
  EXPECT_EQ(w->GetFirstSample(), 256 * 10);
}

// Two Ctrl+clicks on the traces, as a user makes them, open the quick form
// from the button's release: the form's first click is its own, and so are the
// keys typed after it.
TEST(TraceInput, TheQuickFormOpenedByCtrlClicksTakesItsFirstClickAndTheKeys) {
  rawtest::Boxes boxes;
  TraceWindow tw(60, 4, [](qextest::SyntheticSpec& s) { s.caps = {Vx::File::InsertEvents}; });
  TracceEEG* w = tw.window;
  w->GoTo(256 * 10);
  EventsManager& events = *tw.rec->GetEvMgr();
  const auto before = events.GetNumEvents();
  auto openForm = [&] {
    const QPoint at = InGrid(w, 0.4, 0.6);
    QTest::mouseClick(w, Qt::LeftButton, Qt::ControlModifier, at);
    QTest::mouseClick(w, Qt::LeftButton, Qt::ControlModifier, at);
    QApplication::processEvents();
    return dynamic_cast<TInsertEventFastForm*>(GetInsertEventHWND());
  };
  auto* form = openForm();
  ASSERT_NE(form, nullptr);
  EXPECT_TRUE(qextest::ClickToFocus(form->cbSpot));
  qextest::TypeAtFocus("Marked", Qt::Key_unknown);
  qextest::ClickToFocus(form->BitBtnSpot);
  EXPECT_EQ(events.GetNumEvents(), before + 1);
  EXPECT_NE(events.GetEventType("Marked", Event::Class::Spot, 0), nullptr);
  EXPECT_EQ(w->GetSelection(), nullptr);

  form = openForm();
  ASSERT_NE(form, nullptr);
  qextest::ClickToFocus(form->BitBtnCancel);
  EXPECT_EQ(GetInsertEventHWND(), nullptr);
  EXPECT_EQ(w->GetSelection(), nullptr);
  EXPECT_EQ(events.GetNumEvents(), before + 1);
  EXPECT_EQ(QWidget::mouseGrabber(), nullptr);

  // Near the window's bottom right the form moves in so that its buttons show.
  w->resize(w->screen()->availableGeometry().size());
  const QPoint corner = InGrid(w, 0.98, 0.98);
  QTest::mouseClick(w, Qt::LeftButton, Qt::ControlModifier, corner);
  QTest::mouseClick(w, Qt::LeftButton, Qt::ControlModifier, corner);
  QApplication::processEvents();
  form = dynamic_cast<TInsertEventFastForm*>(GetInsertEventHWND());
  ASSERT_NE(form, nullptr);
  EXPECT_TRUE(form->screen()->availableGeometry().contains(form->frameGeometry()));
  qextest::ClickToFocus(form->BitBtnCancel);
  EXPECT_EQ(GetInsertEventHWND(), nullptr);
}

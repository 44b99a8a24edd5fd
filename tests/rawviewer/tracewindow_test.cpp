// The recording trace window on a synthetic recording: paging, the wheel,
// going to a sample, and the channel, sensitivity and filter controls.
#include <QComboBox>
#include <QDialog>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <memory>

#include "formkit/events/eventsearchform.h"
#include "formkit/filters/filtereditor.h"
#include "formkit/filters/processorsform.h"
#include "formkit/montages/chninfo.h"
#include "formkit/montages/montageselect.h"
#include "support/synthetic_recording.h"
#include "support/test_modal.h"
#include "tracecore/filters/filterprocessor.h"
#include "tracewindow_fixture.h"
#include "viewers/raw/rawviewer.h"
#include "viewers/raw/rawviewer_session.h"
#include "viewers/raw/tracceeeg.h"
#include "viewers/shared/plugin/datamesswin.h"
#include "widgets/panekit/combobox.h"
#include "widgets/widgetextras/bmpframe.h"
#include "widgets/widgetextras/commands.h"
#include "widgets/widgetextras/pmodule.h"

using rawtest::TraceWindow;
#include "workbench_fixture.h"


TEST(TraceWindow, PagingIsClampedAndAlignedToSeconds) {
  rawtest::Boxes boxes;
  TraceWindow tw;
  ASSERT_NE(tw.window->GetTrax(), nullptr);
  const int screen = tw.screen();
  const int n = static_cast<int>(tw.trace()->GetNumRealSamples(0));
  ASSERT_GT(screen, 0);
  ASSERT_LT(screen, n);
  struct Case {
    const char* what;
    std::function<void()> action;
    int expected;
  };
  const std::vector<Case> cases = {
      {"next page", [&] { tw.window->CmTrxNextPage(); }, screen},
      {"next second", [&] { tw.window->CmTrxNextSec(); }, screen + 256},
      {"previous second", [&] { tw.window->CmTrxPrevSec(); }, screen},
      {"end", [&] { tw.window->CmTrxChgEnd(); }, n - screen},
      {"past the end", [&] { tw.window->CmTrxNextPage(); }, n - screen},
      {"begin", [&] { tw.window->CmTrxChgBegin(); }, 0},
      {"before the start", [&] { tw.window->CmTrxPrevPage(); }, 0},
      {"wheel back at the start", [&] { tw.window->EvMouseWheel(0, 120); }, 0},
      {"wheel forward: an eighth of a second", [&] { tw.window->EvMouseWheel(0, -120); }, 32},
      {"Ctrl+wheel: a page", [&] { tw.window->EvMouseWheel(TracceEx::kKeyControl, -120); }, 32 + screen},
      {"zero delta", [&] { tw.window->EvMouseWheel(0, 0); }, 32 + screen},
  };
  for (const Case& c : cases) {
    c.action();
    EXPECT_EQ(tw.window->GetFirstSample(), c.expected) << c.what;
    EXPECT_EQ(tw.trace()->m_nViewStartSmpl, c.expected) << c.what;
  }
  // Aligned to whole seconds: 1000 at 256 Hz becomes 768.
  tw.window->CmTrxChgBegin();
  tw.trace()->m_nViewStartSmpl = 0;
  tw.window->GoTo(1000, true);
  EXPECT_EQ(tw.window->GetFirstSample(), 768);
  EXPECT_NE(tw.window->StatusText().find("00:00:03"), std::string::npos) << tw.window->StatusText();

  // The scroll bar, in seconds, shows only while switched on.
  QScrollBar* bar = tw.window->GetScrollBar();
  ASSERT_NE(bar, nullptr);
  EXPECT_FALSE(bar->isVisibleTo(tw.window));
  tw.window->CmHScroll();
  EXPECT_TRUE(bar->isVisibleTo(tw.window));
  EXPECT_EQ(bar->maximum(), 60 - 1 - screen / 256);
  EXPECT_EQ(bar->value(), 3);
  tw.window->EvHScroll(TracceBase::SB_THUMBTRACK, 10);
  EXPECT_EQ(tw.window->GetFirstSample(), 10 * 256);
  tw.window->CmHScroll();
  EXPECT_FALSE(bar->isVisibleTo(tw.window));
}

TEST(TraceWindow, ToolButtonsAndMenuItemsReachTheWindowOnce) {
  rawtest::Boxes boxes;
  TraceWindow tw;
  const int screen = tw.screen();
  GW().m_pClient->setActiveSubWindow(tw.host);
  QAction* next = widgetextras::FindCommand(tw.window->GetToolbar(1), TracceEEG::CM_TRX_EEG_CHG_FOR);
  ASSERT_NE(next, nullptr);
  next->trigger();
  EXPECT_EQ(tw.window->GetFirstSample(), screen);
  ASSERT_NE(tw.window->GetChildMenu(), nullptr);
  QAction* end =
      widgetextras::FindCommand(tw.window->GetChildMenu()->actions(), TracceEEG::CM_TRX_EEG_CHG_END);
  ASSERT_NE(end, nullptr);
  end->trigger();
  EXPECT_EQ(tw.window->GetFirstSample(), static_cast<int>(tw.trace()->GetNumRealSamples(0)) - screen);
  QAction* frame =
      widgetextras::FindCommand(tw.window->GetChildMenu()->actions(), TracceEEG::CM_TRX_EEG_SHOW_FRAME);
  ASSERT_NE(frame, nullptr);
  const bool grid = tw.window->GetTrax()->GetShowGrid();
  frame->trigger();
  EXPECT_NE(tw.window->GetTrax()->GetShowGrid(), grid);
  EXPECT_EQ(frame->isChecked(), !grid);
}

TEST(TraceWindow, GoToSampleCentresAndClampsEvenOnAShortRecording) {
  rawtest::Boxes boxes;
  {
    TraceWindow tw;
    const int screen = tw.screen();
    const int n = static_cast<int>(tw.trace()->GetNumRealSamples(0));
    EXPECT_EQ(tw.window->EvGotoSample(-50), 1);
    EXPECT_EQ(tw.window->GetFirstSample(), 0);
    tw.window->EvGotoSample(5000);
    EXPECT_EQ(tw.window->GetFirstSample(), 5000 - screen / 2);
    tw.window->EvGotoSample(n + 100);
    EXPECT_EQ(tw.window->GetFirstSample(), n - screen);
  }
  {
    // Shorter than a page: the page starts at the first sample, never before.
    TraceWindow tw(2);
    EXPECT_EQ(tw.window->EvGotoSample(300), 1);
    EXPECT_EQ(tw.window->GetFirstSample(), 0);
    tw.window->CmTrxChgEnd();
    EXPECT_EQ(tw.window->GetFirstSample(), 0);
  }
}

TEST(TraceWindow, WheelWithLeftButtonStepsSensitivityWithinRange) {
  rawtest::Boxes boxes;
  TraceWindow tw;
  ChnType* chn = tw.trace()->GetChn(0);
  ASSERT_NE(chn, nullptr);
  tw.window->EvComboChoice(TracceEx::IDC_CB_CHANNEL,
                           tw.window->GetControl(TracceEx::IDC_CB_CHANNEL)->count() -
                               static_cast<int>(tw.trace()->GetNumTraces()));
  ASSERT_EQ(tw.window->GetSelectedChannel(), chn);
  struct Case {
    int start;
    int delta;
    int expected;
  };
  for (Case c : {Case{33, -120, 34}, Case{34, -120, 34}, Case{0, 120, 0}, Case{5, 120, 4}}) {
    chn->SetSens(static_cast<Sens::ep_height>(c.start));
    tw.window->EvMouseWheel(TracceEx::kKeyLButton, c.delta);
    EXPECT_EQ(chn->GetSens(), c.expected) << c.start << " " << c.delta;
  }
}

TEST(TraceWindow, FilterControlsShowMixedValuesAndApplyToAll) {
  rawtest::Boxes boxes;
  TraceWindow tw;
  ProcFilterSensorsList* proc = tw.window->GetFilterProcessor();
  ASSERT_NE(proc, nullptr);
  ASSERT_FALSE(proc->GetLoPassChoices().empty());
  std::list<SensorType const*> eeg;
  tw.trace()->GetSensorsListOfType(eeg, 0x20001, Sensor::Physical);
  ASSERT_GE(eeg.size(), 2u);
  // Select the EEG type; give two sensors different low-pass cut-offs.
  PComboBoxEx* channel = tw.window->GetControl(TracceEx::IDC_CB_CHANNEL);
  const int typeItem =
      channel->findText(QString::fromStdString(SensorType::GetTypeStringFromCode(eeg.front()->GetType())));
  ASSERT_GT(typeItem, 0);
  tw.window->EvComboChoice(TracceEx::IDC_CB_CHANNEL, typeItem);
  proc->GetFilter(eeg.front())->SetLoPassFreq(30.0);
  proc->GetFilter(eeg.back())->SetLoPassFreq(70.0);
  tw.window->UpdateChnInfoBar();
  PComboBoxEx* lowPass = tw.window->GetControl(TracceEx::CM_LOPASS1);
  EXPECT_EQ(lowPass->currentText().toStdString(), "****");
  // Choosing an entry gives every one of them that cut-off, and only that.
  const double hiBefore = proc->GetFilter(eeg.front())->GetHiPassFreq();
  EXPECT_EQ(tw.window->EvComboChoice(TracceEx::CM_LOPASS1, 1), true);
  for (SensorType const* s : eeg)
    EXPECT_DOUBLE_EQ(proc->GetFilter(s)->GetLoPassFreq(), proc->GetLoPassChoices()[0].second) << s->GetName();
  EXPECT_DOUBLE_EQ(proc->GetFilter(eeg.front())->GetHiPassFreq(), hiBefore);
  EXPECT_EQ(lowPass->currentIndex(), 1);
  // "Open" is half the memory rate; a cut-off of no entry is shown as it stands.
  tw.window->CmLoPass1(0);
  EXPECT_DOUBLE_EQ(proc->GetFilter(eeg.front())->GetLoPassFreq(), 128.0);
  EXPECT_EQ(tw.window->CmLoPass1(1000), -1);
  tw.window->FillFilterCombo(lowPass, 0, 33.3);
  EXPECT_TRUE(lowPass->currentText().endsWith(" Hz")) << lowPass->currentText().toStdString();
  EXPECT_EQ(lowPass->currentIndex(), static_cast<int>(proc->GetLoPassChoices().size()) + 1);
  tw.window->FillFilterCombo(lowPass, 0, 128.0);
  EXPECT_EQ(lowPass->currentIndex(), 0);
  // The reference-sensor commands need a selected channel.
  EXPECT_EQ(tw.window->CmHiPass2(1), -2);
  // Another filter processor of the chain takes over the controls.
  PComboBoxEx* filters = tw.window->GetControl(TracceEx::IDC_CB_FILTER);
  ASSERT_EQ(filters->count(), 3);
  EXPECT_EQ(filters->currentIndex(), 0);
  tw.window->EvComboChoice(TracceEx::IDC_CB_FILTER, 2);
  ASSERT_NE(tw.window->GetFilterProcessor(), nullptr);
  EXPECT_NE(tw.window->GetFilterProcessor(), proc);
  EXPECT_EQ(tw.window->GetFilterProcessor()->GetFilterType(), Filter::FIR);
}

TEST(TraceWindow, BipolarChannelShowsTheSecondFilterGroup) {
  rawtest::Boxes boxes;
  TraceWindow tw;
  MontageType bipolar("Bip");
  ChnType c;
  c.SetSensors(tw.rec->Sensor(0), tw.rec->Sensor(1), Sens::TypeDefault, "");
  bipolar.AppendChannel(c);
  ChnType u;
  u.SetSensors(tw.rec->Sensor(2), tw.trace()->GetSensorRef(), Sens::TypeDefault, "");
  bipolar.AppendChannel(u);
  tw.rec->GetMontageList().AppendUserMontage(bipolar);
  tw.window->EvComboChoice(TracceEEG::IDC_CB_MONTAGE, 0);
  ASSERT_EQ(tw.trace()->GetNumTraces(), 2u);
  PComboBoxEx* channel = tw.window->GetControl(TracceEx::IDC_CB_CHANNEL);
  const int first = channel->count() - 2;
  tw.window->EvComboChoice(TracceEx::IDC_CB_CHANNEL, first);
  EXPECT_EQ(tw.window->GetBarMode(), 2);
  tw.window->EvComboChoice(TracceEx::IDC_CB_CHANNEL, first + 1);
  EXPECT_EQ(tw.window->GetBarMode(), 1);
}

TEST(TraceWindow, PageLengthChoiceIsStored) {
  rawtest::Boxes boxes;
  TraceWindow tw;
  tw.window->EvComboChoice(TracceEEG::IDC_CB_PAGE_LENGTH, 1);
  EXPECT_EQ(tw.window->ReadChildInt("PageLength", -5), tw.window->GetTrax()->GetPageView());
  EXPECT_EQ(tw.screen(), 256);
}

TEST(CommandWindow, FilterSettingsCancelRestoresEveryCutOff) {
  rawtest::Boxes boxes;
  rawtest::Workbench wb;
  qextest::SyntheticSpec spec;
  spec.sensors = qextest::EEGSensors(3);
  qextest::SyntheticRecording rec(spec);
  ASSERT_EQ(rec.Open(), 0);
  FilterEditor editor(wb.frame(), GW().GetPlatform());
  rawviewer::DefaultEditors editors;
  editors.timeDomain = &editor;
  rawviewer::InstallDefaultProcessors(&rec, GW().GetPlatform(), {}, editors);
  ProcFilterSensorsList* proc = nullptr;
  for (ProcBase* p : rec.GetTIT()->GetProcessors())
    if ((proc = dynamic_cast<ProcFilterSensorsList*>(p))) break;
  ASSERT_NE(proc, nullptr);
  FilterSignalBase* filter = proc->GetFilter(rec.Sensor(0));
  ASSERT_NE(filter, nullptr);
  const double low = filter->GetLoPassFreq();
  DataMessWin messages(GW(), wb.frame(), "DataMessWin", nullptr, &rec);
  bool shown = false;
  // While the dialog shows, a cut-off changes; then the user cancels.
  QTimer::singleShot(50, [&] {
    QWidget* dialog = QApplication::activeModalWidget();
    if (!dialog) return;
    shown = true;
    filter->SetLoPassFreq(12.0);
    if (auto* d = dynamic_cast<QDialog*>(dialog)) d->reject();
  });
  EXPECT_TRUE(messages.EvCommand(DataMessWin::CM_FILTER_SETTINGS));
  EXPECT_TRUE(shown);
  EXPECT_DOUBLE_EQ(proc->GetFilter(rec.Sensor(0))->GetLoPassFreq(), low);
  rec.FileClose();
}

TEST(CommandWindow, UnknownViewAndMissingFilterChangeNothing) {
  rawtest::Boxes boxes;
  rawtest::Workbench wb;
  qextest::SyntheticRecording rec;
  ASSERT_EQ(rec.Open(), 0);
  DataMessWin messages(GW(), wb.frame(), "DataMessWin", nullptr, &rec);
  EXPECT_FALSE(messages.EvCommand(9296));                            // no window of that command is open
  EXPECT_TRUE(messages.EvCommand(DataMessWin::CM_FILTER_SETTINGS));  // no filter processor: nothing
  EXPECT_TRUE(boxes.boxes.empty() || !boxes.Saw("Filter"));
  rec.FileClose();
}

TEST(TraceWindow, EventsManagerCentresOnTheEventGoneTo) {
  rawtest::Boxes boxes;
  TraceWindow tw(60);
  EventsManager* events = tw.rec->GetEvMgr();
  auto* type = new XEventType("Mark", Event::Class::Spot, Event::BuildMode::Editable, "");
  events->AddEventType(type, nullptr);
  std::unique_ptr<XTime> at(tw.trace()->CreateTime(Sample::Real, 40 * 256, 0));
  events->AddSingleEvent(type->CreateSingleEvent(XTimeInterval(at.get(), at.get()), nullptr), nullptr);
  QTimer::singleShot(0, [] {
    auto* form = dynamic_cast<TEventSearchForm*>(QApplication::activeModalWidget());
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->windowTitle(), "Events Manager");
    form->SelectRow(0);
    form->lvEventsDblClick(0);
  });
  EXPECT_TRUE(tw.window->EvCommand(TracceEEG::CM_EVENTS_MANAGER));
  const int first = tw.trace()->m_nViewStartSmpl;
  EXPECT_LE(first, 40 * 256);
  EXPECT_GT(first + tw.screen(), 40 * 256);
  EXPECT_GT(first, 0);
}

using qextest::AnswerNextModal;

TEST(TraceWindow, TraceSettingsChangeTheShownMontageAtOkOnly) {
  rawtest::Boxes boxes;
  TraceWindow tw;
  QMenu menu;
  TracceEEG::FillMenu(menu, tw.module.get());
  bool listed = false;
  for (QAction* a : menu.actions())
    listed = listed || widgetextras::CommandId(a) == TracceEEG::CM_TRX_EEG_TRACE_INFO;
  EXPECT_TRUE(listed);
  MontageType const* shown = tw.trace()->GetMtg();
  ASSERT_NE(shown, nullptr);
  for (bool ok : {false, true}) {
    AnswerNextModal<ChnInfoDlg>([ok](ChnInfoDlg* d) {
      d->List()->selectAll();
      QComboBox* sens = d->Combo(ChnInfoDlg::IDC_SENS);
      sens->setCurrentIndex(Sens::mV1);
      Q_EMIT sens->activated(Sens::mV1);
      ok ? d->accept() : d->reject();
    });
    EXPECT_TRUE(tw.window->EvCommand(TracceEEG::CM_TRX_EEG_TRACE_INFO));
    EXPECT_EQ(shown->GetChn(0)->GetSens() == Sens::mV1, ok);
  }
  EXPECT_EQ(tw.window->GetTrax()->GetMontage(), shown);
}

TEST(CommandWindow, MontageManagerChangesWhatTheTraceWindowShows) {
  rawtest::Boxes boxes;
  TraceWindow tw;
  DataMessWin messages(GW(), tw.wb.frame(), "DataMessWin", nullptr, tw.rec.get());
  MontageList& list = tw.rec->GetMontageList();
  const int car = static_cast<int>(list.GetUserMontageCount()) + 2;
  // Cancel without a change leaves everything.
  MontageType const* before = tw.trace()->GetMtg();
  AnswerNextModal<TFormMtgSelect>([](TFormMtgSelect* f) { f->BitBtnCancel->click(); });
  EXPECT_TRUE(messages.EvCommand(DataMessWin::CM_LIB_EDIT_MONTAGE));
  EXPECT_EQ(tw.trace()->GetMtg(), before);
  // Select a built-in montage: the recording and its window show it.
  AnswerNextModal<TFormMtgSelect>([car](TFormMtgSelect* f) {
    f->lvMontages->setCurrentItem(f->lvMontages->topLevelItem(car));
    f->BitBtnSelect->click();
  });
  EXPECT_TRUE(messages.EvCommand(DataMessWin::CM_LIB_EDIT_MONTAGE));
  ASSERT_NE(tw.trace()->GetMtg(), nullptr);
  EXPECT_EQ(tw.trace()->GetMtg()->GetName(), "CAR");
  QApplication::processEvents();
  EXPECT_EQ(tw.window->GetTrax()->GetMontage(), tw.trace()->GetMtg());
  // A new user montage made current, then deleted while shown: the window moves on.
  MontageType mine("Mine");
  ChnType c(tw.rec->Sensor(0), tw.rec->Sensor(1));
  mine.AppendChannel(c);
  list.AppendUserMontage(mine);
  tw.window->EvCbMontage(0, 0);
  AnswerNextModal<TFormMtgSelect>([](TFormMtgSelect* f) {
    f->confirmDelete = [] { return true; };
    f->lvMontages->setCurrentItem(f->lvMontages->topLevelItem(0));
    f->BitBtnDeleteClick();
    f->BitBtnCancel->click();
  });
  EXPECT_TRUE(messages.EvCommand(DataMessWin::CM_LIB_EDIT_MONTAGE));
  EXPECT_EQ(list.GetUserMontageCount(), 0);
  QApplication::processEvents();
  EXPECT_EQ(tw.window->GetTrax()->GetMontage(), tw.trace()->GetMtg());
  tw.window->repaint();
}

TEST(CommandWindow, ProcessorsCommandShowsTheChainAndCloseAppliesTheChecks) {
  rawtest::Boxes boxes;
  rawtest::Workbench wb;
  qextest::SyntheticRecording rec;
  ASSERT_EQ(rec.Open(), 0);
  rawviewer::InstallDefaultProcessors(&rec, GW().GetPlatform(), {}, {});
  ProcBase* first = *rec.GetTIT()->GetProcessors().begin();
  const bool was = first->GetEnable();
  DataMessWin messages(GW(), wb.frame(), "DataMessWin", nullptr, &rec);
  int rows = 0;
  QTimer::singleShot(50, [&] {
    auto* form = dynamic_cast<TFormProcessors*>(QApplication::activeModalWidget());
    if (!form) return;
    rows = form->lvMonopolar->topLevelItemCount();
    form->lvMonopolar->topLevelItem(0)->setCheckState(0, was ? Qt::Unchecked : Qt::Checked);
    form->BitBtn1->click();
  });
  EXPECT_TRUE(messages.EvCommand(DataMessWin::CM_LIB_EDIT_PROCESSORS));
  EXPECT_EQ(rows, static_cast<int>(rec.GetTIT()->GetProcessors().Size()));
  EXPECT_EQ(first->GetEnable(), !was);
  rec.FileClose();
}

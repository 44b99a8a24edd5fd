// The average window's trials: accepting and rejecting the trials of the
// main average with the running sums following at once, moving between
// trials, the averaging mode, re-averaging and the average commands.
#include <QContextMenuEvent>
#include <QCursor>
#include <QKeyEvent>
#include <QMenu>
#include <QStatusBar>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "plotpanes/traxep.h"
#include "syscore/localefmt.h"
#include "syscore/platformobject.h"
#include "syscore/warnbox.h"
#include "tracecore/averaging.h"
#include "tracecore/events/eventsmanager.h"
#include "tracecore/events/singleevent.h"
#include "tracecore/filters/filterprocessor.h"
#include "tracecore/recording/eegfileinfo.h"
#include "tracecore/sensors.h"
#include "viewers/average/averageviewer_session.h"
#include "viewers/average/building/averagebuild.h"
#include "viewers/average/building/formaverager.h"
#include "viewers/average/building/trialsums.h"
#include "viewers/average/measures/formerpmeasadjust.h"
#include "viewers/average/measures/measerp.h"
#include "viewers/average/sidebar/formlistenererp.h"
#include "viewers/average/window/traccep.h"
#include "viewers/shared/sidebar/formlistenerchn.h"
#include "widgets/panekit/combobox.h"
#include "widgets/panekit/globalwindow.h"
#include "widgets/widgetextras/commands.h"
#include "widgets/widgetextras/pmodule.h"
#include "widgets/widgetextras/tablewnd.h"

void TracceEP::Tell(char const* caption, std::string const& text) { syscore::ShowWarning(caption, text); }

// The actions and holders go into the slots of m_Gadgets2, while the m_pCb and m_pBtn members keep
// plain pointers for later updates. The last call fills the trial combo and sets the mode combo
// and the Accepted button, so it has to come after all three exist.
void TracceEP::CreateGadgets() {
  TracceEx::CreateGadgets();
  m_pCbErpMode = new PComboBoxEx(this, IDC_CB_ERP_MODE, 130, 300);
  m_pCbErpMode->addItems({QStringLiteral("Single Trial Mode"), QStringLiteral("Average Mode")});
  // The position of an item is also the mode number: EvComboChoice hands the index on to
  // EvCbErpMode as it is.
  m_pCbErpMode->setCurrentIndex(m_Averages.IsSingleTrialMode() ? 0 : 1);
  m_pCbTrial = new PComboBoxEx(this, IDC_CB_TRIAL_AVERAGE, 350, 500);
  auto command = [](char const* text, int id, bool checkable, bool checked) {
    QAction* action = widgetextras::NewCommand(nullptr, QString::fromLatin1(text), id);
    action->setCheckable(checkable);
    action->setChecked(checked);
    // The frame the toolbar docks in sends the command to the active window.
    return action;
  };
  m_pBtnOver = command("Over Average", CM_OVER_AVERAGE, true, m_OverAverage);
  m_pBtnTrialOk = command("Accepted", CM_TRIAL_OK, true, false);
  m_pBtnLock = command("Lock All", CM_TRIAL_LOCK, true, m_Lock);
  m_pCbMontage = new PComboBoxEx(this, IDC_CB_ERP_MONTAGE, 130, 500);
  m_Gadgets2[0].reset(NewHolder(m_pCbMontage));
  m_Gadgets2[1].reset(NewSeparator());
  m_Gadgets2[2].reset(NewHolder(m_pCbErpMode));
  m_Gadgets2[3].reset(NewSeparator());
  m_Gadgets2[4].reset(NewHolder(m_pCbTrial));
  m_Gadgets2[5].reset(NewSeparator());
  m_Gadgets2[6].reset(m_pBtnOver);
  m_Gadgets2[7].reset(command("<", CM_TRX_PREV_SEC, false, false));
  m_Gadgets2[8].reset(command(">", CM_TRX_NEXT_SEC, false, false));
  m_Gadgets2[9].reset(NewSeparator());
  m_Gadgets2[10].reset(m_pBtnTrialOk);
  m_Gadgets2[11].reset(NewSeparator());
  m_Gadgets2[12].reset(m_pBtnLock);
  m_Gadgets2[13].reset(NewSeparator());
  m_pBtnMeasure = command("Measures", CM_TRX_ERP_MEASURE, true, false);
  m_pBtnSameY = command("Same Y", CM_SAME_Y, true, false);
  m_Gadgets2[14].reset(m_pBtnMeasure);
  m_Gadgets2[15].reset(NewSeparator());
  m_Gadgets2[16].reset(m_pBtnSameY);
  m_Gadgets2[17].reset(NewSeparator());
  m_pBtnTable = command("Grid", CM_ERP_TABLE, false, false);
  m_pBtnPrevChn = command("<<", CM_TRX_ERP_PREV_CHN, false, false);
  m_pBtnNextChn = command(">>", CM_TRX_ERP_NEXT_CHN, false, false);
  m_Gadgets2[18].reset(m_pBtnTable);
  m_Gadgets2[19].reset(m_pBtnPrevChn);
  m_Gadgets2[20].reset(m_pBtnNextChn);
  m_Gadgets2[21].reset(NewSeparator());
  UpdateComboTrialClass();
}

bool TracceEP::EvComboChoice(int id, int index) {
  switch (id) {
    case IDC_CB_ERP_MODE:
      EvCbErpMode(index);
      return true;
    case IDC_CB_TRIAL_AVERAGE:
      EvCbTrialAverage(index);
      return true;
    case IDC_CB_ERP_MONTAGE:
      EvCbMontage(index, 0);
      return true;
    case IDC_ERP_TABLE: {
      const auto cells = static_cast<unsigned>(index);
      // The grid picker packs two counts into one int, so 0x00030004 calls ResetWindows(3, 4). A
      // choice with either half zero is ignored.
      if ((cells & 0xFFFF) && (cells >> 16)) ResetWindows(cells >> 16, cells & 0xFFFF);
      return true;
    }
    default:
      return TracceEx::EvComboChoice(id, index);
  }
}

// Fills the trial combo with the trials or with the averages, depending on the mode, then brings
// the mode combo and the Accepted button in line with the main average. EvCbTrialAverage reads the
// index by the same rule, so the two must change together.
void TracceEP::UpdateComboTrialClass() {
  AverageTypeBase* main = m_Averages.GetMainAvg();
  if (!m_pCbTrial || !main) return;
  // Clearing and filling move the combo's current index; the block keeps these changes from going
  // out as signals.
  const QSignalBlocker block(m_pCbTrial);
  m_pCbTrial->clear();
  if (m_Averages.IsSingleTrialMode()) {
    for (size_t i = 0; i < main->GetNumTrials(); ++i) {
      char text[32];
      std::snprintf(text, sizeof text, "Trial %03u", static_cast<unsigned>(i + 1));
      TrialInfo const* trial = main->GetTrial(i);
      // A rejected trial carries a mark: index 6 gives "Trial 007  (R)".
      m_pCbTrial->addItem(QString::fromLatin1(text) +
                          (trial && trial->GetDiscard() ? QStringLiteral("  (R)") : QString()));
    }
    m_pCbTrial->setCurrentIndex(main->GetCurrTrialIndex());
  } else {
    int at = 0, k = 0;
    for (AverageTypeBase* avg : m_Averages) {
      std::ostringstream text;
      text << avg->GetName() << " - ";
      // An average without a macro is listed by its name and the dash alone.
      if (avg->GetMacro()) avg->GetMacro()->GetShortDescrStr(text);
      m_pCbTrial->addItem(QString::fromStdString(text.str()));
      // The position of the main average is noted during the fill, as the combo knows only
      // indexes.
      if (avg == main) at = k;
      ++k;
    }
    m_pCbTrial->setCurrentIndex(at);
  }
  if (m_pCbErpMode) {
    const QSignalBlocker b(m_pCbErpMode);
    // The combo has two items but there are modes up to 2, so mode 2 is shown as item 1, "Average
    // Mode".
    m_pCbErpMode->setCurrentIndex(std::min(1, static_cast<int>(main->GetAvgMode())));
  }
  if (m_pBtnTrialOk) {
    TrialInfo const* trial = main->GetCurrTrial();
    m_pBtnTrialOk->setEnabled(m_Averages.IsSingleTrialMode());
    // Checked only for a current trial with a discard value of 0; with no current trial the button
    // is unchecked.
    m_pBtnTrialOk->setChecked(trial && trial->GetDiscard() == 0);
  }
}

// In single trial mode the index is a trial number, otherwise a position in the list of averages.
// An index of -1, which Qt uses for no selection, is ignored, and one beyond the trials leaves the
// current trial in place.
void TracceEP::EvCbTrialAverage(int index) {
  AverageTypeBase* main = m_Averages.GetMainAvg();
  if (!main || index < 0) return;
  if (m_Averages.IsSingleTrialMode()) {
    if (static_cast<size_t>(index) < main->GetNumTrials()) main->SetCurrTrial(static_cast<size_t>(index));
  } else {
    int k = 0;
    for (AverageTypeBase* avg : m_Averages)
      if (k++ == index) m_Averages.SetMainAvg(avg);
    MainAverageChanged();
  }
  UpdateTrialClass();
}

// Without a main average the answer is 1, the index of the "Average Mode" item.
int TracceEP::CurrentMode() const {
  AverageTypeBase const* main = m_Averages.GetMainAvg();
  return main ? static_cast<int>(main->GetAvgMode()) : 1;
}

void TracceEP::UpdateStatus() {
  AverageTypeBase* main = m_Averages.GetMainAvg();
  GenericLocale fallback;
  GenericLocale const* locale = GW().GetPlatform() ? GW().GetPlatform()->GetLocale() : nullptr;
  // The text is kept in a member, so the pointer given to SetStatus still points to valid text
  // after this method returns.
  m_Status = main ? averageviewer::TrialStatusText(*main, m_Averages.IsSingleTrialMode(),
                                                   locale ? *locale : fallback)
                  : std::string();
  // On the status line's own text: a message of the bar would go with the
  // first menu item the pointer crosses.
  SetStatus(m_Status.c_str());
  UpdateMenu();
}

// Sets the state of the current trial and, with withUpdate, brings the measures and the display
// after it. ShiftTrial relies on this to take a trial out and put it back.
void TracceEP::SetTrialState(bool accept, bool withUpdate) {
  AverageTypeBase* main = m_Averages.GetMainAvg();
  if (!main || !main->GetCurrTrial()) return;
  averageviewer::TrialSamples samples;
  const int discard = main->GetCurrTrial()->GetDiscard();
  // Only a real change touches the measures. Accepting a trial with discard 4 is a change;
  // accepting one with discard 0 is not, and then no samples are read and the data is only
  // reloaded.
  const bool changes = accept ? discard != 0 : discard == 0;
  // If the samples cannot be read, the state is still set, but as if no update had been asked for:
  // no new measures and no reload.
  if (changes && withUpdate && !averageviewer::ReadCurrentTrial(*main, m_pFile, samples)) withUpdate = false;
  averageviewer::SetTrialState(*main, samples, accept, withUpdate);
  if (m_pBtnTrialOk) m_pBtnTrialOk->setChecked(accept);
  UpdateStatus();
  if (withUpdate) {
    if (changes) {
      // The measures follow the sums, as after an averaging run.
      main->ComputeMeasures();
      TrialsChanged();
    }
    ReloadData(m_pFile);
    update();
  }
}

// Moves the start of the view to the first sample of the current trial. Outside single trial mode,
// or without a recording, the view stays where it is.
void TracceEP::ShowCurrentTrial() {
  AverageTypeBase* main = m_Averages.GetMainAvg();
  if (main && m_Averages.IsSingleTrialMode() && main->GetCurrTrial() && m_pFile) {
    m_FirstSmpl = static_cast<int>(m_pFile->GetSample(main->GetCurrTrial()->GetInterval().GetBeginPtr()));
    ResetIndexes(true, false);
  }
}

// The common refresh after a change of trial, average or mode. The view is moved first, so that
// the data is reloaded with m_FirstSmpl already at the new trial.
void TracceEP::UpdateTrialClass() {
  ShowCurrentTrial();
  UpdateComboTrialClass();
  UpdateStatus();
  ReloadData(m_pFile);
  update();
}

// Single trials: the move; moving average: a new random subset in place;
// average: nothing.
void TracceEP::MoveTrial(void (*move)(AverageTypeBase&)) {
  AverageTypeBase* main = m_Averages.GetMainAvg();
  if (!main) return;
  if (CurrentMode() == AveragingMode::SingleTrials) {
    move(*main);
    UpdateTrialClass();
  } else if (CurrentMode() == AveragingMode::RandomSubset) {
    // With false the artifact rejection is left out: only the averaging runs again.
    PerformAverage(false);
    UpdateTrialClass();
  }
}

void TracceEP::CmTrxPrevSec() {
  MoveTrial([](AverageTypeBase& a) { a.PrevTrial(); });
}

void TracceEP::CmTrxNextSec() {
  MoveTrial([](AverageTypeBase& a) { a.NextTrial(); });
}

void TracceEP::CmTrxChgBegin() {
  MoveTrial([](AverageTypeBase& a) { a.SetCurrTrial(0); });
}

void TracceEP::CmTrxChgEnd() {
  MoveTrial([](AverageTypeBase& a) {
    // With no trials there is no last one, and the count minus one would not be a valid index.
    if (a.GetNumTrials() > 0) a.SetCurrTrial(a.GetNumTrials() - 1);
  });
}

void TracceEP::CmTrialOk() {
  AverageTypeBase* main = m_Averages.GetMainAvg();
  if (!main || !main->GetCurrTrial()) return;
  // The toggle: an accepted trial is rejected and the other way round.
  SetTrialState(main->GetCurrTrial()->GetDiscard() != 0, true);
  // SetTrialState updates the button but not the combo, so the "(R)" mark is renewed here.
  UpdateComboTrialClass();
}

// Switching the lock on makes the averages again at once. m_Lock has to be set before that call,
// because PerformAverage reads it to decide between the whole list and the main average. Switching
// it off leaves the results as they are.
void TracceEP::CmTrialLock() {
  m_Lock = !m_Lock;
  if (m_pBtnLock) m_pBtnLock->setChecked(m_Lock);
  if (m_Lock) PerformAverage(true);
}

void TracceEP::CmOverAverage() {
  m_OverAverage = !m_OverAverage;
  if (m_pBtnOver) m_pBtnOver->setChecked(m_OverAverage);
  // Over Average concerns the display only, so no averaging run is needed.
  if (TraxEP* trax = GetTraxEP()) trax->ShowAverage1(ShowsAverage1());
  update();
}

// Makes the main average again, or the whole list while m_Lock is on. The mode is that of the main
// average for every run. Combos and status are not refreshed here; callers that need this call
// UpdateTrialClass afterwards.
void TracceEP::PerformAverage(bool reject) {
  const auto mode = static_cast<AveragingMode::Mode>(CurrentMode());
  auto run = [&](AverageTypeBase* avg) {
    if (!avg) return;
    ErpMacroType const* macro = avg->GetMacro();
    // The rejection comes before the averaging, so that the run already works with the new trial
    // states. Only the macro's modes 1 and 2 reject here, and only when the caller asks for it.
    if (reject && macro && (macro->m_ArtRejectMode == 1 || macro->m_ArtRejectMode == 2))
      RejectArtifact(GW().GetPlatform(), this, avg, m_pFile);
    ::PerformAverage(GW().GetPlatform(), this, avg, m_pFile, mode, 6);
  };
  if (m_Lock)
    for (AverageTypeBase* avg : m_Averages) run(avg);
  else
    run(m_Averages.GetMainAvg());
  // Done once after all runs, not after each average.
  m_Averages.m_mfErpList.Set(nullptr);
  TrialsChanged();
}

// The rejection can change trial states, so the combo marks, the status and the traces are renewed
// after the run.
void TracceEP::CmPerformAverage() {
  PerformAverage(true);
  UpdateTrialClass();
  MainAverageChanged();
}

void TracceEP::EvCbErpMode(int mode) {
  AverageTypeBase* main = m_Averages.GetMainAvg();
  // Choosing the mode already set ends here, so nothing is redrawn for it.
  if (!main || mode < 0 || mode > 2 || mode == static_cast<int>(main->GetAvgMode())) return;
  // Single trials need trials to show.
  if (mode == AveragingMode::SingleTrials && main->GetNumTrials() == 0) mode = AveragingMode::AllTrials;
  // Every average gets the mode, not just the main one: CurrentMode asks only the main average,
  // and the mode should hold when another one becomes main.
  for (AverageTypeBase* avg : m_Averages) avg->SetAvgMode(static_cast<AveragingMode::Mode>(mode));
  MainAverageChanged();
  if (TraxEP* trax = GetTraxEP(); trax && mode == AveragingMode::SingleTrials)
    trax->ShowAverage1(m_OverAverage);
  // This also sets the mode combo to the mode really in force, which differs from the user's
  // choice when single trials were refused above.
  UpdateTrialClass();
}

void TracceEP::FilterChanged(ProcFilterSensorsList* proc) {
  TracceEx::FilterChanged(proc);
  if (m_Averages.empty()) return;
  // The filter's notices wait while the averages are made again.
  std::unique_ptr<PauseManagedFlag> pause;
  // The pause is made only if there is a filter processor. It ends when the pointer leaves scope,
  // which is after PerformAverage has finished.
  if (ProcFilterSensorsList* filter = GetFilterProcessor())
    pause = std::make_unique<PauseManagedFlag>(filter->m_mfProcBaseFlag, nullptr);
  PerformAverage(true);
}

void TracceEP::ChnChanged(ChnType* channel) {
  TracceEx::ChnChanged(channel);
  // Until m_bFirstFocus is set, a channel change does not start an averaging run.
  if (!m_Averages.empty() && m_bFirstFocus) PerformAverage(true);
}

// ChnChanged can make the averages again, which may mark them as modified. Those without the mark
// before are noted and cleared afterwards, so a montage change alone does not count as an edit.
// Averages already modified keep their mark.
void TracceEP::MontageChanged() {
  std::vector<AverageTypeBase*> unmodified;
  for (AverageTypeBase* avg : m_Averages)
    if (!avg->GetModified()) unmodified.push_back(avg);
  ChnChanged(nullptr);
  for (AverageTypeBase* avg : unmodified) avg->ClearModified();
}

// Results of 1 and above mean that an average was made, -2 is a cancel, and other values below 1
// are reported as a wrong trial selection.
void TracceEP::CmNewAverage() {
  const int result = CreateNewAverage(
      GW().GetPlatform(), this, m_pFile ? m_pFile->GetMainFileName().c_str() : "", m_Averages, m_pFile, 6);
  // Cancelled (-2): nothing to say.
  if (result == -2) return;
  if (result < 1) {
    Tell("Error", "Invalid Trials Number Selection");
    return;
  }
  // The last average in the list becomes the main one before the display is refreshed.
  if (!m_Averages.empty()) m_Averages.SetMainAvg(*m_Averages.rbegin());
  // A result of exactly 1 also switches Over Average on.
  if (result == 1) m_OverAverage = true;
  MainAverageChanged();
  UpdateTrialClass();
}

// Lets the user edit the main average's macro and applies the result. Result 1 averages again; 2
// only refreshes and shows the single trials; other values change nothing. The built-in editor
// gives 1 or 0, so 2 can come only from an editMacro set elsewhere.
void TracceEP::ReProcess() {
  AverageTypeBase* main = m_Averages.GetMainAvg();
  if (!main || !main->GetMacro() || !m_pFile || !m_pFile->GetTIT()) return;
  // The editor is installed once and kept. It takes the average as an argument, so it also serves
  // a later main average.
  if (!editMacro)
    editMacro = [this](AverageTypeBase* average) {
      std::list<SensorType const*> sensors;
      m_pFile->GetTIT()->GetSensorsListOfType(sensors, kScalpSensors, Sensor::Physical);
      TFormAverager form(this, "", average->GetMacro(), m_pFile->GetEvMgr(), sensors, TFormAverager::Edit);
      return form.exec() == QDialog::Accepted ? 1 : 0;
    };
  const int result = editMacro(main);
  if (result == 1 || result == 2) {
    // Here any mode other than 0 rejects, while PerformAverage does so only for modes 1 and 2.
    if (main->GetMacro()->m_ArtRejectMode != 0) RejectArtifact(GW().GetPlatform(), this, main, m_pFile);
    main->SetCurrTrial(0);
    if (result == 1) {
      CmPerformAverage();
    } else {
      UpdateComboTrialClass();
      UpdateTrialClass();
      if (TraxEP* trax = GetTraxEP()) {
        trax->ShowSingleTrial(true);
        trax->ShowAverage1(m_OverAverage);
      }
    }
  }
  // Reached after a cancel too. The measuring engine may be of another kind, in which case the
  // cast gives null and nothing is set.
  if (auto* erp = dynamic_cast<MeasMgrERP*>(GetMeasEng()))
    erp->SetAverages(m_Averages.GetMainAvg(), m_Averages.GetSecondAvg());
  setFocus();
}

// Returns true only after a successful save, whether through the session or directly to the
// average's own file. The modified mark is cleared only after SaveAs has returned 0, so a failed
// save leaves it set.
bool TracceEP::CmSaveAverage() {
  AverageTypeBase* main = m_Averages.GetMainAvg();
  if (!main) return false;
  // An average never saved has no file yet: it is asked for, as at the close.
  if (std::string(main->GetFileName()).empty()) {
    if (!averageviewer::Session::Get().SaveAverage(main, &GW())) return false;
    UpdateMenu();
    return true;
  }
  const int result = main->SaveAs(main->GetFileName(), GW().GetPlatform());
  if (result != 0) {
    Tell("Error", std::string("Unable to save the average ") + main->GetName() + ".");
    return false;
  }
  // What the file holds is what the average shows: nothing left to ask at the close.
  main->ClearModified();
  UpdateMenu();
  return true;
}

// Calls the global PerformAverage directly rather than the member, so no artifact rejection
// follows that could reject the trials just enabled. It works on the main average alone, even
// while the lock is on.
void TracceEP::CmEnableAll() {
  AverageTypeBase* main = m_Averages.GetMainAvg();
  if (!main) return;
  main->SetAllTrialsFlag(7, false);
  ::PerformAverage(GW().GetPlatform(), this, main, m_pFile, static_cast<AveragingMode::Mode>(CurrentMode()),
                   0);
  TrialsChanged();
  setFocus();
}

// The same path as CmEnableAll: flags first, then a run without rejection, for the main average
// only.
void TracceEP::CmDisableAll() {
  AverageTypeBase* main = m_Averages.GetMainAvg();
  if (!main) return;
  main->SetAllTrialsFlag(4, true);
  ::PerformAverage(GW().GetPlatform(), this, main, m_pFile, static_cast<AveragingMode::Mode>(CurrentMode()),
                   7);
  TrialsChanged();
  setFocus();
}

void TracceEP::CmSelectTrials() {
  AverageTypeBase* main = m_Averages.GetMainAvg();
  if (!main || !selectTrials) return;
  // The averaging runs only if the selection was confirmed; the focus comes back to the window in
  // both cases.
  if (selectTrials(main)) {
    ::PerformAverage(GW().GetPlatform(), this, main, m_pFile, static_cast<AveragingMode::Mode>(CurrentMode()),
                     6);
    TrialsChanged();
  }
  setFocus();
}

// Returns 1 when the trial was removed, -1 when the removal failed and 0 when nothing was tried:
// no trial, no events, no consent or no matching event.
int TracceEP::CmRemoveTrial() {
  AverageTypeBase* main = m_Averages.GetMainAvg();
  EventsManager* events = m_pFile ? m_pFile->GetEvMgr() : nullptr;
  // With askYesNo unset the answer counts as no, because the removal changes the events of the
  // recording.
  if (!main || !main->GetCurrTrial() || !events || !askYesNo ||
      !askYesNo("Are you sure to permanently remove this trial from original trace?\n"
                "This will not modify the previously computed Averages."))
    return 0;
  std::string name;
  main->GetCurrTrialEventString(name);
  name = name.substr(0, 255);
  XTime const* trigger = main->GetCurrTrial()->GetTrigger();
  for (auto it = events->GetEventBegin(); it != events->GetEventEnd(); ++it) {
    XSingleEvent* event = *it;
    // An event must match in both time and name, as different events can begin at the same moment.
    if (!trigger || !event->GetBeginTime() || !event->GetBeginTime()->IsEqualTo(trigger) ||
        name != event->GetName())
      continue;
    // The order matters: the trial leaves the average only after its event has been removed,
    // because && stops at the first failure.
    const bool removed = events->RemoveSingleEvent(event, nullptr) && main->RemoveCurrTrial() == 0;
    if (removed) PerformAverage(false);
    Tell("Remove Trial",
         removed ? "Trial Successfully Removed" : "An error occurred while removing the trial");
    UpdateTrialClass();
    // Leaving right after the first match means that the iterator is not used again once the list
    // of events has changed.
    return removed ? 1 : -1;
  }
  return 0;
}

// An accepted trial is taken out at its old position, shifted, and accepted again with the samples
// of its new position. Shifting it while accepted would leave the old samples in the sums. A
// rejected trial is only shifted.
void TracceEP::ShiftTrial(int samples) {
  AverageTypeBase* main = m_Averages.GetMainAvg();
  if (!main || !main->GetCurrTrial() || !m_pFile) return;
  const bool accepted = main->GetCurrTrial()->GetDiscard() == 0;
  if (accepted) SetTrialState(false, true);
  main->GetCurrTrial()->Shift(samples, m_pFile->GetSR());
  if (accepted) SetTrialState(true, true);
  UpdateTrialClass();
}

// Opens the adjustment for the measures found under the pointer; a double click that hits none
// does nothing.
void TracceEP::EvLButtonDblClk(QPoint const& point, Qt::KeyboardModifiers keys) {
  TraxEP* trax = GetTraxEP();
  AverageTypeBase* main = m_Averages.GetMainAvg();
  if (!trax || !main) return;
  std::list<ErpMeasMacro const*> measures;
  trax->GetErpMeasure(point, measures);
  if (measures.empty()) return;
  // As with the other dialogs, a handler set beforehand takes the place of the built-in form.
  if (!adjustMeasures)
    adjustMeasures = [this](AverageTypeBase* average, std::list<ErpMeasMacro const*>& found) {
      TFormErpMeasAdjust form(this, average, &found);
      form.exec();
    };
  adjustMeasures(main, measures);
  // The side bar lists the values of the latencies just set.
  if (TFormListenerErp* page = GetErpPage()) page->FillMeasuresList();
  update();
}

void TracceEP::keyPressEvent(QKeyEvent* event) { EvKeyDown(event->key(), event->modifiers()); }

// The scalp display has a sensitivity of its own; in the other displays the step goes to the
// channels, and the channel page, if there is one, is brought up to date.
void TracceEP::StepSensitivity(int delta) {
  TraxEP* trax = GetTraxEP();
  if (!trax || delta == 0) return;
  if (trax->GetDisplayMode() == TraxEP::Scalp) {
    // The user's step holds from now on, over every layout of the boxes.
    m_scalpChosen = true;
    // Redrawn only if the step was taken, as told by the return value.
    if (delta > 0 ? trax->ScalpSensInc() : trax->ScalpSensDec()) update();
    return;
  }
  StepChannelSens(delta);
  if (TFormListenerChn* page = GetChnPage()) {
    page->UpdateListChannels();
    page->UpdateChnControls();
  }
  RefreshChnInfo();
}

// Up and Down work in every mode, even without an average. The other keys need a main average in
// single trial mode.
void TracceEP::EvKeyDown(int key, Qt::KeyboardModifiers keys) {
  if (key == Qt::Key_Up || key == Qt::Key_Down) {
    // Down steps by +1 and Up by -1.
    StepSensitivity(key == Qt::Key_Down ? 1 : -1);
    return;
  }
  AverageTypeBase* main = m_Averages.GetMainAvg();
  const bool single = m_Averages.IsSingleTrialMode();
  if (!main || !single) return;
  switch (key) {
    case Qt::Key_End:
      CmTrxChgEnd();
      break;
    case Qt::Key_Home:
      CmTrxChgBegin();
      break;
    case Qt::Key_Left:
      // Ctrl turns the move between trials into a shift of the current trial by one sample, +1 for
      // Left and -1 for Right.
      if (keys & Qt::ControlModifier)
        ShiftTrial(1);
      else
        CmTrxPrevSec();
      break;
    case Qt::Key_Right:
      if (keys & Qt::ControlModifier)
        ShiftTrial(-1);
      else
        CmTrxNextSec();
      break;
    case Qt::Key_A:
    case Qt::Key_R:
      // The state is set before the move, since SetTrialState works on the current trial. Moving
      // on at once lets the user judge a series of trials with one key press each.
      SetTrialState(key == Qt::Key_A, true);
      main->NextTrial();
      UpdateTrialClass();
      break;
    default:
      break;
  }
}

// --- display buttons and the right-button menu ----------------------------------

bool TracceEP::IsSameY() const { return m_pBtnSameY && m_pBtnSameY->isChecked(); }

// The checked state of the button is the setting itself, read through IsSameY. The buttons are
// updated at the end because Same Y disables Measures.
void TracceEP::CmSameY() {
  if (!m_pTrax) return;
  m_pTrax->SetVAlignMode(IsSameY() ? 2 : 0);
  SetWholeRect();
  update();
  UpdateDisplayButtons();
}

// Measures and Same Y exclude each other: both need the Array display, and each is disabled while
// the other is on. The grid button and the two channel buttons need the Matrix display.
void TracceEP::UpdateDisplayButtons() {
  const bool traces = GetDisplayMode() == TraxEP::Array;
  if (m_pBtnMeasure) {
    m_pBtnMeasure->setChecked(GetMeasCursor() != nullptr);
    m_pBtnMeasure->setEnabled(traces && !IsSameY());
  }
  if (m_pBtnSameY) m_pBtnSameY->setEnabled(traces && !GetMeasCursor());
  const bool grid = GetDisplayMode() == TraxEP::Matrix;
  for (QAction* button : {m_pBtnTable, m_pBtnPrevChn, m_pBtnNextChn})
    if (button) button->setEnabled(grid);
}

void TracceEP::CmErpTable() {
  if (GetDisplayMode() != TraxEP::Matrix) return;
  // A picker still open is removed first, so that there is one at a time; deleting a null pointer
  // does nothing.
  delete m_picker.data();
  // The choice comes back under IDC_ERP_TABLE and is unpacked in EvComboChoice.
  m_picker =
      new TTableWnd(this, QCursor::pos(), static_cast<int>(kMaxGrid), static_cast<int>(kMaxGrid),
                    static_cast<int>(m_NumCols), static_cast<int>(m_NumRows), IDC_ERP_TABLE, GW().GetDPI());
  m_picker->show();
}

// The caller owns the returned menu, and the actions are created with the menu as parent, so they
// go with it.
std::unique_ptr<QMenu> TracceEP::BuildPopupMenu() {
  auto menu = std::make_unique<QMenu>(this);
  PModule* module = GetModule();
  auto add = [&](int id, char const* key, char const* fallback) {
    std::string text = module ? module->GetMsg2("MenuPopup1", key) : std::string();
    // An empty text, or the key handed back unchanged, counts as no translation: "FilterSettings"
    // then shows as "&Filter Settings...".
    if (text.empty() || text == key) text = fallback;
    QAction* action = widgetextras::NewCommand(menu.get(), QString::fromStdString(text), id);
    // The id is captured by value, as the lambda runs long after add has returned. With this as
    // context, Qt drops the connection when the window is destroyed.
    connect(action, &QAction::triggered, this, [this, id] { EvCommand(id); });
    menu->addAction(action);
  };
  add(CM_FILTER_SETTINGS, "FilterSettings", "&Filter Settings...");
  add(CM_TRX_ERP_TRACE_INFO, "TraceSettings", "&Trace Settings...");
  menu->addSeparator();
  // Removing applies to the current trial and exporting to the average, so the mode decides which
  // of the two is offered.
  if (m_Averages.IsSingleTrialMode())
    add(CM_REMOVE_TRIAL, "RemoveTrial", "&Remove Trial...");
  else
    add(CM_EXPORT_AVERAGE, "ExportAverage", "E&xport Average...");
  add(CM_PROCESS_DATA, "ProcessData", "&Process Data...");
  return menu;
}

void TracceEP::contextMenuEvent(QContextMenuEvent* event) {
  // Only over the traces.
  if (!m_pTrax || !m_pTrax->GetGridRect().contains(event->pos())) return;
  // The keys for moving and judging trials reach the window only while it has the focus.
  if (!hasFocus()) setFocus();
  std::unique_ptr<QMenu> menu = BuildPopupMenu();
  // The menu is destroyed when this method returns. QMenu::exec waits until it is closed; a
  // showPopup handler must likewise be done with it before returning.
  if (showPopup)
    showPopup(*menu, event->globalPos());
  else
    menu->exec(event->globalPos());
}

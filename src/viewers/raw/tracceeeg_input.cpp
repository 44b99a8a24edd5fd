// The recording trace window's input: automatic page display and scrolling,
// dragging the traces, picking a channel, inserting and editing events with
// the mouse, and the keys.
#include <QApplication>
#include <QContextMenuEvent>
#include <QCursor>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <algorithm>

#include "formkit/events/evententry.h"
#include "plotpanes/traxbase.h"
#include "syscore/msgbox.h"
#include "syscore/user.h"
#include "tracecore/events/eventsmanager.h"
#include "tracecore/recording/eegfileinfo.h"
#include "tracecore/recording/filecaps.h"
#include "viewers/raw/navigator.h"
#include "viewers/raw/tracceeeg.h"
#include "viewers/shared/inserters/inserterforms.h"
#include "viewers/shared/measures/measview.h"
#include "widgets/panekit/globalwindow.h"
#include "widgets/widgetextras/gadgets.h"
#include "widgets/widgetextras/indicators.h"
#include "widgets/widgetextras/pmodule.h"

// Turns timer ticks, mouse input and keys into a new first displayed sample. Paging, scrolling,
// page drags and jumps to an event each propose a value in m_FirstSmpl and then call ResetIndexes;
// the two timer ticks read the value back to learn whether the page moved. A click with Ctrl or
// Shift creates m_pSelection, and while that exists plain presses and moves go to it instead of
// starting a page drag. The event dialogs are reached through small wrappers that prefer a hook
// set in s_dialogs to the library's own form.
TraceEventDialogs TracceEEG::s_dialogs;

namespace {

constexpr char kAutoDisp[] = "AutoDisp";
constexpr char kAutoScroll[] = "AutoScroll";
constexpr char kMilliSeconds[] = "MilliSeconds";

}  // namespace

// --- automatic display and scrolling --------------------------------------------

QAction* TracceEEG::AutoButton() const {
  auto found = m_Gadgets2.find(9);
  return found == m_Gadgets2.end() ? nullptr : found->second.get();
}

// The rate is divided by 32 and the fraction dropped, so 500 Hz moves 15 samples a tick. Without a
// recording the result is 1, not 0; a step of 0 would look to AutoScrollTick like the end of the
// recording.
int TracceEEG::ScrollStep() const {
  EEGTraceInfoType const* trace = m_pFile ? m_pFile->GetTIT() : nullptr;
  // At least one sample, also below 32 Hz.
  return std::max(1, static_cast<int>((trace ? m_pFile->GetSR() : 0) / 32));
}

// Brings both timers in line with the two flags, so callers set the flags and intervals first. The
// stored interval may be 0; it is raised to kMinTimerMs only here and in the ticks, never in the
// setting itself.
void TracceEEG::StartTimers() {
  if (m_bAutoDisp)
    m_autoDispTimer.start(std::max(kMinTimerMs, m_nAutoDispMs));
  else
    m_autoDispTimer.stop();
  if (m_bAutoScroll)
    m_autoScrollTimer.start(std::max(kMinTimerMs, m_nAutoScrollMs));
  else
    m_autoScrollTimer.stop();
}

// Page display and scrolling exclude each other: switching one clears the other's flag before
// StartTimers runs. A waiting selection is dropped only with the user's consent; otherwise nothing
// changes.
void TracceEEG::ToggleAutoDisplay(bool shift) {
  if (CheckSelection()) return;
  if (!shift) {
    m_bAutoScroll = false;
    m_bAutoDisp = !m_bAutoDisp;
  } else {
    m_bAutoDisp = false;
    m_bAutoScroll = !m_bAutoScroll;
  }
  // The intervals are read again at each toggle, which is how a value stored by AutoDlg comes into
  // use: the dialog writes the setting and not these members.
  m_nAutoDispMs = ReadUserInt(kAutoDisp, kMilliSeconds, 250);
  m_nAutoScrollMs = ReadUserInt(kAutoScroll, kMilliSeconds, 50);
  PressToolBtn(AutoButton(), m_bAutoDisp);
  StartTimers();
  UpdateNavigator();
  SetWholeRect();
  update();
}

void TracceEEG::StopAutoDisplay() {
  m_bAutoDisp = false;
  m_bAutoScroll = false;
  PressToolBtn(AutoButton(), false);
  m_autoDispTimer.stop();
  m_autoScrollTimer.stop();
  UpdateNavigator();
  SetWholeRect();
  update();
}

void TracceEEG::AutoDisplayTick() {
  if (!m_pTrax) return;
  // The old position is kept to detect the end: if ResetIndexes leaves m_FirstSmpl where it was,
  // there is no further page to show and the display stops itself. Otherwise the timer is started
  // again with the current interval, so a change made with the + or - key takes effect from here.
  const int before = m_FirstSmpl;
  m_FirstSmpl = before + static_cast<int>(m_pTrax->GetScreenSmpl());
  ResetIndexes(true, false);
  if (m_FirstSmpl != before)
    m_autoDispTimer.start(std::max(kMinTimerMs, m_nAutoDispMs));
  else
    StopAutoDisplay();
}

void TracceEEG::AutoScrollTick() {
  const int before = m_FirstSmpl;
  m_FirstSmpl = before + ScrollStep();
  ResetIndexes(true, false);
  if (m_FirstSmpl != before)
    m_autoScrollTimer.start(std::max(kMinTimerMs, m_nAutoScrollMs));
  else
    StopAutoDisplay();
}

// Changes the interval of whichever mode is running and does nothing when neither is. Pages go in
// steps of 100 ms within 0 to 2500, scrolling in steps of 10 ms within 0 to 1000. For example 250
// becomes 350 or 150, while 2450 goes to 2500 and 60 to 0. The running timer is not restarted; the
// next tick picks the new value up.
void TracceEEG::ChangeAutoInterval(bool longer) {
  if (m_bAutoDisp) {
    if (longer)
      m_nAutoDispMs = m_nAutoDispMs > 2400 ? 2500 : m_nAutoDispMs + 100;
    else
      m_nAutoDispMs = m_nAutoDispMs < 100 ? 0 : m_nAutoDispMs - 100;
    WriteUserInt(kAutoDisp, kMilliSeconds, m_nAutoDispMs);
  } else if (m_bAutoScroll) {
    if (longer)
      m_nAutoScrollMs = m_nAutoScrollMs > 990 ? 1000 : m_nAutoScrollMs + 10;
    else
      m_nAutoScrollMs = m_nAutoScrollMs < 10 ? 0 : m_nAutoScrollMs - 10;
    WriteUserInt(kAutoScroll, kMilliSeconds, m_nAutoScrollMs);
  }
}

int TracceEEG::CmAutoDispSettings() {
  AutoDlg dialog(this, GW().GetUser(), GetModule());
  dialog.Create();
  // Returns the dialog's own button codes, 1 for OK and 2 for everything else, not Qt's result
  // values.
  return dialog.exec() == QDialog::Accepted ? 1 : 2;
}

AutoDlg::AutoDlg(QWidget* parent, UserType* user, PModule* module)
    : PDialog(parent, kTemplate, module), m_user(user) {
  setWindowTitle("Automatic Page Display");
  auto* top = new QVBoxLayout(this);
  auto* row = new QHBoxLayout;
  auto* s1 = new QLabel("Show a page every");
  s1->setObjectName(QString::number(IDC_ST1));
  m_edit = new QLineEdit;
  m_edit->setObjectName(QString::number(IDC_EDIT));
  // The validator only keeps the text an integer and lets negative and large numbers through; the
  // real limit is checked in Destroy.
  m_edit->setValidator(new QIntValidator(-99999999, 99999999, m_edit));
  m_updown = new QSpinBox;
  m_updown->setObjectName(QString::number(IDC_UPDOWN));
  m_updown->setRange(0, 2500);
  m_updown->setMaximumWidth(20);
  auto* s2 = new QLabel("milliseconds.");
  s2->setObjectName(QString::number(IDC_ST2));
  row->addWidget(s1);
  row->addWidget(m_edit);
  row->addWidget(m_updown);
  row->addWidget(s2);
  top->addLayout(row);
  auto* s3 = new QLabel("Press the ESC or Pause key to stop the automatic display.");
  s3->setObjectName(QString::number(IDC_ST3));
  top->addWidget(s3);
  auto* buttons = new QHBoxLayout;
  auto* ok = new QPushButton("OK");
  ok->setObjectName("1");
  ok->setDefault(true);
  auto* cancel = new QPushButton("Cancel");
  cancel->setObjectName("2");
  buttons->addStretch();
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  top->addLayout(buttons);
  // The link runs one way: the spin box writes into the edit field, but typing does not move the
  // spin box. The edit field therefore holds the value that counts, and Destroy reads only that.
  connect(m_updown, &QSpinBox::valueChanged, m_edit, [this](int v) { m_edit->setText(QString::number(v)); });
  connect(ok, &QPushButton::clicked, this, [this] { Destroy(1); });
  connect(cancel, &QPushButton::clicked, this, [this] { Destroy(2); });
}

void AutoDlg::SetupWindow() {
  PDialog::SetupWindow();
  SetDlgItemMsg("IDAUT_ST_STATIC1", IDC_ST1);
  SetDlgItemMsg("IDAUT_ST_STATIC2", IDC_ST2);
  SetDlgItemMsg("IDAUT_ST_STATIC3", IDC_ST3);
  // Settings outside 0 to 2499 are shown as 1000: a stored 2500 does so, and so does -1, which
  // reads as 4294967295 unsigned. The setting itself stays unchanged until OK.
  const int stored = m_user ? m_user->GetInt("AutoDisp", "MilliSeconds", 250) : 250;
  // A negative value counts as above 2499, read unsigned.
  const unsigned shown = static_cast<unsigned>(stored) > 2499u ? 1000u : static_cast<unsigned>(stored);
  {
    const QSignalBlocker block(m_updown);
    m_updown->setValue(static_cast<int>(shown));
  }
  // Set explicitly and not left to the spin box's signal, which is blocked above and would not
  // come at all for a stored 0, the value a new spin box already has.
  m_edit->setText(QString::number(shown));
}

void AutoDlg::Destroy(int code) {
  if (code != 1) {
    // Code 2 is turned into Qt's Rejected, which is 0; other codes become the dialog's result as
    // they are.
    done(code == 2 ? QDialog::Rejected : code);
    return;
  }
  // An empty or unfinished number reads as 0 and is accepted; the timers then run at kMinTimerMs.
  // The unsigned comparison refuses negative values together with those above 2499.
  const int value = m_edit->text().toInt();
  if (static_cast<unsigned>(value) > 2499u) {
    platform::BoxRequest box;
    box.text = GetModule() ? GetModule()->GetMsg2("AutoDlg", "OutOfRange") : "OutOfRange";
    box.caption = GetModule() ? GetModule()->GetMsg2("AutoDlg", "Error") : "Error";
    box.icon = platform::BoxIcon::Critical;
    syscore::ShowBox(box);
    return;
  }
  if (m_user) m_user->PutInt("AutoDisp", "MilliSeconds", value);
  accept();
}

// --- selection and events -------------------------------------------------------

int TracceEEG::CheckSelection() {
  // Callers go on when this gives 0. Any answer other than Yes keeps the selection and gives 1, so
  // the caller must return before it has changed anything.
  if (!m_pSelection) return 0;
  platform::BoxRequest box;
  box.text = GetModule() ? GetModule()->GetMsg2(kName, "Selection2") : "Selection2";
  box.caption = GW().GetWarningStr();
  box.buttons = platform::BoxButtons::YesNo;
  box.icon = platform::BoxIcon::Question;
  box.defaultAnswer = platform::BoxAnswer::Yes;
  if (syscore::ShowBox(box) != platform::BoxAnswer::Yes) return 1;
  FinishSelection(2);
  CloseInsertForm();
  return 0;
}

// Ends the selection whatever the code, and is the one place here that destroys it. The mouse is
// released only if this window holds it, so another widget's grab survives. The call to update()
// merely schedules a paint, so by the time the window is drawn the selection is already gone.
int TracceEEG::FinishSelection(int) {
  if (m_pNavigator && m_bShowNavigator) m_pNavigator->EndSelection();
  unsetCursor();
  if (QWidget::mouseGrabber() == this) releaseMouse();
  UpdateNavigator();
  CloseInsertForm();
  update();
  m_pSelection.reset();
  return 1;
}

// Gives null when there is no recording, trace information or event list, so callers must test the
// result. The notifier is pointed at the current recording before the editor opens, and the file's
// capability decides whether the list may be edited.
XSingleEvent* TracceEEG::EditEventDialog(XSingleEvent* preselected) {
  if (s_dialogs.edit) return s_dialogs.edit(this, preselected);
  EEGTraceInfoType* trace = m_pFile ? m_pFile->GetTIT() : nullptr;
  EventsManager* events = m_pFile ? m_pFile->GetEvMgr() : nullptr;
  if (!trace || !events) return nullptr;
  if (m_pNotifier) m_pNotifier->SetDataFileOf(*m_pFile);
  return EditEvent(m_pNotifier, GW().GetUser(), *events, *trace, preselected,
                   m_pFile->IsFileCapableOf(Vx::File::EditEventList), true);
}

void TracceEEG::ShowInsertForm(QPoint const& point, long long sample) {
  if (s_dialogs.insertShow) {
    s_dialogs.insertShow(this, point, sample);
    return;
  }
  EEGTraceInfoType* trace = m_pFile ? m_pFile->GetTIT() : nullptr;
  EventsManager* events = m_pFile ? m_pFile->GetEvMgr() : nullptr;
  if (!trace || !events) return;
  // The form keeps a copy of the time.
  std::unique_ptr<XTime> t(
      trace->CreateTime(Sample::Real, static_cast<unsigned>(std::max(0LL, sample)), trace->GetMemDataSR()));
  if (t) EventInsertGUI(m_pNotifier, point, GW().GetUser(), t.get(), *events, *trace);
}

void TracceEEG::UpdateInsertTime(long long sample) {
  if (s_dialogs.insertUpdateTime) {
    s_dialogs.insertUpdateTime(sample);
    return;
  }
  EEGTraceInfoType* trace = m_pFile ? m_pFile->GetTIT() : nullptr;
  if (!trace) return;
  std::unique_ptr<XTime> t(
      trace->CreateTime(Sample::Real, static_cast<unsigned>(std::max(0LL, sample)), trace->GetMemDataSR()));
  if (t) EventInsertUpdateTime(*t);
}

void TracceEEG::CloseInsertForm() {
  if (s_dialogs.insertClose)
    s_dialogs.insertClose();
  else
    EventInsertClose();
}

bool TracceEEG::InsertFormOpen() const {
  if (s_dialogs.insertOpen) return s_dialogs.insertOpen();
  return GetInsertEventHWND() != nullptr;
}

// Maps the horizontal position linearly onto the page. With a grid 1000 pixels wide and 2560
// samples on the page, a point 250 pixels from the left edge lies 640 samples after the view's
// start. The product is formed in 64 bits so that long pages cannot overflow it. A point left of
// the grid gives a sample before the view, possibly negative, which is why callers limit it to 0.
long long TracceEEG::SampleAt(QPoint const& point) const {
  EEGTraceInfoType const* trace = m_pFile ? m_pFile->GetTIT() : nullptr;
  if (!trace || !m_pTrax) return 0;
  const QRect grid = m_pTrax->GetGridRect();
  const long long screen = m_pTrax->GetScreenSmpl();
  return trace->m_nViewStartSmpl +
         (grid.width() > 0 ? static_cast<long long>(point.x() - grid.left()) * screen / grid.width() : 0);
}

// The order of the tests decides who owns the press: a waiting selection first, then the measuring
// cursor, then the base class for points outside the grid. With Ctrl or Shift nothing happens yet,
// because the insertion is done when the button is released.
void TracceEEG::EvLButtonDown(QPoint const& point, Qt::KeyboardModifiers keys) {
  setFocus();
  if (m_pSelection) {
    m_pSelection->MouseDown(*this, point);
    return;
  }
  if (m_pMeasCursor) {
    TracceEx::EvLButtonDown(point, keys);
    return;
  }
  if (!m_pTrax) return;
  if (!m_pTrax->GetGridRect().contains(point)) {
    TracceEx::EvLButtonDown(point, keys);
    return;
  }
  if (keys & (Qt::ControlModifier | Qt::ShiftModifier)) return;
  // Both the point and the first sample at the press are kept, as each later move is computed from
  // them.
  m_ptDrag = point;
  m_nDragSmpl = m_FirstSmpl;
  m_bDragging = true;
  // Qt lets only visible widgets grab the mouse. The grab is given back in EvLButtonUp.
  if (isVisible()) grabMouse();
}

void TracceEEG::EndMouseDrag() {
  m_bDragging = false;
  // No mouse event is at hand here, so a caught bar is let go at the cursor's present position,
  // converted to window coordinates.
  if (m_pSelection && m_pSelection->IsCatched()) m_pSelection->MouseUp(*this, mapFromGlobal(QCursor::pos()));
  TracceEx::EndMouseDrag();
}

void TracceEEG::EvMouseMove(QPoint const& point, Qt::KeyboardModifiers keys) {
  TracceEx::EvMouseMove(point, keys);
  if (m_pSelection) {
    m_pSelection->MouseMove(*this, point);
    // While a bar is being dragged, the time in the insertion form follows it.
    if (m_pSelection->IsCatched())
      if (auto* bar = dynamic_cast<SelBar*>(m_pSelection.get())) UpdateInsertTime(bar->GetSmpl());
    return;
  }
  if (!m_bDragging || m_pMeasCursor || !m_pTrax || !m_pFile) return;
  // Dragging to the right shows earlier data.
  const double samples = (point.x() - m_ptDrag.x()) * m_pTrax->GetMilliSecondPerPixel() *
                         m_pFile->GetTIT()->GetMemDataSR() / 1000.0;
  // The shift is pixels times milliseconds per pixel times rate over 1000: 100 pixels to the right
  // at 10 ms per pixel and 256 Hz go back 256 samples. Counting from the press and not from the
  // previous move keeps the dropped fractions from adding up.
  m_FirstSmpl = m_nDragSmpl - static_cast<int>(samples);
  ResetIndexes(true, false);
}

void TracceEEG::EvLButtonUp(QPoint const& point, Qt::KeyboardModifiers keys) {
  // The drag ends before the modifiers are looked at, so pressing Ctrl or Shift during a drag
  // cannot leave the mouse grabbed.
  if (m_bDragging) {
    m_bDragging = false;
    if (QWidget::mouseGrabber() == this) releaseMouse();
  }
  if (keys & (Qt::ControlModifier | Qt::ShiftModifier)) {
    if (m_pMeasCursor || !m_pTrax || !m_pFile) return;
    if (!m_pFile->IsFileCapableOf(Vx::File::InsertEvents)) {
      platform::BoxRequest box;
      box.text = GetModule() ? GetModule()->GetMsg2(kName, "Event1") : "Event1";
      box.caption = GetModule() ? GetModule()->GetMsg2(kName, "Event2") : "Event2";
      box.icon = platform::BoxIcon::Warning;
      syscore::ShowBox(box);
      return;
    }
    EEGTraceInfoType* trace = m_pFile->GetTIT();
    // Insertion takes two clicks: the first with Ctrl or Shift places the bar, and a further one,
    // while the bar is there, opens the form at the clicked sample. A selection of another kind is
    // left as it is.
    if (!m_pSelection) {
      m_pSelection =
          std::make_unique<SelBar>(0, static_cast<int>(m_pTrax->GetScreenSmpl()), m_pTrax->GetGridRect(),
                                   static_cast<int>(trace->GetMemDataSR()), trace->m_nViewStartSmpl,
                                   m_FirstSmpl, point, GW().m_pStatusBar.data());
    } else if (dynamic_cast<SelBar*>(m_pSelection.get())) {
      ShowInsertForm(point, SampleAt(point));
    }
    if (EventsManager* events = m_pFile->GetEvMgr()) events->SortEvents();
    update();
    return;
  }
  if (m_pSelection) {
    m_pSelection->MouseUp(*this, point);
    update();
    return;
  }
  TracceEx::EvLButtonUp(point, keys);
}

// Puts the middle of the event at the middle of the page. An event from sample 5120 to 5632 has
// its middle at 5376; with 2560 samples on the page the first one becomes 4096. Events near the
// start are held at 0. A null event, as from a cancelled editor, changes nothing.
void TracceEEG::CentreOnEvent(XSingleEvent const* e) {
  EEGTraceInfoType* trace = m_pFile ? m_pFile->GetTIT() : nullptr;
  if (!e || !trace || !m_pTrax) return;
  const unsigned rate = trace->GetMemDataSR();
  const long long begin = trace->GetSample(e->GetBeginTime(), Sample::Real, rate);
  const long long end = trace->GetSample(e->GetEndTime(), Sample::Real, rate);
  m_FirstSmpl = static_cast<int>(std::max(0LL, (begin + end) / 2 - m_pTrax->GetScreenSmpl() / 2));
  if (m_pNavigator && m_bShowNavigator) m_pNavigator->SetCurrentEventType(e->GetType());
  ResetIndexes(true, false);
}

void TracceEEG::EvLButtonDblClk(QPoint const& point, Qt::KeyboardModifiers) {
  EEGTraceInfoType* trace = m_pFile ? m_pFile->GetTIT() : nullptr;
  EventsManager* events = m_pFile ? m_pFile->GetEvMgr() : nullptr;
  if (m_pSelection || !trace || !events || !m_pTrax || !m_pTrax->GetGridRect().contains(point)) return;
  const QRect grid = m_pTrax->GetGridRect();
  const unsigned rate = trace->GetMemDataSR();
  std::unique_ptr<XTime> t(
      trace->CreateTime(Sample::Real, static_cast<unsigned>(std::max(0LL, SampleAt(point))), rate));
  if (!t) return;
  // Spots in the lower half, states in the upper half, within 1/16 s.
  const int cls = point.y() > grid.top() + grid.height() / 2 ? Event::Class::Spot : Event::Class::State;
  // The tolerance is in samples, 16 at 256 Hz. A point exactly on the middle line counts as the
  // upper half and looks for states.
  XSingleEvent* found = events->GetEventFromTime(t.get(), cls, rate, static_cast<int>(rate / 16));
  if (!found) return;
  // The page is centred on the event picked in the editor, which may differ from the one clicked.
  if (XSingleEvent* chosen = EditEventDialog(found)) CentreOnEvent(chosen);
}

// --- keys -----------------------------------------------------------------------

void TracceEEG::StepSensitivity(int delta) {
  std::list<ChnType*> channels;
  // With a channel selected only that one changes; otherwise the list filled by GetChannelsOfType
  // does.
  if (m_pSelChn)
    channels.push_back(m_pSelChn);
  else
    GetChannelsOfType(channels);
  for (ChnType* c : channels) {
    const int step = c->GetSens();
    // Steps stay within 0 and kMaxSensIndex. A channel already at its limit is skipped while the
    // others still move, so their differences can shrink. The info bar and the listeners are told
    // once, after the loop.
    if (delta > 0 && step <= kMaxSensIndex - 1) SetChnSens(c, static_cast<unsigned>(step + 1));
    if (delta < 0 && step > 0) SetChnSens(c, static_cast<unsigned>(step - 1));
  }
  UpdateChnInfoBar();
  NotifyChannelsChanged();
  update();
  setFocus();
}

// The modifiers matter only for Space, C and the keypad 9. The numbers given to insertAuto are the
// modes listed at TraceEventDialogs::insertAuto.
void TracceEEG::EvKeyDown(int key, Qt::KeyboardModifiers keys) {
  const bool ctrl = keys & Qt::ControlModifier;
  const bool shift = keys & Qt::ShiftModifier;
  auto insertAuto = [this](int mode) { InsertAuto(mode); };
  switch (key) {
    case Qt::Key_Pause:
    case Qt::Key_Escape:
      if (m_bAutoDisp || m_bAutoScroll) StopAutoDisplay();
      break;
    case Qt::Key_Space:
      ToggleAutoDisplay(shift);
      break;
    case Qt::Key_Plus:
      ChangeAutoInterval(true);
      break;
    case Qt::Key_Minus:
      ChangeAutoInterval(false);
      break;
    case Qt::Key_Left:
      CmTrxPrevSec();
      break;
    case Qt::Key_Right:
      CmTrxNextSec();
      break;
    case Qt::Key_PageUp:
      CmTrxPrevPage();
      break;
    case Qt::Key_PageDown:
      CmTrxNextPage();
      break;
    case Qt::Key_Home:
      CmTrxChgBegin();
      break;
    case Qt::Key_End:
      CmTrxChgEnd();
      break;
    case Qt::Key_Down:
      StepSensitivity(+1);
      break;
    case Qt::Key_Up:
      StepSensitivity(-1);
      break;
    case Qt::Key_F3:
      if (m_pNavigator && m_bShowNavigator) m_pNavigator->Next();
      break;
    case Qt::Key_F4:
      if (m_pNavigator && m_bShowNavigator) m_pNavigator->Previous();
      break;
    case Qt::Key_C:
      if (ctrl && m_pTrax) {
        std::string text;
        m_pTrax->CopySignalsToString(text);
        CopyStringToClipboard(text);
      }
      break;
    case Qt::Key_T:
      insertAuto(0);
      break;
    case Qt::Key_M:
      insertAuto(1);
      break;
    case Qt::Key_A:
      insertAuto(2);
      break;
    case Qt::Key_F5:
      insertAuto(3);
      break;
    case Qt::Key_F6:
      insertAuto(4);
      break;
    case Qt::Key_9:
      // Keypad 9 only: Ctrl a spot list, Shift a state list.
      if (keys & Qt::KeypadModifier) {
        if (ctrl)
          insertAuto(3);
        else if (shift)
          insertAuto(4);
      }
      break;
    default:
      break;
  }
}

void TracceEEG::contextMenuEvent(QContextMenuEvent* event) {
  // Over the traces the window's own commands pop up.
  if (!m_pTrax || !m_pTrax->GetGridRect().contains(event->pos()) || !GetChildMenu()) return;
  if (!hasFocus()) setFocus();
  GetChildMenu()->exec(event->globalPos());
}

void TracceEEG::keyPressEvent(QKeyEvent* event) {
  EvKeyDown(event->key(), event->modifiers());
  // Accepted for every key, including those EvKeyDown ignores, so no key press is passed on to the
  // parent widget.
  event->accept();
}

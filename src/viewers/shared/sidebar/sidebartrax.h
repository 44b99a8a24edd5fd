#pragma once
// The side bar of every trace window of both viewers: the side-bar container
// with the recording and the trace drawer the window shows. The pages keep
// their own pointers; the host's are for the window that owns it.
//
// Page protocol shared by every page of this side bar and every live
// processor form: a page follows the model objects it shows through one named
// FormFlagListener each; it announces its own changes through its listener
// (SetFlag, or as the source of ManagedFlag::Set) so that every other
// listener hears of them once and the page itself is not called back; after
// an edit that changes what the traces show it gives the keyboard focus back
// to the trace window, which brings its display up to date on that.
#include "psdkit/sidebarform.h"

class EEGFileInfoType;
class QWidget;
class TraxBase;

namespace sidebar {
// Messages a page sends to its trace window.
constexpr unsigned int kGotoSample = 9219;   // LPARAM: the sample to centre on
constexpr unsigned int kEventsAdded = 9237;  // no arguments

// Gives the focus back to the trace window after an edit; with `repaint`
// its whole area is drawn again too.
void ReturnFocus(QWidget* traceWindow, bool repaint);
}  // namespace sidebar

class TSideBarFormTrax : public TSideBarFormBase {
 public:
  explicit TSideBarFormTrax(QWidget* traceWindow);
  ~TSideBarFormTrax() override;

  void Setup(EEGFileInfoType* recording, TraxBase* trax) {
    m_pRecording = recording;
    m_pTrax = trax;
  }
  // Null when the trace window goes away.
  void SetTrax(TraxBase* trax) { m_pTrax = trax; }
  void SomethingChanged() override {}

  EEGFileInfoType* GetRecording() const { return m_pRecording; }
  TraxBase* GetTrax() const { return m_pTrax; }

 private:
  EEGFileInfoType* m_pRecording = nullptr;  // not owned
  TraxBase* m_pTrax = nullptr;              // not owned
};

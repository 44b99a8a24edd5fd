#include "viewers/shared/plugin/datamesswin.h"

#include <QCoreApplication>
#include <QMdiArea>
#include <QMdiSubWindow>

#include "formkit/filters/processorsform.h"
#include "formkit/montages/montageselect.h"
#include "plotpanes/traccebase.h"
#include "syscore/platformobject.h"
#include "syscore/window.h"
#include "tracecore/filters/filterprocessor.h"
#include "tracecore/recording/eegfileinfo.h"
#include "widgets/panekit/bmputil.h"
#include "widgets/panekit/globalwindow.h"
#include "widgets/panekit/thechild.h"
#include "widgets/widgetextras/messageevent.h"

DataMessWin::DataMessWin(GlobalWindow& gw, QWidget* parent, const char* title, PModule*,
                         EEGFileInfoType* recording)
    : QWidget(parent), m_GW(gw), m_pRecording(recording) {
  setObjectName(QString::fromUtf8(title ? title : "DataMessWin"));
  setWindowTitle(objectName());
  hide();
}

bool DataMessWin::event(QEvent* event) {
  if (event->type() == widgetextras::MessageEvent::EventType()) {
    auto* message = static_cast<widgetextras::MessageEvent*>(event);
    if (message->Message() == kCommandMessage) {
      message->SetResult(EvCommand(static_cast<int>(message->WParam())) ? 1 : 0);
      return true;
    }
  }
  return QWidget::event(event);
}

bool DataMessWin::EvCommand(int id) {
  switch (id) {
    case CM_CLOSING:
      return true;
    case CM_FILTER_SETTINGS:
      return FilterSettings();
    case CM_LIB_EDIT_PROCESSORS:
      return EditProcessors();
    case CM_LIB_EDIT_MONTAGE:
      return EditMontages();
    case CM_LIB_BITMAP_OPTIONS:
      return GraphicOptions();
    default:
      return BringViewForward(id);
  }
}

bool DataMessWin::BringViewForward(int id) {
  for (auto it = m_GW.GetWinBegin(); it != m_GW.GetWinEnd(); ++it) {
    TheChild* child = *it;
    if (!child || child->GetMenuID() != id) continue;
    if (QMdiSubWindow* host = m_GW.GetRelativeChild(child)) {
      // Made the active child, it comes in front of a maximised one and the
      // frame sends it the menu's and toolbar's commands. A child shown for
      // the first time sets itself up on the way (its side bar, its first
      // paint), which can leave its frame restored and another child
      // active: once that is done it is brought forward again.
      auto forward = [host, child] {
        host->showMaximized();
        if (QMdiArea* area = host->mdiArea()) area->setActiveSubWindow(host);
        child->setFocus();
      };
      forward();
      QCoreApplication::processEvents();
      if (host->mdiArea() && (host->mdiArea()->activeSubWindow() != host || !host->isMaximized())) forward();
      child->update();
    }
    return true;
  }
  return false;
}

bool DataMessWin::GraphicOptions() {
  WinPlatform* platform = m_GW.GetPlatform();
  if (!platform) return true;
  BitmapDlg dialog(this, *platform);
  dialog.exec();
  return true;
}

bool DataMessWin::EditProcessors() {
  if (!m_pRecording) return true;
  QWidget* client = m_GW.m_pClient ? static_cast<QWidget*>(m_GW.m_pClient.data()) : this;
  ViewProcessors(client, m_pRecording);
  m_pRecording->LoadData();
  RedrawTraces();
  return true;
}

void DataMessWin::RedrawTraces() {
  // The trace windows reprocess what they show; the maps and spectra compute
  // again when the user asks them.
  std::vector<TheChild*> windows(m_GW.GetWinBegin(), m_GW.GetWinEnd());
  for (TheChild* child : windows) {
    if (!dynamic_cast<TracceBase*>(child)) continue;
    child->update();
    widgetextras::SendWindowMessage(child, kCommandMessage, CM_FILTERS_CHANGED, 0);
  }
}

bool DataMessWin::FilterSettings() {
  EEGTraceInfoType* trace = m_pRecording ? m_pRecording->GetTIT() : nullptr;
  if (!trace) return true;
  ProcFilterSensorsList* filter = nullptr;
  for (ProcBase* proc : trace->GetProcessors())
    if ((filter = dynamic_cast<ProcFilterSensorsList*>(proc))) break;
  if (!filter) return true;
  MSWindow window(this);
  if (filter->Edit(trace, &window) != 1) return true;
  filter->Execute(trace);
  m_pRecording->LoadData();
  RedrawTraces();
  return true;
}

bool DataMessWin::EditMontages() {
  if (!m_pRecording) return true;
  QWidget* client = m_GW.m_pClient ? static_cast<QWidget*>(m_GW.m_pClient.data()) : this;
  if (MontageSelect(client, m_GW.GetUser(), m_pRecording) != 32755) return true;
  // The trace windows take the montages again: the list or the current
  // montage's channels may have changed.
  m_pRecording->GetMontageList().m_mfUpdated.AppendTopic("Modified Montage", nullptr, "", nullptr);
  m_pRecording->ChangeMntg(m_pRecording->GetMtgIndex(), false, nullptr);
  return true;
}

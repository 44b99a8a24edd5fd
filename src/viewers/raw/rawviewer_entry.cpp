// The recording viewer's entry points: the state one loaded viewer keeps, the
// open sequence that turns a chosen file into an open recording with its
// processors, montages, menu and windows, and the close sequence.
#include <unistd.h>

#include <QApplication>
#include <QCursor>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <cstdio>
#include <exception>
#include <memory>
#include <string>
#include <utility>

#include "driverhub/driverhub.h"
#include "formkit/events/evententry.h"
#include "formkit/formkit.h"
#include "formkit/montages/montagefile.h"
#include "syscore/errors.h"
#include "syscore/filepath.h"
#include "syscore/msgbox.h"
#include "syscore/platform.h"
#include "syscore/user.h"
#include "syscore/window.h"
#include "tracecore/averaging/trialinfo.h"
#include "tracecore/processors.h"
#include "tracecore/recording/descriptors.h"
#include "tracecore/recording/eegfileinfo.h"
#include "viewers/raw/rawviewer.h"
#include "viewers/raw/rawviewer_session.h"
#include "viewers/raw/viewer_open.h"
#include "viewers/shared/plugin/datamesswin.h"
#include "viewers/shared/plugin/unstoredevents.h"
#include "viewers/shared/plugin/viewersupport.h"
#include "widgets/panekit/globalwindow.h"
#include "widgets/panekit/thechild.h"
#include "widgets/widgetextras/bmpframe.h"
#include "widgets/widgetextras/commands.h"
#include "widgets/widgetextras/pmodule.h"

namespace rawviewer {

namespace {

// Progress notes of the open and close sequences go to the debug log through the error reporter.
// The text is passed as an argument to a format, so a percent sign in it does no harm.
void Trace(char const* format, char const* text) { NotifyError("_debug.txt", 1, 7, nullptr, format, text); }

}  // namespace

// Built on the first call and kept for the life of the process, so what Open stores is still there
// when a later MayClose or Close call comes in.
Session& Session::Get() {
  static Session session;
  return session;
}

// Passes the same arguments as ViewerModule, so it makes no difference which of the two is called
// first.
void Session::InitModules() {
  viewercore::LazyViewerModule(m_viewerModule, kMessageModule, &kMessageModule, &Session::AddResources);
}

PModule* Session::ViewerModule() {
  return viewercore::LazyViewerModule(m_viewerModule, kMessageModule, &kMessageModule,
                                      &Session::AddResources);
}

// Does nothing without a recording, so TearDown can call it after an open that failed early. The
// editors go after the recording because the processors in its trace hold plain pointers to them.
void Session::ForgetRecording(GlobalWindow* gw) {
  if (!m_recording) return;
  FileInfo* object = m_recording;
  WinPlatform* platform = gw ? gw->GetPlatform() : nullptr;
  DeleteEEGFileInfo(platform ? platform->GetMainWindow() : nullptr, &object);
  m_recording = nullptr;
  m_editors.clear();
}

int Session::Open(QWidget* client, GlobalWindow* gw, FileTypeDescr const* type, DataRecord* data,
                  PatientRecord* patient) {
  InitModules();
  if (!gw || !data) return -1;
  viewercore::OpenGuard guard;
  // The result is ignored on purpose: -1 here only says that nothing was loaded before.
  Close(client, gw);

  // No window exists yet at this point, so a failure just returns without a TearDown.
  if (OpenRecordingFile(client, gw, type, data, patient, m_viewerModule.get(), guard, m_recording) != 0)
    return -1;
  PrepareRecording(client, gw, m_recording, m_editors, m_electrodes);

  m_tools.Build(gw, m_viewerModule.get());
  if (gw->m_pFrame) gw->m_pFrame->showMaximized();

  // The window is remembered twice. TearDown goes by the QPointer, which turns null by itself if
  // the frame deletes the window first.
  auto* messages = new DataMessWin(*gw, gw->m_pFrame.data(), "DataMessWin", nullptr, m_recording);
  gw->m_pDataMessWin = messages;
  m_messageWindow = messages;

  Trace("%s", "EEG->Open: prima dei Costruttori");
  CreateWindows(client, gw);
  if (gw->m_pFrame) gw->m_pFrame->setWindowTitle(QString::fromStdString(m_recording->GetMainFileName()));
  Trace("%s", "EEG->Open: prima di ShowWindow");
  ShowTraceWindow(gw);

  // Set once everything stands, since Close and MayClose do nothing while it is false. An
  // exception before this line is therefore cleaned up by calling TearDown directly.
  gw->m_bDataOpen = true;
  MyFPResetAndControl87();
  return 0;
}

int Session::Close(QWidget* client, GlobalWindow* gw) {
  if (!gw) return -1;
  Trace("EEG->Close: Loaded = %s", gw->m_bDataOpen ? "1" : "0");
  if (!gw->m_bDataOpen) return -1;
  TearDown(client, gw);
  return 0;
}

// With nothing open there is nothing to ask, and the answer is 1, go ahead.
int Session::MayClose(GlobalWindow* gw) {
  if (!gw || !gw->m_bDataOpen || !m_recording) return 1;
  if (!viewercore::OfferUnstoredEvents(gw->m_pFrame.data(), *m_recording)) return 0;
  // Tells TearDown that the question has been put. It clears the flag as it reads it, so the next
  // recording is asked about again.
  m_closeAsked = true;
  return 1;
}

void Session::TearDown(QWidget* client, GlobalWindow* gw) {
  // Asked while the windows still stand, before the events go with the file.
  if (m_recording && !std::exchange(m_closeAsked, false))
    viewercore::OfferUnstoredEvents(gw->m_pFrame.data(), *m_recording);
  // Cleared first: a Close that arrives while the questions below are on screen returns -1 instead
  // of starting a second teardown.
  gw->m_bDataOpen = false;
  m_closing = true;
  DeleteEditors(gw->GetPlatform());
  // The quick insertion form holds this recording's events and cursor.
  EventInsertDelete();
  // The save questions are asked over the recording's windows, which go only
  // once they are answered.
  if (m_recording) {
    WinPlatform* platform = gw->GetPlatform();
    MSWindow frame(gw->m_pFrame.data());
    // A failed save is reported and the teardown goes on; otherwise the windows and the open file
    // would be left behind.
    try {
      m_recording->SaveChanges(platform ? platform->GetGUI() : nullptr, &frame);
    } catch (const std::exception& e) {
      NotifyException("", 3, 4, &frame, "%s", e.what());
    }
  }
  if (gw->m_pStatusText) gw->m_pStatusText->SetText("");
  Trace("%s", "EEG->Close: Prima di PifDel FilterStatusr");
  if (m_messageWindow) m_messageWindow->EvCommand(DataMessWin::CM_CLOSING);
  gw->ClearWinAndChilds();
  // The windows left in front as the others went wrote theirs again.
  if (gw->m_pStatusText) gw->m_pStatusText->SetText("");
  // Only the pointer is dropped. The window registry has already ended the window in
  // ClearWinAndChilds, so a delete here would be a second one.
  m_traceWindow = nullptr;
  m_tools.Remove();
  Trace("%s", "EEG->Close: Prima di FileClose");
  // The spectrum window went with the other children.
  m_spectra.reset();
  // Needs the recording object, so it comes before ForgetRecording gives that object back.
  if (m_recording) m_recording->FileClose();
  m_closing = false;
  Trace("%s", "EEG->Close: Dopo di FileClose");
  ForgetRecording(gw);
  if (client) client->update();
  delete m_messageWindow.data();
  m_messageWindow = nullptr;
  gw->m_pDataMessWin = nullptr;
  if (gw->m_pStatusBar) gw->m_pStatusBar->clearMessage();
  Trace("%s", "EEG->Close: Prima di tornare");
}

}  // namespace rawviewer

#pragma once
// The state of one loaded recording viewer between the workbench's calls: the
// open recording, the editors its processors point at, the viewer's message
// modules, the "Tools" popup, the command window and the trace window.

#include <QAction>
#include <QMenuBar>
#include <QPointer>
#include <list>
#include <memory>
#include <vector>

#include "freqstore/spectramgr.h"
#include "viewers/raw/rawviewer.h"
#include "viewers/shared/plugin/viewersupport.h"

class DataMessWin;
class DataRecord;
class FileTypeDescr;
class GlobalWindow;
class PModule;
class PatientRecord;
class ProcEditorBase;
class QAction;
class QMenu;
class QMenuBar;
class QWidget;
class TheChild;
class WinPlatform;

namespace rawviewer {

class Session {
 public:
  static Session& Get();

  // 0 when the recording is open and shown; -1 on any failure (reported, and
  // nothing of it left open).
  int Open(QWidget* client, GlobalWindow* gw, FileTypeDescr const* type, DataRecord* data,
           PatientRecord* patient);
  // 0 when a recording was closed; -1 when none was loaded.
  int Close(QWidget* client, GlobalWindow* gw);
  // Takes down whatever an open made, also after a failure half-way.
  void TearDown(QWidget* client, GlobalWindow* gw);
  // Before the recording closes: the added events its file cannot keep are
  // offered for export (Yes, No, Cancel). 0 on Cancel (or an export given up
  // or failed), which keeps the recording shown; 1 otherwise, and the close
  // asks no more.
  int MayClose(GlobalWindow* gw);

  PModule* ViewerModule();
  // The module's menus and pictures that the windows load by identifier.
  static void AddResources(PModule* module);
  EEGFileInfoType* GetRecording() const { return m_recording; }
  TheChild* GetTraceWindow() const { return m_traceWindow; }
  // The spectra of the spectrum window; null while no recording is open.
  SpectraMgr* GetSpectra() const { return m_spectra.get(); }
  std::vector<ElectInfo> const& GetElectrodes() const { return m_electrodes; }
  bool IsClosing() const { return m_closing; }

 private:
  Session() = default;
  void InitModules();
  void ForgetRecording(GlobalWindow* gw);
  void DeleteEditors(WinPlatform* platform);
  void CreateWindows(QWidget* client, GlobalWindow* gw);
  void ShowTraceWindow(GlobalWindow* gw);

  EEGFileInfoType* m_recording = nullptr;  // made and given back through the plug-in manager
  std::unique_ptr<PModule> m_viewerModule;
  std::vector<std::unique_ptr<ProcEditorBase>> m_editors;
  std::vector<ElectInfo> m_electrodes;
  viewercore::ToolsMenu m_tools;
  QPointer<DataMessWin> m_messageWindow;
  TheChild* m_traceWindow = nullptr;  // registered with the window registry, which ends it
  std::unique_ptr<SpectraMgr> m_spectra;
  bool m_closing = false;
  bool m_closeAsked = false;  // MayClose asked about the added events
};

}  // namespace rawviewer

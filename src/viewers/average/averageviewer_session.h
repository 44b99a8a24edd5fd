#pragma once
// The state of one loaded average viewer between the workbench's calls: the
// open recording with its averages, the editors its processors point at, the
// viewer's message module, the "Tools" popup, the command window and the
// average trace window.

#include <QAction>
#include <QMenuBar>
#include <QPointer>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "freqstore/spectramgr.h"
#include "tracecore/averaging/avglist.h"
#include "viewers/average/building/averagebuild.h"
#include "viewers/raw/rawviewer.h"
#include "viewers/shared/plugin/viewersupport.h"

class DataMessWin;
class DataRecord;
class EEGFileInfoType;
class FileInfo;
class FileTypeDescr;
class GlobalWindow;
class PModule;
class PatientRecord;
class ProcEditorBase;
class QMenu;
class QWidget;
class TracceEP;

namespace averageviewer {

class Session {
 public:
  // Makes new averages for a recording without any (the average manager);
  // a negative result when the user gave up.
  using CreateAverages = std::function<int(QWidget* owner, EEGFileInfoType* recording, ListAvg& list)>;
  // Asks where an average is saved; false when the user cancelled.
  using SaveDialog = std::function<bool(QWidget* owner, std::string& path)>;

  static Session& Get();

  // 0 when the recording is open with its averages and shown; negative on
  // any failure (reported, and nothing of it left open).
  int Open(QWidget* client, GlobalWindow* gw, FileTypeDescr const* type, DataRecord* data,
           PatientRecord* patient);
  // Before the module shown closes for this open, with the file the
  // workbench opened then (the registry's opened recording), the file shown
  // included: when no average is stored beside it, the Average Manager,
  // whose answer Open then builds.
  // Negative when the user gave up; 0 otherwise.
  int Prepare(QWidget* client, GlobalWindow* gw, DataRecord* data);
  // 0 when a recording was closed; -1 when none was loaded.
  int Close(QWidget* client, GlobalWindow* gw);
  void TearDown(QWidget* client, GlobalWindow* gw);

  static void SetCreateAverages(CreateAverages create);
  static void SetSaveDialog(SaveDialog dialog);

  PModule* ViewerModule();
  static void AddResources(PModule* module);
  EEGFileInfoType* GetRecording() const { return m_recording; }
  ListAvg& GetAverages() { return m_averages; }
  TracceEP* GetTraceWindow() const { return m_traceWindow; }
  // The spectra of the spectral windows; null while no recording is open.
  SpectraMgr* GetSpectra() const { return m_spectra.get(); }

  // Loads the averages stored beside the recording into the list (a file
  // that does not load is reported and skipped); the number loaded.
  int LoadStoredAverages(std::string const& recordingPath, QWidget* owner);
  // Offers every modified average with trials for saving, then empties the list.
  void SaveAndClearAverages(GlobalWindow* gw);
  // Before the recording closes: each modified average is offered for saving,
  // then the added events its file cannot keep for export (Yes, No, Cancel).
  // 0 on Cancel (or a save or export not made), which keeps everything shown;
  // 1 otherwise, and the close asks no more.
  int MayClose(GlobalWindow* gw);
  // Asks where the average goes (a name beside the recording proposed) and
  // saves it there; false when the user cancelled or gave up after a failure.
  bool SaveAverage(AverageTypeBase* average, GlobalWindow* gw);

 private:
  Session() = default;
  void InitModules();
  void ForgetRecording(GlobalWindow* gw);
  void CreateWindows(QWidget* client, GlobalWindow* gw);
  void DeleteAverages();

  EEGFileInfoType* m_recording = nullptr;  // made and given back through the plug-in manager
  std::string m_fileName;
  bool m_closeAsked = false;  // MayClose asked of every modified average and the added events
  // The Average Manager's answer that Prepare got for the recording object
  // the workbench opened; Open takes it (once) for that object only, or for
  // the file of that path when the workbench gave the object back so that
  // the file is read anew (the recording shown, opened again).
  struct Prepared {
    FileInfo const* recording = nullptr;
    std::string path;
    int choice = ChoiceCancelled;
    MacroList macros;
  } m_prepared;
  ListAvg m_averages;  // the averages are owned by the session
  std::unique_ptr<PModule> m_viewerModule;
  std::vector<std::unique_ptr<ProcEditorBase>> m_editors;
  std::vector<rawviewer::ElectInfo> m_electrodes;
  viewercore::ToolsMenu m_tools;
  QPointer<DataMessWin> m_messageWindow;
  TracceEP* m_traceWindow = nullptr;  // registered with the window registry, which ends it
  std::unique_ptr<SpectraMgr> m_spectra;
};

}  // namespace averageviewer

#pragma once
#include <QColor>
#include <QFont>
#include <QImage>
#include <QRect>
#include <QString>
#include <QStringList>
#include <cstddef>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "driverhub/plugincontracts.h"
#include "platform/os/modulehandle.h"
#include "tracecore/averaging/trialinfo.h"
#include "tracecore/recording/descriptors.h"
#include "tracecore/recording/patient.h"
#include "widgets/widgetextras/bmpframe.h"

class QMenu;

class GlobalWindow;
class MSWindow;
class TheChild;
class QPaintEvent;

// The workbench's MDI client: the area where the viewers open their data
// windows, and the owner of the open viewer module. At set-up it localises the
// frame's menu and adds one File menu item per viewer plug-in; while no data
// window covers it, it paints the logo with the version lines; it opens and
// closes data through the viewer plug-ins, and asks before the program ends.
//
// At most one viewer module is loaded; opening data closes the one before,
// once the new file is known to open and the new viewer has asked the user
// what its open needs.
class ScalplineMDIClient : public TBmpMenuMDIClient {
 public:
  // What the open dialog returns: the file chosen (its path's bytes, whatever
  // their encoding) and the 1-based index of the filter pair selected when it
  // closed.
  struct OpenChoice {
    std::string path;
    int filterIndex = 0;
  };
  // The open dialog: owner, filter pairs ("text (masks)"), start folder. False
  // on Cancel. Replaceable so that a batch run or a test can answer it.
  using OpenDialog = std::function<bool(QWidget* owner, const QStringList& filters, const QString& folder,
                                        OpenChoice& choice)>;

  ScalplineMDIClient();
  ~ScalplineMDIClient() override;

  // Runs SetupWindow once; the frame's first show calls it.
  void Create();
  virtual void SetupWindow();
  // Asks "QueryQuit"; on Yes closes the module and tears the client down.
  bool CanClose();
  // Deletes the status text, saves the user profile, drops the logo; once.
  void Destroy(int retVal = 0);

  // A command of the frame's menus or toolbar; true when handled.
  bool EvCommand(int id);
  // Enabled state (and check mark) of the client's commands; false when the
  // command is not the client's.
  bool EvCommandEnable(int id, bool& enabled, bool& checked) const;

  // Opening and closing data.
  void CmViewerOpen(int id);
  void CmFileOpen(const char* viewerName);
  // Opens the file in the viewer as the File menu's item does once its dialog
  // is answered: the reader chosen by the preferred format (an index of the
  // readable formats, -1 for none), the file's name and content; a file no
  // reader takes refused in a box. The viewer's result (negative: not opened).
  // A file opened goes first in the recent files.
  int OpenFileAs(const char* viewerName, const std::string& file, int preferred = -1);
  // The File menu's recent file at that place (0 the latest), in the viewer
  // it was opened in; one that is gone is dropped from the list, with a word.
  void OpenRecentFile(std::size_t place);
  // The files named on the command line, one after the other: an average
  // file (".qav") as "ERP Mode Open" opens the recording it was made of (which
  // shows the averages saved beside it), every other as "EEG Mode Open".
  void OpenCommandLineFiles(const std::vector<std::string>& files);
  // 0 or more: the viewer's result; -1: no viewer name, or the library could
  // not be loaded or lacks an entry point; -2: no viewer library; other
  // negative values: the viewer's open failed.
  int OpenData(QWidget* owner, GlobalWindow* gw, FileTypeDescr* type, DataRecord* data,
               PatientRecord* patient);
  // Closes the open module (if any), restores the workbench's look and saves
  // the platform settings. Always -1.
  int CloseDataModule();
  // Asks the module shown what is unsaved in it (its MayClose entry point):
  // false when the user chose to keep it.
  bool ShownMayClose();
  void CmFileClose();
  void CmExit();
  void CmFileExit();
  void CmToggleToolbar();
  void CmTileHorizontal();
  void CmTileVertical();
  void CmFilePrintSetup();
  // Prints the current view on one landscape page of the default printer.
  void CmFilePrint();
  // Shows the current view as the shared printer would print it, over the
  // client area, until the preview is closed.
  void CmFilePrintPreview();
  // The data window that has the focus, when it is still registered.
  static TheChild* CurrentChild();
  static void RestoreMainToolbar();

  bool IsModuleLoaded() const { return CurrDataMod != nullptr; }
  const std::map<int, FileViewerDescr>& GetViewerMenu() const { return m_ViewerMenu; }
  const DataRecord& GetDataRecord() const { return m_DataRecord; }
  bool IsSetUp() const { return m_setUp; }
  bool IsDestroyed() const { return m_destroyed; }

  static void SetOpenDialog(OpenDialog dialog);

  // The version lines painted under the logo (empty when unknown).
  std::string WorkbenchVersionLine() const;
  std::string ViewerVersionLine() const;
  // The version lines as the background lays them out: one under the other,
  // each in a font that fits the area's width; `area` covers the text and its
  // shadow.
  struct VersionLine {
    QString text;
    QColor color;
    QFont font;
    QRect area;
  };
  std::vector<VersionLine> VersionLines() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void Paint(QPainter& dc);
  void LocaliseMenu();
  void AddViewerItems();
  // The File menu's "Recent Files", filled again each time the File menu opens.
  void AddRecentFilesMenu();
  void FillRecentFilesMenu();
  bool ShowOpenDialog(const QStringList& filters, const QString& folder, OpenChoice& choice);
  void FreeModule();
  // A viewer library's entry points; the optional ones may be null.
  struct Entries {
    platform::ModuleHandle module = nullptr;
    driverhub::GetProductNameProc productName = nullptr;
    driverhub::GetModuleNameProc moduleName = nullptr;
    driverhub::OpenModuleProc open = nullptr;
    driverhub::CloseModuleProc close = nullptr;
    driverhub::MayCloseModuleProc mayClose = nullptr;
    driverhub::PrepareModuleProc prepare = nullptr;
  };
  // Loads the viewer library and finds its entry points; false (reported,
  // nothing left loaded) when it does not load or lacks one a viewer must have.
  static bool LoadViewer(const std::string& path, const std::string& viewer, MSWindow& window,
                         Entries& entries);
  // Opens the chosen file while the module shows another; false after the
  // refusal was shown. The opened recording waits in the registry for the
  // viewer (m_pOpenedRecording).
  bool OpenBeforeClosing(QWidget* owner, GlobalWindow* gw, FileTypeDescr* type, DataRecord* data,
                         PatientRecord* patient);
  // The library file of the pattern and viewer in the program folder, found
  // whatever the letter case; the pattern's own spelling when none is there.
  static std::string FindViewerFile(const char* pattern, const char* folder, const char* viewer);

  platform::ModuleHandle CurrDataMod = nullptr;
  driverhub::OpenModuleProc m_pfnOpen = nullptr;
  driverhub::CloseModuleProc m_pfnClose = nullptr;
  driverhub::MayCloseModuleProc m_pfnMayClose = nullptr;
  driverhub::GetProductNameProc m_pfnGetProductName = nullptr;
  driverhub::GetModuleNameProc m_pfnGetModuleName = nullptr;
  std::string m_modulePath;
  std::map<int, FileViewerDescr> m_ViewerMenu;
  QMenu* m_recentMenu = nullptr;
  DataRecord m_DataRecord;
  // The data record of the recording the module shows (empty with none).
  DataRecord m_shownData;
  PatientRecord m_Patient;
  QImage m_pLogoDib;
  bool m_bFirstPaint = true;
  bool m_setUp = false;
  bool m_destroyed = false;
  bool m_exiting = false;
};

// Opening and closing data: the workbench's side of the viewer contract.
#include <strings.h>
#include <unistd.h>

#include <QFileInfo>
#include <cerrno>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <list>
#include <utility>

#include "driverhub/driverhub.h"
#include "driverhub/driverregistry.h"
#include "driverhub/openfilters.h"
#include "platform/os/dirlist.h"
#include "platform/os/folders.h"
#include "platform/os/msgsink.h"
#include "studio/recentfiles.h"
#include "studio/scalplineclient.h"
#include "studio/studioapp.h"
#include "studio/studiocommands.h"
#include "studio/theframe.h"
#include "syscore/msgbox.h"
#include "syscore/platform.h"
#include "syscore/recordingdialog.h"
#include "syscore/window.h"
#include "tracecore/averaging/averagefiles.h"
#include "tracecore/recording/openfailure.h"
#include "tracecore/recording/recording.h"
#include "widgets/panekit/globalwindow.h"
#include "widgets/widgetextras/exportfolder.h"
#include "widgets/widgetextras/pmodule.h"

namespace {

ScalplineMDIClient::OpenDialog& DialogHook() {
  static ScalplineMDIClient::OpenDialog hook;
  return hook;
}

std::string ModuleText(const char* key) {
  ScalplineApp* app = ScalplineApp::Current();
  return app && app->GetModule() ? app->GetModule()->GetMsg(key) : std::string(key);
}

void Trace(const char* text) { NotifyError("_debug.txt", 3, 7, nullptr, "%s", text); }

// The frame's menu strip text.
void SetStripText(GlobalWindow* gw, const char* text) {
  if (!gw || !gw->m_pFrame) return;
  if (TBmpMenu* menu = gw->m_pFrame->GetBmpMenu()) menu->SetLeftString(text);
}

// The file of one recording as another: the same folder and the same name
// but for the extension and the letter case (a header and its sample file).
bool SameRecording(const std::string& a, const std::string& b) {
  if (a.empty() || b.empty()) return false;
  namespace fs = std::filesystem;
  std::error_code ec;
  const fs::path pa = fs::weakly_canonical(fs::path(a), ec), pb = fs::weakly_canonical(fs::path(b), ec);
  return pa.parent_path() == pb.parent_path() && strcasecmp(pa.stem().c_str(), pb.stem().c_str()) == 0;
}

// Closes and gives back the recording the workbench opened, if a viewer
// did not take it; its path stays.
void GiveBackOpenedRecording(GlobalWindow* gw, QWidget* owner) {
  FileInfo* object = std::exchange(gw->m_pOpenedRecording, nullptr);
  if (!object) return;
  object->FileClose();
  MSWindow window(owner);
  DeleteEEGFileInfo(&window, &object);
}

// Gives back a recording the workbench opened that no viewer took.
void DropOpenedRecording(GlobalWindow* gw, QWidget* owner) {
  GiveBackOpenedRecording(gw, owner);
  gw->m_OpenedPath.clear();
}

}  // namespace

void ScalplineMDIClient::SetOpenDialog(OpenDialog dialog) { DialogHook() = std::move(dialog); }

void ScalplineMDIClient::CmViewerOpen(int id) {
  const FileViewerDescr viewer = m_ViewerMenu[id];
  CmFileOpen(viewer.GetName());
}

bool ScalplineMDIClient::ShowOpenDialog(const QStringList& filters, const QString& folder,
                                        OpenChoice& choice) {
  if (DialogHook()) return DialogHook()(this, filters, folder, choice);
  if (platform::IsNonInteractive()) return false;
  syscore::RecordingOpenDialog dialog(this);
  dialog.setOption(QFileDialog::ReadOnly, false);
  dialog.setDefaultSuffix(QStringLiteral("qex"));
  dialog.setNameFilters(filters);
  // The entry the caller offers first (the one the user chose last time).
  const int offered =
      choice.filterIndex >= 1 && choice.filterIndex <= filters.size() ? choice.filterIndex : 1;
  if (!filters.isEmpty()) dialog.selectNameFilter(filters.at(offered - 1));
  if (!folder.isEmpty()) dialog.setDirectory(folder);
  if (dialog.exec() != QDialog::Accepted) return false;
  choice.path = dialog.ChosenPath();
  if (choice.path.empty()) return false;
  choice.filterIndex = static_cast<int>(filters.indexOf(dialog.selectedNameFilter())) + 1;
  return true;
}

namespace {

// The formats a driver can read, each with its filter entry (its description
// and masks).
std::vector<FileTypeDescr> ReadableFormats(std::vector<std::string>& entries) {
  std::list<FileTypeDescr> formats;
  GetSupportedFilesList(formats);
  std::vector<FileTypeDescr> readable;
  for (FileTypeDescr& format : formats) {
    if (!(format.m_nMode & FileTypeDescr::Read)) continue;
    std::string masks = format.GetFilter();
    for (char& c : masks)
      if (c == ';') c = ' ';
    entries.push_back(std::string(format.GetDescription()) + " (" + masks + ")");
    readable.push_back(format);
  }
  return readable;
}

// The recording an average file was made of, by the naming rule of average
// files. Of the files the average is an average of, the longest name wins, and
// of its files the recording header (a BrainVision ".vhdr" before its ".eeg",
// a native ".qex" before its ".bin"); empty when none lies there.
std::string RecordingOfAverage(const std::string& average) {
  namespace fs = std::filesystem;
  static const char* const kHeaders[] = {".qex", ".vhdr", ".edf",  ".bdf", ".gdf", ".dat", ".cnt",
                                         ".trc", ".raw",  ".meg4", ".asc", ".txt", ".wav", ".eeg"};
  const fs::path qav(average);
  const std::string name = qav.filename().string();
  std::string best;
  size_t bestStem = 0, bestRank = sizeof kHeaders / sizeof *kHeaders;
  std::error_code ec;
  for (fs::directory_iterator it(qav.parent_path(), ec), end; !ec && it != end; it.increment(ec)) {
    if (!it->is_regular_file(ec)) continue;
    const std::string stem = it->path().stem().string();
    const std::string ext = it->path().extension().string();
    if (stem.empty() || !tracecore::IsAverageFileOf(name, stem)) continue;
    size_t rank = 0;
    while (rank < sizeof kHeaders / sizeof *kHeaders && strcasecmp(ext.c_str(), kHeaders[rank]) != 0) ++rank;
    if (rank == sizeof kHeaders / sizeof *kHeaders) continue;
    if (stem.size() > bestStem || (stem.size() == bestStem && rank < bestRank)) {
      best = it->path().string();
      bestStem = stem.size();
      bestRank = rank;
    }
  }
  return best;
}

}  // namespace

void ScalplineMDIClient::CmFileOpen(const char* viewerName) {
  // Only formats a driver can read are offered; each gives one filter pair,
  // after an entry of every recording they read and before one of all files,
  // so that a folder of recordings never looks empty and any file may be
  // picked (its reader is then found by its name and content).
  std::vector<std::string> entries;
  const std::vector<FileTypeDescr> readable = ReadableFormats(entries);
  if (readable.empty()) {
    // Nothing could read the file the user would choose.
    MSWindow owner(this);
    NotifyError("", 2, 3, &owner, "%s", ModuleText("NoReadableFormat").c_str());
    return;
  }
  const std::vector<std::string> offered = driverhub::RecordingOpenFilters(entries);
  QStringList filters;
  for (std::string const& entry : offered) filters << QString::fromStdString(entry);

  char folder[259] = {};
  char lastFilter[259] = {};
  if (UserType* user = GW().GetUser()) {
    user->GetString("Viewer", "LastFolder", folder, sizeof folder, "");
    user->GetString("Viewer", "LastFilter", lastFilter, sizeof lastFilter, "");
  }
  // Before the first open (or when the last folder is gone) the dialog starts
  // in the user's home: the working folder is the program folder, where no
  // recording belongs.
  QString start = QString::fromUtf8(folder);
  if (start.isEmpty() || !QFileInfo(start).isDir()) start = QString::fromStdString(platform::HomeFolder());
  OpenChoice choice;
  // The entry chosen last, by its label (the formats may have changed since);
  // "All recordings" the first time.
  choice.filterIndex = driverhub::OpenFilterByLabel(offered, lastFilter);
  if (!ShowOpenDialog(filters, start, choice)) return;
  const int chosen = choice.filterIndex;
  if (chosen >= 1 && chosen <= filters.size())
    if (UserType* user = GW().GetUser())
      user->PutString("Viewer", "LastFilter", driverhub::FilterLabel(offered[chosen - 1]).c_str());
  // A format's own entry prefers its format; the first and the last entry
  // (and a choice without a selected entry) prefer none.
  OpenFileAs(viewerName, choice.path, driverhub::FormatOfOpenFilter(chosen, readable.size()));
}

int ScalplineMDIClient::OpenFileAs(const char* viewerName, const std::string& file, int preferred) {
  std::vector<std::string> entries;
  std::vector<FileTypeDescr> readable = ReadableFormats(entries);
  if (readable.empty()) {
    MSWindow owner(this);
    NotifyError("", 2, 3, &owner, "%s", ModuleText("NoReadableFormat").c_str());
    return -2;
  }
  // A file the chosen filter's driver does not claim (a name typed under
  // another entry) goes to a driver that claims its extension; where several
  // do, the file's content chooses.
  std::vector<FileTypeDescr const*> candidates;
  for (FileTypeDescr const& format : readable) candidates.push_back(&format);
  int index = driverhub::OwnerOfFile(candidates, preferred, file);
  // Several readers take the name and none the content, or the file is of a
  // format the suite does not read: refused in the words every program uses,
  // before any driver asks about the file.
  if (const std::string why = driverhub::NoOwnerOfFile(candidates, file); !why.empty()) {
    platform::BoxRequest box;
    box.caption = GW().GetErrorStr();
    box.text = file + "\n" + why;
    box.icon = platform::BoxIcon::Critical;
    MSWindow owner(this);
    syscore::ShowBox(box, &owner);
    return -1;
  }
  // A name no format claims goes to the first reader, the native one, which
  // tells what it finds in the file.
  if (index < 0) index = 0;

  m_bFirstPaint = false;
  RestoreMainToolbar();
  GW().SetDbPID(0);
  GW().SetDbTID(0);
  GW().SetDbParTID(0);
  m_DataRecord.SetViewerName(viewerName);
  const FilePath path(file.c_str());
  if (UserType* user = GW().GetUser()) user->PutString("Viewer", "LastFolder", path.GetFolder());
  widgetextras::SetDocumentFolder(path.GetFolder());
  m_DataRecord.SetDataType(viewerName);
  m_DataRecord.SetFilePath(path);
  GW().m_bNewTrace = false;
  GW().m_ArchiveValue = 0;
  GW().m_bArchiveFlag = false;
  const int result = OpenData(this, &GW(), &readable[static_cast<size_t>(index)], &m_DataRecord, &m_Patient);
  if (result >= 0) {
    std::error_code ec;
    const std::filesystem::path absolute = std::filesystem::absolute(file, ec);
    studio::RecentFiles::Add(viewerName, ec ? file : absolute.lexically_normal().string());
  }
  return result;
}

void ScalplineMDIClient::OpenRecentFile(std::size_t place) {
  const std::vector<studio::RecentFile> files = studio::RecentFiles::Load();
  if (place >= files.size()) return;
  const studio::RecentFile file = files[place];
  if (!platform::IsRegularFile(file.path)) {
    // A file moved or deleted since: the list forgets it, and says so.
    studio::RecentFiles::Remove(file.path);
    platform::BoxRequest box;
    box.caption = GW().GetWarningStr();
    box.text = file.path + "\nis no longer there (" + platform::UnreadableReason(file.path) +
               "): it was removed from the list of recent files.";
    box.icon = platform::BoxIcon::Warning;
    MSWindow owner(this);
    syscore::ShowBox(box, &owner);
    return;
  }
  OpenFileAs(file.viewer.c_str(), file.path);
}

void ScalplineMDIClient::OpenCommandLineFiles(const std::vector<std::string>& files) {
  for (const std::string& file : files) {
    auto refuse = [this](const std::string& text) {
      platform::BoxRequest box;
      box.caption = GW().GetErrorStr();
      box.text = text;
      box.icon = platform::BoxIcon::Critical;
      MSWindow owner(this);
      syscore::ShowBox(box, &owner);
    };
    if (!platform::IsRegularFile(file)) {
      refuse("The recording could not be opened.\n" + file + "\n" + platform::UnreadableReason(file));
      continue;
    }
    // An average file opens as the averages of the recording it was made of,
    // which "ERP Mode Open" shows with every average saved beside it; every
    // other file goes to the recording viewer.
    const std::string ext = std::filesystem::path(file).extension().string();
    if (strcasecmp(ext.c_str(), ".qav") == 0) {
      const std::string recording = RecordingOfAverage(file);
      if (recording.empty()) {
        refuse(file +
               "\nIt is an average file, and the recording it was made of is not beside it (its name is "
               "the average's up to the last \"-\"): open that recording with File > \"ERP Mode Open\".");
        continue;
      }
      OpenFileAs("ERP", recording);
      continue;
    }
    OpenFileAs("EEG", file);
  }
}

std::string ScalplineMDIClient::FindViewerFile(const char* pattern, const char* folder, const char* viewer) {
  char name[260];
  std::snprintf(name, sizeof name, pattern, "", viewer);
  for (const std::string& file : platform::ListFiles(folder, "*"))
    if (strcasecmp(file.c_str(), name) == 0) return std::string(folder) + file;
  return std::string(folder) + name;
}

int ScalplineMDIClient::OpenData(QWidget* owner, GlobalWindow* gw, FileTypeDescr* type, DataRecord* data,
                                 PatientRecord* patient) {
  Trace("OpenData");
  if (!gw || !data || !data->GetViewerName()[0]) {
    RestoreMainToolbar();
    return -1;
  }
  const ModuleFilePath program;
  const std::string viewer = data->GetViewerName();
  std::string path = FindViewerFile(driverhub::kViewerFileFormat, program.GetFolder(), viewer.c_str());
  WinPlatform* platform = gw->GetPlatform();
  if (platform) platform->WriteCfgString("Environment", "Viewer", viewer.c_str());
  if (!platform::IsReadable(path)) {
    path = FindViewerFile(driverhub::kViewerFileFormatR, program.GetFolder(), viewer.c_str());
    if (!platform::IsReadable(path)) {
      MSWindow window(owner);
      NotifyError("", 3, 3, &window, "%s: %s (%s)", ModuleText("UnsupportedDataType").c_str(),
                  data->GetDataType(), path.c_str());
      RestoreMainToolbar();
      return -2;
    }
  }
  if (platform) platform->WriteCfgString("Environment", "Module", path.c_str());
  // The file is opened first: a file its reader refuses (or whose input form
  // is cancelled, which is the user's choice and needs no word) leaves the
  // recording shown, and the work done on it, where they are, and no viewer
  // is loaded for nothing.
  if (type && !OpenBeforeClosing(owner, gw, type, data, patient)) {
    if (data == &m_DataRecord) m_DataRecord = m_shownData;
    RestoreMainToolbar();
    return -1;
  }
  struct Drop {
    GlobalWindow* gw;
    QWidget* owner;
    ~Drop() { DropOpenedRecording(gw, owner); }
  } drop{gw, owner};
  const bool shown = CurrDataMod != nullptr;
  auto keepShown = [&](int result) {
    if (shown && data == &m_DataRecord) m_DataRecord = m_shownData;
    RestoreMainToolbar();
    if (auto* frame = dynamic_cast<TheFrame*>(gw->m_pFrame.data())) frame->UpdateCommands();
    return result;
  };

  // The library is loaded and its entry points found while the module shown
  // is still there: a viewer that cannot open leaves it on screen.
  MSWindow window(owner);
  Entries next;
  if (!LoadViewer(path, viewer, window, next)) return keepShown(-1);
  // What the viewer's open asks of the user (the averages to make) is asked
  // now, the file already open: a user who gives up keeps what is shown.
  if (shown && next.prepare) {
    int ready = 0;
    try {
      ready = next.prepare(owner, gw, type, data, patient);
    } catch (...) {
    }
    if (ready < 0) {
      platform::FreeModule(next.module);
      return keepShown(ready);
    }
  }
  // The recording shown again: its viewer saves what the user changed in it
  // when it closes, after the copy was read, so the viewer reads it anew.
  // The copy is closed first, so that what it writes at its close comes
  // before the viewer's save; the path stays, with no recording, for the
  // viewer to know that what it asked above was asked of this file.
  if (shown && SameRecording(gw->m_OpenedPath, m_shownData.GetFileName())) GiveBackOpenedRecording(gw, owner);
  // The module shown asks what is unsaved in it while it is all there; the
  // user's Cancel keeps it as it is.
  if (shown && !ShownMayClose()) {
    platform::FreeModule(next.module);
    return keepShown(-1);
  }
  try {
    CloseDataModule();
  } catch (...) {
  }
  CurrDataMod = next.module;
  m_pfnGetProductName = next.productName;
  m_pfnGetModuleName = next.moduleName;
  m_pfnOpen = next.open;
  m_pfnClose = next.close;
  m_pfnMayClose = next.mayClose;
  m_modulePath = path;

  int result = 0;
  const unsigned long long boxes = syscore::BoxesShown();
  try {
    result = m_pfnOpen(owner, gw, type, data, patient);
  } catch (const std::exception& e) {
    NotifyException("_debug.txt", 3, 3, &window, "%s", e.what());
    result = -3;
  } catch (...) {
    result = -3;
  }
  if (result < 0) {
    // One box a failure: the viewer's, when it told the user why already;
    // none for the user's own Cancel.
    if (syscore::BoxesShown() == boxes && result != driverhub::kOpenCancelled)
      MyMessage(nullptr, "After CurrDataModType.Open", "Error Code: %d", result);
    try {
      m_pfnClose(owner, gw);
    } catch (...) {
    }
    FreeModule();
    if (auto* frame = dynamic_cast<TheFrame*>(gw->m_pFrame.data())) frame->UpdateCommands();
    // The logo was drawn with the viewer's version line while it opened.
    viewport()->update();
    return result;
  }
  const char* product = nullptr;
  try {
    product = m_pfnGetProductName();
  } catch (...) {
  }
  SetStripText(gw, product ? product : "");
  m_shownData = *data;
  RestoreMainToolbar();
  if (auto* frame = dynamic_cast<TheFrame*>(gw->m_pFrame.data())) frame->UpdateCommands();
  viewport()->update();
  return result;
}

bool ScalplineMDIClient::LoadViewer(const std::string& path, const std::string& viewer, MSWindow& window,
                                    Entries& entries) {
  std::string reason;
  errno = 0;
  entries.module = platform::LoadModule(path, &reason);
  if (!entries.module) {
    const int error = errno;
    NotifyError("_debug.txt", 3, 3, &window, "Error %d: Unable to load CurrDataModType: %s", error,
                path.c_str());
    NotifyError("_debug.txt", 3, 3, &window, "Unable to load: %s\n%s", path.c_str(), reason.c_str());
    return false;
  }
  auto name = [&](const char* format) {
    char text[128];
    std::snprintf(text, sizeof text, format, viewer.c_str());
    return std::string(text);
  };
  auto entry = [&](const char* format) {
    return platform::ModuleSymbol(entries.module, name(format).c_str());
  };
  entries.productName = reinterpret_cast<driverhub::GetProductNameProc>(
      platform::ModuleSymbol(entries.module, driverhub::kGetProductName));
  entries.moduleName = reinterpret_cast<driverhub::GetModuleNameProc>(
      platform::ModuleSymbol(entries.module, driverhub::kGetModuleName));
  entries.open = reinterpret_cast<driverhub::OpenModuleProc>(entry(driverhub::kOpenModuleFormat));
  entries.close = reinterpret_cast<driverhub::CloseModuleProc>(entry(driverhub::kCloseModuleFormat));
  entries.mayClose = reinterpret_cast<driverhub::MayCloseModuleProc>(entry(driverhub::kMayCloseModuleFormat));
  entries.prepare = reinterpret_cast<driverhub::PrepareModuleProc>(entry(driverhub::kPrepareModuleFormat));
  // A library without every entry point of a viewer is refused: none of
  // them is called.
  const std::string missing = !entries.productName  ? driverhub::kGetProductName
                              : !entries.moduleName ? driverhub::kGetModuleName
                              : !entries.open       ? name(driverhub::kOpenModuleFormat)
                              : !entries.close      ? name(driverhub::kCloseModuleFormat)
                                                    : std::string();
  if (missing.empty()) return true;
  NotifyError("_debug.txt", 3, 3, &window, "Unable to load CurrDataModType: %s lacks the entry point %s",
              path.c_str(), missing.c_str());
  platform::FreeModule(entries.module);
  entries = Entries{};
  return false;
}

bool ScalplineMDIClient::OpenBeforeClosing(QWidget* owner, GlobalWindow* gw, FileTypeDescr* type,
                                           DataRecord* data, PatientRecord* patient) {
  MSWindow window(owner);
  const std::string path = data->GetFileName();
  auto refuse = [&](const std::string& text) {
    platform::BoxRequest box;
    box.caption = gw->GetErrorStr();
    box.text = text;
    box.icon = platform::BoxIcon::Critical;
    syscore::ShowBox(box, &window);
    return false;
  };
  // No object: the user cancelled the reader's input form, or the driver
  // said itself why it made none. The recording shown stays, without a word.
  FileInfo* object = CreateEEGFileInfo3(&window, gw->GetUser(), type, 1, patient, data);
  if (!object) return false;
  auto giveBack = [&] { DeleteEEGFileInfo(&window, &object); };
  if (path.empty() || access(path.c_str(), R_OK) != 0) {
    giveBack();
    return refuse("The recording could not be opened.\n" + path + "\n" + platform::UnreadableReason(path));
  }
  const int openMode = type->m_nMode & FileTypeDescr::Write ? 1 : 0;
  if (const int code = object->FileOpen(path.c_str(), openMode); code != 0) {
    const std::string text = tracecore::OpenFailureText(path, code, object);
    giveBack();
    return refuse(text);
  }
  // The recording shown again waits here too, for what the viewer asks
  // before the close (OpenData gives it back before the module shown closes).
  gw->m_pOpenedRecording = object;
  gw->m_OpenedPath = path;
  return true;
}

void ScalplineMDIClient::FreeModule() {
  platform::FreeModule(CurrDataMod);
  CurrDataMod = nullptr;
  m_pfnOpen = nullptr;
  m_pfnClose = nullptr;
  m_pfnMayClose = nullptr;
  m_pfnGetProductName = nullptr;
  m_pfnGetModuleName = nullptr;
  m_modulePath.clear();
}

int ScalplineMDIClient::CloseDataModule() {
  Trace("CloseDataModule");
  if (CurrDataMod) {
    bool closed = true;
    if (m_pfnClose) {
      try {
        m_pfnClose(this, &GW());
      } catch (...) {
        // The module's windows may still use its code: it stays loaded.
        closed = false;
      }
    }
    if (closed) FreeModule();
  }
  m_shownData.Clear();
  if (GW().m_pFrame) GW().m_pFrame->setWindowTitle(QString::fromUtf8(studio::kProductTitle));
  RestoreMainToolbar();
  SetStripText(&GW(), studio::kProductTitle);
  if (WinPlatform* platform = GW().GetPlatform())
    if (ConfigParams* settings = platform->GetCfgParams()) settings->Save();
  if (auto* frame = dynamic_cast<TheFrame*>(GW().m_pFrame.data())) frame->UpdateCommands();
  if (!m_destroyed) viewport()->update();
  return -1;
}

bool ScalplineMDIClient::ShownMayClose() {
  if (!CurrDataMod || !m_pfnMayClose) return true;
  int may = 1;
  try {
    may = m_pfnMayClose(this, &GW());
  } catch (...) {
  }
  return may != 0;
}

void ScalplineMDIClient::CmFileClose() {
  Trace("CmFileClose");
  // The user's Cancel to what the module asks keeps the recording shown.
  if (!ShownMayClose()) return;
  CloseDataModule();
}

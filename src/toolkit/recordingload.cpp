#include "toolkit/recordingload.h"

#include <unistd.h>

#include <QFileInfo>
#include <QRegularExpression>
#include <QWidget>
#include <algorithm>
#include <utility>

#include "driverhub/contentclaim.h"
#include "driverhub/driverhub.h"
#include "driverhub/openfilters.h"
#include "formkit/filters/filtereditor.h"
#include "formkit/filters/spatialfiltereditor.h"
#include "formkit/sensors/sensordialogs.h"
#include "platform/os/folders.h"
#include "syscore/filepath.h"
#include "syscore/msgbox.h"
#include "syscore/platformobject.h"
#include "syscore/recordingdialog.h"
#include "syscore/user.h"
#include "syscore/window.h"
#include "toolkit/messages.h"
#include "toolkit/openfiles.h"
#include "tracecore/filters/filterprocessor.h"
#include "tracecore/processing/sensorprocessors.h"
#include "tracecore/processors.h"
#include "tracecore/recording/eegfileinfo.h"
#include "tracecore/recording/openfailure.h"
#include "tracecore/recording/recording.h"
#include "tracecore/recording/traceinfo.h"

namespace toolkit {

namespace {

// Where a tool keeps the entry of its open dialog chosen last.
constexpr char kOpenSection[] = "Open";
constexpr char kLastFilterKey[] = "LastFilter";

}  // namespace

std::string BuildOpenFilter(std::list<FileTypeDescr>& formats,
                            std::map<int, FileTypeDescr const*>& numbered) {
  std::string filter;
  int number = 0;
  for (FileTypeDescr& f : formats) {
    if (!(f.m_nMode & FileTypeDescr::Read)) continue;
    const std::string pattern = f.GetFilter();
    filter += std::string(f.GetDescription()) + " (" + pattern + ")|" + pattern + "|";
    numbered[number++] = &f;
  }
  return filter;
}

std::vector<std::string> DialogFilters(std::string const& filter) {
  std::vector<std::string> parts;
  std::string::size_type start = 0;
  while (start < filter.size()) {
    auto bar = filter.find('|', start);
    if (bar == std::string::npos) bar = filter.size();
    parts.push_back(filter.substr(start, bar - start));
    start = bar + 1;
  }
  std::vector<std::string> entries;
  for (size_t i = 0; i + 1 < parts.size(); i += 2) {
    std::string label = parts[i];
    // The label already shows the patterns; the dialog wants them blank-separated.
    std::string patterns = parts[i + 1];
    for (char& c : patterns)
      if (c == ';') c = ' ';
    const auto open = label.rfind(" (");
    if (open != std::string::npos) label = label.substr(0, open);
    entries.push_back(label + " (" + patterns + ")");
  }
  return entries;
}

bool FilterTakes(std::string const& entry, std::string const& fileName) {
  const QString name = QFileInfo(QString::fromStdString(fileName)).fileName();
  const auto open = entry.rfind('('), close = entry.rfind(')');
  if (open == std::string::npos || close == std::string::npos || close < open) return false;
  const QString patterns = QString::fromStdString(entry.substr(open + 1, close - open - 1));
  for (QString const& pattern : patterns.split(QRegularExpression("[ ;]"), Qt::SkipEmptyParts))
    if (QRegularExpression::fromWildcard(pattern, Qt::CaseInsensitive).match(name).hasMatch()) return true;
  return false;
}

int MatchingFilter(std::vector<std::string> const& filters, int chosen, std::string const& fileName) {
  auto takes = [&fileName](std::string const& entry) { return FilterTakes(entry, fileName); };
  const int count = static_cast<int>(filters.size());
  if (chosen >= 1 && chosen <= count && takes(filters[chosen - 1])) return chosen;
  for (int i = 0; i < count; ++i)
    if (takes(filters[i])) return i + 1;
  return chosen;
}

FileTypeDescr const* FormatForFile(std::map<int, FileTypeDescr const*> const& numbered, int chosen,
                                   std::string const& path) {
  std::vector<FileTypeDescr const*> formats;
  for (auto const& [number, format] : numbered) {
    if (number < 0) continue;
    if (formats.size() <= static_cast<size_t>(number))
      formats.resize(static_cast<size_t>(number) + 1, nullptr);
    formats[static_cast<size_t>(number)] = format;
  }
  const int owner = driverhub::OwnerOfFile(formats, chosen - 1, path);
  auto it = numbered.find(owner);
  return it == numbered.end() ? nullptr : it->second;
}

std::string NoReaderOfFile(std::map<int, FileTypeDescr const*> const& numbered, std::string const& path) {
  std::vector<FileTypeDescr const*> formats;
  for (auto const& [number, format] : numbered)
    if (number >= 0) formats.push_back(format);
  return driverhub::NoOwnerOfFile(formats, path);
}

bool ChooseRecordings(QWidget* owner, UserType* user, std::vector<std::string> const& formatEntries,
                      std::string const& folder, bool several, std::vector<std::string>& paths, int& formatEntry) {
  const std::vector<std::string> offered = driverhub::RecordingOpenFilters(formatEntries);
  QStringList list;
  for (auto const& f : offered) list << QString::fromStdString(f);
  char last[259] = {};
  if (user) user->GetString(kOpenSection, kLastFilterKey, last, sizeof last, "");
  int selected = driverhub::OpenFilterByLabel(offered, last);
  const QString start = QString::fromStdString(folder.empty() ? LastOpenFolder() : folder);
  std::vector<std::string> chosen;
  if (several ? !syscore::RecordingOpenDialog::ChooseFiles(owner, QString(), start, list, chosen, &selected)
              : !syscore::RecordingOpenDialog::ChooseFile(owner, QString(), start, list, chosen.emplace_back(),
                                                           &selected))
    return false;
  if (chosen.empty()) return false;
  if (user && selected >= 1 && selected <= static_cast<int>(offered.size()))
    user->PutString(kOpenSection, kLastFilterKey, driverhub::FilterLabel(offered[selected - 1]).c_str());
  RememberOpenFolder(chosen.front(), user);
  paths = std::move(chosen);
  // The entry of all recordings or of all files prefers no format: the name finds its reader.
  const int own = driverhub::FormatOfOpenFilter(selected, formatEntries.size());
  formatEntry = MatchingFilter(formatEntries, own + 1, paths.front());
  if (formatEntry < 1) formatEntry = 1;
  return true;
}

RecordingLoader::RecordingLoader(QWidget* owner, WinPlatform* platform, UserType* user)
    : m_owner(owner), m_platform(platform), m_user(user), m_formats(&GetSupportedFilesList) {
  m_chooser = [this](std::vector<std::string> const& filters, std::string const& folder, std::string& path,
                     int& index) {
    std::vector<std::string> paths;
    if (!ChooseRecordings(m_owner, m_user, filters, folder, false, paths, index)) return false;
    path = paths.front();
    return true;
  };
}

// The owner is going too: its caption is left alone.
RecordingLoader::~RecordingLoader() { CloseRecording(false); }

void RecordingLoader::Close() { CloseRecording(true); }

void RecordingLoader::CloseRecording(bool retitle) {
  // Without a recording the caption is the program's own again.
  if (retitle && m_recording && m_owner && !m_bareTitle.isNull()) m_owner->setWindowTitle(m_bareTitle);
  if (m_recording) {
    m_recording->FileClose();
    MSWindow window(m_owner);
    DeleteEEGFileInfo(&window, &m_recording);
    m_recording = nullptr;
  }
  // The processors that used the editors went with the recording.
  m_editors.clear();
  m_format = nullptr;
}

FileInfo* OpenPickedRecording(QWidget* owner, UserType* user, FileTypeDescr const* format,
                              std::string const& path, PatientRecord& patient, DataRecord& data,
                              bool* driverRefused) {
  if (driverRefused) *driverRefused = false;
  if (!format) return nullptr;
  MSWindow window(owner);
  FileInfo* rec = CreateEEGFileInfo3(&window, user, format, 1, &patient, &data);
  if (!rec) {
    // The driver's own form (the sensors of a BCI file) was cancelled, or the
    // driver could not be loaded.
    if (driverRefused) *driverRefused = true;
    return nullptr;
  }
  const unsigned long long boxes = syscore::BoxesShown();
  if (const int code = rec->FileOpen(path.c_str(), 0); code != 0 || !rec->GetTIT()) {
    // One box a file: the driver's, when it told the user why already.
    if (syscore::BoxesShown() == boxes)
      ShowMessage(owner, "The following file was not opened", tracecore::OpenFailureText(path, code, rec),
                  platform::BoxIcon::Warning);
    if (code == 0) rec->FileClose();
    DeleteEEGFileInfo(&window, &rec);
    return nullptr;
  }
  rec->SetSR(rec->GetTIT()->GetMemDataSR(), false);
  return rec;
}

RecordingLoader::Outcome RecordingLoader::Load() {
  const std::string answer = std::exchange(m_answer, std::string());
  std::list<FileTypeDescr> formats;
  if (!m_formats || m_formats(formats) == 0 || formats.empty()) return Outcome::NoFormats;
  // The caption the program shows while no recording is loaded.
  if (!m_recording && m_owner) m_bareTitle = m_owner->windowTitle();
  // The recording loaded, its formats and the settings made on it stay until
  // the new file has opened: whatever refuses the pick leaves them as they were.
  std::list<FileTypeDescr> offered = std::move(formats);
  std::map<int, FileTypeDescr const*> numbered;
  const std::string filter = BuildOpenFilter(offered, numbered);

  std::string path;
  int index = 0;
  const std::vector<std::string> filters = DialogFilters(filter);
  if (!answer.empty()) {
    path = answer;
    index = std::max(1, MatchingFilter(filters, 0, path));
  } else if (!m_chooser || !m_chooser(filters, m_folder, path, index)) {
    return Outcome::Cancelled;
  }
  // The reader is the one the file's name asks for, whatever entry the dialog showed.
  index = MatchingFilter(filters, index, path);
  if (access(path.c_str(), R_OK) != 0) {
    ShowMessage(m_owner, "Unable to access the file:", path + "\n" + platform::UnreadableReason(path),
                platform::BoxIcon::Warning);
    return Outcome::Unreadable;
  }
  FilePath fp(path.c_str());
  // A file no listed format reads (one of a format the suite does not read,
  // or a content none of the formats its name may stand for takes) is
  // refused in the words every program uses.
  if (const std::string why = NoReaderOfFile(numbered, path); !why.empty()) {
    m_folder = fp.GetFolder();
    ShowMessage(m_owner, "The following file was not opened", path + "\n" + why, platform::BoxIcon::Warning);
    return Outcome::NotOpened;
  }
  // Formats that share the name's extension: the file's content decides
  // between them, the chosen entry first.
  std::list<FileTypeDescr const*> sharing, listed;
  for (int i = 0; i < static_cast<int>(filters.size()); ++i) {
    if (!FilterTakes(filters[i], path) || !numbered.count(i)) continue;
    if (i == index - 1)
      sharing.push_front(numbered[i]);
    else
      sharing.push_back(numbered[i]);
    listed.push_back(numbered[i]);
  }
  FileTypeDescr const* reader = nullptr;
  if (sharing.size() > 1) {
    reader = driverhub::FormatByContent(sharing, path);
    if (!reader) {
      m_folder = fp.GetFolder();
      // The words every program uses, the formats in the order of their list.
      ShowMessage(m_owner, "The following file was not opened",
                  path + "\n" + driverhub::NoFormatReadsIt(listed, path), platform::BoxIcon::Warning);
      return Outcome::NotOpened;
    }
    for (auto const& [i, f] : numbered)
      if (f == reader) index = i + 1;
  }
  // The content has chosen among the formats sharing the name already.
  FileTypeDescr const* format = reader ? reader : FormatForFile(numbered, index, path);
  m_folder = fp.GetFolder();
  if (!format) {
    ShowMessage(m_owner, "The following file was not opened", path);
    return Outcome::NotMade;
  }
  DataRecord data;
  data.SetFilePath(fp);
  data.SetDriverName(format->GetName());
  PatientRecord patient;
  bool driverRefused = false;
  FileInfo* opened = OpenPickedRecording(m_owner, m_user, format, path, patient, data, &driverRefused);
  if (!opened) return driverRefused && m_recording ? Outcome::Cancelled : Outcome::NotOpened;
  CloseRecording(false);
  m_formatList = std::move(offered);
  m_path = path;
  m_data = data;
  m_patient = patient;
  m_format = format;
  m_recording = opened;
  // The caption names the recording loaded, never a file that was refused.
  if (m_owner) m_owner->setWindowTitle(QString::fromStdString(path));
  Prepare();
  return Outcome::Loaded;
}

FileInfo* RecordingLoader::OpenRecording(FileTypeDescr const* format, std::string const& path) {
  return OpenPickedRecording(m_owner, m_user, format, path, m_patient, m_data);
}

void RecordingLoader::Prepare() {
  if (auto* eeg = dynamic_cast<EEGFileInfoType*>(m_recording)) {
    CreateSpatialFilterEditors(m_platform);
    eeg->LoadSpatialFiltersAndUpdateMtg(GetSpatialFilterEditors(), m_platform);
  }
  TraceInfoType* trace = m_recording->GetTIT();
  if (!trace) return;
  m_editors.push_back(std::make_unique<FilterEditor>(m_owner, m_platform));
  FillTimeDomainFilters(trace, m_editors.back().get(), nullptr, false);

  m_editors.push_back(std::make_unique<AdjustSensorsEditor>(m_platform));
  auto* gain = new ProcAdjustSensorsList("Adjust Gain and Offset", true);
  gain->SetEditor(m_editors.back().get());
  gain->SetEnable(nullptr, false);
  trace->GetProcessors().AppendProcessor(gain);
  trace->ProcessingInit(m_platform);
}

}  // namespace toolkit

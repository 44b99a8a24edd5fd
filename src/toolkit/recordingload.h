#pragma once
// Loading one recording through the format drivers for the tool programs:
// the open dialog lists every format that reads files, the chosen file is
// checked for read access, made by its driver and opened, and gets its
// spatial filters, time filters and a gain-and-offset processor (switched
// off). The loader owns the recording and the editors its processors use.
#include <QString>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "tracecore/averaging/trialinfo.h"
#include "tracecore/recording/descriptors.h"
#include "tracecore/recording/patient.h"

class FileInfo;
class ProcEditorBase;
class QWidget;
class UserType;
class WinPlatform;

namespace toolkit {

// The open-dialog filter: for each format that reads files, in list order,
// "<description> (<filter>)|<filter>|". The formats so listed are numbered
// 0, 1, 2 ... into `numbered`.
std::string BuildOpenFilter(std::list<FileTypeDescr>& formats, std::map<int, FileTypeDescr const*>& numbered);
// The filter as the toolkit's file dialog takes it: one entry per pair,
// "<description> (<patterns separated by blanks>)".
std::vector<std::string> DialogFilters(std::string const& filter);
// The 1-based entry of `filters` whose reader opens `fileName`: `chosen` when its
// patterns take the name (or none does), otherwise the first entry that takes
// it, so that a name typed under another format's entry still finds its reader.
int MatchingFilter(std::vector<std::string> const& filters, int chosen, std::string const& fileName);
// The numbered format that reads the file, the 1-based entry `chosen`
// preferred: where several formats claim its extension, its content chooses
// (driverhub::OwnerOfFile). Null when none is numbered so.
FileTypeDescr const* FormatForFile(std::map<int, FileTypeDescr const*> const& numbered, int chosen,
                                   std::string const& path);
// Why none of the numbered formats reads the file when several claim its
// extension and every one refuses its content (driverhub::NoOwnerOfFile):
// the file is then refused in these words before any driver is asked. Empty
// otherwise.
std::string NoReaderOfFile(std::map<int, FileTypeDescr const*> const& numbered, std::string const& path);
// Whether the patterns of a filter entry ("<label> (<patterns>)") take the name.
bool FilterTakes(std::string const& entry, std::string const& fileName);

// The open dialog of recordings for the formats' own entries (DialogFilters),
// with the entries every open dialog of recordings shows
// (driverhub::RecordingOpenFilters), on the one the user chose last (kept in
// `user`; "All recordings" the first time). Fills the chosen paths (one
// unless `several`) and the 1-based format entry that reads the first: the
// format's own entry chosen, otherwise the first whose patterns take the
// name, otherwise the first (the native reader, which tells what it finds in
// the file). False on Cancel. Without a `folder` the dialog starts in the
// folder of the file the program opened last (LastOpenFolder), which the
// choice then becomes.
bool ChooseRecordings(QWidget* owner, UserType* user, std::vector<std::string> const& formatEntries,
                      std::string const& folder, bool several, std::vector<std::string>& paths, int& formatEntry);

// The recording of a file a user picked, made by the format's driver and
// opened; null when the driver's form was cancelled (`driverRefused` then set)
// or the file did not open, which has been shown to the user. A tool opens the
// pick through this before it lets go of the recording it holds, so that a
// refused pick leaves that recording, and the settings made on it, loaded.
FileInfo* OpenPickedRecording(QWidget* owner, UserType* user, FileTypeDescr const* format,
                              std::string const& path, PatientRecord& patient, DataRecord& data,
                              bool* driverRefused = nullptr);

class RecordingLoader {
 public:
  enum class Outcome { NoFormats, Cancelled, Unreadable, NotMade, NotOpened, Loaded };
  // Asks for a file: the filter entries, the folder to start in; fills the path
  // and the 1-based index of the chosen entry. False on cancel.
  using Chooser = std::function<bool(std::vector<std::string> const& filters, std::string const& folder,
                                     std::string& path, int& filterIndex)>;
  // Gives the list of formats (the plug-in manager's by default).
  using FormatSource = std::function<int(std::list<FileTypeDescr>&)>;

  RecordingLoader(QWidget* owner, WinPlatform* platform, UserType* user);
  ~RecordingLoader();
  RecordingLoader(const RecordingLoader&) = delete;
  RecordingLoader& operator=(const RecordingLoader&) = delete;

  void SetChooser(Chooser chooser) { m_chooser = std::move(chooser); }
  // The next Load takes `path` as its dialog's answer (a file named on the
  // command line): no dialog shows, and the file's name finds its reader as
  // under the dialog's entry of all recordings.
  void AnswerNextChoice(std::string path) { m_answer = std::move(path); }
  void SetFormatSource(FormatSource source) { m_formats = std::move(source); }

  // The "Load File..." command. The outcome tells what became of the new
  // file; only Loaded replaces the recording loaded before, which otherwise
  // stays as it was (a cancelled dialog, an unreadable, empty or damaged file,
  // a driver form cancelled). Every failure has been shown to the user. Where
  // formats share the file's extension, the chosen entry reads it unless its
  // content is another format's; a content no such format reads is refused
  // before any driver asks the user anything.
  Outcome Load();
  // Opens the file with the format into a new recording (shown failures give null).
  FileInfo* OpenRecording(FileTypeDescr const* format, std::string const& path);
  // Closes and deletes the recording, if any.
  void Close();

  FileInfo* Recording() const { return m_recording; }
  std::string const& Path() const { return m_path; }
  DataRecord& Data() { return m_data; }
  // The format the last Load used (null when none).
  FileTypeDescr const* Format() const { return m_format; }

 private:
  void Prepare();
  // Closes the recording; with `retitle` the owner's caption becomes the one it had without.
  void CloseRecording(bool retitle);

  QWidget* m_owner;
  WinPlatform* m_platform;
  UserType* m_user;
  Chooser m_chooser;
  std::string m_answer;  // the next Load's answer, when one was given
  FormatSource m_formats;
  FileInfo* m_recording = nullptr;
  DataRecord m_data;
  PatientRecord m_patient;
  std::string m_path;
  std::string m_folder;
  std::list<FileTypeDescr> m_formatList;
  FileTypeDescr const* m_format = nullptr;
  std::vector<std::unique_ptr<ProcEditorBase>> m_editors;
  QString m_bareTitle;  // the owner's caption without a recording
};

}  // namespace toolkit

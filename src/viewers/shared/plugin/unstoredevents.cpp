#include "viewers/shared/plugin/unstoredevents.h"

#include <QFileDialog>
#include <QStringList>
#include <algorithm>
#include <cctype>
#include <list>
#include <string>

#include "formkit/events/eventlistfiles.h"
#include "platform/os/msgsink.h"
#include "syscore/msgbox.h"
#include "syscore/window.h"
#include "tracecore/events/eventsmanager.h"
#include "tracecore/recording/eegfileinfo.h"
#include "tracecore/recording/filecaps.h"
#include "tracecore/recording/traceinfo.h"
#include "widgets/widgetextras/exportfolder.h"

namespace viewercore {

namespace {

bool FormatStoresEvents(EEGFileInfoType const& recording) {
  return recording.IsFileCapableOf(Vx::File::SaveEventsTable) ||
         recording.IsFileCapableOf(Vx::File::SaveEventsList);
}

// The close writes events back only for a file opened for writing whose
// format stores them.
bool KeepsEvents(EEGFileInfoType const& recording) {
  return recording.GetFileMode() == FileInfo::kModeWrite && FormatStoresEvents(recording);
}

bool IsBrainVisionHeader(std::string const& path) {
  const size_t dot = path.find_last_of('.');
  if (dot == std::string::npos) return false;
  std::string ext = path.substr(dot + 1);
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return ext == "vhdr";
}

}  // namespace

unsigned long long UnstoredEventCount(EEGFileInfoType const& recording) {
  EventsManager const* events = recording.GetEvMgr();
  if (!events || KeepsEvents(recording)) return 0;
  return events->GetNumAddedEvents();
}

bool OfferUnstoredEvents(QWidget* owner, EEGFileInfoType& recording) {
  const unsigned long long count = UnstoredEventCount(recording);
  EventsManager* events = recording.GetEvMgr();
  TraceInfoType* trace = recording.GetTIT();
  if (count == 0 || !events || !trace) return true;

  platform::BoxRequest box;
  box.caption = "Qex Studio";
  const bool one = count == 1;
  // What keeps the events out of the file: a BrainVision recording's
  // markers are read from its marker file, which is never written; other
  // formats' files are not written with events either.
  std::string why = "and events are not written into files of its format";
  if (FormatStoresEvents(recording))
    why = "which is open for reading only";
  else if (IsBrainVisionHeader(recording.GetMainFileName()))
    why = "whose marker file (.vmrk) is read but never written";
  box.text = (one ? std::string("1 event was") : std::to_string(count) + " events were") +
             " added to this recording, " + why + ": closing it loses " + (one ? "it" : "them") +
             ".\nThe event export (\"Export List...\" of the Events Manager) keeps " + (one ? "it" : "them") +
             " in an event list, which \"Import List...\" of the Events Manager adds to the recording "
             "when it is open again.\n\nDo you want to export " +
             (one ? "it" : "them") + " now?";
  box.buttons = platform::BoxButtons::YesNoCancel;
  box.icon = platform::BoxIcon::Warning;
  box.defaultAnswer = platform::BoxAnswer::Yes;
  MSWindow window(owner);
  const platform::BoxAnswer answer = syscore::ShowBox(box, &window);
  if (answer == platform::BoxAnswer::Cancel) return false;
  if (answer != platform::BoxAnswer::Yes || platform::IsNonInteractive()) return true;

  // The formats of the Events Manager's export but the chosen columns, which
  // need their own dialog; the internal list keeps types and classes.
  struct Format {
    char const* filter;
    int code;
  };
  static constexpr Format kFormats[] = {{"Internal Qex Events Format (*.qev)", formkit::kExportInternal},
                                        {"Text File (*.txt)", formkit::kExportPlain},
                                        {"Cartool File (*.mrk)", formkit::kExportCartool},
                                        {"EEG Lab File (*.txt)", formkit::kExportEeglab},
                                        {"Brain Vision Analyzer (*.vmrk)", formkit::kExportBrainVision}};
  QStringList filters;
  for (Format const& f : kFormats) filters << QString::fromUtf8(f.filter);
  QString chosen = filters.front();
  const QString path = QFileDialog::getSaveFileName(
      owner, "Export List", widgetextras::ExportPath("added_events.qev"), filters.join(";;"), &chosen);
  // A user who gives up the export keeps the recording and its events.
  if (path.isEmpty()) return false;
  widgetextras::RememberExportFolder(path);
  const int format = kFormats[std::max<qsizetype>(0, filters.indexOf(chosen))].code;

  std::list<XSingleEvent*> added;
  events->GetAddedEvents(added);
  events->SortEvents(added);
  const formkit::EventRows rows = formkit::MakeEventRows(added, trace->GetStartRecTime(), false);
  if (formkit::WriteEventList(format, path.toStdString(), rows, *events, *trace) != 0) {
    platform::BoxRequest failed;
    failed.caption = "Error";
    failed.text = "The event list could not be written to " +
                  formkit::EventListFileName(format, path.toStdString()) +
                  ": the recording stays open with the added events.";
    failed.icon = platform::BoxIcon::Critical;
    syscore::ShowBox(failed, &window);
    return false;
  }
  // They are kept now: a close given up later does not ask again for them.
  events->ForgetAddedEvents();
  return true;
}

}  // namespace viewercore

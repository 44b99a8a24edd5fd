/*
 * Gets a recording from a file to a state ready for a viewer. OpenRecordingFile either takes over
 * the object the GlobalWindow already opened or creates one and calls FileOpen on it; both routes
 * end in the same local step, which settles the date, the status text and the out parameter.
 * PrepareRecording must run after it, on the recording it gave back. It sets the sensor positions
 * before it builds the electrodes, and creates the filter editors before the default processors
 * that point at them.
 */
#include "viewers/raw/viewer_open.h"

#include <unistd.h>

#include <cstdio>
#include <string>
#include <utility>

#include "driverhub/driverhub.h"
#include "formkit/filters/filtereditor.h"
#include "formkit/filters/spatialfiltereditor.h"
#include "formkit/montages/montagefile.h"
#include "formkit/sensors/electrodes.h"
#include "platform/os/folders.h"
#include "platform/os/msgsink.h"
#include "syscore/errors.h"
#include "syscore/msgbox.h"
#include "syscore/platform.h"
#include "syscore/user.h"
#include "syscore/window.h"
#include "tracecore/averaging/trialinfo.h"
#include "tracecore/processors.h"
#include "tracecore/recording/descriptors.h"
#include "tracecore/recording/eegfileinfo.h"
#include "tracecore/recording/openfailure.h"
#include "viewers/shared/plugin/viewersupport.h"
#include "widgets/panekit/globalwindow.h"
#include "widgets/widgetextras/bmpframe.h"
#include "widgets/widgetextras/pmodule.h"

namespace rawviewer {

int OpenRecordingFile(QWidget* client, GlobalWindow* gw, FileTypeDescr const* type, DataRecord* data,
                      PatientRecord* patient, PModule* module, viewercore::OpenGuard& guard,
                      EEGFileInfoType*& recording) {
  recording = nullptr;
  MSWindow clientWindow(client);
  // A null object is skipped, so a failed creation needs no check of its own. The window handed
  // over is the platform's main one, or clientWindow when there is no platform.
  auto forget = [&](FileInfo*& object) {
    WinPlatform* platform = gw->GetPlatform();
    if (object) DeleteEEGFileInfo(platform ? platform->GetMainWindow() : &clientWindow, &object);
  };
  auto opened = [&](EEGFileInfoType* rec) {
    // A driver that names no date of its own leaves the recording's: the
    // calendar clock of its first sample, as the traces' status line reads it.
    if (rec->GetFileRecordDate().empty()) rec->SetFileRecordDate(RecordingDateText(*rec));
    // The date in the data record wins. An empty string there starts with its terminator, so the
    // test fails and the recording's own date is used instead.
    const std::string date =
        *data->GetRecordDate() ? std::string(data->GetRecordDate()) : RecordingDateText(*rec);
    char status[256];
    std::snprintf(status, sizeof status, "%s %s", module->GetMsg("RecordingDate").c_str(), date.c_str());
    if (gw->m_pStatusText) gw->m_pStatusText->SetText(status);
    guard.RestoreFolder();
    recording = rec;
    return 0;
  };
  // The workbench opened the file already, to learn that it opens before it
  // closed the recording shown: that recording object is taken as it is.
  if (FileInfo* taken = std::exchange(gw->m_pOpenedRecording, nullptr)) {
    // Compared before the path is cleared on the next line. The exchange has already emptied the
    // window's pointer, so a later open cannot take the same object again.
    const bool same = gw->m_OpenedPath == data->GetFileName();
    gw->m_OpenedPath.clear();
    if (auto* rec = dynamic_cast<EEGFileInfoType*>(taken); rec && same) return opened(rec);
    // Another path or another kind of object: it is closed before it is deleted, and a fresh one
    // is created below.
    taken->FileClose();
    forget(taken);
  }
  FileInfo* object = CreateEEGFileInfo3(&clientWindow, gw->GetUser(), type, 1, patient, data);
  EEGFileInfoType* rec = dynamic_cast<EEGFileInfoType*>(object);
  // The cast gives null both when nothing was created and when the object is of another class;
  // forget copes with either.
  if (!rec) {
    forget(object);
    // Outside an archive the file is named: the reader made no recording of
    // it, which is what a cancelled input form leaves too.
    const std::string named = !gw->m_ArchiveText.empty()
                                  ? gw->m_ArchiveText
                                  : std::string(data->GetFileName()) +
                                        "\nIts reader made no recording of it (or its input "
                                        "form was cancelled).";
    NotifyError("", 3, 4, &clientWindow, "CreateEEGFileInfo Failure!! %s\n%s",
                module->GetMsg("OpenError").c_str(), named.c_str());
    return -1;
  }

  const std::string path = data->GetFileName();
  if (path.empty() || access(path.c_str(), R_OK) != 0) {
    NotifyError("", 3, 4, &clientWindow, "%s\n%s\n%s", module->GetMsg("OpenError").c_str(), path.c_str(),
                platform::UnreadableReason(path).c_str());
    forget(object);
    return -1;
  }

  NotifyError("_debug.txt", 1, 7, nullptr, "EEG->Open: prima di FileOpen (%s)", path.c_str());
  // The mode is 1 only for a type that has the Write bit; with no type the file is opened with 0.
  const int openMode = type && (type->m_nMode & FileTypeDescr::Write) ? 1 : 0;
  if (const int code = rec->FileOpen(path.c_str(), openMode); code != 0) {
    // The path and the reason in words; the code goes to the log.
    platform::BoxRequest box;
    box.caption = gw->GetErrorStr();
    // The text is built from rec, so the object may be deleted only after this.
    box.text = tracecore::OpenFailureText(path, code, rec);
    box.icon = platform::BoxIcon::Critical;
    syscore::ShowBox(box, &clientWindow);
    forget(object);
    return -1;
  }
  return opened(rec);
}

void PrepareRecording(QWidget* client, GlobalWindow* gw, EEGFileInfoType* recording,
                      std::vector<std::unique_ptr<ProcEditorBase>>& editors,
                      std::vector<ElectInfo>& electrodes) {
  EEGTraceInfoType* trace = recording->GetTIT();
  // One second of samples: at 256 Hz the view length becomes 256.
  trace->m_nViewLenSmpl = trace->GetMemDataSR();
  WinPlatform* platform = gw->GetPlatform();
  // 3D needs a Map2d setting of 0; with no platform the maps stay 2D.
  const bool threeD = platform && platform->ReadCfgInt("Maps", "Map2d", 1) == 0;

  std::list<SensorType const*> positioned;
  trace->GetSensorsListOfType(positioned, kPositionedSensors, Sensor::Physical);
  // The sensors are the open recording's own: the positions are set on them.
  std::list<SensorType*> targets;
  for (SensorType const* s : positioned) targets.push_back(const_cast<SensorType*>(s));
  // Must come before MakeElectrodes, so that the electrode records are built from sensors that
  // already have their positions.
  LoadElectrodesPositions(platform, targets);
  std::list<SensorType const*> mappable;
  trace->GetSensorsListOfType(mappable, kMappableSensors, Sensor::Physical);
  std::list<SensorType const*> allSensors;
  trace->GetSensorsList(allSensors, Sensor::All);
  electrodes = MakeElectrodes(mappable, threeD);
  if (UserType const* user = gw->GetUser()) {
    std::string leftOut;
    formkit::AutoLoadMontages(*recording, *user, allSensors, &leftOut);
    // One box for every auto-loaded montage that could not be shown whole.
    if (!leftOut.empty()) {
      platform::BoxRequest box;
      box.caption = gw->GetWarningStr();
      box.text = "Montages of the auto-load list (Tools > Montages, Auto Load...) name sensors this "
                 "recording lacks:\n" +
                 leftOut;
      box.icon = platform::BoxIcon::Warning;
      MSWindow window(client);
      syscore::ShowBox(box, &window);
    }
  }

  CreateSpatialFilterEditors(platform);
  recording->LoadSpatialFiltersAndUpdateMtg(GetSpatialFilterEditors(), platform);
  editors.push_back(std::make_unique<SpatialFilterEditor>(platform, true));
  DefaultEditors defaults;
  // DefaultEditors holds plain pointers. They stay valid while the vector grows, because that
  // moves the unique_ptrs and not the editors, but the caller must keep the editors as long as the
  // processors use them.
  defaults.userFilter = editors.back().get();
  editors.push_back(std::make_unique<SpatialFilterEditor>(platform, false));
  defaults.laplacian = editors.back().get();
  editors.push_back(std::make_unique<FilterEditor>(client, platform));
  defaults.timeDomain = editors.back().get();
  InstallDefaultProcessors(recording, platform, mappable, defaults);
}

}  // namespace rawviewer

#pragma once
// The steps both viewers take to open a recording before they build their own
// documents and windows: the recording object made through the plug-in
// manager and opened, the recording date on the status bar; then its sensor
// positions, electrode records, auto-loaded montages and default processors.

#include <memory>
#include <string>
#include <vector>

#include "viewers/raw/rawviewer.h"

class DataRecord;
class EEGFileInfoType;
class FileTypeDescr;
class GlobalWindow;
class PModule;
class PatientRecord;
class QWidget;

namespace viewercore {
class OpenGuard;
}

namespace rawviewer {

// 0 with the open recording (given back through DeleteEEGFileInfo by the
// caller); -1 after the failure was reported, with nothing left open.
int OpenRecordingFile(QWidget* client, GlobalWindow* gw, FileTypeDescr const* type, DataRecord* data,
                      PatientRecord* patient, PModule* module, viewercore::OpenGuard& guard,
                      EEGFileInfoType*& recording);

// Positions, electrodes of the maps, auto-loaded montages, and the default
// processors with the editors they point at (kept by the caller).
void PrepareRecording(QWidget* client, GlobalWindow* gw, EEGFileInfoType* recording,
                      std::vector<std::unique_ptr<ProcEditorBase>>& editors,
                      std::vector<ElectInfo>& electrodes);

}  // namespace rawviewer

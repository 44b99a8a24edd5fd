#pragma once
// The recording viewer: the plug-in that shows continuous recordings in the
// workbench. This header holds the pieces of its open sequence that work on
// the recording alone (the default processor chain, electrode records of the
// scalp maps), so that they can be used and tested apart from the windows.

#include <list>
#include <memory>
#include <string>
#include <vector>

class EEGFileInfoType;
class GenericPlatform;
class ProcEditorBase;
class SensorType;

namespace rawviewer {

constexpr char kModuleName[] = "EEG";
constexpr char kProductTitle[] = "Orlesk Vx++::EEG 2023";
constexpr char kMenuOpenFormat[] = "%s Mode Open";
// The viewer's message module (and message table).
constexpr char kMessageModule[] = "RawViewer";

// Physical sensors with 2-D coordinates, of the brain-signal types (the
// electrode-position code of the open sequence).
constexpr int kPositionedSensors = 0x20001;
constexpr int kMappableSensors = 0x20000;
// Fewer mappable sensors give no small Laplacian.
constexpr unsigned kMinLaplacianSensors = 9;
constexpr unsigned kLaplacianNeighbours = 4;
// The 3-D head frame of the maps sits this far below the electrode files' frame.
constexpr double k3DYShift = 2.81;

// One electrode of a scalp map: its position, name and display flag.
struct ElectInfo {
  double x = 0.0;
  double y = 0.0;
  double z = 0.0;
  std::string name;
  bool on = true;
};

// One record a sensor in list order: 2-D (x, y, 0), or 3-D (x, y - 2.81, -z);
// a sensor without coordinates of that kind keeps zeros.
std::vector<ElectInfo> MakeElectrodes(std::list<SensorType const*> const& sensors, bool threeD);

// Editors the default processors point at; the caller keeps them alive as
// long as the processors.
struct DefaultEditors {
  ProcEditorBase const* userFilter = nullptr;
  ProcEditorBase const* laplacian = nullptr;
  ProcEditorBase* timeDomain = nullptr;
};

// Appends the default processors to the trace's chain: "User Defined Spatial
// Filter" (off), "Small Laplacian" (off, nine or more mappable sensors),
// "Cephalic Mean Remover" (on), "Cephalic Trend Remover" (off), then the
// time-domain filters of the settings.
void InstallDefaultProcessors(EEGFileInfoType* recording, GenericPlatform const* platform,
                              std::list<SensorType const*> const& mappable, DefaultEditors const& editors);

}  // namespace rawviewer

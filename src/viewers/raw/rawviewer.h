#pragma once
// The recording viewer: the plug-in that shows continuous recordings in the
// workbench. This header holds the pieces of its open sequence that work on
// the recording alone (montages of the auto-load list, the default processor
// chain, electrode records of the scalp maps), so that they can be used and
// tested apart from the windows.

#include <list>
#include <memory>
#include <set>
#include <string>
#include <vector>

class EEGFileInfoType;
class GenericPlatform;
class ProcEditorBase;
class SensorType;
class UserType;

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

// The montage names of the user's auto-load list ("MontageAutoLoad": "Count",
// "Item_%d"), sorted, each once. Names that could leave the montage folder
// (separators, "..") are left out and reported.
std::set<std::string> ReadAutoLoadNames(UserType const* user);
// A name that can only name a file inside one folder.
bool IsBareMontageName(std::string const& name);

// Reads one montage file and appends its montage after the recording's user
// montages, making montage 0 current. The sensors are matched by name against
// the recording's trace; the average-reference sensors against the list.
// True when a montage was appended (a file that does not parse, or whose
// traces name no known sensor, appends nothing).
bool LoadMontageFile(EEGFileInfoType* recording, std::string const& path,
                     std::list<SensorType const*> const& sensors);
// Every montage of the auto-load list from the folder (ending in '/'), in name
// order: the number appended.
int LoadAutoMontages(EEGFileInfoType* recording, UserType const* user, std::string const& folder,
                     std::list<SensorType const*> const& sensors);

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

#pragma once
// Montage files (".mnt"): one user montage, its channels named by sensor name,
// so that it can be used with any recording whose sensors carry those names.
//
// XML (tab indentation, default declaration): "DOC" > "Montage" > "Name" (the
// montage name as text), then one "Trace" per channel in channel order with the
// attributes "Name" (label), "Pos" (active sensor, empty when none), "Neg"
// (reference sensor, empty when none) and "PolarityUp" ("Positive" or
// "Negative", not read back), then one "AR" per average-reference sensor with
// the attribute "Sensor". Older files name the sensors "Left" and "Right"; a
// reader takes those when "Pos" or "Neg" is missing or empty.
//
// The montage folder is the shared data folder "Montage"; the viewers and the
// auto-load list address a montage there by its file base name.

#include <list>
#include <string>
#include <vector>

class EEGFileInfoType;
class MontageType;
class SensorType;
class TraceInfoType;
class UserType;

// The file dialogs' filter and default extension.
inline constexpr char kMontageFileFilter[] = "Montage File (*.mnt)|*.mnt";
inline constexpr char kMontageFileExt[] = "*.mnt";
// The same filter as a Qt file dialog spells it.
inline constexpr char kMontageQtFilter[] = "Montage File (*.mnt)";

// What a montage file says, before its names meet a recording's sensors.
struct MontageFileData {
  struct Trace {
    std::string label;
    std::string pos;
    std::string neg;
  };
  std::string name;
  std::vector<Trace> traces;
  std::vector<std::string> avgSensors;
};

// Writes the montage: 0; -10 when the file could not be written (a file that
// was there stays whole).
int WriteMontageFile(MontageType const& montage, char const* path);

// 0; -10 when the file cannot be read or is no XML document (data emptied). A
// document without "DOC" or "Montage" reads as a montage with no name and no
// channels.
int ReadMontageFile(char const* path, MontageFileData& data);
int ReadMontageText(char const* text, size_t size, MontageFileData& data);

// A trace of a montage file that a recording cannot show: it names sensors
// the recording lacks. Drawn on what is left it would show another signal
// under the file's label, so it is left out.
struct LeftOutTrace {
  std::string label;                 // the file's label, or "active-reference"
  std::vector<std::string> missing;  // the names the recording lacks, in file order
};

// The montage manager's reading: each side of a channel is the last sensor of
// the list with that name (any case); a side the file leaves empty takes the
// fallback (the reference sensor "RF"); a channel naming a sensor the list
// lacks is left out (and listed in leftOut). The label is the file's, or
// "active-reference". "AR" names take the last sensor of that name (any
// case); unknown names are skipped.
MontageType MontageFromFileByLabel(MontageFileData const& data, std::list<SensorType const*> const& sensors,
                                   SensorType const* fallback, std::vector<LeftOutTrace>* leftOut = nullptr);

// The viewers' reading at open: both sensors looked up by name in the trace;
// a side the file leaves empty gets no sensor, a channel naming a sensor the
// trace lacks is left out (and listed in leftOut); "AR" as above over the
// given sensors.
MontageType MontageFromFileByName(MontageFileData const& data, TraceInfoType const& trace,
                                  std::list<SensorType const*> const& sensors,
                                  std::vector<LeftOutTrace>* leftOut = nullptr);

// What a user is told about the traces of one montage left out: the montage
// shown without them (loaded) or not added at all. Empty when none was.
std::string LeftOutTracesText(std::string const& montage, std::vector<LeftOutTrace> const& leftOut,
                              size_t traces, bool loaded);

namespace formkit {

// The montage folder, ending with '/', created when missing.
std::string MontageFolder();
// The file of a montage of the montage folder by its base name. False (and no
// path) for a name that could reach outside the folder: empty, a separator or
// "..".
bool MontageFilePath(std::string const& name, std::string& path);

// What the viewers do at open with the user's auto-load list (profile section
// "MontageAutoLoad": "Count", "Item_0" ...; names of at most 127 characters):
// each distinct name, in byte order, is read from the montage folder by name
// (MontageFromFileByName, "AR" names matched among avgSensors); a name that is
// no bare file name, or a file that does not read, is passed over; a montage
// with a channel joins the user montages and the recording then shows the
// first montage. The number of montages added; `report` gets a line
// (LeftOutTracesText) for each montage whose traces were left out.
int AutoLoadMontages(EEGFileInfoType& recording, UserType const& user,
                     std::list<SensorType const*> const& avgSensors, std::string* report = nullptr);

}  // namespace formkit

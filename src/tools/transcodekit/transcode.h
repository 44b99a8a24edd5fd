#pragma once
// Converting an open recording into another format through the output
// format's driver. The output is written into a hidden staging folder beside
// its final place and moved there only when every step succeeded, so a failed
// or cancelled conversion leaves no partial file; an output that would replace
// one of the input's files is refused.
#include <array>
#include <functional>
#include <list>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "tracecore/recording/decimation.h"
#include "tracecore/recording/intervals.h"

class FileInfo;
class SensorType;
class UserType;
class GenericWindow;
class PatientRecord;
class DataRecord;
class EventsManager;

namespace toolkit {
class JobContext;
}

namespace transcode {

struct OutputFormat {
  char const* caption;
  char const* ext;     // with the dot
  char const* driver;  // driver file name
  bool rangePass;      // the header declares the written value range
};
// The seven output formats of the batch converter, in the order of its choice.
extern std::array<OutputFormat, 7> const kBatchFormats;

// The subject fields an output receives.
struct Subject {
  std::string first, last, full, birth, gender;
};

enum class Reference { Keep, RemoveAR, RemoveSensor };

struct Settings {
  std::string driver;  // driver file name of the output format
  int createMode = 1;  // 2: the driver may ask the user (made on the caller's thread)
  std::list<SensorType const*> sensors;
  unsigned fileRate = 0;  // 0: the source's rate
  Signal::Decimation::Mode decimation = Signal::Decimation::First;
  // Stretches to write; empty: the recorded stretches (recording less pauses).
  XTimeList intervals;
  // Pauses declared by the header; by default the source's.
  bool ownPauses = false;
  XTimeList pauses;
  Reference reference = Reference::Keep;
  SensorType const* referenceSensor = nullptr;
  double gain = 1.0;
  // 0: no range pass; 1: widen the declared ranges; 2: ranges of the written values only.
  int rangePass = 0;
  Subject subject;
  bool copySubject = true;             // false: `subject` is written
  std::vector<std::string> infoFiles;  // XML files merged into a native header
  bool infoReplace = false;
  unsigned chunkSamples = 0;  // 0: one second at the memory rate
  bool overwrite = false;     // an existing output (not an input file) may be replaced
  UserType* user = nullptr;
  GenericWindow const* window = nullptr;
  PatientRecord* patient = nullptr;
  DataRecord* data = nullptr;
  // Called once the output object exists, before anything is written (on the
  // caller's thread); false aborts with "Operation aborted".
  std::function<bool(FileInfo&)> prepare;
  // The events the output gets in place of the source's (not owned).
  EventsManager* events = nullptr;
};

// Merges the children of "DOC" of each of the settings' information files into
// a native output's header (replacing children of the same name when asked);
// a file that does not read adds nothing, and other outputs take nothing.
void MergeInfo(FileInfo& out, Settings const& s);

struct Result {
  bool ok = false;
  bool cancelled = false;
  std::string error;               // why it failed, naming the file
  std::vector<std::string> files;  // the files written (final paths)
  // What a user should know of a file written (a padded last EDF record).
  std::vector<std::string> notes;
};

// An output object made and waiting to be written (its staging folder goes
// with it when it is dropped unwritten).
class PreparedOutput {
 public:
  PreparedOutput();
  ~PreparedOutput();
  PreparedOutput(PreparedOutput const&) = delete;
  PreparedOutput& operator=(PreparedOutput const&) = delete;
  struct Impl;
  std::unique_ptr<Impl> impl;
};

// Makes the output object for `path` (on the window's thread: a driver made
// for writing may ask the user); null with the reason in `failure`.
std::unique_ptr<PreparedOutput> Prepare(FileInfo& source, std::string const& path, Settings const& settings,
                                        Result& failure);
// Writes a prepared output (in any thread); the object is used up.
Result Write(FileInfo& source, PreparedOutput& prepared, Settings const& settings,
             toolkit::JobContext* job = nullptr);

// Prepare and Write. Progress and Cancel go through the job when given.
Result Convert(FileInfo& source, std::string const& path, Settings const& settings,
               toolkit::JobContext* job = nullptr);

// Writes `source` split into native files of `seconds` each: <name>_1, _2 ...
// beside `path`, each with the events of its stretch moved to start at 0.
Result ConvertSplit(FileInfo& source, std::string const& path, unsigned seconds, Settings const& settings,
                    toolkit::JobContext* job = nullptr);

// The native writer's link, file, sort and sample-type modes.
struct NativeModes {
  int link = 1, file = 1, sort = 1, data = 4;
};
// Sets them on a native output object; false (nothing changed) for any other.
bool SetNativeModes(FileInfo& output, NativeModes const& modes);
// The modes of a native output object (defaults for any other).
NativeModes GetNativeModes(FileInfo& output);

// The data-set folder (a CTF "x.ds") that holds `path`; empty for a file of
// no data set.
std::string DataSetFolder(std::string const& path);

// The folder a conversion of the recording file `input` goes to by default:
// the file's own, or the one holding its data set, beside the data set: other
// programs read every file inside a data set as part of the recording.
std::string OutputFolder(std::string const& input);

// The words for a recording without a signal (an EDF+ of annotations only).
std::string NoSignalText(std::string const& input);

// True when the two paths name one file on a drive that ignores case (FAT,
// exFAT): the same folder, and file names that differ in case at most.
bool NamesOneFileIgnoringCase(std::string const& a, std::string const& b);

// True when `path` names the same file as one of the recording's files, or
// would on a drive that ignores case.
bool IsInputFile(FileInfo const& source, std::string const& path);

// One safe file-name component from a subject name: ASCII letters, digits,
// ".", "_" and "-" kept, and every other well-formed UTF-8 character (letters
// of any script) kept whole; any other ASCII character or stray byte becomes
// an underscore; "XXXYYY" when nothing is left or the result would be "." or
// ".."; at most 64 characters and 128 bytes, never ending inside a character.
std::string SafeComponent(std::string const& name);

// The path with "_(X)" added to its file name while a file of that name
// exists (and the name is shorter than 256 characters).
std::string FreeName(std::string path);

// The files an output writes beside the one it is named by, by the output's
// extension: a BrainVision header's data and marker files, a native header's
// sample file.
std::vector<std::string> OutputCompanions(std::string const& path);

// The path with "_(X)" added to its file name while a file it writes beside
// it would be one of the `inputs` (or one on a drive that ignores case), or,
// without `overwrite`, an existing file. The output's own name is left to the
// caller: an output over its input is refused, not renamed.
std::string ClearOfCompanions(std::string path, std::vector<std::string> const& inputs, bool overwrite);

// The output rates a recording rate offers: itself and its exact halvings, ascending.
std::vector<unsigned> OutputRates(unsigned rate);

}  // namespace transcode

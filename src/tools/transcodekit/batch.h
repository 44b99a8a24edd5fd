#pragma once
// One recording of a batch conversion: its output name by the anonymisation
// mode, the subject fields, and the conversion with its memo lines.
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "tools/transcodekit/transcode.h"
#include "tracecore/averaging/trialinfo.h"
#include "tracecore/recording/patient.h"

class FileInfo;
class GenericWindow;
class UserType;

namespace toolkit {
class JobContext;
}

namespace transcode {

enum class Anonymise { None = 0, Identity = 1, SubjectFolder = 2, SubjectPrefix = 3 };

struct BatchEntry {
  FileInfo* recording = nullptr;  // open source (not owned)
  DataRecord data;                // input path and driver name
  PatientRecord patient;
};

struct BatchOptions {
  int format = 0;  // index into kBatchFormats
  Anonymise anonymise = Anonymise::None;
  bool overwrite = false;          // replace an existing output
  std::set<std::string> sensors;   // names written (exact)
  std::vector<std::string> infoFiles;
  bool infoReplace = false;
  UserType* user = nullptr;
  GenericWindow const* window = nullptr;
};

// The subject's name as a folder or prefix: the record's full name, else the
// recording's, reduced to one safe file-name component.
std::string SubjectComponent(BatchEntry const& entry);

// The output path for an input: false with a memo text when no usable name exists.
bool PlanOutput(std::string const& input, std::string const& subject, BatchOptions const& options,
                std::string& path, std::string& error);

// One entry's output, made and waiting to be written.
struct BatchOutput {
  BatchEntry* entry = nullptr;
  std::string path;
  DataRecord data;
  PatientRecord patient;
  Settings settings;
  std::unique_ptr<PreparedOutput> prepared;
};

// Plans the entry's output and makes its object (on the window's thread);
// null with a memo line when it cannot be made.
std::unique_ptr<BatchOutput> PrepareEntry(BatchEntry& entry, BatchOptions const& options,
                                          std::function<void(std::string const&)> const& memo);
// Writes a prepared entry; the memo tells how it went. True when written.
bool WriteEntry(BatchOutput& output, toolkit::JobContext* job, std::function<void(std::string const&)> const& memo);

// Both steps; every outcome is a memo line naming the file. True when written.
bool ConvertEntry(BatchEntry& entry, BatchOptions const& options, toolkit::JobContext* job,
                  std::function<void(std::string const&)> const& memo);

}  // namespace transcode

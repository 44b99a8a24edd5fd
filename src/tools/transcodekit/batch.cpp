/*
 * Turns one opened recording of a batch into one output file. PrepareEntry plans the path, fills
 * the settings and has Prepare make the output object; WriteEntry then writes the samples, and
 * ConvertEntry runs both in turn. The BatchOutput passed between the steps points back to its
 * entry, so the entry and its open recording must outlive it. Failures come back as null or false
 * after a memo line.
 */
#include "tools/transcodekit/batch.h"

#include <filesystem>
#include <list>
#include <system_error>

#include "tools/transcodekit/transcode.h"
#include "tracecore/recording/eegfileinfo.h"
#include "tracecore/recording/recording.h"
#include "tracecore/recording/traceinfo.h"
#include "tracecore/sensors.h"

namespace fs = std::filesystem;

namespace transcode {

// SafeComponent replaces unsuitable characters, so "A/B 1" gives "A_B_1"; with no name in either
// place the result is "XXXYYY", never an empty component.
std::string SubjectComponent(BatchEntry const& entry) {
  std::string name = entry.patient.GetFullName();
  if (name.empty())
    if (auto const* eeg = dynamic_cast<EEGFileInfoType const*>(entry.recording))
      if (char const* own = eeg->GetPatientName()) name = own;
  return SafeComponent(name);
}

bool PlanOutput(std::string const& input, std::string const& subject, BatchOptions const& o,
                std::string& path, std::string& error) {
  const fs::path in(input);
  // Beside a data set, never inside it.
  const fs::path folder = OutputFolder(input);
  // The index must be 0 to 6: at() throws on anything else, a negative format included.
  OutputFormat const& f = kBatchFormats.at(static_cast<size_t>(o.format));
  // For "/d/a.edf", subject "S1" and Qex: "/d/a.qex", "/d/S1/a.qex" in folder mode, "/d/S1a.qex"
  // in prefix mode.
  fs::path out = folder / (in.stem().string() + f.ext);
  if (o.anonymise == Anonymise::SubjectFolder) out = folder / subject / (in.stem().string() + f.ext);
  if (o.anonymise == Anonymise::SubjectPrefix) out = folder / (subject + in.stem().string() + f.ext);
  // The subject's name never leads the output out of the input's folder.
  const fs::path rel = out.lexically_normal().lexically_relative(folder.lexically_normal());
  if (rel.empty() || *rel.begin() == "..") {
    error = "ERROR: Unable to create output file " + out.string();
    return false;
  }
  std::error_code ec;
  // An existing folder is no error, so the code in ec is tested, not the returned bool.
  fs::create_directories(out.parent_path(), ec);
  if (ec) {
    error = "ERROR: Unable to create output file " + out.string() + " (" + ec.message() + ")";
    return false;
  }
  path = out.string();
  if (!o.overwrite) path = FreeName(path);
  // The output never takes the input's name in another case ("a.EDF" beside
  // "a.edf"): on a drive that ignores case that is the input itself. (The
  // input's own name is refused when the output is prepared.)
  auto caseTwin = [&input](std::string const& p) {
    return NamesOneFileIgnoringCase(p, input) && fs::path(p).filename() != fs::path(input).filename();
  };
  // Nor does a file it writes beside it (a BrainVision output's data file
  // beside a Neuroscan ".eeg") take the input's name, or an existing file's.
  for (std::string before; before != path;) {
    before = path;
    while (caseTwin(path) && fs::path(path).stem().string().size() < 256) {
      const fs::path p(path);
      path = (p.parent_path() / (p.stem().string() + "_(X)" + p.extension().string())).string();
      if (!o.overwrite) path = FreeName(path);
    }
    path = ClearOfCompanions(path, {input}, o.overwrite);
  }
  // Still needed after FreeName, which gives up once the stem reaches 256 bytes.
  if (fs::exists(path, ec) && !o.overwrite) {
    error = "ERROR: Output file already exist, cannot overwrite it! " + path;
    return false;
  }
  return true;
}

std::unique_ptr<BatchOutput> PrepareEntry(BatchEntry& entry, BatchOptions const& o,
                                          std::function<void(std::string const&)> const& memo) {
  if (!entry.recording || !entry.recording->GetTIT()) {
    memo("ERROR: Unable to access file " + std::string(entry.data.GetFileName()));
    return nullptr;
  }
  std::list<SensorType const*> all;
  entry.recording->GetTIT()->GetSignalsList(all, Sensor::Physical);
  // Tested before PlanOutput, which may create folders.
  if (all.empty()) {
    memo("ERROR: " + NoSignalText(entry.data.GetFileName()));
    return nullptr;
  }
  auto b = std::make_unique<BatchOutput>();
  b->entry = &entry;
  std::string error;
  if (!PlanOutput(entry.data.GetFileName(), SubjectComponent(entry), o, b->path, error)) {
    memo(error);
    return nullptr;
  }
  OutputFormat const& f = kBatchFormats.at(static_cast<size_t>(o.format));
  Settings& s = b->settings;
  s.driver = f.driver;
  s.createMode = 2;
  s.rangePass = f.rangePass ? 1 : 0;
  s.overwrite = o.overwrite;
  s.user = o.user;
  s.window = o.window;
  s.infoFiles = o.infoFiles;
  s.infoReplace = o.infoReplace;
  b->data = entry.data;
  b->patient = entry.patient;
  // WriteSubject takes s.subject once copySubject is off, while the driver receives the patient
  // record when the object is made, so both get the substitutes. The entry's own record stays
  // unchanged.
  if (o.anonymise != Anonymise::None) {
    s.copySubject = false;
    s.subject.first = "XXX";
    s.subject.last = "YYY";
    s.subject.full = "XXX YYY";
    s.subject.birth = "1/1/1900";
    b->patient.SetFirstName("XXX");
    b->patient.SetLastName("YYY");
    b->patient.SetFullName("XXX YYY");
    b->patient.SetBirthDate("1/1/1900");
  }
  // These point into the BatchOutput itself, which must stay at its heap address while the
  // settings are in use.
  s.data = &b->data;
  s.patient = &b->patient;
  for (SensorType const* c : all)
    if (o.sensors.count(c->GetName())) s.sensors.push_back(c);
  // Prepare and Write read an empty list as all physical sensors, so an empty selection has to
  // stop here.
  if (s.sensors.empty()) {
    memo("ERROR: No sensor selected for " + b->path);
    return nullptr;
  }
  memo("Starting creation of file " + b->path);
  Result failure;
  b->prepared = Prepare(*entry.recording, b->path, s, failure);
  if (!b->prepared) {
    memo("ERROR: " + failure.error);
    return nullptr;
  }
  return b;
}

bool WriteEntry(BatchOutput& b, toolkit::JobContext* job,
                std::function<void(std::string const&)> const& memo) {
  const Result r = Write(*b.entry->recording, *b.prepared, b.settings, job);
  // Frees the output object and its work folder on success and failure alike; a BatchOutput can
  // therefore be written only once.
  b.prepared.reset();
  if (!r.ok) {
    memo("ERROR: " + r.error);
    return false;
  }
  std::string line = "File successfully converted!";
  for (std::string const& note : r.notes) line += " Note: " + note + ".";
  memo(line);
  return true;
}

bool ConvertEntry(BatchEntry& entry, BatchOptions const& o, toolkit::JobContext* job,
                  std::function<void(std::string const&)> const& memo) {
  std::unique_ptr<BatchOutput> b = PrepareEntry(entry, o, memo);
  return b && WriteEntry(*b, job, memo);
}

}  // namespace transcode

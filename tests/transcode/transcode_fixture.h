#pragma once
// Recordings opened through the format drivers of the program folder, for the
// conversion tests.
#include <filesystem>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "driverhub/driverhub.h"
#include "support/test_support.h"
#include "syscore/filepath.h"
#include "tracecore/averaging/trialinfo.h"
#include "tracecore/recording/patient.h"
#include "tracecore/recording/recording.h"
#include "tracecore/recording/traceinfo.h"
#include "tracecore/sensors.h"

namespace transcodetest {

struct Deleter {
  void operator()(FileInfo* f) const {
    f->FileClose();
    DeleteEEGFileInfo(nullptr, &f);
  }
};
using Recording = std::unique_ptr<FileInfo, Deleter>;

// The file opened by the driver of that file name (null when it fails).
inline Recording Open(std::string const& driver, std::string const& path) {
  DataRecord data;
  data.SetFilePath(FilePath(path.c_str()));
  data.SetDriverName(driver.c_str());
  PatientRecord patient;
  FileInfo* f = CreateEEGFileInfo2(nullptr, nullptr, driver.c_str(), 1, &patient, &data);
  if (!f) return nullptr;
  if (f->FileOpen(path.c_str(), 0) != 0) {
    DeleteEEGFileInfo(nullptr, &f);
    return nullptr;
  }
  if (TraceInfoType* t = f->GetTIT()) f->SetSR(t->GetMemDataSR(), false);
  return Recording(f);
}

inline std::vector<SensorType*> Sensors(FileInfo& f) {
  std::list<SensorType const*> list;
  f.GetTIT()->GetSignalsList(list, Sensor::Physical);
  std::vector<SensorType*> out;
  for (auto const* c : list) out.push_back(const_cast<SensorType*>(c));
  return out;
}

// Every sample of sensor i, loaded in one window.
inline std::vector<std::vector<float>> Samples(FileInfo& f) {
  TraceInfoType* t = f.GetTIT();
  const unsigned n = t->GetNumSamples(Sample::Real, 0);
  t->m_nViewStartSmpl = 0;
  t->m_nViewLenSmpl = n;
  std::vector<std::vector<float>> out;
  if (f.LoadData() != 0) return out;
  for (SensorType* c : Sensors(f)) {
    auto const& s = c->Signal();
    out.emplace_back(std::begin(s), std::begin(s) + std::min<size_t>(n, s.size()));
  }
  return out;
}

// The real recording's path; a missing file fails in CI and skips elsewhere.
#define TRANSCODE_REAL_FILE(var, rel)                      \
  const std::string var = qextest::RealRecordingPath(rel); \
  QEX_SKIP_OR_FAIL_WITHOUT(var)

inline std::vector<std::string> FilesIn(std::string const& dir) {
  std::vector<std::string> names;
  for (auto const& e : std::filesystem::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace transcodetest

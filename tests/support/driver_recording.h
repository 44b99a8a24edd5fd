#pragma once
// A recording made by the plug-in manager through the driver of the given file
// name and opened on a file, given back to the manager however the test ends.
#include <string>

#include "driverhub/driverhub.h"
#include "tracecore/fileinfo.h"

namespace qextest {

class DriverRecording {
 public:
  DriverRecording(char const* driver, std::string const& path)
      : m_rec(CreateEEGFileInfo2(nullptr, nullptr, driver, 1, nullptr, nullptr)) {
    if (!m_rec) return;
    m_rec->SetMainFileName(path);
    m_opened = m_rec->FileOpen(path.c_str(), 0);
  }
  ~DriverRecording() {
    if (!m_rec) return;
    m_rec->FileClose();
    DeleteEEGFileInfo(nullptr, &m_rec);
  }
  DriverRecording(DriverRecording const&) = delete;
  DriverRecording& operator=(DriverRecording const&) = delete;

  // Null when the plug-in manager has no such driver.
  FileInfo* get() const { return m_rec; }
  // What the driver's open gave; -1 without a recording.
  int Opened() const { return m_opened; }

 private:
  FileInfo* m_rec;
  int m_opened = -1;
};

}  // namespace qextest

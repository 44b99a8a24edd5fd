// A viewer plug-in for the workbench's tests. It records every call of its
// entry points as one line in the file that QEX_TEST_VIEWER_LOG names:
//   open|<module>|<file path>|<data type>|<format filter>|<client object name>
//   close|<module>
// Open<module> returns the number in QEX_TEST_VIEWER_OPEN_RESULT (0 without).
#include <QWidget>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tracecore/averaging/trialinfo.h"
#include "tracecore/recording/descriptors.h"

class GlobalWindow;
class PatientRecord;

#define QEX_CAT2(a, b) a##b
#define QEX_CAT(a, b) QEX_CAT2(a, b)

namespace {

void Record(const std::string& line) {
  const char* path = std::getenv("QEX_TEST_VIEWER_LOG");
  if (!path || !*path) return;
  if (FILE* file = std::fopen(path, "a")) {
    std::fprintf(file, "%s\n", line.c_str());
    std::fclose(file);
  }
}

}  // namespace

extern "C" {

__attribute__((visibility("default"))) char const* GetProductName() { return "Test Viewer " VIEWER_NAME; }
__attribute__((visibility("default"))) char const* GetModuleName() { return VIEWER_NAME; }

__attribute__((visibility("default"))) int CreateFileViewerDescr(FileViewerDescr* d) {
  d->SetName(VIEWER_NAME);
  d->SetDescription(GetProductName());
  d->SetMenuOpen(VIEWER_NAME " Mode Open");
  return 0;
}

__attribute__((visibility("default"))) int QEX_CAT(Open, VIEWER_ID)(QWidget* client, GlobalWindow*,
                                                                    FileTypeDescr const* type,
                                                                    DataRecord* data, PatientRecord*) {
  FileTypeDescr format = type ? *type : FileTypeDescr();
  Record(std::string("open|") + VIEWER_NAME + "|" + (data ? data->GetFileName() : "") + "|" +
         (data ? data->GetDataType() : "") + "|" + format.GetFilter() + "|" +
         (client ? client->objectName().toStdString() : std::string()));
  const char* result = std::getenv("QEX_TEST_VIEWER_OPEN_RESULT");
  return result ? std::atoi(result) : 0;
}

#ifndef VIEWER_NO_CLOSE
__attribute__((visibility("default"))) int QEX_CAT(Close, VIEWER_ID)(QWidget*, GlobalWindow*) {
  Record(std::string("close|") + VIEWER_NAME);
  return 0;
}
#endif
}

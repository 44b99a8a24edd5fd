// A format driver for the plug-in manager's tests, built in several variants
// (see CMakeLists.txt). Its recording objects leave marker files beside their
// main file name, so that a test can tell which driver deleted an object and
// that it was destroyed.
#include <cstdlib>
#include <fstream>
#include <string>

#include "tracecore/recording/descriptors.h"
#include "tracecore/recording/eegfileinfo.h"

namespace {

void Mark(std::string const& name, std::string const& what) {
  if (!name.empty()) std::ofstream(name + what) << FAKE_NAME;
}

class FakeRecording : public EEGFileInfoType {
 public:
  // The record time names the driver that made the object.
  FakeRecording() { SetFileRecordTime(FAKE_NAME); }
  ~FakeRecording() override { Mark(GetMainFileName(), ".destroyed"); }
  void CreateRecordingTime() override {}
  int FillMoreInfo(UserType*, GenericWindow const*, int mode) override {
    SetMainFileName(GetMainFileName() + ".filled");
    return std::getenv("QEX_FAKE_FILL_FAILS") ? -3 : 0;
  }
};

}  // namespace

extern "C" {

#ifndef FAKE_NO_DESCR
__attribute__((visibility("default"))) int CreateFileTypeDescr(FileTypeDescr* d) {
  *d = FileTypeDescr(FAKE_NAME, FAKE_EXT, FAKE_FILE, 1, "");
  return FAKE_DESCR_RESULT;
}
#endif

#ifndef FAKE_NO_INFO
__attribute__((visibility("default"))) FileInfo* CreateFileInfo(GenericWindow const*) {
  return new FakeRecording;
}

__attribute__((visibility("default"))) int DeleteFileInfo(GenericWindow const*, FileInfo** object) {
  if (!object) return -10;
  if (*object) Mark((*object)->GetMainFileName(), std::string(".deleted-by-") + FAKE_NAME);
  delete *object;
  *object = nullptr;
  return 0;
}
#endif
}

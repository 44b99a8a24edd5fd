#include <dlfcn.h>
#include <gtest/gtest.h>

#include <string>

#include "platform/os/modulehandle.h"

// A plug-in (here the recording viewer) freed by its owner stays mapped: Qt keeps pointers into the type
// descriptions it registered, and opening a second recording read them after
// the module had gone.
TEST(PluginModules, StayMappedAfterTheyAreFreed) {
  const std::string path = QEX_PROGRAM_DIR + "/EEG64.qxv";
  std::string error;
  platform::ModuleHandle module = platform::LoadModule(path, &error);
  ASSERT_NE(module, nullptr) << error;
  platform::FreeModule(module);
  void* again = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
  EXPECT_NE(again, nullptr) << "the plug-in was unmapped";
  if (again) dlclose(again);
}

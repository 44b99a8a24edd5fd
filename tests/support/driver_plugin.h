#pragma once
// A file driver loaded as a plug-in from the program folder, with the three
// entry points every driver publishes.
#include <string>

#include "platform/os/dynlib.h"
#include "platform/os/folders.h"
#include "tracecore/recording/descriptors.h"

class FileInfo;
class GenericWindow;

namespace qextest {

struct DriverPlugin {
  platform::DynLib lib;
  int (*describe)(FileTypeDescr*) = nullptr;
  FileInfo* (*create)(GenericWindow const*) = nullptr;
  int (*destroy)(GenericWindow const*, FileInfo**) = nullptr;
};

// Opens `file` in the program folder and finds "CreateFileTypeDescr",
// "CreateFileInfo" and "DeleteFileInfo": false when it does not open or an
// entry point is missing.
inline bool OpenDriverPlugin(std::string const& file, DriverPlugin& plugin) {
  if (!plugin.lib.Open(platform::ProgramFolder() + "/" + file)) return false;
  plugin.describe = reinterpret_cast<int (*)(FileTypeDescr*)>(plugin.lib.Symbol("CreateFileTypeDescr"));
  plugin.create = reinterpret_cast<FileInfo* (*)(GenericWindow const*)>(plugin.lib.Symbol("CreateFileInfo"));
  plugin.destroy =
      reinterpret_cast<int (*)(GenericWindow const*, FileInfo**)>(plugin.lib.Symbol("DeleteFileInfo"));
  return plugin.describe && plugin.create && plugin.destroy;
}

}  // namespace qextest

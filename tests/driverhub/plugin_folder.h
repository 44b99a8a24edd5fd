#pragma once
// A program folder of its own for a test: links to the test plug-ins (and the
// native driver) under the names the test gives, and the program folder
// pointed at it while the object lives. Links, not copies, so that a library
// the test program has loaded already is not loaded a second time.

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "platform/os/folders.h"
#include "platform/os/msgsink.h"
#include "support/test_support.h"

namespace qextest {

class PluginFolder {
 public:
  // (name in the folder, built test plug-in without ".so"; a target starting
  // with '/' is a full path; an empty target writes a file that is no library).
  explicit PluginFolder(std::vector<std::pair<std::string, std::string>> const& entries) {
    dir = MakeTempDir("plugins") + "/";
    for (auto const& [name, target] : entries) {
      if (target.empty())
        WriteFile(dir + name, "not a shared object");
      else if (target[0] == '/')
        std::filesystem::create_symlink(target, dir + name);
      else
        std::filesystem::create_symlink(qextest::BuildRoot() + "/" QEX_FAKE_PLUGIN_SUBDIR + "/" + target + ".so", dir + name);
    }
    m_previous = platform::ProgramFolder();
    platform::SetProgramFolder(dir);
  }
  ~PluginFolder() { platform::SetProgramFolder(m_previous); }
  PluginFolder(PluginFolder const&) = delete;
  PluginFolder& operator=(PluginFolder const&) = delete;

  std::string dir;

 private:
  std::string m_previous;
};

// Collects the message boxes shown while it lives.
class SeenBoxes {
 public:
  SeenBoxes() {
    m_previous = platform::SetBoxSink([this](platform::BoxRequest const& r) {
      boxes.push_back(r);
      return r.defaultAnswer;
    });
  }
  ~SeenBoxes() { platform::SetBoxSink(m_previous); }
  SeenBoxes(SeenBoxes const&) = delete;
  SeenBoxes& operator=(SeenBoxes const&) = delete;

  std::vector<platform::BoxRequest> boxes;

 private:
  platform::BoxSink m_previous;
};

inline std::string NativeDriverPath() { return std::string(QEX_PROGRAM_DIR) + "/QexFormat.qxd"; }

}  // namespace qextest

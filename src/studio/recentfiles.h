#pragma once
// The recordings and averages the workbench opened last, most recent first,
// each with the viewer it was opened in ("EEG", "ERP"). Kept in the user's
// configuration folder ($XDG_CONFIG_HOME/QexStudio/recent-files), one line a
// file: the viewer, a tab, the path.
#include <cstddef>
#include <string>
#include <vector>

namespace studio {

struct RecentFile {
  std::string viewer;
  std::string path;
};

class RecentFiles {
 public:
  static constexpr std::size_t kMost = 10;

  // The list as stored (empty when there is none or it cannot be read).
  static std::vector<RecentFile> Load();
  // Puts the file first (once, whatever viewer it was in before) and stores
  // the list; false when it could not be written.
  static bool Add(const std::string& viewer, const std::string& path);
  // Removes the file and stores the list.
  static bool Remove(const std::string& path);
  static std::string StorePath();

 private:
  static bool Store(const std::vector<RecentFile>& files);
};

}  // namespace studio

#include "platform/os/worklock.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <filesystem>
#include <vector>

namespace platform {

namespace {

bool SameObject(int fd, const std::string& path) {
  struct stat held {};
  struct stat named {};
  return fstat(fd, &held) == 0 && lstat(path.c_str(), &named) == 0 && held.st_dev == named.st_dev &&
         held.st_ino == named.st_ino;
}

}  // namespace

bool HoldWork(int fd, const std::string& path) {
  // An advisory lock of the open file description: released by the system
  // with the last descriptor of it, at the latest when the process ends.
  while (flock(fd, LOCK_EX) != 0) {
    if (errno == EINTR) continue;
    // A file system without locks: the work goes on unmarked, and no cleaner
    // can take it there either (it removes only what it could lock).
    break;
  }
  return SameObject(fd, path);
}

bool IsTempSuffix(std::string_view text) {
  if (text.size() != 6) return false;
  for (char c : text)
    if (!std::isalnum(static_cast<unsigned char>(c))) return false;
  return true;
}

int RemoveAbandonedWork(const std::string& folder, bool folders,
                        const std::function<bool(std::string_view name)>& ours) {
  DIR* dir = opendir(folder.empty() ? "." : folder.c_str());
  if (!dir) return 0;
  std::vector<std::string> names;
  while (dirent* entry = readdir(dir)) {
    const std::string_view name(entry->d_name);
    if (name != "." && name != ".." && ours(name)) names.emplace_back(name);
  }
  closedir(dir);
  int removed = 0;
  for (const std::string& name : names) {
    const std::string path = (folder.empty() ? std::string(".") : folder) + "/" + name;
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0 || (folders ? !S_ISDIR(st.st_mode) : !S_ISREG(st.st_mode))) continue;
    const int fd = open(path.c_str(), (folders ? O_RDONLY | O_DIRECTORY : O_RDONLY) | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) continue;
    // Held: a job is writing it. Taken: its job is gone, unless the entry
    // changed between the look and the lock.
    if (flock(fd, LOCK_EX | LOCK_NB) == 0 && SameObject(fd, path)) {
      std::error_code ec;
      if (folders)
        std::filesystem::remove_all(path, ec);
      else if (unlink(path.c_str()) != 0)
        ec.assign(errno, std::generic_category());
      if (!ec) ++removed;
    }
    close(fd);
  }
  return removed;
}

}  // namespace platform

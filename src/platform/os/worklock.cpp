#include "platform/os/worklock.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

namespace platform {

namespace {

// The mark: a file of this name and exactly this text, written by the job
// right after it took the folder's lock.
constexpr char kMarkName[] = ".qexjob";
constexpr char kMarkText[] = "QexStudio work folder: removed when the job that made it is gone\n";

bool SameObject(int fd, const std::string& path) {
  struct stat held {};
  struct stat named {};
  return fstat(fd, &held) == 0 && lstat(path.c_str(), &named) == 0 && held.st_dev == named.st_dev &&
         held.st_ino == named.st_ino;
}

bool HasMark(int dirFd) {
  const int fd = openat(dirFd, kMarkName, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return false;
  char text[sizeof kMarkText + 1] = {};
  struct stat st {};
  const bool regular = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  const ssize_t got = regular ? read(fd, text, sizeof text) : -1;
  close(fd);
  return got == static_cast<ssize_t>(sizeof kMarkText - 1) && std::memcmp(text, kMarkText, got) == 0;
}

// ".<kind>-XXXXXX"
bool LooksLikeWork(std::string_view name) {
  return name.size() > 8 && name[0] == '.' && name[name.size() - 7] == '-' &&
         IsTempSuffix(name.substr(name.size() - 6));
}

void Hold(int fd) {
  // An advisory lock of the open file description: released by the system
  // with the last descriptor of it, at the latest when the process ends. On a
  // file system without locks the work goes on unheld, and no cleaner can
  // take it there either (it removes only what it could lock).
  while (flock(fd, LOCK_EX) != 0 && errno == EINTR) {
  }
}

}  // namespace

WorkFolder::~WorkFolder() { Remove(); }

void WorkFolder::Remove() {
  if (!m_path.empty()) {
    std::error_code ec;
    std::filesystem::remove_all(m_path, ec);
    m_path.clear();
  }
  // The lock goes last: until the folder is gone, it is in use.
  if (m_lock >= 0) close(m_lock);
  m_lock = -1;
}

bool WorkFolder::Make(const std::string& folder, std::string_view kind) {
  Remove();
  m_error = 0;
  const std::string base = folder.empty() ? std::string(".") : folder;
  RemoveAbandonedWork(base);
  for (int attempt = 0; attempt < 8; ++attempt) {
    std::string path = base + "/." + std::string(kind) + "-XXXXXX";
    errno = 0;
    if (!mkdtemp(path.data())) {
      m_error = errno ? errno : EIO;
      return false;
    }
    const int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
      m_error = errno ? errno : EIO;
      rmdir(path.c_str());
      return false;
    }
    Hold(fd);
    // Gone or replaced in the moment before the lock: another one.
    if (!SameObject(fd, path)) {
      close(fd);
      continue;
    }
    const int mark = openat(fd, kMarkName, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    errno = 0;
    bool marked = mark >= 0 &&
                  write(mark, kMarkText, sizeof kMarkText - 1) == static_cast<ssize_t>(sizeof kMarkText - 1);
    if (mark >= 0 && close(mark) != 0) marked = false;
    if (!marked) {
      m_error = errno ? errno : EIO;
      unlinkat(fd, kMarkName, 0);
      rmdir(path.c_str());
      close(fd);
      return false;
    }
    m_lock = fd;
    m_path = path;
    return true;
  }
  m_error = EAGAIN;
  return false;
}

bool IsWorkMark(std::string_view name) { return name == kMarkName; }

bool IsTempSuffix(std::string_view text) {
  if (text.size() != 6) return false;
  for (char c : text)
    if (!std::isalnum(static_cast<unsigned char>(c))) return false;
  return true;
}

int RemoveAbandonedWork(const std::string& folder) {
  const std::string base = folder.empty() ? std::string(".") : folder;
  DIR* dir = opendir(base.c_str());
  if (!dir) return 0;
  std::vector<std::string> names;
  while (dirent* entry = readdir(dir)) {
    const std::string_view name(entry->d_name);
    if (LooksLikeWork(name)) names.emplace_back(name);
  }
  closedir(dir);
  int removed = 0;
  for (const std::string& name : names) {
    const std::string path = base + "/" + name;
    const int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) continue;
    // Held: a job is writing it. Taken: its job is gone, unless the entry
    // changed between the look and the lock. Unmarked: not ours.
    if (flock(fd, LOCK_EX | LOCK_NB) == 0 && SameObject(fd, path) && HasMark(fd)) {
      std::error_code ec;
      std::filesystem::remove_all(path, ec);
      if (!ec) ++removed;
    }
    close(fd);
  }
  return removed;
}

}  // namespace platform

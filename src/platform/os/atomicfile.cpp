#include "platform/os/atomicfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

#include "platform/os/worklock.h"

namespace platform {

AtomicFile::~AtomicFile() { Abort(); }

void AtomicFile::Fail() {
  if (!m_failed && m_error == 0) m_error = errno ? errno : EIO;
  m_failed = true;
}

bool AtomicFile::Open(const std::string& target) {
  Abort();
  m_error = 0;
  if (target.empty()) return false;
  m_target = target;
  // What a killed writer of this target left behind.
  const std::string folder =
      target.find('/') == std::string::npos ? "." : target.substr(0, target.rfind('/'));
  const std::string stem = target.substr(target.rfind('/') + 1) + ".tmp";
  RemoveAbandonedWork(folder.empty() ? "/" : folder, false, [&stem](std::string_view name) {
    return name.size() == stem.size() + 6 && name.substr(0, stem.size()) == stem &&
           IsTempSuffix(name.substr(stem.size()));
  });
  int fd = -1;
  for (int attempt = 0; attempt < 8 && fd < 0; ++attempt) {
    std::vector<char> name(target.begin(), target.end());
    const char suffix[] = ".tmpXXXXXX";
    name.insert(name.end(), suffix, suffix + sizeof(suffix));
    errno = 0;
    fd = mkstemp(name.data());
    if (fd < 0) {
      m_error = errno ? errno : EIO;
      return false;
    }
    // Another writer's cleaning took it in the moment before the lock: a new one.
    if (!HoldWork(fd, name.data())) {
      close(fd);
      fd = -1;
      continue;
    }
    m_temp = name.data();
  }
  if (fd < 0) {
    m_error = EAGAIN;
    return false;
  }
  // Keep the mode of the file we replace; a new file gets the usual mode.
  struct stat st {};
  if (stat(target.c_str(), &st) == 0)
    fchmod(fd, st.st_mode & 07777);
  else {
    mode_t mask = umask(0);
    umask(mask);
    fchmod(fd, 0666 & ~mask);
  }
  m_lock = dup(fd);
  m_file = fdopen(fd, "wb");
  if (!m_file || m_lock < 0) {
    m_error = errno ? errno : EIO;
    if (m_file)
      std::fclose(m_file);
    else
      close(fd);
    m_file = nullptr;
    if (m_lock >= 0) close(m_lock);
    m_lock = -1;
    unlink(m_temp.c_str());
    m_temp.clear();
    return false;
  }
  m_failed = false;
  m_handed = m_dropped = 0;
  return true;
}

bool AtomicFile::Write(const void* data, size_t size) {
  if (!m_file) return false;
  if (size && std::fwrite(data, 1, size, m_file) != size) Fail();
  return !m_failed;
}

void AtomicFile::StartWriteBack() {
  // Small steps would cost a call each for little gain.
  constexpr long long kStep = 8LL << 20;
  if (!m_file || m_failed) return;
  const long long end = ftello(m_file);
  if (end < 0 || end - m_handed < kStep) return;
  if (std::fflush(m_file) != 0) {
    Fail();
    return;
  }
  const int fd = fileno(m_file);
  // Only a hint: the final sync still makes the file durable.
  sync_file_range(fd, m_handed, end - m_handed, SYNC_FILE_RANGE_WRITE);
  // The previous step has had a whole step's time to reach the disk; pages
  // still being written are left in place by the kernel.
  if (m_dropped < m_handed) posix_fadvise(fd, m_dropped, m_handed - m_dropped, POSIX_FADV_DONTNEED);
  m_dropped = m_handed;
  m_handed = end;
}

bool AtomicFile::Commit() {
  if (!m_file) return false;
  bool ok = !m_failed;
  if (ok && (std::fflush(m_file) != 0 || std::ferror(m_file) || fsync(fileno(m_file)) != 0)) {
    Fail();
    ok = false;
  }
  if (std::fclose(m_file) != 0 && ok) {
    Fail();
    ok = false;
  }
  m_file = nullptr;
  if (ok && std::rename(m_temp.c_str(), m_target.c_str()) != 0) {
    Fail();
    ok = false;
  }
  if (!ok) unlink(m_temp.c_str());
  m_temp.clear();
  // The lock goes only now: until the rename, the temporary file is in use.
  if (m_lock >= 0) close(m_lock);
  m_lock = -1;
  return ok;
}

void AtomicFile::Abort() {
  if (m_file) {
    std::fclose(m_file);
    m_file = nullptr;
  }
  if (!m_temp.empty()) {
    unlink(m_temp.c_str());
    m_temp.clear();
  }
  if (m_lock >= 0) close(m_lock);
  m_lock = -1;
}

bool WriteFileAtomic(const std::string& target, std::string_view bytes) {
  AtomicFile f;
  return f.Open(target) && f.Write(bytes) && f.Commit();
}

}  // namespace platform

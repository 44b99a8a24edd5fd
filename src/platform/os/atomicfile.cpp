#include "platform/os/atomicfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

namespace platform {

AtomicFile::~AtomicFile() { Abort(); }

bool AtomicFile::Open(const std::string& target) {
  Abort();
  if (target.empty()) return false;
  m_target = target;
  std::vector<char> name(target.begin(), target.end());
  const char suffix[] = ".tmpXXXXXX";
  name.insert(name.end(), suffix, suffix + sizeof(suffix));
  int fd = mkstemp(name.data());
  if (fd < 0) return false;
  m_temp = name.data();
  // Keep the mode of the file we replace; a new file gets the usual mode.
  struct stat st {};
  if (stat(target.c_str(), &st) == 0)
    fchmod(fd, st.st_mode & 07777);
  else {
    mode_t mask = umask(0);
    umask(mask);
    fchmod(fd, 0666 & ~mask);
  }
  m_file = fdopen(fd, "wb");
  if (!m_file) {
    close(fd);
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
  if (size && std::fwrite(data, 1, size, m_file) != size) m_failed = true;
  return !m_failed;
}

void AtomicFile::StartWriteBack() {
  // Small steps would cost a call each for little gain.
  constexpr long long kStep = 8LL << 20;
  if (!m_file || m_failed) return;
  const long long end = ftello(m_file);
  if (end < 0 || end - m_handed < kStep) return;
  if (std::fflush(m_file) != 0) {
    m_failed = true;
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
  bool ok = !m_failed && std::fflush(m_file) == 0 && !std::ferror(m_file) && fsync(fileno(m_file)) == 0;
  ok = (std::fclose(m_file) == 0) && ok;
  m_file = nullptr;
  if (ok) ok = std::rename(m_temp.c_str(), m_target.c_str()) == 0;
  if (!ok) unlink(m_temp.c_str());
  m_temp.clear();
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
}

bool WriteFileAtomic(const std::string& target, std::string_view bytes) {
  AtomicFile f;
  return f.Open(target) && f.Write(bytes) && f.Commit();
}

}  // namespace platform

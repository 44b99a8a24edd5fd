#include "platform/os/atomicfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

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
  const size_t slash = target.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : target.substr(0, slash);
  if (!m_work.Make(folder, "write")) {
    m_error = m_work.Error();
    return false;
  }
  m_temp = m_work.Path() + "/" + target.substr(slash == std::string::npos ? 0 : slash + 1);
  errno = 0;
  const int fd = open(m_temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) {
    m_error = errno ? errno : EIO;
    m_work.Remove();
    m_temp.clear();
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
  m_file = fdopen(fd, "wb");
  if (!m_file) {
    m_error = errno ? errno : EIO;
    close(fd);
    m_work.Remove();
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
  m_temp.clear();
  // The lock goes only now: until the rename, the temporary file is in use.
  m_work.Remove();
  return ok;
}

void AtomicFile::Abort() {
  if (m_file) {
    std::fclose(m_file);
    m_file = nullptr;
  }
  m_temp.clear();
  m_work.Remove();
}

bool WriteFileAtomic(const std::string& target, std::string_view bytes, int* error) {
  AtomicFile f;
  const bool written = f.Open(target) && f.Write(bytes) && f.Commit();
  if (error) *error = written ? 0 : f.Error();
  return written;
}

}  // namespace platform

#pragma once
#include <cstdio>
#include <string>
#include <string_view>

namespace platform {

// Writes a file so that the old one stays whole until the new one is complete:
// the data goes to a temporary file beside the target ("<target>.tmpXXXXXX"),
// which replaces the target only on Commit(). Destroying an uncommitted writer
// removes the temporary file and leaves the target as it was. The temporary
// file carries a work lock while it is written (platform/os/worklock.h): one
// that a killed writer left behind is removed when the target is next written.
class AtomicFile {
 public:
  AtomicFile() = default;
  ~AtomicFile();
  AtomicFile(const AtomicFile&) = delete;
  AtomicFile& operator=(const AtomicFile&) = delete;

  bool Open(const std::string& target);
  std::FILE* Stream() const { return m_file; }
  bool Write(const void* data, size_t size);
  bool Write(std::string_view text) { return Write(text.data(), text.size()); }
  // Hands what was written since the last call to the disk without waiting
  // for it, once enough has gathered, and drops the pages handed over before
  // from the cache: the final sync then has little left to do, and a large
  // file does not crowd the cache. Writers call it after each block.
  void StartWriteBack();
  // Flushes, syncs and renames over the target; false (target untouched) on any failure.
  bool Commit();
  void Abort();
  const std::string& TempPath() const { return m_temp; }
  // The system's error number of the first failure (of Open, Write, the
  // write-back or Commit); 0 while none failed.
  int Error() const { return m_error; }

 private:
  std::string m_target;
  std::string m_temp;
  std::FILE* m_file = nullptr;
  // A second descriptor of the temporary file: its lock outlives the stream until the rename.
  int m_lock = -1;
  bool m_failed = false;
  int m_error = 0;
  long long m_handed = 0;   // bytes handed to the disk so far
  long long m_dropped = 0;  // bytes dropped from the cache so far

  void Fail();
};

// Whole-file convenience form of AtomicFile.
bool WriteFileAtomic(const std::string& target, std::string_view bytes);

}  // namespace platform

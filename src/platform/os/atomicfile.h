#pragma once
#include <cstdio>
#include <string>
#include <string_view>

#include "platform/os/worklock.h"

namespace platform {

// Writes a file so that the old one stays whole until the new one is complete:
// the data goes to a temporary file of the target's name in a work folder
// beside the target (".write-XXXXXX", platform/os/worklock.h), which replaces
// the target only on Commit(). Destroying an uncommitted writer removes the
// temporary file and leaves the target as it was. What a killed writer left
// behind is removed when any job next writes into that folder.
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
  // Holds the temporary file until it replaced the target or was given up.
  WorkFolder m_work;
  bool m_failed = false;
  int m_error = 0;
  long long m_handed = 0;   // bytes handed to the disk so far
  long long m_dropped = 0;  // bytes dropped from the cache so far

  void Fail();
};

// Whole-file convenience form of AtomicFile; on failure `error`, when given,
// holds the system's error number (0 when none was given).
bool WriteFileAtomic(const std::string& target, std::string_view bytes, int* error = nullptr);

}  // namespace platform

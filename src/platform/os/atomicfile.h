#pragma once
#include <cstdio>
#include <string>
#include <string_view>

namespace platform {

// Writes a file so that the old one stays whole until the new one is complete:
// the data goes to a temporary file beside the target, which replaces the
// target only on Commit(). Destroying an uncommitted writer removes the
// temporary file and leaves the target as it was.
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
  // Flushes, syncs and renames over the target; false (target untouched) on any failure.
  bool Commit();
  void Abort();
  const std::string& TempPath() const { return m_temp; }

 private:
  std::string m_target;
  std::string m_temp;
  std::FILE* m_file = nullptr;
  bool m_failed = false;
};

// Whole-file convenience form of AtomicFile.
bool WriteFileAtomic(const std::string& target, std::string_view bytes);

}  // namespace platform

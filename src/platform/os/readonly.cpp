/*
 * Tells whether an existing file is protected from replacement, by its mode bits and then by this
 * process's access.
 */
#include "platform/os/readonly.h"

#include <sys/stat.h>
#include <unistd.h>

namespace platform {

bool IsMarkedReadOnly(const std::string& path) {
  struct stat st {};
  if (path.empty() || stat(path.c_str(), &st) != 0) return false;
  // Checked before access(), which can grant root write access despite the missing bits.
  if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) return true;
  return access(path.c_str(), W_OK) != 0;
}

}  // namespace platform

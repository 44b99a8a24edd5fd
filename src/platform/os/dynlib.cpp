/*
 * Wraps dlopen, dlsym and dlclose around one handle that a single object owns: a move takes the
 * handle and leaves null behind, so only the new owner closes it. Open drops the library held
 * before, even when the new load fails.
 */
#include "platform/os/dynlib.h"

#include <dlfcn.h>

#include <utility>

namespace platform {

DynLib::~DynLib() { Close(); }

DynLib::DynLib(DynLib&& other) noexcept
    : m_handle(std::exchange(other.m_handle, nullptr)),
      m_path(std::move(other.m_path)),
      m_error(std::move(other.m_error)) {}

DynLib& DynLib::operator=(DynLib&& other) noexcept {
  if (this != &other) {
    Close();
    m_handle = std::exchange(other.m_handle, nullptr);
    m_path = std::move(other.m_path);
    m_error = std::move(other.m_error);
  }
  return *this;
}

bool DynLib::Open(const std::string& path) {
  Close();
  m_error.clear();
  m_path = path;
  // RTLD_LOCAL keeps one plug-in's symbols from answering for another's.
  m_handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!m_handle) {
    const char* e = dlerror();
    m_error = e ? e : "cannot load " + path;
    return false;
  }
  return true;
}

void DynLib::Close() {
  if (m_handle) {
    dlclose(m_handle);
    m_handle = nullptr;
  }
}

void* DynLib::Symbol(const char* name) const {
  if (!m_handle) {
    m_error = "library not loaded";
    return nullptr;
  }
  // An earlier failure's message is cleared first, so that the text read after a null result
  // belongs to this lookup.
  dlerror();
  void* p = dlsym(m_handle, name);
  if (!p) {
    const char* e = dlerror();
    m_error = e ? e : std::string("missing symbol ") + name;
  }
  return p;
}

}  // namespace platform

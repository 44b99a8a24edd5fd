#pragma once
#include <string>

namespace platform {

// One loaded shared object (a plug-in or an optional library). Closing happens
// in the destructor unless Release() handed the handle over.
class DynLib {
 public:
  DynLib() = default;
  ~DynLib();
  DynLib(const DynLib&) = delete;
  DynLib& operator=(const DynLib&) = delete;
  DynLib(DynLib&& other) noexcept;
  DynLib& operator=(DynLib&& other) noexcept;

  // Loads the file; false with Error() set when it cannot be loaded.
  bool Open(const std::string& path);
  void Close();
  bool IsOpen() const { return m_handle != nullptr; }
  // The address of an exported symbol, or null (Error() then says why).
  void* Symbol(const char* name) const;
  template <typename F>
  F Function(const char* name) const {
    return reinterpret_cast<F>(Symbol(name));
  }
  const std::string& Error() const { return m_error; }
  const std::string& Path() const { return m_path; }

 private:
  void* m_handle = nullptr;
  std::string m_path;
  mutable std::string m_error;
};

}  // namespace platform

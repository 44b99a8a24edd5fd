#include "platform/os/modulehandle.h"

#include <dlfcn.h>

namespace platform {

ModuleHandle LoadModule(const std::string& path, std::string* error) {
  // RTLD_LOCAL keeps one plug-in's symbols from answering for another's.
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle && error) {
    const char* e = dlerror();
    *error = e ? e : "cannot load " + path;
  }
  return handle;
}

void* ModuleSymbol(ModuleHandle module, const char* name) {
  if (!module || !name) return nullptr;
  dlerror();
  return dlsym(module, name);
}

void FreeModule(ModuleHandle module) {
  if (module) dlclose(module);
}

}  // namespace platform

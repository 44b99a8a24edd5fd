#include "platform/os/modulehandle.h"

#include <dlfcn.h>

namespace platform {

ModuleHandle LoadModule(const std::string& path, std::string* error) {
  // RTLD_LOCAL keeps one plug-in's symbols from answering for another's. A plug-in stays mapped
  // once loaded (RTLD_NODELETE): Qt keeps pointers to the type descriptions a plug-in registers
  // from its own copies, and a later use after the plug-in went away read unmapped memory.
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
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

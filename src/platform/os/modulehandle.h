#pragma once
#include <string>

namespace platform {

// A shared object whose owner decides when it is unloaded: the handle is a
// plain value that may be copied freely, and only FreeModule unloads. For
// plug-ins whose code must stay loaded while objects they made are alive.
using ModuleHandle = void*;

// Null when the file cannot be loaded; *error (when given) then says why.
ModuleHandle LoadModule(const std::string& path, std::string* error = nullptr);
// The address of an exported symbol, or null.
void* ModuleSymbol(ModuleHandle module, const char* name);
// Nothing for a null handle.
void FreeModule(ModuleHandle module);

}  // namespace platform

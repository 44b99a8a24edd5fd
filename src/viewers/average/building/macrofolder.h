#pragma once
// The averaging macros of the shared macro folder as the Average Manager
// shows them: the ".max" macros by name, and the super macros (".sma"), text
// files naming one macro a line, that select several macros at once.

#include <string>
#include <vector>

#include "viewers/average/building/averagebuild.h"

namespace averageviewer {

// The names (file names without folder and extension) of the files of the
// folder with the extension (any case), sorted.
std::vector<std::string> ListMacroFiles(std::string const& folder, char const* extension);

// The macros a super macro selects, as the names of `macros` they match
// (any case), in the order of `macros`. Lines naming a macro whose file is
// missing or unreadable, and lines holding a path separator or "..", select
// nothing. Empty when the file cannot be read.
std::vector<std::string> ReadSuperMacro(std::string const& folder, std::string const& path,
                                        std::vector<std::string> const& macros);

// Writes the names, one a line, through a temporary file; false when the
// file could not be written (an existing file stays whole).
bool WriteSuperMacro(std::string const& path, std::vector<std::string> const& names);

// The macros of the names loaded from the folder, in order.
MacroList LoadMacros(std::string const& folder, std::vector<std::string> const& names);

}  // namespace averageviewer

/*
 * Lists the macros of a folder, resolves a super macro to listed names, writes such a file and
 * loads macros by name. Macros pass between the functions as bare file stems, so ReadSuperMacro
 * takes the result of ListMacroFiles and its own result can go on to LoadMacros. Both put the
 * folder straight before the name, so the folder must end with a separator or be empty.
 */
#include "viewers/average/building/macrofolder.h"

#include <unistd.h>

#include <QString>
#include <algorithm>
#include <filesystem>
#include <fstream>

#include "platform/os/atomicfile.h"

namespace averageviewer {

namespace {

bool SameNoCase(std::string const& a, std::string const& b) {
  return QString::fromStdString(a).compare(QString::fromStdString(b), Qt::CaseInsensitive) == 0;
}

}  // namespace

std::vector<std::string> ListMacroFiles(std::string const& folder, char const* extension) {
  namespace fs = std::filesystem;
  std::vector<std::string> names;
  std::error_code ec;
  // The error code keeps the iterator from throwing: a folder that cannot be opened ends the loop
  // at once and gives an empty list.
  for (fs::directory_iterator it(folder.empty() ? "." : folder, ec), end; !ec && it != end;
       it.increment(ec)) {
    if (!it->is_regular_file(ec)) continue;
    if (SameNoCase(it->path().extension().string(), extension)) names.push_back(it->path().stem().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::vector<std::string> ReadSuperMacro(std::string const& folder, std::string const& path,
                                        std::vector<std::string> const& macros) {
  std::ifstream in(path);
  std::vector<std::string> lines;
  std::string line;
  while (in && std::getline(in, line)) {
    // getline keeps the carriage return of a CRLF file, and "Alpha\r" would match no macro.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // A line is a macro's name, never a path: it may not leave the folder.
    if (line.empty() || line.find_first_of("/\\") != std::string::npos ||
        line.find("..") != std::string::npos)
      continue;
    lines.push_back(line);
  }
  // Matched against the listed macros (names in any case), each of whose
  // file must still be there to be read.
  std::vector<std::string> selected;
  // Walking the listed macros, not the lines, also takes out repeats: lines "b", "a", "b" against
  // macros A and B select A, B.
  for (std::string const& name : macros)
    if (std::any_of(lines.begin(), lines.end(), [&](std::string const& l) { return SameNoCase(l, name); }) &&
        access((folder + name + ".max").c_str(), R_OK) == 0)
      selected.push_back(name);
  return selected;
}

bool WriteSuperMacro(std::string const& path, std::vector<std::string> const& names) {
  std::string text;
  for (std::string const& n : names) text += n + "\n";
  return platform::WriteFileAtomic(path, text);
}

MacroList LoadMacros(std::string const& folder, std::vector<std::string> const& names) {
  MacroList macros;
  for (std::string const& n : names) {
    auto macro = std::make_unique<ErpMacroType>();
    macro->Load((folder + n + ".max").c_str());
    macros.push_back(std::move(macro));
  }
  return macros;
}

}  // namespace averageviewer

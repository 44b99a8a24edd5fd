/*
 * Handles what a program reads from its command line: the information options and the file
 * arguments. AnswerInfoOptions takes the running program's file name, looks it up in the table of
 * programs and prints its usage, version and documentation page. CommandLineFiles works separately
 * and returns the remaining arguments as paths.
 */
#include "platform/os/programinfo.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <string_view>

#include "platform/os/folders.h"

namespace platform {
namespace build {
// The extern is needed: a const array at namespace scope otherwise has internal linkage and could
// not refer to a definition elsewhere.
extern const char kVersion[];
extern const char kCommit[];
extern const char kSourceDocs[];
}  // namespace build

namespace {

// No field may be null, as they are compared or printed directly; an empty arguments string leaves
// the usage line with the name alone.
struct ProgramLine {
  const char* name;
  const char* summary;
  const char* arguments;
};

// One line a program of the suite (data/programs.txt).
constexpr ProgramLine kPrograms[] = {
#include "qex_programs.inc"
};

const ProgramLine* FindProgram(std::string_view name) {
  for (const ProgramLine& p : kPrograms)
    if (name == p.name) return &p;
  return nullptr;
}

}  // namespace

std::string SuiteVersion() { return std::string(build::kVersion) + " (commit " + build::kCommit + ")"; }

std::string ProgramDocPath(const std::string& program) {
  // Installed: <prefix>/lib/qexstudio/<program> beside <prefix>/share/doc/qexstudio/.
  const std::string page = (program == "ica32" ? std::string("ComponentSplitter") : program) + ".md";
  std::error_code ec;
  // The joined text needs ProgramFolder() to end in a slash: "/usr/lib/qexstudio/" leads to
  // "/usr/share/doc/qexstudio". weakly_canonical accepts a path that does not exist, so the folder
  // test below decides between installed and source pages.
  const std::filesystem::path installed =
      std::filesystem::weakly_canonical(ProgramFolder() + "../../share/doc/qexstudio", ec);
  if (!ec && IsDirectory(installed.string())) return (installed / page).string();
  return std::string(build::kSourceDocs) + "/" + page;
}

int AnswerInfoOptions(int argc, char** argv) {
  bool help = false, version = false;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) help = true;
    if (std::strcmp(argv[i], "--version") == 0) version = true;
  }
  if (!help && !version) return -1;
  std::string program = ProgramPath();
  // Without a slash find_last_of gives npos, and npos + 1 wraps to 0, which keeps the whole name.
  program = program.substr(program.find_last_of('/') + 1);
  // The version is tested first, so it wins when both options are given.
  if (version) {
    std::cout << program << " of the QexStudio suite " << SuiteVersion() << "\n";
    return 0;
  }
  // Null for a program not in the table; the usage is then printed without arguments or summary.
  const ProgramLine* line = FindProgram(program);
  std::cout << "usage: " << program;
  if (line && *line->arguments) std::cout << " " << line->arguments;
  std::cout << "\n       " << program << " --help | --version\n\n";
  if (line) std::cout << line->summary << ".\n";
  std::cout << "Part of the QexStudio suite for EEG and brain-computer-interface work, version "
            << SuiteVersion() << ".\n";
  std::cout << "Its page: " << ProgramDocPath(program) << "\n";
  return 0;
}

std::vector<std::string> CommandLineFiles(int argc, char** argv,
                                          std::initializer_list<std::string_view> valued) {
  std::vector<std::string> files;
  bool options = true;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (options && arg == "--") {
      options = false;
      continue;
    }
    if (options && std::find(valued.begin(), valued.end(), arg) != valued.end()) {
      // Steps over the option's value, even one that starts with '-'; if the option is the last
      // argument, the loop simply ends.
      ++i;
      continue;
    }
    // A lone "-" is kept as a file name, and "--name=value" is skipped as one argument.
    if (options && arg.size() > 1 && arg[0] == '-') continue;
    std::error_code ec;
    // Relative names resolve against the current folder at the time of the call, so this must run
    // before any change of folder. On an error the argument is kept as typed.
    const std::filesystem::path absolute = std::filesystem::absolute(std::filesystem::path(arg), ec);
    files.push_back(ec ? std::string(arg) : absolute.lexically_normal().string());
  }
  return files;
}

}  // namespace platform

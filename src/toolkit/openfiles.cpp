#include "toolkit/openfiles.h"

#include <filesystem>
#include <string_view>

#include "platform/os/folders.h"
#include "platform/os/programinfo.h"
#include "syscore/user.h"

namespace toolkit {

namespace {

constexpr char kFolderKey[] = "LastFolder";

// The profile section of the running program: its file's name, kept to the
// characters an XML element name takes.
std::string ProgramSection() {
  std::string name = std::filesystem::path(platform::ProgramPath()).filename().string();
  std::string section;
  for (char c : name)
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-')
      section.push_back(c);
  if (section.empty() ||
      !((section[0] >= 'A' && section[0] <= 'Z') || (section[0] >= 'a' && section[0] <= 'z')))
    section.insert(0, "Program");
  return section;
}

}  // namespace

std::string LastOpenFolder() {
  const UserType profile("", "", 40);
  char folder[4096] = {};
  profile.GetString(ProgramSection().c_str(), kFolderKey, folder, sizeof folder, "");
  return platform::IsDirectory(folder) ? std::string(folder) : std::string();
}

void RememberOpenFolder(std::string const& file, UserType* user) {
  if (file.empty()) return;
  std::error_code ec;
  std::filesystem::path absolute = std::filesystem::absolute(std::filesystem::path(file), ec);
  if (ec) absolute = file;
  std::string folder = absolute.lexically_normal().parent_path().string();
  if (folder.empty() || !platform::IsDirectory(folder)) return;
  if (folder.back() != '/') folder.push_back('/');
  const std::string section = ProgramSection();
  UserType profile("", "", 40);
  profile.PutString(section.c_str(), kFolderKey, folder.c_str());
  profile.Save();
  if (user) user->PutString(section.c_str(), kFolderKey, folder.c_str());
}

}  // namespace toolkit

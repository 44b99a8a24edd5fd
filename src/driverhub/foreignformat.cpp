#include "driverhub/foreignformat.h"

#include <strings.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "driverhub/contentclaim.h"
#include "tracecore/recording/descriptors.h"

namespace driverhub {

namespace {

// Enough for a MATLAB file's text header and the root element of an XML
// document after its declaration and comments.
constexpr std::streamsize kHead = 4096;

std::string Head(std::string const& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return {};
  std::string head(static_cast<size_t>(kHead), '\0');
  in.read(head.data(), kHead);
  head.resize(static_cast<size_t>(in.gcount()));
  return head;
}

bool EndsWithNoCase(std::string const& text, char const* end) {
  const size_t n = std::char_traits<char>::length(end);
  return text.size() >= n && strcasecmp(text.c_str() + text.size() - n, end) == 0;
}

// The folder of an EGI MFF recording the path is or lies in; empty when none.
std::string MffFolder(std::filesystem::path const& path) {
  for (std::filesystem::path p = path; !p.empty() && p != p.root_path(); p = p.parent_path()) {
    if (EndsWithNoCase(p.filename().string(), ".mff")) return p.filename().string();
  }
  return {};
}

// A MATLAB file of version 5 or 7.3 opens with a text header of 116 bytes:
// "MATLAB 5.0 MAT-file, Platform: ..., Created on: ...".
bool IsMatlab(std::string const& head) {
  const std::string text = head.substr(0, 116);
  return text.rfind("MATLAB", 0) == 0 && text.find("MAT-file") != std::string::npos;
}

// An ASCII average of ANT or BESA: "Npts= 1001 TSB= -200 DI= 1 SB= 1 SC= 200".
bool IsAsciiAverage(std::string const& head) {
  size_t i = 0;
  if (head.rfind("\xEF\xBB\xBF", 0) == 0) i = 3;
  while (i < head.size() && (head[i] == ' ' || head[i] == '\t')) ++i;
  return head.compare(i, 5, "Npts=") == 0;
}

}  // namespace

std::string ForeignFormat(std::string const& path) {
  namespace fs = std::filesystem;
  std::error_code ec;
  const fs::path p(path);
  if (const std::string mff = MffFolder(p); !mff.empty()) {
    if (fs::is_directory(p, ec)) return "an EGI MFF recording (a folder)";
    return "a file of an EGI MFF recording (the folder " + mff + ")";
  }
  if (!fs::is_regular_file(p, ec)) return {};
  const std::string head = Head(path);
  const std::string name = p.filename().string();
  if (IsMatlab(head))
    return EndsWithNoCase(name, ".set") ? "an EEGLAB data set (a MATLAB file)" : "a MATLAB file";
  if (EndsWithNoCase(name, ".fdt")) return "the sample file of an EEGLAB data set";
  if (IsAsciiAverage(head)) return "an ANT ASCII average (.avr)";
  if (head.find("http://www.egi.com/") != std::string::npos && head.find('<') != std::string::npos)
    return "a file of an EGI MFF recording";
  return {};
}

std::string ForeignFormatText(std::string const& what, std::vector<std::string> const& reads) {
  std::string text = "It is " + what + ", a format the suite does not read.";
  if (reads.empty()) return text;
  text += " The formats it reads: ";
  for (size_t i = 0; i < reads.size(); ++i) text += (i ? ", " : "") + reads[i];
  return text + ".";
}

std::string MisnamedForeignText(std::string const& path, std::vector<FileTypeDescr const*> const& readable) {
  namespace fs = std::filesystem;
  std::error_code ec;
  const fs::path p(path);
  if (!fs::is_regular_file(p, ec) || !ForeignFormat(path).empty()) return {};
  const std::string name = p.filename().string();
  std::string named, why;
  if (EndsWithNoCase(name, ".set")) {
    named = "an EEGLAB data set (.set)";
    why = "it is not a MATLAB file, as data sets are";
  } else if (EndsWithNoCase(name, ".avr")) {
    named = "an ASCII average (.avr)";
    why = "its first line does not begin with \"Npts=\", as averages' do";
  } else {
    return {};
  }
  std::string text =
      "It is named as " + named + ", a format the suite does not read, but it is not one: " + why;
  std::vector<std::string> reads;
  bool told = false;
  for (FileTypeDescr const* f : readable) {
    if (!f) continue;
    reads.emplace_back(f->GetDescription());
    // A recording of the suite's formats renamed: its content says which.
    if (!told && !f->m_vSignatures.empty() && ContentClaim(*f, path) == Claim::Yes) {
      text += " (its content is that of a " + std::string(f->GetDescription()) + ")";
      told = true;
    }
  }
  text += ".";
  if (reads.empty()) return text;
  text += " The formats it reads: ";
  for (size_t i = 0; i < reads.size(); ++i) text += (i ? ", " : "") + reads[i];
  return text + ".";
}

std::string NoReaderOfFile(std::list<FileTypeDescr const*> const& claimants,
                           std::vector<FileTypeDescr const*> const& readable, std::string const& path) {
  // A format of the suite that takes the file by its name and content reads it.
  if (claimants.empty() || !FormatByContent(claimants, path)) {
    if (const std::string what = ForeignFormat(path); !what.empty()) {
      std::vector<std::string> reads;
      for (FileTypeDescr const* f : readable)
        if (f) reads.emplace_back(f->GetDescription());
      return ForeignFormatText(what, reads);
    }
  }
  if (claimants.empty())
    if (std::string text = MisnamedForeignText(path, readable); !text.empty()) return text;
  return NoFormatReadsIt(claimants, path);
}

}  // namespace driverhub

#include "driverhub/contentclaim.h"

#include <strings.h>

#include <cctype>
#include <charconv>
#include <fstream>

#include "tracecore/recording/descriptors.h"

namespace driverhub {

namespace {

// Enough for a BCI2000 header's first line and a competition file's first
// line of samples.
constexpr std::streamsize kHead = 64 * 1024;

bool Read(std::string const& path, std::string& head) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  head.assign(static_cast<size_t>(kHead), '\0');
  in.read(head.data(), kHead);
  head.resize(static_cast<size_t>(in.gcount()));
  return true;
}

bool StartsWith(std::string const& text, char const* prefix) { return text.rfind(prefix, 0) == 0; }

// A BCI2000 file opens with its header's first line: "BCI2000V= ..." from
// version 1.1, "HeaderLen= ..." before.
bool IsBci2000(std::string const& head) {
  size_t i = 0;
  while (i < head.size() && (head[i] == ' ' || head[i] == '\t')) ++i;
  const std::string rest = head.substr(i, 16);
  return StartsWith(rest, "BCI2000V=") || StartsWith(rest, "HeaderLen=");
}

// A competition signal file is text: its first line that is not blank holds
// numbers only, separated by blanks.
bool IsNumberText(std::string const& head) {
  if (head.find('\0') != std::string::npos) return false;
  size_t begin = 0;
  while (begin < head.size()) {
    size_t end = head.find('\n', begin);
    const bool whole = end != std::string::npos;
    if (!whole) end = head.size();
    bool blank = true, numbers = true;
    size_t i = begin;
    while (i < end) {
      while (i < end && std::isspace(static_cast<unsigned char>(head[i]))) ++i;
      if (i == end) break;
      size_t j = i;
      while (j < end && !std::isspace(static_cast<unsigned char>(head[j]))) ++j;
      blank = false;
      char const* b = head.data() + i + (head[i] == '+' ? 1 : 0);
      double v = 0;
      const auto r = std::from_chars(b, head.data() + j, v);
      if (r.ec != std::errc() || r.ptr != head.data() + j) numbers = false;
      i = j;
    }
    // A line cut by the end of the head is judged by what was read of it.
    if (!blank) return numbers;
    if (!whole) break;
    begin = end + 1;
  }
  return false;
}

// The rule of the format, if it has one, on the file's first bytes.
Claim ClaimOf(FileTypeDescr const& format, std::string const* head) {
  char const* driver = format.m_sDriverFileName.c_str();
  const bool withSignature = !format.m_vSignatures.empty();
  const bool bci2000 = strcasecmp(driver, "Bci2000Import.QXD") == 0;
  const bool competition = strcasecmp(driver, "CompetitionImport.QXD") == 0;
  if (!head || (!withSignature && !bci2000 && !competition)) return Claim::Unknown;
  bool yes = false;
  if (withSignature) {
    for (std::string const& s : format.m_vSignatures)
      if (StartsWith(*head, s.c_str())) yes = true;
  } else {
    yes = bci2000 ? IsBci2000(*head) : IsNumberText(*head);
  }
  return yes ? Claim::Yes : Claim::No;
}

}  // namespace

Claim ContentClaim(FileTypeDescr const& format, std::string const& path) {
  std::string head;
  return ClaimOf(format, Read(path, head) ? &head : nullptr);
}

FileTypeDescr const* FormatByContent(std::list<FileTypeDescr const*> const& candidates,
                                     std::string const& path) {
  // The file is read once for all the candidates' rules.
  std::string head;
  const bool read = Read(path, head);
  FileTypeDescr const* unknown = nullptr;
  for (FileTypeDescr const* f : candidates) {
    if (!f) continue;
    const Claim c = ClaimOf(*f, read ? &head : nullptr);
    if (c == Claim::Yes) return f;
    if (c == Claim::Unknown && !unknown) unknown = f;
  }
  return unknown;
}

std::string NoFormatReadsIt(std::list<FileTypeDescr const*> const& candidates, std::string const& path) {
  size_t count = 0;
  std::string names;
  for (FileTypeDescr const* f : candidates) {
    if (!f) continue;
    ++count;
    names += std::string(names.empty() ? "" : ", ") + f->GetDescription();
  }
  if (count < 2 || FormatByContent(candidates, path)) return {};
  return "Its header cannot be read: its content is that of none of the formats its name may stand for (" +
         names + ").";
}

}  // namespace driverhub

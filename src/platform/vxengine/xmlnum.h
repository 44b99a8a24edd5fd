#pragma once
#include <charconv>
#include <cmath>
#include <cstdio>
#include <pugixml.hpp>
#include <sstream>
#include <string>

#include "platform/os/atomicfile.h"

namespace vxengine {

// Numbers in the kernel's files always carry a dot, whatever the user's locale.
inline std::string FormatDouble(double v) {
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, r.ptr);
}

inline bool ParseDouble(const char* s, double& v) {
  if (!s) return false;
  std::string t(s);
  const char* b = t.c_str();
  const char* e = b + t.size();
  while (b < e && (*b == ' ' || *b == '\t' || *b == '\n' || *b == '\r')) ++b;
  while (e > b && (e[-1] == ' ' || e[-1] == '\t' || e[-1] == '\n' || e[-1] == '\r')) --e;
  if (b < e && *b == '+') ++b;
  auto r = std::from_chars(b, e, v);
  return r.ec == std::errc() && r.ptr == e && std::isfinite(v);
}

inline bool ParseInt(const char* s, long long& v) {
  if (!s) return false;
  std::string t(s);
  const char* b = t.c_str();
  const char* e = b + t.size();
  auto r = std::from_chars(b, e, v);
  return r.ec == std::errc() && r.ptr == e;
}

// The whole content of a file; false when it cannot be read.
inline bool ReadWholeFile(const char* path, std::string& out) {
  if (!path) return false;
  std::FILE* f = std::fopen(path, "rb");
  if (!f) return false;
  char buf[65536];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
  const bool ok = !std::ferror(f);
  std::fclose(f);
  return ok;
}

// Saves the document through a temporary file; false when it cannot be written.
inline bool SaveXml(const pugi::xml_document& doc, const char* path) {
  if (!path) return false;
  std::ostringstream os;
  doc.save(os, "  ");
  return platform::WriteFileAtomic(path, os.str());
}

}  // namespace vxengine

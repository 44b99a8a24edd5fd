#include "platform/os/fileversion.h"

#include <fstream>
#include <string>
#include <vector>

namespace platform {

namespace {

// This library holds the marker text too (below), without digits after it: a
// marker counts only when a version follows.
const char kVersionMarker[] = "QEX-FILE-VERSION:";

// "a.b.c.d" at the start of text (four decimal numbers, nothing numeric after),
// or empty.
std::string VersionAt(const std::string& text, size_t pos) {
  std::string out;
  for (int part = 0; part < 4; ++part) {
    size_t start = pos;
    while (pos < text.size() && pos - start < 10 && text[pos] >= '0' && text[pos] <= '9') ++pos;
    if (pos == start) return {};
    out.append(text, start, pos - start);
    if (part < 3) {
      if (pos >= text.size() || text[pos] != '.') return {};
      out.push_back('.');
      ++pos;
    }
  }
  if (pos < text.size() && ((text[pos] >= '0' && text[pos] <= '9') || text[pos] == '.')) return {};
  return out;
}

}  // namespace

std::string FileVersion(const std::string& path) {
  if (path.empty()) return {};
  std::ifstream in(path, std::ios::binary);
  if (!in) return {};
  const std::string marker = kVersionMarker;
  // Enough bytes after a marker to hold the longest version text.
  const size_t tail = marker.size() + 48;
  std::string buffer;
  std::vector<char> chunk(1 << 16);
  bool atEnd = false;
  while (!atEnd) {
    in.read(chunk.data(), static_cast<std::streamsize>(chunk.size()));
    const std::streamsize got = in.gcount();
    atEnd = got <= 0 || !in;
    buffer.append(chunk.data(), static_cast<size_t>(got > 0 ? got : 0));
    // Markers too close to the end of a chunk are looked at again with the next.
    const size_t limit = atEnd ? buffer.size() : (buffer.size() > tail ? buffer.size() - tail : 0);
    for (size_t at = buffer.find(marker); at != std::string::npos && at < limit;
         at = buffer.find(marker, at + 1)) {
      std::string version = VersionAt(buffer, at + marker.size());
      if (!version.empty()) return version;
    }
    if (!atEnd) buffer.erase(0, limit);
  }
  return {};
}

}  // namespace platform

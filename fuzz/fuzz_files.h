#pragma once
// What the fuzz targets that read files share: a private folder that goes at
// exit, quiet message boxes, writing the input as a file, and the text an
// object's XML writer makes.
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <pugixml.hpp>
#include <sstream>
#include <string>

#include "platform/os/msgsink.h"

namespace fuzzfiles {

// The folder, with a trailing separator.
inline std::string const& Folder() {
  static const std::string folder = [] {
    // Every run writes files (and a close syncs them): memory-backed is far faster.
    char shm[] = "/dev/shm/qexfuzz.XXXXXX";
    char tmp[] = "/tmp/qexfuzz.XXXXXX";
    char const* made = mkdtemp(shm);
    if (!made) made = mkdtemp(tmp);
    platform::SetBoxSink([](platform::BoxRequest const& r) { return r.defaultAnswer; });
    static std::string kept = made ? made : "";
    if (made) std::atexit([] { std::filesystem::remove_all(kept); });
    return std::string(made ? made : "/tmp") + "/";
  }();
  return folder;
}

inline void Write(std::string const& path, void const* data, size_t size) {
  std::ofstream(path, std::ios::binary | std::ios::trunc)
      .write(static_cast<char const*>(data), static_cast<std::streamsize>(size));
}

// The document an object writes under a "DOC" root (its WriteXML), as text.
template <typename T>
std::string Written(T const& object) {
  pugi::xml_document doc;
  pugi::xml_node root = doc.append_child("DOC");
  object.WriteXML(root);
  std::ostringstream os;
  doc.save(os, "", pugi::format_raw);
  return os.str();
}

}  // namespace fuzzfiles

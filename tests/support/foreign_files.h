#pragma once
// Files of formats the suite does not read, as other EEG programs write them,
// and the words their refusal must hold: what the file is. Every program that
// opens recordings refuses them in one box, in these words.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "support/neuroscan_file.h"
#include "support/test_support.h"

namespace qextest {

struct ForeignFile {
  std::string name;  // the file a user opens, in the case's folder
  std::function<void(std::string const& path)> make;
  std::string words;  // what the refusal must say of the file
  bool suiteRefuses;  // refused as a format the suite does not read (else by its reader)
};

// A MATLAB 5 file: its 116-byte text, the subsystem offset, version and
// byte-order mark, then one element (EEGLAB writes its "EEG" structure so).
inline std::string MatlabBytes() {
  std::string text = "MATLAB 5.0 MAT-file, Platform: GLNXA64, Created on: Mon Jan  8 10:00:00 2024";
  text.resize(116, ' ');
  return text + std::string(8, '\0') + std::string("\x00\x01IM", 4) + std::string("\x0f\0\0\0\x40\0\0\0", 8) +
         std::string(64, '\x5a');
}

inline std::vector<ForeignFile> ForeignFiles() {
  namespace fs = std::filesystem;
  return {
      {"eeglab.set", [](std::string const& p) { WriteFile(p, MatlabBytes()); },
       "an EEGLAB data set (a MATLAB file)", true},
      {"average.avr",
       [](std::string const& p) {
         WriteFile(p,
                   "Npts= 3   TSB= -100.000 DI= 4.000000 SB= 1.000 SC= 200.0 Nsubjects= 12\nFp1 Fp2\n"
                   "0.1 0.2 0.3\n0.4 0.5 0.6\n");
       },
       "an ANT ASCII average (.avr)", true},
      {"rec.mff/info.xml",
       [](std::string const& p) {
         fs::create_directories(fs::path(p).parent_path());
         WriteFile(p,
                   "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
                   "<fileInfo xmlns=\"http://www.egi.com/info_mff\" "
                   "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">\n"
                   "<mffVersion>3</mffVersion><recordTime>2024-01-08T10:00:00.000000+01:00</recordTime>"
                   "</fileInfo>\n");
       },
       "a file of an EGI MFF recording (the folder rec.mff)", true},
      {"rec.mff/signal1.bin",
       [](std::string const& p) {
         fs::create_directories(fs::path(p).parent_path());
         WriteFile(p, std::string("\x01\0\0\0\x24\0\0\0", 8) + std::string(400, '\x11'));
       },
       "a file of an EGI MFF recording (the folder rec.mff)", true},
      // Named as files of those formats, holding something else: told by the
      // name, then why they are not such files.
      {"notes.set", [](std::string const& p) { WriteFile(p, "Subject 12, session 2\nsee the lab book\n"); },
       "It is named as an EEGLAB data set (.set)", true},
      {"grand.avr",
       [](std::string const& p) { WriteFile(p, std::string("\x89PNG\r\n\x1a\n", 8) + std::string(64, '\0')); },
       "It is named as an ASCII average (.avr)", true},
      // A continuous recording whose header counts more than the file holds.
      {"long.cnt",
       [](std::string const& p) {
         std::string b = NeuroscanRecording(1, 60000, 500, {{"Cz", 0, 1.0f, 1.0f}}, std::string(4000, '\1'));
         const uint32_t table = 900 + 75 + 3000;
         for (int i = 0; i < 4; ++i)
           b[886 + static_cast<size_t>(i)] = static_cast<char>((table >> (8 * i)) & 0xFF);
         WriteFile(p, b);
       },
       "It is a continuous Neuroscan recording", false},
  };
}

// Makes the case's file in `dir`: its path.
inline std::string MakeForeign(ForeignFile const& c, std::string const& dir) {
  const std::string path = dir + (!dir.empty() && dir.back() == '/' ? "" : "/") + c.name;
  c.make(path);
  return path;
}

}  // namespace qextest

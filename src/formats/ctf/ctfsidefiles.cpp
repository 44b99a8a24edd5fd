// The text side files of a CTF data set: named markers and head coils.
#include <cmath>
#include <fstream>
#include <sstream>

#include "formats/ctf/ctffileinfo.h"
#include "platform/os/numconv.h"
#include "tracecore/events/eventsmanager.h"
#include "tracecore/recording/traceinfo.h"

namespace {

// Caps the memory a side file can take at 4,194,304 lines; later lines are not read.
constexpr size_t kMaxLines = 1u << 22;

// A null path or a file that cannot be opened gives no lines, so a data set without side files
// still opens. Binary mode keeps carriage returns, which are cut here so that whole-line
// comparisons match.
std::vector<std::string> Lines(char const* path) {
  std::vector<std::string> lines;
  std::ifstream in(path ? path : "", std::ios::binary);
  std::string line;
  while (lines.size() < kMaxLines && std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

}  // namespace

// Each marker class is found by its "NAME:" line at i: the name is at i + 1, the count at i + 11
// and the first marker at i + 14. Malformed marker lines are skipped, and the result is 0 in each
// case.
int CtfFileInfoType::LoadMrkFile(char const* path) {
  const std::vector<std::string> lines = Lines(path);
  EventsManager* events = FileInfo::GetEvMgr();
  const unsigned int rate = static_cast<unsigned int>(m_rate);
  for (size_t i = 0; i < lines.size(); ++i) {
    if (lines[i] != "NAME:" || i + 1 >= lines.size()) continue;
    XEventType* type = CreateNewEventType(lines[i + 1].c_str(), Event::Class::Spot, Event::BuildMode::Editable, "");
    // Stays 0 when the count's line is absent or not a number, so the class then has no markers.
    long long count = 0;
    if (i + 11 < lines.size()) {
      std::istringstream ss(lines[i + 11]);
      ss >> count;
    }
    // The count is bounded by the lines that follow.
    for (long long k = 1; k <= count && i + 13 + static_cast<size_t>(k) < lines.size(); ++k) {
      std::istringstream ss(lines[i + 13 + static_cast<size_t>(k)]);
      ss.imbue(std::locale::classic());
      long long trial = 0;
      double seconds = 0;
      if (!(ss >> trial >> seconds) || !std::isfinite(seconds)) continue;
      // Trials count from 0 and the time is relative to the trial's start: trial 2 at 0.5 s, with
      // 1200 samples per trial at 600 Hz, is sample 2400 + 300 = 2700.
      const double sample = static_cast<double>(m_samplesPerTrial) * static_cast<double>(trial) + m_rate * seconds;
      if (!(sample >= 0 && sample < 2147483647.0) || !type || !events) continue;
      // The fraction of a sample is cut off, and one time serves as both start and stop because a
      // marker is a point.
      CtfTime at(static_cast<long long>(sample), rate);
      if (XSingleEvent* e = CreateNewSingleEvent(type, XTimeInterval(&at, &at), nullptr)) events->FastAddSingleEvent(e);
    }
  }
  return 0;
}

int CtfFileInfoType::LoadHeadCoilFile(char const* path) {
  const std::vector<std::string> lines = Lines(path);
  // Nine blocks of a heading and three lines "x = 2.81542".
  std::array<double, 27> coils{};
  size_t line = 1;
  int block = 0;
  for (; block < 9 && line + 2 < lines.size(); ++block, line += 4) {
    for (int axis = 0; axis < 3; ++axis) {
      std::istringstream ss(lines[line + static_cast<size_t>(axis)]);
      ss.imbue(std::locale::classic());
      std::string word, equals;
      double v = 0;
      // A malformed value ends the reading without failing the open, and m_headCoils keeps its
      // former values.
      if (!(ss >> word >> equals >> v) || !std::isfinite(v)) return 0;
      coils[static_cast<size_t>(block * 3 + axis)] = v;
    }
    if (block >= 3 && block <= 5) {
      static char const* const kNames[] = {"Nasion", "LeftEar", "RightEar"};
      // This is a copy, so fiducial points under other names survive when it is written back.
      auto points = GetFiducialPoints();
      points[kNames[block - 3]] = {coils[block * 3], coils[block * 3 + 1], coils[block * 3 + 2]};
      SetFiducialPoints(points);
    }
  }
  // Stored only when all nine blocks were read, so m_headCoils never holds a partial set.
  if (block == 9) m_headCoils = coils;
  return 0;
}

#pragma once
// Taking a native recording into the cleaner: opened with the native
// recording object, refused when its samples would not fit in memory, every
// physical sensor's samples copied into rows of floats, the spot types listed
// with the spacing of their events; and the settings proposed from the
// sampling rate and from the spacing of the chosen events.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tools/patterncleaner/cleanerengine.h"

class QexFileInfoType;
class SensorType;
class XEventType;
class FileInfo;

namespace patterncleaner {

// The limit counts 8 bytes a value, leaving room for the cleaned and removed
// copies an evaluation makes.
constexpr unsigned long long kMaxLoadBytes = 1073741824ULL;

extern char const* const kTooBigText;
extern char const* const kNoMemoryText;

enum class SizeCheck { Fits, TooBig, NoMemory };
// values = sensors x samples; available = bytes the kernel reports free (0: unknown).
SizeCheck CheckLoadSize(unsigned long long values, unsigned long long available);

struct SpotStats {
  XEventType const* type = nullptr;
  std::string label;
  unsigned long long count = 0;
  long long median = 0;
  double mean = 0;
  double sd = 0;
};

// Median (the upper middle one), mean and standard deviation (of a sample:
// over one less than their number) of the spacings; all 0 below two.
void SpacingFigures(std::vector<long long> spacings, long long& median, double& mean, double& sd);
// The samples from each occurrence of the type to the next, in time order,
// inside the recording's interval.
std::vector<long long> EventSpacings(FileInfo& recording, XEventType const* type);

struct LoadedRecording {
  std::unique_ptr<QexFileInfoType> file;
  std::vector<SensorType const*> sensors;
  std::vector<bool> eeg;
  std::vector<bool> codes;  // states, triggers: left as they are
  FloatMatrix data;
  unsigned int rate = 0;
  unsigned int samples = 0;
  std::vector<SpotStats> spots;

  LoadedRecording();
  ~LoadedRecording();
  LoadedRecording(LoadedRecording&&) noexcept;
  LoadedRecording& operator=(LoadedRecording&&) noexcept;
};

// Opens and copies the recording; an empty message on success, else the text
// to show (with its caption) and an empty result.
std::string LoadRecording(std::string const& path, LoadedRecording& out, std::string& caption,
                          unsigned long long available);

// The chosen type's events with their stored samples, sorted by time.
std::vector<SpotEvent> SpotEventsOf(FileInfo& recording, XEventType const* type);

// Settings proposed from the rate or from the median spacing P.
struct Proposal {
  int templateFrom = 0;
  int templateDuration = 0;
  int erpRelBegin = 0;
  int erpRelEnd = 0;
  int chartFrom = 0;
  int chartTo = 0;
  int periodicity = 0;
};
Proposal ProposeFromRate(unsigned int rate);
Proposal ProposeFromSpacing(long long P);
// The median spacing of the chosen events; none with fewer than two occurrences.
std::optional<long long> MedianSpacing(std::vector<long long> spacings);

}  // namespace patterncleaner

#pragma once
// The detectors of the automatic event inserters, as plain functions over
// samples held in memory, so that the dialogs only gather settings, call them
// and show what they found.
#include <cstddef>
#include <string>
#include <utility>
#include <valarray>
#include <vector>

namespace autodetect {

// Threshold runs: a sample meets the criterion when x > threshold, or
// x < threshold with `lower` (equality never meets it). Runs closer than `gap`
// non-meeting samples are one run; one index a run: its most extreme sample
// with `atPeak` (the first of equals), else its first. gap <= 0 proposes every
// meeting sample. A run that reaches the end is still proposed.
std::vector<std::size_t> ThresholdRuns(float const* x, std::size_t count, double threshold, bool lower, int gap,
                                       bool atPeak);

// An artifact stretch in stored samples, not yet clamped into the recording.
struct Stretch {
  long long begin = 0;
  long long end = 0;
  bool operator==(Stretch const&) const = default;
};
// Artifact stretches: a sample crosses when v >= threshold (v <= threshold with
// `lower`), v the sample or its magnitude with `rectify`. A stretch closes at
// the first non-crossing sample more than `quiet` samples after its last
// crossing, as [first + pre, last + post]; one still open at the end closes as
// [first + pre, count - 1].
std::vector<Stretch> ArtifactStretches(float const* x, std::size_t count, float threshold, bool lower,
                                       bool rectify, int pre, int post, int quiet);

// Pearson correlation of the template with the signal at every lag i with
// i + T < L; the result has L + T + 1 values, those of
// lags past the last fitting window 0. A window without variation gives a
// non-finite value. A template of fewer than 6 samples gives an empty result.
std::valarray<float> CorrelateTemplate(float const* signal, std::size_t L, std::valarray<float> const& tmpl,
                                       void (*progress)(void*, int) = nullptr, void* context = nullptr);

// Peaks of the correlation above `threshold` (strictly), at least `d` samples
// apart (see the form for the scan); T is the template's length.
std::vector<int> FindPeaks(std::valarray<float> const& r, int T, float threshold, int d);

// Mean, median (upper middle), min and max of the distances in samples
// between consecutive detections; false when there are fewer than two.
struct Spacing {
  double mean = 0, median = 0, min = 0, max = 0;
};
bool DetectionSpacing(std::vector<int> const& lags, Spacing& out);

// A template read from a file.
struct Template {
  std::valarray<float> samples;
  int offset = 0;
};
// Resamples values taken at `fromRate` to `toRate` by linear interpolation,
// the offset scaled alike (0 when it falls outside). The last value stands for
// those past the end. False (and nothing changed) for a rate of 0.
bool ResampleTemplate(std::vector<double> const& values, unsigned fromRate, int offset, unsigned toRate,
                      Template& out);
// Template file (XML: DOC/Params SR and Peak, DOC/Template Samples as
// tab-ended numbers). Reading: 0, -1 unreadable or not such a document, -2
// rate missing or 0. The template is resampled to `rate`.
int ReadTemplateXml(std::string const& path, unsigned rate, Template& out);
int WriteTemplateXml(std::string const& path, unsigned rate, Template const& tmpl);
// Numbers separated by white space, at the recording's rate, offset n / 2:
// 0, -1 unreadable, -3 no number.
int ReadTemplateText(std::string const& path, Template& out);

// The non-empty lines of a list file, whole (any length), without the line
// end; false (the lines untouched, and why in `problem`) when it cannot be
// read or is not a text file.
bool ReadListLines(std::string const& path, std::vector<std::string>& lines, std::string* problem = nullptr);
// The first white-space-delimited word; empty for a blank line.
std::string FirstWord(std::string const& line);

// The names given to a sequence of triggers: each trigger is either used or
// skipped (a skip trigger consumes a name and yields nothing).
struct Named {
  std::size_t name = 0;   // index of the name
  std::size_t first = 0;  // trigger index of the begin
  std::size_t last = 0;   // trigger index of the end (= first for a spot)
};
// Spot mode: trigger i takes name i; state mode: triggers 2i and 2i + 1 make
// one state named i (skipped when the closing one is a skip trigger); an odd
// last trigger yields nothing. `consumed` is the names used.
std::vector<Named> NameTriggers(std::vector<bool> const& skip, std::size_t names, bool stateMode,
                                std::size_t& consumed);

}  // namespace autodetect

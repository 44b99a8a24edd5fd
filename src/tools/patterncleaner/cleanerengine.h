#pragma once
// The artifact-template cleaner's evaluation: the template averaged around
// the events of one spot type, its final form (mean removed, Tukey taper),
// its subtraction at every event, the moving filter, the averages around the
// events before and after cleaning, and the powers that score the result.
//
// The engine works on samples held in memory (one contiguous row of floats a
// sensor) and on the events' stored-sample positions, so that a search can
// run it away from the window's thread; the events manager is read only, for
// the neighbours of an event in the moving-range mode.
#include <cstddef>
#include <limits>
#include <string>
#include <unordered_map>
#include <vector>

class EventsManager;
class XEventType;
class XSingleEvent;

namespace patterncleaner {

using FloatRow = std::vector<float>;
using FloatMatrix = std::vector<FloatRow>;
using DoubleRow = std::vector<double>;
using DoubleMatrix = std::vector<DoubleRow>;

enum class RemoveMode { AllEvents, MovingRange, FromFile };
enum class MovingFilterKind { None = 0, Average = 1, Median = 2 };

// Goal functions, by the index of their radio item.
enum Goal { MinCleanedPower = 0, MaxRemovedPower = 1, MinCleanedErp = 2, MinSumPower = 3 };

// Every setting one evaluation reads (samples unless said otherwise).
struct CleanerSettings {
  int templateFrom = 0;
  int templateDuration = 128;
  int rollOff = 5;  // percent, 0 to 100
  bool removeMean = true;
  int skipFirst = 0;
  int skipLast = 0;
  int erpRelBegin = 0;  // relative to the template's first sample
  int erpRelEnd = 1;    // relative to the template's last sample
  int eventIntervalFromMs = -15000;
  int eventIntervalToMs = 15000;
  RemoveMode mode = RemoveMode::AllEvents;
  MovingFilterKind movingFilter = MovingFilterKind::None;
  int movingLength = 3;
  int goal = MinCleanedErp;  // -1: none chosen
};

// What one evaluation found; goal is smaller for a better cleaning.
struct TemplateEvaluation {
  double goal = std::numeric_limits<double>::max();
  int templateFrom = 0;
  int templateDuration = 0;
  int rollOff = 0;
  int erpFrom = 0;
  int erpDuration = 0;
};

struct CleanerPowers {
  double cleaned = 0;
  double removed = 0;
  double erp = 0;
  double sum = 0;
  // Moving-range mode: the events that built each event's template, on average.
  double meanEventsPerTemplate = 0;
};

// An event of the chosen type with its stored sample.
struct SpotEvent {
  XSingleEvent const* event = nullptr;
  long long sample = 0;
};

// The taper: L = duration + 1 values, rectangular at roll-off 0, Hann at 100.
DoubleRow BuildTukeyWindow(int duration, int rollOff);
// Centred moving filters of width length | 1; the first and last length / 2
// values (the whole row when it is too short) become 0.
int MovingAverage(FloatRow& row, int length);
int MovingMedian(FloatRow& row, int length);
// The mean over the EEG rows of (sum of squares / row length); NaN without an
// EEG row. Float squares are formed in single precision, summed in double.
double MeanSensorPower(std::vector<bool> const& eeg, FloatMatrix const& m);
double MeanSensorPower(std::vector<bool> const& eeg, DoubleMatrix const& m);
// What the cleaning subtracts around one event when its neighbours lie one
// period away on either side: chartTo - chartFrom + 1 values from chartFrom
// (none when chartTo is below chartFrom).
DoubleRow ChainValues(DoubleRow const& row, int from, int chartFrom, int chartTo, int period);
// The goal of an evaluation from its powers.
double GoalValue(int goal, CleanerPowers const& p);

class CleanerEngine {
 public:
  // The loaded samples and, per row, whether the sensor is EEG (only EEG rows
  // count in the powers) and whether it holds codes (states, triggers): those
  // rows are left as they are, so that the events read from them stay (none
  // by default). Every other sensor enters the template.
  void SetData(FloatMatrix data, std::vector<bool> eeg, std::vector<bool> codes = {});
  // The stored samples at which the recording's stretches after the first
  // begin (each after a pause): a window that holds one of them is left out
  // like one that reaches past the samples. SetData forgets them.
  void SetStretchStarts(std::vector<long long> starts) { m_stretchStarts = std::move(starts); }
  // The events of the chosen type sorted by time, and where to find their
  // neighbours (may be null: the moving range then finds none).
  void SetEvents(std::vector<SpotEvent> events, EventsManager const* manager, XEventType const* type,
                 unsigned int rate);
  // Per row, whether the sensor enters the template (all by default).
  void SetUse(std::vector<bool> use) { m_use = std::move(use); }
  // Drops the events and the results (the samples stay).
  void ClearEvents();

  bool HasData() const { return !m_raw.empty(); }
  bool HasEvents() const { return m_type != nullptr; }
  std::size_t Samples() const { return m_raw.empty() ? 0 : m_raw.front().size(); }
  FloatMatrix const& RawData() const { return m_raw; }
  FloatMatrix const& CleanData() const { return m_clean; }
  // What the last evaluation took out (kept for saving).
  FloatMatrix const& RemovedData() const { return m_removed; }
  std::vector<bool> const& Eeg() const { return m_eeg; }
  std::vector<SpotEvent> const& Events() const { return m_events; }

  // Averages the events (without the first skipFirst and last skipLast) into
  // the raw template and derives the final one; nothing changes when the
  // skips leave no event. Returns the number of events averaged.
  int PrepareTemplate(CleanerSettings const& s);
  // How many events the last PrepareTemplate had to average, and how many of
  // their windows fitted (the others reach past the samples or into a pause).
  struct TemplateWindows {
    int candidates = 0;
    int used = 0;
  };
  TemplateWindows LastTemplateWindows() const { return m_lastWindows; }
  // The length in samples of the longest stretch of recorded data.
  long long LongestStretch() const;
  // Averages the given events over [from, to] around each one that fits the
  // recording; with at least one, divides and builds the final template.
  int BuildTemplate(std::vector<long long> const& samples, int from, int to, CleanerSettings const& s);
  // The template of event i from its neighbours of the same type inside the
  // moving range; the number of neighbours averaged.
  int BuildMovingRangeTemplate(std::size_t i, CleanerSettings const& s);
  // Final template: the raw one, each row's mean removed when asked, tapered.
  void BuildFinalTemplate(CleanerSettings const& s);
  // A template read from a file (one row a sensor).
  void SetTemplate(DoubleMatrix t) { m_Template = std::move(t); }

  // One evaluation: subtraction at every event, moving filter, averages
  // around the events, powers and goal.
  TemplateEvaluation EvaluateTemplate(CleanerSettings const& s, CleanerPowers* powers = nullptr);

  DoubleMatrix m_RawTemplate;
  DoubleMatrix m_Template;
  DoubleRow m_Window;
  DoubleMatrix m_RawErp;
  DoubleMatrix m_CleanErp;

 private:
  void ComputeErps(int erpFrom, int erpDuration);
  // Whether the window lies wholly in one stretch of the samples.
  bool Fits(long long first, long long length) const;
  FloatMatrix m_raw;
  std::vector<long long> m_stretchStarts;
  TemplateWindows m_lastWindows;
  FloatMatrix m_clean;
  FloatMatrix m_removed;
  std::vector<bool> m_eeg;
  std::vector<bool> m_use;
  std::vector<bool> m_codes;
  std::vector<SpotEvent> m_events;
  std::unordered_map<XSingleEvent const*, long long> m_sampleOf;
  EventsManager const* m_manager = nullptr;
  XEventType const* m_type = nullptr;
  unsigned int m_rate = 0;
};

// What the user is told of the windows of the last template: how many were
// left out and why, or, when none fits, why and what to change (the
// template's Duration, its From); empty when every window fitted.
std::string TemplateWindowsText(CleanerEngine::TemplateWindows const& windows, long long longestStretch,
                                int from, int duration);

}  // namespace patterncleaner

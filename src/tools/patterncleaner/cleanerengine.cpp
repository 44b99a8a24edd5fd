/*
 * Subtracts an averaged template around events from multichannel samples and measures the outcome.
 * EvaluateTemplate is the main path: it copies the loaded samples, builds the template, subtracts
 * it at each event where it fits, smooths the result and computes averages and powers. One
 * template serves all events, or a new one is built for each event from its neighbours. SetData
 * must come before SetEvents because it clears the events. The same Fits test guards template
 * building, subtraction and event averages, so these windows stay inside one stretch of the
 * recording.
 */
#include "tools/patterncleaner/cleanerengine.h"

#include <algorithm>
#include <cmath>
#include <list>
#include <memory>

#include "tracecore/averaging/trialwindow.h"
#include "tracecore/events/eventsmanager.h"
#include "tracecore/events/singleevent.h"

namespace patterncleaner {

namespace {

constexpr double kPi = 3.14159265358979323846;

// Mean of the squares of a row. For {1, 2, 3, 4, 5} the partial sums start as 1, 4, 9 and 16, the
// leftover 25 joins the first, and 55 / 5 gives 11.
template <class T>
double RowPower(std::vector<T> const& row) {
  // An empty row has no mean and yields not a number, which carries through the sum in MeanPower.
  if (row.empty()) return 0.0 / 0.0;
  // Four partial sums keep the loop free of a serial dependence.
  double acc[4] = {0, 0, 0, 0};
  const std::size_t n = row.size();
  std::size_t k = 0;
  for (; k + 4 <= n; k += 4)
    for (int j = 0; j < 4; ++j) {
      // The square is formed in T and widened only for adding, so float rows are squared in single
      // precision.
      const T v = row[k + j];
      acc[j] += static_cast<double>(v * v);
    }
  for (; k < n; ++k) acc[0] += static_cast<double>(row[k] * row[k]);
  return (acc[0] + acc[1] + acc[2] + acc[3]) / static_cast<double>(n);
}

// Averages the row powers of the sensors flagged in eeg, each with equal weight. Rows beyond the
// shorter of the two lists are left out.
template <class T>
double MeanPower(std::vector<bool> const& eeg, std::vector<std::vector<T>> const& m) {
  double sum = 0;
  int count = 0;
  for (std::size_t i = 0; i < m.size() && i < eeg.size(); ++i) {
    if (!eeg[i]) continue;
    sum += RowPower(m[i]);
    ++count;
  }
  // No EEG sensor: 0 / 0, shown as not a number.
  return count ? sum / count : std::nan("");
}

// Not a number is unequal even to itself, so the median window needs this test to find such a
// value again.
bool SameFloat(float a, float b) { return a == b || (std::isnan(a) && std::isnan(b)); }

}  // namespace

// Gives duration + 1 weights; rollOff is the percentage of the window that is tapered, half of it
// at each end. With duration 10 and rollOff 40, L is 11, a is 2, k1 is 3 and k2 is 9. The weights
// start 0, 0.5, 1 and end 1, 0.5, 0.
DoubleRow BuildTukeyWindow(int duration, int rollOff) {
  const int L = std::max(0, duration + 1);
  DoubleRow w(static_cast<std::size_t>(L), 1.0);
  const double r = std::clamp(rollOff, 0, 100) / 100.0;
  // Without roll-off the window stays flat. A single value is also returned as 1, since L - 1
  // would be a zero divisor below.
  if (r <= 0 || L < 2) return w;
  const double a = 0.5 * r * (L - 1);
  const int k1 = static_cast<int>(1.0 + a);
  const int k2 = static_cast<int>(L - a);
  for (int n = 0; n <= k1 - 2; ++n) w[n] = 0.5 * (1 + std::cos(2 * kPi * n / (r * (L - 1)) - kPi));
  for (int m = L - 1; m >= k2 && m >= 0; --m)
    w[m] = 0.5 * (1 + std::cos(2 * kPi / r - 2 * kPi * m / (r * (L - 1)) - kPi));
  return w;
}

namespace {

// Runs a centred window of width length | 1 along the row: each centre gets
// the window's value; the first and last length / 2 values (the whole row
// when it is no longer than the window) become 0.
template <class Window>
void SlideWindow(FloatRow& row, int length, Window window) {
  // Lengths 4 and 5 both give h = 2 and a window of 5; lengths 0 and 1 give a window of one value.
  const long long h = std::max(0, length) / 2;
  const long long n = static_cast<long long>(row.size());
  FloatRow out(row.size(), 0.0f);
  // With h = 2 a row of 5 values still has one full window, as 3 > 2; a row of 4 has none and
  // becomes all 0.
  if (n - h > h) {
    window.Start(row.data(), 2 * h + 1);
    for (long long i = h;; ++i) {
      out[i] = window.Value();
      // Leaves before the last Advance, which would read row[n], one past the end.
      if (i + 1 >= n - h) break;
      window.Advance(row[i - h], row[i + h + 1]);
    }
  }
  // Results are gathered apart because Advance still needs the original value that leaves the
  // window.
  row.swap(out);
}

// A running sum in double: as exact as summing each window afresh.
struct MeanWindow {
  double sum = 0;
  double width = 1;
  // Adds to sum without resetting it, so each row needs a fresh window object.
  void Start(float const* first, long long w) {
    width = static_cast<double>(w);
    for (long long k = 0; k < w; ++k) sum += first[k];
  }
  float Value() const { return static_cast<float>(sum / width); }
  void Advance(float leaving, float entering) {
    sum += static_cast<double>(entering) - static_cast<double>(leaving);
  }
};

// The window kept sorted: one value leaves and one enters at each step.
struct MedianWindow {
  std::vector<float> win;
  void Start(float const* first, long long w) {
    win.assign(first, first + w);
    // Values that are not a number sort to the end; a plain less-than gives no valid order for
    // them.
    std::sort(win.begin(), win.end(),
              [](float a, float b) { return a < b || (!std::isnan(a) && std::isnan(b)); });
  }
  // The width is odd, so there is a single middle value and nothing to average.
  float Value() const { return win[win.size() / 2]; }
  void Advance(float leaving, float entering) {
    // The ordered search is the quick way. If it misses, as it can with a value that is not a
    // number, the linear search finds the value, which is in the window because it entered
    // earlier.
    auto at = std::lower_bound(win.begin(), win.end(), leaving);
    if (at == win.end() || !SameFloat(*at, leaving))
      at = std::find_if(win.begin(), win.end(), [leaving](float v) { return SameFloat(v, leaving); });
    // One value out and one in keep the size constant, so the middle index in Value stays right.
    win.erase(at);
    win.insert(std::upper_bound(win.begin(), win.end(), entering), entering);
  }
};

}  // namespace

// Smooths the row in place and returns 0.
int MovingAverage(FloatRow& row, int length) {
  SlideWindow(row, length, MeanWindow{});
  return 0;
}

int MovingMedian(FloatRow& row, int length) {
  SlideWindow(row, length, MedianWindow{});
  return 0;
}

double MeanSensorPower(std::vector<bool> const& eeg, FloatMatrix const& m) { return MeanPower(eeg, m); }
double MeanSensorPower(std::vector<bool> const& eeg, DoubleMatrix const& m) { return MeanPower(eeg, m); }

// Lays the row on the chart range and adds one copy a period earlier and one a period later. The
// row {1, 2, 3} from 0 on a chart 0 to 4 with period 2 gives {4, 2, 4, 2, 3}: overlaps are summed.
// Values outside the chart are dropped.
DoubleRow ChainValues(DoubleRow const& row, int from, int chartFrom, int chartTo, int period) {
  const long long n = static_cast<long long>(chartTo) - chartFrom + 1;
  if (n <= 0) return {};
  DoubleRow chain(static_cast<std::size_t>(n), 0.0);
  const long long shifts[3] = {0, -static_cast<long long>(period), static_cast<long long>(period)};
  for (std::size_t i = 0; i < row.size(); ++i)
    for (long long d : shifts) {
      const long long k = static_cast<long long>(from) - chartFrom + static_cast<long long>(i) + d;
      if (k >= 0 && k < n) chain[static_cast<std::size_t>(k)] += row[i];
    }
  return chain;
}

// All goals are scored so that smaller is better. Removed power is therefore inverted: 4 gives
// 0.25 and beats 2 with 0.5. An unknown goal, or no removed power, gets the worst possible score.
double GoalValue(int goal, CleanerPowers const& p) {
  switch (goal) {
    case MinCleanedPower:
      return p.cleaned;
    case MaxRemovedPower:
      return p.removed > 0 ? 1.0 / p.removed : std::numeric_limits<double>::max();
    case MinCleanedErp:
      return p.erp;
    case MinSumPower:
      return p.sum;
    default:
      return std::numeric_limits<double>::max();
  }
}

// Missing eeg and codes flags are filled up as false, so that each row has one. Stretch starts and
// events refer to samples of the previous data, so they are dropped and have to be set again.
void CleanerEngine::SetData(FloatMatrix data, std::vector<bool> eeg, std::vector<bool> codes) {
  m_raw = std::move(data);
  m_eeg = std::move(eeg);
  m_eeg.resize(m_raw.size(), false);
  m_codes = std::move(codes);
  m_codes.resize(m_raw.size(), false);
  m_use.assign(m_raw.size(), true);
  m_stretchStarts.clear();
  m_clean.clear();
  m_removed.clear();
  ClearEvents();
}

// The manager, the type and the event pointers are borrowed and must stay valid while moving-range
// templates are built. m_sampleOf lets those templates turn an event found by the manager into its
// sample.
void CleanerEngine::SetEvents(std::vector<SpotEvent> events, EventsManager const* manager,
                              XEventType const* type, unsigned int rate) {
  m_events = std::move(events);
  m_manager = manager;
  m_type = type;
  m_rate = rate;
  m_sampleOf.clear();
  for (SpotEvent const& e : m_events) m_sampleOf[e.event] = e.sample;
}

bool CleanerEngine::Fits(long long first, long long length) const {
  return tracecore::WindowFits(first, length, static_cast<long long>(Samples()), m_stretchStarts);
}

void CleanerEngine::ClearEvents() {
  m_events.clear();
  m_sampleOf.clear();
  m_manager = nullptr;
  m_type = nullptr;
}

// Builds the common template from the events left after skipping some at both ends. With 10
// events, skipFirst 2 and skipLast 3, events 2 to 6 are used, which makes 5 candidates. The return
// value is how many of their windows fit.
int CleanerEngine::PrepareTemplate(CleanerSettings const& s) {
  // Reset first, so that an early return reports no windows instead of those of the previous run.
  m_lastWindows = {};
  if (!HasData() || !HasEvents()) return 0;
  const long long s1 = std::max(0, s.skipFirst), s2 = std::max(0, s.skipLast);
  const long long count = static_cast<long long>(m_events.size());
  if (s1 + s2 >= count) return 0;
  std::vector<long long> samples;
  samples.reserve(static_cast<std::size_t>(count - s1 - s2));
  for (long long k = s1; k < count - s2; ++k) samples.push_back(m_events[static_cast<std::size_t>(k)].sample);
  const int used = BuildTemplate(samples, s.templateFrom, s.templateFrom + s.templateDuration, s);
  m_lastWindows = {static_cast<int>(samples.size()), used};
  // No window fits: no template, rather than the one of the last settings.
  if (used == 0) {
    m_RawTemplate.clear();
    m_Template.clear();
  }
  return used;
}

// Cuts the recording at the stretch starts and returns the longest piece. 1000 samples with starts
// at 300 and 800 give pieces of 300, 500 and 200, hence 500. Starts at or outside the ends cut
// nothing and are ignored.
long long CleanerEngine::LongestStretch() const {
  const long long n = static_cast<long long>(Samples());
  std::vector<long long> starts;
  for (long long start : m_stretchStarts)
    if (start > 0 && start < n) starts.push_back(start);
  std::sort(starts.begin(), starts.end());
  long long longest = 0, from = 0;
  for (long long start : starts) {
    longest = std::max(longest, start - from);
    from = start;
  }
  return std::max(longest, n - from);
}

std::string TemplateWindowsText(CleanerEngine::TemplateWindows const& w, long long longestStretch, int from,
                                int duration) {
  // No text is needed when there were no candidates or all of them were used.
  if (w.candidates <= 0 || w.used >= w.candidates) return {};
  const int left = w.candidates - w.used;
  // A window runs from From to From + Duration around its event, both ends
  // included: the Duration typed is said as typed, with the samples it spans.
  const long long length = static_cast<long long>(duration) + 1;
  const std::string window = "Duration " + std::to_string(duration) + " (samples " + std::to_string(from) +
                             " to " + std::to_string(static_cast<long long>(from) + duration) +
                             " around each event)";
  if (w.used > 0)
    return "The template averages " + std::to_string(w.used) + " of " + std::to_string(w.candidates) +
           " windows: the other " + std::to_string(left) + (left == 1 ? " reaches" : " reach") +
           " past the recording or into a pause.";
  std::string text =
      "No window fits: each of the " + std::to_string(w.candidates) + " windows of " + window +
      " reaches past the recording or into a pause, so the template and the charts stay empty. ";
  // If even the longest stretch is too short, only a smaller Duration helps. A Duration of 500
  // spans 501 samples and so misses a stretch of 500.
  if (length > longestStretch)
    text += "The longest stretch between pauses holds " + std::to_string(longestStretch) +
            " samples: choose a Duration below that.";
  else
    text += "Choose a shorter Duration or another From, so that the windows lie between the pauses.";
  return text;
}

int CleanerEngine::BuildTemplate(std::vector<long long> const& samples, int from, int to,
                                 CleanerSettings const& s) {
  // Both ends count, so 0 to 10 makes 11 values; a reversed range makes none.
  const std::size_t len = to >= from ? static_cast<std::size_t>(to - from) + 1 : 0;
  m_RawTemplate.assign(m_raw.size(), DoubleRow(len, 0.0));
  int count = 0;
  for (long long sample : samples) {
    // Tested before the pointer below is formed, since sample + from can be negative or past the
    // end.
    if (!Fits(sample + from, static_cast<long long>(len))) continue;
    for (std::size_t i = 0; i < m_raw.size(); ++i) {
      // A sensor that is switched off keeps a row of zeros. Row numbers still match m_raw, and
      // subtracting that row changes nothing.
      if (i < m_use.size() && !m_use[i]) continue;
      float const* src = m_raw[i].data() + (sample + from);
      double* dst = m_RawTemplate[i].data();
      for (std::size_t k = 0; k < len; ++k) dst[k] += src[k];
    }
    ++count;
  }
  if (count > 0) {
    for (DoubleRow& row : m_RawTemplate)
      for (double& v : row) v /= count;
    BuildFinalTemplate(s);
  }
  return count;
}

// Averages the windows of events near event i, within the millisecond interval of the settings,
// and leaves out event i itself. Returns how many windows were used.
int CleanerEngine::BuildMovingRangeTemplate(std::size_t i, CleanerSettings const& s) {
  if (!HasData() || !m_manager || !m_type || i >= m_events.size()) return 0;
  XTime const* t = m_events[i].event->GetBeginTime();
  XTimeInterval range(t, t);
  range.AdjustRange(s.eventIntervalFromMs, s.eventIntervalToMs, 1000);
  std::list<XSingleEvent*> found;
  m_manager->GetEventListInRange2(range, found, m_type, true);
  std::vector<long long> samples;
  for (XSingleEvent const* e : found) {
    // Another event at the same instant stays; only the event itself leaves.
    if (e->GetBeginTime() == t) continue;
    // The manager may return events that were not passed to SetEvents; they have no known sample
    // and are passed over.
    auto at = m_sampleOf.find(e);
    if (at != m_sampleOf.end()) samples.push_back(at->second);
  }
  return BuildTemplate(samples, s.templateFrom, s.templateFrom + s.templateDuration, s);
}

// Derives m_Template from a copy, so m_RawTemplate stays the plain average. The mean goes first
// and the taper second; the other way round, subtracting the mean would lift the tapered ends away
// from zero.
void CleanerEngine::BuildFinalTemplate(CleanerSettings const& s) {
  m_Template = m_RawTemplate;
  if (s.removeMean)
    for (DoubleRow& row : m_Template) {
      if (row.empty()) continue;
      double mean = 0;
      for (double v : row) mean += v;
      mean /= static_cast<double>(row.size());
      for (double& v : row) v -= mean;
    }
  m_Window = BuildTukeyWindow(s.templateDuration, s.rollOff);
  if (m_Template.empty()) return;
  const std::size_t n = std::min(m_Template.front().size(), m_Window.size());
  for (DoubleRow& row : m_Template)
    for (std::size_t k = 0; k < n && k < row.size(); ++k) row[k] *= m_Window[k];
}

// Averages cleaned and raw samples around the events over the same windows, so the two can be
// compared. m_clean must already have the shape of m_raw. Events skipped for the template still
// count here.
void CleanerEngine::ComputeErps(int erpFrom, int erpDuration) {
  const std::size_t len = erpDuration >= 0 ? static_cast<std::size_t>(erpDuration) + 1 : 0;
  m_CleanErp.assign(m_raw.size(), DoubleRow(len, 0.0));
  m_RawErp.assign(m_raw.size(), DoubleRow(len, 0.0));
  int count = 0;
  for (SpotEvent const& e : m_events) {
    const long long p = e.sample + erpFrom;
    if (!Fits(p, static_cast<long long>(len))) continue;
    for (std::size_t r = 0; r < m_raw.size(); ++r) {
      float const* c = m_clean[r].data() + p;
      float const* d = m_raw[r].data() + p;
      double* ce = m_CleanErp[r].data();
      double* re = m_RawErp[r].data();
      for (std::size_t k = 0; k < len; ++k) {
        ce[k] += c[k];
        re[k] += d[k];
      }
    }
    ++count;
  }
  // Without a usable event the averages are 0 / 0: not a number.
  const double divisor = static_cast<double>(count);
  for (DoubleMatrix* m : {&m_CleanErp, &m_RawErp})
    for (DoubleRow& row : *m)
      for (double& v : row) v /= divisor;
}

TemplateEvaluation CleanerEngine::EvaluateTemplate(CleanerSettings const& s, CleanerPowers* powers) {
  TemplateEvaluation out;
  out.templateFrom = s.templateFrom;
  out.templateDuration = s.templateDuration;
  out.rollOff = s.rollOff;
  // The averaging range is given relative to the template's ends. A template from -50 with
  // duration 100 ends at 50; erpRelBegin -20 and erpRelEnd 30 give a start of -70 and a duration
  // of 150, so the range ends at 80.
  out.erpFrom = s.templateFrom + s.erpRelBegin;
  out.erpDuration = s.erpRelEnd - s.erpRelBegin + s.templateDuration;

  // Every evaluation starts from the loaded samples.
  m_clean.resize(m_raw.size());
  m_removed.resize(m_raw.size());
  for (std::size_t r = 0; r < m_raw.size(); ++r) {
    m_clean[r].assign(m_raw[r].begin(), m_raw[r].end());
    m_removed[r].assign(m_raw[r].size(), 0.0f);
  }

  // In this mode the template is built once, before the loop; in moving-range mode the loop builds
  // it for each event.
  if (s.mode == RemoveMode::AllEvents) PrepareTemplate(s);
  long long neighbours = 0;
  for (std::size_t i = 0; i < m_events.size(); ++i) {
    if (s.mode == RemoveMode::MovingRange) neighbours += BuildMovingRangeTemplate(i, s);
    if (m_Template.empty()) continue;
    const long long p = m_events[i].sample + s.templateFrom;
    const long long L = static_cast<long long>(m_Template.front().size());
    // The template goes only where the whole of it lies in one stretch of
    // the recording, from its first sample to its last.
    if (!Fits(p, L)) continue;
    const std::size_t rows = std::min(m_Template.size(), m_clean.size());
    for (std::size_t r = 0; r < rows; ++r) {
      // Rows flagged in m_codes keep their loaded values: they are neither cleaned here nor
      // smoothed below.
      if (m_codes[r]) continue;
      DoubleRow const& t = m_Template[r];
      float* c = m_clean[r].data() + p;
      float* x = m_removed[r].data() + p;
      const std::size_t len = std::min<std::size_t>(t.size(), static_cast<std::size_t>(L));
      // Overlapping windows add up in both matrices, so before smoothing the cleaned and the
      // removed part together give the loaded samples, apart from rounding.
      for (std::size_t k = 0; k < len; ++k) {
        x[k] = static_cast<float>(static_cast<double>(x[k]) + t[k]);
        c[k] = static_cast<float>(static_cast<double>(c[k]) - t[k]);
      }
    }
  }

  // Smoothing follows the subtraction and touches the cleaned rows only; m_removed stays as
  // subtracted.
  for (std::size_t r = 0; r < m_clean.size(); ++r) {
    if (m_codes[r]) continue;
    if (s.movingFilter == MovingFilterKind::Average)
      MovingAverage(m_clean[r], s.movingLength);
    else if (s.movingFilter == MovingFilterKind::Median)
      MovingMedian(m_clean[r], s.movingLength);
  }

  // Called after smoothing, so the cleaned average reflects the final samples.
  ComputeErps(out.erpFrom, out.erpDuration);

  CleanerPowers p;
  p.cleaned = MeanSensorPower(m_eeg, m_clean);
  p.removed = MeanSensorPower(m_eeg, m_removed);
  p.erp = MeanSensorPower(m_eeg, m_CleanErp);
  p.sum = p.cleaned + p.removed;
  // neighbours grows only in moving-range mode, so the figure is 0 when one template serves all
  // events.
  if (!m_events.empty())
    p.meanEventsPerTemplate = static_cast<double>(neighbours) / static_cast<double>(m_events.size());
  out.goal = GoalValue(s.goal, p);
  // Callers that need just the goal may pass null.
  if (powers) *powers = p;
  return out;
}

}  // namespace patterncleaner

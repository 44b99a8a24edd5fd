/*
 * Turns one value an electrode into one value a map point, and keeps the colours, range, threshold
 * and iso levels that maps derived from AbstractMap paint with. Draw takes the values, and
 * RecomputeHead multiplies them with a weight table that GetWeightTable finds by the electrode
 * layout. The flags m_headReady and m_colorsReady tell which of these steps has to run again, and
 * setters clear them when they change what a step depends on. The weight tables, the settings file
 * name and the platform are static and so shared by all maps. The file name has to be set before a
 * map is constructed, as the constructor reads the map's range from it.
 */
#include "scalpplot/abstractmap.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "platform/os/inifile.h"
#include "platform/os/msgsink.h"
#include "platform/os/muldiv.h"
#include "syscore/intl.h"
#include "syscore/msgbox.h"
#include "syscore/window.h"

using scalpplot::ColorRef;
using scalpplot::MakeRgb;

char AbstractMap::s_szUserCfgFileName[272] = {};
std::map<scalpplot::WeightKey, scalpplot::WeightTable> AbstractMap::m_mapEngine;

namespace {
GenericPlatform const* g_platform = nullptr;

// The product of weights with as many of them for every point: four points at
// a time, each summed in the order of its weights, so that four sums run side
// by side.
template <class Index>
void UniformProduct(Index const* indexes, double const* weights, size_t length, size_t n,
                    double const* values, double* out) {
  size_t i = 0;
  // With ten points this loop makes points 0 to 7 and the one below makes 8 and 9. Both add up a
  // point's products in the same order.
  for (; i + 4 <= n; i += 4) {
    const double* w = weights + i * length;
    const Index* k = indexes + i * length;
    double s0 = 0.0, s1 = 0.0, s2 = 0.0, s3 = 0.0;
    for (size_t j = 0; j < length; ++j) {
      s0 += w[j] * values[k[j]];
      s1 += w[length + j] * values[k[length + j]];
      s2 += w[2 * length + j] * values[k[2 * length + j]];
      s3 += w[3 * length + j] * values[k[3 * length + j]];
    }
    out[i] = s0;
    out[i + 1] = s1;
    out[i + 2] = s2;
    out[i + 3] = s3;
  }
  for (; i < n; ++i) {
    double sum = 0.0;
    for (size_t j = i * length; j < (i + 1) * length; ++j) sum += weights[j] * values[indexes[j]];
    out[i] = sum;
  }
}
}  // namespace

// Every field takes part, so two keys count as equal only if name, grid, places and positions all
// agree. The cheap comparisons of the grid's size come before those of the lists.
bool scalpplot::WeightKey::operator<(WeightKey const& o) const {
  if (int c = std::strcmp(name.c_str(), o.name.c_str()); c != 0) return c < 0;
  if (gridWidth != o.gridWidth) return gridWidth < o.gridWidth;
  if (gridHeight != o.gridHeight) return gridHeight < o.gridHeight;
  if (slots != o.slots) return slots < o.slots;
  return positions < o.positions;
}

// Sets up the state and reads the saved range, but makes neither colours nor weights: the colour
// table stays all zero, which is black, until SelectPalette runs, for example from Setup.
AbstractMap::AbstractMap(QWidget* window, std::vector<ElectInfo> const& electrodes, int nearest, char const* file,
                         char const* section, int palette) {
  m_cfg.m_electrodes = electrodes;
  m_values.assign(electrodes.size(), 0.0);
  m_hwnd = window;
  Interpolator::AlgoNames[Interpolator::Linear] = "Linear";
  Interpolator::AlgoNames[Interpolator::Quadratic] = "Quadratic";
  Interpolator::AlgoNames[Interpolator::Cubic] = "Cubic";
  m_cfg.m_algo = Interpolator::Cubic;
  // A count below 1 would leave points without weights: at least one electrode.
  m_cfg.m_nearest = std::max(nearest, 1);
  m_numColors = 256;
  m_colors.assign(m_numColors, 0);
  m_palette = palette;
  m_viewport = QRect(QPoint(0, 0), QPoint(100, 100));
  if (file) std::snprintf(m_cfg.m_fileName, sizeof m_cfg.m_fileName, "%s", file);
  if (section) std::snprintf(m_section, sizeof m_section, "%s", section);
  m_min = ReadProfileDouble(m_section, "MinVal", -50.0, 3, s_szUserCfgFileName);
  m_max = ReadProfileDouble(m_section, "MaxVal", 50.0, 3, s_szUserCfgFileName);
  // Without a settings file the range is automatic. The test of the name comes first so that the
  // file is read only when there is one.
  m_autoRange = s_szUserCfgFileName[0] == 0 ||
                platform::ReadIniInt(s_szUserCfgFileName, m_section, "AutoRange", 1) != 0;
  // This needs m_numColors, set above, because the levels are spread over the colour table.
  SetIsoCurves(s_szUserCfgFileName[0] ? platform::ReadIniInt(s_szUserCfgFileName, m_section, "IsoCurves", 0) : 0);
}

AbstractMap::~AbstractMap() = default;

bool AbstractMap::Setup(QWidget* window) {
  m_hwnd = window;
  SelectPalette(m_palette);
  return true;
}

// Runs only the steps that are out of date. SetValues stands first in its condition so that it is
// called on every paint, whatever the flags say. RecomputeHead clears m_colorsReady, so new point
// values lead on to RecomputeColors as well.
bool AbstractMap::Draw(QPainter* painter, QRect const& rect, std::vector<double> const& values) {
  if (!m_visualReady) InitVisual(painter, rect);
  if (SetValues(values) || !m_headReady || !m_colorsReady) RecomputeHead();
  if (!m_colorsReady) RecomputeColors();
  return true;
}

bool AbstractMap::SetValues(std::vector<double> const& values) {
  // Equal values keep the finished picture data. A NaN is not equal to itself, so values that hold
  // one are computed again each time.
  if (values == m_values) return false;
  m_values = values;
  m_headReady = false;
  m_colorsReady = false;
  return true;
}

void AbstractMap::ResizeViewport(QRect const& rect) { m_viewport = rect; }

// Fills the colour table: palette 0 runs from black to white, palette 1 from blue to red, and any
// other number from red over yellow, green and cyan to blue. The table is built anew on each call,
// so an inversion is applied once and does not pile up.
bool AbstractMap::SelectPalette(int palette) {
  m_palette = palette;
  SetElectColor();
  const int n = m_numColors;
  m_colors.assign(n, 0);
  if (palette == 0 || palette == 1) {
    for (int i = 0; i < n; ++i) {
      // A table of one colour would divide by zero here, hence the test.
      const int c = n > 1 ? 255 * i / (n - 1) : 0;
      m_colors[i] = palette == 0 ? MakeRgb(c, c, c) : MakeRgb(c, 0, 255 - c);
    }
  } else {
    // With 256 colours the four stretches start at 0, 80, 140 and 200, and the last ends at 256.
    const int edges[5] = {0, n * 20 / 64, n * 35 / 64, n * 50 / 64, n * 64 / 64};
    for (int k = 0; k < 4; ++k) {
      const int d = edges[k + 1] - edges[k];
      for (int j = edges[k]; j < edges[k + 1]; ++j) {
        // One channel climbs from 51 towards 250 while the others stand still, or falls the other
        // way. In the first stretch of 80 entries it goes from 51 to 247, and the next stretch
        // goes on from 250.
        const int up = static_cast<int>(static_cast<float>(j - edges[k]) * 199.0f / static_cast<float>(d) + 51.0f);
        const int down =
            static_cast<int>(static_cast<float>(j - edges[k]) * -199.0f / static_cast<float>(d) + 250.0f);
        switch (k) {
          case 0: m_colors[j] = MakeRgb(250, up, 51); break;
          case 1: m_colors[j] = MakeRgb(down, 250, 51); break;
          case 2: m_colors[j] = MakeRgb(51, 250, up); break;
          default: m_colors[j] = MakeRgb(51, down, 250); break;
        }
      }
    }
  }
  if (m_invertPalette)
    for (int i = 0; i < n / 2; ++i) std::swap(m_colors[i], m_colors[n - 1 - i]);
  m_colorsReady = false;
  return true;
}

void AbstractMap::SetInvertPalette(bool invert) {
  m_invertPalette = invert;
  SelectPalette(m_palette);
}

bool AbstractMap::SetBackColor(unsigned long color) {
  m_backColor = static_cast<ColorRef>(color);
  return true;
}

// Values keep their place in the list: they are not matched by electrode name, and added
// electrodes start at 0. The ready flags are cleared only through ComputeWeights, so with
// recompute false they stay as they were.
void AbstractMap::ChangeElectrode(std::vector<ElectInfo> const& electrodes, int nearest, bool recompute) {
  m_cfg.m_electrodes = electrodes;
  // The values follow the electrodes, one a electrode.
  m_values.resize(electrodes.size(), 0.0);
  m_cfg.m_nearest = std::max(1, std::min(nearest, CountElectrodesOn()));
  if (recompute) ComputeWeights();
}

// Returns the former state, so a caller can put it back later.
bool AbstractMap::ShowElectrodes(bool show) {
  const bool previous = m_showElectrodes;
  m_showElectrodes = show;
  SetElectColor();
  m_headReady = false;
  return previous;
}

// The base class knows no geometry, so no point hits an electrode; FindElectrodeName turns the -1
// into an empty name.
int AbstractMap::FindElectrode(QPoint const&) const { return -1; }
std::string AbstractMap::GetCoords(QPoint const&) const { return {}; }
double AbstractMap::GetValueFromPoint(QPoint const&) const { return 0.0; }

// Computes each point's value as the weighted sum of the electrode values. The table is flattened
// once and then serves all maps of the same layout. Which loop runs depends on whether all rows
// are equally long and whether every index lies within the values.
void AbstractMap::RecomputeHead() {
  m_headReady = true;
  m_colorsReady = false;
  scalpplot::WeightTable& table = GetWeightTable();
  if (!table.flat) table.Flatten();
  const size_t n = table.elements.size();
  m_pointValues.resize(n);
  double* out = m_pointValues.data();
  const double* values = m_values.data();
  const size_t* offsets = table.offsets.data();
  const std::int32_t* indexes = table.indexes.data();
  const double* weights = table.weights.data();
  // Once indexLimit fits the number of values, the loops can index without a check on each weight.
  if (table.indexLimit <= m_values.size() && table.rowLength > 0) {
    if (!table.smallIndexes.empty())
      UniformProduct(table.smallIndexes.data(), weights, table.rowLength, n, values, out);
    else
      UniformProduct(indexes, weights, table.rowLength, n, values, out);
    return;
  }
  if (table.indexLimit <= m_values.size()) {
    for (size_t i = 0; i < n; ++i) {
      double sum = 0.0;
      for (size_t j = offsets[i]; j < offsets[i + 1]; ++j) sum += weights[j] * values[indexes[j]];
      out[i] = sum;
    }
    return;
  }
  // Fewer values than the weights name: the missing ones add nothing.
  for (size_t i = 0; i < n; ++i) {
    double sum = 0.0;
    for (size_t j = offsets[i]; j < offsets[i + 1]; ++j) {
      const auto index = static_cast<size_t>(indexes[j]);
      if (index < m_values.size()) sum += weights[j] * values[index];
    }
    out[i] = sum;
  }
}

// Lays the elements' weights out one after another. Elements with weights for electrodes 0 and 2,
// then for 1 alone, give offsets 0, 2, 3, indexes 0, 2, 1, an indexLimit of 3 and a rowLength of
// 0, as the rows differ. RecomputeHead looks only at flat, so whoever changes the elements has to
// clear it.
void scalpplot::WeightTable::Flatten() {
  offsets.assign(1, 0);
  indexes.clear();
  weights.clear();
  indexLimit = 0;
  for (auto const& e : elements) {
    for (auto const& [index, weight] : e->GetWeights()) {
      // A negative index names no electrode: it is left out, as it adds nothing.
      if (index < 0) continue;
      indexes.push_back(index);
      weights.push_back(weight);
      indexLimit = std::max(indexLimit, static_cast<size_t>(index) + 1);
    }
    // Added for an element without weights too, so that offsets has one entry more than there are
    // elements.
    offsets.push_back(indexes.size());
  }
  // The first row's length is the candidate, and a single row that differs sets it to 0, which
  // sends RecomputeHead to the loop that goes by offsets.
  rowLength = elements.empty() ? 0 : offsets[1];
  for (size_t i = 1; i < offsets.size() && rowLength > 0; ++i)
    if (offsets[i] - offsets[i - 1] != rowLength) rowLength = 0;
  // Up to 256 electrodes a byte names each: a quarter of the table's bytes
  // less to read every frame.
  smallIndexes.clear();
  // The limit is one past the largest index, so 256 still means that 255 is the highest, which
  // fits a byte.
  if (rowLength > 0 && indexLimit <= 256) smallIndexes.assign(indexes.begin(), indexes.end());
  // These places belong to the elements as they were before, so they are dropped with the old
  // arrays.
  pointX.clear();
  pointY.clear();
  pixelAt.clear();
  gridAt.clear();
  pixelStride = -1;
  flat = true;
}

void AbstractMap::RecomputeColors() { m_colorsReady = true; }
void AbstractMap::ComputeIsoCurves() {}
void AbstractMap::InitVisual(QPainter*, QRect const&) { m_visualReady = true; }

// The colours picked do not occur in the palette they go with: palette 0 has only greys, palette 1
// has no green part, and the others have a channel at 250 in every entry and none below 51.
void AbstractMap::SetElectColor() {
  switch (m_palette) {
    case 0:
      m_rejectColor = MakeRgb(255, 0, 0);
      m_electColor = MakeRgb(255, 0, 0);
      break;
    case 1:
      m_rejectColor = MakeRgb(200, 200, 200);
      m_electColor = MakeRgb(255, 255, 255);
      break;
    default:
      m_rejectColor = MakeRgb(128, 128, 128);
      m_electColor = MakeRgb(0, 0, 0);
      break;
  }
  m_colorsReady = false;
}

// Marks everything as out of date and lowers the nearest count to the electrodes switched on, but
// not below 1. The count does not rise again by itself when more are switched on.
void AbstractMap::ComputeWeights() {
  m_headReady = false;
  m_colorsReady = false;
  const int on = CountElectrodesOn();
  if (m_cfg.m_nearest > on) m_cfg.m_nearest = std::max(on, 1);
}

void AbstractMap::SetUserCfgFileName(char const* path) {
  std::snprintf(s_szUserCfgFileName, sizeof s_szUserCfgFileName, "%s", path ? path : "");
}

// The levels are places in the colour table, not electrode values: four curves over 256 colours
// lie at 0, 64, 128 and 192. A count of zero or less leaves none.
void AbstractMap::SetIsoCurves(int n) {
  m_isoValues.clear();
  for (int i = 0; i < n; ++i) m_isoValues.push_back(static_cast<double>(MulDiv(m_numColors, i, n)));
}

// Returns false and turns automatic scaling on when the range cannot be used as given: limits of 5
// and -5 are stored as -5 and 5, but scaling is automatic. When the limits are equal, reversed or
// not numbers, zeroMin is not taken over.
bool AbstractMap::SetRange(double min, double max, bool autoScale, bool zeroMin) {
  m_min = min;
  m_max = max;
  m_colorsReady = false;
  // A range that is not a number cannot colour anything: automatic scaling.
  if (std::isnan(min) || std::isnan(max)) {
    m_autoRange = true;
    return false;
  }
  if (min >= max) {
    m_autoRange = true;
    std::swap(m_min, m_max);
    return false;
  }
  m_autoRange = autoScale;
  m_zeroMin = zeroMin;
  if (zeroMin && max < 0) {
    m_autoRange = true;
    return false;
  }
  return true;
}

void AbstractMap::SetZeroMin(bool zeroMin) {
  m_zeroMin = zeroMin;
  m_colorsReady = false;
}

void AbstractMap::SetThresholdValue(ThreshMode mode, double value) {
  m_thresholdMode = mode;
  m_thresholdValue = value;
  m_colorsReady = false;
}

void AbstractMap::SetComputationAlgo(Interpolator::Algo algo, bool recompute) {
  m_cfg.m_algo = algo;
  if (recompute) ComputeWeights();
}

// Returns the count really set: asking for 10 with 6 electrodes on gives 6, and asking for 0 gives
// 1.
int AbstractMap::SetNumNearest(int n, bool recompute) {
  m_cfg.m_nearest = std::max(1, std::min(n, CountElectrodesOn()));
  if (recompute) ComputeWeights();
  return static_cast<int>(m_cfg.m_nearest);
}

// The pointer leads into the electrode list of this map, so it must not be kept beyond a change of
// the electrodes.
char const* AbstractMap::FindElectrodeName(QPoint const& point) const {
  const int i = FindElectrode(point);
  if (i < 0 || static_cast<size_t>(i) >= m_cfg.m_electrodes.size()) return "";
  return m_cfg.m_electrodes[i].name.c_str();
}

double AbstractMap::GetValueFromElectIndex(size_t i) const { return i < m_values.size() ? m_values[i] : 0.0; }

// The distance is left squared: from the origin to (1, 2, 2) it is 9, not 3.
double AbstractMap::GetDistance2(Vx::Point3D const& a, Vx::Point3D const& b) const {
  return (a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z);
}

void AbstractMap::Msg(char const* format, ...) const {
  char text[256];
  va_list args;
  va_start(args, format);
  // Two bytes are held back for the line end added below; a longer text is cut at 253 characters.
  std::vsnprintf(text, sizeof text - 2, format, args);
  va_end(args);
  std::strcat(text, "\r\n");
  platform::BoxRequest box;
  box.caption = "Message";
  box.text = text;
  MSWindow owner(m_hwnd);
  syscore::ShowBox(box, &owner);
}

double AbstractMap::ReadProfileDouble(char const* section, char const* key, double def, int width, char const* file) {
  if (!file || !*file) return def;
  // Formatting and atof both follow the locale's decimal sign, so this object has to live until
  // the number is read.
  TempNumEngLocale english;
  char fallback[64];
  // The default goes through text as well, so it comes back with six decimals at most.
  std::snprintf(fallback, sizeof fallback, "%*f", width, def);
  std::string text = platform::ReadIniString(file, section, key, fallback);
  text.resize(std::min<size_t>(text.size(), 63));
  return std::atof(text.c_str());
}

bool AbstractMap::WriteProfileDouble(char const* section, char const* key, double value, int width, char const* file) {
  if (!file || !*file) return false;
  TempNumEngLocale english;
  char text[400];
  std::snprintf(text, sizeof text, "%*f", width, value);
  return platform::WriteIniString(file, section, key, text);
}

bool AbstractMap::WriteProfileInt(char const* section, char const* key, int value, char const* file) {
  if (!file || !*file) return false;
  return platform::WriteIniString(file, section, key, std::to_string(value));
}

void AbstractMap::SetPlatform(GenericPlatform const* platform) { g_platform = platform; }
GenericPlatform const* AbstractMap::GetPlatform() { return g_platform; }

// Builds the key from the electrodes switched on: with the first and third of three on, it holds
// slots 0 and 2 and six coordinates. An unknown key adds an empty table. The reference stays valid
// while other tables are added, as std::map does not move its entries.
scalpplot::WeightTable& AbstractMap::GetWeightTable() const {
  scalpplot::WeightKey key;
  key.name = m_cfg.GetName();
  for (size_t i = 0; i < m_cfg.m_electrodes.size(); ++i)
    if (ElectInfo const& e = m_cfg.m_electrodes[i]; e.on) {
      key.positions.insert(key.positions.end(), {e.x, e.y, e.z});
      key.slots.push_back(static_cast<std::int32_t>(i));
    }
  std::tie(key.gridWidth, key.gridHeight) = WeightGrid();
  return m_mapEngine[key];
}

size_t AbstractMap::CacheSize() { return m_mapEngine.size(); }
// References from GetWeightTable and GetCacheEntry are invalid after this.
void AbstractMap::ClearWeightCache() { m_mapEngine.clear(); }

int AbstractMap::CountElectrodesOn() const {
  return static_cast<int>(std::count_if(m_cfg.m_electrodes.begin(), m_cfg.m_electrodes.end(),
                                        [](ElectInfo const& e) { return e.on; }));
}

// Weights the nearest electrodes by the inverse of their distance so that the weights add up to 1:
// distances of 1 and 3 give about 0.75 and 0.25. The pairs hold electrode index and distance, and
// their order is changed.
void AbstractMap::NearestWeights(std::vector<std::pair<std::int32_t, double>>& pairs, size_t nearest,
                                 WeightList& out) {
  auto byDistance = [](auto const& a, auto const& b) { return a.second < b.second; };
  const size_t k = std::min(nearest, pairs.size());
  std::partial_sort(pairs.begin(), pairs.begin() + static_cast<std::ptrdiff_t>(k), pairs.end(), byDistance);
  out.clear();
  double sum = 0.0;
  for (size_t i = 0; i < k; ++i) {
    // The smallest distances come first, so once a switched-off electrode turns up, only others
    // like it can follow.
    if (pairs[i].second == DBL_MAX) break;  // switched off
    // The small addend avoids a division by zero at an electrode's own place, where the weight
    // becomes 100000 and outweighs the rest.
    const double w = 1.0 / (0.00001 + pairs[i].second);
    out.emplace_back(pairs[i].first, w);
    sum += w;
  }
  // If no electrode was usable the list is empty, and nothing is divided by the sum of 0.
  for (auto& p : out) p.second /= sum;
}

// Both limits include the threshold itself: at 0.05, a value of 0.05 passes above as well as
// below.
int AbstractMap::ThresholdTest(double value) const {
  switch (m_thresholdMode) {
    case ThreshAbove: return value >= m_thresholdValue ? 1 : 0;
    case ThreshBelow: return value <= m_thresholdValue ? 1 : 0;
    case ThreshNone: return 1;
    default: return -1;
  }
}

// Reads the point values, so RecomputeHead has to run first. An entered range is left alone.
void AbstractMap::AutoRangeFromElements() {
  if (!m_autoRange) return;
  double max = -DBL_MAX, min = DBL_MAX;
  if (m_zeroMin) {
    for (double v : m_pointValues) max = std::max(max, v);
    min = 0.0;
    // Keeps the range from being empty or reversed when no value is above 0.
    if (max <= 0.0) max = 0.00001;
  } else {
    for (double v : m_pointValues) {
      max = std::max(max, v);
      min = std::min(min, v);
    }
  }
  m_min = min;
  m_max = max;
}

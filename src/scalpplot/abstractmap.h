#pragma once
#include <QPoint>
#include <QRect>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "scalpplot/electinfo.h"

class QPainter;
class QWidget;
class GenericPlatform;
class UserType;

namespace scalpplot {

// A colour as 0x00BBGGRR, red in the low byte.
using ColorRef = std::uint32_t;
constexpr ColorRef MakeRgb(int r, int g, int b) {
  return static_cast<ColorRef>((r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16));
}
constexpr int RedOf(ColorRef c) { return static_cast<int>(c & 0xFF); }
constexpr int GreenOf(ColorRef c) { return static_cast<int>((c >> 8) & 0xFF); }
constexpr int BlueOf(ColorRef c) { return static_cast<int>((c >> 16) & 0xFF); }
// The same colour as 0xAARRGGBB with the given alpha.
constexpr std::uint32_t ToArgb(ColorRef c, int alpha) {
  return (static_cast<std::uint32_t>(alpha & 0xFF) << 24) | (static_cast<std::uint32_t>(RedOf(c)) << 16) |
         (static_cast<std::uint32_t>(GreenOf(c)) << 8) | static_cast<std::uint32_t>(BlueOf(c));
}

// Key of the shared weight tables: the configuration's name together with the
// positions of the electrodes that take part, their places in the electrode
// list (the weights name electrodes by place: a list with one more electrode
// switched off in front is another layout) and the extent of the grid the
// weights were made for, so that maps of equal names but other positions,
// places or sizes do not share weights.
struct WeightKey {
  std::string name;
  std::vector<double> positions;
  std::vector<std::int32_t> slots;
  int gridWidth = 0;
  int gridHeight = 0;
  bool operator<(WeightKey const& o) const;
};
using ElementList = std::vector<std::unique_ptr<ElementInfo>>;

// One shared weight table: the elements, and their weights again as flat
// arrays (made from the elements when first evaluated) so that every frame is
// one sparse product over them. The table holds no values: maps of one layout
// share it, each with values of its own.
struct WeightTable {
  ElementList elements;
  std::vector<std::size_t> offsets;  // weights of element i: offsets[i] to offsets[i + 1]
  std::vector<std::int32_t> indexes;
  std::vector<std::uint8_t> smallIndexes;  // the indexes as bytes, when all have as many and fit
  std::vector<double> weights;
  std::size_t indexLimit = 0;        // one past the largest electrode index of the weights
  std::size_t rowLength = 0;         // weights of every element when all have as many, else 0
  std::vector<std::int32_t> pointX;  // picture point of element i (2-D maps)
  std::vector<std::int32_t> pointY;
  std::vector<std::int64_t> pixelAt;  // offset of element i in the picture's pixels (-1: outside)
  std::vector<std::int64_t> gridAt;   // offset of element i in the map's grids (-1: outside)
  std::int64_t pixelStride = -1;      // the picture's pixels a line that pixelAt was made for
  bool flat = false;
  void Flatten();
};

}  // namespace scalpplot

// The map interface shared by the 2-D scalp map and the 3-D head: electrodes
// and their values, the configuration, the 256-entry colour table and its
// palette, the colour range, threshold and iso levels, and the drawing
// sequence of every paint.
class AbstractMap {
 public:
  enum ThreshMode : std::int32_t { ThreshAbove = 0, ThreshBelow = 1, ThreshNone = 2 };

  AbstractMap(QWidget* window, std::vector<ElectInfo> const& electrodes, int nearest, char const* file,
              char const* section, int palette);
  AbstractMap(AbstractMap const&) = default;
  AbstractMap& operator=(AbstractMap const&) = default;
  virtual ~AbstractMap();

  virtual bool Setup(QWidget* window);
  virtual bool Draw(QPainter* painter, QRect const& rect, std::vector<double> const& values);
  virtual bool SetValues(std::vector<double> const& values);
  virtual void ResizeViewport(QRect const& rect);
  virtual bool SelectPalette(int palette);
  virtual void SetInvertPalette(bool invert);
  virtual bool SetBackColor(unsigned long color);
  virtual void ChangeElectrode(std::vector<ElectInfo> const& electrodes, int nearest, bool recompute);
  virtual bool SelectRangeDlg(QWidget* owner);
  virtual bool ConfigureDlg(QWidget* owner, UserType* user);
  virtual bool ShowElectrodes(bool show);
  bool GetShowElectrodes() const { return m_showElectrodes; }
  virtual int FindElectrode(QPoint const& point) const;
  virtual std::string GetCoords(QPoint const& point) const;
  virtual double GetValueFromPoint(QPoint const& point) const;
  virtual void RecomputeHead();
  virtual void RecomputeColors();
  virtual void ComputeIsoCurves();
  virtual void InitVisual(QPainter* painter, QRect const& rect);
  virtual void SetElectColor();
  virtual void ComputeWeights();

  static void SetUserCfgFileName(char const* path);
  static char const* GetUserCfgFileName() { return s_szUserCfgFileName; }

  void SetIsoCurves(int n);
  int GetIsoCurves() const { return static_cast<int>(m_isoValues.size()); }
  std::vector<double> GetIsoValues() const { return m_isoValues; }
  bool SetRange(double min, double max, bool autoScale, bool zeroMin);
  double GetMin() const { return m_min; }
  double GetMax() const { return m_max; }
  bool GetAutoScale() const { return m_autoRange; }
  bool GetZeroMin() const { return m_zeroMin; }
  void SetZeroMin(bool zeroMin);
  void SetThresholdValue(ThreshMode mode, double value);
  ThreshMode GetThresholdMode() const { return m_thresholdMode; }
  double GetThresholdValue() const { return m_thresholdValue; }
  void SetComputationAlgo(Interpolator::Algo algo, bool recompute);
  Interpolator::Algo GetComputationAlgo() const { return m_cfg.m_algo; }
  int GetNumNearest() const { return static_cast<int>(m_cfg.m_nearest); }
  int SetNumNearest(int n, bool recompute);
  std::vector<ElectInfo> GetElectrodes() const { return m_cfg.m_electrodes; }
  std::vector<scalpplot::ColorRef> GetColors() const { return m_colors; }
  bool GetInvertPalette() const { return m_invertPalette; }
  char const* FindElectrodeName(QPoint const& point) const;
  double GetValueFromElectIndex(size_t i) const;
  double GetDistance2(Vx::Point3D const& a, Vx::Point3D const& b) const;
  void Msg(char const* format, ...) const;
  AbstractMapCFG const& GetConfig() const { return m_cfg; }
  char const* GetSection() const { return m_section; }
  int GetPalette() const { return m_palette; }
  bool IsHeadReady() const { return m_headReady; }
  bool AreColorsReady() const { return m_colorsReady; }
  bool IsVisualReady() const { return m_visualReady; }
  scalpplot::ColorRef GetRejectColor() const { return m_rejectColor; }
  scalpplot::ColorRef GetElectColor() const { return m_electColor; }

  // Per-user settings: numbers with a decimal point ("%*f" with the width),
  // read through atof; without a file name reads give the default and writes
  // do nothing (false).
  static double ReadProfileDouble(char const* section, char const* key, double def, int width,
                                  char const* file);
  static bool WriteProfileDouble(char const* section, char const* key, double value, int width,
                                 char const* file);
  static bool WriteProfileInt(char const* section, char const* key, int value, char const* file);

  // The platform object whose "Maps" settings draw the head mask when no mask
  // bitmap is loaded; without one the defaults are used.
  static void SetPlatform(GenericPlatform const* platform);
  static GenericPlatform const* GetPlatform();

  // The shared weight table of this map's configuration, made when absent.
  scalpplot::ElementList& GetCacheEntry() const { return GetWeightTable().elements; }
  scalpplot::WeightTable& GetWeightTable() const;
  // The value of every element of the weight table, as this map's last
  // values made them (element order).
  std::vector<double> const& GetPointValues() const { return m_pointValues; }
  static size_t CacheSize();
  // Frees every shared weight table (for programs that measure the weights;
  // the maps make their tables again on their next look-up).
  static void ClearWeightCache();

 protected:
  // Extent of the grid the weights are made for (part of the cache key).
  virtual std::pair<int, int> WeightGrid() const { return {0, 0}; }
  int CountElectrodesOn() const;
  // Nearest-count pairs of the smallest distances, weighted 1/(0.00001 + d) and normalised.
  static void NearestWeights(std::vector<std::pair<std::int32_t, double>>& pairs, size_t nearest,
                             WeightList& out);
  // What the threshold makes of a value: 1 coloured, 0 rejected (painted in
  // the reject colour), -1 left as it is (a mode outside the three).
  int ThresholdTest(double value) const;
  // The range of the element values, as automatic scaling takes it.
  void AutoRangeFromElements();

  AbstractMapCFG m_cfg;
  char m_section[256] = {};
  QWidget* m_hwnd = nullptr;
  scalpplot::ColorRef m_backColor = scalpplot::MakeRgb(255, 255, 255);
  scalpplot::ColorRef m_rejectColor = 0;
  scalpplot::ColorRef m_electColor = 0;
  std::vector<scalpplot::ColorRef> m_colors;
  QRect m_viewport;
  int m_numColors = 256;
  int m_palette = 0;
  std::vector<double> m_isoValues;
  double m_min = -50.0;
  double m_max = 50.0;
  double m_thresholdValue = 0.05;
  ThreshMode m_thresholdMode = ThreshNone;
  std::vector<double> m_values;
  std::vector<double> m_pointValues;  // element i of the weight table
  bool m_visualReady = false;
  bool m_autoRange = true;
  bool m_zeroMin = false;
  bool m_showElectrodes = false;
  bool m_invertPalette = false;
  bool m_headReady = false;
  bool m_colorsReady = false;

  static char s_szUserCfgFileName[272];
  static std::map<scalpplot::WeightKey, scalpplot::WeightTable> m_mapEngine;
};

#pragma once
// One plot of the spectrum window: the spectrum of one trace against
// frequency in a rectangle of the window, with its axes, the secondary
// result's curve, the standard deviation, the bands, the t-test or ratio curve
// and, for coherence, the significance line. Also the display settings every
// spectrum window of the process shares.
#include <QColor>
#include <QFont>
#include <QPoint>
#include <QRect>
#include <array>
#include <string>
#include <utility>
#include <vector>

class QPainter;
class SpectraMgr;
class SpectrumSingle;
class SpectMacroResult;

namespace SPECT::Data {
enum Mode : int { Mean = 1, TimeFreq = 2, CSA = 3 };
}  // namespace SPECT::Data

// The display settings shared by every spectrum window of the process.
struct SpectrumDisplay {
  double MaxFreq = 32.0;
  double MinFreq = 0.0;
  SPECT::Data::Mode DataMode = SPECT::Data::Mean;
  double YZoom = 1.0;
  double FontScale = 0.5;
  bool PhaseInDegrees = true;
  bool ShowLabels = true;
  bool ShowAxesText = true;
  bool ShowMeasuresBox = true;
  bool ShowSD = false;
  bool ShowPoints = true;
  bool ShowLines = true;
  unsigned NormMode = 0;  // 0 none, 1 by f, 2 by sqrt f, 3 by ln f, 4 by log10 f, 5 dB
  QFont PlotFont;
  int PlotFontHeight = 12;  // pixels

  // The colours of the eight bands: one fixed palette, whatever the number of
  // windows opened.
  static constexpr int kBandColors = 8;
  static std::array<QColor, kBandColors> const& BandColors();
};
SpectrumDisplay& GetSpectrumDisplay();

namespace psdkit {
// Fractions of a box's rectangle.
constexpr double kLeft = 0.1, kRight = 0.98, kTop = 0.05, kBottom = 0.92;
constexpr double kWidth = kRight - kLeft, kHeight = kBottom - kTop;

// Decimals of the vertical labels for a range.
int LabelDecimals(double range);
// The level under which a coherence of n FFT windows is not significant
// (p 0.001); 0 for fewer than two windows.
double CoherenceLevel(unsigned n);
// Indices, into the whole ticks from int(f0) to f1, of those that get a label
// between the two end labels (no collision test).
std::vector<int> LabelledTicks(double f0, double f1);
// The polyline with the points of each pixel column reduced to the first,
// the highest, the lowest and the last: it draws the same pixels.
std::vector<QPoint> ColumnReduced(QPoint const* pts, size_t n);
// Frequency of band edges to a fraction of the plot width; 0 for an empty range.
double FreqFraction(double f, double f0, double f1);
}  // namespace psdkit

class SpectrumPlotBox {
 public:
  explicit SpectrumPlotBox(SpectraMgr* mgr = nullptr) : m_mgr(mgr) {}
  SpectrumPlotBox(SpectrumPlotBox const& o) { *this = o; }
  SpectrumPlotBox& operator=(SpectrumPlotBox const& o);

  void SetMain(SpectrumSingle const* s) { m_main = s; }
  void SetSecondary(SpectrumSingle const* s) { m_second = s; }
  SpectrumSingle const* GetMain() const { return m_main; }
  SpectrumSingle const* GetSecondary() const { return m_second; }
  void SetRect(QRect const& r) { m_rect = r; }
  QRect const& GetRect() const { return m_rect; }

  int Col(double f) const { return m_rect.left() + static_cast<int>(m_rect.width() * f); }
  // The plot's left edge as a fraction of the box: kLeft, or further right
  // where the vertical labels need the room (set when the box draws).
  double LeftEdge() const { return m_left; }
  double PlotWidth() const { return psdkit::kRight - m_left; }
  // The plot area of the last drawing, its frame included.
  QRect PlotArea() const;
  // The vertical axis' labels with their rows, and whether the last drawing
  // showed them.
  std::vector<std::pair<int, QString>> VertLabels() const;
  bool LabelsShown() const { return m_labelsShown; }
  int Row(double g) const { return m_rect.top() + static_cast<int>(m_rect.height() * g); }
  double Extent() const { return m_top - m_bottom; }
  double Top() const { return m_top; }
  double Bottom() const { return m_bottom; }
  double TickStep() const { return m_tickStep; }
  void SetTickStep(double s) { m_tickStep = s; }
  int MajorCount() const { return m_majors; }
  int MinorCount() const { return m_minors; }
  double MajorFraction() const { return m_majorFrac; }
  double MinorFraction() const { return m_minorFrac; }

  void SetYRange(double bottom, double top, int majors = 0, int minors = 0);
  QFont ScaledFont(double factor) const;
  // The largest value (with SD when asked) over bins [min(a,b), max(a,b));
  // -DBL_MAX for an empty range.
  static double MaxOverBins(SpectrumSingle const* s, unsigned long long a, unsigned long long b, bool withSD);
  void Draw(QPainter& dc, bool showTTest, bool showRatio);
  // A word drawn across the plot, as why a channel shows no curve; empty for none.
  void SetNote(std::string note) { m_note = std::move(note); }
  std::string const& Note() const { return m_note; }
  // The font the note is drawn in across the plot area: at most twice the
  // axes' labels, smaller where the note needs it to lie whole in the area,
  // word-wrapped.
  QFont NoteFont() const;

 private:
  void Frame(QPainter& dc);
  void FreqAxis(QPainter& dc, SpectMacroResult const* r);
  void VertAxis(QPainter& dc, SpectMacroResult const* r);
  // The font of the vertical labels and the plot's left edge that leaves them
  // room; the labels are left out where they cannot have it.
  void FitLabels();
  void Title(QPainter& dc);
  // The frame, the axes (the vertical one when asked) and the name.
  void Axes(QPainter& dc, SpectMacroResult const* r, bool withVertical);
  // Builds the curve points of a spectrum's values over the shown bins.
  void BuildCurve(SpectMacroResult const* r, std::vector<double> const& v, bool corner, bool normalise);
  // The curve of a spectrum; built: its points are those of the last
  // BuildCurve.
  void Curve(QPainter& dc, SpectMacroResult const* r, SpectrumSingle const* s, QColor color,
             bool built = false);
  void Bands(QPainter& dc, SpectMacroResult const* r, QColor color);
  void BandFill(QPainter& dc, SpectMacroResult const* r);
  void StatCurve(QPainter& dc, SpectMacroResult const* r, bool showTTest, bool showRatio);
  // The scale of the p-value or ratio curve by the plot's right edge.
  void StatScale(QPainter& dc, double scale, bool ratio);

  void Csa(QPainter& dc, SpectMacroResult const* main, SpectMacroResult const* second);
  std::pair<unsigned long long, unsigned long long> Bins(SpectMacroResult const* r) const;
  std::vector<double> Values(SpectrumSingle const* s, bool withSD) const;

  SpectraMgr* m_mgr = nullptr;
  std::vector<QPoint> m_points;
  double m_top = 10.0, m_bottom = 0.0, m_tickStep = 1.0;
  double m_majorFrac = 0.0, m_minorFrac = 0.0;
  int m_majors = 0, m_minors = 0;
  QRect m_rect{0, 0, 100, 100};
  double m_left = psdkit::kLeft;
  QFont m_labelFont;
  bool m_labelsShown = false;
  SpectrumSingle const* m_main = nullptr;
  SpectrumSingle const* m_second = nullptr;
  std::string m_note;
};

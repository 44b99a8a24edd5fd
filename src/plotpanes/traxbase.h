#pragma once
// The trace renderer: draws the channels of a montage as horizontal traces on
// any painter (a window's back buffer, a printer, a PDF). It is not a window.
// It owns the page geometry (pixels per centimetre, samples per page, pixels
// per sample), the layout of the surface (a label column, the trace grid, a
// line of text under the grid), the vertical scale of every channel (from its
// sensitivity step), event marks and recording pauses, catching a channel by
// its label and the value under the mouse. TraxEEG (continuous recordings) and
// TraxEP (averages) derive from it.
//
// Colours follow the device: on a printer without colour every colour that
// passes AdjustColor turns black.

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPen>
#include <QPoint>
#include <QRect>
#include <QRegion>
#include <QString>
#include <list>
#include <map>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "tracecore/events/eventtypes.h"
#include "tracecore/recording/channels.h"

class ChnType;
class EEGTraceInfoType;
class EventsManager;
class GenericPlatform;
class MontageType;
class QPaintDevice;
class QPainter;
class QStatusBar;
class QWidget;
class SensorType;
class TraceCursorType;
class XTime;

// Per-channel scale and layout.
struct ChnDrawParams {
  double m_PixPerUnit = 0.0;  // pixels per unit of the channel (µV for EEG)
  double m_UnitPerCm = 0.0;
  int m_LabelTop = 0;
  QPoint m_Origin;  // x: grid left + 1; y: the channel's zero line
  QRect m_LabelBox;
  int m_Index = 0;  // the place among the displayed channels, from the top
  // The value drawn on the zero line, in the channel's unit: 0, or for a
  // channel that no processor centres the median of the page last drawn, so
  // that an offset of millivolts keeps the trace in its row (display only).
  double m_Level = 0.0;
};

namespace plotpanes {

// Text alignment of TextOut, as the classic text-alignment flags combine.
enum TextAlign : unsigned {
  kLeft = 0,
  kRight = 2,
  kCenter = 6,
  kTop = 0,
  kBottom = 8,
  kBaseline = 24,
};
// Writes a text with its reference point at (x, y) in the painter's font.
void TextOut(QPainter& dc, int x, int y, const QString& text, unsigned align);
// A pixel offset from a scaled value: far-off values (and not-a-number ones)
// stay a million pixels off, so they neither overflow nor wrap onto the page
// (not-a-number below). Written without branches so a loop of them vectorises.
inline int ClampPixel(double v) {
  v = v > -1e6 ? v : -1e6;
  return static_cast<int>(v < 1e6 ? v : 1e6);
}
// Size of a text in the painter's font.
QSize TextExtent(const QPainter& dc, const QString& text);
// True for a screen or an image: the device shows what it gets at once. The
// print preview's page is a printed page, not a display.
bool IsRasterDisplay(const QPainter& dc);
// Draws a one-pixel solid polyline straight into the painter's image when the
// painter allows it (a 32-bit image, or a window or pixmap that the raster
// engine paints into one at one pixel a point; no transform, clip, blending or
// anti-aliasing); false, drawing nothing, otherwise. Long traces are drawn
// this way on screen: a step between neighbouring samples becomes a vertical
// run of pixels split between the two columns.
// Nothing is drawn outside `clip` (when valid) nor outside the image.
bool FastPolyline(QPainter& dc, const std::vector<QPoint>& points, const QRect& clip = QRect());
// One past the last point of every run of points sharing one x.
std::vector<size_t> ColumnEnds(const std::vector<QPoint>& points);
// The pixels of FastPolyline on points at the given x whose y is
// ClampPixel(values[i] * scale) + origin (origin from count on), without
// making the points: columnEnds are the points' ColumnEnds. False, drawing
// nothing, where FastPolyline would refuse or columnEnds do not fit.
bool FastTrace(QPainter& dc, const std::vector<QPoint>& points, const std::vector<size_t>& columnEnds,
               const float* values, size_t count, double scale, int origin, const QRect& clip = QRect());

}  // namespace plotpanes

class TraxBase {
 public:
  using ChnToDrawParams = std::map<const ChnType*, ChnDrawParams>;

  // device: where labels are measured (null: the screen). pxCmX, pxCmY:
  // pixels per centimetre of the device. Platform and status bar may be null.
  TraxBase(QPaintDevice* device, GenericPlatform* platform, EventsManager& events, EEGTraceInfoType* trace,
           double pxCmX, double pxCmY, QStatusBar* statusBar);
  virtual ~TraxBase();
  TraxBase(const TraxBase&) = delete;
  TraxBase& operator=(const TraxBase&) = delete;

  // --- virtual operations of the renderers ---
  // Draws the page; with useMemory through the back buffer.
  virtual void Paint(QPainter& dc, const char* text1, const char* text2, bool useMemory);
  virtual void Print(QPainter& dc, const char* text1, const char* text2, const char* leftText,
                     const char* rightText) {}
  // Lays the surface out; false when the page cannot be drawn.
  virtual bool Resize(QPainter* dc, const QRect& rect);
  // The part of the surface that Paint on a display (without the back
  // buffer) covers first of all with opaque paint, whatever is under it;
  // empty when there is none.
  QRect OpaqueArea();
  // Whether Paint paints at all: a surface of some size, and a page to show.
  bool CanPaint();
  // Copies the back buffer into the rectangle.
  virtual void RedrawBmp(QPainter& dc, const QRect& rect);
  virtual void DrawChn(QPainter& dc, const ChnType* channel, const QPen& pen);
  // The part of the grid a channel's trace is drawn in: its row and three
  // quarters of a row above and below, so that a trace never reaches the
  // next row's zero line nor a label beside it.
  QRect RowBand(const ChnType* channel);
  // Whether the enabled processors take every level away from the channel's
  // samples (its mean, its trend, or all below a high-pass band).
  bool CentredByProcessors(const ChnType* channel) const;
  bool CentredByProcessors(const SensorType* sensor) const;
  // False when both equal the stored values.
  virtual bool SetPixPerCm(double pxCmX, double pxCmY);
  // The page for a page choice; the page samples.
  virtual unsigned long long ComputeScreenSamples(int choice) = 0;
  virtual void CopySignalsToString(std::string& text) {}
  // The value under the point of the caught channel, in µV or mV.
  virtual bool PointToValue(const QPoint& point, char* valueText, int valueSize, char* labelText,
                            int labelSize);
  virtual void PaintMore(QPainter& dc, const char* text1, const char* text2) {}
  // Whether PaintMore starts by filling the grid with the area colour.
  virtual bool FillsGrid() const { return false; }
  virtual void DrawGrid(QPainter& dc, QPainter& dc2, const char* text1, const char* text2,
                        const char* textLeft, const char* textRight, bool fill);
  virtual bool Val2PointX();
  virtual void Val2PointY(const ChnType* channel);
  virtual double ComputeTicks(double range);

  // --- montage and layout ---
  void SetMontage(const MontageType* montage, bool resize);
  const MontageType* GetMontage() const { return m_pMtg; }
  int ResetDisplayed();
  void ComputeLongestLabel(const QFont* font);
  void ComputeSensitivity(const ChnType* channel, Sens::ep_height step);
  int GetLongestLabel() const { return m_LongestLabel; }

  // --- switches ---
  void ShowGrid(bool on) { m_bShowGrid = on; }
  void ShowEvents(bool on) { m_bShowEvents = on; }
  bool ShowVerticalLines(bool on) { return Swap(m_bShowVerticalLines, on); }
  bool ShowSensitivity(bool on) { return Swap(m_bShowSensitivity, on); }
  bool ShowProcessing(bool on) { return Swap(m_bShowProcessing, on); }
  void ShowLabels(bool on) { m_bShowLabels = on; }
  void ShowLowerText(bool on) { m_bShowLowerText = on; }
  int SetVAlignMode(int mode);
  bool GetShowGrid() const { return m_bShowGrid; }
  bool GetShowEvents() const { return m_bShowEvents; }
  bool GetShowVerticalLines() const { return m_bShowVerticalLines; }
  bool GetShowSensitivity() const { return m_bShowSensitivity; }
  bool GetShowProcessing() const { return m_bShowProcessing; }
  bool GetShowLabels() const { return m_bShowLabels; }
  int GetVAlignMode() const { return m_VAlignMode; }
  void SetLabelsOnRight(bool on) { m_bLabelsOnRight = on; }

  // --- colours and fonts ---
  void SetLabelFont(const QFont& font, const QColor& color);
  void SetAxisFont(const QFont& font, const QColor& color);
  void SetEventsFont(const QFont& font, const QColor& color);
  void SetAreaColor(const QColor& color) { m_AreaColor = color; }
  void SetAcqBarColor(const QColor& color) { m_AcqBarColor = color; }
  void SetBkGndColor(const QColor& color);
  QColor GetBkGndColor() const { return m_BkColor; }
  void SetEventTypesToDraw(const std::set<const XEventType*>& types) { m_EventTypesToDraw = types; }
  const std::set<const XEventType*>& GetEventTypesToDraw() const { return m_EventTypesToDraw; }

  // --- geometry ---
  QRect GetGridRect() const { return m_GridRect; }
  QRect GetWholeRect() const { return m_WholeRect; }
  unsigned int GetScreenSmpl() const { return static_cast<unsigned int>(m_ScreenSmpl); }
  double GetScreenSec() const { return m_ScreenSec; }
  double GetPixPerSmpl() const { return m_PixPerSmpl; }
  double GetPixPerCmY() const { return m_PixPerCmY; }
  double GetMilliSecondPerPixel() const;
  int GetNumDisplayed() const { return static_cast<int>(m_Displayed.size()); }
  const std::list<const ChnType*>& GetDisplayed() const { return m_Displayed; }
  int GetPageView() const { return m_PageView; }
  void SetPageView(int view) { m_PageView = view; }
  const std::vector<std::string>& GetPageChoices() const { return m_PageChoices; }
  std::map<const ChnType*, int> GetChnVPos() const;
  ChnToDrawParams GetChnToDrawParamsMap() const { return m_ChnParams; }
  const std::vector<QPoint>& GetTracePoints() const { return m_Points; }
  // Gives the page's points back while nothing is drawn (a window that is an
  // icon); painting makes them again.
  void ReleaseTracePoints() {
    std::vector<QPoint>().swap(m_Points);
    m_ColumnEnds.clear();
  }
  bool IsRedrawPending() const { return m_bRedraw; }
  // The back buffer, the size of the surface.
  const QImage& GetMemoryBitmap() const { return m_Bmp; }

  // --- channel catching ---
  bool SetChnSelected(const ChnType* channel) {
    m_pChnSelected = channel;
    return true;
  }
  const ChnType* GetChnSelected() const { return m_pChnSelected; }
  // Catches the channel whose label box holds the point; the window (which
  // holds the mouse while a label is dragged) paints again.
  const ChnType* MouseDown(QWidget& window, const QPoint& point, bool drag);
  const ChnType* MouseUp(QWidget& window, const QPoint& point, bool drag);
  void DisableCatched(QWidget& window);

  // --- texts ---
  // "hh:mm:ss" of a second count with the time separator (whole days dropped).
  std::string GetTime(int seconds) const;
  char* GetTime(int seconds, char* text, int size) const;
  void WriteLowerText1(QPainter& dc, const char* text);
  void WriteLowerText2(QPainter& dc, const char* text);
  void DrawSingleSpot(QPainter& dc, const QPoint& point, const char* text);
  void DrawSingleSpot(QPainter& dc, int second, const char* text);
  void DrawEvents(QPainter& dc);
  bool DrawEventsOf(QPainter& dc, Event::Class::enClass cls, double from, double to);
  // The user's separators (from the desktop's locale at construction).
  void SetSeparators(const std::string& time, const std::string& decimal);
  const std::string& GetDecimalSeparator() const { return m_DecimalSep; }

  // Public switches an owner sets.
  bool m_bCatchMode = false;
  unsigned int m_SecondLineOffset = 0;

 protected:
  static bool Swap(bool& field, bool value) {
    const bool old = field;
    field = value;
    return old;
  }
  void SetStartDraw();
  // A text centred under the grid, tenths of its height below the grid.
  void WriteLowerText(QPainter& dc, const char* text, int tenths);
  ChnDrawParams& Params(const ChnType* channel) { return m_ChnParams[channel]; }
  QColor Adjust(const QPainter& dc, const QColor& color) const;
  // Number text in the user's locale.
  std::string FloatToStrLoc(double value, int decimals) const;
  // The channel's samples of the page (null when it has none).
  const std::valarray<float>* ChannelData(const ChnType* channel) const;
  unsigned int MemRate() const;
  int FirstSample() const;
  // The samples of a channel's page data that lie inside the recording.
  size_t SamplesOnPage(const std::valarray<float>* data) const;
  // Whether the channel's label is drawn: where the rows are closer than a
  // line of text, only every so many labels are.
  bool LabelShown(const ChnType* channel, int lineHeight) const;
  // Pixels x of a page sample from the grid's left edge.
  int SampleToGridX(long long sample) const;
  QSize FontExtent(const QFont& font, const QString& text) const;
  // FontExtent of a label in the label font.
  QSize LabelSize(const std::string& label);
  void RedrawChannel(QWidget& window, const ChnType* channel);

  bool m_bRedraw = true;
  bool m_bLabelsOnRight = false;
  std::vector<std::string> m_PageChoices;
  QColor m_CaughtColor = QColor(255, 0, 0);
  int m_PageView = 0;
  ChnToDrawParams m_ChnParams;
  QColor m_LabelColor = QColor(0, 0, 0);
  QColor m_AxisColor = QColor(0, 0, 0);
  QColor m_EventsColor = QColor(0, 0, 0);
  QColor m_AreaColor = QColor(255, 255, 255);
  QColor m_BkColor = QColor(255, 255, 255);
  QColor m_AcqBarColor = QColor(255, 255, 255);
  QFont m_LabelFont;
  QFont m_AxisFont;
  QFont m_EventsFont;
  QRect m_GridRect = QRect(0, 0, 100, 100);
  QRect m_WholeRect = QRect(0, 0, 100, 100);
  QRect m_LabelArea;
  QStatusBar* m_pStatusBar;
  QPen m_GridPen;
  QImage m_Bmp;
  QPaintDevice* m_pDevice;
  std::vector<QPoint> m_Points;
  std::vector<size_t> m_ColumnEnds;  // ColumnEnds of m_Points
  QRegion m_LabelRegion;
  std::unordered_map<std::string, QSize> m_LabelSizes;  // LabelSize's, for the font and resolution
  QFont m_LabelSizesFont;
  QPoint m_LabelSizesDpi;
  GenericPlatform* m_pPlatform;
  int m_VAlignMode = 0;
  unsigned long long m_ScreenSmpl = 0;
  double m_ScreenSec = 0.0;
  double m_PixPerCmX;
  double m_PixPerCmY;
  double m_SecPerCm = 0.0;
  double m_TickStep = 0.0;
  double m_SpotBandStart = 0.5;
  double m_StateBandStart = 0.05;
  double m_SelectBandStart = 0.9;
  double m_PixPerSmpl = 0.0;
  std::list<const ChnType*> m_Displayed;
  bool m_bShowLowerText = true;
  bool m_bPaperSpeed = false;
  bool m_bShowVerticalLines = true;
  bool m_bShowGrid = true;
  bool m_bShowEvents = true;
  bool m_bMetricPageLabels = true;
  bool m_bShowSensitivity = false;
  bool m_bShowLabels = true;
  bool m_bShowProcessing = false;
  int m_LongestLabel = 0;
  EventsManager* m_pEvMgr;
  EEGTraceInfoType* m_pTIT;
  TraceCursorType* m_pTC;
  XTime* m_pStartRecTime;
  const MontageType* m_pMtg = nullptr;
  const ChnType* m_pChnSelected = nullptr;
  std::string m_TimeSep = ".";
  std::string m_DecimalSep = ".";
  std::set<const XEventType*> m_EventTypesToDraw;
};

/*
 * Draws averaged trials, and the single trial if asked for, in one of three layouts: channels
 * below each other, one box per channel, or one box per sensor. Setting an average or a point
 * count recomputes the time base, and Val2PointX then sizes m_Curve for it. PaintMore clears the
 * marks of the last drawing and hands over to the layout; for each curve a level is chosen, the
 * values are turned into pixels in m_Curve and the polyline is drawn, so m_Curve holds one curve
 * at a time. In the boxes, m_BoxTexts collects the texts already placed, and later ones give way
 * to them. Print runs the same path with page measures and then puts the screen's state back.
 */
#include "plotpanes/traxep.h"

#include <QCoreApplication>
#include <QFontInfo>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QPaintDevice>
#include <QPainter>
#include <QScreen>
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/os/muldiv.h"
#include "syscore/platformobject.h"
#include "tracecore/averaging/average.h"
#include "tracecore/averaging/erpmacro.h"
#include "tracecore/recording/montage.h"
#include "tracecore/recording/traceinfo.h"
#include "widgets/panekit/palette.h"
#include "widgets/widgetextras/colors.h"

using plotpanes::TextOut;

namespace {

// Label loops stop after this many doublings or steps, whatever the settings.
constexpr int kMaxSteps = 4096;

QString Num(long long v) { return QString::number(v); }

// The screen's font on a page `pageHeight` device pixels high: as large a share
// of the page's height as it has of the screen's. Sized in the device's pixels
// it would be a speck on a printer and take the more of the page the fewer
// pixels the page has (the print preview's).
QFont PageFont(const QFont& font, int pageHeight) {
  // Without a GUI application there is no screen to ask, so the font comes back unchanged.
  auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
  QScreen* screen = app ? QGuiApplication::primaryScreen() : nullptr;
  const int screenHeight = screen ? screen->geometry().height() : 0;
  if (screenHeight <= 0 || pageHeight <= 0) return font;
  // pixelSize() is not positive for a font sized in points; QFontInfo then tells the pixels really
  // used. A 12 pixel font on a screen 1080 high becomes 12 * 6480 / 1080 = 72 pixels on a page
  // 6480 high.
  const int pixels = font.pixelSize() > 0 ? font.pixelSize() : QFontInfo(font).pixelSize();
  QFont scaled = font;
  scaled.setPixelSize(std::max(1, MulDiv(pixels, pageHeight, screenHeight)));
  return scaled;
}

// The mean of the finite values; 0 without any.
double FiniteMean(const AvgBuffer& buffer) {
  double sum = 0.0;
  size_t n = 0;
  for (const MeanAndVar& v : buffer)
    if (std::isfinite(v.GetMean())) {
      // A single NaN in the sum would make the whole level NaN and with it every point of the
      // curve.
      sum += v.GetMean();
      ++n;
    }
  return n ? sum / static_cast<double>(n) : 0.0;
}

// False without an average or a macro, in which case CurveLevel may still take the curve's own
// mean off.
bool BaselineCorrected(const AverageTypeBase* average) {
  const ErpMacroType* macro = average ? average->GetMacro() : nullptr;
  return macro && macro->m_BaselineEnable;
}

}  // namespace

// Starts with one second of points, the sampling rate of the trace, or a single point without a
// trace. m_NumPoints is set in the initialiser list because ComputeScreenSamples reads it in the
// body.
TraxEP::TraxEP(QPaintDevice* device, GenericPlatform* platform, EventsManager& events,
               EEGTraceInfoType* trace, double pxCmX, double pxCmY, QStatusBar* statusBar)
    : TraxBase(device, platform, events, trace, pxCmX, pxCmY, statusBar),
      m_NumPoints(static_cast<int>(trace ? std::max(1u, trace->GetMemDataSR()) : 1)) {
  m_PageView = 0;
  ComputeScreenSamples(0);
  m_bShowEvents = false;
}

TraxEP::~TraxEP() = default;

// --- averages and page --------------------------------------------------------------

void TraxEP::SetAverage1(AverageTypeBase* average) {
  m_pAvg1 = average;
  TrialFromAverage1();
}

// The trial length still comes from the first average: the second one is laid over the first one's
// time base and never sets its own.
void TraxEP::SetAverage2(AverageTypeBase* average) {
  m_pAvg2 = average;
  TrialFromAverage1();
}

// An average whose trial has no samples leaves the point count alone, but its pre-trigger time is
// taken all the same. That time is negative when the trial starts before the trigger, which
// TriggerX and DrawGrid rely on.
void TraxEP::TrialFromAverage1() {
  if (!m_pAvg1) return;
  if (m_pAvg1->GetTrialDurationSmpl() > 0) {
    m_NumPoints = static_cast<int>(m_pAvg1->GetTrialDurationSmpl());
    ComputeScreenSamples(m_PageView);
  }
  m_PreTrigger = m_pAvg1->GetPreTriggerMS();
}

// Zero or a negative count is refused with nothing changed. An accepted count holds until an
// average with a trial length of its own is set.
bool TraxEP::SetNumPoints(int points) {
  if (points <= 0) return false;
  m_NumPoints = points;
  ComputeScreenSamples(m_PageView);
  return true;
}

// There is just one page here, the whole trial, so the choice is ignored and m_PageView ends up 0.
// MemRate() is the divisor that turns points into seconds.
unsigned long long TraxEP::ComputeScreenSamples(int) {
  m_SecondLineOffset = 0;
  m_bPaperSpeed = false;
  m_ScreenSec = static_cast<double>(m_NumPoints) / MemRate();
  // The trial's points themselves (rate x seconds could round one short).
  m_ScreenSmpl = static_cast<unsigned long long>(m_NumPoints);
  // The first and the last sample lie on the two edges, so the width is divided by the gaps, not
  // by the samples: 1000 pixels and 501 points give 2 pixels a sample. A single sample would
  // divide by zero and gets the full width instead.
  m_PixPerSmpl = m_ScreenSmpl > 1
                     ? static_cast<double>(m_GridRect.width()) / static_cast<double>(m_ScreenSmpl - 1)
                     : m_GridRect.width();
  m_PageView = 0;
  Val2PointX();
  return m_ScreenSmpl;
}

bool TraxEP::Val2PointX() {
  const bool ok = TraxBase::Val2PointX();
  // The curve takes over the x positions, and the Val2PointYNormal methods later change only its y
  // values. This must therefore run again whenever the base class recomputes m_Points.
  m_Curve = m_Points;
  // Two points more than the curve, whose x repeats the first and the last: 10, 20, 30 becomes 10,
  // 10, 20, 30, 30. The outline can so rise and fall vertically at its ends.
  m_Band.resize(m_Points.size() + 2);
  if (!m_Points.empty()) {
    m_Band[0].setX(m_Points[0].x());
    for (size_t i = 0; i < m_Points.size(); ++i) m_Band[i + 1].setX(m_Points[i].x());
    m_Band.back().setX(m_Band[m_Band.size() - 2].x());
  }
  return ok;
}

// The first average's own duration goes before the point count. Without an average, 512 points at
// 256 samples a second make 2000 ms.
double TraxEP::TrialMS() const {
  if (m_pAvg1) return static_cast<double>(m_pAvg1->GetTrialDurationMS());
  return static_cast<double>(m_NumPoints) * 1000.0 / MemRate();
}

// Pixels from the left edge of the grid or box to the trigger; callers add the edge themselves.
// With a pre-trigger time of -200 ms, a trial of 1000 ms and a width of 500 the result is 100. A
// trial starting after the trigger gives a negative value, an empty one 0.
double TraxEP::TriggerX(double width) const {
  const double ms = TrialMS();
  const int pre = m_pAvg1 ? m_pAvg1->GetPreTriggerMS() : m_PreTrigger;
  return ms > 0.0 ? -static_cast<double>(pre) * width / ms : 0.0;
}

// Has to agree with the number of values in the average's buffers, since PointToValue maps a pixel
// to an index with it.
int TraxEP::TrialSmpl() const {
  return m_pAvg1 && m_pAvg1->GetTrialDurationSmpl() > 0 ? static_cast<int>(m_pAvg1->GetTrialDurationSmpl())
                                                        : m_NumPoints;
}

// Goes one step up in Sens::ep_height and returns false, with nothing changed, at the last step.
// The enumerators are taken to be consecutive.
bool TraxEP::ScalpSensInc() {
  if (m_ScalpSens >= Sens::mV500) return false;
  m_ScalpSens = static_cast<Sens::ep_height>(m_ScalpSens + 1);
  return true;
}

bool TraxEP::ScalpSensDec() {
  if (m_ScalpSens <= Sens::nV1) return false;
  m_ScalpSens = static_cast<Sens::ep_height>(m_ScalpSens - 1);
  return true;
}

// Looks through the regions in the map's order, so where two overlap the first one found wins.
// Null means that the point lies in none.
const ChnType* TraxEP::GetChn(const QPoint& point) const {
  for (const auto& [c, r] : m_ChnRegions)
    if (r.Contains(point.x(), point.y())) return c;
  return nullptr;
}

const SensorType* TraxEP::GetSensor(const QPoint& point) const {
  for (const auto& [s, r] : m_SensorRegions)
    if (r.Contains(point.x(), point.y())) return s;
  return nullptr;
}

// Picks a round division from the leading digit and the power of ten of the duration. For 600 ms
// the power is 2, the unit 100 and the digit 6, whose factor 2 gives 200 ms; 1200 ms has the unit
// 1000 and the digit 1, so 250 ms.
int TraxEP::GetScaleDivMS(double c) {
  // An empty (or reversed) trial has no time lines.
  if (!(c > 0.0) || !std::isfinite(c)) return 0;
  const int p = static_cast<int>(std::log(c) / 2.302585092994046);
  const double unit = std::pow(10.0, p);
  const int i = static_cast<int>(c / unit) - 1;
  static constexpr double kFactor[9] = {0.25, 0.5, 1, 1, 1, 2, 2, 2, 2.5};
  // The index can fall outside the table: a duration of 0.5 ms has the unit 1 and the leading
  // digit 0, hence index -1. The factor is then 1, and the result is kept at 1 ms or more, so that
  // 0 stays reserved for a trial without lines.
  const double f = i >= 0 && i < 9 ? kFactor[i] : 1.0;
  return std::max(1, static_cast<int>(std::lround(unit * f)));
}

int TraxEP::GetScaleDivMS() const { return GetScaleDivMS(TrialMS()); }

const AvgBuffer* TraxEP::BufferOf(const AverageTypeBase* average, const ChnType* channel) const {
  return average ? average->FindChnBuffer(channel) : nullptr;
}

// The value drawn on the channel's zero line. A curve already centred, by the macro's baseline or
// by the processors, keeps its own zero; for others the mean is taken off, or a constant offset
// could push the curve out of view. The condition is the whole "or", not just its right side.
double TraxEP::CurveLevel(const AverageTypeBase* average, const ChnType* channel,
                          const AvgBuffer& buffer) const {
  return BaselineCorrected(average) || CentredByProcessors(channel) ? 0.0 : FiniteMean(buffer);
}

double TraxEP::CurveLevel(const AverageTypeBase* average, const SensorType* sensor,
                          const AvgBuffer& buffer) const {
  return BaselineCorrected(average) || CentredByProcessors(sensor) ? 0.0 : FiniteMean(buffer);
}

// The largest distance of a finite mean from the level, in either direction: means of 2 and -5
// about a level of 1 give 6. An empty buffer, or one without finite values, gives 0.
double TraxEP::CurveReach(const AvgBuffer& buffer, double level) {
  double reach = 0.0;
  for (const MeanAndVar& v : buffer)
    if (std::isfinite(v.GetMean())) reach = std::max(reach, std::abs(v.GetMean() - level));
  return reach;
}

// The macro's settings are bounded before use: the thickness to 1 to 10, and a style past the end
// of the table becomes a solid line. Without an average or macro the pen is black and one pixel
// wide.
QPen TraxEP::MacroPen(const QPainter& dc, const AverageTypeBase* average) const {
  const ErpMacroType* m = average ? average->GetMacro() : nullptr;
  if (!m) return QPen(AdjustColor(dc, QColor(0, 0, 0)), 1);
  static constexpr Qt::PenStyle kStyles[4] = {Qt::SolidLine, Qt::DashLine, Qt::DotLine, Qt::DashDotLine};
  QPen pen(AdjustColor(dc, widgetextras::FromColorRef(m->m_Color)), std::clamp<int>(m->m_Thickness, 1, 10));
  pen.setStyle(kStyles[m->m_Style < 4 ? m->m_Style : 0]);
  return pen;
}

// --- vertical positions ------------------------------------------------------------

void TraxEP::Val2PointYNormal(const ChnType* channel, const AvgBuffer& buffer, double level) {
  // Pixel rows grow downwards, so with a positive scale a positive value lies below the origin; a
  // channel with its polarity set is turned over. The product is limited before the origin is
  // added, which keeps a wild value from overflowing the coordinate.
  const ChnDrawParams& p = Params(channel);
  const double scale = channel->GetPolarity() ? -p.m_PixPerUnit : p.m_PixPerUnit;
  const size_t n = std::min(buffer.size(), m_Curve.size());
  for (size_t i = 0; i < n; ++i)
    m_Curve[i].setY(plotpanes::ClampPixel((buffer[i].GetMean() - level) * scale) + p.m_Origin.y());
  // A buffer shorter than the page leaves points over; without this they would keep the y values
  // of the curve drawn before.
  for (size_t i = n; i < m_Curve.size(); ++i) m_Curve[i].setY(p.m_Origin.y());
}

void TraxEP::Val2PointYNormal(const ChnType* channel, const std::valarray<float>& values, double level) {
  // Same mapping for plain floats, used for the single trial and for the difference of two
  // averages.
  const ChnDrawParams& p = Params(channel);
  const double scale = channel->GetPolarity() ? -p.m_PixPerUnit : p.m_PixPerUnit;
  const size_t n = std::min(values.size(), m_Curve.size());
  for (size_t i = 0; i < n; ++i)
    m_Curve[i].setY(plotpanes::ClampPixel((values[i] - level) * scale) + p.m_Origin.y());
  for (size_t i = n; i < m_Curve.size(); ++i) m_Curve[i].setY(p.m_Origin.y());
}

// Unlike the Val2PointYNormal pair this one sets the x values too and resizes m_Curve to the
// number of values, so the caller has to save the curve and put it back.
void TraxEP::Val2PointY2(const std::vector<double>& values, double scale, const MyRect& box, double level) {
  const size_t n = values.size();
  m_Curve.resize(n);
  for (size_t i = 0; i < n; ++i) {
    // Spreads the values over the full box: with a width of 200 and 101 values, index 50 lands 100
    // pixels from the left. The product is formed in 64 bits, and a single value goes to the left
    // edge, as n - 1 would be zero.
    const int x =
        box.GetLeft() + (n > 1 ? static_cast<int>(static_cast<long long>(i) * box.m_width / (n - 1)) : 0);
    const double y = box.m_cy + (values[i] - level) * scale;
    // Values beyond the box are held at its border, so a large deflection runs along the edge and
    // not into the neighbouring box.
    m_Curve[i] =
        QPoint(x, static_cast<int>(std::clamp(y, double(box.GetTop()), double(box.GetBottom() - 1))));
  }
  ComputeTicks(box.m_height * scale);
}

// --- array layout ------------------------------------------------------------------

void TraxEP::DrawGrid(QPainter& dc, QPainter& dc2, const char* text1, const char* text2, const char* textLeft,
                      const char* textRight, bool fill) {
  // The frame comes from the base class. The time lines need an average and the vertical line
  // switch; without either, the channels' zero lines and the trigger line below are left out too.
  TraxBase::DrawGrid(dc, dc2, text1, text2, textLeft, textRight, fill);
  if (!m_pAvg1 || !m_bShowVerticalLines) return;
  dc2.save();
  if (!plotpanes::IsRasterDisplay(dc2)) dc2.setPen(QPen(QColor(0, 0, 0), 1, Qt::DotLine));
  dc2.setFont(m_AxisFont);
  const QColor axis = AdjustColor(dc2, m_AxisColor);
  dc2.setBackgroundMode(Qt::TransparentMode);
  const QFontMetrics fm(m_AxisFont, dc2.device());
  const int h = fm.height();
  const int y = m_GridRect.bottom() - MulDiv(h, 11, 10);
  const int gl = m_GridRect.left();
  const double W = m_GridRect.width();
  const double trialMS = TrialMS();
  const QPen linePen = dc2.pen();
  // Centres a time on its line, but turns the text inwards where it would stick out at an edge.
  // Text takes the pen's colour, so the line pen is put back afterwards for the lines that follow.
  auto label = [&](int x, const QString& text) {
    const int tw = fm.horizontalAdvance(text);
    unsigned align = plotpanes::kCenter;
    if (x - tw / 2 < gl) align = plotpanes::kLeft;
    if (x + tw / 2 > m_GridRect.right()) align = plotpanes::kRight;
    dc2.setPen(axis);
    TextOut(dc2, x, y, text, align);
    dc2.setPen(linePen);
  };
  if (m_bTimeDivAxis) {
    const double x0 = TriggerX(W);
    // The macro's division goes first; when it is missing or not positive, one is derived from the
    // trial's length.
    int div = m_pAvg1->GetMacro() ? m_pAvg1->GetMacro()->GetTimeDivision() : 0;
    if (div <= 0) div = GetScaleDivMS();
    if (div > 0 && trialMS > 0) {
      double step = W * div / trialMS;
      // Lines are counted outwards from the trigger, not from the left edge, so they fall on whole
      // multiples of the division even if the trial starts at an odd time. kMaxSteps bounds the
      // loops when the step is tiny.
      for (int k = 1; k * step < x0 && k < kMaxSteps; ++k)
        dc2.drawLine(gl + int(x0 - k * step), m_GridRect.top() + 1, gl + int(x0 - k * step),
                     m_GridRect.bottom() - 1);
      for (int k = 1; k * step < W - 2 - x0 && k < kMaxSteps; ++k)
        dc2.drawLine(gl + int(x0 + k * step), m_GridRect.top() + 1, gl + int(x0 + k * step),
                     m_GridRect.bottom() - 1);
      const double tw = fm.horizontalAdvance(Num(static_cast<long long>(trialMS)));
      // The lines are already drawn at the fine spacing; only the labels are thinned. With a step
      // of 20 pixels and a text 24 wide, 72 are needed: the step goes to 40, then 80, and the
      // division is multiplied by 4 with it, so each number still belongs to its line.
      for (int i = 0; step < 3 * tw && i < 64; ++i) {
        step *= 2;
        div *= 2;
      }
      for (int k = 1; k * step <= x0 + 1 && k < kMaxSteps; ++k)
        if (k * step > 1.5 * tw) label(gl + int(x0 - k * step), Num(-static_cast<long long>(k) * div));
      for (int k = 1; k * step <= W - x0 + 1 && k < kMaxSteps; ++k)
        if (k * step < W - 1.5 * tw) label(gl + int(x0 + k * step), Num(static_cast<long long>(k) * div));
      dc2.setPen(axis);
      TextOut(dc2, gl + int(x0), y, QStringLiteral("0"), plotpanes::kRight);
      dc2.setPen(linePen);
    }
  } else {
    for (int i = 1; i <= 9; ++i) {
      const int x = gl + static_cast<int>(W * i / 10);
      dc2.drawLine(x, m_GridRect.top() + 1, x, m_GridRect.bottom() - 1);
      label(x, Num(m_PreTrigger + MulDiv(i * (m_NumPoints - 1), 1000, static_cast<int>(MemRate()) * 10)));
    }
    dc2.setPen(axis);
    TextOut(dc2, gl + h / 2, y, Num(m_PreTrigger), plotpanes::kLeft);
    TextOut(dc2, m_GridRect.right() - 5, y, Num(m_PreTrigger + static_cast<long long>(trialMS)),
            plotpanes::kRight);
    dc2.setPen(linePen);
  }
  for (const ChnType* c : m_Displayed) {
    const int cy = Params(c).m_Origin.y();
    dc2.drawLine(gl, cy, m_GridRect.right(), cy);
  }
  // The trigger is marked only if it lies inside the trial. With a start at -200 ms, a trial of
  // 800 ms and a grid 1000 wide the line stands 250 pixels from the left.
  if (m_PreTrigger < 0 && m_PreTrigger + trialMS > 0) {
    const int x = gl + MulDiv(-m_PreTrigger, m_GridRect.width(), static_cast<int>(trialMS));
    dc2.setPen(QPen(AdjustColor(dc2, QColor(0, 0, 255)), 1, Qt::DotLine));
    dc2.drawLine(x, m_GridRect.top() + 1, x, m_GridRect.bottom() - 1);
  }
  dc2.restore();
}

void TraxEP::PaintMore(QPainter& dc, const char* text1, const char* text2) {
  // The marks of this drawing replace those of the last one: a measure
  // deleted or no longer shown must not stay under the pointer.
  m_MeasRegions.clear();
  // BoxHasRoom checks new texts against this list; entries of the last drawing would keep the same
  // texts from being written again.
  m_BoxTexts.clear();
  switch (m_DisplayMode) {
    case Array:
      PaintArray(dc, text1, text2);
      break;
    case Scalp:
      PaintScalp(dc, text1, text2);
      break;
    case Matrix:
      PaintMatrix(dc, text1, text2);
      break;
    default:
      break;
  }
}

void TraxEP::PaintArray(QPainter& dc, const char* text1, const char* text2) {
  QFont underlined = m_LabelFont;
  underlined.setUnderline(true);
  // The grid is filled, so it has to come before anything else. Each channel then goes label,
  // bands, single trial, average, and what comes later lies on top.
  DrawGrid(dc, dc, text1, text2, "", "", true);
  for (const ChnType* c : m_Displayed) {
    dc.setFont(c->GetPolarity() ? underlined : m_LabelFont);
    dc.setPen(AdjustColor(dc, m_LabelColor));
    DrawArrayLabel(dc, c);
    // The bands follow the statistics switch, as in the other layouts: p
    // values computed for another view (the map sequence's statistics) are
    // not drawn while the user has the test off.
    if (m_bShowStat) DrawArrayStat(dc, c);
    if (m_bShowSingleTrial) {
      const bool caught = c == m_pChnSelected && m_bCatchMode;
      dc.setPen(QPen(AdjustColor(dc, caught ? m_CaughtColor : widgetextras::FromColorRef(c->GetColor())), 1));
      DrawArraySingleTrial(dc, c);
    }
    DrawArrayAvg(dc, c);
  }
}

void TraxEP::DrawArrayLabel(QPainter& dc, const ChnType* channel) {
  ChnDrawParams& p = Params(channel);
  const QString text =
      m_VAlignMode == 2 ? QStringLiteral("***") : QString::fromStdString(channel->GetLabel());
  // The text is centred on the channel's zero line: an origin at 100 and a height of 14 give 93.
  // The height is measured with the painter's present font, so the label font must be set before
  // the call. The top is also stored in the channel's parameters.
  p.m_LabelTop = p.m_Origin.y() - plotpanes::TextExtent(dc, text).height() / 2;
  const int x = m_bLabelsOnRight ? m_GridRect.right() + MulDiv(m_LongestLabel, 2, 10) : p.m_LabelBox.left();
  TextOut(dc, x, p.m_LabelTop, text, plotpanes::kLeft);
}

void TraxEP::DrawArraySingleTrial(QPainter& dc, const ChnType* channel) {
  const std::valarray<float>* data = ChannelData(channel);
  if (!data || data->size() == 0) return;
  // A trial of a signal no processor centres is drawn about its own mean, as
  // the mean remover leaves the trials of the others.
  double level = 0.0;
  if (!CentredByProcessors(channel)) {
    // Only samples that have a point on the page count for the level, so a longer buffer does not
    // shift the trial by values nobody sees.
    const size_t n = std::min(data->size(), m_Curve.size());
    size_t finite = 0;
    for (size_t i = 0; i < n; ++i)
      if (std::isfinite((*data)[i])) {
        level += (*data)[i];
        ++finite;
      }
    level = finite ? level / static_cast<double>(finite) : 0.0;
  }
  // The pen is the caller's: PaintArray chooses the caught or the channel's own colour just
  // before.
  Val2PointYNormal(channel, *data, level);
  MySafePolyline(dc, m_Curve);
}

// A one-pixel solid curve on an image goes straight into its pixels (a
// screen of 128 channels of 4096 samples each); other pens and printers take
// the painter's polyline.
void TraxEP::DrawCurve(QPainter& dc) {
  if (!plotpanes::FastPolyline(dc, m_Curve)) MySafePolyline(dc, m_Curve);
}

// Draws either the difference alone or the averages that are switched on. The difference needs
// both buffers at equal length; if one is missing or the lengths differ, nothing is drawn for the
// channel, not even the single averages.
void TraxEP::DrawArrayAvg(QPainter& dc, const ChnType* channel) {
  if (!m_pAvg1) return;
  const AvgBuffer* b1 = BufferOf(m_pAvg1, channel);
  const AvgBuffer* b2 = BufferOf(m_pAvg2, channel);
  const double level1 = b1 ? CurveLevel(m_pAvg1, channel, *b1) : 0.0;
  const double level2 = b2 ? CurveLevel(m_pAvg2, channel, *b2) : 0.0;
  dc.save();
  if (m_pAvg2 && m_bShowDiff) {
    if (b1 && b2 && b1->size() == b2->size()) {
      std::valarray<float> diff(b1->size());
      for (size_t i = 0; i < b1->size(); ++i)
        diff[i] = static_cast<float>((*b1)[i].GetMean() - (*b2)[i].GetMean());
      // The difference of the levels belongs to the difference of the curves: 12 about a level of
      // 10 and 5 about a level of 4 give 7 - 6 = 1, the same as 2 - 1.
      Val2PointYNormal(channel, diff, level1 - level2);
      dc.setPen(QPen(AdjustColor(dc, QColor(255, 0, 0)), 1));
      DrawCurve(dc);
    }
    dc.restore();
    return;
  }
  if (m_bShowAvg1 && b1) {
    Val2PointYNormal(channel, *b1, level1);
    dc.setPen(MacroPen(dc, m_pAvg1));
    DrawCurve(dc);
    // The measures are drawn while m_Curve still holds this average's points; the next average
    // overwrites them.
    DrawMeasures(dc, m_pAvg1, channel);
  }
  if (m_pAvg2 && m_bShowAvg2 && b2) {
    Val2PointYNormal(channel, *b2, level2);
    dc.setPen(MacroPen(dc, m_pAvg2));
    DrawCurve(dc);
    DrawMeasures(dc, m_pAvg2, channel);
  }
  dc.restore();
}

// --- boxes (matrix and scalp) -------------------------------------------------------

void TraxEP::BoxFrame(QPainter& dc, const MyRect& box, double scale, bool inverted) {
  // Draws the box's ground and its amplitude scale, symmetric about the middle. Its fill covers
  // what was drawn there, so it has to come before lines, name and curves. MeasureBoxNames must
  // have set m_BoxNameSize and BeginBox reserved the name.
  const int W = box.m_width;
  const int H = box.m_height;
  const int left = box.GetLeft();
  const int cy = box.m_cy;
  dc.setPen(QPen(QColor(192, 192, 192), 1));
  dc.setBrush(HasColor(dc) ? QBrush(m_AreaColor) : QBrush(Qt::NoBrush));
  dc.drawRect(QRect(QPoint(left, box.GetTop()), QPoint(box.GetRight(), box.GetBottom() - 1)));
  dc.setBackgroundMode(Qt::TransparentMode);
  dc.setFont(m_AxisFont);
  // Without a positive scale the frame stays bare; the division below could not be done. The
  // polarity therefore comes as a flag and not as a negative scale.
  if (scale <= 0.0) return;
  // The box's height in amplitude units decides the step. A box 200 high at 2 pixels a unit spans
  // 100 units; with a step of 25 the small ticks are 10 pixels apart, and the fifth, 50 from the
  // middle, gets the dotted line.
  const double T = ComputeTicks(H / scale);
  if (T <= 0.0) return;
  const int e = static_cast<int>(std::floor(std::log10(T)));
  // Digits after the point fall as the step grows within a unit: a step from 10 to below 100 has e
  // = 1 and so one digit, one from 100 has none.
  const int r = std::abs(e % 3);
  const int d = std::max(0, 2 - r);
  double labelled = 0.0;  // the outermost whole step drawn
  for (int k = 1; k <= 20; ++k) {
    const double v = k * T / 5;
    const int off = static_cast<int>(scale * v);
    if (off >= H / 2) break;
    const int len = k % 5 == 0 ? W / 25 : W / 50;
    dc.setPen(QPen(QColor(192, 192, 192), 1));
    dc.drawLine(left, cy - off, left + len, cy - off);
    dc.drawLine(left, cy + off, left + len, cy + off);
    if (k % 5 != 0) continue;
    dc.setPen(QPen(QColor(192, 192, 192), 1, Qt::DotLine));
    dc.drawLine(left, cy - off, box.GetRight(), cy - off);
    dc.drawLine(left, cy + off, box.GetRight(), cy + off);
    labelled = v;
  }
  if (labelled <= 0.0) return;
  char text[64] = "";
  // The unit follows the step T, not the value, so both texts of a box use the same one. Below 1
  // µV it is nV, from 1000 µV mV, from 1000000 µV V. Outside these ranges the text stays empty;
  // its rectangle is then empty as well, InsideBox refuses it and no numbers are written.
  auto format = [&](double value) {
    if (e < 0 && e >= -5)
      std::snprintf(text, sizeof text, "%1.*f nV", d, value * 1000);
    else if (e >= 0 && e <= 2)
      std::snprintf(text, sizeof text, "%1.*f µV", std::min(d, 1), value);
    else if (e >= 3 && e <= 5)
      std::snprintf(text, sizeof text, "%2.*f mV", d, value / 1000);
    else if (e >= 6 && e <= 8)
      std::snprintf(text, sizeof text, "%2.*f V", d, value / 1000000);
    else
      text[0] = '\0';
    return QString::fromUtf8(text);
  };
  // The two values of the outermost step, each written beside its line on
  // the side away from the curve's middle, or neither: one alone would read
  // as a scale that is not symmetric. Whether they fit hangs on the box's
  // size and the layout's widest name only, so that every box of a layout
  // shows the same texts.
  const int off = static_cast<int>(scale * labelled);
  const int x = left + W / 200 + 1;
  // The line above the middle stands for a negative value unless the channel is inverted, matching
  // the direction in which the curves are drawn.
  const QString upper = format(inverted ? labelled : -labelled);
  const QString lower = format(inverted ? -labelled : labelled);
  const QRect upperRect = TextRect(dc, x, cy - off, upper, plotpanes::kLeft | plotpanes::kBottom);
  const QRect lowerRect = TextRect(dc, x, cy + off + 1, lower, plotpanes::kLeft | plotpanes::kTop);
  const QRect name(std::max(left, box.GetRight() - box.m_width / 100 - m_BoxNameSize.width()),
                   box.GetTop() + box.m_height / 100, m_BoxNameSize.width(), m_BoxNameSize.height());
  if (upperRect.intersects(name) || lowerRect.intersects(name) || !InsideBox(box, upperRect) ||
      !InsideBox(box, lowerRect))
    return;
  dc.setPen(AdjustColor(dc, m_AxisColor));
  TextOut(dc, x, cy - off, upper, plotpanes::kLeft | plotpanes::kBottom);
  TextOut(dc, x, cy + off + 1, lower, plotpanes::kLeft | plotpanes::kTop);
  // Recorded so that the time labels, which come later, keep clear of the scale.
  m_BoxTexts.push_back({upperRect, upper});
  m_BoxTexts.push_back({lowerRect, lower});
}

void TraxEP::BoxTimeLines(QPainter& dc, const MyRect& box, const QPen& pen, bool scalp) {
  const int W = box.m_width;
  const int left = box.GetLeft();
  const int top = box.GetTop();
  const int bottom = box.GetBottom();
  const double trialMS = TrialMS();
  if (!(trialMS > 0.0) || W <= 2) return;  // an empty trial: no lines
  const QFontMetrics fm(dc.font(), dc.device());
  // Half a blank's width shifts each word towards the trigger line, so that the blank after the
  // "0" and the one before "ms" lie over it.
  const int s = fm.horizontalAdvance(QLatin1Char(' '));
  const int ly = bottom - fm.height();
  const double x0 = TriggerX(W);
  const QColor axis = AdjustColor(dc, m_AxisColor);
  if (x0 > 0) {
    dc.setPen(QPen(AdjustColor(dc, QColor(255, 0, 0)), 1));
    dc.drawLine(left + int(x0), top, left + int(x0), bottom);
    // "0 ms" with the zero line between its two words (their blanks meet
    // on it), or nothing of it.
    const QString zero = QStringLiteral("0 "), ms = QStringLiteral(" ms");
    const QRect both = TextRect(dc, left + int(x0) + s / 2, ly, zero, plotpanes::kRight) |
                       TextRect(dc, left + int(x0) - s / 2, ly, ms, plotpanes::kLeft);
    if (!scalp && BoxHasRoom(box, both)) {
      dc.setPen(axis);
      TextOut(dc, left + int(x0) + s / 2, ly, zero, plotpanes::kRight);
      TextOut(dc, left + int(x0) - s / 2, ly, ms, plotpanes::kLeft);
      m_BoxTexts.push_back({both, QStringLiteral("0 ms")});
    }
  }
  // The sensor layout derives its division from the trial's length and ignores the macro's; the
  // channel boxes ask the macro first.
  int div =
      scalp ? GetScaleDivMS() : (m_pAvg1 && m_pAvg1->GetMacro() ? m_pAvg1->GetMacro()->GetTimeDivision() : 0);
  if (div <= 0) div = GetScaleDivMS();
  if (div <= 0) return;
  double step = W * div / trialMS;
  // Lines closer than a pixel would merely fill the box.
  if (step < 1.0) return;
  dc.setPen(pen);
  if (scalp) {
    int lastLeft = 0, lastRight = 0;
    for (int k = 1; k <= 9; ++k) {
      // Up to nine lines on each side of the trigger, none on the frame itself. The number of the
      // outermost one drawn is kept, as only those two get a time; 0 means that side has none.
      const int xl = left + int(x0 - k * step);
      if (k * step < x0 && xl > left + 1) {
        dc.setPen(pen);
        dc.drawLine(xl, top, xl, bottom);
        lastLeft = k;
      }
      const int xr = left + int(x0 + k * step);
      if (k * step < W - x0 && xr < box.GetRight() - 2) {
        dc.setPen(pen);
        dc.drawLine(xr, top, xr, bottom);
        lastRight = k;
      }
    }
    // The times of the outermost lines each side and "[ms]" between them,
    // all whole and clear of each other and of the zero line, or none: a
    // lone number reads as an amplitude.
    if (!lastLeft || !lastRight) return;
    const int zeroX = left + int(x0);
    struct Label {
      int x;
      QString text;
      unsigned align;
      QRect rect;
    };
    // Each time sits just inside its line, one pixel towards the middle. With two lines on the
    // left and a division of 100 the left text is -200.
    Label labels[] = {{left + int(x0 - lastLeft * step) + 1, Num(-lastLeft * div), plotpanes::kLeft, {}},
                      {left + int(x0 + lastRight * step) - 1, Num(lastRight * div), plotpanes::kRight, {}},
                      {box.m_cx, QStringLiteral("[ms]"), plotpanes::kCenter, {}}};
    // All three places are tested before the first text is written, since nothing can be taken
    // back once it is drawn.
    for (Label& l : labels) {
      l.rect = TextRect(dc, l.x, ly, l.text, l.align);
      if (!BoxHasRoom(box, l.rect) || (l.rect.left() <= zeroX && l.rect.right() >= zeroX)) return;
    }
    if (labels[0].rect.intersects(labels[2].rect) || labels[1].rect.intersects(labels[2].rect) ||
        labels[0].rect.intersects(labels[1].rect))
      return;
    dc.setPen(axis);
    for (Label const& l : labels) BoxTextOut(dc, box, l.x, ly, l.text, l.align);
    return;
  }
  for (int k = 1; k * step < x0 && k < kMaxSteps; ++k)
    dc.drawLine(left + int(x0 - k * step), top + 1, left + int(x0 - k * step), bottom - 1);
  for (int k = 1; k * step < W - 2 - x0 && k < kMaxSteps; ++k)
    dc.drawLine(left + int(x0 + k * step), top + 1, left + int(x0 + k * step), bottom - 1);
  const double tw = fm.horizontalAdvance(QString::number(static_cast<long long>(trialMS)) + " ms");
  // As in the array layout, only the labels are thinned. A step of 30 pixels with a text 50 wide
  // needs 75, so it doubles to 60 and then 120, and a division of 50 ms becomes 200.
  for (int i = 0; step < 1.5 * tw && i < 64; ++i) {
    step *= 2;
    div *= 2;
  }
  dc.setPen(axis);
  auto label = [&](int x, long long value) {
    const QString text = Num(value) + " ms";
    const int w = fm.horizontalAdvance(text);
    unsigned align = plotpanes::kCenter;
    if (x - w / 2 < left) align = plotpanes::kLeft;
    if (x + w / 2 > box.GetRight()) align = plotpanes::kRight;
    // A label without room is dropped on its own here, for each one carries its unit and can be
    // read alone.
    BoxTextOut(dc, box, x, ly, text, align);
  };
  for (int k = 1; k * step < x0 && k < kMaxSteps; ++k)
    if (k * step > 1.5 * tw) label(left + int(x0 - k * step), -static_cast<long long>(k) * div);
  for (int k = 1; k * step < W - 2 - x0 && k < kMaxSteps; ++k)
    if (k * step < W - 1.5 * tw) label(left + int(x0 + k * step), static_cast<long long>(k) * div);
}

void TraxEP::BoxLabel(QPainter& dc, const MyRect& box, const std::string& name) {
  // Uses the font, the place and the verdict that BeginBox settled. It is written only now because
  // the frame's fill would have covered it.
  if (!m_BoxNamed) return;
  dc.setFont(m_BoxNameFont);
  dc.setPen(AdjustColor(dc, m_LabelColor));
  TextOut(dc, box.GetRight() - box.m_width / 100, box.GetTop() + box.m_height / 100,
          QString::fromStdString(name), plotpanes::kRight);
}

// Works out where TextOut will put a text, so a place can be tested before it is used. It measures
// with the painter's present font, which must be the one the text is drawn with. At x = 100 a text
// 40 wide starts at 100, 80 or 60 when aligned left, centred or right.
QRect TraxEP::TextRect(const QPainter& dc, int x, int y, const QString& text, unsigned align) const {
  const QFontMetrics fm(dc.font(), dc.device());
  const int w = fm.horizontalAdvance(text);
  int left = x;
  // kCenter and kBaseline are compared as whole masks and ahead of kRight and kBottom, so that a
  // value sharing bits with these is not mistaken for them.
  if ((align & plotpanes::kCenter) == plotpanes::kCenter)
    left = x - w / 2;
  else if (align & plotpanes::kRight)
    left = x - w;
  int top = y;
  if ((align & plotpanes::kBaseline) == plotpanes::kBaseline)
    top = y - fm.ascent();
  else if (align & plotpanes::kBottom)
    top = y - fm.height();
  return QRect(left, top, w, fm.height());
}

// Touching the border still counts as inside. An empty rectangle does not, so a text without width
// is refused.
bool TraxEP::InsideBox(const MyRect& box, const QRect& rect) {
  return !rect.isEmpty() && rect.left() >= box.GetLeft() && rect.right() <= box.GetRight() &&
         rect.top() >= box.GetTop() && rect.bottom() <= box.GetBottom();
}

bool TraxEP::BoxHasRoom(const MyRect& box, const QRect& rect) const {
  if (!InsideBox(box, rect)) return false;
  // The texts drawn so far are kept clear of.
  for (BoxText const& placed : m_BoxTexts)
    if (placed.rect.intersects(rect)) return false;
  return true;
}

// Writes the text only if it fits whole and free, and records its place for the texts that follow.
// False means that nothing was drawn.
bool TraxEP::BoxTextOut(QPainter& dc, const MyRect& box, int x, int y, const QString& text, unsigned align) {
  if (text.isEmpty()) return false;
  const QRect rect = TextRect(dc, x, y, text, align);
  if (!BoxHasRoom(box, rect)) return false;
  TextOut(dc, x, y, text, align);
  m_BoxTexts.push_back({rect, text});
  return true;
}

void TraxEP::BeginBox(QPainter& dc, const MyRect& box, const std::string& name) {
  // The name goes first: a box too small for its scale's texts still says
  // whose it is. A name a little wider than its box is written a little
  // smaller rather than left out.
  dc.save();
  // Only finds the font and reserves the place; BoxLabel does the writing. It has to run before
  // the box's other texts, or they could take the corner first.
  const QString text = QString::fromStdString(name);
  m_BoxNameFont = m_LabelFont;
  QRect rect;
  for (int shrink = 0; shrink <= 3; ++shrink) {
    if (shrink > 0) {
      // A font carries its size either in pixels or in points, and the one in use is reduced.
      // Three rounds at most take 20 pixels to 18, 16 and 14.
      if (m_BoxNameFont.pixelSize() > 0)
        m_BoxNameFont.setPixelSize(std::max(1, m_BoxNameFont.pixelSize() * 9 / 10));
      else
        m_BoxNameFont.setPointSizeF(m_BoxNameFont.pointSizeF() * 0.9);
    }
    dc.setFont(m_BoxNameFont);
    rect = TextRect(dc, box.GetRight() - box.m_width / 100, box.GetTop() + box.m_height / 100, text,
                    plotpanes::kRight);
    if (BoxHasRoom(box, rect)) break;
  }
  dc.restore();
  // When even the smallest size does not fit, the box goes without a name and no place is reserved
  // for it.
  m_BoxNamed = BoxHasRoom(box, rect);
  if (m_BoxNamed) m_BoxTexts.push_back({rect, text});
}

void TraxEP::StatMode(QPainter& dc, bool on) {
  // Bands are mixed into a box's lines (not-xor) where the device can.
  if (on && plotpanes::IsRasterDisplay(dc))
    dc.setCompositionMode(QPainter::RasterOp_NotSourceXorDestination);
  else
    dc.setCompositionMode(QPainter::CompositionMode_SourceOver);
}

// Pixels per unit of the channel times its own gain; a channel without an entry in m_MatrixGain
// counts as 1. The sign for the polarity is left to the caller.
double TraxEP::MatrixScale(const ChnType* channel) {
  const auto gain = m_MatrixGain.find(channel);
  return Params(channel).m_PixPerUnit * (gain != m_MatrixGain.end() ? gain->second : 1.0);
}

void TraxEP::DrawMatrixChn(QPainter& dc, const ChnType* channel, MyRect& box, const QPen& pen) {
  dc.save();
  // The order matters: reserve the name, fill the frame, draw the time lines, write the name, then
  // bands, zero line and curves on top.
  BeginBox(dc, box, channel->GetLabel());
  const double scale = MatrixScale(channel);
  BoxFrame(dc, box, scale, channel->GetPolarity());
  BoxTimeLines(dc, box, pen, false);
  BoxLabel(dc, box, channel->GetLabel());
  if (m_bShowStat && ChnStatOf(channel)) {
    StatMode(dc, true);
    DrawMatrixStat(dc, channel, box);
    // Back to plain drawing, or the zero line and the curves would be mixed with the ground as
    // well.
    StatMode(dc, false);
  }
  // The box methods have left other pens behind, so the caller's is set again.
  dc.setPen(pen);
  dc.drawLine(box.GetLeft(), box.m_cy, box.GetRight(), box.m_cy);
  if (m_bShowSingleTrial) DrawMatrixSingleTrial(dc, channel, box);
  DrawMatrixAvg(dc, channel, box);
  dc.restore();
}

void TraxEP::DrawScalpSensor(QPainter& dc, const SensorType* sensor, MyRect& box, const QPen& pen) {
  dc.save();
  BeginBox(dc, box, sensor->GetName());
  // A sensor has no sensitivity of its own, so all boxes share m_ScalpSens. The index is held
  // within the table before it is used.
  const int step = std::clamp(Sens::GetSensIndex(m_ScalpSens), 0, Sens::kStepCount - 1);
  // The table's value times ten fills one centimetre: 40 pixels a centimetre and a value of 5 give
  // 40 / 50 = 0.8 pixels a unit.
  const double scale = m_PixPerCmY / (Sens::fSensVal[step] * 10.0);
  BoxFrame(dc, box, scale, false);
  dc.setPen(QPen(AdjustColor(dc, QColor(255, 0, 0)), 1));
  dc.drawLine(box.GetLeft(), box.m_cy, box.GetRight(), box.m_cy);
  BoxTimeLines(dc, box, pen, true);
  BoxLabel(dc, box, sensor->GetName());
  if (m_bShowStat && m_SensorStat.count(sensor)) {
    StatMode(dc, true);
    DrawScalpStat(dc, sensor, box);
    StatMode(dc, false);
  }
  if (m_bShowSingleTrial) DrawScalpSingleTrial(dc, sensor, box);
  DrawScalpAvg(dc, sensor, box);
  dc.restore();
}

void TraxEP::DrawMatrixAvg(QPainter& dc, const ChnType* channel, MyRect& box) {
  // Here the polarity goes into the sign of the scale, which Val2PointY2 accepts; BoxFrame got the
  // same size of scale unsigned, so ticks and curve agree.
  const double scale = MatrixScale(channel) * (channel->GetPolarity() ? -1 : 1);
  const AvgBuffer* b1 = BufferOf(m_pAvg1, channel);
  const AvgBuffer* b2 = BufferOf(m_pAvg2, channel);
  DrawAverageChn(dc, channel, b1, b2, box, scale, b1 ? CurveLevel(m_pAvg1, channel, *b1) : 0.0,
                 b2 ? CurveLevel(m_pAvg2, channel, *b2) : 0.0);
}

void TraxEP::DrawScalpAvg(QPainter& dc, const SensorType* sensor, MyRect& box) {
  const int step = std::clamp(Sens::GetSensIndex(m_ScalpSens), 0, Sens::kStepCount - 1);
  // Must stay the same formula as in DrawScalpSensor, or the curve would no longer match the ticks
  // of its box.
  const double scale = m_PixPerCmY / (Sens::fSensVal[step] * 10.0);
  const AvgBuffer* b1 = m_pAvg1 ? m_pAvg1->GetBuffer(sensor) : nullptr;
  const AvgBuffer* b2 = m_pAvg2 ? m_pAvg2->GetBuffer(sensor) : nullptr;
  DrawAverage(dc, b1, b2, box, scale, b1 ? CurveLevel(m_pAvg1, sensor, *b1) : 0.0,
              b2 ? CurveLevel(m_pAvg2, sensor, *b2) : 0.0);
}

namespace {

std::vector<double> Means(const AvgBuffer& b) {
  std::vector<double> v(b.size());
  for (size_t i = 0; i < b.size(); ++i) v[i] = b[i].GetMean();
  return v;
}

}  // namespace

// Sensors pass no channel, which leaves out the measures but is otherwise the same drawing.
void TraxEP::DrawAverage(QPainter& dc, const AvgBuffer* b1, const AvgBuffer* b2, MyRect& box, double scale,
                         double level1, double level2) {
  DrawAverageChn(dc, nullptr, b1, b2, box, scale, level1, level2);
}

void TraxEP::DrawAverageChn(QPainter& dc, const ChnType* channel, const AvgBuffer* b1, const AvgBuffer* b2,
                            MyRect& box, double scale, double level1, double level2) {
  // The first average's buffer is required: without it the second one is not drawn either.
  if (!b1 || b1->size() == 0) return;
  // Val2PointY2 changes the length and the x values of m_Curve, while the array layout expects
  // those that Val2PointX set. The copy is put back at the end.
  const std::vector<QPoint> saved = m_Curve;
  dc.save();
  if (b2 && m_bShowDiff) {
    // Averages of different length cannot be subtracted point by point, and the box then stays
    // without a curve.
    if (b2->size() == b1->size()) {
      std::vector<double> diff = Means(*b1);
      const std::vector<double> m2 = Means(*b2);
      for (size_t i = 0; i < diff.size(); ++i) diff[i] -= m2[i];
      Val2PointY2(diff, scale, box, level1 - level2);
      dc.setPen(QPen(AdjustColor(dc, QColor(255, 0, 0)), 1));
      MySafePolyline(dc, m_Curve);
    }
  } else {
    if (m_pAvg1 && m_bShowAvg1) {
      Val2PointY2(Means(*b1), scale, box, level1);
      dc.setPen(MacroPen(dc, m_pAvg1));
      MySafePolyline(dc, m_Curve);
      if (channel) DrawMeasures(dc, m_pAvg1, channel);
    }
    if (b2 && m_pAvg2 && m_bShowAvg2) {
      Val2PointY2(Means(*b2), scale, box, level2);
      dc.setPen(MacroPen(dc, m_pAvg2));
      MySafePolyline(dc, m_Curve);
      if (channel) DrawMeasures(dc, m_pAvg2, channel);
    }
  }
  dc.restore();
  m_Curve = saved;
}

// Finds one size that holds any of the names, so BoxFrame keeps the same corner free in each box.
// It has to run before the first box is drawn.
void TraxEP::MeasureBoxNames(QPainter& dc, const std::vector<std::string>& names) {
  dc.save();
  dc.setFont(m_LabelFont);
  const QFontMetrics fm(dc.font(), dc.device());
  int widest = 0;
  for (const std::string& name : names)
    widest = std::max(widest, fm.horizontalAdvance(QString::fromStdString(name)));
  m_BoxNameSize = QSize(widest, fm.height());
  dc.restore();
}

void TraxEP::PaintMatrix(QPainter& dc, const char*, const char*) {
  std::vector<std::string> names;
  for (auto& [c, r] : m_ChnRegions) names.push_back(c->GetLabel());
  MeasureBoxNames(dc, names);
  for (auto& [c, r] : m_ChnRegions) {
    // The box takes 97 percent of its region about the same centre, 194 of 200 pixels, which
    // leaves a gap between neighbours. PointToValue uses the same share and must change with it.
    MyRect box(r.m_cx, r.m_cy, r.m_width * 970 / 1000, r.m_height * 970 / 1000);
    DrawMatrixChn(dc, c, box, m_GridPen);
  }
}

void TraxEP::PaintScalp(QPainter& dc, const char*, const char*) {
  std::vector<std::string> names;
  for (auto& [s, r] : m_SensorRegions) names.push_back(s->GetName());
  MeasureBoxNames(dc, names);
  for (auto& [s, r] : m_SensorRegions) {
    // Sensor boxes take 98 percent, 196 of 200 pixels; PointToValue repeats this figure too.
    MyRect box(r.m_cx, r.m_cy, r.m_width * 980 / 1000, r.m_height * 980 / 1000);
    DrawScalpSensor(dc, s, box, m_GridPen);
  }
}

// --- read-out and printing ----------------------------------------------------------

bool TraxEP::PointToValue(const QPoint& point, char* valueText, int valueSize, char* labelText,
                          int labelSize) {
  // Both texts are emptied first, so a caller that gets false does not show the last read-out.
  if (valueText && valueSize > 0) *valueText = '\0';
  if (labelText && labelSize > 0) *labelText = '\0';
  auto put = [](char* out, int size, const std::string& text) {
    // Cuts a text too long for the buffer and still ends it with a zero; a null buffer or a size
    // of 0 is passed over.
    if (out && size > 0) std::snprintf(out, static_cast<size_t>(size), "%s", text.c_str());
  };
  const unsigned int rate = m_pAvg1 && m_pAvg1->GetSR() ? m_pAvg1->GetSR() : MemRate();
  if (m_DisplayMode == Array) {
    if (!m_GridRect.contains(point)) return false;
    // The array layout reads out the time alone. With a start at -200 ms, a grid whose width is
    // 999 and 1000 samples at 1000 a second, a point 500 pixels from the left gives -200 + 0.5 *
    // 1000 = 300 ms.
    const double ms = m_PreTrigger + static_cast<double>(point.x() - m_GridRect.left()) /
                                         (m_GridRect.width() + 1) * 1000.0 *
                                         static_cast<double>(m_ScreenSmpl) / MemRate();
    put(valueText, valueSize, "\n\r" + FloatToStrLoc(ms, 2) + " ms");
    return true;
  }
  const int n = TrialSmpl();
  auto readOut = [&](const MyRect& region, const AvgBuffer* buffer, const std::string& name, int permille) {
    MyRect r(region.m_cx, region.m_cy, region.m_width * permille / 1000 - 2,
             region.m_height * permille / 1000);
    if (!r.Contains(point.x(), point.y()) || r.m_width <= 0) return false;
    // Turns the pixel back into a sample, the reverse of Val2PointY2: 100 pixels into a width of
    // 200 with 101 samples is index 50. At 1000 samples a second and a start at -200 ms this is
    // -150 ms.
    const int b = MulDiv(point.x() - r.GetLeft(), n - 1, r.m_width);
    if (b < 0 || b >= n || !buffer || static_cast<size_t>(b) >= buffer->size()) return false;
    char value[64];
    // Shows the mean as stored in the first average, without the level taken off for drawing, so
    // it can differ from the height read against the scale.
    std::snprintf(value, sizeof value, "%f µV", (*buffer)[static_cast<size_t>(b)].GetMean());
    const double ms = b * 1000.0 / rate + (m_pAvg1 ? m_pAvg1->GetPreTriggerMS() : m_PreTrigger);
    put(valueText, valueSize, std::string(value) + "\n" + FloatToStrLoc(ms, 2) + " ms");
    put(labelText, labelSize, name);
    return true;
  };
  if (m_DisplayMode == Matrix) {
    for (const auto& [c, r] : m_ChnRegions)
      if (MyRect(r.m_cx, r.m_cy, r.m_width * 970 / 1000, r.m_height * 970 / 1000)
              .Contains(point.x(), point.y()))
        return readOut(r, BufferOf(m_pAvg1, c), c->GetLabel(), 970);
  } else if (m_DisplayMode == Scalp) {
    for (const auto& [s, r] : m_SensorRegions)
      if (MyRect(r.m_cx, r.m_cy, r.m_width * 980 / 1000, r.m_height * 980 / 1000)
              .Contains(point.x(), point.y()))
        return readOut(r, m_pAvg1 ? m_pAvg1->GetBuffer(s) : nullptr, s->GetName(), 980);
  }
  return false;
}

void TraxEP::Print(QPainter& dc, const char* text1, const char* text2, const char*, const char*) {
  // A page needs a device to measure; the painter's own gives the pixels and millimetres used
  // below.
  if (m_WholeRect.width() * m_WholeRect.height() < 100 || !dc.device()) return;
  QPaintDevice* device = dc.device();
  const double savedX = m_PixPerCmX, savedY = m_PixPerCmY;
  const QFont savedLabel = m_LabelFont, savedAxis = m_AxisFont;
  const QColor savedLabelColor = m_LabelColor, savedAxisColor = m_AxisColor;
  const QRect savedWhole = m_WholeRect;
  const auto savedSensorRegions = m_SensorRegions;
  const auto savedChnRegions = m_ChnRegions;
  // Run after each change of the pixels per centimetre, once for the page and once for the screen,
  // so that the channels' scales follow.
  auto sensitivities = [this] {
    if (m_pMtg)
      for (auto it = m_pMtg->BeginChn(); it != m_pMtg->EndChn(); ++it)
        ComputeSensitivity(&*it, it->GetSens());
  };
  // Pixels times ten over millimetres: 2100 pixels on 210 mm are 100 pixels a centimetre. A device
  // that reports no size in millimetres keeps the screen's figures.
  if (device->widthMM() > 0 && device->heightMM() > 0)
    SetPixPerCm(device->width() * 10.0 / device->widthMM(), device->height() * 10.0 / device->heightMM());
  sensitivities();
  m_LabelFont = PageFont(m_LabelFont, device->height());
  m_AxisFont = PageFont(m_AxisFont, device->height());
  m_LabelColor = m_AxisColor = QColor(0, 0, 0);
  // The label width depends on the font, so it is measured after the page font is set and before
  // Resize lays out the page.
  ComputeLongestLabel(nullptr);
  int ratioX = 950, ratioY = 930;
  if (m_pPlatform) {
    // Shares of the page in thousandths, 950 and 930 unless configured otherwise.
    ratioX = m_pPlatform->ReadCfgInt("OfflinePrint", "ERPRatioX", 950);
    ratioY = m_pPlatform->ReadCfgInt("OfflinePrint", "ERPRatioY", 930);
  }
  int W = MulDiv(device->width(), ratioX, 1000);
  const int H = MulDiv(device->height(), ratioY, 1000);
  const int measures =
      m_pAvg1 && m_pAvg1->GetMacro() ? static_cast<int>(m_pAvg1->GetMacro()->m_Measures.size()) : 0;
  const int reserve = measures * QFontMetrics(m_AxisFont, device).height();
  // One text height for each measure is kept free at the side, but only if that takes less than
  // half the width.
  if (reserve < W / 2) W -= reserve;
  // Emptied first, here and when restoring, so that Resize does not find the previous rectangle.
  m_WholeRect = QRect();
  Resize(&dc, QRect(0, 0, W, H));
  if (m_DisplayMode == Scalp && m_pTIT) {
    std::list<const SensorType*> sensors;
    m_pTIT->GetSensorsListOfType(sensors, 0x20000, Sensor::Physical);
    // The sensors' places are worked out anew for the page's size; the screen's regions come back
    // from the copy at the end.
    m_SensorRegions.clear();
    Get2DViewRegions(m_SensorRegions, sensors, MyRect(W / 2, H / 2, W, H));
  } else if (m_DisplayMode == Matrix && !m_ChnRegions.empty()) {
    // The channel boxes are stretched as a whole: the outermost right and bottom edges are brought
    // to the grid's size. With an edge at 800 and a grid of 1600, all x values and widths double.
    // Starting from 1 keeps the divisors above zero.
    int right = 1, bottom = 1;
    for (const auto& [c, r] : m_ChnRegions) {
      right = std::max(right, r.GetRight());
      bottom = std::max(bottom, r.GetBottom());
    }
    for (auto& [c, r] : m_ChnRegions)
      r = MyRect(MulDiv(r.m_cx, m_GridRect.width(), right), MulDiv(r.m_cy, m_GridRect.height(), bottom),
                 MulDiv(r.m_width, m_GridRect.width(), right),
                 MulDiv(r.m_height, m_GridRect.height(), bottom));
  }
  dc.save();
  PaintMore(dc, text1, text2);
  dc.restore();
  m_bRedraw = false;
  // The pixels per centimetre come back before the sensitivities are computed again, since
  // otherwise the screen would keep the page's scales.
  SetPixPerCm(savedX, savedY);
  sensitivities();
  m_LabelFont = savedLabel;
  m_AxisFont = savedAxis;
  m_LabelColor = savedLabelColor;
  m_AxisColor = savedAxisColor;
  m_SensorRegions = savedSensorRegions;
  m_ChnRegions = savedChnRegions;
  m_WholeRect = QRect();
  // Lays the screen out again only after fonts, colours and regions are restored. The label width
  // is measured last, with the screen's font.
  Resize(nullptr, savedWhole);
  ComputeLongestLabel(nullptr);
}

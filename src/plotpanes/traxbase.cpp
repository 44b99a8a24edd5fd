#include "plotpanes/traxbase.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QLocale>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QScreen>
#include <QWidget>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <type_traits>
#include <utility>

#include "platform/os/muldiv.h"
#include "syscore/platformobject.h"
#include "tracecore/events/eventsmanager.h"
#include "tracecore/events/singleevent.h"
#include "tracecore/filters/filterprocessor.h"
#include "tracecore/filters/filtersignal.h"
#include "tracecore/processing/sensorprocessors.h"
#include "tracecore/processors.h"
#include "tracecore/recording/montage.h"
#include "tracecore/recording/sensitivity.h"
#include "tracecore/recording/traceinfo.h"
#include "tracecore/sensors.h"
#include "vectorkernels/pixelrows.h"
#include "widgets/panekit/globalwindow.h"
#include "widgets/panekit/palette.h"
#include "widgets/widgetextras/colors.h"

namespace plotpanes {

void TextOut(QPainter& dc, int x, int y, const QString& text, unsigned align) {
  if (text.isEmpty()) return;
  const QFontMetrics fm(dc.font(), dc.device());
  const bool opaque = dc.backgroundMode() == Qt::OpaqueMode;
  // Measuring shapes the text: only where the width moves or fills.
  const int w = opaque || (align & kCenter) ? fm.horizontalAdvance(text) : 0;
  int left = x;
  if ((align & kCenter) == kCenter)
    left = x - w / 2;
  else if (align & kRight)
    left = x - w;
  int baseline = y + fm.ascent();
  if ((align & kBaseline) == kBaseline)
    baseline = y;
  else if (align & kBottom)
    baseline = y - fm.descent();
  if (opaque) dc.fillRect(QRect(left, baseline - fm.ascent(), w, fm.height()), dc.background());
  dc.drawText(QPoint(left, baseline), text);
}

QSize TextExtent(const QPainter& dc, const QString& text) {
  const QFontMetrics fm(dc.font(), dc.device());
  return QSize(fm.horizontalAdvance(text), fm.height());
}

bool IsRasterDisplay(const QPainter& dc) {
  const QPaintDevice* device = dc.device();
  // The print preview's page is an image that shows the printer's page.
  return device &&
         (device->devType() == QInternal::Image || device->devType() == QInternal::Widget ||
          device->devType() == QInternal::Pixmap) &&
         !panekit::IsPrintPage(dc);
}

namespace {

// The pixels of a 32-bit image a one-pixel solid pen writes straight into:
// an image painted on, or the image behind a window or pixmap that the
// raster engine paints (a window's backing store, at the window's offset in
// it, inside the part of it being painted).
class Raster {
 public:
  // False when the painter does not allow it (see FastPolyline). Pixels
  // outside `clip` (when valid) are left alone.
  bool Open(QPainter& dc, const QRect& clip = QRect()) {
    QPaintDevice* device = dc.device();
    QPaintEngine* engine = dc.paintEngine();
    if (!device || !engine) return false;
    QPaintDevice* target = device;
    if (device->devType() != QInternal::Image) {
      if (device->devType() != QInternal::Widget && device->devType() != QInternal::Pixmap) return false;
      if (engine->type() != QPaintEngine::Raster) return false;
      target = engine->paintDevice();
      if (!target || target->devType() != QInternal::Image) return false;
    }
    auto* image = static_cast<QImage*>(target);
    const QImage::Format format = image->format();
    if (format != QImage::Format_RGB32 && format != QImage::Format_ARGB32 &&
        format != QImage::Format_ARGB32_Premultiplied)
      return false;
    const QPen pen = dc.pen();
    // The device transform holds the window's place in its backing store
    // (and a scale on a high-density screen, which is refused).
    const QTransform place = dc.deviceTransform();
    if (!dc.worldTransform().isIdentity() || place.type() > QTransform::TxTranslate ||
        place.dx() != std::floor(place.dx()) || place.dy() != std::floor(place.dy()) || dc.hasClipping() ||
        image->devicePixelRatio() != 1.0 || dc.compositionMode() != QPainter::CompositionMode_SourceOver ||
        dc.testRenderHint(QPainter::Antialiasing) || pen.style() != Qt::SolidLine ||
        pen.brush().style() != Qt::SolidPattern || pen.color().alpha() != 255 || pen.widthF() > 1.0)
      return false;
    m_dx = static_cast<int>(place.dx());
    m_dy = static_cast<int>(place.dy());
    m_color = pen.color().rgb();
    QRect bounds(0, 0, image->width(), image->height());
    if (clip.isValid()) bounds &= clip.translated(m_dx, m_dy);
    // Only the part being painted is ours: the rest of a backing store
    // belongs to other windows. A part that is not one rectangle where the
    // pixels would go is left to the painter.
    const QRegion painted = engine->systemClip();
    if (!painted.isEmpty()) {
      const QRegion inside = painted & bounds;
      if (inside.rectCount() > 1) return false;
      bounds = inside.boundingRect();
    }
    bounds.translate(-m_dx, -m_dy);
    m_x0 = bounds.left();
    m_y0 = bounds.top();
    m_x1 = bounds.isEmpty() ? m_x0 : bounds.right() + 1;
    m_y1 = bounds.isEmpty() ? m_y0 : bounds.bottom() + 1;
    // The engine writes where the image's data is now, so this does too
    // (bits() could copy it away from the engine).
    m_bits = const_cast<uchar*>(std::as_const(*image).constBits());
    m_stride = image->bytesPerLine();
    return true;
  }

  // Column x from y0 to y1, both included, clipped.
  void Span(int x, int y0, int y1) const {
    if (x < m_x0 || x >= m_x1) return;
    if (y0 > y1) std::swap(y0, y1);
    y0 = std::max(y0, m_y0);
    y1 = std::min(y1, m_y1 - 1);
    if (y0 > y1) return;
    uchar* at = Pixel(x, y0);
    const int last = y1 - y0;
    // A short run is a fixed number of writes (its last pixel again and
    // again): no loop whose end the processor has to guess.
    if (last < 4) {
      Fixed<4>(at, last);
      return;
    }
    if (last < 16) {
      Fixed<16>(at, last);
      return;
    }
    for (int y = y0; y <= y1; ++y, at += m_stride) *reinterpret_cast<QRgb*>(at) = m_color;
  }

  // A Bresenham line, both ends included.
  void Line(int x0, int y0, int x1, int y1) const {
    if (std::max(x0, x1) < m_x0 || std::min(x0, x1) >= m_x1 || std::max(y0, y1) < m_y0 ||
        std::min(y0, y1) >= m_y1)
      return;
    const int dx = std::abs(x1 - x0), sx = x0 < x1 ? 1 : -1;
    const int dy = -std::abs(y1 - y0), sy = y0 < y1 ? 1 : -1;
    int err = dx + dy;
    for (int guard = 0; guard <= dx - dy; ++guard) {
      if (x0 >= m_x0 && x0 < m_x1 && y0 >= m_y0 && y0 < m_y1)
        *reinterpret_cast<QRgb*>(Pixel(x0, y0)) = m_color;
      if (x0 == x1 && y0 == y1) break;
      const int e2 = 2 * err;
      if (e2 >= dy) {
        err += dy;
        x0 += sx;
      }
      if (e2 <= dx) {
        err += dx;
        y0 += sy;
      }
    }
  }

  // True when column x can be written (see Column).
  bool HasColumn(int x) const { return x >= m_x0 && x < m_x1; }

  // Span of a column that HasColumn, with lo <= hi: the same pixels, without
  // the checks a single span needs.
  void Column(int x, int lo, int hi) const {
    lo = lo > m_y0 ? lo : m_y0;
    hi = hi < m_y1 - 1 ? hi : m_y1 - 1;
    if (lo > hi) return;
    uchar* at = Pixel(x, lo);
    const int last = hi - lo;
    Fixed<4>(at, last < 3 ? last : 3);
    for (int y = 4; y <= last; ++y) *reinterpret_cast<QRgb*>(at + y * m_stride) = m_color;
  }

 private:
  // The pixel of a point inside the drawable pixels.
  uchar* Pixel(int x, int y) const {
    return m_bits + static_cast<qsizetype>(y + m_dy) * m_stride +
           static_cast<qsizetype>(x + m_dx) * static_cast<qsizetype>(sizeof(QRgb));
  }

  template <int kWrites>
  void Fixed(uchar* at, int last) const {
    for (int k = 0; k < kWrites; ++k) *reinterpret_cast<QRgb*>(at + std::min(k, last) * m_stride) = m_color;
  }

  uchar* m_bits = nullptr;
  qsizetype m_stride = 0;
  int m_dx = 0;  // the painter's point (x, y) is the image's (x + dx, y + dy)
  int m_dy = 0;
  int m_x0 = 0;  // the drawable pixels: x0 <= x < x1, y0 <= y < y1
  int m_y0 = 0;
  int m_x1 = 0;
  int m_y1 = 0;
  QRgb m_color = 0;
};

// Draws n points whose x are p[i].x(), in runs of equal x: runEnd() gives one
// past the last point of the next run, y(i) the y of point i, and
// widen(b, e, lo, hi) widens lo..hi to the points b..e-1 of a run.
//
// Consecutive points in one pixel column add up to one run from the column's
// lowest to its highest point. A step to the neighbouring column is split at
// its middle between the two columns; each half joins its column's run, so
// every run is one span. Longer steps are lines.
template <class RunEnd, class Y, class Widen>
void DrawRuns(const Raster& raster, const QPoint* p, size_t n, RunEnd runEnd, Y y, Widen widen) {
  bool joined = false;  // the run starts with the lower half of a step in
  int entry = 0;        // that step's middle
  for (size_t i = 0; i < n;) {
    const int column = p[i].x();
    const size_t j = runEnd(i);
    int lo = y(i);
    int hi = lo;
    widen(i + 1, j, lo, hi);
    if (joined) {
      lo = std::min(lo, entry);
      hi = std::max(hi, entry);
    }
    joined = false;
    if (j < n) {
      const int dx = p[j].x() - column;
      const int last = y(j - 1);
      const int next = y(j);
      if (dx == 1 || dx == -1) {
        entry = (last + next) / 2;
        lo = std::min(lo, entry);
        hi = std::max(hi, entry);
        joined = true;
      } else {
        raster.Line(column, last, p[j].x(), next);
      }
    }
    raster.Span(column, lo, hi);
    i = j;
  }
}

inline int Min(int a, int b) { return a < b ? a : b; }
inline int Max(int a, int b) { return a > b ? a : b; }

// DrawRuns where every column is one pixel right of the one before, the
// first at x: each column spans its lowest and highest sample and the
// middles of its steps in and out. Where a column holds at most K samples,
// every column takes K of them (the last one again where it holds fewer): a
// loop of one length throughout, without a branch on each column's count
// that the processor would guess wrong where the columns hold 4 and 5
// samples in turn. K 0: any number.
template <size_t K>
void AdjacentColumns(const Raster& raster, int x, const std::vector<size_t>& columnEnds, const int* y) {
  const size_t columns = columnEnds.size();
  const size_t* ends = columnEnds.data();
  int entry = 0;  // the middle of the step into the column
  for (size_t c = 0, b = 0; c < columns; b = ends[c++], ++x) {
    const size_t e = ends[c];
    int lo = y[b], hi = y[b];
    if constexpr (K == 0) {
      for (size_t i = b + 1; i < e; ++i) {
        lo = Min(lo, y[i]);
        hi = Max(hi, y[i]);
      }
    } else {
      const size_t last = e - 1;
      for (size_t t = 1; t < K; ++t) {
        const size_t i = b + t < last ? b + t : last;
        lo = Min(lo, y[i]);
        hi = Max(hi, y[i]);
      }
    }
    if (c > 0) {
      lo = Min(lo, entry);
      hi = Max(hi, entry);
    }
    if (c + 1 < columns) {
      entry = (y[e - 1] + y[e]) / 2;
      lo = Min(lo, entry);
      hi = Max(hi, entry);
    }
    if (raster.HasColumn(x)) raster.Column(x, lo, hi);
  }
}

}  // namespace

bool FastPolyline(QPainter& dc, const std::vector<QPoint>& points, const QRect& clip) {
  Raster raster;
  if (points.empty() || !raster.Open(dc, clip)) return false;
  const QPoint* p = points.data();
  const size_t n = points.size();
  DrawRuns(
      raster, p, n,
      [&](size_t i) {
        size_t j = i + 1;
        while (j < n && p[j].x() == p[i].x()) ++j;
        return j;
      },
      [&](size_t i) { return p[i].y(); },
      [&](size_t b, size_t e, int& lo, int& hi) {
        for (size_t k = b; k < e; ++k) {
          lo = std::min(lo, p[k].y());
          hi = std::max(hi, p[k].y());
        }
      });
  return true;
}

std::vector<size_t> ColumnEnds(const std::vector<QPoint>& points) {
  std::vector<size_t> ends;
  for (size_t i = 1; i < points.size(); ++i)
    if (points[i].x() != points[i - 1].x()) ends.push_back(i);
  if (!points.empty()) ends.push_back(points.size());
  return ends;
}

bool FastTrace(QPainter& dc, const std::vector<QPoint>& points, const std::vector<size_t>& columnEnds,
               const float* values, size_t count, double scale, int origin, const QRect& clip) {
  Raster raster;
  const size_t n = points.size();
  if (n == 0 || columnEnds.empty() || columnEnds.back() != n || !raster.Open(dc, clip)) return false;
  // One pass over the columns: that they fit, the most samples a column
  // holds, and whether each column is one pixel right of the one before.
  const QPoint* p = points.data();
  size_t longest = 0;
  bool adjacent = true;
  for (size_t k = 0, begin = 0; k < columnEnds.size(); begin = columnEnds[k++]) {
    const size_t end = columnEnds[k];
    if (end <= begin) return false;
    longest = std::max(longest, end - begin);
    adjacent &= end == n || p[end].x() == p[begin].x() + 1;
  }
  count = values ? std::min(count, n) : 0;
  // The pixel rows first, in one pass that vectorises; then column by column.
  static thread_local std::vector<int> rows;
  rows.resize(n);
  int* y = rows.data();
  // y[i] = ClampPixel(values[i] * scale) + origin.
  vectorkernels::PixelRowsFromSamples(values, count, scale, origin, y);
  std::fill(y + count, y + n, origin);
  if (adjacent) {
    // Every column one pixel right of the one before (as on a page holding
    // more samples than pixels): every step is split between its two
    // columns, so each column is one span, found without a branch on the
    // data that the processor would guess wrong.
    auto columns = [&](auto k) {
      constexpr size_t K = decltype(k)::value;
      AdjacentColumns<K>(raster, points.front().x(), columnEnds, y);
    };
    if (longest <= 2)
      columns(std::integral_constant<size_t, 2>());
    else if (longest <= 3)
      columns(std::integral_constant<size_t, 3>());
    else if (longest <= 4)
      columns(std::integral_constant<size_t, 4>());
    else if (longest <= 5)
      columns(std::integral_constant<size_t, 5>());
    else if (longest <= 6)
      columns(std::integral_constant<size_t, 6>());
    else if (longest <= 8)
      columns(std::integral_constant<size_t, 8>());
    else
      columns(std::integral_constant<size_t, 0>());
    return true;
  }
  size_t run = 0;
  auto runEnd = [&](size_t) { return columnEnds[run++]; };
  auto draw = [&](auto widen) {
    DrawRuns(
        raster, points.data(), n, runEnd, [&](size_t i) { return y[i]; }, widen);
  };
  // Where a column holds at most K samples, every column takes K of them (the
  // last one again where it holds fewer): a loop of one length throughout,
  // without a branch on each column's count that the processor would guess
  // wrong half the time where the columns hold 3 and 4 samples in turn.
  auto fixed = [&](auto k) {
    constexpr size_t K = decltype(k)::value;
    draw([&](size_t b, size_t e, int& lo, int& hi) {
      int l = lo, h = hi;
      // b is the column's second sample: its first is in lo and hi already.
      const size_t last = e - 1;
      for (size_t t = 0; t + 1 < K; ++t) {
        const int v = y[std::min(b + t, last)];
        l = std::min(l, v);
        h = std::max(h, v);
      }
      lo = l;
      hi = h;
    });
  };
  if (longest <= 2)
    fixed(std::integral_constant<size_t, 2>());
  else if (longest <= 4)
    fixed(std::integral_constant<size_t, 4>());
  else if (longest <= 8)
    fixed(std::integral_constant<size_t, 8>());
  else
    draw([&](size_t b, size_t e, int& lo, int& hi) {
      int l = lo, h = hi;
      for (size_t k = b; k < e; ++k) {
        l = std::min(l, y[k]);
        h = std::max(h, y[k]);
      }
      lo = l;
      hi = h;
    });
  return true;
}

}  // namespace plotpanes

using plotpanes::TextOut;

namespace {

// Whether an enabled processor of the chain takes the sensor's level away.
bool SensorCentred(const ProcessorsListType& chain, const SensorType* sensor) {
  for (const ProcBase* proc : chain) {
    if (!proc || !proc->GetEnable()) continue;
    if (const auto* mean = dynamic_cast<const ProcDeOffsetSensorsList*>(proc)) {
      const auto it = mean->m_mapSensors.find(sensor);
      if (it != mean->m_mapSensors.end() && it->second.GetEnable()) return true;
    } else if (const auto* trend = dynamic_cast<const ProcDeTrendSensorsList*>(proc)) {
      const auto it = trend->m_mapSensors.find(sensor);
      if (it != trend->m_mapSensors.end() && it->second.GetEnable()) return true;
    } else if (const auto* filters = dynamic_cast<const ProcFilterSensorsList*>(proc)) {
      const FilterSignalBase* f = filters->GetFilter(sensor);
      if (f && f->GetEnable() && f->HasHiPass() && f->GetHiPassFreq() > 0.0) return true;
    }
  }
  return false;
}

// The median of the finite values (the upper middle one of an even count); 0
// without any.
double PageMedian(const float* values, size_t count) {
  static thread_local std::vector<float> kept;
  kept.clear();
  for (size_t i = 0; i < count; ++i)
    if (std::isfinite(values[i])) kept.push_back(values[i]);
  if (kept.empty()) return 0.0;
  const auto middle = kept.begin() + static_cast<std::ptrdiff_t>(kept.size() / 2);
  std::nth_element(kept.begin(), middle, kept.end());
  return *middle;
}

// The time separator of the desktop's short time format ("hh:mm" gives ':').
std::string LocaleTimeSeparator() {
  const QString format = QLocale::system().timeFormat(QLocale::ShortFormat);
  const qsizetype h = format.indexOf(QLatin1Char('h'), 0, Qt::CaseInsensitive);
  for (qsizetype i = h < 0 ? 0 : h; i < format.size(); ++i) {
    const QChar c = format[i];
    if (c.isLetter() || c == QLatin1Char('\'')) continue;
    return QString(c).toStdString();
  }
  return ".";
}

}  // namespace

TraxBase::TraxBase(QPaintDevice* device, GenericPlatform* platform, EventsManager& events,
                   EEGTraceInfoType* trace, double pxCmX, double pxCmY, QStatusBar* statusBar)
    : m_pStatusBar(statusBar),
      m_pDevice(device),
      m_pPlatform(platform),
      m_PixPerCmX(pxCmX),
      m_PixPerCmY(pxCmY),
      m_pEvMgr(&events),
      m_pTIT(trace),
      m_pTC(trace),
      m_pStartRecTime(trace ? trace->GetStartRecTime() : nullptr) {
  m_GridPen = QPen(QColor(192, 192, 192), 0, Qt::DotLine);
  m_TimeSep = LocaleTimeSeparator();
  m_DecimalSep = QString(QLocale::system().decimalPoint()).toStdString();
  if (m_pPlatform) {
    m_SpotBandStart = m_pPlatform->ReadCfgDouble("TraxBase", "StartDrawSpotPerc", 50) / 100.0;
    m_StateBandStart = m_pPlatform->ReadCfgDouble("TraxBase", "StartDrawStatePerc", 5) / 100.0;
    m_SelectBandStart = m_pPlatform->ReadCfgDouble("TraxBase", "StartDrawSelectPerc", 90) / 100.0;
  }
  SetMontage(trace ? trace->GetMtg() : nullptr, false);
}

TraxBase::~TraxBase() = default;

void TraxBase::SetSeparators(const std::string& time, const std::string& decimal) {
  m_TimeSep = time;
  m_DecimalSep = decimal;
}

unsigned int TraxBase::MemRate() const {
  const unsigned int r = m_pTC ? m_pTC->GetMemDataSR() : 1;
  return r ? r : 1;
}

int TraxBase::FirstSample() const { return m_pTC ? m_pTC->m_nViewStartSmpl : 0; }

QColor TraxBase::Adjust(const QPainter& dc, const QColor& color) const { return AdjustColor(dc, color); }

std::string TraxBase::FloatToStrLoc(double value, int decimals) const {
  if (m_pPlatform) return m_pPlatform->FloatToStrLoc(value, static_cast<unsigned int>(decimals));
  return QLocale::system().toString(value, 'f', decimals).toStdString();
}

QSize TraxBase::FontExtent(const QFont& font, const QString& text) const {
  const QFontMetrics fm = m_pDevice ? QFontMetrics(font, m_pDevice) : QFontMetrics(font);
  return QSize(fm.horizontalAdvance(text), fm.height());
}

const std::valarray<float>* TraxBase::ChannelData(const ChnType* channel) const {
  return m_pTIT ? m_pTIT->GetChnData(channel) : nullptr;
}

// --- montage and layout -------------------------------------------------------------

void TraxBase::SetMontage(const MontageType* montage, bool resize) {
  m_pMtg = montage;
  if (m_pMtg)
    for (auto it = m_pMtg->BeginChn(); it != m_pMtg->EndChn(); ++it) ComputeSensitivity(&*it, it->GetSens());
  ResetDisplayed();
  m_LongestLabel = 0;
  ComputeLongestLabel(nullptr);
  if (resize) {
    const QRect whole = m_WholeRect;
    m_WholeRect = QRect();  // lay out again even at the same size
    Resize(nullptr, whole);
  }
}

int TraxBase::ResetDisplayed() {
  m_Displayed.clear();
  if (m_pMtg) {
    for (auto it = m_pMtg->BeginChn(); it != m_pMtg->EndChn(); ++it)
      if (it->GetShow()) m_Displayed.push_back(&*it);
    if (m_Displayed.empty() && m_pMtg->GetNumTraces() > 0) m_Displayed.push_back(m_pMtg->GetChn(0));
  }
  SetStartDraw();
  return static_cast<int>(m_Displayed.size());
}

void TraxBase::ComputeLongestLabel(const QFont* font) {
  const QFont& f = font ? *font : m_LabelFont;
  ResetDisplayed();
  m_LongestLabel = -1;
  for (const ChnType* c : m_Displayed)
    m_LongestLabel = std::max(m_LongestLabel, FontExtent(f, QString::fromStdString(c->GetLabel())).width());
}

void TraxBase::ComputeSensitivity(const ChnType* channel, Sens::ep_height step) {
  if (!channel) return;
  const int index = std::clamp(Sens::GetSensIndex(step), 0, Sens::kStepCount - 1);
  ChnDrawParams& p = Params(channel);
  p.m_UnitPerCm = Sens::fSensVal[index] * 10.0;
  p.m_PixPerUnit = m_PixPerCmY / p.m_UnitPerCm;
  if (p.m_PixPerUnit != 0.0) ComputeTicks(m_GridRect.height() / p.m_PixPerUnit);
}

int TraxBase::SetVAlignMode(int mode) {
  const int old = m_VAlignMode;
  m_VAlignMode = mode;
  return old;
}

QSize TraxBase::LabelSize(const std::string& label) {
  // Measuring a text shapes it, and every page lays the labels out again:
  // their sizes are kept while the font and the device's resolution stay.
  const QPoint dpi = m_pDevice ? QPoint(m_pDevice->logicalDpiX(), m_pDevice->logicalDpiY()) : QPoint();
  if (!(m_LabelSizesFont == m_LabelFont) || m_LabelSizesDpi != dpi) {
    m_LabelSizes.clear();
    m_LabelSizesFont = m_LabelFont;
    m_LabelSizesDpi = dpi;
  }
  const auto [at, added] = m_LabelSizes.try_emplace(label);
  if (added) at->second = FontExtent(m_LabelFont, QString::fromStdString(label));
  return at->second;
}

void TraxBase::SetStartDraw() {
  m_LabelRegion = QRegion();
  const int h = m_GridRect.height();
  const long long n = static_cast<long long>(m_Displayed.size());
  long long k = 0;
  for (const ChnType* c : m_Displayed) {
    ChnDrawParams& p = Params(c);
    const int y = m_VAlignMode == 2 ? m_GridRect.top() + h / 2
                                    : m_GridRect.top() + static_cast<int>((k + 1) * h / (n + 1));
    p.m_Origin = QPoint(m_GridRect.left() + 1, y);
    const QSize size = LabelSize(c->GetLabel());
    const int bw = MulDiv(size.width(), 13, 10);
    const int bh = MulDiv(size.height(), 11, 10);
    p.m_LabelBox = QRect(m_GridRect.left() + MulDiv(m_LongestLabel, -11, 10), y - bh / 2, bw, bh);
    p.m_Index = static_cast<int>(k);
    m_LabelRegion += p.m_LabelBox;
    ++k;
  }
  m_LabelArea.setRight(m_GridRect.left());
}

bool TraxBase::Resize(QPainter*, const QRect& rect) {
  if (rect == m_WholeRect) return true;
  m_WholeRect = rect;
  ComputeScreenSamples(m_PageView);
  if (m_Displayed.empty()) ResetDisplayed();
  m_GridRect = rect.adjusted(2, 2, -2, -2);
  m_LabelArea = m_GridRect;
  ComputeLongestLabel(nullptr);
  const int column = static_cast<int>(m_LongestLabel * 1.15);
  if (m_bLabelsOnRight)
    m_GridRect.setRight(m_GridRect.right() - column);
  else
    m_GridRect.setLeft(m_GridRect.left() + column);
  if (m_bShowGrid && m_bShowLowerText) {
    const int th = FontExtent(m_AxisFont, QStringLiteral("123 ps")).height();
    if (m_GridRect.bottom() - th > 0) m_GridRect.setBottom(m_GridRect.bottom() - th);
  }
  if (m_bShowSensitivity || m_bShowProcessing) {
    const int w = FontExtent(m_LabelFont, QString::fromUtf8("100 µV/mm")).width();
    if (w < m_GridRect.width()) m_GridRect.setRight(m_GridRect.right() - MulDiv(w, 12, 10));
  }
  SetStartDraw();
  m_bRedraw = true;
  return Val2PointX();
}

void TraxBase::RedrawBmp(QPainter& dc, const QRect& rect) {
  if (!m_Bmp.isNull()) dc.drawImage(rect.topLeft(), m_Bmp, QRect(QPoint(0, 0), rect.size()));
}

bool TraxBase::SetPixPerCm(double pxCmX, double pxCmY) {
  if (pxCmX == m_PixPerCmX && pxCmY == m_PixPerCmY) return false;
  m_PixPerCmX = pxCmX;
  m_PixPerCmY = pxCmY;
  return true;
}

double TraxBase::GetMilliSecondPerPixel() const {
  return m_PixPerSmpl > 0 ? 1000.0 / MemRate() / m_PixPerSmpl : 0.0;
}

std::map<const ChnType*, int> TraxBase::GetChnVPos() const {
  std::map<const ChnType*, int> out;
  for (const ChnType* c : m_Displayed) {
    auto it = m_ChnParams.find(c);
    out[c] = it == m_ChnParams.end() ? 0 : it->second.m_LabelTop;
  }
  return out;
}

void TraxBase::SetLabelFont(const QFont& font, const QColor& color) {
  m_LabelFont = font;
  m_LabelColor = color;
}

void TraxBase::SetAxisFont(const QFont& font, const QColor& color) {
  m_AxisFont = font;
  m_AxisColor = color;
}

void TraxBase::SetEventsFont(const QFont& font, const QColor& color) {
  m_EventsFont = font;
  m_EventsColor = color;
}

void TraxBase::SetBkGndColor(const QColor& color) {
  m_BkColor = color;
  if (!m_Bmp.isNull()) m_Bmp.fill(m_BkColor);
}

// --- positions ----------------------------------------------------------------------

bool TraxBase::Val2PointX() {
  if (m_bPaperSpeed && m_PixPerCmX > 0) {
    m_ScreenSec = m_GridRect.width() * m_SecPerCm / m_PixPerCmX;
    m_ScreenSmpl = static_cast<unsigned long long>(std::max(0.0, MemRate() * m_ScreenSec + 0.5));
  }
  const int w = m_GridRect.width();
  m_ColumnEnds.clear();
  if (w < 3 || w > 40000 || m_ScreenSmpl == 0) return false;
  // One point for each sample the page holds: a page longer than the
  // recording (a damaged rate, a short file) takes no memory for samples
  // that are not there.
  unsigned long long held = m_ScreenSmpl;
  if (m_pTC) held = std::min<unsigned long long>(held, std::max(1u, m_pTC->GetNumRealSamples(0)));
  m_Points.resize(static_cast<size_t>(held));
  // A shorter page hands back what a longer one took (the default page of the
  // window's first layout, before its own is set): at a high rate that is
  // 8 bytes a sample of the longer page for as long as the window stays.
  if (m_Points.capacity() > m_Points.size() + m_Points.size() / 4 + 4096) m_Points.shrink_to_fit();
  const double left = m_GridRect.left() + 1;
  if (m_ScreenSmpl == 1) {
    // One sample: one point at the grid's left edge.
    m_Points[0] = QPoint(static_cast<int>(left), 0);
    m_ColumnEnds = plotpanes::ColumnEnds(m_Points);
    return true;
  }
  const double step = static_cast<double>(w - 2) / static_cast<double>(m_ScreenSmpl - 1);
  for (size_t i = 0; i < m_Points.size(); ++i) m_Points[i].setX(static_cast<int>(left + i * step));
  m_ColumnEnds = plotpanes::ColumnEnds(m_Points);
  return true;
}

void TraxBase::Val2PointY(const ChnType* channel) {
  const ChnDrawParams& p = Params(channel);
  const double scale = channel->GetPolarity() ? -p.m_PixPerUnit : p.m_PixPerUnit;
  const int origin = p.m_Origin.y();
  const std::valarray<float>* data = ChannelData(channel);
  const size_t n = std::min(m_Points.size(), data ? data->size() : size_t{0});
  const float* values = n ? &(*data)[0] : nullptr;
  const double s = scale;
  const double level = p.m_Level;
  QPoint* points = m_Points.data();
  for (size_t i = 0; i < n; ++i) {
    points[i].ry() = plotpanes::ClampPixel((values[i] - level) * s) + origin;
  }
  // A channel without samples is a flat line at its origin.
  for (size_t i = n; i < m_Points.size(); ++i) m_Points[i].setY(origin);
}

double TraxBase::ComputeTicks(double range) {
  double d = std::fabs(range);
  if (d == 0.0 || !std::isfinite(d)) {
    m_TickStep = 0.0;
    return m_TickStep;
  }
  double c = 1.0;
  while (d * c > 10.0) c /= 10.0;
  while (d * c < 1.0) c *= 10.0;
  d *= c;
  double step = 1.0 / c;
  switch (static_cast<int>(d)) {
    case 1:
    case 2:
      step = 0.5 / c;
      break;
    case 3:
    case 4:
      step = 1.0 / c;
      break;
    case 5:
    case 6:
    case 7:
    case 8:
      step = 2.0 / c;
      break;
    case 9:
      step = 2.5 / c;
      break;
    default:
      break;
  }
  m_TickStep = step;
  return m_TickStep;
}

// --- painting -----------------------------------------------------------------------

bool TraxBase::CanPaint() { return m_WholeRect.width() * m_WholeRect.height() > 99 && Val2PointX(); }

void TraxBase::Paint(QPainter& dc, const char* text1, const char* text2, bool useMemory) {
  if (!CanPaint()) return;
  ResetDisplayed();
  if (useMemory) {
    const QSize size(m_WholeRect.right() + 1, m_WholeRect.bottom() + 1);
    if (m_Bmp.size() != size) m_Bmp = QImage(size, QImage::Format_RGB32);
    QPainter mem(&m_Bmp);
    mem.fillRect(m_WholeRect, m_BkColor);
    mem.setBackground(m_BkColor);
    mem.setBrush(m_BkColor);
    mem.setPen(m_LabelColor);
    mem.setFont(m_LabelFont);
    PaintMore(mem, text1, text2);
    if (m_bShowEvents) DrawEvents(mem);
    mem.end();
    dc.drawImage(m_WholeRect.topLeft(), m_Bmp, m_WholeRect);
  } else {
    dc.save();
    dc.setPen(m_LabelColor);
    dc.setFont(m_LabelFont);
    PaintMore(dc, text1, text2);
    if (m_bShowEvents) DrawEvents(dc);
    dc.restore();
  }
  m_bRedraw = false;
}

QRect TraxBase::OpaqueArea() {
  if (!FillsGrid() || m_AreaColor.alpha() != 255 || !CanPaint()) return QRect();
  return m_GridRect;
}

void TraxBase::DrawGrid(QPainter& dc, QPainter& dc2, const char* text1, const char*, const char* textLeft,
                        const char* textRight, bool fill) {
  if (fill) dc2.fillRect(m_GridRect, m_AreaColor);
  if (m_bShowGrid) {
    dc2.save();
    dc2.setPen(QPen(QColor(0, 0, 0), 1));
    dc2.setBrush(Qt::NoBrush);
    dc2.drawRect(m_GridRect.adjusted(0, 0, -1, -1));
    dc2.restore();
  }
  dc2.setPen(m_GridPen);
  if (!m_bShowLowerText) return;
  dc.save();
  dc.setFont(m_AxisFont);
  dc.setPen(Adjust(dc, m_AxisColor));
  const int h = plotpanes::TextExtent(dc, QString::fromUtf8(textLeft ? textLeft : "")).height();
  const int y = m_GridRect.bottom() + MulDiv(h, 1, 10);
  dc.setBackground(m_BkColor);
  dc.setBackgroundMode(plotpanes::IsRasterDisplay(dc) ? Qt::OpaqueMode : Qt::TransparentMode);
  TextOut(dc, m_GridRect.left(), y, QString::fromUtf8(textLeft ? textLeft : ""), plotpanes::kLeft);
  TextOut(dc, m_GridRect.right(), y, QString::fromUtf8(textRight ? textRight : ""), plotpanes::kRight);
  WriteLowerText1(dc, text1);
  dc.restore();
}

void TraxBase::WriteLowerText(QPainter& dc, const char* text, int tenths) {
  if (!text || !*text) return;
  const QString t = QString::fromUtf8(text);
  const int h = plotpanes::TextExtent(dc, t).height();
  TextOut(dc, m_GridRect.left() + m_GridRect.width() / 2, m_GridRect.bottom() + MulDiv(h, tenths, 10), t,
          plotpanes::kCenter);
}

void TraxBase::WriteLowerText1(QPainter& dc, const char* text) { WriteLowerText(dc, text, 1); }

// The line below the first.
void TraxBase::WriteLowerText2(QPainter& dc, const char* text) { WriteLowerText(dc, text, 15); }

size_t TraxBase::SamplesOnPage(const std::valarray<float>* data) const {
  size_t count = data ? data->size() : 0;
  // A page reaching past the recording's end holds no samples there.
  if (m_pTC) {
    const long long left = static_cast<long long>(m_pTC->GetNumRealSamples(0)) - std::max(FirstSample(), 0);
    count = std::min<size_t>(count, static_cast<size_t>(std::max(0LL, left)));
  }
  return count;
}

bool TraxBase::LabelShown(const ChnType* channel, int lineHeight) const {
  const auto found = m_ChnParams.find(channel);
  const size_t n = m_Displayed.size();
  if (found == m_ChnParams.end() || m_VAlignMode == 2 || n == 0 || lineHeight <= 0) return true;
  // Rows closer than a line of text: every k-th label, so that they stay legible.
  const double pitch = static_cast<double>(m_GridRect.height()) / static_cast<double>(n + 1);
  const int every = pitch >= lineHeight ? 1 : static_cast<int>(std::ceil(lineHeight / std::max(pitch, 1e-3)));
  return found->second.m_Index % every == 0;
}

bool TraxBase::CentredByProcessors(const ChnType* channel) const {
  if (!channel || !m_pTIT) return false;
  const ProcessorsListType& chain = m_pTIT->GetProcessors();
  // A channel reads its positive sensor less its negative one: both must be
  // centred. A reference that carries no samples of its own ("RF", all zeros,
  // or one the trace computes from its sensors) adds no level of its own.
  const SensorType* active = channel->GetSensorPos();
  const SensorType* reference = channel->GetSensorNeg();
  if (!active || !SensorCentred(chain, active)) return false;
  return !reference || !reference->IsSignal() || SensorCentred(chain, reference);
}

bool TraxBase::CentredByProcessors(const SensorType* sensor) const {
  return sensor && m_pTIT && SensorCentred(m_pTIT->GetProcessors(), sensor);
}

QRect TraxBase::RowBand(const ChnType* channel) {
  const QRect inside = m_GridRect.adjusted(1, 1, -1, -1);
  const size_t n = m_Displayed.size();
  if (m_VAlignMode == 2 || n == 0) return inside;
  const double pitch = static_cast<double>(m_GridRect.height()) / static_cast<double>(n + 1);
  const int reach = std::max(1, static_cast<int>(pitch * 0.75));
  const int origin = Params(channel).m_Origin.y();
  return QRect(QPoint(inside.left(), origin - reach), QPoint(inside.right(), origin + reach)) & inside;
}

void TraxBase::DrawChn(QPainter& dc, const ChnType* channel, const QPen& pen) {
  ChnDrawParams& p = Params(channel);
  const QString label = QString::fromStdString(channel->GetLabel());
  const int lh = QFontMetrics(dc.font(), dc.device()).height();
  p.m_LabelTop = p.m_Origin.y() - lh / 2;
  const int right = m_GridRect.right() + MulDiv(m_LongestLabel, 2, 10);
  const bool labelled = LabelShown(channel, lh);
  if (labelled)
    TextOut(dc, m_bLabelsOnRight ? right : p.m_LabelBox.left(), p.m_LabelTop, label, plotpanes::kLeft);
  dc.save();
  dc.setPen(pen);
  // The trace stays in its own row's band, however far a sample swings.
  const QRect band = RowBand(channel);
  const std::valarray<float>* data = ChannelData(channel);
  const size_t count = SamplesOnPage(data);
  const double scale = channel->GetPolarity() ? -p.m_PixPerUnit : p.m_PixPerUnit;
  const float* values = count ? &(*data)[0] : nullptr;
  // A channel no processor centres (reference and trigger channels, signals
  // of unknown type, a DC-coupled amplifier's offset) is drawn about its own
  // level on the page; the samples themselves stay as they are.
  p.m_Level = values && !CentredByProcessors(channel) ? PageMedian(values, count) : 0.0;
  static thread_local std::vector<float> shifted;
  if (values && p.m_Level != 0.0) {
    shifted.resize(count);
    const float level = static_cast<float>(p.m_Level);
    for (size_t i = 0; i < count; ++i) shifted[i] = values[i] - level;
    values = shifted.data();
  }
  if (count >= m_Points.size()) {
    // On an image the samples go straight to pixels, column by column.
    if (!plotpanes::FastTrace(dc, m_Points, m_ColumnEnds, values, count, scale, p.m_Origin.y(), band)) {
      Val2PointY(channel);
      dc.setClipRect(band, Qt::IntersectClip);
      MySafePolyline(dc, m_Points);
    }
  } else if (count > 0) {
    // The trace ends where the samples end.
    std::vector<QPoint> points(m_Points.begin(), m_Points.begin() + static_cast<std::ptrdiff_t>(count));
    if (!plotpanes::FastTrace(dc, points, plotpanes::ColumnEnds(points), values, count, scale, p.m_Origin.y(),
                              band)) {
      Val2PointY(channel);
      std::copy(m_Points.begin(), m_Points.begin() + static_cast<std::ptrdiff_t>(count), points.begin());
      dc.setClipRect(band, Qt::IntersectClip);
      MySafePolyline(dc, points);
    }
  }
  dc.restore();
  if (labelled && !m_bLabelsOnRight && m_bShowSensitivity) {
    const int step = std::clamp(Sens::GetSensIndex(channel->GetSens()), 0, Sens::kStepCount - 1);
    TextOut(dc, right, p.m_LabelTop,
            QString::fromStdString(Sens::PageHeightText(step, Sens::ChannelUnit(*channel))),
            plotpanes::kLeft);
  }
}

// --- events -------------------------------------------------------------------------

int TraxBase::SampleToGridX(long long sample) const {
  const long long page = static_cast<long long>(m_ScreenSmpl);
  // A one-sample page has no span: its sample sits at the left edge.
  const long long span = page > 1 ? page - 1 : 1;
  return static_cast<int>(platform::MulDiv64(sample - FirstSample(), m_GridRect.width(), span));
}

void TraxBase::DrawEvents(QPainter& dc) {
  if (m_ScreenSec == 0.0 || !m_pTC) return;
  dc.save();
  dc.setFont(m_EventsFont);
  dc.setPen(Adjust(dc, m_EventsColor));
  dc.setBackgroundMode(Qt::TransparentMode);
  DrawEventsOf(dc, Event::Class::State, m_StateBandStart, m_SpotBandStart - 0.1);
  DrawEventsOf(dc, Event::Class::Spot, m_SpotBandStart + 0.05, 1.0);
  const std::unique_ptr<XTimeInterval> page(
      m_pTC->CreateTimeInterval(Sample::Real, static_cast<unsigned int>(std::max(FirstSample(), 0)),
                                static_cast<unsigned int>(m_ScreenSmpl), MemRate()));
  if (page) {
    dc.setPen(QPen(Adjust(dc, m_EventsColor), 0));
    for (const XTimeInterval& pause : m_pTC->GetPauseList()) {
      if (!page->Contains(pause.Begin(), XTimeInterval::Closed)) continue;
      const long long begin = m_pTC->GetSample(pause.Begin(), Sample::Real, 0);
      const int x =
          m_GridRect.left() + static_cast<int>(platform::MulDiv64(begin - FirstSample(), m_GridRect.width(),
                                                                  std::max<long long>(1, m_ScreenSmpl)));
      dc.drawLine(x, m_GridRect.top(), x, m_GridRect.bottom());
    }
  }
  dc.restore();
}

bool TraxBase::DrawEventsOf(QPainter& dc, Event::Class::enClass cls, double from, double to) {
  if (!m_pTC || !m_pEvMgr) return false;
  const std::unique_ptr<XTimeInterval> page(
      m_pTC->CreateTimeInterval(Sample::Real, static_cast<unsigned int>(std::max(FirstSample(), 0)),
                                static_cast<unsigned int>(m_ScreenSmpl), MemRate()));
  if (!page) return false;
  std::list<XSingleEvent*> events;
  if (m_pEvMgr->GetEventListInRange1(*page, events, cls, true) == 0) return false;

  dc.save();
  const QFontMetrics fm(dc.font(), dc.device());
  const int lineH = fm.height();
  const QColor color = Adjust(dc, m_EventsColor);
  const QPen solid(color, 1);
  const QPen dotted(MergeColors(color, m_AreaColor), 0, Qt::DotLine);
  const int gw = m_GridRect.width();
  const int gh = m_GridRect.height();
  const int gl = m_GridRect.left();
  const int gt = m_GridRect.top();
  const int yFrom = static_cast<int>(gh * from);
  const int n = static_cast<int>(m_Displayed.size());
  int row = 0;
  // Names already written: a name that would cover one of them is left out
  // (its marks stay), so that neighbouring events stay legible.
  std::vector<QRect> written;
  auto claim = [&written](const QRect& box) {
    for (const QRect& w : written)
      if (w.intersects(box)) return false;
    written.push_back(box);
    return true;
  };
  for (XSingleEvent* e : events) {
    if (!m_EventTypesToDraw.count(e->GetType())) continue;
    int x0 = SampleToGridX(m_pTC->GetSample(e->GetBeginTime(), Sample::Real, 0));
    int x1 = SampleToGridX(m_pTC->GetSample(e->GetEndTime(), Sample::Real, 0));
    const QString name = QString::fromUtf8(e->GetName()).left(63);
    if (x0 == x1) {
      const int half = fm.horizontalAdvance(QLatin1Char('W')) / 2;
      if (!(half < x0 && half <= gw - x0)) continue;
      const QRect column(gl + x0 - half, gt + yFrom, 2 * half + 1, static_cast<int>(name.size()) * lineH);
      const bool named = !name.isEmpty() && claim(column);
      dc.setPen(solid);
      if (named)
        for (qsizetype i = 0; i < name.size(); ++i)
          TextOut(dc, gl + x0, gt + yFrom + static_cast<int>(i) * lineH, name.mid(i, 1), plotpanes::kCenter);
      dc.setPen(dotted);
      if (x0 >= 1 && gl + x0 < m_GridRect.right()) {
        if (!named) {
          dc.drawLine(gl + x0, gt + 1, gl + x0, m_GridRect.bottom() - 1);
          continue;
        }
        dc.drawLine(gl + x0, gt + 1, gl + x0, gt + yFrom);
        const int below = gt + yFrom + static_cast<int>(name.size()) * lineH;
        if (below < m_GridRect.bottom() - 1) dc.drawLine(gl + x0, below, gl + x0, m_GridRect.bottom() - 1);
      }
      continue;
    }
    x0 = std::max(x0, 0);
    if (x1 >= gw) x1 = gw - 1;
    if (x1 <= x0) continue;
    const int rowH = n > 0 ? gh / (n + 1) : gh;
    const int half = rowH / 2;
    int y = (++row) * rowH + half;
    while (row < n && y < yFrom) y = (++row - 1) * rowH + half;
    if (y >= gh * to) {
      row = 0;
      y = 0;
    }
    while (y < yFrom && row < n) y = (++row - 1) * rowH + half;
    const int yy = gt + y;
    dc.setPen(solid);
    dc.drawLine(gl + x0, yy + 3, gl + x0, yy - 3);
    dc.drawLine(gl + x0, yy, gl + x1, yy);
    dc.drawLine(gl + x1, yy + 3, gl + x1, yy - 3);
    const int nameW = fm.horizontalAdvance(name);
    if ((nameW + x0 + x1) / 2 < gw && x0 + x1 - nameW >= -1 &&
        claim(QRect(gl + (x0 + x1 - nameW) / 2, yy, nameW, lineH)))
      TextOut(dc, gl + (x0 + x1) / 2, yy, name, plotpanes::kCenter | plotpanes::kTop);
  }
  dc.restore();
  return true;
}

void TraxBase::DrawSingleSpot(QPainter& dc, const QPoint& point, const char* text) {
  if (!text || !*text) return;
  auto draw = [&](QPainter& p) {
    p.save();
    p.setFont(m_EventsFont);
    p.setPen(Adjust(p, m_EventsColor));
    p.setBackgroundMode(Qt::TransparentMode);
    const int lineH = QFontMetrics(m_EventsFont, p.device()).height();
    const int top = m_GridRect.top() + static_cast<int>(m_GridRect.height() * m_SpotBandStart);
    const QString t = QString::fromUtf8(text);
    for (qsizetype i = 0; i < t.size(); ++i)
      TextOut(p, point.x(), top + static_cast<int>(i) * lineH, t.mid(i, 1), plotpanes::kRight);
    p.restore();
  };
  draw(dc);
  if (!m_Bmp.isNull() && dc.device() != &m_Bmp) {
    QPainter mem(&m_Bmp);
    draw(mem);
  }
}

void TraxBase::DrawSingleSpot(QPainter& dc, int second, const char* text) {
  if (m_ScreenSec <= 0) return;
  const int x =
      static_cast<int>((2.0 * second + 1) * (m_GridRect.width() / m_ScreenSec) * 0.5 + m_GridRect.left());
  DrawSingleSpot(dc, QPoint(x, 0), text);
}

// --- read-out and catching -----------------------------------------------------------

bool TraxBase::PointToValue(const QPoint& point, char* valueText, int valueSize, char* labelText,
                            int labelSize) {
  if (valueText && valueSize > 0) *valueText = '\0';
  if (labelText && labelSize > 0) *labelText = '\0';
  if (!m_bCatchMode || !m_pChnSelected) return false;
  const ChnDrawParams& p = Params(m_pChnSelected);
  if (p.m_PixPerUnit == 0.0) return false;
  double value = (point.y() - p.m_Origin.y()) / p.m_PixPerUnit;
  if (m_pChnSelected->GetPolarity()) value = -value;
  // The value itself, not its distance from the level the trace is drawn about.
  value += p.m_Level;
  std::string text;
  if (std::fabs(value) < 1000.0)
    text = FloatToStrLoc(value, 1) + " µV";
  else
    text = FloatToStrLoc(value / 1000.0, 2) + " mV";
  if (valueText && valueSize > 0)
    std::snprintf(valueText, static_cast<size_t>(valueSize), "%s", text.c_str());
  if (labelText && labelSize > 0)
    std::snprintf(labelText, static_cast<size_t>(labelSize), "%s", m_pChnSelected->GetLabel().c_str());
  return true;
}

void TraxBase::RedrawChannel(QWidget& window, const ChnType*) {
  // The window's own painting draws the channels again, the caught one in
  // the caught colour.
  window.update();
}

const ChnType* TraxBase::MouseDown(QWidget& window, const QPoint& point, bool drag) {
  if (m_LabelRegion.contains(point)) {
    for (const ChnType* c : m_Displayed) {
      if (!Params(c).m_LabelBox.contains(point)) continue;
      if (!drag || !m_bCatchMode) return c;
      if (window.isVisible()) window.grabMouse();
      m_pChnSelected = c;
      RedrawChannel(window, c);
    }
    return m_pChnSelected;
  }
  if (m_bCatchMode && drag && m_pChnSelected) RedrawChannel(window, m_pChnSelected);
  m_pChnSelected = nullptr;
  return nullptr;
}

const ChnType* TraxBase::MouseUp(QWidget& window, const QPoint&, bool) {
  if (QWidget::mouseGrabber() == &window) window.releaseMouse();
  return m_pChnSelected;
}

void TraxBase::DisableCatched(QWidget& window) {
  if (m_bCatchMode && m_pChnSelected) RedrawChannel(window, m_pChnSelected);
  m_pChnSelected = nullptr;
}

std::string TraxBase::GetTime(int seconds) const {
  long long s = seconds;
  while (s > 86400) s -= 86400;
  char text[64];
  std::snprintf(text, sizeof text, "%02lld%s%02lld%s%02lld", s / 3600, m_TimeSep.c_str(), (s / 60) % 60,
                m_TimeSep.c_str(), s % 60);
  return text;
}

char* TraxBase::GetTime(int seconds, char* text, int size) const {
  if (!text || size <= 0) return text;
  std::snprintf(text, static_cast<size_t>(size), "%s", GetTime(seconds).c_str());
  return text;
}

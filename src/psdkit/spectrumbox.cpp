// The drawing of one spectrum plot box: frame and frequency axis in every
// mode, the vertical axis and the curves in Mean mode, the stacked step
// spectra in CSA mode.
#include "psdkit/spectrumbox.h"

#include <QByteArray>
#include <QFontMetrics>
#include <QHash>
#include <QImage>
#include <QPaintEngine>
#include <QPainter>
#include <QStaticText>
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <map>

#include "freqstore/spectglobals.h"
#include "freqstore/spectramgr.h"
#include "freqstore/spectresult.h"
#include "freqstore/spectrum.h"
#include "widgets/panekit/palette.h"
#include "widgets/widgetextras/colors.h"

using namespace psdkit;

namespace {
// A one-pixel pen drawn as a cosmetic pen: the same pixels on screen, and
// dotted lines at a fraction of the cost.
QPen Thin(QColor const& color, Qt::PenStyle style = Qt::SolidLine) {
  QPen pen(color, 1, style);
  pen.setCosmetic(true);
  return pen;
}

// The texts the boxes draw again at every paint (axis labels, names), laid
// out once a font and kept: drawing a laid-out text costs a fraction of laying
// it out again.
struct LaidOutText {
  QStaticText text;
  int advance = 0;
  int ascent = 0;
};
LaidOutText const& LaidOut(QFont const& font, QString const& s) {
  static QHash<QString, LaidOutText> cache;
  QString const key = font.key() + QChar(0x1f) + s;
  auto it = cache.constFind(key);
  if (it != cache.constEnd()) return *it;
  if (cache.size() > 8192) cache.clear();
  LaidOutText entry;
  entry.text.setTextFormat(Qt::PlainText);
  entry.text.setText(s);
  entry.text.prepare(QTransform(), font);
  QFontMetrics fm(font);
  entry.advance = fm.horizontalAdvance(s);
  entry.ascent = fm.ascent();
  return *cache.insert(key, entry);
}
int Advance(QFont const& font, QString const& s) { return LaidOut(font, s).advance; }
// The text with its baseline starting at the point.
void DrawText(QPainter& dc, QPoint baseline, QString const& s) {
  LaidOutText const& t = LaidOut(dc.font(), s);
  dc.drawStaticText(QPointF(baseline.x(), baseline.y() - t.ascent), t.text);
}

// The row of a curve's top at a pixel column; the base past its ends.
int CurveTop(std::vector<QPoint> const& pts, int x, int base) {
  int y = base;
  for (size_t i = 0; i + 1 < pts.size(); ++i) {
    QPoint const a = pts[i], b = pts[i + 1];
    if (x < std::min(a.x(), b.x()) || x > std::max(a.x(), b.x())) continue;
    y = std::min(
        y, a.x() == b.x() ? std::min(a.y(), b.y()) : a.y() + (b.y() - a.y()) * (x - a.x()) / (b.x() - a.x()));
  }
  return y;
}

// A filled dot of radius 2 in the colour, made once a colour.
QImage const& Dot(QColor const& color, int size) {
  static std::map<std::pair<QRgb, int>, QImage> dots;
  QImage& dot = dots[{color.rgba(), size}];
  if (dot.isNull()) {
    dot = QImage(size, size, QImage::Format_ARGB32_Premultiplied);
    dot.fill(Qt::transparent);
    QPainter p(&dot);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawEllipse(QRectF(0, 0, size, size));
  }
  return dot;
}
}  // namespace

SpectrumDisplay& GetSpectrumDisplay() {
  static SpectrumDisplay display;
  return display;
}

std::array<QColor, SpectrumDisplay::kBandColors> const& SpectrumDisplay::BandColors() {
  static std::array<QColor, kBandColors> const colors = {
      QColor(255, 0, 0), QColor(255, 0, 255), QColor(128, 0, 128), QColor(0, 0, 255),
      QColor(255, 0, 0), QColor(255, 0, 255), QColor(128, 0, 128), QColor(0, 0, 255)};
  return colors;
}

namespace psdkit {

// Axis labels are made no smaller than this to fit their strip.
constexpr int kSmallestLabelPixels = 9;

int LabelDecimals(double range) {
  long long m = static_cast<long long>(range);
  if (m < 2) return 3;
  if (m < 20) return 2;
  if (m < 200) return 1;
  return 0;
}

double CoherenceLevel(unsigned n) { return n < 2 ? 0.0 : 1.0 - std::pow(0.001, 1.0 / (n - 1)); }

std::vector<QPoint> ColumnReduced(QPoint const* pts, size_t n) {
  std::vector<QPoint> out;
  out.reserve(std::min<size_t>(n, 4096));
  size_t i = 0;
  while (i < n) {
    size_t j = i;
    size_t lo = i, hi = i;
    while (j + 1 < n && pts[j + 1].x() == pts[i].x()) {
      ++j;
      if (pts[j].y() < pts[lo].y()) lo = j;
      if (pts[j].y() > pts[hi].y()) hi = j;
    }
    // First, the extremes in the order they come, last: the same pixels.
    size_t const keep[4] = {i, std::min(lo, hi), std::max(lo, hi), j};
    for (size_t k : keep)
      if (out.empty() || out.back() != pts[k]) out.push_back(pts[k]);
    i = j + 1;
  }
  return out;
}

double FreqFraction(double f, double f0, double f1) {
  return f1 - f0 > 0 ? (f - f0) * kWidth / (f1 - f0) : 0.0;
}

std::vector<int> LabelledTicks(double f0, double f1) {
  int n = 0;
  for (int k = static_cast<int>(f0); k <= f1; ++k)
    if (FreqFraction(k, f0, f1) >= 0) ++n;
  std::vector<int> out;
  int s = std::max(1, n / 6);
  for (int i = 0; i < n; i += s) out.push_back(i);
  return out;
}

}  // namespace psdkit

SpectrumPlotBox& SpectrumPlotBox::operator=(SpectrumPlotBox const& o) {
  if (this == &o) return *this;
  m_mgr = o.m_mgr;
  m_top = o.m_top;
  m_bottom = o.m_bottom;
  m_tickStep = o.m_tickStep;
  m_majorFrac = o.m_majorFrac;
  m_minorFrac = o.m_minorFrac;
  m_majors = o.m_majors;
  m_minors = o.m_minors;
  m_rect = o.m_rect;
  m_main = o.m_main;
  m_second = o.m_second;
  m_left = o.m_left;
  m_labelFont = o.m_labelFont;
  m_labelsShown = o.m_labelsShown;
  m_note = o.m_note;
  m_points.clear();
  return *this;
}

void SpectrumPlotBox::SetYRange(double bottom, double top, int majors, int minors) {
  m_top = top;
  m_bottom = bottom;
  double const range = top - bottom;
  double d = 0.001;
  while (range > d) d *= 10.0;
  d /= 10.0;
  double const q = range / d;
  double u = 2.0, m = 4.0;
  if (q < 1.5)
    u = 0.25, m = 5.0;
  else if (q < 3.0)
    u = 0.5, m = 5.0;
  else if (q < 6.0)
    u = 1.0, m = 4.0;
  m_tickStep = d * u;
  m_majors = majors > 0 ? majors : static_cast<int>(q / u + 1e-9);
  m_minors = minors > 0 ? minors : static_cast<int>(q / (u / m) + 1e-9);
  if (m_majors != 0 && q > 0) m_majorFrac = kHeight / (q / u);
  if (m_minors != 0 && q > 0) m_minorFrac = kHeight / (q / (u / m));
}

QFont SpectrumPlotBox::ScaledFont(double factor) const {
  SpectrumDisplay const& sd = GetSpectrumDisplay();
  QFont f = sd.PlotFont;
  int h = static_cast<int>(sd.PlotFontHeight * std::min(m_rect.height(), m_rect.width()) * sd.FontScale *
                           factor / 14.0);
  f.setPixelSize(std::max(1, h));
  return f;
}

QFont SpectrumPlotBox::NoteFont() const {
  QFont f = ScaledFont(0.1);
  const QRect area = PlotArea();
  const QString note = QString::fromStdString(m_note);
  for (int pixels = f.pixelSize(); pixels > 1; --pixels) {
    f.setPixelSize(pixels);
    if (area.contains(QFontMetrics(f).boundingRect(area, Qt::AlignCenter | Qt::TextWordWrap, note))) break;
  }
  return f;
}

double SpectrumPlotBox::MaxOverBins(SpectrumSingle const* s, unsigned long long a, unsigned long long b,
                                    bool withSD) {
  if (!s) return -DBL_MAX;
  unsigned long long lo = std::min(a, b), hi = std::max(a, b);
  unsigned long long end = hi < s->Size() ? hi : (s->Size() ? s->Size() - 1 : 0);
  if (lo >= end) return -DBL_MAX;
  std::vector<double> sd;
  bool hasSD = withSD && s->GetSpectSD(sd);
  double best = -DBL_MAX;
  for (unsigned long long i = lo; i < end; ++i) {
    double v = s->GetValue(i);
    if (hasSD && i < sd.size()) v += sd[i];
    best = std::max(best, v);
  }
  return best;
}

std::pair<unsigned long long, unsigned long long> SpectrumPlotBox::Bins(SpectMacroResult const* r) const {
  SpectrumDisplay const& sd = GetSpectrumDisplay();
  return {r->GetIndexFromFreq(sd.MinFreq), r->GetIndexFromFreq(sd.MaxFreq)};
}

std::vector<double> SpectrumPlotBox::Values(SpectrumSingle const* s, bool withSD) const {
  std::vector<double> v(s->Size());
  for (unsigned long long i = 0; i < v.size(); ++i) v[i] = s->GetValue(i);
  SpectrumDisplay const& sd = GetSpectrumDisplay();
  if (m_mgr && m_mgr->GetMeasEntity() == SPECT::Entity::CoherPhase && sd.PhaseInDegrees)
    for (double& x : v) x *= 57.29577951308232;
  if (withSD) {
    std::vector<double> dev;
    if (s->GetSpectSD(dev))
      for (size_t i = 0; i < v.size() && i < dev.size(); ++i) v[i] += dev[i];
  }
  return v;
}

void SpectrumPlotBox::BuildCurve(SpectMacroResult const* r, std::vector<double> const& v, bool corner,
                                 bool normalise) {
  SpectrumDisplay const& sd = GetSpectrumDisplay();
  m_points.clear();
  if (corner) m_points.emplace_back(Col(m_left), Row(kBottom));
  const auto bins = Bins(r);
  const auto i0 = bins.first, i1 = bins.second;
  double const span = sd.MaxFreq - sd.MinFreq;
  double const extent = Extent();
  if (span <= 0 || extent <= 0) return;
  double const res = r->GetResolutionHz();
  m_points.reserve(m_points.size() + (i1 - i0 + 1));
  for (unsigned long long i = i0; i <= i1; ++i) {
    double y = (i < v.size() ? v[i] : 0.0) - m_bottom;
    if (normalise && sd.DataMode == SPECT::Data::Mean) {
      double f = static_cast<double>(i) * res;
      if (sd.NormMode == 1)
        y *= f;
      else if (sd.NormMode == 2)
        y *= std::sqrt(f);
    }
    m_points.emplace_back(Col(m_left + PlotWidth() * static_cast<double>(i - i0) * res / span),
                          Row(kBottom - kHeight * y / extent));
  }
}

void SpectrumPlotBox::Frame(QPainter& dc) {
  dc.setClipping(false);
  dc.setPen(Thin(Qt::black));
  dc.setBrush(Qt::NoBrush);
  QPoint const outline[] = {{Col(m_left), Row(kTop)},
                            {Col(m_left), Row(kBottom)},
                            {Col(kRight), Row(kBottom)},
                            {Col(kRight), Row(kTop)},
                            {Col(m_left), Row(kTop)}};
  dc.drawPolyline(outline, 5);
  dc.setFont(ScaledFont(0.05));
}

void SpectrumPlotBox::FreqAxis(QPainter& dc, SpectMacroResult const* r) {
  SpectrumDisplay const& sd = GetSpectrumDisplay();
  double const f0 = r->GetTrueFreqFromFreq(sd.MinFreq), f1 = r->GetTrueFreqFromFreq(sd.MaxFreq);
  std::vector<std::pair<int, int>> ticks;
  std::vector<QLine> marks;
  if (f1 - f0 > 0) {
    for (int k = static_cast<int>(f0); k <= f1; ++k) {
      double e = FreqFraction(k, f0, f1);
      if (e < 0) continue;
      int x = Col(m_left + e * PlotWidth() / kWidth);
      // Ticks that fall on one pixel column draw once.
      if (ticks.empty() || ticks.back().first != x) {
        marks.emplace_back(x, Row(kBottom), x, Row(kBottom + 0.015));
        marks.emplace_back(x, Row(kTop), x, Row(kTop + 0.008));
      }
      ticks.emplace_back(x, k);
    }
  }
  dc.drawLines(marks.data(), static_cast<int>(marks.size()));
  QFontMetrics fm(dc.font());
  int const y = Row(kBottom + 0.04);
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.1f", f0);
  QString left = buf;
  std::snprintf(buf, sizeof buf, "%.1f", f1);
  QString right = buf;
  int const leftEnd = Col(m_left) + Advance(dc.font(), left);
  int const rightStart = Col(kRight) - Advance(dc.font(), right);
  if (sd.ShowAxesText) {
    DrawText(dc, QPoint(Col(m_left), y + fm.ascent()), left);
    DrawText(dc, QPoint(rightStart, y + fm.ascent()), right);
  }
  for (int x : {Col(m_left), Col(kRight)}) {
    dc.drawLine(x, Row(kBottom), x, Row(kBottom + 0.03));
    dc.drawLine(x, Row(kTop), x, Row(kTop + 0.03));
  }
  int const n = static_cast<int>(ticks.size());
  int const s = std::max(1, n / 6);
  for (int i = 0; i < n; i += s) {
    QString label = QString::number(ticks[static_cast<size_t>(i)].second);
    int half = Advance(dc.font(), label) / 2;
    int x = ticks[static_cast<size_t>(i)].first;
    if (x - half <= leftEnd || x + half >= rightStart) continue;
    if (sd.ShowAxesText) DrawText(dc, QPoint(x - half, y + fm.ascent()), label);
    dc.drawLine(x, Row(kBottom), x, Row(kBottom + 0.03));
    dc.drawLine(x, Row(kTop), x, Row(kTop + 0.03));
  }
}

void SpectrumPlotBox::Title(QPainter& dc) {
  if (!GetSpectrumDisplay().ShowLabels || !m_main) return;
  QFont f = ScaledFont(0.05);
  f.setWeight(QFont::DemiBold);
  dc.setFont(f);
  dc.setPen(Qt::black);
  QString name = QString::fromStdString(m_main->GetName());
  QFontMetrics fm(f);
  QPoint const at(Col(kRight - 0.1) - Advance(f, name), Row(kTop + 0.01) + fm.ascent());
  // The name sits inside the plot: a backing of the plot's white keeps it
  // readable where a curve passes under it.
  QRect const back(at.x() - 2, at.y() - fm.ascent() - 1, Advance(f, name) + 4, fm.height() + 2);
  dc.fillRect(back.intersected(
                  QRect(QPoint(Col(m_left) + 1, Row(kTop) + 1), QPoint(Col(kRight) - 1, Row(kBottom) - 1))),
              QColor(255, 255, 255, 215));
  DrawText(dc, at, name);
}

std::vector<std::pair<int, QString>> SpectrumPlotBox::VertLabels() const {
  std::vector<std::pair<int, QString>> labels;
  SpectrumDisplay const& sd = GetSpectrumDisplay();
  double const extent = Extent();
  if (extent <= 0 || !sd.ShowAxesText || sd.NormMode != 0) return labels;
  double const s = kHeight / extent;
  int const decimals = LabelDecimals(extent);
  int const top = Row(kTop), bottom = Row(kBottom);
  for (int j = -m_majors; j <= m_majors; ++j) {
    int y = Row(kBottom - (j * m_majorFrac - m_bottom * s));
    if (y < top || y > bottom) continue;
    labels.emplace_back(y, QString::number(j * m_tickStep, 'f', decimals));
  }
  return labels;
}

void SpectrumPlotBox::FitLabels() {
  m_left = kLeft;
  m_labelFont = ScaledFont(0.05);
  m_labelsShown = false;
  if (GetSpectrumDisplay().DataMode != SPECT::Data::Mean) return;
  std::vector<std::pair<int, QString>> const labels = VertLabels();
  if (labels.empty()) return;
  auto widest = [&labels](QFont const& f) {
    int most = 0;
    for (auto const& l : labels) most = std::max(most, Advance(f, l.second));
    return most;
  };
  // The labels belong in the box's strip left of the axis, never over the
  // curves, and the box to the left paints over anything wider than the box.
  // A smaller font first; when even that is too wide (the narrow boxes of a
  // dense grid, labels of five characters) the plot's left edge moves right
  // to make room, within a limit; past it the labels are left out.
  int const w = m_rect.width();
  if (w <= 0) return;
  int const room = Col(kLeft - 0.022) - m_rect.left() - 1;
  QFont font = m_labelFont;
  int most = widest(font);
  if (most > room && font.pixelSize() > kSmallestLabelPixels) {
    font.setPixelSize(std::max(kSmallestLabelPixels,
                               std::min(font.pixelSize(), font.pixelSize() * std::max(room, 1) / most)));
    most = widest(font);
  }
  if (most > room) {
    constexpr double kWidestMargin = 0.35;
    double const left = (most + 2.0) / w + 0.022;
    if (left > kWidestMargin) return;
    m_left = left;
  }
  m_labelFont = font;
  m_labelsShown = true;
}

QRect SpectrumPlotBox::PlotArea() const {
  return QRect(QPoint(Col(m_left), Row(kTop)), QPoint(Col(kRight), Row(kBottom)));
}

void SpectrumPlotBox::VertAxis(QPainter& dc, SpectMacroResult const* r) {
  SpectrumDisplay const& sd = GetSpectrumDisplay();
  double const extent = Extent();
  if (extent <= 0) return;
  double const s = kHeight / extent;
  dc.setPen(Thin(Qt::black));
  int const top = Row(kTop), bottom = Row(kBottom), left = Col(m_left), right = Col(kRight);
  int const w = m_rect.width();
  for (int j = -m_minors; j <= m_minors; ++j) {
    int y = Row(kBottom - (j * m_minorFrac - m_bottom * s));
    if (y <= top || y >= bottom) continue;
    dc.drawLine(left, y, left - static_cast<int>(w * 0.01), y);
    dc.drawLine(right, y, right - static_cast<int>(w * 0.005), y);
  }
  QFontMetrics fm(dc.font());
  int const decimals = LabelDecimals(extent);
  for (int j = -m_majors; j <= m_majors; ++j) {
    int y = Row(kBottom - (j * m_majorFrac - m_bottom * s));
    if (y < top || y > bottom) continue;
    dc.drawLine(left, y, left - static_cast<int>(w * 0.02), y);
    dc.drawLine(right, y, right - static_cast<int>(w * 0.01), y);
  }
  // The labels end left of the axis, in the strip the plot's left edge left
  // for them (FitLabels).
  if (m_labelsShown) {
    int const end = Col(m_left - 0.022);
    dc.save();
    dc.setFont(m_labelFont);
    QFontMetrics const metrics(m_labelFont);
    for (auto const& [y, label] : VertLabels())
      DrawText(dc, QPoint(end - Advance(m_labelFont, label), y + metrics.ascent() / 2), label);
    dc.restore();
  }
  // Grid curves of constant raw value.
  const auto bins = Bins(r);
  const auto i1 = bins.second;
  bool const phase = m_mgr->GetMeasEntity() == SPECT::Entity::CoherPhase;
  for (int k = phase ? -m_majors : 1; k <= m_majors; ++k) {
    double a = k * m_tickStep;
    if (sd.NormMode == 1 && sd.MaxFreq > 0)
      a /= sd.MaxFreq;
    else if (sd.NormMode == 2 && sd.MaxFreq > 0)
      a /= std::sqrt(sd.MaxFreq);
    dc.setPen(Thin(QColor(192, 192, 192)));
    if (sd.NormMode == 1 || sd.NormMode == 2) {
      std::vector<double> flat(i1 + 1, a);
      BuildCurve(r, flat, false, true);
      MySafePolyline(dc, ColumnReduced(m_points.data(), m_points.size()));
    } else {
      // Without a normalisation by frequency the value is constant: one
      // straight line over the shown bins.
      double const span = sd.MaxFreq - sd.MinFreq;
      if (span > 0 && i1 >= bins.first) {
        int const y = Row(kBottom - kHeight * (a - m_bottom) / extent);
        int const last =
            Col(m_left + PlotWidth() * static_cast<double>(i1 - bins.first) * r->GetResolutionHz() / span);
        dc.drawLine(Col(m_left), y, last, y);
      }
    }
    if (sd.ShowAxesText && sd.NormMode != 0) {
      dc.setPen(Qt::black);
      int y = Row(kBottom - (k * m_majorFrac - m_bottom * s));
      DrawText(dc, QPoint(Col(kLeft + 0.85), y - fm.ascent() / 2), QString::number(a, 'f', decimals + 1));
    }
  }
  dc.setPen(Qt::black);
}

void SpectrumPlotBox::Bands(QPainter& dc, SpectMacroResult const* r, QColor color) {
  SpectrumDisplay const& sd = GetSpectrumDisplay();
  if (!sd.ShowLines && !sd.ShowPoints) return;
  const auto bins = Bins(r);
  const auto i0 = bins.first, i1 = bins.second;
  int const base = Row(kBottom);
  // The curve's entry of a bin (entry 0 is the corner).
  auto entry = [&](unsigned long long bin) -> QPoint const* {
    size_t k = static_cast<size_t>(bin - i0 + 1);
    return bin >= i0 && k < m_points.size() ? &m_points[k] : nullptr;
  };
  // Every shown bin, then each band's bins in its colour; drawn in one call a
  // colour (lines straight down to the axis, points as round dots).
  // A bin a band draws over is left to the band (the same pixels in the end).
  std::vector<std::pair<QColor, std::vector<QPoint>>> groups(1, {color, {}});
  std::vector<char> banded(static_cast<size_t>(i1 - i0 + 1), 0);
  auto const& colors = SpectrumDisplay::BandColors();
  for (int b = 0; b < SPECT::kNumBands; ++b) {
    SPECT::Band const& band = m_mgr->GetBand(static_cast<unsigned>(b));
    groups.emplace_back(colors[static_cast<size_t>(b)], std::vector<QPoint>());
    unsigned long long lo = r->GetIndexFromFreq(band.lo), hi = r->GetIndexFromFreq(band.hi);
    for (unsigned long long i = std::max(lo, i0); i < hi && i <= i1; ++i)
      if (r->GetFreqFromIndex(i) >= band.lo)
        if (QPoint const* p = entry(i)) {
          groups.back().second.push_back(*p);
          banded[static_cast<size_t>(i - i0)] = 1;
        }
  }
  // The lines of the curve's own colour skip the banded bins; its dots do not
  // (they show as a rim around the band's dots).
  std::vector<QPoint> ownDots;
  for (unsigned long long i = i0; i <= i1; ++i)
    if (QPoint const* p = entry(i)) {
      ownDots.push_back(*p);
      if (!banded[static_cast<size_t>(i - i0)]) groups.front().second.push_back(*p);
    }
  ownDots = ColumnReduced(ownDots.data(), ownDots.size());
  // Points of one pixel column draw one line (the highest) and distinct dots.
  for (auto& [c, pts] : groups) pts = ColumnReduced(pts.data(), pts.size());
  if (sd.ShowLines) {
    std::vector<QLine> lines;
    for (auto const& [c, pts] : groups) {
      lines.clear();
      for (QPoint const& p : pts)
        if (lines.empty() || lines.back().x1() != p.x())
          lines.emplace_back(p, QPoint(p.x(), base));
        else if (p.y() < lines.back().y1())
          lines.back().setP1(p);
      dc.setPen(Thin(c, Qt::DotLine));
      dc.drawLines(lines.data(), static_cast<int>(lines.size()));
    }
  }
  if (sd.ShowPoints) {
    groups.front().second = std::move(ownDots);
    bool first = true;
    for (auto const& [c, pts] : groups) {
      // A dot of radius 2 around each point (the curve's own a pixel wider);
      // a dot that would cover the one before is left out.
      int const size = first ? 6 : 5;
      QImage const& dot = Dot(c, size);
      QPoint last(-1000, -1000);
      for (QPoint const& p : pts) {
        if ((p - last).manhattanLength() < 2) continue;
        dc.drawImage(p.x() - size / 2, p.y() - size / 2, dot);
        last = p;
      }
      first = false;
    }
  }
}

void SpectrumPlotBox::BandFill(QPainter& dc, SpectMacroResult const* r) {
  const auto bins = Bins(r);
  const auto i0 = bins.first, i1 = bins.second;
  auto const& colors = SpectrumDisplay::BandColors();
  for (int b = 0; b < SPECT::kNumBands; ++b) {
    SPECT::Band const& band = m_mgr->GetBand(static_cast<unsigned>(b));
    if (band.hi - band.lo <= 0.01) continue;
    QColor c = MergeColors(MergeColors(colors[static_cast<size_t>(b)], Qt::white), Qt::white);
    std::vector<QPoint> poly;
    unsigned long long lo = r->GetIndexFromFreq(band.lo), hi = r->GetIndexFromFreq(band.hi);
    for (unsigned long long i = lo; i <= hi; ++i) {
      if (r->GetFreqFromIndex(i) < band.lo || i < i0 || i > i1) continue;
      size_t k = static_cast<size_t>(i - i0 + 1);
      if (k < m_points.size()) poly.push_back(m_points[k]);
    }
    if (poly.size() < 2) continue;
    poly = ColumnReduced(poly.data(), poly.size());
    poly.insert(poly.begin(), QPoint(poly.front().x(), Row(kBottom)));
    poly.emplace_back(poly.back().x(), Row(kBottom));
    dc.setPen(c);
    dc.setBrush(c);
    dc.drawPolygon(poly.data(), static_cast<int>(poly.size()));
  }
  dc.setBrush(Qt::NoBrush);
}

void SpectrumPlotBox::Curve(QPainter& dc, SpectMacroResult const* r, SpectrumSingle const* s, QColor color,
                            bool built) {
  if (!built) BuildCurve(r, Values(s, false), true, true);
  if (m_points.size() > 1) {
    // Two pixels wide: the one-pixel line twice, the second a pixel up and
    // left (the rows and columns a two-pixel pen covers), at a fraction of the
    // cost of stroking a wide pen.
    std::vector<QPoint> line = ColumnReduced(m_points.data() + 1, m_points.size() - 1);
    dc.setPen(Thin(color));
    MySafePolyline(dc, line);
    for (QPoint& p : line) p -= QPoint(1, 1);
    MySafePolyline(dc, line);
  }
  Bands(dc, r, color);
}

void SpectrumPlotBox::StatCurve(QPainter& dc, SpectMacroResult const* r, bool showTTest, bool showRatio) {
  SpectraMgr::FloatArray const* values = nullptr;
  double scale = 20.0;
  bool ratio = false;
  auto const* chn = dynamic_cast<SpectrumChn const*>(m_main);
  auto const* sens = dynamic_cast<SpectrumSens const*>(m_main);
  // Without two FFT windows on each side there is no t-test: p = 1 would
  // read as "no difference" where nothing could be told.
  SpectMacroResult const* second = m_mgr->GetSecondary();
  if (showTTest && r->GetFFTCount() >= 2 && second && second->GetFFTCount() >= 2) {
    values = chn ? m_mgr->GetP(chn->GetChn()) : sens ? m_mgr->GetP(sens->GetSensor()) : nullptr;
    scale = m_mgr->GetPThreshold();
  }
  if (!values && showRatio) {
    values = chn ? m_mgr->GetRatio(chn->GetChn()) : sens ? m_mgr->GetRatio(sens->GetSensor()) : nullptr;
    scale = 20.0;
    ratio = values != nullptr;
  }
  if (!values || scale <= 0) return;
  const auto bins = Bins(r);
  const auto i0 = bins.first, i1 = bins.second;
  double const span = GetSpectrumDisplay().MaxFreq - GetSpectrumDisplay().MinFreq;
  if (span <= 0) return;
  // A bin without a value (a ratio of 0 / 0) is left out: the curve breaks
  // there rather than reach the top of the scale.
  dc.setPen(QPen(QColor(255, 0, 0), 2));
  std::vector<QPoint> pts;
  auto flush = [&] {
    MySafePolyline(dc, ColumnReduced(pts.data(), pts.size()));
    pts.clear();
  };
  for (unsigned long long i = i0; i <= i1 && i < values->size(); ++i) {
    double p = (*values)[i];
    if (std::isnan(p)) {
      flush();
      continue;
    }
    pts.emplace_back(Col(m_left + PlotWidth() * static_cast<double>(i - i0) * r->GetResolutionHz() / span),
                     Row(kBottom - std::min(kHeight, kHeight * p / scale)));
  }
  flush();
  StatScale(dc, scale, ratio);
}

void SpectrumPlotBox::StatScale(QPainter& dc, double scale, bool ratio) {
  // The p values (or ratios) have a scale of their own, in the curve's colour
  // inside the plot's right edge; the left axis is the spectrum's.
  QFont font = ScaledFont(0.05);
  if (font.pixelSize() < kSmallestLabelPixels) font.setPixelSize(kSmallestLabelPixels);
  dc.save();
  dc.setFont(font);
  QColor const red(255, 0, 0);
  dc.setPen(QPen(red, 1));
  QFontMetrics const metrics(font);
  int const right = Col(kRight);
  int const tick = std::max(4, static_cast<int>(m_rect.width() * 0.015));
  // The curve stops at the top of the plot: values from the scale's end up
  // are all drawn there.
  auto number = [](double v) { return QString::number(v, 'g', 3); };
  std::pair<double, QString> const labels[] = {
      {1.0, (ratio ? QString("ratio \u2265 ") : QString("p \u2265 ")) + number(scale)},
      {0.5, number(scale / 2)},
      {0.0, number(0.0)}};
  for (auto const& [fraction, label] : labels) {
    int const y = Row(kBottom - kHeight * fraction);
    dc.drawLine(right - tick, y, right, y);
    // Below the line at the top (and below the name there), above it at the
    // bottom, centred between.
    int const below = GetSpectrumDisplay().ShowLabels ? QFontMetrics(ScaledFont(0.05)).height() + 2 : 0;
    int const baseline = fraction >= 1.0   ? y + below + metrics.ascent() + 1
                         : fraction <= 0.0 ? y - metrics.descent() - 2
                                           : y + metrics.ascent() / 2;
    DrawText(dc, QPoint(right - tick - 2 - Advance(font, label), baseline), label);
  }
  dc.restore();
}

void SpectrumPlotBox::Csa(QPainter& dc, SpectMacroResult const* main, SpectMacroResult const* second) {
  auto const& colors = SpectrumDisplay::BandColors();
  for (int b = 0; b < SPECT::kNumBands; ++b) {
    SPECT::Band const& band = m_mgr->GetBand(static_cast<unsigned>(b));
    if (band.hi - band.lo <= 0.01) continue;
    QColor c = MergeColors(MergeColors(colors[static_cast<size_t>(b)], Qt::white), Qt::white);
    const auto bins = Bins(main);
    const auto i0 = bins.first;
    double const span = GetSpectrumDisplay().MaxFreq - GetSpectrumDisplay().MinFreq;
    if (span <= 0) break;
    auto col = [&](double f) {
      double i = static_cast<double>(main->GetIndexFromFreq(f)) - static_cast<double>(i0);
      return Col(m_left + PlotWidth() * std::clamp(i * main->GetResolutionHz() / span, 0.0, 1.0));
    };
    dc.setPen(c);
    dc.setBrush(c);
    dc.drawRect(QRect(QPoint(col(band.lo), Row(kTop)), QPoint(col(band.hi), Row(kBottom))));
  }
  dc.setBrush(Qt::NoBrush);
  auto const* chn = dynamic_cast<SpectrumChn const*>(m_main);
  if (!chn) return;
  unsigned long long const n = main->GetSpeCartoonChnLen();
  if (n == 0) return;
  QRect const saved = m_rect;
  double const H = saved.height(), h = H * kHeight * 0.85 / static_cast<double>(n);
  QColor const color = widgetextras::FromColorRef(main->GetMacro().GetColor());
  double const savedTop = m_top, savedBottom = m_bottom;
  for (unsigned long long i = 0; i < n; ++i) {
    m_rect = QRect(saved.left(), static_cast<int>(saved.top() + H * 0.05 + static_cast<double>(n - i) * h),
                   saved.width(), static_cast<int>(H * 0.15));
    if (SpectrumChn const* s = main->GetSpeCartoon(i, chn->GetChn())) {
      BuildCurve(main, Values(s, false), false, false);
      dc.setPen(QPen(color, 1));
      if (!second) {
        dc.setBrush(MergeColors(MergeColors(color, Qt::white), Qt::white));
        MySafePolygon(dc, ColumnReduced(m_points.data(), m_points.size()));
        dc.setBrush(Qt::NoBrush);
      } else {
        MySafePolyline(dc, ColumnReduced(m_points.data(), m_points.size()));
      }
    }
    if (second && second->GetSpeCartoonChnLen() == n)
      if (SpectrumChn const* s2 = second->GetSpeCartoon(i, chn->GetChn())) {
        BuildCurve(second, Values(s2, false), false, false);
        dc.setPen(QPen(widgetextras::FromColorRef(second->GetMacro().GetColor()), 1));
        MySafePolyline(dc, ColumnReduced(m_points.data(), m_points.size()));
      }
  }
  m_rect = saved;
  m_top = savedTop;
  m_bottom = savedBottom;
}

void SpectrumPlotBox::Axes(QPainter& dc, SpectMacroResult const* r, bool withVertical) {
  auto draw = [&](QPainter& p) {
    Frame(p);
    FreqAxis(p, r);
    if (withVertical) VertAxis(p, r);
    Title(p);
  };
  // Printers get the lines and texts themselves; raster surfaces a picture of
  // them, drawn once for the box's size, ranges, font and name and kept.
  QPaintDevice* device = dc.device();
  if (!device || !dc.paintEngine() || dc.paintEngine()->type() != QPaintEngine::Raster ||
      dc.worldTransform().type() > QTransform::TxTranslate || m_rect.isEmpty()) {
    draw(dc);
    return;
  }
  SpectrumDisplay const& sd = GetSpectrumDisplay();
  QFont const font = ScaledFont(0.05);
  int const margin = std::max(4, 3 * QFontMetrics(font).height());
  qreal const ratio = device->devicePixelRatio();
  QByteArray key;
  auto add = [&key](auto v) { key.append(reinterpret_cast<char const*>(&v), sizeof v); };
  add(m_rect.width()), add(m_rect.height()), add(margin), add(ratio), add(withVertical);
  add(m_left), add(m_labelsShown), add(m_labelFont.pixelSize());
  add(m_top), add(m_bottom), add(m_tickStep), add(m_majorFrac), add(m_minorFrac), add(m_majors),
      add(m_minors);
  add(sd.MinFreq), add(sd.MaxFreq), add(sd.NormMode), add(sd.ShowAxesText), add(sd.ShowLabels);
  add(r->GetResolutionHz()), add(r->GetTrueFreqFromFreq(sd.MinFreq)), add(r->GetTrueFreqFromFreq(sd.MaxFreq));
  add(Bins(r)), add(m_mgr->GetMeasEntity());
  key.append(font.key().toUtf8()).append('\x1f').append(sd.PlotFont.key().toUtf8());
  if (m_main) key.append('\x1f').append(m_main->GetName().c_str());
  static QHash<QByteArray, QImage> cache;
  static qsizetype cachedBytes = 0;
  QPoint const origin = m_rect.topLeft() - QPoint(margin, margin);
  auto it = cache.find(key);
  if (it == cache.end()) {
    QSize const size = m_rect.size() + QSize(2 * margin, 2 * margin);
    QImage image(size * ratio, QImage::Format_ARGB32_Premultiplied);
    if (cachedBytes + image.sizeInBytes() > (qsizetype(64) << 20)) cache.clear(), cachedBytes = 0;
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    {
      QPainter p(&image);
      p.setRenderHints(dc.renderHints());
      p.translate(-origin);
      draw(p);
    }
    cachedBytes += image.sizeInBytes();
    it = cache.insert(key, image);
  }
  dc.setClipping(false);
  dc.drawImage(origin, *it);
}

void SpectrumPlotBox::Draw(QPainter& dc, bool showTTest, bool showRatio) {
  if (!m_mgr || !m_mgr->GetMain() || !m_main) return;
  SpectrumDisplay const& sd = GetSpectrumDisplay();
  SpectMacroResult const* main = m_mgr->GetMain();
  SpectMacroResult const* second = m_second ? m_mgr->GetSecondary() : nullptr;
  FitLabels();
  dc.save();
  QRect const area(QPoint(Col(m_left), Row(kTop)), QPoint(Col(kRight) + 1, Row(kBottom) + 1));
  dc.fillRect(area, Qt::white);
  dc.setClipRect(area);
  QColor const mainColor = widgetextras::FromColorRef(main->GetMacro().GetColor());
  if (sd.DataMode == SPECT::Data::Mean) {
    BuildCurve(main, Values(m_main, false), true, true);
    std::vector<QPoint> const outline = ColumnReduced(m_points.data(), m_points.size());
    // The total band's dotted sides, above the curve only (its top and
    // bottom lie under the frame).
    SPECT::Globals const* g = SPECT::GetGlobals();
    double const span = sd.MaxFreq - sd.MinFreq;
    if (span > 0) {
      auto col = [&](double f) {
        return Col(m_left + PlotWidth() * std::clamp((f - sd.MinFreq) / span, 0.0, 1.0));
      };
      dc.setPen(Thin(MergeColors(Qt::gray, Qt::white), Qt::DotLine));
      for (int x : {col(g->GetTotalBandLo()), col(g->GetTotalBandHi()) + 1}) {
        int const y = CurveTop(outline, x, Row(kBottom));
        if (y > Row(kTop)) dc.drawLine(x, Row(kTop), x, y);
      }
    }
    // The grey outline from the corner up to the curve: the curve itself
    // draws over the rest of it.
    size_t rise = 0;
    while (rise < outline.size() && outline[rise].x() == outline.front().x()) ++rise;
    dc.setPen(Qt::gray);
    dc.drawPolyline(outline.data(), static_cast<int>(rise));
    if (!second) BandFill(dc, main);
    StatCurve(dc, main, showTTest, showRatio);
    Curve(dc, main, m_main, mainColor, true);
    if (second) Curve(dc, second, m_second, widgetextras::FromColorRef(second->GetMacro().GetColor()));
    if (sd.ShowSD) {
      auto sdCurve = [&](SpectMacroResult const* r, SpectrumSingle const* s) {
        // Only amplitude and power have a standard deviation.
        SPECT::Entity::Type const e = m_mgr->GetMeasEntity();
        if (e != SPECT::Entity::Amplitude && e != SPECT::Entity::Power) return;
        BuildCurve(r, Values(s, true), false, true);
        for (QPoint& p : m_points) p.setY(std::max(p.y(), Row(kTop)));
        dc.setPen(Thin(LightenColor2(widgetextras::FromColorRef(r->GetMacro().GetColor())), Qt::DotLine));
        MySafePolyline(dc, ColumnReduced(m_points.data(), m_points.size()));
      };
      sdCurve(main, m_main);
      if (second) sdCurve(second, m_second);
    }
    if (m_mgr->GetMeasEntity() == SPECT::Entity::CoherMod && main->GetFFTCount() >= 2) {
      double const level = CoherenceLevel(main->GetFFTCount());
      if (Extent() > 0) {
        int y = Row(kBottom - kHeight * (level - m_bottom) / Extent());
        dc.setPen(Thin(Qt::gray, Qt::DotLine));
        dc.drawLine(Col(m_left), y, Col(kRight), y);
        dc.drawLine(Col(m_left), y + 1, Col(kRight), y + 1);
      }
    }
    Axes(dc, main, true);
    if (!m_note.empty()) {
      dc.setPen(Qt::darkGray);
      dc.setFont(NoteFont());
      dc.drawText(area, Qt::AlignCenter | Qt::TextWordWrap, QString::fromStdString(m_note));
    }
  } else {
    if (sd.DataMode == SPECT::Data::CSA) Csa(dc, main, second);
    Axes(dc, main, false);
  }
  dc.restore();
}

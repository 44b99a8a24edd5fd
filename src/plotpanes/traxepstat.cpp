// Significance bands and ERP measure markers of the averaged-response renderer.
#include <QBrush>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <numeric>
#include <string>

#include "platform/os/muldiv.h"
#include "plotpanes/traxep.h"
#include "tracecore/averaging/average.h"
#include "tracecore/averaging/erpmacro.h"
#include "tracecore/averaging/erpmeasures.h"
#include "tracecore/recording/traceinfo.h"
#include "widgets/panekit/palette.h"

namespace plotpanes {

std::vector<double> AdjustPValues(const std::vector<double>& p, int method) {
  const size_t m = p.size();
  std::vector<double> adj(p);
  if (m == 0) return adj;
  const double n = static_cast<double>(m);
  std::vector<size_t> order(m);
  std::iota(order.begin(), order.end(), size_t{0});
  std::stable_sort(order.begin(), order.end(), [&p](size_t a, size_t b) { return p[a] < p[b]; });
  switch (method) {
    case TraxEP::BonferroniChn:
      for (double& v : adj) v = std::min(1.0, v * n);
      break;
    case TraxEP::SidakChn:
      for (double& v : adj) v = std::min(1.0, -std::expm1(n * std::log1p(-std::min(v, 1.0))));
      break;
    case TraxEP::HolmChn: {
      // Step-down: a larger p is never more significant than a smaller one.
      double running = 0.0;
      for (size_t k = 0; k < m; ++k) {
        running = std::max(running, std::min(1.0, (n - static_cast<double>(k)) * p[order[k]]));
        adj[order[k]] = running;
      }
      break;
    }
    case TraxEP::FdrChn:
    case TraxEP::FdrByChn: {
      double c = 1.0;
      if (method == TraxEP::FdrByChn) {
        c = 0.0;
        for (size_t k = 1; k <= m; ++k) c += 1.0 / static_cast<double>(k);
      }
      // Step-up: the smallest adjusted value from the largest p down.
      double running = 1.0;
      for (size_t k = m; k-- > 0;) {
        running = std::min(running, c * n / static_cast<double>(k + 1) * p[order[k]]);
        adj[order[k]] = std::min(1.0, running);
      }
      break;
    }
    default:
      break;
  }
  return adj;
}

}  // namespace plotpanes

void TraxEP::PrepareStatCorrection(const std::valarray<float>& p, std::valarray<float>& factors,
                                   int source) const {
  const int c = m_Correction;
  if (c < BonferroniChn || c > FdrByAll || p.size() == 0) {
    factors.resize(p.size());
    factors = 1.0f;
    return;
  }
  auto& cache = source == SensorStat ? m_SensorFactors : m_ChnFactors;
  if (auto hit = cache.find(&p); hit != cache.end()) {
    factors = hit->second;
    return;
  }
  // The stored p vectors of the source, in key order.
  std::vector<const std::valarray<float>*> stored;
  if (source == SensorStat)
    for (const auto& [s, v] : m_SensorStat) stored.push_back(&v);
  else
    for (const auto& [ch, v] : m_ChnStat) stored.push_back(&v);
  const bool known = std::find(stored.begin(), stored.end(), &p) != stored.end();
  const bool whole = c % 2 == 0;
  const int method = whole ? c - 1 : c;
  auto factorsOf = [](const std::valarray<float>& v, const std::vector<double>& adjusted, size_t offset) {
    std::valarray<float> f(1.0f, v.size());
    for (size_t i = 0; i < v.size(); ++i)
      if (v[i] > 0.0f) f[i] = static_cast<float>(adjusted[offset + i] / v[i]);
    return f;
  };
  if (whole && known) {
    // One family: every sample of every channel together.
    std::vector<double> family;
    for (const auto* v : stored)
      for (float x : *v) family.push_back(x);
    const std::vector<double> adjusted = plotpanes::AdjustPValues(family, method);
    size_t offset = 0;
    for (const auto* v : stored) {
      cache[v] = factorsOf(*v, adjusted, offset);
      offset += v->size();
    }
    factors = cache[&p];
    return;
  }
  // One family a channel (a vector of no channel's is its own family).
  const std::vector<double> family(std::begin(p), std::end(p));
  factors = factorsOf(p, plotpanes::AdjustPValues(family, method), 0);
  if (known) cache[&p] = factors;
}

void TraxEP::SetStat(const std::map<const ChnType*, std::valarray<float>>& stat) {
  m_ChnStat = stat;
  m_ChnFactors.clear();
  m_ChnStatBySensors.clear();
  for (const auto& [channel, p] : m_ChnStat)
    if (channel)
      m_ChnStatBySensors.emplace(std::make_pair(channel->GetSensorPos(), channel->GetSensorNeg()), &p);
}

const std::valarray<float>* TraxEP::ChnStatOf(const ChnType* channel) const {
  if (!channel) return nullptr;
  if (auto it = m_ChnStat.find(channel); it != m_ChnStat.end()) return &it->second;
  auto it = m_ChnStatBySensors.find(std::make_pair(channel->GetSensorPos(), channel->GetSensorNeg()));
  return it == m_ChnStatBySensors.end() ? nullptr : it->second;
}

void TraxEP::SignificanceMasks(const std::valarray<float>& p, int source, std::vector<bool>& significant,
                               std::vector<bool>& shortRun) const {
  std::valarray<float> f;
  PrepareStatCorrection(p, f, source);
  const size_t n = p.size();
  significant.assign(n, false);
  shortRun.assign(n, false);
  for (size_t i = 0; i < n; ++i)
    significant[i] = static_cast<double>(p[i]) * static_cast<double>(f[i]) < m_PThreshold;
  const long long m = MulDiv(m_MinStatLenMS, static_cast<int>(MemRate()), 1000);
  for (size_t i = 0; i < n;) {
    if (!significant[i]) {
      ++i;
      continue;
    }
    size_t j = i;
    while (j < n && significant[j]) ++j;
    if (static_cast<long long>(j - i) <= m)
      for (size_t k = i; k < j; ++k) shortRun[k] = true;
    i = j;
  }
}

void TraxEP::DrawBand(QPainter& dc, const std::valarray<float>& p, int source, int left, double width, int cy,
                      double half, bool fromTracePoints) {
  const size_t n = p.size();
  if (n == 0) return;
  std::valarray<float> f;
  PrepareStatCorrection(p, f, source);
  std::vector<bool> significant, shortRun;
  SignificanceMasks(p, source, significant, shortRun);
  const double alpha = m_PThreshold;
  std::vector<QPoint> band(n + 2);
  band[0] = QPoint(left, cy);
  for (size_t i = 0; i < n; ++i) {
    const double q = static_cast<double>(p[i]) * f[i];
    const int x = fromTracePoints && i < m_Points.size()
                      ? m_Points[i].x()
                      : left + static_cast<int>(static_cast<double>(i) * width / static_cast<double>(n + 1));
    const int y = q < alpha ? cy + static_cast<int>((alpha - q) / alpha * half) : cy;
    band[i + 1] = QPoint(x, y);
  }
  band[n + 1] = band[n];
  if (fromTracePoints) band[0].setX(band[1].x());
  auto mirrored = [cy](std::vector<QPoint> pts) {
    for (QPoint& q : pts) q.setY(2 * cy - q.y());
    return pts;
  };
  dc.save();
  dc.setPen(QPen(AdjustColor(dc, QColor(255, 128, 128)), 1));
  dc.setBrush(AdjustColor(dc, QColor(255, 212, 212)));
  MySafePolygon(dc, band);
  MySafePolygon(dc, mirrored(band));
  // Long significant runs are flattened: only the short ones stay for the hatch.
  for (size_t i = 0; i < n; ++i)
    if (significant[i] && !shortRun[i]) band[i + 1].setY(cy);
  band[n + 1] = band[n];
  dc.setPen(QPen(AdjustColor(dc, QColor(128, 128, 255)), 1));
  dc.setBrush(QBrush(AdjustColor(dc, QColor(230, 230, 255)), Qt::DiagCrossPattern));
  dc.setBackground(QColor(255, 255, 255));
  dc.setBackgroundMode(Qt::OpaqueMode);
  MySafePolygon(dc, band);
  MySafePolygon(dc, mirrored(band));
  dc.restore();
}

void TraxEP::DrawStat(QPainter& dc, const std::valarray<float>& p, MyRect& box, int source) {
  DrawBand(dc, p, source, box.GetLeft(), box.m_width, box.m_cy, box.m_height * 0.5, false);
}

void TraxEP::DrawMatrixStat(QPainter& dc, const ChnType* channel, MyRect& box) {
  if (const std::valarray<float>* p = ChnStatOf(channel)) DrawStat(dc, *p, box, ChannelStat);
}

void TraxEP::DrawScalpStat(QPainter& dc, const SensorType* sensor, MyRect& box) {
  auto it = m_SensorStat.find(sensor);
  if (it != m_SensorStat.end()) DrawStat(dc, it->second, box, SensorStat);
}

void TraxEP::DrawArrayStat(QPainter& dc, const ChnType* channel) {
  const std::valarray<float>* p = ChnStatOf(channel);
  if (!p) return;
  const int n = std::max(1, GetNumDisplayed());
  const double half = static_cast<double>(m_GridRect.height()) / (n + 1) * 0.5;
  DrawBand(dc, *p, ChannelStat, m_GridRect.left() + 1, m_GridRect.width(), Params(channel).m_Origin.y(), half,
           true);
}

namespace {

bool SameName(const std::string& a, const std::string& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

}  // namespace

void TraxEP::DrawMeasures(QPainter& dc, const AverageTypeBase* average, const ChnType* channel) {
  if (!m_bShowMeasures || !average || !channel || !average->GetMacro() ||
      average->GetMacro()->m_Measures.empty())
    return;
  const int r = std::max(2, (dc.device() ? dc.device()->height() : 600) / 200);
  const std::string pos = channel->GetLabelPos();
  const std::string neg = channel->GetLabelNeg();
  dc.save();
  dc.setBrush(Qt::NoBrush);
  for (const auto& measure : average->GetMacro()->m_Measures) {
    const int mode = measure->GetMeasMode();
    std::list<std::string> sp, sn;
    measure->GetSensP(sp);
    measure->GetSensN(sn);
    const std::string P = sp.empty() ? std::string() : sp.front();
    const std::string N = sn.empty() ? std::string() : sn.front();
    const bool a = !P.empty() && (SameName(pos, P) || SameName(neg, P));
    const bool b = !N.empty() && (SameName(pos, N) || SameName(neg, N));
    if (!a && !b) continue;
    const bool rf = SameName(neg, "RF");
    auto mark = [&](const MeasPeakMode& peak, QColor strong, QColor weak, int side) {
      QPen pen;
      if (a && b)
        pen = QPen(AdjustColor(dc, strong), 3);
      else if (rf && mode < 2)
        pen = QPen(AdjustColor(dc, strong), 3);
      else if (mode < 2)
        pen = QPen(AdjustColor(dc, weak), 2);
      else
        return;
      const int s = peak.GetMeasureSmpl();
      if (s < 0 || static_cast<size_t>(s) >= m_Curve.size()) return;
      const QPoint c = m_Curve[static_cast<size_t>(s)];
      dc.setPen(pen);
      dc.drawEllipse(c, r, r);
      m_MeasRegions[measure.get()] = MyRect(c.x(), c.y(), side * r, side * r);
    };
    mark(measure->Peak1(), QColor(255, 0, 0), QColor(128, 64, 64), 3);
    if (mode % 2 == 1) mark(measure->Peak2(), QColor(0, 255, 0), QColor(64, 128, 64), 2);
  }
  dc.restore();
}

int TraxEP::GetErpMeasure(const QPoint& point, std::list<const ErpMeasMacro*>& measures) const {
  for (const auto& [m, box] : m_MeasRegions)
    if (box.Contains(point.x(), point.y())) measures.push_back(m);
  return static_cast<int>(measures.size());
}

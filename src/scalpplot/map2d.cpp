/*
 * Turns electrode values into a flat, coloured picture of a head. InitVisual makes the mask from a
 * bitmap or from settings, places the electrodes in mask pixels, shrinks both to the rectangle and
 * lets ComputeWeights store one weighted element per mask point of the grid. RecomputeColors turns
 * the elements' values into picture pixels and colour indexes, and Draw adds the marks and scales
 * the picture into the painter's rectangle. The weight table is shared between maps of one
 * configuration and is filled only while empty. Mask and colour index are stored column by column,
 * the QImage row by row, so the two need different offsets.
 */
#include "scalpplot/map2d.h"

#include <QFile>
#include <QPainter>
#include <QWidget>
#include <algorithm>
#include <array>
#include <cfloat>
#include <cmath>
#include <sstream>

#include "platform/os/msgsink.h"
#include "platform/os/muldiv.h"
#include "syscore/msgbox.h"
#include "syscore/platformobject.h"
#include "syscore/window.h"

Map2d::Map2d(QWidget* window, std::vector<ElectInfo> const& electrodes, int nearest, char const* file,
             char const* section, int palette)
    : AbstractMap(window, electrodes, nearest, file, section, palette) {}

Map2d::~Map2d() = default;

bool Map2d::Setup(QWidget* window) {
  AbstractMap::Setup(window);
  // Before the first picture there is no grid to weigh; InitVisual computes the weights itself
  // once it has made one.
  if (m_visualReady) ComputeWeights();
  return true;
}

bool Map2d::IsGridHeadPoint(int x, int y) const {
  // The bounds are tested first, since a y beyond the height would silently land in the next
  // column. With a height of 512 the point (2, 5) is entry 2 * 512 + 5 = 1029.
  return x >= 0 && y >= 0 && x < m_width && y < m_height &&
         m_mask[static_cast<size_t>(x) * m_height + y] != 0;
}

bool Map2d::IsHeadPoint(int x, int y) const {
  // An empty m_headMask means that the grid was not shrunk, so m_mask still is the mask at its own
  // size and can answer.
  if (m_headMask.empty()) return m_width == m_maskWidth && m_height == m_maskHeight && IsGridHeadPoint(x, y);
  return x >= 0 && y >= 0 && x < m_maskWidth && y < m_maskHeight &&
         m_headMask[static_cast<size_t>(x) * m_maskHeight + y];
}

double Map2d::GetColorIndex(int x, int y) const {
  // A point outside gives 0.0, which is also the index of a rejected point and of the lowest
  // colour, so the result alone does not tell them apart.
  if (x < 0 || y < 0 || x >= m_width || y >= m_height) return 0.0;
  return m_colorIndex[static_cast<size_t>(x) * m_height + y];
}

// Builds the head from two half ellipses that meet at row hTop, a tall one above and a flatter one
// below. With the defaults the picture is 512 wide, the half width a is 230, hTop is 294 and the
// lower half is 218 rows high.
void Map2d::MaskFromSettings() {
  GenericPlatform const* platform = GetPlatform();
  const double size = platform ? platform->ReadCfgDouble("Maps", "MaskSize", 512.0) : 512.0;
  const double b = platform ? platform->ReadCfgDouble("Maps", "B", 1.15) : 1.15;
  const double slimX = platform ? platform->ReadCfgDouble("Maps", "SlimX", 0.9) : 0.9;
  // A size that is no number or out of reason gets the default picture.
  const int w = std::isfinite(size) && size >= 8.0 && size <= 4096.0 ? static_cast<int>(size) : 512;
  m_width = m_height = w;
  const int h = w;
  const double a = std::max(1, static_cast<int>(slimX * w / 2.0));
  const int cx = w / 2;
  // Kept between 1 and h - 1 because both halves are divided by their height.
  const int hTop = std::clamp(static_cast<int>(h * b / 2.0), 1, h - 1);
  const int cBottom = static_cast<int>(h * (2.0 - b) / 2.0) + hTop;
  const int hBottom = std::max(1, h - hTop);
  m_mask.assign(static_cast<size_t>(w) * h, 0);
  // Only the left half is worked out and each column is mirrored to w - 1 - x; rounding up
  // includes the middle column of an odd width.
  for (int x = 0; x < (w + 1) / 2; ++x) {
    const double dx = (x - cx) / a;
    for (int y = 0; y < h; ++y) {
      bool inside;
      if (y < hTop) {
        const double dy = static_cast<double>(y - hTop) / hTop;
        inside = dx * dx + dy * dy <= 1.0;
      } else {
        const double dy = static_cast<double>(y - cBottom) / hBottom;
        inside = dx * dx + dy * dy <= 1.0;
      }
      // The lower half is computed upside down and flipped here. With the defaults y = 511 lies at
      // the ellipse's centre and goes to row 294, where the head is widest, while y = 294 goes to
      // row 511, the narrow chin.
      const int row = y < hTop ? y : h + hTop - 1 - y;
      if (row < 0 || row >= h) continue;
      m_mask[static_cast<size_t>(x) * h + row] = inside;
      m_mask[static_cast<size_t>(w - 1 - x) * h + row] = inside;
    }
  }
  // The profiles describe the outline in a bitmap; InitVisual reads them only for a mask that came
  // from one.
  m_topProfile.clear();
  m_leftProfile.clear();
}

// Takes each pixel that is not pure white as head. On refusal the size and the mask stay
// untouched, and InitVisual falls back to MaskFromSettings.
bool Map2d::MaskFromBitmap(QImage const& loaded) {
  // The mask is interpolated pixel by pixel: a picture beyond the drawn
  // head's largest size would take minutes and gigabytes, and is refused.
  if (loaded.isNull() || loaded.width() < 2 || loaded.height() < 2 || loaded.width() > 4096 ||
      loaded.height() > 4096)
    return false;
  const QImage bitmap = loaded.convertToFormat(QImage::Format_RGB32);
  const int w = bitmap.width(), h = bitmap.height();
  m_width = w;
  m_height = h;
  // The top byte is masked off because it holds no colour; a difference of one in a single channel
  // already makes a head point.
  auto notWhite = [&](int x, int y) { return (bitmap.pixel(x, y) & 0xFFFFFF) != 0xFFFFFF; };
  // The profiles assume a square bitmap; the searches stay inside the picture.
  m_topProfile.assign(w, 0);
  for (int x = 0; x < w; ++x) {
    int y = 0;
    // A column without head pixels gets the stop value itself, half the width unless the picture
    // is lower than that.
    const int stop = std::min(w / 2, h);
    while (y < stop && !notWhite(x, y)) ++y;
    m_topProfile[x] = y;
  }
  m_leftProfile.assign(h, 0);
  for (int y = 0; y < h; ++y) {
    int x = 0;
    // Here the search may cross the whole row, so an empty row of a square bitmap gets the full
    // width.
    const int stop = std::min(h, w);
    while (x < stop && !notWhite(x, y)) ++x;
    m_leftProfile[y] = x;
  }
  m_mask.assign(static_cast<size_t>(w) * h, 0);
  // Only the left half of the bitmap decides: it is mirrored to the right, which makes the mask
  // symmetric even when the drawing is not.
  for (int x = 0; x < (w + 1) / 2; ++x)
    for (int y = 0; y < h; ++y) {
      const int v = notWhite(x, y) ? 1 : 0;
      m_mask[static_cast<size_t>(x) * h + y] = v;
      m_mask[static_cast<size_t>(w - 1 - x) * h + y] = v;
    }
  return true;
}

// The order of the steps matters: positions are made in mask pixels, fitted to the bitmap's
// outline, then shrunk together with the mask, and only then are the grids and the picture
// allocated at the final size.
void Map2d::InitVisual(QPainter* painter, QRect const& rect) {
  bool fromBitmap = false;
  // An empty name means that no bitmap is configured. A file that cannot be opened is reported to
  // the user, and the map is still drawn from the settings.
  if (m_cfg.m_fileName[0]) {
    QFile file(QString::fromLocal8Bit(m_cfg.m_fileName));
    if (!file.open(QIODevice::ReadOnly)) {
      platform::BoxRequest box;
      box.caption = "Unable to load the file";
      box.text = m_cfg.m_fileName;
      box.icon = platform::BoxIcon::Warning;
      MSWindow owner(m_hwnd);
      syscore::ShowBox(box, &owner);
    } else {
      QImage bitmap;
      // A file that opens but holds no readable BMP leaves the image null; MaskFromBitmap refuses
      // it, and the settings are used without a message.
      bitmap.load(&file, "BMP");
      fromBitmap = MaskFromBitmap(bitmap);
    }
  }
  if (!fromBitmap) MaskFromSettings();
  const int w = m_width, h = m_height;

  // An electrode without a place keeps its slot, off the picture, and takes
  // no part in the weights, the marks or the picking.
  m_electPos.clear();
  // Plane coordinates from -1 to 1 are spread over the mask: x = 0.5 on a width of 512 becomes 1.5
  // * 512 / 2 = 384.
  for (ElectInfo const& e : m_cfg.m_electrodes)
    m_electPos.push_back(scalpplot::HasPlanePosition(e) ? QPoint(static_cast<int>((e.x + 1.0) * w / 2.0),
                                                                 static_cast<int>((e.y + 1.0) * h / 2.0))
                                                        : kNoPlace);

  if (fromBitmap && !m_electPos.empty()) {
    // Fit the positions to the outline of the head in the bitmap.
    auto spread = [](std::vector<int> const& p) {
      // The result is the distance between the places of the first maximum and the first minimum.
      // It may be negative, which does no harm as it is only used squared.
      const auto mx = std::max_element(p.begin(), p.end()), mn = std::min_element(p.begin(), p.end());
      return static_cast<int>(mx - p.begin()) - static_cast<int>(mn - p.begin());
    };
    const int dL = spread(m_leftProfile), dT = spread(m_topProfile);
    const double r2 = std::floor(static_cast<double>(dL) * dL + (dT / 2.0) * (dT / 2.0));
    for (QPoint& p : m_electPos) {
      if (p == kNoPlace) continue;
      const int px = p.x(), py = p.y();
      const double t = (py - h / 2.0) * (py - h / 2.0);
      // The row at which a circle of squared radius r2 has the electrode's vertical offset. The
      // lower limit of 1 keeps the divisor below from being zero, the upper one keeps the profile
      // look-up inside its h entries.
      const int hy = std::clamp(r2 > t ? static_cast<int>(std::sqrt(r2 - t)) : 1, 1, h - 1);
      // Stretches the offset from the middle by the outline's half width over hy. On a width of
      // 200 with px = 150, hy = 80 and a left profile of 10 there, 50 * 90 / 80 gives 56, so the
      // electrode moves to 156.
      const int nx = w / 2 + MulDiv(px - w / 2, std::abs(m_leftProfile[hy] - w / 2), hy);
      const double t2 = (px - w / 2.0) * (px - w / 2.0);
      const int hx = std::clamp(r2 > t2 ? static_cast<int>(std::sqrt(r2 - t2)) : 1, 1, w - 1);
      // The vertical fit works from the old px, not from nx, so neither axis depends on the
      // other's result.
      const int ny = h / 2 + MulDiv(py - h / 2, std::abs(m_topProfile[hx] - h / 2), hx);
      p = QPoint(nx, ny);
    }
  }

  // The mask's own size is noted before ShrinkToViewport overwrites m_width and m_height; Draw
  // compares against it to see whether another rectangle needs another grid.
  m_maskWidth = w;
  m_maskHeight = h;
  ShrinkToViewport(rect);
  m_gridWidth = m_width;
  m_gridHeight = m_height;
  m_bands.assign(static_cast<size_t>(m_width) * m_height, 0);
  m_colorIndex.assign(static_cast<size_t>(m_width) * m_height, 0.0);
  m_picture = QImage(m_width, m_height, QImage::Format_RGB32);
  m_picture.fill(
      QColor(scalpplot::RedOf(m_backColor), scalpplot::GreenOf(m_backColor), scalpplot::BlueOf(m_backColor)));
  // Needs the final mask, positions and grid size, so it cannot run earlier. A table that is
  // already filled is left as it is.
  ComputeWeights();
  AbstractMap::InitVisual(painter, rect);
}

std::pair<int, int> Map2d::GridFor(QRect const& rect, int maskWidth, int maskHeight) {
  // RecomputeHead passes an empty rectangle; the grid then keeps the full size of the mask.
  if (rect.width() <= 0 || rect.height() <= 0 || maskWidth <= 0 || maskHeight <= 0)
    return {maskWidth, maskHeight};
  // The head keeps its proportions inside the rectangle: the side that fills it decides the scale.
  const double scale = std::min(
      {1.0, static_cast<double>(rect.width()) / maskWidth, static_cast<double>(rect.height()) / maskHeight});
  // The grid is never larger than the mask; Draw stretches the picture when the rectangle is
  // bigger. A mask of 512 by 512 in a rectangle of 300 by 200 gets the scale 0.390625 and a grid
  // of 200 by 200.
  if (scale >= 1.0) return {maskWidth, maskHeight};
  constexpr int kSmallest = 8;
  // The lower limit is 8 or the mask's own side if that is smaller, so the limits given to clamp
  // cannot cross.
  const int w =
      std::clamp(static_cast<int>(std::lround(maskWidth * scale)), std::min(kSmallest, maskWidth), maskWidth);
  const int h = std::clamp(static_cast<int>(std::lround(maskHeight * scale)), std::min(kSmallest, maskHeight),
                           maskHeight);
  return {w, h};
}

void Map2d::ShrinkToViewport(QRect const& rect) {
  // Cleared before the early return, because an empty m_headMask is what tells IsHeadPoint that
  // m_mask has the full size.
  m_headMask.clear();
  const auto [w, h] = GridFor(rect, m_maskWidth, m_maskHeight);
  if (w == m_maskWidth && h == m_maskHeight) return;
  // The full mask is saved before m_mask is replaced; each nonzero entry becomes true.
  m_headMask.assign(m_mask.begin(), m_mask.end());
  // Nearest-neighbour resampling of the head mask; the electrode positions follow the scale.
  std::vector<int> mask(static_cast<size_t>(w) * h, 0);
  for (int x = 0; x < w; ++x) {
    // The start of the source column in the old layout, which still has m_maskHeight entries per
    // column. From 512 to 200 columns, column 100 reads from 100 * 512 / 200 = 256.
    const size_t from = static_cast<size_t>(static_cast<long long>(x) * m_maskWidth / w) * m_maskHeight;
    for (int y = 0; y < h; ++y)
      mask[static_cast<size_t>(x) * h + y] = m_mask[from + static_cast<long long>(y) * m_maskHeight / h];
  }
  m_mask = std::move(mask);
  // A position without a place must keep its exact value, as later tests compare with kNoPlace;
  // scaled, it would pass for a real electrode.
  for (QPoint& p : m_electPos)
    if (p != kNoPlace)
      p = QPoint(static_cast<int>(static_cast<long long>(p.x()) * w / m_maskWidth),
                 static_cast<int>(static_cast<long long>(p.y()) * h / m_maskHeight));
  m_width = w;
  m_height = h;
}

// Gives each mask point its nearest electrodes, weighted by the inverse of their distance. An
// electrode that is switched off or has no place is left out beforehand.
void Map2d::ComputeWeights() {
  // Comes before the table is fetched, since it limits the nearest count that is part of the
  // table's name.
  AbstractMap::ComputeWeights();
  if (m_gridWidth <= 0 || m_gridHeight <= 0) return;
  scalpplot::WeightTable& table = GetWeightTable();
  scalpplot::ElementList& entry = table.elements;
  if (!entry.empty()) return;  // shared with the maps of the same configuration
  // Tells RecomputeColors that the flattened form no longer matches the elements and must be made
  // again.
  table.flat = false;
  // The electrodes that take part, sorted by their column: a point's nearest
  // electrodes lie within the distance of the previous point's farthest one
  // plus a pixel, so only the columns that close need a look.
  struct Candidate {
    double x, y;
    std::int32_t index;
  };
  std::vector<Candidate> on;
  for (size_t k = 0; k < m_cfg.m_electrodes.size() && k < m_electPos.size(); ++k)
    if (m_cfg.m_electrodes[k].on && m_electPos[k] != kNoPlace)
      on.push_back({static_cast<double>(m_electPos[k].x()), static_cast<double>(m_electPos[k].y()),
                    static_cast<std::int32_t>(k)});
  std::sort(on.begin(), on.end(), [](Candidate const& a, Candidate const& b) { return a.x < b.x; });
  // Limited to the electrodes that take part, so a full scan can always fill the list. With a
  // count of 0 each mask point still gets an element, but one without weights.
  const size_t k = std::min(static_cast<size_t>(std::max<std::int64_t>(m_cfg.m_nearest, 0)), on.size());
  const auto algo = m_cfg.m_algo;
  std::vector<std::pair<double, std::int32_t>> nearest;  // (squared distance, electrode), ascending
  nearest.reserve(k + 1);
  WeightList weights;
  for (int x = 0; x < m_gridWidth; ++x) {
    double previousFar = -1.0;  // squared distance of the previous point's farthest nearest
    for (int y = 0; y < m_gridHeight; ++y) {
      if (!m_mask[static_cast<size_t>(x) * m_height + y]) {
        // The reach is derived from the point directly above; after a gap in the mask that point
        // is missing and the next scan must look at all candidates.
        previousFar = -1.0;
        continue;
      }
      // Collects the k nearest candidates whose column lies within reach, or searches all of them
      // when reach is negative.
      auto scan = [&](double reach) {
        nearest.clear();
        auto first = on.begin(), last = on.end();
        if (reach >= 0) {
          first = std::lower_bound(on.begin(), on.end(), x - reach,
                                   [](Candidate const& c, double v) { return c.x < v; });
          last = std::upper_bound(first, on.end(), x + reach,
                                  [](double v, Candidate const& c) { return v < c.x; });
        }
        for (auto it = first; it != last; ++it) {
          const double dx = it->x - x, dy = it->y - y, d2 = dx * dx + dy * dy;
          // A candidate as far away as the last one held is dropped, so on a tie the one met first
          // stays. With k = 2 and 4 and 9 held, a distance of 5 goes between them and 9 falls out.
          if (nearest.size() == k && (k == 0 || d2 >= nearest.back().first)) continue;
          auto at = std::upper_bound(nearest.begin(), nearest.end(), d2,
                                     [](double v, auto const& p) { return v < p.first; });
          nearest.insert(at, {d2, it->index});
          if (nearest.size() > k) nearest.pop_back();
        }
      };
      // One pixel further down no electrode's distance grows by more than 1, so the previous k
      // electrodes are still in reach, with half a pixel to spare. A squared distance of 25 gives
      // a reach of 6.5 columns to either side.
      scan(previousFar >= 0 ? std::sqrt(previousFar) + 1.5 : -1.0);
      // Too few hits mean that the reach was too short; the full scan then fills the list.
      if (nearest.size() < k) scan(-1.0);
      previousFar = nearest.size() == k && k > 0 ? nearest.back().first : -1.0;
      weights.clear();
      double sum = 0.0;
      for (auto const& [d2, index] : nearest) {
        // The squared distance becomes the distance, its cube or stays squared: 4 gives 2 for
        // Linear, 8 for Cubic and 4 otherwise.
        const double d = algo == Interpolator::Linear  ? std::sqrt(d2)
                         : algo == Interpolator::Cubic ? d2 * std::sqrt(d2)
                                                       : d2;
        // The small addend avoids a division by zero on the electrode itself, where the weight
        // becomes 100000 and outweighs the others almost completely.
        const double w = 1.0 / (0.00001 + d);
        weights.emplace_back(index, w);
        sum += w;
      }
      // Scaled to a sum of 1, which makes the point's value a weighted mean: raw weights of about
      // 1 and 0.333 become 0.75 and 0.25.
      for (auto& p : weights) p.second /= sum;
      auto pixel = std::make_unique<PixelInfo>(x, y);
      pixel->SetWeights(weights);
      entry.push_back(std::move(pixel));
    }
  }
}

void Map2d::RecomputeHead() {
  // No rectangle is known here, so the picture is made at the mask's size; a later Draw replaces
  // it if its own rectangle calls for a smaller grid.
  if (!m_visualReady) InitVisual(nullptr, QRect());
  if (!m_colors.empty()) AbstractMap::RecomputeHead();
}

void Map2d::RecomputeColors() {
  AbstractMap::RecomputeColors();
  scalpplot::WeightTable& table = GetWeightTable();
  if (!table.flat) table.Flatten();
  // The coordinates are copied out of the elements once per table, so the colouring loop needs no
  // cast. An element that is no PixelInfo gets -1 and is skipped.
  if (table.pointX.size() != table.elements.size()) {
    table.pointX.clear();
    table.pointY.clear();
    for (auto const& e : table.elements) {
      auto const* p = dynamic_cast<PixelInfo const*>(e.get());
      table.pointX.push_back(p ? p->x : -1);
      table.pointY.push_back(p ? p->y : -1);
    }
  }
  AutoRangeFromElements();
  SetIsoCurves(GetIsoCurves());
  // The width of one colour: a range from -10 to 10 with 20 colours gives 1. Equal ends would give
  // zero, which the loop below divides by.
  double step = (m_max - m_min) / m_numColors;
  if (step == 0.0) step = 0.001;
  if (m_picture.isNull()) {
    std::fill(m_colorIndex.begin(), m_colorIndex.end(), 0.0);
    return;
  }
  const QRgb reject = qRgb(scalpplot::RedOf(m_rejectColor), scalpplot::GreenOf(m_rejectColor),
                           scalpplot::BlueOf(m_rejectColor));
  // The palette is converted once instead of for each pixel; at most 256 colours are used.
  std::array<QRgb, 256> colours{};
  const size_t numColours = std::min(m_colors.size(), colours.size());
  for (size_t i = 0; i < numColours; ++i)
    colours[i] =
        qRgb(scalpplot::RedOf(m_colors[i]), scalpplot::GreenOf(m_colors[i]), scalpplot::BlueOf(m_colors[i]));
  // Lines and marks of the last colouring go with it.
  m_picture.fill(
      QColor(scalpplot::RedOf(m_backColor), scalpplot::GreenOf(m_backColor), scalpplot::BlueOf(m_backColor)));
  // Only head points take a colour index; every other one stays 0 from the
  // grid's making, so the grid is not cleared for every colouring.
  auto* bits = reinterpret_cast<QRgb*>(m_picture.bits());
  // Counted in pixels, four bytes each, because bits is indexed by pixel.
  const qsizetype stride = m_picture.bytesPerLine() / 4;
  // Where each element goes in the picture and in the grid, worked out once
  // for the table and the picture's line length: -1 for a point outside.
  if (table.pixelStride != stride || table.pixelAt.size() != table.pointX.size()) {
    table.pixelStride = stride;
    table.pixelAt.assign(table.pointX.size(), -1);
    table.gridAt.assign(table.pointX.size(), -1);
    for (size_t i = 0; i < table.pointX.size(); ++i) {
      const int x = table.pointX[i], y = table.pointY[i];
      if (x < 0 || y < 0 || x >= m_width || y >= m_height) continue;
      // The picture runs row by row and the grid column by column: with a stride and a height of
      // 200 the point (3, 2) is pixel 403 but grid entry 602.
      table.pixelAt[i] = static_cast<std::int64_t>(y) * stride + x;
      table.gridAt[i] = static_cast<std::int64_t>(x) * m_height + y;
    }
  }
  const double top = m_numColors - 1;
  const bool everyValue = m_thresholdMode == ThreshNone;
  // Elements beyond the last value keep the background colour.
  const size_t n = std::min(table.elements.size(), m_pointValues.size());
  std::int64_t const* pixelAt = table.pixelAt.data();
  std::int64_t const* gridAt = table.gridAt.data();
  double* colorIndex = m_colorIndex.data();
  for (size_t i = 0; i < n; ++i) {
    if (pixelAt[i] < 0) continue;
    const double v = m_pointValues[i];
    QRgb& pixel = bits[pixelAt[i]];
    double& index = colorIndex[gridAt[i]];
    // A positive result takes a palette colour, 0 the reject colour, and a negative one leaves the
    // background.
    const int colour = everyValue ? 1 : ThresholdTest(v);
    if (colour <= 0) {
      if (colour == 0) pixel = reject;
      // Must be written, since the grid is not cleared and would keep the index of the last
      // colouring.
      index = 0.0;
      continue;
    }
    // With m_min = -10 and a step of 1 the value 2.5 gives 12.5: the pixel takes colour 12 and the
    // grid keeps the fraction. The limits below must hold before the cast to size_t; a value at
    // the maximum gives 20 and is cut to 19.
    double idx = (v - m_min) / step;
    if (!(idx >= 0.0)) idx = 0.0;  // NaN included
    if (idx > top) idx = top;
    if (numColours) pixel = colours[std::min(static_cast<size_t>(idx), numColours - 1)];
    index = idx;
  }
  // Comes last, as the filling and colouring above would paint over lines drawn earlier.
  ComputeIsoCurves();
}

bool Map2d::Draw(QPainter* painter, QRect const& r, std::vector<double> const& values) {
  // A picture made for another size of the window is made again at the size it is shown at.
  if (m_visualReady && m_maskWidth > 0 &&
      GridFor(r, m_maskWidth, m_maskHeight) != std::pair{m_width, m_height}) {
    // Mask, weights and colours all depend on the grid's size, so the three flags fall together.
    m_visualReady = false;
    m_headReady = false;
    m_colorsReady = false;
  }
  AbstractMap::Draw(painter, r, values);
  const int width = r.right() - r.left() + 1, height = r.bottom() - r.top() + 1;
  m_clientWidth = width;
  m_clientHeight = height;
  const float p = static_cast<float>(m_width) / static_cast<float>(std::max(1, m_height));
  const float q = static_cast<float>(width) / static_cast<float>(std::max(1, height));
  // The rectangle is wider than the head, so the free space goes to the sides. A square picture in
  // 300 by 200 gets 50 on the left and right; the feature room then adds 16 each way, which leaves
  // 168 by 168 for the head.
  if (p < q) {
    m_marginX = static_cast<int>((width - height * p) / 2.0f);
    m_marginY = 0;
  } else {
    m_marginX = 0;
    m_marginY = static_cast<int>((height - width / p) / 2.0f);
  }
  // Room around the head for the nose and the ears.
  m_marginX += static_cast<int>((width - 2 * m_marginX) * kFeatureRoom);
  m_marginY += static_cast<int>((height - 2 * m_marginY) * kFeatureRoom);
  if (m_showElectrodes && !m_picture.isNull()) {
    // The marks go into the picture in its own pixels and are scaled with it. This painter ends
    // with the block, before the picture is drawn.
    QPainter marks(&m_picture);
    const QColor c(scalpplot::RedOf(m_electColor), scalpplot::GreenOf(m_electColor),
                   scalpplot::BlueOf(m_electColor));
    marks.setPen(QPen(c, 1));
    marks.setBrush(c);
    // Half the size of a mark: 2 on a picture 200 wide, 1 on a smaller grid of a mask at least 100
    // wide.
    const int s = std::max(m_maskWidth >= 100 ? 1 : 0, m_width / 100);  // a dot even on a small picture
    for (size_t i = 0; i < m_electPos.size() && i < m_cfg.m_electrodes.size(); ++i)
      if (m_cfg.m_electrodes[i].on && m_electPos[i] != kNoPlace)
        marks.drawEllipse(QRect(m_electPos[i].x() - s, m_electPos[i].y() - s, 2 * s, 2 * s));
  }
  if (painter && !m_picture.isNull()) {
    const QRect head(r.left() + m_marginX, r.top() + m_marginY, r.right() - r.left() - 2 * m_marginX + 1,
                     r.bottom() - r.top() - 2 * m_marginY + 1);
    painter->drawImage(head, m_picture);
    DrawNoseAndEars(*painter, head);
  }
  return true;
}

void Map2d::DrawNoseAndEars(QPainter& painter, QRect const& head) const {
  if (head.width() < 8 || head.height() < 8) return;
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing, true);
  painter.setPen(QPen(QColor(64, 64, 64), std::max(1.0, head.width() / 150.0)));
  painter.setBrush(Qt::NoBrush);
  const double w = head.width(), h = head.height();
  const double cx = head.left() + w / 2.0, cy = head.top() + h / 2.0;
  // Where the head's outline meets the middle row and column of the picture.
  double left = head.left(), right = head.left() + w, top = head.top();
  // Without a mask of the right size the edges of the rectangle stand in for the outline. Each
  // search stops at the middle, so an empty row or column still ends.
  if (m_width > 0 && m_height > 0 && m_mask.size() >= static_cast<size_t>(m_width) * m_height) {
    const int midY = m_height / 2, midX = m_width / 2;
    int x0 = 0, x1 = m_width - 1, y0 = 0;
    while (x0 < midX && !m_mask[static_cast<size_t>(x0) * m_height + midY]) ++x0;
    while (x1 > midX && !m_mask[static_cast<size_t>(x1) * m_height + midY]) --x1;
    while (y0 < midY && !m_mask[static_cast<size_t>(midX) * m_height + y0]) ++y0;
    left = head.left() + w * x0 / m_width;
    // The right edge of pixel x1, hence the 1 added.
    right = head.left() + w * (x1 + 1) / m_width;
    top = head.top() + h * y0 / m_height;
  }
  // The front of the head is up: the nose points up, the ears stand out at
  // the sides, as on the 3-D head seen from the top.
  const double noseHalf = 0.09 * w, noseTip = 0.085 * h, noseBase = top + 0.012 * h;
  const QPointF nose[3] = {QPointF(cx - noseHalf, noseBase), QPointF(cx, top - noseTip),
                           QPointF(cx + noseHalf, noseBase)};
  painter.drawPolyline(nose, 3);
  const double earWidth = 0.07 * w, earHeight = 0.2 * h;
  // Qt counts angles in sixteenths of a degree, counterclockwise from three o'clock: from 90 over
  // 180 degrees is the left half of the ellipse. The right ear starts at -90.
  painter.drawArc(QRectF(left - earWidth, cy - earHeight / 2.0, 2 * earWidth, earHeight), 90 * 16, 180 * 16);
  painter.drawArc(QRectF(right - earWidth, cy - earHeight / 2.0, 2 * earWidth, earHeight), -90 * 16,
                  180 * 16);
  painter.restore();
}

bool Map2d::SelectPalette(int palette) {
  AbstractMap::SelectPalette(palette);
  // Only asks for a repaint; the new colours show when the window draws the map again.
  if (m_hwnd) m_hwnd->update();
  return true;
}

bool Map2d::ShowElectrodes(bool show) {
  const bool previous = AbstractMap::ShowElectrodes(show);
  if (m_hwnd) m_hwnd->update();
  return previous;
}

// Undoes the scaling of the last Draw, so the point must count from the corner of the rectangle
// drawn there. Before the first Draw the client size is 0 and the answer is -20.
int Map2d::FindElectrode(QPoint const& point) const {
  if (m_electPos.size() != m_cfg.m_electrodes.size()) return -10;
  const double cw = m_clientWidth - 2.0 * m_marginX, ch = m_clientHeight - 2.0 * m_marginY;
  if (cw <= 0 || ch <= 0) return -20;
  // With a margin of 66, a head 168 wide and a grid of 200, x = 150 becomes 84 * 200 / 168 = 100.
  const double bx = (point.x() - m_marginX) * static_cast<double>(m_width) / cw;
  const double by = (point.y() - m_marginY) * static_cast<double>(m_height) / ch;
  for (size_t i = 0; i < m_electPos.size(); ++i) {
    if (!m_cfg.m_electrodes[i].on || m_electPos[i] == kNoPlace) continue;
    const double dx = m_electPos[i].x() - bx, dy = m_electPos[i].y() - by;
    // Compares squares, 25 for 5 pixels. The first match in list order is returned, even if a
    // later electrode is nearer.
    if (dx * dx + dy * dy < 25.0) return static_cast<int>(i);
  }
  return -20;
}

// Gives the position in picture pixels, by the same conversion as FindElectrode; an axis without
// room gives 0.
std::string Map2d::GetCoords(QPoint const& point) const {
  const double cw = m_clientWidth - 2.0 * m_marginX, ch = m_clientHeight - 2.0 * m_marginY;
  const double bx = cw > 0 ? (point.x() - m_marginX) * static_cast<double>(m_width) / cw : 0.0;
  const double by = ch > 0 ? (point.y() - m_marginY) * static_cast<double>(m_height) / ch : 0.0;
  std::ostringstream s;
  s << "(" << bx << ", " << by << ")";
  return s.str();
}

// The result is the squared distance; a caller that needs pixels must take the root.
double Map2d::GetDistance(QPoint const& point, int i, int j) const {
  const long long dx = point.x() - i, dy = point.y() - j;
  return static_cast<double>(dx * dx + dy * dy);
}

// Also squared, and z is left out, so points above each other have distance 0.
double Map2d::GetDistance(Vx::Point3D const& a, Vx::Point3D const& b) const {
  return (a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y);
}

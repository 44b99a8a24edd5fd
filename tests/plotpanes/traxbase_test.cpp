#include "plotpanes/traxbase.h"

#include <gtest/gtest.h>

#include <QPainter>
#include <QTest>
#include <QWidget>
#include <cmath>
#include <cstring>
#include <random>

#include "platform/os/muldiv.h"
#include "plotpanes/trax_fixture.h"
#include "tracecore/recording/montage.h"

namespace {

using qextest::LoadPage;
using qextest::MakeTrax;
using qextest::OpenFlat;
using qextest::Render;

TEST(TraxBase, TickStepsFollowTheRange) {
  auto rec = OpenFlat(2);
  auto trax = MakeTrax(*rec);
  struct Case {
    double range;
    double step;
  };
  for (const Case& c : {Case{0.35, 0.1}, Case{3, 1}, Case{7, 2}, Case{95, 25}, Case{-15, 5}, Case{10, 1}})
    EXPECT_DOUBLE_EQ(trax->ComputeTicks(c.range), c.step) << c.range;
}

TEST(TraxBase, TimeOfDayDropsWholeDays) {
  auto rec = OpenFlat(1);
  auto trax = MakeTrax(*rec);
  trax->SetSeparators(":", ",");
  EXPECT_EQ(trax->GetTime(90061), "01:01:01");
  EXPECT_EQ(trax->GetTime(86400), "24:00:00");
  char small[6];
  EXPECT_STREQ(trax->GetTime(3723, small, sizeof small), "01:02");
}

TEST(TraxBase, SensitivityStepPlacesSamplesBelowTheZeroLine) {
  // +100 µV on the first channel over the first samples of a page that rests
  // at 0 (the level it is drawn about); step 18 is 10 µV/mm: 0.4 px/µV at 40 px/cm.
  auto rec = OpenFlat(2, 60, {}, [](int s, long long k) { return s == 0 && k < 1000 ? 100.0f : 0.0f; });
  EEGTraceInfoType* tit = rec->GetTIT();
  ChnType* first = tit->GetChn(0);
  first->SetSens(Sens::uV10);
  first->SetColor(0x0000FF);  // red
  tit->GetChn(1)->SetColor(0xFF0000);
  auto trax = MakeTrax(*rec);
  trax->SetMontage(tit->GetMtg(), true);
  LoadPage(*rec, 0, trax->GetScreenSmpl());
  EXPECT_DOUBLE_EQ(trax->GetChnToDrawParamsMap()[first].m_PixPerUnit, 0.4);

  const int x = trax->GetGridRect().left() + 37;
  QImage image = Render(*trax);
  const int zero = trax->GetChnToDrawParamsMap()[first].m_Origin.y();
  EXPECT_EQ(image.pixelColor(x, zero + 40), QColor(255, 0, 0));
  EXPECT_NE(image.pixelColor(x, zero), QColor(255, 0, 0));

  first->SetPolarity(true);
  image = Render(*trax);
  EXPECT_EQ(image.pixelColor(x, zero - 40), QColor(255, 0, 0));
  EXPECT_NE(image.pixelColor(x, zero + 40), QColor(255, 0, 0));
}

TEST(TraxBase, ChannelsSpreadOverTheGridOrShareItsMiddle) {
  auto rec = OpenFlat(4);
  auto trax = MakeTrax(*rec);
  const QRect grid = trax->GetGridRect();
  const int n = trax->GetNumDisplayed();
  ASSERT_GE(n, 4);
  int k = 0;
  for (const ChnType* c : trax->GetDisplayed()) {
    EXPECT_EQ(trax->GetChnToDrawParamsMap()[c].m_Origin.y(), grid.top() + (k + 1) * grid.height() / (n + 1));
    ++k;
  }
  EXPECT_EQ(trax->SetVAlignMode(2), 0);
  trax->ResetDisplayed();
  for (const ChnType* c : trax->GetDisplayed())
    EXPECT_EQ(trax->GetChnToDrawParamsMap()[c].m_Origin.y(), grid.top() + grid.height() / 2);

  // All channels hidden: the first one is shown.
  EEGTraceInfoType* tit = rec->GetTIT();
  for (unsigned int i = 0; i < tit->GetNumTraces(); ++i) tit->GetChn(i)->SetShow(false);
  EXPECT_EQ(trax->ResetDisplayed(), 1);
  EXPECT_EQ(trax->GetDisplayed().front(), tit->GetChn(0));
}

// The label boxes are the labels' sizes in the label font, page after page
// and after the font changes (and changes back).
TEST(TraxBase, LabelBoxesFollowTheLabelFont) {
  auto rec = OpenFlat(4);
  auto trax = MakeTrax(*rec);
  QFont small, large;
  small.setPixelSize(9);
  large.setPixelSize(23);
  for (const QFont& font : {small, large, small, large}) {
    trax->SetLabelFont(font, QColor(0, 0, 0));
    for (int page = 0; page < 2; ++page) {
      Render(*trax);
      const QFontMetrics fm(font);
      for (const ChnType* c : trax->GetDisplayed()) {
        const QRect box = trax->GetChnToDrawParamsMap()[c].m_LabelBox;
        const QString label = QString::fromStdString(c->GetLabel());
        EXPECT_EQ(box.width(), MulDiv(fm.horizontalAdvance(label), 13, 10))
            << c->GetLabel() << " " << font.pixelSize();
        EXPECT_EQ(box.height(), MulDiv(fm.height(), 11, 10)) << c->GetLabel() << " " << font.pixelSize();
      }
    }
  }
}

TEST(TraxBase, DegenerateSurfacesDrawNothing) {
  auto rec = OpenFlat(2);
  auto trax = MakeTrax(*rec);
  // A zero-size surface.
  trax->Resize(nullptr, QRect(0, 0, 0, 0));
  QImage image = Render(*trax, QSize(50, 50));
  EXPECT_EQ(image.pixelColor(10, 10), QColor(Qt::white));
  // An empty montage.
  MontageType empty("empty");
  trax->SetMontage(&empty, false);
  trax->Resize(nullptr, QRect(0, 0, 400, 300));
  EXPECT_EQ(trax->GetNumDisplayed(), 0);
  Render(*trax, QSize(400, 300));
  trax->SetMontage(rec->GetTIT()->GetMtg(), true);
  // A surface too narrow for a grid.
  trax->Resize(nullptr, QRect(0, 0, 12, 300));
  EXPECT_FALSE(trax->Val2PointX());
}

// A page of one sample: one point at the grid's left edge, events at the left edge.
class OneSample : public TraxEEG {
 public:
  using TraxEEG::TraxEEG;
  unsigned long long ComputeScreenSamples(int) override {
    m_ScreenSmpl = 1;
    m_ScreenSec = 1.0 / 256;
    m_bPaperSpeed = false;
    Val2PointX();
    return 1;
  }
};

// The straight-to-pixels trace, point by point: every point is a pixel, a
// step to the neighbouring column is split at its middle between the two
// columns, a longer step is a Bresenham line.
QImage PointByPoint(QSize size, const std::vector<QPoint>& points) {
  QImage image(size, QImage::Format_RGB32);
  image.fill(Qt::white);
  auto set = [&](int x, int y0, int y1) {
    for (int y = std::min(y0, y1); y <= std::max(y0, y1); ++y)
      if (x >= 0 && x < size.width() && y >= 0 && y < size.height()) image.setPixel(x, y, qRgb(0, 0, 160));
  };
  auto clip = [&](int y) { return std::clamp(y, -1, size.height()); };  // same pixels, short loops
  for (size_t i = 0; i < points.size(); ++i) {
    const QPoint b = points[i];
    set(b.x(), clip(b.y()), clip(b.y()));
    if (i == 0) continue;
    const QPoint a = points[i - 1];
    if (a.x() == b.x()) {
      set(b.x(), clip(a.y()), clip(b.y()));
    } else if (std::abs(b.x() - a.x()) == 1) {
      const int mid = (a.y() + b.y()) / 2;
      set(a.x(), clip(a.y()), clip(mid));
      set(b.x(), clip(mid), clip(b.y()));
    } else {
      int x = a.x(), y = a.y();
      const int dx = std::abs(b.x() - x), sx = x < b.x() ? 1 : -1;
      const int dy = -std::abs(b.y() - y), sy = y < b.y() ? 1 : -1;
      if (std::max(x, b.x()) < 0 || std::min(x, b.x()) >= size.width() || std::max(y, b.y()) < 0 ||
          std::min(y, b.y()) >= size.height())
        continue;
      for (int err = dx + dy;;) {
        set(x, y, y);
        if (x == b.x() && y == b.y()) break;
        const int e2 = 2 * err;
        if (e2 >= dy) err += dy, x += sx;
        if (e2 <= dx) err += dx, y += sy;
      }
    }
  }
  return image;
}

// Dense pages (many samples a column), sparse ones (lines between columns),
// walks backwards, jumps far off the image, not-a-number and infinite samples,
// fewer samples than points, inverted polarity: the column-by-column drawing
// from samples sets exactly the pixels of the trace drawn point by point.
TEST(TraxBase, TracesStraightToPixelsMatchThePointByPointTrace) {
  const QSize size(160, 90);
  std::mt19937 rng(16);
  for (int round = 0; round < 400; ++round) {
    const double step[] = {0.09, 1.0, 0.37, 2.6, -0.3};
    std::vector<QPoint> points(1 + rng() % 600);
    double x = static_cast<int>(rng() % 200) - 30.0;
    for (QPoint& p : points) {
      x += step[round % 5];
      if (rng() % 60 == 0) x += static_cast<int>(rng() % 21) - 10;
      p.setX(static_cast<int>(x));
    }
    std::vector<float> values(rng() % (points.size() + 4));
    for (float& v : values) {
      const int r = static_cast<int>(rng() % 300);
      v = r == 0   ? NAN
          : r == 1 ? INFINITY
          : r == 2 ? -1e30f
                   : static_cast<float>(static_cast<int>(rng() % 2001) - 1000) / 9.0f;
    }
    const double scale = (round % 2 ? -1.0 : 1.0) * static_cast<double>(rng() % 40) / 10.0;
    const int origin = static_cast<int>(rng() % 130) - 20;
    std::vector<QPoint> traced = points;
    for (size_t i = 0; i < traced.size(); ++i)
      traced[i].setY(i < values.size() ? plotpanes::ClampPixel(values[i] * scale) + origin : origin);
    const QImage expected = PointByPoint(size, traced);

    QImage fromPoints(size, QImage::Format_RGB32), fromSamples(size, QImage::Format_RGB32);
    fromPoints.fill(Qt::white);
    fromSamples.fill(Qt::white);
    QPainter a(&fromPoints), b(&fromSamples);
    a.setPen(QPen(QColor(0, 0, 160), 0));
    b.setPen(QPen(QColor(0, 0, 160), 0));
    ASSERT_TRUE(plotpanes::FastPolyline(a, traced));
    ASSERT_TRUE(plotpanes::FastTrace(b, points, plotpanes::ColumnEnds(points),
                                     values.empty() ? nullptr : values.data(), values.size(), scale, origin));
    a.end();
    b.end();
    ASSERT_EQ(fromPoints, expected) << "round " << round;
    ASSERT_EQ(fromSamples, expected) << "round " << round;
  }
  // Column ends that do not fit the points draw nothing.
  QImage image(size, QImage::Format_RGB32);
  QPainter painter(&image);
  const std::vector<QPoint> two{{1, 1}, {2, 2}};
  const float v[] = {0, 0};
  EXPECT_FALSE(plotpanes::FastTrace(painter, two, {1}, v, 2, 1.0, 0));
  EXPECT_FALSE(plotpanes::FastTrace(painter, two, {2, 2}, v, 2, 1.0, 0));
}

// Pages as the renderer lays them out, each column one pixel right of the
// one before and holding 1 to 12 samples (a count that alternates, as 5120
// samples over 1238 pixels give 4 and 5 in turn), with one-sample spikes,
// far-off and not-a-number samples, traces leaving the image at the top and
// bottom and at the sides, fewer samples than points, inverted polarity: the
// pixels are exactly those of the trace drawn point by point.
TEST(TraxBase, DensePagesTraceExactlyThePointByPointPixels) {
  const QSize size(150, 80);
  std::mt19937 rng(5120);
  const double perColumn[] = {1.0, 1.5, 2.0, 3.0, 3.3, 4.0, 4.13, 5.0, 5.6, 6.0, 7.5, 8.0, 11.7};
  int round = 0;
  for (double each : perColumn)
    for (int variant = 0; variant < 12; ++variant, ++round) {
      const int first = variant % 4 == 3 ? -7 : 1 + variant;  // 3: starts left of the image
      const int columns = variant % 4 == 2 ? size.width() + 9 : 60 + variant * 7;  // 2: ends right of it
      std::vector<QPoint> points(static_cast<size_t>(columns * each));
      for (size_t i = 0; i < points.size(); ++i) points[i] = QPoint(first + static_cast<int>(i / each), 0);
      std::vector<float> values(variant == 5 ? points.size() / 2 : points.size());
      const double amplitude = variant % 3 == 0 ? 2.0 : variant % 3 == 1 ? 15.0 : 70.0;
      for (size_t i = 0; i < values.size(); ++i) {
        const int r = static_cast<int>(rng() % 200);
        values[i] = r == 0   ? NAN
                    : r == 1 ? -1e30f
                    : r < 6  ? static_cast<float>(amplitude * 3)  // a spike of one sample
                             : static_cast<float>(amplitude * std::sin(i * 0.05 / each) + rng() % 3);
      }
      const double scale = variant % 2 ? -0.9 : 1.0;
      const int origin = variant == 7 ? -5 : variant == 8 ? size.height() + 4 : size.height() / 2;
      std::vector<QPoint> traced = points;
      for (size_t i = 0; i < traced.size(); ++i)
        traced[i].setY(i < values.size() ? plotpanes::ClampPixel(values[i] * scale) + origin : origin);
      QImage image(size, QImage::Format_RGB32);
      image.fill(Qt::white);
      QPainter painter(&image);
      painter.setPen(QPen(QColor(0, 0, 160), 0));
      ASSERT_TRUE(plotpanes::FastTrace(painter, points, plotpanes::ColumnEnds(points), values.data(),
                                       values.size(), scale, origin));
      painter.end();
      ASSERT_EQ(image, PointByPoint(size, traced)) << each << " samples a column, variant " << variant;
    }
}

// A window painting a trace: the raster engine paints it into its backing
// store at the window's place there, only inside the part being painted.
class TraceWidget : public QWidget {
 public:
  using QWidget::QWidget;
  std::vector<QPoint> points;
  std::vector<float> values;
  double scale = 1.0;
  int origin = 0;
  std::vector<bool> fast;  // what each paint's straight drawing answered
 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    painter.setPen(QPen(QColor(0, 0, 160), 0));
    const QRect inside = rect().adjusted(1, 1, -1, -1);
    fast.push_back(plotpanes::FastTrace(painter, points, plotpanes::ColumnEnds(points), values.data(),
                                        values.size(), scale, origin, inside));
    if (fast.back()) return;
    // As the renderer does where the pixels cannot be reached.
    std::vector<QPoint> traced = points;
    for (size_t i = 0; i < traced.size(); ++i)
      traced[i].setY(plotpanes::ClampPixel(values[i] * scale) + origin);
    painter.setClipRect(inside);
    painter.drawPolyline(traced.data(), static_cast<int>(traced.size()));
  }
};

// On a window the traces go straight to its pixels too, with the pixels of
// the trace drawn point by point, inside the window (at its offset in its
// top window); a child window over the trace keeps its own pixels.
TEST(TraxBase, TracesOnAWindowGoStraightToItsPixels) {
  const QSize size(160, 90);
  QWidget top;
  top.resize(260, 170);
  auto* w = new TraceWidget(&top);
  w->setGeometry(37, 23, size.width(), size.height());
  std::mt19937 rng(62);
  for (int i = 0; i < 500; ++i) {
    w->points.push_back(QPoint(1 + i * (size.width() - 3) / 499, 0));
    // One-sample spikes now and then, the rest a slow wave.
    w->values.push_back(i % 97 == 40 ? 60.0f : static_cast<float>(10 * std::sin(i * 0.05) + rng() % 5));
  }
  w->scale = -0.6;
  w->origin = size.height() / 2;
  top.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&top));
  w->fast.clear();
  w->repaint();
  ASSERT_FALSE(w->fast.empty());
  EXPECT_TRUE(w->fast.back());

  std::vector<QPoint> traced = w->points;
  for (size_t i = 0; i < traced.size(); ++i)
    traced[i].setY(plotpanes::ClampPixel(w->values[i] * w->scale) + w->origin);
  // The trace point by point, inside the frame.
  QImage expected = PointByPoint(size, traced);
  {
    QPainter frame(&expected);
    frame.setPen(Qt::white);
    frame.drawRect(QRect(QPoint(0, 0), size).adjusted(0, 0, -1, -1));
  }
  auto shown = [&] { return top.grab(w->geometry()).toImage().convertToFormat(QImage::Format_RGB32); };
  const QImage picture = shown();
  ASSERT_EQ(picture.size(), size);
  EXPECT_EQ(picture, expected);
  for (size_t i = 40; i < traced.size(); i += 97) EXPECT_EQ(picture.pixel(traced[i]), qRgb(0, 0, 160)) << i;

  auto* cover = new QWidget(w);
  cover->setAutoFillBackground(true);
  QPalette palette = cover->palette();
  palette.setColor(QPalette::Window, QColor(0, 200, 0));
  cover->setPalette(palette);
  cover->setGeometry(traced[234].x() - 15, 10, 30, size.height() - 20);  // over a spike
  cover->show();
  w->repaint();
  const QImage under = shown();
  int green = 0;
  for (int y = cover->y(); y <= cover->geometry().bottom(); ++y)
    for (int x = cover->x(); x <= cover->geometry().right(); ++x)
      green += under.pixel(x, y) == qRgb(0, 200, 0);
  EXPECT_EQ(green, cover->width() * cover->height());
  for (size_t i = 40; i < traced.size(); i += 97)
    if (!cover->geometry().contains(traced[i])) EXPECT_EQ(under.pixel(traced[i]), qRgb(0, 0, 160)) << i;
}

TEST(TraxBase, OneSamplePageHasOnePointAtTheLeftEdge) {
  auto rec = OpenFlat(2, 10, {{"S", Event::Class::Spot, 0, 0}});
  OneSample trax(nullptr, nullptr, *rec->GetEvMgr(), rec->GetTIT(), 40, 40, nullptr);
  trax.SetEventTypesToDraw(qextest::AllTypes(*rec));
  trax.Resize(nullptr, QRect(0, 0, 400, 300));
  LoadPage(*rec, 0, 1);
  ASSERT_TRUE(trax.Val2PointX());
  ASSERT_EQ(trax.GetTracePoints().size(), 1u);
  EXPECT_EQ(trax.GetTracePoints()[0].x(), trax.GetGridRect().left() + 1);
  Render(trax, QSize(400, 300));
}

TEST(TraxBase, CaughtChannelReadsTheValueUnderTheMouse) {
  auto rec = OpenFlat(2);
  auto trax = MakeTrax(*rec);
  QWidget window;
  const ChnType* first = trax->GetDisplayed().front();
  const ChnDrawParams params = trax->GetChnToDrawParamsMap()[first];
  // Without drag or catch mode the channel under the label is only named.
  EXPECT_EQ(trax->MouseDown(window, params.m_LabelBox.center(), false), first);
  EXPECT_EQ(trax->GetChnSelected(), nullptr);
  trax->m_bCatchMode = true;
  EXPECT_EQ(trax->MouseDown(window, params.m_LabelBox.center(), true), first);
  EXPECT_EQ(trax->GetChnSelected(), first);

  char value[64];
  char label[4];
  const double ppu = params.m_PixPerUnit;
  ASSERT_GT(ppu, 0);
  const int dy = static_cast<int>(std::lround(12.5 * ppu));
  ASSERT_TRUE(
      trax->PointToValue(QPoint(500, params.m_Origin.y() + dy), value, sizeof value, label, sizeof label));
  const double expected = dy / ppu;
  EXPECT_EQ(std::string(value),
            trax->GetDecimalSeparator() == ","
                ? QString::number(expected, 'f', 1).replace('.', ',').toStdString() + " µV"
                : QString::number(expected, 'f', 1).toStdString() + " µV");
  EXPECT_STREQ(label, first->GetLabel().substr(0, 3).c_str());
  // Far away reads in millivolts.
  ASSERT_TRUE(trax->PointToValue(QPoint(500, params.m_Origin.y() + 5000), value, sizeof value, nullptr, 0));
  EXPECT_NE(std::strstr(value, " mV"), nullptr);

  // A click outside every label lets the channel go.
  EXPECT_EQ(trax->MouseDown(window, QPoint(500, 5), true), nullptr);
  EXPECT_EQ(trax->GetChnSelected(), nullptr);
  EXPECT_FALSE(trax->PointToValue(QPoint(500, 50), value, sizeof value, label, sizeof label));
  EXPECT_STREQ(value, "");
}

}  // namespace

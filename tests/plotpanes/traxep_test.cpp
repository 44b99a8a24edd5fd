/*
 * Checks the TraxEP renderer in its array, matrix and scalp layouts, its measure markers, and the
 * marking of significant samples. The drawing tests take two averages from a fixture, paint the
 * renderer into an image and count pixels of the curve colours inside areas derived from the
 * layout. Lookups by point, such as channel, sensor or measure, are compared with that same layout
 * after painting. The statistics tests hand p values to the renderer, choose a correction and read
 * back one flag per sample, against a reference file or small worked examples.
 */
#include "plotpanes/traxep.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "plotpanes/avg_fixture.h"
#include "plotpanes/trax_fixture.h"

namespace {

using qextest::TwoAverages;

QImage Paint(TraxBase& trax, QSize size) { return qextest::Render(trax, size, true); }

// Counts exact matches only, so blended edge pixels do not count. The area is clipped to the image
// first, which lets callers pass rectangles that overhang it.
int CountColor(const QImage& image, const QRect& area, QColor color) {
  int n = 0;
  for (int y = std::max(0, area.top()); y <= std::min(image.height() - 1, area.bottom()); ++y)
    for (int x = std::max(0, area.left()); x <= std::min(image.width() - 1, area.right()); ++x)
      if (image.pixelColor(x, y) == color) ++n;
  return n;
}

// Built from two corner points, because QRect counts both corners as inside: left 10 and right 20
// give a width of 11.
QRect Box(const MyRect& r) {
  return QRect(QPoint(r.GetLeft(), r.GetTop()), QPoint(r.GetRight(), r.GetBottom()));
}

const QColor kGreen(0, 160, 0);
const QColor kBlue(0, 0, 255);
const QColor kRed(255, 0, 0);

TEST(TraxEP, EvenTimeStepsAndScalpSensitivityLimits) {
  struct Case {
    double ms;
    int step;
  };
  // Durations of zero or less give a step of 0, which a loop must not advance by. For the others
  // the step is a round number: 1200 ms in steps of 250 gives marks at 250, 500, 750 and 1000.
  for (const Case& c :
       {Case{1000, 100}, Case{1200, 250}, Case{600, 200}, Case{120, 25}, Case{0, 0}, Case{-5, 0}})
    EXPECT_EQ(TraxEP::GetScaleDivMS(c.ms), c.step) << c.ms;
  TwoAverages data;
  auto trax = data.Renderer(QSize(800, 600));
  EXPECT_EQ(trax->GetScreenSmpl(), data.avg1->GetTrialDurationSmpl());
  EXPECT_EQ(trax->GetPreTrigger(), -250);
  // The two values are the ends of the sensitivity range. A step past an end returns false and
  // leaves the setting as it was; a step back inwards works.
  trax->SetScalpSens(Sens::mV500);
  EXPECT_FALSE(trax->ScalpSensInc());
  EXPECT_EQ(trax->GetScalpSens(), Sens::mV500);
  trax->SetScalpSens(Sens::nV1);
  EXPECT_FALSE(trax->ScalpSensDec());
  EXPECT_TRUE(trax->ScalpSensInc());
  EXPECT_EQ(trax->GetChn(QPoint(5, 5)), nullptr);
}

TEST(TraxEP, ArrayLayoutDrawsBothAveragesOrTheirDifference) {
  TwoAverages data;
  const QSize size(900, 700);
  auto trax = data.Renderer(size);
  QImage image = Paint(*trax, size);
  const QRect grid = trax->GetGridRect();
  EXPECT_GT(CountColor(image, grid, kGreen), 500);
  EXPECT_GT(CountColor(image, grid, kBlue), 500);
  EXPECT_EQ(CountColor(image, grid, kRed), 0);
  // The difference takes the place of the curves, so not one green pixel may be left in the second
  // picture.
  trax->ShowDifference(true);
  image = Paint(*trax, size);
  EXPECT_GT(CountColor(image, grid, kRed), 500);
  EXPECT_EQ(CountColor(image, grid, kGreen), 0);
}

TEST(TraxEP, MatrixAndScalpBoxesHoldTheirCurves) {
  TwoAverages data;
  const QSize size(900, 700);
  auto trax = data.Renderer(size);
  data.Regions(*trax, size);
  trax->SetDisplayMode(TraxEP::Matrix);
  QImage image = Paint(*trax, size);
  std::map<const ChnType*, MyRect> boxes;
  int k = 0;
  for (const ChnType* c : trax->GetDisplayed())
    if (k++ < 5) {
      // The matrix has three columns and two rows, and k was already raised, so k - 1 is the cell
      // index. In a 900 x 700 image index 4 is column 1, row 1, with its centre at (450, 525).
      const QPoint centre(size.width() / 6 + ((k - 1) % 3) * (size.width() / 3),
                          size.height() / 4 + ((k - 1) / 3) * (size.height() / 2));
      EXPECT_EQ(trax->GetChn(centre), c);
      // Reaching 140 px sideways and 160 px up and down stays inside a cell of 300 x 350 px, so a
      // neighbour's curve cannot be counted.
      EXPECT_GT(CountColor(image, QRect(centre - QPoint(140, 160), centre + QPoint(140, 160)), kGreen), 50)
          << c->GetLabel();
      char value[64], label[16];
      EXPECT_TRUE(trax->PointToValue(centre, value, sizeof value, label, sizeof label));
      EXPECT_EQ(std::string(label), c->GetLabel());
    }

  trax->SetDisplayMode(TraxEP::Scalp);
  image = Paint(*trax, size);
  for (int i = 0; i < 5; ++i) {
    const SensorType* s = data.rec->Sensor(i);
    std::map<const SensorType*, MyRect> regions;
    std::list<const SensorType*> all;
    for (int j = 0; j < 5; ++j) all.push_back(data.rec->Sensor(j));
    // Lays the regions out again for the same five sensors, centred in the image at its full size,
    // so that they can be compared with what the renderer drew.
    Get2DViewRegions(regions, all, MyRect(450, 350, 900, 700));
    EXPECT_GT(CountColor(image, Box(regions[s]), kGreen), 20) << s->GetName();
    EXPECT_EQ(trax->GetSensor(QPoint(regions[s].m_cx, regions[s].m_cy)), s);
  }
}

TEST(TraxEP, EmptyTrialsAndZeroDivisionsEndAndDrawNoLines) {
  TwoAverages data;
  ErpMacroType m = TwoAverages::Macro("S1", 0x00A000);
  m.m_DivisionLen = 0;
  data.avg1->SetMacro(m);
  const QSize size(600, 400);
  auto trax = data.Renderer(size);
  data.Regions(*trax, size);
  for (auto mode : {TraxEP::Array, TraxEP::Matrix, TraxEP::Scalp}) {
    trax->SetDisplayMode(mode);
    // No pixels are checked: returning at all is the test, because a division step of 0 would
    // never reach the end of the time axis.
    Paint(*trax, size);  // falls back to the even step
  }
  // With no duration there is no even step to fall back to either, and GetScaleDivMS reports 0.
  m.m_DurationMS = 0;
  data.avg1->SetMacro(m);
  for (auto mode : {TraxEP::Array, TraxEP::Matrix, TraxEP::Scalp}) {
    trax->SetDisplayMode(mode);
    Paint(*trax, size);
  }
  EXPECT_EQ(trax->GetScaleDivMS(), 0);
  EXPECT_FALSE(trax->SetNumPoints(0));
  // A single point is accepted though it forms no line segment; the paint that follows must cope
  // with zero gaps between points.
  EXPECT_TRUE(trax->SetNumPoints(1));
  Paint(*trax, size);
}

TEST(TraxEP, MeasureMarkersCircleThePeaksOfMatchingChannels) {
  TwoAverages data;
  ErpMacroType m = TwoAverages::Macro("S1", 0x00A000);
  auto measure = std::make_unique<ErpMeasMacro>("P300");
  measure->SetSensP({"Cz"});
  measure->SetMeasMode(0);
  measure->Peak1().SetManual(true);
  // Sample 128 is 0.5 s at 256 Hz.
  measure->Peak1().SetManualSmpl(128);
  m.m_Measures.push_back(std::move(measure));
  data.avg1->SetMacro(m);
  const QSize size(900, 700);
  auto trax = data.Renderer(size);
  trax->ShowAverage2(false);
  Paint(*trax, size);
  // The marker regions are keyed by the measure's address, so the pointer must come from the macro
  // that the average holds. The local pointer was moved from above and is null by now.
  const ErpMeasMacro* p300 = data.avg1->GetMacro()->m_Measures.front().get();
  ASSERT_EQ(trax->GetMeasureRegions().count(p300), 1u);
  const MyRect box = trax->GetMeasureRegions().at(p300);
  std::list<const ErpMeasMacro*> found;
  EXPECT_EQ(trax->GetErpMeasure(QPoint(box.m_cx, box.m_cy), found), 1);
  EXPECT_EQ(found.front(), p300);
  // On the Cz channel's row only.
  for (const ChnType* c : trax->GetDisplayed())
    if (c->GetLabelPos() == "Cz") {
      EXPECT_NEAR(box.m_cy, trax->GetChnToDrawParamsMap()[c].m_Origin.y(), trax->GetGridRect().height() / 6);
    }
  found.clear();
  EXPECT_EQ(trax->GetErpMeasure(QPoint(1, 1), found), 0);
}

// --- corrections ---------------------------------------------------------------------

struct Reference {
  double alpha = 0;
  std::vector<std::valarray<float>> p;
  // method name, scope, channel -> mask
  std::map<std::tuple<std::string, std::string, int>, std::string> masks;
};

// The first word of a line tells what it holds; lines with other tags are passed over. The channel
// number of a "p" line is read but not used as an index, so those lines must stand in channel
// order.
Reference LoadReference() {
  Reference r;
  std::ifstream in(std::string(QEX_TEST_SOURCE_DIR) + "/correction_reference.txt");
  EXPECT_TRUE(in.good());
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream f(line);
    std::string tag;
    f >> tag;
    if (tag == "alpha") f >> r.alpha;
    if (tag == "p") {
      int ch;
      f >> ch;
      std::vector<float> v;
      double x;
      while (f >> x) v.push_back(static_cast<float>(x));
      r.p.emplace_back(v.data(), v.size());
    }
    if (tag == "mask") {
      std::string method, scope, bits;
      int ch;
      f >> method >> scope >> ch >> bits;
      r.masks[{method, scope, ch}] = bits;
    }
  }
  return r;
}

TEST(TraxEPStat, CorrectionsMatchStatsmodels) {
  const Reference ref = LoadReference();
  ASSERT_EQ(ref.p.size(), 4u);
  auto rec = qextest::OpenFlat(1);
  TraxEP trax(nullptr, nullptr, *rec->GetEvMgr(), rec->GetTIT(), 40, 40, nullptr);
  // The addresses of these elements are the keys of the statistics map, so the vector must not
  // grow after this.
  std::vector<ChnType> channels(4);
  std::map<const ChnType*, std::valarray<float>> stat;
  for (int i = 0; i < 4; ++i) stat[&channels[static_cast<size_t>(i)]] = ref.p[static_cast<size_t>(i)];
  trax.SetStat(stat);
  trax.SetPThreshold(ref.alpha);
  // These codes correct within one channel; adding 1 pools all channels. Holm is 5 per channel and
  // 6 over all.
  const std::map<std::string, int> byChannel{
      {"bonferroni", 1}, {"sidak", 3}, {"holm", 5}, {"fdr_bh", 7}, {"fdr_by", 9}};
  for (const auto& [method, code] : byChannel)
    for (const auto& [scope, offset] : {std::pair<std::string, int>{"chn", 0}, {"all", 1}}) {
      trax.SetStatCorrection(code + offset);
      // The renderer's own copy of each channel's p values (the whole
      // corrections pool every channel of that copy).
      for (int i = 0; i < 4; ++i) {
        std::vector<bool> significant, shortRun;
        const std::valarray<float>& p = trax.GetChnStat().at(&channels[static_cast<size_t>(i)]);
        trax.SignificanceMasks(p, TraxEP::ChannelStat, significant, shortRun);
        std::string bits;
        for (bool b : significant) bits += b ? '1' : '0';
        EXPECT_EQ(bits, ref.masks.at({method, scope, i})) << method << " " << scope << " " << i;
      }
    }
  // New statistics are not answered from the factors of the old ones.
  for (auto& [c, v] : stat) v = 0.9f;
  trax.SetStat(stat);
  std::vector<bool> significant, shortRun;
  trax.SignificanceMasks(trax.GetChnStat().at(&channels[0]), TraxEP::ChannelStat, significant, shortRun);
  EXPECT_EQ(std::count(significant.begin(), significant.end(), true), 0);
}

TEST(TraxEPStat, WorkedExamplesAndTheHolmStop) {
  auto rec = qextest::OpenFlat(1);  // 256 Hz
  TraxEP trax(nullptr, nullptr, *rec->GetEvMgr(), rec->GetTIT(), 40, 40, nullptr);
  auto mask = [&trax](std::vector<float> v) {
    std::valarray<float> p(v.data(), v.size());
    std::vector<bool> significant, shortRun;
    trax.SignificanceMasks(p, TraxEP::ChannelStat, significant, shortRun);
    std::string bits;
    for (bool b : significant) bits += b ? '1' : '0';
    return bits;
  };
  // Bonferroni over 256 samples: 0.0001 x 256 = 0.0256 is, 0.001 x 256 is not.
  std::vector<float> p(256, 0.9f);
  p[3] = 0.0001f;
  p[7] = 0.001f;
  trax.SetStatCorrection(TraxEP::BonferroniChn);
  const std::string b = mask(p);
  EXPECT_EQ(b[3], '1');
  EXPECT_EQ(b[7], '0');
  // Benjamini-Hochberg: 0.01 and 0.02 are, 0.04 and 0.5 are not.
  trax.SetStatCorrection(TraxEP::FdrChn);
  // The sorted values are held against 0.0125, 0.025, 0.0375 and 0.05 at a level of 0.05. 0.02
  // passes its limit, 0.04 misses 0.0375, and the flags come back in input order.
  EXPECT_EQ(mask({0.01f, 0.04f, 0.02f, 0.5f}), "1010");
  // Holm stops at the first p that fails: 0.04 after a failing 0.03 fails too.
  trax.SetStatCorrection(TraxEP::HolmChn);
  // The smallest gives 0.01 x 3 = 0.03 and passes, the next 0.03 x 2 = 0.06 and fails. 0.04 x 1
  // would pass by itself, but comes after the stop.
  EXPECT_EQ(mask({0.01f, 0.04f, 0.03f}), "100");
  trax.SetStatCorrection(0);
  EXPECT_EQ(mask({0.01f, 0.06f}), "10");
}

TEST(TraxEPStat, ShortRunsAreHatchedLongRunsNot) {
  TwoAverages data;  // 256 Hz: 50 ms is m = 13 samples
  const QSize size(1000, 400);
  auto trax = data.Renderer(size);
  trax->SetMinStatLenMS(50);
  const ChnType* c = trax->GetDisplayed().front();
  std::valarray<float> p(0.8f, trax->GetScreenSmpl());
  // 50 ms at 256 Hz is 12.8 samples, rounded to 13. A run of exactly that length still counts as
  // short; one sample more makes it long.
  for (int i = 40; i < 40 + 13; ++i) p[i] = 1e-6f;    // m samples
  for (int i = 120; i < 120 + 14; ++i) p[i] = 1e-6f;  // m + 1 samples
  std::vector<bool> significant, shortRun;
  trax->SignificanceMasks(p, TraxEP::ChannelStat, significant, shortRun);
  EXPECT_TRUE(shortRun[40] && shortRun[52]);
  EXPECT_FALSE(shortRun[120] || shortRun[133]);
  EXPECT_TRUE(significant[120]);

  // In the picture: pink band over the long run, blue hatching over the short one.
  trax->SetStat(std::map<const ChnType*, std::valarray<float>>{{c, p}});
  trax->ShowStatValue(true);
  // Both curves are hidden so that they cannot cover the band or the hatching.
  trax->ShowAverage1(false);
  trax->ShowAverage2(false);
  const QImage image = Paint(*trax, size);
  const int cy = trax->GetChnToDrawParamsMap()[c].m_Origin.y();
  const auto& pts = trax->GetTracePoints();
  const QColor pink(255, 212, 212);
  auto area = [&](int first, int last) {
    // Two points are cut off at each end and the strip starts 2 px below the zero line, so neither
    // the run's edges nor that line disturb the count.
    return QRect(QPoint(pts[first + 2].x(), cy + 2), QPoint(pts[last - 2].x(), cy + 8));
  };
  EXPECT_GT(CountColor(image, area(120, 133), pink), 20);
  EXPECT_EQ(CountColor(image, area(40, 52), pink), 0);
  // The hatching shows in a light and a darker blue, and pixels of either one count.
  EXPECT_GT(CountColor(image, area(40, 52), QColor(230, 230, 255)) +
                CountColor(image, area(40, 52), QColor(128, 128, 255)),
            5);
}

}  // namespace

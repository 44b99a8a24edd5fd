// The detectors of the automatic event inserters, without any window.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/test_support.h"
#include "viewers/shared/inserters/autodetect.h"

namespace {

using namespace autodetect;

std::string Temp(std::string const& name, std::string const& text) {
  const std::string path = testing::TempDir() + name;
  std::ofstream(path, std::ios::binary) << text;
  return path;
}

// Two excursions above 50 of `width` samples, `apart` samples below between them.
std::vector<float> TwoExcursions(int apart) {
  std::vector<float> x(200, 0.0f);
  for (int i = 10; i < 15; ++i) x[i] = 60.0f + i;  // peak at 14
  for (int i = 15 + apart; i < 20 + apart; ++i) x[i] = 90.0f;
  return x;
}

TEST(ThresholdRuns, GapJoinsOrSplitsRunsAndPicksThePeakOrTheStart) {
  struct Case {
    int apart, gap;
    bool atPeak;
    std::vector<std::size_t> expected;
  } cases[] = {
      {20, 25, true, {15 + 20}},  // one run; 90 beats 74
      {20, 25, false, {10}},
      {30, 25, true, {14, 45}},
      {30, 25, false, {10, 45}},
      {20, 0, false, {10, 11, 12, 13, 14, 35, 36, 37, 38, 39}},
  };
  for (Case const& c : cases) {
    const std::vector<float> x = TwoExcursions(c.apart);
    EXPECT_EQ(ThresholdRuns(x.data(), x.size(), 50, false, c.gap, c.atPeak), c.expected)
        << c.apart << " " << c.gap << " " << c.atPeak;
  }
  // Equality never meets; "lower than" takes the lowest, the first of equals.
  const std::vector<float> y{50, 50, 10, 5, 5, 50, 50};
  EXPECT_TRUE(ThresholdRuns(y.data(), 2, 50, false, 3, true).empty());
  EXPECT_EQ(ThresholdRuns(y.data(), y.size(), 50, true, 3, true), std::vector<std::size_t>{3});
  // A run reaching the end is still proposed.
  const std::vector<float> z{0, 0, 70, 80};
  EXPECT_EQ(ThresholdRuns(z.data(), z.size(), 50, false, 25, true), std::vector<std::size_t>{3});
}

TEST(ArtifactStretches, WidenedByPreAndPostAndJoinedWithinTheQuietTime) {
  // Defaults at 256 Hz: pre -64, post 64, quiet 64 samples.
  std::vector<float> x(3000, 0.0f);
  x[1000] = -70;  // rectified it crosses 70 (inclusive)
  EXPECT_EQ(ArtifactStretches(x.data(), x.size(), 70, false, true, -64, 64, 64),
            (std::vector<Stretch>{{936, 1064}}));
  EXPECT_TRUE(ArtifactStretches(x.data(), x.size(), 70, false, false, -64, 64, 64).empty());
  x[1065] = 80;  // 65 apart: one stretch
  EXPECT_EQ(ArtifactStretches(x.data(), x.size(), 70, false, true, -64, 64, 64),
            (std::vector<Stretch>{{936, 1129}}));
  x[1065] = 0;
  x[1066] = 80;  // 66 apart: two
  EXPECT_EQ(ArtifactStretches(x.data(), x.size(), 70, false, true, -64, 64, 64),
            (std::vector<Stretch>{{936, 1064}, {1002, 1130}}));
  // Open at the end: no post time; negative post shortens, positive pre widens
  // forward; "lower than" with rectify: every magnitude at most 5.
  std::vector<float> e{0, 0, 0, 99, 99};
  EXPECT_EQ(ArtifactStretches(e.data(), e.size(), 70, false, true, -1, 10, 0), (std::vector<Stretch>{{2, 4}}));
  std::vector<float> q{9, -5, 4, 9, 9, 9};
  EXPECT_EQ(ArtifactStretches(q.data(), q.size(), 5, true, true, 1, -1, 0), (std::vector<Stretch>{{2, 1}}));
}

std::vector<float> Noise(std::size_t n) {
  std::vector<float> x(n);
  unsigned s = 12345;
  for (float& v : x) s = s * 1103515245u + 12345u, v = static_cast<float>((s >> 8) % 1000) - 500.0f;
  return x;
}

TEST(CorrelateTemplate, ACutTemplateMatchesItselfAndItsNegative) {
  const std::vector<float> x = Noise(600);
  std::valarray<float> t(&x[200], 40);
  const std::valarray<float> r = CorrelateTemplate(x.data(), x.size(), t);
  ASSERT_EQ(r.size(), 600u + 40 + 1);
  EXPECT_NEAR(r[200], 1.0f, 1e-6);
  EXPECT_LT(std::abs(r[100]), 0.9f);
  EXPECT_NEAR(CorrelateTemplate(x.data(), x.size(), std::valarray<float>(-t))[200], -1.0f, 1e-6);
  // The last 2T + 1 values are 0.
  for (std::size_t i = 600 - 40; i < r.size(); ++i) EXPECT_EQ(r[i], 0.0f) << i;
  // Too short a template: nothing; a signal shorter than the template: no lag.
  EXPECT_EQ(CorrelateTemplate(x.data(), x.size(), std::valarray<float>(1.0f, 5)).size(), 0u);
  const std::valarray<float> shortr = CorrelateTemplate(x.data(), 20, t);
  ASSERT_EQ(shortr.size(), 61u);
  EXPECT_EQ(std::abs(shortr).max(), 0.0f);
  // A flat window gives a value no threshold accepts.
  std::vector<float> flat(100, 3.0f);
  const std::valarray<float> f = CorrelateTemplate(flat.data(), flat.size(), t);
  EXPECT_FALSE(f[0] > 0.5f);
  EXPECT_TRUE(FindPeaks(f, 40, 0.5f, 0).empty());
}

TEST(CorrelateTemplate, AgreesWithNumpysSlidingPearson) {
  std::ifstream in(QEX_TEST_SOURCE_DIR + "/correlation_reference.txt");
  ASSERT_TRUE(in) << "correlation_reference.txt";
  std::size_t L = 0, T = 0;
  in >> L >> T;
  std::vector<float> x(L), t(T);
  std::vector<double> r(L - T);
  for (float& v : x) in >> v;
  for (float& v : t) in >> v;
  for (double& v : r) in >> v;
  ASSERT_TRUE(in);
  const std::valarray<float> got = CorrelateTemplate(x.data(), L, std::valarray<float>(t.data(), T));
  double worst = 0;
  // The last fitting window is left out, as in the form.
  for (std::size_t i = 0; i + 1 < r.size(); ++i) worst = std::max(worst, std::abs(got[i] - r[i]));
  EXPECT_LT(worst, 1e-5);
}

TEST(FindPeaks, MinimumDistanceAndStatistics) {
  std::valarray<float> r(0.0f, 200 + 10 + 1);
  r[20] = 0.95f, r[21] = 0.97f, r[22] = 0.93f, r[23] = 0.99f, r[40] = 0.91f;
  // d = 0: every lag above the threshold.
  EXPECT_EQ(FindPeaks(r, 10, 0.9f, 0), (std::vector<int>{20, 21, 22, 23, 40}));
  // d = 3: 21 beats 20, 23 beats 21; the scan stops 3 samples after the
  // best and resumes two later.
  EXPECT_EQ(FindPeaks(r, 10, 0.9f, 3), (std::vector<int>{23, 40}));
  // d = 3 after a peak the next two do not beat: lag p + 3 is skipped.
  std::valarray<float> s(0.0f, 100);
  s[10] = 0.99f, s[13] = 0.95f, s[14] = 0.95f;
  EXPECT_EQ(FindPeaks(s, 10, 0.9f, 3), (std::vector<int>{10, 14}));
  // Threshold strict; no room at all.
  EXPECT_TRUE(FindPeaks(r, 10, 0.99f, 0).empty());
  EXPECT_TRUE(FindPeaks(r, 10, 0.5f, 200).empty());

  Spacing sp;
  ASSERT_TRUE(DetectionSpacing({100, 356}, sp));
  EXPECT_EQ(sp.mean * 1000 / 256, 1000);
  EXPECT_EQ(sp.median, 256);
  EXPECT_EQ(sp.min, 256);
  EXPECT_EQ(sp.max, 256);
  ASSERT_TRUE(DetectionSpacing({0, 10, 30, 60}, sp));
  EXPECT_EQ(sp.median, 20);  // the upper middle of 10 20 30
  EXPECT_FALSE(DetectionSpacing({5}, sp));
}

TEST(TemplateFiles, ResampledToTheRecordingsRate) {
  std::ostringstream samples;
  for (int i = 0; i < 100; ++i) samples << i * 0.5f << '\t';
  const std::string at512 = Temp("t512.tmx", "<DOC>\n\t<Params SR=\"512\" Peak=\"50\"/>\n\t<Template Samples=\"" +
                                                 samples.str() + "\"/>\n</DOC>\n");
  Template t;
  ASSERT_EQ(ReadTemplateXml(at512, 256, t), 0);
  EXPECT_EQ(t.samples.size(), 50u);
  EXPECT_EQ(t.offset, 25);
  EXPECT_FLOAT_EQ(t.samples[10], 10.0f);  // value 20 of the file
  // Upsampling reads up to the last value and no further.
  ASSERT_EQ(ReadTemplateXml(at512, 1024, t), 0);
  EXPECT_EQ(t.samples.size(), 200u);
  EXPECT_FLOAT_EQ(t.samples[199], 49.5f);
  EXPECT_FLOAT_EQ(t.samples[197], 49.25f);

  // Same rate: the same samples and offset back.
  Template u{std::valarray<float>{1.5f, -2.25f, 3, 4, 5, 6, 7}, 3};
  const std::string saved = testing::TempDir() + "same.tmx";
  ASSERT_EQ(WriteTemplateXml(saved, 250, u), 0);
  ASSERT_EQ(ReadTemplateXml(saved, 250, t), 0);
  ASSERT_EQ(t.samples.size(), 7u);
  EXPECT_EQ(t.offset, 3);
  EXPECT_FLOAT_EQ(t.samples[1], -2.25f);

  // Unreadable, or without a rate: an error, the template untouched.
  t = u;
  EXPECT_EQ(ReadTemplateXml(Temp("bad.tmx", "<DOC><Params"), 256, t), -1);
  EXPECT_EQ(ReadTemplateXml(Temp("norate.tmx", "<DOC><Params Peak=\"1\"/><Template Samples=\"1\t2\t\"/></DOC>"), 256, t), -2);
  EXPECT_EQ(ReadTemplateXml(testing::TempDir() + "missing.tmx", 256, t), -1);
  EXPECT_EQ(t.samples.size(), 7u);
  // Text: the numbers at the recording's rate, offset n / 2.
  ASSERT_EQ(ReadTemplateText(Temp("t.txt", "1 2\n3\t4 5\n"), t), 0);
  EXPECT_EQ(t.samples.size(), 5u);
  EXPECT_EQ(t.offset, 2);
  EXPECT_EQ(ReadTemplateText(Temp("empty.txt", " \n"), t), -3);
}

TEST(ListFiles, WholeLinesAndNamesByTrigger) {
  const std::string longName(300, 'x');
  std::vector<std::string> lines;
  ASSERT_TRUE(ReadListLines(Temp("list.txt", "A\r\n\r\n" + longName + "\n  \nLeft hand\nB"), lines));
  EXPECT_EQ(lines, (std::vector<std::string>{"A", longName, "Left hand", "B"}));
  EXPECT_FALSE(ReadListLines(testing::TempDir() + "nolist.txt", lines));
  EXPECT_EQ(lines.size(), 4u);
  EXPECT_EQ(FirstWord("  Left hand"), "Left");
  EXPECT_EQ(FirstWord(" \t"), "");

  std::size_t used = 0;
  auto spots = NameTriggers({false, false, false, false}, 3, false, used);
  ASSERT_EQ(spots.size(), 3u);  // the surplus trigger is ignored
  EXPECT_EQ(used, 3u);
  EXPECT_EQ(spots[2].name, 2u);
  EXPECT_EQ(spots[2].first, 2u);
  // A skip trigger consumes a name and yields nothing.
  spots = NameTriggers({false, true, false}, 3, false, used);
  ASSERT_EQ(spots.size(), 2u);
  EXPECT_EQ(spots[1].name, 2u);
  EXPECT_EQ(spots[1].first, 2u);
  EXPECT_EQ(used, 3u);
  // State mode: pairs; an odd last trigger stays pending.
  auto states = NameTriggers({false, false, false, false, false}, 5, true, used);
  ASSERT_EQ(states.size(), 2u);
  EXPECT_EQ(states[1].name, 1u);
  EXPECT_EQ(states[1].first, 2u);
  EXPECT_EQ(states[1].last, 3u);
  EXPECT_EQ(used, 2u);
}

}  // namespace

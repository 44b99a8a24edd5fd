// The plot-box rules, the macro dialog's resolution texts, the spectra file
// names and the threshold texts: tables of cases.
#include "psdkit/spectrumbox.h"

#include <gtest/gtest.h>

#include <QLocale>
#include <QString>
#include <cfloat>
#include <cmath>

#include "psdkit/macroforms.h"
#include "psdkit/spectrapages.h"
#include "psdkit/spectrasave.h"
#include "support/test_support.h"

// Feeds fixed inputs to the number and text rules behind the spectrum display and compares the
// results, without opening a recording. Tick figures come from a SpectrumPlotBox, whose vertical
// range must be set before they are read: a top of 250 gives steps of 50, hence 5 majors. The
// tests are independent, but the last one changes the process-wide default locale and has to put
// it back.
TEST(SpectrumPlotBox, VerticalTicksAndLabels) {
  struct Case {
    double top;
    double step;
    int majors, minors, decimals;
  } const cases[] = {
      {8.0, 2.0, 4, 16, 2}, {1.0, 0.2, 5, 20, 3}, {250.0, 50.0, 5, 25, 0}, {30.0, 10.0, 3, 12, 1}};
  for (Case const& c : cases) {
    SpectrumPlotBox box;
    box.SetYRange(0.0, c.top);
    EXPECT_DOUBLE_EQ(box.TickStep(), c.step) << c.top;
    EXPECT_EQ(box.MajorCount(), c.majors) << c.top;
    EXPECT_EQ(box.MinorCount(), c.minors) << c.top;
    EXPECT_EQ(psdkit::LabelDecimals(box.Extent()), c.decimals) << c.top;
  }
  // Given tick counts win; the phase range has four majors and eight minors.
  SpectrumPlotBox phase;
  phase.SetYRange(-180, 180, 4, 8);
  EXPECT_EQ(phase.MajorCount(), 4);
  EXPECT_EQ(phase.MinorCount(), 8);
}

TEST(SpectrumPlotBox, FrequencyLabelsCoherenceLineAndEmptyRanges) {
  EXPECT_EQ(psdkit::LabelledTicks(0, 4), (std::vector<int>{0, 1, 2, 3, 4}));
  std::vector<int> every5;
  // Ends at 30: over 0 to 32 only multiples of five are labelled, so the range's end gets no
  // label.
  for (int i = 0; i <= 32; i += 5) every5.push_back(i);
  EXPECT_EQ(psdkit::LabelledTicks(0, 32), every5);
  // A zero-wide range neither divides by zero nor labels anything past f0.
  EXPECT_EQ(psdkit::FreqFraction(3.0, 2.0, 2.0), 0.0);
  EXPECT_LE(psdkit::LabelledTicks(2, 2).size(), 1u);

  // The level is 1 - 0.001^(1 / (n - 1)): for 11 the power is about 0.501, leaving 0.499. For 1
  // the exponent would divide by zero, so 0 is expected.
  EXPECT_NEAR(psdkit::CoherenceLevel(11), 1 - std::pow(0.001, 0.1), 1e-12);
  EXPECT_NEAR(psdkit::CoherenceLevel(11), 0.499, 1e-3);
  EXPECT_EQ(psdkit::CoherenceLevel(1), 0.0);
  EXPECT_EQ(SpectrumPlotBox::MaxOverBins(nullptr, 0, 10, false), -DBL_MAX);

  // One palette of eight band colours, however many windows are opened.
  EXPECT_EQ(SpectrumDisplay::BandColors().size(), 8u);
}

TEST(SpectralMacroDialog, ResolutionTexts) {
  struct Case {
    unsigned rate;
    double seconds;
    char const *samples, *resolution, *padding;
  } const cases[] = {{256, 1.0, "256  (256)", "1.00000", "0  (0%)"},
                     // The engine transforms any length: no padding to 512.
                     {500, 1.0, "500  (500)", "1.00000", "0  (0%)"},
                     {250, 2.0, "500  (500)", "0.50000", "0  (0%)"},
                     {1, 1.0, "1  (1)", "1.00000", "0  (0%)"},
                     {256, 0.001, "0  (0)", "***", "0  (0%)"}};
  for (Case const& c : cases) {
    // Resolution is 1 / seconds: 2 s gives 0.50000. At 256 Hz, 0.001 s is 0.256 samples, shown as
    // 0, and the resolution becomes asterisks.
    psdkit::ResolutionTexts t = psdkit::Resolution(c.rate, c.seconds);
    EXPECT_EQ(t.samples, c.samples) << c.rate;
    EXPECT_EQ(t.resolution, c.resolution) << c.rate;
    EXPECT_EQ(t.padding, c.padding) << c.rate;
  }
}

TEST(SpectraFiles, NamesAreOneSafeComponent) {
  EXPECT_EQ(psdkit::SpectraFileName("+Rest", "P01", "Hanning", 2.0, 50, "rec01"),
            "+Rest_P01_Hanning_2_50_rec01.xml");
  EXPECT_EQ(psdkit::SpectraFileName("+A", "P", "Hamming", 0.5, 0, "r"), "+A_P_Hamming_0_0_r.xml");
  // Leading dots vanish, while an inner ".." becomes one underscore, so ".." alone ends up empty.
  struct Case {
    char const *in, *out;
  } const cases[] = {{"../../etc", "___etc"}, {"a/b\\c", "a_b_c"},  {"..", ""},
                     {".hidden", "hidden"},   {"x\ny\tz", "x_y_z"}, {"Jo..e", "Jo_e"},
                     {"ok name", "ok name"}};
  for (Case const& c : cases) {
    std::string s = psdkit::SafeComponent(c.in);
    EXPECT_EQ(s.find('/'), std::string::npos) << c.in;
    EXPECT_EQ(s.find(".."), std::string::npos) << c.in;
    EXPECT_EQ(s, c.out) << c.in;
  }
  std::string name = psdkit::SpectraFileName("+../../x", "../P", "W", 1, 0, "r");
  EXPECT_EQ(name.find('/'), std::string::npos);
}

TEST(SpectraPage, ThresholdTexts) {
  // -1 marks refused text; accepted values lie above 0 and up to 1 inclusive, so it cannot be
  // mistaken for a threshold.
  for (auto [text, value] : std::vector<std::pair<char const*, double>>{
           {"0.01", 0.01}, {"1", 1.0}, {"0", -1}, {"-0.1", -1}, {"1.5", -1}, {"abc", -1}, {"", -1}})
    EXPECT_DOUBLE_EQ(psdkit::ParseThreshold(text), value) << text;
  qextest::CommaLocale comma;
  if (!comma.Available()) GTEST_SKIP() << "no decimal-comma locale";
  QLocale::setDefault(QLocale(QLocale::German));
  // The listed values still read, and so does what the user types.
  EXPECT_DOUBLE_EQ(psdkit::ParseThreshold("0.05"), 0.05);
  EXPECT_DOUBLE_EQ(psdkit::ParseThreshold("0,005"), 0.005);
  // Without this, later tests in the process would read numbers the German way. The checks above
  // are EXPECT, which do not return on failure, so this line is still reached.
  QLocale::setDefault(QLocale::c());
}

/*
 * Checks how computed spectra are listed in the export form and written out as tab-separated text.
 * Fixture opens a synthetic recording of pure sines, and its Add computes one result into the
 * manager; a form built on that manager afterwards lists the results and turns the selected rows
 * into text. Lines splits that text and ExpectValues compares the numbers with what the sines must
 * give. The measure, amplitude, is a global setting that the fixture makes before any spectrum is
 * computed.
 */
#include "formkit/spectra/spectraexport.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QImage>
#include <QPushButton>
#include <QTreeWidget>
#include <cmath>
#include <cstdlib>

#include "freqstore/spectramacro.h"
#include "freqstore/spectramgr.h"
#include "freqstore/spectresult.h"
#include "support/synthetic_recording.h"
#include "support/test_support.h"
#include "syscore/platformobject.h"
#include "tracecore/sensors.h"

namespace {

// The lines of an export, each split at its tabs (the empty field after the
// last tab dropped).
std::vector<std::vector<std::string>> Lines(std::string const& text) {
  std::vector<std::vector<std::string>> out;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find("\r\n", at);
    std::string line = text.substr(at, end - at);
    EXPECT_EQ(line.back(), '\t');
    std::vector<std::string> fields;
    size_t f = 0;
    for (size_t t; (t = line.find('\t', f)) != std::string::npos; f = t + 1) fields.push_back(line.substr(f, t - f));
    out.push_back(fields);
    at = end + 2;
  }
  return out;
}

// Amplitudes 1 at E1's bin 1 and E2's bin 2, about 0 elsewhere.
void ExpectValues(std::vector<std::string> const& fields, size_t from) {
  // from is the number of leading text fields: 2 with label and contrast, 0 without. The six
  // values are bins 1 to 3 of E1, then of E2. ASSERT leaves just this helper, before an index
  // could run past the fields.
  ASSERT_EQ(fields.size(), from + 6);
  double const want[6] = {1, 0, 0, 0, 1, 0};
  for (int k = 0; k < 6; ++k) EXPECT_NEAR(std::stod(fields[from + k]), want[k], 1e-5) << k;
}

// 8 Hz recordings of 4 s: sensor E1 a 1 Hz sine, E2 a 2 Hz sine; state events
// "A" at 0 and 2 s give two one-second steps (N = 8, bins 1 to 3).
struct Fixture {
  Fixture() : rec(Spec()), mgr(&platform, SpectraMgr::TTestPerInterval, nullptr) {
    EXPECT_EQ(rec.Open(), 0);
    SPECT::GetGlobals()->SetMeasEntity(SPECT::Entity::Amplitude);
  }
  static qextest::SyntheticSpec Spec() {
    qextest::SyntheticSpec spec;
    spec.rate = 8;
    spec.seconds = 4;
    spec.sensors = qextest::EEGSensors(2);
    // Sample k lies at k / 8 s, so sensor s has a sine of s + 1 Hz. Whole periods fit into a
    // one-second step, which keeps the amplitude in a single bin.
    spec.value = [](int s, long long k) { return static_cast<float>(std::sin(2 * M_PI * (s + 1) * k / 8.0)); };
    // Start and length are in samples: 16 is 2 s at 8 Hz, and 8 is one second.
    spec.events = {{"A", Event::Class::State, 0, 8}, {"A", Event::Class::State, 16, 8}};
    return spec;
  }
  SpectMacroResult* Add(char const* name, int contrast, double seconds = 1.0) {
    SpectraMacro m;
    m.SetFFTSeconds(seconds);
    m.SetTimeIntervalSelectMode(SpectraMacro::ByStateEvents);
    m.SetAcceptStateList({"A"});
    m.SetContrastValue(contrast);
    SpectMacroResult* r = mgr.CreateNewSpectra(&m);
    r->GetMacro().SetName(name);
    r->ComputeFFT(&rec, nullptr);
    return r;
  }
  WinPlatform platform;
  qextest::SyntheticRecording rec;
  SpectraMgr mgr;
};

TEST(SpectraExportForm, HeaderAndLinesOfOneResult) {
  Fixture f;
  f.Add("Rest", 3);
  TSpectraExportForm form(nullptr, &f.mgr);
  EXPECT_TRUE(form.BitBtnOk->isEnabled());
  EXPECT_FALSE(form.findChild<QWidget*>("rgSortMode")->isVisible());
  ASSERT_EQ(form.lvSpectra->topLevelItemCount(), 1);
  EXPECT_EQ(form.lvSpectra->topLevelItem(0)->text(0), "Rest");
  EXPECT_EQ(form.lvSpectra->topLevelItem(0)->text(1), "2");
  EXPECT_EQ(form.lvSpectra->topLevelItem(0)->text(2), "3");
  auto lines = Lines(form.ExportText());
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], (std::vector<std::string>{"Macro", "Contrast", "E1(1)", "E1(2)", "E1(3)", "E2(1)", "E2(2)",
                                                "E2(3)"}));
  for (int j : {1, 2}) {
    EXPECT_EQ(lines[j][0], "Rest");
    EXPECT_EQ(lines[j][1], "3");
    ExpectValues(lines[j], 2);
  }
  for (QCheckBox* c : {form.cbHeader, form.cbLabel, form.cbContrast}) c->setChecked(false);
  lines = Lines(form.ExportText());
  ASSERT_EQ(lines.size(), 2u);
  ExpectValues(lines[0], 0);
}

TEST(SpectraExportForm, OnlyResultsOfTheMainResolutionAndSelectedRows) {
  Fixture f;
  // At 8 Hz half a second is N = 4 samples and bins 2 Hz apart, against 1 Hz for the other two.
  f.Add("Half", 1, 0.5);  // listed first but another resolution
  f.Add("One", 1);
  f.Add("Two", 2);
  TSpectraExportForm form(nullptr, &f.mgr);
  ASSERT_EQ(form.lvSpectra->topLevelItemCount(), 2);
  EXPECT_TRUE(form.lvSpectra->topLevelItem(1)->isSelected());
  // Rows start out selected, so taking One off leaves Two as the source of both data lines.
  form.lvSpectra->topLevelItem(0)->setSelected(false);
  auto lines = Lines(form.ExportText());
  // The header follows the first result (N = 4: bin 1 of each sensor at 2 Hz),
  // each line its own result's length.
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], (std::vector<std::string>{"Macro", "Contrast", "E1(2)", "E2(2)"}));
  for (int j : {1, 2}) {
    EXPECT_EQ(lines[j][0], "Two");
    ExpectValues(lines[j], 2);
  }
}

TEST(SpectraExportForm, WritesTheFileAndReportsFailures) {
  Fixture f;
  f.Add("Rest", 3);
  TSpectraExportForm form(nullptr, &f.mgr);
  std::string dir = qextest::MakeTempDir();
  // Answers the question for a path at once, where a file dialog would wait for a user.
  form.chooseFile = [&](std::string& p) {
    p = dir + "/out.txt";
    return true;
  };
  form.BitBtnOkClick();
  EXPECT_EQ(form.result(), QDialog::Accepted);
  EXPECT_EQ(qextest::ReadFile(dir + "/out.txt"), form.ExportText());
  // Recorded from here on, so the one box counted below is that of the failed export into a folder
  // that does not exist.
  qextest::BoxRecorder boxes;
  EXPECT_EQ(form.Export(dir + "/missing/out.txt"), -1);
  EXPECT_EQ(boxes.boxes.size(), 1u);

  // A form without a manager must still open, with an empty list and OK disabled.
  TSpectraExportForm none(nullptr, nullptr);
  EXPECT_FALSE(none.BitBtnOk->isEnabled());
  EXPECT_EQ(none.lvSpectra->topLevelItemCount(), 0);

  // A picture of the form, kept for a look when QEX_SCREENSHOT_DIR names a folder.
  form.show();
  QImage shot = form.grab().toImage();
  EXPECT_EQ(shot.width(), 313);
  if (char const* dir = std::getenv("QEX_SCREENSHOT_DIR")) {
    EXPECT_TRUE(shot.save(QString::fromStdString(std::string(dir) + "/spectraexport_form.png")));
  }
}

}  // namespace

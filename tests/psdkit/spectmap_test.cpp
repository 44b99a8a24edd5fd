// The spectral map window over a synthetic recording of 10 Hz sines at
// 500 Hz: the maps' labels, values and ranges, the cartoon steps, the map
// options dialog, the plot sets in the profile, the window without a
// spectrum, and when the spectra are computed again.
#include "psdkit/spectmap.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <set>

#include "../rawviewer/workbench_fixture.h"
#include "freqstore/freqstore.h"
#include "psdkit/macroforms.h"
#include "psdkit/spect3ddlg.h"
#include "support/synthetic_recording.h"
#include "support/test_modal.h"
#include "support/test_shots.h"
#include "support/text_capture.h"
#include "syscore/filepath.h"
#include "syscore/user.h"
#include "tracecore/recording/eegfileinfo.h"
#include "tracecore/recording/traceinfo.h"
#include "widgets/panekit/globalwindow.h"
#include "widgets/widgetextras/bmpframe.h"
#include "widgets/widgetextras/commands.h"
#include "widgets/widgetextras/messageevent.h"

namespace {

constexpr unsigned kRate = 500;

// Maps of given epochs (first sample, map tag), each 2 s long; none given:
// the main result's own selection.
class TaggedMaps : public SpectMap {
 public:
  using SpectMap::SpectMap;
  // Pairs of first sample and tag. While this is empty the window works on the main result's own
  // intervals.
  std::vector<std::pair<unsigned, int>> epochs;
  void GetEventList(XTimeList& list) override {
    list.clear();
    EEGTraceInfoType* tit = GetRecording()->GetTIT();
    if (epochs.empty()) {
      // Without a computed spectrum there is no main result, and the list stays empty.
      if (GetManager()->GetMain()) GetManager()->GetMain()->GetEventList(GetRecording(), list, nullptr);
      return;
    }
    for (auto [first, tag] : epochs) {
      // Each epoch covers 2 * kRate = 1000 samples, 2 s. The tag set next decides which map of the
      // cartoon shows it.
      std::unique_ptr<XTimeInterval> iv(tit->CreateTimeInterval(Sample::Real, first, 2 * kRate, kRate));
      iv->SetTags(tag, 0);
      list.Append(*iv);
    }
  }
};

// 20 sensors of 10 Hz sines (sensor i with amplitude i + 1) for 16 s.
class SpectralMaps {
 public:
  // The order matters: the recording and the bands must be ready before the FFT runs, and the
  // profile must be written before the window is made, because the grid size and the plot sets
  // reach the window through it.
  SpectralMaps(bool withSpectrum, bool is3D, int rows, int cols) {
    qextest::SyntheticSpec spec;
    spec.rate = kRate;
    spec.seconds = 16;
    spec.sensors = qextest::EEGSensors(20);
    spec.value = [](int s, long long k) {
      return static_cast<float>((s + 1) * std::sin(2 * M_PI * 10 * k / double(kRate)));
    };
    rec = std::make_unique<qextest::SyntheticRecording>(spec);
    EXPECT_EQ(rec->Open("/tmp/somewhere/rec01.syn"), 0);
    std::vector<ElectInfo> electrodes;
    for (int i = 0; i < 20; ++i) {
      // Spreads the sensors over five columns and four rows, x from -0.8 to 0.8 and y from -0.6 to
      // 0.6. Sensor 7 lands in column 2, row 1, at (0, -0.2).
      const double x = -0.8 + 0.4 * (i % 5), y = -0.6 + 0.4 * (i / 5);
      rec->Sensor(i)->SetCoords2D({x, y});
      electrodes.emplace_back(rec->Sensor(i)->GetName().c_str(), x, y, 0.0);
    }
    mgr = std::make_unique<SpectraMgr>(GW().GetPlatform(), SpectraMgr::TTest, nullptr);
    struct Named {
      double lo, hi;
      char const* name;
    };
    int b = 0;
    for (Named n :
         {Named{8, 12, "Alpha"}, Named{1, 4, "Delta"}, Named{4, 8, "Theta"}, Named{13, 30, "Beta"}}) {
      // Sets the first four bands and leaves the rest as the manager made them. The 10 Hz sine
      // falls into band 0, 8 to 12 Hz.
      SPECT::Band& band = mgr->GetBand(static_cast<unsigned>(b++));
      band.lo = n.lo;
      band.hi = n.hi;
      std::snprintf(band.name, sizeof band.name, "%s", n.name);
    }
    if (withSpectrum) {
      SpectraMacro macro;
      macro.SetFFTSeconds(1.0);
      macro.SetOverlapPerc(0);
      macro.SetDSPWindowStr("Hanning");
      macro.SetTimeIntervalSelectMode(SpectraMacro::AllRecording);
      main = mgr->CreateNewSpectra(&macro);
      main->ComputeFFT(rec.get(), nullptr);
      // The manager's main result is what the maps read. Tests that pass withSpectrum as false
      // leave it null, and the window then has to ask for a spectrum.
      mgr->SetMain(main);
    }
    // Every test starts from default plot sets.
    for (int i = 0; i < 16; ++i)
      psdkit::WritePlotSet(GW().GetUser(), ("PlotSheet_" + std::to_string(i)).c_str(), {});
    psdkit::WritePlotSet(GW().GetUser(), "SpectMap", {});
    GW().GetUser()->PutInt("SpectMap", "bCartoonMode", 0);
    GW().GetUser()->PutInt("SpectMap", "NumRows", rows);
    GW().GetUser()->PutInt("SpectMap", "NumCols", cols);
    window = new TaggedMaps(GW(), rec.get(), mgr.get(), is3D, electrodes);
    host = rawtest::HostInWorkbench(window, 1200, 800);
    window->Create();
  }
  // The windows must go first, since they still point to the recording and the manager. The file
  // is closed after them, and the members are released last.
  ~SpectralMaps() {
    GW().ClearWinAndChilds();
    rec->FileClose();
  }
  // Gives null when the window at that place is not a spectral map.
  TSpectralMapWindow* Map(int i) const { return dynamic_cast<TSpectralMapWindow*>(window->GetMapWindow(i)); }
  void Shot(char const* name) {
    window->repaint();
    QApplication::processEvents();
    qextest::SaveShot(host, name);
  }

  // Declared first, so it is constructed before the recording, the manager and the window that
  // need it, and destroyed after them.
  rawtest::Workbench wb;
  std::unique_ptr<qextest::SyntheticRecording> rec;
  std::unique_ptr<SpectraMgr> mgr;
  SpectMacroResult* main = nullptr;
  TaggedMaps* window = nullptr;
  TBmpMenuMDIChild* host = nullptr;
};

using qextest::AnswerLater;

}  // namespace

TEST(SpectralMapWindow, MapsShowTheBandMeasuresOfEverySensor) {
  SpectralMaps w(true, false, 2, 3);
  w.window->FirstFill();
  ASSERT_EQ(w.window->GetMapCount(), 6);
  // A fresh profile: band 0, measure 0, auto-scale, no zero minimum, 0 to 50.
  SPECT::PlotSet const set = psdkit::ReadPlotSet(GW().GetUser(), "PlotSheet_never_written");
  EXPECT_EQ(set.Band, 0);
  EXPECT_EQ(set.Meas, SPECT::Meas::Power);
  EXPECT_TRUE(set.AutoScale);
  EXPECT_FALSE(set.ZeroMin);
  EXPECT_DOUBLE_EQ(set.LoScale, 0.0);
  EXPECT_DOUBLE_EQ(set.HiScale, 50.0);
  // Map values are the sensors' band measures in electrode order.
  std::vector<double> const values = w.Map(0)->GetValues();
  ASSERT_EQ(values.size(), 20u);
  // The values must be the very numbers held in the spectrum, so the maps may neither scale nor
  // reorder them.
  for (int i = 0; i < 20; ++i)
    EXPECT_DOUBLE_EQ(values[i], w.main->GetSpectrum(w.rec->Sensor(i))->GetMeasure(0, SPECT::Meas::Power))
        << i;
  std::string const band = w.mgr->GetBand(0).name, meas = w.mgr->GetBandMeasName(0);
  EXPECT_EQ(std::string(w.Map(0)->GetLabel()), "Band: " + band + " - Measure: " + meas);
  EXPECT_EQ(std::string(w.Map(0)->GetMeasureUnit()), w.mgr->GetBandMeasUnit(SPECT::Meas::Power));
  w.Shot("spectmap_2d");

  // Five columns or more: the short label.
  w.window->ResetWindows(1, 5);
  // The new grid needs a fresh fill before its labels can be read.
  w.window->SetMapValues(true);
  EXPECT_EQ(std::string(w.Map(4)->GetLabel()), band + " - " + meas);
}

TEST(SpectralMapWindow, CartoonStepsFromTheIntervalTags) {
  SpectralMaps w(true, false, 2, 3);
  w.window->FirstFill();
  // The tags are 0, 1 and 3, so tag 2 has no interval. Four maps count as in use, the highest tag
  // plus one, and maps 4 and 5 must be blanked.
  w.window->epochs = {{0, 0}, {2 * kRate, 1}, {4 * kRate, 3}};
  w.window->SetCartoonMode(true);
  EXPECT_TRUE(w.window->GetSinglePalette());
  EXPECT_EQ(w.window->GetMapsInUse(), 4);
  for (int i = 4; i < 6; ++i) {
    EXPECT_STREQ(w.Map(i)->GetLabel(), "---") << i;
    EXPECT_STREQ(w.Map(i)->GetMeasureUnit(), "++") << i;
    for (double v : w.Map(i)->GetValues()) EXPECT_EQ(v, 0.0);
  }
  // Every step reads alike, in seconds from the first step's begin; the
  // first step's time of day is in the title.
  EXPECT_STREQ(w.Map(0)->GetLabel(), "0.000 - 2.000 sec.");
  EXPECT_STREQ(w.Map(1)->GetLabel(), "2.000 - 4.000 sec.");
  // Map 3 shows the third epoch: it begins at sample 2000, which is 4 s at 500 Hz. The place comes
  // from the tag, the times from the samples.
  EXPECT_STREQ(w.Map(3)->GetLabel(), "4.000 - 6.000 sec.");
  EXPECT_NE(std::string(w.window->GetTitle()).find("   From: "), std::string::npos) << w.window->GetTitle();
  // Steps 0, 1 and 3 have spectra of their own; the cartoon set's range goes to every map, auto off.
  EXPECT_GT(w.Map(3)->GetValues()[19], 0.0);
  double lo = 0, hi = 0;
  // Started with the opposite of the expected value, so that a GetRange that left it alone would
  // fail the check.
  bool autoScale = true, zeroMin = true;
  // Map 2 has no interval of its own but must still carry the common range, or its colours could
  // not be compared with those of its neighbours.
  w.Map(2)->GetRange(lo, hi, autoScale, zeroMin);
  EXPECT_FALSE(autoScale);
  EXPECT_GT(hi, 0.0);
  w.Shot("spectmap_cartoon");
}

TEST(SpectralMapWindow, AutoScaleWithZeroMinimumGoesFromZeroToTheGlobalMaximum) {
  SpectralMaps w(true, false, 1, 2);
  w.window->FirstFill();
  SPECT::PlotSet set = w.Map(0)->GetPlotSet();
  set.ZeroMin = true;
  w.Map(0)->SetPlotSet(set, false);
  // The second map gets another measure and no zero minimum. The first map's upper limit must
  // still be the largest value found over both maps.
  set.ZeroMin = false;
  set.Meas = SPECT::Meas::Amplitude;
  w.Map(1)->SetPlotSet(set, false);
  // A return of 0 means that the maps were filled; the maximum below is taken from those values.
  ASSERT_EQ(w.window->SetMapValues(true), 0);
  double gmax = 0.0;
  for (int m = 0; m < 2; ++m)
    for (double v : w.Map(m)->GetValues()) gmax = std::max(gmax, v);
  double lo = -1, hi = -1;
  bool autoScale = false, zeroMin = true;
  w.Map(0)->GetRange(lo, hi, autoScale, zeroMin);
  EXPECT_DOUBLE_EQ(lo, 0.0);
  EXPECT_DOUBLE_EQ(hi, gmax);
  EXPECT_TRUE(autoScale);
}

TEST(SpectralMapWindow, GrownGridKeepsItsMapsAndTheirStoredPlotSets) {
  SpectralMaps w(true, false, 2, 3);
  w.window->FirstFill();
  std::vector<TMapWindow*> before;
  for (int i = 0; i < 6; ++i) before.push_back(w.window->GetMapWindow(i));
  SPECT::PlotSet set;
  set.Band = 2;
  set.Meas = SPECT::Meas::RelPower;
  w.Map(5)->SetPlotSet(set, true);
  // Maps 7 and 8 do not exist in the 2 x 3 grid. Their sections are written beforehand so that the
  // larger grid finds them when it makes those maps.
  GW().GetUser()->PutInt("PlotSheet_7", "SpectralBand", 3);
  GW().GetUser()->PutInt("PlotSheet_8", "SpectralMeas", 42);  // a damaged profile
  w.window->ResetWindows(3, 3);
  // Compares addresses: the first six windows must be the same objects, not new ones with equal
  // settings.
  for (int i = 0; i < 6; ++i) EXPECT_EQ(w.window->GetMapWindow(i), before[i]) << i;
  EXPECT_EQ(w.Map(5)->GetPlotSet().Band, 2);
  EXPECT_EQ(w.Map(7)->GetPlotSet().Band, 3);
  // 42 is no measure, so the plot set falls back to Power instead of passing the number on as an
  // index.
  EXPECT_EQ(w.Map(8)->GetPlotSet().Meas, SPECT::Meas::Power);
  EXPECT_EQ(w.window->SetMapValues(true), 0);
}

TEST(SpectralMapWindow, ARepaintOrAMapOptionDoesNotComputeAgain) {
  SpectralMaps w(true, false, 2, 3);
  w.window->FirstFill();
  const int computed = w.window->GetRecomputeCount();
  // The main result's own selection at 500 Hz needs no new computation.
  EXPECT_EQ(computed, 0);
  w.window->repaint();
  SPECT::PlotSet set = w.Map(1)->GetPlotSet();
  // Another band is read from the spectra already at hand, so the counter must not move.
  set.Band = 1;
  w.Map(1)->SetPlotSet(set, true);
  w.window->SetMapValues(true);
  EXPECT_EQ(w.window->GetRecomputeCount(), computed);
  // The explicit command computes even though nothing has changed, and raises the counter by
  // exactly one.
  w.window->CmRecompute();
  EXPECT_EQ(w.window->GetRecomputeCount(), computed + 1);
}

TEST(SpectralMapWindow, CancellingTheSpectrumLeavesEmptyMapsAndAsksOnce) {
  SpectralMaps w(false, false, 2, 3);
  int asked = 0;
  // Must be set up before the repaint: painting without a spectrum opens a modal dialog, and
  // nothing else in the test would close it.
  AnswerLater<QDialog>([&](QDialog* d) {
    ++asked;
    d->reject();
  });
  w.window->repaint();
  QApplication::processEvents();
  (void)QTest::qWaitFor([&] { return asked != 0; }, 60000);
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(w.mgr->GetMain(), nullptr);
  // No empty maps: the window says how to compute a spectrum instead.
  EXPECT_FALSE(w.Map(0)->isVisible());
  EXPECT_TRUE(w.window->ShowsNoSpectrum());
  // A second paint still finds no spectrum. It must remember the refusal, or the dialog would come
  // back with each repaint.
  w.window->repaint();
  QApplication::processEvents();
  EXPECT_EQ(asked, 1);
  // Still usable: commands without a spectrum do nothing harmful.
  EXPECT_TRUE(w.window->EvCommand(SpectMap::CM_RECOMPUTE));
  EXPECT_FALSE(w.window->IsCommandEnabled(SpectMap::CM_TABLE));
  // Index 6 is one past the last of the six maps, and there is no spectrum to set options for
  // either.
  EXPECT_EQ(w.window->SetMapOptions(6), -1);
}

TEST(SpectralMapWindow, TwoDimensionalWindowHasNoLockViewsOrSlider) {
  // Runs the same checks on both kinds of window, so that a command absent in 2D is also shown to
  // be present in 3D.
  for (bool is3D : {false, true}) {
    SpectralMaps w(true, is3D, 1, 2);
    QMenu* menu = w.window->GetChildMenu();
    ASSERT_NE(menu, nullptr);
    for (int id : {SpectMap::CM_LOCK, SpectMap::CM_TOP, SpectMap::CM_LEFT, SpectMap::CM_RIGHT,
                   SpectMap::CM_FRONT, SpectMap::CM_BACK})
      EXPECT_EQ(widgetextras::FindCommand(menu, id) != nullptr, is3D) << id;
    PToolbar* bar = w.window->GetToolbar(1);
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(widgetextras::FindCommand(bar, SpectMap::CM_LOCK) != nullptr, is3D);
    // The slider is found by its object name, which is its control number as text.
    EXPECT_EQ(bar->findChild<QSlider*>("16329") != nullptr, is3D);
    if (is3D) {
      w.window->FirstFill();
      w.Shot("spectmap_3d");
    }
  }
}

TEST(SpectralMapOptions, LimitsBandSelectionAndRelativePower) {
  SpectralMaps w(true, false, 1, 2);
  struct Case {
    char const* min;
    char const* max;
    double wantLo, wantHi;
  };
  // A pair is taken only if both limits are usable numbers in rising order; otherwise both old
  // limits, 1 and 20, stay. "10" with "5" runs backwards, "x" is no number, and 1e40 is beyond the
  // range of a float. Only 2.5 with 7 gets through.
  for (Case c : {Case{"10", "5", 1.0, 20.0}, Case{"2.5", "7", 2.5, 7.0}, Case{"x", "7", 1.0, 20.0},
                 Case{"1e40", "1e41", 1.0, 20.0}}) {
    Spect3DDlg dlg(w.window, GW().GetPlatform(), w.mgr.get());
    // Set before SetupWindow, which fills the controls from the plot set. Values set later would
    // not reach the edit fields.
    dlg.PlotSet.LoScale = 1.0;
    dlg.PlotSet.HiScale = 20.0;
    dlg.SetupWindow();
    dlg.rbBand[4]->setChecked(true);
    dlg.rbMeas[SPECT::Meas::MeanFreq]->setChecked(true);
    dlg.ebMin->setText(c.min);
    dlg.ebMax->setText(c.max);
    // Closing with Accepted reads the controls back into the plot set.
    dlg.done(QDialog::Accepted);
    EXPECT_DOUBLE_EQ(dlg.PlotSet.LoScale, c.wantLo) << c.min;
    EXPECT_DOUBLE_EQ(dlg.PlotSet.HiScale, c.wantHi) << c.max;
    EXPECT_EQ(dlg.PlotSet.Band, 4);
    EXPECT_EQ(dlg.PlotSet.Meas, SPECT::Meas::MeanFreq);
  }
  Spect3DDlg rel(w.window, GW().GetPlatform(), w.mgr.get());
  // Cartoon steps share one plot set, so "apply to all" stays ticked and cannot be changed.
  rel.Cartoon = true;
  rel.ApplyToAll = true;
  rel.SetupWindow();
  EXPECT_FALSE(rel.cbApplyAll->isEnabled());
  EXPECT_TRUE(rel.cbApplyAll->isChecked());
  // A real click is needed: setChecked would change the button without sending the clicked signal.
  // Relative power then presets the range 0 to 100 with a zero minimum and no auto-scale.
  rel.rbMeas[SPECT::Meas::RelPower]->click();
  rel.done(QDialog::Accepted);
  EXPECT_DOUBLE_EQ(rel.PlotSet.LoScale, 0.0);
  EXPECT_DOUBLE_EQ(rel.PlotSet.HiScale, 100.0);
  EXPECT_TRUE(rel.PlotSet.ZeroMin);
  EXPECT_FALSE(rel.PlotSet.AutoScale);

  // Limits are read with the decimal mark they are shown with.
  struct Shown {
    char const* text;
    char const* mark;
    bool ok;
    double value;
  };
  // A comma counts as the decimal mark only when the mark is a comma, while a point is taken
  // either way. Blanks around the number are allowed; text after it and an empty field are
  // refused.
  for (Shown c :
       {Shown{"2,5", ",", true, 2.5}, Shown{"2.5", ",", true, 2.5}, Shown{"2,5", ".", false, 0},
        Shown{" -7.25 ", ".", true, -7.25}, Shown{"1.5x", ".", false, 0}, Shown{"", ".", false, 0}}) {
    double v = 0;
    EXPECT_EQ(psdkit::ParseShownNumber(c.text, v, c.mark), c.ok) << c.text;
    if (c.ok) {
      EXPECT_DOUBLE_EQ(v, c.value) << c.text;
    }
  }

  // The stored band selection keeps any band, the eighth too.
  for (auto [stored, kept] : {std::pair{"00000001", "00000001"}, std::pair{"00000000", "10000000"},
                              std::pair{"01000000", "01000000"}}) {
    // Each character stands for one band. A string of eight zeros would leave no band to show, so
    // it becomes the first band; a choice of the eighth band alone must stay.
    GW().GetPlatform()->WriteCfgString("Spectrum", "BandSelect", stored);
    Spect3DDlg dlg(w.window, GW().GetPlatform(), w.mgr.get());
    // Setting up the dialog is enough to correct the stored string; it is not accepted at any
    // point.
    dlg.SetupWindow();
    EXPECT_EQ(GW().GetPlatform()->ReadCfgStdString("Spectrum", "BandSelect", ""), kept) << stored;
  }
}

TEST(SpectralMapOptions, DoubleClickOptionsApplyToAllMapsButKeepTheirBands) {
  SpectralMaps w(true, false, 1, 3);
  w.window->FirstFill();
  for (int i = 0; i < 3; ++i) {
    // Gives the maps bands 0, 1 and 2, so that a band spread along with the other options would
    // show.
    SPECT::PlotSet set;
    set.Band = i;
    w.Map(i)->SetPlotSet(set, true);
  }
  AnswerLater<Spect3DDlg>([](Spect3DDlg* d) {
    d->rbMeas[SPECT::Meas::Amplitude]->setChecked(true);
    d->cbApplyAll->setChecked(true);
    d->cbAutoScale->setChecked(false);
    d->accept();
  });
  QMouseEvent click(QEvent::MouseButtonDblClick, QPointF(20, 20), QPointF(20, 20), Qt::LeftButton,
                    Qt::LeftButton, {});
  // The double click opens the dialog inside this call, so the answer had to be prepared above.
  // Once the call returns, the new options are in place.
  QApplication::sendEvent(w.Map(1), &click);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(w.Map(i)->GetPlotSet().Band, i);
    EXPECT_EQ(w.Map(i)->GetPlotSet().Meas, SPECT::Meas::Amplitude) << i;
    EXPECT_FALSE(w.Map(i)->GetPlotSet().AutoScale);
    // The profile must follow as well, for each map under its own section; the stored 1 is
    // Amplitude.
    EXPECT_EQ(GW().GetUser()->GetInt(("PlotSheet_" + std::to_string(i)).c_str(), "SpectralMeas", 0), 1);
  }
}

TEST(SpectralMapWindow, UnnamedBandsAreTitledByTheirRange) {
  SpectralMaps w(true, false, 1, 2);
  // A band counts as unnamed in two ways, with the text "noname" or with an empty name. Band 0
  // tests the one and band 1 the other.
  std::snprintf(w.mgr->GetBand(0).name, sizeof w.mgr->GetBand(0).name, "%s", "noname");
  w.mgr->GetBand(1).name[0] = '\0';
  SPECT::PlotSet set = w.Map(1)->GetPlotSet();
  set.Band = 1;
  w.Map(1)->SetPlotSet(set, false);
  w.window->FirstFill();
  w.window->SetMapValues(true);
  // Searching backwards from position 0 can match only at the start, so this checks that the label
  // begins with the range.
  EXPECT_EQ(std::string(w.Map(0)->GetLabel()).rfind("Band: 8-12 Hz - Measure: ", 0), 0u)
      << w.Map(0)->GetLabel();
  EXPECT_EQ(std::string(w.Map(1)->GetLabel()).rfind("Band: 1-4 Hz - Measure: ", 0), 0u)
      << w.Map(1)->GetLabel();
  // The cartoon's title above the grid likewise.
  w.window->SetCartoonMode(true);
  EXPECT_EQ(std::string(w.window->GetTitle()).rfind("Band: 8-12 Hz ", 0), 0u) << w.window->GetTitle();
  w.window->SetCartoonMode(false);
  // And the band choice of a map's options (a double click on the map).
  QStringList bands;
  // Copies the texts out while the dialog is open, since its buttons may be gone when the checks
  // below run.
  AnswerLater<Spect3DDlg>([&bands](Spect3DDlg* d) {
    for (QRadioButton* band : d->rbBand) bands << band->text();
    qextest::SaveShot(d, "spectmap_options_unnamed_bands");
    d->reject();
  });
  QTest::mouseDClick(w.Map(0), Qt::LeftButton, Qt::NoModifier, w.Map(0)->rect().center());
  QApplication::processEvents();
  ASSERT_EQ(bands.size(), SPECT::kNumBands);
  EXPECT_EQ(bands[0].toStdString(), "8-12 Hz");
  EXPECT_EQ(bands[1].toStdString(), "1-4 Hz");
  EXPECT_FALSE(bands.join(" ").contains("noname")) << bands.join(" ").toStdString();
}

TEST(SpectralMapWindow, ColourBarEndsOfANarrowRangeReadApart) {
  SpectralMaps w(true, false, 1, 2);
  w.window->FirstFill();
  SPECT::PlotSet set = w.Map(0)->GetPlotSet();
  set.AutoScale = false;
  set.ZeroMin = false;
  // With one decimal both ends would read 0.2, so the bar has to show three decimals for this
  // range.
  set.LoScale = 0.167;
  set.HiScale = 0.205;
  w.Map(0)->SetPlotSet(set, false);
  w.window->SetMapValues(true);
  // A paint device that records the drawn text with its place, so the numbers can be read without
  // looking at pixels.
  qextest::TextCapture screen(w.Map(0)->width(), w.Map(0)->height());
  {
    QPainter p(&screen);
    w.Map(0)->PaintOn(p);
  }
  std::set<std::string> numbers;
  // Widens the colour bar's rectangle, because the numbers stand beside it and not on it. A
  // rectangle with swapped corners is put right first.
  for (auto const& t :
       screen.Within(QRectF(w.Map(0)->PaletteRect()).normalized().adjusted(-200, -100, 200, 100), true)) {
    std::string s = t.text;
    // The numbers may be drawn with a decimal comma, so they are brought to a point before the
    // comparison.
    std::replace(s.begin(), s.end(), ',', '.');
    numbers.insert(s);
  }
  EXPECT_TRUE(numbers.count("0.167")) << ::testing::PrintToString(numbers);
  EXPECT_TRUE(numbers.count("0.205")) << ::testing::PrintToString(numbers);
  w.Shot("spectmap_narrow_range");
}

// Impossible macro files, each refused in words when clicked in the manager
// that the maps ask from, with the defaults shown; the defaults are computed,
// the settings then reached through the "Settings" button, and none of the
// impossible values becomes the next default.
TEST(SpectralMapWindow, ImpossibleMacroFilesAreRefusedAndNeverBecomeTheDefault) {
  // A file name, the attributes that are at fault, and words that the refusal must contain.
  struct BadMacro {
    char const* name;
    char const* attributes;
    char const* words;
  };
  const std::vector<BadMacro> cases = {
      {"NegativeFFT", "fFFTSeconds=\"-5\"", "The FFT window length (-5 s) must be a positive number"},
      {"ZeroFFT", "fFFTSeconds=\"0\"", "The FFT window length (0 s) must be a positive number"},
      {"Overlap", "nOverlapPerc=\"400\"", "The overlap (400 %) must lie between 0 and 99 %"},
      {"Window", "szDSPWindowName=\"Kaiser\"",
       "The DSP window \"Kaiser\" is not one of the windows installed"},
      {"AllThree", "fFFTSeconds=\"-5\" nOverlapPerc=\"400\" szDSPWindowName=\"Kaiser\"", "(-5 s)"},
      {"NoDuration", "SelectionMode=\"1\" nFixedDurationSec=\"0\"", "The duration to analyse (0 s)"},
      {"SpotBackwards", "SelectionMode=\"3\" TrgDurationMS=\"-200\"", "after each spot event (-200 ms)"},
  };
  const std::string folder = QexAppFolder("MACRO").GetFolder();
  for (BadMacro const& c : cases) {
    std::string attributes = c.attributes;
    // Every other setting sound, so that each file shows its own fault.
    for (char const* sound :
         {"fFFTSeconds=\"1\"", "nOverlapPerc=\"50\"", "szDSPWindowName=\"Hanning\"", "SelectionMode=\"0\"",
          "nFixedDurationSec=\"10\"", "TrgDurationMS=\"500\"", "NumSteps=\"1\"", "StepsIncMS=\"100\""}) {
      const std::string key = std::string(sound).substr(0, std::string(sound).find('='));
      // Adds the sound value only where the case has not set that key. "Overlap" keeps its 400 %,
      // and gets an FFT length of 1 s, the Hanning window and the rest from this list.
      if (attributes.find(key + "=") == std::string::npos) attributes += std::string(" ") + sound;
    }
    qextest::WriteFile(folder + c.name + ".smx", "<?xml version=\"1.0\"?>\n<DOC " + attributes + "/>\n");
  }
  // A stored default would be shown in place of the built-in one, and the checks for 1 second
  // would then depend on an earlier run.
  std::remove((folder + "Default.smx").c_str());
  {
    SpectralMaps w(false, false, 2, 3);
    qextest::BoxRecorder boxes;
    bool answered = false;
    // Without a spectrum the repaint below opens the manager, so its answer must be waiting before
    // that.
    AnswerLater<TFormMacroSpectra>([&](TFormMacroSpectra* manager) {
      for (BadMacro const& c : cases) {
        // No ASSERT here: the manager must be closed whatever it shows.
        const auto found = manager->ListBoxMacro->findItems(c.name, Qt::MatchExactly);
        EXPECT_EQ(found.size(), 1) << c.name;
        // Leaves out the click when the entry is not listed, as found[0] would then be read from
        // an empty list.
        if (found.size() != 1) continue;
        // Emptied before each click, so that the box counted below belongs to this file.
        boxes.boxes.clear();
        QTest::mouseClick(manager->ListBoxMacro->viewport(), Qt::LeftButton, Qt::NoModifier,
                          manager->ListBoxMacro->visualItemRect(found[0]).center());
        EXPECT_EQ(boxes.boxes.size(), 1u) << c.name;
        const std::string text = boxes.boxes.empty() ? std::string() : boxes.boxes[0].text;
        EXPECT_NE(text.find(folder + c.name + ".smx"), std::string::npos) << text;
        EXPECT_NE(text.find(c.words), std::string::npos) << text;
        EXPECT_NE(text.find("The default settings are shown."), std::string::npos) << text;
        EXPECT_EQ(manager->windowTitle().toStdString(), "Spectra Manager (Default)") << c.name;
        EXPECT_NE(manager->Memo1->toPlainText().toStdString().find("FFT Seconds: 1\n"), std::string::npos)
            << manager->Memo1->toPlainText().toStdString();
      }
      qextest::SaveShot(manager, "spectra_manager_impossible_macro");
      // OK: the defaults shown are what is computed.
      for (QPushButton* b : manager->findChildren<QPushButton*>())
        if (b->text() == "OK") b->click();
      // Set at the very end, so the wait outside cannot finish while the manager is still being
      // checked.
      answered = true;
    });
    w.window->repaint();
    (void)QTest::qWaitFor([&] { return answered; }, 60000);
    ASSERT_TRUE(answered);
    SpectMacroResult* main = w.mgr->GetMain();
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(main->GetMacro().GetFFTSeconds(), 1.0);
    // More than zero transforms shows that the spectrum was really computed and not just created.
    EXPECT_GT(main->GetFFTCount(), 0u);

    // The settings of the computed spectrum, through the toolbar's button: an
    // impossible length typed there is refused and changes nothing.
    QAction* settings = nullptr;
    // Looks through the first three toolbars and stops at the first one with the command.
    for (int bar = 0; bar < 3 && !settings; ++bar)
      if (PToolbar* t = w.window->GetToolbar(bar))
        settings = widgetextras::FindCommand(t, SpectMap::CM_OPTIONS);
    ASSERT_NE(settings, nullptr);
    std::vector<std::string> refusals;
    AnswerLater<TFormSpectrumMacro>([&](TFormSpectrumMacro* d) {
      // The last choice of length, which takes its seconds from the edit field.
      d->rbFFT[6]->setChecked(true);
      for (char const* typed : {"-1", "-5", "abc", "0", "1e9", "0.0001"}) {
        boxes.boxes.clear();
        d->ebCustomSeconds->setText(typed);
        // Nothing to show for a length of no samples, and no crash computing it.
        if (typed[0] == '-' || typed[0] == '0') EXPECT_EQ(d->ebResolution->text(), "***") << typed;
        // A refused length must leave the dialog open. That is checked below, and the next text is
        // typed into the same dialog.
        d->BitBtnCompute->click();
        // Stores a placeholder when no box came up, so that the refusals keep the order of the
        // typed texts and are compared by index.
        refusals.push_back(boxes.boxes.empty() ? std::string("(nothing)") : boxes.boxes[0].text);
        EXPECT_TRUE(d->isVisible()) << typed;
      }
      d->reject();
    });
    settings->trigger();
    // Guards the indexed checks below: a dialog that never opened would leave the list empty.
    ASSERT_EQ(refusals.size(), 6u);
    EXPECT_NE(refusals[0].find("The FFT window length (-1 s) must be a positive number of seconds."),
              std::string::npos)
        << refusals[0];
    EXPECT_NE(refusals[1].find("(-5 s) must be a positive"), std::string::npos) << refusals[1];
    EXPECT_NE(refusals[2].find("\"abc\" is not a number"), std::string::npos) << refusals[2];
    EXPECT_NE(refusals[3].find("(0 s) must be a positive"), std::string::npos) << refusals[3];
    EXPECT_NE(refusals[4].find("longer than the longest one taken"), std::string::npos) << refusals[4];
    // 0.0001 s at 500 Hz is 0.05 of a sample. The length is positive, so it passes the first test
    // and must be refused for holding no sample.
    EXPECT_NE(refusals[5].find("holds no sample at 500 Hz"), std::string::npos) << refusals[5];
    EXPECT_EQ(main->GetMacro().GetFFTSeconds(), 1.0);
  }
  // Every macro of the run is gone: the default they left can be computed.
  const SpectraMacro next;
  // An empty text means that no fault was found in a macro made with the current defaults.
  EXPECT_EQ(freqstore::MacroFault(next), "");
  EXPECT_EQ(next.GetFFTSeconds(), 1.0);
  for (BadMacro const& c : cases) std::remove((folder + c.name + ".smx").c_str());
}

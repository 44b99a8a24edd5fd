// The maps and spectra of averages: the map sequence over a time span (its
// samples, titles and values against numpy, the difference of comparable
// averages), and the epochs and status of the spectral windows.
#include "viewers/average/maps/erpmaps.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <cmath>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>

#include "../rawviewer/workbench_fixture.h"
#include "freqstore/freqstore.h"
#include "plotpanes/mapwindow.h"
#include "support/synthetic_recording.h"
#include "support/test_keys.h"
#include "support/test_shots.h"
#include "support/text_capture.h"
#include "syscore/user.h"
#include "tracecore/averaging/average.h"
#include "tracecore/averaging/avglist.h"
#include "tracecore/averaging/erpmacro.h"
#include "tracecore/recording/eegfileinfo.h"
#include "tracecore/recording/traceinfo.h"
#include "viewers/average/averageviewer_session.h"
#include "viewers/average/maps/mappaep.h"
#include "widgets/panekit/globalwindow.h"
#include "widgets/widgetextras/bmpframe.h"
#include "widgets/widgetextras/combogadget.h"

namespace {

// At 500 Hz a sample lasts 2 ms, which the expected map titles below rely on.
constexpr unsigned kRate = 500;

// The trial starts 200 ms before the trigger, so the trigger lies at sample 100. Artifact
// rejection is off, so the trials stay accepted until a test discards them. The trigger doubles as
// the name that the selectors and the acceptance line show.
ErpMacroType Macro(char const* trigger, int durationMS) {
  ErpMacroType m;
  m.m_Triggers.insert(trigger);
  m.m_PreMS = -200;
  m.m_DurationMS = durationMS;
  m.m_ArtRejectMode = 0;
  m.m_Name = trigger;
  return m;
}

// Six EEG sensors as mapsequence_reference.py makes them, "S1" and "S2" triggers.
struct ErpMaps {
  ErpMaps() {
    qextest::SyntheticSpec spec;
    spec.rate = kRate;
    spec.seconds = 60;
    spec.sensors = {{"Fp1"}, {"C3"}, {"Cz"}, {"C4"}, {"O1"}, {"O2"}};
    // S2 falls at the same phase of the 3 Hz sine each time, because 1500 samples are 9 whole
    // cycles. S1 is shifted by 0, 37, 74 or 111 samples, so the two averages differ. The last S2
    // is at 27750, and its 1400 ms trial ends near 28350, inside the 30000 samples, so none of the
    // 18 trials is cut off.
    for (unsigned s = 1; s <= 18; ++s) {
      spec.events.push_back({"S1", Event::Class::Spot, 1500 * s + 37 * (s % 4), 0});
      spec.events.push_back({"S2", Event::Class::Spot, 1500 * s + 750, 0});
    }
    // A sine, a ramp and an offset that depend on i, so swapped sensors would show in the values.
    // For i = 2 the amplitude is 3, the slope 0.006 a sample and the offset -2.
    spec.value = [](int i, long long k) {
      return static_cast<float>((i + 1) * std::sin(2 * M_PI * 3 * k / double(kRate)) +
                                0.002 * k * ((i % 3) + 1) - i);
    };
    rec = std::make_unique<qextest::SyntheticRecording>(spec);
    // A constructor cannot return early through ASSERT, so a failed open is recorded and the setup
    // goes on.
    EXPECT_EQ(rec->Open("/tmp/erp/rec03.syn"), 0);
    // Rows follow the order of spec.sensors. The y axis grows toward the back of the head: Fp1 is
    // at -0.9 and O1 at 0.9. The electrode and sensor lists are filled in the same order, so index
    // s means the same sensor in the map values.
    double const xy[6][2] = {{-0.3, -0.9}, {-0.6, 0.0}, {0.0, 0.0}, {0.6, 0.0}, {-0.3, 0.9}, {0.3, 0.9}};
    for (int i = 0; i < 6; ++i) {
      rec->Sensor(i)->SetCoords2D({xy[i][0], xy[i][1]});
      electrodes.emplace_back(rec->Sensor(i)->GetName().c_str(), xy[i][0], xy[i][1], 0.0);
      sensors.push_back(rec->Sensor(i));
    }
    avg1 =
        std::make_unique<AverageTypeBase>(Macro("S1", 1400), rec.get(), AveragingMode::AllTrials, 0, nullptr);
    avg2 =
        std::make_unique<AverageTypeBase>(Macro("S2", 1400), rec.get(), AveragingMode::AllTrials, 0, nullptr);
    // Same trigger as avg2 but 800 ms long, so its length alone makes it unfit for comparison with
    // avg1.
    shorter =
        std::make_unique<AverageTypeBase>(Macro("S2", 800), rec.get(), AveragingMode::AllTrials, 0, nullptr);
    // The order matters: the scalp map test picks index 1 and expects avg2.
    for (AverageTypeBase* a : {avg1.get(), avg2.get(), shorter.get()}) averages.push_back(a, nullptr);
    averages.SetMainAvg(avg1.get());
  }
  // Windows go first because they were handed the averages and sensors. The list is emptied while
  // the averages still exist, and the recording is closed last.
  ~ErpMaps() {
    GW().ClearWinAndChilds();
    averages.clear(nullptr);
    rec->FileClose();
  }
  // The grid of rows x cols maps, by default on one scale (scale mode 1);
  // the user's first grid has a scale of its own for each map (mode 0).
  CartoonERP* OpenSequence(int rows, int cols, int scaleMode = 1) {
    // The settings are stored before the window is built, so that it comes up with this grid and
    // scale.
    GW().GetUser()->PutInt("CartoonERP", "NumRows", rows);
    GW().GetUser()->PutInt("CartoonERP", "NumCols", cols);
    GW().GetUser()->PutInt("CartoonERP", "ScaleMode", scaleMode);
    auto* w = new CartoonERP(GW(), false, electrodes, sensors, averages,
                             averageviewer::Session::Get().ViewerModule());
    host = rawtest::HostInWorkbench(w, 1200, 800);
    w->Create();
    return w;
  }

  // Declared first, so it is built before the other members and destroyed after them. For the same
  // reason rec outlives the averages computed from it.
  rawtest::Workbench wb;
  std::unique_ptr<qextest::SyntheticRecording> rec;
  std::vector<ElectInfo> electrodes;
  std::list<SensorType const*> sensors;
  std::unique_ptr<AverageTypeBase> avg1, avg2, shorter;
  ListAvg averages;
  TBmpMenuMDIChild* host = nullptr;
};

}  // namespace

// The interval is given in samples. Six maps over 0 to 600 are 100 samples apart and leave out the
// end, so the last map stands at sample 500.
TEST(MapSequence, SixMapsStepThroughTheSpanWithTheirLatencies) {
  ErpMaps f;
  CartoonERP* w = f.OpenSequence(2, 3);
  ASSERT_EQ(w->GetMapCount(), 6);
  w->SetInterval(0, 600);
  ASSERT_EQ(w->SetMapValues(true), 0);
  std::ifstream in(std::string(QEX_TEST_SOURCE_DIR) + "/mapsequence_reference.txt");
  std::string line;
  int map = 0;
  while (std::getline(in, line)) {
    std::istringstream row(line);
    std::string word;
    int sample = 0;
    row >> word >> sample;
    // This checks the reference row itself; the title then ties the window to the same sample. Map
    // 0 gives 2 * 0 - 200 = "[-200 ms]", map 1 "[0 ms]" and map 5 "[800 ms]".
    EXPECT_EQ(sample, 100 * map);
    char title[32];
    std::snprintf(title, sizeof title, "[%d ms]", 2 * sample - 200);
    EXPECT_EQ(w->GetLabel(map), title);
    std::vector<double> const& values = w->GetMapValues(map);
    ASSERT_EQ(values.size(), 6u);
    for (int s = 0; s < 6; ++s) {
      double want = 0;
      row >> want;
      EXPECT_NEAR(values[s], want, 1e-4) << "map " << map << " sensor " << s;
    }
    ++map;
  }
  // Also catches a reference file that did not open, since the loop would then have compared
  // nothing.
  EXPECT_EQ(map, 6);
  // A span past the trial comes back to its last sample.
  w->SetInterval(0, 100000);
  ASSERT_EQ(w->SetMapValues(true), 0);
  EXPECT_EQ(w->GetTo(), static_cast<int>(f.avg1->GetTrialDurationSmpl()) - 1);
  w->repaint();
  QApplication::processEvents();
  qextest::SaveShot(f.host, "erp_map_sequence");
}

TEST(MapSequence, DifferenceOnlyWithAComparableSecondAverage) {
  ErpMaps f;
  CartoonERP* w = f.OpenSequence(1, 2);
  w->SetInterval(0, 600);
  w->UpdateCombos();
  // The shorter average is not offered for a sample-by-sample comparison.
  ASSERT_NE(w->SecondSelector(), nullptr);
  ASSERT_EQ(w->SecondSelector()->count(), 1);
  EXPECT_EQ(w->SecondSelector()->itemText(0).toStdString(), "S2");
  EXPECT_EQ(w->ModeSelector()->count(), 3);
  // With no second average set, switching to the difference mode has to pick the comparable one by
  // itself.
  f.averages.SetSecondAvg(nullptr);
  w->EvCbDisplayMode(1);
  EXPECT_EQ(f.averages.GetSecondAvg(), f.avg2.get());
  ASSERT_EQ(w->SetMapValues(true), 0);
  AvgBuffer const* a = f.avg1->GetBuffer(f.rec->Sensor(2));
  AvgBuffer const* b = f.avg2->GetBuffer(f.rec->Sensor(2));
  // Two maps over 0 to 600 stand at samples 0 and 300, so map 1 is compared with sample 300 of
  // both averages, at sensor 2, Cz.
  EXPECT_NEAR(w->GetMapValues(1)[2], (*a)[300].GetMean() - (*b)[300].GetMean(), 1e-9);
  // Statistics: p values in percent, within 0 and 100.
  w->EvCbDisplayMode(2);
  ASSERT_EQ(w->SetMapValues(true), 0);
  for (double v : w->GetMapValues(0)) {
    EXPECT_GE(v, 0.0);
    EXPECT_LE(v, 100.0);
  }
  // The window is still in statistics mode, which needs a pair; without a second average the call
  // returns -120 instead of filling the maps.
  f.averages.SetSecondAvg(nullptr);
  EXPECT_EQ(w->SetMapValues(true), -120);
}

TEST(AverageSpectra, EpochsAreTheAcceptedTrialsOnly) {
  ErpMaps f;
  SpectraMgr mgr(GW().GetPlatform(), SpectraMgr::TTest, nullptr);
  SpectraMacro macro;
  macro.SetFFTSeconds(0.5);
  SpectMacroResult* main = mgr.CreateNewSpectra(&macro);
  mgr.SetMain(main);
  std::string shown;
  XTimeList list;
  averageviewer::AcceptedTrialEpochs(f.averages, f.rec.get(), &mgr, shown, list);
  EXPECT_EQ(shown, "S1");
  EXPECT_EQ(list.size(), f.avg1->GetNumTrials());
  EXPECT_NE(averageviewer::AcceptanceLine(f.averages, &mgr, nullptr).find("S1: Accepted: 18/18  (100.0 %)"),
            std::string::npos);
  // Every trial rejected: no epoch, and the spectrum is refused in words.
  for (size_t i = 0; i < f.avg1->GetNumTrials(); ++i)
    f.avg1->GetTrial(i)->SetDiscard(tracecore::kDiscardUser, true);
  // The list still holds the epochs of the first call, so it is emptied to let the next check
  // speak for the second call alone.
  list.clear();
  averageviewer::AcceptedTrialEpochs(f.averages, f.rec.get(), &mgr, shown, list);
  EXPECT_TRUE(list.empty());
  const std::string refused = averageviewer::TrialEpochs(f.averages, f.rec.get(), *main, list);
  EXPECT_TRUE(list.empty());
  EXPECT_NE(refused.find("no trial of this average is accepted (0 of 18)"), std::string::npos) << refused;
}

TEST(AverageSpectra, ProposedFileNameHasNoFolders) {
  struct Case {
    char const* average;
    char const* patient;
    char const* file;
    char const* want;
  };
  // Separators are dropped rather than replaced, while dots stay: "../../etc/x" becomes "....etcx"
  // and "a/b\c" becomes "abc". The recording gives its base name without folder or extension.
  for (Case c : {Case{"S1", "P01", "/data/rec03.syn", "S1_P01_rec03.xml"},
                 Case{"../../etc/x", "a/b\\c", "/d/r.edf", "....etcx_abc_r.xml"}})
    EXPECT_EQ(averageviewer::SpectraFileProposal(c.average, c.patient, c.file), c.want) << c.average;
}

TEST(AverageScalpMap, MeanMapSumsTheSpanButCountsTheRightCursor) {
  std::vector<double> const means{3.0, 4.0, 12.0, 5.0};
  struct Case {
    int lo, hi;
    double want;
  };
  // The wanted values are the root of the summed squares from lo up to but not including hi,
  // divided by hi - lo + 1. For 0..2 that is sqrt(9 + 16) / 3 = 5/3, and for 0..3 sqrt(9 + 16 +
  // 144) / 4 = 13/4. With both cursors on one sample nothing is summed, which gives 0.
  for (Case c : {Case{1, 1, 0.0}, Case{0, 2, 5.0 / 3.0}, Case{1, 2, 2.0}, Case{0, 3, 13.0 / 4.0}})
    EXPECT_DOUBLE_EQ(averageviewer::MeanMapValue(means, c.lo, c.hi), c.want) << c.lo << ".." << c.hi;
}

TEST(AverageScalpMap, InstantMapShowsTheMainAverageAtTheCursor) {
  ErpMaps f;
  auto* w = new MappaEP(GW(), f.rec.get(), f.sensors, false, f.averages,
                        averageviewer::Session::Get().ViewerModule());
  f.host = rawtest::HostInWorkbench(w, 1200, 700);
  w->Create();
  w->setFocus();
  QApplication::processEvents();
  w->FillMapData();
  ASSERT_EQ(w->GetValues().size(), 6u);
  // The cursor position is the window's own choice, so it is checked against the trial's range
  // before it indexes the buffers.
  const int e = w->GetCurrentSample();
  ASSERT_GE(e, 0);
  ASSERT_LT(e, 701);
  for (int s = 0; s < 6; ++s)
    EXPECT_DOUBLE_EQ(w->GetValues()[s],
                     (*f.avg1->GetBuffer(f.rec->Sensor(s)))[static_cast<size_t>(e)].GetMean());
  // Choosing the second average in the toolbar list makes it the main one.
  ASSERT_NE(w->AveragesList(), nullptr);
  EXPECT_EQ(w->AveragesList()->count(), 3);
  w->EvCbTrialClass(1);
  EXPECT_EQ(f.averages.GetMainAvg(), f.avg2.get());
  w->repaint();
  QApplication::processEvents();
  qextest::SaveShot(f.host, "erp_scalp_map");
}

// "Statistics" chosen in the map grid's mode box with the keyboard (each map
// on its own scale, as a user's first grid shows them): every map's colour
// bar names the per cent its p values are shown in, and "Main"
// brings the microvolts back.
TEST(MapSequence, StatisticsMapsAreLabelledInPerCent) {
  ErpMaps f;
  CartoonERP* w = f.OpenSequence(1, 2, 0);
  w->SetInterval(0, 600);
  w->UpdateCombos();
  // Statistics compare two averages, so the second is set before the mode is chosen.
  f.averages.SetSecondAvg(f.avg2.get());
  TComboBoxGadgetEx* mode = w->ModeSelector();
  ASSERT_NE(mode, nullptr);
  ASSERT_EQ(mode->count(), 3);
  // Renders the window into a capture that collects the drawn texts. The set merges repeats, so
  // comparing it with a single unit proves that no map shows another one.
  auto units = [&] {
    // The bracketed texts but the maps' latencies.
    std::set<std::string> shown;
    qextest::TextCapture capture(w->width(), w->height());
    w->render(&capture);
    for (auto const& t : capture.texts)
      if (t.text.size() > 2 && t.text.front() == '[' && t.text.back() == ']' &&
          t.text.find(" ms]") == std::string::npos)
        shown.insert(t.text);
    return shown;
  };
  // The list dropped down (F4), the item chosen there with the arrow keys.
  auto choose = [&](int item) {
    mode->setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
    ASSERT_EQ(QApplication::focusWidget(), mode);
    qextest::PressAtFocus(Qt::Key_F4);
    // At most one of the two loops presses keys: from 0 to 2 it is Down twice, from 2 to 0 Up
    // twice. The start index is read once, so it does not matter whether the box's index moves
    // while the list is open.
    for (int i = mode->currentIndex(); i < item; ++i) qextest::PressAtFocus(Qt::Key_Down);
    for (int i = mode->currentIndex(); i > item; --i) qextest::PressAtFocus(Qt::Key_Up);
    qextest::PressAtFocus(Qt::Key_Return);
    ASSERT_EQ(mode->currentIndex(), item);
    ASSERT_EQ(w->GetDataMode(), item);
  };
  choose(2);
  // The values are recomputed after each mode change, before the units are read from the drawing.
  ASSERT_EQ(w->SetMapValues(true), 0);
  EXPECT_EQ(units(), std::set<std::string>{"[%]"});
  choose(0);
  ASSERT_EQ(w->SetMapValues(true), 0);
  EXPECT_EQ(units(), std::set<std::string>{"[µV]"});
}

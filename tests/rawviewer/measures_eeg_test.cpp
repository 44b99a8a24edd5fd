// The EEG measures of the recording trace window: band peaks and interval
// measures against numpy (measures_eeg_numpy.py beside this file), the
// single-sample cases, the cursors outside the samples held, and the sheet a
// user gets through EEG Traces > Measures... over stretches below and above
// zero.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QPushButton>
#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <sstream>

#include "support/synthetic_recording.h"
#include "support/test_modal.h"
#include "tracecore/recording/montage.h"
#include "tracecore/recording/traceinfo.h"
#include "tracewindow_fixture.h"
#include "viewers/raw/measeeg.h"
#include "viewers/shared/measures/measuresdlg.h"
#include "viewers/shared/measures/measview.h"
#include "widgets/widgetextras/commands.h"

namespace {

// A one-sensor recording whose channel memory holds the given samples.
struct Fixture {
  std::unique_ptr<qextest::SyntheticRecording> rec;
  ChnType const* chn = nullptr;

  Fixture(unsigned rate, std::vector<float> const& x) {
    qextest::SyntheticSpec spec;
    spec.rate = rate;
    spec.sensors = qextest::EEGSensors(1);
    rec = std::make_unique<qextest::SyntheticRecording>(spec);
    EXPECT_EQ(rec->Open(), 0);
    EEGTraceInfoType* trace = rec->GetTIT();
    chn = &*trace->GetMtg()->BeginChn();
    trace->ChnData(chn) = std::valarray<float>(x.data(), x.size());
    trace->m_nLoadedSmpl = static_cast<unsigned>(x.size());
  }
  ~Fixture() { rec->FileClose(); }

  std::map<std::string, double> Measure(int first, int last) {
    MeasMgrEEG mgr(rec->GetTIT());
    mgr.SetCursors(first, last);
    std::map<std::string, double> out;
    for (unsigned i = 0; i < mgr.GetAvailCount(); ++i)
      out[mgr.GetMeasure(i)->GetName()] = mgr.GetMeasure(i)->GetValues(&mgr).at(chn);
    return out;
  }
};

std::vector<float> SineMix(double rate, double f1, double a1, double f2, double a2, double f3, int count,
                           double offset = 0.0) {
  std::vector<float> x(count);
  for (int i = 0; i < count; ++i) {
    double v =
        offset + a1 * std::sin(2 * M_PI * f1 * i / rate) + a2 * std::sin(2 * M_PI * f2 * i / rate + 0.3);
    if (f3 != 0.0) v += 0.5 * std::cos(2 * M_PI * f3 * i / rate);
    x[i] = static_cast<float>(v);
  }
  return x;
}

}  // namespace

TEST(EEGMeasures, TenMeasuresInOrderWithOnlyAmplitudeSelectedAndUtf8Units) {
  MeasMgrEEG mgr(nullptr);
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"Ampli", "µV"}, {"DeltaV", "µV"},   {"Average", "µV"},   {"Power", "µV²"}, {"Alpha", "Hz"},
      {"Beta", "Hz"},  {"Dominant", "Hz"}, {"Area", "µV·sec"}, {"Max", "µV"},    {"MaxAbs", "µV"}};
  ASSERT_EQ(mgr.GetAvailCount(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(mgr.GetMeasure(i)->GetName(), expected[i].first);
    EXPECT_EQ(mgr.GetMeasure(i)->GetUnit(), expected[i].second);
    EXPECT_EQ(mgr.GetMeasure(i)->IsSelected(), i == 0) << expected[i].first;
  }
  EXPECT_EQ(std::string(mgr.GetMeasure(3)->GetUnit()), "\xC2\xB5V\xC2\xB2");
  // Without a trace, or with another kind of manager, nothing is computed.
  MeasManager other(nullptr);
  EXPECT_TRUE(mgr.GetMeasure(0)->GetValues(&other).empty());
  EXPECT_TRUE(mgr.GetMeasure(0)->GetValues(nullptr).empty());
}

// Signals about zero and stretches that stay below zero (-115 to -125 µV,
// -400 mV) or above it: every measure is numpy's.
TEST(EEGMeasures, BandPeaksAndIntervalMeasuresMatchNumpy) {
  std::ifstream in(QEX_TEST_SOURCE_DIR + "/measures_eeg_numpy.txt");
  ASSERT_TRUE(in) << "measures_eeg_numpy.txt";
  std::string line;
  int cases = 0;
  while (std::getline(in, line)) {
    std::istringstream s(line);
    double rate, f1, a1, f2, a2, f3, offset;
    int first, last;
    s >> rate >> f1 >> a1 >> f2 >> a2 >> f3 >> offset >> first >> last;
    Fixture f(static_cast<unsigned>(rate), SineMix(rate, f1, a1, f2, a2, f3, last + 1, offset));
    const auto got = f.Measure(first, last);
    std::string pair;
    while (s >> pair) {
      const std::string name = pair.substr(0, pair.find('='));
      const double want = std::stod(pair.substr(pair.find('=') + 1));
      EXPECT_NEAR(got.at(name), want, 1e-6 * std::max(1.0, std::fabs(want))) << name << " in " << line;
    }
    ++cases;
  }
  EXPECT_GE(cases, 1);
  // The 10 Hz sine of two seconds at 256 Hz: N = 2048, 0.125 Hz bins.
  Fixture sine(256, SineMix(256, 10, 1, 0, 0, 0, 513));
  const auto v = sine.Measure(512, 0);
  EXPECT_DOUBLE_EQ(v.at("Alpha"), 10.0);
  EXPECT_DOUBLE_EQ(v.at("Dominant"), 10.0);
}

TEST(EEGMeasures, SingleSampleNegativeAndZeroIntervals) {
  std::vector<float> x(600, 0.0f);
  for (int i = 0; i < 100; ++i) x[i] = -1.0f - i;
  x[50] = -3.5f;
  Fixture f(256, x);
  const double no = MyMeasBase::kNoValue;
  struct Case {
    const char* what;
    int first, last;
    std::map<std::string, double> want;
  };
  const std::vector<Case> cases = {
      {"both cursors on one sample", 50, 50,
       {{"Ampli", -3.5}, {"DeltaV", 0.0}, {"Power", 12.25}, {"Average", -3.5}, {"Max", no}, {"MaxAbs", 0.0},
        {"Area", no}, {"Alpha", no}, {"Beta", no}, {"Dominant", no}}},
      {"negative samples: the least negative is the largest", 10, 20,
       {{"Ampli", -11.0}, {"DeltaV", 10.0}, {"Average", -16.0}, {"Max", -11.0}, {"MaxAbs", 21.0 - 1.0}}},
      {"all-zero interval: 0 Hz", 200, 599, {{"Alpha", 0.0}, {"Beta", 0.0}, {"Dominant", 0.0}, {"Max", 0.0}}},
      {"shorter than half a second", 0, 126, {{"Alpha", no}, {"Dominant", no}}},
      {"a cursor past the samples held", 10, 600,
       {{"Ampli", no}, {"DeltaV", no}, {"Average", no}, {"Area", no}, {"Max", no}, {"Dominant", no}}},
      {"a cursor before the first sample", -5, 20, {{"Ampli", no}, {"Power", no}, {"MaxAbs", no}}},
  };
  for (Case const& c : cases) {
    const auto got = f.Measure(c.first, c.last);
    for (auto const& [name, want] : c.want) EXPECT_DOUBLE_EQ(got.at(name), want) << c.what << ": " << name;
  }
}

TEST(EEGMeasures, PeakSearchPrefersTheLowestOfEqualBinsAndStaysInsideTheTransform) {
  const std::vector<double> power = {0, 1, 5, 3, 5, 2, 0, 0, 0};  // N = 16: bins 0..8
  EXPECT_EQ(rawviewer::PeakBin(power, 1, 6, 16), 2);
  EXPECT_EQ(rawviewer::PeakBin(power, 3, 6, 16), 4);
  EXPECT_EQ(rawviewer::PeakBin(power, 5, 5, 16), 0);  // lo >= hi
  EXPECT_EQ(rawviewer::PeakBin(std::vector<double>(9, 0.0), 0, 8, 16), 0);
  // Bins above N/2 mirror those below; a band past the rate stops at N.
  EXPECT_EQ(rawviewer::PeakBin(power, 13, 40, 16), 14);
}

TEST(EEGMeasures, BandSpectraAreTakenAgainWhenSamplesOrCursorsChange) {
  Fixture f(256, SineMix(256, 10, 1, 0, 0, 0, 1024));
  MeasMgrEEG mgr(f.rec->GetTIT());
  MyMeasBase* dominant = mgr.GetMeasure(6);
  mgr.SetCursors(0, 512);
  EXPECT_DOUBLE_EQ(dominant->GetValues(&mgr).at(f.chn), 10.0);
  // New samples under the same cursors: computed again, not taken from before.
  std::vector<float> x = SineMix(256, 20, 1, 0, 0, 0, 1024);
  f.rec->GetTIT()->ChnData(f.chn) = std::valarray<float>(x.data(), x.size());
  EXPECT_DOUBLE_EQ(dominant->GetValues(&mgr).at(f.chn), 20.0);
  // A shorter interval after a longer one: the padding is zero again.
  mgr.SetCursors(0, 1000);
  dominant->GetValues(&mgr);
  mgr.SetCursors(0, 300);
  Fixture fresh(256, x);
  MeasMgrEEG other(fresh.rec->GetTIT());
  other.SetCursors(0, 300);
  EXPECT_DOUBLE_EQ(dominant->GetValues(&mgr).at(f.chn), other.GetMeasure(6)->GetValues(&other).at(fresh.chn));
}

// EEG Traces > Measures..., the bars dragged, Measures... again (the cursor
// off) and once more with OK in the dialog: the bars are back where the user
// left them, and the sheet measures between them.
TEST(EEGMeasures, ReopenedMeasuresKeepTheUsersBars) {
  rawtest::Boxes boxes;
  rawtest::TraceWindow tw(60, 2);
  TracceEEG* w = tw.window;
  QAction* measures = widgetextras::FindCommand(w->GetChildMenu()->actions(), TracceEEG::CM_TRX_EEG_MEASURES);
  ASSERT_NE(measures, nullptr);
  auto ok = [] { qextest::AnswerLater<MeasuresDlg>([](MeasuresDlg* dlg) { dlg->OkButton()->click(); }); };
  ok();
  measures->trigger();
  MeasCursor* cursor = w->GetMeasCursor();
  ASSERT_NE(cursor, nullptr);
  const QRect g = w->GetTrax()->GetGridRect();
  for (auto [bar, fx] : {std::pair{0, 0.1}, std::pair{1, 0.3}}) {
    w->EvLButtonDown(QPoint(cursor->GetPixel(bar), g.center().y()), {});
    ASSERT_TRUE(cursor->IsCatched());
    const QPoint to(g.left() + static_cast<int>(g.width() * fx), g.center().y());
    w->EvMouseMove(to, {});
    w->EvLButtonUp(to, {});
  }
  const int left = cursor->GetSmpl(0), right = cursor->GetSmpl(1);
  measures->trigger();
  ASSERT_EQ(w->GetMeasCursor(), nullptr);
  ok();
  measures->trigger();
  cursor = w->GetMeasCursor();
  ASSERT_NE(cursor, nullptr);
  EXPECT_EQ(cursor->GetSmpl(0), left);
  EXPECT_EQ(cursor->GetSmpl(1), right);
  w->repaint();
  QApplication::processEvents();
  EXPECT_EQ(w->GetMeasEng()->GetRightCursor() - w->GetMeasEng()->GetLeftCursor(), right - left);
}

// EEG Traces > Measures..., "Max" and "MaxAbs" added in the dialog, the bars
// dragged over the first seconds, where one channel stays near -120 µV and
// the other near +120 µV with the default processors on; Copy Measures gives
// the largest sample of each stretch, below zero too.
TEST(EEGMeasures, MaxOnTheSheetIsTheLargestSampleBelowAndAboveZero) {
  rawtest::Boxes boxes;
  rawtest::TraceWindow tw(60, 2, [](qextest::SyntheticSpec& s) {
    s.value = [](int sensor, long long k) {
      const double level = (k / (256 * 4)) % 2 ? 120.0 : -120.0;
      return static_cast<float>((sensor ? -level : level) + 5 * std::sin(2 * M_PI * 10 * k / 256.0 + sensor));
    };
  });
  TracceEEG* w = tw.window;
  QAction* measures = widgetextras::FindCommand(w->GetChildMenu()->actions(), TracceEEG::CM_TRX_EEG_MEASURES);
  ASSERT_NE(measures, nullptr);
  qextest::AnswerLater<MeasuresDlg>([](MeasuresDlg* dlg) {
    for (const char* name : {"Max", "MaxAbs"})
      for (int row = 0; row < dlg->List()->count(); ++row)
        if (dlg->List()->item(row)->text().section(' ', 0, 0) == QLatin1String(name)) {
          dlg->List()->setCurrentRow(row);
          dlg->MeasInsert();
        }
    dlg->OkButton()->click();
  });
  measures->trigger();
  MeasCursor* cursor = w->GetMeasCursor();
  ASSERT_NE(cursor, nullptr);
  const QRect g = w->GetTrax()->GetGridRect();
  for (auto [bar, fx] : {std::pair{0, 0.03}, std::pair{1, 0.25}}) {
    w->EvLButtonDown(QPoint(cursor->GetPixel(bar), g.center().y()), {});
    ASSERT_TRUE(cursor->IsCatched());
    const QPoint to(g.left() + static_cast<int>(g.width() * fx), g.center().y());
    w->EvMouseMove(to, {});
    w->EvLButtonUp(to, {});
  }
  w->repaint();
  QApplication::processEvents();
  QApplication::clipboard()->clear();
  QAction* copy = widgetextras::FindCommand(w->GetChildMenu()->actions(), TracceEEG::CM_TRX_EEG_COPYCLPBRD);
  ASSERT_NE(copy, nullptr);
  copy->trigger();
  std::istringstream sheet(QApplication::clipboard()->text().toStdString());
  std::string line;
  std::getline(sheet, line);
  EXPECT_EQ(line, "\tAmpli\tMax\tMaxAbs\r");

  MeasManager* mgr = w->GetMeasEng();
  const int first = mgr->GetLeftCursor(), last = mgr->GetRightCursor();
  ASSERT_GT(last - first, 100);
  EEGTraceInfoType* trace = mgr->GetBipTrace();
  int sides = 0;
  for (auto it = trace->GetMtg()->BeginChn(); it != trace->GetMtg()->EndChn(); ++it) {
    ASSERT_TRUE(std::getline(sheet, line));
    std::istringstream cells(line);
    std::string label, ampli, max, maxAbs;
    std::getline(cells, label, '\t');
    std::getline(cells, ampli, '\t');
    std::getline(cells, max, '\t');
    std::getline(cells, maxAbs, '\t');
    EXPECT_EQ(label, it->GetLabel());
    std::valarray<float> const& x = *trace->GetChnData(&*it);
    ASSERT_LT(static_cast<size_t>(last), x.size());
    const auto [lo, hi] = std::minmax_element(&x[first], &x[last]);
    // The sensors' stretches lie wholly on one side of zero, as the traces
    // show them; the montage's other channels are measured alike.
    if (label == "E1-RF" || label == "E2-RF") {
      EXPECT_TRUE(label == "E1-RF" ? *hi < -20.0f : *lo > 20.0f) << label << ": " << *lo << " .. " << *hi;
      ++sides;
    }
    EXPECT_NEAR(std::stod(max), *hi, 0.006) << label;
    EXPECT_NEAR(std::stod(maxAbs), std::max(std::fabs(*lo), std::fabs(*hi)), 0.006) << label;
  }
  EXPECT_EQ(sides, 2);
}

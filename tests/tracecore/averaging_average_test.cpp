// The average object's bookkeeping, its channel buffers, measures, export and
// the comparison statistics, on averages filled by hand.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <sstream>
#include <string>
#include <valarray>
#include <vector>

#include "tracecore/averaging.h"
#include "tracecore/recording/channels.h"
#include "tracecore/sensors.h"
#include "tracecore/statistics.h"

namespace {

MeanAndVar Of(std::vector<double> const& values) {
  MeanAndVar m;
  for (double v : values) m.Insert(v);
  return m;
}

// An average at `rate` over the given sensors, with trials whose triggers lie
// one second apart.
struct Fixture {
  ErpMacroType macro;
  std::vector<std::unique_ptr<SensorType>> sensors;
  std::unique_ptr<AverageTypeBase> avg;
  XEventType type{"S1", Event::Class::Spot, 0, ""};

  explicit Fixture(unsigned int rate = 1000, std::vector<char const*> names = {"Fz", "Cz"}) {
    std::list<SensorType const*> list;
    for (char const* n : names) {
      sensors.push_back(std::make_unique<SensorType>(n, rate, 0x20001, true, Sensor::Physical));
      list.push_back(sensors.back().get());
    }
    avg = std::make_unique<AverageTypeBase>(macro, list, static_cast<int>(rate), "rec.qex", nullptr);
  }
  TrialInfo* Trial(long long second, int discard = 0) {
    XTime64 t(second * 1000, 1000);
    TrialInfo* trial = avg->AddTrial(&t, &type);
    trial->SetDiscard(discard);
    return trial;
  }
  AvgBuffer& Buffer(size_t sensor) { return avg->GetSensorBuffers()[sensors[sensor].get()]; }
};

// ------------------------------------------------------------------ trials

TEST(AverageTypeBase, DefaultConstructedIsEmpty) {
  AverageTypeBase a;
  EXPECT_EQ(a.GetNumTrials(), 0u);
  EXPECT_EQ(a.GetNumAccepted(0), 0u);
  EXPECT_EQ(a.GetCurrTrialIndex(), 0);
  EXPECT_FALSE(a.GetModified());
  EXPECT_EQ(a.GetCurrTrial(), nullptr);
  EXPECT_TRUE(a.UseTrial(99));
  EXPECT_EQ(a.Load("/tmp/x.qav"), -10);
  EXPECT_STREQ(a.GetFileName(), "/tmp/x.qav");
  EXPECT_EQ(a.GetAvgMode(), AveragingMode::AllTrials);
  EXPECT_EQ(a.GetAvgExcludeMask(), 7);
  std::string label;
  EXPECT_EQ(a.GetCurrTrialEventString(label), -11);
}

TEST(AverageTypeBase, AcceptedCountsByMask) {
  Fixture f;
  for (int bits : {0, 2, 4, 0}) f.Trial(1, bits);
  EXPECT_EQ(f.avg->GetNumAccepted(0), 2u);
  EXPECT_EQ(f.avg->GetNumAccepted(2), 3u);
  EXPECT_EQ(f.avg->GetNumAccepted(7), 4u);
  EXPECT_EQ(f.avg->SelectTrialList(2).size(), 3u);
  f.avg->SetAllTrialsFlag(1, true);
  EXPECT_EQ(f.avg->GetNumAccepted(0), 0u);
  // Without trials the stored counts answer.
  f.avg->ClearTrialsList();
  f.avg->SetStoredCounts(30, 25);
  EXPECT_EQ(f.avg->GetNumTrials(), 30u);
  EXPECT_EQ(f.avg->GetNumAccepted(0), 25u);
}

TEST(AverageTypeBase, TrialWindowFromTheMacro) {
  Fixture f(500);
  f.macro.m_PreMS = -200;
  f.avg->SetMacro(f.macro);
  EXPECT_EQ(f.avg->GetPreTriggerSmpl(), -100);
  EXPECT_EQ(f.avg->GetTrialDurationSmpl(), 501);
  TrialInfo* t = f.Trial(2);
  // [trigger - 200 ms, trigger + 800 ms], then one sample more at 500 Hz.
  EXPECT_EQ(dynamic_cast<XTime64 const*>(t->GetInterval().Begin())->GetTicks(), 1800);
  EXPECT_EQ(dynamic_cast<XTime64 const*>(t->GetInterval().End())->GetTicks(), 2802);
  Fixture g(1000);
  g.macro.m_PreMS = -200;
  g.avg->SetMacro(g.macro);
  EXPECT_EQ(g.avg->GetPreTriggerSmpl(), -200);
  EXPECT_EQ(g.avg->GetTrialDurationSmpl(), 1001);
}

TEST(AverageTypeBase, StepsThroughTrialsAndRemovesThem) {
  Fixture f;
  TrialInfo* a = f.Trial(1);
  TrialInfo* b = f.Trial(2);
  TrialInfo* c = f.Trial(3);
  EXPECT_EQ(f.avg->GetCurrTrial(), a);
  EXPECT_EQ(f.avg->PrevTrial(), a);
  EXPECT_EQ(f.avg->NextTrial(), b);
  EXPECT_EQ(f.avg->NextTrial(), c);
  EXPECT_EQ(f.avg->NextTrial(), c);
  EXPECT_EQ(f.avg->GetCurrTrialIndex(), 2);
  EXPECT_EQ(f.avg->SetCurrTrial(9), c);
  EXPECT_EQ(f.avg->GetTrial(1), b);
  std::string label;
  EXPECT_EQ(f.avg->GetCurrTrialEventString(label), 0);
  EXPECT_EQ(label, "S1");

  f.avg->SetCurrTrial(0);
  EXPECT_EQ(f.avg->RemoveCurrTrial(), 0);
  EXPECT_EQ(f.avg->GetCurrTrial(), b);  // the new first trial
  f.avg->SetCurrTrial(1);
  EXPECT_EQ(f.avg->RemoveTrial(b), 0);
  EXPECT_EQ(f.avg->GetCurrTrial(), c);    // the current trial stays current
  EXPECT_EQ(f.avg->RemoveTrial(c), -10);  // the last trial is never removed
  EXPECT_EQ(f.avg->GetNumTrials(), 1u);

  Fixture single;
  TrialInfo* only = single.Trial(1);
  EXPECT_EQ(single.avg->NextTrial(), only);
}

TEST(AverageTypeBase, UseTrialWithinTheRange) {
  Fixture f;
  f.macro.m_RangeEnabled = true;
  f.macro.m_RangeFrom = 5;
  f.macro.m_RangeTo = 10;
  f.avg->SetMacro(f.macro);
  EXPECT_FALSE(f.avg->UseTrial(4));
  EXPECT_TRUE(f.avg->UseTrial(5));
  EXPECT_TRUE(f.avg->UseTrial(10));
  EXPECT_FALSE(f.avg->UseTrial(11));
}

// A test-only view of the conditioning record that a segmentation fills.
class DelayAverage : public AverageTypeBase {
 public:
  using AverageTypeBase::AverageTypeBase;
  ConditioningPerformance& Perf() { return m_perf; }
};

TEST(AverageTypeBase, ResponseDelaysAndTheirText) {
  ErpMacroType macro;
  macro.m_CondSpot.m_Mode = 2;
  DelayAverage avg(macro, {}, 256, "", nullptr);
  XTime64 t(0, 256);
  for (int i = 0; i < 3; ++i) avg.AddTrial(&t, nullptr);
  avg.Perf().m_Delays = {37, 10, 20};
  EXPECT_EQ(avg.GetCurrTrialResponseDelayMS(), 145);  // 37 * 1000 / 256 = 144.53
  EXPECT_EQ(avg.GetCurrTrialResponseString(true), "145 ms");

  DelayAverage ms(macro, {}, 1000, "", nullptr);
  for (int i = 0; i < 3; ++i) ms.AddTrial(&t, nullptr);
  ms.Perf().m_Delays = {300, 310, 320};
  EXPECT_EQ(ms.GetCurrTrialResponseString(false), "310.00 ± 10.00 ms");
  auto all = ms.GetAllResponseDelay();
  ASSERT_EQ(all.size(), 3u);
  EXPECT_EQ(all[2], 320.0);
  ms.GetTrial(2)->SetDiscard(4, true);
  ms.Perf().m_Omissions = 4;
  EXPECT_EQ(ms.GetCurrTrialResponseString(false), "   Omissions = 4");
  // Removing a trial takes its delay along.
  ms.SetCurrTrial(1);
  ms.RemoveTrial(ms.GetTrial(0));
  EXPECT_EQ(ms.GetCurrTrialResponseDelayMS(), 310);
  // A delay list that no longer matches the trials gives no delay.
  ms.Perf().m_Delays.push_back(1);
  EXPECT_EQ(ms.GetCurrTrialResponseDelayMS(), -1);
}

// ------------------------------------------------------------------ channels

TEST(AverageTypeBase, MountDerivesChannelsFromSensors) {
  Fixture f(1000, {"Fz", "Cz", "RF"});
  f.Buffer(0).resize(3);
  f.Buffer(1).resize(3);
  for (double v : {1.0, 2.0, 4.0}) f.Buffer(0)[0].Insert(v);
  for (double v : {10.0, 20.0}) f.Buffer(0)[1].Insert(v);
  for (double v : {3.0, 3.0, 3.0}) f.Buffer(1)[1].Insert(v);  // 3 values against 2
  for (double v : {0.5, 1.0}) f.Buffer(1)[2].Insert(v);

  MontageType mtg("bipolar");
  ChnType fzcz(f.sensors[0].get(), f.sensors[1].get());
  ChnType fzAlone(f.sensors[0].get(), f.sensors[2].get());  // reference without buffer
  mtg.AppendChannel(fzcz);
  mtg.AppendChannel(fzAlone);
  ASSERT_EQ(f.avg->Mount(mtg), 0);
  ASSERT_EQ(f.avg->GetChnBuffers().size(), 2u);
  AvgBuffer const* diff = f.avg->GetBuffer(f.avg->GetMontage().GetChn(0));
  AvgBuffer const* alone = f.avg->GetBuffer(f.avg->GetMontage().GetChn(1));
  ASSERT_TRUE(diff && alone);
  EXPECT_EQ((*diff)[0].Count(), 3u);  // empty reference: the active sensor unchanged
  EXPECT_DOUBLE_EQ((*diff)[0].GetVar(), Of({1, 2, 4}).GetVar());
  EXPECT_EQ((*diff)[1].Count(), 0u);  // counts 2 and 3 cannot be combined
  EXPECT_EQ((*diff)[2].Count(), 0u);
  EXPECT_EQ((*alone)[0].GetSum(), 7.0);
}

TEST(AverageTypeBase, ChannelVarianceOfSensorsWithoutTrialsIsNeverNegative) {
  // Two sensors with large means and small spread. Adding the sums of squares
  // of both sensors would give a variance driven by the means (here hugely
  // negative); the channel keeps the exact mean and the variance of two
  // independent sensors.
  const MeanAndVar p = Of({1000, 1002, 1001, 999}), q = Of({990, 991, 993, 990});
  const MeanAndVar d = tracecore::DifferenceOf(p, q);
  EXPECT_EQ(d.Count(), 4u);
  EXPECT_NEAR(d.GetMean(), p.GetMean() - q.GetMean(), 1e-9);
  EXPECT_NEAR(d.GetVar(), p.GetVar() + q.GetVar(), 1e-9);
  MeanAndVar naive;  // the sums combined the old way
  const double n = 4, sum = p.GetSum() - q.GetSum(), ssx = p.GetSSX() + q.GetSSX();
  EXPECT_GT(std::fabs((ssx - sum * sum / n) / (n - 1) - d.GetVar()), 1e5);
  // A flat reference (sums zero: the reference placeholder) is exact.
  const MeanAndVar flat(0, 0, 4);
  const MeanAndVar same = tracecore::DifferenceOf(p, flat);
  EXPECT_EQ(same.GetSum(), p.GetSum());
  EXPECT_EQ(same.GetSSX(), p.GetSSX());
}

TEST(AverageTypeBase, RemountKeepsNoBufferOfAnOldMontage) {
  Fixture f;
  f.Buffer(0).resize(4);
  MontageType one("one"), two("two");
  ChnType a(f.sensors[0].get(), nullptr), b(f.sensors[1].get(), nullptr);
  one.AppendChannel(a);
  two.AppendChannel(a);
  two.AppendChannel(b);
  f.avg->Mount(one);
  f.avg->Mount(two);
  ASSERT_EQ(f.avg->GetChnBuffers().size(), 2u);
  for (auto const& [channel, buffer] : f.avg->GetChnBuffers())
    EXPECT_TRUE(channel == f.avg->GetMontage().GetChn(0) || channel == f.avg->GetMontage().GetChn(1));
  MontageType empty;
  f.avg->Mount(empty);
  EXPECT_TRUE(f.avg->GetChnBuffers().empty());
}

// ------------------------------------------------------------------ measures

// A ramp buffer: the mean at sample k is values[k].
AvgBuffer Ramp(std::vector<double> const& values) {
  AvgBuffer b(values.size());
  for (size_t k = 0; k < values.size(); ++k) b[k].Insert(values[k]);
  return b;
}

TEST(MeasPeakMode, SearchWindowAtTheEndOfTheBuffer) {
  ErpMacroType macro;
  macro.m_PreMS = -100;
  AverageTypeBase avg(macro, {}, 250, "", nullptr);
  MeasPeakMode p;
  p.SetTime(100);
  p.SetRange(20);
  p.SetPeakMode(ErpMeas::MaxVal);
  struct Case {
    size_t length;
    int found;
  };
  // Centre 50; samples 45 to 55 searched; a buffer's last sample never is.
  for (Case c : {Case{57, 55}, Case{52, 50}, Case{50, -1}}) {
    std::vector<double> rising(c.length);
    for (size_t k = 0; k < c.length; ++k) rising[k] = static_cast<double>(k);
    const AvgBuffer b = Ramp(rising);
    EXPECT_EQ(p.GetPeakMeas(&avg, &b), c.found) << c.length;
  }
  std::vector<double> falling(57);
  for (size_t k = 0; k < 57; ++k) falling[k] = -static_cast<double>(k);
  const AvgBuffer b = Ramp(falling);
  p.SetPeakMode(ErpMeas::MaxVal);
  EXPECT_EQ(p.GetPeakMeas(&avg, &b), 45);
  EXPECT_EQ(p.GetPeakValue(), -45.0);
  p.SetPeakMode(ErpMeas::MinVal);
  EXPECT_EQ(p.GetPeakMeas(&avg, &b), 55);
  p.SetPeakMode(ErpMeas::MaxAbs);
  EXPECT_EQ(p.GetPeakMeas(&avg, &b), 55);
  EXPECT_EQ(p.GetPeakValue(), 55.0);
  p.SetPeakMode(ErpMeas::None);
  EXPECT_EQ(p.GetPeakMeas(&avg, &b), 50);
  EXPECT_EQ(p.GetMeasureSmpl(), 50);
  EXPECT_DOUBLE_EQ(p.SmplToTime(&avg, 50), 100.0);
  // A manual time point stays where the user put it.
  p.SetManual(true);
  p.SetManualSmpl(12);
  p.SetPeakMode(ErpMeas::MinVal);
  p.GetPeakMeas(&avg, &b);
  EXPECT_EQ(p.GetMeasureSmpl(), 12);
  double v = 1;
  EXPECT_EQ(p.GetPeakMeas2(&avg, &b, 57, v), -10);
  EXPECT_EQ(v, 0.0);
}

struct MeasureFixture : Fixture {
  MeasureFixture() : Fixture(1000, {"Pz", "Fz", "Cz"}) {
    macro.m_PreMS = -100;
    avg->SetMacro(macro);
    // Pz: a peak of 10 at 300 ms (sample 400); Fz flat 2; Cz shorter.
    std::vector<double> pz(1001, 0.0), fz(1001, 2.0), cz(900, 1.0);
    for (int k = 350; k <= 450; ++k) pz[k] = 10.0 - std::abs(k - 400) * 0.1;
    Buffer(0) = Ramp(pz);
    Buffer(1) = Ramp(fz);
    Buffer(2) = Ramp(cz);
  }
  std::string Value(ErpMeasMacro& m, unsigned long long i = 0, size_t size = 64) {
    m.SetAverage(avg.get());
    std::vector<char> text(size, 'x');
    char* r = m.GetMeasValueAndUnit(i, text.data(), size);
    return r ? std::string(r) : std::string("<null>");
  }
};

TEST(ErpMeasMacro, ValueTexts) {
  MeasureFixture f;
  ErpMeasMacro m("");
  m.SetSensP({"pz"});  // sensor names match without regard to case
  m.Peak1().SetTime(300);
  m.Peak1().SetRange(100);
  m.SetMeasType(ErpMeas::Amplitude);
  EXPECT_EQ(f.Value(m), "10µV");
  m.SetMeasType(ErpMeas::Latency);
  EXPECT_EQ(f.Value(m), "300ms");
  m.SetMeasMode(ErpMeas::TwoTimes);
  EXPECT_EQ(f.Value(m), "Latency Mode Error!");
  m.SetMeasType(ErpMeas::Amplitude);
  EXPECT_EQ(f.Value(m), "Ampli Mode Error!");

  m.Peak2().SetTime(500);
  m.Peak2().SetRange(0);
  m.Peak2().SetPeakMode(ErpMeas::None);
  m.SetMeasType(ErpMeas::AmplitudeDiff);
  EXPECT_EQ(f.Value(m), "10µV");
  m.SetMeasType(ErpMeas::LatencyDiff);
  EXPECT_EQ(f.Value(m), "-200ms");
  m.SetMeasType(ErpMeas::Mean);
  // Samples 400 to 600: the peak's right half (sum 382.5) and zeros.
  EXPECT_EQ(f.Value(m), "1.903µV");
  m.SetMeasType(ErpMeas::Area);
  // The rectangle sum of |mean| over samples 400..600, 1 ms each.
  EXPECT_EQ(f.Value(m), "382.5µV·ms");

  m.SetMeasMode(0);
  m.SetMeasType(ErpMeas::Mean);
  EXPECT_EQ(f.Value(m), "Mean Mode Error!");
  m.SetMeasType(ErpMeas::Amplitude);
  m.Peak1().SetTime(5000);  // beyond the end
  EXPECT_EQ(f.Value(m), "Error!");
  m.SetMeasMode(1);
  m.SetMeasType(ErpMeas::Area);
  EXPECT_EQ(f.Value(m), "Area Peak Error!");

  m.SetMeasMode(0);
  m.SetMeasType(ErpMeas::Amplitude);
  m.Peak1().SetTime(300);
  EXPECT_EQ(f.Value(m, 0, 4), "10");  // cut without splitting a character
  std::vector<char> text(16);
  m.SetAverage(f.avg.get());
  EXPECT_STREQ(m.GetMeasString(0, text.data(), 16, false, false), "Error!");
  EXPECT_STREQ(m.GetMeasString(0, text.data(), 16, false, true), "µV");
  EXPECT_EQ(m.GetMeasString(1, text.data(), 16, true, true), nullptr);
  m.SetAverage(nullptr);
  EXPECT_EQ(m.GetMeasString(0, text.data(), 16, true, true), nullptr);
}

TEST(ErpMeasMacro, PairsOfSensors) {
  MeasureFixture f;
  ErpMeasMacro m("");
  m.SetMeasMode(ErpMeas::TwoSensors);
  m.SetSensP({"Pz", "Fz"});
  m.SetSensN({"Fz", "Cz", "Oz"});
  EXPECT_EQ(m.GetMeasCount(), 6);
  EXPECT_EQ(m.GetSensPosIndex(4), 1);
  EXPECT_EQ(m.GetSensNegIndex(4), 1);
  m.Peak1().SetTime(300);
  m.Peak1().SetPeakMode(ErpMeas::None);
  EXPECT_EQ(f.Value(m, 0), "8µV");  // Pz - Fz
  EXPECT_EQ(f.Value(m, 1), "Sensors #1 && #2 size mismatch Error!");
  EXPECT_EQ(f.Value(m, 2), "Sensor #2 Error!");
  m.SetSensP({"Oz"});
  EXPECT_EQ(f.Value(m, 0), "Sensor #1 Error!");
  std::ostringstream os;
  m.GetShortDescrStr(os, 0);
  EXPECT_EQ(os.str(), "Oz - Fz (300±50 ms): AD");
}

TEST(ErpMeasMacro, MontageChannelsAndDescriptions) {
  ErpMeasMacro m("");
  m.SetMeasMode(ErpMeas::Montage);
  EXPECT_EQ(m.GetMeasCount(), 1);
  char text[32];
  EXPECT_EQ(m.GetMeasValueAndUnit(0, text, sizeof text), nullptr);
  std::ostringstream s;
  m.GetShortDescrStr(s, 0);
  EXPECT_EQ(s.str(), "Mtg -  (0±50 ms): AD");

  MeasureFixture f;
  MontageType mtg("m");
  ChnType pz(f.sensors[0].get(), f.sensors[1].get());
  mtg.AppendChannel(pz);
  f.avg->Mount(mtg);
  m.Peak1().SetTime(300);
  EXPECT_EQ(m.GetMeasCount(), 1);
  EXPECT_EQ(f.Value(m), "8µV");

  ErpMeasMacro two("");
  two.SetMeasMode(1);
  two.SetMeasType(ErpMeas::Area);
  two.SetSensP({"Pz"});
  two.Peak1().SetTime(100);
  two.Peak2().SetTime(400);
  two.Peak2().SetRange(20);
  std::ostringstream l;
  two.GetLongDescrStr(l, 0, "|", ">");
  EXPECT_EQ(l.str(),
            "Area|1 Sensor, 2 Times|>Sens1: Pz|>Time1: 100 ± 50 ms. |>MaxVal|>Time2: 400 ± 20 ms. |>MaxVal|");
  EXPECT_STREQ(two.GetInfo(0), "Pz (100±50 ms; 400±20): Area");
  two.SetAltName("mine");
  EXPECT_STREQ(two.GetInfo(0), "mine");
}

TEST(AverageTypeBase, ComputeMeasuresBindsEveryMeasure) {
  MeasureFixture f;
  ErpMacroType macro = f.macro;
  auto m = std::make_unique<ErpMeasMacro>("peak");
  m->SetSensP({"Pz"});
  m->Peak1().SetTime(300);
  macro.m_Measures.push_back(std::move(m));
  f.avg->SetMacro(macro);
  EXPECT_EQ(f.avg->ComputeMeasures(), 1);
  ErpMeasMacro const& bound = *f.avg->GetMacro()->m_Measures.front();
  EXPECT_EQ(bound.GetAverage(), f.avg.get());
  EXPECT_EQ(bound.Peak1().GetFoundSmpl(), 400);
}

// ------------------------------------------------------------------ export

std::vector<std::string> Lines(std::string const& text) {
  std::vector<std::string> lines;
  std::istringstream is(text);
  for (std::string line; std::getline(is, line);) lines.push_back(line);
  return lines;
}

TEST(AverageTypeBase, ExportColumnsRowsAndHeader) {
  Fixture f(1000, {"Fz", "Cz"});
  f.macro.m_PreMS = -200;
  f.macro.m_DurationMS = 1000;
  f.avg->SetMacro(f.macro);
  f.Trial(1);
  for (size_t s = 0; s < 2; ++s) {
    f.Buffer(s).resize(1001);
    for (size_t k = 0; k < 1001; ++k) f.Buffer(s)[k].Insert(static_cast<double>(k) + (s == 0 ? 0 : 0.5));
  }
  std::ostringstream plain;
  f.avg->Export(plain, ErpExportMode{});
  std::vector<std::string> lines = Lines(plain.str());
  ASSERT_EQ(lines.size(), 1001u);
  // Sensors in the recording's order, each value followed by a tab.
  EXPECT_EQ(lines[3], "3\t3.5\t");

  ErpExportMode columns{};
  columns.ItemsHeader = columns.Samples = columns.Time = columns.SD = true;
  columns.Skip = 3;
  std::ostringstream c;
  f.avg->Export(c, columns);
  lines = Lines(c.str());
  ASSERT_EQ(lines.size(), 1u + 251u);
  EXPECT_EQ(lines[0].substr(0, 16), "Sample\tTime(ms)\t");
  EXPECT_NE(lines[0].find("SD(Cz)\t"), std::string::npos);
  EXPECT_EQ(lines[1].substr(0, 7), "0\t-200\t");
  EXPECT_EQ(lines[2].substr(0, 7), "4\t-196\t");
  // One accepted trial: every deviation is 0.
  EXPECT_NE(lines[2].find("\t0\t"), std::string::npos);

  ErpExportMode rows{};
  rows.ByRows = rows.ItemsHeader = rows.Time = rows.InfoHeader = true;
  rows.Skip = 3;
  std::ostringstream r;
  f.avg->Export(r, rows);
  lines = Lines(r.str());
  EXPECT_EQ(lines[0], "Average Name: Average");
  EXPECT_EQ(lines[1], "Data Type: ERP");
  const std::string all = r.str();
  EXPECT_NE(all.find("Timing (ms) (PreTrigger/Duration): -200/1000\n"), std::string::npos);
  EXPECT_NE(all.find("Timing (Samples) (PreTrigger/Duration): -200/1001\n"), std::string::npos);
  EXPECT_NE(all.find("Sampling Rate: 1000\n"), std::string::npos);
  EXPECT_NE(all.find("Trials (Accepeted/Count): 1/1\n"), std::string::npos);
  const std::string timeRow = lines[lines.size() - 3];
  EXPECT_EQ(timeRow.substr(0, 19), "Time(ms)\t-200\t-199\t");  // Skip has no effect in rows
  EXPECT_EQ(timeRow.substr(timeRow.size() - 4), "800\t");
}

// The columns follow the recording's sensors and the montage's channels,
// whatever the order of their addresses (which varies from run to run) or of
// their names.
TEST(AverageTypeBase, ExportColumnsFollowTheRecordingAndTheMontage) {
  // Side by side in memory, listed by the recording in another order.
  std::vector<SensorType> memory;
  memory.reserve(3);
  for (char const* n : {"Oz", "Fz", "Cz"}) memory.emplace_back(n, 1000, 0x20001, true, Sensor::Physical);
  std::list<SensorType const*> recording{&memory[2], &memory[0], &memory[1]};
  ErpMacroType macro;
  macro.m_DurationMS = 1;
  AverageTypeBase avg(macro, recording, 1000, "rec.qex", nullptr);
  for (size_t s = 0; s < 3; ++s) {
    avg.GetSensorBuffers()[&memory[s]].resize(2);
    avg.GetSensorBuffers()[&memory[s]][0].Insert(static_cast<double>(s));
  }
  MontageType montage("bipolar");
  ChnType fz(&memory[1], &memory[2]), oz(&memory[0], &memory[2]);
  montage.AppendChannel(oz);
  montage.AppendChannel(fz);
  avg.Mount(montage);
  struct Case {
    bool channels;
    char const* header;
    char const* first;
  } cases[] = {
      {false, "Cz\tOz\tFz\t", "2\t0\t1\t"},
      {true, "Oz-Cz\tFz-Cz\t", "-2\t-1\t"},
  };
  for (Case const& c : cases) {
    ErpExportMode mode{};
    mode.ItemsHeader = true;
    mode.CurrentMontage = c.channels;
    std::ostringstream os;
    avg.Export(os, mode);
    const std::vector<std::string> lines = Lines(os.str());
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[0], c.header);
    EXPECT_EQ(lines[1], c.first);
  }
}

TEST(AverageTypeBase, ExportTimeStepAtAnOddRateAndAnEmptyMontage) {
  Fixture f(256, {"Fz"});
  f.avg->SetMacro(f.macro);  // -250 ms, 1000 ms: 257 samples
  f.Buffer(0).resize(257);
  ErpExportMode m{};
  m.Time = true;
  m.CurrentMontage = true;
  f.avg->Mount(MontageType("none"));
  std::ostringstream os;
  f.avg->Export(os, m);
  const std::vector<std::string> lines = Lines(os.str());
  ASSERT_EQ(lines.size(), 257u);
  EXPECT_EQ(lines[1], "-246.094\t");  // a step of 1000 / 256 = 3.90625 ms
  EXPECT_EQ(lines[256], "750\t");
}

TEST(AverageTypeBase, ExportStopsWhereTheHeldSamplesStop) {
  // A damaged file may say a trial lasts an hour while holding three samples:
  // the table has the three rows, not an hour of zeros.
  Fixture f(256, {"Fz"});
  f.macro.m_DurationMS = 3'600'000;  // an hour
  f.avg->SetMacro(f.macro);
  f.Buffer(0).resize(3);
  ErpExportMode m{};
  m.Samples = true;
  std::ostringstream os;
  f.avg->Export(os, m);
  EXPECT_EQ(Lines(os.str()).size(), 3u);
}

// ------------------------------------------------------------------ statistics

struct StatFixture {
  Fixture a, b;
  ListAvg list;
  StatFixture() : b(1000) {
    // b shares a's sensors, as two averages of one recording do.
    b.avg = std::make_unique<AverageTypeBase>(b.macro, a.avg->GetSensorsList(), 1000, "", nullptr);
    for (Fixture* f : {&a, &b}) f->avg->GetSensorBuffers()[a.sensors[0].get()].resize(3);
  }
  AvgBuffer& A() { return a.avg->GetSensorBuffers()[a.sensors[0].get()]; }
  AvgBuffer& B() { return b.avg->GetSensorBuffers()[a.sensors[0].get()]; }
};

TEST(ListAvg, MainAndSecondAverage) {
  StatFixture s;
  ManagedFlag* flag = &s.list.m_mfErpList;
  struct Counter : FlagListener {
    int n = 0;
    explicit Counter(ManagedFlag* f) : FlagListener("c", f) {}
    void PerformAction() override { ++n; }
  } counter(flag);
  s.list.push_back(s.a.avg.get(), nullptr);
  s.list.push_back(s.b.avg.get(), nullptr);
  EXPECT_EQ(counter.n, 2);
  EXPECT_EQ(s.list.GetMainAvg(), s.b.avg.get());
  s.list.SetSecondAvg(s.b.avg.get());  // the main one: no second average
  EXPECT_EQ(s.list.GetSecondAvg(), nullptr);
  s.list.SetSecondAvg(s.a.avg.get());
  s.list.SetMainAvg(s.a.avg.get());  // the second becomes the main one
  EXPECT_EQ(s.list.GetMainAvg(), s.a.avg.get());
  EXPECT_EQ(s.list.GetSecondAvg(), nullptr);
  EXPECT_TRUE(s.list.IsAverageMode());
  EXPECT_FALSE(s.list.IsScrollableMode());

  s.list.SetSecondAvg(s.b.avg.get());
  s.list.Remove(s.a.avg.get(), nullptr);  // the main average goes
  EXPECT_EQ(s.list.GetMainAvg(), s.b.avg.get());
  EXPECT_EQ(s.list.GetSecondAvg(), nullptr);  // it is now the main one
  EXPECT_EQ(counter.n, 3);
  s.list.Remove(s.b.avg.get(), nullptr);  // the last one stays
  EXPECT_EQ(s.list.size(), 1u);
  EXPECT_EQ(counter.n, 3);
  s.list.clear(nullptr);
  EXPECT_TRUE(s.list.empty());
  EXPECT_EQ(counter.n, 4);
}

TEST(ListAvg, PValuesPerSampleAndIncompatiblePairs) {
  StatFixture s;
  // Sample 0: identical groups of 20 (t = 0, p = 1); sample 1: known t test;
  // sample 2: a single trial in one group (p = 1).
  for (int i = 0; i < 20; ++i) {
    s.A()[0].Insert(i % 5);
    s.B()[0].Insert(i % 5);
  }
  s.A()[1] = MeanAndVar(10, 4, 20);
  s.B()[1] = MeanAndVar(9, 4, 20);
  s.A()[2].Insert(5);
  for (double v : {1.0, 2.0, 3.0}) s.B()[2].Insert(v);
  s.list.push_back(s.a.avg.get(), nullptr);
  s.list.push_back(s.b.avg.get(), nullptr);
  s.list.SetMainAvg(s.a.avg.get());
  s.list.SetSecondAvg(s.b.avg.get());
  EXPECT_EQ(s.list.GetP(s.a.sensors[0].get()), nullptr);  // statistics off
  s.list.EnableStatistics(true);
  std::valarray<float> const* p = s.list.GetP(s.a.sensors[0].get());
  ASSERT_NE(p, nullptr);
  ASSERT_EQ(p->size(), 3u);
  EXPECT_EQ((*p)[0], 1.0f);
  EXPECT_NEAR((*p)[1], ComputeUnpairedTTestP(s.A()[1], s.B()[1]), 1e-7);
  EXPECT_NEAR((*p)[1], 0.1221, 1e-3);
  EXPECT_EQ((*p)[2], 1.0f);
  EXPECT_EQ(s.list.GetP(s.a.sensors[1].get()), nullptr);  // no buffer in either

  // Samples beyond the shorter average are not significant.
  s.B().resize(1);
  s.list.ComputeStat();
  p = s.list.GetP(s.a.sensors[0].get());
  ASSERT_EQ(p->size(), 3u);
  EXPECT_EQ((*p)[1], 1.0f);
  EXPECT_EQ((*p)[2], 1.0f);

  // A pre-trigger one sample apart switches the statistics off.
  ErpMacroType shifted;
  shifted.m_PreMS = -249;
  s.b.avg->SetMacro(shifted);
  s.list.ComputeStat();
  EXPECT_FALSE(s.list.IsStatisticsEnabled());
  EXPECT_TRUE(s.list.GetSensorP().empty());
}

// Counts that change along the trace (trials rejected on some samples only),
// samples of a single trial among them: every p value is that of the t test
// of its two samples alone, in double and in single precision.
TEST(ListAvg, PValuesWhereTheCountsChangeAlongTheTrace) {
  const size_t n = 90;
  AvgBuffer a(n), b(n);
  for (size_t k = 0; k < n; ++k) {
    const auto nA = static_cast<unsigned long long>(k < 2 ? 1 : k < 40 ? 20 : k < 60 ? 17 : 20);
    const unsigned long long nB = k == 50 || k == n - 1 ? 1 : 20;
    // t from 0 to about 9, both ways.
    const double shift = (k % 2 ? 1.0 : -1.0) * 0.1 * static_cast<double>(k % 30);
    a[k] = MeanAndVar(3.0 + shift, 1.0 + 0.01 * static_cast<double>(k), nA);
    b[k] = MeanAndVar(3.0, 1.5, nB);
  }
  const std::vector<double> p = tracecore::ComparePerSample(a, b);
  std::valarray<float> single;
  tracecore::ComparePerSample(a, b, single);
  ASSERT_EQ(p.size(), n);
  ASSERT_EQ(single.size(), n);
  for (size_t k = 0; k < n; ++k) {
    const double want = a[k].Count() < 2 || b[k].Count() < 2 ? 1.0 : ComputeUnpairedTTestP(a[k], b[k]);
    EXPECT_EQ(p[k], want) << k;
    EXPECT_EQ(single[k], static_cast<float>(want)) << k;
  }
  EXPECT_LT(*std::min_element(p.begin(), p.end()), 1e-6);
}

TEST(ListAvg, AveragesWithoutCommonSensorsOrChannels) {
  Fixture a, b;  // separate recordings: separate sensor objects
  a.Buffer(0).resize(2);
  b.Buffer(0).resize(2);
  ListAvg list;
  list.push_back(a.avg.get(), nullptr);
  list.push_back(b.avg.get(), nullptr);
  list.SetSecondAvg(a.avg.get());
  list.EnableStatistics(true);
  EXPECT_TRUE(list.IsStatisticsEnabled());
  EXPECT_TRUE(list.GetSensorP().empty());
  EXPECT_TRUE(list.GetChnP().empty());
}

}  // namespace

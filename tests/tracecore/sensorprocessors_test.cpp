/*
 * Checks the editors of one sample buffer (gain and offset, mean removal, trend removal) on bare
 * valarrays, then the list processors that keep one such editor per sensor of a trace, and last
 * the list that drives montage processors. The trace tests start from signals of 1, 3, 5, 7, so
 * each expected value can be worked out by hand. Execute edits samples in place, so Fill has to
 * restore them wherever a step needs fresh input. Init builds the entries from the sensors the
 * trace holds at that moment, so it must run before Execute and again after a sensor is replaced.
 */
#include "tracecore/processing/sensorprocessors.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <iterator>
#include <string>

#include "tracecore/processing/montageprocessor.h"
#include "tracecore/recording/montage.h"
#include "tracecore/recording/traceinfo.h"
#include "tracecore/sensors.h"

namespace {

// The size check comes first because an ASSERT leaves this helper at once, which keeps the loop
// from indexing past the end of x. It ends only the helper, so the calling test goes on. Samples
// are compared with the few-ulp tolerance of EXPECT_FLOAT_EQ.
void ExpectSamples(std::valarray<float> const& x, std::vector<float> const& expected,
                   std::string const& what) {
  ASSERT_EQ(x.size(), expected.size()) << what;
  for (size_t i = 0; i < expected.size(); ++i) EXPECT_FLOAT_EQ(x[i], expected[i]) << what << " [" << i << "]";
}

// The expected values fix the order of the two operations: 1 * 2 + 1 = 3 and 2 * 2 + 1 = 5, where
// adding first would give 4 and 6. An empty buffer is a success here, unlike in the two removers,
// which answer -20. Reset goes back to the neutral pair, gain 1 and offset 0.
TEST(SensorSettings, AdjusterMultipliesThenAdds) {
  SensorAdjuster adjuster(2.0, 1.0);
  std::valarray<float> x{1, 2};
  EXPECT_EQ(adjuster.Execute(nullptr, &x), 0);
  ExpectSamples(x, {3, 5}, "gain 2, offset 1");
  std::valarray<float> empty;
  EXPECT_EQ(adjuster.Execute(nullptr, &empty), 0);
  EXPECT_EQ(adjuster.Reset(), 0);
  EXPECT_EQ(adjuster.GetGain(), 1.0);
  EXPECT_EQ(adjuster.GetOffset(), 0.0);
}

// Two failure codes are told apart: -10 while disabled, with the samples untouched, and -20 for an
// empty buffer once enabled. The mean of 1, 2, 3, 6 is 12 / 4 = 3, which GetOffset still reports
// after the run.
TEST(SensorSettings, MeanRemover) {
  SensorDeOffset mean;
  std::valarray<float> x{1, 2, 3, 6};
  EXPECT_EQ(mean.Execute(nullptr, &x), -10) << "off by default";
  ExpectSamples(x, {1, 2, 3, 6}, "untouched while off");
  mean.SetEnable(true);
  EXPECT_EQ(mean.Execute(nullptr, &x), 0);
  ExpectSamples(x, {-2, -1, 0, 3}, "mean removed");
  EXPECT_EQ(mean.GetOffset(), 3.0);
  std::valarray<float> empty;
  EXPECT_EQ(mean.Execute(nullptr, &empty), -20);
}

TEST(SensorSettings, TrendRemover) {
  struct Case {
    std::vector<float> in;
    // The slope is per sample index and the intercept is the fitted value at index 0, so 1, 3, 5,
    // 7 is 1 + 2 * i.
    double slope, intercept;
  };
  const Case cases[] = {
      {{1, 3, 5, 7}, 2.0, 1.0},
      {{4}, 0.0, 4.0},  // a single sample: no slope
      {{2.5f, 2.5f, 2.5f}, 0.0, 2.5},
  };
  for (Case const& c : cases) {
    SensorDeTrend trend;
    trend.SetEnable(true);
    std::valarray<float> x(c.in.data(), c.in.size());
    EXPECT_EQ(trend.Execute(nullptr, &x), 0);
    EXPECT_DOUBLE_EQ(trend.GetSlope(), c.slope);
    EXPECT_DOUBLE_EQ(trend.GetIntercept(), c.intercept);
    // Every input lies exactly on its line, so subtracting the fit leaves zeros, also for the
    // single sample, whose intercept is the sample itself.
    ExpectSamples(x, std::vector<float>(c.in.size(), 0.0f), "detrended");
  }
  SensorDeTrend off;
  std::valarray<float> x{1, 2};
  EXPECT_EQ(off.Execute(nullptr, &x), -10);
  off.SetEnable(true);
  std::valarray<float> empty;
  EXPECT_EQ(off.Execute(nullptr, &empty), -20);
}

// A trace with one sensor of each kind the processors tell apart: two whose samples the removers
// change (Cz, EOG), a trigger, an unknown type, a component, and a virtual RF that gets no entry
// in the processors.
class SensorProcessorsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Add(0, "Cz", 0x20001);
    Add(1, "EOG", 0x40002);
    Add(2, "Trig", 0x1000002);
    Add(3, "Aux", 0x2000000);
    m_trace.AddSensor(-100, new ComponentType("IC_1", nullptr, 256, 0x80001));
    m_trace.AddSensor(-1, new SensorType("RF", 256, 0x10001, false, Sensor::Virtual));
    Fill();
  }
  // The trace takes over the new sensor. Adding at an index already in use destroys the sensor
  // that was there, so pointers to the old one must not be followed afterwards.
  void Add(int index, char const* name, int type) {
    m_trace.AddSensor(index, new SensorType(name, 256, type, true, Sensor::Physical));
  }
  void Fill() {
    std::list<SensorType const*> all;
    m_trace.GetSignalsList(all, Sensor::All);
    // The list hands out const pointers, but the sensors were created non-const in SetUp and Add,
    // so casting the const away and writing is well defined.
    for (SensorType const* s : all) const_cast<SensorType*>(s)->SetSignal(std::valarray<float>{1, 3, 5, 7});
  }
  // Looks the sensor up anew on each call, so it follows a replacement. The name has to exist in
  // the trace, as the result is used without a check.
  std::valarray<float> const& X(char const* name) { return m_trace.GetSensorByName(name)->Signal(); }

  TraceInfoType m_trace;
};

TEST_F(SensorProcessorsTest, RemoversTakeOnlyCephalicSensors) {
  ProcDeOffsetSensorsList mean("mean", true);
  ProcDeTrendSensorsList trend("trend", true);
  EXPECT_STREQ(mean.GetName(), "Mean remover");
  EXPECT_STREQ(trend.GetName(), "Trend Remover");
  EXPECT_STREQ(trend.GetFamilyName(), "Cephalic Processor");
  EXPECT_EQ(mean.Init(nullptr, &m_trace), 0);
  EXPECT_EQ(mean.m_mapSensors.size(), 5u) << "every signal, the placeholder RF aside";
  // The entries cover five sensors, yet only Cz and EOG change: their mean is 16 / 4 = 4, giving
  // -3, -1, 1, 3. The others have an entry that leaves the samples alone.
  EXPECT_EQ(mean.Execute(&m_trace), 0);
  ExpectSamples(X("Cz"), {-3, -1, 1, 3}, "EEG");
  ExpectSamples(X("EOG"), {-3, -1, 1, 3}, "EOG");
  ExpectSamples(X("Trig"), {1, 3, 5, 7}, "trigger");
  ExpectSamples(X("Aux"), {1, 3, 5, 7}, "unknown type");
  ExpectSamples(X("IC_1"), {1, 3, 5, 7}, "component");

  Fill();
  trend.Init(nullptr, &m_trace);
  trend.Execute(&m_trace);
  ExpectSamples(X("Cz"), {0, 0, 0, 0}, "EEG");
  ExpectSamples(X("Trig"), {1, 3, 5, 7}, "trigger");
  // Indexing the map with [] would insert a default entry if EOG had none; the slope of 2 shows
  // that a real fit was stored.
  EXPECT_DOUBLE_EQ(trend.m_mapSensors[m_trace.GetSensorByName("EOG")].GetSlope(), 2.0);

  // After Reset both removers do nothing until the next Init.
  Fill();
  mean.Reset(&m_trace);
  trend.Reset(&m_trace);
  mean.Execute(&m_trace);
  trend.Execute(&m_trace);
  ExpectSamples(X("Cz"), {1, 3, 5, 7}, "after Reset");
  mean.Init(nullptr, &m_trace);
  mean.Execute(&m_trace);
  ExpectSamples(X("Cz"), {-3, -1, 1, 3}, "after Init");
}

TEST_F(SensorProcessorsTest, AdjusterAppliesEveryEntry) {
  ProcAdjustSensorsList adjust("gains", true);
  EXPECT_STREQ(adjust.GetFamilyName(), "Amplitude Modifier");
  adjust.Init(nullptr, &m_trace);
  SensorType const* cz = m_trace.GetSensorByName("Cz");
  // Only the Cz entry is changed, so 1, 3, 5, 7 becomes 2 * x + 1 = 3, 7, 11, 15 while the other
  // sensors keep gain 1 and offset 0.
  adjust.m_mapSensors[cz] = SensorAdjuster(2.0, 1.0);
  adjust.Execute(&m_trace);
  ExpectSamples(X("Cz"), {3, 7, 11, 15}, "adjusted");
  ExpectSamples(X("Trig"), {1, 3, 5, 7}, "neutral entry");

  // SetAll overwrites the separate Cz entry too, which the copy made below confirms with its gain
  // of 0.5.
  EXPECT_EQ(adjust.SetAll(SensorAdjuster(0.5, 0.0)), 0);
  adjust.Execute(&m_trace);
  ExpectSamples(X("Trig"), {0.5, 1.5, 2.5, 3.5}, "every entry");

  ProcAdjustSensorsList copy(adjust);
  EXPECT_STREQ(copy.GetDescr(), "gains");
  EXPECT_EQ(copy.GetNumSignals(), 0u) << "the signal list is not taken";
  EXPECT_EQ(copy.m_mapSensors.at(cz).GetGain(), 0.5);

  // Reset makes the entries neutral but does not remove them; at() would throw if the Cz entry
  // were gone.
  adjust.Reset(&m_trace);
  EXPECT_EQ(adjust.m_mapSensors.at(cz).GetGain(), 1.0);
  copy.Clear();
  EXPECT_EQ(copy.m_mapSensors.size(), adjust.m_mapSensors.size()) << "Clear keeps the entries";

  // An empty buffer is skipped by all three.
  m_trace.GetSensorByName("Cz")->SetSignal(std::valarray<float>());
  ProcDeOffsetSensorsList mean("", true);
  ProcDeTrendSensorsList trend("", true);
  mean.Init(nullptr, &m_trace);
  trend.Init(nullptr, &m_trace);
  // A lone remover answers -20 for an empty buffer, but the list processors do not pass that on:
  // one empty sensor does not fail the run.
  EXPECT_EQ(adjust.Execute(&m_trace) + mean.Execute(&m_trace) + trend.Execute(&m_trace), 0);
}

TEST_F(SensorProcessorsTest, ReplacedSensorsAreLeftAlone) {
  ProcAdjustSensorsList adjust("", true);
  ProcDeOffsetSensorsList mean("", true);
  ProcDeTrendSensorsList trend("", true);
  std::vector<ProcBase*> procs{&adjust, &mean, &trend};
  for (ProcBase* p : procs) p->Init(nullptr, &m_trace);
  adjust.SetAll(SensorAdjuster(2.0, 0.0));

  // The trace replaces Cz (and destroys the old sensor) while the entries stay.
  Add(0, "Cz", 0x20001);
  // The entries still hold the address of the destroyed Cz. Execute may compare that pointer with
  // the trace's present sensors but must not read through it.
  Fill();
  for (ProcBase* p : procs) EXPECT_EQ(p->Execute(&m_trace), 0);
  // The three run in the order of procs: the gain makes 2, 6, 10, 14, the mean of 8 leaves -6, -2,
  // 2, 6, and the trend remover takes out the rest.
  ExpectSamples(X("EOG"), {0, 0, 0, 0}, "a sensor still held");

  Fill();
  for (ProcBase* p : procs) p->Init(nullptr, &m_trace);
  // Has to follow Init, which creates the entry for the new Cz. The slope of 4 below is the
  // original 2 doubled, so it shows that this gain reached the new sensor.
  adjust.SetAll(SensorAdjuster(2.0, 0.0));
  for (ProcBase* p : procs) p->Execute(&m_trace);
  ExpectSamples(X("Cz"), {0, 0, 0, 0}, "the new sensor after Init");
  EXPECT_DOUBLE_EQ(trend.m_mapSensors.at(m_trace.GetSensorByName("Cz")).GetSlope(), 4.0);
}

// A page of many sensors (more than are summed side by side, in runs of one
// length broken by other lengths, an empty one and ones the remover leaves
// alone): every mean, and every sample after it, is exactly that of the
// remover on one sensor at a time, where the order of a float sum shows.
TEST(SensorSettings, MeanRemoverOnManySensorsMatchesOneAtATime) {
  TraceInfoType trace;
  const size_t lengths[] = {5120, 5120, 5120, 777,  5120, 5120, 0,    5120, 5120, 5120, 5120, 5120,
                            5120, 5120, 5120, 5120, 5120, 5120, 5120, 3,    3,    5120, 5120, 1};
  std::vector<std::valarray<float>> expected;
  std::vector<double> offsets;
  std::vector<SensorType*> sensors;
  for (size_t s = 0; s < std::size(lengths); ++s) {
    // Sensors 4, 11 and 18 become triggers. Two of them fall in the long run of equal lengths from
    // 7 to 18, so the run holds sensors that must be passed over.
    const int type = s % 7 == 4 ? 0x1000002 : 0x20001;  // now and then a trigger, left alone
    auto* sensor = new SensorType(("E" + std::to_string(s)).c_str(), 512, type, true, Sensor::Physical);
    std::valarray<float> x(lengths[s]);
    // Every third sample is raised by 41000, far above the sine's 1000, so the rounding of a float
    // sum depends on the order of its additions.
    for (size_t i = 0; i < x.size(); ++i)
      x[i] = static_cast<float>(1000.0 * std::sin(0.002 * i * (s + 1)) + 0.37 * s + 4.1e4 * (i % 3 == 0));
    // The sensor gets its samples before the lone remover below edits x in place; the other way
    // round the list would start from data already treated.
    sensor->SetSignal(x);
    trace.AddSensor(static_cast<int>(s), sensor);
    sensors.push_back(sensor);
    SensorDeOffset alone;
    // For a trigger the lone remover stays disabled, so the expected samples are the raw ones and
    // the expected offset is its initial value.
    alone.SetEnable(type == 0x20001);
    alone.Execute(nullptr, &x);
    expected.push_back(x);
    offsets.push_back(alone.GetOffset());
  }
  ProcDeOffsetSensorsList mean("", true);
  mean.Init(nullptr, &trace);
  EXPECT_EQ(mean.Execute(&trace), 0);
  for (size_t s = 0; s < sensors.size(); ++s) {
    std::valarray<float> const& x = sensors[s]->Signal();
    ASSERT_EQ(x.size(), expected[s].size());
    // Taking the address of element 0 is not allowed on an empty valarray, so sensor 6 is checked
    // for its size only.
    if (!x.size()) continue;
    // Compares bits, without the tolerance of ExpectSamples, so a single differing rounding fails
    // the test.
    EXPECT_EQ(std::memcmp(&x[0], &expected[s][0], x.size() * sizeof(float)), 0) << "sensor " << s;
    EXPECT_EQ(mean.m_mapSensors.at(sensors[s]).GetOffset(), offsets[s]) << "sensor " << s;
  }
}

TEST(MontageProcessors, ListActsOnMontageProcessorsOnly) {
  ListProcMtgListType list;
  EXPECT_EQ(list.GetName(), "ListProcMtgListType");
  // The calls on the list return how many processors they reached, hence 0 while it is empty and 1
  // further down.
  EXPECT_EQ(list.SetMontage(nullptr), 0);

  auto* montageProc = new ProcMontage("Mtg", "Montage", false);
  ProcBase* other = new ProcBase("Filter", "Filters", "", 1, 0, true);
  list.AppendProcessor(montageProc);
  // A processor of another kind takes no place in the list: index 1 and the name "Filter" both
  // give null, and the counts below stay at 1.
  list.AppendProcessor(other);
  EXPECT_STREQ(montageProc->GetDescr(), "MontageDescription");
  EXPECT_EQ(list.GetProcByIndex(0), montageProc);
  EXPECT_EQ(list.GetProcByIndex(1), nullptr);
  EXPECT_EQ(list.GetProcByName("Filter"), nullptr);
  EXPECT_EQ(list.Init(nullptr, nullptr), 1);
  EXPECT_EQ(list.Execute(nullptr), 1) << "disabled, still counted";
  EXPECT_EQ(list.Reset(nullptr), 1);
  MontageType montage("M");
  EXPECT_EQ(list.SetMontage(&montage), 1);
  EXPECT_EQ(montageProc->GetMontage(), &montage);

  // Close returns the count and empties the list. montageProc is not used after this point, nor
  // deleted by the test.
  EXPECT_EQ(list.Close(nullptr), 1);
  EXPECT_EQ(list.Size(), 0u);
  delete other;  // left to its caller
}

}  // namespace

/*
 * Checks the trace objects that hold a recording's sensors, their sample buffers, the processor
 * chain and the current montage. The tests set the memory rate, add sensors, allocate memory,
 * write samples, set the loaded count and then call ProcessingExecute, and each of these steps
 * builds on the ones before it. Processing first lets the chain change the physical sensors and
 * then derives the average reference and the field power from them; the time marker depends only
 * on the rate and the view start. Later tests cover the channel buffers of a montage and the
 * colour table kept on disk.
 */
#include "tracecore/recording/traceinfo.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <vector>

#include "platform/os/folders.h"
#include "reference/refdata.h"
#include "tracecore/recording/channels.h"
#include "tracecore/recording/montage.h"

namespace {

// The pointer is meant for AddSensor, after which the trace owns the sensor and destroys it.
SensorType* Eeg(char const* name) { return new SensorType(name, 256, 0x20001, true, Sensor::Physical); }

// The recording's virtual sensors, as the recording object makes them.
void AddVirtualSensors(TraceInfoType& trace) {
  // Read at the time of the call, so a test that needs a certain rate must set it before adding
  // these sensors.
  const unsigned int sr = trace.GetMemDataSR();
  trace.AddSensor(-1, new SensorType("RF", sr, 0x10001, false, Sensor::Virtual));
  trace.AddSensor(-2, new SensorType("TM", sr, 0x800000, true, Sensor::Virtual));
  trace.AddSensor(-3, new SensorType("AR", sr, 0x20001, true, Sensor::Virtual));
  trace.AddSensor(-5, new SensorType("GFP", sr, 0x20001, true, Sensor::Virtual));
}

// Adds `offset` to every sample of the trace's physical sensors.
class AddProc : public ProcBase {
 public:
  explicit AddProc(float offset) : ProcBase("Add", "Test", "", 1, 0, true), m_offset(offset) {}
  int Execute(TraceInfoType* trace) override {
    std::list<SensorType const*> list;
    trace->GetSignalsList(list, Sensor::Physical);
    // The list hands out const pointers, but the sensors were not created const, so the cast is
    // valid. The samples change in place: a second run would add the offset again.
    for (SensorType const* s : list) const_cast<SensorType*>(s)->Signal() += m_offset;
    return 0;
  }

 private:
  float m_offset;
};

class FlagCounter : public FlagListener {
 public:
  explicit FlagCounter(ManagedFlag& flag) : FlagListener("counter", flag) {}
  // Counts how often the flag notifies this listener, which shows who was told of a change and who
  // was left out.
  void PerformAction() override { ++calls; }
  int calls = 0;
};

TEST(TraceInfo, SensorsByIndexNameClassAndType) {
  TraceInfoType trace;
  EXPECT_EQ(trace.m_nMemDataSR, 1u);
  SensorType* fz = Eeg("Fz");
  trace.AddSensor(0, fz);
  trace.AddSensor(1, Eeg("Cz"));
  trace.AddSensor(2, new SensorType("EOG", 256, 0x40002, true, Sensor::Physical));
  trace.AddSensor(3, new SensorType("MEG1", 256, 0x20002, true, Sensor::Physical));
  AddVirtualSensors(trace);
  EXPECT_EQ(trace.GetNumSensors(Sensor::All), 8u);
  EXPECT_EQ(trace.GetNumSensors(Sensor::Physical), 4u);
  EXPECT_EQ(trace.GetNumSignals(Sensor::Virtual), 3u) << "RF carries no samples";
  // A class value that matches no sensor counts none instead of all.
  EXPECT_EQ(trace.GetNumSensors(static_cast<Sensor::Class>(0)), 0u);

  EXPECT_EQ(trace.GetSensorByName("fZ"), fz);
  EXPECT_EQ(trace.GetSensorByName("none"), nullptr);
  EXPECT_EQ(trace.TODO_REMOVE_GetSensorIndex("eog"), 2);
  // Not found cannot be -1, because negative indices are in use: -1 is RF.
  EXPECT_EQ(trace.TODO_REMOVE_GetSensorIndex("none"), -1000);
  EXPECT_EQ(trace.GetSensorRef()->GetName(), "RF");
  EXPECT_EQ(trace.GetSensorGFP()->GetName(), "GFP");

  std::list<SensorType const*> all;
  trace.GetSensorsList(all, Sensor::All);
  EXPECT_EQ(all.front()->GetName(), "GFP") << "index order: -5 first";

  std::list<SensorType const*> eeg;
  trace.GetSensorsListOfType(eeg, 0x20001, Sensor::Physical);
  EXPECT_EQ(eeg.size(), 2u) << "MEG1 has no 2-D coordinates";
  // Coordinates of (0, 0) count as set; having them is enough for MEG1 to join the two sensors
  // found before.
  trace.TODO_REMOVE_GetSensorByIndex(3)->SetCoords2D({0.0, 0.0});
  eeg.clear();
  trace.GetSensorsListOfType(eeg, 0x20001, Sensor::Physical);
  EXPECT_EQ(eeg.size(), 3u) << "a brain-signal code also takes brain sensors with coordinates";
  std::list<SensorType const*> virt;
  trace.GetSignalsListOfType(virt, 0x20001, Sensor::Virtual);
  // AR and GFP carry this code; TM is a signal of another type and stays out.
  EXPECT_EQ(virt.size(), 2u);

  // Replacing keeps the count; the old sensor is destroyed by the trace.
  trace.AddSensor(0, Eeg("Fpz"));
  // From here on fz points to a destroyed sensor and must not be used.
  EXPECT_EQ(trace.GetNumSensors(Sensor::All), 8u);
  EXPECT_EQ(trace.TODO_REMOVE_GetSensorByIndex(0)->GetName(), "Fpz");
  // The same sensor again, or under another index, is held once.
  SensorType* cz = trace.GetSensorByName("Cz");
  trace.AddSensor(1, cz);
  trace.AddSensor(7, cz);
  EXPECT_EQ(trace.GetNumSensors(Sensor::All), 8u);
  // Adding Cz under 7 took it away from 1, which is why the count above stayed at 8.
  EXPECT_EQ(trace.TODO_REMOVE_GetSensorByIndex(1), nullptr);
  // A null sensor changes nothing, and the call returns the unchanged count.
  EXPECT_EQ(trace.AddSensor(9, nullptr), 8u);
}

TEST(TraceInfo, MemoryAndCopies) {
  TraceInfoType trace;
  trace.AddSensor(0, Eeg("Fz"));
  AddVirtualSensors(trace);
  trace.m_nViewStartSmpl = 12;
  EXPECT_EQ(trace.AllocMemory(100), 0);
  EXPECT_EQ(trace.m_nMemSizeSmpl, 100u);
  EXPECT_EQ(trace.GetSensorByName("Fz")->Signal().size(), 100u);
  // RF gets a buffer too, although GetNumSignals leaves it out.
  EXPECT_EQ(trace.GetSensorRef()->Signal().size(), 100u);
  trace.GetSensorByName("Fz")->Signal()[3] = 5.0f;
  trace.FreeMemory();
  EXPECT_EQ(trace.m_nMemSizeSmpl, 0u);
  EXPECT_EQ(trace.m_nViewStartSmpl, 0);
  EXPECT_EQ(trace.GetSensorByName("Fz")->Signal()[3], 5.0f) << "the buffers keep their samples";
  // With the memory size at 0 there is nothing to decimate, which counts as success.
  EXPECT_TRUE(trace.DecimateData(1, 0, Signal::Decimation::Mean));

  trace.m_nRecLenSmpl = 77;
  TraceInfoType copy(trace);
  EXPECT_EQ(copy.m_nRecLenSmpl, 77u);
  // The trace destroys its sensors, so a copy that took the same pointers would give them two
  // owners.
  EXPECT_EQ(copy.GetNumSensors(Sensor::All), 0u) << "a copy starts without sensors";
  copy.AddSensor(0, Eeg("Other"));
  copy = trace;
  EXPECT_EQ(copy.GetSensorByName("Other")->GetName(), "Other") << "assignment keeps the target's sensors";
  TraceCursorType cursor;
  cursor.m_nRecLenSmpl = 5;
  // Assigning a plain cursor replaces the counts and leaves the processor chain in place.
  copy = cursor;
  EXPECT_EQ(copy.m_nRecLenSmpl, 5u);
  EXPECT_EQ(copy.GetProcessors().GetName(), "Unipolar Processors List");
}

TEST(TraceInfo, CopiedTraceDoesNotDeleteTheChainsProcessors) {
  TraceInfoType trace;
  trace.GetProcessors().AppendProcessor(new AddProc(1.0f));
  {
    TraceInfoType copy(trace);
    // ProcessingClose returns the number of processors it closed: none for the copy, one for the
    // original below.
    EXPECT_EQ(copy.ProcessingClose(), 0);
  }
  // The copy is already destroyed here, and the original must still hold its processor.
  EXPECT_EQ(trace.GetProcessors().Size(), 1u);
  EXPECT_EQ(trace.ProcessingClose(), 1);
}

TEST(TraceInfo, TimeMarkerPulsesTheFirst64thOfEverySecond) {
  struct Case {
    unsigned int rate, memSize, loaded;
    int viewStart;
    // Positions in the buffer, not in the recording. At 256 Hz a pulse lasts 256 / 64 = 4 samples;
    // with the view starting at 254, the second that begins at sample 256 falls on position 2. At
    // 1000 Hz, 15.625 samples round up to 16, and a view start of 990 puts them at 10 to 25.
    std::vector<unsigned int> pulses;
  } const cases[] = {
      {256, 1024, 512, 0, {0, 1, 2, 3, 256, 257, 258, 259}},
      {256, 1024, 512, 254, {2, 3, 4, 5, 258, 259, 260, 261}},
      {1000, 2000, 1500, 990, {10,   11,   12,   13,   14,   15,   16,   17,   18,   19,   20,
                               21,   22,   23,   24,   25,   1010, 1011, 1012, 1013, 1014, 1015,
                               1016, 1017, 1018, 1019, 1020, 1021, 1022, 1023, 1024, 1025}},
  };
  for (Case const& c : cases) {
    TraceInfoType trace;
    trace.SetMemDataSR(c.rate);
    AddVirtualSensors(trace);
    trace.AllocMemory(c.memSize);
    trace.GetSensorTM()->Signal() = 7.0f;  // untouched past the loaded samples
    trace.m_nViewStartSmpl = c.viewStart;
    trace.m_nLoadedSmpl = c.loaded;
    EXPECT_EQ(trace.ProcessingExecute(), 0);
    std::vector<unsigned int> pulses;
    std::valarray<float> const& tm = trace.GetSensorTM()->Signal();
    for (unsigned int i = 0; i < c.loaded; ++i) {
      if (tm[i] == -50.0f)
        pulses.push_back(i);
      else
        EXPECT_EQ(tm[i], 0.0f) << i;
    }
    EXPECT_EQ(pulses, c.pulses) << "rate " << c.rate << " view start " << c.viewStart;
    // Needs memSize greater than loaded in every case, so that this element exists; it must keep
    // the 7 written before processing.
    EXPECT_EQ(tm[c.loaded], 7.0f);
  }
  TraceInfoType empty;
  AddVirtualSensors(empty);
  // Claims loaded samples without any buffer behind them: processing has to go by the memory that
  // exists.
  empty.m_nLoadedSmpl = 10;
  EXPECT_EQ(empty.ProcessingExecute(), 0) << "no memory: no marker sample";
}

class EEGTraceTest : public testing::Test {
 protected:
  void SetUp() override {
    trace = std::make_unique<EEGTraceInfoType>();
    trace->SetMemDataSR(256);
    AddVirtualSensors(*trace);
  }
  // Physical EEG sensors 0..n-1 with the given samples.
  void AddEeg(std::vector<std::vector<float>> const& samples) {
    for (size_t s = 0; s < samples.size(); ++s) {
      SensorType* sensor = Eeg(("E" + std::to_string(s)).c_str());
      trace->AddSensor(static_cast<int>(s), sensor);
    }
    // Sizes the buffers of the sensors added so far, so it has to stand between the two loops. The
    // first row sets the length, and no other row may be longer.
    trace->AllocMemory(samples.empty() ? 4 : samples[0].size());
    for (size_t s = 0; s < samples.size(); ++s) {
      std::valarray<float>& x = trace->TODO_REMOVE_GetSensorByIndex(static_cast<int>(s))->Signal();
      for (size_t j = 0; j < samples[s].size(); ++j) x[j] = samples[s][j];
    }
    // Processing stops at the loaded count, so the whole memory is declared loaded.
    trace->m_nLoadedSmpl = trace->m_nMemSizeSmpl;
  }
  float AR(size_t j) { return trace->GetSensorAR()->Signal()[j]; }
  float GFP(size_t j) { return trace->GetSensorGFP()->Signal()[j]; }
  std::unique_ptr<EEGTraceInfoType> trace;
};

TEST_F(EEGTraceTest, AverageReferenceAndFieldPowerOfAllEegSensors) {
  // Added before AddEeg so that it gets a buffer there, and under 10 to stay clear of the indices
  // AddEeg fills.
  trace->AddSensor(10, new SensorType("EOG", 256, 0x40002, true, Sensor::Physical));
  AddEeg({{1, -1}, {2, 0}, {6, 4}});
  trace->GetSensorByName("EOG")->Signal() = 1000.0f;  // not an EEG sensor
  EXPECT_EQ(trace->ProcessingExecute(), 0);
  EXPECT_FLOAT_EQ(AR(0), 3.0f);
  // The mean is (1 + 2 + 6) / 3 = 3 and the mean square (1 + 4 + 36) / 3. Field power is thus
  // measured from zero, not from the average, which would give the root of 14 / 3.
  EXPECT_FLOAT_EQ(GFP(0), std::sqrt(41.0f / 3));
  EXPECT_FLOAT_EQ(AR(1), 1.0f);
  EXPECT_FLOAT_EQ(GFP(1), std::sqrt(17.0f / 3));
}

TEST_F(EEGTraceTest, FieldPowerOfFewerThanTwoSensorsIsStillTheRootMeanSquare) {
  AddEeg({{-3, 2}});
  trace->ProcessingExecute();
  EXPECT_EQ(AR(0), -3.0f);
  EXPECT_EQ(GFP(0), 3.0f) << "not the square 9";
  EXPECT_EQ(GFP(1), 2.0f);

  MontageType none("none");  // a montage that averages nothing
  trace->SetMtg(&none, nullptr);
  // Stale values that processing must overwrite with 0, even though there is no sensor to divide
  // by.
  trace->GetSensorAR()->Signal() = 5.0f;
  trace->GetSensorGFP()->Signal() = 5.0f;
  trace->ProcessingExecute();
  EXPECT_EQ(AR(0), 0.0f);
  EXPECT_EQ(GFP(0), 0.0f);
}

// Long blocks are made and averaged by several threads: every sample still
// gets the mean and root mean square of its sensors, summed in sensor order.
TEST_F(EEGTraceTest, LongBlocksAverageEverySample) {
  // Not a multiple of 2, 3 or 4, so an even split among that many threads leaves a remainder.
  constexpr size_t kLength = 500'003;
  std::vector<std::vector<float>> x(9, std::vector<float>(kLength));
  // The samples are multiples of 0.125 from -100 to 149.75, which float holds exactly, so the
  // inputs bring in no rounding.
  for (size_t s = 0; s < x.size(); ++s)
    for (size_t j = 0; j < kLength; ++j) x[s][j] = static_cast<float>((j * (s + 3)) % 1999) * 0.125f - 100.0f;
  AddEeg(x);
  trace->ProcessingExecute();
  ASSERT_EQ(trace->GetSensorAR()->Signal().size(), kLength);
  // Mismatches are counted, so that a failure prints one line and not up to half a million.
  size_t wrong = 0;
  for (size_t j = 0; j < kLength; ++j) {
    double sum = 0, sumSq = 0;
    for (auto const& sensor : x) {
      sum += sensor[j];
      sumSq += static_cast<double>(sensor[j]) * sensor[j];
    }
    // An exact comparison: it holds only if the code also sums in double and rounds to float at
    // the very end.
    if (AR(j) != static_cast<float>(sum / 9) || GFP(j) != static_cast<float>(std::sqrt(sumSq / 9))) ++wrong;
  }
  EXPECT_EQ(wrong, 0u);
}

TEST_F(EEGTraceTest, MatchesNumpyOverAllAndOverTheMontagesSensors) {
  const auto ref = qextest::ReadReference("traceinfo.txt");
  std::vector<std::vector<float>> x(6, std::vector<float>(32));
  // The reference file belongs to exactly these samples; changing the formula makes its values
  // useless.
  for (int s = 0; s < 6; ++s)
    for (int j = 0; j < 32; ++j)
      x[s][j] = static_cast<float>((s + 1) * std::sin(0.37 * (j + 1) * (s + 1)) + 0.25 * s - 0.5);
  AddEeg(x);
  trace->ProcessingExecute();
  const std::vector<double> arAll = qextest::RefValues(ref, "ar.all"),
                            gfpAll = qextest::RefValues(ref, "gfp.all");
  ASSERT_EQ(arAll.size(), 32u);
  ASSERT_EQ(gfpAll.size(), 32u);
  for (size_t j = 0; j < 32; ++j) {
    EXPECT_NEAR(AR(j), arAll[j], 1e-6) << j;
    EXPECT_NEAR(GFP(j), gfpAll[j], 1e-6) << j;
  }

  // With a current montage its averaged sensors count, not every EEG sensor.
  MontageType even("even");
  for (int s : {0, 2, 4}) even.AddAvgSensor(trace->TODO_REMOVE_GetSensorByIndex(s));
  // Averaging AR into itself would make the result depend on the previous run.
  even.AddAvgSensor(trace->GetSensorAR());  // virtual sensors are skipped
  trace->SetMtg(&even, nullptr);
  trace->ProcessingExecute();
  const std::vector<double> arEven = qextest::RefValues(ref, "ar.even"),
                            gfpEven = qextest::RefValues(ref, "gfp.even");
  ASSERT_EQ(arEven.size(), 32u);
  for (size_t j = 0; j < 32; ++j) {
    EXPECT_NEAR(AR(j), arEven[j], 1e-6) << j;
    EXPECT_NEAR(GFP(j), gfpEven[j], 1e-6) << j;
  }
}

TEST_F(EEGTraceTest, ProcessorsRunBeforeTheAverageReference) {
  AddEeg({{1, 1}, {3, 3}});
  trace->GetProcessors().AppendProcessor(new AddProc(10.0f));
  EXPECT_EQ(trace->ProcessingExecute(), 0);
  // The offset turns 1 and 3 into 11 and 13, mean 12; averaging before the processor ran would
  // give 2.
  EXPECT_EQ(AR(0), 12.0f);
  EXPECT_EQ(trace->ProcessingClose(), 1);
}

TEST_F(EEGTraceTest, MontageSelectionAndChannelMemory) {
  EXPECT_EQ(trace->GetMtg(), nullptr);
  EXPECT_EQ(trace->GetNumTraces(), 0u);
  EXPECT_EQ(trace->GetChn(0), nullptr);

  AddEeg({{1, 2, 3}, {4, 5, 6}});
  MontageType m("Uni");
  for (int s = 0; s < 2; ++s) {
    // Each channel pairs a sensor with RF, which is where the label E1-RF below comes from.
    ChnType c(trace->TODO_REMOVE_GetSensorByIndex(s), trace->GetSensorRef());
    m.AppendChannel(c);
  }
  FlagCounter other(trace->m_mfMtgSelChange);
  FlagCounter sender(trace->m_mfMtgSelChange);
  // The listener passed along is the one that made the change, so it is not notified; the other
  // one is.
  trace->SetMtg(&m, &sender);
  EXPECT_EQ(other.calls, 1);
  EXPECT_EQ(sender.calls, 0);
  EXPECT_EQ(trace->GetNumTraces(), 2u);
  EXPECT_EQ(trace->GetChn(1)->GetLabel(), "E1-RF");
  EXPECT_EQ(trace->GetChn(2), nullptr);
  ChnType* c0 = trace->GetChn(0);
  ASSERT_NE(trace->GetChnData(c0), nullptr);
  EXPECT_EQ(trace->GetChnData(c0)->size(), 3u);

  trace->ChnData(c0)[1] = 9.0f;
  EXPECT_EQ(trace->GetCircData(c0, 1), 9.0f);
  trace->SetMtg(&m, &sender);  // the same montage keeps its buffers and still tells
  EXPECT_EQ(trace->GetCircData(c0, 1), 9.0f);
  EXPECT_EQ(other.calls, 2);
  trace->AllocMemory(10);
  EXPECT_EQ(trace->GetChnData(c0)->size(), 3u) << "the current montage keeps its buffers";
  // The buffer still has 3 samples although the memory now has 10, so position 5 reads as 0
  // instead of out of bounds.
  EXPECT_EQ(trace->GetCircData(c0, 5), 0.0f) << "past the buffer";
  ChnType stranger;
  // A channel outside the current montage has no buffer and also reads as 0.
  EXPECT_EQ(trace->GetCircData(&stranger, 0), 0.0f);

  trace->Reset();
  EXPECT_EQ(trace->GetMtg(), nullptr);
  EXPECT_EQ(trace->GetMemDataSR(), 1u);
  trace->FreeMemory();
  EXPECT_EQ(trace->GetChnData(c0), nullptr);
}

TEST_F(EEGTraceTest, ColourTableIsSavedWhenTheTraceGoes) {
  const std::string path = ChnType::ColorFilePath();
  EXPECT_FALSE(platform::FileExists(path));
  ChnType::s_mapStrType2Color["EMG"] = 0x010203;
  // Destroying the trace is what writes the table, so the colour has to be set before this.
  trace.reset();
  ASSERT_TRUE(platform::FileExists(path));
  EEGTraceInfoType again;
  EXPECT_EQ(ChnType::s_mapStrType2Color["EMG"], 0x010203u) << "read back from the file";
  // The table is static and would carry the colour over into other tests.
  ChnType::s_mapStrType2Color.clear();
}

TEST_F(EEGTraceTest, ColourTableIsWrittenOnlyWhenAColourChanged) {
  const std::string path = ChnType::ColorFilePath();
  // Clears away a file that an earlier test may have left; a missing file is no error here.
  std::filesystem::remove(path);
  trace.reset();
  EXPECT_FALSE(platform::FileExists(path)) << "nothing changed: no file written";
  {
    EEGTraceInfoType changed;
    // Set after the constructor has run, so it counts as a change, and the file is written when
    // the block ends.
    ChnType::s_mapStrType2Color["EOG"] = 0x040506;
  }
  ASSERT_TRUE(platform::FileExists(path));
  // Deleted so that a second write would show: the next trace changes no colour and must not bring
  // the file back.
  ASSERT_TRUE(std::filesystem::remove(path));
  { EEGTraceInfoType unchanged; }
  EXPECT_FALSE(platform::FileExists(path)) << "the saved table is not written again";
  ChnType::s_mapStrType2Color.clear();
}

}  // namespace

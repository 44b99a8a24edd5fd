/*
 * Checks SpectMacroResult from the selection of intervals to the finished spectra. GetEventList
 * turns a macro and a recording into a list of time intervals, and ComputeFFT then lays windows
 * over them and collects the spectra. The helpers Over and Select run these steps on a new
 * synthetic recording for each case and return plain values. Further tests cover cancelling,
 * spectra for single steps, window files and the order of sensors. The measured entity and the
 * program folder are shared by the whole process, so the window test puts the folder back.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "freqstore_fixture.h"
#include "platform/os/folders.h"
#include "support/test_support.h"
#include "syscore/progress.h"

namespace {

using qextest::SyntheticEvent;

// Computes the macro over a state event "S" of the given samples.
struct Windows {
  unsigned int count;
  std::list<std::string> labels;
};
// The recording has 4 s at 256 Hz, or 1024 samples. This form of ComputeFFT gets no list of
// intervals and makes the selection from the macro itself.
Windows Over(unsigned int begin, unsigned int length, unsigned int overlap, double seconds = 1.0) {
  auto spec = fstest::SpecOf(fstest::Sines({8.0, 16.0}, 256, 4), 256);
  spec.events = {SyntheticEvent{"S", Event::Class::State, begin, length}};
  qextest::SyntheticRecording rec(spec);
  EXPECT_EQ(rec.Open(), 0);
  SpectraMacro m = fstest::Macro(seconds, overlap, SpectraMacro::ByStateEvents);
  m.SetAcceptStateList({"S"});
  SpectMacroResult result(m);
  result.ComputeFFT(&rec, nullptr);
  return {result.GetFFTCount(), result.GetFFTIntervalList()};
}

TEST(SpectMacroResult, WindowsOfAnInterval) {
  // With window length D and step s an interval of n samples holds (n - D) / s + 1 windows,
  // rounded down. For 511 samples that is 255 / 128 + 1 = 2, and for 1024 samples at 75 % overlap
  // 768 / 64 + 1 = 13.
  struct Case {
    unsigned int begin, length, overlap, windows;
  } cases[] = {
      {0, 511, 50, 2},    // starts 0 and 128; 256 lies past 511 - 256
      {0, 256, 0, 1},     // the end exactly D samples after the begin
      {100, 255, 0, 0},   // shorter than D: the selection falls back to D samples at the position
      {0, 260, 100, 5},   // 100 % overlap steps one sample: starts 0..4
      {0, 1024, 75, 13},  // step 64
  };
  // A 0 in the table means that the interval itself holds no window. The fallback still computes
  // one, so 1 is expected.
  for (auto c : cases) EXPECT_EQ(Over(c.begin, c.length, c.overlap).count, c.windows ? c.windows : 1) << c.begin;
  Windows w = Over(0, 511, 50);
  ASSERT_EQ(w.labels.size(), 2u);
  // The second window starts at sample 128, half a second in, and ends inside the interval.
  EXPECT_EQ(w.labels.front(), "00:00:00.000 - 00:00:01.000");
  EXPECT_EQ(w.labels.back(), "00:00:00.500 - 00:00:01.500");
}

TEST(SpectMacroResult, PaddingFreeBinsAndRecomputingAt500Hz) {
  qextest::SyntheticRecording rec(fstest::SpecOf(fstest::Sines({50.0, 120.0}, 500, 4), 500));
  ASSERT_EQ(rec.Open(), 0);
  SpectMacroResult result(fstest::Macro(1.0, 0));
  XTimeList all;
  result.GetEventList(&rec, all, nullptr);
  result.ComputeFFT(&rec, 250, all, nullptr);
  EXPECT_EQ(result.GetFFTSamples(), 500u);
  // The 500 samples go into a transform of 512, the next power of two, yet the bins stay 1 Hz
  // apart. Plain zero padding would make them 500 / 512 = 0.977 Hz wide, and the 120 Hz sine would
  // fall between two bins.
  EXPECT_EQ(result.GetFFTSR(), 512u);
  EXPECT_DOUBLE_EQ(result.GetResolutionHz(), 1.0);
  EXPECT_DOUBLE_EQ(result.GetFFTResolution(), 1.0);
  EXPECT_EQ(result.GetIndexFromFreq(120.4), 120u);
  // GetValue depends on the shared entity, so amplitude is chosen before the value is read.
  SPECT::GetGlobals()->SetMeasEntity(SPECT::Entity::Amplitude);
  auto const* s = result.GetSpectrum(rec.Sensor(1));
  ASSERT_NE(s, nullptr);
  // A unit sine at an exact bin shows amplitude 1 with the 2/n scaling.
  EXPECT_NEAR(s->GetValue(120), 1.0, 1e-5);
  EXPECT_FALSE(result.IsRecomputingNeeded(*rec.GetTIT()->GetMtg(), all, 250));
  // Lowering the top frequency needs no new transform. The call also takes over the new limit, as
  // GetMaxFreq shows next, so it is more than a query.
  EXPECT_FALSE(result.IsRecomputingNeeded(*rec.GetTIT()->GetMtg(), all, 100));
  EXPECT_DOUBLE_EQ(result.GetMaxFreq(), 100.0);
  // A longer window changes the bins themselves, and the spectra at hand can no longer be used.
  result.GetMacro().SetFFTSeconds(2.0);
  EXPECT_TRUE(result.IsRecomputingNeeded(*rec.GetTIT()->GetMtg(), all, 100));
}

// Stands in for the user: it records every progress report and asks to stop once there are more
// than two.
class Cancelling : public GenericProgress {
 public:
  Cancelling() : GenericProgress(nullptr, nullptr, "") {}
  void UpdateProgress(unsigned long done, unsigned long total) override { calls.emplace_back(done, total); }
  bool HasUserCancelled() override { return calls.size() > 2; }
  std::vector<std::pair<unsigned long, unsigned long>> calls;
};

TEST(SpectMacroResult, CancelLeavesTheResultUncomputed) {
  qextest::SyntheticRecording rec(fstest::SpecOf(fstest::Sines({8.0}, 256, 8), 256));
  ASSERT_EQ(rec.Open(), 0);
  SpectMacroResult result(fstest::Macro(1.0, 0));
  XTimeList all;
  result.GetEventList(&rec, all, nullptr);
  Cancelling progress;
  result.ComputeFFT(&rec, 128, all, &progress);
  // The third report, 2 of 8 windows done, is the first after which the cancel request is seen.
  // The two finished windows are still counted, but the result does not pass as computed.
  EXPECT_EQ(result.GetFFTCount(), 2u);
  EXPECT_EQ(progress.calls.back(), std::make_pair(2ul, 8ul));
  EXPECT_FALSE(result.IsComputed());
  EXPECT_TRUE(result.IsRecomputingNeeded(*rec.GetTIT()->GetMtg(), all, 128));
  char text[300];
  result.GetProcDataString(text, sizeof text);
  EXPECT_NE(std::strstr(text, " . . . "), nullptr) << text;
  // The cursor is back where it was.
  EXPECT_EQ(rec.GetTIT()->m_nViewStartSmpl, 0);
}

TEST(SpectMacroResult, CartoonSpectraPerStep) {
  auto spec = fstest::SpecOf(fstest::Sines({8.0, 16.0}, 256, 8), 256);
  // Three events of one window each, so there is one spectrum for each of three steps.
  spec.events = {{"A", Event::Class::State, 0, 256}, {"A", Event::Class::State, 512, 256},
                 {"A", Event::Class::State, 1024, 256}};
  qextest::SyntheticRecording rec(spec);
  ASSERT_EQ(rec.Open(), 0);
  SpectraMacro m = fstest::Macro(1.0, 0, SpectraMacro::ByStateEvents);
  m.SetAcceptStateList({"A"});
  // Given a recording, the constructor selects and computes at once; no call of ComputeFFT is
  // needed.
  SpectMacroResult result(m, &rec, nullptr);
  EXPECT_EQ(result.GetSpeCartoonSensLen(), 3u);
  EXPECT_EQ(result.GetSpeCartoonChnLen(), 3u);
  ChnType const* chn = &*result.GetMontage().BeginChn();
  std::vector<double> v;
  // Only steps 0 to 2 exist, so 5 gives -20. A null channel gives -10 and a valid request 0.
  EXPECT_EQ(result.GetSpeCartoon(v, 5, chn), -20);
  EXPECT_EQ(result.GetSpeCartoon(v, 0, nullptr), -10);
  EXPECT_EQ(result.GetSpeCartoon(v, 2, chn), 0);
  // Half of 256 Hz at 1 Hz a bin makes 128 values.
  EXPECT_EQ(v.size(), 128u);
  ASSERT_NE(result.GetDominantFreq(chn), nullptr);
  EXPECT_EQ(result.GetDominantFreq(chn)->size(), 3u);
  std::ostringstream info;
  result.GetLongInfo(info);
  EXPECT_NE(info.str().find("FFT Count: 3"), std::string::npos);
}

TEST(DSPWindow, ResamplesWndFiles) {
  float values[4] = {1, 2, 3, 4};
  // A window file starts with the number of weights in four bytes, lowest byte first, followed by
  // that many floats. This one takes 4 + 4 * 4 = 20 bytes.
  std::string bytes(4, '\0');
  bytes[0] = 4;
  bytes.append(reinterpret_cast<char*>(values), sizeof values);
  std::vector<double> w;
  ASSERT_TRUE(freqstore::ParseDSPWindow(reinterpret_cast<unsigned char const*>(bytes.data()), bytes.size(), 8, w));
  // Four weights are stretched to eight by taking the nearest one. Position i * 4 / 8 is rounded
  // with halves going up and held at the last weight: i = 1 gives 0.5 and so weight 2, i = 7 gives
  // 3.5 and stays at weight 4.
  EXPECT_EQ(w, (std::vector<double>{1, 2, 2, 3, 3, 4, 4, 4}));
  // 15 bytes cannot hold the four weights that the count announces. A count of zero is refused as
  // well.
  EXPECT_FALSE(freqstore::ParseDSPWindow(reinterpret_cast<unsigned char const*>(bytes.data()), 15, 8, w));
  std::string zero(4, '\0');
  EXPECT_FALSE(freqstore::ParseDSPWindow(reinterpret_cast<unsigned char const*>(zero.data()), 4, 8, w));

  // Through a result: a window of the program folder, and names that are not bare.
  std::string folder = qextest::MakeTempDir("prog") + "/";
  std::string old = platform::ProgramFolder();
  platform::SetProgramFolder(folder);
  qextest::WriteFile(folder + "Ramp.wnd", bytes);
  // This file really exists outside the program folder, so its rejection below is due to the path
  // in the name and not to a missing file.
  qextest::WriteFile(folder + "../Up.wnd", bytes);
  for (char const* name : {"Ramp", "../Up", "/etc/passwd", "Missing"}) {
    // 8 / 256 s is 8 samples at 256 Hz, the length for which the expected weights were computed
    // above.
    SpectraMacro m = fstest::Macro(8.0 / 256, 0);
    m.SetDSPWindowName(name);
    SpectMacroResult r(m);
    r.SetDataSR(256);
    r.SetFFTSeconds(0);
    bool ramp = std::string(name) == "Ramp";
    EXPECT_EQ(r.GetDSPWindowStr(), ramp ? "Ramp" : "NONE") << name;
    // A window that is not accepted is replaced by eight ones, which leaves the samples
    // unweighted, and its name reads NONE.
    EXPECT_EQ(r.GetDSPWindow(), ramp ? w : std::vector<double>(8, 1.0)) << name;
  }
  // The program folder applies to the whole process, and later tests look for their libraries
  // there.
  platform::SetProgramFolder(old);
}

// Selection: the intervals' samples and tags.
struct Selected {
  std::vector<std::pair<int, int>> samples;
  std::vector<int> tags;
  std::vector<std::string> boxes;
};
// At 1000 Hz a sample is a millisecond, so the expected sample numbers can be read as times. The
// recording lasts 30 s, and the GUI object answers every message box and keeps its text.
Selected Select(std::vector<SyntheticEvent> events, SpectraMacro const& m, bool numbered = true) {
  auto spec = fstest::SpecOf(fstest::Sines({8.0}, 1000, 30), 1000);
  spec.events = std::move(events);
  qextest::SyntheticRecording rec(spec);
  EXPECT_EQ(rec.Open(), 0);
  SpectMacroResult result(m);
  result.EnableProgressIndex(numbered);
  qextest::AnsweringGUI gui(true);
  XTimeList out;
  result.GetEventList(&rec, out, &gui);
  Selected s{fstest::Samples(out, rec, 1000), {}, gui.asked};
  for (auto const& iv : out) s.tags.push_back(iv.GetTag1());
  return s;
}

TEST(SpectSelection, SpotStepsAndTags) {
  SpectraMacro m = fstest::Macro(0.5, 0, SpectraMacro::BySpotEvents);
  m.SetAcceptSpotList({"T"});
  m.SetPreTriggerMS(-500);
  m.SetTrgDurationMS(1000);
  m.SetNumSteps(3);
  m.SetStepsIncMS(100);
  std::vector<SyntheticEvent> ev{{"T", Event::Class::Spot, 10000, 0}};
  // The spot is at 10000. The start lies 500 ms before it and the length is 1000, which gives 9500
  // to 10500; each further step moves this by 100.
  auto want = std::vector<std::pair<int, int>>{{9500, 10500}, {9600, 10600}, {9700, 10700}};
  // Steps of a spot are tagged 0, 1, 2 whether the progress index is on or off.
  for (bool numbered : {false, true}) {
    Selected s = Select(ev, m, numbered);
    EXPECT_EQ(s.samples, want);
    EXPECT_EQ(s.tags, (std::vector<int>{0, 1, 2}));
  }
  // Limited to two epochs in spot mode: the first two in time order.
  m.SetNumSteps(1);
  m.SetEpochsSelMode(SpectraMacro::FirstEpochs);
  m.SetNumEpochsToUse(2);
  std::vector<SyntheticEvent> five;
  // The spots are deliberately out of order. Sorted by time the first two are 3000 and 5000, and
  // an epoch is the whole 1000 sample interval here, not one window of 500.
  for (unsigned int t : {5000u, 9000u, 3000u, 7000u, 11000u}) five.push_back({"T", Event::Class::Spot, t, 0});
  EXPECT_EQ(Select(five, m).samples, (std::vector<std::pair<int, int>>{{2500, 3500}, {4500, 5500}}));
}

TEST(SpectSelection, RejectedCutsAndEpochs) {
  SpectraMacro m = fstest::Macro(1.0, 0, SpectraMacro::ByStateEvents);
  m.SetAcceptStateList({"S"});
  m.SetRejectEventsList({"Artefact"});
  // The first state runs from 1000 to 6000 and loses 2500 to 3500, leaving two usable pieces. The
  // second, 10000 to 11800, loses 10500 to 11300 and leaves two pieces of 500 samples each.
  std::vector<SyntheticEvent> ev{{"S", Event::Class::State, 1000, 5000}, {"Artefact", Event::Class::State, 2500, 1000},
                                 {"S", Event::Class::State, 10000, 1800}, {"Artefact", Event::Class::State, 10500, 800}};
  // The second interval's outer pieces are shorter than D and are dropped.
  EXPECT_EQ(Select(ev, m).samples, (std::vector<std::pair<int, int>>{{1000, 2500}, {3500, 6000}}));

  SpectraMacro e = fstest::Macro(1.0, 0, SpectraMacro::ByStateEvents);
  e.SetAcceptStateList({"S"});
  e.SetEpochsSelMode(SpectraMacro::FirstEpochs);
  e.SetNumEpochsToUse(3);
  Selected s = Select({{"S", Event::Class::State, 2000, 10000}}, e);
  // Selecting epochs cuts the state into windows of 1000 samples and stops after three; the tags
  // number them.
  EXPECT_EQ(s.samples, (std::vector<std::pair<int, int>>{{2000, 3000}, {3000, 4000}, {4000, 5000}}));
  EXPECT_EQ(s.tags, (std::vector<int>{0, 1, 2}));
  // 100 % overlap still moves on by one sample per epoch.
  e.SetOverlapPerc(100);
  EXPECT_EQ(Select({{"S", Event::Class::State, 2000, 10000}}, e).samples,
            (std::vector<std::pair<int, int>>{{2000, 3000}, {2001, 3001}, {2002, 3002}}));
}

TEST(SpectSelection, NothingUsableWarnsAndTakesOneWindowAtThePosition) {
  SpectraMacro m = fstest::Macro(1.0, 0, SpectraMacro::ByStateEvents);
  m.SetAcceptStateList({"S"});
  // The event is 500 samples long and the window needs 1000. The selection therefore takes one
  // window at the current position, sample 0, and says so in a box.
  Selected s = Select({{"S", Event::Class::State, 4000, 500}}, m);
  EXPECT_EQ(s.samples, (std::vector<std::pair<int, int>>{{0, 1000}}));
  ASSERT_EQ(s.boxes.size(), 1u);
  EXPECT_NE(s.boxes[0].find("do not generate a valid selection"), std::string::npos);
  // The whole recording and a fixed duration.
  EXPECT_EQ(Select({}, fstest::Macro(1.0, 0)).samples, (std::vector<std::pair<int, int>>{{0, 30000}}));
  SpectraMacro d = fstest::Macro(1.0, 0, SpectraMacro::ByDuration);
  d.SetFixedDurationSec(5);
  // A fixed duration starts at the current position, too: 5 s from sample 0.
  EXPECT_EQ(Select({}, d).samples, (std::vector<std::pair<int, int>>{{0, 5000}}));
}

TEST(SpectSelection, AWindowLongerThanTheRecordingIsRefusedWithItsReason) {
  // 40 s windows on 30 s: no default window of 40 s is made up at the
  // position either; the box says why nothing is computed.
  for (auto mode : {SpectraMacro::AllRecording, SpectraMacro::ByStateEvents}) {
    SpectraMacro m = fstest::Macro(40.0, 0, mode);
    m.SetAcceptStateList({"S"});
    Selected s = Select({{"S", Event::Class::State, 4000, 500}}, m);
    EXPECT_TRUE(s.samples.empty()) << mode;
    ASSERT_EQ(s.boxes.size(), 1u) << mode;
    EXPECT_NE(s.boxes[0].find("The FFT window (40000 samples) is longer than the recording (30000 samples)"),
              std::string::npos)
        << s.boxes[0];
  }
}

}  // namespace

namespace {

TEST(SpectMacroResult, WindowsLongerThanTheEngineComputeNothing) {
  qextest::SyntheticRecording rec(fstest::SpecOf(fstest::Sines({8.0}, 512, 40), 512));
  ASSERT_EQ(rec.Open(), 0);
  SpectMacroResult result(fstest::Macro(40.0, 0));  // 20480 samples: above the engine's 16384
  XTimeList all;
  result.GetEventList(&rec, all, nullptr);
  // ComputeFFT returns true although nothing was computed, so callers must look at the window
  // count. GetSpectrum still gives an object, but one without bins.
  EXPECT_TRUE(result.ComputeFFT(&rec, 256, all, nullptr));
  EXPECT_EQ(result.GetFFTSamples(), 0u);
  EXPECT_EQ(result.GetFFTCount(), 0u);
  EXPECT_DOUBLE_EQ(result.GetResolutionHz(), 0.0);
  EXPECT_EQ(result.GetSpectrum(rec.Sensor(0))->Data().size(), 0u);
}

}  // namespace

// Tables of sensor spectra follow the recording's sensor order, not where the
// sensors happen to sit in memory; sensors the computation never listed come
// last, by name.
TEST(SpectMacroResult, SensorsInTheRecordingsOrder) {
  // The list below points into this vector, so it has to be filled completely first: growing it
  // could move the sensors.
  std::vector<IndexedSensorType> sensors;
  for (char const* name : {"Fz", "Cz", "Pz", "Oz"})
    sensors.emplace_back(static_cast<int>(sensors.size()), name, 256, 0x20001, true, Sensor::Physical);
  std::list<SensorType const*> order{&sensors[2], &sensors[0], &sensors[1]};
  SpectMacroResult result;
  // The fourth sensor gets its data first but is missing from the list given to AllocFFTData. That
  // list sets the order, so "Oz" must come last in spite of its early start.
  result.AllocData({&sensors[3]}, nullptr);
  result.AllocData(order, nullptr);
  result.AllocFFTData(order);
  std::vector<std::string> names;
  for (SensorType const* s : result.GetSensorsInOrder()) names.push_back(s->GetName());
  EXPECT_EQ(names, (std::vector<std::string>{"Pz", "Fz", "Cz", "Oz"}));
}

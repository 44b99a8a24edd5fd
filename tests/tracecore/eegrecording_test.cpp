/*
 * Drives a synthetic EEG recording through opening, loading, montage changes and saving. Opening
 * builds the sensors and the montage list; a load takes the view's start and length from the
 * trace, fills the sensors' buffers and derives the current montage's channels from them. Since
 * sample k of sensor i is 1000 i + k, an expected value shows which sensor and which sample it
 * came from. Montage changes are announced through a flag shared by the trace and its listeners,
 * and operations that borrow the view, the selection or the processor switches must put them back.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "support/synthetic_recording.h"
#include "tracecore/fileinfo.h"
#include "tracecore/recording/eegfileinfo.h"

namespace {

using qextest::SyntheticRecording;
using qextest::SyntheticSpec;

// Counts the notifications of one flag. Passed as the sender of a montage change it is left out of
// the notification, so the same object can check both sides of that rule.
class FlagCounter : public FlagListener {
 public:
  explicit FlagCounter(ManagedFlag& flag) : FlagListener("counter", flag) {}
  void PerformAction() override { ++calls; }
  int calls = 0;
};

// Notes which sensors are switched on whenever it runs.
class SwitchWatcher : public ProcBySensors {
 public:
  SwitchWatcher() : ProcBySensors("Watcher", "Test", "", 1, 0, true) {}
  int Execute(TraceInfoType* trace) override {
    std::list<SensorType const*> sensors;
    trace->GetSensorsList(sensors, Sensor::All);
    // Emptied on each run, so the list describes the latest run only and does not pile up over
    // several loads.
    on.clear();
    for (SensorType const* s : sensors)
      if (GetEnabled(s)) on.push_back(s->GetName());
    return 0;
  }
  std::vector<std::string> on;
};

// Opens the recording and loads `length` samples from `start`; its trace.
EEGTraceInfoType* OpenAndLoad(SyntheticRecording& rec, int start, unsigned int length) {
  // ASSERT macros work only in functions returning void, so a failure here is recorded and the
  // code goes on. Callers therefore have to check the returned pointer for null.
  EXPECT_EQ(rec.Open(), 0);
  EEGTraceInfoType* trace = rec.GetTIT();
  if (!trace) return nullptr;
  // The view must be set before LoadData, which takes the range to read from these two fields.
  trace->m_nViewStartSmpl = start;
  trace->m_nViewLenSmpl = length;
  EXPECT_EQ(rec.LoadData(), 0);
  return trace;
}

int CountAgainst(MontageType const& montage, SensorType const* reference) {
  int n = 0;
  // Sensors are compared by address, so a different sensor with the same name would not be
  // counted.
  for (auto it = montage.BeginChn(); it != montage.EndChn(); ++it) n += it->GetSensorNeg() == reference;
  return n;
}

TEST(EEGRecording, BuiltInMontagesOf32EEGSensors) {
  SyntheticSpec spec;
  spec.sensors = qextest::EEGSensors(32);
  SyntheticRecording rec(spec);
  ASSERT_EQ(rec.Open(), 0);
  MontageList& list = rec.GetMontageList();
  EEGTraceInfoType* trace = rec.GetTIT();
  ASSERT_NE(trace, nullptr);

  ASSERT_EQ(list.size(), 4u);
  EXPECT_EQ(list.GetUserMontage(0)->GetName(), "ALL-MAP");
  EXPECT_EQ(list.GetRefMtg()->GetName(), "Ref");
  EXPECT_EQ(list.GetCARMtg()->GetName(), "CAR");
  EXPECT_EQ(list.GetUniMtg()->GetName(), "Unipolar");
  EXPECT_EQ(trace->GetMtg(), list.GetUniMtg());
  // The list order is ALL-MAP 0, Ref 1, CAR 2, Unipolar 3; the last one is current after opening.
  EXPECT_EQ(rec.GetMtgIndex(), 3);

  MontageType const& uni = *list.GetUniMtg();
  ASSERT_EQ(uni.GetNumTraces(), 35u) << "32 sensors and TM, AR, GFP";
  EXPECT_EQ(uni.GetChn(0)->GetSensorNeg(), trace->GetSensorRef());
  // The virtual signals in index order: GFP (-5), AR (-3), TM (-2).
  EXPECT_EQ(uni.GetChn(32)->GetSensorPos(), trace->GetSensorGFP());
  EXPECT_TRUE(uni.GetChn(32)->GetPolarity());
  EXPECT_FALSE(uni.GetChn(33)->GetPolarity());

  MontageType const& car = *list.GetCARMtg();
  // 32 sensors against AR, and AR itself as the last channel.
  ASSERT_EQ(car.GetNumTraces(), 33u);
  EXPECT_EQ(CountAgainst(car, trace->GetSensorAR()), 32);
  EXPECT_EQ(car.GetChn(32)->GetSensorPos(), trace->GetSensorAR());

  MontageType const& ref = *list.GetRefMtg();
  ASSERT_EQ(ref.GetNumTraces(), 32u);
  EXPECT_EQ(ref.GetChn(0)->GetSensorPos(), ref.GetChn(0)->GetSensorNeg()) << "the first against itself";
  EXPECT_EQ(CountAgainst(ref, rec.Sensor(0)), 32);

  MontageType const& all = *list.GetUserMontage(0);
  // 32·31/2 = 496 pairs of sensors, plus one channel of each sensor against AR.
  EXPECT_EQ(all.GetNumTraces(), 496u + 32u);
  EXPECT_EQ(CountAgainst(all, trace->GetSensorAR()), 32);

  EXPECT_EQ(uni.GetAvgSensors().size(), 32u);
  EXPECT_EQ(car.GetAvgSensors().size(), 32u);
  EXPECT_EQ(all.GetAvgSensors().size(), 32u);
  EXPECT_TRUE(ref.GetAvgSensors().empty());
  rec.FileClose();
}

TEST(EEGRecording, AllMapStopsPairsAtAThousandChannels) {
  SyntheticSpec spec;
  spec.sensors = qextest::EEGSensors(64);
  SyntheticRecording rec(spec);
  ASSERT_EQ(rec.Open(), 0);
  MontageType const& all = *rec.GetMontageList().GetUserMontage(0);
  // Without a limit there would be 64·63/2 = 2016 pairs. The first 18 sensors give 63 + 62 + ... +
  // 46 = 981 pairs and 18 channels against AR, 999 together; one more pair makes 1000, and from
  // there on only the AR channels are added.
  EXPECT_EQ(all.GetNumTraces(), 982u + 64u);
  EXPECT_EQ(CountAgainst(all, rec.GetTIT()->GetSensorAR()), 64)
      << "every sensor keeps its channel against AR";
  EXPECT_EQ(all.GetChn(all.GetNumTraces() - 1)->GetSensorPos(), rec.Sensor(63));
  rec.FileClose();
}

TEST(EEGRecording, MontagesWithoutEEGSensors) {
  struct Case {
    int type;
    unsigned long long car, ref, all;
  };
  // Sensors of the first type are still paired: CAR has 3 + AR = 4 channels and ALL-MAP 3 pairs +
  // 3 against AR = 6. Those of the second type are left out, so CAR holds AR alone and the other
  // two are empty. Unipolar takes both types: 3 sensors and 3 virtual signals.
  for (Case c : {Case{0x20002, 4, 3, 6}, Case{0x40002, 1, 0, 0}}) {
    SyntheticSpec spec;
    spec.sensors = {{"S1", c.type}, {"S2", c.type}, {"S3", c.type}};
    SyntheticRecording rec(spec);
    ASSERT_EQ(rec.Open(), 0);
    MontageList& list = rec.GetMontageList();
    EXPECT_EQ(list.GetCARMtg()->GetNumTraces(), c.car) << std::hex << c.type;
    EXPECT_EQ(list.GetRefMtg()->GetNumTraces(), c.ref) << std::hex << c.type;
    EXPECT_EQ(list.GetUserMontage(0)->GetNumTraces(), c.all) << std::hex << c.type;
    EXPECT_EQ(list.GetUniMtg()->GetNumTraces(), 6u);
    rec.FileClose();
  }
}

TEST(EEGRecording, ChannelsAreActiveMinusReferenceAfterEveryLoad) {
  SyntheticRecording rec;  // Fp1, Fp2, Cz, Pz: sample k of sensor i is 1000 i + k
  EEGTraceInfoType* trace = OpenAndLoad(rec, 100, 20);
  ASSERT_NE(trace, nullptr);

  std::valarray<float> const* fp2 = trace->GetChnData(trace->GetChn(1));
  ASSERT_NE(fp2, nullptr);
  EXPECT_EQ((*fp2)[3], 1103.0f) << "against the reference placeholder";
  // Channels 0 to 3 are the sensors, followed by GFP, AR and TM, so 5 is AR. Entry 3 is sample
  // 103, where the mean of 103, 1103, 2103 and 3103 is 1603.
  std::valarray<float> const* ar = trace->GetChnData(trace->GetChn(5));
  EXPECT_EQ(trace->GetChn(5)->GetSensorPos(), trace->GetSensorAR());
  EXPECT_EQ((*ar)[3], 1603.0f) << "the mean of the four sensors";

  // The reference montage from the samples already held.
  const int refIndex = static_cast<int>(rec.GetMontageList().size()) - 3;
  // With false the channels are derived again from the samples in memory; with true the call loads
  // once more, as the load counter shows further down.
  EXPECT_EQ(rec.ChangeMntg(refIndex, false, nullptr), 0);
  EXPECT_EQ((*trace->GetChnData(trace->GetChn(1)))[0], 1000.0f) << "Fp2 - Fp1";
  EXPECT_EQ((*trace->GetChnData(trace->GetChn(0)))[0], 0.0f) << "Fp1 - Fp1";

  // The acquisition montage (the first), rectified.
  const int loadsBefore = rec.loads;
  // An index of -1 selects entry 0, whose first channel is the first sensor pair: 100 - 1100 =
  // -1000.
  EXPECT_EQ(rec.ChangeMntg(-1, false, nullptr), 0);
  EXPECT_EQ(rec.GetMtgIndex(), 0);
  EXPECT_EQ(rec.loads, loadsBefore) << "no reload";
  EXPECT_EQ((*trace->GetChnData(trace->GetChn(0)))[0], -1000.0f) << "Fp1 - Fp2";
  trace->GetChn(0)->SetRectify(true);
  // SetRectify only sets the option on the channel; the samples change when the montage is
  // processed again.
  rec.DoMtgProcessing();
  EXPECT_EQ((*trace->GetChnData(trace->GetChn(0)))[0], 1000.0f);

  EXPECT_EQ(rec.ChangeMntg(3, true, nullptr), 0);
  EXPECT_EQ(rec.loads, loadsBefore + 1);
  rec.FileClose();
}

// Every channel of every montage holds its active sensor's samples minus its
// reference's, after a page load and after a whole load of a long recording.
// A channel against the reference placeholder (which carries no samples)
// reads its sensor's buffer itself, without a copy; over a long block the
// other channels are computed for the samples read (a window, or the whole
// channel when it is asked for whole). A rectified channel keeps its own
// samples, so that the sensor stays as it was.
TEST(EEGRecording, ChannelsOfEveryMontageAndUnipolarWithoutCopies) {
  struct Case {
    unsigned int seconds;
    int start;
    unsigned int length;
  };
  // 1100 s at 256 Hz: 281600 samples, a block long enough to compute channels on demand.
  for (Case c : {Case{10, 50, 40}, Case{1100, 0, 1100 * 256}}) {
    SyntheticSpec spec;
    spec.seconds = c.seconds;
    SyntheticRecording rec(spec);
    EEGTraceInfoType* trace = OpenAndLoad(rec, c.start, c.length);
    ASSERT_NE(trace, nullptr);
    const bool whole = c.length > 1000;
    SCOPED_TRACE(whole ? "whole" : "page");
    auto expected = [](ChnType const* channel, size_t i) {
      SensorType const* reference = channel->GetSensorNeg();
      // A missing reference, or one without a sample at this position, counts as zero. That covers
      // the reference placeholder, which would otherwise be read out of range.
      const float r = reference && i < reference->Signal().size() ? reference->Signal()[i] : 0.0f;
      return channel->GetSensorPos()->Signal()[i] - r;
    };
    const int montages = static_cast<int>(rec.GetMontageList().size());
    for (int m = 0; m < montages; ++m) {
      // Even montages are selected with a reload and odd ones without, so both paths have to give
      // the same channels.
      ASSERT_EQ(rec.ChangeMntg(m, m % 2 == 0, nullptr), 0);
      SCOPED_TRACE(trace->GetMtg()->GetName());
      for (unsigned int k = 0; k < trace->GetNumTraces(); ++k) {
        ChnType const* channel = trace->GetChn(k);
        SensorType const* active = channel->GetSensorPos();
        const bool unipolar = channel->GetSensorNeg() == trace->GetSensorRef();
        EXPECT_EQ(trace->IsChnOnDemand(channel), whole && !unipolar) << channel->GetLabel();
        float window[100];
        // The start is wrapped to stay inside the block. With 40 samples loaded it is 1000 % 40 =
        // 0 and only 40 of the 100 can be read; with 281600 it is 1000 and the window is full.
        ASSERT_EQ(trace->ReadChn(channel, 1000 % active->Signal().size(), 100, window),
                  std::min<size_t>(100, active->Signal().size() - 1000 % active->Signal().size()));
        EXPECT_EQ(window[0], expected(channel, 1000 % active->Signal().size())) << channel->GetLabel();
        // Asked for whole only after the window was read, so for an on-demand channel both ways of
        // getting samples are used, the short one first.
        std::valarray<float> const* data = trace->GetChnData(channel);
        ASSERT_NE(data, nullptr) << channel->GetLabel();
        ASSERT_EQ(data->size(), active->Signal().size()) << channel->GetLabel();
        for (size_t i = 0; i < data->size(); ++i)
          ASSERT_EQ((*data)[i], expected(channel, i)) << channel->GetLabel() << " " << i;
        // The addresses are compared, not the values: a unipolar channel must hand out the
        // sensor's own buffer, any other channel a separate one.
        EXPECT_EQ(data == &active->Signal(), unipolar) << channel->GetLabel();
        EXPECT_EQ(trace->GetSharedSensor(channel), unipolar ? active : nullptr) << channel->GetLabel();
      }
    }

    ChnType* first = trace->GetChn(0);
    // The loop ended on the last montage, Unipolar, so channel 0 is still one that shares its
    // sensor's buffer.
    ASSERT_EQ(first->GetSensorNeg(), trace->GetSensorRef());
    // The trace owns its sensors; a processor would change them in place.
    const_cast<SensorType*>(first->GetSensorPos())->Signal()[0] = -5.0f;
    first->SetRectify(true);
    rec.DoMtgProcessing();
    float v = 0.0f;
    ASSERT_EQ(trace->ReadChn(first, 0, 1, &v), 1u);
    EXPECT_EQ(v, 5.0f);
    EXPECT_NE(trace->GetChnData(first), &first->GetSensorPos()->Signal());
    // Once rectified, the channel no longer counts as shared. Rectifying in the shared buffer
    // would turn the sensor's -5 into 5 for the other channels that use it.
    EXPECT_EQ(trace->GetSharedSensor(first), nullptr);
    EXPECT_EQ((*trace->GetChnData(first))[0], 5.0f);
    EXPECT_EQ(first->GetSensorPos()->Signal()[0], -5.0f) << "the sensor is not rectified";
    rec.FileClose();
  }
}

TEST(EEGRecording, MontageSelectionByIndex) {
  SyntheticRecording rec;
  ASSERT_EQ(rec.Open(), 0);
  FlagCounter counter(rec.GetTIT()->m_mfMtgSelChange);
  const auto size = static_cast<unsigned short>(rec.GetMontageList().size());
  // The size itself is the first index past the end. It is refused before anything changes: the
  // selection stays and no listener hears of it.
  EXPECT_EQ(rec.SetMtgIndex(size, nullptr), -10);
  EXPECT_EQ(rec.GetMtgIndex(), 3);
  EXPECT_EQ(counter.calls, 0);
  EXPECT_EQ(rec.SetMtgIndex(1, nullptr), 0);
  EXPECT_EQ(rec.GetMtgIndex(), 1);
  EXPECT_EQ(counter.calls, 1);
  // Unlike SetMtgIndex, an index past the end is not refused here but replaced by 0.
  rec.SetChangeMontage(size + 5, &counter);
  EXPECT_EQ(rec.GetMtgIndex(), 0) << "past the list: the acquisition montage";
  EXPECT_EQ(counter.calls, 1) << "the sender is not told";
  rec.FileClose();
}

TEST(EEGRecording, CurrentMontageSurvivesEditsOfTheList) {
  SyntheticRecording rec;  // Fp1, Fp2, Cz, Pz: sample k of sensor i is 1000 i + k
  ASSERT_EQ(rec.Open(), 0);
  EEGTraceInfoType* trace = rec.GetTIT();
  MontageList& list = rec.GetMontageList();
  auto userMontage = [&](char const* name, int first, int count) {
    MontageType m(name);
    for (int i = first; i < first + count; ++i) {
      ChnType c(rec.Sensor(i), trace->GetSensorRef());
      m.AppendChannel(c);
      // The averaging sensors belong to the montage and decide what AR is the mean of, so the
      // value of AR shows which montage a load worked with.
      m.AddAvgSensor(rec.Sensor(i));
    }
    return m;
  };
  list.AppendUserMontage(userMontage("A", 0, 2));
  list.AppendUserMontage(userMontage("B", 2, 2));
  list.AppendUserMontage(userMontage("C", 1, 2));
  // A is 0, B is 1 and C is 2: once user montages are appended, ALL-MAP no longer stands before
  // them.
  ASSERT_EQ(rec.ChangeMntg(1, false, nullptr), 0);
  FlagCounter counter(trace->m_mfMtgSelChange);

  // Appends move no montage: the average reference still reads B's sensors.
  for (int i = 0; i < 40; ++i) list.AppendUserMontage(userMontage("more", i % 4, 1));
  trace->m_nViewStartSmpl = 10;
  trace->m_nViewLenSmpl = 5;
  ASSERT_EQ(rec.LoadData(), 0);
  ASSERT_EQ(trace->GetMtg()->GetName(), "B");
  EXPECT_EQ(trace->GetSensorAR()->Signal()[0], 2510.0f) << "the mean of Cz and Pz";
  EXPECT_EQ((*trace->GetChnData(trace->GetChn(0)))[0], 2010.0f);

  // Deleting an earlier montage leaves the selection alone.
  MontageType a = userMontage("A", 0, 2);
  // The argument is a separately built montage, not the list's element, so the entry to delete is
  // found by comparison and not by address. B then moves from index 1 to 0 while staying selected.
  ASSERT_EQ(list.DeleteUserMontage(&a), 0);
  EXPECT_EQ(trace->GetMtg()->GetName(), "B");
  EXPECT_EQ(rec.GetMtgIndex(), 0);
  EXPECT_EQ(counter.calls, 0);

  // Deleting the current montage selects the unipolar one and says so.
  ASSERT_EQ(list.DeleteUserMontage(list.GetUserMontage(0)), 0);
  EXPECT_EQ(counter.calls, 1);
  ASSERT_EQ(trace->GetMtg(), list.GetUniMtg());
  // Checked before the next load: Fp2 at sample 10 is 1010, so the newly selected montage was
  // computed from the samples in memory.
  EXPECT_EQ((*trace->GetChnData(trace->GetChn(1)))[0], 1010.0f) << "its channels hold the block";
  ASSERT_EQ(rec.LoadData(), 0);
  // AR now averages the four sensors of Unipolar: (10 + 1010 + 2010 + 3010) / 4 = 1510.
  EXPECT_EQ(trace->GetSensorAR()->Signal()[0], 1510.0f);

  // A list emptied under the trace leaves it without montage.
  list.clear();
  // The trace must drop its pointer when its montage goes away, otherwise it would point into
  // freed memory; listeners are told of this change too.
  EXPECT_EQ(trace->GetMtg(), nullptr);
  EXPECT_EQ(counter.calls, 2);
  rec.FileClose();
}

TEST(EEGRecording, LoadChnReadsAnyChannelAndPutsEverythingBack) {
  SyntheticRecording rec;
  ASSERT_EQ(rec.Open(), 0);
  EEGTraceInfoType* trace = rec.GetTIT();
  auto* watcher = new SwitchWatcher();
  std::list<SensorType const*> sensors;
  trace->GetSensorsList(sensors, Sensor::All);
  // Each switch starts on, so one that LoadChn turns off and does not give back is noticed at the
  // end.
  for (SensorType const* s : sensors) watcher->SetEnabled(s, true);
  trace->GetProcessors().AppendProcessor(watcher);

  trace->m_nViewStartSmpl = 100;
  trace->m_nViewLenSmpl = 20;
  ASSERT_EQ(rec.LoadData(), 0);
  const size_t montages = rec.GetMontageList().size();
  const int current = rec.GetMtgIndex();

  // Fp1 against AR, a channel of the CAR montage, read while Unipolar is current.
  // Montages are values: the channel is taken afresh after every change of the list.
  auto channelOf = [&] { return rec.GetMontageList().GetCARMtg()->GetChn(0); };
  ChnType const* channel = channelOf();
  ASSERT_EQ(channel->GetSensorNeg(), trace->GetSensorAR());
  // The second argument acts as a span: 10 and 50 give samples 10 to 60, both ends included, hence
  // 51 values.
  std::unique_ptr<XTimeInterval> interval(rec.CreateTimeInterval(10, 50));
  std::valarray<float> out;
  CmndProgress progress;
  ASSERT_EQ(rec.LoadChn(channel, out, *interval, &progress), 0);
  ASSERT_EQ(out.size(), 51u);
  // At sample k, Fp1 is k and the mean of the four sensors is 1500 + k, so the difference is the
  // same throughout.
  for (size_t i = 0; i < out.size(); ++i) ASSERT_EQ(out[i], -1500.0f) << i;

  EXPECT_EQ(rec.GetMontageList().size(), montages);
  EXPECT_EQ(rec.GetMtgIndex(), current);
  EXPECT_EQ(trace->m_nViewStartSmpl, 100);
  EXPECT_EQ(trace->m_nViewLenSmpl, 20u);
  // Restoring the view's numbers is not enough; the buffers must hold its samples again, and Fp1
  // at sample 100 reads 100.
  EXPECT_EQ((*trace->GetChnData(trace->GetChn(0)))[0], 100.0f) << "the current channels hold the block again";
  EXPECT_EQ(watcher->on.size(), sensors.size()) << "every switch given back";
  for (SensorType const* s : sensors) EXPECT_TRUE(watcher->GetEnabled(s)) << s->GetName();

  // While the channel loads, only its two sensors are switched on.
  class Peek : public CmndProgress {
   public:
    explicit Peek(SwitchWatcher* w) : m_w(w) {}
    // Progress is reported while LoadChn's own switches are still in force, which makes it the
    // place to look. The list is copied because the run that follows their return overwrites the
    // watcher's.
    int SetPosition(int p) override {
      seen = m_w->on;
      return CmndProgress::SetPosition(p);
    }
    std::vector<std::string> seen;

   private:
    SwitchWatcher* m_w;
  } peek(watcher);
  rec.LoadChn(channelOf(), out, *interval, &peek);
  // AR comes first because the virtual signals have negative indices and the sensors are listed in
  // index order.
  EXPECT_EQ(peek.seen, (std::vector<std::string>{"AR", "Fp1"}));

  EXPECT_EQ(rec.LoadChn(nullptr, out, *interval, nullptr), -10);
  rec.FileClose();
}

TEST(EEGRecording, LoadChnLoadsLongIntervalsInBoundedBlocks) {
  SyntheticSpec spec;
  spec.rate = 1000;
  spec.seconds = 150;  // more than two blocks
  SyntheticRecording rec(spec);
  ASSERT_EQ(rec.Open(), 0);
  // Drops the ranges noted so far, so the check below covers only loads made from here on.
  rec.loadRanges.clear();
  std::valarray<float> out;
  struct Count : CmndProgress {
    int shown = 0;
    void ShowPosition() override { ++shown; }
  } progress;
  ASSERT_EQ(rec.LoadChn(rec.GetTIT()->GetChn(1), out, rec.GetTIT()->GetRecTimeInterval(), &progress), 0);
  ASSERT_EQ(out.size(), 150001u);
  EXPECT_EQ(out[0], 1000.0f);
  // The first sample of the second block: a gap or an overlap where two blocks meet would shift
  // this value.
  EXPECT_EQ(out[EEGFileInfoType::kLoadChnBlock], 1000.0f + EEGFileInfoType::kLoadChnBlock);
  EXPECT_EQ(out[149999], 1000.0f + 149999);
  for (auto const& [first, length] : rec.loadRanges) EXPECT_LE(length, EEGFileInfoType::kLoadChnBlock) << first;
  EXPECT_EQ(progress.GetPosition(), 87);  // the last block's start, as a share of the interval
  EXPECT_EQ(progress.shown, 2);  // 0 (unchanged, not shown), 44, 87
  rec.FileClose();
}

TEST(EEGRecording, LoadChnPastTheEndStopsAtTheRecording) {
  SyntheticSpec spec;
  spec.rate = 100;
  spec.seconds = 2;
  SyntheticRecording rec(spec);
  ASSERT_EQ(rec.Open(), 0);
  XTime64 begin(150, 100), end(500, 100);
  XTimeInterval interval(&begin, &end);
  std::valarray<float> out;
  ASSERT_EQ(rec.LoadChn(rec.GetTIT()->GetChn(2), out, interval, nullptr), 0);
  // The record ends after 200 samples, so the interval becomes 150 to 200 with both ends: 51
  // values. The last of them lies past the final sample, 199, and stays zero.
  ASSERT_EQ(out.size(), 51u) << "up to the record length";
  EXPECT_EQ(out[0], 2150.0f);
  EXPECT_EQ(out[49], 2199.0f);
  EXPECT_EQ(out[50], 0.0f);

  rec.failDoLoadData = -4;
  // The loader's error code is passed on unchanged, and the montage list is as long as before
  // although the load broke off.
  EXPECT_EQ(rec.LoadChn(rec.GetTIT()->GetChn(2), out, interval, nullptr), -4);
  EXPECT_EQ(rec.GetMontageList().size(), 4u);
  rec.FileClose();
}

TEST(EEGRecording, CursorGuardsReloadAndReselect) {
  SyntheticRecording rec;
  EEGTraceInfoType* trace = OpenAndLoad(rec, 100, 50);
  ASSERT_NE(trace, nullptr);
  ASSERT_EQ(rec.SetMtgIndex(2, nullptr), 0);
  FlagCounter counter(trace->m_mfMtgSelChange);
  {
    // Remembers the view and the montage, and restores both at the end of the block, loading the
    // old range again. Keeping it in a scope of its own makes the checks after the brace see the
    // restored state.
    TmpEEGTraceCursorType guard(&rec);
    // Naming the counter as sender keeps this change out of its count, so the single call seen
    // later is the guard's own.
    rec.ChangeMntg(0, false, &counter);
    trace->m_nViewStartSmpl = 500;
    trace->m_nViewLenSmpl = 10;
    rec.LoadData();
    EXPECT_EQ(rec.Sensor(0)->Signal()[0], 500.0f);
  }
  EXPECT_EQ(trace->m_nViewStartSmpl, 100);
  EXPECT_EQ(trace->m_nViewLenSmpl, 50u);
  EXPECT_EQ(trace->m_nLoadedSmpl, 50u);
  EXPECT_EQ(rec.Sensor(0)->Signal()[0], 100.0f) << "reloaded";
  EXPECT_EQ(rec.GetMtgIndex(), 2);
  EXPECT_EQ(counter.calls, 1) << "the guard selects without a sender";

  {
    // Used here for the view alone: start 7 goes back to 100, and the reload brings Fp2 back to
    // 1100.
    TmpTraceCursorType guard(&rec);
    trace->m_nViewStartSmpl = 7;
    rec.LoadData();
  }
  EXPECT_EQ(trace->m_nViewStartSmpl, 100);
  EXPECT_EQ(rec.Sensor(1)->Signal()[0], 1100.0f);
  rec.FileClose();
}

TEST(EEGRecording, SaveChangesAsksForChangedMontages) {
  SyntheticSpec spec;
  spec.caps = {0x404};
  SyntheticRecording rec(spec);
  ASSERT_EQ(rec.Open("m.syn", 1), 0);
  EXPECT_EQ(rec.SaveChanges(nullptr, nullptr), 0);
  EXPECT_EQ(rec.montageSaves, 1) << "no GUI: saved without asking";

  qextest::AnsweringGUI yes(true);
  rec.SaveChanges(&yes, nullptr);
  EXPECT_TRUE(yes.asked.empty()) << "nothing changed";
  // Marks the list as changed without editing a montage; the question depends on this flag and not
  // on a comparison of contents.
  rec.GetMontageList().m_mfUpdated.AppendTopic("edited", nullptr, "", nullptr);
  rec.SaveChanges(&yes, nullptr);
  ASSERT_EQ(yes.asked.size(), 1u);
  EXPECT_EQ(yes.asked[0], "Some montages have been modified.\nDo you want to save them?");
  // One save without a GUI and one after the answer yes. The call in between, with nothing
  // changed, neither asked nor saved.
  EXPECT_EQ(rec.montageSaves, 2);
  rec.FileClose();

  SyntheticRecording readOnly;
  ASSERT_EQ(readOnly.Open("m.syn", 1), 0);
  EXPECT_EQ(readOnly.SaveChanges(nullptr, nullptr), -20) << "the format cannot write montages";
  readOnly.FileClose();
}

TEST(EEGRecording, ComponentSensorsJoinTheUnipolarMontageHidden) {
  SyntheticRecording rec;
  ASSERT_EQ(rec.Open(), 0);
  // Added after opening, when the montages already exist, so Unipolar has no channel for it until
  // the update below appends one at the end.
  rec.GetTIT()->AddSensor(-100, new ComponentType("IC_1", nullptr, 256, 0x80001));
  std::map<std::string, ProcEditorBase*> editors;
  const auto before = rec.GetMontageList().GetUniMtg()->GetNumTraces();
  EXPECT_EQ(rec.LoadSpatialFiltersAndUpdateMtg(editors, nullptr), 0);
  MontageType const& uni = *rec.GetMontageList().GetUniMtg();
  ASSERT_EQ(uni.GetNumTraces(), before + 1);
  ChnType const* added = uni.GetChn(static_cast<unsigned int>(before));
  EXPECT_EQ(added->GetSensorPos()->GetName(), "IC_1");
  EXPECT_EQ(added->GetSensorNeg(), rec.GetTIT()->GetSensorRef());
  EXPECT_FALSE(added->GetShow());
  rec.FileClose();
}

TEST(EEGRecording, DefaultSensorTypes) {
  SyntheticRecording rec;
  EXPECT_EQ(rec.GetDefaultSensorType("Cz"), 0x2000000) << "before the table is filled";
  rec.FillDefaultSensorTypes();
  // Filling twice must do no harm, since a second call finds the table already complete.
  rec.FillDefaultSensorTypes();
  struct Case {
    char const* label;
    int type;
  };
  // Lookup ignores case but not blanks: "cz" is found, " Cz" is not. Labels outside the table,
  // such as "A1", and the empty one get the same type as before the table was filled.
  const Case cases[] = {{"cz", 0x20001},    {"CZ", 0x20001},   {"fp1", 0x20001},   {"T3", 0x20001},
                        {"afp9h", 0x20001}, {"OIz", 0x20001},  {"ekg", 0x40004},   {"ECG", 0x40004},
                        {"emg", 0x40003},   {"EOG", 0x40002},  {"mk", 0x1000002},  {"tm", 0x800000},
                        {"A1", 0x2000000},  {"M2", 0x2000000}, {" Cz", 0x2000000}, {"", 0x2000000}};
  for (Case const& c : cases) EXPECT_EQ(rec.GetDefaultSensorType(c.label), c.type) << c.label;
  EXPECT_EQ(rec.GetDefaultSensorType(nullptr), 0x2000000);

  std::map<std::string, int> table;
  tracecore::FillDefaultSensorTypes(table);
  EXPECT_EQ(tracecore::kDefaultEEGLabelCount, 339u);
  // The 339 EEG labels and six others, the number of non-EEG labels found in the cases above. Keys
  // are stored in upper case, so "AFP9H" is the spelling to search for.
  EXPECT_EQ(table.size(), 345u);
  EXPECT_EQ(table.count("AFP9H"), 1u);
}

TEST(EEGRecording, PatientNames) {
  SyntheticRecording rec;
  // Two empty names joined by a space.
  EXPECT_STREQ(rec.GetPatientName(), " ") << "a record without any name";
  std::string name = "kept";
  // The overload that fills a string reports the missing name by its return value and leaves the
  // caller's text as it was.
  EXPECT_EQ(rec.GetPatientName(name), -100);
  EXPECT_EQ(name, "kept");
  rec.SetPatientName("");
  rec.SetPatientFirstName("Anna");
  rec.SetPatientLastName("Rossi");
  rec.SetPatientGender("F");
  rec.SetPatientBirthDate("1970-01-02");
  EXPECT_STREQ(rec.GetPatientName(), "Anna Rossi");
  EXPECT_STREQ(rec.GetPatientGender(), "F");
  EXPECT_STREQ(rec.GetPatientBirthDate(), "1970-01-02");
  // Sets the full name alone; the first and last names keep their values.
  rec.SetPatientName("A. Rossi");
  EXPECT_STREQ(rec.GetPatientName(), "A. Rossi");
  EXPECT_STREQ(rec.GetPatientFirstName(), "Anna");
}

// A driver that makes a plain builder: its trace information is no EEG one.
class PlainBuilt : public SyntheticRecording {
 public:
  // Calls the base class's version directly, going past the EEG builder that the recording would
  // make otherwise.
  void CreateObjectsBuilder() override { FileInfo::CreateObjectsBuilder(); }
};

TEST(EEGRecording, OnlyAnEEGBuilderGivesEEGTraceInformation) {
  PlainBuilt plain;
  plain.CreateObjects();
  // The qualified call returns the plain trace information, so the null from the EEG version means
  // "wrong class" and not "nothing created". Code using the EEG version has to allow for null, as
  // SetMtgIndex does by returning -20.
  EXPECT_NE(plain.FileInfo::GetTIT(), nullptr);
  EXPECT_EQ(plain.GetTIT(), nullptr);
  EXPECT_EQ(plain.GetObjBuilder(), nullptr);
  EXPECT_EQ(plain.SetMtgIndex(0, nullptr), -20);

  SyntheticRecording eeg;
  eeg.CreateObjects();
  EXPECT_NE(eeg.GetTIT(), nullptr);
  ASSERT_NE(eeg.GetObjBuilder(), nullptr);
  std::unique_ptr<ChnType> channel(eeg.GetObjBuilder()->CreateChn());
  std::unique_ptr<MontageType> montage(eeg.GetObjBuilder()->CreateMontage());
  EXPECT_EQ(channel->GetSensorPos(), nullptr);
  EXPECT_TRUE(montage->GetName().empty());
}

}  // namespace

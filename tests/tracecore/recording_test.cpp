/*
 * Drives a recording through opening, loading, saving and closing on a synthetic driver whose
 * samples can be worked out: sensor k holds 1000 * k + n at sample n. A load is requested by
 * writing start and length into the trace, and LoadData may correct these same fields before the
 * samples appear in the sensors' memory. Switches on the driver make single steps fail, and its
 * counters show which hooks ran. The trace exists only after Open or CreateObjects, so one of them
 * comes first wherever it is used.
 */
#include "tracecore/recording/recording.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "support/synthetic_recording.h"
#include "tracecore/fileinfo.h"
#include "tracecore/recording/xmlside.h"
#include "tracecore/spatialfilters.h"

namespace {

using qextest::SyntheticRecording;
using qextest::SyntheticSpec;

// Spoils a number of samples at either end of every block, and keeps the
// first sample of the last block it saw.
class SpoilingProc : public ProcBase {
 public:
  // The two counts are only what the processor reports, which is what makes the loader widen its
  // block. Execute changes no sample and just notes what it was shown.
  SpoilingProc(unsigned long long pre, unsigned long long post)
      : ProcBase("Spoiler", "Test", "", 1, 0, true), m_pre(pre), m_post(post) {}
  unsigned long long GetInvalidPreSamples() const override { return m_pre; }
  unsigned long long GetInvalidPostSamples() const override { return m_post; }
  int Execute(TraceInfoType* trace) override {
    ++runs;
    std::list<SensorType const*> list;
    trace->GetSignalsList(list, Sensor::Physical);
    // Needs at least one physical signal in the trace, since front() on an empty list is
    // undefined.
    seenFirst = list.front()->Signal()[0];
    seenLength = list.front()->Signal().size();
    return 0;
  }
  int runs = 0;
  // Starts at -1 because 0 is a sample value that a test expects, so a processor that never ran
  // would be noticed.
  float seenFirst = -1;
  size_t seenLength = 0;

 private:
  unsigned long long m_pre, m_post;
};

// Passed to LoadSensor to count the blocks it reports as done.
class StepCounter : public Command {
 public:
  int Step() override { return ++steps; }
  int steps = 0;
};

TEST(Recording, OpenLoadCloseRoad) {
  SyntheticRecording rec;
  ASSERT_EQ(rec.Open("/data/rec.syn"), 0);
  EXPECT_EQ(rec.GetMainFileName(), "/data/rec.syn");
  EXPECT_EQ(rec.GetFileNames(), std::list<std::string>{"/data/rec.syn"});
  EXPECT_EQ(rec.GetSR(), 256u);
  EXPECT_EQ(rec.GetNumSamples(), 2560u);
  // True holds for exactly one rate; other tests here get false for two rates and for none.
  EXPECT_TRUE(rec.IsMultiRate()) << "one rate met";
  TraceInfoType* trace = rec.FileInfo::GetTIT();
  ASSERT_NE(trace, nullptr);
  EXPECT_EQ(trace->GetNumSensors(Sensor::Physical), 4u);
  EXPECT_EQ(trace->GetSensorRef()->GetName(), "RF");
  EXPECT_FALSE(trace->GetSensorRef()->IsSignal());
  EXPECT_EQ(trace->GetSensorTM()->GetType(), 0x800000);
  EXPECT_EQ(trace->GetSensorAR()->GetType(), 0x20001);
  EXPECT_EQ(trace->GetSensorGFP()->GetClassType(), Sensor::Virtual);
  EXPECT_EQ(trace->TODO_REMOVE_GetSensorByIndex(-4), nullptr);
  EXPECT_EQ(rec.Sensor(2)->GetType(), 0x20001) << "typed from the default table by its label";

  EXPECT_EQ(rec.LoadAllData(), 0);
  EXPECT_TRUE(rec.AreAllDataLoaded());
  // Sensor 1 at sample 7 gives 1000 + 7.
  EXPECT_EQ(rec.Sensor(1)->Signal()[7], 1007.0f);

  // The view fields are the request, so they are set before LoadData. Loading a part replaces the
  // full data in memory and takes back the all-loaded state.
  trace->m_nViewStartSmpl = 100;
  trace->m_nViewLenSmpl = 50;
  EXPECT_EQ(rec.LoadData(), 0);
  EXPECT_FALSE(rec.AreAllDataLoaded());
  EXPECT_EQ(trace->m_nLoadedSmpl, 50u);
  // Memory index 0 is the start of the view, not of the record: 3000 + 100.
  EXPECT_EQ(rec.Sensor(3)->Signal()[0], 3100.0f);

  EXPECT_EQ(rec.FileClose(), 0);
  EXPECT_EQ(rec.FileClose(), 0) << "closing twice does no harm";
}

TEST(Recording, OpenFailuresCloseTheFileAndCarryTheirCodes) {
  struct Case {
    // A plain function pointer is enough, because each lambda captures nothing and sets its switch
    // on the recording it is given.
    char const* what;
    void (*arm)(SyntheticRecording&);
    int mode;
    int code;
    int closes;
    int afterOpens;
  };
  // BeforeOpen's own code comes through unchanged, while the later steps have fixed codes whatever
  // the hook returned: sensors fail with 1 and Open answers -200. The last two numbers are the
  // expected closes and AfterOpen calls. In mode 0 a montage failure still shows one AfterOpen
  // call, whereas the sensor and event failures end the opening before it.
  const Case cases[] = {
      {"BeforeOpen", [](SyntheticRecording& r) { r.failBeforeOpen = -7; }, 0, -7, 1, 0},
      {"sensors", [](SyntheticRecording& r) { r.failLoadSensors = 1; }, 0, -200, 2, 0},
      {"virtual sensors", [](SyntheticRecording& r) { r.failVirtualSensors = 3; }, 0, -300, 2, 0},
      {"events", [](SyntheticRecording& r) { r.failLoadEvents = -1; }, 0, -600, 2, 0},
      {"montages", [](SyntheticRecording& r) { r.failLoadMontages = -1; }, 0, -400, 2, 1},
      // Tolerant mode: DoOpen closed the file itself, AfterOpen still runs.
      {"tolerant sensors", [](SyntheticRecording& r) { r.failLoadSensors = 1; }, 10, -200, 1, 1},
      {"tolerant montages", [](SyntheticRecording& r) { r.failLoadMontages = -1; }, 10, -400, 1, 1},
  };
  for (Case const& c : cases) {
    // Each case gets a new recording, so its counters start afresh and no switch carries over.
    SyntheticRecording rec;
    c.arm(rec);
    EXPECT_EQ(rec.Open("x.syn", c.mode), c.code) << c.what;
    EXPECT_EQ(rec.closes, c.closes) << c.what;
    EXPECT_EQ(rec.afterOpens, c.afterOpens) << c.what;
    // The mode stays as requested even when opening failed.
    EXPECT_EQ(rec.GetFileMode(), c.mode) << c.what;
  }
}

TEST(Recording, HighestRateBecomesEveryMemoryRate) {
  SyntheticSpec spec;
  spec.rate = 512;
  spec.sensors = {{"Fz"}, {"Cz"}, {"EOG", 0, 256}};
  SyntheticRecording rec(spec);
  ASSERT_EQ(rec.Open(), 0);
  // Memory holds all sensors at 512, the highest rate found, so one sample index means the same
  // time in each of them. The rate EOG was acquired at stays on the sensor.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(rec.Sensor(i)->GetMemSR(), 512u);
  EXPECT_EQ(rec.Sensor(2)->GetAcqSR(), 256u);
  EXPECT_FALSE(rec.IsMultiRate()) << "two rates met";
  rec.FileClose();
}

class HeaderWriter : public SyntheticRecording {
 public:
  // Keeps what FileSave passes in and then fails, so the test can see that -3 reaches the caller.
  int WriteHeader(char const* side, char const* main, std::list<SensorType const*>& sensors,
                  GenericPlatform*) override {
    sideDoc = side;
    mainFile = main;
    count = sensors.size();
    return -3;
  }
  std::string sideDoc, mainFile;
  size_t count = 0;
};

TEST(Recording, FileSaveWritesTheHeaderWithTheSideDocumentName) {
  HeaderWriter rec;
  // Null entries will do, as the override only counts the list.
  std::list<SensorType const*> sensors(2, nullptr);
  // The side document's name is the main name with its extension replaced, in the same folder.
  // FileSave also switches to write mode, without an Open before it.
  EXPECT_EQ(rec.FileSave("/data/sub/rec.qex", sensors, nullptr), -3);
  EXPECT_EQ(rec.sideDoc, "/data/sub/rec.xml");
  EXPECT_EQ(rec.mainFile, "/data/sub/rec.qex");
  EXPECT_EQ(rec.count, 2u);
  EXPECT_EQ(rec.GetFileMode(), FileInfo::kModeWrite);
}

TEST(Recording, LoadRangeIsClampedAndChecked) {
  SyntheticRecording rec;
  ASSERT_EQ(rec.Open(), 0);
  TraceInfoType* trace = rec.FileInfo::GetTIT();

  // A negative start is moved to 0 and written back to the trace.
  trace->m_nViewStartSmpl = -20;
  trace->m_nViewLenSmpl = 10;
  EXPECT_EQ(rec.LoadData(), 0);
  EXPECT_EQ(trace->m_nViewStartSmpl, 0);
  EXPECT_EQ(rec.Sensor(0)->Signal()[0], 0.0f);

  trace->m_nViewStartSmpl = 2550;
  trace->m_nViewLenSmpl = 100;
  EXPECT_EQ(rec.LoadData(), 0);
  // From 2550 only 10 of the 2560 samples remain. The field itself is rewritten, so a caller has
  // to read the length back after loading.
  EXPECT_EQ(trace->m_nViewLenSmpl, 10u) << "cut at the record's end";

  // Loads everything first, so that the failed load below can be seen to clear the all-loaded
  // state.
  rec.LoadAllData();
  ASSERT_TRUE(rec.AreAllDataLoaded());
  // The last sample is 2559, so no sample is left from here; this is refused, not clamped as an
  // overlong view is.
  trace->m_nViewStartSmpl = 2560;
  EXPECT_EQ(rec.LoadData(), -10);
  EXPECT_FALSE(rec.AreAllDataLoaded());
  trace->m_nViewStartSmpl = 0;
  trace->m_nViewLenSmpl = 0;
  EXPECT_EQ(rec.LoadData(), -20);
  // Restores a valid length, which leaves the rate as the only thing wrong.
  trace->m_nViewLenSmpl = 10;
  trace->SetMemDataSR(0);
  EXPECT_EQ(rec.LoadData(), -30);
  rec.FileClose();
}

TEST(Recording, ProcessorsWidenTheLoadOnlyAsFarAsTheRecordGoes) {
  SyntheticRecording rec;
  ASSERT_EQ(rec.Open(), 0);
  TraceInfoType* trace = rec.FileInfo::GetTIT();
  // The chain owns the processor once it is appended; the raw pointer is kept only to read what it
  // saw.
  auto* spoiler = new SpoilingProc(10, 5);
  trace->GetProcessors().AppendProcessor(spoiler);

  trace->m_nViewStartSmpl = 4;
  trace->m_nViewLenSmpl = 100;
  ASSERT_EQ(rec.LoadData(), 0);
  ASSERT_FALSE(rec.loadRanges.empty());
  // The start moves from 4 to 0, as only 4 of the 10 wanted samples exist, and the length becomes
  // 4 + 100 + 5 = 109.
  EXPECT_EQ(rec.loadRanges.back(), (std::pair<int, unsigned int>(0, 109))) << "4 before, 5 after";
  EXPECT_EQ(spoiler->seenFirst, 0.0f) << "the processors run over the widened block";
  EXPECT_EQ(trace->m_nViewStartSmpl, 4);
  EXPECT_EQ(trace->m_nViewLenSmpl, 100u);
  EXPECT_EQ(trace->m_nLoadedSmpl, 100u);
  // The extra samples are cut off again after the processors ran, so index 0 holds sample 4, not
  // sample 0.
  EXPECT_EQ(rec.Sensor(1)->Signal()[0], 1004.0f) << "memory starts at the requested begin";
  EXPECT_EQ(rec.Sensor(1)->Signal()[99], 1103.0f);

  // 2500 + 60 ends exactly at the record's 2560 samples. All 10 samples before the view exist and
  // none after it, which gives 2490 and 70.
  trace->m_nViewStartSmpl = 2500;
  trace->m_nViewLenSmpl = 60;
  ASSERT_EQ(rec.LoadData(), 0);
  EXPECT_EQ(rec.loadRanges.back(), (std::pair<int, unsigned int>(2490, 70))) << "no samples after the end";
  EXPECT_EQ(rec.Sensor(0)->Signal()[0], 2500.0f);
  rec.FileClose();
}

TEST(Recording, LoadSensorStreamsOneSecondAtATime) {
  SyntheticSpec spec;
  spec.rate = 100;
  SyntheticRecording rec(spec);
  ASSERT_EQ(rec.Open(), 0);
  TraceInfoType* trace = rec.FileInfo::GetTIT();

  // Starts at sample 30 and spans 250, so it runs from 30 to 280 with both ends counted.
  std::unique_ptr<XTimeInterval> interval(rec.CreateTimeInterval(30, 250));
  std::valarray<float> out;
  StepCounter steps;
  ASSERT_EQ(rec.LoadSensor(rec.Sensor(2), out, *interval, 0, &steps), 0);
  ASSERT_EQ(out.size(), 251u) << "both ends included";
  for (size_t i = 0; i < out.size(); ++i) ASSERT_EQ(out[i], 2030.0f + static_cast<float>(i)) << i;
  // At 100 samples a second, 251 samples arrive in blocks of 100, 100 and 51.
  EXPECT_EQ(steps.steps, 3) << "the last half second from a third block";

  // An interval whose end lies before its begin is no error: the output is emptied, here from 251
  // values to none.
  std::unique_ptr<XTimeInterval> backwards(new XTimeInterval(interval->End(), interval->Begin()));
  EXPECT_EQ(rec.LoadSensor(rec.Sensor(2), out, *backwards, 0, nullptr), 0);
  EXPECT_EQ(out.size(), 0u);

  // Up to the record's end: the sample at the end itself is past the data.
  std::unique_ptr<XTimeInterval> tail(rec.CreateTimeInterval(900, 100));
  // Samples 900 to 1000 make 101 values, but the record stops at 999, so the last place keeps its
  // 0.
  ASSERT_EQ(rec.LoadSensor(rec.Sensor(0), out, *tail, 0, nullptr), 0);
  ASSERT_EQ(out.size(), 101u);
  EXPECT_EQ(out[99], 999.0f);
  EXPECT_EQ(out[100], 0.0f);
  // LoadSensor moves the trace's view along and does not put it back, so a caller who needs the
  // old view has to set it again.
  EXPECT_EQ(trace->m_nViewStartSmpl, 1000);
  rec.FileClose();
}

TEST(Recording, LoadSensorStopsAtTheFirstFailedLoad) {
  SyntheticSpec spec;
  spec.rate = 100;
  SyntheticRecording rec(spec);
  ASSERT_EQ(rec.Open(), 0);
  std::unique_ptr<XTimeInterval> interval(rec.CreateTimeInterval(0, 500));
  std::valarray<float> out;

  // A memory rate of 0 makes every block empty: the loop must not spin.
  rec.FileInfo::GetTIT()->SetMemDataSR(0);
  // One second at rate 0 is a block of no samples, so LoadData's code for an empty length comes
  // back, not the -30 it gives for a zero rate with a valid length.
  EXPECT_EQ(rec.LoadSensor(rec.Sensor(0), out, *interval, 0, nullptr), -20);
  // A working rate again, so that the next failure can come only from the driver.
  rec.FileInfo::GetTIT()->SetMemDataSR(100);

  rec.failDoLoadData = -5;
  // Starts the count anew, so that it covers the next call alone.
  rec.loads = 0;
  StepCounter steps;
  EXPECT_EQ(rec.LoadSensor(rec.Sensor(0), out, *interval, 0, &steps), -5);
  EXPECT_EQ(rec.loads, 1);
  // A step is reported only after its block was loaded.
  EXPECT_EQ(steps.steps, 0);
  // The output gets its full size of 501 zeros even when the first load fails, so its size says
  // nothing about success; the returned code does.
  ASSERT_EQ(out.size(), 501u);
  EXPECT_EQ(out[10], 0.0f) << "nothing from a failed block";
  rec.FileClose();
}

TEST(Recording, SaveChangesAsksOnlyForWhatChangedAndCanBeWritten) {
  SyntheticSpec spec;
  spec.caps = {0x401, 0x420};
  {
    SyntheticRecording rec(spec);
    ASSERT_EQ(rec.Open("a.syn", 0), 0);
    // This GUI gives the same answer to each question and keeps the questions' texts in asked.
    qextest::AnsweringGUI gui(true);
    EXPECT_EQ(rec.SaveChanges(&gui, nullptr), -1) << "read-only";
    EXPECT_TRUE(gui.asked.empty());
    rec.SetFileMode(1);
    // Nothing has changed at this point, so without a GUI the saving does not depend on a change.
    EXPECT_EQ(rec.FileInfo::DoSaveChanges(nullptr, nullptr), 0);
    EXPECT_EQ(rec.eventSaves, 1) << "without a GUI the events are saved unasked";
    rec.FileClose();
  }
  {
    SyntheticRecording rec(spec);
    ASSERT_EQ(rec.Open("a.syn", 1), 0);
    qextest::AnsweringGUI no(false);
    rec.FileInfo::DoSaveChanges(&no, nullptr);
    EXPECT_TRUE(no.asked.empty()) << "nothing changed";

    // Creating an event type already counts as a change to the events table, and the processor is
    // marked as modified by hand. That makes two questions, the events first.
    rec.CreateNewEventType("Stim", Event::Class::Spot, Event::BuildMode::Editable, "");
    auto* proc = new ProcBase("P", "Test", "", 1, 0, true);
    proc->SetModified(true);
    rec.FileInfo::GetTIT()->GetProcessors().AppendProcessor(proc);
    rec.FileInfo::DoSaveChanges(&no, nullptr);
    ASSERT_EQ(no.asked.size(), 2u);
    EXPECT_EQ(no.asked[0], "The Events Table has been modified.\nDo you want to save the changes?");
    EXPECT_EQ(no.asked[1], "Some Processors have been modified.\nDo you want to save the changes?");
    EXPECT_EQ(rec.eventSaves + rec.processorSaves, 0);

    // Declining did not clear the marks of change, so the same two items are offered again and now
    // saved.
    qextest::AnsweringGUI yes(true);
    rec.FileInfo::DoSaveChanges(&yes, nullptr);
    EXPECT_EQ(rec.eventSaves, 1);
    EXPECT_EQ(rec.processorSaves, 1);
    rec.FileClose();
  }
}

TEST(Recording, EventTypesMatchClassAndExactLabel) {
  SyntheticRecording rec;
  ASSERT_EQ(rec.Open(), 0);
  XEventType* stim = rec.CreateNewEventType("Stim", Event::Class::Spot, Event::BuildMode::Editable, "first");
  ASSERT_NE(stim, nullptr);
  EXPECT_EQ(rec.GetEvMgr()->GetNumTypes(), 1u);
  // The comment takes no part in the match, whereas the label's case and the class do.
  EXPECT_EQ(rec.FindEventType("Stim", Event::Class::Spot, "other comment"), stim);
  EXPECT_EQ(rec.FindEventType("stim", Event::Class::Spot, "first"), nullptr);
  EXPECT_EQ(rec.FindEventType("Stim", Event::Class::State, "first"), nullptr);
  XEventType* state = rec.FindOrCreateEventType("Stim", Event::Class::State, Event::BuildMode::Editable, "");
  EXPECT_NE(state, stim);
  // The second call finds the type made by the first, so the manager still counts two types.
  EXPECT_EQ(rec.FindOrCreateEventType("Stim", Event::Class::State, Event::BuildMode::Editable, ""), state);
  EXPECT_EQ(rec.GetEvMgr()->GetNumTypes(), 2u);

  std::unique_ptr<XTimeInterval> interval(rec.CreateTimeInterval(10, 0));
  // The new event belongs to the caller, here the unique_ptr, until it is added to the manager.
  std::unique_ptr<XSingleEvent> event(rec.CreateNewSingleEvent(stim, *interval, nullptr));
  EXPECT_EQ(event->GetType(), stim);
  EXPECT_EQ(rec.GetEvMgr()->GetNumEvents(), 0u) << "the caller adds it";
  rec.FileClose();
}

TEST(Recording, LentTraceAndEventsAreGivenBack) {
  // The batch converter's road: the writer works on the reader's objects.
  SyntheticRecording reader, writer;
  ASSERT_EQ(reader.Open(), 0);
  writer.SetMainFileName("out.syn");
  // Gives the writer a trace and an events manager of its own without opening a file.
  writer.CreateObjects();
  // SetTIT replaces what GetTIT returns, and setting null does not bring the own trace back. The
  // own pointers are therefore noted before the loan, to be put back afterwards.
  TraceInfoType* own = writer.FileInfo::GetTIT();
  EventsManager* ownEvents = writer.GetEvMgr();
  writer.SetTIT(reader.FileInfo::GetTIT());
  writer.SetEvMgr(reader.GetEvMgr());
  EXPECT_EQ(writer.FileInfo::GetTIT(), reader.FileInfo::GetTIT());
  // The lent objects are let go before the reader closes, so the writer is not left pointing at
  // them.
  writer.SetTIT(nullptr);
  writer.SetEvMgr(nullptr);
  EXPECT_EQ(writer.FileInfo::GetTIT(), nullptr);
  writer.SetTIT(own);
  writer.SetEvMgr(ownEvents);
  EXPECT_EQ(writer.FileInfo::GetTIT(), own) << "the recording's own objects are kept while lent out";
  reader.FileClose();
}

TEST(Recording, SpatialFiltersJoinAndLeaveTheChain) {
  SyntheticRecording rec;
  ASSERT_EQ(rec.Open(), 0);
  std::list<SensorType const*> sensors{rec.Sensor(0), rec.Sensor(1)};
  auto* a = new CustomSpatialFilter("Bipolar", "Spatial", sensors, "", true);
  auto* b = new CustomSpatialFilter("Other", "Spatial", sensors, "", true);
  ProcEditorBase editor;
  // The editor is on the stack and only borrowed by the filter.
  EXPECT_EQ(rec.AppendSpatialFilter(a, &editor), 0);
  EXPECT_EQ(a->GetEditor(), &editor);
  rec.AppendSpatialFilter(b, nullptr);
  // A processor that is no spatial filter, to show that the searches below pass over it.
  rec.FileInfo::GetTIT()->GetProcessors().AppendProcessor(new ProcBase("plain", "Test", "", 1, 0, true));
  EXPECT_EQ(rec.TODO_TEST_GetSpatialFilters("").size(), 2u);
  // The filter's name is matched without regard to case, unlike GetProcByName on the chain.
  EXPECT_EQ(rec.TODO_TEST_GetSpatialFilters("bipolar"), std::vector<SpatialFilter*>{a});
  EXPECT_EQ(rec.TODO_TEST_RemoveSpatialFilter(nullptr), -20);
  EXPECT_EQ(rec.TODO_TEST_RemoveSpatialFilter(b), 0);
  EXPECT_EQ(rec.TODO_TEST_GetSpatialFilters(nullptr).size(), 1u);
  // Removal hands the filter back to the caller, who has to delete it; a stays in the chain.
  delete b;
  rec.FileClose();
}

// A driver whose recording object is its own side-document helper.
class SelfHelped : public SyntheticRecording, public ZizoderezHelper {};

TEST(Recording, HelperIsOwnedUnlessItIsTheRecordingItself) {
  SyntheticRecording plain;
  plain.CreateObjects();
  ASSERT_NE(plain.GetHelper(), nullptr);
  EXPECT_TRUE(plain.GetHelper()->GetXMLDocRoot());

  SelfHelped self;
  self.CreateObjects();
  // The helper is a base part of the recording itself, here an object on the stack, so deleting it
  // as an owned helper would be undefined behaviour. The cast is what turns the recording's
  // address into that of its helper part.
  EXPECT_EQ(self.GetHelper(), static_cast<ZizoderezHelper*>(&self));
}

TEST(Recording, BaseHooksAnswerTheirDefaults) {
  SyntheticRecording rec;
  EXPECT_EQ(rec.GetTIT(), nullptr);
  // The qualified call runs the base version, whatever a derived class may override.
  EXPECT_EQ(rec.FileInfo::LoadLength(), -10);
  MoreFileInfo* info = nullptr;
  EXPECT_EQ(rec.DeleteMoreInfo(&info), -100);
  EXPECT_EQ(rec.CreateMoreInfo(), nullptr);
  EXPECT_TRUE(rec.CanDecorate());
  EXPECT_FALSE(rec.HasDecoration());
  EXPECT_FALSE(rec.IsMultiRate()) << "no rate met yet";
  // Starts with values other than 0, so that the zeros written by the default ReadSamples can be
  // seen.
  std::vector<int> ints{1, 2, 3};
  EXPECT_EQ(rec.ReadSamples(ints), 0);
  EXPECT_EQ(ints, (std::vector<int>{0, 0, 0}));
  EXPECT_EQ(rec.WriteSamples(std::vector<double>{}), 0);
  // The default hooks keep the points, so the same map can be read back.
  std::map<std::string, std::vector<double>> points{{"Nz", {0.0, 1.0, 2.0}}};
  EXPECT_EQ(rec.SetFiducialPoints(points), 0);
  EXPECT_EQ(rec.GetFiducialPoints(), points);
}

}  // namespace

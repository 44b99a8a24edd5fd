// Merging two recordings side by side: names, File Begin and Sync Event
// alignment, the questions and the refusals that must leave no file behind.
#include "tools/channeljoiner/merge.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "concatenator/joinfixtures.h"
#include "support/test_support.h"
#include "syscore/user.h"
#include "tools/concatenator/nativeoutput.h"
#include "tracecore/events/eventsmanager.h"

namespace {

namespace fs = std::filesystem;
using jointest::MakeNative;
using jointest::OpenNative;
using jointest::Spec;

// The numbers in which are positions in the order Physical lists the sensors, and they are not
// range-checked. The result keeps the order of which and points at the recording's own sensors, so
// r has to outlive any request that holds the list.
std::list<SensorType const*> Pick(QexFileInfoType& r, std::vector<int> const& which) {
  auto all = roadtest::Physical(r);
  std::list<SensorType const*> out;
  for (int i : which) out.push_back(all[i]);
  return out;
}

// The user and the output live only for this call, so each merge starts from a fresh NativeOutput,
// and only the report and the written files are left to check.
joiner::JoinReport Merge(joiner::MergeRequest const& q) {
  UserType user("", "", 40);
  joiner::NativeOutput output(nullptr, &user);
  return joiner::MergeRecordings(q, output, {});
}

// Name and begin sample must both match, because a name may occur several times in one recording.
// The sample is counted from the recording's start at its data rate. With no match the result is
// null, which callers have to rule out before they merge.
XSingleEvent const* EventAt(QexFileInfoType& r, char const* label, long long sample) {
  EventsManager* events = r.GetEvMgr();
  for (auto it = events->GetEventBegin(); it != events->GetEventEnd(); ++it)
    if (std::string((*it)->GetName()) == label &&
        (*it)->GetBeginTime()->GetSamplesFrom(r.GetTIT()->GetStartRecTime(), r.GetTIT()->GetMemDataSR()) ==
            sample)
      return *it;
  return nullptr;
}

TEST(Merge, RepeatedNamesGetASuffix) {
  struct Case {
    std::vector<std::string> in, out;
  } cases[] = {
      {{"Fp1", "Cz", "Cz"}, {"Fp1", "Cz", "Cz_2"}},
      {{"Cz", "Cz", "Cz"}, {"Cz", "Cz_2", "Cz_2"}},
      {{"Cz", "cz"}, {"Cz", "cz"}},
  };
  // The suffix is a fixed _2 and not a counter: three Cz become Cz, Cz_2, Cz_2. Case counts, so cz
  // beside Cz is no repeat.
  for (auto const& c : cases) EXPECT_EQ(joiner::MergedNames(c.in), c.out);
}

TEST(Merge, FileBeginPutsRecordingOneFirstAndZerosPastRecordingTwosEnd) {
  const std::string dir = qextest::MakeTempDir("begin");
  auto spec1 = Spec(256, 4, {{"Fp1"}, {"Cz"}, {"Pz"}, {"Oz"}});
  spec1.events = {{"Stim", Event::Class::Spot, 512, 0}};
  auto spec2 = Spec(256, 3, qextest::EEGSensors(8), 70000);
  // This clashes with the Cz picked from recording 1, so the merged list has Cz_2 as its seventh
  // name.
  spec2.sensors[3].name = "Cz";
  auto a = OpenNative(MakeNative(dir, "a", spec1));
  auto b = OpenNative(MakeNative(dir, "b", spec2));
  ASSERT_TRUE(a && b);
  joiner::MergeRequest q;
  q.first = a.get();
  q.second = b.get();
  // Index 2, Pz, is left out. No list is set for recording 2, and all eight of its sensors are
  // expected, so an empty list stands for every sensor.
  q.sensors1 = Pick(*a, {0, 1, 3});
  q.output = dir + "/m.qex";
  const joiner::JoinReport r = Merge(q);
  ASSERT_TRUE(r.ok) << r.text;
  EXPECT_EQ(r.text, "The two files have been successfully merged");

  jointest::Contents c = jointest::ReadAll(q.output);
  ASSERT_EQ(c.names,
            (std::vector<std::string>{"Fp1", "Cz", "Oz", "E1", "E2", "E3", "Cz_2", "E5", "E6", "E7", "E8"}));
  ASSERT_EQ(c.rows[0].size(), 1024u);
  // Maps a merged row to its sensor in recording 1: row 2 holds sensor 3, Oz, because Pz was
  // skipped.
  const int from1[] = {0, 1, 3};
  for (int k = 0; k < 1024; ++k) {
    for (int i = 0; i < 3; ++i) ASSERT_EQ(c.rows[i][k], spec1.value(from1[i], k)) << k;
    // Recording 2 fills rows 3 to 10. It holds 3 s at 256 Hz, 768 samples, so samples 768 to 1023
    // have to be exactly zero.
    for (int i = 0; i < 8; ++i) ASSERT_EQ(c.rows[3 + i][k], k < 768 ? spec2.value(i, k) : 0.0f) << k;
  }
  EXPECT_EQ(c.events, (std::vector<std::string>{"Stim@512+0"}));
  // The recording's own sensor keeps its name.
  EXPECT_EQ(roadtest::Physical(*b)[3]->GetName(), "Cz");
}

TEST(Merge, SyncEventAlignsBothEventsOnOneSample) {
  const std::string dir = qextest::MakeTempDir("sync");
  auto spec1 = Spec(100, 60, {{"Fp1"}});
  // Besides the sync event and one after it, three that begin before the
  // cut (600): a spot, a state that ends before it and one that lasts past it.
  spec1.events = {{"Sync", Event::Class::Spot, 1000, 0},   {"Stim", Event::Class::Spot, 2000, 0},
                  {"Early", Event::Class::Spot, 300, 0},   {"Rest", Event::Class::State, 100, 200},
                  {"Rest", Event::Class::State, 500, 300}, {"Stim", Event::Class::Spot, 600, 0}};
  auto spec2 = Spec(100, 30, {{"Cz"}}, 90000);
  // The Sync at 400 is used first; the one at 2000 serves the reversed case at the end. Neither
  // adds an entry to the merged events, which come from recording 1.
  spec2.events = {{"Sync", Event::Class::Spot, 400, 0}, {"Sync", Event::Class::Spot, 2000, 0}};
  auto a = OpenNative(MakeNative(dir, "a", spec1));
  auto b = OpenNative(MakeNative(dir, "b", spec2));
  ASSERT_TRUE(a && b);
  joiner::MergeRequest q;
  q.first = a.get();
  q.second = b.get();
  q.alignment = joiner::Alignment::SyncEvent;
  q.event1 = EventAt(*a, "Sync", 1000);
  q.event2 = EventAt(*b, "Sync", 400);
  ASSERT_TRUE(q.event1 && q.event2);
  q.output = dir + "/m.qex";
  joiner::MergePlan plan = joiner::PlanMerge(q);
  // Sync sits at 1000 in recording 1 and at 400 in recording 2, so recording 1 loses its first 600
  // samples. That leaves 5400 and 3000 samples, and the total is the shorter.
  EXPECT_EQ(std::tie(plan.start1, plan.start2, plan.total), std::make_tuple(600ll, 0ll, 3000ull));
  const joiner::JoinReport r = Merge(q);
  ASSERT_TRUE(r.ok) << r.text;
  // Kept events move back by 600: Stim 600 to 0, Sync 1000 to 400, Stim 2000 to 1400. Early at 300
  // and both Rest states are dropped; the second runs from 500 to 800, but its begin decides.
  jointest::Contents c = jointest::ReadAll(q.output);
  ASSERT_EQ(c.rows.size(), 2u);
  ASSERT_EQ(c.rows[0].size(), 3000u);
  for (int k = 0; k < 3000; ++k) {
    ASSERT_EQ(c.rows[0][k], spec1.value(0, 600 + k)) << k;
    ASSERT_EQ(c.rows[1][k], spec2.value(0, k)) << k;
  }
  // What began before the cut is left out, not put at the first sample, and
  // the box says how many.
  EXPECT_EQ(c.events, (std::vector<std::string>{"Stim@0+0", "Sync@400+0", "Stim@1400+0"}));
  EXPECT_EQ(
      r.text,
      "The two files have been successfully merged\n\n3 events of File 1 lie before the start of the "
      "merged recording (the first 6.000 s of File 1 are cut to align the sync events) and were left out.");

  // The other way round recording 2 starts later and the events stay.
  q.event2 = EventAt(*b, "Sync", 2000);
  // Now 2000 - 1000 = 1000 samples are cut from recording 2, which leaves 2000 of its 3000, fewer
  // than the 6000 of recording 1.
  plan = joiner::PlanMerge(q);
  EXPECT_EQ(std::tie(plan.start1, plan.start2, plan.total), std::make_tuple(0ll, 1000ll, 2000ull));
}

TEST(Merge, QuestionsAndRefusals) {
  const std::string dir = qextest::MakeTempDir("refuse");
  auto a = OpenNative(MakeNative(dir, "a", Spec(256, 2, {{"Fp1"}}), {"Ann", "Lee", "Ann Lee"}));
  auto b = OpenNative(MakeNative(dir, "b", Spec(256, 1, {{"Fp1"}}), {"Bo", "Kim", "Bo Kim"}));
  auto fast = OpenNative(MakeNative(dir, "fast", Spec(512, 2, {{"Fp1"}}), {"Ann", "Lee", "Ann Lee"}));
  auto paused = OpenNative(MakeNative(dir, "paused", Spec(256, 2, {{"Fp1"}}), {"Ann", "Lee", "Ann Lee"}));
  ASSERT_TRUE(a && b && fast && paused);
  EXPECT_EQ(joiner::MergeQuestions(a.get(), b.get()),
            (std::vector<std::string>{"The length of the two files are different! Continue Anyway?",
                                      "The files belong to two different subjects! Continue Anyway?"}));
  // Both recordings carry the same subject, so at most the question about length may remain. They
  // last 2 s each but hold 512 and 1024 samples.
  EXPECT_TRUE(joiner::MergeQuestions(a.get(), fast.get()).size() <= 1);
  {
    XTimeList pauses;
    std::unique_ptr<XTimeInterval> p(paused->CreateTimeInterval(100, 50));
    pauses.Append(*p);
    paused->GetTIT()->SetPauseList(pauses);
  }
  const std::string out = dir + "/m.qex";
  // A file already stands at the output path, so the test can tell whether a refused merge touches
  // it.
  qextest::WriteFile(out, "older");
  struct Case {
    QexFileInfoType* first;
    QexFileInfoType* second;
    std::string output, says;
  } cases[] = {
      {a.get(), fast.get(), out, "Can't merge two files acquired at different sampling rates"},
      {paused.get(), a.get(), out, "Can't merge two files with recording pauses"},
      {a.get(), b.get(), dir + "/b.qex", "would replace the input"},
      {a.get(), b.get(), dir + "/a.bin", "would replace the input"},
  };
  // The a.bin case shares only its base name with the input a.qex, so comparing the output path
  // with the input paths alone would let it through.
  for (auto const& c : cases) {
    joiner::MergeRequest q;
    q.first = c.first;
    q.second = c.second;
    q.output = c.output;
    const joiner::JoinReport r = Merge(q);
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.text.find(c.says), std::string::npos) << r.text;
  }
  // The refusal has to come before any output is opened: the older file keeps its text, no m.bin
  // appears beside it, and b.qex still reads back as 1 s at 256 Hz.
  EXPECT_EQ(qextest::ReadFile(out), "older");
  EXPECT_FALSE(fs::exists(dir + "/m.bin"));
  EXPECT_EQ(jointest::ReadAll(dir + "/b.qex").rows.at(0).size(), 256u);
}

}  // namespace

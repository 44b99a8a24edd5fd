// Building new averages from the chosen macros: automatic and manual, a
// manual macro without trials, and the manager given up.
#include "viewers/average/building/averagebuild.h"

#include <gtest/gtest.h>

#include <memory>

#include "support/synthetic_recording.h"
#include "tracecore/recording/eegfileinfo.h"

namespace {

// Ten seconds at 1000 Hz with "S1" at samples 1000 to 5000, so a macro triggered by "S1" finds
// five trials. The caller closes the recording.
std::unique_ptr<qextest::SyntheticRecording> Recording() {
  qextest::SyntheticSpec spec;
  spec.rate = 1000;
  spec.seconds = 10;
  spec.sensors = qextest::EEGSensors(3);
  for (unsigned s = 1000; s < 6000; s += 1000) spec.events.push_back({"S1", Event::Class::Spot, s, 0});
  auto rec = std::make_unique<qextest::SyntheticRecording>(spec);
  EXPECT_EQ(rec->Open(), 0);
  return rec;
}

// The window runs from -100 ms for 300 ms, to +200 ms. A trigger that matches no event, such as
// "none", gives an average without trials.
std::unique_ptr<ErpMacroType> Macro(char const* name, char const* trigger) {
  auto m = std::make_unique<ErpMacroType>();
  m->m_Name = name;
  m->m_Triggers.insert(trigger);
  m->m_PreMS = -100;
  m->m_DurationMS = 300;
  m->m_ArtRejectMode = 0;
  return m;
}

// Deletes the averages that the build leaves in the list. The pointers are copied first because
// the list is emptied before they are deleted.
struct Owned {
  ListAvg list;
  ~Owned() {
    std::vector<AverageTypeBase*> all(list.begin(), list.end());
    list.clear(nullptr);
    for (auto* a : all) delete a;
  }
};

}  // namespace

TEST(BuildAverages, ManualStopsAtAMacroWithoutTrials) {
  auto rec = Recording();
  averageviewer::MacroList macros;
  macros.push_back(Macro("A", "S1"));
  macros.push_back(Macro("B", "none"));
  macros.push_back(Macro("C", "S1"));
  Owned owned;
  // The run stops at B with -4. A, built before it, stays in the list and C is never reached.
  EXPECT_EQ(averageviewer::BuildAverages(nullptr, nullptr, "rec.syn", owned.list, rec.get(), 6,
                                         averageviewer::ChoiceManual, macros),
            -4);
  ASSERT_EQ(owned.list.size(), 1u);
  AverageTypeBase* a = *owned.list.begin();
  EXPECT_STREQ(a->GetName(), "A");
  EXPECT_EQ(owned.list.GetMainAvg(), a);
  EXPECT_EQ(a->GetNumTrials(), 5u);
  EXPECT_EQ(a->GetNumAccepted(0), 0u);  // every trial rejected by the user
  EXPECT_EQ(a->GetCurrTrialIndex(), 0);
  rec->FileClose();
}

TEST(BuildAverages, AutomaticAddsOneAverageAMacro) {
  auto rec = Recording();
  averageviewer::MacroList macros;
  macros.push_back(Macro("A", "S1"));
  macros.push_back(Macro("B", "none"));
  Owned owned;
  // The result 1 is not a count: two averages are added here, and the call with no macros below
  // returns 1 as well.
  EXPECT_EQ(averageviewer::BuildAverages(nullptr, nullptr, "rec.syn", owned.list, rec.get(), 6,
                                         averageviewer::ChoiceAutomatic, macros),
            1);
  ASSERT_EQ(owned.list.size(), 2u);
  EXPECT_EQ((*owned.list.begin())->GetNumAccepted(0), 5u);
  EXPECT_EQ(owned.list.GetMainAvg()->GetNumTrials(), 0u);  // the last, without trials
  averageviewer::MacroList none;
  // An empty choice succeeds and leaves the two averages alone.
  EXPECT_EQ(averageviewer::BuildAverages(nullptr, nullptr, "rec.syn", owned.list, rec.get(), 6,
                                         averageviewer::ChoiceAutomatic, none),
            1);
  EXPECT_EQ(owned.list.size(), 2u);
  rec->FileClose();
}

TEST(BuildAverages, GivingUpTheManagerAddsNothing) {
  auto rec = Recording();
  Owned owned;
  // Answers 0 in place of the manager, which CreateNewAverage turns into -2 before it adds
  // anything.
  averageviewer::SetAverageManager([](QWidget*, averageviewer::MacroList&, EventsManager*,
                                      std::list<SensorType const*> const&) { return 0; });
  EXPECT_EQ(CreateNewAverage(nullptr, nullptr, "rec.syn", owned.list, rec.get(), 6), -2);
  EXPECT_TRUE(owned.list.empty());
  // The manager is set for the whole program, so the lambda is taken out again for later tests.
  averageviewer::SetAverageManager({});
  rec->FileClose();
}

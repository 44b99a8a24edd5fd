// The states of BCI2000 recordings as events: stimulus states as spots at
// every change, sequence and selection states as runs, and the symbols a
// speller's target stimuli decode to.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "formats/bci2000/bci2kfileinfo.h"
#include "speller_fixture.h"
#include "support/driver_road.h"
#include "support/test_support.h"
#include "tracecore/events/eventsmanager.h"

namespace {

using roadtest::Events;
using roadtest::Open;
using roadtest::WriteTemp;
using spellertest::Recording;
using spellertest::Selection;

std::vector<std::string> EventsOf(Recording const& r) {
  BCI2KFileInfoType bci;
  EXPECT_EQ(Open(bci, WriteTemp("e.dat", spellertest::Dat(r))), 0);
  return Events(bci);
}

std::vector<std::string> TypesOf(FileInfo& recording) {
  std::vector<std::string> out;
  EventsManager* events = recording.GetEvMgr();
  for (auto it = events->GetTypeBegin(); it != events->GetTypeEnd(); ++it)
    out.push_back(std::string((*it)->GetLabel()) +
                  ((*it)->GetClass() == Event::Class::Spot ? "/spot" : "/state"));
  return out;
}

using V = std::vector<std::string>;

TEST(Bci2000StateEvents, StateSequencesAndTheirEvents) {
  struct Case {
    char const* state;
    std::vector<int> values;
    V events;
  };
  const Case cases[] = {
      // Spots at every change, a return to 0 included; the first sample always.
      {"StimulusCode",
       {0, 0, 3, 3, 0, 5},
       {"StimulusCode_00@0+0", "StimulusCode_03@2+0", "StimulusCode_00@4+0", "StimulusCode_05@5+0"}},
      {"StimulusCodeRes", {4, 4, 4}, {"StimulusCodeRes_04@0+0"}},
      {"StimulusTypeRes",
       {0, 1, 0, 1},
       {"StimulusTypeRes_00@0+0", "StimulusTypeRes_01@1+0", "StimulusTypeRes_00@2+0",
        "StimulusTypeRes_01@3+0"}},
      // A run lasts as many samples as the state keeps its value, up to the
      // next value; a run still on at the last sample ends with the
      // recording, one of a single sample too.
      {"PhaseInSequence",
       {1, 1, 2, 2, 2, 3},
       {"PhaseInSequence_01@0+2", "PhaseInSequence_02@2+3", "PhaseInSequence_03@5+1"}},
      {"PhaseInSequence",
       {0, 1, 1, 2, 2},
       {"PhaseInSequence_00@0+1", "PhaseInSequence_01@1+2", "PhaseInSequence_02@3+2"}},
      {"PhaseInSequence", {2, 2, 2}, {"PhaseInSequence_02@0+3"}},
      {"SelectedRow", {0, 4, 4, 0}, {"SelectedRow_00@0+1", "SelectedRow_04@1+2", "SelectedRow_00@3+1"}},
      {"SelectedColumn", {6, 0}, {"SelectedColumn_06@0+1", "SelectedColumn_00@1+1"}},
      // Two digits at least.
      {"SelectedTarget",
       {7, 12, 123, 0},
       {"SelectedTarget_07@0+1", "SelectedTarget_12@1+1", "SelectedTarget_123@2+1", "SelectedTarget_00@3+1"}},
      // The trial states of cursor and motor-imagery runs: the cue, the
      // feedback period and the result, each a run.
      {"TargetCode",
       {0, 2, 2, 2, 0, 1, 1, 0},
       {"TargetCode_00@0+1", "TargetCode_02@1+3", "TargetCode_00@4+1", "TargetCode_01@5+2",
        "TargetCode_00@7+1"}},
      // The last trial of a run the recording stops in: its cue and its
      // feedback period still on at the last sample.
      {"TargetCode",
       {0, 3, 3, 0, 3, 3},
       {"TargetCode_00@0+1", "TargetCode_03@1+2", "TargetCode_00@3+1", "TargetCode_03@4+2"}},
      {"Feedback", {0, 0, 1, 1, 0}, {"Feedback_00@0+2", "Feedback_01@2+2", "Feedback_00@4+1"}},
      {"Feedback", {0, 0, 1, 1}, {"Feedback_00@0+2", "Feedback_01@2+2"}},
      {"ResultCode", {0, 0, 0, 1, 0}, {"ResultCode_00@0+3", "ResultCode_01@3+1", "ResultCode_00@4+1"}},
      // Other states stay signals only.
      {"StimulusBegin", {0, 1, 0}, {}},
  };
  for (Case const& c : cases) {
    EXPECT_EQ(EventsOf(spellertest::OneState(c.state, c.values)), c.events) << c.state;
  }
}

TEST(Bci2000StateEvents, TypesOfEveryValueInStateOrder) {
  Recording r;
  r.states = {{"SelectedTarget", 4}, {"PhaseInSequence", 2}, {"StimulusType", 1}, {"StimulusCode", 5}};
  r.samples = {{0, 1, 0, 0}, {3, 2, 1, 9}, {3, 2, 0, 0}, {0, 3, 0, 0}};
  BCI2KFileInfoType bci;
  ASSERT_EQ(Open(bci, WriteTemp("t.dat", spellertest::Dat(r))), 0);
  // Stimulus states first, whatever their place in the vector; every value
  // gets a type.
  EXPECT_EQ(TypesOf(bci),
            (V{"StimulusCode_00/spot", "StimulusCode_09/spot", "StimulusType_00/spot", "StimulusType_01/spot",
               "PhaseInSequence_01/state", "PhaseInSequence_02/state", "PhaseInSequence_03/state",
               "SelectedTarget_00/state", "SelectedTarget_03/state"}));
  for (auto it = bci.GetEvMgr()->GetTypeBegin(); it != bci.GetEvMgr()->GetTypeEnd(); ++it) {
    EXPECT_EQ((*it)->GetMode(), 0);
    EXPECT_STREQ((*it)->GetComment(), "");
  }
  EXPECT_EQ(Events(bci), (V{"StimulusCode_00@0+0", "StimulusCode_09@1+0", "StimulusCode_00@2+0",
                            "StimulusType_00@0+0", "StimulusType_01@1+0", "StimulusType_00@2+0",
                            "PhaseInSequence_01@0+1", "PhaseInSequence_02@1+2", "PhaseInSequence_03@3+1",
                            "SelectedTarget_00@0+1", "SelectedTarget_03@1+2", "SelectedTarget_00@3+1"}));
}

// A 2 x 2 speller in BCI2000's order: codes 1 and 2 the rows, 3 and 4 the
// columns; A B in the first row, C D in the second.
const std::vector<std::pair<char, std::vector<int>>> kGrid = spellertest::RowColumnWords(2, 2, "ABCD");

struct Symbols {
  std::vector<std::string> events;
  bool symbolTypes = false;
};

Symbols SymbolsOf(Recording const& r, std::string const& encoderXml, bool deduce = true) {
  BCI2KFileInfoType bci;
  if (!encoderXml.empty()) {
    const std::string file = WriteTemp("speller.xml", encoderXml);
    EXPECT_EQ(bci.GetEncoder().Read(file.c_str()), 0);
  }
  bci.SetCreateSS(deduce);
  EXPECT_EQ(Open(bci, WriteTemp("s.dat", spellertest::Dat(r))), 0);
  Symbols out;
  for (std::string const& e : Events(bci))
    if (e.size() > 1 && e[1] == '@') out.events.push_back(e);
  out.symbolTypes = bci.GetEvMgr()->GetEventType("A", Event::Class::State, 0) != nullptr;
  return out;
}

TEST(Bci2000StateEvents, SymbolOfEverySequence) {
  const std::string grid = spellertest::EncoderXml(4, kGrid);
  // Row before column, column before row, and a flash order of both; each
  // sequence spans its flashes (two samples each) and lies after two samples
  // of phase 1 and before two of phase 3 and the next sequence.
  const Recording r =
      spellertest::Speller({{{1, 2, 3, 4, 3, 1}, {3, 1}}, {{4, 1, 2, 3}, {2, 4}}, {{3, 4, 1, 2}, {4, 1}}});
  EXPECT_EQ(SymbolsOf(r, grid).events, (V{"A@2+12", "D@18+8", "B@30+8"}));

  // Without the user's request, or with an encoder that cannot encode, no
  // symbol types and no symbol events.
  const Symbols off = SymbolsOf(r, grid, false);
  EXPECT_TRUE(off.events.empty());
  EXPECT_FALSE(off.symbolTypes);
  const Symbols partial = SymbolsOf(r, spellertest::EncoderXml(4, {{'A', {1, 3}}, {'B', {}}}));
  EXPECT_TRUE(partial.events.empty());
  EXPECT_FALSE(partial.symbolTypes);
  EXPECT_TRUE(SymbolsOf(r, "").events.empty());
}

TEST(Bci2000StateEvents, SequencesThatDecodeToNoSymbol) {
  const std::string grid = spellertest::EncoderXml(4, kGrid);
  const Recording r = spellertest::Speller({
      {{1, 2, 3, 4}, {1, 2, 3}},  // three target codes
      {{1, 2, 3, 4}, {}},         // no target
      {{1, 2, 3, 4}, {1}},        // a row alone completes no codeword
      {{1, 2, 3, 4}, {1, 2}},     // two rows: no codeword
      {{1, 2, 3, 4}, {2, 4}},     // D, so that the sequences are seen at all
  });
  const Symbols s = SymbolsOf(r, grid);
  EXPECT_EQ(s.events, (V{"D@50+8"}));
  EXPECT_TRUE(s.symbolTypes);
}

TEST(Bci2000StateEvents, SequenceHoldsTheStimuliOfItsOwnSamples) {
  const std::string grid = spellertest::EncoderXml(4, kGrid);
  // A target flash on the sequence's last sample counts ...
  Recording last = spellertest::Speller({{{1, 2}, {1}}});
  last.samples[5] = {1, 3, 1, 2};
  EXPECT_EQ(SymbolsOf(last, grid).events, (V{"A@2+4"}));
  // ... one on the first sample of the next phase does not: with it the
  // sequence would hold three target codes and spell nothing.
  Recording next = spellertest::Speller({{{1, 3}, {1, 3}}});
  next.samples[6] = {1, 2, 1, 3};
  EXPECT_EQ(SymbolsOf(next, grid).events, (V{"A@2+4"}));
  // A sequence the recording stops in spells what its flashes code, the
  // flash on its last sample too.
  Recording stopped = spellertest::Speller({{{1, 2, 3}, {1, 3}}});
  stopped.samples.resize(7);
  EXPECT_EQ(SymbolsOf(stopped, grid).events, (V{"A@2+5"}));
}

TEST(Bci2000StateEvents, CodesDecodedInEitherOrder) {
  // An encoder whose codeword of A is 7 then 3: the targets 3 and 7 decode
  // to nothing as they come, and to A the other way round.
  const std::string encoder =
      spellertest::EncoderXml(8, {{'A', {7, 3}}, {'B', {7, 1}}, {'C', {8, 3}}, {'D', {8, 1}}});
  const Recording r = spellertest::Speller({{{3, 7, 1, 8}, {3, 7}}});
  EXPECT_EQ(SymbolsOf(r, encoder).events, (V{"A@2+8"}));
}

TEST(Bci2000StateEvents, CodesTheEncoderDoesNotKnow) {
  // A stimulus-code state of more values than the encoder knows: the codes
  // without a logical symbol are left out of the codeword.
  const std::string grid = spellertest::EncoderXml(4, kGrid);
  const Recording r = spellertest::Speller({{{1, 9, 3}, {9, 1, 3}}});
  EXPECT_EQ(SymbolsOf(r, grid).events, (V{}));  // three distinct target codes
  const Recording two = spellertest::Speller({{{9, 3}, {9, 3}}});
  EXPECT_EQ(SymbolsOf(two, grid).events, (V{}));  // 3 alone is no codeword
}

}  // namespace

// The evoked-response data set: trials and their flashes, discarding, epoch
// features, iteration groups, averages against numpy, scalers and the
// data-set files.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>

#include "erp_fixture.h"
#include "platform/os/folders.h"
#include "platform/vxengine/encoder.h"
#include "support/test_support.h"
#include "tracecore/events/eventsmanager.h"
#include "tracecore/recording/intervals.h"
#include "tracecore/recording/montage.h"
#include "tracecore/recording/traceinfo.h"
#include "tracecore/sensors.h"
#include "trainer/erpdata/erpdatasetinfo.h"

namespace {

using namespace erpfixture;

class LinesProgress : public ClassifierProgress {
 public:
  int Report(const std::string& text) override {
    lines.push_back(text);
    return 0;
  }
  std::vector<std::string> lines;
  bool Has(std::string const& prefix) const {
    for (auto const& l : lines)
      if (l.rfind(prefix, 0) == 0) return true;
    return false;
  }
};

void Prepare(ErpDataSetInfo& set, Recording& rec, int iterToUse, int begin = 0, int end = 203, int dec = 12) {
  set.Reset();
  set.SetSensors(rec.Sensors());
  set.Decimation = dec;
  set.TrgOffsetBeg = begin;
  set.TrgOffsetEnd = end;
  set.SetIterToUse(iterToUse);
  for (int i = 0; i < 64; ++i) set.SetIterationEnabled(i, true);
  AskedTrgList list;
  list.SetAskedAndTriggers(rec.file.GetEvMgr(), rec.Types({"A", "H", "L"}), rec.Types(Names(1, 12)));
  list.Compute(rec.file.GetEvMgr(), {}, 0, begin, end);
  set.SetAskedTrgList(list);
}

}  // namespace

// Trial 1 spans samples 100 to 200 with flashes "1" at 100, 140 and 200 and "2"
// at 120 and 160; "2" at 300 lies outside every trial; trial 2 (400 to 450) has
// no flash; trial 3 (500 to 600) one "1" and one "2". Marked stretches: X
// 118-122, Y 118-162 (both "2" of trial 1), Z 121-130 (after the "2" at 120).
TEST(AskedTrgList, TrialsFlashesAndDiscarding) {
  qextest::SyntheticSpec spec;
  spec.events = {State("T", 100, 200), State("T", 400, 450), State("T", 500, 600), Spot("1", 100),
                 Spot("2", 120),       Spot("1", 140),       Spot("2", 160),       Spot("1", 200),
                 Spot("2", 300),       Spot("1", 510),       Spot("2", 530),       State("X", 118, 122),
                 State("Y", 118, 162), State("Z", 121, 130)};
  Recording rec(spec);
  EventsManager* mgr = rec.file.GetEvMgr();
  AskedTrgList list;
  ASSERT_EQ(list.SetAskedAndTriggers(mgr, rec.Types({"T"}), rec.Types({"1", "2"})), 7);
  EventList asked, triggers;
  ASSERT_EQ(list.GetAsked(asked), 3);
  EXPECT_EQ(list.GetTriggers(triggers), 7);
  XSingleEvent* t1 = asked.front();
  XSingleEvent* t2 = *std::next(asked.begin());
  XSingleEvent* t3 = asked.back();
  EXPECT_EQ(list.GetTriggersOfAsked(t1).size(), 5u);  // both ends of the trial count
  EXPECT_TRUE(list.GetTriggersOfAsked(t2).empty());
  EXPECT_EQ(list.GetTriggerTypeCount(), 2);

  struct Case {
    char const* discard;  // marked type, or none
    int mode, begin, end;
    bool trial1;  // still selected
    int kept2;    // "2" flashes kept in trial 1
    int available;
  };
  const Case cases[] = {
      {nullptr, 0, 0, 0, true, 2, 1}, {nullptr, 1, 0, 0, true, 2, 1}, {nullptr, 2, 0, 0, true, 2, 1},
      {"X", 0, 0, 0, true, 2, 1},     {"X", 1, 0, 0, true, 1, 1},     {"Y", 1, 0, 0, false, 0, 1},
      {"Y", 2, 0, 0, false, 0, 1},    {"Z", 1, 0, 0, true, 2, 1},     {"Z", 2, 0, 5, true, 1, 1},
      {"X", 1, -5, 5, true, 2, 1},    {"X", 2, -5, 5, true, 1, 1},    {"Y", 7, 0, 0, true, 2, 1},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(testing::Message() << (c.discard ? c.discard : "-") << " mode " << c.mode << " " << c.begin
                                    << ".." << c.end);
    list.SelectAll();
    const EventList discard = c.discard ? rec.Events(c.discard) : EventList{};
    EXPECT_EQ(list.Compute(mgr, discard, c.mode, c.begin, c.end), c.available);
    EXPECT_EQ(list.IsAskedSelected(t1), c.trial1);
    EXPECT_TRUE(list.IsAskedSelected(t2));  // no flash: nothing to lose
    EXPECT_EQ(list.GetKeptTriggers(t2), nullptr);
    auto const* kept = list.GetKeptTriggers(t1);
    ASSERT_NE(kept, nullptr);
    auto it = kept->find(rec.Type("2"));
    EXPECT_EQ(it == kept->end() ? 0 : static_cast<int>(it->second.size()), c.kept2);
  }

  // A trial that lost a type stays deselected through a Compute that keeps all.
  list.SelectAll();
  list.Compute(mgr, rec.Events("Y"), 1, 0, 0);
  EXPECT_EQ(list.Compute(mgr, {}, 0, 0, 0), 1);
  EXPECT_FALSE(list.IsAskedSelected(t1));
  // Deselecting every flash of a type also costs the trial its flag.
  list.SelectAll();
  list.SetAskedSelected(t3, false);
  EXPECT_EQ(list.Compute(mgr, {}, 0, 0, 0), 2);  // trial 1's "2" flashes: 2 ("1": 3)
  EXPECT_FALSE(list.IsAskedSelected(t3));
  list.DeselectAll();
  EXPECT_EQ(list.Compute(mgr, {}, 0, 0, 0), 2147483647);
  EXPECT_EQ(list.GetTriggerTypeCount(), 0);
  EXPECT_EQ(list.SetAskedSelected(triggers.front(), true), -10);
  EventList none;
  EXPECT_EQ(list.GetSelectedAsked(none), 0);
}

TEST(ErpDataSet, EpochFeaturesByReductionMode) {
  qextest::SyntheticSpec spec;  // sample k of sensor i holds i * 1000 + k
  spec.events = {State("A", 90, 600), Spot("1", 100), Spot("7", 400)};
  Recording rec(spec);
  auto enc = Speller();
  struct Case {
    bool mean, fixed;
    int dec, features;
    int feature;  // the feature checked, of the flash at 100, sensor 0
    double value;
    int end = 203;  // the epoch's last sample after the flash
  };
  const Case cases[] = {
      {false, false, 12, 17, 16, 100 + 192},
      {false, false, 12, 17, 1, 100 + 12},
      {true, false, 12, 17, 16, 100 + (192 + 203) / 2.0},  // samples 192 to 203 over 12
      {true, false, 12, 17, 0, 100 + 5.5},
      // A short last block is the mean of the 8 samples it holds, 192 to 199.
      {true, false, 12, 17, 16, 100 + (192 + 199) / 2.0, 199},
      {false, true, 4, 4, 3, 100 + 152},  // 203 / 4 = 50.75: 0, 50, 101, 152
      {true, true, 4, 4, 0, 100 + 25},    // mean of 0 .. 50, all 51 samples
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(testing::Message() << "mean " << c.mean << " fixed " << c.fixed);
    ErpDataSetInfo set;
    Prepare(set, rec, 0, 0, c.end, c.dec);
    set.DecimateMean = c.mean;
    set.FixedFeatures = c.fixed;
    set.SetIterationEnabled(0, true);
    AskedTrgList list;
    list.SetAskedAndTriggers(rec.file.GetEvMgr(), rec.Types({"A"}), rec.Types({"1", "7"}));
    set.SetAskedTrgList(list);
    ASSERT_EQ(set.GetFeaturesPerSensor(), c.features);
    ASSERT_EQ(set.Load(&rec.file, enc.get(), {}, nullptr), 0);
    FeatureBlock const* b = set.decimatedFlashes.Block(rec.file.Sensor(0));
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->rows, 2);
    EXPECT_NEAR(b->Row(0)[c.feature], c.value, 1e-9);
    // "A" is coded "1" "7": both flashes are targets.
    EXPECT_EQ(set.decimatedFlashes.records[0].label, 1);
    EXPECT_EQ(set.decimatedFlashes.records[1].label, 1);
  }
}

// A pause inside the epoch of the flash at 100 (time-line samples 250 to
// 260): that flash is left out and said so; the flashes at 400 and 500,
// whose epochs lie after the pause, are read from the samples recorded at
// their times.
TEST(ErpDataSet, EpochsHoldingAPauseAreLeftOut) {
  qextest::SyntheticSpec spec;  // sample k of sensor i holds i * 1000 + k
  spec.events = {State("A", 90, 600), Spot("1", 100), Spot("7", 400), Spot("1", 500)};
  Recording rec(spec);
  TraceInfoType* trace = rec.file.GetTIT();
  std::unique_ptr<XTime> from(trace->CreateTime(Sample::Virtual, 250, 0));
  std::unique_ptr<XTime> to(trace->CreateTime(Sample::Virtual, 260, 0));
  XTimeList pauses;
  pauses.Append(XTimeInterval(from.get(), to.get()));
  trace->SetPauseList(pauses);
  auto enc = Speller();
  ErpDataSetInfo set;
  Prepare(set, rec, 0, 0, 203, 1);
  set.SetIterationEnabled(0, true);
  AskedTrgList list;
  list.SetAskedAndTriggers(rec.file.GetEvMgr(), rec.Types({"A"}), rec.Types({"1", "7"}));
  set.SetAskedTrgList(list);
  LinesProgress progress;
  ASSERT_EQ(set.Load(&rec.file, enc.get(), {}, &progress), 0);
  EXPECT_TRUE(progress.Has("Skipped 1 flashes whose epochs reach past the recording or into a pause"));
  FeatureBlock const* b = set.decimatedFlashes.Block(rec.file.Sensor(0));
  ASSERT_NE(b, nullptr);
  ASSERT_EQ(b->rows, 2);
  // Time-line samples 400 and 500 are stored samples 390 and 490.
  EXPECT_NEAR(b->Row(0)[0], 390, 1e-9);
  EXPECT_NEAR(b->Row(1)[0], 490, 1e-9);
}

TEST(ErpDataSet, AveragesEqualNumpyAndFollowTheCodewords) {
  Recording rec(P300Spec());
  auto enc = Speller();
  ErpDataSetInfo set;
  Prepare(set, rec, 2);
  LinesProgress progress;
  ASSERT_EQ(set.Load(&rec.file, enc.get(), {}, &progress), 0);
  EXPECT_TRUE(progress.Has("Loaded 144 flashes"));
  ASSERT_EQ(set.allAverages.GetRowCount(), 72);

  std::map<std::string, std::vector<double>> reference;  // "asked type group"
  std::ifstream in(std::string(QEX_TEST_SOURCE_DIR) + "/erpdataset_reference.txt");
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string asked, type;
    int group = 0, label = 0;
    fields >> asked >> type >> group >> label;
    std::vector<double> values(1, label);
    for (double v; fields >> v;) values.push_back(v);
    reference[asked + " " + type + " " + std::to_string(group)] = values;
  }
  ASSERT_EQ(reference.size(), 72u);
  std::vector<double> row;
  for (int r = 0; r < 72; ++r) {
    FlashRecord const& rec2 = set.allAverages.records[r];
    const std::string key =
        std::string(rec2.asked->GetName()) + " " + rec2.trigger->GetName() + " " + std::to_string(rec2.group);
    SCOPED_TRACE(key);
    ASSERT_TRUE(reference.count(key));
    std::vector<double> const& ref = reference[key];
    EXPECT_EQ(rec2.label, static_cast<int>(ref[0]));
    set.allAverages.GetRow(row, set.GetSensors(), r);
    ASSERT_EQ(row.size() + 1, ref.size());
    for (std::size_t k = 0; k < row.size(); ++k) EXPECT_NEAR(row[k], ref[k + 1], 1e-6);
  }

  // NOW: the selected trials' averages, each equal to its ALL row.
  std::map<XSingleEvent*, bool> selection;
  EventList asked;
  set.GetAskedTrgList().GetAsked(asked);
  selection[*std::next(asked.begin())] = false;  // "H"
  ASSERT_EQ(set.SelectAskedAndPrepareNow(selection, &progress), 0);
  ASSERT_EQ(set.nowAverages.GetRowCount(), 48);
  for (int r = 0; r < 48; ++r) {
    FlashRecord const& now = set.nowAverages.records[r];
    EXPECT_STRNE(now.asked->GetName(), "H");
    std::vector<double> a;
    set.nowAverages.GetRow(a, set.GetSensors(), r);  // the blocks' own order follows their addresses
    const std::vector<double>& ref = reference[std::string(now.asked->GetName()) + " " +
                                               now.trigger->GetName() + " " + std::to_string(now.group)];
    EXPECT_NEAR(a[0], ref[1], 1e-6);
  }
}

TEST(ErpDataSet, IterationGroupsAndHistogram) {
  // One trial with 7, 7 and 6 flashes of three types.
  qextest::SyntheticSpec spec;
  spec.events = {State("A", 50, 2000)};
  for (int i = 0; i < 7; ++i)
    for (int t = 1; t <= 3; ++t)
      if (!(t == 3 && i == 6)) spec.events.push_back(Spot(std::to_string(t).c_str(), 100 + 60 * i + 15 * t));
  Recording rec(spec);
  auto enc = Speller();
  ErpDataSetInfo set;
  Prepare(set, rec, 3);
  AskedTrgList list;
  list.SetAskedAndTriggers(rec.file.GetEvMgr(), rec.Types({"A"}), rec.Types({"1", "2", "3"}));
  set.SetAskedTrgList(list);
  set.SetIterationEnabled(4, false);  // switched off: group -1
  ASSERT_EQ(set.Load(&rec.file, enc.get(), {}, nullptr), 0);
  auto const& complete = set.groupComplete.begin()->second;
  EXPECT_TRUE(complete.at(0));
  EXPECT_FALSE(complete.at(1));  // iteration 4 switched off
  EXPECT_FALSE(complete.at(2));
  EXPECT_FALSE(complete.at(-1));
  set.SetIterationEnabled(4, true);
  set.SetAskedTrgList(list);
  ASSERT_EQ(set.Load(&rec.file, enc.get(), {}, nullptr), 0);
  auto const& again = set.groupComplete.begin()->second;
  EXPECT_TRUE(again.at(0));
  EXPECT_TRUE(again.at(1));
  EXPECT_FALSE(again.at(2));
  EXPECT_EQ(set.allAverages.GetRowCount(), 6);

  // 12 types with 120, 120 and 60 flashes: keys 1 to 10, 3 trials up to 5.
  qextest::SyntheticSpec many;
  many.seconds = 100;
  const int counts[] = {120, 120, 60};
  for (int t = 0; t < 3; ++t) {
    const unsigned int first = 100 + t * 8000;
    many.events.push_back(State("A", first, first + 7000));
    for (int f = 0; f < counts[t]; ++f)
      many.events.push_back(Spot(std::to_string(f % 12 + 1).c_str(), first + 10 * f));
  }
  Recording big(many);
  ErpDataSetInfo h;
  AskedTrgList hl;
  hl.SetAskedAndTriggers(big.file.GetEvMgr(), big.Types({"A"}), big.Types(Names(1, 12)));
  h.SetAskedTrgList(hl);
  std::map<int, int> histogram;
  ASSERT_EQ(h.GetIterationHistogram(histogram), 10);
  for (int k = 1; k <= 10; ++k) EXPECT_EQ(histogram[k], k <= 5 ? 3 : 2) << k;
  ErpDataSetInfo empty;
  EXPECT_EQ(empty.GetIterationHistogram(histogram), -10);
}

// Faults the data set refuses or survives: nothing is read outside the signal.
TEST(ErpDataSet, BadWindowsUnknownSymbolsAndSharedFlashes) {
  qextest::SyntheticSpec spec;
  spec.seconds = 4;  // 1024 samples
  spec.events = {State("A", 0, 400), State("B", 300, 1023), State("Q", 600, 700), Spot("1", 5),
                 Spot("7", 350),     Spot("2", 1000),       Spot("3", 650)};
  Recording rec(spec);
  auto enc = Speller();
  ErpDataSetInfo set;
  Prepare(set, rec, 0, -10, 50, 4);
  AskedTrgList list;
  list.SetAskedAndTriggers(rec.file.GetEvMgr(), rec.Types({"A", "B"}), rec.Types({"1", "2", "7"}));
  set.SetAskedTrgList(list);
  LinesProgress progress;
  // "7" at 350 lies in both trials: two flashes. "1" at 5 starts before the
  // recording, "2" at 1000 ends after it: both skipped.
  ASSERT_EQ(set.Load(&rec.file, enc.get(), {}, &progress), 0);
  EXPECT_TRUE(progress.Has("Skipped 2 flashes"));
  ASSERT_EQ(set.decimatedFlashes.GetRowCount(), 2);
  EXPECT_EQ(set.decimatedFlashes.records[0].label, 1);   // "7" in "A"
  EXPECT_EQ(set.decimatedFlashes.records[1].label, -1);  // "7" in "B" (codes 1 8)
  EXPECT_NE(set.decimatedFlashes.records[0].asked, set.decimatedFlashes.records[1].asked);
  EXPECT_NEAR(set.decimatedFlashes.Block(rec.file.Sensor(0))->Row(1)[0], 340, 1e-9);

  // An end before the begin is refused before anything is sized.
  set.TrgOffsetBeg = 10;
  set.TrgOffsetEnd = 5;
  EXPECT_EQ(set.Load(&rec.file, enc.get(), {}, nullptr), -10);
  EXPECT_EQ(set.AllocateFlashes(3), -10);
  set.TrgOffsetBeg = 0;
  set.TrgOffsetEnd = 50;
  set.Decimation = 0;
  EXPECT_EQ(set.AllocateFlashes(3), -20);
  set.Decimation = 4;
  // An asked name the encoder lacks.
  AskedTrgList unknown;
  unknown.SetAskedAndTriggers(rec.file.GetEvMgr(), rec.Types({"Q", "A"}), rec.Types({"1", "2", "3", "7"}));
  set.SetAskedTrgList(unknown);
  EXPECT_LT(set.Load(&rec.file, enc.get(), {}, nullptr), 0);
  AskedTrgList nothing;
  set.SetAskedTrgList(nothing);
  EXPECT_EQ(set.Load(&rec.file, enc.get(), {}, nullptr), -50);
}

// A data set's feature rows run to megabytes a sensor; such a block starts on
// a 2 MB boundary so that large pages can hold it, and still holds zeros.
TEST(FeatureMatrix, BlocksOfMegabytesStartOnA2MBBoundaryAndHoldZeros) {
  SensorType a("Cz", 256, 0x20001, true, Sensor::Physical), b("Pz", 256, 0x20001, true, Sensor::Physical);
  constexpr std::uintptr_t kLarge = std::uintptr_t{2} << 20;
  FeatureMatrix m;
  for (int rows : {15000, 20000, 3}) {
    ASSERT_EQ(m.Allocate(rows, 20, {&a, &b}), 0);
    for (SensorType const* s : {&a, &b}) {
      FeatureBlock const* block = m.Block(s);
      ASSERT_NE(block, nullptr);
      ASSERT_EQ(block->data.size(), static_cast<size_t>(rows) * 20);
      if (rows * 20 * sizeof(double) >= kLarge)
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block->data.data()) % kLarge, 0u) << rows;
      EXPECT_TRUE(std::all_of(block->data.begin(), block->data.end(), [](double v) { return v == 0.0; }));
    }
  }
}

TEST(FeatScaler, ByFeatureMapsColumnsOntoPlusMinusOne) {
  SensorType s("Cz", 256, 0x20001, true, Sensor::Physical);
  FeatureMatrix m;
  m.Allocate(3, 2, {&s});
  FeatureBlock* b = m.Block(&s);
  const double values[3][2] = {{2, 5}, {4, 5}, {6, 5}};  // column 2 flat
  for (int r = 0; r < 3; ++r)
    for (int k = 0; k < 2; ++k) b->Row(r)[k] = values[r][k];
  ScaleByFeature scaler;
  EXPECT_EQ(scaler.GetWhen(), FeatScaler::PostAvg);
  ASSERT_EQ(scaler.Compute(m), 0);
  ASSERT_EQ(scaler.Apply(m), 0);
  EXPECT_DOUBLE_EQ(b->Row(0)[0], -1);
  EXPECT_DOUBLE_EQ(b->Row(1)[0], 0);
  EXPECT_DOUBLE_EQ(b->Row(2)[0], 1);
  EXPECT_DOUBLE_EQ(b->Row(1)[1], 0);  // no range: the middle, not a division by zero
  std::ostringstream info;
  scaler.WriteInfo(info);
  EXPECT_EQ(info.str(), "Features Scaler: By Feature\n");
  scaler.Clear();
  EXPECT_EQ(scaler.Apply(m), -10);
  scaler.Compute(m);
  scaler.Enable(false);
  EXPECT_EQ(scaler.Apply(m), -1);
}

TEST(ErpDataSetFiles, ArffAndTextFiles) {
  Recording rec(P300Spec());
  auto enc = Speller();
  ErpDataSetInfo set;
  Prepare(set, rec, 0);
  ASSERT_EQ(set.Load(&rec.file, enc.get(), {}, nullptr), 0);
  const std::string dir = qextest::MakeTempDir("erpfiles");

  // Nothing selected yet: the header and "@DATA" alone.
  ASSERT_EQ(set.WriteARFF(dir + "/empty.arff", enc.get(), 12, 256, true), 0);
  const std::string empty = qextest::ReadFile(dir + "/empty.arff");
  EXPECT_NE(empty.find("@ATTRIBUTE Cz(0) NUMERIC\n@ATTRIBUTE Cz(47) NUMERIC\n"), std::string::npos);
  EXPECT_NE(empty.find("@ATTRIBUTE Pz(750) NUMERIC\n"), std::string::npos);
  EXPECT_NE(empty.find("@ATTRIBUTE Flash {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}\n"), std::string::npos);
  EXPECT_EQ(empty.substr(empty.size() - 7), "\n@DATA\n");

  ASSERT_EQ(set.PrepareNow(nullptr), 0);
  ASSERT_EQ(set.nowAverages.GetRowCount(), 36);
  // A flash name the encoder lacks is declared as well, quoted where needed.
  static XEventType stray("odd name", Event::Class::Spot, Event::BuildMode::Editable, "");
  XSingleEvent* first = set.nowAverages.records[0].trigger;
  XEventType* own = first->GetType();
  first->SetType(&stray);
  set.nowAverages.records[1].label = 0;  // unlabelled: a non-target
  ASSERT_EQ(set.WriteARFF(dir + "/codes.arff", enc.get(), 12, 256, true), 0);
  ASSERT_EQ(set.WriteARFF(dir + "/names.arff", enc.get(), 12, 256, false), 0);
  const std::string names = qextest::ReadFile(dir + "/names.arff");
  EXPECT_NE(names.find("@ATTRIBUTE Flash {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 'odd name'}"),
            std::string::npos);
  EXPECT_NE(names.find("@ATTRIBUTE Class {Target, Non-Target}"), std::string::npos);
  EXPECT_NE(qextest::ReadFile(dir + "/codes.arff").find(", 12, -10}"), std::string::npos);
  first->SetType(own);
  if (platform::FileExists("/usr/bin/python3")) {
    for (char const* f : {"codes.arff", "names.arff", "empty.arff"}) {
      const std::string check =
          "/usr/bin/python3 -c \"from scipy.io import arff; d, m = arff.loadarff('" + dir + "/" + f +
          "'); import sys; sys.exit(0 if len(m.names()) == 36 and len(d) in (0, 36) else 1)\"";
      EXPECT_EQ(std::system(check.c_str()), 0) << f;
    }
  }

  // Text files: five parallel files, a header of feature names, no final line end.
  ASSERT_EQ(set.WriteText(dir + "/out.txt", set.allAverages, true, true), 0);
  const std::string X = qextest::ReadFile(dir + "/out_X.txt");
  EXPECT_EQ(X.rfind("Cz(0-0)\tCz(1-46.875)\tCz(2-93.75)\tCz(3-140.625)\t", 0), 0u);
  EXPECT_NE(X.find("Pz(33-750)\n"), std::string::npos);
  for (char const* f : {"out_X.txt", "out_Y.txt", "out_C.txt", "out_I.txt", "out_msg.txt"}) {
    const std::string text = qextest::ReadFile(dir + "/" + f);
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), std::string(f) == "out_X.txt" ? 36 : 35) << f;
    EXPECT_NE(text.back(), '\n');
  }
  EXPECT_EQ(qextest::ReadFile(dir + "/out_msg.txt").substr(0, 2), "A\n");
  FeatureMatrix one;
  one.Allocate(1, 17, set.GetSensors());
  one.records[0] = set.allAverages.records[0];
  ASSERT_EQ(set.WriteText(dir + "/one.txt", one, false, false), 0);
  EXPECT_EQ(qextest::ReadFile(dir + "/one_Y.txt"), std::to_string(one.records[0].label));
  EXPECT_EQ(qextest::ReadFile(dir + "/one_C.txt"), one.records[0].trigger->GetName());

  EXPECT_EQ(set.WriteARFF(dir + "/no/such/folder/x.arff", enc.get(), 12, 256, true), -1);
  EXPECT_EQ(set.WriteText(dir + "/no/such/folder/x.txt", one, true, true), -1);
  EXPECT_EQ(set.WriteBinary(dir + "/x.bin", 256), -10);
  EXPECT_FALSE(platform::FileExists(dir + "/x.bin"));
}

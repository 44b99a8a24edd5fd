// CSP classification: the filters against numpy/scipy and MNE
// (csp_reference.py beside this file), the features and scaling, the data
// set's trials and ARFF file, and the form's training, test, validation,
// filter maps and export on a synthetic two-state recording.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QTreeWidget>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "formkit/filters/cspmaps.h"
#include "platform/os/folders.h"
#include "platform/os/random.h"
#include "support/synthetic_recording.h"
#include "support/test_modal.h"
#include "support/test_shots.h"
#include "support/test_support.h"
#include "tracecore/events/eventsmanager.h"
#include "tracecore/events/eventtypes.h"
#include "tracecore/events/singleevent.h"
#include "trainer/classifierpanel.h"
#include "trainer/classifierselect.h"
#include "trainer/classifycsp.h"
#include "trainer/cspdataset.h"
#include "trainer/cspmodel.h"

namespace fs = std::filesystem;

namespace {

// --------------------------------------------------------------- fixtures

NEWMAT::Matrix Rows(const std::vector<std::vector<double>>& rows) {
  // The first row sets the width, so every row must have the same length: a longer one would write
  // past the matrix, a shorter one would leave elements unset. No rows at all gives a 0 x 0
  // matrix. NEWMAT's element() counts from 0, unlike its Row() and Rows(), which count from 1.
  NEWMAT::Matrix m(static_cast<int>(rows.size()), rows.empty() ? 0 : static_cast<int>(rows[0].size()));
  for (size_t i = 0; i < rows.size(); ++i)
    for (size_t j = 0; j < rows[i].size(); ++j)
      m.element(static_cast<int>(i), static_cast<int>(j)) = rows[i][j];
  return m;
}

// Position i labels trial i, so the values must come in the order of the trial vector passed with
// them.
NEWMAT::ColumnVector Labels(const std::vector<double>& v) {
  NEWMAT::ColumnVector c(static_cast<int>(v.size()));
  for (size_t i = 0; i < v.size(); ++i) c.element(static_cast<int>(i)) = v[i];
  return c;
}

// What csp_reference.txt holds, sorted by kind of line. `trials` and `labels` run in parallel;
// `matrices` and `mne` are keyed by the names in the file.
struct Reference {
  std::vector<NEWMAT::Matrix> trials;
  std::vector<double> labels;
  std::map<std::string, std::vector<std::vector<double>>> matrices;  // W, Wopt, A
  // The unoptimised W row a score belongs to, then the score, in file order. The tests take that
  // order as the expected filter order after "Optimize".
  std::vector<std::pair<int, double>> scores;
  std::map<std::string, std::vector<double>> mne;  // max, min
};

// Reads one record a line, its first word telling the kind; a line of another kind is passed over.
// The number loops end at the first token that is no number, normally the end of the line.
Reference ReadReference() {
  Reference ref;
  std::ifstream in(QEX_TEST_SOURCE_DIR + "/csp_reference.txt");
  // A function that returns a value cannot use ASSERT, so an absent file is recorded as a failure
  // and an empty Reference comes back; the tests that need the trials must check for them.
  EXPECT_TRUE(in) << "csp_reference.txt";
  std::map<int, std::vector<std::vector<double>>> rows;
  std::map<int, double> labels;
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream is(line);
    std::string kind;
    is >> kind;
    std::vector<double> v;
    if (kind == "trial") {
      // A trial is spread over several lines, one for each channel, all with the same trial
      // number. The channel index `c` is read past and dropped, so the rows take the order of the
      // lines and the file must list a trial's channels in order.
      int k, c;
      double label;
      is >> k >> label >> c;
      for (double x; is >> x;) v.push_back(x);
      rows[k].push_back(v);
      labels[k] = label;
    } else if (kind == "W" || kind == "Wopt" || kind == "A") {
      int r;
      is >> r;
      for (double x; is >> x;) v.push_back(x);
      ref.matrices[kind].push_back(v);
    } else if (kind == "score") {
      // The leading number is read to step over it; the position in `scores` comes from the order
      // of the lines.
      int r, row;
      double s;
      is >> r >> row >> s;
      ref.scores.emplace_back(row, s);
    } else if (kind == "mne") {
      std::string which;
      is >> which;
      for (double x; is >> x;) v.push_back(x);
      ref.mne[which] = v;
    }
  }
  // The map walks in ascending trial number, whatever the order of the lines, and both pushes
  // happen in one pass, so trial i and label i belong together.
  for (auto& [k, r] : rows) {
    ref.trials.push_back(Rows(r));
    ref.labels.push_back(labels[k]);
  }
  return ref;
}

// Equal up to the sign, relative to the row's length (1 for filters).
void ExpectRowsUpToSign(const NEWMAT::Matrix& m, const std::vector<std::vector<double>>& ref, double tol,
                        const char* what) {
  // Stops here on a wrong row count, as the loops below index `ref` by the rows of `m`. Each
  // reference row must also have at least as many values as `m` has columns.
  ASSERT_EQ(m.Nrows(), static_cast<int>(ref.size())) << what;
  for (int r = 0; r < m.Nrows(); ++r) {
    // An eigenvector's sign is arbitrary, so the whole row may be flipped but not single elements.
    // For a computed row (-1, 2) against (1, -2) the dot product is -5, the sign becomes -1 and
    // the flipped reference matches.
    double dot = 0;
    for (int k = 0; k < m.Ncols(); ++k) dot += m.element(r, k) * ref[r][k];
    const double sign = dot < 0 ? -1.0 : 1.0;
    for (int k = 0; k < m.Ncols(); ++k)
      EXPECT_NEAR(m.element(r, k), sign * ref[r][k], tol) << what << " row " << r << " column " << k;
  }
}

// A data set holding the given filtered trials.
CSPDataSetInfo FilteredSet(const std::vector<NEWMAT::Matrix>& filtered) {
  // The trials go into both lists, so a set made here can serve tests of the filter step as well
  // as tests that start from filtered data.
  CSPDataSetInfo set;
  set.m_Trials = filtered;
  set.m_FilteredTrials = filtered;
  return set;
}

// The synthetic motor-imagery recording of csp_reference.py: 40 state events
// of 320 samples, T1 and T2 in turn; C3 is three times louder in T1, C4 in
// T2. With `dependent`, Oz is added as a copy of Pz.
constexpr int kEvents = 40, kLength = 320, kStride = 400, kFirst = 40;

// A hash of the key rather than a running generator: a sample has the same value whatever order
// the samples are asked for. The 64-bit arithmetic wraps by design. The top 53 bits, as many as a
// double holds exactly, give a fraction in [0, 1), which is stretched to [-1, 1); a fraction of
// 0.5 becomes 0.
double Uniform(std::uint64_t key) {
  std::uint64_t z = key + 0x9E3779B97F4A7C15ULL;
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
  z ^= z >> 31;
  return static_cast<double>(z >> 11) * 0x1.0p-53 * 2.0 - 1.0;
}

std::unique_ptr<qextest::SyntheticRecording> MotorImagery(const std::string& name, bool dependent = false) {
  qextest::SyntheticSpec spec;
  spec.rate = 160;
  // Integer division: 16040 / 160 is 100, plus 2 makes 102 seconds or 16320 samples. The last
  // event ends at 40 + 39 * 400 + 320 = 15960, so the recording covers it.
  spec.seconds = (kFirst + kEvents * kStride) / 160 + 2;
  spec.sensors = {{"Fz"}, {"C3"}, {"Cz"}, {"C4"}, {"Pz"}, {"Oz"}};
  // O1 becomes sensor 6, whose samples the value function takes from sensor 4, Pz.
  if (dependent) spec.sensors.push_back({"O1"});
  for (int k = 0; k < kEvents; ++k)
    spec.events.push_back({k % 2 == 0 ? "T1" : "T2", Event::Class::State,
                           static_cast<unsigned>(kFirst + kStride * k), static_cast<unsigned>(kLength)});
  // A third state type, 20 samples long, lying inside the fourth event (samples 1240 to 1560) from
  // 1340 on. It gives the form's lists a label besides T1 and T2.
  spec.events.push_back(
      {"Blink", Event::Class::State, static_cast<unsigned>(kFirst + kStride * 3 + 100), 20});
  spec.value = [](int sensor, long long sample) {
    // Replaced before the key is formed, so the copy equals Pz exactly, sample by sample, and the
    // channels are linearly dependent.
    if (sensor == 6) sensor = 4;  // the copy of Pz
    // `k` is the event's number and `into` the offset from its begin. Sample 1300 gives k = 3 and
    // into = 60.
    const long long k = (sample - kFirst) / kStride, into = (sample - kFirst) % kStride;
    // Division truncates toward zero, so sample 10 gives k = 0 and into = -30, which would pass
    // the other two tests; the comparison with kFirst keeps the lead-in out.
    const bool inside = sample >= kFirst && k < kEvents && into < kLength;
    // Even events are T1 and raise sensor 1 (C3); odd ones are T2 and raise sensor 3 (C4). Between
    // events both channels are as quiet as the rest.
    const bool loud = inside && ((sensor == 1 && k % 2 == 0) || (sensor == 3 && k % 2 == 1));
    // The factor 1000003 is far above the 16320 samples of the recording, so no two sensors share
    // a key and their noise does not repeat.
    return static_cast<float>(Uniform(static_cast<std::uint64_t>(sensor) * 1000003 + sample) *
                              (loud ? 3.0 : 1.0));
  };
  auto rec = std::make_unique<qextest::SyntheticRecording>(spec);
  EXPECT_EQ(rec->Open(name), 0);
  return rec;
}

// Copies the plug-in into a temporary folder for the loader to search. An existing copy is
// overwritten, so a repeated call works; if the program folder lacks the file, copy_file throws
// and the test fails there.
std::string PluginFolder() {
  const std::string dir = qextest::MakeTempDir("cspplugins");
  fs::copy_file(fs::path(platform::ProgramFolder()) / "StepDiscriminant.vxc",
                fs::path(dir) / "StepDiscriminant.vxc", fs::copy_options::overwrite_existing);
  return dir;
}

// Replaces the selection by the rows whose first column equals a caption exactly. An empty list
// deselects everything, and a caption that matches no row is passed over silently, so a misspelt
// one shows up as a smaller selection.
void SelectRows(QTreeWidget* list, const std::vector<QString>& captions) {
  list->clearSelection();
  for (int i = 0; i < list->topLevelItemCount(); ++i) {
    QTreeWidgetItem* item = list->topLevelItem(i);
    item->setSelected(std::find(captions.begin(), captions.end(), item->text(0)) != captions.end());
  }
}

// The form on a recording with T1 as State 1, T2 as State 2 and one SWLDA
// classifier.
struct FormFixture {
  explicit FormFixture(const std::string& file, bool dependent = false)
      : rec(MotorImagery(file, dependent)), form(nullptr, rec.get()) {
    // The form has looked in the program folder already.
    std::list<Vx::ClassifierBuilder*>& builders = form.panel->m_ClassifierBuilders;
    // Searches anew at each call through a reference to the form's list, so the call after loading
    // sees the builders that were added.
    auto swlda = [&] {
      for (Vx::ClassifierBuilder* b : builders)
        if (b->GetShortName() == "SWLDA") return b;
      return static_cast<Vx::ClassifierBuilder*>(nullptr);
    };
    // Loaded only if the form has not found the classifier itself, which avoids listing it twice.
    // If it is still not there afterwards, no classifier is added and the fixture stays usable; a
    // test that depends on it checks for it.
    if (!swlda()) LoadClassifierBuilders(nullptr, builders, PluginFolder());
    if (swlda()) form.panel->AddClassifier(swlda()->CreateInstance());
    SelectRows(form.lvState1, {"T1"});
    SelectRows(form.lvState2, {"T2"});
    form.panel->lvClassifiers->setCurrentItem(form.panel->lvClassifiers->topLevelItem(0));
  }
  // Counts the right answers in the panel's current results, which a later test run in the form
  // replaces.
  int Correct() const {
    int correct = 0;
    for (const Vx::ClassifierResult& r : form.panel->m_Results) correct += r.IsCorrect() ? 1 : 0;
    return correct;
  }
  // The order of the three members matters. The recorder is built first, so it is in place while
  // the form is constructed; the recording comes before the form, which is given its raw pointer,
  // and is destroyed after it.
  qextest::BoxRecorder boxes;
  std::unique_ptr<qextest::SyntheticRecording> rec;
  TFormClassifyCSP form;
};

}  // namespace

// ------------------------------------------------------------ the filters

TEST(CspFilters, MatchNumpyScipyUpToSignWithInverseAndScores) {
  const Reference ref = ReadReference();
  // Guards the comparisons below against an unread reference file, which would leave no trials.
  ASSERT_EQ(ref.trials.size(), 7u);
  trainer::CspModel model;
  ASSERT_EQ(trainer::ComputeCSPFilters(model, ref.trials, Labels(ref.labels), false), 0);
  ExpectRowsUpToSign(model.W, ref.matrices.at("W"), 1e-9, "W");
  // The product must be the identity, so A is the inverse of W; the reference matrix A itself is
  // not compared.
  const NEWMAT::Matrix identity = model.A * model.W;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) EXPECT_NEAR(identity.element(i, j), i == j ? 1.0 : 0.0, 1e-9);
  // Without "Optimize" every filter keeps its place and still gets its score
  // (the maps show it): the reference's score of that row.
  ASSERT_EQ(model.FilterScores.size(), 4u);
  // The reference lists its scores in optimised order, hence the search for the entry with the
  // same row number.
  for (int r = 0; r < 4; ++r) {
    EXPECT_EQ(model.FilterScores[r].row, r);
    for (const auto& [row, score] : ref.scores)
      if (row == r) EXPECT_NEAR(model.FilterScores[r].score, score, 1e-9) << r;
  }

  // Learns into the same model again, now with "Optimize": the rows are moved, and
  // FilterScores[r].row tells which row of the unoptimised W stands at place r.
  ASSERT_EQ(trainer::ComputeCSPFilters(model, ref.trials, Labels(ref.labels), true), 0);
  ExpectRowsUpToSign(model.W, ref.matrices.at("Wopt"), 1e-9, "Wopt");
  ASSERT_EQ(model.FilterScores.size(), 4u);
  for (size_t r = 0; r < 4; ++r) {
    EXPECT_EQ(model.FilterScores[r].row, ref.scores[r].first);
    EXPECT_NEAR(model.FilterScores[r].score, ref.scores[r].second, 1e-9);
  }
  // If the reference kept row 0 first, code that never reorders could slip through the checks
  // above.
  EXPECT_NE(ref.scores[0].first, 0) << "the reference should move rows";
}

// A model is learned once, then each bad input must return its own code and leave the learned W
// exactly as it was, so that a failed training does not cost the user the previous one.
TEST(CspFilters, RefusalsKeepThePreviousModel) {
  const Reference ref = ReadReference();
  trainer::CspModel model;
  ASSERT_EQ(trainer::ComputeCSPFilters(model, ref.trials, Labels(ref.labels), false), 0);
  const NEWMAT::Matrix before = model.W;
  std::vector<NEWMAT::Matrix> three(ref.trials.begin(), ref.trials.begin() + 3);
  std::vector<NEWMAT::Matrix> dependent = ref.trials;
  // Row() counts from 1: the fourth channel becomes twice the first in every trial, which makes
  // the covariance singular.
  for (NEWMAT::Matrix& x : dependent) x.Row(4) = x.Row(1) * 2.0;
  std::vector<NEWMAT::Matrix> mixedRows = ref.trials;
  // Drops the fourth channel from the third trial alone, so the counts differ within one set.
  mixedRows[2] = mixedRows[2].Rows(1, 3);
  // One bad input and the return value expected for it. The first case has fewer labels than
  // trials; the next two leave class 2, or both classes, without a trial.
  struct Case {
    const char* what;
    std::vector<NEWMAT::Matrix> trials;
    std::vector<double> labels;
    int code;
  } cases[] = {
      {"3 trials, 2 labels", three, {1, -1}, -1000},
      {"no class-2 trial", three, {1, 1, 1}, -50},
      {"no trial", {}, {}, -50},
      {"dependent channels", dependent, ref.labels, -51},
      {"differing channel counts", mixedRows, ref.labels, -10},
  };
  for (const Case& c : cases) {
    // "Optimize" is on here although the model was learned without it, so a call that replaced W
    // before failing would show in the comparison.
    EXPECT_EQ(trainer::ComputeCSPFilters(model, c.trials, Labels(c.labels), true), c.code) << c.what;
    EXPECT_EQ(model.W.Nrows(), 4) << c.what;
    // Compared with exactly 0, not a tolerance: the matrix must be untouched, not recomputed to
    // nearly the same values.
    EXPECT_EQ((model.W - before).MaximumAbsoluteValue(), 0.0) << c.what;
  }
}

TEST(CspFilters, ZeroLabelIsClassTwoAndMedianTakesTheUpperMiddle) {
  const Reference ref = ReadReference();
  std::vector<double> minusOne = ref.labels;
  // The reference marks class 2 with 0. The same trials with -1 in its place must give identical
  // filters, bit for bit.
  std::replace(minusOne.begin(), minusOne.end(), 0.0, -1.0);
  trainer::CspModel zero, minus;
  ASSERT_EQ(trainer::ComputeCSPFilters(zero, ref.trials, Labels(ref.labels), false), 0);
  ASSERT_EQ(trainer::ComputeCSPFilters(minus, ref.trials, Labels(minusOne), false), 0);
  EXPECT_EQ((zero.W - minus.W).MaximumAbsoluteValue(), 0.0);

  // One channel: class-1 powers 1 and 3, class 2 power 1. The median of two
  // is the upper value: score 3 / (3 + 1).
  trainer::CspModel one;
  // One sample each, so a trial's power is its square. Taking the lower of the two class-1 values
  // would score 1 / (1 + 1) = 0.5 and their mean 2 / (2 + 1) = 0.67, so 0.75 tells the choices
  // apart.
  const std::vector<NEWMAT::Matrix> trials{Rows({{1.0}}), Rows({{std::sqrt(3.0)}}), Rows({{1.0}})};
  ASSERT_EQ(trainer::ComputeCSPFilters(one, trials, Labels({1, 1, -1}), true), 0);
  EXPECT_NEAR(one.FilterScores[0].score, 0.75, 1e-12);
}

TEST(CspFeatures, OrderPicksBothEndsAndGuardsItsRange) {
  // Eight filtered rows, row r alternating between -(r+1) and r+1: variance
  // (r+1)^2 * n / (n - 1).
  NEWMAT::Matrix f(8, 4);
  for (int r = 0; r < 8; ++r)
    for (int j = 0; j < 4; ++j) f.element(r, j) = (j % 2 ? 1.0 : -1.0) * (r + 1);
  CSPDataSetInfo set = FilteredSet({f});
  ASSERT_EQ(trainer::ComputeFeatures(set, 2), 0);
  // Order 2 takes the first two and the last two of the eight rows, with variances 1, 4, 49 and 64
  // times a common 4 / 3. The factor cancels in the share of the sum, so the first feature is
  // log(1 / 118).
  const double v[] = {1, 4, 49, 64}, sum = 118;
  ASSERT_EQ(set.m_Features.Ncols(), 4);
  for (int j = 0; j < 4; ++j) EXPECT_NEAR(set.m_Features.element(0, j), std::log(v[j] / sum), 1e-12) << j;

  // Order 5 would need ten rows where there are eight; order 0 would pick none. Both are refused
  // with the same code.
  EXPECT_EQ(trainer::ComputeFeatures(set, 5), -10) << "2m above the filters";
  EXPECT_EQ(trainer::ComputeFeatures(set, 0), -10);
  // With all variances 0 the share of the sum would be 0 / 0; the call reports -11 and leaves the
  // feature at 0 instead of a NaN.
  CSPDataSetInfo single = FilteredSet({Rows({{1.0}, {2.0}})});
  EXPECT_EQ(trainer::ComputeFeatures(single, 1), -11) << "one sample: every variance 0";
  EXPECT_EQ(single.m_Features.element(0, 0), 0.0);

  CSPDataSetInfo empty;
  EXPECT_EQ(trainer::ApplyCSPFilters(NEWMAT::IdentityMatrix(2), empty), -10);
  // The filter matrix must have as many columns as a trial has rows; 2 against 8 is refused.
  CSPDataSetInfo wrong = FilteredSet({f});
  EXPECT_EQ(trainer::ApplyCSPFilters(NEWMAT::IdentityMatrix(2), wrong), -10) << "8 rows, 2 x 2 filters";
}

TEST(CspScaling, MapsTheTrainingRangeAndLeavesFlatChannelsAtZero) {
  trainer::CspModel model;
  NullProgress quiet;
  // The range is taken for each channel over all trials together: channel 0 spans [0, 4] although
  // neither trial does, and channel 1 is flat at 5.
  std::vector<NEWMAT::Matrix> training{Rows({{0.0, 2.0}, {5.0, 5.0}}), Rows({{1.0, 4.0}, {5.0, 5.0}})};
  // No trials, no range: refused before the model is used for scaling.
  EXPECT_EQ(trainer::ComputeScalingRange(model, {}, quiet), -10);
  ASSERT_EQ(trainer::ComputeScalingRange(model, training, quiet), 0);
  ASSERT_EQ(trainer::ScaleData(model, training, quiet), 0);
  EXPECT_EQ(training[0].element(0, 0), -1.0);
  EXPECT_EQ(training[1].element(0, 1), 1.0);
  EXPECT_EQ(training[0].element(1, 0), 0.0) << "a zero range maps to 0";
  // Values beyond the training range are not clipped: 8 in [0, 4] becomes 8 * 2 / 4 - 1 = 3. Test
  // data is scaled with the training's range, not its own.
  NEWMAT::Matrix test = Rows({{8.0}, {7.0}});
  ASSERT_EQ(trainer::ScaleData(model, test, quiet), 0);
  EXPECT_EQ(test.element(0, 0), 3.0) << "twice the maximum of [0, 4]";
  // One row against a model of two channels: refused, and the data must stay as it was rather than
  // be scaled in part.
  NEWMAT::Matrix other = Rows({{8.0}});
  EXPECT_EQ(trainer::ScaleData(model, other, quiet), -10);
  EXPECT_EQ(other.element(0, 0), 8.0);
}

TEST(CspFolds, TenEventsInThreeFolds) {
  // Ranges are half open and join without a gap: sizes 3, 3 and 4, so ten events are each in
  // exactly one fold.
  EXPECT_EQ(trainer::FoldRange(10, 0, 3), std::make_pair(0, 3));
  EXPECT_EQ(trainer::FoldRange(10, 1, 3), std::make_pair(3, 6));
  EXPECT_EQ(trainer::FoldRange(10, 2, 3), std::make_pair(6, 10));
  // Draws stay in range, and a range above 15 bits joins two draws.
  platform::Random random(7);
  std::vector<int> seen(3, 0);
  for (int i = 0; i < 300; ++i) ++seen[trainer::UniformBelow(random, 3)];
  // About 100 of the 300 draws are expected for each value; 60 is a loose floor that catches a
  // badly skewed draw.
  for (int s : seen) EXPECT_GT(s, 60);
  int high = 0;
  for (int i = 0; i < 100; ++i) high = std::max(high, trainer::UniformBelow(random, 1 << 20));
  // A single 15-bit draw ends at 32767, so one value above 32768 among the hundred shows that the
  // upper bits are filled.
  EXPECT_GT(high, 1 << 15);
}

// ---------------------------------------------------------------- data set

namespace {
// Keeps the reported texts in order so a test can compare them, and answers 0 to each.
class Lines : public ClassifierProgress {
 public:
  int Report(const std::string& text) override {
    lines.push_back(text);
    return 0;
  }
  std::vector<std::string> lines;
};

// The data set test relies on these coming in time order: the first two T1 events begin at samples
// 40 and 840, the first two T2 events at 440 and 1240.
std::list<XSingleEvent*> EventsOf(FileInfo* rec, const char* label) {
  std::list<XSingleEvent*> events;
  EventsManager* m = rec->GetEvMgr();
  m->GetEventsOfType(events, rec->FindEventType(label, Event::Class::State, nullptr), true);
  return events;
}
}  // namespace

TEST(CspDataSet, TrialsOrderProgressLabelsAndRejection) {
  auto rec = MotorImagery("trials.syn");
  // Given against the recording's order, C4 before C3, so that rows taken in recording order would
  // be noticed below.
  std::list<SensorType const*> sensors{rec->Sensor(3), rec->Sensor(1)};
  std::list<XSingleEvent*> t1 = EventsOf(rec.get(), "T1"), t2 = EventsOf(rec.get(), "T2"), none;
  t1.resize(2);
  t2.resize(2);
  // State 1's events are handed over latest first. Load must keep the order of each list and put
  // state 1's trials before state 2's, without sorting by time.
  std::list<XSingleEvent*> s1{t1.back(), t1.front()}, s2 = t2;
  CSPDataSetInfo set;
  set.SetSensors(sensors);
  set.m_State1Types = {t1.front()->GetType()};
  Lines lines;
  ASSERT_EQ(set.Load(rec.get(), s1, s2, none, lines), 0);
  // After the count comes one line of plus signs for each of the four trials, shorter each time.
  EXPECT_EQ(lines.lines, (std::vector<std::string>{"Selected 4 trials", "+++++++++", "++++++", "++++", "+"}));
  ASSERT_EQ(set.m_Trials.size(), 4u);
  EXPECT_EQ(set.m_TrialEvents, (std::vector<XSingleEvent*>{t1.back(), t1.front(), t2.front(), t2.back()}));
  // Channel rows in the sensor list's order, the event's samples in columns.
  const long long begin = kFirst + kStride * 2;
  EXPECT_EQ(set.m_Trials[0].element(0, 5), rec->Value(3, begin + 5));
  EXPECT_EQ(set.m_Trials[0].element(1, 0), rec->Value(1, begin));
  EXPECT_GE(set.m_Trials[0].Ncols(), kLength);

  // Labels follow the type lists at the time of the call, not the list a trial was loaded from:
  // with State 1's types emptied, all four trials get -1, also the two loaded as state 1.
  set.m_State1Types = {};
  NEWMAT::ColumnVector labels;
  set.GetLabels(nullptr, labels);
  EXPECT_EQ(labels.Sum(), -4.0) << "types in neither list are class 2";

  // A rejected event touching the first T1 event at its begin (mode 1) or
  // at its end (mode 2).
  XSingleEvent* first = t1.front();
  // Makes a short interval next to the event by shifting the begin and end of a copy. For the
  // event from 40 to 360 that is about 30 to 40 at its begin, or 360 to 370 at its end. The caller
  // owns the clone.
  auto touching = [&](bool atBegin) {
    XTimeInterval* in = first->GetTimeInterval();
    XSingleEvent* e = first->Clone();
    XTimeInterval* out = e->GetTimeInterval();
    *out = *in;
    if (atBegin)
      out->AdjustRange(-10, -static_cast<int>(in->GetDuration(160)), 160);
    else
      out->AdjustRange(static_cast<int>(in->GetDuration(160)), 10, 160);
    return std::unique_ptr<XSingleEvent>(e);
  };
  for (int mode : {1, 2}) {
    // Owns the clone while `rejected` holds its bare pointer, so it has to live until both Load
    // calls are done.
    std::unique_ptr<XSingleEvent> rejecting = touching(mode == 1);
    std::list<XSingleEvent*> rejected{rejecting.get()}, one{first};
    CSPDataSetInfo r;
    r.SetSensors(sensors);
    r.RejectMode = mode;
    // The one event is rejected, which leaves no trial and gives -50. The second Load, on the same
    // set, shows that a refused call does not spoil it.
    EXPECT_EQ(r.Load(rec.get(), one, none, rejected, lines), -50) << "mode " << mode;
    r.RejectMode = 0;
    EXPECT_EQ(r.Load(rec.get(), one, none, rejected, lines), 0) << "mode 0 keeps it";
  }
}

TEST(CspDataSet, ArffTextQuotingAndEmptySet) {
  CSPDataSetInfo empty;
  EXPECT_EQ(empty.ARFFText(), "@Relation CSP-BCI\n\n@ATTRIBUTE Class {}\n\n@DATA\n");
  // A plain word stays bare; a space or comma would break the field, so the value is put in single
  // quotes, and a quote inside it is escaped with a backslash.
  EXPECT_EQ(trainer::ArffValue("Left"), "Left");
  EXPECT_EQ(trainer::ArffValue("left hand, imagined"), "'left hand, imagined'");
  EXPECT_EQ(trainer::ArffValue("it's"), "'it\\'s'");
  EXPECT_EQ(trainer::ArffValue(""), "''");
}

// -------------------------------------------------------------------- form

TEST(CspForm, SelectionsOrderLimitAndTheirMessages) {
  // The dependent recording has seven channels. Being odd, that shows the order limit rounding
  // down: 2 * 3 fits in 7, 2 * 4 does not.
  FormFixture f("select.syn", true);
  EXPECT_EQ(f.form.windowTitle(), "CSP Classify / Export Data (beta)");
  EXPECT_EQ(f.form.lvChannels->selectedItems().size(), 7);
  EXPECT_EQ(f.form.udCSPIndex->maximum(), 3) << "7 selected channels";
  EXPECT_EQ(f.form.leChannels->text(), "7");
  EXPECT_EQ(f.form.lvState1->topLevelItem(0)->text(0), "Blink") << "sorted by label";

  // Each row breaks one rule of the selection, with the code and message it must give. Channels
  // are valid in the last row, so the label in both states is the only complaint left.
  struct Case {
    std::vector<QString> s1, channels, s2;
    int code;
    const char* text;
  } cases[] = {
      {{}, {"C3", "C4"}, {"T2"}, -10, "Invalid lvState1 Selection"},
      {{"T1"}, {}, {"T2"}, -20, "Invalid Channels Selection"},
      {{"T1"}, {"C3", "C4"}, {}, -30, "Invalid lvState2 Selection"},
      {{"T1", "Blink"},
       {"C3", "C4"},
       {"T2", "Blink"},
       -40,
       "\"Blink\" is selected both as State 1 and as State 2"},
  };
  for (const Case& c : cases) {
    SelectRows(f.form.lvState1, c.s1);
    SelectRows(f.form.lvChannels, c.channels);
    SelectRows(f.form.lvState2, c.s2);
    // Emptied before each call, so the count below proves that one refusal shows exactly one box.
    f.boxes.boxes.clear();
    EXPECT_EQ(f.form.CheckValidSelection(), c.code) << c.text;
    ASSERT_EQ(f.boxes.boxes.size(), 1u) << c.text;
    EXPECT_EQ(f.boxes.boxes[0].caption, "Error");
    EXPECT_NE(f.boxes.boxes[0].text.find(c.text), std::string::npos) << f.boxes.boxes[0].text;
  }
  // The encoder still tells a doubly selected label as "Class 2".
  EXPECT_EQ(f.form.LabelToSS().at("Blink")->GetText(), "Class 2");
  // A label selected for State 1 alone keeps its class, so the outcome for "Blink" comes from its
  // second selection.
  EXPECT_EQ(f.form.LabelToSS().at("T1")->GetText(), "Class 1");
}

// Without two state event types both state lists stay empty and "Learn..."
// off: the form says what the lists need and where such events come from.
TEST(CspForm, WithoutTwoStateTypesTheFormSaysWhatItNeeds) {
  const std::string dir = qextest::MakeTempDir("cspnostates");
  // The recording's events and what the hint must say of them: a spot event is no state, and two
  // events of one type still make one type.
  struct Case {
    std::vector<qextest::SyntheticEvent> events;
    const char* has;
  } cases[] = {
      {{{"Stim", Event::Class::Spot, 100, 0}}, "this recording has none"},
      {{{"T1", Event::Class::State, 100, 50}, {"T1", Event::Class::State, 300, 50}},
       "this recording has only \"T1\""},
  };
  for (const Case& c : cases) {
    qextest::SyntheticSpec spec;
    spec.rate = 160;
    spec.seconds = 4;
    spec.sensors = {{"C3"}, {"C4"}};
    spec.events = c.events;
    qextest::SyntheticRecording rec(spec);
    ASSERT_EQ(rec.Open(dir + "/states.syn"), 0);
    qextest::BoxRecorder boxes;
    TFormClassifyCSP form(nullptr, &rec);
    // A classifier is added in any case, so the missing state types are what keeps "Learn..." off,
    // not an empty classifier list.
    if (form.panel->m_ClassifierBuilders.empty())
      LoadClassifierBuilders(nullptr, form.panel->m_ClassifierBuilders, PluginFolder());
    ASSERT_FALSE(form.panel->m_ClassifierBuilders.empty());
    form.panel->AddClassifier(form.panel->m_ClassifierBuilders.front()->CreateInstance());
    form.UpdateControls();
    // Qt reports a child as visible only while its window is shown, so the check of the hint needs
    // this.
    form.show();
    // The single type T1 is listed once in each of the two lists, hence 2; the spot event appears
    // in neither.
    EXPECT_EQ(form.lvState1->topLevelItemCount() + form.lvState2->topLevelItemCount(),
              c.events.front().cls == Event::Class::State ? 2 : 0);
    EXPECT_FALSE(form.BitBtnManualTrain->isEnabled());
    ASSERT_TRUE(form.LabelNoStates->isVisible()) << c.has;
    const std::string text = form.LabelNoStates->text().toStdString();
    for (const char* part : {"two types of state events", c.has, "\"Events...\""})
      EXPECT_NE(text.find(part), std::string::npos) << text;
    EXPECT_EQ(form.BitBtnManualTrain->toolTip(), form.LabelNoStates->text());
    if (c.events.front().cls == Event::Class::Spot) qextest::SaveShot(&form, "trainer_csp_no_states");
  }
  // Two types: no hint.
  FormFixture f(dir + "/two.syn");
  // Shown for the same reason as above: in an unshown form the hint would count as invisible
  // whatever the recording holds.
  f.form.show();
  EXPECT_FALSE(f.form.LabelNoStates->isVisible());
}

TEST(CspForm, LearnThenManualClassifiesAndFiltersAgreeWithMne) {
  const std::string dir = qextest::MakeTempDir("csplearn");
  FormFixture f(dir + "/learn.syn");
  ASSERT_EQ(f.form.panel->m_Classifiers.size(), 1u);
  ASSERT_TRUE(f.form.BitBtnManualTrain->isEnabled());
  f.form.CBCSPOptimize->setChecked(true);
  f.form.BitBtnManualTrainClick();
  // The text after << is evaluated only when the check fails, so boxes[0] is not read from an
  // empty list.
  ASSERT_TRUE(f.boxes.boxes.empty()) << f.boxes.boxes[0].text;
  ASSERT_TRUE(f.form.BitBtnManualTest->isEnabled());
  EXPECT_TRUE(f.form.BtnFiltersView->isEnabled());
  const std::string memo = f.form.panel->Memo1->toPlainText().toStdString();
  for (const char* line :
       {"Loading data...", "Selected 40 trials", "Computing CSP weights ...", "Elapsed time: "})
    EXPECT_NE(memo.find(line), std::string::npos) << line;

  // The two extreme filters point where MNE's do.
  const Reference ref = ReadReference();
  const NEWMAT::Matrix& W = f.form.Model().W;
  ASSERT_EQ(W.Nrows(), 6);
  // Compares directions alone: the absolute value ignores the filter's sign and the division its
  // length. 1 means parallel, 0 unrelated. The weights must be in the recording's channel order,
  // Fz to Oz, as the reference's are.
  auto cosine = [&](int row, const std::vector<double>& v) {
    double dot = 0, a = 0, b = 0;
    for (int k = 0; k < 6; ++k) {
      dot += W.element(row, k) * v[k];
      a += W.element(row, k) * W.element(row, k);
      b += v[k] * v[k];
    }
    return std::abs(dot) / std::sqrt(a * b);
  };
  // With six channels the last row weighs what MNE's "max" does and row 0 its "min". The bar is
  // 0.95 and not a tiny tolerance, since only the direction has to agree.
  EXPECT_GT(cosine(5, ref.mne.at("max")), 0.95);
  EXPECT_GT(cosine(0, ref.mne.at("min")), 0.95);
  qextest::SaveShot(&f.form, "csp_form_trained");

  // Set before the test is run, as it is what makes the test write the matrix file looked for in
  // the recording's folder.
  f.form.m_params.bSaveValidationECMs = true;
  f.form.BitBtnManualTestClick();
  ASSERT_EQ(f.form.panel->m_Results.size(), static_cast<size_t>(kEvents));
  // 40 * 95 / 100 is 38, so two wrong answers are allowed.
  EXPECT_GE(f.Correct(), kEvents * 95 / 100);
  bool matrixFile = false;
  for (const auto& e : fs::directory_iterator(dir))
    matrixFile = matrixFile || e.path().filename().string().rfind("learn_-T1-T2_0_", 0) == 0;
  EXPECT_TRUE(matrixFile) << "the manual test's _M.cm file";

  // Other channels than the trained ones: the test refuses instead of
  // skipping every event.
  SelectRows(f.form.lvChannels, {"C3", "C4"});
  f.form.BitBtnManualTestClick();
  ASSERT_EQ(f.boxes.boxes.size(), 1u);
  EXPECT_NE(f.boxes.boxes[0].text.find("differ from those the filters were learned on"), std::string::npos);
  EXPECT_EQ(f.form.panel->m_Results.size(), static_cast<size_t>(kEvents)) << "the last results stay";
  qextest::SaveShot(&f.form, "csp_form_tested");

  // Another order than the learned one: refused the same way, never every
  // trial put in one class; learning again with it classifies again.
  SelectRows(f.form.lvChannels, {"Fz", "C3", "Cz", "C4", "Pz", "Oz"});
  f.form.udCSPIndex->setValue(2);  // learned with 3, the largest for six channels
  f.boxes.boxes.clear();
  f.form.BitBtnManualTestClick();
  ASSERT_EQ(f.boxes.boxes.size(), 1u);
  EXPECT_NE(f.boxes.boxes[0].text.find("The order differs from the one the filters were learned with (3)"),
            std::string::npos)
      << f.boxes.boxes[0].text;
  f.boxes.boxes.clear();
  // Learning again stores the new order with the filters, after which the same test runs without a
  // box.
  f.form.BitBtnManualTrainClick();
  f.form.BitBtnManualTestClick();
  EXPECT_TRUE(f.boxes.boxes.empty());
  ASSERT_EQ(f.form.panel->m_Results.size(), static_cast<size_t>(kEvents));
  EXPECT_GE(f.Correct(), kEvents * 95 / 100);
}

// What Learn... computes lives in the form only: "Load..." and "Save..." of
// the training group never come on, and say why to the pointer.
TEST(CspForm, TrainingLoadAndSaveStayOffAfterLearnAndSayWhy) {
  const std::string dir = qextest::MakeTempDir("csplearnsave");
  FormFixture f(dir + "/learn.syn");
  f.form.show();
  // click() on a disabled button does nothing, so without this check a failure would only surface
  // later as an untrained set.
  ASSERT_TRUE(f.form.BitBtnManualTrain->isEnabled());
  f.form.BitBtnManualTrain->click();
  ASSERT_TRUE(f.form.m_TrainingSet.Trained);
  ASSERT_TRUE(f.form.BitBtnManualTest->isEnabled());
  // Checked after a successful training, when "Test" is already on: a finished training must not
  // switch these two on.
  for (QPushButton* b : {f.form.BitBtnTrainingLoad, f.form.BitBtnWeightsSave}) {
    EXPECT_FALSE(b->isEnabled()) << b->text().toStdString();
    EXPECT_TRUE(b->toolTip().startsWith("Not available: a CSP training")) << b->toolTip().toStdString();
  }
  EXPECT_TRUE(f.form.BitBtnWeightsSave->toolTip().contains("cannot be saved"));
}

TEST(CspForm, SingularChannelsRefuseTrainingAndKeepTheModel) {
  FormFixture f("singular.syn", true);
  // Without O1 the channels are independent, so this training succeeds and leaves a model to keep.
  SelectRows(f.form.lvChannels, {"Fz", "C3", "Cz", "C4", "Pz", "Oz"});
  f.form.BitBtnManualTrainClick();
  ASSERT_TRUE(f.boxes.boxes.empty());
  const NEWMAT::Matrix before = f.form.Model().W;
  // Adding O1, an exact copy of Pz, makes the covariance singular: the form must say so in one box
  // and keep the filters learned before.
  SelectRows(f.form.lvChannels, {"Fz", "C3", "Cz", "C4", "Pz", "Oz", "O1"});
  f.form.BitBtnManualTrainClick();
  ASSERT_EQ(f.boxes.boxes.size(), 1u);
  EXPECT_NE(f.boxes.boxes[0].text.find("singular"), std::string::npos) << f.boxes.boxes[0].text;
  EXPECT_EQ((f.form.Model().W - before).MaximumAbsoluteValue(), 0.0);
  // The earlier model is still there, so testing with it stays possible.
  EXPECT_TRUE(f.form.BitBtnManualTest->isEnabled());
}

TEST(CspForm, FilterMapsShowTheTrainedChannelsInOrder) {
  FormFixture f("maps.syn");
  SelectRows(f.form.lvChannels, {"C3", "Cz", "C4", "Pz"});
  // Order 2 uses all four filters, the most that four channels allow.
  f.form.udCSPIndex->setValue(2);
  f.form.BitBtnManualTrainClick();
  ASSERT_TRUE(f.form.BtnFiltersView->isEnabled());
  ASSERT_FALSE(f.form.CBCSPOptimize->isChecked());
  // Starts at a value no table can have, so a dialog that never opens fails the check below.
  int columns = -1;
  QStringList labels, channels;
  // Has to be set up before the click, which does not return until the modal dialog is closed; the
  // values are therefore copied out while it is open and checked afterwards.
  qextest::AnswerNextModal<TCSPFiltersMapForm>([&](TCSPFiltersMapForm* maps) {
    columns = maps->dg->columnCount();
    maps->resize(900, 600);
    qextest::SaveShot(maps, "csp_filter_maps");
    maps->CBShowScores->click();
    qextest::SaveShot(maps, "csp_filter_scores");
    maps->PageControl1->setCurrentIndex(1);
    qextest::SaveShot(maps, "csp_matrix_w");
    for (int k = 0; k < 4; ++k) {
      labels << maps->CellLabel(k);
      channels << maps->sg_w->horizontalHeaderItem(k)->text();
    }
    maps->close();
  });
  f.form.BtnFiltersView->click();
  EXPECT_EQ(columns, 4) << "the four trained channels, not all six";
  // W's columns are the channels it weighs; every filter shows its own score,
  // "Optimize" unticked as it starts.
  EXPECT_EQ(channels, (QStringList{"C3", "Cz", "C4", "Pz"}));
  std::set<QString> scores;
  for (const QString& label : labels) {
    ASSERT_TRUE(label.contains("\nScore: ")) << label.toStdString();
    // Takes the text after "Score: ". A set keeps equal scores once, so four entries mean four
    // different scores.
    scores.insert(label.section("Score: ", 1));
  }
  EXPECT_EQ(scores.size(), 4u) << labels.join(" | ").toStdString();
  // A score of 1 in any cell would point to a placeholder rather than a computed value.
  EXPECT_EQ(scores.count("1"), 0u) << labels.join(" | ").toStdString();
}

TEST(CspForm, ExportProposesTheSubFolderAndMakesItOnlyWhenConfirmed) {
  const std::string dir = qextest::MakeTempDir("cspexport");
  FormFixture f(dir + "/rec1.qex");
  f.form.CBSaveTrainingDataSet->setChecked(true);
  std::string proposed;
  // Records the proposed path and returns no name, as a cancelled dialog does. Learning goes on,
  // but nothing may be created on disk.
  f.form.chooseExportFile = [&](const std::string& p) {
    proposed = p;
    return std::string();
  };
  f.form.BitBtnManualTrainClick();
  EXPECT_EQ(proposed, dir + "/_CSP_b0e0_Iter01/rec1.arff");
  EXPECT_FALSE(fs::exists(dir + "/_CSP_b0e0_Iter01")) << "cancelled: no folder";

  // Accepts whatever is proposed. `proposed` still holds the first path, so finding that file also
  // shows that the cancelled round did not use up its number.
  f.form.chooseExportFile = [](const std::string& p) { return p; };
  f.form.BitBtnManualTrainClick();
  ASSERT_TRUE(fs::exists(proposed));
  // An independent reader loads the file: it prints the number of trials, the number of attributes
  // and the class names found in the data.
  const std::string out = qextest::CommandOutput(
      "/usr/bin/python3 -c \"from scipy.io import arff; d, m = arff.loadarff('" + proposed +
      "'); print(len(d), len(m.names()), sorted(set(x.decode() for x in d['Class'])))\"");
  EXPECT_EQ(out, "40 7 ['T1', 'T2']\n") << "order 3 of six channels: six features and the class";
}

TEST(CspForm, AutomaticValidationSkipsOneStateFoldsAndCountsTheOthers) {
  const std::string dir = qextest::MakeTempDir("cspvalid");
  FormFixture f(dir + "/subj.syn");
  f.form.rbAutomatic->setChecked(true);
  ASSERT_TRUE(f.form.BtnAutoTest->isEnabled());
  // Unshuffled, two folds: each fold holds one state only.
  f.form.m_params.bRnd = false;
  // State 1's trials come first, so half of the events is all T1 and the other half all T2.
  // Training on one half would lack a state, and both folds are skipped without a result.
  f.form.BtnAutoTestClick();
  const std::string memo = f.form.panel->Memo1->toPlainText().toStdString();
  EXPECT_NE(memo.find("Fold 1 skipped"), std::string::npos);
  EXPECT_NE(memo.find("Fold 2 skipped"), std::string::npos);
  EXPECT_TRUE(f.form.panel->m_Results.empty());

  f.form.m_params.bRnd = true;
  // Four folds of ten events; shuffled, a fold and its training part can hold both states.
  f.form.m_params.nFolds = 4;
  f.form.m_params.m_enAutoMode = 1;
  f.form.m_params.bSaveValidation = true;
  f.form.m_params.bLiveOutput = true;
  f.form.m_params.bSaveClassification = true;
  f.form.chooseClassificationFile = [&] { return dir + "/classified.txt"; };
  f.form.BtnAutoTestClick();
  EXPECT_EQ(f.form.panel->m_Results.size(), static_cast<size_t>(kEvents)) << "each event tested once";
  // 36 of 40, a lower bar than for the manual test, which there classified the trials it had
  // learned from.
  EXPECT_GE(f.Correct(), kEvents * 90 / 100);
  EXPECT_TRUE(fs::exists(dir + "/subj_-T1-T2.txt"));
  std::ifstream classified(dir + "/classified.txt");
  // The extra parentheses keep this from being read as the declaration of a function.
  std::string text((std::istreambuf_iterator<char>(classified)), std::istreambuf_iterator<char>());
  size_t records = 0;
  // A record starts with its sensor names, Fz first, at the start of a line. Searching with the
  // newline in front counts each record once and leaves out the header, which opens the file.
  for (size_t at = text.find("\nFz-"); at != std::string::npos; at = text.find("\nFz-", at + 1))
    ++records;
  EXPECT_EQ(records, static_cast<size_t>(kEvents)) << "one record an event";
  EXPECT_EQ(text.rfind("Sensors\tAskedSS\tAskedLS", 0), 0u) << "the header first";
  EXPECT_NE(text.find("Class 1"), std::string::npos);
  qextest::SaveShot(&f.form, "csp_form_validated");
}

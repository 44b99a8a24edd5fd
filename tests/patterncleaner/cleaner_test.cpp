// The artifact-template cleaner's evaluation, loading, proposals and template
// file, on small rows and on native recordings with a known template added
// at their events by the test-recording maker.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <utility>
#include <vector>

#include "formats/qex/qexfileinfo.h"
#include "qexformat/native_fixture.h"
#include "support/damaged_files.h"
#include "support/test_support.h"
#include "tools/epochaverager/erpinsert.h"
#include "tools/patterncleaner/cleanerengine.h"
#include "tools/patterncleaner/cleanerload.h"
#include "tools/patterncleaner/templatefile.h"
#include "tracecore/events/eventsmanager.h"
#include "tracecore/recording/traceinfo.h"
#include "tracecore/sensors.h"

using namespace patterncleaner;

namespace {

constexpr int kRate = 256;
// Template value k of sensor i, as added by the test-recording maker.
float TemplateValue(int i, int k) { return static_cast<float>((i + 1) * std::sin(k * 0.2) * 4.0 + k * 0.05); }
constexpr int kTemplateRows = 40;
const std::vector<unsigned> kStims{300, 600, 900, 1200, 1500, 1800, 2100};

// A background that is zero inside every template segment and a ramp
// elsewhere, so the averaged template is exactly the added one.
float Background(int i, long long k, std::vector<unsigned> const& stims = kStims) {
  for (unsigned s : stims)
    if (k >= s && k < s + kTemplateRows) return 0.0f;
  return static_cast<float>(i + 1) * 0.01f * static_cast<float>(k % 97);
}

// Writes a native recording with the template added at every "Stim" event by
// the test-recording maker; returns its path.
std::string CleanerFixture(std::string const& dir, std::vector<unsigned> const& stims = kStims) {
  qextest::NativeSpec spec;
  spec.rate = kRate;
  spec.seconds = 10;
  spec.value = [stims](int i, long long k) { return Background(i, k, stims); };
  for (unsigned s : stims)
    spec.events.push_back({"Stim", Event::Class::Spot, static_cast<int>(s), static_cast<int>(s)});
  spec.events.push_back({"Rest", Event::Class::State, 50, 90});
  const std::string plain = dir + "/plain.qex";
  EXPECT_EQ(qextest::WriteNative(plain, spec), 0);

  int rc = 0;
  auto input = qextest::OpenNative(plain, rc);
  EXPECT_EQ(rc, 0);
  epochaverager::TemplateTable table(kTemplateRows, std::vector<float>(spec.sensors.size()));
  for (int k = 0; k < kTemplateRows; ++k)
    for (size_t i = 0; i < spec.sensors.size(); ++i) table[k][i] = TemplateValue(static_cast<int>(i), k);
  EventsManager::CountMap counts;
  input->GetEvMgr()->GetEventsCountMap(counts, Event::Class::Spot, false);
  QexFileInfoType output;
  const std::string path = dir + "/artifact.qex";
  output.SetMainFileName(path);
  output.CreateObjects();
  epochaverager::InsertRequest request;
  request.recording = input.get();
  request.output = &output;
  request.type = counts.begin()->first;
  request.table = &table;
  request.rows = kTemplateRows;
  request.path = path;
  EXPECT_EQ(epochaverager::InsertTemplate(request), "");
  input->FileClose();
  return path;
}

SpotStats const* Spot(LoadedRecording const& r, std::string const& label) {
  for (SpotStats const& s : r.spots)
    if (s.label == label) return &s;
  return nullptr;
}

CleanerSettings ExactSettings() {
  CleanerSettings s;
  s.templateFrom = 0;
  s.templateDuration = kTemplateRows - 1;
  s.rollOff = 0;
  s.removeMean = false;
  s.erpRelBegin = 0;
  s.erpRelEnd = 0;
  return s;
}

void LoadInto(LoadedRecording& rec, CleanerEngine& engine, std::string const& path) {
  std::string caption;
  ASSERT_EQ(LoadRecording(path, rec, caption, 0), "");
  engine.SetData(rec.data, rec.eeg);
  SpotStats const* stim = Spot(rec, "Stim");
  ASSERT_NE(stim, nullptr);
  engine.SetEvents(SpotEventsOf(*rec.file, stim->type), rec.file->GetEvMgr(), stim->type, rec.rate);
}

}  // namespace

TEST(CleanerProposals, FromRateAndSpacing) {
  const Proposal r = ProposeFromRate(256);
  EXPECT_EQ(std::vector<int>({r.templateFrom, r.templateDuration, r.erpRelBegin, r.erpRelEnd, r.chartFrom,
                              r.chartTo, r.periodicity}),
            std::vector<int>({-128, 128, -128, 128, -512, 512, 256}));
  struct Case {
    std::vector<long long> spacings;
    long long P;
  };
  for (Case const& c : std::vector<Case>{{{100, 100, 300, 100}, 100}, {{10, 20, 1000}, 20}, {{300}, 300}})
    EXPECT_EQ(MedianSpacing(c.spacings).value_or(-1), c.P);
  EXPECT_FALSE(MedianSpacing({}).has_value());
  const Proposal p = ProposeFromSpacing(256);
  EXPECT_EQ(std::vector<int>({p.templateFrom, p.templateDuration, p.erpRelBegin, p.erpRelEnd, p.chartFrom,
                              p.chartTo, p.periodicity}),
            std::vector<int>({-25, 307, -128, 128, -384, 384, 256}));
  const Proposal q = ProposeFromSpacing(100);
  EXPECT_EQ(std::vector<int>(
                {q.templateFrom, q.templateDuration, q.erpRelBegin, q.erpRelEnd, q.chartFrom, q.chartTo}),
            std::vector<int>({-10, 120, -50, 50, -150, 150}));
}

TEST(CleanerProposals, SpotListFigures) {
  struct Case {
    std::vector<long long> spacings;
    long long median;
    double mean, sd;
  };
  for (Case const& c : std::vector<Case>{{{100, 200}, 200, 150.0, 70.710678118654755},
                                         {{10, 20, 30, 40}, 30, 25.0, 12.909944487358056},
                                         {{256, 256, 256}, 256, 256.0, 0.0},
                                         {{300}, 0, 0.0, 0.0},
                                         {{}, 0, 0.0, 0.0}}) {
    long long median = -1;
    double mean = -1, sd = -1;
    SpacingFigures(c.spacings, median, mean, sd);
    EXPECT_EQ(median, c.median);
    EXPECT_DOUBLE_EQ(mean, c.mean);
    EXPECT_NEAR(sd, c.sd, 1e-9) << c.spacings.size();
  }
}

TEST(CleanerLoad, SizeLimitCountsEightBytesAValue) {
  EXPECT_EQ(CheckLoadSize(134217728ULL, 0), SizeCheck::Fits);
  EXPECT_EQ(CheckLoadSize(134217729ULL, 0), SizeCheck::TooBig);
  EXPECT_EQ(CheckLoadSize(134217729ULL, 1ULL << 40), SizeCheck::TooBig);
  // 0.8 of the memory the kernel reports available.
  EXPECT_EQ(CheckLoadSize(1000, 10000), SizeCheck::Fits);
  EXPECT_EQ(CheckLoadSize(1001, 10000), SizeCheck::NoMemory);
}

TEST(CleanerFilters, MatchScipyAwayFromTheEdges) {
  std::ifstream in(QEX_TEST_SOURCE_DIR + "/moving_filters_scipy.txt");
  ASSERT_TRUE(in) << "moving_filters_scipy.txt is missing";
  std::string line, word;
  std::getline(in, line);
  std::istringstream first(line);
  first >> word;
  FloatRow row;
  for (double v; first >> v;) row.push_back(static_cast<float>(v));
  ASSERT_EQ(row.size(), 40u);
  int checked = 0;
  while (std::getline(in, line)) {
    std::istringstream ls(line);
    int length = 0;
    std::string kind;
    ls >> length >> kind;
    std::vector<double> ref;
    for (double v; ls >> v;) ref.push_back(v);
    FloatRow got = row;
    if (kind == "average")
      MovingAverage(got, length);
    else
      MovingMedian(got, length);
    const int h = length / 2;
    for (int i = 0; i < 40; ++i) {
      if (i < h || i >= 40 - h)
        EXPECT_EQ(got[i], 0.0f) << kind << " " << length << " edge " << i;
      else
        EXPECT_NEAR(got[i], ref[i], 1e-5) << kind << " " << length << " at " << i;
    }
    ++checked;
  }
  EXPECT_EQ(checked, 6);
  // A row no longer than the window becomes 0.
  FloatRow shortRow{1, 2, 3, 4};
  MovingMedian(shortRow, 4);
  EXPECT_EQ(shortRow, FloatRow(4, 0.0f));
}

TEST(CleanerTemplate, TukeyWindowEnds) {
  const DoubleRow rect = BuildTukeyWindow(10, 0);
  EXPECT_EQ(rect, DoubleRow(11, 1.0));
  const DoubleRow hann = BuildTukeyWindow(10, 100);
  ASSERT_EQ(hann.size(), 11u);
  for (int n = 0; n < 11; ++n) EXPECT_NEAR(hann[n], 0.5 * (1 - std::cos(2 * M_PI * n / 10.0)), 1e-12) << n;
  const DoubleRow tukey = BuildTukeyWindow(100, 20);
  EXPECT_NEAR(tukey[0], 0.0, 1e-12);
  EXPECT_EQ(tukey[50], 1.0);
  EXPECT_NEAR(tukey[100], 0.0, 1e-12);
}

// One sensor whose value is its sample number, 100 samples at 100 Hz, with
// spot events at `spots`; later stretches begin at `stretches`.
struct Ramp {
  CleanerEngine engine;
  // The type only marks a spot type as chosen.
  XEventType type{"Stim", Event::Class::Spot, Event::BuildMode::Editable, ""};
  explicit Ramp(std::vector<long long> const& spots, std::vector<long long> stretches = {}) {
    FloatRow row(100);
    for (int k = 0; k < 100; ++k) row[k] = static_cast<float>(k);
    engine.SetData({row}, {true});
    if (!stretches.empty()) engine.SetStretchStarts(std::move(stretches));
    std::vector<SpotEvent> events;
    for (long long s : spots) events.push_back({nullptr, s});
    engine.SetEvents(events, nullptr, &type, 100);
  }
};

TEST(CleanerTemplate, RemoveMeanAndSkips) {
  // Events at 10, 20, 30, 40, 50; sensor values k, so the segment of the
  // event at s is s, s + 1, s + 2.
  Ramp ramp({10, 20, 30, 40, 50});
  CleanerEngine& engine = ramp.engine;
  CleanerSettings s;
  s.templateFrom = 0;
  s.templateDuration = 2;
  s.rollOff = 0;
  s.skipFirst = 1;
  s.skipLast = 1;
  EXPECT_EQ(engine.PrepareTemplate(s), 3);
  EXPECT_EQ(engine.m_RawTemplate[0], DoubleRow({30, 31, 32}));
  EXPECT_EQ(engine.m_Template[0], DoubleRow({-1, 0, 1}));
  // Skips that leave no event change nothing.
  s.skipFirst = 2;
  s.skipLast = 3;
  EXPECT_EQ(engine.PrepareTemplate(s), 0);
  EXPECT_EQ(engine.m_RawTemplate[0], DoubleRow({30, 31, 32}));
}

// A later stretch beginning at stored sample 32 (after a pause): the event
// at 30, whose segment 30 to 32 holds the pause, is left out of the template
// and of the subtraction; the event at 32 starts its segment at the stretch's
// first sample and stays.
TEST(CleanerTemplate, SegmentsHoldingAPauseAreLeftOut) {
  Ramp ramp({10, 30, 32, 50}, {32});
  CleanerEngine& engine = ramp.engine;
  CleanerSettings s;
  s.templateFrom = 0;
  s.templateDuration = 2;
  s.rollOff = 0;
  s.removeMean = false;
  EXPECT_EQ(engine.PrepareTemplate(s), 3);
  EXPECT_EQ(engine.m_RawTemplate[0], DoubleRow({92.0 / 3, 95.0 / 3, 98.0 / 3}));
  engine.EvaluateTemplate(s, nullptr);
  EXPECT_EQ(engine.RemovedData()[0][30], 0.0f);
  EXPECT_NE(engine.RemovedData()[0][32], 0.0f);
}

TEST(CleanerTemplate, ChainAddsNeighbouringCopies) {
  EXPECT_EQ(ChainValues({1, 1, 1}, 0, -2, 4, 2), DoubleRow({1, 1, 2, 1, 2, 1, 1}));
  EXPECT_EQ(ChainValues({5, 6, 7}, 0, -2, 4, 10), DoubleRow({0, 0, 5, 6, 7, 0, 0}));
  EXPECT_TRUE(ChainValues({1, 1, 1}, 0, 4, 3, 2).empty());
}

TEST(CleanerTemplateFile, WritesAndReadsTheExample) {
  const DoubleMatrix rows{{0.5, 0.25, 0}, {1, 2, 3}};
  EXPECT_EQ(TemplateFileText(rows, -2), "2\t3\r\n-2\t0.5\t1\r\n-1\t0.25\t2\r\n0\t0\t3");
  EXPECT_EQ(TemplateFileText({{12.3456789}, {0.000123456789}}, 0), "2\t1\r\n0\t12.3457\t0.000123457");
  EXPECT_EQ(TemplateFileText({}, 5), "0\t0");

  const std::string dir = qextest::MakeTempDir("cleaner_tpl");
  ASSERT_TRUE(WriteTemplateFile(dir + "/t.txt", rows, -2));
  TemplateRead back = ReadTemplateFile(dir + "/t.txt", 2);
  EXPECT_EQ(back.message, "");
  EXPECT_EQ(back.from, -2);
  EXPECT_EQ(back.rows, rows);
  // Line feeds alone read as well.
  EXPECT_EQ(ReadTemplateText("2\t3\n-2 0.5 1\n-1 0.25 2\n0 0 3\n", 2).rows, rows);
}

TEST(CleanerTemplateFile, RefusesFilesThatDoNotFit) {
  struct Case {
    std::string text;
    size_t sensors;
    std::string starts;
  };
  const std::vector<Case> cases{
      {"2\t3\r\n-2\t0.5\t1\r\n-1\t0.25\t2\r\n0\t0\t3", 3, "The template file holds 2 sensors"},
      {"2\t0", 2, "The template file gives an invalid template length"},
      {"2\t-4", 2, "The template file gives an invalid template length"},
      {"2\t99999999", 2, "The template file gives an invalid template length"},
      {"2\t3\r\n-2\t0.5\t1\r\n-1\t0.25", 2, "The template file ends or is damaged at line 3"},
      {"2\t3\r\n-2\t0.5\tx\r\n-1\t0.25\t2\r\n0\t0\t3", 2, "The template file ends or is damaged at line 2"},
      {"sensors", 2, "The template file does not start"},
      {"", 2, "The template file does not start"},
  };
  for (Case const& c : cases) {
    TemplateRead r = ReadTemplateText(c.text, c.sensors);
    EXPECT_EQ(r.message.rfind(c.starts, 0), 0u) << c.text << " -> " << r.message;
    EXPECT_TRUE(r.rows.empty());
  }
  EXPECT_NE(ReadTemplateFile("/nonexistent/t.txt", 2).message, "");
}

TEST(CleanerRecording, LoadsEverySampleAndListsSpotTypes) {
  const std::string dir = qextest::MakeTempDir("cleaner_load");
  const std::string path = CleanerFixture(dir);
  LoadedRecording rec;
  std::string caption;
  ASSERT_EQ(LoadRecording(path, rec, caption, 0), "");
  ASSERT_EQ(rec.data.size(), 4u);
  EXPECT_EQ(rec.rate, 256u);
  EXPECT_EQ(rec.samples, 2560u);
  // The last seconds are copied too.
  for (int i = 0; i < 4; ++i)
    for (long long k : {0LL, 2300LL, 2559LL})
      EXPECT_FLOAT_EQ(rec.data[i][k], Background(i, k)) << i << " " << k;
  EXPECT_FLOAT_EQ(rec.data[2][905], Background(2, 905) + TemplateValue(2, 5));
  ASSERT_EQ(rec.spots.size(), 1u);  // the state type is not listed
  EXPECT_EQ(rec.spots[0].label, "Stim");
  EXPECT_EQ(rec.spots[0].count, 7u);
  EXPECT_EQ(rec.spots[0].median, 300);
  EXPECT_DOUBLE_EQ(rec.spots[0].mean, 300.0);

  LoadedRecording missing;
  EXPECT_EQ(LoadRecording(dir + "/none.qex", missing, caption, 0),
            dir + "/none.qex\nNo such file or directory");
  EXPECT_EQ(caption, "Unable to access the file:");
  EXPECT_FALSE(missing.file);
  // Files the native reader refuses: the file and the reason.
  for (qextest::DamagedFile const& c : qextest::DamagedFiles()) {
    if (!c.native) continue;
    const std::string damaged = qextest::MakeDamaged(c, dir);
    const std::string text = LoadRecording(damaged, missing, caption, 0);
    EXPECT_EQ(caption, "The following file was not opened") << c.name;
    EXPECT_EQ(text.rfind(damaged + "\n", 0), 0u) << text;
    EXPECT_NE(text.find(c.words), std::string::npos) << text;
    EXPECT_FALSE(missing.file) << c.name;
  }
  // A recording that would not fit the memory left is refused.
  EXPECT_EQ(LoadRecording(path, missing, caption, 1000), kNoMemoryText);
  EXPECT_TRUE(missing.data.empty());
}

TEST(CleanerEvaluation, RemovesTheAddedTemplateExactly) {
  const std::string dir = qextest::MakeTempDir("cleaner_eval");
  LoadedRecording rec;
  CleanerEngine engine;
  LoadInto(rec, engine, CleanerFixture(dir));
  const CleanerSettings s = ExactSettings();
  CleanerPowers p;
  engine.EvaluateTemplate(s, &p);
  for (int i = 0; i < 4; ++i) {
    for (unsigned ev : kStims)
      for (int k = 0; k < kTemplateRows; ++k) {
        ASSERT_NEAR(engine.RemovedData()[i][ev + k], TemplateValue(i, k), 1e-5) << i << " " << ev << " " << k;
        ASSERT_NEAR(engine.CleanData()[i][ev + k], 0.0, 1e-5);
      }
    EXPECT_EQ(engine.RemovedData()[i][299], 0.0f);
  }
  EXPECT_LT(p.erp, 1e-10);
  EXPECT_GT(p.removed, 1.0);
  EXPECT_DOUBLE_EQ(p.sum, p.cleaned + p.removed);
  // Nothing accumulates between evaluations.
  const FloatMatrix first = engine.CleanData();
  const DoubleMatrix erp = engine.m_CleanErp;
  engine.EvaluateTemplate(s, nullptr);
  EXPECT_EQ(engine.CleanData(), first);
  EXPECT_EQ(engine.m_CleanErp, erp);

  // Each event's neighbours carry the same template: the moving range cleans alike.
  CleanerSettings moving = s;
  moving.mode = RemoveMode::MovingRange;
  moving.eventIntervalFromMs = -1500;
  moving.eventIntervalToMs = 1500;
  engine.EvaluateTemplate(moving, nullptr);
  for (int i = 0; i < 4; ++i)
    for (int k = 0; k < kTemplateRows; ++k) EXPECT_NEAR(engine.CleanData()[i][1200 + k], 0.0, 1e-5);
}

// Events whose template begins at the recording's first sample or ends at its
// last: the template is averaged from them, taken out at them, and they enter
// the averages around the events; one sample further, at the end, it is not.
TEST(CleanerEvaluation, SegmentsThatReachTheRecordingsEndsExactly) {
  const std::string dir = qextest::MakeTempDir("cleaner_ends");
  const unsigned last = 10 * kRate - kTemplateRows;  // the template's last sample is the recording's
  LoadedRecording rec;
  CleanerEngine engine;
  LoadInto(rec, engine, CleanerFixture(dir, {0, 600, 1200, last}));
  const CleanerSettings s = ExactSettings();
  ASSERT_EQ(engine.PrepareTemplate(s), 4);
  CleanerPowers p;
  engine.EvaluateTemplate(s, &p);
  for (int i = 0; i < 4; ++i)
    for (unsigned ev : {0u, last})
      for (int k = 0; k < kTemplateRows; ++k) {
        ASSERT_NEAR(engine.RemovedData()[i][ev + k], TemplateValue(i, k), 1e-5) << i << " " << ev << " " << k;
        ASSERT_NEAR(engine.CleanData()[i][ev + k], 0.0, 1e-5) << i << " " << ev << " " << k;
      }
  // The raw average around the events holds all four: the template itself.
  for (int k = 0; k < kTemplateRows; ++k) EXPECT_NEAR(engine.m_RawErp[1][k], TemplateValue(1, k), 1e-5) << k;
  EXPECT_LT(p.erp, 1e-10);
  // Segments one sample longer reach past the end at the last event.
  CleanerSettings longer = s;
  ++longer.templateDuration;
  EXPECT_EQ(engine.PrepareTemplate(longer), 3);
  engine.EvaluateTemplate(longer, nullptr);
  EXPECT_EQ(engine.RemovedData()[0][last], 0.0f);
}

TEST(CleanerEvaluation, GoalsAndUnusableEvents) {
  const std::string dir = qextest::MakeTempDir("cleaner_goal");
  LoadedRecording rec;
  CleanerEngine engine;
  LoadInto(rec, engine, CleanerFixture(dir));
  CleanerSettings s = ExactSettings();
  CleanerPowers p;
  const double cleaned = engine.EvaluateTemplate((s.goal = MinCleanedPower, s), &p).goal;
  EXPECT_DOUBLE_EQ(cleaned, p.cleaned);
  EXPECT_DOUBLE_EQ(engine.EvaluateTemplate((s.goal = MaxRemovedPower, s), &p).goal, 1.0 / p.removed);
  EXPECT_DOUBLE_EQ(engine.EvaluateTemplate((s.goal = MinSumPower, s), &p).goal, p.sum);
  EXPECT_EQ(engine.EvaluateTemplate((s.goal = -1, s), &p).goal, std::numeric_limits<double>::max());
  // An ERP segment that no event fits: 0 / 0.
  s.goal = MinCleanedErp;
  s.erpRelBegin = -100000;
  EXPECT_TRUE(std::isnan(engine.EvaluateTemplate(s, &p).goal));
  EXPECT_TRUE(std::isnan(p.erp));
  // With the moving median the cleaned rows are the filtered ones.
  s = ExactSettings();
  s.movingFilter = MovingFilterKind::Median;
  s.movingLength = 5;
  engine.EvaluateTemplate(s, &p);
  EXPECT_EQ(engine.CleanData()[0][0], 0.0f);
  EXPECT_EQ(engine.CleanData()[0][2559], 0.0f);
}

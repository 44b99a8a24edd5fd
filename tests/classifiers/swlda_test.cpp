/*
 * Checks the stepwise discriminant classifier against reference values read from a text file, then
 * at its edges: nothing to select, too few rows, collinear columns, an iteration limit, a
 * requested stop, refused settings and damaged saved nodes. Synthetic supplies the same trainable
 * data on each call, because its seed is fixed. The numeric test trains once with Train2, then
 * replays the steps by hand through StepCalc and SelectNextStep over a selection mask. Features
 * count from 0 in masks, B and P, but from 1 in NEWMAT matrices, weights and message texts. The
 * last test needs two built plug-ins in QEX_PROGRAM_DIR.
 */
#include "classifiers/StepDiscriminant/swlda.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "platform/vxengine/builder.h"

namespace fs = std::filesystem;

namespace {

// The generator of swlda_reference.py: 600 x 40 uniform features, label from
// features 0, 5 and 12 plus noise.
void Synthetic(NEWMAT::Matrix& X, NEWMAT::ColumnVector& y) {
  const int n = 600, p = 40;
  uint64_t s = 2;
  auto next = [&s] {
    s = s * 6364136223846793005ULL + 1442695040888963407ULL;
    // The top 53 bits, as many as a double holds exactly, are scaled by 2^-53 to [0, 1) and then
    // stretched to [-1, 1).
    return static_cast<double>(s >> 11) * 0x1.0p-53 * 2.0 - 1.0;
  };
  X.ReSize(n, p);
  y.ReSize(n);
  for (int i = 1; i <= n; ++i) {
    for (int j = 1; j <= p; ++j) X(i, j) = next();
    // The noise is one more draw after the 40 features, so a row takes 41 draws. Any change to
    // their number or order gives other data, and the reference file no longer fits. Columns 1, 6
    // and 13 are features 0, 5 and 12.
    const double score = X(i, 1) + 0.8 * X(i, 6) - 0.7 * X(i, 13) + 0.6 * next();
    y(i) = score > 0 ? 1.0 : -1.0;
  }
}

// Keeps the progress texts in order, so that a test can search them after training.
class Log : public ClassifierProgress {
 public:
  int Report(const std::string& text) override {
    lines.push_back(text);
    return 0;
  }
  std::vector<std::string> lines;
};

// The tolerance scales with the wanted value, so tiny p values are held to as many digits as large
// ones: 1e-20 with rel 1e-9 allows a gap of 1e-29.
void ExpectRel(double got, double want, double rel) { EXPECT_NEAR(got, want, rel * std::fabs(want)) << want; }

TEST(SWLDA, StepsAndCoefficientsMatchStatsmodels) {
  std::ifstream in(std::string(QEX_TEST_SOURCE_DIR) + "/swlda_reference.txt");
  ASSERT_TRUE(in) << "swlda_reference.txt missing";
  std::vector<std::pair<int, double>> steps;
  std::map<int, std::pair<double, double>> coefs;
  std::string kind;
  while (in >> kind) {
    int a;
    double b, c;
    // A step line gives a number that is not kept, then the feature index, read as a double and
    // cast back, and its p value. Any other line is taken as feature index, coefficient and p
    // value.
    if (kind == "step") {
      in >> a >> b >> c;
      steps.push_back({static_cast<int>(b), c});
    } else {
      in >> a >> b >> c;
      coefs[a] = {b, c};
    }
  }
  ASSERT_EQ(coefs.size(), 3u);

  NEWMAT::Matrix X;
  NEWMAT::ColumnVector y;
  Synthetic(X, y);
  SWLDA s;
  Log log;
  std::list<std::string> msgs;
  ASSERT_EQ(s.Train2(X, y, &log, msgs), 0);
  std::vector<unsigned char> want(40, 0);
  want[0] = want[5] = want[12] = 1;
  EXPECT_EQ(s.GetSelection(), want);
  ASSERT_TRUE(s.CanClassify());
  // Feature 0 appears as "feat 1" in the text. rfind from position 0 can match only at the front,
  // which makes it a prefix test.
  EXPECT_EQ(msgs.front().rfind("Step 1, add feat 1,  p = ", 0), 0u) << msgs.front();

  // Replay every step: the toggled feature's p value before it was toggled.
  std::vector<unsigned char> mask(40, 0);
  std::vector<double> B, P;
  for (const auto& [feature, p] : steps) {
    ASSERT_EQ(s.StepCalc(X, y, mask, B, P), 0);
    // -2 is neither a feature index nor the -1 that means no step, so a value left unset shows as
    // a mismatch.
    int next = -2;
    s.SelectNextStep(mask, P, next);
    EXPECT_EQ(next, feature);
    ExpectRel(P[feature], p, 1e-9);
    // Exclusive or adds a feature that is out and drops one that is in, so one loop replays both
    // kinds of step.
    mask[feature] ^= 1;
  }
  // The loop fits before each toggle, so the final selection needs one more fit.
  ASSERT_EQ(s.StepCalc(X, y, mask, B, P), 0);
  for (const auto& [j, bp] : coefs) {
    EXPECT_NEAR(B[j], bp.first, 1e-9);
    ExpectRel(P[j], bp.second, 1e-9);
    EXPECT_NEAR(s.GetWeights()(j + 1), bp.first, 1e-9);
  }
  // The +1 class scores higher.
  NEWMAT::Matrix pos, neg;
  NEWMAT::RowVector mp, mn;
  GetMatrixByLabel(pos, X, y, 1.0);
  GetMatrixByLabel(neg, X, y, -1.0);
  GetFeaturesMean(mp, pos);
  GetFeaturesMean(mn, neg);
  EXPECT_GT(s.GetScore(mp), s.GetScore(mn));
  // One value fewer than the 40 weights: GetScore answers -1.0 for a length that does not match.
  NEWMAT::RowVector shorter(39);
  shorter = 0.0;
  EXPECT_EQ(s.GetScore(shorter), -1.0);
}

TEST(SWLDA, NothingEntersStopsAtOnceUntrained) {
  // Each feature is exactly uncorrelated with the labels: every p is 1.
  NEWMAT::Matrix X(8, 2);
  NEWMAT::ColumnVector y(8);
  // Multiplied by f1 the labels give 1-1-1+1+1-1-1+1 = 0, and with f2 they also sum to 0.
  const double lab[] = {1, -1, 1, -1, 1, -1, 1, -1};
  const double f1[] = {1, 1, -1, -1, 1, 1, -1, -1};
  const double f2[] = {1, 1, 1, 1, -1, -1, -1, -1};
  for (int i = 0; i < 8; ++i) {
    y(i + 1) = lab[i];
    X(i + 1, 1) = f1[i];
    X(i + 1, 2) = f2[i];
  }
  SWLDA s;
  Log log;
  std::list<std::string> msgs;
  ASSERT_EQ(s.Train2(X, y, &log, msgs), 0);
  EXPECT_EQ(msgs.back(), "Training stopped: added and removed the same feature");
  EXPECT_FALSE(s.CanClassify());
  // Even untrained, the weights have one entry per feature, all of them 0.
  EXPECT_EQ(s.GetWeights().Nrows(), 2);
  EXPECT_EQ(s.GetWeights().MaximumAbsoluteValue(), 0.0);
  bool dumped = false;
  for (const auto& l : log.lines) dumped |= l.rfind("P(0): ", 0) == 0;
  EXPECT_TRUE(dumped);
}

TEST(SWLDA, DegreesOfFreedomAndCollinearColumns) {
  SWLDA s;
  std::vector<double> B, P;
  NEWMAT::Matrix X3(3, 1);
  NEWMAT::ColumnVector y3(3);
  X3 << 1.0 << 2.0 << 4.0;
  y3 << 1.0 << -1.0 << 1.0;
  EXPECT_EQ(s.StepCalc(X3, y3, {0}, B, P), 0);  // df = 2
  NEWMAT::Matrix X2 = X3.Rows(1, 2);
  NEWMAT::ColumnVector y2 = y3.Rows(1, 2);
  // One row fewer also takes away one degree of freedom, and StepCalc refuses the fit with -10.
  EXPECT_EQ(s.StepCalc(X2, y2, {0}, B, P), -10);

  // Columns 2 and 3 equal column 1; column 4 is constant.
  NEWMAT::Matrix X;
  NEWMAT::ColumnVector y;
  Synthetic(X, y);
  NEWMAT::Matrix Xc = X.Columns(1, 4);
  Xc.Column(2) = X.Column(1);
  Xc.Column(3) = X.Column(1) * 2.0;
  Xc.Column(4) = 3.0;
  std::vector<unsigned char> first{1, 0, 0, 0};
  ASSERT_EQ(s.StepCalc(Xc, y, first, B, P), 0);
  EXPECT_TRUE(std::isnan(P[1]));
  EXPECT_TRUE(std::isnan(P[2]));
  EXPECT_TRUE(std::isnan(P[3]));
  // Starts at 0 so that the -1 must come from SelectNextStep, which passes over the NaN p values.
  int next = 0;
  s.SelectNextStep(first, P, next);
  EXPECT_EQ(next, -1);
  // A selection that is collinear cannot be solved.
  EXPECT_EQ(s.StepCalc(Xc, y, {1, 1, 0, 0}, B, P), -10);
  std::list<std::string> msgs;
  // Columns 1 to 3 fit the labels equally well, but only the first may end up selected: once it is
  // in, the others have no p value to enter with.
  ASSERT_EQ(s.Train2(Xc, y, nullptr, msgs), 0);
  EXPECT_EQ(s.GetSelection(), first);
}

TEST(SWLDA, MaxIterAndStopFlag) {
  NEWMAT::Matrix X;
  NEWMAT::ColumnVector y;
  Synthetic(X, y);
  SWLDA s;
  s.SetMaxIter(1);
  std::list<std::string> msgs;
  ASSERT_EQ(s.Train2(X, y, nullptr, msgs), 0);
  int selected = 0;
  for (unsigned char b : s.GetSelection()) selected += b;
  EXPECT_EQ(selected, 1);

  SWLDA stopped;
  ClassifierProgress progress;
  // The stop is requested before training starts, so Train2 must return -1 and leave nothing to
  // classify with.
  progress.RequestStop();
  EXPECT_EQ(stopped.Train2(X, y, &progress, msgs), -1);
  EXPECT_FALSE(stopped.CanClassify());
}

TEST(SWLDA, SettingsAndTexts) {
  SWLDA s;
  std::ostringstream os;
  s.GetShortInfo(os);
  EXPECT_NE(os.str().find("Scalar P(0.05, 0.1) | Max Iter. : 300 | "), std::string::npos) << os.str();
  // P enter must be above 0 and strictly below p remove, which may reach 1.0 but not pass it. The
  // accepted pair 0.2, 0.3 comes last because the getters are checked against it after the loop.
  const struct {
    double in, out;
    int rc;
  } cases[] = {{0.1, 0.1, -10}, {0.05, 1.5, -10}, {0.05, 1.0, 0},
               {0.0, 0.5, -10}, {NAN, 0.5, -10},  {0.2, 0.3, 0}};
  for (const auto& c : cases) EXPECT_EQ(s.SetP(c.in, c.out), c.rc) << c.in << " " << c.out;
  EXPECT_EQ(s.GetPEnter(), 0.2);
  EXPECT_EQ(s.GetPRemove(), 0.3);
  std::ostringstream info;
  s.GetTrainingInfo(info);
  EXPECT_NE(info.str().find("Weights:\nSelected 0 features\n"), std::string::npos) << info.str();
}

TEST(SWLDA, SavedNodeRoundTripAndBadNodes) {
  NEWMAT::Matrix X;
  NEWMAT::ColumnVector y;
  Synthetic(X, y);
  SWLDA s;
  std::list<std::string> msgs;
  ASSERT_EQ(s.Train2(X, y, nullptr, msgs), 0);
  pugi::xml_document doc;
  pugi::xml_node node = doc.append_child("classifier");
  ASSERT_EQ(s.Write(node), 0);
  SWLDA back;
  ASSERT_EQ(back.Read(node), 0);
  EXPECT_EQ(back.GetSelection(), s.GetSelection());
  // The tolerance is relative, so a weight of exactly 0 must come back as exactly 0.
  for (int j = 1; j <= 40; ++j)
    EXPECT_NEAR(back.GetWeights()(j), s.GetWeights()(j), 1e-6 * std::fabs(s.GetWeights()(j)));
  EXPECT_EQ(back.GetW0(), 0.0);  // the bias is not saved
  EXPECT_TRUE(back.CanClassify());

  // Count must agree with the number of entries in IN and Weights. A node without Count is read
  // without error, yet still cannot classify.
  const struct {
    const char* what;
    const char* info;
    bool ok;
  } cases[] = {
      {"no count", "<info><IN>1</IN><Weights>2</Weights></info>", true},
      {"short IN", "<info Count='3'><IN>1\t0\t</IN><Weights>1\t2\t3\t</Weights></info>", false},
      {"short weights", "<info Count='2'><IN>1\t0\t</IN><Weights>1\t</Weights></info>", false},
      {"negative count", "<info Count='-2'><IN></IN><Weights></Weights></info>", false},
      {"bad number", "<info Count='1'><IN>1\t</IN><Weights>x\t</Weights></info>", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    pugi::xml_document d;
    const std::string text =
        std::string("<classifier short='SWLDA'><cfg p_Enter='0.05' p_Remove='0.1' MaxIter='9'/>") + c.info +
        "</classifier>";
    // The text must parse, so that a refusal below comes from Read and not from broken XML.
    ASSERT_TRUE(d.load_string(text.c_str()));
    SWLDA r;
    r = SWLDA();
    EXPECT_EQ(r.Read(d.child("classifier")) == 0, c.ok);
    EXPECT_FALSE(r.CanClassify());
  }
}

TEST(SWLDA, WeightsFileAndFailures) {
  const fs::path dir = fs::temp_directory_path() / ("vxswlda_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  pugi::xml_document d;
  d.load_string(
      "<classifier short='SWLDA'><info "
      "Count='3'><IN>1\t1\t1\t</IN><Weights>0.5\t-2\t3\t</Weights></info></classifier>");
  SWLDA s;
  ASSERT_EQ(s.Read(d.child("classifier")), 0);
  const std::string path = (dir / "w.txt").string();
  ASSERT_EQ(s.SaveToFile(path.c_str()), 0);
  std::ifstream f(path);
  std::stringstream all;
  all << f.rdbuf();
  // Each weight has its own line, and a closing 0 follows with no newline after it.
  EXPECT_EQ(all.str(), "0.5\n-2\n3\n0");
  // The folder "none" does not exist, so the file cannot be opened.
  EXPECT_NE(s.SaveToFile((dir / "none" / "w.txt").string().c_str()), 0);
  fs::remove_all(dir);
}

TEST(StepDiscriminant, PluginReleasesOnlyItsOwnClass) {
  std::string error;
  auto swlda = Vx::ClassifierBuilder::Load(std::string(QEX_PROGRAM_DIR) + "/StepDiscriminant.vxc", error);
  ASSERT_TRUE(swlda) << error;
  auto null = Vx::ClassifierBuilder::Load(std::string(QEX_PROGRAM_DIR) + "/VoidDecider.vxc", error);
  ASSERT_TRUE(null) << error;
  Vx::ClassifierBase* a = swlda->CreateInstance();
  Vx::ClassifierBase* b = null->CreateInstance();
  ASSERT_TRUE(a && b);
  EXPECT_EQ(a->GetShortName(), "SWLDA");
  // Each builder is handed the other's instance. It must answer -10 and leave the pointer alone,
  // since both are still released properly below.
  EXPECT_EQ(swlda->ReleaseInstance(&b), -10);
  EXPECT_EQ(null->ReleaseInstance(&a), -10);
  EXPECT_TRUE(a && b);
  Vx::ClassifierBase* none = nullptr;
  EXPECT_EQ(swlda->ReleaseInstance(&none), -20);
  EXPECT_EQ(swlda->ReleaseInstance(&a), 0);
  EXPECT_EQ(null->ReleaseInstance(&b), 0);
  EXPECT_EQ(a, nullptr);
  EXPECT_EQ(b, nullptr);
}

}  // namespace

/*
 * Exercises the classifier base class through Probe, a minimal subclass whose hooks record what
 * reaches them. Train turns rows and labels into matrices for DoTrain, while SaveToFile and
 * LoadFromFile go through WriteInfo and ReadInfo, and a hook's nonzero code comes back to the
 * caller. The remaining tests cover abstention, editing without a user and the stop flag.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/vxengine/classifier.h"

namespace fs = std::filesystem;

namespace {

// A classifier that remembers the shape it was trained on and keeps one value
// in each hook node.
class Probe : public Vx::ClassifierBase {
 public:
  Probe() : ClassifierBase("Probe", "Probe Classifier") {}
  int DoTrain(NEWMAT::Matrix& data, NEWMAT::ColumnVector& labels, ClassifierProgress*,
              std::list<std::string>&) override {
    rows = data.Nrows();
    cols = data.Ncols();
    // NEWMAT counts from 1, so this is the last label.
    lastLabel = labels(labels.Nrows());
    return 0;
  }
  int WriteInfo(pugi::xml_node& node) override {
    if (int rc = ClassifierBase::WriteInfo(node)) return rc;
    node.append_attribute("rows") = rows;
    return 0;
  }
  int ReadInfo(const pugi::xml_node& node) override {
    if (int rc = ClassifierBase::ReadInfo(node)) return rc;
    // A missing attribute reads as -1, so it is refused with -5 just like a negative count.
    rows = node.attribute("rows").as_int(-1);
    return rows < 0 ? -5 : 0;
  }
  bool CanEdit() const override { return true; }
  // Returns 1 so that a 0 from Edit shows this answer was not used.
  int DoEdit() override { return 1; }
  int rows = 0, cols = 0;
  double lastLabel = 0;
};

TEST(ClassifierBase, TrainHandsRowsAsTrials) {
  Probe p;
  EasyMat<float> data(3, 2, 1.0f);
  std::vector<int> labels{1, -1, 7};
  std::list<std::string> msgs;
  ASSERT_EQ(p.Train(data, labels, nullptr, msgs), 0);
  EXPECT_EQ(p.rows, 3);
  EXPECT_EQ(p.cols, 2);
  EXPECT_EQ(p.lastLabel, 7.0);
  labels.pop_back();
  EXPECT_EQ(p.Train(data, labels, nullptr, msgs), -1);
  EXPECT_FALSE(msgs.empty());
  // The missing label is put back below, so the uneven row is the only thing left to refuse.
  data[1].pop_back();  // ragged rows
  labels.push_back(0);
  EXPECT_EQ(p.Train(data, labels, nullptr, msgs), -1);
}

// Mode 0 compares the best score with the threshold, and a threshold of 0 switches it off. Mode 1
// wants a lead over the runner-up: 1.2 against 1.0 falls short of 0.5, while a lone score has no
// rival and is accepted.
TEST(ClassifierBase, AbstentionByThresholdMode) {
  const struct {
    int mode;
    double threshold;
    Vx::ScoreList scores;
    bool abstain;
  } cases[] = {
      {0, 0.0, {{"a", -5.0}, {"b", -6.0}}, false},  // 0 never abstains
      {0, 1.0, {{"a", 0.5}, {"b", 0.2}}, true},
      {0, 1.0, {{"a", 0.5}, {"b", 1.2}}, false},
      {1, 0.5, {{"a", 1.0}, {"b", 1.2}}, true},
      {1, 0.5, {{"a", 1.0}, {"b", 2.0}}, false},
      {1, 0.5, {{"a", 1.0}}, false},
  };
  for (auto c : cases) {
    Probe p;
    p.SetThresholdMode(c.mode);
    p.SetThreshold(c.threshold);
    EXPECT_EQ(p.IsAbstention(c.scores), c.abstain) << c.mode << " " << c.threshold;
  }
  Probe p;
  Vx::ScoreList s{{"a", 1.0}, {"b", 3.0}, {"c", 2.0}};
  EXPECT_EQ(p.GetBest(s), "b");
  p.SortScoresAscending(s);
  EXPECT_EQ(s.front().first, "a");
}

TEST(ClassifierBase, SavesAndReloadsThroughTheHooks) {
  const fs::path dir = fs::temp_directory_path() / ("vxbase_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const std::string path = (dir / "c.xml").string();
  Probe p;
  p.rows = 12;
  p.SetThreshold(0.25);
  p.SetThresholdMode(1);
  ASSERT_EQ(p.SaveToFile(path.c_str()), 0);
  Probe q;
  ASSERT_EQ(q.LoadFromFile(path.c_str()), 0);
  EXPECT_EQ(q.rows, 12);
  EXPECT_EQ(q.GetThreshold(), 0.25);
  EXPECT_EQ(q.GetThresholdMode(), 1);
  // An unwritable target is a failure, and the saved file stays whole.
  EXPECT_NE(p.SaveToFile((dir / "none" / "c.xml").string().c_str()), 0);
  // The temporary stream closes at the end of the statement, so the file is complete before it is
  // loaded.
  std::ofstream(path) << "<classifier short='Other'/>";
  EXPECT_NE(q.LoadFromFile(path.c_str()), 0);
  std::ofstream(path) << "<classifier short='Probe'><info rows='-3'/></classifier>";
  EXPECT_EQ(q.LoadFromFile(path.c_str()), -5);
  EXPECT_NE(q.LoadFromFile((dir / "missing.xml").string().c_str()), 0);
  fs::remove_all(dir);
}

TEST(ClassifierBase, EditAnswersCancelWhenNobodyCanAnswer) {
  Probe p;
  // The variable has to be set by whoever runs the tests; if it is not, the test stops before
  // calling Edit.
  ASSERT_STREQ(std::getenv("QEX_NONINTERACTIVE"), "1");
  EXPECT_EQ(p.Edit(), 0);
}

TEST(ClassifierProgress, StopFlag) {
  ClassifierProgress progress;
  EXPECT_FALSE(progress.IsStopRequested());
  progress.RequestStop();
  EXPECT_TRUE(progress.IsStopRequested());
  // Report still returns 0 after a stop request, so the stop has to be read from IsStopRequested.
  EXPECT_EQ(progress.Report("step"), 0);
}

}  // namespace

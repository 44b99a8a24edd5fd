/*
 * Loads classifier plug-ins from QEX_PROGRAM_DIR through ClassifierBuilder and checks what they
 * create, release and refuse. An instance comes from CreateInstance and goes back to the same
 * builder through ReleaseInstance, which answers 0 and nulls the caller's pointer, -10 for another
 * class or -20 for null. The last test covers files that Load must turn down with an error text.
 */
#include <gtest/gtest.h>

#include <regex>

#include "platform/vxengine/builder.h"

namespace {

// A classifier that no plug-in made. DoTrain is there to make the class concrete.
class Foreign : public Vx::ClassifierBase {
 public:
  Foreign() : ClassifierBase("F", "Foreign") {}
  int DoTrain(NEWMAT::Matrix&, NEWMAT::ColumnVector&, ClassifierProgress*, std::list<std::string>&) override {
    return 0;
  }
};

// A failed load is reported here but still returns an empty pointer, so callers must check it
// before use.
std::unique_ptr<Vx::ClassifierBuilder> LoadPlugin(const char* file) {
  std::string error;
  auto b = Vx::ClassifierBuilder::Load(std::string(QEX_PROGRAM_DIR) + "/" + file, error);
  EXPECT_TRUE(b) << error;
  return b;
}

TEST(VoidDecider, CreatesAndReleasesItsOwnClassifier) {
  auto b = LoadPlugin("VoidDecider.vxc");
  ASSERT_TRUE(b);
  // The names the selection list shows come from the builder itself.
  EXPECT_EQ(b->GetShortName(), "Null");
  EXPECT_EQ(b->GetLongName(), "Null Classifier");
  Vx::ClassifierBase* c = b->CreateInstance();
  ASSERT_TRUE(c);
  EXPECT_EQ(c->GetShortName(), "Null");
  EXPECT_EQ(c->GetLongName(), "Null Classifier");
  EXPECT_FALSE(c->GetCredits().empty());
  std::ostringstream os;
  c->GetShortInfo(os);
  EXPECT_NE(os.str().find("Null"), std::string::npos);

  Vx::ClassifierBase* none = nullptr;
  EXPECT_EQ(b->ReleaseInstance(&none), -20);
  EXPECT_EQ(b->ReleaseInstance(nullptr), -20);
  // It lives on the stack, so the builder must refuse it without deleting it.
  Foreign foreign;
  Vx::ClassifierBase* other = &foreign;
  EXPECT_EQ(b->ReleaseInstance(&other), -10);
  EXPECT_EQ(other, &foreign);
  EXPECT_EQ(b->ReleaseInstance(&c), 0);
  EXPECT_EQ(c, nullptr);
  // The "Version" column of the classifier chooser: the plug-in's file version.
  EXPECT_TRUE(std::regex_match(b->GetVersionInfo(), std::regex(R"(\d+\.\d+\.\d+\.\d+)"))) << b->GetVersionInfo();
}

TEST(VoidDecider, TrainsOnAnythingAndScoresZero) {
  auto b = LoadPlugin("VoidDecider.vxc");
  ASSERT_TRUE(b);
  Vx::ClassifierBase* c = b->CreateInstance();
  EasyMat<float> data(4, 3, 2.5f);
  std::vector<int> labels{1, 0, 1, 0};
  std::list<std::string> msgs;
  EXPECT_EQ(c->Train(data, labels, nullptr, msgs), 0);
  EXPECT_TRUE(c->CanClassify());
  NEWMAT::RowVector v(3);
  // NEWMAT sets every element to 7; the score must be 0 all the same.
  v = 7.0;
  EXPECT_EQ(c->GetScore(v), 0.0);
  Vx::ScoreList s{{"a", 0.0}, {"b", 1.0}};
  c->SortScoresFirstBest(s);
  // The higher score is the better one, so b with 1.0 moves ahead of a with 0.0.
  EXPECT_EQ(s.front().first, "b");
  EXPECT_EQ(b->ReleaseInstance(&c), 0);
}

TEST(ClassifierBuilder, RefusesWhatIsNoPlugin) {
  std::string error;
  EXPECT_FALSE(Vx::ClassifierBuilder::Load("VoidDecider.vxc", error));  // not absolute
  EXPECT_FALSE(error.empty());
  // Cleared before the next call, so that a text found afterwards belongs to that call.
  error.clear();
  EXPECT_FALSE(Vx::ClassifierBuilder::Load(std::string(QEX_PROGRAM_DIR) + "/missing.vxc", error));
  EXPECT_FALSE(error.empty());
  error.clear();
  // A loadable library without the entry points.
  EXPECT_FALSE(Vx::ClassifierBuilder::Load(std::string(QEX_PROGRAM_DIR) + "/libVxEngine.so", error));
  EXPECT_NE(error.find("CreateInstance"), std::string::npos);
}

}  // namespace

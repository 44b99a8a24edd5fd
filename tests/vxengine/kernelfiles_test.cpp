/*
 * Checks that alphabets and confusion matrices come back unchanged after a trip through a file,
 * and that bad input is refused without disturbing what is already held. The file tests write an
 * object into a scratch directory that the fixture makes and deletes around each test, read it
 * into a second object and compare the two. The remaining test covers symbol lookup and
 * probabilities purely in memory.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/vxengine/confusionmatrix.h"

namespace fs = std::filesystem;

namespace {

// The directory name carries the process id, so test programs running at the same time do not
// overwrite or delete each other's files.
class KernelFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() / ("vxfiles_" + std::to_string(::getpid()));
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }
  std::string Path(const char* name) const { return (dir / name).string(); }
  // The temporary stream closes at the end of the statement, so the text is on disk before the
  // caller reads it. An existing file of that name is replaced.
  void Put(const char* name, const std::string& text) const {
    std::ofstream(Path(name), std::ios::binary) << text;
  }
  fs::path dir;
};

// The question mark is the special symbol, not a member: it does not count in size() and marks an
// abstention in the matrix tests.
std::unique_ptr<Vx::VxLogicalAlphabet> Logical(std::initializer_list<const char*> texts) {
  auto a = std::make_unique<Vx::VxLogicalAlphabet>("Logical", new Vx::TLogicalSymbol<std::string>("?"),
                                                   new Vx::TLogicalSymbolCreator<std::string>());
  for (const char* t : texts) a->AddSymbol(new Vx::TLogicalSymbol<std::string>(t));
  return a;
}

TEST_F(KernelFiles, AlphabetsRoundTrip) {
  // The third text holds a space and XML's own special characters, so it survives only if writing
  // escapes them and reading restores them.
  auto lsa = Logical({"left", "right", "a b&<c>"});
  ASSERT_TRUE(lsa->Write(Path("l.abl").c_str()));
  auto l2 = Vx::CreateLogicalAlphabetFromFile(Path("l.abl").c_str());
  ASSERT_TRUE(l2);
  ASSERT_EQ(l2->size(), 3u);
  EXPECT_EQ(l2->GetSymbol(2)->GetText(), "a b&<c>");
  EXPECT_EQ(l2->GetSpecialSymbol()->GetText(), "?");
  EXPECT_EQ(l2->GetSymbolType(), "string");

  Vx::VxSemanticAlphabet ssa("Letters", new Vx::TSemanticSymbolCreator<char>());
  for (char c : {'A', 'B', 'C'}) ASSERT_TRUE(ssa.AddSymbol(new Vx::TSemanticSymbol<char>(c)));
  ASSERT_TRUE(ssa.SetSymbolsProb({{"A", 0.5}, {"B", 0.3}, {"C", 0.2}}));
  ASSERT_TRUE(ssa.Write(Path("s.abs").c_str()));
  auto s2 = Vx::CreateSemanticAlphabetFromFile(Path("s.abs").c_str());
  ASSERT_TRUE(s2);
  EXPECT_EQ(s2->GetSymbolType(), "char");
  // The comparison is exact, so the file must hold the probabilities with enough digits to restore
  // the same doubles.
  EXPECT_EQ(s2->GetSymbolsProb(), ssa.GetSymbolsProb());
  // The wrong kind of alphabet is refused.
  EXPECT_FALSE(Vx::CreateLogicalAlphabetFromFile(Path("s.abs").c_str()));
}

TEST(Alphabet, SymbolsAndProbabilities) {
  auto lsa = Logical({"A", "B"});
  EXPECT_FALSE(lsa->AddSymbol(new Vx::TLogicalSymbol<std::string>("A")));   // duplicate
  EXPECT_FALSE(lsa->AddSymbol(new Vx::TSemanticSymbol<std::string>("C")));  // wrong kind
  EXPECT_FALSE(lsa->AddSymbol(nullptr));
  EXPECT_EQ(lsa->size(), 2u);
  // With true the letter case must match; with false "b" finds "B".
  EXPECT_EQ(lsa->FindSymbol("b", true), nullptr);
  EXPECT_EQ(lsa->FindSymbol("b", false), lsa->GetSymbol(1));
  EXPECT_EQ(lsa->GetSymbol(2), nullptr);
  // This is a separate object with the same text, so IndexOf has to compare contents rather than
  // addresses.
  Vx::TLogicalSymbol<std::string> other("B");
  EXPECT_EQ(lsa->IndexOf(&other), 1);
  EXPECT_EQ(lsa->GetIndex(nullptr), -1);

  Vx::VxSemanticAlphabet ssa("S", new Vx::TSemanticSymbolCreator<char>());
  ssa.AddSymbol(new Vx::TSemanticSymbol<char>('x'));
  ssa.AddSymbol(new Vx::TSemanticSymbol<char>('y'));
  EXPECT_FALSE(ssa.SetSymbolsProb({{"x", 0.5}, {"y", 0.6}}));  // sum above 1
  EXPECT_FALSE(ssa.SetSymbolsProb({{"x", 0.5}, {"z", 0.5}}));  // unknown symbol
  // These values add up to 1, so the sum check alone would let them through; the range of the
  // single values must be checked too.
  EXPECT_FALSE(ssa.SetSymbolsProb({{"x", -0.5}, {"y", 1.5}}));
  // A symbol left out of the map gets probability 0, as y does here.
  EXPECT_TRUE(ssa.SetSymbolsProb({{"x", 1.0}}));
  EXPECT_DOUBLE_EQ(ssa.GetProb(ssa.GetSymbol(1)), 0.0);
  Vx::TSemanticSymbol<char> c;
  EXPECT_FALSE(c.TextIn("xy"));  // a char symbol holds one character
}

TEST_F(KernelFiles, ConfusionMatrixRoundTripAndCounts) {
  auto lsa = Logical({"A", "B", "C"});
  Vx::ConfusionMatrix cm;
  cm.SetName("session 1");
  cm.SetLSA(lsa.get(), false);
  ASSERT_TRUE(cm.IsValid());
  // The matrix is fed symbols that are not the alphabet's own objects; they are matched by
  // content.
  Vx::TLogicalSymbol<std::string> a("A"), c("C"), unknown("Z");
  EXPECT_TRUE(cm.TableInc(&a, &a));
  EXPECT_TRUE(cm.TableInc(&a, &c));
  EXPECT_TRUE(cm.TableInc(&c, nullptr));                  // abstention
  EXPECT_TRUE(cm.TableInc(&c, lsa->GetSpecialSymbol()));  // abstention
  EXPECT_FALSE(cm.TableInc(&unknown, &a));
  // The table is now A: 1 0 1 0, B: 0 0 0 0, C: 0 0 0 2, with abstentions in the last column. The
  // refused Z is not counted, which leaves 4.
  EXPECT_EQ(cm.GetAskedCount(), 4);
  EXPECT_EQ(cm.GetCorrectCount(), 1);
  EXPECT_EQ(cm.GetWrongCount(), 1);
  EXPECT_EQ(cm.GetAbstCount(), 2);
  EXPECT_EQ(cm.GetAskedVector(), (std::vector<int>{2, 0, 2}));
  EXPECT_EQ(cm.GetClassifiedVector(), (std::vector<int>{1, 0, 1, 2}));
  // A was asked twice and taken for C once, so 1 / 2. Added up along the row, the shares 0.5, 0,
  // 0.5 give 0.5, 0.5, 1.
  EXPECT_DOUBLE_EQ(cm.GetPerfMat()[0][2], 0.5);
  EXPECT_DOUBLE_EQ(cm.GetCumulativeMat()[0][2], 1.0);
  EXPECT_DOUBLE_EQ(cm.GetCumulativeMat()[0][1], 0.5);
  EXPECT_EQ(cm.GetIndexMap().at("C"), 2);

  ASSERT_TRUE(cm.Write(Path("m.cm").c_str()));
  Vx::ConfusionMatrix back;
  ASSERT_TRUE(back.Read(Path("m.cm").c_str()));
  EXPECT_EQ(back.GetName(), "session 1");
  EXPECT_EQ(back.GetMatrix(), cm.GetMatrix());
  EXPECT_EQ(back.GetLSA()->GetSpecialSymbol()->GetText(), "?");
  const Vx::ConfusionMatrix copy(back);
  EXPECT_EQ(copy.GetMatrix(), cm.GetMatrix());
  // An unwritable place fails and reports it.
  EXPECT_FALSE(cm.Write((dir / "no" / "such" / "m.cm").string().c_str()));
}

TEST_F(KernelFiles, CorruptMatrixFilesAreRefusedAndChangeNothing) {
  const std::string head =
      "<confusionmatrix name='x'><alphabet kind='logical' type='string' name='L'>"
      "<symbol text='A'/><symbol text='B'/></alphabet>";
  // Two symbols call for two rows of three counts, the third being abstentions. The large count
  // does not fit a 32-bit int.
  const struct {
    const char* what;
    std::string text;
  } cases[] = {
      {"too few columns", head + "<row>1 2</row><row>1 2 3</row></confusionmatrix>"},
      {"too many rows", head + "<row>1 2 3</row><row>1 2 3</row><row>1 2 3</row></confusionmatrix>"},
      {"negative count", head + "<row>1 -2 3</row><row>1 2 3</row></confusionmatrix>"},
      {"not a number", head + "<row>1 2 x</row><row>1 2 3</row></confusionmatrix>"},
      {"count overflows", head + "<row>1 2 99999999999</row><row>1 2 3</row></confusionmatrix>"},
      {"no alphabet", "<confusionmatrix><row>1 2</row></confusionmatrix>"},
      {"truncated", head + "<row>1 2 3</row><ro"},
      {"empty", ""},
  };
  Vx::ConfusionMatrix cm;
  ASSERT_TRUE(cm.Parse(head + "<row>1 2 3</row><row>4 5 6</row></confusionmatrix>"));
  const EasyMat<int> good = cm.GetMatrix();
  // One matrix goes through all the cases, so a load that stored some rows before failing would
  // show up in the comparison.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Put("bad.cm", c.text);
    EXPECT_FALSE(cm.Read(Path("bad.cm").c_str()));
    EXPECT_EQ(cm.GetMatrix(), good);
  }
  EXPECT_FALSE(cm.Read(Path("missing.cm").c_str()));
  // Two columns are too few for two symbols, since the abstention column is missing.
  EXPECT_FALSE(cm.SetMatrix(EasyMat<int>(2, 2, 0)));
  EXPECT_EQ(cm.GetMatrix(), good);
}

}  // namespace

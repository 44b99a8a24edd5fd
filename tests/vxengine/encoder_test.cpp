#include "platform/vxengine/encoder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include "platform/vxengine/controlinterface.h"
#include "platform/vxengine/corrector.h"
#include "platform/vxengine/metrics.h"

namespace fs = std::filesystem;

namespace {

// Logical symbols L0 L1 L2 (L2 the undo symbol) and semantic A B C with 0.5, 0.25, 0.25.
std::unique_ptr<Vx::TEncoder> Encoder() {
  auto* lsa = new Vx::VxLogicalAlphabet("L", new Vx::TLogicalSymbol<std::string>("-"),
                                        new Vx::TLogicalSymbolCreator<std::string>());
  for (const char* t : {"L0", "L1", "L2"}) lsa->AddSymbol(new Vx::TLogicalSymbol<std::string>(t));
  auto* ssa = new Vx::VxSemanticAlphabet("S", new Vx::TSemanticSymbolCreator<char>());
  for (char c : {'A', 'B', 'C'}) ssa->AddSymbol(new Vx::TSemanticSymbol<char>(c));
  ssa->SetSymbolsProb({{"A", 0.5}, {"B", 0.25}, {"C", 0.25}});
  auto enc = std::make_unique<Vx::TEncoder>("E");
  enc->SetLSA(lsa);
  enc->SetSSA(ssa);
  enc->SetUndo(lsa->GetSymbol(2));
  return enc;
}

const Vx::VxLogicalSymbol* L(const Vx::TEncoder& e, int i) {
  return static_cast<const Vx::VxLogicalSymbol*>(e.GetLSA()->GetSymbol(i));
}
const Vx::VxSemanticSymbol* S(const Vx::TEncoder& e, int i) {
  return static_cast<const Vx::VxSemanticSymbol*>(e.GetSSA()->GetSymbol(i));
}

// A -> L0, B -> L1 L0, C -> L1 L1: a prefix-free (Huffman) code.
void Huffman(Vx::TEncoder& e) {
  Vx::SymbolCodingMap m;
  m[S(e, 0)] = {L(e, 0)};
  m[S(e, 1)] = {L(e, 1), L(e, 0)};
  m[S(e, 2)] = {L(e, 1), L(e, 1)};
  ASSERT_TRUE(e.SetSymbolCodingMap("Huffman", m));
}

TEST(TEncoder, CodingChecksAndFigures) {
  auto e = Encoder();
  EXPECT_TRUE(e->CanGenerateEncoding());
  EXPECT_EQ(e->GetLSForCoding().size(), 2u);
  EXPECT_FALSE(e->CanEncode());
  Vx::SymbolCodingMap bad;
  bad[S(*e, 0)] = {L(*e, 2)};  // the undo symbol cannot be part of a codeword
  EXPECT_FALSE(e->SetSymbolCodingMap("x", bad));
  Vx::TLogicalSymbol<std::string> foreign("L0");
  bad[S(*e, 0)] = {&foreign};
  EXPECT_FALSE(e->SetSymbolCodingMap("x", bad));

  Vx::SymbolCodingMap prefix;  // A's codeword starts B's
  prefix[S(*e, 0)] = {L(*e, 0)};
  prefix[S(*e, 1)] = {L(*e, 0), L(*e, 1)};
  prefix[S(*e, 2)] = {L(*e, 1)};
  ASSERT_TRUE(e->SetSymbolCodingMap("x", prefix));
  EXPECT_FALSE(e->CanEncode());
  prefix.erase(S(*e, 1));
  ASSERT_TRUE(e->SetSymbolCodingMap("x", prefix));
  EXPECT_FALSE(e->CanEncode());  // B has no codeword

  Huffman(*e);
  EXPECT_TRUE(e->CanEncode());
  EXPECT_EQ(e->GetMinCodeWordLength(), 1);
  EXPECT_EQ(e->GetMaxCodeWordLength(), 2);
  EXPECT_DOUBLE_EQ(e->GetMeanCodeWordLength(), 1.5);
  EXPECT_DOUBLE_EQ(e->GetCodeEfficiency(), 1.0);  // H = 1.5 bits in 1.5 binary selections
  EXPECT_EQ(e->GetUsedLS(), (std::map<std::string, int>{{"L0", 2}, {"L1", 3}}));
  const auto prob = e->GetProbMapLS();
  EXPECT_DOUBLE_EQ(prob.at("L0"), 0.5);
  EXPECT_DOUBLE_EQ(prob.at("L1"), 0.5);
}

TEST(TEncoder, EncodeCleanAndDecode) {
  auto e = Encoder();
  Huffman(*e);
  Vx::LogicalSequence seq;
  ASSERT_TRUE(e->GetEncoding("BAC", seq));
  EXPECT_EQ(seq, (Vx::LogicalSequence{L(*e, 1), L(*e, 0), L(*e, 0), L(*e, 1), L(*e, 1)}));
  EXPECT_FALSE(e->GetEncoding("BAD", seq));
  EXPECT_EQ(e->EncodeOne(S(*e, 0), true), (Vx::LogicalSequence{L(*e, 2), L(*e, 0)}));

  // An abstention and a wrong selection undone disappear.
  const Vx::LogicalSequence raw{L(*e, 1), nullptr, L(*e, 1), L(*e, 2), L(*e, 0), L(*e, 0), L(*e, 1)};
  const Vx::LogicalSequence clean = e->CleanSequence(raw);
  std::vector<const Vx::VxSemanticSymbol*> out;
  Vx::LogicalSequence rest;
  ASSERT_TRUE(e->Decode(clean, out, &rest));
  EXPECT_EQ(out, (std::vector<const Vx::VxSemanticSymbol*>{S(*e, 1), S(*e, 0)}));
  EXPECT_EQ(rest, (Vx::LogicalSequence{L(*e, 1)}));
}

TEST(TEncoder, FileRoundTripAndCorruptFiles) {
  const fs::path dir = fs::temp_directory_path() / ("vxenc_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const std::string path = (dir / "e.enc").string();
  auto e = Encoder();
  Huffman(*e);
  ASSERT_TRUE(e->Write(path.c_str()));
  Vx::TEncoder back;
  ASSERT_EQ(back.Read(path.c_str()), 0);
  EXPECT_EQ(back.GetName(), "E");
  EXPECT_EQ(back.GetAlgorithm(), "Huffman");
  EXPECT_EQ(back.GetUndoRow(), 2);
  EXPECT_TRUE(back.CanEncode());
  EXPECT_EQ(back.EncodeOne(back.GetSSA()->FindSymbol("C", true), false).size(), 2u);
  EXPECT_DOUBLE_EQ(back.GetSSA()->GetProb(back.GetSSA()->FindSymbol("A", true)), 0.5);

  const std::string alphabets =
      "<alphabet kind='logical' type='string' name='L'><symbol text='a'/><symbol text='b'/></alphabet>"
      "<alphabet kind='semantic' type='char' name='S'><symbol text='x' prob='1'/></alphabet>";
  const struct {
    const char* what;
    std::string text;
  } cases[] = {
      {"codeword position out of range", "<encoder>" + alphabets + "<code symbol='x'>0 2</code></encoder>"},
      {"unknown semantic symbol", "<encoder>" + alphabets + "<code symbol='y'>0</code></encoder>"},
      {"unknown undo symbol", "<encoder undo='c'>" + alphabets + "</encoder>"},
      {"codeword uses undo", "<encoder undo='a'>" + alphabets + "<code symbol='x'>0</code></encoder>"},
      {"two codewords",
       "<encoder>" + alphabets + "<code symbol='x'>0</code><code symbol='x'>1</code></encoder>"},
      {"not an encoder", "<alphabet/>"},
      {"truncated", "<encoder>" + alphabets.substr(0, 40)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::ofstream(path, std::ios::trunc) << c.text;
    EXPECT_LT(back.Read(path.c_str()), 0);
    EXPECT_EQ(back.GetName(), "E");  // unchanged
  }
  EXPECT_EQ(back.Read((dir / "missing.enc").string().c_str()), -1);
  fs::remove_all(dir);
}

TEST(TEncoder, PermutationsVisitEveryOrder) {
  auto e = Encoder();
  int orders = 1;
  while (e->next_permutation_SSA()) ++orders;
  EXPECT_EQ(orders, 6);
  EXPECT_EQ(e->GetSSA()->GetSymbol(0)->GetText(), "A");
  EXPECT_DOUBLE_EQ(e->GetSSA()->GetProb(e->GetSSA()->FindSymbol("A", true)), 0.5);
  ASSERT_TRUE(e->next_permutation_LSA());
  EXPECT_EQ(e->GetUndoSymbol()->GetText(), "L2");
}

TEST(VxControlInterface, LiveSpellingAndEfficiency) {
  auto e = Encoder();
  Huffman(*e);
  Vx::VxControlInterface ci(e.get(), nullptr);
  EXPECT_TRUE(std::isnan(ci.GetESC()));
  // B (L1 L0), an abstention, a wrong L1 undone, then A (L0).
  for (const Vx::VxLogicalSymbol* l :
       {L(*e, 1), static_cast<const Vx::VxLogicalSymbol*>(nullptr), L(*e, 0), L(*e, 1), L(*e, 2), L(*e, 0)})
    ci.OnClassified(l);
  EXPECT_EQ(ci.GetText(), "BA");
  // Undo takes back the last selection: A's only one.
  ci.OnClassified(L(*e, 2));
  EXPECT_EQ(ci.GetText(), "B");
  ci.Reset();
  EXPECT_EQ(ci.GetText(), "");

  Vx::ConfusionMatrix cm;
  cm.SetLSA(e->GetLSA(), false);
  EasyMat<int> counts;
  counts.push_back({8, 1, 1, 0});
  counts.push_back({1, 8, 1, 0});
  counts.push_back({0, 0, 10, 0});
  ASSERT_TRUE(cm.SetMatrix(counts));
  ci.SetConfusionMatrix(&cm);
  const double esc = ci.GetESC(true);
  // Undo always right (E_U = 1); E = (1 + 0.1 + 0.1 E) / 0.8.
  EXPECT_NEAR(esc, 1.1 / 0.7, 1e-12);
  // A, B and C alike: codewords of 1, 2 and 2 selections, 5/3 on average.
  EXPECT_NEAR(ci.GetEfficiency(true), 1.0 / (5.0 / 3.0 * esc), 1e-15);
  // With their probabilities (0.5, 0.25, 0.25): 1.5 selections on average.
  EXPECT_NEAR(ci.GetEfficiency(false), 1.0 / (1.5 * esc), 1e-15);
}

// Codewords by logical positions, one a semantic symbol (A, B, C).
void Code(Vx::TEncoder& e, const std::vector<std::vector<int>>& words) {
  Vx::SymbolCodingMap m;
  for (std::size_t s = 0; s < words.size(); ++s)
    for (int l : words[s]) m[S(e, static_cast<int>(s))].push_back(L(e, l));
  ASSERT_TRUE(e.SetSymbolCodingMap("Hand", m));
}

// L0 right 90 %, 5 % L1, 5 % undo; L1 right 70 %, 10 % L0, 10 % undo, 10 %
// abstentions; undo right 90 %, 10 % abstentions.
Vx::ConfusionMatrix Uneven(const Vx::TEncoder& e) {
  Vx::ConfusionMatrix cm;
  cm.SetLSA(e.GetLSA(), false);
  EasyMat<int> counts;
  counts.push_back({18, 1, 1, 0});
  counts.push_back({2, 14, 2, 2});
  counts.push_back({0, 0, 9, 1});
  EXPECT_TRUE(cm.SetMatrix(counts));
  return cm;
}

TEST(VxControlInterface, RatingFollowsTheCoding) {
  // With the smart corrector each selection of a symbol costs a_s = (1 + w_s E_U) / p_ss
  // (E_U = 1 / (2 * 0.9 + 0.1 - 1)), so a semantic symbol costs the sum over its codeword.
  const double eu = 1 / 0.9, a0 = (1 + 0.05 * eu) / 0.9, a1 = (1 + 0.1 * eu) / 0.7;
  struct Case {
    const char* name;
    std::vector<std::vector<int>> words;  // A (0.5), B (0.25), C (0.25)
    double length, cost;                  // mean codeword length, selections per semantic symbol
  };
  const Case cases[] = {
      {"variable length", {{0}, {1, 0}, {1, 1}}, 1.5, 0.75 * a0 + 0.75 * a1},
      {"fixed length, mostly L0", {{0, 0}, {0, 1}, {1, 0}}, 2.0, 1.5 * a0 + 0.5 * a1},
      {"fixed length, mostly L1", {{1, 1}, {1, 0}, {0, 1}}, 2.0, 0.5 * a0 + 1.5 * a1},
  };
  std::vector<double> rated;
  for (const Case& c : cases) {
    auto e = Encoder();
    Code(*e, c.words);
    const Vx::ConfusionMatrix cm = Uneven(*e);
    Vx::SmartCorrector smart;
    Vx::VxControlInterface ci(e.get(), &cm);
    ci.SetErrorCorrector(&smart);
    EXPECT_NEAR(ci.GetEfficiency(), 1 / c.cost, 1e-12) << c.name;
    EXPECT_NEAR(ci.GetESC(), c.cost / c.length, 1e-12) << c.name;
    EXPECT_NEAR(ci.GetExpectedEncodedLength(100), 100 * c.cost, 1e-9) << c.name;
    rated.push_back(ci.GetEfficiency());
  }
  EXPECT_GT(rated[0], rated[1]);  // shorter codewords
  EXPECT_GT(rated[1], rated[2]);  // the reliable symbol used more

  // An encoder without a coding is rated by the matrix alone, as asked.
  auto bare = Encoder();
  const Vx::ConfusionMatrix cm = Uneven(*bare);
  Vx::VxControlInterface ci(bare.get(), &cm);
  EXPECT_DOUBLE_EQ(ci.GetESC(), Vx::GetESC(cm, 2, false));
  EXPECT_DOUBLE_EQ(ci.GetEfficiency(), 1 / ci.GetESC());
  EXPECT_TRUE(std::isnan(ci.GetExpectedEncodedLength(10)));
}

TEST(VxControlInterface, SymbolOrdersReassignTheCodeLetters) {
  auto e = Encoder();
  Code(*e, {{0, 0}, {0, 1}, {1, 0}});
  const Vx::ConfusionMatrix cm = Uneven(*e);
  Vx::VxControlInterface ci(e.get(), &cm);
  // Orders L0 L1 L2, L0 L2 L1, L1 L0 L2, L1 L2 L0, L2 L0 L1, L2 L1 L0: the
  // letters stand for L0 and L1 while L0 comes before L1, else for L1 and L0.
  std::vector<std::string> firstWords;
  std::vector<double> rated;
  do {
    ASSERT_TRUE(e->CanEncode());
    EXPECT_EQ(e->GetUndoSymbol()->GetText(), "L2");
    std::string w;
    for (const auto* l : e->EncodeOne(S(*e, 0), false)) w += l->GetText();
    firstWords.push_back(w);
    rated.push_back(ci.GetEfficiency());
  } while (e->next_permutation_LSA());
  EXPECT_EQ(firstWords, (std::vector<std::string>{"L0L0", "L0L0", "L1L1", "L1L1", "L0L0", "L1L1"}));
  for (std::size_t i = 0; i < rated.size(); ++i) EXPECT_DOUBLE_EQ(rated[i], rated[firstWords[i] == "L0L0" ? 0 : 2]);
  EXPECT_GT(rated[0], rated[2]);
  // Back in the first order with the first assignment.
  std::vector<std::string> words;
  for (int i = 0; i < 3; ++i) {
    words.emplace_back();
    for (const auto* l : e->EncodeOne(S(*e, i), false)) words.back() += l->GetText();
  }
  EXPECT_EQ(words, (std::vector<std::string>{"L0L0", "L0L1", "L1L0"}));
}

}  // namespace

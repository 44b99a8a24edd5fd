/*
 * Runs the coding generators on small encoders and compares what they leave behind. MakeEncoder
 * builds the encoder, a generator is bound to it by pointer, Generate writes a coding into it, and
 * Codewords reads that coding back. A search reports its candidates to a monitor, which can also
 * stop it. The random generators draw from one process-wide sequence, so a test that needs
 * repeatable draws must call SeedRand right before them.
 */
#include "spellerkit/codinggenerator.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QSpinBox>
#include <QTimer>

#include "platform/os/random.h"
#include "speller/encoder_fixture.h"
#include "spellerkit/randommaxaform.h"

using spellertest::Codewords;
using spellertest::MakeEncoder;
using Words = std::vector<std::string>;

namespace {

std::vector<std::string> Letters(int n) {
  std::vector<std::string> out;
  for (int i = 0; i < n; ++i) out.push_back(std::string(1, static_cast<char>('A' + i)));
  return out;
}

// Counts the candidates a search judges through its progress reports.
struct Counter {
  unsigned long calls = 0;
  // The callback holds a pointer to this Counter, so the Counter must still exist while the search
  // reports to it. Returning true lets the search go on.
  Vx::GeneratorMonitor Monitor() {
    return [this](unsigned long, unsigned long) {
      ++calls;
      return true;
    };
  }
};

}  // namespace

TEST(FixedLength, SortedCodewordsFollowCountingOrder) {
  struct Case {
    Words logical;
    int n;
    Words expected;
  };
  // Nine codewords fill 3^2 exactly, so two letters do. Five need three letters, as 2^2 = 4 is too
  // few, and take the first five of eight. A lone symbol gets the empty codeword.
  const Case cases[] = {
      {{"a", "b", "c"}, 9, {"aa", "ab", "ac", "ba", "bb", "bc", "ca", "cb", "cc"}},
      {{"x", "y"}, 5, {"xxx", "xxy", "xyx", "xyy", "yxx"}},
      {{"x", "y"}, 1, {""}},
  };
  for (const Case& c : cases) {
    auto e = MakeEncoder(c.logical, Letters(c.n));
    Vx::CodingGeneratorClassic g(e.get());
    ASSERT_TRUE(g.Generate());
    EXPECT_EQ(Codewords(*e), c.expected);
    EXPECT_EQ(e->GetAlgorithm(), "Fixed Length Sorted");
  }
}

TEST(FixedLength, LengthAndUnusedCodewords) {
  unsigned length = 0;
  std::uint64_t count = 0;
  // 3^2 = 9 falls short of 10, so the length rises to 3 and 27 - 10 = 17 codewords stay unused.
  ASSERT_TRUE(Vx::FixedCodewordLength(3, 10, length, count));
  EXPECT_EQ(length, 3u);
  EXPECT_EQ(count - 10, 17u);
  ASSERT_TRUE(Vx::FixedCodewordLength(3, 9, length, count));
  EXPECT_EQ(length, 2u);
  EXPECT_EQ(count, 9u);
  ASSERT_TRUE(Vx::FixedCodewordLength(1, 1, length, count));
  EXPECT_EQ(length, 0u);
}

TEST(FixedLength, RandomDrawsOnlyWithTwoOrMoreCodewordsAndContinuesTheSequence) {
  auto one = MakeEncoder({"x", "y"}, {"A"});
  platform::SeedRand(7);
  Vx::CodingGeneratorFixedRnd single(one.get());
  ASSERT_TRUE(single.Generate());
  EXPECT_EQ(platform::Rand(), platform::Random(7).Next());  // no value was drawn

  auto e = MakeEncoder({"a", "b", "c"}, Letters(9));
  Vx::CodingGeneratorFixedRnd g(e.get());
  // Seeded once for two runs: the second goes on where the first stopped, so it must give another
  // coding.
  platform::SeedRand(1);
  ASSERT_TRUE(g.Generate());
  const Words first = Codewords(*e);
  ASSERT_TRUE(g.Generate());
  EXPECT_NE(Codewords(*e), first);
  // The same start repeats the same coding, and every codeword is handed out once.
  platform::SeedRand(1);
  ASSERT_TRUE(g.Generate());
  EXPECT_EQ(Codewords(*e), first);
  // Nine symbols use up the whole table of 3^2 codewords, so sorting the shuffled coding must give
  // back the complete counting order.
  Words sorted = first;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(sorted, (Words{"aa", "ab", "ac", "ba", "bb", "bc", "ca", "cb", "cc"}));
}

TEST(FixedLength, UniformDrawStaysInRangeAndReachesEveryValue) {
  std::vector<int> seen(7, 0);
  for (int i = 0; i < 700; ++i) ++seen[Vx::UniformDraw(7)];
  // 700 draws give about 100 per value; 50 lies more than five standard deviations lower, so
  // chance alone hardly fails this.
  for (int s : seen) EXPECT_GT(s, 50);
  for (int i = 0; i < 100; ++i) EXPECT_LT(Vx::UniformDraw(100000), 100000u);  // two 15-bit parts
  EXPECT_EQ(Vx::UniformDraw(1), 0u);
}

TEST(CodingGenerators, FewerThanTwoCodingSymbolsFailAndKeepTheCoding) {
  auto e = MakeEncoder({"x", "y"}, {"A", "B"});
  Vx::CodingGeneratorClassic sorted(e.get());
  ASSERT_TRUE(sorted.Generate());
  // The undo symbol is not available for codewords, so naming one of the two leaves a single one.
  e->SetUndo(e->GetLSA()->GetSymbol(1));  // one symbol left to code with
  Vx::CodingGeneratorFixedRnd random(e.get());
  Vx::CodingGeneratorHuffman huffman(e.get());
  Vx::CodingGeneratorRandomMaxA randomMaxA(e.get());
  Vx::CodingGeneratorMaxA_SSA ssa(e.get());
  for (Vx::CodingGenerator* g :
       std::vector<Vx::CodingGenerator*>{&sorted, &random, &huffman, &randomMaxA, &ssa})
    EXPECT_FALSE(g->Generate()) << g->GetName();
  EXPECT_EQ(e->GetAlgorithm(), "Fixed Length Sorted");
}

TEST(CodingGenerators, ListedOnlyWithBothAlphabetsAndNoneWithoutEncoder) {
  auto e = MakeEncoder({"x", "y"}, {});
  Vx::CodingGeneratorClassic g(e.get());
  EXPECT_FALSE(g.CanGenerate());
  Vx::CodingGeneratorClassic unbound(nullptr);
  EXPECT_FALSE(unbound.CanGenerate());
  EXPECT_FALSE(unbound.Generate());
  EXPECT_FALSE(unbound.Edit(nullptr));
  EXPECT_FALSE(g.CanEdit());
}

TEST(Huffman, MergesLightestFirst) {
  struct Case {
    Words logical;
    std::vector<double> probs;
    Words expected;
  };
  // First case: B and C merge to 0.5 and tie with A, which comes first and gets x. Second: D, C
  // and B merge at once as x, y and z into a node of 0.6, so A with 0.4 is lighter and gets x, the
  // node y.
  const Case cases[] = {
      {{"x", "y"}, {0.5, 0.25, 0.25}, {"x", "yx", "yy"}},
      {{"x", "y", "z"}, {0.4, 0.3, 0.2, 0.1}, {"x", "yz", "yy", "yx"}},
      // Equal values: the lower index is taken first and gets the earlier symbol.
      {{"x", "y"}, {0.25, 0.25, 0.25, 0.25}, {"xx", "xy", "yx", "yy"}},
  };
  for (const Case& c : cases) {
    auto e = MakeEncoder(c.logical, Letters(static_cast<int>(c.probs.size())), c.probs);
    Vx::CodingGeneratorHuffman g(e.get());
    ASSERT_TRUE(g.Generate());
    EXPECT_EQ(Codewords(*e), c.expected);
    EXPECT_EQ(e->GetAlgorithm(), "Huffman Coding");
  }
}

TEST(Huffman, SingleSemanticSymbolGetsAnEmptyCoding) {
  auto e = MakeEncoder({"x", "y"}, {"A"}, {1.0});
  Vx::CodingGeneratorHuffman g(e.get());
  EXPECT_TRUE(g.Generate());
  // One codeword that is empty, not an empty list of codewords.
  EXPECT_EQ(Codewords(*e), Words{""});
}

TEST(MaxA, LogicalOrdersFromFirstAndLast) {
  // Two coding symbols in their first order: two candidates; in the last: one.
  auto e = MakeEncoder({"x", "y"}, {"A", "B", "C"}, {0.2, 0.3, 0.5});
  Vx::CodingGeneratorMaxA_LSA g(e.get());
  Counter first;
  g.SetMonitor(first.Monitor());
  ASSERT_TRUE(g.Generate());
  EXPECT_EQ(first.calls, 2u);
  // Codewords xx, xy, yx: (x, y) gives "x" the share 0.6, (y, x) only 0.4.
  EXPECT_NEAR(e->GetProbMapLS().at("x"), 0.6, 1e-9);

  // The search starts from the alphabet's own order. "y" before "x" already counts as the last
  // one, so position in the alphabet does not decide the order.
  auto last = MakeEncoder({"y", "x"}, {"A", "B", "C"});
  Vx::CodingGeneratorMaxA_LSA g2(last.get());
  Counter one;
  g2.SetMonitor(one.Monitor());
  ASSERT_TRUE(g2.Generate());
  EXPECT_EQ(one.calls, 1u);
}

TEST(MaxA, EqualFiguresKeepTheEarliestCandidate) {
  // Every order of equally likely symbols over a full table gives the same A.
  auto e = MakeEncoder({"x", "y"}, {"A", "B", "C", "D"});
  Vx::CodingGeneratorMaxA_SSA g(e.get());
  ASSERT_TRUE(g.Generate());
  // A tie must not replace the kept candidate, or the reversed coding yy, yx, xy, xx would be
  // left.
  EXPECT_EQ(Codewords(*e), (Words{"xx", "xy", "yx", "yy"}));
}

TEST(MaxA, OneIterationJudgesOneRandomAndAtMostTwoSemanticCandidates) {
  auto e = MakeEncoder({"x", "y"}, {"A", "B", "C"}, {0.2, 0.3, 0.5});
  Vx::CodingGeneratorRandomMaxA random(e.get());
  random.SetIterations(1);
  Counter r;
  random.SetMonitor(r.Monitor());
  ASSERT_TRUE(random.Generate());
  EXPECT_EQ(r.calls, 1u);
  EXPECT_TRUE(e->CanEncode());

  Vx::CodingGeneratorMaxA_SSA ssa(e.get());
  ssa.SetIterations(1);
  Counter s;
  ssa.SetMonitor(s.Monitor());
  ASSERT_TRUE(ssa.Generate());
  EXPECT_EQ(s.calls, 2u);
  // The last order of the semantic symbols has no next one: one candidate.
  auto last = MakeEncoder({"x", "y"}, {"C", "B", "A"});
  Vx::CodingGeneratorMaxA_SSA ssaLast(last.get());
  ssaLast.SetIterations(1);
  Counter l;
  ssaLast.SetMonitor(l.Monitor());
  ASSERT_TRUE(ssaLast.Generate());
  EXPECT_EQ(l.calls, 1u);
}

TEST(MaxA, RandomSearchFindsTheBestShareOfTheFirstSymbol) {
  auto e = MakeEncoder({"x", "y"}, {"A", "B", "C", "D"}, {0.1, 0.2, 0.3, 0.4});
  Vx::CodingGeneratorRandomMaxA g(e.get());
  // The best share needs xx for D and yy for A, which 2 of the 24 assignments give. With even
  // draws, 200 tries miss both with a chance of about 3 in 100 million, so the test can do without
  // a seed.
  g.SetIterations(200);
  ASSERT_TRUE(g.Generate());
  // xx for D (0.4) and the next likeliest with one x: share (2*0.4 + 0.3 + 0.2) / 2.
  EXPECT_NEAR(e->GetProbMapLS().at("x"), 0.65, 1e-9);
  EXPECT_EQ(e->GetAlgorithm(), "Random Max A");
}

TEST(MaxA, StoppedSearchOnACopyKeepsTheEncoder) {
  auto e = MakeEncoder({"x", "y"}, {"A", "B", "C"});
  Vx::CodingGeneratorClassic sorted(e.get());
  ASSERT_TRUE(sorted.Generate());
  Vx::CodingGeneratorRandomMaxA g(e.get());
  unsigned long reports = 0;
  // The tenth report returns false, and the count of exactly 10 below shows that no report follows
  // it.
  EXPECT_FALSE(Vx::GenerateOnCopy(g, *e, [&](unsigned long, unsigned long) { return ++reports < 10; }));
  EXPECT_EQ(reports, 10u);
  EXPECT_EQ(e->GetAlgorithm(), "Fixed Length Sorted");
  EXPECT_EQ(Codewords(*e), (Words{"xx", "xy", "yx"}));
  // The generator must be bound to the caller's encoder again, not left on the copy.
  EXPECT_EQ(g.GetEncoder(), e.get());
  // Run to the end, the copy becomes the encoder.
  g.SetIterations(5);
  EXPECT_TRUE(Vx::GenerateOnCopy(g, *e, {}));
  EXPECT_EQ(e->GetAlgorithm(), "Random Max A");
}

TEST(MaxA, CancelInTheDialogStillStoresTheCount) {
  auto e = MakeEncoder({"x", "y"}, {"A", "B"});
  Vx::CodingGeneratorRandomMaxA g(e.get());
  EXPECT_EQ(g.GetIterations(), 1000);
  EXPECT_TRUE(g.CanEdit());
  bool shown = false;
  // Edit blocks in the dialog's own event loop, so the callback is queued beforehand and runs
  // inside it. The checks in it are EXPECT, because an ASSERT would return early and leave the
  // dialog open.
  QTimer::singleShot(0, [&] {
    auto* d = dynamic_cast<TFormRandomMaxA*>(QApplication::activeModalWidget());
    if (!d) return;
    shown = true;
    EXPECT_EQ(d->windowTitle(), "Configuration");
    EXPECT_EQ(d->udIterations->value(), 1000);
    d->udIterations->setValue(40000);  // limited to 32767
    d->reject();
  });
  EXPECT_TRUE(g.Edit(nullptr));
  EXPECT_TRUE(shown);
  EXPECT_EQ(g.GetIterations(), 32767);
}

/*
 * Holds the random coding search against the separate classes that must give the same results: the
 * control interface for the rating, the fixed-length generator for the codewords and the table
 * shuffle for the order. Both sides draw from the global random sequence, so it is set back to the
 * same point before the second side runs.
 */
#include "spellerkit/randomsearch.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numeric>
#include <set>

#include "platform/os/random.h"
#include "speller/encoder_fixture.h"

using spellertest::Codewords;
using Words = std::vector<std::string>;

TEST(RandomCodingSearch, RatesAsTheControlLoopAndDrawsAsTheGenerator) {
  // Logical a b c d U (U the undo symbol): 7 semantic symbols take codewords
  // of 2 letters out of 16; rows of uneven reliability.
  auto e = spellertest::MakeEncoder({"a", "b", "c", "d", "U"}, {"s0", "s1", "s2", "s3", "s4", "s5", "s6"},
                                    {0.3, 0.2, 0.15, 0.1, 0.1, 0.1, 0.05});
  e->SetUndo(e->GetLSA()->FindSymbol("U", true));
  Vx::ConfusionMatrix cm;
  cm.SetLSA(e->GetLSA(), false);
  EasyMat<int> counts(5, 6, 2);
  // The diagonal runs 40, 55, 70, 85, 100, so letters differ in reliability and codings in rating.
  for (int r = 0; r < 5; ++r) counts[r][r] = 40 + 15 * r;
  ASSERT_TRUE(cm.SetMatrix(counts));
  Vx::StandardCorrector standard;
  Vx::SmartCorrector smart;
  for (const Vx::ErrorCorrector* corrector : {static_cast<const Vx::ErrorCorrector*>(&standard),
                                               static_cast<const Vx::ErrorCorrector*>(&smart)}) {
    speller::RandomCodingSearch search(*e);
    ASSERT_TRUE(search.Prepare(cm, corrector));
    // The generator writes into a copy, so its coding can be compared with the one Install puts
    // into e.
    Vx::TEncoder twin(*e);
    Vx::CodingGeneratorFixedRnd generator(&twin);
    Vx::VxControlInterface control(e.get(), &cm);
    control.SetErrorCorrector(corrector);
    std::set<double> ratings;
    for (int i = 0; i < 20; ++i) {
      // The state must be read before Next draws, as the generator replays the draws from it.
      const std::uint32_t seed = platform::GlobalRandom().State();
      ASSERT_TRUE(search.Next());
      const double eff = search.Efficiency();
      // Install has to come before GetEfficiency, which rates the coding now in e.
      ASSERT_TRUE(search.Install());
      EXPECT_NEAR(eff, control.GetEfficiency(), 1e-12);
      platform::SeedRand(seed);
      ASSERT_TRUE(generator.Generate());
      EXPECT_EQ(Codewords(twin), Codewords(*e));
      ratings.insert(eff);
    }
    // Guards against both sides agreeing on one constant figure.
    EXPECT_GT(ratings.size(), 10u);
  }
  // Nothing rates against a matrix of another size.
  Vx::ConfusionMatrix small;
  ASSERT_TRUE(small.SetMatrix(EasyMat<int>(2, 3, 1)));
  speller::RandomCodingSearch search(*e);
  EXPECT_FALSE(search.Prepare(small, nullptr));
  // Codings can still be drawn after a failed Prepare, but they have no rating.
  ASSERT_TRUE(search.Next());
  EXPECT_TRUE(std::isnan(search.Efficiency()));
}

TEST(RandomCodingSearch, ShuffledNumbersFollowTheTableShuffle) {
  // Ranges up to 32768 take one 15-bit draw, larger ones several.
  for (std::size_t n : {std::size_t{2}, std::size_t{841}, std::size_t{40000}}) {
    Vx::TLogicalSymbol<std::string> a("a"), b("b");
    Vx::CodewordTable table;
    // Sixteen letters over two symbols give 2^16 = 65536 codewords, enough for 40000.
    Vx::BuildCodewordTable({&a, &b}, 16, n, table);
    const Vx::CodewordTable sorted = table;
    platform::SeedRand(11);
    Vx::ShuffleCodewords(table);
    const int after = platform::Rand();
    std::vector<std::uint32_t> order(n);
    std::iota(order.begin(), order.end(), 0u);
    Vx::ShuffleDraws draws;
    draws.Prepare(n);
    platform::SeedRand(11);
    draws.Shuffle(order, platform::GlobalRandom());
    EXPECT_EQ(platform::Rand(), after) << n;  // as many draws
    // order[i] is the sorted row that the table shuffle put in place i.
    for (std::size_t i = 0; i < n; ++i) ASSERT_EQ(table.Row(i), sorted.Row(order[i])) << n << " " << i;
  }
}

/*
 * Runs small hand-built spellers through Vx::SimulateClassification and checks the walk that comes
 * back. A Speller pairs an encoder that has an undo symbol with a prior count matrix; the call
 * draws from the prior, rewrites the symbol list into what was typed, returns that length and
 * counts asked against drawn symbols in a second matrix. The first test scripts the draws, the
 * others leave them to the default. The last compares a long walk with the cost from
 * VxControlInterface and, by a chi-square test, with counts read from a reference file.
 */
#include "spellerkit/simulation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>

#include "platform/vxengine/controlinterface.h"
#include "speller/encoder_fixture.h"

using Words = std::vector<std::string>;

namespace {

// Logical a b c x U (U the undo symbol, "-" the abstention), one semantic symbol.
struct Speller {
  // Members are destroyed in reverse order, so prior goes before the encoder whose LSA it was
  // given.
  std::unique_ptr<Vx::TEncoder> encoder;
  Vx::ConfusionMatrix prior;
  // A list passed in needs a "U", which the body looks up as the undo symbol. Matrices written by
  // row number follow the list order: by default a is row 0 and U is row 4.
  explicit Speller(const Words& logical = {"a", "b", "c", "x", "U"}) {
    encoder = spellertest::MakeEncoder(logical, {"S"});
    encoder->SetUndo(encoder->GetLSA()->FindSymbol("U", true));
    prior.SetLSA(encoder->GetLSA(), false);
  }
  // ASSERT_TRUE returns from the function it stands in, which must therefore be void. A refused
  // matrix ends SetRows, but the calling test runs on.
  void SetRows(const EasyMat<int>& counts) { ASSERT_TRUE(prior.SetMatrix(counts)); }
  // Every row the same count in every column: draws pick columns evenly.
  void Uniform() {
    const std::size_t n = encoder->GetLSA()->size();
    // The extra column after the n symbols is the abstention, so five symbols give 5 rows of 6
    // tens.
    SetRows(EasyMat<int>(n, n + 1, 10));
  }
  const Vx::VxLogicalSymbol* L(const std::string& t) const {
    return static_cast<const Vx::VxLogicalSymbol*>(encoder->GetLSA()->FindSymbol(t, true));
  }
  Vx::LogicalList List(const Words& texts) const {
    Vx::LogicalList out;
    for (const auto& t : texts) out.push_back(t == "-" ? encoder->GetLSA()->GetSpecialSymbol() : L(t));
    return out;
  }
  static Words Texts(const Vx::LogicalList& seq) {
    Words out;
    for (const auto* s : seq) out.push_back(s ? s->GetText() : "*");
    return out;
  }
  // Draws that land in the middle of the wanted column of a uniform row.
  Vx::LongDraw Script(const Words& columns) const {
    auto list = std::make_shared<std::vector<std::int32_t>>();
    const int width = static_cast<int>(encoder->GetLSA()->size()) + 1;
    for (const auto& c : columns) {
      const int j = c == "-" ? width - 1 : encoder->GetLSA()->IndexOf(L(c));
      // The scale of 1,000,000 is split evenly over the columns. With width 6, x (j = 3) gives 7 *
      // 500000 / 6 = 583333, the middle of its range from 500000 to 666667.
      list->push_back(static_cast<std::int32_t>((2 * j + 1) * 500000 / width));
    }
    auto next = std::make_shared<std::size_t>(0);
    // The position is held by shared_ptr, so copies of the returned function continue one
    // sequence. It starts over after the last entry; columns must not be empty, because the modulo
    // divides by the list size.
    return [list, next] { return (*list)[(*next)++ % list->size()]; };
  }
};

int Count(const Vx::ConfusionMatrix& m, const Vx::TEncoder& e, const std::string& asked,
          const std::string& got) {
  const int i = e.GetLSA()->IndexOf(e.GetLSA()->FindSymbol(asked, true));
  const int j = got == "-" ? static_cast<int>(e.GetLSA()->size())
                           : e.GetLSA()->IndexOf(e.GetLSA()->FindSymbol(got, true));
  return m.GetMatrix()[i][j];
}

long long Total(const Vx::ConfusionMatrix& m) {
  long long t = 0;
  for (const auto& row : m.GetMatrix())
    for (int v : row) t += v;
  return t;
}

}  // namespace

TEST(SimulateClassification, ScriptedWalks) {
  struct Case {
    const char* what;
    Words asked, draws, typed;
    std::vector<std::pair<std::string, std::string>> counts;
  };
  // The counts list one pair per selection. In "unwanted undo cancels b", U is drawn while c is
  // asked; that removes b, so b is asked again before c, and three symbols take five selections.
  const Case cases[] = {
      {"wrong symbol, undo, repeat",
       {"a", "b"},
       {"x", "U", "a", "b"},
       {"x", "U", "a", "b"},
       {{"a", "x"}, {"U", "U"}, {"a", "a"}, {"b", "b"}}},
      {"first draw an unwanted undo", {"a"}, {"U", "a"}, {"U", "a"}, {{"a", "U"}, {"a", "a"}}},
      {"unwanted undo cancels b",
       {"a", "b", "c"},
       {"a", "b", "U", "b", "c"},
       {"a", "b", "U", "b", "c"},
       {{"a", "a"}, {"b", "b"}, {"c", "U"}, {"b", "b"}, {"c", "c"}}},
      {"a already undone: nothing to cancel",
       {"a", "U", "b"},
       {"a", "U", "U", "b"},
       {"a", "U", "U", "b"},
       {{"a", "a"}, {"U", "U"}, {"b", "U"}, {"b", "b"}}},
      {"abstention repeats the symbol", {"a"}, {"-", "a"}, {"-", "a"}, {{"a", "-"}, {"a", "a"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Speller sp;
    sp.Uniform();
    Vx::LogicalList seq = sp.List(c.asked);
    Vx::ConfusionMatrix post;
    EXPECT_EQ(Vx::SimulateClassification(*sp.encoder, seq, sp.prior, post, sp.Script(c.draws)),
              static_cast<int>(c.typed.size()));
    EXPECT_EQ(Speller::Texts(seq), c.typed);
    EXPECT_EQ(Total(post), static_cast<long long>(c.counts.size()));
    // A pair listed twice, such as b with b, is checked here for one count; its second count is
    // covered by the total above.
    for (const auto& [asked, got] : c.counts)
      EXPECT_GE(Count(post, *sp.encoder, asked, got), 1) << asked << got;
  }
}

TEST(SimulateClassification, PerfectAbstainingAndEmpty) {
  Speller sp;
  EasyMat<int> perfect(5, 6, 0);
  for (int i = 0; i < 5; ++i) perfect[i][i] = 7;
  sp.SetRows(perfect);
  Vx::LogicalList seq = sp.List({"a", "b", "c", "a"});
  Vx::ConfusionMatrix post;
  EXPECT_EQ(Vx::SimulateClassification(*sp.encoder, seq, sp.prior, post), 4);
  EXPECT_EQ(Speller::Texts(seq), (Words{"a", "b", "c", "a"}));
  EXPECT_EQ(Count(post, *sp.encoder, "a", "a"), 2);
  EXPECT_EQ(Total(post), 4);

  // A row that always abstains: the walk stops at 100 times the entry length.
  EasyMat<int> abstains = perfect;
  abstains[0] = {0, 0, 0, 0, 0, 9};
  sp.SetRows(abstains);
  seq = sp.List({"b", "a"});
  // The limit is 100 * 2 = 200. With 198 abstentions, two entries remain: the b in front and the a
  // at the back, which no draw can supply since row a has weight in the abstention column alone.
  EXPECT_EQ(Vx::SimulateClassification(*sp.encoder, seq, sp.prior, post), 200);
  EXPECT_EQ(seq.front()->GetText(), "b");
  EXPECT_EQ(seq.back()->GetText(), "a");
  EXPECT_EQ(Count(post, *sp.encoder, "a", "-"), 198);

  Vx::LogicalList empty;
  Vx::ConfusionMatrix fresh;
  // Even with nothing to type, the result matrix must get its LSA and five rows of zeros.
  EXPECT_EQ(Vx::SimulateClassification(*sp.encoder, empty, sp.prior, fresh), 0);
  ASSERT_NE(fresh.GetLSA(), nullptr);
  EXPECT_EQ(fresh.GetRowCount(), 5);
  EXPECT_EQ(Total(fresh), 0);
}

namespace {

// Regularised upper incomplete gamma Q(a, x), for the chi-square p value.
double GammaQ(double a, double x) {
  if (x <= 0) return 1.0;
  const double lg = std::lgamma(a);
  // Below a + 1 the power series of the lower function converges quickly, and its complement is
  // returned. Above, the continued fraction for Q is used directly.
  if (x < a + 1) {
    double sum = 1.0 / a, term = sum;
    for (int n = 1; n < 500; ++n) {
      term *= x / (a + n);
      sum += term;
      if (std::fabs(term) < std::fabs(sum) * 1e-15) break;
    }
    return 1.0 - sum * std::exp(-x + a * std::log(x) - lg);
  }
  double b = x + 1 - a, c = 1e300, d = 1 / b, h = d;
  for (int i = 1; i < 500; ++i) {
    const double an = -i * (i - a);
    b += 2;
    d = an * d + b;
    // Keeps the inversion below, and the division by c in the next round, away from zero.
    if (std::fabs(d) < 1e-300) d = 1e-300;
    c = b + an / c;
    if (std::fabs(c) < 1e-300) c = 1e-300;
    d = 1 / d;
    const double del = d * c;
    h *= del;
    if (std::fabs(del - 1) < 1e-15) break;
  }
  return std::exp(-x + a * std::log(x) - lg) * h;
}

}  // namespace

TEST(SimulateClassification, AgreesWithTheKernelCostAndTheNumpyWalk) {
  Speller sp({"a", "b", "c", "d", "U"});
  EasyMat<int> prior;
  prior.push_back({80, 5, 3, 2, 4, 6});
  prior.push_back({4, 82, 5, 3, 3, 3});
  prior.push_back({3, 4, 78, 6, 4, 5});
  prior.push_back({2, 3, 4, 85, 3, 3});
  prior.push_back({2, 2, 2, 2, 88, 4});
  sp.SetRows(prior);
  Vx::LogicalList seq;
  for (int i = 0; i < 25000; ++i)
    for (const char* t : {"a", "b", "c", "d"}) seq.push_back(sp.L(t));
  Vx::ConfusionMatrix post;
  const int typed = Vx::SimulateClassification(*sp.encoder, seq, sp.prior, post);
  Vx::VxControlInterface control(sp.encoder.get(), &sp.prior);
  const double esc = control.GetESC();
  // 25000 rounds of four symbols make 100000, so the quotient is the mean number of selections per
  // wanted symbol.
  EXPECT_NEAR(typed / 100000.0, esc, 0.02 * esc);

  std::ifstream ref(std::string(QEX_TEST_SOURCE_DIR) + "/simulation_numpy.txt");
  ASSERT_TRUE(ref) << "simulation_numpy.txt (made by simulation_numpy.py) is missing";
  std::string line;
  // The first line of the reference is skipped; the 5 x 6 counts follow row by row.
  std::getline(ref, line);
  std::vector<double> ours, theirs;
  for (int r = 0; r < 5; ++r)
    for (int c = 0; c < 6; ++c) {
      double v = 0;
      ref >> v;
      theirs.push_back(v);
      ours.push_back(post.GetMatrix()[r][c]);
    }
  // Chi-square test of independence on the 2 x 30 table of both walks.
  double sumOurs = 0, sumTheirs = 0;
  for (std::size_t i = 0; i < ours.size(); ++i) sumOurs += ours[i], sumTheirs += theirs[i];
  const double total = sumOurs + sumTheirs;
  double chi2 = 0;
  int cells = 0;
  for (std::size_t i = 0; i < ours.size(); ++i) {
    const double column = ours[i] + theirs[i];
    // A pair neither walk produced has expected counts of zero and would give 0 / 0. It also adds
    // no degree of freedom, hence the separate cell count.
    if (column == 0) continue;
    ++cells;
    const double e1 = column * sumOurs / total, e2 = column * sumTheirs / total;
    chi2 += (ours[i] - e1) * (ours[i] - e1) / e1 + (theirs[i] - e2) * (theirs[i] - e2) / e2;
  }
  // Two rows give cells - 1 degrees of freedom, and p is Q(df / 2, chi2 / 2). With all 30 cells
  // filled the first argument is 14.5.
  const double p = GammaQ((cells - 1) / 2.0, chi2 / 2.0);
  EXPECT_GT(p, 0.01) << "chi2 " << chi2 << " over " << cells - 1 << " df";
}

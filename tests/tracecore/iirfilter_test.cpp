#include "tracecore/filters/iirfilter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <numbers>
#include <string>
#include <valarray>
#include <vector>

#include "filtertestdata.h"

namespace {

using filtertest::Filtered;

void ExpectCoefficients(std::vector<double> const& got, std::string const& name, int poles) {
  const std::vector<double> want = filtertest::Ref(name);
  ASSERT_EQ(want.size(), static_cast<size_t>(poles) + 1) << name;
  ASSERT_GE(got.size(), want.size());
  for (size_t j = 0; j < want.size(); ++j)
    EXPECT_NEAR(got[j], want[j], 1e-12 * (1 + std::abs(want[j]))) << name << j;
}

bool IsIdentity(std::vector<double> const& a, std::vector<double> const& b) {
  for (size_t j = 0; j < a.size(); ++j)
    if (a[j] != (j == 0 ? 1.0 : 0.0) || b[j] != 0.0) return false;
  return true;
}

// ------------------------------------------------------------------ Chebyshev

TEST(ChebyshevFilterIIRSignal, DesignMatchesTheReference) {
  ChebyshevFilterIIRSignal f(nullptr);
  EXPECT_STREQ(f.GetName(), "IIR");
  EXPECT_TRUE(f.GetZeroPhase());
  EXPECT_EQ(f.GetPoles(), 4);
  EXPECT_DOUBLE_EQ(f.GetRipple(), 0.005);
  f.Init(250);
  f.SetChnParams(1, 30, false, true, 250);
  ExpectCoefficients(f.GetLowA(), "cheby.lowA", 4);
  ExpectCoefficients(f.GetLowB(), "cheby.lowB", 4);
  ExpectCoefficients(f.GetHighA(), "cheby.highA", 4);
  ExpectCoefficients(f.GetHighB(), "cheby.highB", 4);
}

TEST(ChebyshevFilterIIRSignal, UnsetBandIsTheIdentity) {
  ChebyshevFilterIIRSignal f(nullptr);
  f.Init(500);
  f.SetChnParams(0, 30, false, true, 500);
  EXPECT_TRUE(IsIdentity(f.GetHighA(), f.GetHighB()));
  EXPECT_FALSE(IsIdentity(f.GetLowA(), f.GetLowB()));
  double sa = 0, sb = 0;
  for (int j = 0; j <= 4; ++j) {
    sa += f.GetLowA()[j];
    sb += f.GetLowB()[j];
  }
  EXPECT_NEAR(sa / (1 - sb), 1.0, 1e-12) << "DC passes with gain 1";

  f.SetChnParams(0.5, 0, false, true, 500);
  EXPECT_TRUE(f.GetEnable()) << "the high-pass lies below half the rate";
  EXPECT_TRUE(IsIdentity(f.GetLowA(), f.GetLowB()));
  EXPECT_FALSE(IsIdentity(f.GetHighA(), f.GetHighB()));
}

TEST(ChebyshevFilterIIRSignal, ADesignWithoutABandSwitchesOffUntilABandIsGiven) {
  ChebyshevFilterIIRSignal f(nullptr);
  f.Init(500);
  f.SetChnParams(250, 30, false, true, 500);
  EXPECT_FALSE(f.GetEnable()) << "high-pass at half the rate and no notch";
  EXPECT_EQ(f.GetInvalidPreSamples(), 0u);
  // The switch is still on: a cut-off given later (a side bar, a toolbar)
  // filters at once, as the processor's filters start without any band.
  f.SetHiPassFreq(1);
  EXPECT_TRUE(f.GetEnable());
  EXPECT_EQ(f.GetInvalidPreSamples(), 1000u) << "two seconds at each end";
  EXPECT_EQ(f.GetInvalidPostSamples(), 1000u);
  const std::valarray<float> x = filtertest::RefBlock(500, 500);
  EXPECT_FALSE(filtertest::Same(Filtered(f, x), x));
  // Switched off by its owner, it stays off whatever band it gets.
  f.SetEnable(false);
  f.SetLoPassFreq(20);
  EXPECT_FALSE(f.GetEnable());
  EXPECT_TRUE(filtertest::Same(Filtered(f, x), x));
  // A copy carries the switch.
  ChebyshevFilterIIRSignal copy(f);
  copy.SetHiPassFreq(2);
  EXPECT_FALSE(copy.GetEnable());
}

// scipy.signal.lfilter with the same coefficients, each pass from rest.
TEST(ChebyshevFilterIIRSignal, OutputMatchesScipy) {
  const std::valarray<float> x = filtertest::RefBlock(320, 250);
  ChebyshevFilterIIRSignal once(nullptr);
  once.SetNotchFreq(50);
  once.Init(250);
  once.SetZeroPhase(false);
  once.SetChnParams(1, 30, true, true, 250);  // no notch section in this kind
  filtertest::ExpectNear(Filtered(once, x), "cheby.onepass.out", 2e-5);

  ChebyshevFilterIIRSignal2 withNotch(nullptr);
  withNotch.SetNotchFreq(50);
  withNotch.Init(250);
  withNotch.SetChnParams(1, 30, true, true, 250);
  filtertest::ExpectNear(Filtered(withNotch, x), "cheby2.zp.out", 2e-5);
}

// A Chebyshev section passes 1/sqrt(2) of the amplitude at its cut-off on
// one pass, as scipy finds for the same coefficients.
TEST(ChebyshevFilterIIRSignal, CutOffsAtMinusThreeDecibels) {
  struct Case {
    char const* name;
    double lo, hi, fc;
    size_t n, first, count;
  };
  for (Case c : {Case{"cheby.lp.gain_db", 30, 0, 30, 2500, 1500, 1000},
                 Case{"cheby.hp.gain_db", 0, 1, 1, 25000, 20000, 2500}}) {
    ChebyshevFilterIIRSignal f(nullptr);
    f.Init(250);
    f.SetZeroPhase(false);
    f.SetChnParams(c.hi, c.lo, false, true, 250);
    const std::valarray<float> y = Filtered(f, filtertest::Sine(c.n, c.fc, 250));
    const double db = filtertest::Db(filtertest::Amplitude(y, c.first, c.count, c.fc, 250));
    EXPECT_NEAR(db, filtertest::Ref(c.name).at(0), 0.01) << c.name;
    EXPECT_NEAR(db, -3.0, 0.05) << c.name;
  }
}

TEST(ChebyshevFilterIIRSignal, CopiesCarryTheDesign) {
  ChebyshevFilterIIRSignal2 f(nullptr);
  f.SetNotchFreq(50);
  f.Init(250);
  f.SetChnParams(1, 30, true, true, 250);
  const std::valarray<float> x = filtertest::RefBlock(320, 250);
  std::unique_ptr<FilterSignalBase> clone = f.Clone();
  ASSERT_NE(dynamic_cast<ChebyshevFilterIIRSignal2*>(clone.get()), nullptr);
  EXPECT_FALSE(clone->IsReady());
  EXPECT_TRUE(filtertest::Same(Filtered(*clone, x), Filtered(f, x)));
}

// Many long channels at once (the work is shared among threads, four
// channels a vector) give each channel the numbers it gets alone.
TEST(SectionCascade, ManyChannelsAsEachAlone) {
  ChebyshevFilterIIRSignal2 f(nullptr);
  f.SetNotchFreq(50);
  f.Init(250);
  f.SetChnParams(1, 30, true, true, 250);
  tracecore::SectionCascade cascade;
  ASSERT_TRUE(f.GetCascade(cascade));
  EXPECT_EQ(cascade.sections.size(), 5u) << "two pole pairs a pass, then the notch";
  const size_t n = size_t{1} << 19;
  const std::valarray<float> block = filtertest::RefBlock(n, 250);
  std::vector<std::valarray<float>> together(9, block), alone;
  for (size_t c = 0; c < together.size(); ++c) together[c] *= static_cast<float>(c + 1);
  alone = together;
  std::vector<float*> channels;
  for (auto& x : together) channels.push_back(&x[0]);
  cascade.Run(channels.data(), channels.size(), n);
  for (size_t c = 0; c < alone.size(); ++c) {
    float* one = &alone[c][0];
    cascade.Run(&one, 1, n);
    EXPECT_TRUE(filtertest::Same(together[c], alone[c])) << c;
  }
  EXPECT_TRUE(filtertest::Same(Filtered(f, together[0] * 0.0f + block), alone[0]));
}

// Zero phase over blocks longer than the filter keeps in one piece (a lone
// channel of over two million samples, four channels of over half a million)
// gives the numbers of one forward pass over the whole block in double and
// one backward pass over its result.
TEST(SectionCascade, LongZeroPhaseBlocksAsOnePass) {
  ChebyshevFilterIIRSignal f(nullptr);
  f.Init(500);
  f.SetChnParams(0.5, 30, false, true, 500);
  tracecore::SectionCascade cascade;
  ASSERT_TRUE(f.GetCascade(cascade));
  ASSERT_TRUE(cascade.zeroPhase);
  for (auto [count, n] :
       {std::pair<size_t, size_t>{1, (size_t{1} << 21) + 777}, {4, (size_t{1} << 19) + 333}}) {
    const std::valarray<float> block = filtertest::RefBlock(n, 500);
    std::vector<std::valarray<float>> channels(count, block);
    std::vector<float*> pointers;
    for (size_t c = 0; c < count; ++c) {
      channels[c] *= static_cast<float>(c + 1);
      pointers.push_back(&channels[c][0]);
    }
    std::valarray<float> want(n);
    std::vector<double> x(n);
    for (size_t c = 0; c < count; ++c) {
      for (size_t i = 0; i < n; ++i) x[i] = block[i] * static_cast<float>(c + 1);
      cascade.Pass(x.data(), x.data(), n);
      std::reverse(x.begin(), x.end());
      cascade.Pass(x.data(), x.data(), n);
      for (size_t i = 0; i < n; ++i) want[i] = static_cast<float>(x[n - 1 - i]);
      if (c == 0) cascade.Run(pointers.data(), count, n);
      EXPECT_TRUE(filtertest::Same(channels[c], want)) << count << " channels, channel " << c;
    }
  }
}

// A lone channel gives the numbers of the plain recursion, one pass or zero
// phase, for any number of sections and any length (blocks cut short, too
// short for blocks, a single sample).
TEST(SectionCascade, LoneChannelAsThePlainRecursion) {
  const double pi = std::numbers::pi;
  for (size_t count : {1, 2, 3, 4, 5, 6, 7})
    for (size_t n : {1, 2, 300, 511, 512, 513, 128 * 9 + 5, 100000})
      for (bool zeroPhase : {false, true}) {
        tracecore::SectionCascade cascade;
        cascade.zeroPhase = zeroPhase;
        for (size_t s = 0; s < count; ++s) {
          const double r = 0.9 + 0.012 * static_cast<double>(s),
                       w = pi * (0.05 + 0.1 * static_cast<double>(s));
          cascade.sections.push_back({0.3 + 0.1 * static_cast<double>(s), -0.2, 0.05 * static_cast<double>(s),
                                      2 * r * std::cos(w), -r * r});
        }
        const std::valarray<float> block = filtertest::RefBlock(n, 500);
        std::vector<double> x(std::begin(block), std::end(block));
        cascade.Pass(x.data(), x.data(), n);
        if (zeroPhase) {
          std::reverse(x.begin(), x.end());
          cascade.Pass(x.data(), x.data(), n);
          std::reverse(x.begin(), x.end());
        }
        std::valarray<float> want(n), got = block;
        for (size_t i = 0; i < n; ++i) want[i] = static_cast<float>(x[i]);
        float* one = &got[0];
        cascade.Run(&one, 1, n);
        EXPECT_TRUE(filtertest::Same(got, want))
            << count << " sections, " << n << " samples, zero phase " << zeroPhase;
      }
}

// Channels of many cascades in one call (sections counts from one to seven,
// equal counts with different coefficients sharing vectors, one pass next to
// zero phase, blocks of different lengths, long enough in all to share the
// work among threads) each get the numbers of the plain recursion through
// their own cascade; a channel with nothing to do is left as it is.
TEST(SectionCascade, ChannelsOfManyCascadesAsEachAlone) {
  const double pi = std::numbers::pi;
  auto make = [&](size_t count, double shift, bool zeroPhase) {
    tracecore::SectionCascade cascade;
    cascade.zeroPhase = zeroPhase;
    for (size_t s = 0; s < count; ++s) {
      const double k = static_cast<double>(s) + shift;
      const double r = 0.9 + 0.012 * k, w = pi * (0.05 + 0.1 * k);
      cascade.sections.push_back({0.3 + 0.1 * k, -0.2, 0.05 * k, 2 * r * std::cos(w), -r * r});
    }
    return cascade;
  };
  const std::vector<tracecore::SectionCascade> cascades = {
      make(4, 0.0, true), make(4, 0.3, true),  make(4, 0.6, true), make(4, 0.0, false),
      make(7, 0.1, true), make(1, 0.2, false), make(2, 0.4, true), tracecore::SectionCascade{}};
  struct Case {
    size_t cascade, n;
  };
  const Case cases[] = {{0, 200000}, {1, 200000}, {0, 200000}, {2, 200000}, {1, 200000}, {0, 200000},
                        {3, 200000}, {0, 200000}, {3, 200000}, {4, 150001}, {5, 99999},  {6, 4097},
                        {0, 4097},   {1, 4097},   {7, 5000},   {0, 1}};
  std::vector<std::valarray<float>> got, want;
  for (size_t k = 0; k < std::size(cases); ++k) {
    Case const& c = cases[k];
    tracecore::SectionCascade const& cascade = cascades[c.cascade];
    const std::valarray<float> block = filtertest::RefBlock(c.n, 500) * static_cast<float>(k + 1);
    std::vector<double> x(std::begin(block), std::end(block));
    if (!cascade.sections.empty()) {
      cascade.Pass(x.data(), x.data(), c.n);
      if (cascade.zeroPhase) {
        std::reverse(x.begin(), x.end());
        cascade.Pass(x.data(), x.data(), c.n);
        std::reverse(x.begin(), x.end());
      }
    }
    want.emplace_back(c.n);
    for (size_t i = 0; i < c.n; ++i) want.back()[i] = static_cast<float>(x[i]);
    got.push_back(block);
  }
  std::vector<tracecore::CascadeChannel> channels;
  for (size_t k = 0; k < std::size(cases); ++k)
    channels.push_back({&cascades[cases[k].cascade], &got[k][0], cases[k].n});
  tracecore::RunCascades(channels.data(), channels.size());
  for (size_t k = 0; k < std::size(cases); ++k)
    EXPECT_TRUE(filtertest::Same(got[k], want[k]))
        << "channel " << k << ": cascade " << cases[k].cascade << ", " << cases[k].n << " samples";
}

// A page's channels, each through a zero-phase filter of its own design with
// as many sections (so that they share vectors, on one thread), get the
// numbers of the plain recursion through their own cascade, whether the
// groups of four go two at a time or one is left over, and over blocks that
// end inside a run of four samples.
TEST(SectionCascade, PageOfChannelsOfTheirOwnDesignsAsEachAlone) {
  const double pi = std::numbers::pi;
  for (size_t channelCount : {6, 8, 12})
    for (size_t n : {5, 1029}) {
      std::vector<tracecore::SectionCascade> cascades(channelCount);
      std::vector<std::valarray<float>> got, want;
      for (size_t c = 0; c < channelCount; ++c) {
        cascades[c].zeroPhase = true;
        for (size_t s = 0; s < 4; ++s) {
          const double k = static_cast<double>(s) + 0.07 * static_cast<double>(c);
          const double r = 0.9 + 0.012 * k, w = pi * (0.05 + 0.1 * k);
          cascades[c].sections.push_back({0.3 + 0.1 * k, -0.2, 0.05 * k, 2 * r * std::cos(w), -r * r});
        }
        got.push_back(std::valarray<float>(filtertest::RefBlock(n, 500) * static_cast<float>(c + 1)));
        std::vector<double> x(std::begin(got.back()), std::end(got.back()));
        cascades[c].Pass(x.data(), x.data(), n);
        std::reverse(x.begin(), x.end());
        cascades[c].Pass(x.data(), x.data(), n);
        std::reverse(x.begin(), x.end());
        want.emplace_back(n);
        for (size_t i = 0; i < n; ++i) want.back()[i] = static_cast<float>(x[i]);
      }
      std::vector<tracecore::CascadeChannel> channels;
      for (size_t c = 0; c < channelCount; ++c) channels.push_back({&cascades[c], &got[c][0], n});
      tracecore::RunCascades(channels.data(), channels.size());
      for (size_t c = 0; c < channelCount; ++c)
        EXPECT_TRUE(filtertest::Same(got[c], want[c]))
            << channelCount << " channels, " << n << " samples, channel " << c;
    }
}

// Channels run together, four a vector, give each channel the numbers of the
// plain recursion for any number of sections, one pass or zero phase: five
// channels make a full group and a group of one whose idle lanes are never
// written back; seven make a full group and a group of three, which zero
// phase filters together.
TEST(SectionCascade, ChannelsTogetherAsThePlainRecursionForAnyCount) {
  const double pi = std::numbers::pi;
  for (size_t channelCount : {5, 7})
    for (size_t count : {1, 2, 3, 4, 5, 6, 7, 9})
      for (size_t n : {1, 3, 700})
        for (bool zeroPhase : {false, true}) {
          tracecore::SectionCascade cascade;
          cascade.zeroPhase = zeroPhase;
          for (size_t s = 0; s < count; ++s) {
            const double r = 0.88 + 0.01 * static_cast<double>(s),
                         w = pi * (0.07 + 0.09 * static_cast<double>(s));
            cascade.sections.push_back({0.25 + 0.1 * static_cast<double>(s), 0.15,
                                        -0.04 * static_cast<double>(s), 2 * r * std::cos(w), -r * r});
          }
          const std::valarray<float> block = filtertest::RefBlock(n, 500);
          std::vector<std::valarray<float>> got(channelCount, block);
          std::vector<float*> pointers;
          for (size_t c = 0; c < channelCount; ++c) {
            got[c] *= static_cast<float>(1.0 - 0.3 * static_cast<double>(c));
            pointers.push_back(&got[c][0]);
          }
          std::vector<std::valarray<float>> want(got);
          for (auto& w : want) {
            std::vector<double> x(std::begin(w), std::end(w));
            cascade.Pass(x.data(), x.data(), n);
            if (zeroPhase) {
              std::reverse(x.begin(), x.end());
              cascade.Pass(x.data(), x.data(), n);
              std::reverse(x.begin(), x.end());
            }
            for (size_t i = 0; i < n; ++i) w[i] = static_cast<float>(x[i]);
          }
          cascade.Run(pointers.data(), channelCount, n);
          for (size_t c = 0; c < channelCount; ++c)
            EXPECT_TRUE(filtertest::Same(got[c], want[c]))
                << channelCount << " channels, " << count << " sections, " << n << " samples, zero phase "
                << zeroPhase << ", channel " << c;
        }
}

// ------------------------------------------------------------------ notch section

TEST(NotchSection, DesignAtFiftyHertz) {
  tracecore::NotchSection s;
  s.Design(50, 500);
  const double c = std::cos(0.2 * std::numbers::pi), r = 0.988;
  const double k = (1 - 2 * r * c + r * r) / (2 - 2 * c);
  EXPECT_NEAR(s.a0, k, 1e-15);
  EXPECT_NEAR(s.a1, -2 * k * c, 1e-15);
  EXPECT_NEAR(s.a2, k, 1e-15);
  EXPECT_NEAR(s.b1, 2 * r * c, 1e-15);
  EXPECT_NEAR(s.b2, -r * r, 1e-15);

  s.Design(50, 250);
  const std::vector<double> want = filtertest::Ref("notch.ab");
  ASSERT_EQ(want.size(), 5u);
  const double got[] = {s.a0, s.a1, s.a2, s.b1, s.b2};
  for (int j = 0; j < 5; ++j) EXPECT_NEAR(got[j], want[j], 1e-14) << j;

  std::vector<double> in{2.0}, out{0.0};
  s.Apply(in.data(), out.data(), 1);
  EXPECT_DOUBLE_EQ(out[0], 2.0 * s.a0) << "a block of one sample";
}

// A notch at 0 Hz (the processor's "none" when the configured one lies above
// half the rate) or at or above half the rate has no design: no division by
// zero, no NaN, and with no band the filter is off.
TEST(NotchSection, OutsideTheBandIsOffInEveryKind) {
  const std::valarray<float> x = filtertest::RefBlock(500, 250);
  for (double notch : {0.0, 125.0, 200.0}) {
    ChebyshevFilterIIRSignal2 cheby(nullptr);
    FilterRecursive recursive(nullptr);
    for (FilterIIRBaseSignal* f :
         {static_cast<FilterIIRBaseSignal*>(&cheby), static_cast<FilterIIRBaseSignal*>(&recursive)}) {
      SCOPED_TRACE(std::string(f->GetName()) + " " + std::to_string(notch));
      f->SetNotchFreq(0);
      f->Init(250);
      f->SetEnable(true);
      f->SetNotch(true);
      f->SetNotchFreq(notch);
      f->SetEnable(true);
      EXPECT_FALSE(f->GetEnable());
      EXPECT_TRUE(filtertest::Same(Filtered(*f, x), x));
      f->SetLoPassFreq(30);
      f->SetEnable(true);
      EXPECT_TRUE(f->GetEnable());
      EXPECT_TRUE(filtertest::AllFinite(Filtered(*f, x)));
    }
    EXPECT_EQ(recursive.GetNotchSection().a0, 1.0);
    EXPECT_EQ(cheby.GetNotchSection().b1, 0.0);
  }
}

// ------------------------------------------------------------------ single-pole recursive

TEST(FilterRecursive, StageCorrectionOfTheCutOff) {
  struct Case {
    bool zeroPhase;
    double correction;
  };
  for (Case c : {Case{true, std::pow(4.0, 0.25)}, Case{false, std::pow(2.0, 0.25)}}) {
    FilterRecursive f(nullptr);
    EXPECT_EQ(f.GetNumStages(), 2);
    f.SetZeroPhase(c.zeroPhase);
    f.Init(500);
    f.SetChnParams(0.5, 30, false, true, 500);
    const double x = std::exp(-2 * std::numbers::pi * 30 * c.correction / 500);
    EXPECT_NEAR(f.GetLowB1(), x, 1e-15);
    EXPECT_NEAR(f.GetLowA0(), 1 - x, 1e-15);
    const double xh = std::exp(-2 * std::numbers::pi * 0.5 * c.correction / 500);
    EXPECT_NEAR(f.GetHighB1(), xh, 1e-15);
    EXPECT_NEAR(f.GetHighA0(), (1 + xh) / 2, 1e-15);
    EXPECT_NEAR(f.GetHighA1(), -(1 + xh) / 2, 1e-15);
  }
}

TEST(FilterRecursive, DesignDecidesTheSwitch) {
  FilterRecursive f(nullptr);
  f.Init(500);
  EXPECT_EQ(f.SetChnParams(250, 0, false, true, 500), -1) << "250 Hz is not below the integer half 250";
  EXPECT_FALSE(f.GetEnable());
  EXPECT_EQ(f.GetHighA0(), 1.0);
  EXPECT_EQ(f.GetHighB1(), 0.0);
  f.SetEnable(false);
  EXPECT_EQ(f.SetLoPassFreq(30), 0);
  EXPECT_TRUE(f.GetEnable()) << "a band switches it on whatever the switch said";
  EXPECT_EQ(f.SetNumStages(3), 2);
  EXPECT_EQ(f.GetNumStages(), 3);

  FilterRecursive at256(nullptr);
  at256.Init(256);
  at256.SetLoPassFreq(30);
  EXPECT_EQ(at256.GetInvalidPreSamples(), 512u);
  EXPECT_EQ(at256.GetInvalidPostSamples(), 512u);
}

TEST(FilterRecursive, OutputMatchesScipy) {
  FilterRecursive f(nullptr);
  f.SetNotchFreq(50);
  f.Init(250);
  f.SetChnParams(1, 30, true, true, 250);
  const std::vector<double> coef = filtertest::Ref("rec.coef");
  ASSERT_EQ(coef.size(), 5u);
  const double got[] = {f.GetHighA0(), f.GetHighA1(), f.GetHighB1(), f.GetLowA0(), f.GetLowB1()};
  for (int j = 0; j < 5; ++j) EXPECT_NEAR(got[j], coef[j], 1e-14) << j;
  filtertest::ExpectNear(Filtered(f, filtertest::RefBlock(320, 250)), "rec.zp.out", 2e-5);

  // Two stages forwards and backwards: where the nominal cut-off really sits.
  FilterRecursive low(nullptr);
  low.Init(250);
  low.SetLoPassFreq(30);
  const std::valarray<float> y = Filtered(low, filtertest::Sine(5000, 30, 250));
  const double db = filtertest::Db(filtertest::Amplitude(y, 2000, 1000, 30, 250));
  EXPECT_NEAR(db, filtertest::Ref("rec.lp.gain_db").at(0), 0.01);
}

TEST(FilterRecursive, CopiesKeepTheirStages) {
  FilterRecursive f(nullptr);
  f.SetNumStages(4);
  f.Init(250);
  f.SetChnParams(1, 30, false, true, 250);
  std::unique_ptr<FilterSignalBase> clone = f.Clone();
  auto* copy = dynamic_cast<FilterRecursive*>(clone.get());
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->GetNumStages(), 4);
  EXPECT_STREQ(copy->GetName(), "Recursive");
  const std::valarray<float> x = filtertest::RefBlock(320, 250);
  EXPECT_TRUE(filtertest::Same(Filtered(*copy, x), Filtered(f, x)));
  std::valarray<float> empty;
  EXPECT_EQ(f.Execute(nullptr, &empty), 0) << "nothing to filter";
}

}  // namespace

// Every form of the kernels written in four-double vectors (the portable one and each instruction
// set the processor has) on the same inputs, edges included: each form gives the portable form's
// bits, and the portable form the plain arithmetic's numbers.
#include <gtest/gtest.h>
#include <hwy/targets.h>

#include <cmath>
#include <complex>
#include <cstdint>
#include <cstring>
#include <limits>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

#include "vectorkernels/betafractions.h"
#include "vectorkernels/biquadcascade.h"
#include "vectorkernels/infomaxsteps.h"
#include "vectorkernels/int16rows.h"
#include "vectorkernels/lanetransform.h"
#include "vectorkernels/pixelrows.h"

namespace {

using Complex = std::complex<double>;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The instruction sets the kernels may run with here, the portable form first.
std::vector<int64_t> Forms() {
  // Zero drops any override left in place, so SupportedTargets() below reports what the processor
  // really has.
  hwy::SetSupportedTargetsForTest(0);
  std::vector<int64_t> forms{HWY_EMU128};
  // Takes the targets one bit at a time: bits & -bits isolates the lowest set bit and bits & (bits
  // - 1) clears it. From binary 1010 come 0010, then 1000, then the loop ends.
  for (int64_t bits = hwy::SupportedTargets(); bits != 0; bits &= bits - 1) {
    const int64_t t = bits & -bits;
    // The portable form already stands at the front and would run twice; the scalar target is left
    // out of the comparison altogether.
    if (t != HWY_EMU128 && t != HWY_SCALAR) forms.push_back(t);
  }
  return forms;
}

// Compares bytes rather than values, so equal NaN patterns pass, while 0.0 against -0.0 or two
// different NaN patterns fail. It stops at the first difference to keep the log short. T must have
// no padding bytes, as they would be compared too.
template <class T>
void ExpectSameBits(std::vector<T> const& want, std::vector<T> const& got, std::string const& form) {
  ASSERT_EQ(want.size(), got.size()) << form;
  for (size_t i = 0; i < want.size(); ++i)
    if (std::memcmp(&want[i], &got[i], sizeof(T)) != 0) {
      ADD_FAILURE() << form << ": value " << i << " differs from the portable form's";
      return;
    }
}

// run() under every form: each gives the portable form's result to the bit, which is returned.
template <class Run>
auto EveryForm(Run run) {
  // Empty until the first pass. Forms() puts the portable form first, so that result becomes the
  // reference for the later ones. run() is called once per form and must start from the same data
  // each time, so callers copy whatever a kernel changes in place.
  std::optional<decltype(run())> plain;
  for (int64_t form : Forms()) {
    hwy::SetSupportedTargetsForTest(form);
    auto got = run();
    // The override is global state; resetting it after each run keeps it from leaking into the
    // comparison, the next form or later tests.
    hwy::SetSupportedTargetsForTest(0);
    if (plain)
      ExpectSameBits(*plain, got, hwy::TargetName(form));
    else
      plain = std::move(got);
  }
  // Holds a value here, because Forms() returns at least the portable form.
  return *plain;
}

// Deterministic values in [-1, 1).
double Noise(uint64_t& s) {
  // The unsigned product and sum wrap modulo 2^64. The state is advanced through the reference, so
  // one seed gives one repeatable sequence.
  s = s * 6364136223846793005ULL + 1442695040888963407ULL;
  // The top 53 bits fit a double exactly. Dividing by 2^52 gives [0, 2), and subtracting 1 gives
  // [-1, 1); a shifted value of 2^52 becomes exactly 0.
  return static_cast<double>(s >> 11) / 4503599627370496.0 - 1.0;
}

// The little-endian bytes of 16-bit samples, from the smallest to the largest value and noise,
// one byte in (so that no sample is at an even address).
std::vector<unsigned char> Int16Bytes(size_t count, uint64_t seed) {
  // Byte 0 is padding: sample t occupies bytes 1 + 2t and 2 + 2t. The seed is a by-value copy, so
  // drawing noise here doesn't move the caller's sequence.
  std::vector<unsigned char> b(1 + 2 * count);
  for (size_t t = 0; t < count; ++t) {
    // Noise is drawn only from the third sample on. A count of 1 therefore holds just the smallest
    // value, and a count of 0 leaves the padding byte alone.
    int16_t v = t == 0   ? int16_t{-32768}
                : t == 1 ? int16_t{32767}
                         : static_cast<int16_t>(Noise(seed) * 32767);
    b[1 + 2 * t] = static_cast<unsigned char>(v & 0xff);
    // The shift of a negative value brings in sign bits, which the mask removes. For -32768 the
    // two bytes are 0x00 and 0x80.
    b[2 + 2 * t] = static_cast<unsigned char>((v >> 8) & 0xff);
  }
  return b;
}

// The reference for both int16 kernels. The bytes are joined as unsigned and then reinterpreted as
// signed, so 0x00, 0x80 gives 32768 and then -32768. Product and sum are formed in double and
// narrowed to float only at the end; the tests compare exactly, so narrowing earlier could show up
// as a difference.
float Scaled(unsigned char const* b, double gain, double offset) {
  const int16_t v = static_cast<int16_t>(static_cast<uint16_t>(b[0] | (b[1] << 8)));
  const double product = v * gain;
  return static_cast<float>(product + offset);
}

// The lengths lie below, at and above a four-value vector, and 67 leaves three values after
// sixteen full vectors. Both input and output start one element into their buffers, and the
// element before the output keeps -7 unless a kernel writes too early.
TEST(ScaleInt16ToFloat, EveryLengthGivesEachSampleRoundedOnce) {
  for (size_t count : {0, 1, 3, 4, 7, 67}) {
    const std::vector<unsigned char> bytes = Int16Bytes(count, count + 1);
    const double gain = 0.030518043793392843, offset = -3.25;
    const std::vector<float> got = EveryForm([&] {
      std::vector<float> out(count + 1, -7.0f);
      vectorkernels::ScaleInt16ToFloat(bytes.data() + 1, count, gain, offset, out.data() + 1);
      return out;
    });
    EXPECT_EQ(got[0], -7.0f) << "written before the start";
    for (size_t t = 0; t < count; ++t)
      EXPECT_EQ(got[1 + t], Scaled(bytes.data() + 1 + 2 * t, gain, offset)) << count << " " << t;
  }
}

// The output is row by row in time: sample t of signal s lands at (t - t0) * signals + s. With 3
// signals and t0 = 2, sample 2 of signal 1 is value 1.
TEST(ScaleInt16ToRows, RowsHoldEverySignalsSamples) {
  struct Case {
    size_t signals;
    long long t0, t1;
  };
  // Fewer and more signals than a vector, spans of no, one and odd samples, over a tile of rows.
  for (Case c :
       {Case{1, 0, 9}, Case{3, 2, 3}, Case{4, 1, 38}, Case{5, 0, 0}, Case{9, 3, 70}, Case{8, 0, 64}}) {
    // Must be at least the largest t1 of the cases, which is 70, or the kernel would be asked for
    // samples beyond a signal's block.
    const long long samples = 72;
    // Each signal's block at an odd byte of the record, none next to the one before.
    std::vector<long long> at(c.signals);
    // With 72 samples the blocks start 150 bytes apart, at 1, 151, 301 and so on. Each holds 144
    // bytes, which leaves a gap of 6 before the next.
    for (size_t s = 0; s < c.signals; ++s) at[s] = 1 + static_cast<long long>(s) * (2 * samples + 6);
    std::vector<unsigned char> record(static_cast<size_t>(at.back() + 2 * samples + 1));
    for (size_t s = 0; s < c.signals; ++s) {
      const std::vector<unsigned char> b = Int16Bytes(samples, 100 + s);
      // Skips the padding byte that Int16Bytes puts first; the odd address now comes from at[s].
      std::memcpy(record.data() + at[s], b.data() + 1, 2 * samples);
    }
    std::vector<double> gains(c.signals), offsets(c.signals);
    for (size_t s = 0; s < c.signals; ++s) {
      // Gain and offset differ from signal to signal, so a kernel that mixed up columns would give
      // wrong numbers.
      gains[s] = 0.1 / static_cast<double>(s + 3);
      offsets[s] = static_cast<double>(s) - 1.5;
    }
    const size_t rows = static_cast<size_t>(c.t1 - c.t0);
    const std::vector<float> got = EveryForm([&] {
      // One extra value behind the last row keeps -7 unless a kernel writes past the end. For the
      // empty span it is the whole buffer.
      std::vector<float> out(rows * c.signals + 1, -7.0f);
      vectorkernels::ScaleInt16ToRows(record.data(), at.data(), gains.data(), offsets.data(), c.signals, c.t0,
                                      c.t1, out.data());
      return out;
    });
    EXPECT_EQ(got.back(), -7.0f) << "written past the rows";
    for (long long t = c.t0; t < c.t1; ++t)
      for (size_t s = 0; s < c.signals; ++s)
        ASSERT_EQ(got[static_cast<size_t>(t - c.t0) * c.signals + s],
                  Scaled(record.data() + at[s] + 2 * t, gains[s], offsets[s]))
            << c.signals << " signals, sample " << t << " of signal " << s;
  }
}

TEST(PixelRowsFromSamples, ProductsTruncatedAndHeldOnThePage) {
  const std::vector<float> values = {0.0f,
                                     1.0f,
                                     -2.7f,
                                     2.7f,
                                     1e30f,
                                     -1e30f,
                                     std::numeric_limits<float>::infinity(),
                                     -std::numeric_limits<float>::infinity(),
                                     std::nanf(""),
                                     123.456f,
                                     -0.4f};
  const double scale = 3.5;
  const int origin = 40;
  // The expected row. NaN and out-of-range products are handled before the cast, since converting
  // them to int is undefined. The cast truncates toward zero: -2.7 * 3.5 = -9.45 gives -9, hence
  // row 31, and 2.7 gives row 49. The origin is added after the clamp, so the extremes are -999960
  // and 1000040.
  auto row = [&](float v) {
    const double p = v * scale;
    if (std::isnan(p) || p <= -1e6) return -1000000 + origin;
    if (p >= 1e6) return 1000000 + origin;
    return static_cast<int>(p) + origin;
  };
  // The input starts at the second value, so values.size() - 1 is the longest count that stays
  // inside the vector.
  for (size_t count : {size_t{0}, size_t{1}, size_t{5}, values.size() - 1}) {
    const std::vector<int> got = EveryForm([&] {
      std::vector<int> y(count + 1, -7);
      // From the second value on: no row at an aligned address.
      vectorkernels::PixelRowsFromSamples(values.data() + 1, count, scale, origin, y.data());
      return y;
    });
    for (size_t i = 0; i < count; ++i) EXPECT_EQ(got[i], row(values[1 + i])) << values[1 + i];
    EXPECT_EQ(got[count], -7);
  }
}

TEST(IncompleteBetaOfMany, EveryFormGivesTheSameValues) {
  struct Case {
    double a, b;
  };
  // A t test's (b = 1/2, a large), small and equal parameters, and parameters without a value.
  for (Case c : {Case{40.0, 0.5}, Case{2.5, 3.5}, Case{7.0, 7.0}, Case{0.0, 1.0}, Case{1.0, -2.0}}) {
    for (size_t n : {0, 1, 3, 16, 41}) {
      std::vector<double> x(n + 1);
      uint64_t seed = n;
      // Maps the noise from [-1, 1) to [0, 1), the range in which the function has a value.
      for (size_t i = 0; i < x.size(); ++i) x[i] = 0.5 + 0.5 * Noise(seed);
      const double edges[] = {0.0, 1.0, 0.5, -0.1, 1.5, kNaN};
      // Spreads the special arguments out, so that they share vectors with ordinary ones. The
      // index is (3 * i) % n: for n = 16 they land at 0, 3, 6, 9, 12 and 15. For n = 3 all of them
      // land on 0 and the last, 0.5, stays. With n = 0 the loop ends before the modulo is reached.
      for (size_t i = 0; i < n && i < std::size(edges); ++i) x[1 + 3 * i % n] = edges[i];
      // The logarithm of 1 / B(a, b), computed once for the whole run of x. For a = 0 it is not
      // finite, yet the result expected below is still NaN.
      const double lnGammas = std::lgamma(c.a + c.b) - std::lgamma(c.a) - std::lgamma(c.b);
      const std::vector<double> got = EveryForm([&] {
        std::vector<double> out(n);
        vectorkernels::IncompleteBetaOfMany(c.a, c.b, lnGammas, x.data() + 1, out.data(), n);
        return out;
      });
      for (size_t i = 0; i < n; ++i) {
        const double v = x[1 + i];
        // Written as a negated range test so that a NaN argument also takes this branch: both of
        // its comparisons are false.
        if (!(c.a > 0 && c.b > 0) || !(v >= 0.0 && v <= 1.0)) {
          EXPECT_TRUE(std::isnan(got[i])) << v;
        } else if (v == 0.0 || v == 1.0) {
          // The ends must come out exactly: 0 at x = 0 and 1 at x = 1, with no rounding allowed.
          EXPECT_EQ(got[i], v);
        } else {
          // In the interior only the range is checked against mathematics; beyond that, EveryForm
          // has already required identical bits from all forms.
          EXPECT_GE(got[i], 0.0);
          EXPECT_LE(got[i], 1.0);
          // I_x(a, a) is symmetric about one half.
          if (c.a == c.b && v == 0.5) EXPECT_NEAR(got[i], 0.5, 1e-14);
        }
      }
    }
  }
}

// ---------------------------------------------------------------- lane transforms

std::vector<Complex> Dft(std::vector<Complex> const& x) {
  // The defining sum, forward and unscaled, at a cost of n squared. Reducing k * t modulo n first
  // keeps the angle within one turn and so limits its rounding error: for n = 8, k = 5, t = 7 the
  // product 35 becomes 3.
  const size_t n = x.size();
  std::vector<Complex> y(n);
  for (size_t k = 0; k < n; ++k)
    for (size_t t = 0; t < n; ++t)
      y[k] += x[t] * std::polar(1.0, -2.0 * std::numbers::pi * static_cast<double>(k * t % n) / n);
  return y;
}

// The bins of `got` against the transform's, to a few rounding steps of the largest bin.
void ExpectBins(std::vector<Complex> const& want, Complex const* got, size_t bins, std::string const& what) {
  // Starting at 1 keeps the tolerance above zero even if the expected bins all vanish. It grows
  // with the square root of the full length, although only the first `bins` values are compared.
  double largest = 1.0;
  for (Complex const& v : want) largest = std::max(largest, std::abs(v));
  for (size_t k = 0; k < bins; ++k)
    ASSERT_LT(std::abs(got[k] - want[k]), 1e-13 * largest * std::sqrt(static_cast<double>(want.size())))
        << what << " bin " << k;
}

// Turns rows into one vector of doubles that ExpectSameBits can compare. Complex values become
// real, imaginary pairs in order, which is the layout of std::complex<double>, so the tests view
// the flat result as Complex again.
template <class T>
std::vector<double> Flat(std::vector<std::vector<T>> const& rows) {
  std::vector<double> flat;
  for (auto const& r : rows)
    for (T const& v : r) {
      if constexpr (std::is_same_v<T, Complex>) {
        flat.push_back(v.real());
        flat.push_back(v.imag());
      } else {
        flat.push_back(v);
      }
    }
  return flat;
}

// The counts cover less than a group of eight, exactly one group, and one group with three
// sequences left over (11). The lengths include 1, where a sequence has a single bin.
TEST(TransformRealSequences, EightAtATimeAndAPartialGroupGiveEachSequencesBins) {
  for (size_t n : {1, 2, 8, 32, 128})
    for (size_t count : {1, 3, 8, 11}) {
      std::vector<std::vector<double>> in(count, std::vector<double>(n));
      uint64_t seed = n * 31 + count;
      for (auto& row : in)
        for (double& v : row) v = Noise(seed);
      std::vector<double> twr, twi;
      vectorkernels::LaneTwiddles(n, twr, twi);
      const std::vector<double> zero(n, 0.0);
      const std::vector<double> got = EveryForm([&] {
        // A real sequence is settled by its first n / 2 + 1 bins, the rest being their conjugates:
        // 5 bins for n = 8.
        std::vector<std::vector<Complex>> out(count, std::vector<Complex>(n / 2 + 1));
        std::vector<Complex> spill(n / 2 + 1);
        std::vector<double const*> ins;
        std::vector<Complex*> outs;
        for (size_t c = 0; c < count; ++c) {
          ins.push_back(in[c].data());
          outs.push_back(out[c].data());
        }
        vectorkernels::LaneWork w;
        vectorkernels::TransformRealSequences(ins.data(), outs.data(), count, n, twr.data(), twi.data(),
                                              zero.data(), spill.data(), w);
        return Flat(out);
      });
      for (size_t c = 0; c < count; ++c) {
        std::vector<Complex> x(in[c].begin(), in[c].end());
        std::vector<Complex> want = Dft(x);
        // The kernel's bins carry a factor of 2 / n, bin 0 included: a sequence of eight ones has
        // a plain sum of 8 and gives 2 here.
        for (Complex& v : want) v *= 2.0 / static_cast<double>(n);
        // In the flat result, sequence c starts c * (n / 2 + 1) complex values in.
        ExpectBins(want, reinterpret_cast<Complex const*>(got.data()) + c * (n / 2 + 1), n / 2 + 1,
                   std::to_string(n) + " points, sequence " + std::to_string(c));
      }
    }
}

// The sequence plan of n = 4 m points as the FFT engine makes it.
struct Plan {
  // Needs n to be a multiple of 4, because m is an integer quarter. The radices are checked with
  // EXPECT, since a fatal assertion cannot return from a constructor.
  explicit Plan(size_t n) {
    const size_t m = n / 4;
    EXPECT_TRUE(vectorkernels::LaneRadices(m, radices));
    vectorkernels::LaneTwiddles(m, twRe, twIm);
    // Four factors for each k, stored at 4 * k + j, with the angle -2 pi j k / n. For n = 16,
    // entry 6 is k = 1, j = 2 and has the angle -pi / 4.
    for (size_t k = 0; k < m; ++k)
      for (size_t j = 0; j < 4; ++j) {
        const double angle = -2.0 * std::numbers::pi * static_cast<double>(j * k) / static_cast<double>(n);
        combineRe.push_back(std::cos(angle));
        combineIm.push_back(std::sin(angle));
      }
    // The angle -pi k / n is -2 pi k / (2 n), a step of the transform of 2 n real values. Both
    // ends are included, which makes n / 2 + 1 entries.
    for (size_t k = 0; k <= n / 2; ++k) {
      halfRe.push_back(std::cos(std::numbers::pi * static_cast<double>(k) / static_cast<double>(n)));
      halfIm.push_back(-std::sin(std::numbers::pi * static_cast<double>(k) / static_cast<double>(n)));
    }
    // Filled last because it stores raw pointers into the vectors, and a later push_back could
    // move their memory. A copied Plan would still point into the vectors of the one it was copied
    // from.
    lanes = {n,
             m,
             radices.data(),
             radices.size(),
             twRe.data(),
             twIm.data(),
             combineRe.data(),
             combineIm.data(),
             halfRe.data(),
             halfIm.data()};
  }
  std::vector<unsigned> radices;
  std::vector<double> twRe, twIm, combineRe, combineIm, halfRe, halfIm;
  vectorkernels::SequencePlan lanes;
};

TEST(TransformSequence, MixedRadixLengthsGiveTheTransform) {
  // Quarters of 1, 2, 3, 4, 5 and their products.
  for (size_t n : {4, 8, 12, 16, 20, 40, 96, 240}) {
    const Plan plan(n);
    std::vector<Complex> x(n);
    uint64_t seed = n;
    for (Complex& v : x) v = {Noise(seed), Noise(seed)};
    const std::vector<Complex> want = Dft(x);
    const double scale = 0.5;
    std::vector<Complex> scaled = want;
    for (Complex& v : scaled) v *= scale;
    for (bool inverse : {false, true}) {
      std::vector<Complex> expected = scaled;
      // Conjugating the input and the result of a forward transform gives the inverse one. There
      // is no division by n; only `scale` is applied, as in the forward direction.
      if (inverse) {
        std::vector<Complex> conj(n);
        for (size_t t = 0; t < n; ++t) conj[t] = std::conj(x[t]);
        expected = Dft(conj);
        for (Complex& v : expected) v = std::conj(v) * scale;
      }
      const std::vector<double> complexOut = EveryForm([&] {
        // The transform overwrites its data, so every form gets a fresh copy of x.
        std::vector<Complex> d = x;
        vectorkernels::LaneWork w;
        vectorkernels::TransformComplexSequence(plan.lanes, w, d.data(), inverse, scale);
        return Flat(std::vector<std::vector<Complex>>{d});
      });
      ExpectBins(expected, reinterpret_cast<Complex const*>(complexOut.data()), n,
                 "complex " + std::to_string(n));
      const std::vector<double> splitOut = EveryForm([&] {
        std::vector<double> re(n), im(n);
        for (size_t t = 0; t < n; ++t) {
          re[t] = x[t].real();
          im[t] = x[t].imag();
        }
        vectorkernels::LaneWork w;
        vectorkernels::TransformSplitSequence(plan.lanes, w, re.data(), im.data(), inverse, scale);
        // The imaginary parts go behind the real ones: bin k has its parts at k and n + k, against
        // 2 * k and 2 * k + 1 in the interleaved result.
        re.insert(re.end(), im.begin(), im.end());
        return re;
      });
      for (size_t k = 0; k < n; ++k) {
        EXPECT_EQ(splitOut[k], complexOut[2 * k]) << "split and interleaved agree, bin " << k;
        EXPECT_EQ(splitOut[n + k], complexOut[2 * k + 1]) << "split and interleaved agree, bin " << k;
      }
    }
    // 2 n real values through the n-point transform of their pairs.
    std::vector<Complex> real(2 * n);
    // The seed runs on from x, so these are new values. The zero imaginary parts let the same Dft
    // serve as the reference for all 2 n bins.
    for (size_t t = 0; t < 2 * n; ++t) real[t] = {Noise(seed), 0.0};
    std::vector<Complex> wantReal = Dft(real);
    for (Complex& v : wantReal) v *= scale;
    const std::vector<double> realOut = EveryForm([&] {
      std::vector<Complex> d = real, half(n);
      vectorkernels::LaneWork w;
      vectorkernels::TransformRealSequence(plan.lanes, w, d.data(), half.data(), scale);
      return Flat(std::vector<std::vector<Complex>>{d});
    });
    ExpectBins(wantReal, reinterpret_cast<Complex const*>(realOut.data()), 2 * n,
               "real " + std::to_string(2 * n));
  }
}

// With 17 taps, a transform of length 32 holds at most 32 - 17 + 1 = 16 input samples without
// wrapping round, so a block of 100 needs several pieces. The case of 16 taps at length 16 leaves
// room for just one sample.
TEST(ConvolvePieces, BlocksAddTheirFullConvolution) {
  struct Case {
    size_t taps, length, n, count;
  };
  for (Case c :
       {Case{1, 1, 1, 1}, Case{3, 8, 5, 2}, Case{17, 32, 100, 9}, Case{16, 16, 1, 3}, Case{5, 64, 333, 4}}) {
    uint64_t seed = c.taps * 7 + c.n;
    std::vector<double> taps(c.taps);
    for (double& v : taps) v = Noise(seed);
    std::vector<std::vector<double>> x(c.count, std::vector<double>(c.n));
    for (auto& row : x)
      for (double& v : row) v = Noise(seed);
    std::vector<double> twr, twi;
    vectorkernels::LaneTwiddles(c.length, twr, twi);
    // Returns the portable form's spectrum, so every form below convolves with the same numbers.
    // Its two halves, `length` values each, become the plan's two spectrum tables.
    const std::vector<double> spec = EveryForm([&] {
      std::vector<double> s(2 * c.length);
      vectorkernels::KernelSpectrum(taps.data(), taps.size(), c.length, twr.data(), twi.data(), s.data(),
                                    s.data() + c.length);
      return s;
    });
    const vectorkernels::PiecePlan plan{c.length, twr.data(), twi.data(), spec.data(),
                                        spec.data() + c.length};
    // The length of a full convolution: 100 samples and 17 taps give 116 values.
    const size_t total = c.n + c.taps - 1;
    const std::vector<double> got = EveryForm([&] {
      // The outputs start at zero, so that whatever a kernel adds to them is the convolution
      // alone.
      std::vector<std::vector<double>> y(c.count, std::vector<double>(total, 0.0));
      std::vector<double const*> xs;
      std::vector<double*> ys;
      for (size_t b = 0; b < c.count; ++b) {
        xs.push_back(x[b].data());
        ys.push_back(y[b].data());
      }
      vectorkernels::LaneWork w;
      vectorkernels::ConvolvePieces(plan, c.taps, xs.data(), c.count, c.n, ys.data(), w);
      return Flat(y);
    });
    for (size_t b = 0; b < c.count; ++b)
      for (size_t i = 0; i < total; ++i) {
        // The convolution by its definition. The test i >= j comes first because the indices are
        // unsigned and i - j would otherwise wrap.
        double want = 0.0;
        for (size_t j = 0; j < c.taps; ++j)
          if (i >= j && i - j < c.n) want += x[b][i - j] * taps[j];
        ASSERT_NEAR(got[b * total + i], want, 1e-12 * static_cast<double>(c.taps))
            << "block " << b << " at " << i;
      }
  }
}

// ---------------------------------------------------------------- recursive sections

using vectorkernels::BiquadSection;

// A stable low-pass section (a 2nd-order Butterworth at a tenth of the rate) and a high-pass one,
// turned slightly by k so that no two channels share their numbers.
BiquadSection Section(size_t k) {
  // Only a feed-forward coefficient moves with k, so the poles stay where they are, at a radius of
  // about 0.64, and every section remains stable. Even k gives the low-pass, odd k the high-pass:
  // k = 13 is a high-pass with a1 raised by 0.013.
  const double d = 1e-3 * static_cast<double>(k);
  if (k % 2 == 0)
    return {0.0674552738890719 + d, 0.1349105477781438, 0.0674552738890719, 1.1429805025399011,
            -0.4128015980961886};
  return {0.6389437261127494, -1.2778874522254988 + d, 0.6389437261127494, 1.1429805025399011,
          -0.4128015980961886};
}

// The cascade over one channel's samples as the plain recursion runs it, in double from rest,
// the five products summed left to right; zero phase runs it again backwards over the result.
std::vector<float> Plain(std::vector<float> const& in, std::vector<BiquadSection> const& s, bool zeroPhase) {
  // Widened once and narrowed only at the end, so the backward pass works on the unrounded doubles
  // of the forward pass.
  std::vector<double> v(in.begin(), in.end());
  auto pass = [&](bool backwards) {
    // The histories belong to one pass, so the backward run also starts from rest instead of
    // carrying on from the forward one.
    std::vector<double> x1(s.size()), x2(s.size()), y1(s.size()), y2(s.size());
    for (size_t i = 0; i < v.size(); ++i) {
      double& at = v[backwards ? v.size() - 1 - i : i];
      double u = at;
      for (size_t k = 0; k < s.size(); ++k) {
        // The feedback terms are added, so b1 and b2 already carry the sign they need. The order
        // of the sums matters, because the test compares the resulting floats exactly.
        double y = s[k].a0 * u;
        y += s[k].a1 * x1[k];
        y += s[k].a2 * x2[k];
        y += s[k].b1 * y1[k];
        y += s[k].b2 * y2[k];
        // The older value has to be taken over before the newer one is overwritten, for the inputs
        // and the outputs alike.
        x2[k] = x1[k];
        x1[k] = u;
        y2[k] = y1[k];
        y1[k] = y;
        // The output of this section is the input of the next; after the last one it replaces the
        // sample.
        u = y;
      }
      at = u;
    }
  };
  pass(false);
  if (zeroPhase) pass(true);
  return std::vector<float>(v.begin(), v.end());
}

// The scratch of a group (and its partner's lanes), at a 32-byte boundary.
struct Scratch {
  // Owns the memory that At() hands out, so the object must outlive the pointer. Another call to
  // At() reassigns the store and may invalidate the earlier pointer.
  std::vector<double> store;
  void* At(size_t doubles) {
    // Four spare doubles are 32 bytes, more than the 31 that moving up to a 32-byte boundary can
    // cost, so std::align finds room.
    store.assign(doubles + 4, 0.0);
    void* p = store.data();
    size_t space = store.size() * sizeof(double);
    return std::align(vectorkernels::kV4Align, doubles * sizeof(double), p, space);
  }
};

TEST(RunBiquadCascade, EveryChannelGetsThePlainRecursionsNumbers) {
  struct Case {
    int live;
    size_t sections, n;
    bool zeroPhase, pair;
  };
  // A lone channel and groups of two to four, every built count of sections and one above
  // them, blocks of one sample, odd ones and those long enough for a lone channel's blocks of
  // sections; zero phase alone, in chunks, and two groups together.
  const Case cases[] = {{1, 1, 1, false, false},  {1, 3, 1031, false, false}, {1, 6, 2049, true, false},
                        {1, 7, 301, true, false}, {2, 2, 7, false, false},    {3, 5, 1, true, false},
                        {4, 4, 515, true, false}, {4, 7, 33, false, false},   {4, 1, 300, true, true},
                        {3, 6, 9, true, true},    {4, 3, 1027, false, false}, {1, 4, 1024, false, false}};
  for (Case const& c : cases) {
    const int groups = c.pair ? 2 : 1;
    // There are always four channels per group, even with fewer live lanes, and each has one extra
    // sample in front to reveal an early write.
    std::vector<std::vector<float>> samples(4 * groups, std::vector<float>(c.n + 1));
    std::vector<std::vector<BiquadSection>> sections(4 * groups);
    uint64_t seed = c.n + c.sections;
    for (size_t ch = 0; ch < samples.size(); ++ch) {
      for (float& v : samples[ch]) v = static_cast<float>(100.0 * Noise(seed));
      // Steps of 13 between channels exceed the largest section count, 7, so no two channels are
      // given the same k.
      for (size_t k = 0; k < c.sections; ++k) sections[ch].push_back(Section(ch * 13 + k));
    }
    std::string what = std::to_string(c.live) + " lanes, " + std::to_string(c.sections) + " sections, " +
                       std::to_string(c.n) + " samples" + (c.zeroPhase ? ", zero phase" : "") +
                       (c.pair ? ", a pair" : "");
    const std::vector<float> got = EveryForm([&] {
      std::vector<std::vector<float>> data = samples;
      std::vector<vectorkernels::CascadeGroup> g(groups);
      std::vector<std::vector<vectorkernels::LaneBiquad>> laneStore(groups);
      Scratch laneScratch[2], scratch;
      for (int k = 0; k < groups; ++k) {
        auto* lanes = static_cast<vectorkernels::LaneBiquad*>(
            laneScratch[k].At(c.sections * sizeof(vectorkernels::LaneBiquad) / sizeof(double)));
        for (size_t s = 0; s < c.sections; ++s)
          for (int l = 0; l < 4; ++l) {
            // Lanes beyond the live ones repeat the coefficients of lane 0, and further down its
            // sample pointer, so all four lanes are filled. With three live lanes, lane 3 points
            // at the samples of lane 0 and its own channel is never passed on.
            BiquadSection const& b = sections[4 * k + (l < c.live ? l : 0)][s];
            lanes[s].a0[l] = b.a0;
            lanes[s].a1[l] = b.a1;
            lanes[s].a2[l] = b.a2;
            lanes[s].b1[l] = b.b1;
            lanes[s].b2[l] = b.b2;
          }
        g[k].sections = sections[4 * k].data();
        g[k].laneSections = lanes;
        g[k].count = c.sections;
        // Data from the second sample on: no lane starts at an aligned address.
        for (int l = 0; l < 4; ++l) g[k].lanes[l] = data[4 * k + (l < c.live ? l : 0)].data() + 1;
        g[k].live = c.live;
        g[k].n = c.n;
        g[k].zeroPhase = c.zeroPhase;
        g[k].single = c.live == 1;
      }
      if (c.zeroPhase) {
        // Chunks of 100 samples; a pair takes its block in one.
        const size_t per = c.pair ? 8 : c.live == 1 ? 1 : 4;
        g[0].chunk = c.pair ? c.n : std::min<size_t>(c.n, 100);
        // Rounds up: 301 samples in chunks of 100 make 4 chunks. A pair has its whole block as the
        // chunk and so gets one.
        const size_t chunks = (c.n + g[0].chunk - 1) / g[0].chunk;
        // Room for one chunk of samples plus a history for every chunk, each times the lanes. It
        // is set on the first group only, also for a pair.
        g[0].scratch = scratch.At((g[0].chunk + chunks * vectorkernels::HistoryLength(c.sections)) * per);
      }
      if (c.pair) g[0].partner = &g[1];
      // Called once even for a pair; the second group is reached through `partner`, and its
      // channels are checked like those of the first.
      vectorkernels::RunBiquadCascade(g[0]);
      std::vector<float> flat;
      for (auto const& ch : data) flat.insert(flat.end(), ch.begin(), ch.end());
      return flat;
    });
    for (int k = 0; k < groups; ++k)
      for (int l = 0; l < 4; ++l) {
        std::vector<float> const& in = samples[4 * k + l];
        // Each channel takes n + 1 values in the flat result: lane 2 of group 1 with n = 9 starts
        // at 6 * 10 = 60.
        float const* out = got.data() + (4 * k + l) * (c.n + 1);
        EXPECT_EQ(out[0], in[0]) << what << ": written before the block";
        // A live lane must match the plain recursion; the channel of an idle lane must come back
        // as it went in.
        const std::vector<float> want =
            l < c.live ? Plain(std::vector<float>(in.begin() + 1, in.end()), sections[4 * k + l], c.zeroPhase)
                       : std::vector<float>(in.begin() + 1, in.end());
        for (size_t i = 0; i < c.n; ++i)
          ASSERT_EQ(out[1 + i], want[i]) << what << ": lane " << l << " of group " << k << ", sample " << i;
      }
  }
}

// ---------------------------------------------------------------- Infomax steps

TEST(InfomaxSteps, EveryFormGivesTheSameSteps) {
  for (size_t n : {1, 3, 5, 8}) {
    const size_t frames = 37, block = 7;
    uint64_t seed = n;
    std::vector<double> xs(frames * n), m(n * n);
    for (double& v : xs) v = Noise(seed);
    for (double& v : m) v = Noise(seed);
    // The lower triangle of the sum of x x^T, rows dealt out two ways.
    const std::vector<double> cov = EveryForm([&] {
      // Both calls add to the same matrix, share 0 of 2 and then share 1 of 2, so together they
      // have to cover every row of the triangle.
      std::vector<double> acc(n * n, 0.0);
      vectorkernels::CovarianceRows(xs.data(), n, frames, 0, 2, acc.data());
      vectorkernels::CovarianceRows(xs.data(), n, frames, 1, 2, acc.data());
      return acc;
    });
    for (size_t i = 0; i < n; ++i)
      for (size_t j = 0; j <= i; ++j) {
        double want = 0.0;
        for (size_t t = 0; t < frames; ++t) want += xs[t * n + i] * xs[t * n + j];
        EXPECT_NEAR(cov[i * n + j], want, 1e-12) << i << " " << j;
      }
    // There is no reference here, so the returned vector is dropped and the check is the
    // comparison inside EveryForm. Joining x and data makes a difference in either buffer count.
    EveryForm([&] {
      std::vector<double> x = xs, data(n * frames);
      vectorkernels::TransformSamples(x.data(), data.data(), m.data(), n, frames, 3, frames);
      x.insert(x.end(), data.begin(), data.end());
      return x;
    });
    // Out of order on purpose of coverage, and each index must stay below the 37 frames.
    std::vector<size_t> picked = {4, 0, 9, 33, 2};
    for (bool moments : {false, true})
      EveryForm([&] {
        std::vector<double> sums(2 * n, 0.0);
        // The first call takes the listed frames, the second a null list with the full frame count
        // and a start of n / 2. Both use the same sums, so an error in either reaches the result.
        vectorkernels::ProjectedSums(xs.data(), n, m.data(), picked.data(), picked.size(), 0, n, moments,
                                     sums.data());
        vectorkernels::ProjectedSums(xs.data(), n, m.data(), nullptr, frames, n / 2, n, moments, sums.data());
        return sums;
      });
    for (bool extended : {false, true})
      EveryForm([&] {
        // All state is built inside the run, because the step changes the weights, the previous
        // change and the bias that are returned below.
        std::vector<double> u(n * block), y(n * block), th(n * block), grad(n * n), acc(n), bsum(n);
        std::vector<double> W(n * n), WT(n * n), prev(n * n, 0.01), bias(n, 0.1), signs(n, 1.0);
        for (size_t i = 0; i < n; ++i) W[i * n + i] = WT[i * n + i] = 1.0;
        // With more than one component this puts both signs into the same block.
        signs[0] = -1.0;
        std::vector<size_t> order(block);
        // Steps of 5 give the frames 0, 5, 10 and so on up to 30: all distinct, within the 37
        // frames and not adjacent.
        for (size_t t = 0; t < block; ++t) order[t] = (t * 5) % frames;
        // The arguments are matched by position, and many are plain double pointers, so two
        // swapped entries would still compile.
        vectorkernels::TrainInfomaxBlock(
            {n, block, true, extended, 1e-3, 0.5, xs.data(), order.data(), signs.data(), u.data(), y.data(),
             th.data(), grad.data(), acc.data(), bsum.data(), W.data(), WT.data(), prev.data(), bias.data()});
        W.insert(W.end(), prev.begin(), prev.end());
        W.insert(W.end(), bias.begin(), bias.end());
        return W;
      });
  }
}

}  // namespace

// Every form of every vector kernel (each instruction set this processor has, and the portable
// form) against the plain loop it stands for, on the same inputs: lengths 0, 1, odd and longer
// than a few vectors, starts that are not aligned, and the values where conversions go wrong.
#include <gtest/gtest.h>
#include <hwy/targets.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "vectorkernels/bitfields.h"
#include "vectorkernels/conversions.h"
#include "vectorkernels/finiterange.h"
#include "vectorkernels/powersums.h"
#include "vectorkernels/sumsquares.h"
#include "vectorkernels/transposes.h"

namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
// The lengths sit just below, at and just above 4, 8 and 16 values, so vectors of those widths
// meet an empty, a short and a nearly full remainder. 130 and 257 leave two and one over after
// many whole vectors.
constexpr size_t kLengths[] = {0, 1, 2, 3, 4, 5, 7, 8, 9, 15, 16, 17, 31, 33, 64, 65, 130, 257};

// Runs `check` once with each form the kernels can take here, the best one first.
void ForEachForm(std::function<void()> const& check) {
  // Lists the forms that are both compiled in and supported by this processor, so which ones run
  // depends on the machine and the build.
  const std::vector<int64_t> forms = hwy::SupportedAndGeneratedTargets();
  bool portable = false;
  for (int64_t form : forms) {
    // Which of the two names the portable form goes by depends on how Highway is configured, so
    // either one counts.
    portable = portable || form == HWY_EMU128 || form == HWY_SCALAR;
    // The override narrows SupportedTargets() to this one form, but kernels are dispatched through
    // the chosen target, which keeps its own copy. Without the Update that follows, calls would go
    // on using the form picked before.
    hwy::SetSupportedTargetsForTest(form);
    hwy::GetChosenTarget().Update(hwy::SupportedTargets());
    SCOPED_TRACE(hwy::TargetName(form));
    check();
  }
  // Zero lifts the override, and the second Update brings normal dispatch back for the tests that
  // run later in this process. A fatal assertion inside `check` returns only from the function it
  // stands in, so these lines are still reached.
  hwy::SetSupportedTargetsForTest(0);
  hwy::GetChosenTarget().Update(hwy::SupportedTargets());
  // A build without the portable form would simply not list it, and the loop above would pass
  // having compared less. This turns that into a failure.
  EXPECT_TRUE(portable) << "the portable form was not run";
}

// The same bits, or both a NaN (whose payload the processor may choose).
template <typename T>
bool Same(T a, T b) {
  if (std::isnan(a) && std::isnan(b)) return true;
  // Comparing bytes tells -0.0 from 0.0, which == would take as equal.
  return std::memcmp(&a, &b, sizeof a) == 0;
}

// Reports only the first value that differs, so one wrong kernel does not flood the log. The size
// check returns at once, which keeps the loop from reading past the end of `got`.
template <typename T>
void ExpectSame(std::vector<T> const& want, std::vector<T> const& got, std::string const& what) {
  ASSERT_EQ(want.size(), got.size()) << what;
  for (size_t i = 0; i < want.size(); ++i)
    if (!Same(want[i], got[i])) {
      ADD_FAILURE() << what << ": value " << i << " is " << got[i] << ", not " << want[i];
      return;
    }
}

// The values depend only on the arguments, so within a run every form of a kernel is given the
// same input.
std::vector<float> RandomFloats(size_t n, unsigned seed, float scale = 1000.0f) {
  std::mt19937 random(seed);
  std::uniform_real_distribution<float> value(-scale, scale);
  std::vector<float> v(n);
  for (float& x : v) x = value(random);
  return v;
}

// The input holds pairs of real and imaginary parts. The four output rows (power, its square,
// amplitude, its square) share one buffer, each m = n + skip values after the one before. The
// first starts at `skip`, so the last ends exactly at 4 * m, and with skip 1 a single untouched
// value lies before each row.
TEST(VectorKernels, PowerAndAmplitudeSumsAreThoseOfThePlainLoop) {
  ForEachForm([] {
    for (size_t n : kLengths)
      for (size_t skip : {0, 1}) {
        std::vector<double> reIm(2 * (n + skip));
        std::mt19937 random(static_cast<unsigned>(n));
        std::uniform_real_distribution<double> value(-50.0, 50.0);
        for (double& x : reIm) x = value(random);
        std::vector<double> want(4 * (n + skip)), got;
        // Both buffers start from the same random values, so a kernel that overwrites instead of
        // adding is noticed, and so is one that writes into the gaps between rows.
        for (double& x : want) x = value(random);
        got = want;
        double* w = want.data() + skip;
        const size_t m = n + skip;
        for (size_t i = 0; i < n; ++i) {
          const double re = reIm[2 * (skip + i)], im = reIm[2 * (skip + i) + 1];
          const double p = re * re + im * im, a = std::sqrt(p);
          // The last row adds a * a, not p, because the square of a rounded root need not give p
          // back: for p = 2 it is 2.0000000000000004. The comparison is by bits, so that
          // difference counts.
          w[i] += p, w[m + i] += p * p, w[2 * m + i] += a, w[3 * m + i] += a * a;
        }
        double* g = got.data() + skip;
        vectorkernels::AccumulatePowerAndAmplitude(reIm.data() + 2 * skip, n, g, g + m, g + 2 * m, g + 3 * m);
        ExpectSame(want, got, "power sums of " + std::to_string(n) + " from " + std::to_string(skip));
      }
  });
}

// Each of the n columns sums over the rows, either x itself or x - y when a second list of rows is
// passed; a null list means no pairs. `from` shifts the reading position in the rows but not the
// outputs, so sum[0] belongs to x[g][from]. With no rows the sums must keep their starting values
// of 0.25 and 1.5.
TEST(VectorKernels, SumsAndSquaresOfRowsAreThoseOfThePlainLoop) {
  ForEachForm([] {
    for (size_t rows : {0, 1, 3, 4, 8})
      for (bool pairs : {false, true})
        for (size_t n : kLengths)
          for (size_t from : {0, 1, 5}) {
            std::vector<std::vector<float>> x, y;
            std::vector<float const*> px, py;
            for (size_t g = 0; g < rows; ++g) {
              x.push_back(RandomFloats(from + n, static_cast<unsigned>(g)));
              y.push_back(RandomFloats(from + n, static_cast<unsigned>(100 + g)));
            }
            for (size_t g = 0; g < rows; ++g) px.push_back(x[g].data()), py.push_back(y[g].data());
            std::vector<double> wantSum(n, 0.25), wantSq(n, 1.5);
            // Rows are added in ascending order within each column. Floating-point addition
            // depends on its order, and the results are compared by bits.
            for (size_t k = 0; k < n; ++k)
              for (size_t g = 0; g < rows; ++g) {
                // The value is widened to double before the subtraction, so the difference is not
                // first rounded to a float.
                double v = x[g][from + k];
                if (pairs) v -= static_cast<double>(y[g][from + k]);
                wantSum[k] += v;
                wantSq[k] += v * v;
              }
            std::vector<double> sum(n, 0.25), sq(n, 1.5);
            vectorkernels::AccumulateSumAndSquares(px.data(), pairs ? py.data() : nullptr, rows, from, n,
                                                   sum.data(), sq.data());
            const std::string what = std::to_string(rows) + " rows" + (pairs ? " of pairs" : "") + ", " +
                                     std::to_string(n) + " from " + std::to_string(from);
            ExpectSame(wantSum, sum, "sums of " + what);
            ExpectSame(wantSq, sq, "squares of " + what);
          }
  });
}

// Stored values of T at a start one byte past an aligned one.
template <typename T>
std::vector<unsigned char> Stored(std::vector<T> const& values) {
  std::vector<unsigned char> bytes(1 + values.size() * sizeof(T));
  // An empty vector may have a null data(), which memcpy must not be given even for zero bytes.
  // Callers read from bytes.data() + 1, which is a misaligned address for T.
  if (!values.empty()) std::memcpy(bytes.data() + 1, values.data(), values.size() * sizeof(T));
  return bytes;
}

// Runs one kernel over each length and compares it with `plain` applied value by value. The
// generator restarts from a fixed seed on each call, so each form converts the same values. T is
// named explicitly by the callers, which lets their lambdas convert to the function pointer.
template <typename T>
void CheckConversion(void (*kernel)(unsigned char const*, size_t, float*), std::vector<T> const& extremes,
                     float (*plain)(T), char const* name) {
  std::mt19937_64 random(7);
  for (size_t n : kLengths) {
    std::vector<T> values(n);
    for (size_t i = 0; i < n; ++i) {
      uint64_t bits = random();
      std::memcpy(&values[i], &bits, sizeof(T));
      // Raw random bits would give doubles mostly far outside the range of a float. Instead, 53
      // random bits become a fraction in [0, 2), scaled by a power of two from -150 to 149, which
      // runs from below the smallest float to beyond the largest. These are never negative;
      // negative doubles come from `extremes`.
      if constexpr (std::is_floating_point_v<T>)
        values[i] = std::ldexp(static_cast<T>(static_cast<int64_t>(bits >> 11)) / T(1ll << 52),
                               static_cast<int>(bits % 300) - 150);
      // Places 0, 3, 6 and so on take the listed extremes in turn, starting over at the end of the
      // list: with five of them, place 15 gets the first again. Length 257 has 86 such places,
      // enough for each list to be used in full.
      if (i % 3 == 0) values[i] = extremes[(i / 3) % extremes.size()];
    }
    const std::vector<unsigned char> bytes = Stored(values);
    // The -1 marks values the kernel failed to write.
    std::vector<float> want(n), got(n, -1.0f);
    for (size_t i = 0; i < n; ++i) want[i] = plain(values[i]);
    kernel(bytes.data() + 1, n, got.data());
    ExpectSame(want, got, std::string(name) + " of " + std::to_string(n));
  }
}

// Anything beyond the largest float becomes an infinity, even a value so close that rounding to
// nearest would return the largest float. A NaN fails both comparisons and passes through the cast
// as a NaN.
float NarrowDouble(double v) {
  if (v > static_cast<double>(std::numeric_limits<float>::max())) return kInf;
  if (v < -static_cast<double>(std::numeric_limits<float>::max())) return -kInf;
  return static_cast<float>(v);
}

TEST(VectorKernels, StoredValuesBecomeTheNearestFloats) {
  // Held as a double because the largest float times 1 + 2^-30 cannot be represented as a float.
  constexpr double kFloatMax = std::numeric_limits<float>::max();
  ForEachForm([&] {
    CheckConversion<int16_t>(
        vectorkernels::Int16ToFloat, {-32768, 32767, 0, -1}, [](int16_t v) { return static_cast<float>(v); },
        "int16");
    CheckConversion<uint16_t>(
        vectorkernels::Uint16ToFloat, {0, 65535, 32768}, [](uint16_t v) { return static_cast<float>(v); },
        "uint16");
    // 2^24 + 1 lies halfway between two floats and goes to the even one, 16777216; -2^24 - 3 is
    // also a tie and goes to -16777220. One rounds towards zero and the other away from it, so
    // truncation would be noticed.
    CheckConversion<int32_t>(
        vectorkernels::Int32ToFloat, {INT32_MIN, INT32_MAX, (1 << 24) + 1, -(1 << 24) - 3, 0},
        [](int32_t v) { return static_cast<float>(v); }, "int32");
    // Values of more than 24 bits whose rounding an addition of two parts could get wrong.
    CheckConversion<uint32_t>(
        vectorkernels::Uint32ToFloat,
        {UINT32_MAX, 0x80000000u, 0x80000080u, 0x80000081u, 0x00FFFFFFu, 0x01000001u, 0x7FFFFFC0u},
        [](uint32_t v) { return static_cast<float>(static_cast<double>(v)); }, "uint32");
    // Just beyond the largest float (which would round back to it), infinities, NaN, tiny values.
    CheckConversion<double>(
        vectorkernels::DoubleToFloat,
        {kFloatMax * (1 + 0x1p-30), -kFloatMax * (1 + 0x1p-30), kFloatMax, -kFloatMax, 1e300, -1e300,
         std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
         std::numeric_limits<double>::quiet_NaN(), -0.0, 1e-45, 1e-300},
        NarrowDouble, "double");
  });
}

// The kernel converts only whole blocks of 8 frames, and nothing when there are fewer than 8
// channels; it returns how many frames it did, and the rest is left to the caller. With 9 channels
// and 17 frames it does 16 frames, the ninth channel included.
TEST(VectorKernels, CalibratedInt16FramesAreThoseOfThePlainLoop) {
  ForEachForm([] {
    for (size_t channels : {1, 7, 8, 9, 16, 19})
      for (size_t frames : {0, 1, 7, 8, 9, 17, 64})
        for (size_t extra : {0, 3}) {
          // Each frame: the channels' samples, then `extra` bytes of something else (a state vector).
          const size_t stride = 2 * channels + extra;
          // One byte in front makes the samples misaligned, and the 16 behind keep a load that
          // runs a little past the last frame inside the buffer.
          std::vector<unsigned char> bytes(1 + frames * stride + 16);
          std::mt19937 random(static_cast<unsigned>(channels * 100 + frames));
          for (unsigned char& b : bytes) b = static_cast<unsigned char>(random());
          std::vector<float> offsets(channels), gains(channels);
          for (size_t c = 0; c < channels; ++c) {
            offsets[c] = static_cast<float>(c) * 1.5f - 3.0f;
            gains[c] = 0.1f + static_cast<float>(c) * 0.37f;
          }
          // Output starts at index 2 of each row. The two values before it, and those of frames
          // the kernel did not do, must still be -7.
          const size_t at = 2;
          std::vector<std::vector<float>> got(channels, std::vector<float>(at + frames, -7.0f));
          std::vector<float*> out;
          for (auto& row : got) out.push_back(row.data());
          unsigned char const* in = bytes.data() + 1;
          const size_t done = vectorkernels::CalibrateInt16Frames(in, stride, frames, out.data(), at,
                                                                  offsets.data(), gains.data(), channels);
          const std::string what =
              std::to_string(channels) + " channels, " + std::to_string(frames) + " frames";
          EXPECT_EQ(done, channels < 8 ? 0 : frames / 8 * 8) << what;
          for (size_t c = 0; c < channels; ++c) {
            std::vector<float> want(at + frames, -7.0f);
            for (size_t f = 0; f < done; ++f) {
              int16_t v;
              std::memcpy(&v, in + f * stride + 2 * c, 2);
              // The offset is subtracted before the gain is applied, both in float; multiplying
              // out first would round differently.
              want[at + f] = (static_cast<float>(v) - offsets[c]) * gains[c];
            }
            ExpectSame(want, got[c], what + ", channel " + std::to_string(c));
          }
        }
  });
}

TEST(VectorKernels, BitFieldsOfWordsAreThoseOfThePlainLoop) {
  const std::vector<unsigned> shifts = {0, 1, 7, 8, 15, 31, 3};
  // Shifts and masks pair up by index. The last mask is 0x0FFFFFFF, so that field can have 28 bits
  // and may need rounding: 268435455 becomes 268435456. All fields stay below 2^31.
  const std::vector<uint32_t> masks = {1, 0x7F, 0xFF, 0xFFFFFF, 0x1, 0x1, 0x7FFFFFFF >> 3};
  ForEachForm([&] {
    for (size_t frames : kLengths)
      for (size_t stride : {4, 7, 13}) {
        std::vector<unsigned char> bytes(1 + frames * stride + 4);
        std::mt19937 random(static_cast<unsigned>(frames + stride));
        for (unsigned char& b : bytes) b = static_cast<unsigned char>(random());
        unsigned char const* in = bytes.data() + 1;
        // One value more than there are frames, which must stay -1 to show that nothing was
        // written past the end. No field can be -1 itself.
        std::vector<std::vector<float>> got(shifts.size(), std::vector<float>(frames + 1, -1.0f));
        std::vector<float*> out;
        for (auto& row : got) out.push_back(row.data());
        vectorkernels::UnpackBitFields(in, stride, frames, shifts.data(), masks.data(), shifts.size(),
                                       out.data());
        for (size_t k = 0; k < shifts.size(); ++k) {
          std::vector<float> want(frames + 1, -1.0f);
          for (size_t f = 0; f < frames; ++f) {
            uint32_t word;
            std::memcpy(&word, in + f * stride, 4);
            want[f] = static_cast<float>((word >> shifts[k]) & masks[k]);
          }
          ExpectSame(want, got[k],
                     "field " + std::to_string(k) + " of " + std::to_string(frames) + " frames");
        }
      }
  });
}

// The bounds are both input and output: the kernel widens the range it is given. Starting from 5
// to 5, a single value of 300 gives 5 to 300, and no values at all give true with the range
// unchanged.
TEST(VectorKernels, FiniteRangeIsTheRangeOrFalseOnANonFiniteValue) {
  ForEachForm([] {
    for (size_t n : kLengths) {
      const std::vector<float> values = RandomFloats(n + 1, static_cast<unsigned>(n));
      float const* in = values.data() + 1;
      float lo = kInf, hi = -kInf;
      float wantLo = 5.0f, wantHi = 5.0f;
      for (size_t i = 0; i < n; ++i) wantLo = std::min(wantLo, in[i]), wantHi = std::max(wantHi, in[i]);
      lo = hi = 5.0f;
      EXPECT_TRUE(vectorkernels::FiniteRange(in, n, lo, hi)) << n;
      EXPECT_EQ(lo, wantLo) << n;
      EXPECT_EQ(hi, wantHi) << n;
      // One value that is not finite, at each place in turn.
      for (float bad : {kInf, -kInf, kNaN})
        for (size_t at = 0; at < n; ++at) {
          // Dropping the first value makes spoilt[at] the counterpart of in[at]. A NaN needs its
          // own check at each place, since comparisons with it are false and a minimum or maximum
          // can pass over it unnoticed. The bounds are not examined after a false result.
          std::vector<float> spoilt(values.begin() + 1, values.end());
          spoilt[at] = bad;
          lo = kInf, hi = -kInf;
          EXPECT_FALSE(vectorkernels::FiniteRange(spoilt.data(), n, lo, hi))
              << bad << " at " << at << " of " << n;
        }
    }
  });
}

TEST(VectorKernels, FramesBecomeRowsWithNaNAsZero) {
  ForEachForm([] {
    for (size_t channels : {1, 3, 4, 5, 8, 13})
      for (size_t frames : kLengths) {
        std::vector<float> stored = RandomFloats(frames * channels, static_cast<unsigned>(channels + frames));
        // Every fifth value is a NaN, with alternating sign bit. With 5 channels they all fall in
        // channel 0, making that whole row zeros.
        for (size_t i = 0; i < stored.size(); i += 5) stored[i] = i % 2 ? kNaN : -kNaN;
        // Infinity and -0.0 must come through unchanged, the latter with its sign. Indices 2 and 3
        // are not multiples of five, so no NaN is lost.
        if (stored.size() > 3) stored[3] = kInf, stored[2] = -0.0f;
        const std::vector<unsigned char> bytes = Stored(stored);
        const size_t at = 3;
        // Three values before the output and one after it must keep their -2.
        std::vector<std::vector<float>> got(channels, std::vector<float>(at + frames + 1, -2.0f));
        std::vector<float*> out;
        for (auto& row : got) out.push_back(row.data());
        vectorkernels::FramesToRowsNaNAsZero(bytes.data() + 1, channels * sizeof(float), frames, channels,
                                             out.data(), at);
        for (size_t c = 0; c < channels; ++c) {
          std::vector<float> want(at + frames + 1, -2.0f);
          for (size_t f = 0; f < frames; ++f) {
            const float v = stored[f * channels + c];
            want[at + f] = std::isnan(v) ? 0.0f : v;
          }
          ExpectSame(want, got[c],
                     std::to_string(channels) + " channels, " + std::to_string(frames) + " frames");
        }
      }
  });
}

TEST(VectorKernels, FourRowsBecomeFramesLeavingTheRestAlone) {
  ForEachForm([] {
    for (size_t frames : kLengths)
      for (size_t columns : {4, 5, 9}) {
        std::vector<std::vector<float>> rows;
        std::vector<float const*> in;
        for (size_t k = 0; k < 4; ++k)
          rows.push_back(RandomFloats(frames + 1, static_cast<unsigned>(k + frames)));
        for (auto& row : rows) in.push_back(row.data() + 1);
        // Four rows into columns 1-4 of frames of `columns` floats.
        const size_t stride = columns * sizeof(float);
        // The filler shows any byte written outside the four columns. With 9 columns, column 0 and
        // columns 5 to 8 of each frame must stay 0xA5, as must the 8 bytes after the last frame.
        std::vector<unsigned char> want(frames * stride + 8, 0xA5), got = want;
        for (size_t f = 0; f < frames; ++f)
          for (size_t k = 0; k < 4; ++k)
            std::memcpy(want.data() + f * stride + (columns > 4 ? 4 : 0) + 4 * k, in[k] + f, 4);
        vectorkernels::FourRowsToFrames(in.data(), frames, got.data() + (columns > 4 ? 4 : 0), stride);
        EXPECT_EQ(want, got) << frames << " frames of " << columns;
      }
  });
}

}  // namespace

// The decimating sample writers: one stored value per block of f samples of
// each sensor, by mode and stored type.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <list>
#include <memory>
#include <vector>

#include "formats/qex/decimatedwriter.h"
#include "tracecore/recording/tracecursor.h"
#include "tracecore/sensors.h"

using Mode = Signal::Decimation::Mode;

namespace {

// Keeps a small recording in memory: a sensor per signal vector and a cursor whose window covers
// the longest signal unless a length is given. Write runs the decimating writer over the sensors
// into a temporary file and reads the values back, so the tests compare what reached the file, in
// file order.
struct Blocks {
  std::vector<std::unique_ptr<SensorType>> sensors;
  TraceCursorType cursor;

  explicit Blocks(std::vector<std::vector<float>> const& signals, unsigned int window = 0) {
    size_t longest = 0;
    for (auto const& x : signals) {
      auto s = std::make_unique<SensorType>("S", 100, 0x20001, true, Sensor::Physical);
      s->Signal() = std::valarray<float>(x.data(), x.size());
      longest = std::max(longest, x.size());
      sensors.push_back(std::move(s));
    }
    cursor.m_nViewLenSmpl = window ? window : static_cast<unsigned int>(longest);
  }

  template <typename T>
  std::vector<T> Write(Mode mode, unsigned int f) {
    std::list<SensorType const*> list;
    for (auto const& s : sensors) list.push_back(s.get());
    std::FILE* file = std::tmpfile();
    // Returning true is part of the contract here even when nothing is stored: the tests with an
    // empty window and with a factor of 0 also come through this line.
    EXPECT_TRUE(WriteDecimatedSamples<T>(file, cursor, list, mode, f));
    // The position after the write is the number of bytes stored, so it has to be taken before the
    // rewind.
    const long size = std::ftell(file);
    std::rewind(file);
    std::vector<T> out(static_cast<size_t>(size) / sizeof(T));
    if (!out.empty()) {
      EXPECT_EQ(std::fread(out.data(), sizeof(T), out.size(), file), out.size());
    }
    std::fclose(file);
    return out;
  }
};

template <typename T>
T One(std::vector<float> const& block, Mode mode) {
  // The factor equals the length of the block, so the whole signal is a single block and exactly
  // one value must come out.
  auto out = Blocks({block}).Write<T>(mode, static_cast<unsigned int>(block.size()));
  EXPECT_EQ(out.size(), 1u);
  return out.empty() ? T() : out[0];
}

}  // namespace

TEST(DecimatedWriter, BlockValueOfEachMode) {
  // Samples are converted to the stored type before they are averaged: -1, -2, -3, -4 sum to -10,
  // and -10 / 4 truncates to -2. Averaging the floats first would give -3.
  EXPECT_EQ(One<int16_t>({-1.5f, -2.5f, -3.5f, -4.5f}, Signal::Decimation::Mean), -2);
  EXPECT_FLOAT_EQ(One<float>({1, 2, 2}, Signal::Decimation::Mean), 5.0f / 3.0f);
  EXPECT_EQ(One<double>({1, 2, 2}, Signal::Decimation::Mean), static_cast<double>(5.0f) / 3.0);
  // With an even count the upper of the two middle values is taken: sorted 1, 1, 3, 4 gives 3, not
  // the average 2.
  EXPECT_EQ(One<float>({3, 1, 4, 1}, Signal::Decimation::Median), 3.0f);
  EXPECT_EQ(One<float>({9, 1, 5}, Signal::Decimation::Median), 5.0f);
  EXPECT_EQ(One<float>({5, -2, -2, 7}, Signal::Decimation::Minimum), -2.0f);
  EXPECT_EQ(One<float>({5, -2, -2, 7}, Signal::Decimation::Maximum), 7.0f);
  // Conversion comes before the comparison here too: as uint16_t the -1 is a large number, which
  // leaves 3 as the minimum.
  EXPECT_EQ(One<uint16_t>({-1, 3}, Signal::Decimation::Minimum), 3);
  // -2 and 2 have the same magnitude; the earlier one wins and keeps its sign.
  EXPECT_EQ(One<int16_t>({-3, -2, 2, 5}, Signal::Decimation::MinMagnitude), -2);
  // As int16_t the samples are 4, -4 and 4, a tie that the first one wins. Stored as float, the
  // same block has a clear winner, 4.9.
  EXPECT_EQ(One<int16_t>({4.2f, -4.7f, 4.9f}, Signal::Decimation::MaxMagnitude), 4);
  EXPECT_EQ(One<float>({4.2f, -4.7f, 4.9f}, Signal::Decimation::MaxMagnitude), 4.9f);
  EXPECT_EQ(One<float>({4.2f, -4.7f}, Signal::Decimation::First), 4.2f);
  EXPECT_EQ(One<float>({4.2f, -4.7f}, static_cast<Mode>(9)), 0.0f);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // A comparison with NaN is false, so a NaN inside the block never replaces the value held so
  // far, while a NaN in first place is never replaced, as the next check shows.
  EXPECT_EQ(One<float>({1, nan, 0}, Signal::Decimation::Maximum), 1.0f);
  EXPECT_TRUE(std::isnan(One<float>({nan, 5, 0}, Signal::Decimation::Minimum)));
}

TEST(DecimatedWriter, IntegerMeanDoesNotWrap) {
  // 60000 + 60000 wraps a 16-bit accumulator; the mean of the block is 60000.
  EXPECT_EQ(One<uint16_t>({60000, 60000}, Signal::Decimation::Mean), 60000);
  // The sum 90000 does not fit int16_t. The next two sums, 4e9 for int32_t and 8e9 for uint32_t,
  // do not fit 32 bits of their type either.
  EXPECT_EQ(One<int16_t>({30000, 30000, 30000}, Signal::Decimation::Mean), 30000);
  EXPECT_EQ(One<int32_t>({2e9f, 2e9f}, Signal::Decimation::Mean), 2000000000);
  EXPECT_EQ(One<uint32_t>({4e9f, 4e9f}, Signal::Decimation::Mean), 4000000000u);
}

TEST(DecimatedWriter, SampleMajorOrderAndBlocks) {
  // Two sensors, f = 2, n = 4, First: A[0], B[0], A[2], B[2].
  Blocks two({{10, 11, 12, 13}, {20, 21, 22, 23}});
  EXPECT_EQ(two.Write<float>(Signal::Decimation::First, 2), (std::vector<float>{10, 20, 12, 22}));
  // f = 1 writes every sample converted, whatever the mode.
  EXPECT_EQ(two.Write<int16_t>(Signal::Decimation::Maximum, 1),
            (std::vector<int16_t>{10, 20, 11, 21, 12, 22, 13, 23}));
  // n = 10, f = 4: three values; the last block is samples 8 and 9 only.
  Blocks ten({{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}});
  // The short last block is divided by its own count: (8 + 9) / 2 = 8.5, not 17 / 4.
  EXPECT_EQ(ten.Write<float>(Signal::Decimation::Mean, 4), (std::vector<float>{1.5f, 5.5f, 8.5f}));
  EXPECT_EQ(ten.Write<float>(Signal::Decimation::Maximum, 4), (std::vector<float>{3, 7, 9}));
  // Mode 9 stores 0 for every block.
  EXPECT_EQ(ten.Write<int32_t>(static_cast<Mode>(9), 2), (std::vector<int32_t>(5, 0)));
  // Nothing for an empty window or a factor of 0.
  Blocks empty({{}}, 0);
  EXPECT_TRUE(empty.Write<float>(Signal::Decimation::First, 2).empty());
  EXPECT_TRUE(ten.Write<float>(Signal::Decimation::First, 0).empty());
}

TEST(DecimatedWriter, WindowLongerThanTheBufferNeverReadsPastIt) {
  // The window claims 8 samples, the buffer holds 3: what lies past it is 0.
  Blocks shortRun({{1, 2, 3}}, 8);
  EXPECT_EQ(shortRun.Write<float>(Signal::Decimation::First, 1),
            (std::vector<float>{1, 2, 3, 0, 0, 0, 0, 0}));
  // A block that is partly past the buffer averages just the samples that exist: the second block
  // holds 3 alone and gives 3, not (3 + 0) / 2. Blocks wholly past the buffer give 0.
  EXPECT_EQ(shortRun.Write<float>(Signal::Decimation::Mean, 2), (std::vector<float>{1.5f, 3, 0, 0}));
  EXPECT_EQ(shortRun.Write<float>(Signal::Decimation::Median, 4), (std::vector<float>{2, 0}));
}

TEST(DecimatedWriter, DispatchByDataModeAndWriteFailure) {
  Blocks run({{1, 2, 3, 4}});
  std::list<SensorType const*> list{run.sensors[0].get()};
  std::FILE* file = std::tmpfile();
  EXPECT_TRUE(qexformat::WriteDecimatedSamples(Qex::Format::Data::Real8, file, run.cursor, list,
                                               Signal::Decimation::First, 2));
  // Four samples at a factor of 2 make two values of 8 bytes.
  EXPECT_EQ(std::ftell(file), 16);
  // A data mode without a stored type writes nothing and still reports success, so the file
  // position stays at 16.
  EXPECT_TRUE(qexformat::WriteDecimatedSamples(static_cast<Qex::Format::Data::Mode>(6), file, run.cursor,
                                               list, Signal::Decimation::First, 2));
  EXPECT_EQ(std::ftell(file), 16);
  std::fclose(file);

  // A stream that refuses writes is reported (once more than its buffer was written).
  std::FILE* full = std::fopen("/dev/full", "wb");
  if (!full) GTEST_SKIP() << "no /dev/full";
  // 400000 bytes are far more than a stream buffers, so the failure shows up during the call and
  // not first in fclose.
  Blocks big({std::vector<float>(100000, 1.0f)});
  std::list<SensorType const*> bigList{big.sensors[0].get()};
  EXPECT_FALSE(WriteDecimatedSamples<float>(full, big.cursor, bigList, Signal::Decimation::First, 1));
  std::fclose(full);
}

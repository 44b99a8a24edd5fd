// Float rows of the sample file into one array a sensor, for every
// count of sensors and rows around the four-by-four blocks: each value lands
// where the one-at-a-time definition puts it, bit for bit, a NaN read as 0.
#include "formats/qex/floatrows.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

namespace {

// Distinct values, a few of them special: -0, a NaN, infinities, a denormal.
float ValueAt(size_t j, size_t k) {
  switch ((j * 7 + k * 3) % 11) {
    case 0:
      return -0.0f;
    case 1:
      return std::numeric_limits<float>::quiet_NaN();
    case 2:
      return -std::numeric_limits<float>::infinity();
    case 3:
      return std::numeric_limits<float>::denorm_min();
    default:
      return static_cast<float>(j) * 1000.0f + static_cast<float>(k) + 0.25f;
  }
}

uint32_t Bits(float v) { return std::bit_cast<uint32_t>(v); }

TEST(FloatRows, EachValueLandsInItsSensorAndRow) {
  if (!qexformat::kFloatRowsAsStored) GTEST_SKIP() << "floats are stored turned on this machine";
  for (size_t sensors : {1, 3, 4, 5, 8, 9, 17})
    for (size_t rows : {1, 3, 4, 7, 64, 65, 131}) {
      SCOPED_TRACE(testing::Message() << sensors << " sensors, " << rows << " rows");
      std::vector<unsigned char> file(rows * sensors * 4);
      for (size_t j = 0; j < rows; ++j)
        for (size_t k = 0; k < sensors; ++k) {
          const float v = ValueAt(j, k);
          std::memcpy(&file[(j * sensors + k) * 4], &v, 4);
        }
      // Read into arrays that start 2 samples in, as a window inside a page.
      const size_t at = 2;
      std::vector<std::vector<float>> arrays(sensors, std::vector<float>(rows + at, 9.0f));
      std::vector<float*> out;
      for (auto& a : arrays) out.push_back(a.data());
      ASSERT_TRUE(qexformat::RowsToSensors(file.data(), rows, sensors, out.data(), at));
      for (size_t k = 0; k < sensors; ++k) {
        EXPECT_EQ(arrays[k][0], 9.0f);
        EXPECT_EQ(arrays[k][1], 9.0f);
        for (size_t j = 0; j < rows; ++j) {
          const float v = ValueAt(j, k);
          const float want = std::isnan(v) ? 0.0f : v;
          ASSERT_EQ(Bits(arrays[k][at + j]), Bits(want)) << "sensor " << k << ", row " << j;
        }
      }
    }
}

}  // namespace

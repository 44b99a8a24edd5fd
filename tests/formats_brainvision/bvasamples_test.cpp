#include <gtest/gtest.h>

#include <cstring>

#include "bva_fixture.h"
#include "formats/brainvision/bvafileinfo.h"
#include "support/test_support.h"

namespace {

using qextest::BoxRecorder;
using qextest::HeaderSpec;
using qextest::Int16Bytes;
using qextest::OpenBva;
using qextest::WriteRecording;

std::vector<std::vector<float>> Read(HeaderSpec const& s, std::string const& data, int expect = 0) {
  BoxRecorder boxes;
  int r = 1;
  auto rec = OpenBva(WriteRecording(s, data), r);
  EXPECT_EQ(r, expect);
  return r == 0 ? rec->GetSampleMemory() : std::vector<std::vector<float>>{};
}

std::string FloatBytes(std::vector<float> const& values, bool bigEndian) {
  std::string out;
  for (float f : values) {
    uint32_t u;
    std::memcpy(&u, &f, 4);
    for (int b = 0; b < 4; ++b) {
      const int shift = bigEndian ? 24 - 8 * b : 8 * b;
      out.push_back(static_cast<char>((u >> shift) & 0xFF));
    }
  }
  return out;
}

using Memory = std::vector<std::vector<float>>;

TEST(BvaSamples, MultiplexedAndVectorizedScaleByResolution) {
  HeaderSpec s;
  s.channels = {"A,,0.5", "B,,2"};
  EXPECT_EQ(Read(s, Int16Bytes({1, 2, 3, 4, 5, 6})), (Memory{{0.5f, 1.5f, 2.5f}, {4, 8, 12}}));
  s.orientation = "VECTORIZED";
  EXPECT_EQ(Read(s, Int16Bytes({1, 2, 3, 4, 5, 6})), (Memory{{0.5f, 1, 1.5f}, {8, 10, 12}}));
}

TEST(BvaSamples, SignedUnsignedAndBigEndian) {
  HeaderSpec s;
  s.channels = {"A"};
  EXPECT_EQ(Read(s, Int16Bytes({-1, 32767})), (Memory{{-1, 32767}}));
  s.binaryFormat = "UINT_16";
  EXPECT_EQ(Read(s, Int16Bytes({-1, 2})), (Memory{{65535, 2}}));
  // The order of the header is honoured.
  s.binaryFormat = "INT_16";
  s.extraSection = "UseBigEndianOrder=YES\r\n";
  EXPECT_EQ(Read(s, Int16Bytes({-300, 2}, true)), (Memory{{-300, 2}}));
  s.binaryFormat = "IEEE_FLOAT_32";
  EXPECT_EQ(Read(s, FloatBytes({1.25f, -7e3f}, true)), (Memory{{1.25f, -7e3f}}));
  s.extraSection = "UseBigEndianOrder=NO\r\n";
  EXPECT_EQ(Read(s, FloatBytes({1.25f, -7e3f}, false)), (Memory{{1.25f, -7e3f}}));
}

TEST(BvaSamples, PartialFramesAreLeftUnread) {
  HeaderSpec s;
  s.channels = {"A"};
  EXPECT_EQ(Read(s, Int16Bytes({1, 2, 3}) + "x"), (Memory{{1, 2, 3}}));
  s.channels = {"A", "B"};
  EXPECT_EQ(Read(s, Int16Bytes({1, 2, 3}) + "x"), (Memory{{1}, {2}}));
  s.binaryFormat = "IEEE_FLOAT_32";
  EXPECT_EQ(Read(s, FloatBytes({1, 2, 3, 4}, false) + "ab"), (Memory{{1, 3}, {2, 4}}));
  // A file shorter than one frame opens with no samples.
  EXPECT_EQ(Read(s, "abc"), (Memory{{}, {}}));
}

TEST(BvaSamples, AsciiMultiplexedAndVectorized) {
  HeaderSpec s;
  s.format = "ASCII";
  s.channels = {"A,,2", "B"};
  s.extraSection = "\r\n[ASCII Infos]\r\nDecimalSymbol=,\r\nSkipLines=1\r\nSkipColumns=1\r\n";
  EXPECT_EQ(Read(s, "A B\r\n0 1,5 -2\r\n1 3 4,25\r\n\r\n"), (Memory{{3, 6}, {-2, 4.25f}}));
  s.orientation = "VECTORIZED";
  s.extraSection = "\r\n[ASCII Infos]\r\nSkipColumns=1\r\n";
  EXPECT_EQ(Read(s, "A 1 2 3.5\nB\t4 5 6\n"), (Memory{{2, 4, 7}, {4, 5, 6}}));
}

TEST(BvaSamples, BadAsciiDataIsRefused) {
  HeaderSpec s;
  s.format = "ASCII";
  s.channels = {"A", "B"};
  Read(s, "1 2\n3 x\n", -170);
  Read(s, "1 2\n3\n", -170);
  s.orientation = "VECTORIZED";
  Read(s, "1 2 3\n", -170);
  Read(s, "1 2 3\n4 5\n", -170);
}

TEST(BvaSamples, PageLoadsCopyFromMemory) {
  BoxRecorder boxes;
  HeaderSpec s;
  s.channels = {"A", "B"};
  std::vector<int> values;
  for (int k = 0; k < 10; ++k) {
    values.push_back(k);
    values.push_back(100 + k);
  }
  int r = 1;
  auto rec = OpenBva(WriteRecording(s, Int16Bytes(values)), r);
  ASSERT_EQ(r, 0);
  ASSERT_EQ(qextest::LoadPage(*rec, 3, 4), 0);
  auto const& a = qextest::SignalOf(*rec, 0);
  auto const& b = qextest::SignalOf(*rec, 1);
  ASSERT_GE(a.size(), 4u);
  for (int k = 0; k < 4; ++k) {
    EXPECT_EQ(a[k], 3 + k);
    EXPECT_EQ(b[k], 103 + k);
  }
  // A page longer than the recording loads it whole from its start.
  ASSERT_EQ(qextest::LoadPage(*rec, 0, 50), 0);
  ASSERT_GE(qextest::SignalOf(*rec, 0).size(), 10u);
  EXPECT_EQ(qextest::SignalOf(*rec, 0)[9], 9);
  EXPECT_EQ(qextest::SignalOf(*rec, 1)[0], 100);
  EXPECT_EQ(rec->FileClose(), 0);
}

}  // namespace

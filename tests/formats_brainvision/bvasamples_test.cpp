/*
 * Checks that sample values come out of the data file right, for each binary format, byte order
 * and layout tried here and for ASCII data. Most tests describe a recording in a HeaderSpec, write
 * it with hand-made data and compare the driver's sample memory through Read, which holds one
 * vector per channel. The others load pages into the sensors' signals, or compare a stored 32-bit
 * integer recording with reference values from a text file.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>

#include "bva_fixture.h"
#include "formats/brainvision/bvafileinfo.h"
#include "support/test_support.h"

namespace {

using qextest::BoxRecorder;
using qextest::HeaderSpec;
using qextest::Int16Bytes;
using qextest::OpenBva;
using qextest::WriteRecording;

// Opens a recording made of `s` and `data` and returns a copy of its samples, indexed by channel,
// then sample. `expect` is the result the open must give; after a failed open the return value is
// empty, so tests of refused data ignore it.
std::vector<std::vector<float>> Read(HeaderSpec const& s, std::string const& data, int expect = 0) {
  BoxRecorder boxes;
  int r = 1;
  auto rec = OpenBva(WriteRecording(s, data), r);
  EXPECT_EQ(r, expect);
  return r == 0 ? rec->GetSampleMemory() : std::vector<std::vector<float>>{};
}

// Shifts the bit pattern instead of copying memory, so the output does not depend on the byte
// order of the machine. 1.25f is 0x3FA00000: big-endian gives 3F A0 00 00, little-endian 00 00 A0
// 3F.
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
  // Multiplexed data takes turns by channel: A gets 1, 3, 5 times 0.5 and B gets 2, 4, 6 times 2.
  // The same bytes read as vectorized give A the first three values and B the last three.
  EXPECT_EQ(Read(s, Int16Bytes({1, 2, 3, 4, 5, 6})), (Memory{{0.5f, 1.5f, 2.5f}, {4, 8, 12}}));
  s.orientation = "VECTORIZED";
  EXPECT_EQ(Read(s, Int16Bytes({1, 2, 3, 4, 5, 6})), (Memory{{0.5f, 1, 1.5f}, {8, 10, 12}}));
}

TEST(BvaSamples, SignedUnsignedAndBigEndian) {
  HeaderSpec s;
  s.channels = {"A"};
  EXPECT_EQ(Read(s, Int16Bytes({-1, 32767})), (Memory{{-1, 32767}}));
  s.binaryFormat = "UINT_16";
  // The bytes of -1 are FF FF, which read as unsigned make 65535.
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
  // A frame is one value of each channel, here 4 bytes. Of the 7 bytes only the first frame is
  // read; the 3 is complete but dropped, because B has no value to go with it.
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
  // The heading line and the first column are skipped and the comma is the decimal sign, so "0 1,5
  // -2" gives A 1.5 times 2 = 3 and B -2. The empty last line adds no sample.
  s.extraSection = "\r\n[ASCII Infos]\r\nDecimalSymbol=,\r\nSkipLines=1\r\nSkipColumns=1\r\n";
  EXPECT_EQ(Read(s, "A B\r\n0 1,5 -2\r\n1 3 4,25\r\n\r\n"), (Memory{{3, 6}, {-2, 4.25f}}));
  s.orientation = "VECTORIZED";
  // Replaces the section above, so the decimal sign is a point again and no line is skipped. Each
  // line is one channel, and the skipped column is its name; tabs separate values as blanks do.
  s.extraSection = "\r\n[ASCII Infos]\r\nSkipColumns=1\r\n";
  EXPECT_EQ(Read(s, "A 1 2 3.5\nB\t4 5 6\n"), (Memory{{2, 4, 7}, {4, 5, 6}}));
}

// Four faults with one error code: a word in place of a number, a line short of a channel, a
// missing channel line, and channel lines of unequal length.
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
    // A counts from 0 and B from 100, so a value tells both its channel and its sample: the page
    // of 4 from sample 3 must hold 3 to 6 and 103 to 106.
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

namespace {

// An analysis program's export of 32-bit integer samples (int32/, written by
// make_int32_fixture.py): every value, times its channel's resolution and in
// microvolts, as MNE reads it (int32_reference.txt), the extremes and a value
// a 32-bit float cannot hold among them; its markers where MNE puts them.
TEST(BvaSamples, Int32SamplesReadWithTheirResolutionsAsMneReadsThem) {
  BoxRecorder boxes;
  int r = 1;
  auto rec = OpenBva(std::string(QEX_TEST_SOURCE_DIR) + "/int32/rec.vhdr", r);
  ASSERT_EQ(r, 0);
  EXPECT_TRUE(boxes.boxes.empty());
  std::ifstream in(std::string(QEX_TEST_SOURCE_DIR) + "/int32_reference.txt");
  std::vector<std::vector<double>> mne;
  std::vector<std::string> names;
  // A multiset, so that markers alike in position and size are counted and the order of events
  // does not matter.
  std::multiset<std::string> markers;
  for (std::string line; std::getline(in, line);) {
    std::istringstream ss(line);
    std::string kind;
    ss >> kind;
    if (kind == "rate") {
      unsigned rate = 0;
      ss >> rate;
      EXPECT_EQ(rec->GetSR(), rate);
    } else if (kind == "channel") {
      names.emplace_back();
      ss >> names.back();
      // Reads numbers up to the end of the line; the channel's name has already been taken off.
      mne.emplace_back(std::istream_iterator<double>(ss), std::istream_iterator<double>());
    } else if (kind == "marker") {
      std::string rest;
      std::getline(ss, rest);
      if (rest.find("New Segment") == std::string::npos) markers.insert(rest.substr(1));
    }
  }
  // Guards against an unread reference file, which would leave the loops below with nothing to
  // compare.
  ASSERT_EQ(names.size(), 3u);
  const Memory& ours = rec->GetSampleMemory();
  ASSERT_EQ(ours.size(), mne.size());
  for (size_t c = 0; c < mne.size(); ++c) {
    EXPECT_EQ(rec->FileInfo::GetTIT()->TODO_REMOVE_GetSensorByIndex(static_cast<int>(c))->GetName(),
              names[c]);
    ASSERT_EQ(ours[c].size(), mne[c].size()) << names[c];
    // The tolerance grows with the value, because a float keeps only about seven digits: at
    // 2000000 a difference of 2 passes, while below 1 it stays at 1e-6.
    for (size_t s = 0; s < mne[c].size(); ++s)
      EXPECT_NEAR(ours[c][s], mne[c][s], 1e-6 * std::max(1.0, std::fabs(mne[c][s]))) << names[c] << " " << s;
  }
  // MNE dates a marker by its first sample (from 0) and gives its size.
  std::multiset<std::string> read;
  // Only events named by a marker's type are taken, as the one named by its description would
  // count the marker twice. A spot begins and ends at the same sample and counts as size 1; a
  // state from 10 to 15 has size 5.
  for (qextest::EventSeen const& e : qextest::EventsOf(*rec))
    if (e.name == "Stimulus" || e.name == "Response")
      read.insert(std::to_string(e.begin) + " " + std::to_string(e.end > e.begin ? e.end - e.begin : 1));
  std::multiset<std::string> theirs;
  // Cuts at the second blank, keeping position and size: "14 1 Stimulus" becomes "14 1", the form
  // built from the events above.
  for (std::string const& m : markers) theirs.insert(m.substr(0, m.find(' ', m.find(' ') + 1)));
  EXPECT_EQ(read, theirs);
}

}  // namespace

// The native sample file: its binary header, the record length taken from it,
// and reading windows from damaged, short and very large files.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "native_fixture.h"
#include "support/test_support.h"

using namespace qextest;
namespace fs = std::filesystem;

namespace {

uint32_t U32(std::string const& bytes, size_t at) {
  uint32_t v = 0;
  std::memcpy(&v, bytes.data() + at, 4);
  return v;
}

// The explicit length of 4 matters: small numbers contain zero bytes, and a string built from a
// bare pointer would stop at the first of them.
std::string U32Bytes(uint32_t v) { return std::string(reinterpret_cast<char const*>(&v), 4); }

// A headerLength of 0 means the correct length is computed; another value is written as given,
// which lets a test declare a length that does not fit the names.
std::string BinHeader(uint32_t rate, uint32_t count, std::vector<std::string> const& names,
                      uint32_t headerLength = 0) {
  // Seven letters and the terminating zero make the 8 bytes, so the length has to be passed.
  std::string h("QEXFILE", 8);
  h += U32Bytes(100);
  // The length counts the bytes after the first 16: four 32-bit fields and 16 bytes a name. Two
  // sensors give 48, and the samples start at 16 + 48 = 64.
  h += U32Bytes(headerLength ? headerLength : static_cast<uint32_t>(16 * names.size() + 16));
  h += U32Bytes(rate) + U32Bytes(count) + U32Bytes(static_cast<uint32_t>(names.size())) + U32Bytes(0);
  for (std::string const& n : names) {
    // At most 15 characters are kept, so the 16-byte field ends in at least one zero byte.
    std::string field = n.substr(0, 15);
    field.resize(16, '\0');
    h += field;
  }
  return h;
}

// Values are laid out as given, so callers pass them row by row: one value of each sensor for
// sample 0, then for sample 1, and so on.
std::string Floats(std::vector<float> const& v) {
  return std::string(reinterpret_cast<char const*>(v.data()), v.size() * sizeof(float));
}

// A header document with the rate, the length (none for 0) and the sensors.
std::string HeaderDoc(unsigned int rate, unsigned int samples, int sensors) {
  std::string doc = "<DOC><FileInfo Version=\"100\"/><Recording BaseSR=\"" + std::to_string(rate) + "\"";
  if (samples) doc += " Samples=\"" + std::to_string(samples) + "\"";
  doc += "/>";
  for (int i = 0; i < sensors; ++i)
    doc += "<Sensor Name=\"S" + std::to_string(i) + "\" AcqSR=\"" + std::to_string(rate) +
           "\" Attribute=\"Physical\"/>";
  return doc + "</DOC>";
}

}  // namespace

TEST(QexSampleFile, HeaderLayoutAndNames) {
  const std::string dir = MakeTempDir();
  NativeSpec spec;
  spec.seconds = 1;
  spec.sensors = {"Fp1", "AVeryLongSensorName1", "Cz"};
  ASSERT_EQ(WriteNative(dir + "/h.qex", spec), 0);
  const std::string bytes = ReadFile(dir + "/h.bin");
  // U32 does not check its range, so the test stops here if the file is too short for the reads
  // below.
  ASSERT_GE(bytes.size(), 80u);
  EXPECT_EQ(bytes.substr(0, 8), std::string("QEXFILE", 8));
  EXPECT_EQ(U32(bytes, 8), 100u);
  // Three names give 16 * 3 + 16 = 64, counted from byte 16, which puts the first sample at byte
  // 80.
  EXPECT_EQ(U32(bytes, 12), 64u);
  EXPECT_EQ(U32(bytes, 16), 256u);
  // The count field is 0 although the file holds 256 samples, so the binary header alone does not
  // tell the length.
  EXPECT_EQ(U32(bytes, 20), 0u);
  EXPECT_EQ(U32(bytes, 24), 3u);
  EXPECT_EQ(U32(bytes, 28), 0u);
  EXPECT_EQ(bytes.substr(32, 4), std::string("Fp1\0", 4));
  // The 20-character name is cut to 15 characters plus a zero byte.
  EXPECT_EQ(bytes.substr(48, 16), std::string("AVeryLongSensor\0", 16));
  EXPECT_EQ(bytes.size(), 80u + 256u * 3u * 4u);
  float first = 0;
  // Samples are interleaved, so 4 bytes past the data offset is the second sensor's value of the
  // first sample.
  std::memcpy(&first, bytes.data() + 80 + 4, 4);
  EXPECT_EQ(first, 1000.0f);  // sensor 1, sample 0

  // Starting from -1 shows that the 0 checked below was set by the open.
  int result = -1;
  auto r = OpenNative(dir + "/h.qex", result);
  ASSERT_EQ(result, 0);
  EXPECT_EQ(r->GetDataOffset(), 80u);
}

TEST(QexSampleFile, LengthFromTheFileSizeWhenTheHeaderGivesNone) {
  const std::string dir = MakeTempDir();
  WriteFile(dir + "/n.qex", HeaderDoc(0, 0, 2));
  // The document gives rate 0 and no length, so the rate comes from this header and the length
  // from the size: 4000 bytes / (2 sensors * 4 bytes) = 500 samples.
  WriteFile(dir + "/n.bin", BinHeader(500, 0, {"S0", "S1"}) + std::string(4000, '\0'));
  int result = -1;
  auto r = OpenNative(dir + "/n.qex", result);
  ASSERT_EQ(result, 0);
  EXPECT_EQ(r->GetSR(), 500u);
  EXPECT_EQ(r->GetNumSamples(), 500u);

  // A count in the binary header is taken when the document gives none.
  WriteFile(dir + "/c.qex", HeaderDoc(0, 0, 2));
  // The 4000 bytes would hold 500 samples again, so a result of 300 can only come from the count
  // field.
  WriteFile(dir + "/c.bin", BinHeader(500, 300, {"S0", "S1"}) + std::string(4000, '\0'));
  auto c = OpenNative(dir + "/c.qex", result);
  ASSERT_EQ(result, 0);
  EXPECT_EQ(c->GetNumSamples(), 300u);
}

TEST(QexSampleFile, NaNLoadsAsZeroAndShortFilesLoadWhatTheyHold) {
  const std::string dir = MakeTempDir();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // Two sensors; the header promises 10 samples. A file that short is refused
  // at open; one cut while it is open holds 4 and a half.
  WriteFile(dir + "/s.qex", HeaderDoc(10, 10, 2));
  const std::string head = BinHeader(10, 0, {"S0", "S1"});
  // Nine floats are four whole samples of two sensors and half of a fifth, against the 10 samples
  // that the document declares.
  WriteFile(dir + "/s.bin", head + Floats({1, nan, 2, 20, 3, 30, 4, 40}) + Floats({5}));
  int result = -1;
  auto refused = OpenNative(dir + "/s.qex", result);
  EXPECT_EQ(result, QexFileInfoType::kErrCorruptSamples);
  WriteFile(dir + "/s.bin",
            head + Floats({1, nan, 2, 20, 3, 30, 4, 40, 5, 50, 6, 60, 7, 70, 8, 80, 9, 90, 10, 100}));
  auto r = OpenNative(dir + "/s.qex", result);
  ASSERT_EQ(result, 0);
  // The cut has to follow the open, since the same nine floats were refused above. LoadData
  // therefore has to go by what the file holds now and not by the length found at the open.
  fs::resize_file(dir + "/s.bin", head.size() + 9 * sizeof(float));
  TraceInfoType* t = r->GetTIT();
  t->m_nViewStartSmpl = 0;
  t->m_nViewLenSmpl = 10;
  ASSERT_EQ(r->LoadData(), 0);
  EXPECT_EQ(t->m_nLoadedSmpl, 4u);
  std::valarray<float> const& b = SamplesOf(*r, 1);
  // The array has the full window length even though only 4 samples were read; the remaining
  // places are zeros.
  ASSERT_EQ(b.size(), 10u);
  EXPECT_EQ(b[0], 0.0f);
  EXPECT_EQ(b[3], 40.0f);
  EXPECT_EQ(b[4], 0.0f);
  // The value 5 is in the file for sensor 0, but its partner for sensor 1 is cut off, so the whole
  // row is dropped.
  EXPECT_EQ(SamplesOf(*r, 0)[4], 0.0f);  // half a sample is not a sample

  // A window wholly past the end of the file loads nothing and stays zero.
  t->m_nViewStartSmpl = 6;
  t->m_nViewLenSmpl = 3;
  // Reading nothing is not an error: the call still returns 0, and only m_nLoadedSmpl shows that
  // the file had no data for the window.
  ASSERT_EQ(r->LoadData(), 0);
  EXPECT_EQ(t->m_nLoadedSmpl, 0u);
  EXPECT_EQ(SamplesOf(*r, 0)[0], 0.0f);

  // A window as long as the one loaded before and running past the end:
  // what the file does not hold is 0, not what the window held before.
  t->m_nViewStartSmpl = 0;
  t->m_nViewLenSmpl = 4;
  // This load fills all four places with nonzero values for sensor 0 (1, 2, 3, 4), so anything
  // left over would be visible after the next load.
  ASSERT_EQ(r->LoadData(), 0);
  t->m_nViewStartSmpl = 2;
  t->m_nViewLenSmpl = 4;
  ASSERT_EQ(r->LoadData(), 0);
  EXPECT_EQ(t->m_nLoadedSmpl, 2u);
  // The window covers samples 2 to 5 and the file holds 2 and 3, so sensor 0 reads 3, 4, 0, 0.
  // Without clearing, places 2 and 3 would still show 3 and 4 from the load before.
  EXPECT_EQ(SamplesOf(*r, 0)[1], 4.0f);
  EXPECT_EQ(SamplesOf(*r, 0)[2], 0.0f);
  EXPECT_EQ(SamplesOf(*r, 1)[3], 0.0f);
}

TEST(QexSampleFile, DamagedBinaryHeadersAreRefused) {
  const std::string dir = MakeTempDir();
  struct Case {
    char const* name;
    std::string bin;
  };
  // The first case ends after the length field, before the rate. The second declares a length that
  // reaches far past the file; adding the 16 leading bytes to 0xFFFFFFF0 gives exactly 2^32, which
  // wraps to 0 in 32-bit arithmetic. The third declares 8 bytes, fewer than the 16 that the four
  // fixed fields alone take.
  const Case cases[] = {
      {"cut", std::string("QEXFILE\0", 8) + U32Bytes(100) + U32Bytes(48)},
      {"beyond", BinHeader(10, 0, {"S0"}, 0xFFFFFFF0u)},
      {"small", BinHeader(10, 0, {"S0"}, 8)},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string base = dir + "/" + c.name;
    WriteFile(base + ".qex", HeaderDoc(10, 0, 1));
    WriteFile(base + ".bin", c.bin);
    // Starting from 0 here means that an open which never reported a result would fail the check.
    int result = 0;
    auto r = OpenNative(base + ".qex", result);
    EXPECT_EQ(result, QexFileInfoType::kErrCorruptSamples);
  }
}

TEST(QexSampleFile, OffsetsBeyondFourGibibytes) {
  const std::string dir = MakeTempDir();
  // One sensor of 32-bit floats, 2^30 + 16 samples: the last ones lie past 4 GiB.
  const unsigned int samples = (1u << 30) + 16;
  WriteFile(dir + "/big.qex", HeaderDoc(256, samples, 1));
  const std::string head = BinHeader(256, 0, {"S0"});
  WriteFile(dir + "/big.bin", head);
  std::error_code ec;
  // The ull suffix forces 64-bit arithmetic: 4 * (2^30 + 16) is 4294967360, which would wrap to 64
  // in 32 bits.
  const unsigned long long size = head.size() + 4ull * samples;
  // Growing the file this way fills it with zeros without writing them, and a file system with
  // sparse files stores almost nothing. The error_code form reports a failure in ec instead of
  // throwing, so the test can skip.
  fs::resize_file(dir + "/big.bin", size, ec);
  if (ec || fs::space(dir).available < (1u << 20))
    GTEST_SKIP() << "no sparse file of " << size << " bytes here";
  {
    // Opening for both reading and writing keeps the existing content, where writing alone would
    // truncate the file. The enclosing block closes the stream, so the value is flushed before the
    // reader opens the file.
    std::fstream f(dir + "/big.bin", std::ios::in | std::ios::out | std::ios::binary);
    // The value goes to sample 2^30 + 5, at byte 48 + 4294967316 = 4294967364, just past 4 GiB.
    f.seekp(static_cast<std::streamoff>(head.size() + 4ull * ((1u << 30) + 5)));
    const float v = 42.5f;
    f.write(reinterpret_cast<char const*>(&v), 4);
  }
  int result = -1;
  auto r = OpenNative(dir + "/big.qex", result);
  ASSERT_EQ(result, 0);
  TraceInfoType* t = r->GetTIT();
  // The start still fits an int, but its byte offset of 4 * 2^30 does not fit 32 bits. A wrapped
  // offset would read from the start of the file, where sample 5 is 0 and not 42.5.
  t->m_nViewStartSmpl = 1 << 30;
  t->m_nViewLenSmpl = 16;
  ASSERT_EQ(r->LoadData(), 0);
  EXPECT_EQ(t->m_nLoadedSmpl, 16u);
  EXPECT_EQ(SamplesOf(*r, 0)[5], 42.5f);
  EXPECT_EQ(SamplesOf(*r, 0)[4], 0.0f);
  // The reader is released before its file is deleted, because some platforms refuse to remove an
  // open file.
  r.reset();
  fs::remove(dir + "/big.bin");
}

TEST(QexSampleFile, HeaderlessFileReadsFromTheFirstByte) {
  const std::string dir = MakeTempDir();
  WriteFile(dir + "/raw.qex", HeaderDoc(10, 3, 2));
  // Six bare floats make 3 samples of 2 sensors, as the document declares. Sensor 1 gets 2, 4 and
  // 6.
  WriteFile(dir + "/raw.bin", Floats({1, 2, 3, 4, 5, 6}));
  int result = -1;
  auto r = OpenNative(dir + "/raw.qex", result);
  ASSERT_EQ(result, 0);
  EXPECT_EQ(r->GetHelper()->GetFormatModeFile(), Qex::Format::File::Headerless);
  EXPECT_EQ(r->GetDataOffset(), 0u);
  ASSERT_EQ(r->LoadAllData(), 0);
  EXPECT_EQ(SamplesOf(*r, 1)[2], 6.0f);
}

// Windows long enough to be read by several threads at once: every sample
// lands at its place, and where the file ends early the rest stays 0.
TEST(QexSampleFile, LongWindowsReadWholeAndShortFilesStopWhereTheyEnd) {
  constexpr uint32_t kSensors = 4;
  constexpr uint32_t kPromised = 1'500'000;
  // The row and the sensor both go into the value, so a misplaced sample shows. The largest,
  // 99999.75, is exact in a float, which makes the plain comparison below valid.
  auto value = [](uint32_t i, uint32_t k) { return static_cast<float>(k % 100'000) + 0.25f * i; };
  struct Case {
    uint32_t held;  // samples the file holds
    int start;      // window
    uint32_t length;
    uint32_t loaded;  // samples the window gets from the file
  };
  // The cases are a whole file, a window inside it at an odd start, a file that ends early, and
  // the same file from sample 10, where 1,234,567 - 10 = 1,234,557 samples remain.
  for (Case const c :
       {Case{kPromised, 0, kPromised, kPromised}, Case{kPromised, 123'457, 1'300'000, 1'300'000},
        Case{1'234'567, 0, kPromised, 1'234'567}, Case{1'234'567, 10, 1'400'000, 1'234'557}}) {
    SCOPED_TRACE(c.held);
    SCOPED_TRACE(c.start);
    const std::string dir = MakeTempDir();
    std::vector<float> samples(static_cast<size_t>(c.held) * kSensors);
    for (uint32_t k = 0; k < c.held; ++k)
      for (uint32_t i = 0; i < kSensors; ++i) samples[static_cast<size_t>(k) * kSensors + i] = value(i, k);
    WriteFile(dir + "/l.qex", HeaderDoc(1000, kPromised, kSensors));
    // The file is whole when opened and cut (inside a sample) while it is open.
    const std::string head = BinHeader(1000, 0, {"S0", "S1", "S2", "S3"});
    // Rows past c.held are filled with 7, so the file is long enough to open. The values already
    // set are kept.
    samples.resize(static_cast<size_t>(kPromised) * kSensors, 7.0f);
    WriteFile(dir + "/l.bin", head + Floats(samples));
    int result = -1;
    auto r = OpenNative(dir + "/l.qex", result);
    ASSERT_EQ(result, 0);
    // One extra float leaves an incomplete last row, which must not be counted. For a short file
    // that float is one of the 7s; for the whole file the resize grows it by four zero bytes.
    fs::resize_file(dir + "/l.bin",
                    head.size() + (static_cast<size_t>(c.held) * kSensors + 1) * sizeof(float));
    TraceInfoType* t = r->GetTIT();
    t->m_nViewStartSmpl = c.start;
    t->m_nViewLenSmpl = c.length;
    ASSERT_EQ(r->LoadData(), 0);
    EXPECT_EQ(t->m_nLoadedSmpl, c.loaded);
    for (uint32_t i = 0; i < kSensors; ++i) {
      std::valarray<float> const& x = SamplesOf(*r, i);
      // The array may be longer than the window; only its first c.length values are compared.
      ASSERT_GE(x.size(), c.length);
      // Mismatches are counted so that a misread window gives one failure per sensor and not up to
      // a million and a half.
      size_t wrong = 0;
      for (uint32_t j = 0; j < c.length; ++j)
        if (x[j] != (j < c.loaded ? value(i, c.start + j) : 0.0f)) ++wrong;
      EXPECT_EQ(wrong, 0u) << "sensor " << i;
    }
  }
}

// Windows long enough to be read in blocks of rows, of more sensors than a
// block takes at once: every value lands on its sensor and sample, NaN as 0,
// negative zero kept, at any start.
TEST(QexSampleFile, LongWindowsOfManySensorsLoadEveryValueInPlace) {
  const std::string dir = MakeTempDir();
  constexpr int kSensors = 7;
  constexpr unsigned kRows = 300;
  // NaN and negative zero are spread by the running index j * 7 + k, for example 53 (sample 7,
  // sensor 4) and 41 (sample 5, sensor 6). The other values are all different and never zero, so a
  // swapped sensor or row cannot pass unnoticed.
  auto value = [](unsigned j, int k) {
    if ((j * kSensors + k) % 53 == 0) return std::numeric_limits<float>::quiet_NaN();
    if ((j * kSensors + k) % 41 == 0) return -0.0f;
    return static_cast<float>(j) * 10.0f + static_cast<float>(k) - 0.25f;
  };
  std::vector<float> samples;
  std::vector<std::string> names;
  for (int k = 0; k < kSensors; ++k) names.push_back("S" + std::to_string(k));
  for (unsigned j = 0; j < kRows; ++j)
    for (int k = 0; k < kSensors; ++k) samples.push_back(value(j, k));
  WriteFile(dir + "/m.qex", HeaderDoc(100, kRows, kSensors));
  WriteFile(dir + "/m.bin", BinHeader(100, 0, names) + Floats(samples));
  int result = -1;
  auto r = OpenNative(dir + "/m.qex", result);
  ASSERT_EQ(result, 0);
  TraceInfoType* t = r->GetTIT();
  // Each window runs to the end of the file, so start 100 loads 200 rows, and place 0 of the array
  // is then sample 100.
  for (unsigned start : {0u, 3u, 100u}) {
    SCOPED_TRACE(start);
    t->m_nViewStartSmpl = static_cast<int>(start);
    t->m_nViewLenSmpl = kRows - start;
    ASSERT_EQ(r->LoadData(), 0);
    ASSERT_EQ(t->m_nLoadedSmpl, kRows - start);
    for (int k = 0; k < kSensors; ++k) {
      std::valarray<float> const& x = SamplesOf(*r, k);
      ASSERT_GE(x.size(), kRows - start);
      for (unsigned j = start; j < kRows; ++j) {
        const float want = std::isnan(value(j, k)) ? 0.0f : value(j, k);
        const float got = x[j - start];
        // The bytes are compared because == treats 0.0 and -0.0 as equal. This way a lost sign
        // fails, and so does a NaN loaded as negative zero.
        ASSERT_EQ(std::memcmp(&got, &want, sizeof got), 0) << "sensor " << k << " sample " << j;
      }
    }
  }
}

// Stored integers and doubles load as their nearest floats: the extremes of
// each type, integers a float cannot hold exactly, doubles beyond the float
// range (infinities of their sign), below it (subnormal, zero), NaN (0) and
// arbitrary bit patterns, in windows that start on and off a block's edge.
TEST(QexSampleFile, IntegersAndDoublesLoadAsTheirNearestFloats) {
  namespace Data = Qex::Format::Data;
  constexpr int kSensors = 7;
  constexpr unsigned kRows = 300;
  const double fmax = std::numeric_limits<float>::max();
  // The two nextafter values are the first doubles beyond the float range. 1e-40 becomes a
  // subnormal float, -1e-50 a negative zero, and 16777217 (2^24 + 1) lies halfway between two
  // floats and becomes 16777216.
  const std::vector<double> doubles = {fmax,
                                       -fmax,
                                       std::nextafter(fmax, 1e300),
                                       -std::nextafter(fmax, 1e300),
                                       1e300,
                                       -1e300,
                                       std::numeric_limits<double>::infinity(),
                                       std::numeric_limits<double>::quiet_NaN(),
                                       -std::numeric_limits<double>::quiet_NaN(),
                                       1e-40,
                                       -1e-50,
                                       -0.0,
                                       16777217.0,
                                       0.1};
  // The patterns come from a fixed formula on the index, so a failure repeats with the same values
  // in every run.
  auto bitsAt = [](size_t i) {
    uint64_t x = i * 0x9E3779B97F4A7C15ull + 7;
    x ^= x >> 29;
    return x * 0xBF58476D1CE4E5B9ull;
  };
  struct Case {
    Data::Mode mode;
    size_t width;
  };
  for (Case c : {Case{Data::Int16, 2}, Case{Data::Uint16, 2}, Case{Data::Int32, 4}, Case{Data::Uint32, 4},
                 Case{Data::Real8, 8}}) {
    SCOPED_TRACE(qexformat::DataModeText(c.mode));
    const std::string path = MakeTempDir(qexformat::DataModeText(c.mode)) + "/v.qex";
    NativeSpec spec;
    spec.rate = 100;
    // 3 seconds at 100 samples a second give the 300 rows of kRows, on which the size arithmetic
    // below depends.
    spec.seconds = 3;
    spec.data = c.mode;
    spec.sensors.clear();
    for (int k = 0; k < kSensors; ++k) spec.sensors.push_back("S" + std::to_string(k));
    ASSERT_EQ(WriteNative(path, spec), 0);
    // The samples written over with values of our own, the header kept.
    const std::string bin = fs::path(path).replace_extension(".bin").string();
    std::string bytes = ReadFile(bin);
    // The header size is what remains once the samples are taken off the end: for 16-bit data they
    // take 300 * 7 * 2 = 4200 bytes.
    const size_t header = bytes.size() - kRows * kSensors * c.width;
    std::vector<float> want(kRows * kSensors);
    for (size_t i = 0; i < want.size(); ++i) {
      const uint64_t bits = bitsAt(i);
      // Every third value is an extreme, and its parity picks which one: for Int16, index 0 gets
      // the maximum, 3 the minimum, 6 the maximum again.
      const bool special = i % 3 == 0;
      double v = 0;
      switch (c.mode) {
        case Data::Int16: {
          const int16_t x = special ? (i % 2 ? INT16_MIN : INT16_MAX) : static_cast<int16_t>(bits);
          std::memcpy(&bytes[header + i * 2], &x, 2);
          v = x;
          break;
        }
        case Data::Uint16: {
          const uint16_t x = special ? (i % 2 ? 0 : UINT16_MAX) : static_cast<uint16_t>(bits);
          std::memcpy(&bytes[header + i * 2], &x, 2);
          v = x;
          break;
        }
        case Data::Int32: {
          // 16777217 needs 25 bits and a float holds 24, so it has to load as 16777216.
          const int32_t x = special ? (i % 2 ? INT32_MIN : 16777217) : static_cast<int32_t>(bits);
          std::memcpy(&bytes[header + i * 4], &x, 4);
          v = x;
          break;
        }
        case Data::Uint32: {
          // 0x80000081 is 2^31 + 129. Floats are 256 apart there, so it rounds up to 2^31 + 256,
          // and UINT32_MAX rounds up to 2^32. Read as signed, both would come out negative.
          const uint32_t x = special ? (i % 2 ? UINT32_MAX : 0x80000081u) : static_cast<uint32_t>(bits);
          std::memcpy(&bytes[header + i * 4], &x, 4);
          v = x;
          break;
        }
        default: {
          // The special doubles are taken in turn: index 3 gets entry 1, and index 42 starts the
          // list of 14 again. The other indices reinterpret the 64 bits as a double, which may
          // itself be a NaN or far out of range.
          double x;
          if (special)
            x = doubles[(i / 3) % doubles.size()];
          else
            std::memcpy(&x, &bits, 8);
          std::memcpy(&bytes[header + i * 8], &x, 8);
          v = x;
          break;
        }
      }
      // NaN is tested first because a comparison with it is false and would let it reach the cast.
      // Anything larger in magnitude than the greatest float is expected as infinity, including
      // the value just above it, which rounding to nearest would bring back to that greatest
      // float.
      if (std::isnan(v))
        want[i] = 0.0f;
      else if (std::fabs(v) > fmax)
        want[i] = std::copysign(std::numeric_limits<float>::infinity(), static_cast<float>(v));
      else
        want[i] = static_cast<float>(v);
    }
    WriteFile(bin, bytes);
    int result = -1;
    auto r = OpenNative(path, result);
    ASSERT_EQ(result, 0);
    TraceInfoType* t = r->GetTIT();
    for (unsigned start : {0u, 3u}) {
      SCOPED_TRACE(start);
      t->m_nViewStartSmpl = static_cast<int>(start);
      t->m_nViewLenSmpl = kRows - start;
      ASSERT_EQ(r->LoadData(), 0);
      ASSERT_EQ(t->m_nLoadedSmpl, kRows - start);
      for (int k = 0; k < kSensors; ++k)
        for (unsigned j = start; j < kRows; ++j) {
          const float got = SamplesOf(*r, k)[j - start];
          // The same row-by-row index as in the filling loop, j * 7 + k, with j counted from the
          // start of the file and not of the window.
          const float w = want[j * kSensors + static_cast<unsigned>(k)];
          ASSERT_EQ(std::memcmp(&got, &w, sizeof got), 0) << "sensor " << k << " sample " << j << ": " << got
                                                           << " for " << w;
        }
    }
  }
}

// Pages of many sensors go to the file sample by sample, every value as its
// float bits (NaN and negative zero too), an array shorter than the page
// completed with zeros, whatever the page length.
TEST(QexSampleFile, PagesOfManySensorsAreStoredSampleBySample) {
  const std::string dir = MakeTempDir();
  NativeSpec spec;
  spec.rate = 100;
  spec.seconds = 1;
  spec.sensors.clear();
  for (int k = 0; k < 9; ++k) spec.sensors.push_back("S" + std::to_string(k));
  // The NaN test comes first, and this decides index 899 = 29 * 31, the very last value (sample
  // 99, sensor 8), which is stored as NaN.
  auto value = [](int k, size_t j) {
    if ((j * 9 + static_cast<size_t>(k)) % 29 == 0) return std::numeric_limits<float>::quiet_NaN();
    if ((j * 9 + static_cast<size_t>(k)) % 31 == 0) return -0.0f;
    return static_cast<float>(j) * 0.5f - static_cast<float>(k);
  };
  auto source = NativeSource(spec);
  QexFileInfoType w;
  const std::string path = dir + "/p.qex";
  PrepareWriter(w, path, spec, *source);
  std::list<SensorType const*> sensors = PhysicalSensors(*source);
  // The save comes before the pages: it takes the sensors in the order in which each page then
  // lists its arrays.
  ASSERT_EQ(w.FileSave(path.c_str(), sensors, nullptr), 0);
  std::vector<float> expected;
  size_t done = 0;
  // The pages add up to 37 + 37 + 26 = 100 samples, the one second that the spec declares.
  for (size_t length : {37u, 37u, 26u}) {
    // The page keeps pointers to these arrays, so the vector gets its full size first and has to
    // live until AppendPage returns.
    std::vector<std::valarray<float>> arrays(9);
    SamplePage page;
    page.length = length;
    page.rate = spec.rate;
    for (int k = 0; k < 9; ++k) {
      // Sensor 6's array ends before the page does.
      arrays[static_cast<size_t>(k)].resize(k == 6 ? length - 11 : length);
      for (size_t j = 0; j < arrays[static_cast<size_t>(k)].size(); ++j)
        arrays[static_cast<size_t>(k)][j] = value(k, done + j);
      page.data.push_back(&arrays[static_cast<size_t>(k)]);
    }
    // The expected values are built row by row over the sensors. In the 26-sample page, sensor 6
    // supplies 15 values and its last 11 rows are zeros.
    for (size_t j = 0; j < length; ++j)
      for (int k = 0; k < 9; ++k) expected.push_back(k == 6 && j >= length - 11 ? 0.0f : value(k, done + j));
    ASSERT_EQ(w.AppendPage(page, Signal::Decimation::First), 0);
    // The running total keeps the sample numbers going across pages: the second page starts at
    // sample 37, not at 0.
    done += length;
  }
  // Success is 1 here, unlike the 0 of FileSave and AppendPage. The file is read back only after
  // the close.
  ASSERT_EQ(w.FileClose(), 1);
  const std::string bytes = ReadFile(dir + "/p.bin");
  // 32 fixed bytes and nine 16-byte names put the samples at byte 176, so the whole file is 176 +
  // 900 * 4 = 3776 bytes.
  const size_t offset = 32 + 16 * 9;
  ASSERT_EQ(bytes.size(), offset + expected.size() * sizeof(float));
  // Comparing bytes is needed because NaN is unequal to itself. Writing keeps NaN as it is, while
  // loading turns it into 0.
  EXPECT_EQ(std::memcmp(bytes.data() + offset, expected.data(), expected.size() * sizeof(float)), 0);
}

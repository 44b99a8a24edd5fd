#include "formats/common/edfrecords.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <set>
#include <thread>
#include <valarray>
#include <vector>

#include "support/param_names.h"
#include "edf_fixture.h"
#include "formats/edf/edffileinfo.h"

namespace {

using edftest::FileSpec;
using edftest::SignalSpec;

std::mutex g_threadsMutex;
std::set<std::thread::id> g_threads;

// A decoder that notes the thread it runs on.
void NoteThread(unsigned char const*, long long count, double* out) {
  {
    std::lock_guard<std::mutex> lock(g_threadsMutex);
    g_threads.insert(std::this_thread::get_id());
  }
  std::fill(out, out + count, 1.0);
}

// A viewer's page of many channels (10 s of 256 signals at 1 kHz, starting
// inside a record: 11 records, 2.8 million samples) is read by the calling
// thread alone. Handing its records to helper threads made a page wait, on a
// busy machine, for a helper that had lost its core in the middle of a record.
TEST(EdfRecords, PageOfManySignalsIsReadOnTheCallingThreadAlone) {
  constexpr int kSignals = 256;
  constexpr long long kSamples = 1000, kRecords = 40;
  qexdrv::edf::Header header;
  header.headerBytes = 256;
  header.records = kRecords;
  header.signals = header.dataSignals = kSignals;
  header.maxSamples = kSamples;
  header.recordBytes = kSignals * kSamples * 2;
  header.numbers.resize(kSignals);
  for (int i = 0; i < kSignals; ++i) {
    header.numbers[static_cast<size_t>(i)].samples = kSamples;
    header.numbers[static_cast<size_t>(i)].byteOffset = i * kSamples * 2;
  }
  // A sparse file of the records' length: nothing is written to disk.
  std::FILE* file = std::tmpfile();
  ASSERT_NE(file, nullptr);
  ASSERT_EQ(ftruncate(fileno(file), header.headerBytes + kRecords * header.recordBytes), 0);

  std::vector<std::valarray<float>> out(kSignals);
  std::vector<std::vector<double>> raw(kSignals);
  std::vector<qexdrv::edf::Slot<double>> slots;
  for (int i = 0; i < kSignals; ++i)
    slots.push_back({&header.numbers[static_cast<size_t>(i)], &out[static_cast<size_t>(i)],
                     &raw[static_cast<size_t>(i)], &NoteThread});
  g_threads.clear();
  EXPECT_EQ(qexdrv::edf::LoadWindow(file, header, {500, 10 * kSamples}, slots), 0);
  EXPECT_EQ(g_threads, std::set<std::thread::id>{std::this_thread::get_id()});
  ASSERT_EQ(out[kSignals - 1].size(), static_cast<size_t>(11 * kSamples));
  EXPECT_FLOAT_EQ(out[kSignals - 1][10 * kSamples - 1], 1.0f);
  std::fclose(file);
}

// Digital value of sample i of record r of signal s in the long file below.
int16_t LongValue(int s, long long r, long long i) {
  return static_cast<int16_t>((r * 7 + i * 3 + s * 11) % 2000 - 1000);
}

// A window of over eight million samples (longer than any viewer's page, as a
// whole recording loaded at once) is shared among a few threads, each
// reading whole records of its own: every record lands in its place, from
// inside a record on, at the full rate, repeated (half rate) and interpolated
// (3/8 rate), across a hole of the file; and a file cut short after the open
// fails the load rather than giving zeros.
TEST(EdfRecords, WindowOfMillionsOfSamplesIsSharedAndLandsInPlace) {
  constexpr long long kA = 256, kRecords = 4200, kHoleFirst = 1000, kHoleEnd = 3000;
  const std::vector<long long> counts = {kA, kA, kA, kA, kA, kA, kA / 2, kA * 3 / 8};
  const int signals = static_cast<int>(counts.size());
  qexdrv::edf::Header header;
  header.headerBytes = 512;
  header.records = kRecords;
  header.signals = header.dataSignals = signals;
  header.maxSamples = kA;
  header.numbers.resize(counts.size());
  for (size_t s = 0; s < counts.size(); ++s) {
    header.numbers[s].samples = counts[s];
    header.numbers[s].byteOffset = header.recordBytes;
    header.recordBytes += 2 * counts[s];
  }
  std::vector<unsigned char> record(static_cast<size_t>(header.recordBytes));
  auto fill = [&](long long r) {
    for (size_t s = 0; s < counts.size(); ++s)
      for (long long i = 0; i < counts[s]; ++i) {
        const auto v = static_cast<uint16_t>(LongValue(static_cast<int>(s), r, i));
        unsigned char* at = &record[static_cast<size_t>(header.numbers[s].byteOffset + 2 * i)];
        at[0] = static_cast<unsigned char>(v & 0xFF), at[1] = static_cast<unsigned char>(v >> 8);
      }
  };
  std::FILE* file = std::tmpfile();
  ASSERT_NE(file, nullptr);
  const int fd = fileno(file);
  for (long long r = 0; r < kRecords; ++r) {
    if (r >= kHoleFirst && r < kHoleEnd) continue;  // never written: a hole, read as zeros
    fill(r);
    ASSERT_EQ(pwrite(fd, record.data(), record.size(), header.headerBytes + r * header.recordBytes),
              static_cast<ssize_t>(record.size()));
  }

  std::vector<std::valarray<float>> out(counts.size());
  std::vector<std::vector<int16_t>> raw(counts.size());
  std::vector<qexdrv::edf::Slot<int16_t>> slots;
  for (size_t s = 0; s < counts.size(); ++s) slots.push_back({&header.numbers[s], &out[s], &raw[s]});
  const long long first = 5, length = kRecords * kA - first;
  ASSERT_EQ(qexdrv::edf::LoadWindow(file, header, {first, length}, slots), 0);
  for (int s = 0; s < signals; ++s) {
    const long long n = counts[static_cast<size_t>(s)];
    std::valarray<float> const& x = out[static_cast<size_t>(s)];
    for (long long p = 0; p < length; ++p) {
      const long long r = (first + p) / kA, t = (first + p) % kA;
      auto value = [&](long long i) {
        return r >= kHoleFirst && r < kHoleEnd ? 0.0 : static_cast<double>(LongValue(s, r, i));
      };
      double expected = 0;
      if (kA % n == 0) {
        expected = value(t / (kA / n));
      } else {
        const double at = static_cast<double>(t) * static_cast<double>(n) / static_cast<double>(kA);
        const long long j = static_cast<long long>(at), k = std::min(j + 1, n - 1);
        expected = (1 - (at - static_cast<double>(j))) * value(j) + (at - static_cast<double>(j)) * value(k);
      }
      if (std::abs(x[static_cast<size_t>(p)] - expected) > 1e-3) {
        ADD_FAILURE() << "signal " << s << " position " << p << ": " << x[static_cast<size_t>(p)]
                      << ", expected " << expected;
        return;
      }
    }
  }

  ASSERT_EQ(ftruncate(fd, header.headerBytes + 50 * header.recordBytes), 0);
  EXPECT_EQ(qexdrv::edf::LoadWindow(file, header, {first, length}, slots), qexdrv::edf::kErrRead);
  std::fclose(file);
}

// The 16-bit samples of a signal at the full rate are scaled straight from
// the file's bytes, several at a time: every value gives exactly
// float(value x gain + offset) of the header's numbers, wherever the window
// starts in the record and however long it is.
struct ScalingCase {
  char const* physMin;
  char const* physMax;
  char const* digMin;
  char const* digMax;
};

class EdfScaling : public testing::TestWithParam<ScalingCase> {};

TEST_P(EdfScaling, EverySampleValueGivesTheEdfRuleExactly) {
  constexpr long long kValues = 65536;
  FileSpec spec;
  spec.records = 2;
  spec.signals[0].samples = kValues;
  spec.signals[0].physMin = GetParam().physMin, spec.signals[0].physMax = GetParam().physMax;
  spec.signals[0].digMin = GetParam().digMin, spec.signals[0].digMax = GetParam().digMax;
  // Every 16-bit value once a record, the second record in reverse.
  spec.value = [](int, long long r, long long i) { return r == 0 ? i - 32768 : 32767 - i; };
  EDFFileInfoType edf;
  ASSERT_EQ(edftest::Open(edf, edftest::WriteTemp("scale.edf", edftest::MakeFile(spec))), 0);
  qexdrv::edf::SignalNumbers const& n = edf.GetHeader().numbers[0];
  for (auto [first, length] : {std::pair<long long, long long>{0, 2 * kValues},
                               {12345, 40001},
                               {kValues - 3, 7},
                               {kValues + 1, kValues - 2}}) {
    ASSERT_EQ(edftest::Load(edf, static_cast<int>(first), static_cast<unsigned>(length)), 0) << first;
    std::valarray<float> const& x = edftest::Physical(edf)[0]->Signal();
    for (long long p = 0; p < length; ++p) {
      const long long s = first + p;
      const long long v = spec.value(0, s / kValues, s % kValues);
      const float expected = static_cast<float>(static_cast<double>(v) * n.gain + n.offset);
      ASSERT_EQ(x[static_cast<size_t>(p)], expected) << first << " " << p << " value " << v;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Ranges, EdfScaling,
                         testing::Values(ScalingCase{"-3276.8", "3276.7", "-32768", "32767"},
                                         ScalingCase{"-500", "1000", "-2048", "2047"},
                                         ScalingCase{"0.001", "0.0137", "-7", "9"},
                                         ScalingCase{"100", "-100", "0", "32767"}),
                         [](testing::TestParamInfo<ScalingCase> const& info) {
                           return qextest::CaseName(info.index, std::string(info.param.physMin) + " to " +
                                                                    info.param.physMax);
                         });

}  // namespace

#pragma once
// Small EDF and BDF files made in the test, field by field, so that each case
// shows the header value or sample it is about.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <utility>
#include <valarray>
#include <vector>

#include "formats/edf/edffileinfo.h"
#include "platform/os/folders.h"
#include "support/driver_road.h"
#include "support/test_support.h"
#include "tracecore/fileinfo.h"

namespace edftest {

struct SignalSpec {
  std::string label = "Fp1";
  std::string dim = "uV";
  std::string physMin = "-3276.8";
  std::string physMax = "3276.7";
  std::string digMin = "-32768";
  std::string digMax = "32767";
  long long samples = 256;
  std::string samplesText = {};  // empty: the number
};

struct FileSpec {
  std::string version = "0";
  std::string patient = "X M 01-JAN-1970 Ann_Lee";
  std::string recording = "Startdate 04-APR-2011 X X X";
  std::string date = "04.04.11";
  std::string time = "12.57.02";
  std::string reserved;
  long long records = 2;
  std::string recordsText;  // empty: the number
  std::string duration = "1";
  std::string headerBytes;  // empty: 256 x (signals + 1)
  std::string signalsText;  // empty: the number
  int width = 2;            // bytes a sample: 2 EDF, 3 BDF
  std::vector<SignalSpec> signals{SignalSpec()};
  // Digital value of sample i of record r of signal s.
  std::function<long long(int s, long long r, long long i)> value = [](int s, long long r, long long i) {
    return s * 1000 + r * 100 + i % 100;
  };
  // Bytes of an annotation signal's block, by (signal, record); zero-filled.
  std::map<std::pair<int, long long>, std::string> text;
  // Bytes cut off the end of the file.
  size_t cut = 0;
};

// An EDF+ of 3 one-second records of 128 samples whose first record starts
// 0.3945312 s after the header's time (12.57.02): `blocks` are the annotation
// signal's blocks by record.
inline FileSpec SubSecondEdfPlus(std::map<long long, std::string> const& blocks) {
  FileSpec spec;
  spec.reserved = "EDF+C";
  spec.records = 3;
  spec.signals[0].samples = 128;
  spec.signals.push_back(SignalSpec{"EDF Annotations", "", "-1", "1", "-32768", "32767", 60, ""});
  for (auto const& [record, text] : blocks) spec.text[{1, record}] = text;
  return spec;
}

// A discontinuous EDF+ ("EDF+D"; BDF+ of 24-bit samples with `bdf`) started
// on 31 December 2025 at 23:59:58: Fp1 at 100 Hz in 14 records of one
// second dated 0, 1, 3, 4 and 7 to 16 s, so that the clock runs past midnight
// in the second stretch. Fp1's sample i of record r is r x 100 + i. Annotations
// "Early" at 1.5 s, "AfterGap" at 3.25 s (in the record of 3 s, 2.25 s into
// the data), "InPause" at 5.5 s (between the records of 4 and 7 s) and "Late"
// at 7.5 s (4.5 s into the data, past its length read end to end before). `plus`: the reserved field, "EDF+D"
// or another.
inline FileSpec GappedEdfPlus(bool bdf = false, std::string const& plus = "EDF+D") {
  using namespace std::string_literals;
  FileSpec spec;
  spec.reserved = bdf && plus.rfind("EDF", 0) == 0 ? "BDF" + plus.substr(3) : plus;
  spec.date = "31.12.25";
  spec.time = "23.59.58";
  spec.recording = "Startdate 31-DEC-2025 X X X";
  spec.records = 14;
  if (bdf) {
    spec.version = "\xff"s + "BIOSEMI";
    spec.width = 3;
  }
  const std::string digMin = bdf ? "-8388608" : "-32768", digMax = bdf ? "8388607" : "32767";
  spec.signals = {
      SignalSpec{"Fp1", "uV", digMin, digMax, digMin, digMax, 100, ""},
      SignalSpec{bdf ? "BDF Annotations" : "EDF Annotations", "", "-1", "1", digMin, digMax, 40, ""}};
  spec.value = [](int, long long r, long long i) { return r * 100 + i; };
  spec.text[{1, 0}] = "+0\x14\x14\0"s;
  spec.text[{1, 1}] =
      "+1\x14\x14\0+1.5\x14"
      "Early\x14\0"s;
  spec.text[{1, 2}] =
      "+3\x14\x14\0+3.25\x14"
      "AfterGap\x14\0"s;
  spec.text[{1, 3}] = "+4\x14\x14\0+5.5\x14InPause\x14\0"s;
  spec.text[{1, 4}] = "+7\x14\x14\0+7.5\x14Late\x14\0"s;
  for (long long r = 5; r < spec.records; ++r)
    spec.text[{1, r}] = "+" + std::to_string(r + 3) + "\x14\x14\0"s;
  return spec;
}

inline void Put(std::string& out, std::string const& text, size_t width) {
  std::string field = text.substr(0, std::min(text.size(), width));
  field.resize(width, ' ');
  out += field;
}

inline std::string MakeFile(FileSpec const& spec) {
  const size_t ns = spec.signals.size();
  std::string out;
  Put(out, spec.version, 8);
  Put(out, spec.patient, 80);
  Put(out, spec.recording, 80);
  Put(out, spec.date, 8);
  Put(out, spec.time, 8);
  Put(out, spec.headerBytes.empty() ? std::to_string(256 * (ns + 1)) : spec.headerBytes, 8);
  Put(out, spec.reserved, 44);
  Put(out, spec.recordsText.empty() ? std::to_string(spec.records) : spec.recordsText, 8);
  Put(out, spec.duration, 8);
  Put(out, spec.signalsText.empty() ? std::to_string(ns) : spec.signalsText, 4);
  auto each = [&](auto get, size_t width) {
    for (SignalSpec const& s : spec.signals) Put(out, get(s), width);
  };
  each([](SignalSpec const& s) { return s.label; }, 16);
  each([](SignalSpec const&) { return std::string(); }, 80);
  each([](SignalSpec const& s) { return s.dim; }, 8);
  each([](SignalSpec const& s) { return s.physMin; }, 8);
  each([](SignalSpec const& s) { return s.physMax; }, 8);
  each([](SignalSpec const& s) { return s.digMin; }, 8);
  each([](SignalSpec const& s) { return s.digMax; }, 8);
  each([](SignalSpec const&) { return std::string(); }, 80);
  each([](SignalSpec const& s) { return s.samplesText.empty() ? std::to_string(s.samples) : s.samplesText; },
       8);
  each([](SignalSpec const&) { return std::string(); }, 32);
  for (long long r = 0; r < spec.records; ++r) {
    for (size_t s = 0; s < ns; ++s) {
      auto found = spec.text.find({static_cast<int>(s), r});
      const size_t bytes = static_cast<size_t>(spec.signals[s].samples) * spec.width;
      if (found != spec.text.end()) {
        std::string block = found->second;
        block.resize(bytes, '\0');
        out += block;
        continue;
      }
      for (long long i = 0; i < spec.signals[s].samples; ++i) {
        const long long v = spec.value(static_cast<int>(s), r, i);
        for (int b = 0; b < spec.width; ++b) out += static_cast<char>((v >> (8 * b)) & 0xFF);
      }
    }
  }
  out.resize(out.size() - std::min(spec.cut, out.size()));
  return out;
}

// The road the plug-in manager and a viewer take (support/driver_road.h).
using roadtest::Load;
using roadtest::Open;
using roadtest::WriteTemp;

// The begin and end of every event in samples from the recording start (the
// nearest, at the recording's rate), by label, in begin order.
struct EventSpan {
  std::string label;
  long long begin, end;
  bool operator==(EventSpan const& o) const { return label == o.label && begin == o.begin && end == o.end; }
};
inline std::vector<EventSpan> Spans(FileInfo& recording) {
  EventsManager* events = recording.GetEvMgr();
  std::list<XSingleEvent*> list(events->GetEventBegin(), events->GetEventEnd());
  events->SortEvents(list);
  XTime const* origin = recording.GetTIT()->GetStartRecTime();
  const unsigned int rate = recording.GetTIT()->GetMemDataSR();
  std::vector<EventSpan> out;
  for (XSingleEvent const* e : list)
    out.push_back({e->GetName(), e->GetBeginTime()->GetSamplesFrom(origin, rate),
                   e->GetEndTime()->GetSamplesFrom(origin, rate)});
  return out;
}
inline std::ostream& operator<<(std::ostream& out, EventSpan const& e) {
  return out << e.label << " " << e.begin << ".." << e.end;
}

// Writes the source the way the batch converter does (support/driver_road.h).
using roadtest::Conversion;
using roadtest::Convert;
using roadtest::Pages;

// Whether `loaded`, signal s of `spec` (physical = digital) loaded from
// full-rate sample `first` on, holds at every position the value spec.value
// gives in time with the fastest signal of `A` samples a record: sample t x n /
// A of its record for a signal of n, repeated when A is a multiple of n, else
// interpolated between neighbours (the record's last held).
inline testing::AssertionResult InTime(std::valarray<float> const& loaded, FileSpec const& spec, int s,
                                       long long A, long long first, long long count, double tolerance) {
  const long long n = spec.signals[static_cast<size_t>(s)].samples;
  for (long long p = 0; p < count; ++p) {
    const long long t = (first + p) % A, r = (first + p) / A;
    double expect = 0;
    if (A % n == 0) {
      expect = static_cast<double>(spec.value(s, r, t / (A / n)));
    } else {
      const double pos = static_cast<double>(t) * static_cast<double>(n) / static_cast<double>(A);
      const long long j = static_cast<long long>(pos), k = std::min(j + 1, n - 1);
      expect = (1 - (pos - j)) * spec.value(s, r, j) + (pos - j) * spec.value(s, r, k);
    }
    if (std::abs(loaded[static_cast<size_t>(p)] - expect) > tolerance)
      return testing::AssertionFailure() << "signal " << s << " position " << p << ": "
                                         << loaded[static_cast<size_t>(p)] << ", expected " << expect;
  }
  return testing::AssertionSuccess();
}

using roadtest::Physical;

}  // namespace edftest

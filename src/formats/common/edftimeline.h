#pragma once
// Where the data records of an EDF-layout file lie in time.
//
// A continuous file (EDF, EDF+C, BDF, BDF+C) holds its records end to end. A
// discontinuous one (EDF+D, BDF+D) dates every record by the time-keeping TAL
// that opens its annotation block: a record that starts later than its
// predecessor ends begins a new stretch, and the time between is a pause of
// the recording, in which nothing was stored. A record that follows its
// predecessor within half a sample joins its stretch; one that lacks a
// time-keeping TAL, or says it starts before its predecessor ends, is taken
// to follow it.
//
// Positions on the time line are samples at the recording's rate (that of the
// fastest data signal) from the first record's start; times are seconds from
// it.

#include <cstdio>
#include <utility>
#include <vector>

#include "formats/common/edfheader.h"

namespace qexdrv::edf {

class RecordTimeLine {
 public:
  // One stretch of records end to end: no pause, times kept as they are.
  RecordTimeLine() = default;
  // Records of `samplesPerRecord` samples over `duration` seconds at `rate`,
  // each starting at its onset (seconds from the header's start time; NaN for
  // a record whose start is not known).
  RecordTimeLine(std::vector<double> const& onsets, long long samplesPerRecord, double duration,
                 unsigned rate);

  // The pauses as (begin, end) on the time line: the begin one past the last
  // sample of the stretch before, the end at the first sample of the next.
  std::vector<std::pair<long long, long long>> const& Pauses() const { return m_pauses; }
  // The samples the pauses last together.
  long long PausedSamples() const;
  // A time, seconds from the first record's start, moved to where it lies on
  // the time line: placed in the record whose time it falls in (or in the
  // pause after it), counted from where that record lies. Times before the
  // first record and every time of a continuous file are kept.
  double Place(double seconds) const;
  // Where record k's first sample lies on the time line, with
  // `samplesPerRecord` samples a record (records end to end where the line
  // knows none).
  long long RecordPosition(long long k, long long samplesPerRecord) const;

 private:
  unsigned m_rate = 0;
  // For every record: its start, seconds from the first record's start, and
  // where its first sample lies on the time line.
  std::vector<double> m_start;
  std::vector<long long> m_line;
  std::vector<std::pair<long long, long long>> m_pauses;
};

// Whether the header says the file is discontinuous ("EDF+D", "BDF+D").
bool IsDiscontinuous(Header const& header);

// The time line of an open file: a discontinuous one's from the time-keeping
// TAL of every record it holds whole (read from its first annotation signal),
// every other file's one stretch. `bytesPerSample` 2 (EDF) or 3 (BDF).
RecordTimeLine ReadTimeLine(std::FILE* file, Header const& header, int bytesPerSample);

}  // namespace qexdrv::edf

#pragma once
// The triggers of a BioSemi BDF: the amplifier stores them in the low 16 bits
// of its "Status" signal (the upper 8 carry the amplifier's own state: CMS in
// range, battery low, speed mode), beside the data. A trigger is a run of
// samples of one code: the lines rest at a code (most often 0, some setups
// hold another between triggers), and every run of a code other than the
// resting one and other than 0 is a trigger, from its first sample for as
// long as the code is held.
//
// The signal is read record by record, so that a long recording is scanned
// without holding it in memory and without reading the samples of the other
// signals where a record is large.

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "formats/common/edfheader.h"
#include "formats/common/edftimeline.h"

namespace qexdrv::bdf {

struct Trigger {
  long long begin = 0;    // full-rate samples on the time line
  long long end = 0;      // one past its last sample
  long long samples = 0;  // of the Status signal
  uint16_t code = 0;
};

struct StatusTriggers {
  std::vector<Trigger> triggers;
  uint16_t rest = 0;  // the code the lines rest at: the most common
  // The signal changes code so often that it holds no triggers: none made.
  bool tooManyRuns = false;
  // A record could not be read: the triggers up to it are kept.
  bool readFailed = false;
};

// The signal labelled "Status" (any case), or -1.
int StatusSignal(qexdrv::edf::Header const& header);

// The triggers of signal `signal` of the records the file holds, placed on
// `line` (a run never spans a pause).
StatusTriggers ScanStatus(std::FILE* file, qexdrv::edf::Header const& header, int signal,
                          qexdrv::edf::RecordTimeLine const& line);

// The words telling that the Status signal of the file was passed over.
std::string TooManyRunsText(std::string const& fileName);

}  // namespace qexdrv::bdf

#pragma once
// An output that marks where each stretch of a recording stopped and started
// begins once the stretches are written end to end (the file declares no
// pause): the converter tells it the stretches before the header is written.

#include <memory>
#include <vector>

#include "tracecore/recording/xtime.h"

struct WrittenStretch {
  unsigned long long position = 0;     // its first sample in the file, at the recording's memory rate
  std::shared_ptr<XTime const> begin;  // when it was recorded
};

class SegmentSink {
 public:
  virtual ~SegmentSink() = default;
  // Empty: the file holds one stretch from the recording's begin.
  virtual void SetWrittenStretches(std::vector<WrittenStretch> stretches) = 0;
};

#pragma once
// An output that chooses how to store the samples from all of them (a range
// and a step of 16-bit values, say) would otherwise keep every sample until
// the end of the file. Shown every page before its header is written, it
// chooses in advance and stores each page as it is appended. The pages
// appended afterwards must be the pages surveyed, in the same order and of
// the same sensors; an output that was not shown any keeps them as before.

#include <list>

class FileInfo;
class SensorType;

class SampleSurvey {
 public:
  virtual ~SampleSurvey() = default;
  // The source's loaded page of the sensors, before the header; non-zero
  // when the output cannot take it (it then keeps the samples as usual).
  virtual int SurveyData(FileInfo const* source, std::list<SensorType const*> const& sensors) = 0;
};

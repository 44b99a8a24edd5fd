#pragma once
// A page of samples as plain arrays, apart from the recording that read it,
// and the outputs that take such pages. A converter reads the next page into
// the recording while a second thread hands the previous one, moved out of
// the recording's sensors, to the output: the output then never looks at the
// recording (whose cursor and buffers the reading thread is changing).

#include <cstddef>
#include <list>
#include <valarray>
#include <vector>

#include "tracecore/recording/decimation.h"

class SensorType;

struct SamplePage {
  // One array a sensor, in the order of the sensors the header was written
  // with; an array shorter than `length` is completed with zeros.
  std::vector<std::valarray<float> const*> data;
  size_t length = 0;  // samples of the page
  unsigned rate = 0;  // their rate (the recording's memory rate)
};

class PageSink {
 public:
  virtual ~PageSink() = default;
  // Appends the page as AppendData appends the recording's loaded page;
  // called on one thread at a time, not necessarily the window's.
  virtual int AppendPage(SamplePage const& page, Signal::Decimation::Mode mode) = 0;
};

// An output that chooses how to store the samples from all of them, shown
// the pages apart from their recording (see SampleSurvey). The sensors are
// those of the page, in its order, for their properties only (their buffers
// may be in use by the reading thread).
class PageSurvey {
 public:
  virtual ~PageSurvey() = default;
  virtual int SurveyPage(SamplePage const& page, std::list<SensorType const*> const& sensors) = 0;
};

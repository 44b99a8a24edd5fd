#pragma once
// The annotation signals of EDF+ ("EDF Annotations") and BDF+ ("BDF
// Annotations") as events of the recording.
//
// TAL onsets count from the header's start time, while the first sample lies
// at the start of the first data record, which the time-keeping TAL opening
// that record's block gives (a file may start it a fraction of a second after
// the header's whole second: "+0.3945312"). Events are placed from the first
// sample: onset minus that start. In a discontinuous file each annotation is
// then placed by the record whose time it falls in, on the time line of its
// stretches and pauses (edftimeline.h).

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "formats/common/cutshort.h"
#include "formats/common/edfheader.h"
#include "formats/common/edftal.h"
#include "formats/common/edftimeline.h"
#include "formats/common/eventbounds.h"
#include "syscore/errors.h"
#include "tracecore/events/eventsmanager.h"
#include "tracecore/recording/openfailure.h"
#include "tracecore/recording/recording.h"
#include "tracecore/recording/traceinfo.h"

namespace qexdrv::edf {

struct FileAnnotations {
  // Onsets in seconds from the first record's start.
  std::vector<TALAnnotation> list;
  // Seconds from the header's start time to the first record's (0 without a
  // time-keeping TAL).
  double firstRecordStart = 0;
  // Texts that were not UTF-8, as EDF+ stores them, and were read as Latin-1
  // (an older writer's 0xB1 for "±"); the first of them as read.
  int latin1Texts = 0;
  std::string firstLatin1;
};

// The words telling that `count` annotation texts of the file were read as
// Latin-1, `example` the first.
std::string Latin1Text(std::string const& fileName, int count, std::string const& example);

// The first record's start from the time-keeping TAL of the first annotation
// signal: false (and `seconds` unchanged) when there is none.
bool ReadFirstRecordStart(std::FILE* file, Header const& header, int bytesPerSample, double& seconds);

// Every annotation of every annotation signal, signal by signal, record by
// record; reading stops at the first record the file does not hold whole. A
// text that is not UTF-8 is read as Latin-1.
FileAnnotations ReadAnnotations(std::FILE* file, Header const& header, int bytesPerSample);

// The resolution, in ticks a second, of the annotations' times in a recording
// of `rate` samples a second lasting `seconds`: the rate itself when every
// onset and end falls on a sample; otherwise a multiple of it that holds the
// decimals the file gives (to the microsecond), or as many of them as keep
// the recording's length within 2^31 ticks (the native format stores event
// positions in 32 bits), at least the millisecond.
unsigned int AnnotationResolution(std::vector<TALAnnotation> const& list, unsigned int rate, double seconds);

// Seconds as whole ticks at `resolution`, to the nearest: false for a time
// that is no number, infinite or beyond any recording (a damaged "+nan",
// "+1e300"), which must not reach an integer.
bool TicksOf(double seconds, unsigned int resolution, long long& ticks);

// What the box of the open says of an annotation left out for its onset.
inline constexpr char kNoOnsetTime[] = "with an onset that is no time";

// The events of the annotations, of class state when the duration covers
// more than one sample, else spot, each of the manager's type of its text and class (one
// made by `recording` when there is none), times of class Time at the events'
// rate, the nearest tick of the seconds the file gives. An annotation that
// ends before the first sample is left out, one that begins before it starts
// at it; both are counted in the log "_debug.txt" naming `fileName`. One
// whose onset is no time is left out and counted for the open's box. Returns
// the number of events made.
template <class Time, class Recording>
int AddAnnotationEvents(Recording& recording, EventsManager& events, std::vector<TALAnnotation> const& list,
                        char const* fileName) {
  const unsigned int rate = events.GetEventsSR() ? events.GetEventsSR() : 1;
  // The sampling rate, which the events' own may be a multiple of.
  TraceInfoType const* trace = recording.FileInfo::GetTIT();
  const unsigned int sampleRate = trace && trace->GetMemDataSR() ? trace->GetMemDataSR() : rate;
  int made = 0, early = 0, timeless = 0;
  for (TALAnnotation const& a : list) {
    long long begin = 0, end = 0;
    if (!TicksOf(a.onset, rate, begin)) {
      ++timeless;
      continue;
    }
    // A duration of one sample or less (a writer's mark of a single sample,
    // rounded) is a spot, as a trigger is; so is a duration that is no time.
    const bool state = a.hasDuration && a.duration * sampleRate > 1.5 && TicksOf(a.onset + a.duration, rate, end);
    const Event::Class::enClass cls = state ? Event::Class::State : Event::Class::Spot;
    if (!state || end < begin) end = begin;
    if (begin < 0) {
      ++early;
      if (end < 0) continue;
      begin = 0;
    }
    XEventType* type = events.GetEventType(a.text.c_str(), cls, 0);
    if (!type) type = recording.CreateNewEventType(a.text.c_str(), cls, Event::BuildMode::Editable, "");
    if (!type) continue;
    Time b(begin, rate), e(end, rate);
    events.FastAddSingleEvent(type->CreateSingleEvent(XTimeInterval(&b, &e, 0, 0), nullptr));
    ++made;
  }
  if (early > 0)
    NotifyError("_debug.txt", 1, 5, nullptr, "%s: %d annotation(s) before the first sample cut or left out",
                fileName ? fileName : "", early);
  if (timeless > 0) {
    NotifyError("_debug.txt", 1, 5, nullptr, "%s: %d annotation(s) whose onset is no time left out",
                fileName ? fileName : "", timeless);
    tracecore::CountLeftOutEvents(static_cast<FileInfo const*>(&recording), kNoOnsetTime, timeless);
  }
  return made;
}

// The event side of opening an EDF-family recording: the annotations as
// events at their own resolution (AnnotationResolution, which becomes the
// events manager's rate); for a file of annotations only whose records last
// no time (rate 1), the recording is made as long as its last event's end
// and its time interval set again; then the events past the data's end are
// dropped, and counted for the open's box. `line` places the annotations of a
// discontinuous file.
template <class Time, class Recording>
void LoadAnnotationEvents(Recording& recording, std::FILE* file, Header const& header, int bytesPerSample,
                          RecordTimeLine const& line = {}) {
  EventsManager* events = recording.FileInfo::GetEvMgr();
  TraceInfoType* trace = recording.FileInfo::GetTIT();
  if (!file || !events || !trace) return;
  const std::string name = recording.GetMainFileName();
  FileAnnotations annotations = ReadAnnotations(file, header, bytesPerSample);
  double last = 0;
  for (TALAnnotation& a : annotations.list) {
    const double end = line.Place(a.onset + a.duration);
    a.onset = line.Place(a.onset);
    if (a.hasDuration) a.duration = std::max(0.0, end - a.onset);
    if (std::isfinite(end)) last = std::max(last, end);
  }
  if (annotations.latin1Texts > 0)
    formats::AddOpenNote(&recording, Latin1Text(name, annotations.latin1Texts, annotations.firstLatin1));
  const unsigned int rate = trace->GetMemDataSR() ? trace->GetMemDataSR() : 1;
  const unsigned long long samples = trace->GetNumSamples(Sample::Virtual, 0);
  const double seconds = header.duration <= 0 ? last : static_cast<double>(samples) / rate;
  const unsigned int resolution = AnnotationResolution(annotations.list, rate, seconds);
  events->SetEventsSR(resolution);
  AddAnnotationEvents<Time>(recording, *events, annotations.list, name.c_str());
  if (header.duration <= 0) {
    long long end = 0;
    const XTime64 zero(0, resolution);
    for (auto it = events->GetEventBegin(); it != events->GetEventEnd(); ++it)
      if (auto const* e = dynamic_cast<XTime64 const*>((*it)->GetEndTime()))
        end = std::max(end, e->GetSamplesFrom64(&zero, rate) + 1);
    trace->SetRecLenSmpl(static_cast<unsigned int>(std::min<long long>(end, 0xFFFFFFFFLL)), 0);
    recording.CreateRecordingTime();
  }
  // The end of the time line: past the pauses too.
  const unsigned long long length = trace->GetNumSamples(Sample::Virtual, 0);
  formats::DropEventsPastEnd(*events, static_cast<int64_t>(length * (resolution / rate)), name.c_str(),
                             static_cast<FileInfo const*>(&recording));
}

}  // namespace qexdrv::edf

#pragma once
// Native recordings for the joining tests: written from synthetic recordings
// through the native driver, opened again, and read back whole.
#include <memory>
#include <string>
#include <vector>

#include "formats/qex/qexfileinfo.h"
#include "support/driver_road.h"
#include "support/synthetic_recording.h"
#include "tracecore/events/eventsmanager.h"
#include "tracecore/recording/eegfileinfo.h"
#include "tracecore/recording/traceinfo.h"
#include "tracecore/sensors.h"

namespace jointest {

struct Subject {
  std::string first, last, full;
};

// A synthetic recording whose sample k of sensor i is base + i * 1000 + k + 0.25
// (a fraction, so that a value read as an integer shows).
inline qextest::SyntheticSpec Spec(unsigned rate, unsigned seconds, std::vector<qextest::SyntheticSensor> sensors,
                                   float base = 0) {
  qextest::SyntheticSpec s;
  s.rate = rate;
  s.seconds = seconds;
  s.sensors = std::move(sensors);
  s.value = [base](int i, long long k) { return base + static_cast<float>(i * 1000 + k) + 0.25f; };
  return s;
}

// The synthetic recording written as <dir>/<name>.qex; the header path.
inline std::string MakeNative(std::string const& dir, std::string const& name, qextest::SyntheticSpec spec,
                              Subject const& subject = {}) {
  qextest::SyntheticRecording source(spec);
  source.Open();
  QexFileInfoType target;
  target.SetPatientFirstName(subject.first.c_str());
  target.SetPatientLastName(subject.last.c_str());
  target.SetPatientName(subject.full.c_str());
  const std::string path = dir + "/" + name + ".qex";
  const unsigned int total = source.GetTIT()->GetNumSamples(Sample::Real, 0);
  roadtest::Convert(source, target, path, roadtest::Pages(static_cast<int>(total), spec.rate));
  source.FileClose();
  return path;
}

inline std::unique_ptr<QexFileInfoType> OpenNative(std::string const& path) {
  auto r = std::make_unique<QexFileInfoType>();
  if (roadtest::Open(*r, path) != 0) return nullptr;
  r->SetSR(r->GetTIT()->GetMemDataSR(), false);
  return r;
}

// Every sample of every physical sensor: rows[sensor][sample].
struct Contents {
  std::vector<std::string> names;
  std::vector<std::vector<float>> rows;
  std::vector<std::string> events;
  std::vector<std::pair<long long, long long>> pauses;  // begin, end in samples
  unsigned int rate = 0;
};

inline Contents ReadAll(std::string const& path) {
  Contents c;
  auto r = OpenNative(path);
  if (!r) return c;
  TraceInfoType* trace = r->GetTIT();
  c.rate = trace->GetMemDataSR();
  const unsigned int n = trace->GetNumSamples(Sample::Real, 0);
  roadtest::Load(*r, 0, n);
  for (SensorType const* s : roadtest::Physical(*r)) {
    c.names.push_back(s->GetName());
    std::vector<float> row(n);
    for (unsigned int k = 0; k < n && k < trace->m_nLoadedSmpl; ++k) row[k] = s->Signal()[k];
    c.rows.push_back(row);
  }
  // Events as "name@begin+length" in samples at the memory rate.
  EventsManager* events = r->GetEvMgr();
  XTime const* origin = trace->GetStartRecTime();
  for (auto it = events->GetEventBegin(); it != events->GetEventEnd(); ++it) {
    const long long b = (*it)->GetBeginTime()->GetSamplesFrom(origin, c.rate);
    const long long e = (*it)->GetEndTime()->GetSamplesFrom(origin, c.rate);
    c.events.push_back(std::string((*it)->GetName()) + "@" + std::to_string(b) + "+" + std::to_string(e - b));
  }
  for (XTimeInterval const& p : trace->GetPauseList())
    c.pauses.emplace_back(p.Begin()->GetSamplesFrom(trace->GetStartRecTime(), c.rate),
                          p.End()->GetSamplesFrom(trace->GetStartRecTime(), c.rate));
  r->FileClose();
  return c;
}

}  // namespace jointest

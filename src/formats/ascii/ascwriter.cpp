#include <algorithm>
#include <cstring>
#include <limits>

#include "formats/ascii/ascfileinfo.h"
#include "platform/os/numconv.h"
#include "tracecore/events/eventsmanager.h"

namespace {

constexpr char kEol[] = "\r\n";

// The event types of a manager in label order, and their events' sample
// ranges [begin, end) at `rate` from `origin`, ordered by begin.
void CollectEvents(EventsManager const* events, XTime const* origin, unsigned int rate,
                   std::vector<XEventType const*>& types,
                   std::vector<std::vector<std::pair<long long, long long>>>& ranges) {
  types.clear();
  ranges.clear();
  if (!events) return;
  EventsManager::TimeListMap lists;
  events->GetEventsTimeListMap(lists);
  std::vector<std::pair<XEventType const*, XTimeList const*>> sorted;
  for (auto const& [type, list] : lists)
    if (type) sorted.emplace_back(type, &list);
  std::stable_sort(sorted.begin(), sorted.end(), [](auto const& a, auto const& b) {
    return std::strcmp(a.first->GetLabel(), b.first->GetLabel()) < 0;
  });
  for (auto const& [type, list] : sorted) {
    types.push_back(type);
    std::vector<std::pair<long long, long long>> r;
    for (XTimeInterval const& interval : *list) {
      if (!interval.GetBeginPtr() || !interval.GetEndPtr() || !origin) continue;
      r.emplace_back(interval.GetBeginPtr()->GetSamplesFrom(origin, rate),
                     interval.GetEndPtr()->GetSamplesFrom(origin, rate));
    }
    std::sort(r.begin(), r.end());
    ranges.push_back(std::move(r));
  }
}

// Whether a sample lies in one of the ranges: begin <= n < end, or n = begin
// for a spot event (begin = end).
bool Active(std::vector<std::pair<long long, long long>> const& ranges, long long n) {
  auto it = std::upper_bound(ranges.begin(), ranges.end(),
                             std::make_pair(n, std::numeric_limits<long long>::max()));
  for (auto i = ranges.begin(); i != it; ++i)
    if (n < i->second || n == i->first) return true;
  return false;
}

}  // namespace

int ASCFileInfoType::GetHeader(std::string& header, std::list<SensorType const*> const& sensors,
                               std::vector<XEventType const*> const& types) const {
  ASCMoreFileInfo const& o = const_cast<ASCFileInfoType*>(this)->Options();
  if (o.m_ColumnsMode == 1 || o.m_ColumnsMode == 3)
    header = std::string("Time") + (o.m_TimeMode == 0   ? "(Smpl)"
                                    : o.m_TimeMode == 1 ? "(msec)"
                                    : o.m_TimeMode == 2 ? "(sec)"
                                                        : "");
  for (SensorType const* s : sensors) {
    if (!header.empty()) header += o.m_Separator;
    header += s ? s->GetName() : std::string();
  }
  if (o.m_ColumnsMode == 2 || o.m_ColumnsMode == 3) {
    if (o.m_EventsMode == 0) {
      for (XEventType const* t : types) {
        if (!header.empty()) header += o.m_Separator;
        header += t->GetLabel();
      }
    } else if (o.m_EventsMode == 2) {
      if (!header.empty()) header += o.m_Separator;
      header += "Events";
    }
  }
  return static_cast<int>(header.size());
}

int ASCFileInfoType::WriteHeader(char const*, char const* mainPath, std::list<SensorType const*>& sensors,
                                 GenericPlatform*) {
  if (m_pOut) m_pOut->Abort();
  m_pOut.reset();
  m_bWriteFailed = false;
  m_Stepper = qexdrv::SampleStepper();
  m_nWritten = 0;
  m_bEventsBuilt = false;
  auto out = std::make_unique<platform::AtomicFile>();
  if (!mainPath || !out->Open(mainPath)) return -10;
  TraceInfoType const* trace = FileInfo::GetTIT();
  CollectEvents(FileInfo::GetEvMgr(), trace ? trace->GetStartRecTime() : nullptr,
                trace ? trace->GetMemDataSR() : GetSR(), m_Types, m_Ranges);
  std::string header;
  GetHeader(header, sensors, m_Types);
  if (m_bHeaderLine && !out->Write(header + kEol)) return -10;
  m_pOut = std::move(out);
  return 0;
}

std::string ASCFileInfoType::TimeCell(unsigned long long n, unsigned int rate) const {
  ASCMoreFileInfo const& o = const_cast<ASCFileInfoType*>(this)->Options();
  switch (o.m_TimeMode) {
    case 0:
      return std::to_string(n);
    case 1:
      return platform::FormatDouble(static_cast<double>(n) * 1000.0 / rate, 6);
    case 2:
      return platform::FormatDouble(static_cast<float>(static_cast<double>(n) / rate), 6);
    default:
      return std::string();
  }
}

int ASCFileInfoType::AppendData(FileInfo const* source, std::list<SensorType const*>& sensors,
                                Signal::Decimation::Mode mode) {
  if (!m_pOut) return -10;
  const int r = EEGFileInfoType::AppendData(source, sensors, mode);
  TraceInfoType const* trace = source ? source->GetTIT() : nullptr;
  if (!trace) return r;
  const unsigned int memoryRate = trace->GetMemDataSR();
  if (!m_Stepper.Started() && m_Stepper.Start(memoryRate, GetSR()) != 0) {
    m_bWriteFailed = true;
    return qexdrv::SampleStepper::kErrRate;
  }
  ASCMoreFileInfo const& o = Options();
  const bool timeCell = o.m_ColumnsMode == 1 || o.m_ColumnsMode == 3;
  const bool eventsCell = o.m_ColumnsMode == 2 || o.m_ColumnsMode == 3;
  if (eventsCell && !m_bEventsBuilt) {
    // The events lent to this file (those of the stretches written, placed
    // where they lie in it), else the source's; at its memory rate (the
    // sample numbers below).
    EventsManager const* events = FileInfo::GetEvMgr() ? FileInfo::GetEvMgr() : source->GetEvMgr();
    CollectEvents(events, trace->GetStartRecTime(), memoryRate, m_Types, m_Ranges);
    m_bEventsBuilt = true;
  }
  const char sep = o.m_Separator;
  const long long first = trace->m_nViewStartSmpl < 0 ? 0 : trace->m_nViewStartSmpl;
  const unsigned long long n = qexdrv::LoadedPage(*trace, sensors);
  // A row a block of the page, timed and marked at the block's first sample.
  const unsigned step = m_Stepper.Step();
  const DecimatedPage rows(qexdrv::LoadedSamplePage(*trace, sensors), step, mode);
  std::string text;
  for (size_t row = 0; row < rows.Page().length; ++row) {
    const unsigned long long sample = static_cast<unsigned long long>(first) + row * step;
    if (timeCell) text += TimeCell(sample, memoryRate) + sep;
    for (std::valarray<float> const* x : rows.Page().data) {
      text += platform::FormatDouble(row < x->size() ? (*x)[row] : 0.0f, 6);
      text += sep;
    }
    if (eventsCell) {
      text += '{';
      bool any = false;
      for (size_t t = 0; t < m_Types.size(); ++t) {
        const bool active = Active(m_Ranges[t], static_cast<long long>(sample));
        switch (o.m_EventsMode) {
          case 0:
            if (t) text += sep;
            text += active ? std::string(m_Types[t]->GetLabel()) : std::string(" ");
            break;
          case 1:
            text += active ? '1' : '0';
            break;
          case 2:
            if (!active) break;
            if (any) text += sep;
            text += m_Types[t]->GetLabel();
            any = true;
            break;
          default:
            break;
        }
      }
      text += '}';
    }
    text += kEol;
  }
  m_nWritten += n;
  if (!m_pOut->Write(text)) {
    m_bWriteFailed = true;
    return -10;
  }
  return r;
}

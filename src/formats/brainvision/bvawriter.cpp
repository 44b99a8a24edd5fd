#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "formats/brainvision/bvafileinfo.h"
#include "formats/brainvision/bvamarkers.h"
#include "formats/common/markers.h"
#include "formats/common/samplestepper.h"
#include "formats/common/spotsofstates.h"
#include "formats/common/uniquelabels.h"
#include "formats/common/units.h"
#include "platform/os/atomicfile.h"
#include "platform/os/numconv.h"
#include "tracecore/recording/clocktext.h"
#include "tracecore/recording/decimation.h"

namespace {

constexpr char kEol[] = "\r\n";

std::string Pad(unsigned int value, int width) {
  std::string s = std::to_string(value);
  if (static_cast<int>(s.size()) < width) s.insert(0, static_cast<size_t>(width) - s.size(), '0');
  return s;
}

}  // namespace

int BVAFileInfoType::WriteHeader(char const*, char const* mainPath, std::list<SensorType const*>& sensors,
                                 GenericPlatform* platform) {
  m_pDataOut.reset();
  m_bWriteFailed = false;
  const std::string path = mainPath ? mainPath : "";
  const size_t slash = path.find_last_of('/');
  const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
  const std::string file = slash == std::string::npos ? path : path.substr(slash + 1);
  const size_t dot = file.find_last_of('.');
  const std::string base = dot == std::string::npos ? file : file.substr(0, dot);
  m_sDataFile = base + ".eeg";
  m_sMarkerFile = base + ".vmrk";

  auto data = std::make_unique<platform::AtomicFile>();
  if (file.empty() || !data->Open(folder + m_sDataFile)) return -10;

  std::string h;
  h += "Brain Vision Data Exchange Header File Version 1.0";
  h += kEol;
  // A comment line: readers of the format take any other line before the
  // first section as an error.
  h += "; Data Created by the Corvane";
  h += kEol;
  h += kEol;
  h += "[Common Infos]";
  h += kEol;
  // Names and units are UTF-8 (µV); without this key readers take Latin-1.
  h += "Codepage=UTF-8";
  h += kEol;
  h += "DataFile=" + m_sDataFile + kEol;
  h += "MarkerFile=" + m_sMarkerFile + kEol;
  h += "DataFormat=BINARY";
  h += kEol;
  h += "DataOrientation=MULTIPLEXED";
  h += kEol;
  h += "NumberOfChannels=" + std::to_string(sensors.size()) + kEol;
  // Enough digits that the rate reads back exactly.
  const unsigned int rate = GetSR();
  h += "SamplingInterval=" + platform::FormatDouble(rate ? 1e6 / rate : 0.0, 17) + kEol;
  h += kEol;
  h += "[Binary Infos]";
  h += kEol;
  h += "BinaryFormat=IEEE_FLOAT_32";
  h += kEol;
  h += kEol;
  h += "[Channel Infos]";
  h += kEol;
  // Readers of the format name each channel by its label and refuse labels
  // that repeat: those are numbered.
  std::vector<std::string> names;
  for (SensorType const* s : sensors) names.push_back(s ? s->GetName() : std::string());
  names = formats::UniqueLabels(names);
  int n = 1;
  // The floats are the sensors' values in their own units: resolution 1.
  for (SensorType const* s : sensors) {
    h += "Ch" + std::to_string(n) + "=" + bva::EncodeCommas(names[static_cast<size_t>(n - 1)]) + ",,1.0," +
         bva::WrittenUnit(s ? s->GetMU() : std::string(), s && qexdrv::IsVoltageType(s->GetType())) + kEol;
    ++n;
  }
  h += kEol;

  if (!platform::WriteFileAtomic(path, h)) return -10;
  m_pDataOut = std::move(data);
  if (WriteMarkers((folder + m_sMarkerFile).c_str(), platform) != 0) {
    m_pDataOut->Abort();
    m_pDataOut.reset();
    return -10;
  }
  return 0;
}

int BVAFileInfoType::WriteMarkers(char const* path, GenericPlatform*) {
  if (!path) return -10;
  std::string m;
  m += "Brain Vision Data Exchange Marker File, Version 1.0";
  m += kEol;
  m += kEol;
  m += "[Common Infos]";
  m += kEol;
  m += "Codepage=UTF-8";
  m += kEol;
  m += "DataFile=" + m_sDataFile + kEol;
  m += kEol;
  m += "[Marker Infos]";
  m += kEol;
  m += "; Each entry: Mk<Marker number>=<Type>,<Description>,<Position in data points>,";
  m += kEol;
  m += "; <Size in data points>, <Channel number (0 = marker is related to all channels)>";
  m += kEol;
  m += "; Fields are delimited by commas, some fields might be omitted (empty).";
  m += kEol;
  m += "; Commas in type or description text are coded as \"\\1\".";
  m += kEol;

  TraceInfoType const* trace = FileInfo::GetTIT();
  // A segment's date and time to the microsecond, as BrainVision writes it:
  // on the recording's clock, the date carried past midnight.
  auto stamp = [trace](XTime const* at) {
    if (!at) return std::string(20, '0');
    ClockFields c;
    if (trace && trace->GetStartRecTime() && ClockFieldsOf(at, trace->GetStartRecTime(), c))
      return Pad(static_cast<unsigned>(c.year), 4) + Pad(static_cast<unsigned>(c.month), 2) +
             Pad(static_cast<unsigned>(c.day), 2) + Pad(static_cast<unsigned>(c.hour), 2) +
             Pad(static_cast<unsigned>(c.minute), 2) + Pad(static_cast<unsigned>(c.second), 2) +
             Pad(static_cast<unsigned>(c.millisecond) * 1000u, 6);
    return Pad(at->GetYear(), 4) + Pad(at->GetMonth(), 2) + Pad(at->GetDay(), 2) + Pad(at->GetHour(), 2) +
           Pad(at->GetMinute(), 2) + Pad(at->GetSecond(), 2) + Pad(at->GetMillisecond() * 1000u, 6);
  };
  XTime const* start = nullptr;
  const XTimeList list = trace ? trace->GetRecTimeListInterval() : XTimeList();
  if (!list.empty()) start = list.begin()->GetBeginPtr();
  m += "Mk1=New Segment,,1,1,0," + stamp(start) + kEol;
  // Positions count data points of the sample file, which holds the samples
  // at the rate the header states, whatever rate the events are kept at.
  const unsigned int rate = GetSR() ? GetSR() : trace ? trace->GetMemDataSR() : 0;
  const unsigned int memory = trace ? trace->GetMemDataSR() : 0;
  int number = 2;
  // The stretch after a pause starts a segment of its own, written before
  // the markers at its first sample.
  // At a rate below the memory's, each stretch holds a sample for every
  // block of it, its last short block too: a stretch begins in the file
  // where the ones before it end there.
  const unsigned long long factor = memory && rate ? Signal::Decimation::Factor(memory, rate) : 1;
  std::vector<unsigned long long> firsts;
  for (size_t k = 0; k < m_vStretches.size(); ++k)
    firsts.push_back(k == 0 ? 0
                            : firsts.back() +
                                  (m_vStretches[k].position - m_vStretches[k - 1].position + factor - 1) /
                                      factor);
  // A sample read (at the memory rate) as a position in the file.
  auto inFile = [&](unsigned long long read) {
    size_t k = 0;
    while (k + 1 < m_vStretches.size() && m_vStretches[k + 1].position <= read) ++k;
    if (k >= firsts.size()) return factor > 1 ? read / factor : read;
    return firsts[k] + (read - m_vStretches[k].position) / factor;
  };
  size_t next = 0;
  auto segmentsTo = [&](unsigned long long position) {
    for (; next < m_vStretches.size(); ++next) {
      WrittenStretch const& s = m_vStretches[next];
      const unsigned long long at = firsts[next];
      if (at > position) break;
      if (at == 0) continue;
      m += "Mk" + std::to_string(number++) + "=New Segment,,";
      m += std::to_string(at + 1) + ",1,0," + stamp(s.begin.get()) + kEol;
    }
  };

  EventsManager const* events = FileInfo::GetEvMgr();
  if (events && trace) {
    // A time as a position in the sample file.
    auto place = [&](XTime const* t) -> long long {
      if (!m_vStretches.empty())
        return static_cast<long long>(inFile(trace->GetSample(t, Sample::Real, memory)));
      return trace->GetSample(t, Sample::Real, rate);
    };
    MarkerPairs pairs(*events, place);
    qexdrv::SpotsOfStates starts;
    for (auto it = events->GetEventBegin(); it != events->GetEventEnd(); ++it)
      if (*it) starts.Note(**it, place((*it)->GetBeginTime()), place((*it)->GetEndTime()));
    for (auto it = events->GetEventBegin(); it != events->GetEventEnd(); ++it) {
      XSingleEvent const* e = *it;
      if (!e) continue;
      const long long first = place(e->GetBeginTime()), last = place(e->GetEndTime());
      if (starts.Covered(*e, first, last) || !pairs.Write(*e)) continue;
      const unsigned int begin = static_cast<unsigned int>(first);
      const unsigned int end = static_cast<unsigned int>(last);
      segmentsTo(begin);
      // An event covers the samples from its begin up to its end: its size
      // is their count, which the reader turns back into the same interval.
      Attributes const* a = e->GetAttributes();
      const unsigned int size = end > begin                                            ? end - begin
                                : MarkerPairs::OfMarker(*e) && a->GetMarkerSize() == 0 ? 0
                                                                                       : 1;
      const auto [type, description] = qexdrv::MarkerNames(*e);
      // Positions count from 1 in the file.
      m += "Mk" + std::to_string(number++) + "=" + bva::EncodeCommas(type) + "," +
           bva::EncodeCommas(description) + "," + std::to_string(static_cast<unsigned long long>(begin) + 1) +
           "," + std::to_string(size) + ",0" + kEol;
    }
  }
  segmentsTo(~0ULL);
  return platform::WriteFileAtomic(path, m) ? 0 : -10;
}

int BVAFileInfoType::AppendData(FileInfo const* source, std::list<SensorType const*>& sensors,
                                Signal::Decimation::Mode mode) {
  if (!m_pDataOut) return -10;
  const int r = EEGFileInfoType::AppendData(source, sensors, mode);
  TraceInfoType const* trace = source ? source->GetTIT() : nullptr;
  if (!trace) return r;
  // The whole page is written (pages need not hold whole seconds), every
  // block of it as one sample at a rate below the memory's.
  const DecimatedPage rows(qexdrv::LoadedSamplePage(*trace, sensors),
                           Signal::Decimation::Factor(trace->GetMemDataSR(), GetSR()), mode);
  const size_t page = rows.Page().length;
  std::string block;
  block.reserve(page * sensors.size() * 4);
  for (size_t k = 0; k < page; ++k) {
    for (std::valarray<float> const* x : rows.Page().data) {
      const float v = k < x->size() ? (*x)[k] : 0.0f;
      uint32_t u;
      std::memcpy(&u, &v, sizeof u);
      const char bytes[4] = {static_cast<char>(u & 0xFF), static_cast<char>((u >> 8) & 0xFF),
                             static_cast<char>((u >> 16) & 0xFF), static_cast<char>((u >> 24) & 0xFF)};
      block.append(bytes, 4);
    }
  }
  if (!m_pDataOut->Write(block)) {
    m_bWriteFailed = true;
    return -10;
  }
  return r;
}

#pragma once
// A long native recording for the benchmarks: one page of samples held in
// memory (sensors "E1".."En") and appended again and again by the writer.
#include <functional>
#include <list>
#include <optional>
#include <string>
#include <valarray>

#include "formats/qex/qexfileinfo.h"
#include "tracecore/recording/traceinfo.h"

namespace qexbench {

class PageSource : public FileInfo {
 public:
  // value(i, k): sample k of sensor i (both from 0).
  PageSource(unsigned int rate, unsigned int sensors, unsigned int page,
             std::function<double(unsigned int, unsigned int)> const& value)
      : m_rate(rate), m_page(page) {
    CreateObjects();
    SetSR(rate, true);
    TraceInfoType* t = GetTIT();
    for (unsigned int i = 0; i < sensors; ++i)
      t->AddSensor(static_cast<int>(i), new SensorType(("E" + std::to_string(i + 1)).c_str(), rate, 0x20001,
                                                       true, Sensor::Physical));
    t->AllocMemory(page);
    t->GetSensorsList(m_sensors, Sensor::Physical);
    unsigned int i = 0;
    for (SensorType const* s : m_sensors) {
      std::valarray<float>& x = const_cast<SensorType*>(s)->Signal();
      for (unsigned int k = 0; k < page; ++k) x[k] = static_cast<float>(value(i, k));
      ++i;
    }
    t->m_nViewStartSmpl = 0;
    t->m_nViewLenSmpl = page;
  }
  void CreateRecordingTime() override {}
  std::list<SensorType const*>& Sensors() { return m_sensors; }
  unsigned int Rate() const { return m_rate; }
  unsigned int Page() const { return m_page; }

 private:
  unsigned int m_rate;
  unsigned int m_page;
  std::list<SensorType const*> m_sensors;
};

// Writes `samples` (whole pages, the last one cut) of the source, in the
// data mode when one is given; false on any failure.
inline bool WriteRecording(std::string const& path, PageSource& source, unsigned int samples,
                           std::optional<Qex::Format::Data::Mode> mode = std::nullopt) {
  QexFileInfoType w;
  w.SetMainFileName(path);
  w.CreateObjects();
  if (mode) w.GetHelper()->SetFormatModeData(*mode);
  w.SetSR(source.Rate(), true);
  w.GetTIT()->SetRecLenSmpl(samples, source.Rate());
  if (w.FileSave(path.c_str(), source.Sensors(), nullptr) != 0) return false;
  for (unsigned int p = 0; p < samples; p += source.Page())
    if (w.AppendData(&source, source.Sensors(), Signal::Decimation::First) != 0) return false;
  return w.FileClose() == 1;
}

}  // namespace qexbench

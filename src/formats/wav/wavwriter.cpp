#include <cmath>
#include <cstring>

#include "formats/wav/wavfileinfo.h"

namespace {

void Put16(unsigned char* p, uint32_t v) {
  p[0] = static_cast<unsigned char>(v & 0xFF);
  p[1] = static_cast<unsigned char>((v >> 8) & 0xFF);
}
void Put32(unsigned char* p, uint32_t v) {
  Put16(p, v & 0xFFFF);
  Put16(p + 2, v >> 16);
}

}  // namespace

int16_t WAVFileInfoType::Quantize(double value, double minDynamics, double maxDynamics) {
  const double span = std::fabs(maxDynamics - minDynamics);
  const double factor = span > 0 ? 65534.0 / span : 65534.0;
  // About the range's middle, so that a range off zero (0..100 uV) fills the
  // 16 bits as a symmetric one does; a range centred on zero subtracts 0.
  const double middle = span > 0 ? (minDynamics + maxDynamics) / 2 : 0.0;
  const double v = std::trunc((value - middle) * factor);
  if (!(v == v)) return 0;  // NaN
  return static_cast<int16_t>(std::clamp(v, -32768.0, 32767.0));
}

int WAVFileInfoType::WriteHeader(char const*, char const* mainPath, std::list<SensorType const*>& sensors,
                                 GenericPlatform*) {
  if (m_pOut) m_pOut->Abort();
  m_pOut.reset();
  m_bWriteFailed = false;
  m_nFramesWritten = 0;
  m_nChannelsWritten = sensors.size();
  m_Stepper = qexdrv::SampleStepper();
  const unsigned int rate = GetSR();
  if (sensors.empty() || sensors.size() > 32767 || rate == 0) return qexdrv::SampleStepper::kErrRate;
  auto out = std::make_unique<platform::AtomicFile>();
  if (!mainPath || !out->Open(mainPath)) return -10;
  const uint32_t c = static_cast<uint32_t>(sensors.size());
  unsigned char h[44];
  std::memcpy(h, "RIFF", 4);
  Put32(h + 4, 36);  // sizes of no data; set when the file is closed
  std::memcpy(h + 8, "WAVEfmt ", 8);
  Put32(h + 16, 16);
  Put16(h + 20, 1);
  Put16(h + 22, c);
  Put32(h + 24, rate);
  Put32(h + 28, 2 * c * rate);
  Put16(h + 32, 2 * c);
  Put16(h + 34, 16);
  std::memcpy(h + 36, "data", 4);
  Put32(h + 40, 0);
  if (!out->Write(h, sizeof h)) return -10;
  m_pOut = std::move(out);
  return 0;
}

int WAVFileInfoType::AppendData(FileInfo const* source, std::list<SensorType const*>& sensors,
                                Signal::Decimation::Mode mode) {
  if (!m_pOut) return -10;
  const int r = EEGFileInfoType::AppendData(source, sensors, mode);
  TraceInfoType const* trace = source ? source->GetTIT() : nullptr;
  if (!trace) return r;
  if (!m_Stepper.Started() && m_Stepper.Start(trace->GetMemDataSR(), GetSR()) != 0) {
    m_bWriteFailed = true;
    return qexdrv::SampleStepper::kErrRate;
  }
  std::string block;
  const DecimatedPage frames(qexdrv::LoadedSamplePage(*trace, sensors), m_Stepper.Step(), mode);
  const size_t n = frames.Page().length;
  block.reserve(n * sensors.size() * 2);
  for (size_t j = 0; j < n; ++j) {
    size_t c = 0;
    for (SensorType const* s : sensors) {
      std::valarray<float> const& x = *frames.Page().data[c++];
      const int16_t v =
          s ? Quantize(j < x.size() ? x[j] : 0.0f, s->GetMinDynamics(), s->GetMaxDynamics()) : 0;
      const uint16_t u = static_cast<uint16_t>(v);
      block.push_back(static_cast<char>(u & 0xFF));
      block.push_back(static_cast<char>(u >> 8));
    }
    ++m_nFramesWritten;
  }
  if (!m_pOut->Write(block)) {
    m_bWriteFailed = true;
    return -10;
  }
  return r;
}

int WAVFileInfoType::DoClose() {
  int r = EEGFileInfoType::DoClose();
  if (!m_pOut) return r;
  // The header's sizes are those of the frames written.
  const unsigned long long data = m_nFramesWritten * m_nChannelsWritten * 2;
  bool ok = !m_bWriteFailed && data <= 0xFFFFFFFFull - 36;
  if (ok) {
    unsigned char size[4];
    std::FILE* f = m_pOut->Stream();
    Put32(size, static_cast<uint32_t>(36 + data));
    ok = std::fflush(f) == 0 && std::fseek(f, 4, SEEK_SET) == 0 && std::fwrite(size, 1, 4, f) == 4;
    Put32(size, static_cast<uint32_t>(data));
    ok = ok && std::fseek(f, 40, SEEK_SET) == 0 && std::fwrite(size, 1, 4, f) == 4 &&
         std::fseek(f, 0, SEEK_END) == 0;
  }
  ok = ok && m_pOut->Commit();
  if (!ok) m_pOut->Abort();
  m_pOut.reset();
  m_bWriteFailed = false;
  return ok || r != 0 ? r : -10;
}

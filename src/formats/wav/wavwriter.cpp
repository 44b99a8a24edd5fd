#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>

#include "formats/wav/wavfileinfo.h"
#include "platform/os/numconv.h"
#include "tracecore/recording/openfailure.h"

namespace {

void Put16(unsigned char* p, uint32_t v) {
  p[0] = static_cast<unsigned char>(v & 0xFF);
  p[1] = static_cast<unsigned char>((v >> 8) & 0xFF);
}
void Put32(unsigned char* p, uint32_t v) {
  Put16(p, v & 0xFFFF);
  Put16(p + 2, v >> 16);
}

// Whether v lies on the grid offset + k x step. A value held as a float of
// offset + k x step is off by about 1e-7 of |offset| + |k| x step, so the
// tolerance is a millionth of |offset / step| + |k| (and of a step).
bool OnGrid(double v, double offset, double step) {
  const double k = (v - offset) / step;
  return std::fabs(k - std::round(k)) <= 1e-6 * (1.0 + std::fabs(offset / step) + std::fabs(k));
}

// Frames taken from the spool and written as 16-bit samples at a time.
constexpr size_t kFramesAtOnce = 4096;

}  // namespace

int16_t WAVFileInfoType::Quantize(double value, Scale const& scale) {
  const double v = std::round((value - scale.middle) * scale.factor);
  if (!(v == v)) return 0;  // NaN
  return static_cast<int16_t>(std::clamp(v, -32768.0, 32767.0));
}

WAVFileInfoType::Scale WAVFileInfoType::ChooseScale(ChannelValues const& c) {
  if (!c.any) return {};
  const double step = std::fabs(c.step);
  if (c.onGrid && step > 0 && std::isfinite(step)) {
    auto fits = [&](double middle) {
      return (middle - c.lowest) / step <= 32768.0 + 1e-3 && (c.highest - middle) / step <= 32767.0 + 1e-3;
    };
    // The grid value nearest zero (zero itself when the grid holds it),
    // else the one nearest the values' middle.
    double zero = c.offset + std::round(-c.offset / step) * step;
    if (std::fabs(zero) < step * 1e-6) zero = 0;
    if (fits(zero)) return {zero, 1.0 / step};
    const double middle = c.offset + std::round(((c.lowest + c.highest) / 2 - c.offset) / step) * step;
    if (fits(middle)) return {middle, 1.0 / step};
  }
  const double middle = c.lowest >= 0 || c.highest <= 0 ? (c.lowest + c.highest) / 2 : 0.0;
  const double largest = std::max(std::fabs(c.lowest - middle), std::fabs(c.highest - middle));
  if (!(largest > 0) || !std::isfinite(largest)) return {middle, 1.0};
  return {middle, 32767.0 / largest};
}

int WAVFileInfoType::WriteHeader(char const*, char const* mainPath, std::list<SensorType const*>& sensors,
                                 GenericPlatform*) {
  if (m_pOut) m_pOut->Abort();
  m_pOut.reset();
  m_pSpool.reset();
  m_bWriteFailed = false;
  m_nFramesWritten = 0;
  m_nChannelsWritten = sensors.size();
  m_vValues.clear();
  m_vNames.clear();
  m_vUnits.clear();
  m_Stepper = qexdrv::SampleStepper();
  const unsigned int rate = GetSR();
  if (sensors.empty() || sensors.size() > 32767 || rate == 0) return qexdrv::SampleStepper::kErrRate;
  for (SensorType const* s : sensors) {
    ChannelValues values;
    if (s) {
      values.step = s->GetGain();
      values.offset = s->GetOffset();
    }
    m_vValues.push_back(values);
    m_vNames.push_back(s ? s->GetName() : std::string());
    m_vUnits.push_back(s ? s->GetMU() : std::string());
  }
  auto out = std::make_unique<platform::AtomicFile>();
  if (!mainPath || !out->Open(mainPath)) return -10;
  m_pSpool.reset(std::tmpfile());
  if (!m_pSpool) {
    tracecore::SetWriteFailure(this, tracecore::SystemReason(errno));
    out->Abort();
    return -10;
  }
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
  if (!m_pOut || !m_pSpool) return -10;
  const int r = EEGFileInfoType::AppendData(source, sensors, mode);
  TraceInfoType const* trace = source ? source->GetTIT() : nullptr;
  if (!trace) return r;
  if (!m_Stepper.Started() && m_Stepper.Start(trace->GetMemDataSR(), GetSR()) != 0) {
    m_bWriteFailed = true;
    return qexdrv::SampleStepper::kErrRate;
  }
  if (sensors.size() != m_nChannelsWritten) return -20;
  const DecimatedPage frames(qexdrv::LoadedSamplePage(*trace, sensors), m_Stepper.Step(), mode);
  const size_t n = frames.Page().length, channels = m_nChannelsWritten;
  std::vector<float> block(n * channels);
  size_t c = 0;
  for (SensorType const* s : sensors) {
    std::valarray<float> const& x = *frames.Page().data[c];
    ChannelValues& values = m_vValues[c];
    for (size_t j = 0; j < n; ++j) {
      const float v = s && j < x.size() ? x[j] : 0.0f;
      block[j * channels + c] = v;
      if (!std::isfinite(v)) continue;
      values.lowest = values.any ? std::min<double>(values.lowest, v) : v;
      values.highest = values.any ? std::max<double>(values.highest, v) : v;
      values.any = true;
      if (values.onGrid && values.step != 0 && !OnGrid(v, values.offset, values.step)) values.onGrid = false;
    }
    ++c;
  }
  if (std::fwrite(block.data(), sizeof(float), block.size(), m_pSpool.get()) != block.size()) {
    m_bWriteFailed = true;
    tracecore::SetWriteFailure(this, tracecore::SystemReason(errno));
    return -10;
  }
  m_nFramesWritten += n;
  return r;
}

bool WAVFileInfoType::WriteFrames() {
  std::FILE* spool = m_pSpool.get();
  if (std::fflush(spool) != 0 || std::fseek(spool, 0, SEEK_SET) != 0) return false;
  const size_t channels = m_nChannelsWritten;
  std::vector<Scale> scales;
  for (ChannelValues const& v : m_vValues) scales.push_back(ChooseScale(v));
  std::vector<float> in(kFramesAtOnce * channels);
  std::string out;
  for (unsigned long long done = 0; done < m_nFramesWritten;) {
    const size_t now =
        static_cast<size_t>(std::min<unsigned long long>(kFramesAtOnce, m_nFramesWritten - done));
    if (std::fread(in.data(), sizeof(float), now * channels, spool) != now * channels) return false;
    out.resize(now * channels * 2);
    for (size_t i = 0; i < now * channels; ++i) {
      const uint16_t u = static_cast<uint16_t>(Quantize(in[i], scales[i % channels]));
      out[2 * i] = static_cast<char>(u & 0xFF);
      out[2 * i + 1] = static_cast<char>(u >> 8);
    }
    if (!m_pOut->Write(out)) return false;
    done += now;
  }
  // A sample s of the file is middle + s x unit of its channel: the file
  // cannot say so, the conversion's note does.
  std::string list;
  for (size_t c = 0; c < channels; ++c) {
    ChannelValues const& v = m_vValues[c];
    const double unit = 1.0 / scales[c].factor, step = std::fabs(v.step);
    const bool grid = v.any && v.onGrid && step > 0;
    const bool own = grid && std::fabs(unit - step) <= step * 1e-9;
    const std::string mu = m_vUnits[c].empty() ? std::string() : " " + m_vUnits[c];
    list += (c ? "; " : "") + m_vNames[c] + " ";
    if (scales[c].middle != 0) list += platform::FormatDouble(scales[c].middle, 10) + mu + " + ";
    list += "s x " + platform::FormatDouble(unit, 6) + mu;
    if (own) list += " (its own step)";
    if (grid && !own) list += " (coarser than its own step of " + platform::FormatDouble(step, 6) + mu + ")";
  }
  tracecore::AddWriteNote(this, "a WAVE file keeps no scale: a sample s is, by channel, " + list);
  return true;
}

int WAVFileInfoType::DoClose() {
  int r = EEGFileInfoType::DoClose();
  if (!m_pOut) return r;
  // The header's sizes are those of the frames written.
  const unsigned long long data = m_nFramesWritten * m_nChannelsWritten * 2;
  bool ok = !m_bWriteFailed && m_pSpool && data <= 0xFFFFFFFFull - 36 && WriteFrames();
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
  if (!ok) {
    m_pOut->Abort();
    tracecore::ClearWriteNotes(this);
  }
  m_pOut.reset();
  m_pSpool.reset();
  m_bWriteFailed = false;
  return ok || r != 0 ? r : -10;
}

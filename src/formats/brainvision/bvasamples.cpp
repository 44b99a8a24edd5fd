#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <memory>
#include <new>
#include <sstream>

#include "formats/brainvision/bvafileinfo.h"
#include "platform/os/folders.h"
#include "platform/os/numconv.h"
#include "syscore/msgbox.h"
#include "tracecore/recording/openfailure.h"

namespace {

// The open fails naming the sample file and the system's reason; whoever
// opened the header says so in its one box.
void TellUnreadable(FileInfo* rec, std::string const& path) {
  std::string why = platform::UnreadableReason(path);
  if (why.empty()) why = "it cannot be read";
  tracecore::SetOpenFailure(rec, "Its data file " + path + " cannot be opened: " + why + ".");
}

bool IsValueSeparator(char c) { return c == ' ' || c == '\t' || c == '\r' || c == ';'; }

// The blank-separated fields of one line of ASCII samples.
std::vector<std::string_view> Tokens(std::string_view line) {
  std::vector<std::string_view> out;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && IsValueSeparator(line[i])) ++i;
    const size_t begin = i;
    while (i < line.size() && !IsValueSeparator(line[i])) ++i;
    if (i > begin) out.push_back(line.substr(begin, i - begin));
  }
  return out;
}

}  // namespace

int BVAFileInfoType::ReadSampleFile() {
  const size_t channels = m_vSensInfo.size();
  if (!platform::IsRegularFile(m_sDataFile) || !platform::IsReadable(m_sDataFile)) {
    TellUnreadable(this, m_sDataFile);
    return -10;
  }
  std::ifstream in(m_sDataFile, std::ios::binary);
  if (!in || channels == 0) {
    TellUnreadable(this, m_sDataFile);
    return -10;
  }
  try {
    if (m_nDataFormat == kFormatAscii) {
      std::ostringstream ss;
      ss << in.rdbuf();
      return ReadAsciiSamples(ss.str());
    }
    const long long size = platform::FileSize(m_sDataFile);
    if (size < 0) {
      TellUnreadable(this, m_sDataFile);
      return -10;
    }
    const size_t bytesPerValue = m_nBinaryFormat == kBinFloat32 || m_nBinaryFormat == kBinInt32 ? 4 : 2;
    const unsigned long long values = static_cast<unsigned long long>(size) / bytesPerValue;
    const unsigned long long perChannel = values / channels;
    if (perChannel > 0xFFFFFFFFull) return kErrTooLarge;
    const size_t samples = static_cast<size_t>(perChannel);
    m_bPartialFrame = static_cast<unsigned long long>(size) != perChannel * channels * bytesPerValue;
    m_vSamples.assign(channels, std::vector<float>(samples, 0.0f));

    const unsigned long long total = perChannel * channels;
    const bool vectorized = m_nOrientation == kOrientVectorized;
    std::vector<char> buffer(size_t(1) << 20);
    unsigned long long k = 0;
    while (k < total) {
      const unsigned long long want = std::min<unsigned long long>(total - k, buffer.size() / bytesPerValue);
      in.read(buffer.data(), static_cast<std::streamsize>(want * bytesPerValue));
      const unsigned long long got = static_cast<unsigned long long>(in.gcount()) / bytesPerValue;
      for (unsigned long long j = 0; j < got; ++j, ++k) {
        unsigned char const* p = reinterpret_cast<unsigned char const*>(buffer.data()) + j * bytesPerValue;
        double value;
        if (bytesPerValue == 2) {
          const uint16_t u = m_bBigEndian ? static_cast<uint16_t>(p[0] << 8 | p[1])
                                          : static_cast<uint16_t>(p[1] << 8 | p[0]);
          value = m_nBinaryFormat == kBinUInt16 ? static_cast<double>(u)
                                                : static_cast<double>(static_cast<int16_t>(u));
        } else {
          const uint32_t u = m_bBigEndian
                                 ? (uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3])
                                 : (uint32_t(p[3]) << 24 | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0]);
          if (m_nBinaryFormat == kBinInt32) {
            // Integers of 32 bits, which a float would round: times the
            // resolution in double precision.
            value = static_cast<double>(static_cast<int32_t>(u));
          } else {
            float f;
            std::memcpy(&f, &u, sizeof f);
            value = f;
          }
        }
        const size_t c = static_cast<size_t>(vectorized ? k / perChannel : k % channels);
        const size_t s = static_cast<size_t>(vectorized ? k % perChannel : k / channels);
        m_vSamples[c][s] = static_cast<float>(value * m_vSensInfo[c].m_dResolution);
      }
      // The file shrank while it was read: what was not read stays 0.
      if (got < want) break;
    }
  } catch (std::bad_alloc const&) {
    m_vSamples.clear();
    return kErrTooLarge;
  }
  return 0;
}

int BVAFileInfoType::ReadAsciiSamples(std::string const& text) {
  const size_t channels = m_vSensInfo.size();
  // The data lines: after the lines to skip, without empty lines.
  std::vector<std::vector<std::string_view>> rows;
  size_t pos = 0;
  long line = 0;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string::npos) end = text.size();
    if (line++ >= m_nSkipLines) {
      std::vector<std::string_view> tokens = Tokens(std::string_view(text).substr(pos, end - pos));
      if (!tokens.empty()) {
        const size_t skip = static_cast<size_t>(m_nSkipColumns);
        tokens.erase(tokens.begin(),
                     tokens.begin() + static_cast<std::ptrdiff_t>(std::min(skip, tokens.size())));
        rows.push_back(std::move(tokens));
      }
    }
    pos = end + 1;
  }
  auto parse = [this](std::string_view token, double& value) {
    std::string t(token);
    if (m_cDecimal != '.')
      for (char& c : t)
        if (c == m_cDecimal) c = '.';
    size_t used = 0;
    return platform::ParseDouble(t, value, &used) && used == t.size();
  };
  const bool vectorized = m_nOrientation == kOrientVectorized;
  size_t samples;
  if (vectorized) {
    // One line a channel.
    if (rows.size() < channels) return kErrAsciiData;
    samples = rows[0].size();
    for (size_t c = 0; c < channels; ++c)
      if (rows[c].size() != samples) return kErrAsciiData;
  } else {
    // One line a sample.
    samples = rows.size();
    for (auto const& r : rows)
      if (r.size() < channels) return kErrAsciiData;
  }
  m_vSamples.assign(channels, std::vector<float>(samples, 0.0f));
  for (size_t c = 0; c < channels; ++c) {
    for (size_t s = 0; s < samples; ++s) {
      double value = 0;
      if (!parse(vectorized ? rows[c][s] : rows[s][c], value)) {
        m_vSamples.clear();
        return kErrAsciiData;
      }
      m_vSamples[c][s] = static_cast<float>(value * m_vSensInfo[c].m_dResolution);
    }
  }
  return 0;
}

int BVAFileInfoType::LoadLength() {
  if (TraceInfoType* trace = FileInfo::GetTIT())
    trace->SetRecLenSmpl(m_vSamples.empty() ? 0u : static_cast<unsigned int>(m_vSamples[0].size()), 0);
  return 0;
}

void BVAFileInfoType::CreateRecordingTime() {
  TraceInfoType* trace = FileInfo::GetTIT();
  if (!trace) return;
  const unsigned int rate = trace->GetMemDataSR();
  BVATime begin(0, rate);
  if (m_bHasDate) {
    begin.SetDate(static_cast<unsigned int>(m_date.day), static_cast<unsigned int>(m_date.month),
                  m_date.year);
    begin.SetTime(static_cast<unsigned int>(m_date.hour), static_cast<unsigned int>(m_date.minute),
                  static_cast<unsigned int>(m_date.second),
                  static_cast<unsigned int>(m_date.microsecond / 1000));
  }
  // Each later segment starts where its position lies, at its own date: the
  // time between the clock the samples before it reach and that date is a
  // pause (none for a date not after it). A pause begins one past the last
  // sample of the stretch before and ends at the segment's first sample.
  XTimeList pauses;
  const long long stored = trace->GetRecLen(Sample::Real, 0);
  long long added = 0, from = 0;
  long long clock = m_bHasDate ? bva::SegmentMicroseconds(m_date) : 0;
  constexpr long long kLimit = 0x7FFFFFFF;
  for (bva::SegmentMarker const& s : m_bHasDate&& rate ? m_vSegments : std::vector<bva::SegmentMarker>()) {
    const long long at = static_cast<long long>(s.position) - 1;
    bva::SegmentDate date;
    if (at <= from || at >= stored || !bva::ParseSegmentDate(s.date, date)) continue;
    // The clock the samples reach at the segment, and the segment's own.
    const long long reached = clock + std::llround(static_cast<double>(at - from) * 1e6 / rate);
    const long long n =
        std::llround(static_cast<double>(bva::SegmentMicroseconds(date) - reached) * rate / 1e6);
    if (n > 0 && at + added + n <= kLimit) {
      std::unique_ptr<XTime> b(begin.Clone()), e(begin.Clone());
      b->OffsetBySamples(static_cast<int>(at + added), rate);
      e->OffsetBySamples(static_cast<int>(at + added + n), rate);
      pauses.Append(XTimeInterval(b.get(), e.get()));
      added += n;
    }
    if (n > 0)
      clock = reached + std::llround(static_cast<double>(n) * 1e6 / rate);
    else
      clock = reached;
    from = at;
  }
  std::unique_ptr<XTime> end(begin.Clone());
  end->OffsetBySamples(static_cast<int>(std::min(stored + added, kLimit)), rate);
  trace->SetRecTimeInterval(XTimeInterval(&begin, end.get()));
  trace->SetPauseList(pauses);
}

int BVAFileInfoType::DoLoadData() {
  const int r = EEGFileInfoType::DoLoadData();
  if (r != 0) return r;
  TraceInfoType* trace = FileInfo::GetTIT();
  if (!trace) return -10;
  const unsigned int total = trace->GetNumSamples(Sample::Real, 0);
  unsigned int n = trace->m_nViewLenSmpl;
  if (total < n) {
    n = total;
    trace->m_nViewStartSmpl = 0;
  }
  AllocMemory(n);
  trace->m_nLoadedSmpl = n;
  const long long first = trace->m_nViewStartSmpl < 0 ? 0 : trace->m_nViewStartSmpl;
  std::list<SensorType const*> sensors;
  trace->GetSensorsList(sensors, Sensor::Physical);
  size_t i = 0;
  for (SensorType const* s : sensors) {
    if (i >= m_vSamples.size()) break;
    std::valarray<float>& signal = const_cast<SensorType*>(s)->Signal();
    std::vector<float> const& memory = m_vSamples[i++];
    for (size_t k = 0; k < n && k < signal.size(); ++k) {
      const size_t at = static_cast<size_t>(first) + k;
      signal[k] = at < memory.size() ? memory[at] : 0.0f;
    }
  }
  return r;
}

int BVAFileInfoType::DoClose() {
  int r = EEGFileInfoType::DoClose();
  if (m_pDataOut) {
    const bool ok = !m_bWriteFailed && m_pDataOut->Commit();
    if (!ok) m_pDataOut->Abort();
    m_pDataOut.reset();
    if (!ok && r == 0) r = -10;
  }
  m_bWriteFailed = false;
  return r;
}

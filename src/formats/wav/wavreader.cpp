/*
 * Reads RIFF/WAVE files: checks the header, walks the chunks to the samples, and turns the
 * requested window of frames into scaled float signals. BeforeOpen comes first, since it opens the
 * file and fills the layout fields (channels, width, frame size, data offset and size) that the
 * other steps rely on. LoadLength derives the frame count from them, LoadSensors makes one sensor
 * a channel, and DoLoadData seeks into the file, which stays open between loads. Failures travel
 * as negative codes, with a text recorded beside them where the cause is known.
 */
#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

#include "formats/wav/wavfileinfo.h"
#include "tracecore/recording/openfailure.h"

namespace {

// Assembles little-endian values byte by byte, whatever the host's order or alignment: the bytes
// 44 AC (hex) give 44100.
uint16_t U16(unsigned char const* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t U32(unsigned char const* p) {
  // Each byte is widened to unsigned before its shift; as an int, a top byte of 0x80 or more would
  // be shifted into the sign bit.
  return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

constexpr uint16_t kTagPcm = 1;
constexpr uint16_t kTagFloat = 3;
constexpr uint16_t kTagExtensible = 0xFFFE;

// One sample of the file as a number.
double SampleValue(unsigned char const* p, unsigned int bits, bool isFloat) {
  if (isFloat) {
    if (bits == 64) {
      // The low half comes first in the file; memcpy then takes the bits over as a double without
      // an aliasing violation.
      const uint64_t u = U32(p) | (uint64_t(U32(p + 4)) << 32);
      double d;
      std::memcpy(&d, &u, sizeof d);
      return d;
    }
    const uint32_t u = U32(p);
    float f;
    std::memcpy(&f, &u, sizeof f);
    return f;
  }
  switch (bits) {
    case 8:
      // 8-bit samples are unsigned with their zero at 128: 0 gives -128, 128 gives 0, 255 gives
      // 127.
      return static_cast<int>(p[0]) - 128;
    case 16:
      return static_cast<int16_t>(U16(p));
    case 24: {
      // The sign bit of 24 is extended by hand: FF FF FF is 0xFFFFFF, less 0x1000000 is -1.
      const int32_t v = p[0] | (p[1] << 8) | (p[2] << 16);
      return (v & 0x800000) ? v - 0x1000000 : v;
    }
    default:
      return static_cast<int32_t>(U32(p));
  }
}

}  // namespace

WAVSensorType::WAVSensorType(WAVSensInfo const& info, unsigned int rate, unsigned long long frames)
    : RawSensorType(info.name.c_str(), rate, tracecore::TypeCode::Unknown, true, Sensor::Physical) {
  SetGain(info.gain);
  SizeRawBufferToASecond(rate, frames);
}

WAVFileInfoType::WAVFileInfoType() = default;

WAVFileInfoType::~WAVFileInfoType() {
  CloseInput();
  if (m_pOut) m_pOut->Abort();
}

// Clears the pointer after closing, so that it can be called repeatedly: on reopening, on failure
// and on destruction.
void WAVFileInfoType::CloseInput() {
  if (m_pFile) std::fclose(m_pFile);
  m_pFile = nullptr;
}

void WAVFileInfoType::CreateObjectsBuilder() { SetObjBuilder(new WAVObjectsBuilder()); }

int WAVFileInfoType::BeforeOpen(char const* path) {
  const int base = EEGFileInfoType::BeforeOpen(path);
  if (base != 0) return base;
  // The object may be opened again, so the former file and its layout are dropped before anything
  // can fail.
  CloseInput();
  m_Channels = m_BitsPerSample = m_BlockAlign = m_FormatTag = 0;
  m_DataSize = 0;
  m_DataOffset = 0;
  // This failure leaves no text of its own; FileOpen adds the general one for the code.
  if (!path || !(m_pFile = std::fopen(path, "rb"))) return -10;
  // Stays -1 when the length cannot be found; the walk then stops at the first chunk header it
  // cannot read.
  long long fileSize = -1;
  if (fseeko(m_pFile, 0, SEEK_END) == 0) fileSize = ftello(m_pFile);
  fseeko(m_pFile, 0, SEEK_SET);
  // Every failure after the file is opened goes through here, so that no handle stays open and the
  // specific text is in place before FileOpen looks for one.
  auto fail = [this](int code, std::string const& why = {}) {
    CloseInput();
    if (!why.empty()) tracecore::SetOpenFailure(this, why);
    return code;
  };
  // A chunk's four-letter name, shown as read where it is printable.
  auto tag = [](unsigned char const* p) {
    std::string text(reinterpret_cast<char const*>(p), 4);
    for (char& c : text)
      if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) > 0x7E) c = '?';
    return "\"" + text + "\"";
  };
  unsigned char head[12] = {};
  const size_t got = std::fread(head, 1, sizeof head, m_pFile);
  if (got < 4 || std::memcmp(head, "RIFF", 4) != 0)
    return fail(-20, got < 4 ? "It is not a WAV file: it is shorter than a RIFF header."
                             : "It is not a WAV file: its chunk ID is " + tag(head) + ", not \"RIFF\".");
  // Only kept: the walk below is bounded by the file's real length, not by this declared size.
  m_RiffSize = got >= 8 ? U32(head + 4) : 0;
  if (got < 12 || std::memcmp(head + 8, "WAVE", 4) != 0)
    return fail(
        -30, got < 12 ? "It is not a WAV file: it ends inside its RIFF header."
                      : "It is not a WAV file: its RIFF form type is " + tag(head + 8) + ", not \"WAVE\".");

  bool haveFormat = false;
  // The first chunk follows the 12 bytes of "RIFF", size and "WAVE".
  long long at = 12;
  while (true) {
    unsigned char chunk[8];
    // Seeking past the end can succeed, so it is the short read that reveals the end of the file.
    if (fseeko(m_pFile, at, SEEK_SET) != 0 || std::fread(chunk, 1, 8, m_pFile) != 8)
      return fail(haveFormat ? -50 : -40, haveFormat
                                              ? "It ends before its \"data\" chunk: the file is cut short."
                                              : "It ends before its \"fmt \" chunk: the file is cut short.");
    const uint32_t size = U32(chunk + 4);
    const long long body = at + 8;
    if (std::memcmp(chunk, "fmt ", 4) == 0) {
      // Room for the 40-byte extensible form; a larger declared size is read only up to the
      // buffer's end.
      unsigned char f[40] = {};
      if (size < 16 || std::fread(f, 1, std::min<size_t>(size, sizeof f), m_pFile) < 16)
        return fail(kErrLayout, "Its \"fmt \" chunk holds " + std::to_string(size) +
                                    " bytes, fewer than the 16 of a sample format.");
      m_FormatSize = size;
      m_FormatTag = U16(f);
      // The extensible format names its sample format by the first two bytes
      // of its sub-format identifier.
      if (m_FormatTag == kTagExtensible && size >= 26) m_FormatTag = U16(f + 24);
      // An extensible tag in a chunk under 26 bytes has not been replaced and is refused here too.
      if (m_FormatTag != kTagPcm && m_FormatTag != kTagFloat)
        return fail(-100, "Its \"wFormatTag\" is " + std::to_string(m_FormatTag) +
                              ", not PCM (1) or IEEE float (3): this reader decodes no compressed sound.");
      m_Channels = U16(f + 2);
      const uint32_t rate = U32(f + 4);
      m_BlockAlign = U16(f + 12);
      m_BitsPerSample = U16(f + 14);
      m_Float = m_FormatTag == kTagFloat;
      const bool widthOk = m_Float ? (m_BitsPerSample == 32 || m_BitsPerSample == 64)
                                   : (m_BitsPerSample == 8 || m_BitsPerSample == 16 ||
                                      m_BitsPerSample == 24 || m_BitsPerSample == 32);
      if (m_Channels == 0) return fail(kErrLayout, "Its \"nChannels\" is 0: the header is damaged.");
      if (!widthOk)
        return fail(kErrLayout, "Its \"wBitsPerSample\" is " + std::to_string(m_BitsPerSample) + ", not " +
                                    (m_Float ? "32 or 64 for floating-point samples." : "8, 16, 24 or 32."));
      if (rate == 0 || rate > 0x7FFFFFFF)
        return fail(kErrLayout,
                    "Its \"nSamplesPerSec\" is " + std::to_string(rate) + ": the header is damaged.");
      // DoLoadData finds channel c at c times the sample width, so frames must be packed without
      // padding: two 16-bit channels need exactly 4 bytes.
      if (m_BlockAlign != m_Channels * (m_BitsPerSample / 8u))
        return fail(kErrLayout, "Its \"nBlockAlign\" is " + std::to_string(m_BlockAlign) + ", not " +
                                    std::to_string(m_Channels * (m_BitsPerSample / 8u)) + " (" +
                                    std::to_string(m_Channels) + " channels of " +
                                    std::to_string(m_BitsPerSample) + " bits): the header is damaged.");
      SetSR(rate, true);
      if (EventsManager* events = FileInfo::GetEvMgr()) events->SetEventsSR(rate);
      haveFormat = true;
    } else if (std::memcmp(chunk, "data", 4) == 0) {
      if (!haveFormat) return fail(-40, "Its \"data\" chunk comes before any \"fmt \" chunk.");
      m_DataOffset = body;
      // A size beyond the file's end (a recording cut short, or a stream
      // written with an unknown size) is cut to the frames present.
      const long long present = fileSize > body ? fileSize - body : 0;
      // The smaller of the two always fits 32 bits: a declared 0xFFFFFFFF with 1000 bytes present
      // gives 1000.
      m_DataSize = static_cast<uint32_t>(std::min<long long>(size, present));
      // The first "data" chunk ends the walk with the file left open for loading; later chunks are
      // not looked at.
      return LoadLength();
    }
    // Chunks are padded to an even size.
    at = body + size + (size & 1);
    // A 5-byte chunk at 12 has its body at 20 and its successor at 26. The position is 64 bits
    // wide and grows by at least 8 each time, so the walk ends.
    if (fileSize >= 0 && at >= fileSize)
      return fail(haveFormat ? -50 : -40,
                  haveFormat ? "It has no \"data\" chunk." : "It has no \"fmt \" chunk.");
  }
}

// The division drops an incomplete last frame: 1003 bytes at 4 a frame give 250 frames.
int WAVFileInfoType::LoadLength() {
  if (!m_pFile) return -10;
  if (TraceInfoType* trace = FileInfo::GetTIT())
    trace->SetRecLenSmpl(m_BlockAlign ? m_DataSize / m_BlockAlign : 0u, 0);
  return 0;
}

int WAVFileInfoType::LoadSensors() {
  TraceInfoType* trace = FileInfo::GetTIT();
  if (!trace) return -20;
  // The length must be set before the sensors are made, as it limits their raw buffers.
  LoadLength();
  const unsigned int rate = trace->GetMemDataSR();
  for (int i = 1; i <= m_Channels; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "Chn %02d", i);
    WAVSensInfo info;
    info.name = name;
    trace->AddSensor(i - 1, new WAVSensorType(info, rate, trace->m_nRecLenSmpl));
  }
  return 0;
}

void WAVFileInfoType::CreateRecordingTime() {
  if (TraceInfoType* trace = FileInfo::GetTIT())
    qexdrv::SetRecordingInterval(*trace, WAVTime(0, trace->GetMemDataSR()));
}

int WAVFileInfoType::AfterOpen() {
  const int base = EEGFileInfoType::AfterOpen();
  qexdrv::SetPlaceholderPatient(*this);
  return base;
}

int WAVFileInfoType::DoLoadData() {
  const int base = EEGFileInfoType::DoLoadData();
  if (base != 0) return base;
  TraceInfoType* trace = FileInfo::GetTIT();
  if (!m_pFile || !trace) return -10;
  const unsigned long long total = trace->m_nRecLenSmpl;
  unsigned long long first = trace->m_nViewStartSmpl < 0 ? 0 : trace->m_nViewStartSmpl;
  unsigned long long n = trace->m_nViewLenSmpl;
  // A window longer than the recording becomes the whole recording from its first frame.
  if (total < n) n = total, first = 0;
  AllocMemory(n);
  trace->m_nLoadedSmpl = static_cast<unsigned int>(n);
  std::list<SensorType const*> list;
  trace->GetSensorsList(list, Sensor::Physical);
  std::vector<SensorType*> sensors;
  for (SensorType const* s : list) sensors.push_back(const_cast<SensorType*>(s));
  // The n-th physical sensor in the list receives the n-th channel of the frame, so the list's
  // order must stay that of LoadSensors.
  const size_t channels = std::min<size_t>(sensors.size(), m_Channels);
  const unsigned int bytes = m_BitsPerSample / 8u;
  // Frames the file does not hold read as 0.
  for (SensorType* s : sensors) s->Signal() = 0.0f;
  // With 1000 frames, a window of 200 from 900 has 100 available; the other 100 keep the zeros set
  // above.
  const unsigned long long available = first < total ? std::min(n, total - first) : 0;
  if (available == 0) return base;
  if (fseeko(m_pFile, m_DataOffset + static_cast<long long>(first * m_BlockAlign), SEEK_SET) != 0) return -60;
  // Reads whole frames in pieces of at most 1 MiB, which bounds the buffer for long windows:
  // 262144 frames at 4 bytes each.
  const unsigned long long chunk = std::max<unsigned long long>(1, (1u << 20) / m_BlockAlign);
  std::vector<unsigned char> buffer(static_cast<size_t>(std::min(chunk, available) * m_BlockAlign));
  for (unsigned long long done = 0; done < available;) {
    const unsigned long long want = std::min(chunk, available - done);
    // The item size is a frame, so the count returned covers complete frames only.
    const size_t got = std::fread(buffer.data(), m_BlockAlign, static_cast<size_t>(want), m_pFile);
    for (size_t f = 0; f < got; ++f) {
      unsigned char const* frame = buffer.data() + f * m_BlockAlign;
      for (size_t c = 0; c < channels; ++c) {
        std::valarray<float>& signal = sensors[c]->Signal();
        const size_t at = static_cast<size_t>(done + f);
        // With the default gain of 0.001, a stored 1000 becomes 1.0; float samples are scaled
        // likewise.
        if (at < signal.size())
          signal[at] = static_cast<float>(SampleValue(frame + c * bytes, m_BitsPerSample, m_Float) *
                                          sensors[c]->GetGain());
      }
    }
    if (got < want) break;  // the file shrank while open
    done += want;
  }
  return base;
}

int WAVFileInfoType::FileOpen(char const* name, int mode) {
  const int r = FileInfo::FileOpen(name, mode);
  // Only fills a gap: a more exact text recorded by BeforeOpen is kept.
  if (r != 0 && tracecore::OpenFailure(this).empty()) tracecore::SetOpenFailure(this, DescribeOpenFailure(r));
  return r;
}

std::string WAVFileInfoType::DescribeOpenFailure(int code) const {
  switch (code) {
    case -10:
      return "The file cannot be opened or is not a WAV file.";
    case -20:
      return "It holds no channels.";
    case -60:
      return "Its sample layout (bits, channels or block size) is not one this reader decodes.";
    default:
      return {};
  }
}

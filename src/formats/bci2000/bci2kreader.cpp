#include <strings.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <set>
#include <sstream>

#include "formats/bci2000/bci2kfileinfo.h"
#include "formats/common/cutshort.h"
#include "formats/common/memorywindow.h"
#include "formats/common/units.h"
#include "platform/os/numconv.h"
#include "syscore/warnbox.h"
#include "tracecore/events/eventsmanager.h"
#include "tracecore/recording/openfailure.h"
#include "vectorkernels/bitfields.h"
#include "vectorkernels/conversions.h"

namespace {

constexpr int kErrFormat = -50;
constexpr int kErrShort = -60;
constexpr int kErrHeader = -70;
constexpr int kErrState = -80;
constexpr int kErrTooLarge = -90;
constexpr int kErrNoRate = -100;
constexpr size_t kFirstLineMax = 65536;
// Channels and states a sample, times samples, held as floats.
constexpr unsigned long long kMaxValues = 1ull << 31;

void Warn(std::string const& caption, std::string const& text) { syscore::ShowWarning(caption, text); }

unsigned int SampleWidth(BCI2KFileInfoType::DataFormat f) {
  return f == BCI2KFileInfoType::kInt16 ? 2 : f == BCI2KFileInfoType::kFloat64 ? 8 : 4;
}

float RawSample(unsigned char const* p, BCI2KFileInfoType::DataFormat f) {
  switch (f) {
    case BCI2KFileInfoType::kInt16:
      return static_cast<int16_t>(p[0] | (p[1] << 8));
    case BCI2KFileInfoType::kInt32: {
      const uint32_t u =
          uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
      return static_cast<float>(static_cast<int32_t>(u));
    }
    case BCI2KFileInfoType::kFloat32: {
      float v;
      std::memcpy(&v, p, 4);
      return v;
    }
    default: {
      double v;
      std::memcpy(&v, p, 8);
      return static_cast<float>(v);
    }
  }
}

// Maps the whole pages of a new array in one call where the system can
// (Linux 5.14 on), in place of a page fault at every page the decoding first
// writes; the contents are left as they are. Elsewhere the faults happen as
// before.
void Prefault(void* data, size_t bytes) {
#if defined(MADV_POPULATE_WRITE)
  const auto page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
  const uintptr_t begin = (reinterpret_cast<uintptr_t>(data) + page - 1) / page * page;
  const uintptr_t end = (reinterpret_cast<uintptr_t>(data) + bytes) / page * page;
  if (end > begin + 16 * page) madvise(reinterpret_cast<void*>(begin), end - begin, MADV_POPULATE_WRITE);
#else
  (void)data, (void)bytes;
#endif
}

// Each state as a little-endian read from byte `byte` of the state vector,
// shifted and masked (checked to lie within the vector).
struct StateRead {
  size_t byte;
  unsigned shift;
  uint64_t mask;
};

// Calibrated samples of `frames` frames from `p` (one a `stride` bytes) into
// out[c][at...] for the first `channels` channels.
void DecodeChannels(unsigned char const* p, size_t stride, size_t frames,
                    BCI2KFileInfoType::DataFormat format, size_t at, float* const* out, float const* offsets,
                    float const* gains, size_t channels) {
  const unsigned int width = SampleWidth(format);
  for (size_t c = 0; c < channels; ++c) {
    float* o = out[c] + at;
    const float offset = offsets[c], gain = gains[c];
    unsigned char const* q = p + c * width;
    auto decode = [&](auto read) {
      for (size_t f = 0; f < frames; ++f, q += stride) o[f] = (read(q) - offset) * gain;
    };
    switch (format) {
      case BCI2KFileInfoType::kInt16:
        decode([](unsigned char const* r) { return RawSample(r, BCI2KFileInfoType::kInt16); });
        break;
      case BCI2KFileInfoType::kInt32:
        decode([](unsigned char const* r) { return RawSample(r, BCI2KFileInfoType::kInt32); });
        break;
      case BCI2KFileInfoType::kFloat32:
        decode([](unsigned char const* r) { return RawSample(r, BCI2KFileInfoType::kFloat32); });
        break;
      default:
        decode([](unsigned char const* r) { return RawSample(r, BCI2KFileInfoType::kFloat64); });
        break;
    }
  }
}

// The int16 channels of whole groups of 8 frames. Returns the frames decoded
// (the rest are left to DecodeChannels); none with fewer than 8 channels.
size_t DecodeInt16(unsigned char const* p, size_t stride, size_t frames, float* const* out,
                   float const* offsets, float const* gains, size_t channels) {
  // The samples are little-endian; the kernel reads them as the machine's own.
  if constexpr (std::endian::native != std::endian::little) return 0;
  return vectorkernels::CalibrateInt16Frames(p, stride, frames, out, 0, offsets, gains, channels);
}

// One state's values of `frames` frames whose state vectors start at `p`.
void DecodeState(unsigned char const* p, size_t stride, size_t frames, StateRead const& r, float* out) {
  p += r.byte;
  // At most 5 bytes a state (32 bits from bit 7): one little-endian word.
  for (size_t f = 0; f < frames; ++f, p += stride) {
    uint64_t bits;
    std::memcpy(&bits, p, sizeof bits);
    out[f] = static_cast<float>((bits >> r.shift) & r.mask);
  }
}

// States of fewer than 32 bits that lie within the same 32-bit word of the
// state vector (from byte `byte`): decoded together, one read of the word a
// frame.
struct StateWord {
  size_t byte;
  std::vector<size_t> states;  // positions among the state definitions
  std::vector<unsigned> shifts;
  std::vector<uint32_t> masks;
};

std::vector<StateWord> GroupStates(std::vector<StateRead> const& reads) {
  std::vector<size_t> order;
  for (size_t j = 0; j < reads.size(); ++j)
    if (reads[j].mask <= 0x7FFFFFFF) order.push_back(j);
  auto bit0 = [&](size_t j) { return 8 * reads[j].byte + reads[j].shift; };
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return bit0(a) < bit0(b); });
  std::vector<StateWord> words;
  for (size_t j : order) {
    const size_t bit = bit0(j), length = static_cast<size_t>(std::bit_width(reads[j].mask));
    if (words.empty() || bit + length > 8 * words.back().byte + 32)
      words.push_back({reads[j].byte, {}, {}, {}});
    StateWord& w = words.back();
    w.states.push_back(j);
    w.shifts.push_back(static_cast<unsigned>(bit - 8 * w.byte));
    w.masks.push_back(static_cast<uint32_t>(reads[j].mask));
  }
  return words;
}

// The states of one word over `frames` frames whose state vectors start at
// `p`. A state's value is below 2^31, so exact as an int
// converted to float.
void DecodeStateWord(unsigned char const* p, size_t stride, size_t frames, StateWord const& w,
                     float* const* out) {
  p += w.byte;
  auto word = [&](size_t f) {
    uint32_t bits;
    std::memcpy(&bits, p + f * stride, sizeof bits);
    return bits;
  };
  // At most 32 states share a word (a bit each at least).
  if (std::endian::native == std::endian::little && w.states.size() <= 32) {
    float* dst[32];
    for (size_t k = 0; k < w.states.size(); ++k) dst[k] = out[w.states[k]];
    vectorkernels::UnpackBitFields(p, stride, frames, w.shifts.data(), w.masks.data(), w.states.size(), dst);
    return;
  }
  for (size_t f = 0; f < frames; ++f) {
    const uint32_t bits = word(f);
    for (size_t k = 0; k < w.states.size(); ++k)
      out[w.states[k]][f] = static_cast<float>(static_cast<int32_t>((bits >> w.shifts[k]) & w.masks[k]));
  }
}

// A sampling rate as written ("256", "256Hz", "256.0Hz"): its leading number.
bool ParseRate(std::string const& text, unsigned int& rate) {
  char* end = nullptr;
  const double v = std::strtod(text.c_str(), &end);
  if (end == text.c_str() || !(v >= 1) || v > 4e9) return false;
  rate = static_cast<unsigned int>(v + 0.5);
  return true;
}

}  // namespace

namespace {

// The block a closed recording left, kept for the next open.
struct SpareBlock {
  // Given back when the driver is unloaded, not only when the process ends.
  ~SpareBlock() { std::free(data); }
  std::mutex lock;
  void* data = nullptr;
  size_t bytes = 0;
};
SpareBlock& Spare() {
  static SpareBlock spare;
  return spare;
}
// Blocks up to this size are kept after their recording closes.
constexpr size_t kKeptBlock = size_t(256) << 20;
constexpr size_t kLargePage = size_t(2) << 20;

}  // namespace

bool BCI2KSampleBlock::Reset(size_t sensors, size_t samples) {
  // Each array of a long recording starts on a cache line.
  const size_t stride = samples >= 1024 ? (samples + 15) / 16 * 16 : samples;
  if (sensors && stride > (~size_t(0) / sizeof(float)) / sensors) return false;
  const size_t need = std::max<size_t>(1, sensors * stride * sizeof(float));
  if (m_data && m_bytes >= need && m_bytes / 2 <= need) {
    m_stride = stride;
    return true;
  }
  Release();
  // Blocks of megabytes are laid on large pages; small ones on cache lines.
  const bool large = need >= kLargePage;
  const size_t align = large ? kLargePage : 64;
  const size_t bytes = (need + align - 1) / align * align;
  {
    SpareBlock& spare = Spare();
    std::lock_guard<std::mutex> hold(spare.lock);
    // A spare block of about the size needed is taken as it is.
    if (spare.data && spare.bytes >= bytes && spare.bytes / 2 <= bytes) {
      m_data = static_cast<float*>(spare.data);
      m_bytes = spare.bytes;
      spare.data = nullptr;
      spare.bytes = 0;
    }
  }
  if (!m_data) {
    void* p = std::aligned_alloc(align, bytes);
    if (!p) return false;
    // Large pages where the system gives them, and every page made present
    // now, in one call, rather than by a fault each while the frames are read.
    if (large) {
      madvise(p, bytes, MADV_HUGEPAGE);
      Prefault(p, bytes);
    }
    m_data = static_cast<float*>(p);
    m_bytes = bytes;
  }
  m_stride = stride;
  return true;
}

void BCI2KSampleBlock::Release() {
  if (!m_data) return;
  void* old = m_data;
  if (m_bytes <= kKeptBlock) {
    // The block last given back is the one kept.
    SpareBlock& spare = Spare();
    std::lock_guard<std::mutex> hold(spare.lock);
    old = spare.data;
    spare.data = m_data;
    spare.bytes = m_bytes;
  }
  std::free(old);
  m_data = nullptr;
  m_bytes = 0;
  m_stride = 0;
}

BCI2KSensorType::BCI2KSensorType(BCI2KSensInfo const& info, unsigned int rate)
    : RawSensorType(info.name.c_str(), rate, info.type, true, Sensor::Physical) {}

BCI2KFileInfoType::BCI2KFileInfoType() : m_pEncoder(std::make_unique<Vx::TEncoder>("Encoder")) {}

BCI2KFileInfoType::~BCI2KFileInfoType() = default;

void BCI2KFileInfoType::CreateObjectsBuilder() { SetObjBuilder(new BCI2KObjectsBuilder()); }

std::vector<std::string> BCI2KFileInfoType::LoadHeader(char const* path, int count) {
  std::vector<std::string> lines;
  std::ifstream in(path ? path : "");
  std::string line;
  for (int i = 0; i < count && in && std::getline(in, line); ++i) lines.push_back(line);
  return lines;
}

int BCI2KFileInfoType::BeforeOpen(char const* path) {
  const int base = EEGFileInfoType::BeforeOpen(path);
  if (base != 0) return base;
  m_Signals.clear();
  m_HeaderLines.clear();
  m_States.clear();
  m_bDated = false;
  m_Storage = {};
  m_HeaderLen = m_StatevectorLen = m_SourceCh = 0;
  m_FormatVersion = 1.0;
  m_DataFormat = kInt16;
  std::fill(std::begin(m_KnownIndex), std::end(m_KnownIndex), -1);
  for (auto& v : m_KnownValues) v.clear();
  // Records set before open stay; those an earlier open made go.
  if (!m_bSensInfoGiven) m_SensInfo.clear();
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(path ? std::fopen(path, "rb") : nullptr, &std::fclose);
  if (!file) return -10;
  long long size = -1;
  if (fseeko(file.get(), 0, SEEK_END) == 0) size = ftello(file.get());
  if (size < 0 || fseeko(file.get(), 0, SEEK_SET) != 0) return -10;

  if (const int r = ReadFirstLine(file.get())) return r;
  FillDefaultSensorTypes();
  if (!m_SensorNames.empty() && m_SensorNames.size() != static_cast<size_t>(m_SourceCh))
    Warn("Warning",
         "The number of sensors in the list does not match with\nthe number of sensors of the file.");
  if (m_SensInfo.empty() && m_SourceCh >= 1) {
    const bool named = m_SensorNames.size() == static_cast<size_t>(m_SourceCh);
    for (int i = 0; i < m_SourceCh; ++i) {
      BCI2KSensInfo info;
      if (named) {
        info.name = m_SensorNames[static_cast<size_t>(i)];
        info.type = GetDefaultSensorType(info.name.c_str());
      } else {
        info.name = "Ch" + std::to_string(i);
        info.typeLabel = "Unknown";
      }
      m_SensInfo.push_back(info);
    }
  }
  m_HeaderOnly = size >= m_HeaderLen;
  if (size < m_HeaderLen + 2LL) return kErrShort;

  std::string header(static_cast<size_t>(m_HeaderLen), '\0');
  if (fseeko(file.get(), 0, SEEK_SET) != 0 ||
      std::fread(header.data(), 1, header.size(), file.get()) != header.size())
    return kErrShort;
  ReadSections(header);
  // Without a rate every time and event would be read at 1 Hz.
  if (GetSR() == 0) {
    tracecore::SetOpenFailure(this, "Its header gives no sampling rate (no usable SamplingRate parameter).");
    return kErrNoRate;
  }
  for (BCI2KStateDef const& s : m_States) {
    const long long last = 8LL * s.byteLocation + s.bitLocation + s.length;
    if (s.length < 0 || s.length > 32 || s.byteLocation < 0 || s.bitLocation < 0 || s.bitLocation > 7 ||
        last > 8LL * m_StatevectorLen) {
      const std::string where = std::to_string(s.length) + " bits at byte " + std::to_string(s.byteLocation) +
                                ", bit " + std::to_string(s.bitLocation);
      Warn(GetMainFileName(), "The state \"" + s.name + "\" (" + where + ") " +
                                  (s.length > 32 ? std::string("is longer than 32 bits")
                                                 : "lies outside the state vector of " +
                                                       std::to_string(m_StatevectorLen) + " bytes") +
                                  ".\nThe file cannot be opened.");
      return kErrState;
    }
  }
  if (const int r = ReadFrames(file.get(), size)) return r;
  file.reset();
  // The events count samples of the memory rate (1 for a file that gives none).
  if (EventsManager* events = FileInfo::GetEvMgr()) {
    TraceInfoType const* trace = FileInfo::GetTIT();
    const unsigned int rate = trace && trace->GetMemDataSR() ? trace->GetMemDataSR() : GetSR();
    events->SetEventsSR(rate ? rate : 1);
  }
  InsertKnownStateEvents();
  if (m_bCreateSS && m_pEncoder->CanEncode() && m_pEncoder->CanDecode()) InsertSemanticSymbols();
  return 0;
}

bool BCI2KFileInfoType::LooksLikeBCI2000(char const* path) {
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(path ? std::fopen(path, "rb") : nullptr, &std::fclose);
  if (!file) return false;
  // The first line's counts are read again, from the start, by the open.
  const bool read = ReadFirstLine(file.get()) == 0;
  long long size = -1;
  if (read && fseeko(file.get(), 0, SEEK_END) == 0) size = ftello(file.get());
  return read && size >= m_HeaderLen + 2LL;
}

int BCI2KFileInfoType::ReadFirstLine(std::FILE* file) {
  std::string line;
  int c;
  m_FirstLineFault.clear();
  while ((c = std::fgetc(file)) != EOF && c != '\n') {
    if (line.size() >= kFirstLineMax) {
      m_FirstLineFault = "its first line does not end within " + std::to_string(kFirstLineMax) + " bytes";
      return kErrHeader;
    }
    line.push_back(static_cast<char>(c));
  }
  if (c != '\n') {
    m_FirstLineFault = "its first line has no line end";
    return kErrHeader;
  }
  std::map<std::string, std::string> given;
  std::istringstream tokens(line);
  tokens.imbue(std::locale::classic());
  std::string key, value;
  bool haveLen = false;
  // The counts are whole numbers and nothing else: "9x180" must not pass as 9, or the header is
  // cut at the wrong byte and the refusal lands on a field that is fine.
  auto whole = [](std::istringstream& v, auto& out) {
    return static_cast<bool>(v >> out) && v.peek() == std::char_traits<char>::eof();
  };
  // A count written onto its key ("HeaderLen=11880") is that field with a
  // value that cannot be read, not a field that is missing.
  std::set<std::string> glued;
  while (tokens >> key) {
    for (std::string const count : {"HeaderLen=", "SourceCh=", "StatevectorLen="})
      if (key.size() > count.size() && key.compare(0, count.size(), count) == 0 && !given.count(count)) {
        given[count] = key;
        glued.insert(count);
      }
    if (key != "BCI2000V=" && key != "HeaderLen=" && key != "SourceCh=" && key != "StatevectorLen=" &&
        key != "DataFormat=")
      continue;
    glued.erase(key);
    if (!(tokens >> value)) {
      given[key] = std::string();
      break;
    }
    given[key] = value;
    std::istringstream v(value);
    v.imbue(std::locale::classic());
    if (key == "BCI2000V=") {
      v >> m_FormatVersion;
    } else if (key == "HeaderLen=") {
      haveLen = whole(v, m_HeaderLen);
    } else if (key == "SourceCh=") {
      if (!whole(v, m_SourceCh)) m_SourceCh = -1;
    } else if (key == "StatevectorLen=") {
      if (!whole(v, m_StatevectorLen)) m_StatevectorLen = -1;
    } else {
      m_DataFormat = value == "int32"     ? kInt32
                     : value == "float32" ? kFloat32
                     : value == "float64" ? kFloat64
                                          : kInt16;
    }
  }
  if (glued.count("SourceCh=")) m_SourceCh = -1;
  if (glued.count("StatevectorLen=")) m_StatevectorLen = -1;
  // A value as it may stand in a reason: bytes of no text as "?", a long one cut.
  auto shown = [](std::string text) {
    if (text.size() > 40) text = text.substr(0, 40) + "...";
    for (char& c : text)
      if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) > 0x7E) c = '?';
    return text;
  };
  auto fault = [&](std::string const& key, char const* wanted) {
    auto it = given.find(key);
    if (it == given.end()) return "its first line has no \"" + key + "\" field";
    if (glued.count(key))
      return "its \"" + key + "\" field is written \"" + shown(it->second) +
             "\": its value must follow a blank and be " + wanted;
    if (it->second.empty()) return "its \"" + key + "\" field holds no value, not " + std::string(wanted);
    return "its \"" + key + "\" field holds \"" + shown(it->second) + "\", not " + wanted;
  };
  if (!haveLen || m_HeaderLen <= 0) {
    m_FirstLineFault = fault("HeaderLen=", "a positive number of bytes");
    return kErrHeader;
  }
  if (m_SourceCh < 0 || m_SourceCh > 65536) {
    m_FirstLineFault = fault("SourceCh=", "a number of channels from 0 to 65536");
    return kErrHeader;
  }
  if (m_StatevectorLen < 0 || m_StatevectorLen > 65536) {
    m_FirstLineFault = fault("StatevectorLen=", "a number of bytes from 0 to 65536");
    return kErrHeader;
  }
  if (m_SourceCh == 0 && m_StatevectorLen == 0) {
    m_FirstLineFault = "its \"SourceCh=\" and \"StatevectorLen=\" fields give no channel and no state";
    return kErrHeader;
  }
  if (m_DataFormat < kInt16 || m_DataFormat > kFloat64) return kErrFormat;
  return 0;
}

void BCI2KFileInfoType::ReadSections(std::string const& header) {
  size_t stateStart = 0, paramStart = 0;
  bool haveStates = false, haveParams = false;
  std::string line;
  auto finish = [&] {
    if (line.empty()) return;
    if (line.find("[ State Vector Definition ]") != std::string::npos) {
      stateStart = m_HeaderLines.size() + 1;
      haveStates = true;
    }
    if (line.find("[ Parameter Definition ]") != std::string::npos) {
      paramStart = m_HeaderLines.size() + 1;
      haveParams = true;
    }
    m_HeaderLines.push_back(line);
    line.clear();
  };
  for (char c : header) {
    if (c == '\n')
      finish();
    else
      line.push_back(c);
  }
  finish();
  (void)haveStates;

  // States: from the state section up to the parameter section's marker.
  for (size_t i = stateStart; i < m_HeaderLines.size(); ++i) {
    if (haveParams && i + 1 == paramStart) break;
    std::istringstream in(m_HeaderLines[i]);
    in.imbue(std::locale::classic());
    BCI2KStateDef s;
    if (!(in >> s.name >> s.length >> s.initialValue >> s.byteLocation >> s.bitLocation)) continue;
    for (int k = 0; k < kKnownCount; ++k)
      if (s.name == kKnownStates[k]) m_KnownIndex[k] = static_cast<int>(m_States.size());
    m_States.push_back(s);
  }

  // Parameters. Source modules keep the rate, gains, offsets and names in
  // their own sections ("Source:Signal%20Properties:SignalGeneratorADC",
  // "Source:RandomNumberADC", "Filtering:DataIOFilter"): each is taken by its
  // name from whichever section holds it, those of the usual sections read
  // last so that they win where a name stands twice.
  for (const bool usual : {false, true})
    for (size_t i = paramStart; i < m_HeaderLines.size(); ++i) ReadParameter(m_HeaderLines[i], usual);
}

namespace {

const std::set<std::string> kRateOnly = {"Source:Signal%20Properties:RDAClientADC", "Source:RDAClientADC"};
const std::set<std::string> kFull = {"Source:Signal%20Properties:DataIOFilter", "Source",
                                     "Source:DataIOFilter", "Filtering"};

}  // namespace

std::vector<std::string> BCI2KFileInfoType::HeaderChannelNames(char const* path) {
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(path ? std::fopen(path, "rb") : nullptr, &std::fclose);
  if (!file || ReadFirstLine(file.get()) != 0 || m_SourceCh < 1 || fseeko(file.get(), 0, SEEK_END) != 0)
    return {};
  const long long size = ftello(file.get());
  if (size < 0 || fseeko(file.get(), 0, SEEK_SET) != 0) return {};
  std::string header(static_cast<size_t>(std::min<long long>(m_HeaderLen, size)), '\0');
  header.resize(std::fread(header.data(), 1, header.size(), file.get()));
  std::vector<std::string> lines;
  size_t paramStart = 0;
  std::istringstream text(header);
  for (std::string line; std::getline(text, line);) {
    if (line.empty()) continue;
    lines.push_back(line);
    if (line.find("[ Parameter Definition ]") != std::string::npos) paramStart = lines.size();
  }
  // As the open takes them: a list of one name a channel, those of the usual
  // sections winning.
  std::vector<std::string> names;
  for (const bool usual : {false, true})
    for (size_t i = paramStart; i < lines.size(); ++i) {
      std::istringstream in(lines[i]);
      in.imbue(std::locale::classic());
      std::string section, type, name;
      long long n = 0;
      if (!(in >> section >> type >> name) || name != "ChannelNames=" ||
          (kFull.count(section) > 0) != usual || !(in >> n) || n != m_SourceCh)
        continue;
      std::vector<std::string> values(static_cast<size_t>(n));
      bool ok = true;
      for (std::string& v : values) ok = ok && static_cast<bool>(in >> v);
      if (ok) names = std::move(values);
    }
  return names;
}

namespace qexdrv::bci2k {

bool ParseStorageTime(std::string const& text, StorageDate& out) {
  std::string t;
  // The header encodes a blank as %20 (and any byte as %hh).
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size() && std::isxdigit(static_cast<unsigned char>(text[i + 1])) &&
        std::isxdigit(static_cast<unsigned char>(text[i + 2]))) {
      t += static_cast<char>(std::strtol(text.substr(i + 1, 2).c_str(), nullptr, 16));
      i += 2;
    } else {
      t += text[i];
    }
  }
  StorageDate d;
  char rest = 0;
  if (std::sscanf(t.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d%c", &d.year, &d.month, &d.day, &d.hour, &d.minute,
                  &d.second, &rest) < 6) {
    static char const* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    char weekday[8] = {}, month[8] = {};
    if (std::sscanf(t.c_str(), "%3s %3s %d %d:%d:%d %d", weekday, month, &d.day, &d.hour, &d.minute,
                    &d.second, &d.year) != 7)
      return false;
    d.month = 0;
    for (int m = 0; m < 12; ++m)
      if (strcasecmp(month, kMonths[m]) == 0) d.month = m + 1;
  }
  static constexpr int kDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (d.year % 4 == 0 && d.year % 100 != 0) || d.year % 400 == 0;
  if (d.year < 1900 || d.year > 9999 || d.month < 1 || d.month > 12 || d.day < 1 ||
      d.day > kDays[d.month - 1] - (d.month == 2 && !leap ? 1 : 0) || d.hour < 0 || d.hour > 23 ||
      d.minute < 0 || d.minute > 59 || d.second < 0 || d.second > 60)
    return false;
  out = d;
  return true;
}

}  // namespace qexdrv::bci2k

void BCI2KFileInfoType::ReadParameter(std::string const& line, bool usual) {
  std::istringstream in(line);
  in.imbue(std::locale::classic());
  std::string section, type, name;
  if (!(in >> section >> type >> name)) return;
  if (name == "StorageTime=") {
    std::string value;
    if (usual && in >> value) m_bDated = qexdrv::bci2k::ParseStorageTime(value, m_Storage);
    return;
  }
  const bool rate = name == "SamplingRate=";
  if (!rate && name != "SourceChGain=" && name != "SourceChOffset=" && name != "ChannelNames=") return;
  const bool listed = kFull.count(section) > 0 || (rate && kRateOnly.count(section) > 0);
  if (listed != usual) return;
  if (rate) {
    std::string value;
    unsigned int hz = 0;
    if (in >> value && ParseRate(value, hz)) SetSR(hz, true);
    return;
  }
  long long n = 0;
  if (!(in >> n) || n < 1 || static_cast<size_t>(n) != m_SensInfo.size()) return;
  std::vector<std::string> values(static_cast<size_t>(n));
  bool ok = true;
  for (std::string& v : values) ok = ok && static_cast<bool>(in >> v);
  if (!ok) return;
  std::vector<float> numbers(values.size());
  if (name != "ChannelNames=") {
    for (size_t k = 0; k < values.size() && ok; ++k) {
      std::istringstream v(values[k]);
      v.imbue(std::locale::classic());
      ok = static_cast<bool>(v >> numbers[k]);
    }
    if (!ok) return;
  }
  for (size_t k = 0; k < values.size(); ++k) {
    if (name == "SourceChGain=")
      m_SensInfo[k].gain = numbers[k];
    else if (name == "SourceChOffset=")
      m_SensInfo[k].offset = numbers[k];
    else
      m_SensInfo[k].name = values[k];
  }
}

int BCI2KFileInfoType::ReadFrames(std::FILE* file, long long fileSize) {
  m_DataOffset = m_HeaderLen;
  unsigned char extra[2] = {};
  if (fseeko(file, m_HeaderLen, SEEK_SET) == 0 && std::fread(extra, 1, 2, file) == 2 && extra[0] == '\r' &&
      extra[1] == '\n') {
    m_DataOffset += 2;
    Warn(GetMainFileName(), "Extra bytes found");
  }
  const unsigned int width = SampleWidth(m_DataFormat);
  const long long frame = static_cast<long long>(m_SourceCh) * width + m_StatevectorLen;
  // Every whole frame after the header is a sample; bytes short of a frame
  // after the last are the start of one that the file lost.
  const long long n = fileSize > m_DataOffset ? (fileSize - m_DataOffset) / frame : 0;
  m_FrameSize = frame;
  m_PartialBytes = fileSize > m_DataOffset ? (fileSize - m_DataOffset) % frame : 0;
  const size_t sensors = m_SensInfo.size() + m_States.size();
  if (n > 0xFFFFFFFFLL || static_cast<unsigned long long>(n) * std::max<size_t>(sensors, 1) > kMaxValues)
    return kErrTooLarge;
  m_Signals.clear();
  if (!m_Block.Reset(sensors, static_cast<size_t>(n))) return kErrTooLarge;
  for (size_t i = 0; i < sensors; ++i) m_Signals.emplace_back(m_Block.Sensor(i), static_cast<size_t>(n));
  if (TraceInfoType* trace = FileInfo::GetTIT()) trace->SetRecLenSmpl(static_cast<unsigned int>(n), 0);

  const size_t channels = std::min<size_t>(m_SensInfo.size(), static_cast<size_t>(m_SourceCh));
  const size_t first = m_SensInfo.size();
  // Frames are read in blocks of about 256 KiB into one buffer (each block is
  // gone through once for every 8 channels and every state word, so it stays
  // in the cache); 8 bytes more let a state of the last frame be read as one
  // 64-bit word.
  const long long perBlock = std::max<long long>(1, (1 << 18) / frame);
  std::vector<unsigned char> block(static_cast<size_t>(std::min(perBlock, std::max(n, 1LL)) * frame) + 8, 0);
  if (n > 0 && fseeko(file, m_DataOffset, SEEK_SET) != 0) return -10;
  std::vector<StateRead> reads;
  for (BCI2KStateDef const& d : m_States)
    reads.push_back({static_cast<size_t>(d.byteLocation), static_cast<unsigned>(d.bitLocation),
                     (uint64_t(1) << d.length) - 1});
  const std::vector<StateWord> words = GroupStates(reads);
  const size_t stride = static_cast<size_t>(frame);
  const size_t stateOffset = static_cast<size_t>(m_SourceCh) * width;
  std::vector<float*> out(sensors);
  std::vector<float> offsets(channels), gains(channels);
  for (size_t c = 0; c < channels; ++c) {
    offsets[c] = m_SensInfo[c].offset;
    gains[c] = m_SensInfo[c].gain;
  }
  for (long long s0 = 0; s0 < n; s0 += perBlock) {
    const long long count = std::min(perBlock, n - s0);
    const size_t got = std::fread(block.data(), stride, static_cast<size_t>(count), file);
    for (size_t i = 0; i < sensors; ++i) out[i] = m_Signals[i].data() + s0;
    size_t done = 0;
    if (m_DataFormat == kInt16)
      done = DecodeInt16(block.data(), stride, got, out.data(), offsets.data(), gains.data(), channels);
    DecodeChannels(block.data() + done * stride, stride, got - done, m_DataFormat, done, out.data(),
                   offsets.data(), gains.data(), channels);
    for (StateWord const& w : words)
      DecodeStateWord(block.data() + stateOffset, stride, got, w, out.data() + first);
    for (size_t j = 0; j < reads.size(); ++j)
      if (reads[j].mask > 0x7FFFFFFF)
        DecodeState(block.data() + stateOffset, stride, got, reads[j], out[first + j]);
    if (got < static_cast<size_t>(count)) {
      // The file shrank while read: what was not read is 0.
      for (BCI2KSignal& signal : m_Signals)
        std::fill(signal.begin() + s0 + static_cast<long long>(got), signal.end(), 0.0f);
      break;
    }
  }
  // Records beyond the file's channels (set before open) have no samples.
  for (size_t c = channels; c < first; ++c) std::fill(m_Signals[c].begin(), m_Signals[c].end(), 0.0f);
  for (int k = 0; k < kKnownCount; ++k) {
    if (m_KnownIndex[k] < 0) continue;
    BCI2KSignal const& v = m_Signals[first + static_cast<size_t>(m_KnownIndex[k])];
    float last = -1.0f;
    for (float x : v)
      if (x != last) m_KnownValues[k].insert(StateValueOf(last = x));
  }
  return 0;
}

int BCI2KFileInfoType::LoadSensors() {
  TraceInfoType* trace = FileInfo::GetTIT();
  if (!trace) return -20;
  const unsigned int rate = trace->GetMemDataSR() ? trace->GetMemDataSR() : GetSR();
  for (size_t i = 0; i < m_SensInfo.size(); ++i) {
    auto sensor = std::make_unique<BCI2KSensorType>(m_SensInfo[i], rate);
    sensor->SetType(GetDefaultSensorType(m_SensInfo[i].name.c_str()));
    // The channel gains bring the samples to microvolts.
    sensor->SetMU(qexdrv::kMicrovolts);
    trace->AddSensor(static_cast<int>(i), sensor.release());
  }
  for (size_t j = 0; j < m_States.size(); ++j) {
    BCI2KSensInfo info;
    info.name = m_States[j].name;
    info.typeLabel = "Event";
    auto state = std::make_unique<BCI2KSensorType>(info, rate);
    // A state holds codes, not a voltage: no unit applies ("n/a", as BrainVision
    // and BIDS write it), so that a writer gives it none of the voltages'.
    state->SetMU("n/a");
    trace->AddSensor(static_cast<int>(m_SensInfo.size() + j), state.release());
  }
  if (EventsManager* events = FileInfo::GetEvMgr()) events->SetEventsSR(rate);
  return 0;
}

int BCI2KFileInfoType::LoadLength() {
  if (TraceInfoType* trace = FileInfo::GetTIT())
    trace->SetRecLenSmpl(m_Signals.empty() ? 0u : static_cast<unsigned int>(m_Signals[0].size()), 0);
  return 0;
}

void BCI2KFileInfoType::CreateRecordingTime() {
  TraceInfoType* trace = FileInfo::GetTIT();
  if (!trace) return;
  if (!m_bDated) {
    qexdrv::SetRecordingInterval(*trace, BCI2KTime(0, trace->GetMemDataSR()));
    return;
  }
  // The run's clock starts at the time its storage began.
  BCI2KTimeWithOffset start(0, trace->GetMemDataSR());
  start.SetDate(static_cast<unsigned int>(m_Storage.day), static_cast<unsigned int>(m_Storage.month),
                m_Storage.year);
  start.SetTime(static_cast<unsigned int>(m_Storage.hour), static_cast<unsigned int>(m_Storage.minute),
                static_cast<unsigned int>(std::min(m_Storage.second, 59)), 0);
  qexdrv::SetRecordingInterval(*trace, start);
}

int BCI2KFileInfoType::DoLoadData() {
  const int base = EEGFileInfoType::DoLoadData();
  if (base != 0) return base;
  TraceInfoType* trace = FileInfo::GetTIT();
  if (!trace) return -10;
  qexdrv::LoadMemoryWindow(*this, *trace, m_Signals.empty() ? 0 : m_Signals[0].size(), m_Signals.size(),
                           [this](size_t i, size_t s) { return m_Signals[i][s]; });
  return base;
}

int BCI2KFileInfoType::DoClose() {
  m_Signals.clear();
  m_Block.Release();
  return EEGFileInfoType::DoClose();
}

int BCI2KFileInfoType::FileOpen(char const* name, int mode) {
  m_PartialBytes = 0;
  const int r = FileInfo::FileOpen(name, mode);
  if (r != 0 && tracecore::OpenFailure(this).empty()) tracecore::SetOpenFailure(this, DescribeOpenFailure(r));
  // A BCI2000 file counts no samples in its header: a last frame broken off
  // is what shows that the recording lost its end.
  if (r == 0 && m_PartialBytes > 0) {
    const size_t samples = m_Signals.empty() ? 0 : m_Signals.front().size();
    const unsigned int rate = GetSR();
    const std::string length = rate ? platform::FormatDouble(static_cast<double>(samples) / rate, 6) + " s"
                                    : std::to_string(samples) + " samples";
    formats::TellCutShort(std::string(name ? name : "") + " ends inside a sample frame: its last " +
                          std::to_string(m_PartialBytes) + " bytes are not a whole frame of " +
                          std::to_string(m_FrameSize) + " bytes: the file is cut short. It opens with the " +
                          length + " it holds.");
  }
  return r;
}

std::string BCI2KFileInfoType::DescribeOpenFailure(int code) const {
  switch (code) {
    case -10:
      return "The file cannot be opened.";
    case -11:
      return "The file cannot be read.";
    case -20:
      return "It holds no sensors.";
    case -50:
      return "It is not a BCI2000 file: its first line is not a BCI2000 header line.";
    case -60:
      if (m_HeaderOnly) return "It holds its header only: no sample follows it.";
      return "It is shorter than the header its first line announces: the file is cut short and holds no "
             "sample.";
    case -70:
      if (!m_FirstLineFault.empty()) return "Its header cannot be read: " + m_FirstLineFault + ".";
      return "Its header cannot be read: a field is missing or damaged.";
    case -80:
      return "Its state definitions cannot be read.";
    case -90:
      return "Its samples would not fit in memory.";
    case -100:
      return "Its header gives no sampling rate.";
    default:
      return {};
  }
}

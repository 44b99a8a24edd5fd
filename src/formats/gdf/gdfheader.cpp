/*
 * Opens a GDF recording: it decodes the header into channel descriptions and a record layout, then
 * builds the sensors, the length and the start time from them. BeforeOpen resets the object, opens
 * the file and runs ReadHeader, whose steps read the file front to back through one handle, so
 * their order is fixed by the file. LoadSensors and LoadLength work only from what that left in
 * m_SensInfo and m_Layout, which are indexed alike by channel. A step that refuses the file stores
 * its own sentence, and FileOpen supplies a general one where none was stored.
 */
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "formats/common/cutshort.h"
#include "formats/common/edfrecording.h"
#include "formats/common/units.h"
#include "formats/gdf/gdffileinfo.h"
#include "platform/os/muldiv.h"
#include "platform/os/numconv.h"
#include "tracecore/recording/openfailure.h"

namespace qexdrv::gdf {

// LayOutRecord multiplies this width by the samples a record to place the next channel, and
// refuses the file on 0. Giving a further type a width here therefore also lets files of that type
// open.
unsigned int BytesPerSample(uint32_t dataType) {
  switch (dataType) {
    case 1:
    case 2:
      return 1;
    case 3:
    case 4:
      return 2;
    case 5:
    case 6:
    case 16:
      return 4;
    case 7:
    case 8:
    case 17:
      return 8;
    default:
      return 0;
  }
}

}  // namespace qexdrv::gdf

namespace {

// A GDF sample type in words.
std::string SampleTypeName(uint32_t type) {
  // Called for types without a width. The two 24-bit types are matched first, since the ranges
  // below would call them bit fields.
  switch (type) {
    case 18:
      return "128-bit floating-point numbers";
    case 279:
      return "signed 24-bit integers";
    case 535:
      return "unsigned 24-bit integers";
    default:
      break;
  }
  // The offset from the range's base is the number of bits: 267 gives "signed 12-bit fields", 523
  // "unsigned 12-bit fields".
  if (type > 255 && type < 512) return "signed " + std::to_string(type - 255) + "-bit fields";
  if (type > 511 && type < 768) return "unsigned " + std::to_string(type - 511) + "-bit fields";
  return "type code " + std::to_string(type);
}

using qexdrv::gdf::kErrLayout;
using qexdrv::gdf::kErrTruncated;
using qexdrv::gdf::kErrVersion;

// Loads read whole records: a record must fit in memory many times over.
constexpr uint32_t kMaxSamplesPerRecord = 1u << 24;
// One channel of 2^24 samples of 8 bytes takes 2^27 bytes, so two such channels just fit and a
// third makes LayOutRecord refuse the file.
constexpr long long kMaxRecordBytes = 1LL << 28;

// The numbers are put together byte by byte, so neither the host's byte order nor the alignment of
// the field matters.
uint16_t U16(unsigned char const* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t U32(unsigned char const* p) {
  return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}
int64_t I64(unsigned char const* p) { return static_cast<int64_t>(U32(p) | (uint64_t(U32(p + 4)) << 32)); }
// The bits are copied, not converted: the field already holds a 64-bit float.
double F64(unsigned char const* p) {
  const uint64_t u = U32(p) | (uint64_t(U32(p + 4)) << 32);
  double d;
  std::memcpy(&d, &u, sizeof d);
  return d;
}

// A fixed-width text field without its trailing blanks (and what follows a NUL).
std::string Text(unsigned char const* p, size_t width) {
  std::string s(reinterpret_cast<char const*>(p), width);
  // A field filled to its whole width has no NUL of its own; the one c_str adds stops strlen
  // there.
  s.resize(std::strlen(s.c_str()));
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// Days from 1970-01-01 to the civil date (proleptic Gregorian).
void CivilFromDays(long long z, int& y, int& m, int& d) {
  // Counts from 0000-03-01 instead. With years that begin in March the leap day is the last day of
  // its year, so the month arithmetic needs no leap case. Day 0 becomes 719468, which ends as era
  // 4, year 369 of the era, day 306 of the year: 1970-01-01.
  z += 719468;
  // An era is 400 years, or 146097 days. Division truncates towards zero, so negative days are
  // shifted first to round down and keep doe from going below 0.
  const long long era = (z >= 0 ? z : z - 146096) / 146097;
  const long long doe = z - era * 146097;
  // Takes out the leap days before dividing by 365: one every 4 years, but not every 100, yet
  // again every 400.
  const long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  // Months count from March as 0, and five months from March on last 153 days. Day 306 gives month
  // 10, which is January.
  const long long mp = (5 * doy + 2) / 153;
  d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  // January and February belong to the March-based year before, hence the added 1.
  y = static_cast<int>(yoe + era * 400 + (m <= 2));
}

// The start of recording: GDF 1 "YYYYMMDDhhmmsscc" text, GDF 2 a 64-bit
// fixed-point day count from year 0 (the high 32 bits whole days, the low a
// fraction of a day). Left at zero when absent or out of range.
void ReadStart(unsigned char const* p, bool v1, int* out) {
  // Parsed into a local array, so `out` changes only when the whole start is valid.
  int t[7] = {};
  if (v1) {
    char text[17] = {};
    std::memcpy(text, p, 16);
    int cc = 0;
    // The hundredths may be missing, the six fields before them may not. Hundredths of 25 become
    // 250 ms.
    if (std::sscanf(text, "%4d%2d%2d%2d%2d%2d%2d", &t[0], &t[1], &t[2], &t[3], &t[4], &t[5], &cc) < 6) return;
    t[6] = cc * 10;
  } else {
    const uint32_t fraction = U32(p), days = U32(p + 4);
    if (days == 0) return;
    // Day 719529 is 1970-01-01.
    const long long ms = std::llround(fraction / 4294967296.0 * 86400000.0);
    // A fraction just below a whole day can round up to 86400000 ms. The division then carries one
    // day into the date and leaves a rest of 0, midnight of the next day. A fraction of 0x80000000
    // is 43200000 ms, or 12:00.
    CivilFromDays(static_cast<long long>(days) - 719529 + ms / 86400000, t[0], t[1], t[2]);
    const long long rest = ms % 86400000;
    t[3] = static_cast<int>(rest / 3600000);
    t[4] = static_cast<int>(rest / 60000 % 60);
    t[5] = static_cast<int>(rest / 1000 % 60);
    t[6] = static_cast<int>(rest % 1000);
  }
  // A second of 60 is let through for leap seconds. On a return here the year in `out` stays 0,
  // which CreateRecordingTime takes as no start.
  if (t[0] < 1 || t[0] > 9999 || t[1] < 1 || t[1] > 12 || t[2] < 1 || t[2] > 31 || t[3] > 23 || t[4] > 59 ||
      t[5] > 60 || t[3] < 0 || t[4] < 0 || t[5] < 0)
    return;
  std::copy(t, t + 7, out);
}

}  // namespace

// Expects `info` after LayOutRecord has converted it, so that the unit and the physical limits
// agree. `rate` is the channel's own rate, not the recording's.
GDFSensorType::GDFSensorType(GDFSensInfo const& info, unsigned int rate)
    : RawSensorType(info.label.c_str(), rate, tracecore::TypeCode::Unknown, true, Sensor::Physical),
      m_BytesPerSample(qexdrv::gdf::BytesPerSample(info.dataType)),
      m_DataType(info.dataType),
      m_SamplesPerRecord(info.samplesPerRecord) {
  SetMU(info.physDim.c_str());
  SetMaxDynamics(info.physMax);
  SetMinDynamics(info.physMin);
  // The raw buffer is sized to one record when a record is read.
}

GDFFileInfoType::GDFFileInfoType() = default;

GDFFileInfoType::~GDFFileInfoType() { CloseInput(); }

// May be called with no file open; clearing the pointer keeps the destructor from closing a file
// twice.
void GDFFileInfoType::CloseInput() {
  if (m_pFile) std::fclose(m_pFile);
  m_pFile = nullptr;
}

void GDFFileInfoType::CreateObjectsBuilder() { SetObjBuilder(new GDFObjectsBuilder()); }

int GDFFileInfoType::BeforeOpen(char const* path) {
  const int base = EEGFileInfoType::BeforeOpen(path);
  if (base != 0) return base;
  // Reached only once the base has accepted the path, so a refusal there leaves the recording
  // opened before untouched. From here on all that an earlier open read is dropped.
  CloseInput();
  m_VersionMajor = m_VersionMinor = 0;
  m_SensInfo.clear();
  m_vSensors.clear();
  m_CodeTexts.clear();
  m_EventsNoPosition = m_EventsPastEnd = 0;
  m_Layout = qexdrv::edf::Header();
  // -1 stands for no event table: the table reader refuses a negative position, and the file then
  // opens without events.
  m_EventTablePos = -1;
  std::fill(m_Start, m_Start + 7, 0);
  if (!path) return -10;
  m_pFile = std::fopen(path, "rb");
  if (!m_pFile) return -10;
  long long size = -1;
  if (fseeko(m_pFile, 0, SEEK_END) == 0) size = ftello(m_pFile);
  if (size < 0 || fseeko(m_pFile, 0, SEEK_SET) != 0) {
    CloseInput();
    return -10;
  }
  // Kept for the event table as well, whose reader checks its bounds against this size.
  m_FileSize = size;
  const int r = ReadHeader(size);
  // After a success the file stays open, since LoadLength and the event table need it.
  if (r != 0) CloseInput();
  return r;
}

int GDFFileInfoType::ReadHeader(long long fileSize) {
  unsigned char fixed[256] = {};
  // A short read is refused only after the version check, so a tiny file of another format is told
  // apart by its version. The bytes not read are 0.
  const size_t got = std::fread(fixed, 1, sizeof fixed, m_pFile);
  char version[9] = {};
  std::memcpy(version, fixed, 8);
  // "GDF 2.20" gives major 2 from the fifth character and minor 20 from the seventh.
  long major = std::atol(version + 4);
  // Without a digit there, the byte's own value is taken as the number: a byte of 2 is version 2.
  if (major == 0) major = static_cast<signed char>(version[4]);
  long minor = std::atol(version + 6);
  // The minor of 0 makes ReadFixedHeader take the record duration as a fraction and not as a
  // float.
  if (major == 1 && minor == 99) major = 2, minor = 0;
  if (major != 1 && major != 2) {
    std::string shown(version, strnlen(version, 8));
    // The field of a foreign file can hold arbitrary bytes; those outside printable ASCII are
    // shown as question marks.
    for (char& c : shown)
      if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) > 0x7E) c = '?';
    tracecore::SetOpenFailure(
        this, "It is not a GDF file of version 1 or 2: its version field holds \"" + shown + "\".");
    return kErrVersion;
  }
  m_VersionMajor = static_cast<int>(major);
  m_VersionMinor = static_cast<int>(minor);
  if (got < sizeof fixed) return kErrTruncated;

  // With no signals the open ends here with 0 and m_SensInfo empty. Nothing below could run: the
  // record would have 0 bytes, and the record count divides by that.
  if (const int r = ReadFixedHeader(fixed, fileSize); r != 0 || m_Layout.signals == 0) return r;
  const bool v1 = m_VersionMajor == 1;
  const auto channels = static_cast<size_t>(m_Layout.signals);
  // ReadFixedHeader has limited the channels to 65535 and checked that their headers fit in the
  // file, so this is below 16 MiB.
  std::vector<unsigned char> var(256 * channels);
  if (std::fread(var.data(), 1, var.size(), m_pFile) != var.size()) return kErrTruncated;
  ReadSignalHeaders(var.data(), channels);

  // GDF 2 samples a channel sparsely when it gives it 0 samples a record:
  // its values are stored as events of the table, and its channel holds no
  // byte of a record. Such channels are left out, the user told.
  std::vector<size_t> number(channels);
  for (size_t i = 0; i < channels; ++i) number[i] = i + 1;
  // In GDF 1 a channel of 0 samples is not sparse; it stays in the list and LayOutRecord refuses
  // it.
  if (!v1)
    if (const int r = LeaveOutSparseChannels(number); r != 0) return r;
  m_Layout.signals = static_cast<int>(m_SensInfo.size());
  if (const int r = LayOutRecord(number); r != 0) return r;

  const long long headerBytes = m_Layout.headerBytes;
  const long long declared = m_Layout.declaredRecords;
  // The records the file holds; a count of -1 (unknown while recording) is
  // taken from the file's size.
  const long long present = (fileSize - headerBytes) / m_Layout.recordBytes;
  // The division counts whole records only. With a header of 512 bytes, records of 100 and a file
  // of 1262, 7 records are present; of 10 declared records 7 are kept.
  m_Layout.records = declared < 0 ? present : std::min(declared, present);
  // The table follows the last declared record, so its place is known only when the count is known
  // and all those records are there. In the same file 5 declared records put it at byte 1012.
  if (declared >= 0 && declared <= present) m_EventTablePos = headerBytes + declared * m_Layout.recordBytes;

  // Uses the file's own channel count, as channels left out still occupy their 256 bytes. A header
  // of 1024 bytes with 2 channels leaves 256 for the extension.
  if (!v1) ReadCodeTexts(static_cast<long long>(headerBytes - 256LL * (channels + 1)));
  return 0;
}

int GDFFileInfoType::ReadFixedHeader(unsigned char const* fixed, long long fileSize) {
  const bool v1 = m_VersionMajor == 1;
  ReadStart(fixed + 168, v1, m_Start);
  // The patient identification: 80 bytes in GDF 1, 66 in GDF 2 (its
  // patient's other fields follow).
  m_Layout.patient = std::string(reinterpret_cast<char const*>(fixed) + 8, v1 ? 80 : 66);
  // GDF 1 gives the header length in bytes (64-bit), GDF 2 in 256-byte blocks.
  const long long headerBytes = v1 ? I64(fixed + 184) : 256LL * U16(fixed + 184);
  const long long declared = I64(fixed + 236);
  double duration;
  if (!v1 && m_VersionMinor >= 21) {
    // From GDF 2.21 on the record duration is a 64-bit float.
    duration = F64(fixed + 244);
  } else {
    // 1 over 4 is a record of 0.25 s. A denominator of 0 gives 0, which the duration check below
    // refuses.
    const uint32_t num = U32(fixed + 244), den = U32(fixed + 248);
    duration = den ? static_cast<double>(num) / den : 0.0;
  }
  const uint32_t channels = v1 ? U32(fixed + 252) : U16(fixed + 252);
  m_Layout.duration = duration;
  // Limited so that the cast to int holds; the check below still sees the full number and refuses
  // it.
  m_Layout.signals = static_cast<int>(std::min<uint32_t>(channels, 65535));
  m_Layout.headerBytes = headerBytes;
  m_Layout.declaredRecords = declared;
  if (channels == 0) return 0;  // LoadSensors refuses the file.
  if (channels > 65535) {
    tracecore::SetOpenFailure(this, "Its number of signals (NS) is " + std::to_string(channels) +
                                        ", more than 65535: the header is damaged.");
    return kErrLayout;
  }
  // 32 channels need 8448 bytes. This also refuses a negative GDF 1 length, and it keeps the
  // extension's size in ReadHeader from going below 0.
  if (headerBytes < 256LL * (channels + 1)) {
    tracecore::SetOpenFailure(this, "Its header length is " + std::to_string(headerBytes) +
                                        " bytes, too short for the fixed header and " +
                                        std::to_string(channels) + " signal headers (" +
                                        std::to_string(256LL * (channels + 1)) +
                                        " bytes): the header is damaged.");
    return kErrLayout;
  }
  if (headerBytes > fileSize) return kErrTruncated;
  // Written as a negated comparison so that a NaN is refused too.
  if (!(duration > 0) || !std::isfinite(duration)) {
    tracecore::SetOpenFailure(this, "Its duration of a data record is " +
                                        platform::FormatDouble(duration, 6) +
                                        " seconds, not a positive number: the header is damaged.");
    return kErrLayout;
  }
  return 0;
}

// Each field is stored for all channels before the next field begins, so `p` must step over every
// field, read or not. With 4 channels the transducers start at byte 64. Both versions use 224 of a
// channel's 256 bytes here.
void GDFFileInfoType::ReadSignalHeaders(unsigned char const* p, size_t ns) {
  const bool v1 = m_VersionMajor == 1;
  m_SensInfo.assign(ns, GDFSensInfo());
  for (size_t i = 0; i < ns; ++i) m_SensInfo[i].label = Text(p + 16 * i, 16);
  p += 16 * ns;
  for (size_t i = 0; i < ns; ++i) m_SensInfo[i].transducer = Text(p + 80 * i, 80);
  p += 80 * ns;
  // GDF 2 splits the 8 bytes of GDF 1 into 6 of text and a 2-byte unit code.
  const size_t dimWidth = v1 ? 8 : 6;
  for (size_t i = 0; i < ns; ++i) m_SensInfo[i].physDim = Text(p + dimWidth * i, dimWidth);
  p += dimWidth * ns;
  if (!v1) {
    // A GDF 2 channel may give its unit only as a code: volts (4256) with the
    // prefix in the low five bits.
    for (size_t i = 0; i < ns; ++i) {
      if (!m_SensInfo[i].physDim.empty()) continue;
      const unsigned code = U16(p + 2 * i);
      // Code 4275 is 4256 + 19 and gives "uV". Another unit or prefix leaves the text empty.
      if ((code & ~31u) != 4256) continue;
      const unsigned prefix = code & 31u;
      m_SensInfo[i].physDim = prefix == 0    ? "V"
                              : prefix == 18 ? "mV"
                              : prefix == 19 ? "uV"
                              : prefix == 20 ? "nV"
                                             : "";
    }
    p += 2 * ns;
  }
  for (size_t i = 0; i < ns; ++i) m_SensInfo[i].physMin = F64(p + 8 * i);
  p += 8 * ns;
  for (size_t i = 0; i < ns; ++i) m_SensInfo[i].physMax = F64(p + 8 * i);
  p += 8 * ns;
  // The digital limits are 64-bit integers in GDF 1 and 64-bit floats in GDF 2.
  for (size_t i = 0; i < ns; ++i)
    m_SensInfo[i].digMin = v1 ? static_cast<double>(I64(p + 8 * i)) : F64(p + 8 * i);
  p += 8 * ns;
  for (size_t i = 0; i < ns; ++i)
    m_SensInfo[i].digMax = v1 ? static_cast<double>(I64(p + 8 * i)) : F64(p + 8 * i);
  p += 8 * ns;
  p += (v1 ? 80 : 68 + 12) * ns;  // pre-filtering; GDF 2: low-pass, high-pass, notch
  for (size_t i = 0; i < ns; ++i) m_SensInfo[i].samplesPerRecord = U32(p + 4 * i);
  p += 4 * ns;
  for (size_t i = 0; i < ns; ++i) m_SensInfo[i].dataType = U32(p + 4 * i);
}

int GDFFileInfoType::LeaveOutSparseChannels(std::vector<size_t>& number) {
  const size_t ns = m_SensInfo.size();
  std::vector<GDFSensInfo> regular;
  std::vector<std::string> sparse;
  std::vector<size_t> numbers;
  for (size_t i = 0; i < ns; ++i) {
    if (m_SensInfo[i].samplesPerRecord == 0) {
      sparse.push_back(std::to_string(i + 1) + " \"" + m_SensInfo[i].label + "\"");
    } else {
      regular.push_back(m_SensInfo[i]);
      numbers.push_back(i + 1);
    }
  }
  if (!sparse.empty()) {
    if (regular.empty()) {
      tracecore::SetOpenFailure(this, "Each of its " + std::to_string(ns) +
                                          " channels is sampled sparsely (0 samples a data record, its "
                                          "values stored as events): it has no channel of samples to show.");
      return kErrLayout;
    }
    std::string list;
    // Joins the names as in a sentence: a comma between them, "and" before the last.
    for (size_t k = 0; k < sparse.size(); ++k)
      list += (k == 0 ? "" : k + 1 == sparse.size() ? " and " : ", ") + sparse[k];
    formats::AddOpenNote(
        this, std::string(sparse.size() == 1 ? "Channel " : "Channels ") + list + " of " + GetMainFileName() +
                  (sparse.size() == 1 ? " is" : " are") +
                  " sampled sparsely (0 samples a data record, the values stored as events): " +
                  (sparse.size() == 1 ? "it is" : "they are") + " left out; the " +
                  std::to_string(regular.size()) + " other channels open.");
    // Both lists are replaced together, because LayOutRecord looks up a channel's number in the
    // file by its index in m_SensInfo.
    m_SensInfo = std::move(regular);
    number = std::move(numbers);
  }
  return 0;
}

int GDFFileInfoType::LayOutRecord(std::vector<size_t> const& number) {
  const size_t shown = m_SensInfo.size();
  const double duration = m_Layout.duration;
  // The layout of a data record: every channel's samples, channel after channel.
  m_Layout.infos.assign(shown, EDFSensInfo());
  m_Layout.numbers.assign(shown, qexdrv::edf::SignalNumbers());
  // Counts bytes from the start of a record; at the end of the loop it is the record's size.
  long long offset = 0;
  for (size_t i = 0; i < shown; ++i) {
    GDFSensInfo& info = m_SensInfo[i];
    const unsigned int width = qexdrv::gdf::BytesPerSample(info.dataType);
    // A channel of a type whose width is unknown would misplace every later one.
    if (width == 0) {
      tracecore::SetOpenFailure(this, "Channel " + std::to_string(number[i]) + " stores its samples as " +
                                          SampleTypeName(info.dataType) +
                                          ", which this reader does not decode.");
      return kErrLayout;
    }
    if (info.samplesPerRecord == 0 || info.samplesPerRecord > kMaxSamplesPerRecord) {
      tracecore::SetOpenFailure(this, "Channel " + std::to_string(number[i]) + " names " +
                                          std::to_string(info.samplesPerRecord) +
                                          " samples a data record: the header is damaged.");
      return kErrLayout;
    }
    // Voltages are shown in microvolts.
    const qexdrv::ShownUnit shown = qexdrv::ShownUnitOf(info.physDim);
    // Changes m_SensInfo in place, so this may run only once for each header read. Limits of -5
    // and 5 mV become -5000 and 5000 in microvolts, and the gain below comes out in the shown
    // unit.
    info.physDim = shown.unit;
    info.physMin *= shown.factor;
    info.physMax *= shown.factor;
    qexdrv::edf::SignalNumbers& n = m_Layout.numbers[i];
    n.physMin = info.physMin;
    n.physMax = info.physMax;
    n.samples = info.samplesPerRecord;
    n.byteOffset = offset;
    const double digital = info.digMax - info.digMin;
    const double gain = (info.physMax - info.physMin) / digital;
    // Equal digital limits divide by 0 and give no finite gain; the channel then keeps the default
    // scaling of SignalNumbers. Digital 0 to 1000 for physical -100 to 100 gives gain 0.2 and
    // offset -100, so a stored 500 is 0.
    if (digital != 0 && std::isfinite(gain)) {
      n.gain = gain;
      n.offset = info.physMin - info.digMin * gain;
    }
    // 250 samples of 2 bytes put the next channel 500 bytes further on. The sum cannot overflow:
    // 65535 channels of 2^24 samples of 8 bytes stay below 2^43.
    offset += static_cast<long long>(info.samplesPerRecord) * width;
    m_Layout.maxSamples = std::max<long long>(m_Layout.maxSamples, info.samplesPerRecord);
    std::strncpy(m_Layout.infos[i].label, info.label.c_str(), 16);
  }
  m_Layout.recordBytes = offset;
  if (offset > kMaxRecordBytes) {
    tracecore::SetOpenFailure(this, "Its signals' samples per data record make a record of " +
                                        std::to_string(offset) + " bytes, more than this reader holds.");
    return kErrLayout;
  }
  m_Layout.dataSignals = m_Layout.signals;
  // LoadSensors rounds the same quotient into an unsigned int, which the limit of 4e9 keeps in
  // range. One sample in 3 seconds rounds to 0 and is refused.
  const double rate = std::round(static_cast<double>(m_Layout.maxSamples) / duration);
  if (!(rate >= 1) || rate > 4e9) {
    tracecore::SetOpenFailure(
        this, std::to_string(m_Layout.maxSamples) + " samples in a duration of a data record of " +
                  platform::FormatDouble(duration, 6) + " seconds give " +
                  (rate >= 1 ? "more than 4e9 samples a second" : "less than one sample a second") +
                  ": the header is damaged.");
    return kErrLayout;
  }
  return 0;
}

void GDFFileInfoType::ReadCodeTexts(long long bytes) {
  // GDF 2 header extension: tag, 24-bit length, content; tag 1 holds the
  // texts of user event codes, one NUL-terminated text a code from 0.
  std::vector<unsigned char> ext(static_cast<size_t>(bytes));
  // Relies on the file standing right after the signal headers, where ReadHeader's last read left
  // it. A short read only means no texts; the open goes on.
  if (!ext.empty() && std::fread(ext.data(), 1, ext.size(), m_pFile) == ext.size()) {
    size_t at = 0;
    // A tag of 0, or too few bytes for another tag and length, ends the extension.
    while (at + 4 <= ext.size() && ext[at] != 0) {
      const size_t length = ext[at + 1] | (ext[at + 2] << 8) | (ext[at + 3] << 16);
      // A length that runs past the extension is cut to what is there.
      const size_t begin = at + 4, end = std::min(ext.size(), begin + length);
      if (ext[at] == 1) {
        for (size_t k = begin; k < end;) {
          size_t e = k;
          while (e < end && ext[e] != 0) ++e;
          // An empty text keeps its place, since the position in the list is the code: "a", an
          // empty text and "b" are codes 0, 1 and 2. The event loader names code 1 in hexadecimal.
          m_CodeTexts.emplace_back(reinterpret_cast<char const*>(ext.data() + k), e - k);
          k = e + 1;
        }
      }
      if (length == 0) break;
      at = begin + length;
    }
  }
}

int GDFFileInfoType::LoadSensors() {
  TraceInfoType* trace = FileInfo::GetTIT();
  // Also keeps the divisions by the duration below from running on a layout that was never filled.
  if (m_SensInfo.empty() || !trace) return -20;
  const unsigned int rate =
      static_cast<unsigned int>(std::llround(static_cast<double>(m_Layout.maxSamples) / m_Layout.duration));
  SetSR(rate, true);
  // Event positions are converted to this rate when the table is loaded, so it must be set before
  // LoadEvents.
  if (EventsManager* events = FileInfo::GetEvMgr()) events->SetEventsSR(rate);
  LoadLength();
  FillDefaultSensorTypes();
  m_vSensors.clear();
  for (size_t i = 0; i < m_SensInfo.size(); ++i) {
    GDFSensInfo& info = m_SensInfo[i];
    // StripReferenceSuffix edits characters in place, so it gets a writable copy that ends in a
    // NUL.
    std::vector<char> label(info.label.begin(), info.label.end());
    label.push_back(0);
    qexdrv::edf::StripReferenceSuffix(label.data());
    info.label = label.data();
    // GDF 2 writers of BCI libraries name a channel "type:label" ("eeg:C3",
    // "eog:L"): the type is the prefix's, the sensor the rest.
    int typed = tracecore::TypeCode::Unknown;
    // Both sides of the colon must hold text. An unknown prefix leaves the label whole, and the
    // type is then looked up by the sensor's name.
    if (const size_t colon = info.label.find(':');
        m_VersionMajor == 2 && colon != std::string::npos && colon > 0 && colon + 1 < info.label.size()) {
      typed = qexdrv::edf::SignalTypeOfLabel(info.label.substr(0, colon));
      if (typed != tracecore::TypeCode::Unknown) info.label.erase(0, colon + 1);
    }
    // One sample in a record of 10 seconds rounds to 0; the sensor is then given a rate of 1.
    const unsigned int own =
        static_cast<unsigned int>(std::llround(info.samplesPerRecord / m_Layout.duration));
    auto sensor = std::make_unique<GDFSensorType>(info, own ? own : 1);
    qexdrv::edf::SignalNumbers const& n = m_Layout.numbers[i];
    sensor->SetGain(n.gain);
    sensor->SetOffset(n.offset);
    sensor->SetType(typed != tracecore::TypeCode::Unknown ? typed
                                                          : GetDefaultSensorType(sensor->GetName().c_str()));
    // These pointers do not own the sensors: release() below gives up ownership to the trace.
    m_vSensors.push_back(sensor.get());
    trace->AddSensor(static_cast<int>(i), sensor.release());
  }
  return 0;
}

int GDFFileInfoType::LoadLength() {
  if (!m_pFile) return -10;
  if (TraceInfoType* trace = FileInfo::GetTIT()) {
    // Each sample takes at least one byte, so the product cannot exceed the file's size or
    // overflow. 7 records of 256 samples give 1792; a length beyond 32 bits is capped at
    // 4294967295.
    const long long samples = m_Layout.records * m_Layout.maxSamples;
    trace->SetRecLenSmpl(static_cast<unsigned int>(std::clamp<long long>(samples, 0, 0xFFFFFFFFLL)), 0);
  }
  return 0;
}

void GDFFileInfoType::CreateRecordingTime() {
  TraceInfoType* trace = FileInfo::GetTIT();
  if (!trace) return;
  const unsigned int rate = trace->GetMemDataSR();
  GDFTimeWithOffset begin(0, rate);
  // A year of 0 means that ReadStart found no valid start; the recording then begins at offset 0
  // with no date set.
  if (m_Start[0]) {
    begin.SetDate(static_cast<unsigned int>(m_Start[2]), static_cast<unsigned int>(m_Start[1]), m_Start[0]);
    begin.SetTime(static_cast<unsigned int>(m_Start[3]), static_cast<unsigned int>(m_Start[4]),
                  static_cast<unsigned int>(m_Start[5]), static_cast<unsigned int>(m_Start[6]));
  }
  qexdrv::SetRecordingInterval(*trace, begin);
}

int GDFFileInfoType::AfterOpen() {
  const int base = EEGFileInfoType::AfterOpen();
  if (base != 0) return base;
  // The header's patient field is not split into first and last name, so both are blanked and the
  // text goes into the full name.
  SetPatientFirstName("");
  SetPatientLastName("");
  SetPatientName(qexdrv::edf::PatientFieldText(m_Layout.patient).c_str());
  return 0;
}

int GDFFileInfoType::FileOpen(char const* name, int mode) {
  const int r = FileInfo::FileOpen(name, mode);
  // A sentence stored by a header step names the channel or number at hand, so it is kept; the
  // general words are for codes returned without one, such as -30.
  if (r != 0 && tracecore::OpenFailure(this).empty()) tracecore::SetOpenFailure(this, DescribeOpenFailure(r));
  if (r == 0) {
    // Only a successful open is checked here, where the layout holds both the declared record
    // count and the count kept.
    qexdrv::edf::TellIfCutShort(m_Layout, name ? name : "");
  }
  return r;
}

std::string GDFFileInfoType::DescribeOpenFailure(int code) const {
  switch (code) {
    case -10:
      return "The file cannot be opened.";
    case -15:
      return "It is not a GDF file of version 1 or 2.";
    case -20:
      return "It holds no channels: its number of signals (NS) is 0.";
    case -30:
      return "It ends inside its header: the file is cut short.";
    case -40:
      return "Its header describes a layout this reader cannot use: the header is damaged.";
    case -1000:
      return "Its events cannot be read.";
    default:
      return {};
  }
}

// The native sample file: its binary header, reading windows of samples and
// writing samples, one at a time or decimated from another recording.
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>
#include <string>
#include <type_traits>
#include <valarray>
#include <vector>

#include "formats/qex/decimatedwriter.h"
#include "formats/qex/floatrows.h"
#include "formats/qex/qexcodec.h"
#include "formats/qex/qexfileinfo.h"
#include "platform/os/atomicfile.h"
#include "platform/os/folders.h"
#include "platform/os/numconv.h"
#include "syscore/filepath.h"
#include "syscore/msgbox.h"
#include "syscore/textconv.h"
#include "tracecore/events/eventsmanager.h"
#include "tracecore/processing/workers.h"
#include "tracecore/recording/openfailure.h"
#include "tracecore/recording/traceinfo.h"
#include "tracecore/sensors.h"
#include "vectorkernels/conversions.h"

using namespace Qex::Format;

namespace {

constexpr unsigned char kMagic[8] = {'Q', 'E', 'X', 'F', 'I', 'L', 'E', 0};
constexpr size_t kNameField = 16;
// A window is read in pieces of at most this many bytes: the read buffer
// stays small beside the sensors' own buffers, and a piece is still in the
// cache when it is decoded.
constexpr size_t kMaxChunkBytes = size_t(256) << 10;

std::string SamplePath(char const* name) {
  FilePath path(name ? name : "");
  path.SetExt(".bin");
  return path.GetFullPath();
}

// Windows of at least this many samples (over all sensors) are read by a few
// threads at once.
constexpr size_t kThreadedSamples = size_t(1) << 22;

// Up to `bytes` bytes from `pos` on, fewer only where the file ends or
// cannot be read.
size_t ReadAt(int fd, unsigned char* out, size_t bytes, unsigned long long pos) {
  size_t done = 0;
  while (done < bytes) {
    const ssize_t r = pread(fd, out + done, bytes - done, static_cast<off_t>(pos + done));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) break;
    done += static_cast<size_t>(r);
  }
  return done;
}

bool Seek(std::FILE* file, unsigned long long pos) {
  if (pos > static_cast<unsigned long long>(std::numeric_limits<off_t>::max())) return false;
  return fseeko(file, static_cast<off_t>(pos), SEEK_SET) == 0;
}

// `count` stored values of type T from p into floats, as the scalar decode
// makes them (ToFloat of the value; a NaN stays one, RowsToSensors clears
// it). Only where the stored bytes are the machine's own (little-endian).
template <typename T>
void StoredToFloats(unsigned char const* p, size_t count, float* out) {
  if constexpr (std::is_same_v<T, int16_t>)
    vectorkernels::Int16ToFloat(p, count, out);
  else if constexpr (std::is_same_v<T, uint16_t>)
    vectorkernels::Uint16ToFloat(p, count, out);
  else if constexpr (std::is_same_v<T, int32_t>)
    vectorkernels::Int32ToFloat(p, count, out);
  else if constexpr (std::is_same_v<T, uint32_t>)
    vectorkernels::Uint32ToFloat(p, count, out);
  else if constexpr (std::is_same_v<T, double>)
    vectorkernels::DoubleToFloat(p, count, out);
  else
    for (size_t i = 0; i < count; ++i)
      out[i] = qexformat::ToFloat(static_cast<double>(qexformat::LoadLE<T>(p + i * sizeof(T))));
}

// Sample-major values of the stored type into the sensors' buffers from
// position `at` on; a NaN becomes 0. The rows are spread a few at a time:
// each sensor's run of them is then written in one stretch, and the rows
// read stay in the nearest cache.
template <typename T>
void DecodeAs(unsigned char const* p, size_t count, std::vector<std::valarray<float>*> const& signals,
              size_t at) {
  const size_t s = signals.size();
  if (s == 0 || count == 0) return;
  std::vector<float*> out(s);
  for (size_t k = 0; k < s; ++k) out[k] = &(*signals[k])[0] + at;
  if constexpr (std::is_same_v<T, float>) {
    if (qexformat::RowsToSensors(p, count, s, out.data(), 0)) return;
  } else if constexpr (qexformat::kFloatRowsAsStored) {
    // A block of rows at a time turned into floats, which then change
    // places as stored floats do; the block stays in the nearest cache.
    constexpr size_t kBlockRows = 64;
    std::vector<float> block(kBlockRows * s);
    for (size_t j0 = 0; j0 < count; j0 += kBlockRows) {
      const size_t rows = std::min(kBlockRows, count - j0);
      StoredToFloats<T>(p + j0 * s * sizeof(T), rows * s, block.data());
      qexformat::RowsToSensors(reinterpret_cast<unsigned char const*>(block.data()), rows, s, out.data(), j0);
    }
    return;
  }
  const size_t stride = s * sizeof(T);
  auto value = [](unsigned char const* q) {
    float v;
    if constexpr (std::is_same_v<T, float>)
      v = qexformat::LoadLE<float>(q);
    else
      v = qexformat::ToFloat(static_cast<double>(qexformat::LoadLE<T>(q)));
    return std::isnan(v) ? 0.0f : v;
  };
  // Rows whose bytes are turned (a machine of the other byte order) are spread a block at a time.
  constexpr size_t kRows = 64;
  size_t j0 = 0;
  for (; j0 + kRows <= count; j0 += kRows) {
    unsigned char const* row = p + j0 * stride;
    for (size_t k = 0; k < s; ++k) {
      float* o = out[k] + j0;
      unsigned char const* q = row + k * sizeof(T);
      for (size_t j = 0; j < kRows; ++j) o[j] = value(q + j * stride);
    }
  }
  for (; j0 < count; ++j0) {
    unsigned char const* row = p + j0 * stride;
    for (size_t k = 0; k < s; ++k) out[k][j0] = value(row + k * sizeof(T));
  }
}

void Decode(Data::Mode mode, unsigned char const* p, size_t count,
            std::vector<std::valarray<float>*> const& signals, size_t at) {
  switch (mode) {
    case Data::Int16:
      return DecodeAs<int16_t>(p, count, signals, at);
    case Data::Int32:
      return DecodeAs<int32_t>(p, count, signals, at);
    case Data::Uint16:
      return DecodeAs<uint16_t>(p, count, signals, at);
    case Data::Uint32:
      return DecodeAs<uint32_t>(p, count, signals, at);
    case Data::Real4:
      return DecodeAs<float>(p, count, signals, at);
    case Data::Real8:
      return DecodeAs<double>(p, count, signals, at);
  }
}

}  // namespace

void QexFileInfoType::NoteWriteFailure(int error) {
  // The first failure is the cause; what fails after it follows from it.
  if (!m_bWriteFailed) tracecore::SetWriteFailure(this, tracecore::SystemReason(error));
  m_bWriteFailed = true;
}

void QexFileInfoType::CloseSampleFile(bool commit) {
  if (m_writeFile) {
    if (commit && !m_bWriteFailed) {
      if (!m_writeFile->Commit()) NoteWriteFailure(m_writeFile->Error());
    } else {
      m_writeFile->Abort();
    }
    m_writeFile.reset();
  }
  m_readFile.reset();
  m_pBinFile = nullptr;
  m_nFilePos = kUnknownPos;
}

int QexFileInfoType::ReadSampleLayout() {
  QexHelper* h = GetHelper();
  pugi::xml_node format = h->GetXMLDocRoot().child("Format");
  // Headers without a "Format" element hold 32-bit floats by sample.
  Data::Mode data = Data::Real4;
  auto refuse = [this](char const* field, char const* value) {
    tracecore::SetOpenFailure(this, std::string("Its header's Format ") + field + " \"" + value +
                                        "\" is not a sample layout this reader decodes.");
    return kErrUnsupported;
  };
  if (pugi::xml_attribute a = format.attribute("DataMode")) {
    if (!qexformat::DataModeFromText(a.value(), data)) return refuse("DataMode", a.value());
  }
  Sort::Mode sort = Sort::BySample;
  if (pugi::xml_attribute a = format.attribute("SortMode")) {
    if (!qexformat::SortModeFromText(a.value(), sort)) return refuse("SortMode", a.value());
  }
  h->SetFormatModeData(data);
  h->SetFormatModeSort(sort);
  return 0;
}

int QexFileInfoType::OpenSampleFile(char const* name) {
  QexHelper* h = GetHelper();
  const std::string path = SamplePath(name);
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) {
    std::string why = platform::UnreadableReason(path);
    if (why.empty()) why = std::strerror(errno);
    tracecore::SetOpenFailure(this, "Its sample file " + path + " cannot be opened: " + why + ".");
    return kErrSampleFile;
  }
  m_readFile.reset(file);
  m_pBinFile = file;
  m_nFilePos = kUnknownPos;
  m_nDataOffset = 0;

  unsigned char magic[8] = {};
  if (std::fread(magic, 1, sizeof magic, file) != sizeof magic ||
      std::memcmp(magic, kMagic, sizeof magic) != 0) {
    // No binary header: the samples begin at byte 0, and the length is the
    // one the header document gave.
    h->SetFormatModeFile(File::Headerless);
    return CheckSampleFileLength(path, 0, 0);
  }
  unsigned char head[20];
  if (std::fread(head, 1, sizeof head, file) != sizeof head) {
    tracecore::SetOpenFailure(this, "Its sample file " + path + " is cut short inside its own header.");
    return kErrCorruptSamples;
  }
  const uint32_t version = qexformat::LoadLE<uint32_t>(head);
  const uint32_t headerLength = qexformat::LoadLE<uint32_t>(head + 4);
  uint32_t rate = qexformat::LoadLE<uint32_t>(head + 8);
  const uint32_t count = qexformat::LoadLE<uint32_t>(head + 12);
  const uint32_t sensors = qexformat::LoadLE<uint32_t>(head + 16);

  const long long size = platform::FileSize(path);
  const unsigned long long offset = static_cast<unsigned long long>(headerLength) + 16;
  // The header length covers at least its own fixed fields, and the samples
  // cannot begin past the end of the file.
  if (headerLength < 16 || size < 0 || offset > static_cast<unsigned long long>(size)) {
    tracecore::SetOpenFailure(this, "Its sample file " + path +
                                        " has a damaged header: the samples would begin at byte " +
                                        std::to_string(offset) + " of " + std::to_string(size) + ".");
    return kErrCorruptSamples;
  }
  h->SetFormatVersion(version);
  m_nDataOffset = offset;

  if (GetSR() != 0) rate = GetSR();
  if (rate == 0 && GetEvMgr()) rate = GetEvMgr()->GetEventsSR();
  SetSR(rate, true);

  TraceInfoType* trace = GetTIT();
  if (trace && trace->GetNumSamples(Sample::Real, 0) == 0) {
    unsigned long long samples = count;
    if (samples == 0) {
      unsigned long long perSample = sensors;
      if (perSample == 0) {
        // A sample file that names no sensors: the header document's count.
        for (pugi::xml_node s = h->GetXMLDocRoot().child("Sensor"); s; s = s.next_sibling("Sensor"))
          ++perSample;
      }
      perSample *= qexformat::SampleWidth(h->GetFormatModeData());
      if (perSample != 0) samples = (static_cast<unsigned long long>(size) - offset) / perSample;
    }
    samples = std::min<unsigned long long>(samples, std::numeric_limits<unsigned int>::max());
    trace->SetRecLenSmpl(static_cast<unsigned int>(samples), GetSR());
  }
  return CheckSampleFileLength(path, offset, sensors);
}

int QexFileInfoType::CheckSampleFileLength(std::string const& path, unsigned long long offset,
                                           unsigned long long sensors) {
  QexHelper* h = GetHelper();
  TraceInfoType* trace = GetTIT();
  if (!h || !trace) return 0;
  if (sensors == 0)
    for (pugi::xml_node s = h->GetXMLDocRoot().child("Sensor"); s; s = s.next_sibling("Sensor")) ++sensors;
  const unsigned long long perSample = sensors * qexformat::SampleWidth(h->GetFormatModeData());
  const long long size = platform::FileSize(path);
  if (perSample == 0 || size < 0) return 0;
  const unsigned long long held = (static_cast<unsigned long long>(size) - offset) / perSample;
  const unsigned long long named = trace->GetNumSamples(Sample::Real, 0);
  if (held >= named) return 0;
  // A length the file does not hold would be listed and joined as if it were
  // there. The tolerant open keeps the header for inspection: at the length
  // the file holds.
  const unsigned int rate = GetSR();
  if (GetFileMode() == kModeTolerant) trace->SetRecLenSmpl(static_cast<unsigned int>(held), rate);
  auto seconds = [rate](unsigned long long n) {
    return rate ? " (" + platform::FormatDouble(static_cast<double>(n) / rate, 6) + " s)" : std::string();
  };
  tracecore::SetOpenFailure(this, "Its sample file " + path + " is cut short: it holds " +
                                      std::to_string(held) + " samples" + seconds(held) + " of the " +
                                      std::to_string(named) + seconds(named) + " its header names.");
  return kErrCorruptSamples;
}

int QexFileInfoType::WriteHeaderBIN(char const* name, std::list<SensorType const*> const& sensors) {
  QexHelper* h = GetHelper();
  if (!h) return kErrNoHelper;
  CloseSampleFile(false);
  auto file = std::make_unique<platform::AtomicFile>();
  if (!file->Open(SamplePath(name))) {
    tracecore::SetWriteFailure(this, tracecore::SystemReason(file->Error()));
    return kErrSampleFile;
  }
  m_writeFile = std::move(file);
  m_pBinFile = m_writeFile->Stream();
  m_bWriteFailed = false;
  if (h->GetFormatModeFile() == File::Headerless) return 0;

  std::vector<unsigned char> head(32 + kNameField * sensors.size(), 0);
  std::memcpy(head.data(), kMagic, sizeof kMagic);
  qexformat::StoreLE<uint32_t>(&head[8], QexHelper::kVersion);
  qexformat::StoreLE<uint32_t>(&head[12], static_cast<uint32_t>(kNameField * sensors.size() + 16));
  qexformat::StoreLE<uint32_t>(&head[16], GetSR());
  qexformat::StoreLE<uint32_t>(&head[20], 0);
  qexformat::StoreLE<uint32_t>(&head[24], static_cast<uint32_t>(sensors.size()));
  qexformat::StoreLE<uint32_t>(&head[28], 0);
  size_t at = 32;
  for (SensorType const* s : sensors) {
    // Names are single-byte texts in this file; at most 15 bytes and a zero.
    std::string field = s ? syscore::Utf8ToCp1252(s->GetName()) : std::string();
    if (field.size() > kNameField - 1) field.resize(kNameField - 1);
    std::memcpy(&head[at], field.data(), field.size());
    at += kNameField;
  }
  if (!m_writeFile->Write(head.data(), head.size())) NoteWriteFailure(m_writeFile->Error());
  return 0;
}

int QexFileInfoType::WriteSample(double value) {
  QexHelper* h = GetHelper();
  return h ? h->WriteSample(m_pBinFile, value) : kErrNoHelper;
}

int QexFileInfoType::WriteSample(int value) {
  QexHelper* h = GetHelper();
  return h ? h->WriteSample(m_pBinFile, value) : kErrNoHelper;
}

int QexFileInfoType::ReadSample(double& value) {
  QexHelper* h = GetHelper();
  if (!h) return kErrNoHelper;
  m_nFilePos = kUnknownPos;
  return h->ReadSample(m_pBinFile, value);
}

int QexFileInfoType::ReadSample(int& value) {
  QexHelper* h = GetHelper();
  if (!h) return kErrNoHelper;
  m_nFilePos = kUnknownPos;
  return h->ReadSample(m_pBinFile, value);
}

int QexFileInfoType::AppendData(FileInfo const* source, std::list<SensorType const*>& sensors,
                                Signal::Decimation::Mode mode) {
  const int result = FileInfo::AppendData(source, sensors, mode);
  if (!GetHelper()) return kErrNoHelper;
  if (!m_writeFile || !m_pBinFile) return kErrSampleFile;
  TraceInfoType const* from = source ? source->GetTIT() : nullptr;
  if (!from) return -1;
  SamplePage page;
  for (SensorType const* s : sensors) page.data.push_back(&s->Signal());
  page.length = from->m_nViewLenSmpl;
  page.rate = from->GetMemDataSR();
  const int r = AppendPage(page, mode);
  return r != 0 ? r : result;
}

int QexFileInfoType::AppendPage(SamplePage const& page, Signal::Decimation::Mode mode) {
  QexHelper* h = GetHelper();
  if (!h) return kErrNoHelper;
  if (!m_writeFile || !m_pBinFile) return kErrSampleFile;
  if (GetSR() == 0) return -1;
  if (page.length == 0) return 0;
  const size_t factor = std::min<size_t>(page.rate / GetSR(), page.length);
  // Samples are never repeated to raise a rate.
  if (factor == 0) return kErrUnsupported;
  if (!qexformat::WriteDecimatedSamples(h->GetFormatModeData(), m_pBinFile, page.data, page.length, mode,
                                        static_cast<unsigned>(factor))) {
    NoteWriteFailure(errno);
    return kErrWriteFailed;
  }
  m_writeFile->StartWriteBack();
  return 0;
}

bool QexFileInfoType::StoresFloatRows() const {
  QexHelper const* h = GetHelper();
  return qexformat::kFloatRowsAsStored && h && h->GetFormatModeData() == Data::Real4 &&
         h->GetFormatModeSort() == Sort::BySample;
}

size_t QexFileInfoType::FrameBytes() const {
  QexHelper const* h = GetHelper();
  TraceInfoType const* trace = GetTIT();
  if (!h || !trace) return 0;
  std::list<SensorType const*> list;
  trace->GetSensorsList(list, Sensor::Physical);
  return list.size() * qexformat::SampleWidth(h->GetFormatModeData());
}

size_t QexFileInfoType::ReadFrames(unsigned long long first, size_t count, unsigned char* out) {
  QexHelper* h = GetHelper();
  std::FILE* file = m_readFile.get();
  const size_t frame = FrameBytes();
  if (!h || !file || frame == 0 || count == 0 || h->GetFormatModeSort() != Sort::BySample) return 0;
  if constexpr (!qexformat::kFloatRowsAsStored) return 0;
  const size_t got = ReadAt(fileno(file), out, count * frame, m_nDataOffset + first * frame) / frame;
  // The loads read a NaN as 0 (all bits clear); so does the copy. A run of
  // values is only read until one holds a NaN: most files hold none, and
  // their bytes are then left as they were read.
  auto clean = [&](auto bits) {
    using U = decltype(bits);
    constexpr U kMagnitude = static_cast<U>(~U(0) >> 1);
    constexpr U kInfinity = sizeof(U) == 4 ? U(0x7f800000u) : U(0x7ff0000000000000ull);
    auto at = [&](size_t i) {
      U v;
      std::memcpy(&v, out + i * sizeof(U), sizeof v);
      return v;
    };
    constexpr size_t kRun = 1024;
    const size_t values = got * frame / sizeof(U);
    for (size_t i = 0; i < values; i += kRun) {
      const size_t end = std::min(values, i + kRun);
      U nan = 0;
      for (size_t k = i; k < end; ++k) nan |= (at(k) & kMagnitude) > kInfinity ? U(1) : U(0);
      if (!nan) continue;
      for (size_t k = i; k < end; ++k) {
        const U v = (at(k) & kMagnitude) > kInfinity ? U(0) : at(k);
        std::memcpy(out + k * sizeof(U), &v, sizeof v);
      }
    }
  };
  if (h->GetFormatModeData() == Data::Real4) clean(uint32_t());
  if (h->GetFormatModeData() == Data::Real8) clean(uint64_t());
  return got;
}

int QexFileInfoType::AppendFrames(unsigned char const* bytes, size_t size) {
  if (!GetHelper()) return kErrNoHelper;
  if (!m_writeFile || !m_pBinFile) return kErrSampleFile;
  if (size && std::fwrite(bytes, 1, size, m_pBinFile) != size) {
    NoteWriteFailure(errno);
    return kErrWriteFailed;
  }
  m_writeFile->StartWriteBack();
  return 0;
}

int QexFileInfoType::DoLoadData() {
  FileInfo::DoLoadData();
  QexHelper* h = GetHelper();
  TraceInfoType* trace = GetTIT();
  if (!h || !trace) return -1;
  const Data::Mode data = h->GetFormatModeData();
  const size_t width = qexformat::SampleWidth(data);
  if (width == 0) return kErrUnsupported;

  const unsigned long long start = static_cast<unsigned long long>(std::max(0, trace->m_nViewStartSmpl));
  const unsigned long long length = trace->GetNumSamples(Sample::Real, 0);
  const size_t n =
      start >= length
          ? 0
          : static_cast<size_t>(std::min<unsigned long long>(trace->m_nViewLenSmpl, length - start));
  trace->m_nLoadedSmpl = static_cast<unsigned int>(n);
  std::FILE* file = m_readFile.get();
  // A window of samples stored by sample is decoded whole (what the file
  // does not hold is cleared below): its buffers need no clearing first.
  const bool bySample = h->GetFormatModeSort() != Sort::ByChannel;
  if (bySample && file)
    trace->AllocMemoryForOverwrite(n);
  else
    AllocMemory(n);

  std::list<SensorType const*> list;
  trace->GetSensorsList(list, Sensor::Physical);
  std::vector<std::valarray<float>*> signals;
  signals.reserve(list.size());
  for (SensorType const* s : list) signals.push_back(&const_cast<SensorType*>(s)->Signal());
  const size_t s = signals.size();
  if (n == 0 || s == 0) return 0;
  if (!file) {
    trace->m_nLoadedSmpl = 0;
    return kErrSampleFile;
  }
  // The samples the file does not hold read as 0.
  auto clearFrom = [&](size_t at) {
    for (std::valarray<float>* x : signals) std::fill(&(*x)[0] + at, &(*x)[0] + n, 0.0f);
  };

  const size_t sampleBytes = s * width;
  size_t chunk = std::clamp<size_t>(kMaxChunkBytes / sampleBytes, 1, n);
  try {
    m_vBuffer.resize(chunk * sampleBytes);
  } catch (std::bad_alloc const&) {
    chunk = std::clamp<size_t>(trace->GetMemDataSR(), 1, n);
    m_vBuffer.resize(chunk * sampleBytes);
  }

  if (!bySample) {
    trace->m_nLoadedSmpl = static_cast<unsigned int>(ReadByChannel(signals, start, n, length));
    return 0;
  }

  const unsigned long long pos = m_nDataOffset + start * sampleBytes;
  if (pos != m_nFilePos && !Seek(file, pos)) {
    m_nFilePos = kUnknownPos;
    trace->m_nLoadedSmpl = 0;
    clearFrom(0);
    return 0;
  }
  m_nFilePos = pos;

  // Long windows are shared among a few threads, each reading and decoding
  // its own pieces of the window straight from the file.
  const size_t pieces = (n + chunk - 1) / chunk;
  const unsigned workers = tracecore::WorkerCount(n * s, kThreadedSamples, pieces);
  if (workers > 1) {
    const int fd = fileno(file);
    std::atomic<size_t> next{0};
    std::atomic<size_t> end{n};  // where the file ended, when it ended early
    tracecore::RunWorkers(workers, [&](unsigned w) {
      std::vector<unsigned char> own;
      unsigned char* buffer = m_vBuffer.data();
      if (w != 0) {
        try {
          own.resize(chunk * sampleBytes);
        } catch (std::bad_alloc const&) {
          return;  // the other threads take this one's pieces
        }
        buffer = own.data();
      }
      for (size_t k = next++; k < pieces; k = next++) {
        const size_t first = k * chunk;
        const size_t want = std::min(chunk, n - first);
        const size_t got = ReadAt(fd, buffer, want * sampleBytes, pos + first * sampleBytes) / sampleBytes;
        Decode(data, buffer, got, signals, first);
        if (got < want) {
          size_t e = end.load();
          while (first + got < e && !end.compare_exchange_weak(e, first + got)) {
          }
        }
      }
    });
    m_nFilePos = kUnknownPos;  // the stream's own position was not moved
    if (end.load() < n) {
      // The file ends early: the rest of the window is 0 and is not
      // counted as loaded.
      clearFrom(end.load());
      trace->m_nLoadedSmpl = static_cast<unsigned int>(end.load());
    }
    return 0;
  }

  size_t done = 0;
  while (done < n) {
    const size_t want = std::min(chunk, n - done);
    const size_t got = std::fread(m_vBuffer.data(), sampleBytes, want, file);
    Decode(data, m_vBuffer.data(), got, signals, done);
    done += got;
    m_nFilePos += got * sampleBytes;
    if (got < want) {
      // The file ends early: the rest of the window is 0 and is not
      // counted as loaded.
      clearFrom(done);
      trace->m_nLoadedSmpl = static_cast<unsigned int>(done);
      m_nFilePos = kUnknownPos;
      break;
    }
  }
  return 0;
}

size_t QexFileInfoType::ReadByChannel(std::vector<std::valarray<float>*> const& signals,
                                      unsigned long long start, size_t n, unsigned long long length) {
  const Data::Mode data = GetHelper()->GetFormatModeData();
  const size_t width = qexformat::SampleWidth(data);
  std::FILE* file = m_readFile.get();
  const size_t chunk = m_vBuffer.size() / width;
  // One seek a sensor: the stored position is of no use to the next load.
  m_nFilePos = kUnknownPos;
  size_t loaded = n;
  for (size_t k = 0; k < signals.size(); ++k) {
    const std::vector<std::valarray<float>*> one{signals[k]};
    size_t done = 0;
    if (Seek(file, m_nDataOffset + (k * length + start) * width)) {
      while (done < n) {
        const size_t want = std::min(chunk, n - done);
        const size_t got = std::fread(m_vBuffer.data(), width, want, file);
        Decode(data, m_vBuffer.data(), got, one, done);
        done += got;
        if (got < want) break;
      }
    }
    // A file that ends early leaves the rest 0 and not counted as loaded.
    loaded = std::min(loaded, done);
  }
  return loaded;
}

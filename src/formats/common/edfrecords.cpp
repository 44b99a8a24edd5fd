#include "formats/common/edfrecords.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <new>
#include <type_traits>
#include <utility>

#include "platform/os/numconv.h"
#include "tracecore/processing/workers.h"
#include "vectorkernels/int16rows.h"

namespace qexdrv::edf {

namespace {

void Decode(unsigned char const* bytes, long long count, int16_t* out) { DecodeInt16(bytes, count, out); }
void Decode(unsigned char const* bytes, long long count, int32_t* out) { DecodeInt24(bytes, count, out); }
void Decode(unsigned char const*, long long count, double* out) { std::fill(out, out + count, 0.0); }

// Places one record of one signal: record positions [from, A) go to
// dest[0], dest[1], ...
template <typename Raw>
void Place(Raw const* raw, long long n, long long A, long long from, double gain, double offset,
           bool interpolate, float* dest) {
  if (n == A) {
    for (long long t = from; t < A; ++t) dest[t - from] = static_cast<float>(raw[t] * gain + offset);
  } else if (A % n == 0 && !interpolate) {
    const long long q = A / n;
    for (long long t = from; t < A; ++t) dest[t - from] = static_cast<float>(raw[t / q] * gain + offset);
  } else {
    const double step = static_cast<double>(n) / static_cast<double>(A);
    for (long long t = from; t < A; ++t) {
      const double p = t * step;
      long long j = static_cast<long long>(p);
      if (j > n - 1) j = n - 1;
      const long long k = std::min(j + 1, n - 1);
      const double f = p - static_cast<double>(j);
      const double v = (1.0 - f) * raw[j] + f * raw[k];
      dest[t - from] = static_cast<float>(v * gain + offset);
    }
  }
}

// A page of many channels spends most of its time here. Each 16-bit sample is
// placed as v x gain + offset in double, rounded once to float: the pages and
// the rows of the file both take their values from the kernels, so that they
// hold the same floats.
void ScaleInt16(unsigned char const* bytes, long long count, double gain, double offset, float* dest) {
  vectorkernels::ScaleInt16ToFloat(bytes, static_cast<size_t>(count), gain, offset, dest);
}

// A 16-bit signal at the record's full rate, of the file's own sample type,
// placed straight from the record's bytes (the same values as decoding into
// the raw buffer first, without the second pass); false for any other.
template <typename Raw>
bool Direct(Slot<Raw> const& slot, long long A) {
  return std::is_same_v<Raw, int16_t> && !slot.decode && slot.numbers->samples == A;
}

template <typename Raw>
bool PlaceDirect(Slot<Raw> const& slot, unsigned char const* record, long long A, long long from,
                 float* dest) {
  if constexpr (!std::is_same_v<Raw, int16_t>) {
    return false;
  } else {
    if (!Direct(slot, A)) return false;
    SignalNumbers const& n = *slot.numbers;
    ScaleInt16(record + n.byteOffset + 2 * from, A - from, n.gain, n.offset, dest);
    return true;
  }
}

// Windows of at least this many samples (over all placed signals) are read
// by a few threads at once, each reading and placing whole records of its
// own. Below it (about 8 ms of one thread; a page of hundreds of channels)
// the calling thread reads alone: on a busy machine the threads cost a page
// more than they save, as the caller waits for a helper that lost its core
// in the middle of a record, or loses its own core to the helpers it woke.
constexpr size_t kThreadedSamples = size_t(1) << 23;

// The read buffers and decoding scratch of the calling thread and of the
// threads that help it, kept from one window to the next when they are
// small, so that paging does not make (and first touch) new ones for every
// page.
constexpr size_t kKeptBufferBytes = size_t(2) << 20;

template <typename Raw>
struct Scratch {
  std::vector<std::vector<unsigned char>>* buffers;  // a thread's
  std::vector<std::vector<std::vector<Raw>>> raws;   // a thread's, a slot's
};

// The read buffers are bytes whatever the sample type, so one set serves
// every reader of the thread.
std::vector<std::vector<unsigned char>>& ThreadBuffers() {
  thread_local std::vector<std::vector<unsigned char>> buffers;
  return buffers;
}

template <typename Raw>
Scratch<Raw>& ThreadScratch() {
  thread_local Scratch<Raw> scratch{&ThreadBuffers(), {}};
  return scratch;
}

// Records a thread reads at once when it reads a window alone: about a
// megabyte, at least a record.
long long SingleChunk(Header const& header) { return std::max(1LL, (1LL << 20) / header.recordBytes); }

// Where a stretch of the file holds data. A hole (a stretch never written, as
// a sparse copy leaves for a run of zeros) reads as zeros, and reading it
// makes the kernel set up and clear a page of cache for every 4 KB of it:
// a window of a hole is cheaper made of zeros here.
class DataMap {
 public:
  // Maps [begin, end) of the file; nothing is known (all taken as data) when
  // the system cannot tell or the stretch is broken into many pieces. The
  // descriptor's position, which a stream over it relies on, is kept.
  DataMap(int fd, long long begin, long long end) {
    struct stat st;
    if (fd < 0 || fstat(fd, &st) != 0) return;
    // A file whose blocks cover its size has no hole to find. Asking would
    // cost a walk over the rest of the file on some file systems (tmpfs walks
    // its pages to the next hole, the file's end), at every page.
    if (static_cast<long long>(st.st_blocks) * 512 >= static_cast<long long>(st.st_size)) return;
    end = std::min(end, static_cast<long long>(st.st_size));
    const off_t kept = lseek(fd, 0, SEEK_CUR);
    if (kept < 0) return;
    bool known = true;
    for (long long p = begin; p < end;) {
      const off_t data = lseek(fd, static_cast<off_t>(p), SEEK_DATA);
      if (data < 0) {
        known = errno == ENXIO;  // no data from p to the end of the file
        break;
      }
      if (data >= end) break;
      const off_t hole = lseek(fd, data, SEEK_HOLE);
      if (hole < 0 || m_data.size() == kMostStretches) {
        known = false;
        break;
      }
      m_data.emplace_back(data, hole);
      p = hole;
    }
    if (lseek(fd, kept, SEEK_SET) != kept) known = false;
    if (known) m_end = end;
  }

  // True when [pos, pos + bytes) is known to hold no data. A stretch past
  // the file's end is not a hole: reading it must fail.
  bool Hole(long long pos, size_t bytes) const {
    const long long end = pos + static_cast<long long>(bytes);
    if (end > m_end) return false;
    for (auto const& [from, to] : m_data)
      if (from < end && to > pos) return false;
    return true;
  }

 private:
  static constexpr size_t kMostStretches = 64;
  std::vector<std::pair<long long, long long>> m_data;
  long long m_end = -1;  // the end of what is known; nothing when below 0
};

// The file read from: by position through its descriptor, which threads can
// share, or through the stream alone when it has none (a stream over memory).
struct Source {
  std::FILE* file = nullptr;
  int fd = -1;
  DataMap const* map = nullptr;
};

// `bytes` bytes from `pos` on; false when fewer could be read.
bool ReadAt(Source const& source, unsigned char* out, size_t bytes, long long pos) {
  if (source.fd < 0)
    return fseeko(source.file, static_cast<off_t>(pos), SEEK_SET) == 0 &&
           std::fread(out, 1, bytes, source.file) == bytes;
  if (source.map && source.map->Hole(pos, bytes)) {
    std::memset(out, 0, bytes);
    return true;
  }
  size_t done = 0;
  while (done < bytes) {
    const ssize_t r =
        pread(source.fd, out + done, bytes - done, static_cast<off_t>(pos + static_cast<long long>(done)));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return false;
    done += static_cast<size_t>(r);
  }
  return true;
}

// Decodes and places records [k0 + from, k0 + to) of the window, read from
// the file by position into `buffer` (chunk records at a time), with `raws`
// as the slots' scratch.
template <typename Raw>
bool PlaceRecords(Source const& source, Header const& header, long long k0, long long e, long long from,
                  long long to, long long chunk, std::vector<unsigned char>& buffer,
                  std::vector<std::vector<Raw>>& raws, std::vector<Slot<Raw>>& slots);

template <typename Raw>
int Load(std::FILE* file, Header const& header, Window const& window, std::vector<Slot<Raw>>& slots) {
  const long long A = header.maxSamples;
  if (A <= 0 || window.length <= 0) return 0;
  const long long first = std::max(0LL, window.first);
  const long long k0 = first / A;
  const long long e = first % A;
  const long long K = (window.length + e + A - 1) / A;
  const long long capacity = K * A;
  const long long available = std::max(0LL, std::min(K, header.records - k0));
  // Positions no record fills (past the file's end) read 0; the others are
  // overwritten, so only these are cleared.
  const size_t filled = static_cast<size_t>(std::max(0LL, available * A - e));
  for (Slot<Raw>& slot : slots) {
    if (slot.out) {
      if (static_cast<long long>(slot.out->size()) != capacity)
        slot.out->resize(static_cast<size_t>(capacity));
      if (filled < slot.out->size())
        std::fill(&(*slot.out)[0] + filled, &(*slot.out)[0] + slot.out->size(), 0.0f);
    }
  }
  if (available == 0) return 0;
  // Sized only when there is a record to read: a header alone must not
  // decide what is allocated.
  for (Slot<Raw>& slot : slots) slot.raw->resize(static_cast<size_t>(slot.numbers->samples));

  size_t placed = 0;
  for (Slot<Raw> const& slot : slots)
    if (slot.out) ++placed;
  // Threads share the window in pieces of about a quarter megabyte (at least
  // a record), so that a helper that loses its core for a while holds up
  // little of it; one thread alone reads about a megabyte at a time.
  const long long piece = std::max(1LL, (1LL << 18) / header.recordBytes);
  const long long pieces = (available + piece - 1) / piece;
  const int fd = fileno(file);
  const long long begin = header.headerBytes + k0 * header.recordBytes;
  const DataMap map(fd, begin, begin + available * header.recordBytes);
  const Source source{file, fd, &map};
  const unsigned workers = source.fd < 0
                               ? 1u
                               : tracecore::WorkerCount(placed * static_cast<size_t>(available * A),
                                                        kThreadedSamples, static_cast<size_t>(pieces));
  const long long chunk = workers > 1 ? piece : SingleChunk(header);
  const size_t bufferBytes = static_cast<size_t>(std::min(chunk, available) * header.recordBytes);
  // Each thread reads into a buffer of its own and decodes into scratch of
  // its own (none for a signal placed straight from the bytes). A thread
  // makes its own when it takes its first piece: the first page of a session
  // then does not wait for the calling thread to write the memory of helpers
  // that may never get a core.
  Scratch<Raw>& kept = ThreadScratch<Raw>();
  std::vector<std::vector<unsigned char>> droppedBuffers;
  Scratch<Raw> dropped{&droppedBuffers, {}};
  Scratch<Raw>& scratch = bufferBytes <= kKeptBufferBytes ? kept : dropped;
  std::vector<std::vector<unsigned char>>& buffers = *scratch.buffers;
  if (buffers.size() < workers) buffers.resize(workers);
  if (scratch.raws.size() < workers) scratch.raws.resize(workers);
  auto own = [&](unsigned w) {
    if (buffers[w].size() < bufferBytes) buffers[w].resize(bufferBytes);
    std::vector<std::vector<Raw>>& raws = scratch.raws[w];
    if (raws.size() < slots.size()) raws.resize(slots.size());
    for (size_t i = 0; i < slots.size(); ++i)
      if (slots[i].out && !Direct(slots[i], A) &&
          raws[i].size() < static_cast<size_t>(slots[i].numbers->samples))
        raws[i].resize(static_cast<size_t>(slots[i].numbers->samples));
  };
  if (workers == 1) {
    own(0);
    return PlaceRecords(source, header, k0, e, 0, available, chunk, buffers[0], scratch.raws[0], slots)
               ? 0
               : kErrRead;
  }
  std::atomic<bool> failed{false}, outOfMemory{false};
  tracecore::ShareItems(workers, static_cast<size_t>(pieces), [&](unsigned w, size_t p) {
    if (failed) return;
    try {
      own(w);
    } catch (std::bad_alloc const&) {
      // Raised again on the calling thread, as when it made all the scratch.
      outOfMemory = true;
      failed = true;
      return;
    }
    const long long from = static_cast<long long>(p) * piece;
    const long long to = std::min(available, from + piece);
    if (!PlaceRecords(source, header, k0, e, from, to, chunk, buffers[w], scratch.raws[w], slots))
      failed = true;
  });
  if (outOfMemory) throw std::bad_alloc();
  return failed ? kErrRead : 0;
}

template <typename Raw>
bool PlaceRecords(Source const& source, Header const& header, long long k0, long long e, long long from,
                  long long to, long long chunk, std::vector<unsigned char>& buffer,
                  std::vector<std::vector<Raw>>& raws, std::vector<Slot<Raw>>& slots) {
  const long long A = header.maxSamples;
  for (long long k = from; k < to;) {
    const long long count = std::min(chunk, to - k);
    const size_t bytes = static_cast<size_t>(count * header.recordBytes);
    if (!ReadAt(source, buffer.data(), bytes, header.headerBytes + (k0 + k) * header.recordBytes))
      return false;
    for (long long r = 0; r < count; ++r, ++k) {
      unsigned char const* record = buffer.data() + r * header.recordBytes;
      const long long first = k == 0 ? e : 0;
      const long long base = k * A - e;
      for (size_t i = 0; i < slots.size(); ++i) {
        Slot<Raw>& slot = slots[i];
        // A signal that is not placed (annotations) needs no decoding here.
        if (!slot.out) continue;
        SignalNumbers const& n = *slot.numbers;
        if (PlaceDirect(slot, record, A, first, &(*slot.out)[static_cast<size_t>(base + first)])) continue;
        Raw* raw = raws[i].data();
        if (slot.decode)
          slot.decode(record + n.byteOffset, n.samples, raw);
        else
          Decode(record + n.byteOffset, n.samples, raw);
        Place(raw, n.samples, A, first, n.gain, n.offset, slot.interpolate,
              &(*slot.out)[static_cast<size_t>(base + first)]);
      }
    }
  }
  return true;
}

}  // namespace

int LoadRows(std::FILE* file, Header const& header, std::vector<size_t> const& signals, long long first,
             long long count, float* out, std::vector<unsigned char>& buffer) {
  const long long A = header.maxSamples;
  const size_t s = signals.size();
  if (A <= 0 || count <= 0 || s == 0) return 0;
  std::vector<long long> byteOffsets;
  std::vector<double> gains, offsets;
  byteOffsets.reserve(s);
  gains.reserve(s);
  offsets.reserve(s);
  for (size_t i : signals) {
    // Only 16-bit signals of a record's full count are placed as they stand.
    if (i >= header.numbers.size() || header.numbers[i].samples != A) return kErrRead;
    byteOffsets.push_back(header.numbers[i].byteOffset);
    gains.push_back(header.numbers[i].gain);
    offsets.push_back(header.numbers[i].offset);
  }
  first = std::max(0LL, first);
  const long long end = first + count;
  const long long k0 = first / A;
  const long long k1 = std::min(header.records, (end + A - 1) / A);
  const long long filled = std::clamp(k1 * A - first, 0LL, count);
  std::fill(out + static_cast<size_t>(filled) * s, out + static_cast<size_t>(count) * s, 0.0f);
  if (k1 <= k0) return 0;
  // About a megabyte of records at a time (at least one).
  const long long chunk = std::min(k1 - k0, std::max(1LL, (1LL << 20) / header.recordBytes));
  const size_t bytes = static_cast<size_t>(chunk * header.recordBytes);
  if (buffer.size() < bytes) buffer.resize(bytes);
  const Source source{file, fileno(file), nullptr};
  for (long long k = k0; k < k1;) {
    const long long n = std::min(chunk, k1 - k);
    if (!ReadAt(source, buffer.data(), static_cast<size_t>(n * header.recordBytes),
                header.headerBytes + k * header.recordBytes))
      return kErrRead;
    for (long long r = 0; r < n; ++r, ++k) {
      const long long t0 = k == k0 ? first - k0 * A : 0;
      const long long t1 = std::min(A, end - k * A);
      vectorkernels::ScaleInt16ToRows(buffer.data() + r * header.recordBytes, byteOffsets.data(),
                                      gains.data(), offsets.data(), s, t0, t1,
                                      out + static_cast<size_t>(k * A + t0 - first) * s);
    }
  }
  return 0;
}

void DecodeInt16(unsigned char const* bytes, long long count, int16_t* out) {
  for (long long i = 0; i < count; ++i)
    out[i] = static_cast<int16_t>(static_cast<uint16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8)));
}

void DecodeInt24(unsigned char const* bytes, long long count, int32_t* out) {
  for (long long i = 0; i < count; ++i) out[i] = Int24(bytes + 3 * i);
}

void PrepareReading(Header const& header) {
  if (header.recordBytes <= 0 || header.records <= 0) return;
  const long long bytes = std::min(SingleChunk(header), header.records) * header.recordBytes;
  if (bytes > static_cast<long long>(kKeptBufferBytes)) return;
  std::vector<std::vector<unsigned char>>& buffers = ThreadBuffers();
  if (buffers.empty()) buffers.resize(1);
  // Growing writes every new byte: the pages are touched here, not while the
  // first window is read.
  if (buffers[0].size() < static_cast<size_t>(bytes)) buffers[0].resize(static_cast<size_t>(bytes));
}

long long WindowCapacity(Header const& header, Window const& window) {
  const long long A = header.maxSamples;
  if (A <= 0 || window.length <= 0) return 0;
  const long long e = std::max(0LL, window.first) % A;
  return (window.length + e + A - 1) / A * A;
}

int LoadWindow(std::FILE* file, Header const& header, Window const& window,
               std::vector<Slot<int16_t>>& slots) {
  return Load(file, header, window, slots);
}

int LoadWindow(std::FILE* file, Header const& header, Window const& window,
               std::vector<Slot<int32_t>>& slots) {
  return Load(file, header, window, slots);
}

int LoadWindow(std::FILE* file, Header const& header, Window const& window,
               std::vector<Slot<double>>& slots) {
  return Load(file, header, window, slots);
}

}  // namespace qexdrv::edf

namespace qexdrv::edf {

std::string DescribeOpenFailure(int code, char const* notThisFormat, Header const* header) {
  // A damaged field may hold any byte: shown as read where it is printable.
  auto quoted = [](std::string text) {
    for (char& c : text)
      if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) > 0x7E) c = '?';
    return "\"" + TrimField(text) + "\"";
  };
  switch (code) {
    case kErrDate:
      return "Its start date " + quoted(header ? header->dateText : std::string()) +
             " is not a date of the form dd.mm.yy: the header is damaged.";
    case kErrTime:
      return "Its start time " + quoted(header ? header->timeText : std::string()) +
             " is not a time of the form hh.mm.ss: the header is damaged.";
    case -10:
      return "The file cannot be opened.";
    case -20:
      return notThisFormat;
    case -30:
      return "It ends inside its header: the file is cut short.";
    case -40:
      if (header && !header->badField.empty())
        return "A number in its header cannot be read or is out of range: its " + header->badField +
               ". The header is damaged.";
      return "A number in its header cannot be read or is out of range: the header is damaged.";
    case -50:
      return "It holds no whole data record: the file is cut short.";
    case -60:
      return "A data record cannot be read: the file changed or is cut short.";
    case -70:
      return "Its header claims a sampling rate above 1 MHz, which no amplifier records" +
             (header ? ": " + std::to_string(header->maxSamples) +
                           " samples in a \"duration of a data record\" of " +
                           platform::FormatDouble(header->duration, 6) + " seconds"
                     : std::string()) +
             ". The header is damaged.";
    case kErrSlowRate:
      return "Its fastest signal records " +
             (header ? std::to_string(header->maxSamples) : std::string("fewer")) +
             " samples in a \"duration of a data record\" of " +
             (header ? platform::FormatDouble(header->duration, 6) : std::string("more")) +
             " seconds, a rate below 1 Hz at which no whole rate up to 1000 Hz gives a record whole samples.";
    default:
      return {};
  }
}

}  // namespace qexdrv::edf

#include "formats/common/edfrecords.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <type_traits>

#include "tracecore/workers.h"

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
    unsigned char const* bytes = record + n.byteOffset;
    const double gain = n.gain, offset = n.offset;
    for (long long t = from; t < A; ++t) {
      const int16_t v = static_cast<int16_t>(static_cast<uint16_t>(bytes[2 * t] | (bytes[2 * t + 1] << 8)));
      dest[t - from] = static_cast<float>(v * gain + offset);
    }
    return true;
  }
}

// Windows of at least this many samples (over all placed signals) are read
// by a few threads at once, each reading and placing whole records of its
// own: a page of many channels then costs a fraction of one thread's time,
// and so does the first writing of memory just made for it.
constexpr size_t kThreadedSamples = size_t(1) << 20;

// The read buffers and decoding scratch of the calling thread and of the
// threads that help it, kept from one window to the next when they are
// small, so that paging does not make (and first touch) new ones for every
// page.
constexpr size_t kKeptBufferBytes = size_t(2) << 20;

template <typename Raw>
struct Scratch {
  std::vector<std::vector<unsigned char>> buffers;  // a thread's
  std::vector<std::vector<std::vector<Raw>>> raws;  // a thread's, a slot's
};

template <typename Raw>
Scratch<Raw>& ThreadScratch() {
  thread_local Scratch<Raw> scratch;
  return scratch;
}

// Up to `bytes` bytes from `pos` on; false when fewer could be read.
bool ReadAt(int fd, unsigned char* out, size_t bytes, long long pos) {
  size_t done = 0;
  while (done < bytes) {
    const ssize_t r =
        pread(fd, out + done, bytes - done, static_cast<off_t>(pos + static_cast<long long>(done)));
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
bool PlaceRecords(int fd, Header const& header, long long k0, long long e, long long from, long long to,
                  long long chunk, std::vector<unsigned char>& buffer, std::vector<std::vector<Raw>>& raws,
                  std::vector<Slot<Raw>>& slots);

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

  // About a megabyte a read, at least one record.
  const long long chunk = std::max(1LL, (1LL << 20) / header.recordBytes);
  const size_t bufferBytes = static_cast<size_t>(std::min(chunk, available) * header.recordBytes);

  size_t placed = 0;
  for (Slot<Raw> const& slot : slots)
    if (slot.out) ++placed;
  const long long pieces = (available + chunk - 1) / chunk;
  const unsigned workers = tracecore::WorkerCount(placed * static_cast<size_t>(available * A),
                                                  kThreadedSamples, static_cast<size_t>(pieces));
  // Each thread reads into a buffer of its own and decodes into scratch of
  // its own (none for a signal placed straight from the bytes), all made
  // here on the calling thread.
  Scratch<Raw>& kept = ThreadScratch<Raw>();
  Scratch<Raw> dropped;
  Scratch<Raw>& scratch = bufferBytes <= kKeptBufferBytes ? kept : dropped;
  if (scratch.buffers.size() < workers) scratch.buffers.resize(workers);
  for (unsigned w = 0; w < workers; ++w)
    if (scratch.buffers[w].size() < bufferBytes) scratch.buffers[w].resize(bufferBytes);
  std::vector<std::vector<unsigned char>>& buffer = scratch.buffers;

  if (workers > 1) {
    if (scratch.raws.size() < workers) scratch.raws.resize(workers);
    for (unsigned w = 0; w < workers; ++w) {
      std::vector<std::vector<Raw>>& own = scratch.raws[w];
      if (own.size() < slots.size()) own.resize(slots.size());
      for (size_t i = 0; i < slots.size(); ++i)
        if (slots[i].out && !Direct(slots[i], A) &&
            own[i].size() < static_cast<size_t>(slots[i].numbers->samples))
          own[i].resize(static_cast<size_t>(slots[i].numbers->samples));
    }
    const int fd = fileno(file);
    std::atomic<long long> next{0};
    std::atomic<bool> failed{false};
    tracecore::RunWorkers(workers, [&](unsigned w) {
      for (long long piece = next++; piece < pieces && !failed; piece = next++) {
        const long long from = piece * chunk;
        const long long to = std::min(available, from + chunk);
        if (!PlaceRecords(fd, header, k0, e, from, to, chunk, buffer[w], scratch.raws[w], slots))
          failed = true;
      }
    });
    return failed ? kErrRead : 0;
  }

  if (fseeko(file, header.headerBytes + k0 * header.recordBytes, SEEK_SET) != 0) return kErrRead;
  for (long long k = 0; k < available;) {
    const long long count = std::min(chunk, available - k);
    const size_t bytes = static_cast<size_t>(count * header.recordBytes);
    if (std::fread(buffer[0].data(), 1, bytes, file) != bytes) return kErrRead;
    for (long long r = 0; r < count; ++r, ++k) {
      unsigned char const* record = buffer[0].data() + r * header.recordBytes;
      const long long from = k == 0 ? e : 0;
      const long long base = k * A - e;  // signal position of record position 0
      for (Slot<Raw>& slot : slots) {
        SignalNumbers const& n = *slot.numbers;
        if (slot.out && PlaceDirect(slot, record, A, from, &(*slot.out)[static_cast<size_t>(base + from)]))
          continue;
        Raw* raw = slot.raw->data();
        if (slot.decode)
          slot.decode(record + n.byteOffset, n.samples, raw);
        else
          Decode(record + n.byteOffset, n.samples, raw);
        if (slot.out)
          Place(raw, n.samples, A, from, n.gain, n.offset, slot.interpolate,
                &(*slot.out)[static_cast<size_t>(base + from)]);
      }
    }
  }
  return 0;
}

template <typename Raw>
bool PlaceRecords(int fd, Header const& header, long long k0, long long e, long long from, long long to,
                  long long chunk, std::vector<unsigned char>& buffer, std::vector<std::vector<Raw>>& raws,
                  std::vector<Slot<Raw>>& slots) {
  const long long A = header.maxSamples;
  for (long long k = from; k < to;) {
    const long long count = std::min(chunk, to - k);
    const size_t bytes = static_cast<size_t>(count * header.recordBytes);
    if (!ReadAt(fd, buffer.data(), bytes, header.headerBytes + (k0 + k) * header.recordBytes)) return false;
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

void DecodeInt16(unsigned char const* bytes, long long count, int16_t* out) {
  for (long long i = 0; i < count; ++i)
    out[i] = static_cast<int16_t>(static_cast<uint16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8)));
}

void DecodeInt24(unsigned char const* bytes, long long count, int32_t* out) {
  for (long long i = 0; i < count; ++i) out[i] = Int24(bytes + 3 * i);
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

std::string DescribeOpenFailure(int code, char const* notThisFormat) {
  switch (code) {
    case -10:
      return "The file cannot be opened.";
    case -20:
      return notThisFormat;
    case -30:
      return "It ends inside its header: the file is cut short.";
    case -40:
      return "A number in its header cannot be read or is out of range: the header is damaged.";
    case -50:
      return "It holds no whole data record: the file is cut short.";
    case -60:
      return "A data record cannot be read: the file changed or is cut short.";
    case -70:
      return "Its header claims a sampling rate above 1 MHz, which no amplifier records: the header is "
             "damaged.";
    default:
      return {};
  }
}

}  // namespace qexdrv::edf

#include "formats/common/edfrecords.h"

#include <algorithm>
#include <cmath>
#include <cstring>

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
  std::vector<unsigned char> buffer(static_cast<size_t>(std::min(chunk, available) * header.recordBytes));
  if (fseeko(file, header.headerBytes + k0 * header.recordBytes, SEEK_SET) != 0) return kErrRead;
  for (long long k = 0; k < available;) {
    const long long count = std::min(chunk, available - k);
    const size_t bytes = static_cast<size_t>(count * header.recordBytes);
    if (std::fread(buffer.data(), 1, bytes, file) != bytes) return kErrRead;
    for (long long r = 0; r < count; ++r, ++k) {
      unsigned char const* record = buffer.data() + r * header.recordBytes;
      const long long from = k == 0 ? e : 0;
      const long long base = k * A - e;  // signal position of record position 0
      for (Slot<Raw>& slot : slots) {
        SignalNumbers const& n = *slot.numbers;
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

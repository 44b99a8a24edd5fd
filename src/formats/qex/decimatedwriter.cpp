/*
 * Turns the sensors' float signals into rows of one stored value per sensor, at the full rate or
 * with one value for each block of factor samples. The overloads that take a cursor or a data mode
 * only gather signal pointers or choose the stored type; the work is in the template over plain
 * arrays. At factor 1 it interleaves samples in a memory block and writes that directly; otherwise
 * BlockValue reduces each block and Output buffers the results. False means that a write fell
 * short.
 */
#include "formats/qex/decimatedwriter.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <memory>
#include <type_traits>
#include <vector>

#include "formats/qex/qexcodec.h"
#include "vectorkernels/transposes.h"

namespace {

// Collects little-endian values and hands them to the stream in large writes.
class Output {
 public:
  explicit Output(std::FILE* file) : m_file(file) {}
  template <typename T>
  void Put(T value) {
    if (m_used + sizeof(T) > sizeof m_bytes) Flush();
    qexformat::StoreLE(m_bytes + m_used, value);
    m_used += sizeof(T);
  }
  // A failed write is remembered in m_ok and the buffer is emptied all the same, so Put can ignore
  // the result and the last Flush reports it. Nothing flushes on destruction: without that last
  // call up to 8192 bytes would be lost.
  bool Flush() {
    if (m_used && std::fwrite(m_bytes, 1, m_used, m_file) != m_used) m_ok = false;
    m_used = 0;
    return m_ok;
  }

 private:
  std::FILE* m_file;
  unsigned char m_bytes[8192];
  size_t m_used = 0;
  bool m_ok = true;
};

// Needs k > 0, which BlockValue ensures; the integer branch would otherwise divide by zero.
template <typename T>
T Mean(std::valarray<float> const& x, size_t p, size_t k) {
  if constexpr (std::is_floating_point_v<T>) {
    double sum = 0.0;
    for (size_t i = 0; i < k; ++i) sum += x[p + i];
    return qexformat::Convert<T>(sum / static_cast<double>(k));
  } else {
    // Each step truncates toward zero as the stored integer type does, but in
    // 64 bits, so that a block of large values cannot wrap.
    int64_t acc = 0;
    // For 2.5 and 1.5 acc becomes 2, then 3.5 is cut to 3, and 3 / 2 gives 1, although the exact
    // mean is 2. Summing first and cutting once would change the stored values.
    for (size_t i = 0; i < k; ++i) acc = qexformat::TruncI64(static_cast<double>(acc) + x[p + i]);
    return qexformat::Convert<T>(static_cast<double>(acc / static_cast<int64_t>(k)));
  }
}

// The caller's scratch must hold at least k elements; only the median uses it.
template <typename T>
T BlockValue(std::valarray<float> const& x, size_t p, size_t k, Signal::Decimation::Mode mode,
             std::vector<T>& scratch) {
  using qexformat::Convert;
  // Here p may lie past the end of x, so this test comes before any x[p].
  if (k == 0) return T();
  switch (mode) {
    case Signal::Decimation::First:
      return Convert<T>(x[p]);
    case Signal::Decimation::Mean:
      return Mean<T>(x, p, k);
    case Signal::Decimation::Median: {
      for (size_t i = 0; i < k; ++i) scratch[i] = Convert<T>(x[p + i]);
      auto middle = scratch.begin() + static_cast<std::ptrdiff_t>(k / 2);
      // The range ends at k, not at scratch.end(), because values of an earlier, longer block may
      // follow. With an even count the upper middle value is taken: 1, 2, 3, 4 gives index 2 and
      // so 3.
      std::nth_element(scratch.begin(), middle, scratch.begin() + static_cast<std::ptrdiff_t>(k),
                       [](T a, T b) { return a < b; });
      return *middle;
    }
    case Signal::Decimation::Minimum:
    case Signal::Decimation::Maximum: {
      T best = Convert<T>(x[p]);
      for (size_t i = 1; i < k; ++i) {
        const T v = Convert<T>(x[p + i]);
        if (mode == Signal::Decimation::Minimum ? v < best : v > best) best = v;
      }
      return best;
    }
    case Signal::Decimation::MinMagnitude:
    case Signal::Decimation::MaxMagnitude: {
      // Magnitudes decide, but the sample goes out with its sign, which is why its index is kept.
      // In a signed type -5, 3, 4 gives -5 for MaxMagnitude; among equal magnitudes the earliest
      // stays.
      size_t at = 0;
      T best = Convert<T>(std::fabs(x[p]));
      for (size_t i = 1; i < k; ++i) {
        const T v = Convert<T>(std::fabs(x[p + i]));
        if (mode == Signal::Decimation::MinMagnitude ? v < best : v > best) {
          best = v;
          at = i;
        }
      }
      return Convert<T>(x[p + at]);
    }
  }
  return T();
}

}  // namespace

template <typename T>
bool WriteDecimatedSamples(std::FILE* file, std::vector<std::valarray<float> const*> const& signals, size_t n,
                           Signal::Decimation::Mode mode, unsigned int factor) {
  // An empty signal list must leave here: the frame size would be 0, and the block size below is
  // found by dividing by it.
  if (!file || n == 0 || factor == 0 || signals.empty()) return true;
  if (factor == 1) {
    // Samples are interleaved a block at a time (a block stays in the cache
    // while each sensor's run is spread over it) and each block goes to the
    // stream in one write.
    const size_t frame = signals.size() * sizeof(T);
    // For 32 sensors of int16_t a frame is 64 bytes, so a block has 4096 rows and a strip below
    // has 256. The minimum of 1 keeps the loops advancing when a single frame exceeds the limit.
    const size_t per = std::max<size_t>(1, (size_t(256) << 10) / frame);
    // Every byte of a block's rows is written below before the block goes out.
    auto block = std::make_unique_for_overwrite<unsigned char[]>(std::min(per, n) * frame);
    // Within a block, rows are spread a few at a time, so that the rows being
    // filled stay in the nearest cache while every sensor adds its values.
    const size_t rows = std::max<size_t>(1, (size_t(16) << 10) / frame);
    for (size_t j0 = 0; j0 < n; j0 += per) {
      const size_t m = std::min(per, n - j0);
      for (size_t r0 = 0; r0 < m; r0 += rows) {
        const size_t r1 = std::min(m, r0 + rows);
        // Rows [from, r1) of sensor c.
        auto one = [&](size_t c, size_t from) {
          std::valarray<float> const& x = *signals[c];
          const size_t have = x.size() > j0 ? std::min(m, x.size() - j0) : 0;
          // With j0 = 0, 10 samples and rows 8 to 11, have is 10: rows 8 and 9 are copied, 10 and
          // 11 get zeros. When have is below from, end equals from and all the rows get zeros,
          // since the block starts uninitialized.
          const size_t end = std::min(r1, std::max(have, from));
          float const* in = have ? &x[0] + j0 : nullptr;
          unsigned char* o = block.get() + from * frame + c * sizeof(T);
          size_t j = from;
          // A float sample is stored as it is (its conversion is the identity).
          if constexpr (std::is_same_v<T, float>)
            for (; j < end; ++j, o += frame) qexformat::StoreLE(o, in[j]);
          else
            for (; j < end; ++j, o += frame) qexformat::StoreLE(o, qexformat::Convert<T>(in[j]));
          for (; j < r1; ++j, o += frame) qexformat::StoreLE(o, T());
        };
        size_t c = 0;
        // Floats of four sensors that hold every row, four rows at a time by
        // a 4 x 4 transposition: the same bytes, a row's four values in one store.
        if constexpr (std::is_same_v<T, float> && std::endian::native == std::endian::little) {
          const size_t quads = r0 + (r1 - r0) / 4 * 4;
          for (; c + 4 <= signals.size(); c += 4) {
            float const* in[4];
            bool whole = true;
            for (size_t l = 0; l < 4; ++l) {
              std::valarray<float> const& x = *signals[c + l];
              // Once one of the four is too short, the remaining pointers stay null. They are not
              // read, since the group then goes through one(), which pads with zeros.
              whole = whole && x.size() >= j0 + r1;
              in[l] = whole ? &x[0] + j0 + r0 : nullptr;
            }
            if (!whole) {
              for (size_t l = 0; l < 4; ++l) one(c + l, r0);
              continue;
            }
            vectorkernels::FourRowsToFrames(in, quads - r0, block.get() + r0 * frame + c * sizeof(T), frame);
            // The rows left after the last full four: for rows 0 to 9 quads is 8, and rows 8 and 9
            // are done here.
            for (size_t l = 0; l < 4; ++l) one(c + l, quads);
          }
        }
        // Here c carries on from the groups of four, so this covers up to three leftover float
        // sensors, or all sensors of the other types.
        for (; c < signals.size(); ++c) one(c, r0);
      }
      if (std::fwrite(block.get(), frame, m, file) != m) return false;
    }
    return true;
  }
  Output out(file);
  // No block is longer than n, so a huge factor allocates no more than the window needs.
  std::vector<T> scratch(std::min<size_t>(factor, n), T());
  for (size_t p = 0; p < n; p += factor) {
    for (std::valarray<float> const* signal : signals) {
      std::valarray<float> const& x = *signal;
      // With n = 10, factor 4 and a buffer of 5 samples, the blocks at 0, 4 and 8 take 4, 1 and 0
      // samples. The last still stores a 0, so each row keeps one value per sensor.
      const size_t end = std::min({p + factor, n, x.size()});
      const size_t k = end > p ? end - p : 0;
      out.Put(BlockValue<T>(x, p, k, mode, scratch));
    }
  }
  return out.Flush();
}

template <typename T>
bool WriteDecimatedSamples(std::FILE* file, TraceCursorType const& cursor,
                           std::list<SensorType const*> const& sensors, Signal::Decimation::Mode mode,
                           unsigned int factor) {
  // The cursor maps sample j to buffer position j.
  std::vector<std::valarray<float> const*> signals;
  // Only addresses are gathered, so the signals must stay in place during the call, and no sensor
  // pointer may be null.
  for (SensorType const* s : sensors) signals.push_back(&s->Signal());
  return WriteDecimatedSamples<T>(file, signals, cursor.m_nViewLenSmpl, mode, factor);
}

// The template bodies are in this file, not in the header, so a new stored type needs a line in
// both groups here and a case in the switch below.
template bool WriteDecimatedSamples<int16_t>(std::FILE*, TraceCursorType const&,
                                             std::list<SensorType const*> const&, Signal::Decimation::Mode,
                                             unsigned int);
template bool WriteDecimatedSamples<int32_t>(std::FILE*, TraceCursorType const&,
                                             std::list<SensorType const*> const&, Signal::Decimation::Mode,
                                             unsigned int);
template bool WriteDecimatedSamples<uint16_t>(std::FILE*, TraceCursorType const&,
                                              std::list<SensorType const*> const&, Signal::Decimation::Mode,
                                              unsigned int);
template bool WriteDecimatedSamples<uint32_t>(std::FILE*, TraceCursorType const&,
                                              std::list<SensorType const*> const&, Signal::Decimation::Mode,
                                              unsigned int);
template bool WriteDecimatedSamples<float>(std::FILE*, TraceCursorType const&,
                                           std::list<SensorType const*> const&, Signal::Decimation::Mode,
                                           unsigned int);
template bool WriteDecimatedSamples<double>(std::FILE*, TraceCursorType const&,
                                            std::list<SensorType const*> const&, Signal::Decimation::Mode,
                                            unsigned int);

template bool WriteDecimatedSamples<int16_t>(std::FILE*, std::vector<std::valarray<float> const*> const&,
                                             size_t, Signal::Decimation::Mode, unsigned int);
template bool WriteDecimatedSamples<int32_t>(std::FILE*, std::vector<std::valarray<float> const*> const&,
                                             size_t, Signal::Decimation::Mode, unsigned int);
template bool WriteDecimatedSamples<uint16_t>(std::FILE*, std::vector<std::valarray<float> const*> const&,
                                              size_t, Signal::Decimation::Mode, unsigned int);
template bool WriteDecimatedSamples<uint32_t>(std::FILE*, std::vector<std::valarray<float> const*> const&,
                                              size_t, Signal::Decimation::Mode, unsigned int);
template bool WriteDecimatedSamples<float>(std::FILE*, std::vector<std::valarray<float> const*> const&,
                                           size_t, Signal::Decimation::Mode, unsigned int);
template bool WriteDecimatedSamples<double>(std::FILE*, std::vector<std::valarray<float> const*> const&,
                                            size_t, Signal::Decimation::Mode, unsigned int);

namespace qexformat {

bool WriteDecimatedSamples(Qex::Format::Data::Mode data, std::FILE* file, TraceCursorType const& cursor,
                           std::list<SensorType const*> const& sensors, Signal::Decimation::Mode mode,
                           unsigned int factor) {
  std::vector<std::valarray<float> const*> signals;
  for (SensorType const* s : sensors) signals.push_back(&s->Signal());
  return WriteDecimatedSamples(data, file, signals, cursor.m_nViewLenSmpl, mode, factor);
}

bool WriteDecimatedSamples(Qex::Format::Data::Mode data, std::FILE* file,
                           std::vector<std::valarray<float> const*> const& signals, size_t n,
                           Signal::Decimation::Mode mode, unsigned int factor) {
  using namespace Qex::Format;
  switch (data) {
    case Data::Int16:
      // The leading :: is needed, as the functions of the same name in qexformat hide the global
      // template.
      return ::WriteDecimatedSamples<int16_t>(file, signals, n, mode, factor);
    case Data::Int32:
      return ::WriteDecimatedSamples<int32_t>(file, signals, n, mode, factor);
    case Data::Uint16:
      return ::WriteDecimatedSamples<uint16_t>(file, signals, n, mode, factor);
    case Data::Uint32:
      return ::WriteDecimatedSamples<uint32_t>(file, signals, n, mode, factor);
    case Data::Real4:
      return ::WriteDecimatedSamples<float>(file, signals, n, mode, factor);
    case Data::Real8:
      return ::WriteDecimatedSamples<double>(file, signals, n, mode, factor);
  }
  return true;
}

}  // namespace qexformat

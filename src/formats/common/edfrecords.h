#pragma once
// Loading a window of samples from the data records of an EDF-layout file
// (EDF, EDF+: 16-bit; BDF: 24-bit; both little-endian two's complement), or
// of the same record layout with a sample type a signal (GDF).
//
// The window is given at the full rate: A samples a record (the most any
// signal has), the first sample F and the length P. Record F / A is the first
// read; its first F mod A samples are skipped. A signal of fewer samples a
// record is brought to A: each sample repeated when A is a multiple of its
// count (unless its slot asks to interpolate), else linear interpolation
// between its neighbours (the last sample of a record is held, never read
// past). Records are read a chunk at a time, so memory stays bounded by the
// window, not the file; a long window's chunks are shared among a few threads.
// A stretch of records that is a hole of a sparse file is taken as zeros
// without reading it.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <valarray>
#include <vector>

#include "formats/common/edfheader.h"
#include "tracecore/recording/traceinfo.h"

namespace qexdrv::edf {

// A read failed although the header promised the records (the file changed).
constexpr int kErrRead = -60;

struct Window {
  long long first = 0;   // F, full-rate samples from the recording start
  long long length = 0;  // P
};

// One signal to load. `out` null: the signal is not placed, as for
// annotation signals. `raw` is sized to a record's samples of the signal
// when the window holds a record. `decode` turns the signal's
// bytes of one record into raw samples; null takes the file's own sample
// type (16-bit for int16_t, 24-bit for int32_t), formats whose signals each
// have their own type (GDF) give one a signal.
template <typename Raw>
struct Slot {
  SignalNumbers const* numbers = nullptr;
  std::valarray<float>* out = nullptr;
  std::vector<Raw>* raw = nullptr;
  void (*decode)(unsigned char const* bytes, long long count, Raw* out) = nullptr;
  // A slower signal whose count divides the record's is interpolated between
  // its samples too, not repeated.
  bool interpolate = false;
};

// Raw sample decoders.
void DecodeInt16(unsigned char const* bytes, long long count, int16_t* out);
void DecodeInt24(unsigned char const* bytes, long long count, int32_t* out);
// b0 + 256 b1 + 65536 b2, negative when b2 >= 128.
inline int32_t Int24(unsigned char const* b) {
  const int32_t v = b[0] | (b[1] << 8) | (b[2] << 16);
  return (v & 0x800000) ? v - 0x1000000 : v;
}

// Makes the calling thread's buffer for reading windows of the file ready at
// its open, so that the first page shown does not wait for fresh memory. At
// most the buffer a window is read through alone (about a megabyte, a record
// when one is longer, nothing past two megabytes), kept for later windows.
void PrepareReading(Header const& header);

// The number of full-rate samples every `out` is sized for: whole records
// covering the window (K x A).
long long WindowCapacity(Header const& header, Window const& window);

// Reads the window's records (from header.headerBytes) into the slots'
// signals, sized WindowCapacity() first. Positions past the file's last record
// hold 0. 0 or kErrRead.
int LoadWindow(std::FILE* file, Header const& header, Window const& window,
               std::vector<Slot<int16_t>>& slots);
int LoadWindow(std::FILE* file, Header const& header, Window const& window,
               std::vector<Slot<int32_t>>& slots);
// Every slot gives its decoder; a slot without one is left at 0.
int LoadWindow(std::FILE* file, Header const& header, Window const& window, std::vector<Slot<double>>& slots);

// Rows [first, first + count) of full-rate samples of 16-bit signals of
// header.maxSamples samples a record, as 32-bit floats: row j holds one value
// of each of `signals` (indices into header.numbers), in that order, from
// out[j * signals.size()] on. Each value is the one a window load places
// (raw x gain + offset, made a float); rows past the file's last record are 0.
// The records are read by position (the stream's own position is kept when
// it has a descriptor) into `buffer`, kept by the caller from one call to the
// next. 0 or kErrRead.
int LoadRows(std::FILE* file, Header const& header, std::vector<size_t> const& signals, long long first,
             long long count, float* out, std::vector<unsigned char>& buffer);

// The body every EDF-family driver's DoLoadData shares: the trace's view window,
// clamped to the recording, is loaded into the slots that slotOf(i) gives for
// the count sensors, after alloc(capacity) has sized the sensors' memory.
template <typename Raw, typename Alloc, typename SlotOf>
int LoadViewWindow(std::FILE* file, Header const& header, TraceInfoType& trace, size_t count, Alloc alloc,
                   SlotOf slotOf) {
  Window window{trace.m_nViewStartSmpl, trace.m_nViewLenSmpl};
  const long long length = trace.m_nRecLenSmpl;
  if (length < window.length) window.length = length, window.first = 0;
  const long long capacity = WindowCapacity(header, window);
  std::vector<Slot<Raw>> slots;
  slots.reserve(count);
  for (size_t i = 0; i < count; ++i) slots.push_back(slotOf(i));
  // LoadWindow writes every position of the signals it places (0 past the
  // file's end), so memory already of the window's size is not cleared
  // again for every page: that would be a second pass over a page of many
  // channels.
  bool sized = trace.m_nMemSizeSmpl == capacity;
  for (Slot<Raw> const& slot : slots)
    if (slot.out && static_cast<long long>(slot.out->size()) != capacity) sized = false;
  if (!sized) alloc(static_cast<unsigned long long>(capacity));
  const int r = LoadWindow(file, header, window, slots);
  trace.m_nLoadedSmpl = static_cast<unsigned int>(window.length);
  return r;
}

// The view window of a recording without data signals (annotations only):
// memory for the window, clamped to the recording, and nothing read.
template <class Recording>
int LoadEmptyWindow(Recording& recording, TraceInfoType& trace) {
  const long long length = std::min<long long>(trace.m_nViewLenSmpl, trace.m_nRecLenSmpl);
  recording.AllocMemory(static_cast<unsigned long long>(length));
  trace.m_nLoadedSmpl = static_cast<unsigned int>(length);
  return 0;
}

// Words for the codes the EDF and BDF readers fail an open with; `notThisFormat` says why a file
// is none of the reader's; `header`, as far as it was read, gives the fields quoted.
std::string DescribeOpenFailure(int code, char const* notThisFormat, Header const* header = nullptr);

}  // namespace qexdrv::edf

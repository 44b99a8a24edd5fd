#pragma once
// Reading ANT Neuro continuous recordings (".cnt"): a RIFF or RF64 container
// of form "CNT " holding the "eeph" text header (rate, sample count, channel
// labels and scale factors), the "info" start date, the trigger table
// ("evt "), and in a "raw3" list the channel order ("chan"), the epoch table
// ("ep  ") and the compressed sample blocks ("data"). Triggers come from that
// table and from the events file beside the recording (same name, ".evt").
//
// A recording that was stopped and started again, or whose amplifier was
// disconnected for a while, holds its stretches one after the other in its
// samples; the segments file beside it (same name, ".seg") tells them apart:
// a line "NumberSegments= n", then a line per stretch of its start (a day
// number with its fraction, and a fraction of a second) and its sample count.
// The stretches it lists are the recording's last ones: samples before them
// are a first stretch from the recording's start. The events file's markers
// are wall-clock times, placed in the stretch they fall in (a marker between
// two stretches at the first sample of the later one).
//
// The operations form a small C-style table: open, ask, seek, read raw
// samples, read the trigger table, free. Samples are 32-bit integers; a
// channel's physical value is raw x iscale x rscale in its unit.
//
// Compressed blocks. Each epoch holds, for each channel in the order of the
// "chan" chunk, one block of that epoch's samples starting on a byte
// boundary. A block opens with a 4-bit coding: its low three bits 1 for
// first differences, 2 for second differences, 3 for first differences less
// those of the block before; with bit 3 set a 6-bit residual width w, a 6-bit
// escape width e and the first sample in 32 bits follow, without it 4-bit
// widths and the first sample in 16 bits. Then comes one w-bit residual per
// further sample; the residual -2^(w-1) is followed by the true residual in e
// bits. Other codings are refused. All
// fields are big-endian bit strings, signed in two's complement.

#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

// A channel's description as the library hands it out (80 bytes).
struct eegchan_s {
  char lab[16];       // label, zero-terminated
  double iscale;      // the two factors from raw values to the unit
  double rscale;
  char runit[16];     // the unit as the file gives it ("uV")
  char reflab[16];    // the reference ("CPz"), empty when none
  char reserved[16];
};
static_assert(sizeof(eegchan_s) == 80, "eegchan_s is 80 bytes");

struct eeg_t;
struct trg_t;

// Status codes of eep_init_from_file and eep_last_error.
enum {
  CNTERR_NONE = 0,
  CNTERR_FILE = 1,     // the file cannot be read
  CNTERR_FORMAT = 2,   // not a RIFF or RF64 container of form "CNT "
  CNTERR_HEADER = 3,   // header missing, or its rate, count or channels unusable
  CNTERR_DATA = 4,     // sample chunks missing or inconsistent with the header
  CNTERR_CODING = 5,   // a sample block of a coding this library does not read
  CNTERR_CORRUPT = 6,  // a sample block that runs past its epoch
  CNTERR_RANGE = 7,    // a seek or read beyond the recording
};
// The kind of data to seek and read.
enum { DATATYPE_EEG = 0 };

// Opens the recording held by the stream `f` (positioned anywhere; not closed
// by the library). Null with *status set when it cannot be read; `why`, when
// given, then names the header field at fault and its text (empty when the
// status alone is all there is to say).
eeg_t* eep_init_from_file(char const* fname, std::FILE* f, int* status, std::string* why = nullptr);
void eep_free(eeg_t* cnt);

short eep_get_chanc(eeg_t const* cnt);
// A copy of channel `index`'s description; an index out of range gives zeros.
eegchan_s eep_get_chan(eeg_t const* cnt, int index);
double eep_get_period(eeg_t const* cnt);
uint64_t eep_get_samplec(eeg_t const* cnt);
// The start: days since 30 December 1899 and a fraction of a second, from the
// file's "info" chunk; false when the file gives none.
bool eep_get_start(eeg_t const* cnt, double* days, double* fraction);

// The recording's stretches (one, from its start, without a segments file or
// a start date): the first sample, the sample count and the start in seconds
// after the recording's start of stretch i; false when i is out of range.
int eep_get_stretchc(eeg_t const* cnt);
// Why the segments file beside the recording was not used (it is then read as
// one stretch): empty when there is none or it was used.
std::string eep_segments_fault(eeg_t const* cnt);
bool eep_get_stretch(eeg_t const* cnt, int i, uint64_t* first, uint64_t* count, double* seconds);

// Moves the read position to sample `s` (relative: from the current one). 0,
// or a status code.
int eep_seek(eeg_t* cnt, int kind, uint64_t s, int relative);
// Reads n samples from the read position into buf (n x channel count values,
// sample by sample, channels in order) and moves past them. 0, or a status
// code (nothing is read past the recording's end).
int eep_read_sraw(eeg_t* cnt, int kind, int32_t* buf, uint64_t n);
// The status of the last failed operation.
int eep_last_error(eeg_t const* cnt);
char const* eep_error_text(int status);

trg_t* eep_get_trg(eeg_t* cnt);
int trg_get_c(trg_t const* trg);
// The code of trigger i, and its sample in *sample; null when i is out of range.
char const* trg_get(trg_t const* trg, int i, uint64_t* sample);

namespace eep {

// Writing (for tests and benchmarks): a recording of `channels` x `samples`
// values, channel-major, as a container of form "CNT " with the given epoch
// length. Codings are chosen per block. True when the file was written.
struct WriteOptions {
  bool rf64 = false;
  uint64_t epochLength = 1000;
  double rate = 1000.0;
  double iscale = 1.0, rscale = 1.0 / 256;
  std::string unit = "uV";
  // The start (days since 30 December 1899, and seconds); none when 0.
  double startDays = 0, startFraction = 0;
  // The trigger table ("evt " chunk): sample positions and codes of up to 8
  // characters; none when empty.
  std::vector<std::pair<uint64_t, std::string>> triggers;
};
bool WriteCnt(std::string const& path, std::vector<std::string> const& labels,
              std::vector<int32_t> const& samples, WriteOptions const& options);

// A wall-clock time: days since 30 December 1899, and seconds beyond them.
struct WallTime {
  double days = 0, seconds = 0;
};
// The segments file of stretches (start, sample count), `declared` the count
// its first line gives (the stretches' count when -1).
bool WriteSegments(std::string const& path, std::vector<std::pair<WallTime, uint64_t>> const& stretches,
                   int declared = -1);
// The events file of markers (time, description).
bool WriteEvents(std::string const& path, std::vector<std::pair<WallTime, std::string>> const& markers);

// One block's bytes for the given samples; `previous` (the block before, or
// null) allows the channel-difference coding.
std::vector<uint8_t> EncodeBlock(int32_t const* x, int32_t const* previous, size_t n);
// Decodes one block of n samples from [p, end) into out; `previous` as above.
// Bytes used, or 0 with *status set.
size_t DecodeBlock(uint8_t const* p, uint8_t const* end, int32_t const* previous, size_t n, int32_t* out,
                   int* status);

}  // namespace eep

#pragma once
// Time-stamped annotation lists (TALs) of EDF+: "+onset[\x15duration]\x14"
// then annotation texts each ended by \x14, the TAL ended by \x00. The first
// TAL of a record keeps time and has no text.

#include <cstddef>
#include <string>
#include <vector>

namespace qexdrv::edf {

struct TALAnnotation {
  double onset = 0;     // seconds from the recording start
  double duration = 0;  // 0 when absent
  bool hasDuration = false;
  std::string text;
};

// Every annotation text of one record's annotation block, in order. Numbers
// that do not parse read as 0; a text not ended by \x14 is dropped. A list
// closed by \x14\x14 and followed at once by an onset, with no \x00 between
// them, is taken as two lists (as some clinical systems write them).
void ParseTALBlock(unsigned char const* data, size_t size, std::vector<TALAnnotation>& out);

// The record's start in seconds after the header's start time, from the
// time-keeping TAL that opens a record's annotation block ("+0.3945312\x14\x14").
// False when the block does not open with one.
bool ParseRecordStart(unsigned char const* data, size_t size, double& seconds);

// Seconds as TAL text: at least three decimals, more when needed to give the
// value to the nanosecond (1.5 -> "1.500", 0.03125 -> "0.03125").
std::string FormatTALSeconds(double seconds);

// One annotation as a TAL: "+onset\x15duration\x14text\x14" (no \x00). Bytes
// \x00, \x14 and \x15 of the text become blanks.
std::string MakeTAL(double onset, double duration, std::string const& text);

// The annotation block of a record: the time-keeping TAL "+<start>\x14\x14"
// of the record's start in seconds ("+3.0", "+2.37"; with `fraction`, the part
// of a second the first record starts after the header's start time, added),
// then the TALs
// that fit, each ended by \x00, zero-filled to `size` bytes. TALs that do not
// fit are appended to `dropped` when given.
std::string MakeAnnotationBlock(double recordStart, std::vector<std::string> const& tals, size_t size,
                                std::vector<std::string>* dropped, double fraction = 0);

}  // namespace qexdrv::edf

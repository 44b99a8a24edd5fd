#pragma once
// Header fields of the EDF layout shared by every writer of EDF files: fixed
// width blank-padded ASCII fields and the 8-character number texts.

#include <cstddef>
#include <string>

namespace edffields {

// Appends a field of `width` bytes: the text cut to the width, padded with
// blanks (zero bytes become blanks).
void PutField(std::string& header, std::string const& text, size_t width);

// The most precise decimal text of at most 8 characters: EDF numbers are
// 8-character fields, and cutting a longer text could change the value by
// orders of magnitude. No exponent form (many readers take none).
std::string FitNumber(double value);

// The decimal text of at most 8 characters nearest `value` on the outer side:
// not below it when `up`, not above it otherwise, so that a range of such
// texts holds the values it was made from. A value beyond 8 digits is
// written in exponent form ("4.295e+9").
std::string FitOutward(double value, bool up);

// The written text's value: a scaling follows what a reader will see.
double ValueOf(std::string const& text);

// µ (Latin-1 or UTF-8) is not ASCII: EDF writes it as u.
std::string AsciiUnits(std::string units);

// The data record a writer uses for `length` samples at `rate` Hz, each sample
// instant taking `bytesPerSample` bytes of a record (all signals together).
// One second when the length is whole seconds. Otherwise, within EDF's limits
// (a duration an 8-character field states exactly, counts of at most 8 digits,
// a record of at most 61440 bytes or one second), the record that pads the
// fewest samples after the last one: none where a duration divides the length
// (a 7.9 s recording at 1000 Hz gets records of 0.79 s). Among those, a
// duration from which samples / duration, as readers compute the rate in
// doubles, gives the rate exactly (0.805 s of 805 samples gives
// 999.9999999999999 Hz), then the one closest to a second.
struct RecordChoice {
  long long samples = 0;  // a signal's samples a record
  std::string duration;   // the record duration field
  bool whole = true;      // the length is a whole number of records
  long long padding = 0;  // zero samples completing the last record
};
RecordChoice ChooseRecord(long long length, unsigned rate, size_t bytesPerSample);

}  // namespace edffields

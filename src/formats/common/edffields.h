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
// texts holds the values it was made from.
std::string FitOutward(double value, bool up);

// The written text's value: a scaling follows what a reader will see.
double ValueOf(std::string const& text);

// µ (Latin-1 or UTF-8) is not ASCII: EDF writes it as u.
std::string AsciiUnits(std::string units);

// The data record a writer uses for `length` samples at `rate` Hz, each sample
// instant taking `bytesPerSample` bytes of a record (all signals together).
// One second when the length is whole seconds; otherwise the record closest
// to a second whose duration an 8-character field states exactly and that
// divides the length (a 7.9 s recording at 1000 Hz gets records of 0.79 s),
// within EDF's limits: a count of at most 8 digits and a record of at most
// 61440 bytes or one second. Where no such record exists, one-second records
// with the last one padded (`whole` false).
struct RecordChoice {
  long long samples = 0;  // a signal's samples a record
  std::string duration;   // the record duration field
  bool whole = true;      // the length is a whole number of records
};
RecordChoice ChooseRecord(long long length, unsigned rate, size_t bytesPerSample);

}  // namespace edffields

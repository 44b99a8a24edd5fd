#pragma once
// The text of a span of time: a time from a recording's start, a length.

#include <string>

namespace syscore {

// hh:mm:ss, each at least two digits, and ".mmm" after the decimal mark when
// withMillis: the hours count on past 24, so 50 hours read 50:00:00; a span
// below zero reads with a leading '-'. Every text of a time from the start
// and of a length is this one.
std::string SpanText(long long milliseconds, bool withMillis, std::string const& timeSep = ":",
                     std::string const& decimalMark = ".");

}  // namespace syscore

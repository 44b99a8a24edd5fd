#pragma once
#include <cstdint>

// The multiply-divide rule of the suite: the product is taken in 64 (or 128) bits
// and divided to the nearest integer, halves away from zero. A zero divisor or a
// result that does not fit the return type gives -1.
int MulDiv(int number, int numerator, int denominator);

namespace platform {
std::int64_t MulDiv64(std::int64_t number, std::int64_t numerator, std::int64_t denominator);
}

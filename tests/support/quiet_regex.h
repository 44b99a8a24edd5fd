#pragma once
// <regex> for tests, without the false "may be used uninitialized" warnings
// GCC 12 gives for std::function inside the regex compiler when built with
// AddressSanitizer at -O1. Only the standard header's own code is affected.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <regex>
#pragma GCC diagnostic pop
#else
#include <regex>
#endif

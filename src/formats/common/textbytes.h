#pragma once
// Files that should be text. A picture, a program or a sample file picked by
// mistake parses as lines of junk whose fields read as nothing or as zeros, so
// a reader of text refuses bytes no text of these formats holds: a zero byte.

#include <string_view>

namespace formats {

// The refusal's words, the same in every reader of text.
inline constexpr char kNotTextWords[] =
    "It is not a text file: it holds zero bytes, as pictures, programs and sample files do.";

// Whether the bytes (a text file's, or its first part) are a binary file's.
inline bool HoldsBinaryBytes(std::string_view bytes) { return bytes.find('\0') != std::string_view::npos; }

}  // namespace formats

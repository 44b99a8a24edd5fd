#pragma once
// How the speller tools show symbols, alphabets and codewords.
#include <string>

#include "platform/vxengine/encoder.h"

namespace speller {

// The symbol's text, or "SPACE" for a text that is exactly one blank.
std::string ShownText(const Vx::VxSymbol* symbol);
// "name [ A B SPACE]": the alphabet's name and its shown symbols, leaving out
// the symbol skip (may be null).
std::string AlphabetLine(const Vx::VxAlphabet& alphabet, const Vx::VxSymbol* skip = nullptr);
// "name : [a b SPACE ]": each symbol followed by a blank; with spaceWord a
// symbol that is one blank reads "SPACE".
std::string AlphabetList(const Vx::VxAlphabet& alphabet, bool spaceWord);
// "<algorithm> - <name> ( <semantic name> -> <logical name>)".
std::string EncoderDescription(const Vx::TEncoder& encoder);
// The codeword's raw symbol texts, each followed by the separator.
std::string CodewordText(const Vx::LogicalSequence& word, const char* separator = "");

}  // namespace speller

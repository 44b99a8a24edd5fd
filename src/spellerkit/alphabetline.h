#pragma once
// The one-line description of an alphabet in the tool windows:
// "Name (type)  [ A B SPACE]", a symbol that is one blank shown as SPACE.
#include <string>

namespace Vx {
class VxAlphabet;
}

namespace speller {

// "INVALID ALPHABET!" without an alphabet.
std::string AlphabetLine(const Vx::VxAlphabet* alphabet);

}  // namespace speller

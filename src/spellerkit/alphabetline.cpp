/*
 * Builds the line in the alphabet's own symbol order; only a text of exactly one blank becomes
 * SPACE, longer texts stay unchanged.
 */
#include "spellerkit/alphabetline.h"

#include "platform/vxengine/alphabet.h"

namespace speller {

std::string AlphabetLine(const Vx::VxAlphabet* alphabet) {
  if (!alphabet) return "INVALID ALPHABET!";
  std::string line = alphabet->GetName() + " (" + alphabet->GetSymbolType() + ") [";
  for (const auto& s : *alphabet) {
    const std::string text = s->GetText();
    line += " " + (text == " " ? std::string("SPACE") : text);
  }
  return line + "]";
}

}  // namespace speller

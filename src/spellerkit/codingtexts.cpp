/*
 * Turns symbols, alphabets, encoders and codewords into one-line texts. A symbol that is a single
 * blank becomes "SPACE" where the text goes through ShownText; CodewordText, and AlphabetList
 * without spaceWord, keep the raw text.
 */
#include "spellerkit/codingtexts.h"

namespace speller {

std::string ShownText(const Vx::VxSymbol* symbol) {
  if (!symbol) return {};
  const std::string text = symbol->GetText();
  return text == " " ? "SPACE" : text;
}

std::string AlphabetLine(const Vx::VxAlphabet& alphabet, const Vx::VxSymbol* skip) {
  std::string line = alphabet.GetName() + " [";
  // The symbol to leave out is matched by address, so another one with the same text stays in.
  for (const auto& s : alphabet)
    if (s.get() != skip) line += " " + ShownText(s.get());
  return line + "]";
}

std::string AlphabetList(const Vx::VxAlphabet& alphabet, bool spaceWord) {
  std::string line = alphabet.GetName() + " : [";
  for (const auto& s : alphabet) line += (spaceWord ? ShownText(s.get()) : s->GetText()) + " ";
  return line + "]";
}

std::string EncoderDescription(const Vx::TEncoder& encoder) {
  return encoder.GetAlgo() + " - " + encoder.GetName() + " ( " +
         (encoder.GetSSA() ? encoder.GetSSA()->GetName() : std::string()) + " -> " +
         (encoder.GetLSA() ? encoder.GetLSA()->GetName() : std::string()) + ")";
}

std::string CodewordText(const Vx::LogicalSequence& word, const char* separator) {
  std::string text;
  // A null entry still adds its separator: A, null, B with "-" gives "A--B-".
  for (const Vx::VxLogicalSymbol* l : word) {
    if (l) text += l->GetText();
    text += separator;
  }
  return text;
}

}  // namespace speller

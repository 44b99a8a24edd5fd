// The alphabet maker: new or loaded alphabets edited and saved.
#include "toolkit/programmain.h"
#include "tools/glyphsetmaker/alphabetgenform.h"

int main(int argc, char** argv) {
  return toolkit::RunToolProgram<TFormAlphabetGen>(argc, argv, "Glyph Set Maker");
}

// The live typing board: typed logical symbols drive the speller control loop.
#include "toolkit/programmain.h"
#include "tools/typingpad/typingpadform.h"

int main(int argc, char** argv) {
  return toolkit::RunToolProgram<typingpad::TMainForm>(argc, argv, "SpellerPad");
}

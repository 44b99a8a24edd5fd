// The interactive speller board: one message encoded, spelled through a matrix, decoded and cleaned.
#include "toolkit/programmain.h"
#include "tools/spellerpad/spellerpadform.h"

int main(int argc, char** argv) {
  return toolkit::RunToolProgram<spellerpad::TMainForm>(argc, argv, "SpellerPad");
}

// The batch speller replay: texts spelled through encoders and confusion matrices.
#include "toolkit/programmain.h"
#include "tools/spellerreplay/replayform.h"

int main(int argc, char** argv) {
  return toolkit::RunToolProgram<spellerreplay::TMainForm>(argc, argv, "SpellerReplay Vx++ Toy");
}

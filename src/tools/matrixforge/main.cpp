// The model confusion-matrix generator.
#include "toolkit/programmain.h"
#include "tools/matrixforge/mainformconfusionmatrix.h"

// Hands the dialog type to RunToolProgram, whose result becomes the exit code.
int main(int argc, char** argv) {
  return toolkit::RunToolProgram<TMainFormConfusionMatrix>(argc, argv, "Matrix Forge");
}

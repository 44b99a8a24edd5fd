// The model confusion-matrix generator.
#include "tools/common/programmain.h"
#include "tools/matrixforge/mainformconfusionmatrix.h"

int main(int argc, char** argv) {
  return toolkit::RunToolProgram<TMainFormConfusionMatrix>(argc, argv, "Matrix Forge");
}

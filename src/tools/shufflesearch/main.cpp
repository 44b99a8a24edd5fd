// The random encoder search: random fixed-length codings rated against a confusion matrix.
#include "toolkit/programmain.h"
#include "tools/shufflesearch/shufflesearchform.h"

int main(int argc, char** argv) {
  return toolkit::RunToolProgram<shufflesearch::TOptimizerMainForm>(argc, argv, "ShuffleSearch");
}

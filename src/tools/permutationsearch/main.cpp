// The alphabet permutation search: every order of the encoders' logical symbols rated against a matrix.
#include "toolkit/programmain.h"
#include "tools/permutationsearch/permutationsearchform.h"

int main(int argc, char** argv) {
  return toolkit::RunToolProgram<permutationsearch::TOptimizerMainForm>(argc, argv, "PermutationSearch");
}

// The encoder workbench: builds speller codes for a semantic and a logical alphabet.
#include "tools/codebookmaker/codebookform.h"
#include "toolkit/programmain.h"

int main(int argc, char** argv) {
  return toolkit::RunToolProgram<codebookmaker::TForm1>(argc, argv, "Codebook Maker");
}

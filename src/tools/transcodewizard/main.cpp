// The single-recording converter.
#include "toolkit/programmain.h"
#include "tools/transcodewizard/fileconverter.h"

int main(int argc, char** argv) {
  return toolkit::RunToolProgram<TFileConverterForm>(argc, argv, "Vx++ TranscodeWizard");
}

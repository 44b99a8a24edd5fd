// The artifact-template cleaner: removes a repeated artifact around the
// events of one spot type from a native recording.
#include "toolkit/programmain.h"
#include "tools/patterncleaner/cleanerform.h"

int main(int argc, char** argv) { return toolkit::RunToolProgram<TForm1>(argc, argv, "PatternCleaner"); }

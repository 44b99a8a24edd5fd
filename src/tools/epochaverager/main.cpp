// The test-recording maker: applies an evoked-response template at the events
// of a recording and writes the result as a native recording.
#include "toolkit/programmain.h"
#include "tools/epochaverager/erpcreatorform.h"

int main(int argc, char** argv) { return toolkit::RunToolProgram<TErpCreatorForm>(argc, argv, "EpochAverager"); }

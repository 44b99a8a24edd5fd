// The average t-test tool: compares two populations of averages sample by sample.
#include "toolkit/programmain.h"
#include "tools/targetttest/ttestform.h"

int main(int argc, char** argv) { return toolkit::RunToolProgram<TTargetTTestForm>(argc, argv, "TargetTTest"); }

// The batch converter: many recordings of one format into another format.
#include "tools/batchtranscoder/multiconverter.h"
#include "toolkit/programmain.h"

int main(int argc, char** argv) { return toolkit::RunToolProgram<TMultiConverterForm>(argc, argv, "BatchTranscoder"); }

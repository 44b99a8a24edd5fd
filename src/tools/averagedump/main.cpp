// Exports evoked-response epochs of a recording as machine-learning data sets.
#include "tools/averagedump/exporterpform.h"
#include "toolkit/programmain.h"

int main(int argc, char** argv) {
  return toolkit::RunToolProgram<TFormExportErpForML>(argc, argv, "AverageDump");
}

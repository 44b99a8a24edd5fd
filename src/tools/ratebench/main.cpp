// The confusion-matrix bench: matrices read, tested, summed and inspected.
#include "toolkit/programmain.h"
#include "tools/ratebench/mainformmetrics.h"

int main(int argc, char** argv) {
  return toolkit::RunToolProgram<TFormMetrics>(argc, argv, "RateBench Vx++ Toy");
}

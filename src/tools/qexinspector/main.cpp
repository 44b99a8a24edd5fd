// The native recording inspector.
#include "toolkit/programmain.h"
#include "tools/qexinspector/inspectorform.h"

// Hands the inspector form to the shared tool runner, whose result becomes the exit code.
int main(int argc, char** argv) { return toolkit::RunToolProgram<TQexInspectorForm>(argc, argv, "QexInspector"); }

#pragma once
// The batch speller replay: for every iteration, matrix and encoder, a random
// stretch of an input text is encoded and spelled through the matrix by the
// simulated user, and one tab-separated line of a priori and a posteriori
// figures is written to the report.
#include <functional>
#include <string>
#include <vector>

#include "platform/vxengine/confusionmatrix.h"
#include "platform/vxengine/controlinterface.h"
#include "platform/vxengine/encoder.h"
#include "spellerkit/simulation.h"

namespace spellerreplay {

struct ReplaySettings {
  bool generate = true;     // "Generate Sequence"
  bool saveInput = false;   // "Save Desired Sequence"
  bool saveOutput = false;  // "Save Classified Sequence"
  bool pre = true;          // "A priori metrics"
  bool post = true;         // "A posteriori metrics"
  long long sequenceLength = 1000;
  long long iterations = 1;
};

// "<folder><input base name>_<matrix file name>_SIMUL_MULTI.txt".
std::string ReportName(const std::string& inputPath, const std::string& matrixFileName);

// The report text: one header line, then one line per iteration, matrix and
// encoder in that order. The control loop keeps its corrector; encoder and
// matrix are bound per line. Draws come from the long-range generator unless
// given. progress (may be empty) gets lines done and lines in all and returns
// false to stop. An efficiency or cost that has no figure (an encoder without
// an undo symbol through a matrix that errs) is written "-"; unrated (when
// given) gets, once for each such encoder, why.
std::string Replay(const std::string& inputPath, const std::vector<const Vx::TEncoder*>& encoders,
                   const std::vector<const Vx::ConfusionMatrix*>& matrices, const ReplaySettings& settings,
                   Vx::VxControlInterface& control, const Vx::LongDraw& draw = {},
                   const std::function<bool(unsigned long, unsigned long)>& progress = {},
                   std::vector<std::string>* unrated = nullptr);

}  // namespace spellerreplay

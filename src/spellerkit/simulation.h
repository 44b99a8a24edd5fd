#pragma once
// The simulated speller user: spells a sequence of logical symbols through a
// classifier that errs as an a priori confusion matrix says, corrects every
// error with the encoder's undo symbol and repeats every abstention.
#include <cstdint>
#include <functional>
#include <list>
#include <string>

#include "platform/vxengine/confusionmatrix.h"
#include "platform/vxengine/encoder.h"

namespace Vx {

using LogicalList = std::list<const VxLogicalSymbol*>;
// One draw of 0 .. 2^31 - 1.
using LongDraw = std::function<std::int32_t()>;

// Turns the asked symbols of seq into the typed sequence (every classifier
// output in the order it happened) and counts every draw into posterior
// (reset to the prior's shape and bound to the encoder's logical alphabet).
// The walk stops once the sequence holds 100 times its entry length; the
// asked symbols not reached stay at its end. Draws come from the suite's
// long-range generator unless given. Returns the typed sequence's length.
int SimulateClassification(const TEncoder& encoder, LogicalList& seq, const ConfusionMatrix& prior,
                           ConfusionMatrix& posterior, const LongDraw& draw = {});

// A matrix of another number of logical symbols than the encoder's has no row
// for some of them, and a simulation through it gives only "nan" figures.
// Empty when the pair fits; otherwise the pair as a user reads it:
// "E1 (3 logical symbols) with Five (5)".
std::string UnfitPair(const TEncoder& encoder, const ConfusionMatrix& matrix);

}  // namespace Vx

#pragma once
// A confusion matrix's counts in a grid: one row an asked symbol, one column a
// classified symbol and then the abstentions, captioned with the alphabet's
// symbols (in order, as far as the counts reach) and "Abst.".
#include "platform/vxengine/easymat.h"

class QTableWidget;

namespace Vx {
class VxAlphabet;
}

namespace speller {

// The alphabet may be null: the captions stay empty then.
void FillCountGrid(QTableWidget* grid, const EasyMat<int>& counts, const Vx::VxAlphabet* captions);

}  // namespace speller

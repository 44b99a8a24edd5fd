#pragma once
// Lists whose columns are as wide as what they hold.

class QTreeView;

namespace formkit {
// Every column of the list as wide as its widest text or its title, whatever
// the list is filled with later, so that no time, name or unit is cut; a list
// wider than its box scrolls sideways.
void FitColumnsToText(QTreeView* list);
}  // namespace formkit

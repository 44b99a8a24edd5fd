#pragma once
// Lists whose columns are as wide as what they hold.

class QTreeView;

namespace formkit {
// Every column of the list as wide as its widest text or its title, whatever
// the list is filled with later, so that no time, name or unit is cut; a list
// wider than its box scrolls sideways.
void FitColumnsToText(QTreeView* list);
// The same for every column but the name column, which takes the room the
// others leave: a long name (an EDF+ annotation of 60 characters) is cut with
// an ellipsis and shown whole in its tooltip, and never pushes the counts,
// classes or times out of sight. A list too narrow even for a short name
// keeps short names whole and scrolls sideways.
void FitColumnsBesideName(QTreeView* list, int nameColumn = 0);
// The same, but the name column is never narrower than its longest name: names
// that differ only at their ends ("StimulusCode_07" among 25 others) are read
// whole, and a list too narrow for them scrolls sideways.
void FitColumnsKeepingNames(QTreeView* list, int nameColumn = 0);
// Once the rows are in: the list made at least as wide as its first `columns`
// columns (every column when -1) at the widths their texts and titles need,
// none counted wider than `mostChars` characters, so that names that differ
// only at their ends ("StimulusCode_07" among 25 others) are read whole. Its
// columns are best fitted to their texts first (FitColumnsToText).
void WidenToColumns(QTreeView* list, int columns = -1, int mostChars = 40);
}  // namespace formkit

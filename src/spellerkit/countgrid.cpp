/*
 * Rebuilds a table widget from a count matrix, replacing its earlier contents, size and captions.
 * The grid takes ownership of the items created here.
 */
#include "spellerkit/countgrid.h"

#include <QTableWidget>

#include "platform/vxengine/alphabet.h"

namespace speller {

void FillCountGrid(QTableWidget* grid, const EasyMat<int>& counts, const Vx::VxAlphabet* captions) {
  const int rows = static_cast<int>(counts.GetRowCount());
  const int cols = static_cast<int>(counts.GetColCount());
  grid->clear();
  grid->setRowCount(rows);
  grid->setColumnCount(cols);
  QStringList colCaptions, rowCaptions;
  // Blank captions are laid out first so that the loop below can assign by index.
  for (int c = 0; c < cols; ++c) colCaptions << QString();
  for (int r = 0; r < rows; ++r) rowCaptions << QString();
  if (captions) {
    int k = 0;
    for (const auto& s : *captions) {
      const QString text = QString::fromStdString(s->GetText());
      if (k < cols) colCaptions[k] = text;
      if (k < rows) rowCaptions[k] = text;
      ++k;
    }
    // Here k is the number of symbols: with 3 symbols and 4 columns, column 3 becomes "Abst.";
    // without a spare column the caption is dropped.
    if (k < cols) colCaptions[k] = "Abst.";
  }
  grid->setHorizontalHeaderLabels(colCaptions);
  grid->setVerticalHeaderLabels(rowCaptions);
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < cols; ++c) {
      auto* item = new QTableWidgetItem(QString::number(counts[r][c]));
      item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
      grid->setItem(r, c, item);
    }
  }
}

}  // namespace speller

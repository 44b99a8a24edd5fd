/*
 * Lets the user overtype the counts of a confusion matrix that belongs to the caller. The grid is
 * filled from the matrix when the dialog is built, and OK reads the cells back into a copy. The
 * copy goes to the matrix only after each cell has parsed, so one bad cell leaves the matrix as it
 * was.
 */
#include "tools/matrixforge/ecmmanualform.h"

#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>

#include "platform/vxengine/confusionmatrix.h"
#include "toolkit/messages.h"
#include "spellerkit/countgrid.h"

namespace {

QLabel* Bold(const char* text, QWidget* parent) {
  auto* l = new QLabel(text, parent);
  QFont f = l->font();
  f.setBold(true);
  l->setFont(f);
  return l;
}
}  // namespace

TFormECMManual::TFormECMManual(QWidget* owner, Vx::ConfusionMatrix& ecm, const Vx::VxLogicalAlphabet* lsa)
    : QDialog(owner), m_ecm(ecm), m_lsa(lsa) {
  setWindowTitle("ECM Manual Editor");
  auto* grid = new QGridLayout(this);
  auto* columns = Bold("Classified/Predicted", this);
  columns->setAlignment(Qt::AlignCenter);
  grid->addWidget(columns, 0, 1);
  grid->addWidget(Bold("Actual", this), 1, 0, Qt::AlignTop);
  sgECM = new QTableWidget(this);
  sgECM->setObjectName("sgECM");
  sgECM->verticalHeader()->setDefaultSectionSize(18);
  sgECM->setEditTriggers(QAbstractItemView::AllEditTriggers);
  grid->addWidget(sgECM, 1, 1);
  BitBtnOk = new QPushButton("OK", this);
  BitBtnOk->setObjectName("BitBtnOk");
  grid->addWidget(BitBtnOk, 2, 1, Qt::AlignRight);
  connect(BitBtnOk, &QPushButton::clicked, this, [this] { BitBtnOkClick(); });
  resize(820, 412);
  // Filling comes last because it needs the finished sgECM.
  FormActivate();
}

// Refills from the matrix, so edits not yet confirmed with OK are overwritten.
void TFormECMManual::FormActivate() { speller::FillCountGrid(sgECM, m_ecm.GetMatrix(), m_lsa); }

bool TFormECMManual::BitBtnOkClick() {
  // The copy supplies the dimensions to walk as well as the place to collect the new values.
  EasyMat<int> counts = m_ecm.GetMatrix();
  for (std::size_t r = 0; r < counts.size(); ++r) {
    for (std::size_t c = 0; c < counts[r].size(); ++c) {
      const QTableWidgetItem* item = sgECM->item(static_cast<int>(r), static_cast<int>(c));
      // A cell without an item reads as empty text, which toInt refuses. A blank cell is thus
      // reported rather than taken as 0.
      const QString text = item ? item->text().trimmed() : QString();
      bool ok = false;
      const int v = text.toInt(&ok);
      if (!ok || v < 0) {
        toolkit::ShowMessage(this, "ECM Manual Editor",
                             "The cell in row " + std::to_string(r + 1) + ", column " +
                                 std::to_string(c + 1) + " holds \"" + text.toStdString() +
                                 "\", which is not a count; the matrix is unchanged.",
                             platform::BoxIcon::Warning);
        return false;
      }
      counts[r][c] = v;
    }
  }
  // The matrix has the last word on the counts; if it refuses them the dialog stays open.
  if (!m_ecm.SetMatrix(counts)) {
    toolkit::ShowMessage(this, "ECM Manual Editor",
                         "The counts do not fit the matrix; the matrix is unchanged.",
                         platform::BoxIcon::Warning);
    return false;
  }
  accept();
  return true;
}

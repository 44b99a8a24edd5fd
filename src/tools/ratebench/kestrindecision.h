#pragma once
// "Select Decision Rule": the decision rules of a decision log, the selection
// kind to count (rows, columns or every selection) and target/non-target
// counting.
#include <QDialog>
#include <string>
#include <vector>

class QButtonGroup;
class QCheckBox;
class QListWidget;

class TFormKestrinSelectDecision : public QDialog {
  Q_OBJECT
 public:
  TFormKestrinSelectDecision(QWidget* owner, const std::vector<std::string>& rules);

  QListWidget* lbRule = nullptr;
  QButtonGroup* rgRC = nullptr;  // 0 "Rows", 1 "Columns", 2 "Character"
  QCheckBox* CBBinary = nullptr;
};

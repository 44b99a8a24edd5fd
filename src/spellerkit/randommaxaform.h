#pragma once
// The iteration count of the random and semantic-order searches.
#include <QDialog>

class QSpinBox;

class TFormRandomMaxA : public QDialog {
  Q_OBJECT
 public:
  explicit TFormRandomMaxA(QWidget* owner);
  void SetIterations(int n);
  int GetIterations() const;

  QSpinBox* udIterations = nullptr;
};

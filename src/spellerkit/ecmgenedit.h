#pragma once
// "Generators Setup": the error rate, the abstention rate and the trials per
// symbol shared by the confusion-matrix generators. It stays open while the
// two rates add up to 100 % or more.
#include <QDialog>

class QLabel;
class QSpinBox;

class TFormConfusionMatEdit : public QDialog {
  Q_OBJECT
 public:
  explicit TFormConfusionMatEdit(QWidget* owner = nullptr);

  void SetPositions(int errorRate, int indetRate, int trials);
  void GetPositions(double& errorRate, double& indetRate, int& trials) const;
  // False while the rates add up to 100 or more.
  bool CanClose() const;
  // Every way of closing passes here; refused while CanClose() is false.
  void done(int result) override;

  QSpinBox* udErrorRate = nullptr;
  QSpinBox* udIndetRate = nullptr;
  QSpinBox* udTrials = nullptr;
  QLabel* lblRefusal = nullptr;  // why the dialog stays open
};

/*
 * Lets the user edit the settings of a validation run while showing how many trainings and tests
 * they would cost, and shows a classifier's training text in a second dialog. The settings dialog
 * works directly on the caller's ValidationParams: controls that bear on the cost go through
 * LiveEdit, which stores them at once and recomputes the totals with EstimateLoad, while the
 * others are stored only in accept. reject puts back the copy taken at construction. Both dialogs
 * keep plain pointers to the caller's objects, which must stay alive while the dialogs are in use.
 */
#include "trainer/validateform.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <cmath>
#include <sstream>

#include "platform/vxengine/classifier.h"

namespace {

// The product is kept in double because 21! no longer fits a 64-bit integer. For 0 and 1 the loop
// does not run and the result is 1.
double Factorial(int n) {
  double f = 1.0;
  for (int i = 2; i <= n; ++i) f *= i;
  return f;
}

QSpinBox* Spin(QWidget* parent, const char* name, int lo, int hi, int value) {
  auto* s = new QSpinBox(parent);
  s->setObjectName(name);
  // The range goes first because QSpinBox clamps a value to its present range, 0 to 99 by default;
  // in the other order a stored 500 would become 99.
  s->setRange(lo, hi);
  s->setValue(value);
  return s;
}

QCheckBox* Check(QWidget* parent, const char* caption, const char* name, bool on) {
  auto* c = new QCheckBox(caption, parent);
  c->setObjectName(name);
  c->setChecked(on);
  return c;
}

}  // namespace

ValidationLoad EstimateLoad(const ValidationParams& p, int sensors, int secondCount) {
  const int n = sensors, k = p.nCombinationK;
  // The number of k-subsets, n! / (k! (n-k)!): 8 sensors with k 3 give 40320 / (6 * 120) = 56.
  // With k equal to n the last factor is 1 and one subset remains.
  const double c = Factorial(n) / (Factorial(k) * (k >= n ? 1.0 : Factorial(n - k)));
  // Rounding matters because the division may land just below a whole number, which a plain cast
  // would cut to one less.
  const long long combos = p.bCombinationMode ? std::llround(c) : 1;
  ValidationLoad load;
  // The first factor is widened so that the whole product is worked out in 64 bits; 1000
  // randomizations of 32767 folds over 100 subsets would overflow an int.
  load.trainings = static_cast<long long>(p.nIter) * p.nFolds * combos;
  // In mode 0 one fold trains and the others test, so each item is tested nFolds - 1 times; in
  // mode 1 it is tested once. With nIter 2, secondCount 40, 10 folds and no combinations that is
  // 720 tests against 80.
  load.tests =
      static_cast<long long>(p.nIter) * secondCount * (p.m_enAutoMode == 0 ? p.nFolds - 1 : 1) * combos;
  return load;
}

std::string OffsetIncrementText(int samples, int samplingRate) {
  if (samplingRate == 0) return " ms.";
  // Widened before the multiplication by 1000 to avoid overflow. The division drops the fraction:
  // 10 samples at 256 per second show 39 ms, and -10 show -39 ms. The zero rate is caught above
  // because it would divide by zero.
  return std::to_string(static_cast<long long>(samples) * 1000 / samplingRate) + " ms.";
}

// m_saved is copied before any control can write to params, so it holds the caller's values. The
// widgets and layouts end up under Qt parents, which delete them with the dialog.
TFormValidate::TFormValidate(QWidget* owner, ValidationParams* params, int sensors, int secondCount,
                             int samplingRate)
    : QDialog(owner),
      m_params(params),
      m_saved(*params),
      m_sensors(sensors),
      m_secondCount(secondCount),
      m_sr(samplingRate) {
  setWindowTitle("Validation Settings");
  const ValidationParams& p = *params;
  auto* root = new QVBoxLayout(this);
  auto* columns = new QHBoxLayout;
  auto* left = new QVBoxLayout;
  auto* right = new QVBoxLayout;
  columns->addLayout(left);
  columns->addLayout(right);
  root->addLayout(columns);

  auto* trials = new QGroupBox("Iterations Selection Mode", this);
  auto* tf = new QFormLayout(trials);
  udManualIterToUse = Spin(trials, "udManualIterToUse", 0, 32767, p.nIterToUse);
  tf->addRow("Iterations to use (0 = all available)", udManualIterToUse);
  cbLink = Check(trials, "Bind", "cbLink", p.bLink);
  // The user cannot change this box, so accept hands bLink back as the dialog received it.
  cbLink->setEnabled(false);
  tf->addRow(cbLink);
  udManualIterationsIncrement = Spin(trials, "udManualIterationsIncrement", 1, 1000, p.nIterIncr);
  tf->addRow("Offset Increment (trials)", udManualIterationsIncrement);
  udManualIterationsIncrement->setEnabled(!p.bLink);
  left->addWidget(trials);

  auto* output = new QGroupBox(this);
  auto* ov = new QVBoxLayout(output);
  CBLiveOutput = Check(output, "Live Output to GUI", "CBLiveOutput", p.bLiveOutput);
  CBValidationResults = Check(output, "Save Validation Results", "CBValidationResults", p.bSaveValidation);
  CBSaveValidationECMs = Check(output, "Save Validation ECMs", "CBSaveValidationECMs", p.bSaveValidationECMs);
  CBClassificationResults =
      Check(output, "Save Classification Results", "CBClassificationResults", p.bSaveClassification);
  CBAutoNamingScheme = Check(output, "Automatic naming scheme", "CBAutoNamingScheme", p.bAutoNamingScheme);
  cbByFolder = Check(output, "By Folder", "cbByFolder", p.bByFolder);
  cbIntCodeLabels = Check(output, "Integer coded labels", "cbIntCodeLabels", p.bIntCodeLabels);
  cbMemSave = Check(output, "Save memory (just store results to files)", "cbMemSave", p.bSaveMemory);
  for (QCheckBox* c : {CBLiveOutput, CBValidationResults, CBSaveValidationECMs, CBClassificationResults,
                       CBAutoNamingScheme, cbByFolder, cbIntCodeLabels, cbMemSave})
    ov->addWidget(c);
  left->addWidget(output);

  auto* automatic = new QGroupBox("Automatic Mode", this);
  auto* af = new QFormLayout(automatic);
  udNumFolds = Spin(automatic, "udNumFolds", 2, 32767, p.nFolds);
  af->addRow("Number of Folds", udNumFolds);
  CBFoldRandom = Check(automatic, "Pseudo-random symbol selection", "CBFoldRandom", p.bRnd);
  af->addRow(CBFoldRandom);
  udIterations = Spin(automatic, "udIterations", 1, 1000, p.nIter);
  af->addRow("Randomizations", udIterations);
  auto* mode = new QGroupBox("Fold Mode", automatic);
  auto* mv = new QVBoxLayout(mode);
  // Both buttons share a parent, which makes them exclusive in Qt. Any m_enAutoMode other than 1
  // appears as Train and is stored as 0.
  rgModeTrain = new QRadioButton("Train (1 Training vs. n-1 Testings)", mode);
  rgModeTest = new QRadioButton("Test (1 Testing vs. n-1 Trainings)", mode);
  (p.m_enAutoMode == 1 ? rgModeTest : rgModeTrain)->setChecked(true);
  mv->addWidget(rgModeTrain);
  mv->addWidget(rgModeTest);
  af->addRow(mode);
  CBCombinations = Check(automatic, "Sensors Combination ", "CBCombinations", p.bCombinationMode);
  af->addRow(CBCombinations);
  udCombinations = Spin(automatic, "udCombinations", 1, 32767, p.nCombinationK);
  // Lowering the maximum also pulls the displayed k down to the number of sensors. The floor of 1
  // keeps the range valid when there are none.
  udCombinations->setMaximum(std::max(1, sensors));
  af->addRow("k", udCombinations);
  right->addWidget(automatic);

  auto* sliding = new QGroupBox("Sliding Window Mode", this);
  auto* sf = new QFormLayout(sliding);
  udSWSteps = Spin(sliding, "udSWSteps", 1, 1000, p.nSWSteps);
  sf->addRow("Steps", udSWSteps);
  udSWOffsetIncrement = Spin(sliding, "udSWOffsetIncrement", -1000, 1000, p.nSWOffsetInc);
  lbOffsetIncrement = new QLabel(QString::fromStdString(OffsetIncrementText(p.nSWOffsetInc, m_sr)), sliding);
  lbOffsetIncrement->setObjectName("lbOffsetIncrement");
  auto* offRow = new QHBoxLayout;
  offRow->addWidget(udSWOffsetIncrement);
  offRow->addWidget(lbOffsetIncrement);
  sf->addRow("Offset Increment (samples)", offRow);
  right->addWidget(sliding);

  auto* load = new QGroupBox("Computational Load", this);
  auto* lf = new QFormLayout(load);
  leTotalTrainings = new QLineEdit(load);
  leTotalTests = new QLineEdit(load);
  leTotalTrainings->setReadOnly(true);
  leTotalTests->setReadOnly(true);
  lf->addRow("Total Trainings", leTotalTrainings);
  lf->addRow("Total Tests", leTotalTests);
  right->addWidget(load);

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  connect(buttons, &QDialogButtonBox::accepted, this, &TFormValidate::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &TFormValidate::reject);
  root->addWidget(buttons);

  // The signals are connected only after the controls have their start values, so filling the
  // dialog does not call LiveEdit and change the caller's settings.
  connect(CBFoldRandom, &QCheckBox::toggled, this, [this](bool on) {
    udIterations->setEnabled(on);
    LiveEdit();
  });
  connect(CBCombinations, &QCheckBox::toggled, this, [this](bool on) {
    // Ticking combinations also ticks the saving of validation results. Clearing combinations does
    // not take that tick away, and the user may still remove it by hand.
    if (on) CBValidationResults->setChecked(true);
    LiveEdit();
  });
  connect(cbLink, &QCheckBox::toggled, this,
          [this](bool on) { udManualIterationsIncrement->setEnabled(!on); });
  for (QSpinBox* s : {udCombinations, udNumFolds, udIterations})
    connect(s, &QSpinBox::valueChanged, this, [this] { LiveEdit(); });
  // One connection serves the pair, as choosing either button toggles this one.
  connect(rgModeTrain, &QRadioButton::toggled, this, [this] { LiveEdit(); });
  connect(udSWOffsetIncrement, &QSpinBox::valueChanged, this, [this](int v) {
    lbOffsetIncrement->setText(QString::fromStdString(OffsetIncrementText(v, m_sr)));
  });
  // The toggled handler has not run yet, so the start state is set by hand.
  udIterations->setEnabled(CBFoldRandom->isChecked());
  UpdateLoad();
}

void TFormValidate::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  udIterations->setEnabled(CBFoldRandom->isChecked());
  // The totals are recomputed from m_params at each showing instead of being kept from
  // construction.
  UpdateLoad();
}

// Stores the settings before OK is pressed, so the caller's object already changes while the
// dialog is open. A new control that affects the load must be read here, be connected to this
// method and also be stored in accept.
void TFormValidate::LiveEdit() {
  ValidationParams& p = *m_params;
  p.bRnd = CBFoldRandom->isChecked();
  p.bCombinationMode = CBCombinations->isChecked();
  p.nCombinationK = udCombinations->value();
  p.nFolds = udNumFolds->value();
  p.nIter = udIterations->value();
  p.m_enAutoMode = rgModeTest->isChecked() ? 1 : 0;
  UpdateLoad();
}

void TFormValidate::UpdateLoad() {
  // The estimate reads m_params and not the controls, so LiveEdit has to store its values before
  // calling this.
  const ValidationLoad load = EstimateLoad(*m_params, m_sensors, m_secondCount);
  leTotalTrainings->setText(QString::number(load.trainings));
  leTotalTests->setText(QString::number(load.tests));
}

// Stores every setting, including those LiveEdit has already written. This must happen before
// QDialog::accept, which closes the dialog and lets a waiting exec return to the caller.
void TFormValidate::accept() {
  ValidationParams& p = *m_params;
  p.nFolds = udNumFolds->value();
  p.nIter = udIterations->value();
  p.bRnd = CBFoldRandom->isChecked();
  p.bCombinationMode = CBCombinations->isChecked();
  p.nCombinationK = udCombinations->value();
  p.bSaveValidation = CBValidationResults->isChecked();
  p.bSaveValidationECMs = CBSaveValidationECMs->isChecked();
  p.bSaveClassification = CBClassificationResults->isChecked();
  p.bSaveMemory = cbMemSave->isChecked();
  p.bLiveOutput = CBLiveOutput->isChecked();
  p.m_enAutoMode = rgModeTest->isChecked() ? 1 : 0;
  p.bAutoNamingScheme = CBAutoNamingScheme->isChecked();
  p.bByFolder = cbByFolder->isChecked();
  p.bIntCodeLabels = cbIntCodeLabels->isChecked();
  p.nSWSteps = udSWSteps->value();
  p.nSWOffsetInc = udSWOffsetIncrement->value();
  p.nIterIncr = udManualIterationsIncrement->value();
  p.nIterToUse = udManualIterToUse->value();
  p.bLink = cbLink->isChecked();
  QDialog::accept();
}

// Cancel, the Escape key and closing the window all end here. The whole structure is assigned
// back, which undoes the live edits.
void TFormValidate::reject() {
  *m_params = m_saved;
  QDialog::reject();
}

TTViewTrainingForm::TTViewTrainingForm(QWidget* owner, const Vx::ClassifierBase* classifier)
    : QDialog(owner), m_classifier(classifier) {
  setWindowTitle("Training Info");
  auto* root = new QVBoxLayout(this);
  Memo1 = new QPlainTextEdit(this);
  Memo1->setReadOnly(true);
  // Without wrapping each line of the training text stays on one row, so aligned columns remain
  // readable.
  Memo1->setLineWrapMode(QPlainTextEdit::NoWrap);
  root->addWidget(Memo1);
  auto* close = new QPushButton("Close", this);
  connect(close, &QPushButton::clicked, this, &QDialog::accept);
  root->addWidget(close, 0, Qt::AlignRight);
  resize(520, 400);
}

// The text is fetched at each showing, so a classifier trained again since the last one shows its
// new state. Without a classifier the memo is left as it is.
void TTViewTrainingForm::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (!m_classifier) return;
  std::ostringstream os;
  m_classifier->GetTrainingInfo(os);
  Memo1->setPlainText(QString::fromStdString(os.str()));
}

/*
 * Lets the user choose the columns, separator, header and sample rate of an event export and keeps
 * the choice in the user profile. The constructor builds the widgets with starting values, and
 * event() has FormActivate load the stored layout into them whenever the dialog is shown or
 * activated. OK copies the rows into m_Columns and writes the profile before the dialog is
 * accepted. Layout() then joins two sources: the column kinds come from m_Columns, while
 * separator, header and rate are read from the widgets, so it needs the form to exist still.
 */
#include "formkit/events/eventexportform.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdio>

#include "syscore/msgbox.h"
#include "syscore/user.h"
#include "syscore/window.h"

namespace {
constexpr char kSection[] = "EventExport";

// Row 3 gives "Option03" and row 13 "Option13". FormActivate and BitBtnOkClick must build the same
// keys, or a stored layout is not found again.
std::string OptionKey(int row) {
  char key[16];
  std::snprintf(key, sizeof key, "Option%02d", row);
  return key;
}
}  // namespace

// The position of a text is the kind number that goes into the profile and the layout, and
// CustomValue and kHeaders of the list writer go by the same numbers. Moving or inserting an entry
// would give layouts already stored another meaning.
QStringList const& TFormEventExport::ColumnKinds() {
  static const QStringList kinds{"Absolute Index (event index among all types)",
                                 "Relative Index (event index among same type)",
                                 "Event Name",
                                 "Event Class (Spot, State)",
                                 "Begin Absolute Time (HH:MM:SS)",
                                 "End Absolute Time (HH:MM:SS)",
                                 "Begin Relative Time (HH:MM:SS)",
                                 "End Relative Time (HH:MM:SS)",
                                 "Duration Time (HH:MM:SS)",
                                 "Begin Real Sample (samples in recording pauses are not counted)",
                                 "End Real Sample (samples in recording pauses are not counted)",
                                 "Begin Virtual Sample (samples in recording pauses are counted)",
                                 "End Virtual Sample (samples in recording pauses are counted)",
                                 "Begin Absolute Time (ms)",
                                 "End Absolute Time (ms)",
                                 "Begin Relative Time (ms)",
                                 "End Relative Time (ms)",
                                 "Diff (samples) with respect to the previous event"};
  return kinds;
}

TFormEventExport::TFormEventExport(QWidget* owner, UserType* user) : QDialog(owner), m_User(user) {
  setObjectName("TFormEventExport");
  setWindowTitle("Event Export");
  // A std::array of int has no starting values of its own, and Layout() copies it as it stands.
  m_Columns.fill(-1);

  auto* sepBox = new QGroupBox("Separator");
  rbTab = new QRadioButton("Tab");
  rbTab->setObjectName("rbTab");
  rbTab->setChecked(true);
  rbCustom = new QRadioButton("Custom");
  rbCustom->setObjectName("rbCustom");
  ebCustom = new QLineEdit(";");
  ebCustom->setObjectName("ebCustom");
  auto* sl = new QHBoxLayout(sepBox);
  sl->addWidget(rbTab);
  sl->addWidget(rbCustom);
  sl->addWidget(ebCustom);

  auto* rateBox = new QGroupBox("SR Resolution");
  rbSameAsFile = new QRadioButton("Same as file");
  rbSameAsFile->setObjectName("rbSameAsFile");
  rbSameAsFile->setChecked(true);
  rbSR = new QRadioButton("Custom");
  rbSR->setObjectName("rbSR");
  udSR = new QSpinBox;
  udSR->setObjectName("udSR");
  // The range leaves out 0, which the profile and the layout use for "same as file". setValue
  // clamps to it, so a stored rate of 50000 shows as 32767.
  udSR->setRange(1, 32767);
  udSR->setValue(1000);
  auto* rl = new QHBoxLayout(rateBox);
  rl->addWidget(rbSameAsFile);
  rl->addWidget(rbSR);
  rl->addWidget(udSR);
  rl->addWidget(new QLabel("Hz"));

  cbHeader = new QCheckBox("Header");
  cbHeader->setObjectName("cbHeader");
  cbHeader->setChecked(true);

  auto* rows = new QGridLayout;
  for (int i = 0; i < kRows; ++i) {
    auto* check = new QCheckBox("Export");
    check->setObjectName(QString("CheckBox%1").arg(i + 1));
    check->setLayoutDirection(Qt::RightToLeft);  // text left of the box
    check->setChecked(i == 2 || i == 9 || i == 10);
    auto* combo = new QComboBox;
    combo->setObjectName(QString("cbCol%1").arg(i + 1, 2, 10, QChar('0')));
    combo->addItems(ColumnKinds());
    combo->setMaxVisibleItems(16);
    // Rows 0 to 12 start with the kind of their own number and the last row with kind 17, so kinds
    // 13 to 16 appear only when somebody picks them.
    combo->setCurrentIndex(i < 13 ? i : 17);
    rows->addWidget(check, i, 0);
    rows->addWidget(combo, i, 1);
    m_Checks.push_back(check);
    m_Combos.push_back(combo);
  }

  BitBtnOk = new QPushButton("OK");
  BitBtnOk->setObjectName("BitBtnOk");
  BitBtnOk->setDefault(true);
  BitBtnCancel = new QPushButton("Cancel");
  BitBtnCancel->setObjectName("BitBtnCancel");
  auto* top = new QHBoxLayout;
  top->addWidget(sepBox);
  top->addWidget(rateBox);
  top->addWidget(cbHeader);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(BitBtnOk);
  buttons->addWidget(BitBtnCancel);
  auto* lay = new QVBoxLayout(this);
  lay->addLayout(top);
  lay->addLayout(rows);
  lay->addLayout(buttons);

  // toggled also fires for the button that loses the check and for setChecked in FormActivate, so
  // the rate field follows whichever way the choice changes.
  connect(rbSameAsFile, &QRadioButton::toggled, this, [this] { rbSameAsFileClick(); });
  connect(rbSR, &QRadioButton::toggled, this, [this] { rbSRClick(); });
  connect(BitBtnOk, &QPushButton::clicked, this, [this] {
    // A layout without a column would write an empty file.
    if (std::none_of(m_Checks.begin(), m_Checks.end(), [](QCheckBox* c) { return c->isChecked(); })) {
      platform::BoxRequest box;
      box.caption = "Event Export";
      box.text =
          "No column is ticked, so the file would be empty. Tick \"Export\" beside each column to write.";
      box.icon = platform::BoxIcon::Warning;
      MSWindow window(this);
      syscore::ShowBox(box, &window);
      // Leaves the dialog open with nothing stored and m_Columns unchanged.
      return;
    }
    // Has to come before accept(): Layout() takes its columns from m_Columns, which is filled
    // here.
    BitBtnOkClick();
    accept();
  });
  connect(BitBtnCancel, &QPushButton::clicked, this, &QDialog::reject);
  // The buttons were set before the connections existed, so no signal has yet given the rate field
  // its enabled state.
  rbSRClick();
}

bool TFormEventExport::event(QEvent* e) {
  // The stored layout comes back on every activation, the first showing
  // included (which a desktop without a window manager never activates).
  if (e->type() == QEvent::WindowActivate || e->type() == QEvent::Show) FormActivate();
  return QDialog::event(e);
}

void TFormEventExport::rbSameAsFileClick() { rbSRClick(); }

void TFormEventExport::rbSRClick() { udSR->setEnabled(rbSR->isChecked()); }

// Loads the profile into m_Columns, then sets the widgets from it. Without a user the fallbacks
// apply: no row ticked, tab, the file's rate and a header line.
void TFormEventExport::FormActivate() {
  for (int i = 0; i < kRows; ++i)
    m_Columns[i] = m_User ? m_User->GetInt(kSection, OptionKey(i).c_str(), -1) : -1;
  // One byte more than the limit passed, and zeroed, so the text is terminated even if 64 bytes
  // are filled.
  char separator[65] = {};
  if (m_User) m_User->GetString(kSection, "Separator", separator, 64, "");
  // Only a one-character separator comes back; a longer one reads as a tab.
  if (std::string(separator).size() == 1) {
    rbCustom->setChecked(true);
    ebCustom->setText(QString::fromUtf8(separator));
  } else {
    // The empty text that BitBtnOkClick stores for a tab ends up here as well.
    rbTab->setChecked(true);
  }
  const int rate = m_User ? m_User->GetInt(kSection, "Resolution", 0) : 0;
  if (rate == 0) {
    rbSameAsFile->setChecked(true);
  } else {
    rbSR->setChecked(true);
    udSR->setValue(rate);
  }
  // setChecked sends no signal when the button already had that state, so the rate field is
  // brought in line explicitly.
  rbSRClick();
  cbHeader->setChecked((m_User ? m_User->GetInt(kSection, "Header", 1) : 1) != 0);
  for (int i = 0; i < kRows; ++i) {
    m_Checks[i]->setChecked(m_Columns[i] != -1);
    // A row with -1 keeps the kind its combo shows. A number outside the list, such as 20, is not
    // selected either, though the row is ticked.
    if (m_Columns[i] >= 0 && m_Columns[i] < m_Combos[i]->count()) m_Combos[i]->setCurrentIndex(m_Columns[i]);
  }
}

void TFormEventExport::BitBtnOkClick() {
  for (int i = 0; i < kRows; ++i) {
    m_Columns[i] = m_Checks[i]->isChecked() ? m_Combos[i]->currentIndex() : -1;
    if (m_User) m_User->PutInt(kSection, OptionKey(i).c_str(), m_Columns[i]);
  }
  // m_Columns is complete by now, so Layout() gives the chosen columns without a profile too.
  if (!m_User) return;
  m_User->PutString(kSection, "Separator", rbTab->isChecked() ? "" : ebCustom->text().toStdString().c_str());
  m_User->PutInt(kSection, "Resolution", rbSameAsFile->isChecked() ? 0 : udSR->value());
  m_User->PutInt(kSection, "Header", cbHeader->isChecked() ? 1 : 0);
}

// A rate of 0 stands for "same as file". skipFirst is no choice of this dialog and keeps the value
// CustomColumns gives it.
formkit::CustomColumns TFormEventExport::Layout() const {
  formkit::CustomColumns layout;
  layout.columns = m_Columns;
  layout.separator = rbCustom->isChecked() ? ebCustom->text().toStdString() : std::string("\t");
  layout.header = cbHeader->isChecked();
  layout.rate = rbSameAsFile->isChecked() ? 0u : static_cast<unsigned>(udSR->value());
  return layout;
}

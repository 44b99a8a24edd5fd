#include "viewers/average/building/formmacro.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTextEdit>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdio>
#include <sstream>

#include "formkit/helpers/macrofilename.h"
#include "platform/os/msgsink.h"
#include "syscore/filepath.h"
#include "syscore/warnbox.h"
#include "syscore/window.h"
#include "viewers/average/building/formaverager.h"
#include "viewers/average/building/macrofolder.h"

TFormMacro::TFormMacro(QWidget* parent, std::string folder, averageviewer::MacroList& chosen,
                       EventsManager* events, std::list<SensorType const*> const& sensors)
    : QDialog(parent), m_folder(std::move(folder)), m_chosen(chosen), m_events(events), m_sensors(sensors) {
  setWindowTitle(QStringLiteral("Average Manager"));
  auto* layout = new QHBoxLayout(this);
  auto* left = new QVBoxLayout;
  left->addWidget(new QLabel(QStringLiteral("Super Macro (Optional)")));
  lbSuperMacro = new QListWidget;
  left->addWidget(lbSuperMacro);
  auto* superButtons = new QHBoxLayout;
  auto* create = new QPushButton(QStringLiteral("Create..."));
  BitBtnRemoveSuperMacro = new QPushButton(QStringLiteral("Remove"));
  auto* unselect = new QPushButton(QStringLiteral("Unselect"));
  superButtons->addWidget(create);
  superButtons->addWidget(BitBtnRemoveSuperMacro);
  superButtons->addWidget(unselect);
  left->addLayout(superButtons);
  layout->addLayout(left, 2);
  auto* middle = new QVBoxLayout;
  middle->addWidget(new QLabel(QStringLiteral("Macros")));
  ListBoxMacro = new QListWidget;
  ListBoxMacro->setSelectionMode(QAbstractItemView::MultiSelection);
  middle->addWidget(ListBoxMacro);
  layout->addLayout(middle, 3);
  auto* description = new QVBoxLayout;
  description->addWidget(new QLabel(QStringLiteral("Selected Macro Description")));
  Memo1 = new QTextEdit;
  Memo1->setReadOnly(true);
  description->addWidget(Memo1);
  layout->addLayout(description, 4);

  auto* right = new QVBoxLayout;
  BitBtnNew = new QPushButton(QStringLiteral("New"));
  BitBtnEdit = new QPushButton(QStringLiteral("Edit"));
  BitBtnErase = new QPushButton(QStringLiteral("Delete"));
  BtnAutoAverage = new QPushButton(QStringLiteral("Automatic"));
  BtnManualAverage = new QPushButton(QStringLiteral("Manual"));
  auto* cancel = new QPushButton(QStringLiteral("Cancel"));
  for (QPushButton* b : {create, BitBtnRemoveSuperMacro, unselect, BitBtnNew, BitBtnEdit, BitBtnErase,
                         BtnAutoAverage, BtnManualAverage, cancel})
    b->setAutoDefault(false);
  for (QPushButton* b : {BitBtnNew, BitBtnEdit, BitBtnErase, BtnAutoAverage, BtnManualAverage, cancel})
    right->addWidget(b);
  right->addStretch();
  layout->addLayout(right);

  connect(BitBtnNew, &QPushButton::clicked, this, [this] { NewMacro(); });
  connect(BitBtnEdit, &QPushButton::clicked, this, [this] { EditMacro(); });
  connect(BitBtnErase, &QPushButton::clicked, this, [this] { DeleteMacro(); });
  connect(BtnAutoAverage, &QPushButton::clicked, this, [this] { Choose(averageviewer::ChoiceAutomatic); });
  connect(BtnManualAverage, &QPushButton::clicked, this, [this] { Choose(averageviewer::ChoiceManual); });
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(create, &QPushButton::clicked, this, [this] { CreateSuperMacro(); });
  connect(BitBtnRemoveSuperMacro, &QPushButton::clicked, this, [this] { RemoveSuperMacro(); });
  connect(unselect, &QPushButton::clicked, this, [this] { lbSuperMacro->setCurrentRow(-1); });
  // A double click chooses automatic averaging of the selection.
  connect(ListBoxMacro, &QListWidget::itemDoubleClicked, this, [this] { Choose(averageviewer::ChoiceAutomatic); });
  connect(ListBoxMacro, &QListWidget::itemSelectionChanged, this, [this] { UpdateButtons(); });
  connect(lbSuperMacro, &QListWidget::currentRowChanged, this, [this](int row) { SelectSuperMacro(row); });
  FillMacros();
  FillSuperMacros();
  setMinimumSize(200, 250);
  resize(957, 478);
}

TFormMacro::~TFormMacro() = default;

void TFormMacro::FillMacros() {
  ListBoxMacro->clear();
  for (std::string const& n : averageviewer::ListMacroFiles(m_folder, ".max"))
    ListBoxMacro->addItem(QString::fromStdString(n));
  UpdateButtons();
}

void TFormMacro::FillSuperMacros() {
  QSignalBlocker block(lbSuperMacro);
  lbSuperMacro->clear();
  for (std::string const& n : averageviewer::ListMacroFiles(m_folder, ".sma"))
    lbSuperMacro->addItem(QString::fromStdString(n));
}

std::vector<std::string> TFormMacro::SelectedNames() const {
  std::vector<std::string> names;
  for (int i = 0; i < ListBoxMacro->count(); ++i)
    if (ListBoxMacro->item(i)->isSelected()) names.push_back(ListBoxMacro->item(i)->text().toStdString());
  return names;
}

void TFormMacro::UpdateButtons() {
  const auto names = SelectedNames();
  BitBtnEdit->setEnabled(names.size() == 1);
  BitBtnErase->setEnabled(names.size() == 1);
  BtnAutoAverage->setEnabled(!names.empty());
  BtnManualAverage->setEnabled(!names.empty());
  Memo1->clear();
  if (names.size() == 1) {
    ErpMacroType macro;
    if (macro.Load((m_folder + names[0] + ".max").c_str()) == 0) {
      std::ostringstream text;
      macro.GetLongDescrStr(text, "\n", "\n", "\t");
      Memo1->setPlainText(QString::fromStdString(text.str()));
    }
  }
}

void TFormMacro::SelectSuperMacro(int row) {
  if (row < 0) return;
  ListBoxMacro->clearSelection();
  std::vector<std::string> names;
  for (int i = 0; i < ListBoxMacro->count(); ++i)
    names.push_back(ListBoxMacro->item(i)->text().toStdString());
  const std::string path = m_folder + lbSuperMacro->item(row)->text().toStdString() + ".sma";
  const auto selected = averageviewer::ReadSuperMacro(m_folder, path, names);
  for (int i = 0; i < ListBoxMacro->count(); ++i)
    if (std::find(selected.begin(), selected.end(), names[i]) != selected.end())
      ListBoxMacro->item(i)->setSelected(true);
  UpdateButtons();
}

void TFormMacro::Choose(int choice) {
  m_chosen = averageviewer::LoadMacros(m_folder, SelectedNames());
  m_choice = choice;
  accept();
}

void TFormMacro::NewMacro() {
  ErpMacroType macro;
  TFormAverager form(this, m_folder, &macro, m_events, m_sensors, TFormAverager::New);
  if (form.exec() == QDialog::Accepted) FillMacros();
}

void TFormMacro::EditMacro() {
  const auto names = SelectedNames();
  if (names.size() != 1) return;
  ErpMacroType macro;
  macro.Load((m_folder + names[0] + ".max").c_str());
  macro.SetFileName((m_folder + names[0] + ".max").c_str());
  TFormAverager form(this, m_folder, &macro, m_events, m_sensors, TFormAverager::Edit);
  if (form.exec() == QDialog::Accepted) FillMacros();
}

void TFormMacro::DeleteMacro() {
  const auto names = SelectedNames();
  if (names.size() != 1) return;
  if (!AskDelete(names[0])) return;
  std::remove((m_folder + names[0] + ".max").c_str());
  FillMacros();
  Memo1->clear();
}

bool TFormMacro::AskDelete(std::string const& name) {
  MSWindow window(this);
  return syscore::AskWarning("Warning", "Are you sure to delete the file:\n" + name + "?", &window);
}

void TFormMacro::RemoveSuperMacro() {
  const int row = lbSuperMacro->currentRow();
  if (row >= 0) {
    const std::string name = lbSuperMacro->item(row)->text().toStdString();
    if (AskDelete(name)) {
      std::remove((m_folder + name + ".sma").c_str());
      FillMacros();
      Memo1->clear();
    }
  }
  FillSuperMacros();
}

void TFormMacro::CreateSuperMacro() {
  char path[260] = {};
  if (AskMacroFileName(this, "Super Macro", "Insert the name of the super macro", "NoName", m_folder.c_str(),
                       ".sma", path, sizeof path) != 0)
    return;
  averageviewer::WriteSuperMacro(path, SelectedNames());
  FillSuperMacros();
}

namespace averageviewer {

int RunAverageManager(QWidget* owner, MacroList& chosen, EventsManager* events,
                      std::list<SensorType const*> const& sensors) {
  // Nobody could answer the form.
  if (platform::IsNonInteractive()) return ChoiceCancelled;
  std::string folder = QexAppFolder("MACRO").GetFolder();
  if (!folder.empty() && folder.back() != '/') folder += '/';
  TFormMacro form(owner, folder, chosen, events, sensors);
  form.exec();
  return form.GetChoice();
}

}  // namespace averageviewer

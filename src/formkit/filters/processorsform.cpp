#include "formkit/filters/processorsform.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>

#include "formkit/helpers/formlistener.h"
#include "syscore/window.h"
#include "tracecore/processors.h"
#include "tracecore/recording/eegfileinfo.h"

TFormProcessors::TFormProcessors(QWidget* owner, EEGFileInfoType* recording)
    : QDialog(owner), m_pRecording(recording), m_owner(owner) {
  setObjectName(QStringLiteral("FormProcessors"));
  setWindowTitle(QStringLiteral("Processors"));
  resize(673, 353);
  auto* layout = new QGridLayout(this);
  Label1 = new QLabel(QStringLiteral("Monopolar Data"), this);
  layout->addWidget(Label1, 0, 0);
  lvMonopolar = formkit::MakeReportList(this, "lvMonopolar", {"Name", "Family", "Description", "Version"},
                                        {100, 150, 250});
  lvMonopolar->setSelectionMode(QAbstractItemView::SingleSelection);
  layout->addWidget(lvMonopolar, 1, 0, 5, 1);
  BtnMonoEdit = new QPushButton(QStringLiteral("Edit..."), this);
  BtnMonoUp = new QPushButton(QStringLiteral("Move Up"), this);
  BtnMonoDown = new QPushButton(QStringLiteral("Move Down"), this);
  BitBtn1 = new QPushButton(QStringLiteral("&Close"), this);
  int row = 1;
  for (QPushButton* b : {BtnMonoEdit, BtnMonoUp, BtnMonoDown}) layout->addWidget(b, row++, 1);
  layout->setRowStretch(4, 1);
  layout->addWidget(BitBtn1, 5, 1);
  connect(lvMonopolar, &QTreeWidget::itemSelectionChanged, this, [this] { UpdateMonoButtons(); });
  connect(lvMonopolar, &QTreeWidget::itemDoubleClicked, this, [this] { BtnMonoEditClick(); });
  connect(BtnMonoEdit, &QPushButton::clicked, this, [this] { BtnMonoEditClick(); });
  connect(BtnMonoUp, &QPushButton::clicked, this, [this] { BtnMonoUpClick(); });
  connect(BtnMonoDown, &QPushButton::clicked, this, [this] { BtnMonoDownClick(); });
  connect(BitBtn1, &QPushButton::clicked, this, [this] { BitBtnCloseClick(); });
  UpdateMonoButtons();
  FillMonopolarList();
}

TFormProcessors::~TFormProcessors() = default;

ProcBase* TFormProcessors::SelectedProcessor() const {
  const QList<QTreeWidgetItem*> rows = lvMonopolar->selectedItems();
  return rows.isEmpty() ? nullptr
                        : static_cast<ProcBase*>(rows.front()->data(0, Qt::UserRole).value<void*>());
}

void TFormProcessors::FillMonopolarList() {
  lvMonopolar->clear();
  EEGTraceInfoType* trace = m_pRecording ? m_pRecording->GetTIT() : nullptr;
  if (!trace) return;
  for (ProcBase* proc : trace->GetProcessors()) {
    auto* row = new QTreeWidgetItem(lvMonopolar);
    row->setText(0, QString::fromUtf8(proc->GetName()));
    row->setText(1, QString::fromUtf8(proc->GetFamilyName()));
    row->setText(2, QString::fromUtf8(proc->GetDescr()));
    row->setText(3, QString::fromStdString(proc->GetVersionInfo()));
    row->setData(0, Qt::UserRole, QVariant::fromValue(static_cast<void*>(proc)));
    row->setFlags(row->flags() | Qt::ItemIsUserCheckable);
    row->setCheckState(0, proc->GetEnable() ? Qt::Checked : Qt::Unchecked);
  }
  lvMonopolar->clearSelection();
  UpdateMonoButtons();
}

void TFormProcessors::UpdateMonoButtons() {
  ProcBase* proc = SelectedProcessor();
  const int count = lvMonopolar->topLevelItemCount();
  const int index = proc ? lvMonopolar->indexOfTopLevelItem(lvMonopolar->selectedItems().front()) : -1;
  BtnMonoEdit->setEnabled(proc && proc->CanEdit());
  BtnMonoUp->setEnabled(proc && count >= 2 && index > 0);
  BtnMonoDown->setEnabled(proc && count >= 2 && index < count - 1);
}

void TFormProcessors::BtnMonoEditClick() {
  ProcBase* proc = SelectedProcessor();
  EEGTraceInfoType* trace = m_pRecording ? m_pRecording->GetTIT() : nullptr;
  if (!proc || !trace) return;
  MSWindow window(m_owner);
  proc->Edit(trace, &window);
}

void TFormProcessors::BtnMonoUpClick() {
  ProcBase* proc = SelectedProcessor();
  if (!proc || !m_pRecording || !m_pRecording->GetTIT()) return;
  m_pRecording->GetTIT()->GetProcessors().MoveBefore(proc);
  FillMonopolarList();
}

void TFormProcessors::BtnMonoDownClick() {
  ProcBase* proc = SelectedProcessor();
  if (!proc || !m_pRecording || !m_pRecording->GetTIT()) return;
  m_pRecording->GetTIT()->GetProcessors().MoveAfter(proc);
  FillMonopolarList();
}

void TFormProcessors::BitBtnCloseClick() {
  for (int i = 0; i < lvMonopolar->topLevelItemCount(); ++i) {
    QTreeWidgetItem* row = lvMonopolar->topLevelItem(i);
    if (auto* proc = static_cast<ProcBase*>(row->data(0, Qt::UserRole).value<void*>()))
      proc->SetEnable(nullptr, row->checkState(0) == Qt::Checked);
  }
  accept();
}

int ViewProcessors(QWidget* owner, EEGFileInfoType* recording) {
  TFormProcessors form(owner, recording);
  form.exec();
  return 0;
}

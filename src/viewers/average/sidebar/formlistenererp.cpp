#include "viewers/average/sidebar/formlistenererp.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStyledItemDelegate>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <cstdio>
#include <map>
#include <sstream>

#include "plotpanes/traxep.h"
#include "syscore/filepath.h"
#include "tracecore/averaging.h"
#include "tracecore/averaging/trialwindow.h"
#include "tracecore/recording/eegfileinfo.h"
#include "viewers/average/building/averagebuild.h"
#include "viewers/average/building/formaverager.h"
#include "viewers/average/building/formerpmeasures.h"
#include "viewers/average/building/formselecttrials.h"
#include "viewers/average/window/traccep.h"

namespace {

AverageTypeBase* ItemAverage(QTreeWidgetItem const* item) {
  return item ? static_cast<AverageTypeBase*>(item->data(0, Qt::UserRole).value<void*>()) : nullptr;
}

QTreeWidgetItem* Current(QTreeWidget* list) {
  const auto items = list->selectedItems();
  return items.isEmpty() ? nullptr : items.front();
}

// The "Color" cell shows the macro's colour also on the selected row, which is
// the main average: a highlight over it would hide the colour of the very
// average the traces draw.
class ColourCell : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  void paint(QPainter* painter, QStyleOptionViewItem const& option, QModelIndex const& index) const override {
    QStyledItemDelegate::paint(painter, option, index);
    const QVariant colour = index.data(Qt::BackgroundRole);
    if (colour.canConvert<QBrush>()) painter->fillRect(option.rect, colour.value<QBrush>());
  }
};

QColor MacroColour(AverageTypeBase const* a) {
  const unsigned c = a && a->GetMacro() ? a->GetMacro()->m_Color : 0;  // 0x00BBGGRR
  return QColor(static_cast<int>(c & 0xFF), static_cast<int>((c >> 8) & 0xFF),
                static_cast<int>((c >> 16) & 0xFF));
}

}  // namespace

std::string TrialsText(AverageTypeBase& average) {
  const auto accepted = static_cast<unsigned>(average.GetNumAccepted(0));
  const auto total = static_cast<unsigned>(average.GetNumTrials());
  char text[64];
  // Without trials there is no share to give.
  if (total == 0)
    std::snprintf(text, sizeof text, "0/0");
  else
    std::snprintf(text, sizeof text, "%u/%u  (%.1lf %%)", accepted, total, accepted * 100.0 / total);
  return text;
}

TFormListenerErp::TFormListenerErp(GenericPlatform* platform, QWidget* traceWindow,
                                   EEGFileInfoType* recording, ListAvg& averages, TraxBase* trax,
                                   std::string clipboardConfig)
    : TFormListener(traceWindow),
      m_platform(platform),
      m_traceWindow(traceWindow),
      m_recording(recording),
      m_averages(averages),
      m_trax(trax),
      m_clip(std::move(clipboardConfig)),
      m_listFrame(this, "Frame", averages.m_mfErpList) {
  setObjectName(QStringLiteral("FormListenerErp"));
  setWindowTitle(QStringLiteral("ERP"));
  auto* layout = new QVBoxLayout(this);
  auto button = [](QWidget* parent, char const* name, char const* text) {
    auto* b = new QPushButton(QString::fromLatin1(text), parent);
    b->setObjectName(QString::fromLatin1(name));
    return b;
  };
  auto averagesList = [this](char const* name) {
    QTreeWidget* l = formkit::MakeReportList(this, name, {"Macro", "Trials", "Color"}, {65, 100, 40});
    l->setMinimumHeight(90);
    l->setItemDelegateForColumn(2, new ColourCell(l));
    return l;
  };

  auto* main = new QGroupBox(QStringLiteral("Main Average"), this);
  auto* mg = new QGridLayout(main);
  BtnErpNew = button(main, "BtnErpNew", "New...");
  BtnEraseAverage = button(main, "BtnEraseAverage", "Erase...");
  BtnErpEdit = button(main, "BtnErpEdit", "Edit...");
  BtnViewTrials = button(main, "BtnViewTrials", "Trials Select...");
  BtnViewTrials->setVisible(false);
  mg->addWidget(BtnErpNew, 0, 0);
  mg->addWidget(BtnEraseAverage, 0, 1);
  mg->addWidget(BtnErpEdit, 0, 2);
  lvErpList = averagesList("lvErpList");
  lvErpList->setParent(main);
  mg->addWidget(lvErpList, 1, 0, 1, 3);
  ebErpMemo = new QPlainTextEdit(main);
  ebErpMemo->setObjectName(QStringLiteral("ebErpMemo"));
  ebErpMemo->setReadOnly(true);
  ebErpMemo->setMaximumHeight(90);
  mg->addWidget(ebErpMemo, 2, 0, 1, 3);
  layout->addWidget(main);

  auto* second = new QGroupBox(QStringLiteral("Secondary Average"), this);
  auto* sg = new QGridLayout(second);
  cbErpStat = new QCheckBox(QStringLiteral("t-test"), second);
  cbErpStat->setObjectName(QStringLiteral("cbErpStat"));
  cbErpDifference = new QCheckBox(QStringLiteral("Show Difference"), second);
  cbErpDifference->setObjectName(QStringLiteral("cbErpDifference"));
  sg->addWidget(cbErpStat, 0, 0);
  sg->addWidget(cbErpDifference, 0, 1, 1, 2);
  cbStatCorr = new QComboBox(second);
  cbStatCorr->setObjectName(QStringLiteral("cbStatCorr"));
  cbStatCorr->addItems({"No Correction", "Bonferroni (by chn)", "Bonferroni (whole)", "Sidak (by chn)",
                        "Sidak (whole)", "Bonf/Holm (by chn)", "Bonf/Holm (whole)", "FDR cV=1 (by chn)",
                        "FDR cV=1 (whole)", "FDR (by chn)", "FDR (whole)"});
  sg->addWidget(cbStatCorr, 1, 0, 1, 3);
  lblThreshold = new QLabel(QStringLiteral("p-val thresh"), second);
  cbThreshold = new QComboBox(second);
  cbThreshold->setObjectName(QStringLiteral("cbThreshold"));
  cbThreshold->setEditable(true);
  cbThreshold->addItems({"0.10", "0.05", "0.01", "0.005", "0.001"});
  cbThreshold->setCurrentIndex(1);
  sg->addWidget(lblThreshold, 2, 0);
  sg->addWidget(cbThreshold, 2, 1, 1, 2);
  lblMinDuration = new QLabel(QStringLiteral("Dur (ms)"), second);
  udMinDuration = new QSpinBox(second);
  udMinDuration->setObjectName(QStringLiteral("udMinDuration"));
  udMinDuration->setRange(0, 32767);
  udMinDuration->setValue(50);
  ebMinDurSmpl = new QLineEdit(QStringLiteral("50"), second);
  ebMinDurSmpl->setObjectName(QStringLiteral("ebMinDurSmpl"));
  ebMinDurSmpl->setReadOnly(true);
  ebMinDurSmpl->setEnabled(false);
  ebMinDurSmpl->setToolTip(QStringLiteral("(sampl)"));
  sg->addWidget(lblMinDuration, 3, 0);
  sg->addWidget(udMinDuration, 3, 1);
  sg->addWidget(ebMinDurSmpl, 3, 2);
  for (QWidget* w :
       std::initializer_list<QWidget*>{cbStatCorr, lblThreshold, cbThreshold, lblMinDuration, udMinDuration})
    w->setEnabled(false);
  lvErpSecondList = averagesList("lvErpSecondList");
  lvErpSecondList->setParent(second);
  sg->addWidget(lvErpSecondList, 4, 0, 1, 3);
  layout->addWidget(second);

  auto* measures = new QGroupBox(QStringLiteral("Measures"), this);
  auto* mm = new QGridLayout(measures);
  BtnMeasEdit = button(measures, "BtnMeasEdit", "Edit...");
  BtnMeasErase = button(measures, "BtnMeasErase", "Delete...");
  BtnMeasErase->setEnabled(false);
  BtnMeasCopy = button(measures, "BtnMeasCopy", "To Clipboard");
  BtnMeasCfg = button(measures, "BtnMeasCfg", "Config...");
  mm->addWidget(BtnMeasEdit, 0, 0);
  mm->addWidget(BtnMeasErase, 0, 1);
  mm->addWidget(BtnMeasCopy, 1, 0);
  mm->addWidget(BtnMeasCfg, 1, 1);
  lvMeasures = formkit::MakeReportList(measures, "lvMeasures", {"Description", "Value"}, {140, 60});
  lvMeasures->headerItem()->setTextAlignment(1, Qt::AlignRight);
  mm->addWidget(lvMeasures, 2, 0, 1, 2);
  layout->addWidget(measures, 1);

  connect(BtnErpNew, &QPushButton::clicked, this, [this] { BtnErpNewClick(); });
  connect(BtnEraseAverage, &QPushButton::clicked, this, [this] { BtnEraseAverageClick(); });
  connect(BtnErpEdit, &QPushButton::clicked, this, [this] { BtnErpEditClick(); });
  connect(BtnViewTrials, &QPushButton::clicked, this, [this] { BtnViewTrialsClick(); });
  connect(lvErpList, &QTreeWidget::itemSelectionChanged, this, [this] { lvErpListSelectItem(); });
  connect(lvErpSecondList, &QTreeWidget::itemSelectionChanged, this, [this] { lvErpSecondListSelectItem(); });
  connect(cbErpStat, &QCheckBox::clicked, this, [this] { cbErpStatClick(); });
  connect(cbErpDifference, &QCheckBox::clicked, this, [this] { cbErpDifferenceClick(); });
  connect(cbThreshold, &QComboBox::currentTextChanged, this, [this] { cbThresholdChange(); });
  // A value chosen from the list or confirmed with Enter ends the edit: the
  // keys go to the traces again.
  connect(cbThreshold, &QComboBox::activated, this, [this] {
    cbThresholdChange();
    TouchTrace();
  });
  connect(cbStatCorr, &QComboBox::currentIndexChanged, this, [this] { cbStatCorrChange(); });
  connect(udMinDuration, &QSpinBox::valueChanged, this, [this] { ebMinDurationChange(); });
  connect(BtnMeasEdit, &QPushButton::clicked, this, [this] { BtnMeasEditClick(); });
  connect(BtnMeasErase, &QPushButton::clicked, this, [this] { BtnMeasEraseClick(); });
  connect(BtnMeasCopy, &QPushButton::clicked, this, [this] { BtnMeasCopyClick(); });
  connect(BtnMeasCfg, &QPushButton::clicked, this, [this] { BtnMeasCfgClick(); });
  connect(lvMeasures, &QTreeWidget::itemSelectionChanged, this, [this] {
    BtnMeasEdit->setEnabled(Current(lvMeasures) != nullptr);
    BtnMeasErase->setEnabled(Current(lvMeasures) != nullptr);
  });

  askYesNo = &TracceEP::AskYesNo;
  editClipboardOptions = [this](ErpMeasClipboardCfg& options) {
    TERPMeasConfig form(this, &options);
    return form.exec() == QDialog::Accepted;
  };
  selectTrials = [this](AverageTypeBase* average) { return SelectTrials(this, average); };
  FormActivate();
}

TFormListenerErp::~TFormListenerErp() { m_trax = nullptr; }

TraxEP* TFormListenerErp::Trax() const { return dynamic_cast<TraxEP*>(m_trax); }

TracceEP* TFormListenerErp::Window() const { return dynamic_cast<TracceEP*>(m_traceWindow); }

AverageTypeBase* TFormListenerErp::Selected(QTreeWidget* list) const { return ItemAverage(Current(list)); }

ErpMeasMacro* TFormListenerErp::SelectedMeasure() const {
  QTreeWidgetItem* item = Current(lvMeasures);
  return item ? static_cast<ErpMeasMacro*>(item->data(0, Qt::UserRole).value<void*>()) : nullptr;
}

void TFormListenerErp::PassStat() {
  if (TraxEP* trax = Trax()) {
    trax->SetStat(m_averages.GetChnP());
    trax->SetStat(m_averages.GetSensorP());
  }
}

void TFormListenerErp::TouchTrace() {
  if (!m_traceWindow) return;
  m_traceWindow->setFocus();
  m_traceWindow->update();
}

void TFormListenerErp::AddItem(QTreeWidget* list, AverageTypeBase* average) {
  auto* item = new QTreeWidgetItem(list);
  item->setText(0, QString::fromStdString(average->GetName()));
  item->setText(1, QString::fromStdString(TrialsText(*average)));
  item->setToolTip(1, QString::fromStdString(
                          tracecore::LeftOutText(average->GetNumLeftOut(), average->GetNumCandidates())));
  item->setBackground(2, MacroColour(average));
  item->setData(0, Qt::UserRole, QVariant::fromValue(static_cast<void*>(average)));
}

void TFormListenerErp::SomethingChanged() {
  FillListERP();
  TouchTrace();
}

void TFormListenerErp::FillListERP() {
  const QSignalBlocker block(lvErpList);
  lvErpList->clear();
  for (AverageTypeBase* a : m_averages) {
    AddItem(lvErpList, a);
    if (a == m_averages.GetMainAvg())
      lvErpList->topLevelItem(lvErpList->topLevelItemCount() - 1)->setSelected(true);
    if (ErpMacroType* macro = a->GetMacro())
      for (auto& m : macro->m_Measures)
        if (!m->GetAverage()) {
          m->SetAverage(a);
          a->SetModified();
        }
  }
  lvErpListSelectItem();
  FillMeasuresList();
}

void TFormListenerErp::FillSecondListERP() {
  const QSignalBlocker block(lvErpSecondList);
  lvErpSecondList->clear();
  AverageTypeBase* main = Selected(lvErpList);
  if (!main) return;
  for (AverageTypeBase* a : m_averages) {
    if (a == main || a->GetPreTriggerMS() != main->GetPreTriggerMS() ||
        a->GetTrialDurationMS() != main->GetTrialDurationMS())
      continue;
    AddItem(lvErpSecondList, a);
    if (a == m_averages.GetSecondAvg())
      lvErpSecondList->topLevelItem(lvErpSecondList->topLevelItemCount() - 1)->setSelected(true);
  }
  if (TraxEP* trax = Trax()) {
    AverageTypeBase* second = Selected(lvErpSecondList);
    trax->SetAverage2(second);
    trax->ShowAverage2(second != nullptr);
  }
  TouchTrace();
}

void TFormListenerErp::UpdateErpControls() {
  BtnErpNew->setEnabled(m_recording != nullptr);
  ebErpMemo->clear();
  AverageTypeBase* main = Selected(lvErpList);
  if (main) {
    BtnErpEdit->setEnabled(true);
    BtnViewTrials->setEnabled(true);
    BtnEraseAverage->setEnabled(lvErpList->topLevelItemCount() > 1);
    if (ErpMacroType const* macro = main->GetMacro()) {
      std::ostringstream text;
      macro->GetLongDescrStr(text, "\n", "\n", "\t");
      ebErpMemo->setPlainText(QString::fromStdString(text.str()));
    }
    m_updating = true;
    if (main->GetAvgMode() >= 0 && main->GetAvgMode() <= 2) m_avgMode = main->GetAvgMode();
    m_mask = main->GetAvgExcludeMask() & 6;
    m_updating = false;
  } else {
    BtnErpEdit->setEnabled(false);
    BtnEraseAverage->setEnabled(false);
    TouchTrace();
  }
  AverageTypeBase* second = Selected(lvErpSecondList);
  const bool stat = main && second && main->GetNumAccepted(0) >= 2 && second->GetNumAccepted(0) >= 2;
  cbErpStat->setEnabled(stat);
  if (!stat) {
    // Unticked as by a click: no test stays on for a pair it cannot compare.
    if (cbErpStat->isChecked() || m_averages.IsStatisticsEnabled()) {
      cbErpStat->setChecked(false);
      m_averages.EnableStatistics(false);
      PassStat();
    }
    cbErpDifference->setChecked(false);
  }
  cbErpDifference->setEnabled(stat);
  if (TraxEP* trax = Trax()) trax->ShowStatValue(cbErpStat->isChecked());
  BtnMeasEdit->setEnabled(Current(lvMeasures) != nullptr);
  BtnMeasErase->setEnabled(Current(lvMeasures) != nullptr);
}

void TFormListenerErp::FillMeasuresList() {
  const QSignalBlocker block(lvMeasures);
  lvMeasures->clear();
  char buffer[256];
  for (AverageTypeBase* a : m_averages) {
    ErpMacroType* macro = a->GetMacro();
    if (!macro) continue;
    for (auto& m : macro->m_Measures) {
      for (int i = 0; i < m->GetMeasCount(); ++i) {
        auto* item = new QTreeWidgetItem(lvMeasures);
        item->setText(0, QString::fromStdString(std::string(a->GetName()) + ": " + m->GetInfo(i)));
        buffer[0] = 0;
        m->GetMeasValueAndUnit(static_cast<unsigned long long>(i), buffer, sizeof buffer);
        item->setText(1, QString::fromUtf8(buffer));
        item->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
        item->setData(0, Qt::UserRole, QVariant::fromValue(static_cast<void*>(m.get())));
      }
    }
  }
  BtnMeasEdit->setEnabled(Current(lvMeasures) != nullptr);
  BtnMeasErase->setEnabled(Current(lvMeasures) != nullptr);
}

double TFormListenerErp::GetThreshold() const {
  bool ok = false;
  const double v = cbThreshold->currentText().trimmed().toDouble(&ok);
  return ok && v > 0.0 && v <= 1.0 ? v : -1.0;
}

void TFormListenerErp::lvErpListSelectItem() {
  AverageTypeBase* main = Selected(lvErpList);
  if (main) {
    if (TraxEP* trax = Trax()) trax->SetAverage1(main);
    m_averages.SetMainAvg(main);
  }
  UpdateErpControls();
  FillSecondListERP();
  UpdateErpControls();
  // The toolbar's average box, the status line and the commands of the
  // window act on the main average chosen here.
  if (TracceEP* window = Window(); window && main) window->ShowChosenAverages();
  TouchTrace();
}

void TFormListenerErp::lvErpSecondListSelectItem() {
  TraxEP* trax = Trax();
  if (!trax) return;
  if (AverageTypeBase* second = Selected(lvErpSecondList)) {
    trax->SetAverage2(second);
    m_averages.SetSecondAvg(second);
    trax->ShowAverage2(true);
    PassStat();
  } else {
    trax->SetAverage2(nullptr);
    trax->ShowAverage2(false);
    trax->ShowStatValue(cbErpStat->isChecked());
  }
  TouchTrace();
  UpdateErpControls();
  if (TracceEP* window = Window()) window->ShowChosenAverages();
}

void TFormListenerErp::BtnErpNewClick() {
  CreateNewAverage(m_platform, this, m_recording ? m_recording->GetMainFileName().c_str() : "", m_averages,
                   m_recording, 6);
  FillListERP();
}

void TFormListenerErp::Reaverage(AverageTypeBase* average) {
  if (!average) return;
  ErpMacroType const* macro = average->GetMacro();
  if (macro && (macro->m_ArtRejectMode == 1 || macro->m_ArtRejectMode == 2))
    RejectArtifact(m_platform, this, average, m_recording);
  PerformAverage(m_platform, this, average, m_recording, static_cast<AveragingMode::Mode>(GetAvgMode()),
                 GetMaskMode());
  if (TracceEP* window = Window()) {
    window->TrialsChanged();
    return;
  }
  m_averages.ComputeStat();
  PassStat();
  SomethingChanged();
}

void TFormListenerErp::BtnErpProcessClick() { Reaverage(Selected(lvErpList)); }

void TFormListenerErp::BtnViewTrialsClick() {
  AverageTypeBase* main = m_averages.GetMainAvg();
  if (main && selectTrials && selectTrials(main)) Reaverage(main);
}

void TFormListenerErp::BtnErpEditClick() {
  AverageTypeBase* main = Selected(lvErpList);
  if (!main || !main->GetMacro() || !m_recording || !m_recording->GetTIT()) return;
  std::list<SensorType const*> sensors;
  m_recording->GetTIT()->GetSensorsList(sensors, Sensor::Physical);
  const ErpMacroType before = *main->GetMacro();
  TFormAverager form(m_traceWindow, "", main->GetMacro(), m_recording->GetEvMgr(), sensors,
                     TFormAverager::Edit);
  if (form.exec() != QDialog::Accepted) return;
  // A macro that finds no trial here averages to none, said in the status
  // line with the triggers left out, rather than keeping the trials of before.
  if (NeedsRecomputeForMacroChange(&before, main->GetMacro())) {
    main->Prepare(m_recording->GetTIT()->GetMtg(), m_recording);
    Reaverage(main);
  }
  FillListERP();
  SomethingChanged();
}

void TFormListenerErp::BtnEraseAverageClick() {
  AverageTypeBase* main = Selected(lvErpList);
  if (!main || m_averages.size() < 2) return;
  std::ostringstream question;
  question << "This will remove the average " << main->GetName() << " (";
  if (main->GetMacro()) main->GetMacro()->GetShortDescrStr(question);
  question << "). Are you sure?";
  if (!askYesNo || !askYesNo(question.str())) return;
  // The drawer lets go of the average before it goes.
  if (TraxEP* trax = Trax()) {
    if (trax->GetAverage2() == main) {
      trax->SetAverage2(nullptr);
      trax->ShowAverage2(false);
    }
    if (trax->GetAverage1() == main) trax->SetAverage1(nullptr);
  }
  if (m_averages.GetSecondAvg() == main) m_averages.SetSecondAvg(nullptr);
  m_averages.Remove(main, &m_listFrame);
  if (TraxEP* trax = Trax(); trax && !trax->GetAverage1()) trax->SetAverage1(m_averages.GetMainAvg());
  // No band may stay of a comparison with the average that goes.
  m_averages.ComputeStat();
  PassStat();
  delete main;
  FillListERP();
  TouchTrace();
}

void TFormListenerErp::cbErpStatClick() {
  const bool on = cbErpStat->isChecked();
  m_averages.EnableStatistics(on);
  PassStat();
  if (TraxEP* trax = Trax()) {
    trax->ShowStatValue(on);
    const double t = GetThreshold();
    if (t >= 0 && t != trax->GetPThreshold()) trax->SetPThreshold(t);
  }
  TouchTrace();
  for (QWidget* w :
       std::initializer_list<QWidget*>{cbThreshold, cbStatCorr, udMinDuration, lblMinDuration, lblThreshold})
    w->setEnabled(on);
}

void TFormListenerErp::cbErpDifferenceClick() {
  if (TraxEP* trax = Trax()) trax->ShowDifference(cbErpDifference->isChecked());
  TouchTrace();
}

void TFormListenerErp::cbThresholdChange() {
  TraxEP* trax = Trax();
  const double t = GetThreshold();
  if (trax && t >= 0 && t != trax->GetPThreshold()) {
    trax->SetPThreshold(t);
    // The focus stays while the value is typed.
    if (m_traceWindow) m_traceWindow->update();
  }
}

void TFormListenerErp::cbStatCorrChange() {
  if (TraxEP* trax = Trax()) trax->SetStatCorrection(cbStatCorr->currentIndex());
  TouchTrace();
}

void TFormListenerErp::ebMinDurationChange() {
  if (TraxEP* trax = Trax()) trax->SetMinStatLenMS(udMinDuration->value());
  const long long rate = m_recording ? m_recording->GetSR() : 0;
  ebMinDurSmpl->setText(QString::number(udMinDuration->value() * rate / 1000));
  TouchTrace();
}

void TFormListenerErp::BtnMeasEditClick() {
  ErpMeasMacro* m = SelectedMeasure();
  AverageTypeBase* a = m ? const_cast<AverageTypeBase*>(m->GetAverage()) : nullptr;
  if (!m || !a || !a->GetMacro()) return;
  const std::string folder = QexAppFolder("MACRO").GetFolder();
  if (EditErpMeasure(this, folder.c_str(), m, a->GetMacro(), a->GetSensorsList())) {
    FillMeasuresList();
    // The marks follow the edited time points.
    TouchTrace();
  }
}

void TFormListenerErp::BtnMeasEraseClick() {
  ErpMeasMacro* m = SelectedMeasure();
  if (!m || !askYesNo || !askYesNo("Are you sure to remove the selected measure?")) return;
  AverageTypeBase* a = const_cast<AverageTypeBase*>(m->GetAverage());
  if (!a || !a->GetMacro()) return;
  a->GetMacro()->m_Measures.remove_if([m](auto const& p) { return p.get() == m; });
  FillMeasuresList();
  // Its marks go from the traces.
  TouchTrace();
}

std::string TFormListenerErp::BtnMeasCopyClick() {
  std::vector<MeasureRow> rows;
  std::map<ErpMeasMacro*, int> seen;
  char buffer[256];
  for (int k = 0; k < lvMeasures->topLevelItemCount(); ++k) {
    auto* m = static_cast<ErpMeasMacro*>(lvMeasures->topLevelItem(k)->data(0, Qt::UserRole).value<void*>());
    if (!m) continue;
    const int n = seen[m]++;
    MeasureRow row;
    row[0] = m->GetAverage() ? m->GetAverage()->GetName() : "";
    row[1] = m->GetInfo(n);
    buffer[0] = 0;
    m->GetMeasValue(static_cast<unsigned long long>(n), buffer, sizeof buffer);
    row[2] = buffer;
    buffer[0] = 0;
    m->GetMeasUnit(static_cast<unsigned long long>(n), buffer, sizeof buffer);
    row[3] = buffer;
    std::ostringstream descr;
    m->GetLongDescrStr(descr, n, "", " ");
    row[4] = descr.str();
    rows.push_back(row);
  }
  const std::string text = ErpMeasuresTable(rows, m_clip);
  if (QClipboard* clipboard = QApplication::clipboard()) clipboard->setText(QString::fromStdString(text));
  return text;
}

void TFormListenerErp::BtnMeasCfgClick() {
  if (editClipboardOptions) editClipboardOptions(m_clip);
}

void TFormListenerErp::FormActivate() {
  m_averages.EnableStatistics(cbErpStat->isChecked());
  PassStat();
  if (TraxEP* trax = Trax()) {
    trax->ShowStatValue(cbErpStat->isChecked());
    if (GetThreshold() > 0) trax->SetPThreshold(GetThreshold());
  }
  SomethingChanged();
  cbErpStatClick();
}

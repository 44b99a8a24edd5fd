/*
 * Edits the display settings of a montage's channels through a list and four combo boxes. A user's
 * pick in a combo goes through ApplyCombo into the working copy for the chosen rows, and the list
 * is then rewritten from that copy. In the other direction, a change of selection or focus makes
 * ShowCommonSettings set the combos from the chosen channels. A row's number is its channel's
 * index throughout, so rows must stay in channel order. SetupWindow fills the controls, and done
 * writes the copy back on OK.
 */
#include "formkit/montages/chninfo.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <cstdio>
#include <set>
#include <string>

#include "formkit/formkit.h"
#include "formkit/helpers/columnfit.h"
#include "formkit/helpers/listrows.h"
#include "tracecore/recording/channels.h"
#include "tracecore/recording/sensitivity.h"
#include "widgets/widgetextras/pmodule.h"

namespace {

constexpr int kTitleLimit = 31;
constexpr int kColumns = 6;

QString Q(std::string const& s) { return QString::fromStdString(s); }

// Gives the widget its identifier and returns it with its own type, so that creation and numbering
// fit in one expression.
template <class W>
W* Item(W* widget, int id) {
  widgetextras::SetItemId(widget, id);
  return widget;
}

}  // namespace

// A null montage gives an empty working copy and leaves m_pMtg null, which done checks before it
// writes back.
ChnInfoDlg::ChnInfoDlg(QWidget* parent, MontageType* montage, bool rectify)
    : PDialog(parent, kTemplateId, FormKitModule()),
      m_rectifyOption(rectify),
      m_pMtg(montage),
      m_Mtg(montage ? *montage : MontageType()) {
  setWindowTitle("Trace Settings");

  auto* options = Item(new QGroupBox("Trace Display Options", this), IDC_OPTIONS_GROUP);
  m_sens = Item(new QComboBox(options), IDC_SENS);
  m_polarity = Item(new QComboBox(options), IDC_POLARITY);
  m_rectify = Item(new QComboBox(options), IDC_RECTIFY);
  m_display = Item(new QComboBox(options), IDC_DISPLAY);
  auto* grid = new QGridLayout(options);
  grid->addWidget(Item(new QLabel("Sensitivity", options), IDC_SENS_LABEL), 0, 0);
  grid->addWidget(m_sens, 0, 1);
  grid->addWidget(Item(new QLabel("Polarity", options), IDC_POLARITY_LABEL), 1, 0);
  grid->addWidget(m_polarity, 1, 1);
  grid->addWidget(Item(new QLabel("Rectify", options), IDC_RECTIFY_LABEL), 2, 0);
  grid->addWidget(m_rectify, 2, 1);
  grid->addWidget(Item(new QLabel("Display status", options), IDC_DISPLAY_LABEL), 3, 0);
  grid->addWidget(m_display, 3, 1);
  for (QComboBox* c : {m_sens, m_polarity, m_rectify, m_display}) c->setMinimumWidth(120);

  auto* groups = Item(new QGroupBox("Trace Group Selection", this), IDC_GROUPS_GROUP);
  m_eeg = Item(new QCheckBox("EEG", groups), IDC_EEG);
  m_poly = Item(new QCheckBox("Polygraphic", groups), IDC_POLYGRAPHIC);
  m_others = Item(new QCheckBox("Other Groups", groups), IDC_OTHERS);
  auto* groupLayout = new QVBoxLayout(groups);
  for (QCheckBox* c : {m_eeg, m_poly, m_others}) groupLayout->addWidget(c);

  m_list = Item(new QTreeWidget(this), IDC_LIST);
  m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
  m_list->setColumnCount(kColumns);
  m_list->setMinimumSize(420, 330);

  formkit::LayOutListDialog(this, m_list, {options, groups});
  for (QComboBox* combo : {m_sens, m_polarity, m_rectify, m_display}) {
    // The identifier is read back from the object name as a decimal number. A name that is no
    // number would give 0, for which Combo returns null and ApplyCombo does nothing.
    const int id = combo->objectName().toInt();
    // The activated signal comes only from a user's pick, so the setCurrentIndex calls in
    // SetupWindow and ShowCommonSettings do not write settings into channels.
    connect(combo, &QComboBox::activated, this, [this, id] { ApplyCombo(id); });
  }
  // Both signals are needed because the chosen rows include the focused one, which can change
  // while the selection stays the same.
  connect(m_list, &QTreeWidget::itemSelectionChanged, this, [this] { ShowCommonSettings(); });
  connect(m_list, &QTreeWidget::currentItemChanged, this, [this] { ShowCommonSettings(); });
  for (QCheckBox* box : {m_eeg, m_poly, m_others})
    connect(box, &QCheckBox::clicked, this, [this] {
      if (!m_busy) SelectGroups();
    });
}

ChnInfoDlg::~ChnInfoDlg() = default;

std::string ChnInfoDlg::Msg(char const* section, char const* key) const {
  // Without a module the key itself serves as the text.
  return GetModule() ? GetModule()->GetMsg2(section, key) : std::string(key);
}

QComboBox* ChnInfoDlg::Combo(int id) const {
  switch (id) {
    case IDC_SENS:
      return m_sens;
    case IDC_POLARITY:
      return m_polarity;
    case IDC_DISPLAY:
      return m_display;
    case IDC_RECTIFY:
      return m_rectify;
    default:
      return nullptr;
  }
}

QCheckBox* ChnInfoDlg::GroupBox(int id) const {
  return id == IDC_EEG ? m_eeg : id == IDC_POLYGRAPHIC ? m_poly : id == IDC_OTHERS ? m_others : nullptr;
}

void ChnInfoDlg::SetupWindow() {
  PDialog::SetupWindow();
  SetDlgItemMsg("IDCHN_CB_DIFFERENT", IDC_OTHERS);
  SetDlgItemMsg("IDCHN_CB_POLYGRAPHIC", IDC_POLYGRAPHIC);
  SetDlgItemMsg("IDCHN_CB_CEPHALIC", IDC_EEG);
  SetDlgItemMsg("IDCHN_ST_DISPLAYSTATUS", IDC_DISPLAY_LABEL);
  SetDlgItemMsg("IDCHN_ST_POLARITY", IDC_POLARITY_LABEL);
  SetDlgItemMsg("IDCHN_ST_SENSITIVITY", IDC_SENS_LABEL);
  SetDlgItemMsg("IDCHN_ST_RECTIFY", IDC_RECTIFY_LABEL);
  SetDlgItemMsg("IDCHN_RG_TRACEOPTIONS", IDC_OPTIONS_GROUP);
  SetDlgItemMsg("IDCHN_RG_GROUPSELECTION", IDC_GROUPS_GROUP);

  // "<caption> = <montage name>)": the caption text ends with "(Montage".
  char caption[256];
  // The title is limited to 255 bytes, so a very long montage name is cut rather than overrunning
  // the buffer.
  std::snprintf(caption, sizeof caption, "%s = %s)", Msg("ChnInfoDlg", "Caption").c_str(),
                m_Mtg.GetName().c_str());
  setWindowTitle(QString::fromUtf8(caption));

  static constexpr char const* kTitleKeys[kColumns] = {"LV_BIP_NAME", "LV_BIP_TYPE", "LV_SENS",
                                                       "LV_POLARITY", "LV_DISPLAY",  "LV_RECTIFY"};
  static constexpr Qt::Alignment kAlign[kColumns] = {Qt::AlignLeft, Qt::AlignLeft, Qt::AlignRight,
                                                     Qt::AlignLeft, Qt::AlignLeft, Qt::AlignLeft};
  QStringList headers;
  for (int i = 0; i < kColumns; ++i) {
    m_titles[i] = Msg("ChnInfoDlg", kTitleKeys[i]);
    if (m_titles[i].size() > kTitleLimit) m_titles[i].resize(kTitleLimit);
    headers << Q(m_titles[i]);
  }
  formkit::PrepareReportList(m_list);

  // Adding rows can change the list's current item and so call ShowCommonSettings; the flag keeps
  // it from running on half-filled controls.
  m_busy = true;
  // The order of the keys carries meaning: entry 0 stands for false and entry 1 for true, which is
  // how ApplyCombo writes a setting and ShowCommonSettings finds it again.
  auto fill = [this](QComboBox* combo, std::initializer_list<char const*> keys, int initial) {
    combo->clear();
    for (char const* key : keys) combo->addItem(Q(Msg("Global", key)));
    combo->setCurrentIndex(initial);
  };
  fill(m_display, {"Hide", "Show"}, 1);
  fill(m_rectify, {"No", "Yes"}, 0);
  fill(m_polarity, {"Normal", "Inverted"}, 0);
  m_sens->clear();
  // An entry's position is the sensitivity step that ApplyCombo casts to Sens::ep_height, so the
  // table must be added whole and in order.
  for (char const* text : Sens::szPageHeight) m_sens->addItem(QString::fromUtf8(text));
  m_sens->setCurrentIndex(kInitialSens);
  m_rectify->setEnabled(m_rectifyOption);

  m_list->setHeaderLabels(headers);
  // Every column as wide as its texts: the labels of a BCI2000 recording
  // differ only at their ends ("StimulusCode", "StimulusCodeRes").
  formkit::FitColumnsToText(m_list);
  for (int i = 0; i < kColumns; ++i) m_list->headerItem()->setTextAlignment(i, kAlign[i] | Qt::AlignVCenter);

  m_list->clear();
  // Each channel gets a row, in index order. Skipping or sorting rows here would make RowText and
  // ApplyCombo reach the wrong channel.
  for (unsigned int i = 0; i < m_Mtg.GetNumTraces(); ++i) {
    auto* item = new QTreeWidgetItem(m_list);
    item->setText(0, Q(m_Mtg.GetChn(i)->GetLabel()));
    for (int c = 1; c < kColumns; ++c) {
      item->setText(c, RowText(static_cast<int>(i), c));
      item->setTextAlignment(c, kAlign[c] | Qt::AlignVCenter);
    }
  }
  m_busy = false;
  formkit::WidenToColumns(m_list);
  adjustSize();
}

QString ChnInfoDlg::RowText(int row, int column) const {
  // A negative row is stopped before the cast, which would turn -1 into a huge unsigned index.
  ChnType const* c = row >= 0 ? m_Mtg.GetChn(static_cast<unsigned>(row)) : nullptr;
  if (!c) return {};
  switch (column) {
    case 1:
      return Q(c->GetTypeString());
    case 2:
      // In the channel's own unit: a state's codes are no voltage.
      return QString::fromStdString(
          Sens::PageHeightText(Sens::GetSensIndex(c->GetSens()), Sens::ChannelUnit(*c)));
    case 3:
      return Q(Msg("Global", c->GetPolarity() ? "Inverted" : "Normal"));
    case 4:
      return Q(Msg("Global", c->GetShow() ? "Show" : "Hide"));
    case 5:
      return Q(Msg("Global", c->GetRectify() ? "Yes" : "No"));
    default:
      return {};
  }
}

void ChnInfoDlg::RefreshRows() {
  // Column 0 holds the label, which no combo changes, so rewriting starts at column 1.
  for (int i = 0; i < m_list->topLevelItemCount(); ++i)
    for (int c = 1; c < kColumns; ++c) m_list->topLevelItem(i)->setText(c, RowText(i, c));
  m_list->viewport()->update();
}

void ChnInfoDlg::ApplyCombo(int comboId) {
  QComboBox* combo = Combo(comboId);
  // An index of -1 means the combo has no entry chosen; cast to a sensitivity or compared with 0,
  // it would otherwise be written as a setting.
  if (m_busy || !combo || combo->currentIndex() < 0) return;
  const int index = combo->currentIndex();
  // Only the working copy changes here. With rows 2 and 5 chosen, picking "Hide" (index 0) calls
  // SetShow(false) on channels 2 and 5, and the caller's montage stays as it was until OK.
  for (int row : formkit::ChosenRows(m_list)) {
    ChnType* c = m_Mtg.GetChn(static_cast<unsigned>(row));
    if (!c) continue;
    switch (comboId) {
      case IDC_SENS:
        c->SetSens(static_cast<Sens::ep_height>(index));
        break;
      case IDC_DISPLAY:
        c->SetShow(index != 0);
        break;
      case IDC_POLARITY:
        c->SetPolarity(index != 0);
        break;
      case IDC_RECTIFY:
        c->SetRectify(index != 0);
        break;
      default:
        break;
    }
  }
  RefreshRows();
}

void ChnInfoDlg::ShowCommonSettings() {
  if (m_busy) return;
  // Each set gathers the distinct values of one setting, so a size of one means that the chosen
  // rows agree. Two shown rows and a hidden one give {0, 1} for display, and that combo is left
  // alone; if none of them is inverted, polarity gives {0} and its combo moves to entry 0.
  std::set<int> display, sens, polarity, rectify;
  std::set<std::string> units;
  for (int row : formkit::ChosenRows(m_list)) {
    ChnType const* c = m_Mtg.GetChn(static_cast<unsigned>(row));
    if (!c) continue;
    units.insert(Sens::ChannelUnit(*c));
    display.insert(c->GetShow() ? 1 : 0);
    sens.insert(Sens::GetSensIndex(c->GetSens()));
    polarity.insert(c->GetPolarity() ? 1 : 0);
    rectify.insert(c->GetRectify() ? 1 : 0);
  }
  m_busy = true;
  // The steps in the unit of the chosen rows; rows of different units share
  // the bare numbers (so many of each row's own unit a millimetre), no row the
  // table's microvolts. An entry keeps its step whatever it reads.
  const std::string unit = units.size() == 1 ? *units.begin() : units.empty() ? std::string() : std::string("n/a");
  // Bounded by both the combo and the table, as the combo is still empty before SetupWindow has
  // run.
  for (int i = 0; i < m_sens->count() && i < Sens::kStepCount; ++i)
    m_sens->setItemText(i, QString::fromStdString(Sens::PageHeightText(i, unit)));
  // Mixed values (or no row) leave a combo on the entry it showed.
  auto show = [](QComboBox* combo, std::set<int> const& values) {
    if (values.size() == 1 && *values.begin() >= 0 && *values.begin() < combo->count())
      combo->setCurrentIndex(*values.begin());
  };
  show(m_display, display);
  show(m_sens, sens);
  show(m_polarity, polarity);
  show(m_rectify, rectify);
  m_busy = false;
}

void ChnInfoDlg::SelectGroups() {
  std::vector<int> types;
  // The types are collected in channel order, so that a position in the vector is also a row
  // number. Any selection change that follows comes back through the list's signal and updates the
  // combos.
  for (auto it = m_Mtg.BeginChn(); it != m_Mtg.EndChn(); ++it) types.push_back(it->GetType());
  formkit::SelectRowsOfGroups(m_list, types, m_eeg->isChecked(), m_poly->isChecked(), m_others->isChecked());
}

void ChnInfoDlg::done(int result) {
  // Any result other than Accepted skips this block and leaves the caller's montage untouched.
  if (result == QDialog::Accepted && m_pMtg) {
    *m_pMtg = m_Mtg;
    // Checked after the copy, on the caller's montage. With three channels all hidden, channel 0
    // is switched on; a montage without channels is left alone, having no first channel to show.
    bool anyShown = false;
    for (auto it = m_pMtg->BeginChn(); it != m_pMtg->EndChn(); ++it) anyShown = anyShown || it->GetShow();
    if (!anyShown && m_pMtg->GetNumTraces() > 0) m_pMtg->GetChn(0)->SetShow(true);
  }
  PDialog::done(result);
}

int ViewMontageInfo(QWidget* parent, MontageType* montage, bool rectify) {
  // The dialog keeps the pointer until it closes, so the montage must stay alive while exec runs.
  ChnInfoDlg dialog(parent, montage, rectify);
  // Closing the dialog with Escape also counts as a cancel and returns 2.
  return dialog.exec() == QDialog::Accepted ? 1 : 2;
}

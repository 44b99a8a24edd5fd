/*
 * Fills a list with one row per trace of the recording and keeps the channel's pointer in the row,
 * so that the controls reach the channels through the selected rows. An edit of a value writes to
 * the selected channels, rewrites the value columns from them and then sets the controls from the
 * selection. The group selector and the list's selection follow each other, which rests on one
 * order of entries: "All Types", the types, then the rows. While code fills or selects rows,
 * m_filling keeps the list's signals from being taken for the user's edits. The rows hold bare
 * pointers, so the list must be filled again when the channels are replaced.
 */
#include "viewers/shared/sidebar/formlistenerchn.h"

#include <QBoxLayout>
#include <QButtonGroup>
#include <QColorDialog>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTreeWidget>
#include <list>
#include <set>
#include <string>

#include "plotpanes/traxbase.h"
#include "syscore/msgbox.h"
#include "tracecore/recording/eegfileinfo.h"
#include "tracecore/recording/montage.h"
#include "tracecore/recording/sensitivity.h"
#include "tracecore/recording/traceinfo.h"
#include "tracecore/sensors.h"
#include "viewers/shared/sidebar/sidebartrax.h"
#include "widgets/widgetextras/colors.h"

namespace {
constexpr int kEEGType = 0x20001;
// These must match the order of the headings given to the list in the constructor. Columns 0 (name
// and check box) and 1 (type) come before them.
constexpr int kColumnSens = 2, kColumnColor = 3, kColumnPolarity = 4, kColumnRectify = 5;
// What an entry of the group selector stands for.
constexpr int kRoleKind = Qt::UserRole, kRoleValue = Qt::UserRole + 1;
// The kind decides how kRoleValue is read: a type code for kType, a row number of the list for
// kChannel. The kAllTypes entry carries no value.
enum GroupKind { kAllTypes, kType, kChannel };

// The buttons get the ids 0 and 1 in the order of their texts, so an id doubles as the channel's
// bool: 1 is "Pos. Up" or "Yes". The box belongs to the page and the group to the box, so the
// caller must not delete what it gets.
QButtonGroup* MakeRadioGroup(QWidget* page, QBoxLayout* into, char const* name, char const* title,
                             char const* first, char const* second) {
  auto* box = new QGroupBox(QString::fromUtf8(title), page);
  box->setObjectName(QString::fromUtf8(name));
  auto* layout = new QHBoxLayout(box);
  auto* group = new QButtonGroup(box);
  int id = 0;
  for (char const* text : {first, second}) {
    auto* button = new QRadioButton(QString::fromUtf8(text), box);
    layout->addWidget(button);
    group->addButton(button, id++);
  }
  into->addWidget(box);
  return group;
}
}  // namespace

// A null recording is allowed: the flag listeners then get no flag and the list stays empty. The
// flags are taken from the recording and its trace info as they are at construction.
TFormListenerChn::TFormListenerChn(QWidget* traceWindow, EEGFileInfoType* recording, TraxBase* trax)
    : TFormListener(traceWindow),
      m_pRecording(recording),
      m_pTrax(trax),
      m_hWnd(traceWindow),
      m_lUpdated(this, "ChnPage", recording ? &recording->GetMontageList().m_mfUpdated : nullptr),
      m_lSelection(this, "ChnPage",
                   recording && recording->GetTIT() ? &recording->GetTIT()->m_mfMtgSelChange : nullptr),
      m_lSelected(this, "ChnPage", recording ? &recording->GetMontageList().m_mfSelected : nullptr) {
  setObjectName(QStringLiteral("FormListenerChn"));
  setWindowTitle(QStringLiteral("Channels"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(4, 4, 4, 4);
  auto* grid = new QGridLayout;
  grid->addWidget(new QLabel(QStringLiteral("Chn/Group"), this), 0, 0);
  cbChnGroupType = new QComboBox(this);
  cbChnGroupType->setObjectName(QStringLiteral("cbChnGroupType"));
  cbChnGroupType->setMaxVisibleItems(20);
  grid->addWidget(cbChnGroupType, 0, 1, 1, 2);
  grid->addWidget(new QLabel(QStringLiteral("Sensitivity"), this), 1, 0);
  cbChnSens = new QComboBox(this);
  cbChnSens->setObjectName(QStringLiteral("cbChnSens"));
  cbChnSens->setMaxVisibleItems(20);
  grid->addWidget(cbChnSens, 1, 1, 1, 2);
  grid->addWidget(new QLabel(QStringLiteral("Color"), this), 2, 0);
  imChnColor = new QLabel(this);
  imChnColor->setObjectName(QStringLiteral("imChnColor"));
  imChnColor->setFixedSize(33, 21);
  grid->addWidget(imChnColor, 2, 1);
  BtnChnColor = new QPushButton(QStringLiteral("Color..."), this);
  BtnChnColor->setObjectName(QStringLiteral("BtnChnColor"));
  grid->addWidget(BtnChnColor, 2, 2);
  layout->addLayout(grid);
  auto* radios = new QVBoxLayout;
  rgChnPolarity = MakeRadioGroup(this, radios, "rgChnPolarity", "Polarity", "Neg. Up", "Pos. Up");
  rgChnRectify = MakeRadioGroup(this, radios, "rgChnRectify", "Rectify", "No", "Yes");
  layout->addLayout(radios);
  tcChnTab = new QTabBar(this);
  tcChnTab->setObjectName(QStringLiteral("tcChnTab"));
  for (char const* tab : {"Sens.", "Color", "Polarity", "Rectify"}) tcChnTab->addTab(QString::fromUtf8(tab));
  layout->addWidget(tcChnTab);
  lvChannels = formkit::MakeReportList(
      this, "lvChannels", {"Name", "Type", "Sensitivity", "Color", "Polarity", "Rectify"}, {75, 50, 70, 40});
  // Several rows can be selected together, and an edit then goes to each selected channel.
  lvChannels->setSelectionMode(QAbstractItemView::ExtendedSelection);
  lvChannels->headerItem()->setTextAlignment(kColumnSens, Qt::AlignRight);
  lvChannels->setContextMenuPolicy(Qt::CustomContextMenu);
  layout->addWidget(lvChannels, 1);
  lbChnHidden = new QLabel(this);
  lbChnHidden->setObjectName(QStringLiteral("lbChnHidden"));
  lbChnHidden->setWordWrap(true);
  lbChnHidden->hide();
  layout->addWidget(lbChnHidden);

  PopupMenuChnSelect = new QMenu(this);
  const std::pair<char const*, void (TFormListenerChn::*)()> items[] = {
      {"Show", &TFormListenerChn::Enable1Click},
      {"Hide", &TFormListenerChn::Disable1Click},
      {"Show All", &TFormListenerChn::EnableAll1Click},
      {"Hide All", &TFormListenerChn::DisableAll1Click},
      {"Show All EEG", &TFormListenerChn::EnableAllEEG1Click},
      {"Hide All EEG", &TFormListenerChn::DisableAllEEG1Click},
      {"Show All non-EEG", &TFormListenerChn::ShowAllnonEEG1Click},
      {"Hide All non-EEG", &TFormListenerChn::HideAllnonEEG1Click}};
  // The init-capture copies the handler into the lambda, because the table is local and gone once
  // the constructor returns.
  for (auto const& [text, handler] : items)
    connect(PopupMenuChnSelect->addAction(QString::fromUtf8(text)), &QAction::triggered, this,
            [this, handler = handler] { (this->*handler)(); });

  connect(lvChannels, &QWidget::customContextMenuRequested, this,
          [this](QPoint const& at) { PopupMenuChnSelect->popup(lvChannels->viewport()->mapToGlobal(at)); });
  connect(lvChannels, &QTreeWidget::itemSelectionChanged, this, [this] {
    if (!m_filling) lvChannelsSelectItem();
  });
  // The signal also comes for texts and colours written to the other columns. Column 0 alone holds
  // the check box, so the rest is dropped.
  connect(lvChannels, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* row, int column) {
    if (!m_filling && column == 0) lvChannelsChange(row);
  });
  // "activated" and "idClicked" come from the user's choice and not from setCurrentIndex or
  // setChecked. The page can therefore set these controls from the selection without starting an
  // edit.
  connect(cbChnGroupType, &QComboBox::activated, this, [this](int index) { cbChnGroupTypeChange(index); });
  connect(cbChnSens, &QComboBox::activated, this, [this](int index) { cbChnSensChange(index); });
  connect(BtnChnColor, &QPushButton::clicked, this, [this] { BtnChnColorClick(); });
  connect(rgChnPolarity, &QButtonGroup::idClicked, this, [this](int id) { rgChnPolarityClick(id); });
  connect(rgChnRectify, &QButtonGroup::idClicked, this, [this](int id) { rgChnRectifyClick(id); });
  // Connected after the tabs are added, because adding the first one already changes the current
  // tab. All value columns thus stay visible until the current tab changes.
  connect(tcChnTab, &QTabBar::currentChanged, this, [this] { tcChnTabChange(); });

  // The default way to pick a colour, replaceable from outside. An invalid start colour opens the
  // dialog on white, and the argument is written only when true is returned. A cancelled dialog
  // gives an invalid colour and so false.
  chooseColor = [this](QColor& color) {
    if (!syscore::CanShowWindows()) return false;
    const QColor chosen = QColorDialog::getColor(color.isValid() ? color : Qt::white, this);
    if (!chosen.isValid()) return false;
    color = chosen;
    return true;
  };
  // Comes last, since it fills controls that must all exist by now.
  SomethingChanged();
}

TFormListenerChn::~TFormListenerChn() = default;

void TFormListenerChn::showEvent(QShowEvent* event) {
  TFormListener::showEvent(event);
  FormActivate();
}

void TFormListenerChn::FormActivate() {
  m_lUpdated.Reset();
  m_lSelection.Reset();
  m_lSelected.Reset();
}

// Asked anew at each use, so it follows a change of montage, while the rows stay as last filled.
// It is null without a recording or trace info, and callers have to test for that.
MontageType const* TFormListenerChn::Montage() const {
  EEGTraceInfoType const* trace = m_pRecording ? m_pRecording->GetTIT() : nullptr;
  return trace ? trace->GetMtg() : nullptr;
}

// The pointer has to be stored as void*, as FillListChannels does: value<void*>() gives null for a
// variant of another pointer type. A null row gives null too.
ChnType* TFormListenerChn::RowChannel(QTreeWidgetItem* row) {
  return row ? static_cast<ChnType*>(row->data(0, Qt::UserRole).value<void*>()) : nullptr;
}

// The channels come in row order and are not owned by the caller.
std::vector<ChnType*> TFormListenerChn::SelectedChannels() const {
  std::vector<ChnType*> out;
  for (int i = 0; i < lvChannels->topLevelItemCount(); ++i) {
    QTreeWidgetItem* row = lvChannels->topLevelItem(i);
    if (row->isSelected())
      if (ChnType* chn = RowChannel(row)) out.push_back(chn);
  }
  return out;
}

// The number of type entries in the group selector, hence the offset of its channel entries: with
// 2 types, row 3 is entry 1 + 2 + 3 = 6.
int TFormListenerChn::NumTypes() const {
  MontageType const* montage = Montage();
  return montage ? static_cast<int>(montage->GetChnTypeSet().size()) : 0;
}

// The order matters. The sensitivity entries must exist before UpdateChnControls, which only
// rewrites their texts, and the rows must exist before the group selector, which adds one entry
// for each.
void TFormListenerChn::SomethingChanged() {
  {
    const QSignalBlocker block(cbChnSens);
    cbChnSens->clear();
    for (char const* label : Sens::szPageHeight) cbChnSens->addItem(QString::fromUtf8(label));
  }
  FillListChannels();
  UpdateListChnGroupType();
  UpdateChnControls();
  m_lSelection.Reset();
  m_lUpdated.Reset();
}

// Makes the rows anew, so the selection is lost. Without a recording the list is left as it is;
// with a recording but no trace info it ends up empty.
void TFormListenerChn::FillListChannels() {
  if (!m_pRecording) return;
  EEGTraceInfoType* trace = m_pRecording->GetTIT();
  // Clearing the list and setting the check boxes emit signals. Without this flag they would run
  // the selection and show handlers on a half-filled list.
  m_filling = true;
  lvChannels->setUpdatesEnabled(false);
  lvChannels->clear();
  const unsigned long long n = trace ? trace->GetNumTraces() : 0;
  for (unsigned int i = 0; i < n; ++i) {
    ChnType* chn = trace->GetChn(i);
    // A trace without a channel gets no row, so row numbers can differ from trace numbers: if
    // trace 1 of 0 to 2 has none, trace 2 stands in row 1. Each row therefore has a channel.
    if (!chn) continue;
    auto* row = new QTreeWidgetItem(lvChannels);
    row->setText(0, QString::fromStdString(chn->GetLabel()));
    row->setData(0, Qt::UserRole, QVariant::fromValue(static_cast<void*>(chn)));
    row->setText(1, QString::fromStdString(chn->GetTypeString()));
    row->setFlags(row->flags() | Qt::ItemIsUserCheckable);
    row->setCheckState(0, chn->GetShow() ? Qt::Checked : Qt::Unchecked);
    row->setTextAlignment(kColumnSens, Qt::AlignRight | Qt::AlignVCenter);
    row->setTextAlignment(kColumnPolarity, Qt::AlignCenter);
    row->setTextAlignment(kColumnRectify, Qt::AlignCenter);
  }
  UpdateListChannels();
  lvChannels->setUpdatesEnabled(true);
  m_filling = false;
}

// Rewrites the value columns in place. Names, check boxes and the selection stay, so it can run
// after each edit.
void TFormListenerChn::UpdateListChannels() {
  // FillListChannels calls this with the flag already set. Restoring the old value, rather than
  // clearing it, keeps the flag up for that caller.
  const bool filling = m_filling;
  m_filling = true;
  for (int i = 0; i < lvChannels->topLevelItemCount(); ++i) {
    QTreeWidgetItem* row = lvChannels->topLevelItem(i);
    ChnType const* chn = RowChannel(row);
    if (!chn) continue;
    row->setText(kColumnSens, QString::fromStdString(Sens::PageHeightText(Sens::GetSensIndex(chn->GetSens()),
                                                                          Sens::ChannelUnit(*chn))));
    row->setBackground(kColumnColor, widgetextras::FromColorRef(chn->GetColor()));
    row->setText(kColumnPolarity, chn->GetPolarity() ? QStringLiteral("Pos. Up") : QStringLiteral("Neg. Up"));
    row->setText(kColumnRectify, chn->GetRectify() ? QStringLiteral("Yes") : QStringLiteral("No"));
  }
  m_filling = filling;
  UpdateHiddenCount();
}

void TFormListenerChn::UpdateHiddenCount() {
  // The time marker, the average reference and the global field power are
  // traces the recording computes, not channels of it: the count leaves them out.
  EEGTraceInfoType const* trace = m_pRecording ? m_pRecording->GetTIT() : nullptr;
  // Compared by sensor address. A channel without a sensor position counts as a real one, and
  // without trace info nothing is taken as computed.
  auto computed = [trace](ChnType const* chn) {
    SensorType const* s = chn->GetSensorPos();
    return trace && s && (s == trace->GetSensorTM() || s == trace->GetSensorAR() || s == trace->GetSensorGFP());
  };
  // With 32 rows, one of them computed and 3 of the others not drawn, the label reads "3 of 31
  // channels not shown".
  int hidden = 0, all = 0;
  for (int i = 0; i < lvChannels->topLevelItemCount(); ++i) {
    ChnType const* chn = RowChannel(lvChannels->topLevelItem(i));
    if (!chn || computed(chn)) continue;
    ++all;
    if (!(drawn ? drawn(chn) : chn->GetShow())) ++hidden;
  }
  lbChnHidden->setText(hidden == 1 ? QStringLiteral("1 of %1 channels not shown").arg(all)
                                   : QStringLiteral("%1 of %2 channels not shown").arg(hidden).arg(all));
  lbChnHidden->setVisible(hidden > 0);
}

// Other methods compute indexes into this order. With 2 types and 5 rows, entry 0 is "All Types",
// 1 and 2 are the types, and 3 to 7 are rows 0 to 4.
void TFormListenerChn::UpdateListChnGroupType() {
  const QSignalBlocker block(cbChnGroupType);
  cbChnGroupType->clear();
  cbChnGroupType->addItem(QStringLiteral("All Types"));
  cbChnGroupType->setItemData(0, kAllTypes, kRoleKind);
  MontageType const* montage = Montage();
  if (montage) {
    for (int code : montage->GetChnTypeSet()) {
      cbChnGroupType->addItem(QString::fromStdString(SensorType::GetTypeStringFromCode(code)));
      cbChnGroupType->setItemData(cbChnGroupType->count() - 1, kType, kRoleKind);
      cbChnGroupType->setItemData(cbChnGroupType->count() - 1, code, kRoleValue);
    }
  }
  // Starts on the channel selected in the trace window, if it has a row, and otherwise on no
  // entry. The list's own selection is not touched.
  int selected = -1;
  ChnType const* chosen = m_pTrax ? m_pTrax->GetChnSelected() : nullptr;
  for (int i = 0; i < lvChannels->topLevelItemCount(); ++i) {
    ChnType const* chn = RowChannel(lvChannels->topLevelItem(i));
    cbChnGroupType->addItem(QString::fromStdString(chn->GetLabel()));
    cbChnGroupType->setItemData(cbChnGroupType->count() - 1, kChannel, kRoleKind);
    cbChnGroupType->setItemData(cbChnGroupType->count() - 1, i, kRoleValue);
    if (chosen && chn == chosen) selected = cbChnGroupType->count() - 1;
  }
  cbChnGroupType->setCurrentIndex(selected);
}

// The hatch stands for "no single colour", and the colour argument is then ignored. A new pixmap
// has undefined contents, so both branches fill all of it.
void TFormListenerChn::PaintSwatch(bool hatched, QColor const& color) {
  QPixmap swatch(imChnColor->size());
  QPainter painter(&swatch);
  if (hatched) {
    painter.fillRect(swatch.rect(), Qt::white);
    painter.fillRect(swatch.rect(), QBrush(Qt::red, Qt::DiagCrossPattern));
  } else {
    painter.fillRect(swatch.rect(), color);
  }
  // Painting has to end before the label takes the pixmap.
  painter.end();
  imChnColor->setPixmap(swatch);
}

// An exclusive group does not let its checked button be unchecked, so exclusivity is lifted for
// the moment. An index of -1 matches no id and leaves both buttons off, which shows a mixed or
// empty selection.
void TFormListenerChn::SetRadio(QButtonGroup* group, int index) {
  group->setExclusive(false);
  for (QAbstractButton* button : group->buttons()) button->setChecked(group->id(button) == index);
  group->setExclusive(true);
}

// Each set gathers the distinct values of the selected channels, so a size of 1 means that they
// agree. No selection (size 0) and mixed values (size 2 or more) both leave the control blank:
// sensitivity steps 3 and 5 give index -1.
void TFormListenerChn::UpdateChnControls() {
  std::set<unsigned long> colours;
  std::set<int> sens;
  std::set<bool> polarities, rectify;
  std::set<std::string> units;
  for (ChnType const* chn : SelectedChannels()) {
    units.insert(Sens::ChannelUnit(*chn));
    colours.insert(chn->GetColor());
    sens.insert(Sens::GetSensIndex(chn->GetSens()));
    polarities.insert(chn->GetPolarity());
    rectify.insert(chn->GetRectify());
  }
  SetRadio(rgChnRectify, rectify.size() == 1 ? (*rectify.begin() ? 1 : 0) : -1);
  SetRadio(rgChnPolarity, polarities.size() == 1 ? (*polarities.begin() ? 1 : 0) : -1);
  if (colours.size() == 1) {
    m_dialogColor = widgetextras::FromColorRef(*colours.begin());
    PaintSwatch(false, m_dialogColor);
  } else {
    // Left invalid, so the next colour dialog does not start from the colour of just one of the
    // channels.
    m_dialogColor = QColor();
    PaintSwatch(true, m_dialogColor);
  }
  const QSignalBlocker block(cbChnSens);
  // The steps in the unit of the chosen channels (fT for MEG channels).
  const std::string unit = units.size() == 1 ? *units.begin() : std::string();
  // Only the texts change. An entry's index stays equal to its sensitivity step, and
  // cbChnSensChange casts it on that ground.
  for (int i = 0; i < cbChnSens->count() && i < Sens::kStepCount; ++i)
    cbChnSens->setItemText(i, QString::fromStdString(Sens::PageHeightText(i, unit)));
  cbChnSens->setCurrentIndex(sens.size() == 1 ? *sens.begin() : -1);
}

// Finds the selector entry that describes the selected rows, or -1 if none does. The test for all
// rows comes first, so a list with a single row gives "All Types" once that row is selected.
void TFormListenerChn::lvChannelsSelectItem() {
  const int rows = lvChannels->topLevelItemCount();
  const std::vector<ChnType*> chosen = SelectedChannels();
  int index = -1;
  if (static_cast<int>(chosen.size()) == rows) {
    index = 0;
  } else if (chosen.size() == 1) {
    for (int i = 0; i < rows; ++i)
      if (RowChannel(lvChannels->topLevelItem(i)) == chosen.front()) index = 1 + NumTypes() + i;
  } else {
    // Several rows match a type entry only when they share one type and are as many as the montage
    // has of it. With 19 channels of the second type, selecting all 19 gives index 1 + 1 = 2, and
    // selecting 18 gives -1.
    std::set<int> types;
    for (ChnType const* chn : chosen) types.insert(chn->GetType());
    MontageType const* montage = Montage();
    if (types.size() == 1 && montage) {
      std::list<ChnType const*> ofType;
      montage->GetChnListOfType(ofType, *types.begin());
      if (ofType.size() == chosen.size()) {
        // One local set serves both begin and find, as distance needs iterators of the same
        // container. The position fits the selector because its type entries were added in the
        // order of this set.
        const std::set<int> all = montage->GetChnTypeSet();
        index = 1 + static_cast<int>(std::distance(all.begin(), all.find(*types.begin())));
      }
    }
  }
  {
    const QSignalBlocker block(cbChnGroupType);
    cbChnGroupType->setCurrentIndex(index);
  }
  UpdateChnControls();
}

// The reverse of lvChannelsSelectItem: selects the rows that the chosen entry stands for and
// deselects the others.
void TFormListenerChn::cbChnGroupTypeChange(int index) {
  if (index < 0) return;
  const int kind = cbChnGroupType->itemData(index, kRoleKind).toInt();
  const int value = cbChnGroupType->itemData(index, kRoleValue).toInt();
  // Each setSelected can emit a selection change, which would move the group selector halfway
  // through the loop. The controls are updated once, after the loop.
  m_filling = true;
  for (int i = 0; i < lvChannels->topLevelItemCount(); ++i) {
    QTreeWidgetItem* row = lvChannels->topLevelItem(i);
    ChnType const* chn = RowChannel(row);
    bool select = kind == kAllTypes;
    if (kind == kType) select = chn && chn->GetType() == value;
    if (kind == kChannel) select = i == value;
    row->setSelected(select);
  }
  m_filling = false;
  UpdateChnControls();
}

// Steps are compared, not raw values, so a channel already on the chosen step keeps its exact
// sensitivity. The flag is raised only when a channel was really changed.
void TFormListenerChn::cbChnSensChange(int index) {
  if (lvChannels->topLevelItemCount() == 0) return;
  bool changed = false;
  if (index >= 0 && index < Sens::kStepCount)
    for (ChnType* chn : SelectedChannels())
      if (Sens::GetSensIndex(chn->GetSens()) != index) {
        chn->SetSens(static_cast<Sens::ep_height>(index));
        changed = true;
      }
  if (changed) m_lUpdated.SetFlag();
  UpdateListChannels();
  // Puts the box back to what the selection has, which matters when the choice changed no channel.
  UpdateChnControls();
  sidebar::ReturnFocus(m_hWnd, false);
}

// An empty chooseColor, a cancel or an invalid colour leaves everything as it was.
void TFormListenerChn::BtnChnColorClick() {
  QColor color = m_dialogColor;
  if (!chooseColor || !chooseColor(color) || !color.isValid()) return;
  m_dialogColor = color;
  // Kept in a local, because UpdateChnControls below sets m_dialogColor from the selection and
  // makes it invalid when no row is selected.
  const unsigned long ref = widgetextras::ColorRef(color);
  bool changed = false;
  if (lvChannels->topLevelItemCount() > 0)
    for (ChnType* chn : SelectedChannels())
      if (chn->GetColor() != ref) {
        chn->SetColor(ref);
        changed = true;
      }
  UpdateListChannels();
  UpdateChnControls();
  if (changed) m_lUpdated.SetFlag();
  // Colouring "All Types" or a type is kept in the type-colour table, so that
  // channels of that type made later take the colour too.
  const int group = cbChnGroupType->currentIndex();
  // Entries 0 to NumTypes() are "All Types" and the types; with 2 types, entry 3 is the first
  // channel and is left out. The key is the entry's text, and the table is written even when no
  // channel changed its colour.
  if (group >= 0 && group <= NumTypes())
    ChnType::s_mapStrType2Color[cbChnGroupType->itemText(group).toStdString()] = ref;
}

// Raises no "updated" flag, unlike sensitivity and colour, so the trace window learns of the
// change through the focus.
void TFormListenerChn::rgChnPolarityClick(int index) {
  for (ChnType* chn : SelectedChannels()) chn->SetPolarity(index != 0);
  UpdateListChannels();
  UpdateChnControls();
  sidebar::ReturnFocus(m_hWnd, false);
}

// Works as the polarity does, without the flag, but calls SetRectify only on channels whose value
// differs.
void TFormListenerChn::rgChnRectifyClick(int index) {
  for (ChnType* chn : SelectedChannels())
    if (chn->GetRectify() != (index != 0)) chn->SetRectify(index != 0);
  UpdateListChannels();
  UpdateChnControls();
  sidebar::ReturnFocus(m_hWnd, false);
}

// Runs for the user's click and also for each row whose tick a menu command changes. This is the
// one place where a tick is written to its channel.
void TFormListenerChn::lvChannelsChange(QTreeWidgetItem* row) {
  if (ChnType* chn = RowChannel(row)) {
    const bool show = row->checkState(0) == Qt::Checked;
    if (show != chn->GetShow()) chn->SetShow(show);
  }
  UpdateHiddenCount();
  sidebar::ReturnFocus(m_hWnd, false);
}

// Shows one value column at a time beside the name and type: tab 2 shows column 4 and hides 2, 3
// and 5.
void TFormListenerChn::tcChnTabChange() {
  m_tabChosen = true;
  if (lvChannels->columnCount() <= 5) return;
  const int tab = tcChnTab->currentIndex();
  // Must stay in the order in which the constructor adds the tabs, since the position here is
  // compared with the tab's index.
  const int columns[] = {kColumnSens, kColumnColor, kColumnPolarity, kColumnRectify};
  for (int i = 0; i < 4; ++i) {
    lvChannels->setColumnHidden(columns[i], tab != i);
    if (tab == i) lvChannels->setColumnWidth(columns[i], 70);
  }
}

// Leaves m_filling alone on purpose: the change signal of each tick has to reach lvChannelsChange,
// or the channels would not be shown or hidden. An empty filter takes every row; a given one is
// not called for a row without a channel.
void TFormListenerChn::SetRowsChecked(std::function<bool(ChnType const*)> const& which, bool check,
                                      bool selectedOnly) {
  for (int i = 0; i < lvChannels->topLevelItemCount(); ++i) {
    QTreeWidgetItem* row = lvChannels->topLevelItem(i);
    if (selectedOnly && !row->isSelected()) continue;
    ChnType const* chn = RowChannel(row);
    if (which && (!chn || !which(chn))) continue;
    row->setCheckState(0, check ? Qt::Checked : Qt::Unchecked);
  }
}

// An empty filter with selectedOnly set: these two act on the selected rows, whatever their type.
void TFormListenerChn::Enable1Click() { SetRowsChecked({}, true, true); }
void TFormListenerChn::Disable1Click() { SetRowsChecked({}, false, true); }
void TFormListenerChn::EnableAll1Click() { SetRowsChecked({}, true, false); }
void TFormListenerChn::DisableAll1Click() {
  // Without rows there is no item 0 to tick below.
  if (lvChannels->topLevelItemCount() == 0) return;
  SetRowsChecked({}, false, false);
  // One channel always stays shown.
  lvChannels->topLevelItem(0)->setCheckState(0, Qt::Checked);
}
// Rows of other types keep their ticks, so this adds to what is shown and does not replace it.
void TFormListenerChn::EnableAllEEG1Click() {
  SetRowsChecked([](ChnType const* c) { return c->GetType() == kEEGType; }, true, false);
}
void TFormListenerChn::DisableAllEEG1Click() {
  SetRowsChecked([](ChnType const* c) { return c->GetType() == kEEGType; }, false, false);
}
// Takes every type other than kEEGType and leaves the EEG rows as they are.
void TFormListenerChn::ShowAllnonEEG1Click() {
  SetRowsChecked([](ChnType const* c) { return c->GetType() != kEEGType; }, true, false);
}
void TFormListenerChn::HideAllnonEEG1Click() {
  SetRowsChecked([](ChnType const* c) { return c->GetType() != kEEGType; }, false, false);
}

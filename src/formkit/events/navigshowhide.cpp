/*
 * Lists event types with their navigator drawing attributes and lets the user change display,
 * vertical position and colour for the selected rows. The constructor copies the caller's map, and
 * every edit goes into that copy; accepting the dialog writes the whole copy back, while
 * cancelling leaves the caller's map as it was. Each row carries its type pointer, which is the
 * key into the copy. A selection change loads the controls from the copy, and the control handlers
 * write back to the selected rows. Because loading the controls fires the same signals as typing,
 * a shared busy flag silences the handlers meanwhile.
 */
#include "formkit/events/navigshowhide.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPen>
#include <QPixmap>
#include <QPushButton>
#include <QSpinBox>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <optional>
#include <set>
#include <string>
#include <utility>

#include "formkit/helpers/columnfit.h"
#include "syscore/msgbox.h"
#include "syscore/window.h"
#include "tracecore/events/eventtypes.h"
#include "widgets/widgetextras/colors.h"

DrawAttr& DrawAttr::operator=(DrawAttr const& other) {
  // Self-assignment returns early, so the pen already made is kept.
  if (this == &other) return *this;
  Color = other.Color;
  StartYPerc = other.StartYPerc;
  StopYPerc = other.StopYPerc;
  ShowBar = other.ShowBar;
  ShowTip = other.ShowTip;
  ShowTrax = other.ShowTrax;
  // The target's old pen may have another colour, so it is dropped and the next GetPen builds one
  // from the new Color. The copy constructor goes through here too, so a copy starts without a
  // pen.
  Pen.reset();
  return *this;
}

DrawAttr::~DrawAttr() = default;

bool DrawAttr::SameValues(DrawAttr const& o) const {
  return Color == o.Color && StartYPerc == o.StartYPerc && StopYPerc == o.StopYPerc && ShowBar == o.ShowBar &&
         ShowTip == o.ShowTip && ShowTrax == o.ShowTrax;
}

// An existing pen is not compared with Color: writing Color directly keeps the old pen, and it is
// assignment that drops it. The returned reference lasts until this object is assigned from
// another or destroyed.
QPen const& DrawAttr::GetPen() {
  if (!Pen) Pen = std::make_unique<QPen>(widgetextras::FromColorRef(Color), 1);
  return *Pen;
}

std::string EventClassLabel(XEventType const* type) {
  std::string label = GetClassLabel(type);
  // A null type returns here even with an empty label, so GetClass below is never called on null.
  if (!label.empty() || !type) return label;
  if (type->GetClass() == Event::Class::Spot) return "Spot";
  if (type->GetClass() == Event::Class::State) return "State";
  return "Unknown";
}

namespace {

// Positions are percents of the navigator's height, from above it (-100) to
// below it (200), as the up-downs offer them.
constexpr int kMinPerc = -100, kMaxPerc = 200;

// The position a text gives: a whole number within the range, or none.
std::optional<int> Percent(QString const& text) {
  bool ok = false;
  // toInt clears ok for empty text, a fraction such as "12.5", letters, or a number too large for
  // int. So " 40 " gives 40, while "12.5" and "201" give none; both ends, -100 and 200, are
  // accepted.
  const int v = text.trimmed().toInt(&ok);
  if (!ok || v < kMinPerc || v > kMaxPerc) return std::nullopt;
  return v;
}

}  // namespace

// A null table gives an empty list. The map keys are used as live objects while the dialog is
// open, so the event types must outlive it.
TNavigShowHideForm::TNavigShowHideForm(QWidget* parent, DrawAttrMap* table)
    : QDialog(parent), m_table(table), m_copy(table ? *table : DrawAttrMap()) {
  setObjectName("NavigShowHideForm");
  setWindowTitle("Show/Hide");
  resize(581, 407);
  auto* top = new QVBoxLayout(this);
  auto* preview = new QWidget;  // pbNagivPreview: nothing is drawn in it
  preview->setObjectName("pbNagivPreview");
  preview->setFixedHeight(9);
  top->addWidget(preview);
  lvEvTypes = new QTreeWidget;
  lvEvTypes->setObjectName("lvEvTypes");
  lvEvTypes->setRootIsDecorated(false);
  lvEvTypes->setSelectionMode(QAbstractItemView::ExtendedSelection);
  lvEvTypes->setSelectionBehavior(QAbstractItemView::SelectRows);
  // The order must match the Column enum, since the rows are filled and painted by those indexes.
  lvEvTypes->setHeaderLabels({"Name", "Type", "State", "Start Pos [%]", "Stop Pos [%]", "Color"});
  const int widths[] = {120, 100, 45, 80, 80, 45};
  for (int c = 0; c < 6; ++c) lvEvTypes->setColumnWidth(c, widths[c]);
  // State names of a BCI2000 run ("StimulusCodeRes" beside "StimulusCode")
  // differ at their ends: the name column takes its longest name and the
  // list scrolls sideways when it is too narrow for the columns.
  formkit::FitColumnsKeepingNames(lvEvTypes, ColName);
  top->addWidget(lvEvTypes, 1);

  auto* controls = new QHBoxLayout;
  cbDisplay = new QCheckBox("Display");
  cbDisplay->setObjectName("cbDisplay");
  // The third state stands for a selection whose rows differ, or for no selection at all.
  cbDisplay->setTristate(true);
  cbDisplay->setCheckState(Qt::PartiallyChecked);
  controls->addWidget(cbDisplay);
  auto pos = [&](char const* label, char const* edit, char const* updown, QLineEdit*& le, QSpinBox*& ud) {
    controls->addWidget(new QLabel(label));
    le = new QLineEdit("0");
    le->setObjectName(edit);
    le->setMaximumWidth(60);
    ud = new QSpinBox;
    ud->setObjectName(updown);
    ud->setRange(-100, 200);
    ud->setButtonSymbols(QAbstractSpinBox::UpDownArrows);
    // At this width the spin box serves as a pair of arrows; the number is read and typed in the
    // line edit beside it.
    ud->setMaximumWidth(20);
    controls->addWidget(le);
    controls->addWidget(ud);
  };
  pos("Start Pos [%]", "leStartPos", "udStartPos", leStartPos, udStartPos);
  pos("Stop Pos [%]", "leStopPos", "udStopPos", leStopPos, udStopPos);
  imColor = new QLabel;
  imColor->setObjectName("imColor");
  imColor->setFixedSize(41, 25);
  controls->addWidget(imColor);
  BitBtnColor = new QPushButton("Color...");
  BitBtnColor->setObjectName("BitBtnColor");
  controls->addWidget(BitBtnColor);
  top->addLayout(controls);

  auto* bottom = new QHBoxLayout;
  auto* filter = new QGroupBox("Filter");
  auto* fl = new QHBoxLayout(filter);
  CBSpot = new QCheckBox("Spot");
  CBSpot->setObjectName("CBSpot");
  CBState = new QCheckBox("State");
  CBState->setObjectName("CBState");
  CBOthers = new QCheckBox("Others");
  CBOthers->setObjectName("CBOthers");
  // Hidden, but ApplyFilter still reads it: while it is unchecked, rows that are neither spot nor
  // state get deselected.
  CBOthers->hide();
  fl->addWidget(CBSpot);
  fl->addWidget(CBState);
  fl->addWidget(CBOthers);
  bottom->addWidget(filter);
  bottom->addStretch();
  auto* ok = new QPushButton("OK");
  ok->setObjectName("BitBtn1");
  auto* cancel = new QPushButton("Cancel");
  cancel->setObjectName("BitBtn2");
  bottom->addWidget(ok);
  bottom->addWidget(cancel);
  // Enter, after typing a position, confirms the dialog; the colour dialog
  // opens only when its button is pressed.
  BitBtnColor->setAutoDefault(false);
  ok->setDefault(true);
  top->addLayout(bottom);

  connect(lvEvTypes, &QTreeWidget::itemSelectionChanged, this, &TNavigShowHideForm::lvEvTypesSelectItem);
  // clicked is not emitted by setCheckState, so loading the box for a new selection does not write
  // back to the rows.
  connect(cbDisplay, &QCheckBox::clicked, this, &TNavigShowHideForm::cbDisplayClick);
  connect(leStartPos, &QLineEdit::textChanged, this, &TNavigShowHideForm::leStartPosChange);
  connect(leStopPos, &QLineEdit::textChanged, this, &TNavigShowHideForm::leStopPosChange);
  // An arrow press goes through the edit: the new text fires textChanged, and PosChange then
  // updates the rows. The up-down has no other path to the data.
  connect(udStartPos, &QSpinBox::valueChanged, this, [this](int v) {
    if (!m_busy) leStartPos->setText(QString::number(v));
  });
  connect(udStopPos, &QSpinBox::valueChanged, this, [this](int v) {
    if (!m_busy) leStopPos->setText(QString::number(v));
  });
  connect(BitBtnColor, &QPushButton::clicked, this, &TNavigShowHideForm::BitBtnColorClick);
  connect(CBSpot, &QCheckBox::clicked, this, &TNavigShowHideForm::CBSpotClick);
  connect(CBState, &QCheckBox::clicked, this, &TNavigShowHideForm::CBStateClick);
  connect(ok, &QPushButton::clicked, this, &TNavigShowHideForm::ButOK);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  FillList();
  ShowColor(kNoColor);
}

TNavigShowHideForm::~TNavigShowHideForm() = default;

void TNavigShowHideForm::FillList() {
  // The previous flag is put back at the end rather than cleared, so a caller that already holds
  // it stays protected.
  const bool busy = m_busy;
  m_busy = true;
  lvEvTypes->clear();
  // Rows come in the map's key order, which is by pointer and not by name.
  for (auto const& [type, attr] : m_copy) {
    auto* item = new QTreeWidgetItem(lvEvTypes);
    item->setText(ColName, QString::fromUtf8(type ? type->GetLabel() : ""));
    item->setText(ColType, QString::fromStdString(EventClassLabel(type)));
    item->setText(ColState, attr.ShowBar ? "On" : "Off");
    item->setText(ColStart, QString::number(attr.StartYPerc) + " %");
    item->setText(ColStop, QString::number(attr.StopYPerc) + " %");
    item->setTextAlignment(ColStart, Qt::AlignRight | Qt::AlignVCenter);
    item->setTextAlignment(ColStop, Qt::AlignRight | Qt::AlignVCenter);
    // The pointer is stored as an integer in the name column's user role. The other methods cast
    // it back to find the row's entry, so both sides must keep the same role and integer type.
    item->setData(0, Qt::UserRole, QVariant::fromValue(reinterpret_cast<quintptr>(type)));
  }
  PaintColorCells();
  m_busy = busy;
}

void TNavigShowHideForm::PaintColorCells() {
  for (int i = 0; i < lvEvTypes->topLevelItemCount(); ++i) {
    QTreeWidgetItem* item = lvEvTypes->topLevelItem(i);
    auto* type = reinterpret_cast<XEventType const*>(item->data(0, Qt::UserRole).value<quintptr>());
    // Looking up with find, not with the index operator, keeps painting from adding entries to the
    // copy.
    auto found = m_copy.find(type);
    if (found != m_copy.end()) item->setBackground(ColColor, widgetextras::FromColorRef(found->second.Color));
  }
}

std::vector<XEventType const*> TNavigShowHideForm::SelectedTypes() const {
  std::vector<XEventType const*> out;
  for (int i = 0; i < lvEvTypes->topLevelItemCount(); ++i)
    if (QTreeWidgetItem* item = lvEvTypes->topLevelItem(i); item->isSelected())
      out.push_back(reinterpret_cast<XEventType const*>(item->data(0, Qt::UserRole).value<quintptr>()));
  return out;
}

void TNavigShowHideForm::ShowColor(std::uint32_t color) {
  // Remembered because BitBtnColorClick opens the colour dialog at this value. kNoColor has bits
  // above the three colour bytes, so it differs from any plain red-green-blue value.
  m_shownColor = color;
  QPixmap picture(41, 25);
  picture.fill(color == kNoColor ? palette().color(QPalette::Window) : widgetextras::FromColorRef(color));
  imColor->setPixmap(picture);
}

// Collects the selected rows' values in sets: a set of size one means that the rows agree and the
// value can be shown. Starts of 50 and 50 show 50; 50 and 70 give two values, so the edit is
// emptied and its arrows are hidden. An empty selection leaves the sets empty and is shown like a
// mixed one.
void TNavigShowHideForm::lvEvTypesSelectItem() {
  if (m_busy) return;
  // Without this, filling the edits below would fire PosChange and write to the rows while they
  // are only being displayed.
  m_busy = true;
  std::set<bool> shown;
  std::set<std::int32_t> starts, stops;
  std::set<std::uint32_t> colors;
  m_selectedPos.clear();
  for (XEventType const* type : SelectedTypes()) {
    DrawAttr const& a = m_copy[type];
    m_selectedPos[type] = {a.StartYPerc, a.StopYPerc};
    shown.insert(a.ShowBar);
    starts.insert(a.StartYPerc);
    stops.insert(a.StopYPerc);
    colors.insert(a.Color);
  }
  ShowColor(colors.size() == 1 ? *colors.begin() : kNoColor);
  auto position = [](std::set<std::int32_t> const& values, QSpinBox* ud, QLineEdit* le) {
    const bool one = values.size() == 1;
    ud->setEnabled(one);
    ud->setVisible(one);
    if (one) {
      // A stored 250 puts the up-down at 200, while the edit gets 250.
      ud->setValue(std::clamp(*values.begin(), -100, 200));
      // The edit shows the value itself, also outside the up-down's range.
      le->setText(QString::number(*values.begin()));
    } else {
      le->clear();
    }
  };
  position(starts, udStartPos, leStartPos);
  position(stops, udStopPos, leStopPos);
  cbDisplay->setCheckState(shown.size() == 1 ? (*shown.begin() ? Qt::Checked : Qt::Unchecked)
                                             : Qt::PartiallyChecked);
  m_busy = false;
}

// Applies the edit's text to the selected rows at each keystroke. With rows at 10 and 30 selected,
// typing 5 sets both to 5, and deleting it gives back 10 and 30, because m_selectedPos is refilled
// on a selection change and not here.
void TNavigShowHideForm::PosChange(bool start) {
  if (m_busy) return;
  QLineEdit* edit = start ? leStartPos : leStopPos;
  // A text that is no position (a sign typed first, letters, 500) leaves the
  // rows as they were before the edit began, not at the last number on the
  // way to it (the 50 of a 500 typed); OK refuses it in words.
  const std::optional<int> value = Percent(edit->text());
  for (int i = 0; i < lvEvTypes->topLevelItemCount(); ++i) {
    QTreeWidgetItem* item = lvEvTypes->topLevelItem(i);
    if (!item->isSelected()) continue;
    auto* type = reinterpret_cast<XEventType const*>(item->data(0, Qt::UserRole).value<quintptr>());
    std::int32_t shown = 0;
    if (value) {
      shown = *value;
    } else {
      auto found = m_selectedPos.find(type);
      if (found == m_selectedPos.end()) continue;
      shown = start ? found->second.first : found->second.second;
    }
    (start ? m_copy[type].StartYPerc : m_copy[type].StopYPerc) = shown;
    item->setText(start ? ColStart : ColStop, QString::number(shown) + " %");
  }
}

void TNavigShowHideForm::leStartPosChange() { PosChange(true); }
void TNavigShowHideForm::leStopPosChange() { PosChange(false); }

// Qt steps a tristate box from unchecked to partly checked on a click, so that state is turned
// into checked here. A user's click therefore ends in on or off, never in mixed.
void TNavigShowHideForm::cbDisplayClick() {
  // A click on the grayed box checks it.
  if (cbDisplay->checkState() == Qt::PartiallyChecked) cbDisplay->setCheckState(Qt::Checked);
  const bool on = cbDisplay->checkState() == Qt::Checked;
  for (XEventType const* type : SelectedTypes()) m_copy[type].ShowBar = on;
}

void TNavigShowHideForm::BitBtnColorClick() {
  if (!syscore::CanShowWindows()) return;
  const QColor start =
      m_shownColor == kNoColor ? QColor(Qt::white) : widgetextras::FromColorRef(m_shownColor);
  const QColor chosen = QColorDialog::getColor(start, this);
  // A cancelled colour dialog returns an invalid colour, and the rows keep theirs.
  if (chosen.isValid()) ApplyColor(static_cast<std::uint32_t>(widgetextras::ColorRef(chosen)));
}

void TNavigShowHideForm::ApplyColor(std::uint32_t color) {
  for (XEventType const* type : SelectedTypes()) m_copy[type].Color = color;
  PaintColorCells();
}

// The filter selects rows and hides none: it replaces the current selection with the rows whose
// class box is checked. With Spot checked and State not, spot rows become selected and state rows
// deselected, whatever was picked by hand before.
void TNavigShowHideForm::ApplyFilter() {
  // Each setSelected may fire the selection handler; the flag holds those calls back so that the
  // controls are loaded once, at the end.
  m_busy = true;
  for (int i = 0; i < lvEvTypes->topLevelItemCount(); ++i) {
    QTreeWidgetItem* item = lvEvTypes->topLevelItem(i);
    auto* type = reinterpret_cast<XEventType const*>(item->data(0, Qt::UserRole).value<quintptr>());
    // A null type has no class to ask for and counts as Unknown, so it follows CBOthers.
    const Event::Class::enClass cls = type ? type->GetClass() : Event::Class::Unknown;
    bool on = CBOthers->isChecked();
    if (cls == Event::Class::Spot) on = CBSpot->isChecked();
    if (cls == Event::Class::State) on = CBState->isChecked();
    item->setSelected(on);
  }
  m_busy = false;
  // The flag must be cleared before this call, or the handler would return at once and the
  // controls would still show the old selection.
  lvEvTypesSelectItem();
  lvEvTypes->viewport()->update();
}

void TNavigShowHideForm::ButOK() {
  for (auto [edit, label] : {std::pair{leStartPos, "Start Pos [%]"}, std::pair{leStopPos, "Stop Pos [%]"}}) {
    // An empty edit passes, as it is the normal state for a mixed or missing selection; the rows
    // then hold their own values.
    if (edit->text().isEmpty() || Percent(edit->text())) continue;
    platform::BoxRequest box;
    box.caption = "Show/Hide";
    box.text = std::string(label) + ": \"" + edit->text().toStdString() + "\" is not a whole number from " +
               std::to_string(kMinPerc) + " to " + std::to_string(kMaxPerc) + ".";
    box.icon = platform::BoxIcon::Warning;
    MSWindow window(this);
    syscore::ShowBox(box, &window);
    edit->setFocus();
    edit->selectAll();
    // The dialog stays open with the refused text selected, and the caller's table is untouched.
    return;
  }
  // Copying the entries leaves their pens behind, so the caller's next GetPen on each entry uses
  // the chosen colour. With a null table the dialog is still accepted, but nothing is handed back.
  if (m_table) *m_table = m_copy;
  lvEvTypes->clear();
  accept();
}

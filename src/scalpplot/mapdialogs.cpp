/*
 * Builds two dialogs over an AbstractMap and the two AbstractMap methods that run them modally.
 * The setup dialog works on its own copy of the electrode list and hands every choice to the map
 * only when OK is pressed, so Cancel leaves the map as it was. The range dialog writes its limits
 * to the per-user settings file, if one is named, and to the map. SelectRangeDlg then reads that
 * file back and sets the range again, so with a file the stored values are the ones the map ends
 * up with.
 */
#include "scalpplot/mapdialogs.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <cmath>
#include <cstdlib>

#include "platform/os/inifile.h"
#include "platform/os/msgsink.h"
#include "scalpplot/abstractmap.h"
#include "syscore/intl.h"
#include "syscore/localefmt.h"
#include "syscore/msgbox.h"
#include "syscore/window.h"

namespace scalpplot {
namespace {

// Returns the widget it was given, so a control can be created, named and stored or added to a
// layout in one expression.
template <class T>
T* Named(T* widget, const char* id) {
  widget->setObjectName(id);
  return widget;
}

// Only the reject side is wired here. The caller connects accepted to its own Confirm, because
// each dialog must apply its input, or may refuse it, before it closes.
QDialogButtonBox* OkCancel(QDialog* dialog) {
  auto* buttons = new QDialogButtonBox(dialog);
  Named(buttons->addButton("OK", QDialogButtonBox::AcceptRole), "1")->setDefault(true);
  Named(buttons->addButton("Cancel", QDialogButtonBox::RejectRole), "2");
  QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
  return buttons;
}

// A limit typed by the user: a whole number text (a point as decimal mark).
bool ParseLimit(QString const& text, double& value) {
  const QByteArray bytes = text.trimmed().left(31).toLatin1();
  if (bytes.isEmpty()) return false;
  // strtod takes its decimal mark from the current C locale, so this object has to stay alive
  // until the conversion is done.
  TempNumEngLocale english;
  char* end = nullptr;
  value = std::strtod(bytes.constData(), &end);
  // The whole text must be consumed: "12x" stops at the x and is refused. strtod also reads "inf"
  // and "nan", which the finite test turns down.
  return end && *end == 0 && std::isfinite(value);
}

}  // namespace

MapSetupDialog::MapSetupDialog(AbstractMap* map, QWidget* owner) : QDialog(owner), m_map(map) {
  setObjectName("1606");
  setWindowTitle("Map Setup");
  m_electrodes = map->GetElectrodes();
  auto* group = Named(new QGroupBox("Interpolation Algorithm", this), "305");
  m_algorithms = Named(new QListWidget(group), "306");
  m_algorithms->setSelectionMode(QAbstractItemView::SingleSelection);
  for (auto const& [algo, name] : Interpolator::AlgoNames) m_algorithms->addItem(QString::fromStdString(name));
  // The row number is used as the algorithm's enum value here and is cast back in Confirm, so
  // AlgoNames must iterate in enum order, from 0 and without gaps.
  if (m_algorithms->count() > 0)
    m_algorithms->setCurrentRow(std::min<int>(map->GetComputationAlgo(), m_algorithms->count() - 1));
  auto* groupLayout = new QVBoxLayout(group);
  groupLayout->addWidget(m_algorithms);

  m_nearest = Named(new QSpinBox(this), "304");
  // The inner maximum keeps the range valid, 1 to 1, when the map has no electrodes.
  m_nearest->setRange(1, std::max<int>(1, static_cast<int>(m_electrodes.size())));
  m_nearest->setValue(map->GetNumNearest());
  m_iso = Named(new QSpinBox(this), "309");
  m_iso->setRange(0, 128);
  m_iso->setValue(map->GetIsoCurves());
  m_invert = Named(new QCheckBox("Invert Colors", this), "307");
  m_invert->setChecked(map->GetInvertPalette());

  m_list = Named(new QListWidget(this), "302");
  m_list->setSelectionMode(QAbstractItemView::MultiSelection);
  m_list->setFlow(QListView::TopToBottom);
  m_list->setWrapping(true);
  m_list->setGridSize(QSize(100, 18));
  for (ElectInfo const& e : m_electrodes) {
    // Passing the list as parent appends the item at once, so row i is electrode i. Confirm relies
    // on that match, so the list must not be sorted.
    auto* item = new QListWidgetItem(QString::fromStdString(e.name), m_list);
    item->setSelected(e.on);
  }

  auto* side = new QGridLayout;
  side->addWidget(Named(new QLabel("Nearest Neighbors", this), "300"), 0, 0);
  side->addWidget(m_nearest, 0, 1);
  side->addWidget(Named(new QLabel("Iso Lines", this), "301"), 1, 0);
  side->addWidget(m_iso, 1, 1);
  side->addWidget(m_invert, 2, 0, 1, 2);
  // Each point of the map takes the electrodes nearest to it: with few of
  // them the group changes along straight lines, which show as seams.
  auto* hint = Named(new QLabel(kNearestHint, this), "308");
  hint->setWordWrap(true);
  m_nearest->setToolTip(kNearestHint);
  side->addWidget(hint, 3, 0, 1, 2);
  auto* top = new QHBoxLayout;
  top->addWidget(group);
  top->addLayout(side);
  auto* buttons = OkCancel(this);
  connect(buttons, &QDialogButtonBox::accepted, this, &MapSetupDialog::Confirm);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addWidget(m_list, 1);
  layout->addWidget(buttons);
  resize(500, 460);
}

void MapSetupDialog::Confirm() {
  int selected = 0;
  for (int i = 0; i < m_list->count() && i < static_cast<int>(m_electrodes.size()); ++i) {
    m_electrodes[i].on = m_list->item(i)->isSelected();
    selected += m_electrodes[i].on;
  }
  // The spin box allows up to the number of all electrodes, but only selected ones take part: 8
  // neighbors with 5 electrodes selected becomes 5, and with none selected it is 0.
  const int nearest = std::min(m_nearest->value(), selected);
  m_map->ChangeElectrode(m_electrodes, nearest, true);
  // currentRow is -1 when no row is current; the maximum turns that into algorithm 0.
  m_map->SetComputationAlgo(static_cast<Interpolator::Algo>(std::max(0, m_algorithms->currentRow())), true);
  m_map->SetInvertPalette(m_invert->isChecked());
  m_map->SetIsoCurves(m_iso->value());
  accept();
}

// The point ends the stripping, so zeros of the whole part survive: "100.00" becomes "100." and
// "2.50" becomes "2.5". ParseLimit accepts the bare point at the end.
std::string ScaleRangeDialog::LimitText(double value) {
  std::string text = GenericLocale().FloatToStrEng(value, 2).substr(0, 31);
  while (!text.empty() && text.back() == '0') text.pop_back();
  return text;
}

ScaleRangeDialog::ScaleRangeDialog(AbstractMap* map, QWidget* owner) : QDialog(owner), m_map(map) {
  setObjectName("1605");
  setWindowTitle("Set Scale Range");
  m_auto = Named(new QCheckBox("Automatic scaling", this), "310");
  m_auto->setChecked(map->GetAutoScale());
  m_low = Named(new QLineEdit(QString::fromStdString(LimitText(map->GetMin())), this), "311");
  m_high = Named(new QLineEdit(QString::fromStdString(LimitText(map->GetMax())), this), "312");
  for (QLineEdit* e : {m_low, m_high}) {
    e->setAlignment(Qt::AlignRight);
    // The same 31 characters at which ParseLimit cuts its text, so nothing the user can type is
    // dropped silently.
    e->setMaxLength(31);
  }
  auto* grid = new QGridLayout(this);
  grid->addWidget(m_auto, 0, 0, 1, 3);
  grid->addWidget(Named(new QLabel("Low limit", this), "441"), 1, 0);
  grid->addWidget(m_low, 1, 1);
  grid->addWidget(new QLabel(QString::fromUtf8("µV"), this), 1, 2);
  grid->addWidget(Named(new QLabel("High limit", this), "442"), 2, 0);
  grid->addWidget(m_high, 2, 1);
  grid->addWidget(new QLabel(QString::fromUtf8("µV"), this), 2, 2);
  auto* buttons = OkCancel(this);
  connect(buttons, &QDialogButtonBox::accepted, this, [this] { Confirm(); });
  grid->addWidget(buttons, 3, 0, 1, 3);
}

bool ScaleRangeDialog::Confirm() {
  double low = 0.0, high = 0.0;
  const bool automatic = m_auto->isChecked();
  // Both limits are checked even with automatic scaling ticked, since they are stored and passed
  // on in either case. Equal limits are refused as well.
  if (!ParseLimit(m_low->text(), low) || !ParseLimit(m_high->text(), high) || !(high - low > 0.0)) {
    platform::BoxRequest box;
    box.caption = "Error";
    box.text = "Invalid range";
    box.icon = platform::BoxIcon::Critical;
    MSWindow owner(this);
    syscore::ShowBox(box, &owner);
    return false;
  }
  char const* file = AbstractMap::GetUserCfgFileName();
  // An empty file name means there is nowhere to store the range; the map still receives it below.
  if (file[0]) {
    AbstractMap::WriteProfileInt(m_map->GetSection(), "AutoRange", automatic ? 1 : 0, file);
    AbstractMap::WriteProfileDouble(m_map->GetSection(), "MinVal", low, 3, file);
    AbstractMap::WriteProfileDouble(m_map->GetSection(), "MaxVal", high, 3, file);
  }
  m_map->SetRange(low, high, automatic, false);
  accept();
  return true;
}

}  // namespace scalpplot

bool AbstractMap::ConfigureDlg(QWidget* owner, UserType*) {
  scalpplot::MapSetupDialog dialog(this, owner);
  return dialog.exec() == QDialog::Accepted;
}

bool AbstractMap::SelectRangeDlg(QWidget* owner) {
  {
    scalpplot::ScaleRangeDialog dialog(this, owner);
    if (dialog.exec() != QDialog::Accepted) return false;
  }
  char const* file = s_szUserCfgFileName;
  if (file[0]) {
    // Falls back to automatic scaling when the key is absent.
    const bool automatic = platform::ReadIniInt(file, m_section, "AutoRange", 1) != 0;
    const double min = ReadProfileDouble(m_section, "MinVal", -50.0, 3, file);
    const double max = ReadProfileDouble(m_section, "MaxVal", 50.0, 3, file);
    // The negated comparison also catches NaN. The infinity tests are needed because -50 to
    // infinity has a difference above 0 and would pass. An unusable pair is replaced by -50 to 50
    // with automatic scaling.
    if (!(max - min > 0.0) || std::isinf(min) || std::isinf(max))
      SetRange(-50.0, 50.0, true, false);
    else
      SetRange(min, max, automatic, false);
  }
  // Done even without a settings file, because Confirm has already changed the range in the map.
  m_colorsReady = false;
  return true;
}

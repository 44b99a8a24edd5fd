#include "formkit/filters/cspmaps.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>
#include <array>
#include <limits>
#include <sstream>

#include "formkit/formkit.h"
#include "formkit/helpers/gridcells.h"
#include "formkit/helpers/numbertext.h"
#include "formkit/helpers/screenfit.h"
#include "platform/os/folders.h"
#include "scalpplot/electinfo.h"
#include "scalpplot/map2d.h"
#include "tracecore/sensors.h"
#include "widgets/widgetextras/pmodule.h"

namespace formkit {

std::string EditorMaskFile() { return platform::ProgramFolder() + "mask200.bmp"; }

void AppendElectrodes(std::list<SensorType const*> const& sensors, std::vector<ElectInfo>& electrodes) {
  for (SensorType const* s : sensors) {
    std::array<double, 2> xy{};
    s->GetCoords2D(xy);
    electrodes.emplace_back(s->GetName().c_str(), xy[0], xy[1], 0.0);
  }
}

std::unique_ptr<Map2d> MakeEditorMap(QWidget* window, std::vector<ElectInfo> const& electrodes, int palette) {
  auto map = std::make_unique<Map2d>(window, electrodes, static_cast<int>(electrodes.size()) / 2 + 1,
                                     EditorMaskFile().c_str(), "mask", 0);
  map->SetBackColor(0xFFFFFF);
  map->Setup(window);
  map->SelectPalette(palette);
  return map;
}

void DrawNoPositions(QPainter& painter, QRect const& rect) {
  painter.save();
  painter.setPen(Qt::black);
  painter.drawText(rect.adjusted(8, 8, -8, -8), Qt::AlignCenter | Qt::TextWordWrap,
                   scalpplot::kNoPositionsText);
  painter.restore();
}

QButtonGroup* MakeRadioGroup(QWidget* parent, QBoxLayout* into, QString const& title,
                             QStringList const& items, int checked, int columns) {
  auto* box = new QGroupBox(title, parent);
  auto* grid = new QGridLayout(box);
  auto* group = new QButtonGroup(box);
  for (int i = 0; i < items.size(); ++i) {
    // A "&" in an item is shown, not taken as the key mnemonic.
    auto* radio = new QRadioButton(QString(items[i]).replace('&', "&&"), box);
    radio->setChecked(i == checked);
    group->addButton(radio, i);
    grid->addWidget(radio, i / columns, i % columns);
  }
  into->addWidget(box);
  return group;
}

}  // namespace formkit

namespace {

constexpr char kSection[] = "TCSPFiltersMapForm";
constexpr double kLowest = std::numeric_limits<double>::lowest();
constexpr double kHighest = std::numeric_limits<double>::max();

QString Msg(char const* key) { return QString::fromStdString(FormKitModule()->GetMsg2(kSection, key)); }

// Each cell of the map grid is drawn by the form.
class MapCellDelegate : public QStyledItemDelegate {
 public:
  explicit MapCellDelegate(TCSPFiltersMapForm* form) : QStyledItemDelegate(form), m_form(form) {}
  void paint(QPainter* painter, QStyleOptionViewItem const& option, QModelIndex const& index) const override {
    painter->save();
    painter->fillRect(option.rect, Qt::white);
    m_form->dgDrawCell(index.column(), index.row(), option.rect, *painter);
    painter->restore();
  }

 private:
  TCSPFiltersMapForm* m_form;
};

}  // namespace

TCSPFiltersMapForm::TCSPFiltersMapForm(QWidget* owner, UserType* user, EasyMat<double> const& W,
                                       EasyMat<double> const& A, std::list<SensorType const*> const& sensors)
    : TCSPFiltersMapForm(owner, user, W, A, sensors, Scores(), 0) {}

TCSPFiltersMapForm::TCSPFiltersMapForm(QWidget* owner, UserType* user, EasyMat<double> const& W,
                                       EasyMat<double> const& A, std::list<SensorType const*> const& sensors,
                                       Scores const& scores, int numSelected)
    : QDialog(owner),
      m_W(W),
      m_A(A),
      m_sensors(sensors),
      m_scores(scores),
      m_user(user),
      m_max(kLowest),
      m_min(kHighest),
      m_numSelected(numSelected) {
  Build();
  const int n = static_cast<int>(m_sensors.size());
  dg->setColumnCount(n);
  // The tables hold every value of the matrices, also when they have more
  // rows or columns than there are sensors.
  auto tableSize = [n](EasyMat<double> const& m) {
    return std::pair{std::max<int>(n, static_cast<int>(m.GetColCount())) + 1,
                     std::max<int>(n, static_cast<int>(m.GetRowCount())) + 1};
  };
  formkit::SetGridSize(sg_w, tableSize(m_W).first, tableSize(m_W).second);
  formkit::SetGridSize(sg_a, tableSize(m_A).first, tableSize(m_A).second);
  FillMatrix(sg_a, m_A, true);
  FillMatrix(sg_w, m_W, false);
  LabelMatrix(sg_w, false);
  LabelMatrix(sg_a, true);

  if (n > 0) {
    formkit::AppendElectrodes(m_sensors, m_electrodes);
    m_values.assign(m_electrodes.size(), 0.0);
    // Sensors none of which has a place on the head (clinical labels that
    // match no electrode) give no map.
    if (scalpplot::AnyPlanePosition(m_electrodes)) {
      m_map = formkit::MakeEditorMap(this, m_electrodes, rgPalette->checkedId());
      m_map->ShowElectrodes(CBShowElectrodes->isChecked());
    }
  }
  // Without a map (the editors hand over only the sensors with a position)
  // the page says why in place of the grid.
  if (!m_map) {
    lbNoPositions->show();
    dg->hide();
  }
  FormActivate();
}

TCSPFiltersMapForm::~TCSPFiltersMapForm() = default;

void TCSPFiltersMapForm::Build() {
  setObjectName("TCSPFiltersMapForm");
  setWindowTitle(Msg("CSP Filters"));
  setSizeGripEnabled(true);

  PageControl1 = new QTabWidget(this);
  auto* mapPage = new QWidget;
  auto* controls = new QHBoxLayout;
  CBShowElectrodes = new QCheckBox(Msg("Show Electrodes"), mapPage);
  CBShowElectrodes->setObjectName("CBShowElectrodes");
  controls->addWidget(CBShowElectrodes);
  controls->addWidget(new QLabel(Msg("Map Size"), mapPage));
  CBMapSize = new QComboBox(mapPage);
  CBMapSize->setObjectName("CBMapSize");
  for (int size = 50; size <= 400; size += 50) CBMapSize->addItem(QString::number(size));
  CBMapSize->setCurrentIndex(3);
  controls->addWidget(CBMapSize);
  BitBtn2 = new QPushButton(Msg("Configure..."), mapPage);
  controls->addWidget(BitBtn2);
  CBShowScores = new QCheckBox(Msg("Show Scores"), mapPage);
  CBShowScores->setObjectName("CBShowScores");
  controls->addWidget(CBShowScores);
  CBIsoLines = new QCheckBox(Msg("Isolines"), mapPage);
  CBIsoLines->setObjectName("CBIsoLines");
  controls->addWidget(CBIsoLines);
  udIsoLines = new QSpinBox(mapPage);
  udIsoLines->setObjectName("udIsoLines");
  udIsoLines->setRange(1, 32);
  udIsoLines->setValue(1);
  controls->addWidget(udIsoLines);
  controls->addStretch(1);
  // The palette and the scaling on a row of their own: one row of every control is wider than
  // the smallest screen.
  auto* groups = new QHBoxLayout;
  rgPalette = formkit::MakeRadioGroup(mapPage, groups, Msg("Palette"),
                                      {Msg("Grayscale"), Msg("Red & Blue"), Msg("Rainbow")}, 2, 3);
  rgScaling = formkit::MakeRadioGroup(mapPage, groups, Msg("Scaling"),
                                      {Msg("Local"), Msg("Global (all)"), Msg("Global (selected)")}, 0, 3);
  groups->addStretch(1);

  dg = new QTableWidget(2, 0, mapPage);
  dg->setObjectName("dg");
  dg->horizontalHeader()->hide();
  dg->verticalHeader()->hide();
  dg->horizontalHeader()->setDefaultSectionSize(200);
  dg->verticalHeader()->setDefaultSectionSize(200);
  dg->setEditTriggers(QAbstractItemView::NoEditTriggers);
  dg->setSelectionMode(QAbstractItemView::NoSelection);
  dg->setItemDelegate(new MapCellDelegate(this));
  lbNoPositions = new QLabel(scalpplot::kNoPositionsText, mapPage);
  lbNoPositions->setObjectName("lbNoPositions");
  lbNoPositions->setAlignment(Qt::AlignCenter);
  lbNoPositions->setWordWrap(true);
  lbNoPositions->hide();
  auto* mapLayout = new QVBoxLayout(mapPage);
  mapLayout->addLayout(controls);
  mapLayout->addLayout(groups);
  mapLayout->addWidget(lbNoPositions, 1);
  mapLayout->addWidget(dg, 1);
  PageControl1->addTab(mapPage, Msg("CSP Map"));

  sg_w = formkit::MakeNumberGrid(nullptr, "sg_w", 1, 1, 60, 16);
  PageControl1->addTab(sg_w, Msg("CSP Matrix W"));
  sg_a = formkit::MakeNumberGrid(nullptr, "sg_a", 1, 1, 60, 16);
  PageControl1->addTab(sg_a, Msg("CSP Matrix A (inverse)"));

  BitBtn1 = new QPushButton(Msg("Close"), this);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(PageControl1, 1);
  auto* bottom = new QHBoxLayout;
  bottom->addStretch(1);
  bottom->addWidget(BitBtn1);
  bottom->addStretch(1);
  layout->addLayout(bottom);
  formkit::FitToScreen(this, QSize(1146, 513));

  connect(BitBtn1, &QPushButton::clicked, this, &QDialog::accept);
  connect(CBShowElectrodes, &QCheckBox::clicked, this, [this] { CBShowElectrodesClick(); });
  connect(CBMapSize, &QComboBox::currentIndexChanged, this, [this] { CBMapSizeChange(); });
  connect(BitBtn2, &QPushButton::clicked, this, [this] { BitBtn2Click(); });
  connect(rgPalette, &QButtonGroup::idClicked, this, [this] { rgPaletteClick(); });
  connect(rgScaling, &QButtonGroup::idClicked, this, [this] { rgScalingClick(); });
  connect(CBShowScores, &QCheckBox::clicked, this, [this] { CBShowScoresClick(); });
  connect(CBIsoLines, &QCheckBox::clicked, this, [this] { CBIsoLinesClick(); });
  connect(udIsoLines, &QSpinBox::valueChanged, this, [this] { udIsoLinesChanging(); });
  udIsoLines->setEnabled(false);
}

void TCSPFiltersMapForm::FillMatrix(QTableWidget* grid, EasyMat<double> const& m, bool range) {
  const size_t columns = m.GetColCount();
  for (size_t i = 0; i < m.size(); ++i) {
    // A short row leaves its missing cells empty.
    for (size_t j = 0; j < columns && j < m[i].size(); ++j) {
      const double v = m[i][j];
      formkit::SetGridCell(grid, static_cast<int>(j) + 1, static_cast<int>(i) + 1,
                           formkit::FixedText(v, 6, 3));
      if (range) {
        m_max = std::max(m_max, v);
        m_min = std::min(m_min, v);
      }
    }
  }
}

void TCSPFiltersMapForm::LabelMatrix(QTableWidget* grid, bool sensorRows) {
  // The fixed row and column name what each number belongs to: the sensors
  // (in the order given) and the components, numbered as the maps are.
  QStringList sensors;
  for (SensorType const* s : m_sensors) sensors << QString::fromStdString(s->GetName());
  QStringList components;
  const int counted = std::max(grid->rowCount(), grid->columnCount());
  for (int k = 0; k < counted; ++k) components << QString("Comp. %1").arg(k + 1);
  QStringList const& rows = sensorRows ? sensors : components;
  QStringList const& columns = sensorRows ? components : sensors;
  int widest = 0;
  for (int r = 0; r < grid->rowCount(); ++r) {
    const QString text = r < rows.size() ? rows[r] : QString();
    grid->setVerticalHeaderItem(r, new QTableWidgetItem(text));
    widest = std::max(widest, grid->verticalHeader()->fontMetrics().horizontalAdvance(text));
  }
  for (int c = 0; c < grid->columnCount(); ++c)
    grid->setHorizontalHeaderItem(c, new QTableWidgetItem(c < columns.size() ? columns[c] : QString()));
  grid->verticalHeader()->setFixedWidth(std::max(grid->verticalHeader()->minimumWidth(), widest + 12));
  for (int c = 0; c < grid->columnCount(); ++c)
    grid->setColumnWidth(c, std::max(grid->columnWidth(c), grid->horizontalHeader()->sectionSizeHint(c)));
}

void TCSPFiltersMapForm::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  FormActivate();
}

void TCSPFiltersMapForm::FormActivate() { CBShowScores->setEnabled(!m_scores.empty()); }

bool TCSPFiltersMapForm::AValue(size_t electrode, size_t component, double& value) const {
  if (electrode >= m_A.size() || component >= m_A[electrode].size()) return false;
  value = m_A[electrode][component];
  return true;
}

int TCSPFiltersMapForm::ComponentOfCell(int column, int row) const {
  // The bottom row runs from the last component of A backwards.
  const int components = static_cast<int>(m_A.GetColCount());
  return row == 0 ? column : components - column - 1;
}

QString TCSPFiltersMapForm::CellLabel(int component) const {
  if (!CBShowScores->isChecked()) return QString::number(component + 1);
  // Written by a standard stream: a dot and six significant digits.
  std::ostringstream os;
  os << "Index: " << component + 1;
  if (component >= 0 && component < static_cast<int>(m_scores.size())) {
    os << "\nScore: " << m_scores[component].second;
    // A filter that sorting by score moved says where it stood before.
    if (m_scores[component].first != component) os << " (was " << m_scores[component].first + 1 << ")";
  }
  return QString::fromStdString(os.str());
}

void TCSPFiltersMapForm::dgDrawCell(int column, int row, QRect const& rect, QPainter& painter) {
  const int component = ComponentOfCell(column, row);
  if (!m_map || component < 0 || component >= static_cast<int>(m_A.GetColCount())) return;
  for (size_t k = 0; k < m_values.size(); ++k) {
    double v = 0.0;
    // An electrode without a row of A is drawn as 0.
    m_values[k] = AValue(k, static_cast<size_t>(component), v) ? v : 0.0;
  }
  m_map->Draw(&painter, rect, m_values);
  painter.setPen(Qt::black);
  const bool scores = CBShowScores->isChecked();
  const QPoint at = rect.topLeft() + (scores ? QPoint(2, 2) : QPoint(10, 10));
  painter.drawText(QRect(at, rect.bottomRight()), Qt::AlignLeft | Qt::AlignTop, CellLabel(component));
}

void TCSPFiltersMapForm::Repaint() { dg->viewport()->update(); }

void TCSPFiltersMapForm::rgScalingClick() {
  if (!m_map) return;
  const int mode = rgScaling->checkedId();
  if (mode == 0) {
    m_map->SetRange(m_min, m_max, true, false);
  } else {
    m_max = kLowest;
    m_min = kHighest;
    const size_t columns = m_A.GetColCount();
    auto take = [this](size_t row, size_t column) {
      double v = 0.0;
      if (!AValue(row, column, v)) return;
      m_max = std::max(m_max, v);
      m_min = std::min(m_min, v);
    };
    for (size_t k = 0; k < m_A.size(); ++k) {
      if (mode == 1) {
        for (size_t j = 0; j < columns; ++j) take(k, j);
      } else {
        // The components taken from each end; none leaves the range empty,
        // which the map turns into automatic scaling.
        for (int j = 0; j < m_numSelected && j < static_cast<int>(columns); ++j) {
          take(k, static_cast<size_t>(j));
          take(k, columns - 1 - static_cast<size_t>(j));
        }
      }
    }
    m_map->SetRange(m_min, m_max, false, false);
  }
  Repaint();
}

void TCSPFiltersMapForm::CBShowElectrodesClick() {
  if (m_map) m_map->ShowElectrodes(CBShowElectrodes->isChecked());
  Repaint();
}

void TCSPFiltersMapForm::rgPaletteClick() {
  if (m_map) m_map->SelectPalette(rgPalette->checkedId());
  Repaint();
}

void TCSPFiltersMapForm::CBMapSizeChange() {
  const int size = 50 * (CBMapSize->currentIndex() + 1);
  dg->setEnabled(false);
  dg->horizontalHeader()->setDefaultSectionSize(size);
  dg->verticalHeader()->setDefaultSectionSize(size);
  for (int c = 0; c < dg->columnCount(); ++c) dg->setColumnWidth(c, size);
  for (int r = 0; r < dg->rowCount(); ++r) dg->setRowHeight(r, size);
  dg->setEnabled(true);
}

void TCSPFiltersMapForm::BitBtn2Click() {
  if (m_map) m_map->ConfigureDlg(this, m_user);
  Repaint();
}

void TCSPFiltersMapForm::CBShowScoresClick() { Repaint(); }

void TCSPFiltersMapForm::CBIsoLinesClick() {
  const bool on = CBIsoLines->isChecked();
  if (m_map) m_map->SetIsoCurves(on ? udIsoLines->value() : 0);
  udIsoLines->setEnabled(on);
  Repaint();
}

void TCSPFiltersMapForm::udIsoLinesChanging() { CBIsoLinesClick(); }

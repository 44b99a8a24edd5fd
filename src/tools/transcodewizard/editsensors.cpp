/*
 * A modal editor for the names, types and map positions of recording sensors. A sensor sits either
 * in the list on the left or, once added, in m_placed, whose index is its grid row; RefreshLists
 * rebuilds both views after a sensor moves between them. Typed names are kept in m_captions, keyed
 * by sensor pointer, and coordinates stay in the grid cells until StoreAndClose writes both to the
 * sensors. Type changes and loaded labels are written to the sensors at once, so Cancel does not
 * take them back. PlotSensors redraws the grid rows on the chart whenever they change.
 */
#include "tools/transcodewizard/editsensors.h"

#include <QCheckBox>
#include <QClipboard>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QFormLayout>
#include <QGraphicsSimpleTextItem>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTableWidget>
#include <QTextStream>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QtCharts/QChart>
#include <QtCharts/QChartView>
#include <QtCharts/QScatterSeries>
#include <QtCharts/QValueAxis>
#include <algorithm>
#include <map>

#include "formkit/sensors/electrodes.h"
#include "toolkit/messages.h"
#include "toolkit/numbertext.h"
#include "formkit/helpers/screenfit.h"
#include "tools/transcodewizard/sensorlayout.h"
#include "tracecore/sensors.h"

namespace {

QString Fixed(double v) {
  return QString::fromStdString(toolkit::FloatToStrF(v, toolkit::NumberFormat::Fixed, 5, 5, '.'));
}

// Takes the text by value so the comma can be replaced in the copy: "0,5" gives 0.5. Text that is
// no number gives 0, without an error.
double Number(QString text) { return text.replace(',', '.').toDouble(); }

}  // namespace

TFormEditSensors::TFormEditSensors(QWidget* owner, std::list<SensorType const*> const& sensors,
                                   GenericPlatform* platform)
    : QDialog(owner), m_platform(platform) {
  setWindowTitle("Sensors Edit");
  // The sensors are not copied: the dialog edits the caller's own objects through these pointers,
  // so they must outlive it.
  for (SensorType const* c : sensors) m_sensors.push_back(const_cast<SensorType*>(c));
  SensorType::BuildTypeStrings();

  auto* top = new QHBoxLayout(this);
  auto* left = new QVBoxLayout;
  m_list = new QTreeWidget;
  m_list->setHeaderLabels({"Name", "Type"});
  m_list->setRootIsDecorated(false);
  m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
  // Wide enough for a name and its type side by side.
  m_list->setMinimumWidth(190);
  m_list->setColumnWidth(0, 90);
  left->addWidget(m_list, 1);
  auto* typeBox = new QGroupBox("Set Sensors Type");
  auto* typeLayout = new QVBoxLayout(typeBox);
  m_types = new QListWidget;
  // The type names are filled once.
  for (unsigned long long i = 0; i < SensorType::GetTypesCount(); ++i)
    m_types->addItem(QString::fromStdString(SensorType::GetTypeStringFromIndex(i)));
  typeLayout->addWidget(m_types);
  auto* setType = new QPushButton("Set Type");
  typeLayout->addWidget(setType);
  left->addWidget(typeBox);
  top->addLayout(left, 1);

  auto* coords = new QGroupBox("Set Coords");
  auto* mid = new QVBoxLayout(coords);
  auto* add = new QPushButton("Add");
  auto* remove = new QPushButton("Remove");
  mid->addWidget(add);
  mid->addWidget(remove);
  m_grid = new QTableWidget(0, 3);
  m_grid->setHorizontalHeaderLabels({"Sensor", "X", "Y"});
  m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
  m_grid->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
  m_grid->verticalHeader()->setDefaultSectionSize(20);
  m_grid->setMinimumWidth(260);
  mid->addWidget(m_grid, 1);
  top->addWidget(coords, 2);

  // The grid rows on the map plane: both axes -1..1, the vertical one pointing down.
  m_chart = new QChart;
  m_chart->legend()->hide();
  m_points = new QScatterSeries;
  m_points->setMarkerShape(QScatterSeries::MarkerShapeRectangle);
  m_points->setMarkerSize(8);
  m_points->setColor(QColor(255, 0, 0));
  m_points->setBorderColor(QColor(255, 0, 0));
  // The series has to belong to the chart before an axis can be attached to it, and so does the
  // axis, hence addAxis before attachAxis in the loop.
  m_chart->addSeries(m_points);
  for (auto [axis, align, reverse] : {std::tuple{new QValueAxis, Qt::AlignBottom, false},
                                      std::tuple{new QValueAxis, Qt::AlignLeft, true}}) {
    axis->setRange(-1.0, 1.0);
    // Five ticks over -1..1 fall on -1.0, -0.5, 0.0, 0.5 and 1.0, which one decimal shows exactly.
    axis->setTickCount(5);
    axis->setLabelFormat("%.1f");
    axis->setReverse(reverse);
    m_chart->addAxis(axis, align);
    m_points->attachAxis(axis);
  }
  auto* view = new QChartView(m_chart);
  view->setRenderHint(QPainter::Antialiasing);
  // Small enough beside the three columns on the smallest screen; it takes what room is left.
  view->setMinimumSize(240, 240);
  top->addWidget(view, 3);
  // The labels are plain graphics items placed in pixels, not part of the series, so they must be
  // moved again whenever a resize changes the plot area.
  connect(m_chart, &QChart::plotAreaChanged, this, [this] { PlaceLabels(); });

  auto* right = new QVBoxLayout;
  auto* layoutBox = new QGroupBox("Rectangular Grid");
  auto* form = new QFormLayout(layoutBox);
  m_cx = new QLineEdit("0.0");
  m_cy = new QLineEdit("0.0");
  m_rows = new QSpinBox;
  // The minimum of 1 keeps a zero or negative row count from reaching sensorlayout::Columns and
  // ApplyLayout.
  m_rows->setRange(1, 100000);
  m_cols = new QLineEdit("1");
  // Read-only because the columns follow from the number of placed sensors and the rows;
  // ApplyLayout does not read this field.
  m_cols->setReadOnly(true);
  m_width = new QLineEdit("1.0");
  m_height = new QLineEdit("1.0");
  m_angle = new QSpinBox;
  m_angle->setRange(0, 359);
  m_mirrorX = new QCheckBox("Specular X");
  m_mirrorX->setChecked(true);
  m_mirrorY = new QCheckBox("Specular Y");
  form->addRow("Center X", m_cx);
  form->addRow("Center Y", m_cy);
  form->addRow("Rows", m_rows);
  form->addRow("Cols", m_cols);
  form->addRow("Width", m_width);
  form->addRow("Height", m_height);
  form->addRow("Angle", m_angle);
  form->addRow(m_mirrorX, m_mirrorY);
  auto* apply = new QPushButton("Apply");
  // The plot follows every change of the grid, so this button has nothing to do.
  auto* plotUpdate = new QPushButton("Update Plot");
  plotUpdate->setEnabled(false);
  form->addRow(plotUpdate, apply);
  right->addWidget(layoutBox);
  auto* rename = new QPushButton("Auto rename duplicated Labels");
  right->addWidget(rename);
  auto* removeRow = new QHBoxLayout;
  auto* removeText = new QPushButton("Remove text");
  auto* removeEdit = new QLineEdit;
  removeRow->addWidget(removeText);
  removeRow->addWidget(removeEdit);
  right->addLayout(removeRow);
  auto* reset = new QPushButton("Reset Coordinates");
  auto* labels = new QPushButton("Load Labels...");
  auto* copy = new QPushButton("Copy to Clipboard");
  right->addWidget(reset);
  right->addWidget(labels);
  right->addWidget(copy);
  connect(reset, &QPushButton::clicked, this, &TFormEditSensors::ResetCoordinates);
  connect(labels, &QPushButton::clicked, this, [this] {
    const QString f =
        QFileDialog::getOpenFileName(this, "Load Labels", QString(), "Ascii file (*.txt *.asc)");
    if (!f.isEmpty()) LoadLabels(f);
  });
  connect(copy, &QPushButton::clicked, this, [this] { QGuiApplication::clipboard()->setText(CopyText()); });
  right->addStretch();
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
  right->addWidget(buttons);
  top->addLayout(right);

  connect(add, &QPushButton::clicked, this, &TFormEditSensors::AddSelected);
  connect(remove, &QPushButton::clicked, this, &TFormEditSensors::RemoveSelected);
  connect(setType, &QPushButton::clicked, this, [this] {
    // There is no current item until a type has been picked, and then the button does nothing.
    if (auto* item = m_types->currentItem()) SetTypeOfSelected(item->text());
  });
  connect(m_types, &QListWidget::itemDoubleClicked, this,
          [this](QListWidgetItem* item) { SetTypeOfSelected(item->text()); });
  // Runs only for changes made by the user: RefreshLists blocks this signal and fills in the
  // columns itself.
  connect(m_rows, &QSpinBox::valueChanged, this, [this](int rows) {
    m_cols->setText(QString::number(sensorlayout::Columns(static_cast<int>(m_placed.size()), rows)));
  });
  connect(apply, &QPushButton::clicked, this, &TFormEditSensors::ApplyLayout);
  connect(rename, &QPushButton::clicked, this, &TFormEditSensors::AutoRename);
  connect(removeText, &QPushButton::clicked, this, [this, removeEdit] { RemoveText(removeEdit->text()); });
  connect(buttons, &QDialogButtonBox::accepted, this, &TFormEditSensors::StoreAndClose);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  // Coordinates typed into the grid move their points; a name typed into it
  // is the sensor's new name, as one typed into the list.
  connect(m_grid, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
    if (item && item->column() == 0 && item->row() >= 0 && item->row() < static_cast<int>(m_placed.size()))
      m_captions[m_placed[static_cast<size_t>(item->row())]] = item->text();
    PlotSensors();
  });
  RefreshLists();
  formkit::FitToScreen(this, QSize(1106, 671));
}

// Rebuilds points and labels together from the grid text. A skipped row adds neither, so
// m_labels[i] belongs to point i of the series, not to grid row i: with three rows and "abc" as
// the X of row 1, label 1 is that of row 2.
void TFormEditSensors::PlotSensors() {
  // The labels are children of the chart; deleting one also detaches it, so the chart does not
  // delete it a second time.
  for (QGraphicsSimpleTextItem* label : m_labels) delete label;
  m_labels.clear();
  QList<QPointF> points;
  for (int row = 0; row < m_grid->rowCount(); ++row) {
    QTableWidgetItem const* name = m_grid->item(row, 0);
    QTableWidgetItem const* x = m_grid->item(row, 1);
    QTableWidgetItem const* y = m_grid->item(row, 2);
    // A missing cell leaves its flag false and so drops the row just as text that is no number
    // does.
    bool okX = false, okY = false;
    const double px = x ? x->text().toDouble(&okX) : 0, py = y ? y->text().toDouble(&okY) : 0;
    // A cell that is not a number leaves its row off the plot.
    if (!okX || !okY) continue;
    points.append(QPointF(px, py));
    auto* label = new QGraphicsSimpleTextItem(name ? name->text() : QString(), m_chart);
    label->setBrush(QColor(255, 0, 0));
    label->setZValue(10);
    m_labels.push_back(label);
  }
  // The series must hold the new points before PlaceLabels runs, as that reads them back from it.
  m_points->replace(points);
  PlaceLabels();
}

// Puts each label 6 pixels right of and 8 above its point. mapToPosition answers in chart
// coordinates, which are also the labels' own as children of the chart. A label whose point lies
// beyond the axes, such as x = 1.5, is hidden, or it would be drawn over the chart's margin.
void TFormEditSensors::PlaceLabels() {
  const QList<QPointF> points = m_points->points();
  for (size_t i = 0; i < m_labels.size() && i < static_cast<size_t>(points.size()); ++i) {
    const QPointF at = m_chart->mapToPosition(points[static_cast<int>(i)], m_points);
    m_labels[i]->setPos(at + QPointF(6, -8));
    m_labels[i]->setVisible(m_chart->plotArea().contains(at));
  }
}

// Names of the plotted rows only, in plotting order; rows without valid coordinates are absent.
QStringList TFormEditSensors::PointLabels() const {
  QStringList names;
  for (QGraphicsSimpleTextItem const* label : m_labels) names << label->text();
  return names;
}

// Rebuilds the list and the grid from m_sensors, m_placed and m_captions. Coordinates are taken
// from the sensors, where they arrive only through StoreAndClose.
void TFormEditSensors::RefreshLists() {
  // Captions edited but not yet stored stay with their sensors.
  for (int i = 0; i < m_list->topLevelItemCount(); ++i) {
    QTreeWidgetItem* item = m_list->topLevelItem(i);
    // This records the text of every listed sensor, edited or not, and from then on it takes
    // precedence over GetName. Code that renames a sensor directly must therefore drop its entry,
    // as LoadLabels does.
    m_captions[item->data(0, Qt::UserRole).value<void*>()] = item->text(0);
  }
  // Clearing deletes the items and their texts, so the captions have to be saved before this.
  m_list->clear();
  for (SensorType* c : m_sensors) {
    // Going through m_sensors keeps the caller's order, so a sensor removed from the grid returns
    // to its old place in the list.
    if (std::find(m_placed.begin(), m_placed.end(), c) != m_placed.end()) continue;
    auto caption = m_captions.find(c);
    auto* row = new QTreeWidgetItem(
        m_list, {caption != m_captions.end() ? caption->second : QString::fromStdString(c->GetName()),
                 QString::fromStdString(SensorType::GetTypeStringFromCode(c->GetType()))});
    // Tree items are not editable by default; without this flag a name could not be typed into the
    // list.
    row->setFlags(row->flags() | Qt::ItemIsEditable);
    // Stored as void*, and every reader must ask for value<void*>() before casting back; another
    // type would yield null.
    row->setData(0, Qt::UserRole, QVariant::fromValue(static_cast<void*>(c)));
  }
  // Without this the itemChanged handler would run for each cell set below, entering names into
  // m_captions and redrawing a half-filled grid.
  const QSignalBlocker quiet(m_grid);
  m_grid->setRowCount(static_cast<int>(m_placed.size()));
  const sensorlayout::Grid g = sensorlayout::Propose(static_cast<int>(m_placed.size()));
  m_rows->blockSignals(true);
  m_rows->setValue(g.rows);
  m_rows->blockSignals(false);
  m_cols->setText(QString::number(g.cols));
  for (size_t h = 0; h < m_placed.size(); ++h) {
    SensorType* c = m_placed[h];
    // A sensor without a 2D position shows 0 and 0, which plots it at the centre and is stored by
    // OK if left so.
    const bool has = c->HasCoords2D();
    std::array<double, 2> xy{};
    c->GetCoords2D(xy);
    auto caption = m_captions.find(c);
    m_grid->setItem(static_cast<int>(h), 0,
                    new QTableWidgetItem(caption != m_captions.end() ? caption->second
                                                                     : QString::fromStdString(c->GetName())));
    m_grid->setItem(static_cast<int>(h), 1, new QTableWidgetItem(has ? Fixed(xy[0]) : "0"));
    m_grid->setItem(static_cast<int>(h), 2, new QTableWidgetItem(has ? Fixed(xy[1]) : "0"));
  }
  PlotSensors();
}

// Appends after the sensors already placed. No sensor can be placed twice, since RefreshLists
// leaves the placed ones out of the list.
void TFormEditSensors::AddSelected() {
  for (QTreeWidgetItem* item : m_list->selectedItems())
    m_placed.push_back(static_cast<SensorType*>(item->data(0, Qt::UserRole).value<void*>()));
  RefreshLists();
}

void TFormEditSensors::AddAll() {
  m_list->selectAll();
  AddSelected();
}

void TFormEditSensors::RemoveSelected() {
  // The sensors are collected before any is erased, because erasing shifts the rows: with A B C D
  // and rows 1 and 2 selected, once B is gone row 2 would be D, not C.
  std::vector<SensorType*> gone;
  for (QModelIndex const& i : m_grid->selectionModel()->selectedRows()) gone.push_back(m_placed.at(i.row()));
  for (SensorType* c : gone) m_placed.erase(std::remove(m_placed.begin(), m_placed.end(), c), m_placed.end());
  RefreshLists();
}

// Acts on the sensors selected in the list, not on those in the grid. The type shown afterwards is
// read back from the sensor, so the row tells what was really stored.
void TFormEditSensors::SetTypeOfSelected(QString const& typeName) {
  const int code = SensorType::GetTypeCodeFromString(typeName.toStdString().c_str());
  for (QTreeWidgetItem* item : m_list->selectedItems()) {
    auto* c = static_cast<SensorType*>(item->data(0, Qt::UserRole).value<void*>());
    c->SetType(code);
    item->setText(1, QString::fromStdString(SensorType::GetTypeStringFromCode(c->GetType())));
  }
}

// Computes positions for the placed sensors in grid order and writes them into the cells only;
// names stay as they are. An empty or unreadable number field counts as 0.
void TFormEditSensors::ApplyLayout() {
  sensorlayout::Layout l;
  l.rows = m_rows->value();
  l.width = Number(m_width->text());
  l.height = Number(m_height->text());
  l.cx = Number(m_cx->text());
  l.cy = Number(m_cy->text());
  l.angleDegrees = m_angle->value();
  l.mirrorX = m_mirrorX->isChecked();
  l.mirrorY = m_mirrorY->isChecked();
  const auto xy = sensorlayout::Apply(static_cast<int>(m_placed.size()), l);
  const QSignalBlocker quiet(m_grid);
  for (size_t i = 0; i < xy.size(); ++i) {
    m_grid->setItem(static_cast<int>(i), 1, new QTableWidgetItem(Fixed(xy[i].first)));
    m_grid->setItem(static_cast<int>(i), 2, new QTableWidgetItem(Fixed(xy[i].second)));
  }
  PlotSensors();
}

void TFormEditSensors::AutoRename() {
  // Names are counted in a first pass, so the first of several equals is numbered too: A, B, A
  // becomes A_1, B, A_2. Only listed sensors take part.
  std::map<QString, int> count, seen;
  for (int i = 0; i < m_list->topLevelItemCount(); ++i) ++count[m_list->topLevelItem(i)->text(0)];
  for (int i = 0; i < m_list->topLevelItemCount(); ++i) {
    QTreeWidgetItem* item = m_list->topLevelItem(i);
    const QString name = item->text(0);
    if (count[name] > 1) item->setText(0, name + "_" + QString::number(++seen[name]));
  }
}

// Removes the first occurrence only, case-sensitively, from the listed names: "EEG " turns "EEG
// Fp1" into "Fp1". A name left empty is not stored by StoreAndClose.
void TFormEditSensors::RemoveText(QString const& text) {
  if (text.isEmpty()) return;
  for (int i = 0; i < m_list->topLevelItemCount(); ++i) {
    QTreeWidgetItem* item = m_list->topLevelItem(i);
    QString name = item->text(0);
    const auto at = name.indexOf(text);
    if (at >= 0) item->setText(0, name.remove(at, text.size()));
  }
}

// The cells can be read without a null check because RefreshLists fills all three columns of each
// row. A row whose X or Y is no number leaves the sensor's coordinates as they were.
void TFormEditSensors::StoreAndClose() {
  for (size_t h = 0; h < m_placed.size(); ++h) {
    bool okX = false, okY = false;
    const double x = m_grid->item(static_cast<int>(h), 1)->text().toDouble(&okX);
    const double y = m_grid->item(static_cast<int>(h), 2)->text().toDouble(&okY);
    if (okX && okY) m_placed[h]->SetCoords2D({x, y});
  }
  // Edits in the list have no handler of their own, unlike those in the grid, so their texts are
  // gathered here before the names are stored.
  for (int i = 0; i < m_list->topLevelItemCount(); ++i) {
    QTreeWidgetItem* item = m_list->topLevelItem(i);
    m_captions[item->data(0, Qt::UserRole).value<void*>()] = item->text(0);
  }
  // An emptied name leaves the sensor its own: a sensor is never nameless.
  for (auto const& [sensor, caption] : m_captions)
    if (sensor && !caption.trimmed().isEmpty())
      static_cast<SensorType*>(sensor)->SetName(caption.trimmed().toStdString().c_str());
  accept();
}

// Blank lines are dropped so that they do not shift the labels against the sensors. A file that
// cannot be opened gives an empty list, which LoadLabels then reports as a size mismatch unless no
// sensor is listed.
QStringList ReadSensorLabels(QString const& path) {
  QFile file(path);
  QStringList lines;
  if (file.open(QIODevice::ReadOnly | QIODevice::Text)) {
    QTextStream in(&file);
    while (!in.atEnd()) {
      const QString line = in.readLine();
      if (!line.trimmed().isEmpty()) lines << line.trimmed();
    }
  }
  return lines;
}

bool TFormEditSensors::LoadLabels(QString const& path) {
  const QStringList lines = ReadSensorLabels(path);
  // Only the sensors still in the list count; with 32 sensors of which 2 are placed, the file must
  // hold 30 labels.
  if (lines.size() != m_list->topLevelItemCount()) {
    toolkit::ShowMessage(this, "Error", "File size does not match the number of sensors",
                         platform::BoxIcon::Warning);
    return false;
  }
  for (int i = 0; i < lines.size(); ++i) {
    QTreeWidgetItem* item = m_list->topLevelItem(i);
    auto* c = static_cast<SensorType*>(item->data(0, Qt::UserRole).value<void*>());
    const QString name = lines[i].trimmed();
    c->SetName(name.toStdString().c_str());
    m_captions.erase(c);
  }
  // The list must be emptied first: RefreshLists would otherwise save the old item texts as
  // captions, and they would hide the names just set.
  m_list->clear();
  RefreshLists();
  return true;
}

// One line per listed sensor: name, 2D x and y, then 3D x, y and z, separated by tabs. It reads
// the sensors themselves, so names still being edited appear in their stored form.
QString TFormEditSensors::CopyText() const {
  QString text;
  for (int i = 0; i < m_list->topLevelItemCount(); ++i) {
    auto* c = static_cast<SensorType*>(m_list->topLevelItem(i)->data(0, Qt::UserRole).value<void*>());
    std::array<double, 2> xy{};
    c->GetCoords2D(xy);
    std::array<double, 3> xyz{};
    c->GetCoords3D(xyz);
    text += QString::fromStdString(c->GetName());
    for (double v : {xy[0], xy[1], xyz[0], xyz[1], xyz[2]})
      text +=
          "\t" + QString::fromStdString(toolkit::FloatToStrF(v, toolkit::NumberFormat::General, 15, 0, '.'));
    text += "\n";
  }
  return text;
}

// Looks positions up by the name in the grid, so a name just typed there already counts. A row
// whose name yields no position keeps its cells.
void TFormEditSensors::ResetCoordinates() {
  // The positions found stay in the grid until OK stores them.
  const QSignalBlocker quiet(m_grid);
  for (int row = 0; row < m_grid->rowCount(); ++row) {
    std::vector<double> xy;
    const std::string name = m_grid->item(row, 0)->text().toStdString();
    if (GetElectrodePosition2D(m_platform, name.c_str(), xy) == 0 && xy.size() >= 2) {
      m_grid->setItem(row, 1, new QTableWidgetItem(Fixed(xy[0])));
      m_grid->setItem(row, 2, new QTableWidgetItem(Fixed(xy[1])));
    }
  }
  PlotSensors();
}

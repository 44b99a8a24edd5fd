#include "formkit/filters/componenteditors.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QClipboard>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <array>
#include <set>

#include "formkit/filters/cspmaps.h"
#include "formkit/formkit.h"
#include "formkit/helpers/gridcells.h"
#include "formkit/helpers/numbertext.h"
#include "formkit/helpers/screenfit.h"
#include "formkit/sensors/electrodes.h"
#include "scalpplot/electinfo.h"
#include "scalpplot/map2d.h"
#include "syscore/intl.h"
#include "syscore/platformobject.h"
#include "syscore/window.h"
#include "tracecore/recording/traceinfo.h"
#include "tracecore/sensors.h"
#include "tracecore/spatialfilters/cspfilter.h"
#include "tracecore/spatialfilters/icafilter.h"
#include "widgets/widgetextras/pmodule.h"

namespace {

constexpr char kSection[] = "TComponentEditorForm";
constexpr int kBrainSignals = 0x20000;
constexpr int kComponentRole = Qt::UserRole;

QString Msg(char const* key) { return QString::fromStdString(FormKitModule()->GetMsg2(kSection, key)); }

// The paint box of the source map: the form draws the map into it.
class MapBox : public QWidget {
 public:
  explicit MapBox(TComponentEditorForm* form, QWidget* parent) : QWidget(parent), m_form(form) {
    setObjectName("pbMap");
    setMinimumSize(300, 300);
    setAttribute(Qt::WA_OpaquePaintEvent);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    m_form->FormPaint(painter, rect());
  }

 private:
  TComponentEditorForm* m_form;
};

QTreeWidget* MakeComponentList(QWidget* parent, char const* name, QString const& column, bool checks) {
  auto* list = new QTreeWidget(parent);
  list->setObjectName(name);
  list->setRootIsDecorated(false);
  list->setHeaderLabels({column});
  list->setColumnWidth(0, 120);
  list->setSelectionMode(checks ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection);
  list->setEditTriggers(QAbstractItemView::NoEditTriggers);
  list->setMaximumWidth(150);
  return list;
}

void AddComponentRow(QTreeWidget* list, ComponentType const* component, QString const& caption, int checked) {
  auto* item = new QTreeWidgetItem(list);
  item->setText(0, caption);
  item->setData(0, kComponentRole, QVariant::fromValue(reinterpret_cast<quintptr>(component)));
  if (checked >= 0) {
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(0, checked ? Qt::Checked : Qt::Unchecked);
  }
}

// The index of the last row of the table that belongs to the sensor; -1 when none.
int LastEntryOf(std::vector<VectorSensPair> const& table, SensorType const* sensor) {
  for (int j = static_cast<int>(table.size()) - 1; j >= 0; --j)
    if (table[static_cast<size_t>(j)].sensor == sensor) return j;
  return -1;
}

// Writes the weights whose sensor is one of `columns` into grid row `row`,
// weight k into column k + first.
void WriteWeights(QTableWidget* grid, int row, int first, std::vector<SensAndDouble> const& weights,
                  std::set<SensorType const*> const& columns) {
  for (size_t k = 0; k < weights.size(); ++k)
    if (columns.count(weights[k].sensor))
      formkit::SetGridCell(grid, static_cast<int>(k) + first, row,
                           formkit::GroupedText(weights[k].value, 5, 2));
}

std::set<SensorType const*> AsSet(std::list<SensorType const*> const& sensors) {
  return {sensors.begin(), sensors.end()};
}

}  // namespace

// ---------------------------------------------------------------------------

TComponentEditorForm::TComponentEditorForm(QWidget* parent, DecomposingFilter* filter, TraceInfoType* trace,
                                           char const* name, char const* caption, char const* weightsPage)
    : QDialog(parent), m_filter(filter), m_trace(trace) {
  setObjectName(name);
  setWindowTitle(Msg(caption));
  setSizeGripEnabled(true);

  PageControl1 = new QTabWidget(this);
  PageControl1->setObjectName("PageControl1");

  auto* weights = new QWidget;
  auto* left = new QVBoxLayout;
  left->addWidget(new QLabel(Msg("Components"), weights));
  lvComponents = MakeComponentList(weights, "lvComponents", Msg("Name"), true);
  left->addWidget(lvComponents, 1);
  sgWeights = formkit::MakeNumberGrid(weights, "sgWeights", 70, 70, 48, 16);
  auto* weightsLayout = new QHBoxLayout(weights);
  weightsLayout->addLayout(left);
  weightsLayout->addWidget(sgWeights, 1);
  PageControl1->addTab(weights, Msg(weightsPage));

  // The bitmap page is never shown; its list is filled as the others.
  lvBmpView = MakeComponentList(this, "lvBmpView", Msg("Component"), true);
  lvBmpView->hide();

  m_sourcePage = new QWidget;
  auto* side = m_sourceSide = new QVBoxLayout;
  side->addWidget(new QLabel(Msg("Components"), m_sourcePage));
  lvSourceMap = MakeComponentList(m_sourcePage, "lvSourceMap", Msg("Name"), false);
  side->addWidget(lvSourceMap, 1);
  cbShowElect = new QCheckBox(Msg("Show Electrodes"), m_sourcePage);
  cbShowElect->setObjectName("cbShowElect");
  side->addWidget(cbShowElect);
  rgPalette = formkit::MakeRadioGroup(m_sourcePage, side, Msg("Palette"),
                                      {Msg("GrayScale"), Msg("Red and Blue"), Msg("Rainbow")}, 2, 3);
  ButtonClipboard = new QPushButton(Msg("Copy to Clipboard..."), m_sourcePage);
  ButtonClipboard->setObjectName("ButtonClipboard");
  side->addWidget(ButtonClipboard);
  pbMap = new MapBox(this, m_sourcePage);
  auto* sourceLayout = new QHBoxLayout(m_sourcePage);
  sourceLayout->addLayout(side);
  sourceLayout->addWidget(pbMap, 1);
  PageControl1->addTab(m_sourcePage, Msg("Source Mode"));

  BitBtnOK = new QPushButton(Msg("OK"), this);
  BitBtnOK->setObjectName("BitBtnOK");
  BitBtnOK->setDefault(true);
  BitBtnCancel = new QPushButton(Msg("Cancel"), this);
  BitBtnCancel->setObjectName("BitBtnCancel");
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(BitBtnOK);
  buttons->addSpacing(90);
  buttons->addWidget(BitBtnCancel);
  buttons->addStretch(1);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(PageControl1, 1);
  layout->addLayout(buttons);
  formkit::FitToScreen(this, QSize(833, 708));

  connect(BitBtnOK, &QPushButton::clicked, this, [this] { BitBtnOKClick(); });
  connect(BitBtnCancel, &QPushButton::clicked, this, [this] { BitBtnCancelClick(); });
  connect(PageControl1, &QTabWidget::currentChanged, this, [this] { PageControl1Change(); });
  connect(lvComponents, &QTreeWidget::itemChanged, this, [this] { lvComponentsChange(); });
  connect(lvSourceMap, &QTreeWidget::itemSelectionChanged, this, [this] { lvSourceMapSelectItem(); });
  connect(cbShowElect, &QCheckBox::clicked, this, [this] { cbShowElectClick(); });
  connect(rgPalette, &QButtonGroup::idClicked, this, [this] { rgPaletteClick(); });
  connect(ButtonClipboard, &QPushButton::clicked, this, [this] { ButtonClipboardClick(); });
}

TComponentEditorForm::~TComponentEditorForm() = default;

void TComponentEditorForm::AddSourceButton(QPushButton* button) {
  button->setParent(m_sourcePage);
  m_sourceSide->addWidget(button);
}

ComponentType const* TComponentEditorForm::RowComponent(QTreeWidget const* list, int row) {
  QTreeWidgetItem const* item = list->topLevelItem(row);
  return item ? reinterpret_cast<ComponentType const*>(item->data(0, kComponentRole).value<quintptr>())
              : nullptr;
}

void TComponentEditorForm::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Once a showing: coming back from "View All..." or a message box must not
  // fill the lists twice nor take the states kept for Cancel again.
  if (!m_shown) FormActivate();
  m_shown = true;
}

void TComponentEditorForm::hideEvent(QHideEvent* event) {
  QDialog::hideEvent(event);
  m_shown = false;
}

void TComponentEditorForm::FormActivate() {
  m_activated = false;
  {
    const QSignalBlocker b1(lvComponents), b2(lvSourceMap);
    lvComponents->clear();
    lvBmpView->clear();
    lvSourceMap->clear();
    lvComponents->setEnabled(false);
    if (m_filter) {
      const std::vector<ComponentType*> components = m_filter->GetComponents();
      m_savedStatus.assign(std::max<size_t>(m_filter->GetNumComponents(), components.size()), false);
      for (size_t i = 0; i < components.size(); ++i) {
        ComponentType const* component = components[i];
        if (!component) continue;
        const QString caption = QString::fromStdString(component->GetName());
        m_savedStatus[i] = m_filter->GetComponentStatus(component);
        AddComponentRow(lvComponents, component, caption, m_savedStatus[i] ? 1 : 0);
        AddComponentRow(lvBmpView, component, caption, 0);
        AddComponentRow(lvSourceMap, component, caption, -1);
      }
    }
    FillWeights();
    lvComponents->setEnabled(true);
  }

  m_electrodes.clear();
  m_map.reset();
  m_chosen = false;
  std::list<SensorType const*> brainSensors;
  if (m_trace) m_trace->GetSignalsListOfType(brainSensors, kBrainSignals, Sensor::Physical);
  formkit::AppendElectrodes(brainSensors, m_electrodes);
  // No input with a position on the head (electrodes without one, or inputs
  // of a kind that is none, as Unknown): the map page says so rather than
  // stay blank, in the words of the viewers' maps.
  m_noPositions = m_filter && !scalpplot::AnyPlanePosition(m_electrodes);
  if (scalpplot::AnyPlanePosition(m_electrodes)) {
    m_values.assign(m_electrodes.size(), 0.0);
    m_map = formkit::MakeEditorMap(this, m_electrodes, rgPalette->checkedId());
    pbMap->update();
    const QSignalBlocker block(lvSourceMap);
    lvSourceMap->clearSelection();
    lvSourceMap->setCurrentItem(nullptr);
  }
  m_activated = true;
}

void TComponentEditorForm::lvComponentsChange() {
  if (!m_activated || !m_filter) return;
  for (int i = 0; i < lvComponents->topLevelItemCount(); ++i)
    m_filter->SetComponentStatus(RowComponent(lvComponents, i),
                                 lvComponents->topLevelItem(i)->checkState(0) == Qt::Checked);
  FillWeights();
}

void TComponentEditorForm::BitBtnOKClick() {
  if (m_filter) {
    const std::vector<ComponentType*> components = m_filter->GetComponents();
    bool changed = false;
    for (int i = 0; i < lvComponents->topLevelItemCount(); ++i) {
      ComponentType const* component = RowComponent(lvComponents, i);
      const bool on = lvComponents->topLevelItem(i)->checkState(0) == Qt::Checked;
      m_filter->SetComponentStatus(component, on);
      const size_t k = static_cast<size_t>(std::find(components.begin(), components.end(), component) -
                                           components.begin());
      if (k >= m_savedStatus.size() || m_savedStatus[k] != on) changed = true;
    }
    // Kept choices are saved with the recording, as those of the side bar are.
    if (changed) m_filter->SetModified(true);
    // The views recompute with the components kept.
    m_filter->m_mfProcBaseFlag.Set(nullptr);
  }
  accept();
}

void TComponentEditorForm::RestoreStates() {
  if (!m_activated || !m_filter) return;
  const std::vector<ComponentType*> components = m_filter->GetComponents();
  for (size_t i = 0; i < m_savedStatus.size() && i < components.size(); ++i)
    if (components[i]) m_filter->SetComponentStatus(components[i], m_savedStatus[i]);
}

void TComponentEditorForm::BitBtnCancelClick() {
  RestoreStates();
  QDialog::reject();
}

void TComponentEditorForm::reject() { BitBtnCancelClick(); }

void TComponentEditorForm::lvSourceMapSelectItem() {
  if (!m_activated || !m_filter) return;
  QList<QTreeWidgetItem*> selected = lvSourceMap->selectedItems();
  if (selected.isEmpty()) return;
  const int row = lvSourceMap->indexOfTopLevelItem(selected.front());
  const std::vector<double> weights = m_filter->GetWeightsForComponent(RowComponent(lvSourceMap, row));
  // The electrodes are the mappable inputs, in input order.
  size_t j = 0;
  size_t k = 0;
  for (SensorType const* input : m_filter->GetSensorsIn()) {
    // An electrode without a position is none of the map's.
    if (input && IsMappable(*input) && input->HasCoords2D()) {
      if (j < m_values.size() && k < weights.size()) m_values[j] = weights[k];
      ++j;
    }
    ++k;
  }
  m_chosen = true;
  pbMap->update();
}

void TComponentEditorForm::FormPaint(QPainter& painter, QRect const& rect) {
  // Until a component is chosen there is no pattern to show: the zeros the
  // values start with would paint the head in one colour.
  if (m_map && m_chosen) m_map->Draw(&painter, rect, m_values);
  if (!m_map && m_noPositions) formkit::DrawNoPositions(painter, rect);
}

void TComponentEditorForm::cbShowElectClick() {
  if (!m_map) return;
  m_map->ShowElectrodes(cbShowElect->isChecked());
  lvSourceMapSelectItem();
  pbMap->update();
}

void TComponentEditorForm::rgPaletteClick() {
  if (m_map) m_map->SelectPalette(rgPalette->checkedId());
  pbMap->update();
}

void TComponentEditorForm::PageControl1Change() {
  update();
  pbMap->update();
}

void TComponentEditorForm::ButtonClipboardClick() {
  if (!m_map) return;
  QString text;
  for (size_t i = 0; i < m_electrodes.size(); ++i) {
    ElectInfo const& e = m_electrodes[i];
    const double value = i < m_values.size() ? m_values[i] : 0.0;
    text += QString::fromStdString(e.name) + '\t' + formkit::GeneralText(value) + '\t' +
            formkit::GeneralText(e.x) + '\t' + formkit::GeneralText(e.y) + '\t' + formkit::GeneralText(e.z) +
            "\r\n";
  }
  QApplication::clipboard()->setText(text);
}

// ---------------------------------------------------------------------------

TCSPEditorForm::TCSPEditorForm(QWidget* parent, CSPSpatialFilter* filter, TraceInfoType* trace)
    : TComponentEditorForm(parent, filter, trace, "TCSPEditorForm", "CSP Editor Form", "Matrix View") {
  ButtonView = new QPushButton(Msg("View All..."));
  ButtonView->setObjectName("ButtonView");
  AddSourceButton(ButtonView);
  connect(ButtonView, &QPushButton::clicked, this, [this] { ButtonViewClick(); });
}

TCSPEditorForm::~TCSPEditorForm() = default;

void TCSPEditorForm::FillWeights() {
  std::vector<VectorSensPair> table;
  if (m_filter) m_filter->GetWeights(table);
  const int entries = static_cast<int>(table.size());
  formkit::SetGridSize(sgWeights, entries + 2, entries + 2);
  std::set<SensorType const*> listed;
  for (auto const& row : table) listed.insert(row.sensor);
  for (SensorType const* s : listed) {
    const int j = LastEntryOf(table, s);
    WriteWeights(sgWeights, j + 1, 1, table[static_cast<size_t>(j)].weights, listed);
  }
}

void TCSPEditorForm::PrepareViewAll(EasyMat<double>& W, EasyMat<double>& A,
                                    std::list<SensorType const*>& brainSensors) {
  brainSensors.clear();
  if (m_trace) m_trace->GetSignalsListOfType(brainSensors, kBrainSignals, Sensor::Physical);
  {
    // The position files are read with a dot whatever the user's notation.
    TempNumEngLocale english;
    WinPlatform platform;
    std::list<SensorType*> writable;
    // The trace's own sensors take the positions.
    for (SensorType const* s : brainSensors) writable.push_back(const_cast<SensorType*>(s));
    LoadElectrodesPositions(&platform, writable);
  }
  std::vector<VectorSensPair> weights, w, inverse;
  if (m_filter) {
    m_filter->GetWeights(weights);
    m_filter->GetConstW(w);
    m_filter->GetConstInvW(inverse);
  }
  const std::list<SensorType const*> in =
      m_filter ? m_filter->GetSensorsIn() : std::list<SensorType const*>();
  const std::list<SensorType const*> out =
      m_filter ? m_filter->GetSensorsOut() : std::list<SensorType const*>();
  const std::set<SensorType const*> outputs = AsSet(out);

  // The weights by input rows and output columns.
  formkit::SetGridSize(sgWeights, static_cast<int>(out.size()) + 2, static_cast<int>(in.size()) + 2);
  for (SensorType const* s : in) {
    const int j = LastEntryOf(weights, s);
    if (j >= 0) WriteWeights(sgWeights, j + 2, 2, weights[static_cast<size_t>(j)].weights, outputs);
  }

  // The matrices as the trainer hands its own to "CSP Filters": W one row a
  // component over the electrodes, A one row an electrode and one column a
  // component, so that column k is component k's pattern. The filter's
  // tables hold one value per input sensor (W's rows) and one row per input
  // sensor (the inverse), both in input order.
  const std::vector<SensorType const*> inputs(in.begin(), in.end());
  std::vector<size_t> positions;
  for (SensorType const* e : brainSensors) {
    const size_t p = static_cast<size_t>(std::find(inputs.begin(), inputs.end(), e) - inputs.begin());
    positions.push_back(p);
  }
  const size_t electrodes = positions.size();
  W = EasyMat<double>(w.size(), electrodes);
  for (size_t k = 0; k < w.size(); ++k)
    for (size_t r = 0; r < electrodes; ++r)
      if (positions[r] < w[k].weights.size()) W[k][r] = w[k].weights[positions[r]].value;
  const size_t components = inverse.empty() ? 0 : inverse.front().weights.size();
  A = EasyMat<double>(electrodes, components);
  for (size_t r = 0; r < electrodes; ++r)
    if (positions[r] < inverse.size())
      for (size_t k = 0; k < components && k < inverse[positions[r]].weights.size(); ++k)
        A[r][k] = inverse[positions[r]].weights[k].value;
}

void TCSPEditorForm::ButtonViewClick() {
  EasyMat<double> W, A;
  std::list<SensorType const*> brainSensors;
  PrepareViewAll(W, A, brainSensors);
  TCSPFiltersMapForm maps(this, nullptr, W, A, brainSensors);
  maps.exec();
}

// ---------------------------------------------------------------------------

TICAEditorForm::TICAEditorForm(QWidget* parent, ICASpatialFilter* filter, TraceInfoType* trace)
    : TComponentEditorForm(parent, filter, trace, "TICAEditorForm", "ICA Editor Form", "Weights Matrix "),
      m_ica(filter) {
  sgICAMatrix = formkit::MakeNumberGrid(nullptr, "sgICAMatrix", 70, 70, 48, 16);
  PageControl1->addTab(sgICAMatrix, Msg("W * Sph Matrix"));
  sgICAInvWeights = formkit::MakeNumberGrid(nullptr, "sgICAInvWeights", 70, 70, 48, 16);
  PageControl1->addTab(sgICAInvWeights, Msg("Inv W Matrix (A exp(-1))"));
}

TICAEditorForm::~TICAEditorForm() = default;

void TICAEditorForm::FillWeights() {
  // Called from the base's activation too, before the grids of this form exist.
  if (!m_ica || !sgICAMatrix) return;
  const std::list<SensorType const*> in = m_ica->GetSensorsIn();
  const std::list<SensorType const*> out = m_ica->GetSensorsOut();
  const std::set<SensorType const*> outputs = AsSet(out);
  const int nIn = static_cast<int>(in.size());
  const int nOut = static_cast<int>(out.size());

  formkit::SetGridSize(sgWeights, nOut + 2, nIn + 2);
  int r = 2;
  for (SensorType const* s : in)
    formkit::SetGridCell(sgWeights, 1, r++, QString::fromStdString(s->GetName()));
  int c = 2;
  for (SensorType const* o : out)
    formkit::SetGridCell(sgWeights, c++, 1, QString::fromStdString(o->GetName()));
  r = 2;
  for (SensorType const* s : in) WriteWeights(sgWeights, r++, 2, m_ica->GetWeights(s), outputs);

  std::vector<VectorSensPair> product;
  m_ica->GetWSph(product);
  formkit::SetGridSize(sgICAMatrix, nOut + 1, nIn + 1);
  for (SensorType const* s : in) {
    const int j = LastEntryOf(product, s);
    if (j >= 0) WriteWeights(sgICAMatrix, j + 1, 1, product[static_cast<size_t>(j)].weights, outputs);
  }

  std::vector<VectorSensPair> inverse;
  m_ica->GetConstInvW(inverse);
  formkit::SetGridSize(sgICAInvWeights, nOut + 1, nIn + 1);
  std::list<SensorType const*> components;
  if (m_trace) m_trace->GetSensorsListOfType(components, tracecore::TypeCode::ICAComponent, Sensor::All);
  for (SensorType const* component : components) {
    const int j = LastEntryOf(inverse, component);
    if (j >= 0) WriteWeights(sgICAInvWeights, j + 1, 1, inverse[static_cast<size_t>(j)].weights, outputs);
  }
}

// ---------------------------------------------------------------------------

bool CSPEditor::Edit(ProcBase* proc, TraceInfoType* trace, GenericWindow* window) const {
  if (auto* filter = dynamic_cast<CSPSpatialFilter*>(proc)) return DoEdit(filter, trace, window);
  return ProcEditorBase::Edit(proc, trace, window);
}

bool CSPEditor::DoEdit(CSPSpatialFilter* filter, TraceInfoType* trace, GenericWindow* window) const {
  TCSPEditorForm form(formkit::EditorParent(window), filter, trace);
  return form.exec() == QDialog::Accepted;
}

bool ICAEditor::Edit(ProcBase* proc, TraceInfoType* trace, GenericWindow* window) const {
  if (auto* filter = dynamic_cast<ICASpatialFilter*>(proc)) return DoEdit(filter, trace, window);
  return ProcEditorBase::Edit(proc, trace, window);
}

bool ICAEditor::DoEdit(ICASpatialFilter* filter, TraceInfoType* trace, GenericWindow* window) const {
  TICAEditorForm form(formkit::EditorParent(window), filter, trace);
  return form.exec() == QDialog::Accepted;
}

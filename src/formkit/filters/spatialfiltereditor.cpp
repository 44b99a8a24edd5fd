#include "formkit/filters/spatialfiltereditor.h"

#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLocale>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "formkit/filters/componenteditors.h"
#include "formkit/formkit.h"
#include "formkit/helpers/screenfit.h"
#include "syscore/msgbox.h"
#include "syscore/window.h"
#include "tracecore/spatialfilters/cspfilter.h"
#include "tracecore/spatialfilters/icafilter.h"
#include "widgets/widgetextras/pdialog.h"
#include "widgets/widgetextras/pmodule.h"

namespace {

constexpr char kSection[] = "SpatialFilterEditorForm";

std::string Msg(char const* key) { return FormKitModule()->GetMsg2(kSection, key); }
QString QMsg(char const* key) { return QString::fromStdString(Msg(key)); }

// Owns what the registry points to.
std::map<std::string, std::unique_ptr<ProcEditorBase>>& OwnedEditors() {
  static std::map<std::string, std::unique_ptr<ProcEditorBase>> owned;
  return owned;
}

void Register(char const* key, std::unique_ptr<ProcEditorBase> editor) {
  GetSpatialFilterEditors()[key] = editor.get();
  OwnedEditors()[key] = std::move(editor);
}

void ShowFormBox(QWidget* form, char const* text, char const* caption, platform::BoxIcon icon) {
  platform::BoxRequest box;
  box.text = Msg(text);
  box.caption = Msg(caption);
  box.icon = icon;
  MSWindow owner(form);
  syscore::ShowBox(box, &owner);
}

}  // namespace

SpatialFilterEditorMap& GetSpatialFilterEditors() {
  static SpatialFilterEditorMap registry;
  return registry;
}

int CreateSpatialFilterEditors(GenericPlatform* platform) {
  Register("ICA", std::make_unique<ICAEditor>(platform));
  Register("CSP", std::make_unique<CSPEditor>(platform));
  Register("Small Laplacian", std::make_unique<SpatialFilterEditor>(platform, false));
  Register("User Defined", std::make_unique<SpatialFilterEditor>(platform, true));
  return static_cast<int>(GetSpatialFilterEditors().size());
}

int DeleteSpatialFilterEditors(GenericPlatform*) {
  for (auto& [key, editor] : GetSpatialFilterEditors()) {
    OwnedEditors().erase(key);
    editor = nullptr;
  }
  return static_cast<int>(GetSpatialFilterEditors().size());
}

// ---------------------------------------------------------------------------

bool SpatialFilterEditor::Edit(ProcBase* proc, TraceInfoType* trace, GenericWindow* window) const {
  if (auto* filter = dynamic_cast<SpatialFilter*>(proc)) return DoEdit(filter, trace, window);
  return ProcEditorBase::Edit(proc, trace, window);
}

bool SpatialFilterEditor::DoEdit(SpatialFilter* filter, TraceInfoType*, GenericWindow* window) const {
  TSpatialFilterEditorForm form(filter, m_editable, formkit::EditorParent(window));
  return form.exec() == QDialog::Accepted;
}

// ---------------------------------------------------------------------------

namespace formkit {

QString FormatWeight(double value) {
  const QLocale locale;
  // Five significant digits before the point at most, as the grid's number format.
  if (std::fabs(value) >= 1e5) return locale.toString(value, 'E', 4);
  return locale.toString(value, 'f', 2);
}

bool ParseWeight(QString const& text, double& value) {
  bool ok = false;
  value = QLocale().toDouble(text.trimmed(), &ok);
  return ok && !text.trimmed().isEmpty();
}

}  // namespace formkit

TSpatialFilterEditorForm::TSpatialFilterEditorForm(SpatialFilter* filter, bool editable, QWidget* parent)
    : QDialog(parent), m_filter(filter) {
  setObjectName("TSpatialFilterEditorForm");
  setWindowTitle(QMsg("Caption"));
  setSizeGripEnabled(true);
  setMinimumSize(500, 500);

  m_grid = new QTableWidget(this);
  widgetextras::SetItemId(m_grid, kGridId);
  m_grid->horizontalHeader()->setDefaultSectionSize(48);
  m_grid->verticalHeader()->setDefaultSectionSize(20);
  // The fixed column stays empty, but keeps its place.
  m_grid->verticalHeader()->setFixedWidth(24);
  m_grid->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
  m_grid->verticalHeader()->setSectionResizeMode(QHeaderView::Interactive);
  m_grid->setEditTriggers(editable ? QAbstractItemView::AllEditTriggers : QAbstractItemView::NoEditTriggers);
  m_grid->setSelectionMode(QAbstractItemView::ContiguousSelection);
  SetGridSize(70);

  auto* ok = new QPushButton(QMsg("OK"), this);
  widgetextras::SetItemId(ok, kOkId);
  ok->setDefault(true);
  auto* cancel = new QPushButton(QMsg("Cancel"), this);
  widgetextras::SetItemId(cancel, kCancelId);
  auto* copy = new QPushButton(QMsg("Copy"), this);
  widgetextras::SetItemId(copy, kCopyId);
  auto* paste = new QPushButton(QMsg("Paste"), this);
  widgetextras::SetItemId(paste, kPasteId);
  auto* identity = new QPushButton(QMsg("Set Identity"), this);
  widgetextras::SetItemId(identity, kSetIdentityId);

  auto* buttons = new QHBoxLayout;
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  buttons->addWidget(copy);
  buttons->addWidget(paste);
  buttons->addStretch(1);
  buttons->addWidget(identity);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(m_grid, 1);
  layout->addLayout(buttons);
  formkit::FitToScreen(this, QSize(760, 701));

  connect(ok, &QPushButton::clicked, this, [this] { BitBtnOKClick(); });
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(copy, &QPushButton::clicked, this, [this] { BitBtnCopyClick(); });
  connect(paste, &QPushButton::clicked, this, [this] { BitBtnPasteClick(); });
  connect(identity, &QPushButton::clicked, this, [this] { BitBtnSetIdentityClick(); });
}

TSpatialFilterEditorForm::~TSpatialFilterEditorForm() = default;

void TSpatialFilterEditorForm::SetGridSize(int count) {
  // The form's grid counts the header row and column; the table does not.
  const int n = std::max(count - 1, 0);
  m_grid->setRowCount(n);
  m_grid->setColumnCount(n);
  m_grid->setHorizontalHeaderLabels(QStringList(n, QString()));
  m_grid->setVerticalHeaderLabels(QStringList(n, QString()));
}

int TSpatialFilterEditorForm::RowCount() const { return m_grid->rowCount() + 1; }
int TSpatialFilterEditorForm::ColCount() const { return m_grid->columnCount() + 1; }

QString TSpatialFilterEditorForm::CellText(int col, int row) const {
  if (col < 1 || row < 1) return {};
  QTableWidgetItem* item = m_grid->item(row - 1, col - 1);
  return item ? item->text() : QString();
}

void TSpatialFilterEditorForm::SetCellText(int col, int row, QString const& text) {
  if (col < 1 || row < 1 || row >= RowCount() || col >= ColCount()) return;
  QTableWidgetItem* item = m_grid->item(row - 1, col - 1);
  if (!item) m_grid->setItem(row - 1, col - 1, item = new QTableWidgetItem);
  item->setText(text);
}

void TSpatialFilterEditorForm::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Once a showing: coming back from a message box or another window must not
  // throw away what the user typed.
  if (!m_filled) FormActivate();
  m_filled = true;
}

void TSpatialFilterEditorForm::hideEvent(QHideEvent* event) {
  QDialog::hideEvent(event);
  m_filled = false;
}

void TSpatialFilterEditorForm::FormActivate() {
  std::vector<VectorSensPair> table;
  if (m_filter) m_filter->GetWeights(table);
  const int n = static_cast<int>(table.size());
  SetGridSize(n + 1);
  std::vector<SensorType const*> outputs;
  for (auto const& row : table) outputs.push_back(row.sensor);
  for (SensorType const* s : outputs) {
    int a = -1;
    for (int i = 0; i < n; ++i)
      if (table[i].sensor == s) a = i;
    auto const& weights = table[a].weights;
    for (size_t j = 0; j < weights.size(); ++j) {
      // Only inputs that are outputs too have a column.
      if (std::find(outputs.begin(), outputs.end(), weights[j].sensor) == outputs.end()) continue;
      SetCellText(static_cast<int>(j) + 1, a + 1, formkit::FormatWeight(weights[j].value));
    }
  }
}

void TSpatialFilterEditorForm::BitBtnOKClick() {
  std::vector<VectorSensPair> table;
  if (m_filter) m_filter->GetWeights(table);
  for (size_t i = 0; i < table.size(); ++i) {
    for (size_t j = 0; j < table[i].weights.size(); ++j) {
      double value = 0.0;
      if (!formkit::ParseWeight(CellText(static_cast<int>(j) + 1, static_cast<int>(i) + 1), value)) {
        ShowFormBox(this, "Invalid text format", "Paste operation failed", platform::BoxIcon::Warning);
        // The form stays open so that the user can mend the cell.
        return;
      }
      table[i].weights[j].value = value;
    }
  }
  if (m_filter) m_filter->SetWeights(table);
  accept();
}

void TSpatialFilterEditorForm::BitBtnCopyClick() {
  QString text;
  for (int r = 1; r < RowCount(); ++r) {
    if (r > 1) text += "\r\n";
    for (int c = 1; c < ColCount(); ++c) {
      if (c > 1) text += '\t';
      text += CellText(c, r);
    }
  }
  QApplication::clipboard()->setText(text);
}

void TSpatialFilterEditorForm::BitBtnPasteClick() {
  const QString text = QApplication::clipboard()->text();
  if (text.isEmpty()) {
    ShowFormBox(this, "There is no text on the Clipboard", "Paste", platform::BoxIcon::Information);
    return;
  }
  // Blanks, tabs and line breaks alike separate the values.
  const QStringList tokens = text.split(QRegularExpression("\\s+"), Qt::SkipEmptyParts);
  qsizetype k = 0;
  for (int r = 1; r < RowCount(); ++r)
    for (int c = 1; c < ColCount(); ++c) SetCellText(c, r, k < tokens.size() ? tokens[k++] : QString());
}

void TSpatialFilterEditorForm::BitBtnSetIdentityClick() {
  // In the user's notation, so that OK reads them back.
  const QString zero = QLocale().toString(0.0, 'f', 1);
  const QString one = QLocale().toString(1.0, 'f', 1);
  for (int r = 1; r < RowCount(); ++r)
    for (int c = 1; c < ColCount(); ++c) SetCellText(c, r, r == c ? one : zero);
}

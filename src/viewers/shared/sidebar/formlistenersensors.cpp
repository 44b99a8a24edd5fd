/*
 * Shows the recording's sensors in a sortable list with counts by type, and writes that list to a
 * text file. FillListSensors rebuilds both lists in one pass and stores the sensor's address in
 * its row; ExportText gets the sensors back from those rows through RowSensor. The row order is
 * therefore shared state: sorting changes it, the export follows it, and a refill returns to the
 * order the recording gives. The addresses are not owned, so the rows must be refilled when the
 * sensors behind them are replaced.
 */
#include "viewers/shared/sidebar/formlistenersensors.h"

#include <QFileDialog>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <list>
#include <map>
#include <sstream>

#include "platform/os/atomicfile.h"
#include "syscore/warnbox.h"
#include "tracecore/recording/eegfileinfo.h"
#include "tracecore/sensors.h"

namespace {
// Reads back the address that FillListSensors stores under the user role; a null row or a row
// without such data gives null.
SensorType const* RowSensor(QTreeWidgetItem const* row) {
  return row ? static_cast<SensorType const*>(row->data(0, Qt::UserRole).value<void*>()) : nullptr;
}

// Ignores case, so "Fp1" and "FP1" compare as 0 and the stable sort keeps them in the order they
// had.
int CompareText(QString const& a, QString const& b) { return QString::compare(a, b, Qt::CaseInsensitive); }
}  // namespace

TFormListenerSensors::TFormListenerSensors(QWidget* traceWindow, EEGFileInfoType* recording)
    : TFormListener(traceWindow), m_pRecording(recording), m_hWnd(traceWindow) {
  setObjectName(QStringLiteral("FormListenerSensors"));
  setWindowTitle(QStringLiteral("Sensors"));
  resize(212, 632);
  auto* layout = new QGridLayout(this);
  layout->setContentsMargins(4, 4, 4, 4);
  layout->addWidget(new QLabel(QStringLiteral("Real:"), this), 0, 0);
  ebRealSensors = new QLineEdit(this);
  ebRealSensors->setObjectName(QStringLiteral("ebRealSensors"));
  ebRealSensors->setReadOnly(true);
  layout->addWidget(ebRealSensors, 0, 1);
  layout->addWidget(new QLabel(QStringLiteral("Virtual:"), this), 0, 2);
  ebVirtualSensors = new QLineEdit(this);
  ebVirtualSensors->setObjectName(QStringLiteral("ebVirtualSensors"));
  ebVirtualSensors->setReadOnly(true);
  layout->addWidget(ebVirtualSensors, 0, 3);
  lvTypeCounter =
      formkit::MakeReportList(this, "lvTypeCounter", {"Type", "Tot", "Real", "Virtual"}, {70, 40, 40, 41});
  lvTypeCounter->setMaximumHeight(130);
  layout->addWidget(lvTypeCounter, 1, 0, 1, 4);
  lvSensors = formkit::MakeReportList(this, "lvSensors", {"Name", "Type", "Class", "SR"}, {45, 60, 50, 40});
  lvSensors->setSelectionMode(QAbstractItemView::SingleSelection);
  lvSensors->header()->setSectionsClickable(true);
  // Aligns the headings of the numeric columns only: from column 3 in the sensors list, from
  // column 1 in the counter. The cells get their own alignment as the rows are filled.
  for (QTreeWidget* list : {lvTypeCounter, lvSensors})
    for (int column = list == lvSensors ? 3 : 1; column < list->columnCount(); ++column)
      list->headerItem()->setTextAlignment(column, Qt::AlignRight);
  layout->addWidget(lvSensors, 2, 0, 1, 4);
  layout->setRowStretch(2, 1);
  BitBtnExportList = new QPushButton(QStringLiteral("Export Sensors List...."), this);
  BitBtnExportList->setObjectName(QStringLiteral("BitBtnExportList"));
  layout->addWidget(BitBtnExportList, 3, 0, 1, 4, Qt::AlignLeft);
  connect(lvSensors->header(), &QHeaderView::sectionClicked, this,
          [this](int c) { lvSensorsColumnClick(c); });
  connect(BitBtnExportList, &QPushButton::clicked, this, [this] { BitBtnExportListClick(); });
  // Kept as a replaceable function so that the export can run without the dialog. The string is
  // both input and output: it is overwritten on acceptance and left as it was on cancel.
  chooseFile = [this](std::string& path) {
    QFileDialog dialog(this, QStringLiteral("Export Sensor List"), QString::fromStdString(path));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(QStringLiteral("txt"));
    dialog.setNameFilter(QStringLiteral("Text file (*.txt)"));
    dialog.selectFile(QString::fromStdString(path));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
    path = dialog.selectedFiles().front().toStdString();
    return true;
  };
  // Must stay last, since the fill writes to both lists and both count boxes created above.
  SomethingChanged();
}

TFormListenerSensors::~TFormListenerSensors() = default;

// Without a recording or its trace information the sensor list stays empty, so the lists are
// cleared and both totals show 0.
void TFormListenerSensors::FillListSensors() {
  lvSensors->setUpdatesEnabled(false);
  lvSensors->clear();
  std::list<SensorType const*> sensors;
  if (m_pRecording && m_pRecording->GetTIT()) m_pRecording->GetTIT()->GetSignalsList(sensors, Sensor::All);
  // Per type name (in byte order): real and virtual counts.
  std::map<std::string, std::array<unsigned, 2>> byType;
  unsigned real = 0, virt = 0;
  for (SensorType const* s : sensors) {
    const std::string type = s->GetTypeString();
    auto* row = new QTreeWidgetItem(lvSensors);
    row->setText(0, QString::fromStdString(s->GetName()));
    // QVariant carries a plain void pointer, hence the const_cast; RowSensor puts the const back
    // on reading.
    row->setData(0, Qt::UserRole, QVariant::fromValue(const_cast<void*>(static_cast<void const*>(s))));
    row->setText(1, QString::fromStdString(type));
    row->setText(2, s->IsVirtual() ? QStringLiteral("Virtual") : QStringLiteral("Real"));
    row->setText(3, QString::number(s->GetAcqSR()));
    row->setTextAlignment(3, Qt::AlignRight | Qt::AlignVCenter);
    // A type met for the first time starts with both counts at zero. Slot 0 counts real sensors
    // and slot 1 virtual ones, so 19 real and 2 virtual sensors give the row 21, 19, 2.
    auto& counts = byType[type];
    ++counts[s->IsVirtual() ? 1 : 0];
    ++(s->IsVirtual() ? virt : real);
  }
  lvSensors->setUpdatesEnabled(true);
  ebRealSensors->setText(QString::number(real));
  ebVirtualSensors->setText(QString::number(virt));
  lvTypeCounter->clear();
  for (auto const& [type, counts] : byType) {
    auto* row = new QTreeWidgetItem(lvTypeCounter);
    row->setText(0, QString::fromStdString(type));
    row->setText(1, QString::number(counts[0] + counts[1]));
    row->setText(2, QString::number(counts[0]));
    row->setText(3, QString::number(counts[1]));
    for (int c = 1; c < 4; ++c) row->setTextAlignment(c, Qt::AlignRight | Qt::AlignVCenter);
  }
}

int TFormListenerSensors::lvSensorsCompare(int a, int b) const {
  QTreeWidgetItem const* ra = lvSensors->topLevelItem(a);
  QTreeWidgetItem const* rb = lvSensors->topLevelItem(b);
  // Rates are compared as numbers: as text "1000" would come before "256".
  if (m_sortColumn == 3) return ra->text(3).toInt() - rb->text(3).toInt();
  // A column outside the list falls back to the name.
  const int column = m_sortColumn >= 0 && m_sortColumn < 3 ? m_sortColumn : 0;
  return CompareText(ra->text(column), rb->text(column));
}

// Sorts row numbers first and moves the rows afterwards, because lvSensorsCompare looks rows up by
// their position and needs the list unchanged meanwhile. Rates 512, 128, 256 give the order 1, 2,
// 0. Taking a row out does not delete it, so its sensor address survives the move.
void TFormListenerSensors::lvSensorsColumnClick(int column) {
  m_sortColumn = column;
  const int n = lvSensors->topLevelItemCount();
  std::vector<int> order(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) order[static_cast<size_t>(i)] = i;
  std::stable_sort(order.begin(), order.end(), [this](int a, int b) { return lvSensorsCompare(a, b) < 0; });
  std::vector<QTreeWidgetItem*> rows;
  for (int i : order) rows.push_back(lvSensors->topLevelItem(i));
  while (lvSensors->topLevelItemCount() > 0) lvSensors->takeTopLevelItem(0);
  for (QTreeWidgetItem* row : rows) lvSensors->addTopLevelItem(row);
}

std::string TFormListenerSensors::ProposedFileName() const {
  if (!m_pRecording) return "_Sensors.txt";
  std::filesystem::path path(m_pRecording->GetMainFileName());
  // The stem loses just the last extension: "/data/run.1.edf" becomes "/data/run.1_Sensors.txt",
  // in the recording's own folder.
  const std::string stem = path.stem().string() + "_Sensors.txt";
  return (path.parent_path() / stem).string();
}

std::string TFormListenerSensors::ExportText() const {
  std::ostringstream out;
  out << "Name\tAlias\tType\tSR\tX\tY";
  for (int i = 0; i < lvSensors->topLevelItemCount(); ++i) {
    SensorType const* s = RowSensor(lvSensors->topLevelItem(i));
    if (!s) continue;
    // Starts at zero, so that the columns X and Y hold defined numbers even if no coordinates are
    // filled in.
    std::array<double, 2> xy{};
    s->GetCoords2D(xy);
    // The line break goes before the row, so the text does not end in one.
    out << '\n'
        << s->GetName() << '\t' << s->GetAliasName() << '\t' << s->GetTypeString() << '\t' << s->GetAcqSR()
        << '\t' << xy[0] << '\t' << xy[1];
  }
  return out.str();
}

void TFormListenerSensors::BitBtnExportListClick() {
  std::string path = ProposedFileName();
  if (!chooseFile || !chooseFile(path) || path.empty()) return;
  // Written whole through a temporary file: a file that cannot be written is
  // reported, and a file already there is never left half-written.
  platform::AtomicFile file;
  const std::string text = ExportText();
  // The chain stops at the first failure, so Commit runs only after the whole text was written.
  if (file.Open(path) && file.Write(text) && file.Commit()) return;
  // Saved before Abort, whose own file calls could overwrite errno.
  const int error = errno;
  file.Abort();
  syscore::ShowWarning("Export Sensor List",
                       "The sensor list could not be written to \"" + path + "\"" +
                           (error ? std::string(": ") + std::strerror(error) : std::string(".")));
}

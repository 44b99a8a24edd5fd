// The import ("ASCII In") and export ("ASCII Out") dialogs.
#include "formats/ascii/ascforms.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <fstream>

#include "formats/common/textbytes.h"
#include "platform/os/msgsink.h"
#include "syscore/window.h"

namespace qexdrv::ascii {

namespace {

// The dynamic_cast gives null for a null window or one that is not an MSWindow, and the dialog
// then opens without a parent.
QWidget* Owner(GenericWindow const* window) {
  auto const* ms = dynamic_cast<MSWindow const*>(window);
  return ms ? ms->Handle() : nullptr;
}

// A titled group of radio buttons whose checked index is `index`.
QGroupBox* Radios(QString const& title, QStringList const& items, int index, QButtonGroup*& group,
                  QWidget* parent) {
  auto* box = new QGroupBox(title, parent);
  auto* layout = new QVBoxLayout(box);
  group = new QButtonGroup(box);
  for (int i = 0; i < items.size(); ++i) {
    auto* b = new QRadioButton(items[i], box);
    // The button's id is its position in the list, so checkedId() is directly the mode number kept
    // in the options. Reordering the texts would change the meaning of stored modes.
    group->addButton(b, i);
    layout->addWidget(b);
  }
  // An index without a button leaves the group unchecked, and checkedId() then returns -1.
  if (QAbstractButton* b = group->button(index)) b->setChecked(true);
  return box;
}

// The range has to be set before the value: a new spin box stops at 99, so a rate of 256 set first
// would be cut to 99.
QSpinBox* Spin(int low, int high, int value, QWidget* parent) {
  auto* s = new QSpinBox(parent);
  s->setRange(low, high);
  s->setValue(value);
  return s;
}

// Edits an ImportLayout in place through a reference. A changed control runs Changed, which
// collects the controls into the layout, recomputes it and shows it again. The layout is altered
// even when the user cancels, so the caller must apply it to the recording after an accepted
// dialog and not before.
class ImportDialog : public QDialog {
 public:
  ImportDialog(ImportLayout& layout, QWidget* parent) : QDialog(parent), m(layout) {
    setWindowTitle("ASCII In");
    auto* grid = new QGridLayout(this);
    grid->addWidget(Radios("Columns Mode",
                           {"Signals", "Time + Signals", "Events + Signals", "Time + Events + Signals",
                            "Events + Time + Signals"},
                           m.columnsMode, m_columns, this),
                    0, 0);
    grid->addWidget(Radios("Time", {"Samples", "Milliseconds", "Seconds"}, m.timeMode, m_time, this), 0, 1);
    grid->addWidget(Radios("Separator", {"Space", "Tab", ";", ",", "Custom"}, m.separator, m_sep, this), 0,
                    2);
    m_eventsBox = Radios("Events", {"Index", "BitMask", "String"}, m.eventsMode, m_events, this);
    grid->addWidget(m_eventsBox, 0, 3);

    auto* side = new QGridLayout();
    int row = 0;
    auto add = [&](QString const& label, QWidget* w) {
      side->addWidget(new QLabel(label, this), row, 0);
      side->addWidget(w, row++, 1);
    };
    // The separator is a single character, so the box takes no more than one.
    m_custom = new QLineEdit(QString::fromStdString(m.custom), this);
    m_custom->setMaxLength(1);
    add("Custom separator", m_custom);
    m_ignore = new QLineEdit(QString::fromStdString(m.ignoreEvent), this);
    m_ignore->setMaxLength(1);
    add("Ignore event", m_ignore);
    // The limits here repeat those of ImportLayout: ReadPreview clamps the rows to 1..4096,
    // EstimateRate rejects rates outside 1..32767 and Refresh clamps the sensors to 1..1024. A
    // wider limit there needs a wider box here, or Show would display a cut value that Collect
    // then stores.
    m_rows = Spin(1, 4096, m.previewRows, this);
    add("Previewed rows", m_rows);
    m_rate = Spin(1, 32767, static_cast<int>(m.rate), this);
    add("SR", m_rate);
    m_sensors = Spin(1, 1024, m.sensors, this);
    add("Sensors", m_sensors);
    m_self = new QCheckBox("Self-Estimate", this);
    m_self->setChecked(m.selfEstimate);
    side->addWidget(m_self, row++, 1);
    m_labelRow = Spin(1, 1024, m.labelRow, this);
    add("First Label Row", m_labelRow);
    m_noLabels = new QCheckBox("No Labels", this);
    m_noLabels->setChecked(m.noLabels);
    side->addWidget(m_noLabels, row++, 1);
    m_dataRow = Spin(1, 1024, m.firstSignalRow, this);
    add("First Signal Row", m_dataRow);
    m_first = new QLineEdit(this);
    add("Patient First Name", m_first);
    m_last = new QLineEdit(this);
    add("Patient Last Name", m_last);
    m_trim = new QCheckBox("Trim final SPACE characters (e.g. 'F1     ' -> 'F1')", this);
    m_trim->setChecked(m.trimSpaces);
    side->addWidget(m_trim, row++, 0, 1, 2);
    m_clear = new QLineEdit(this);
    auto* clean = new QPushButton("Remove string from header (e.g. -RF)", this);
    side->addWidget(clean, row, 0);
    side->addWidget(m_clear, row++, 1);
    grid->addLayout(side, 1, 0, 2, 1);

    m_memo = new QPlainTextEdit(this);
    m_memo->setReadOnly(true);
    m_memo->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_memo->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    grid->addWidget(m_memo, 1, 1, 1, 3);
    auto* header = new QGroupBox("Header", this);
    auto* hl = new QVBoxLayout(header);
    m_header = new QTableWidget(2, 0, header);
    m_header->setVerticalHeaderLabels({"Label", "Type"});
    hl->addWidget(m_header);
    grid->addWidget(header, 2, 1, 1, 3);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    grid->addWidget(buttons, 3, 0, 1, 4);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    // The signals are connected after the controls have their first values, so filling them above
    // does not run Changed on a half-built dialog.
    auto changed = [this](bool reread) { Changed(reread); };
    connect(m_columns, &QButtonGroup::idClicked, this, [changed](int) { changed(false); });
    connect(m_sep, &QButtonGroup::idClicked, this, [changed](int) { changed(false); });
    // A new time unit affects the rate alone, so the grid is not rebuilt and names edited there
    // survive. With time steps of 4, milliseconds give 1000 / 4 = 250; seconds give 0.25, which is
    // below 1 after rounding, so the estimate fails and the box keeps its rate.
    connect(m_time, &QButtonGroup::idClicked, this, [this](int) {
      Collect();
      if (m.EstimateRate()) m_rate->setValue(static_cast<int>(m.rate));
    });
    // The event coding changes neither the preview nor the header grid, so storing it is enough.
    connect(m_events, &QButtonGroup::idClicked, this, [this](int) { Collect(); });
    connect(m_custom, &QLineEdit::textChanged, this, [changed] { changed(false); });
    // The row count limits how much is read, and the sensor count sets the row length in a file
    // without line feeds, so these changes read the file again.
    for (QSpinBox* s : {m_rows, m_sensors, m_labelRow})
      connect(s, qOverload<int>(&QSpinBox::valueChanged), this, [changed] { changed(true); });
    connect(m_dataRow, qOverload<int>(&QSpinBox::valueChanged), this, [changed] { changed(false); });
    connect(m_noLabels, &QCheckBox::toggled, this, [changed] { changed(false); });
    connect(m_self, &QCheckBox::toggled, this, [changed] { changed(false); });
    // Removes each occurrence of the text from the labels, so "-RF" turns "F1-RF" into "F1"; the
    // types stay. The change lives in the grid until TakeGrid reads it, and a Show in between
    // replaces it with the layout's names.
    connect(clean, &QPushButton::clicked, this, [this] {
      const QString text = m_clear->text();
      if (text.isEmpty()) return;
      for (int c = 0; c < m_header->columnCount(); ++c)
        if (QTableWidgetItem* item = m_header->item(0, c)) item->setText(item->text().remove(text));
    });
    // Comes last because it touches nearly all the controls created above.
    Show();
  }

  // The choices, with the names and types as edited in the header grid.
  void Collect() {
    // Copies the controls outside the grid; names and types are fetched by TakeGrid. No
    // recomputing happens here, so a rate typed by hand is kept when OK follows directly.
    m.columnsMode = m_columns->checkedId();
    m.timeMode = m_time->checkedId();
    m.separator = m_sep->checkedId();
    m.eventsMode = m_events->checkedId();
    m.custom = m_custom->text().toStdString();
    m.ignoreEvent = m_ignore->text().toStdString();
    m.previewRows = m_rows->value();
    m.rate = static_cast<unsigned int>(m_rate->value());
    m.sensors = m_sensors->value();
    m.selfEstimate = m_self->isChecked();
    m.labelRow = m_labelRow->value();
    m.noLabels = m_noLabels->isChecked();
    m.firstSignalRow = m_dataRow->value();
    m.firstName = m_first->text().toStdString();
    m.lastName = m_last->text().toStdString();
    m.trimSpaces = m_trim->isChecked();
  }

  // Must follow Collect, which stores the trimSpaces choice used here, with no Refresh in between,
  // since FillHeader would overwrite the names. A cell without an item keeps the layout's value.
  void TakeGrid() {
    for (int c = 0; c < m_header->columnCount() && c < static_cast<int>(m.names.size()); ++c) {
      if (QTableWidgetItem* item = m_header->item(0, c))
        m.names[static_cast<size_t>(c)] = item->text().toStdString();
      if (QTableWidgetItem* item = m_header->item(1, c))
        m.types[static_cast<size_t>(c)] = item->text().toStdString();
      // Trims again after FillHeader because the user may have typed new blanks or ticked the box
      // since; a name made of blanks becomes empty.
      if (m.trimSpaces)
        while (!m.names[static_cast<size_t>(c)].empty() && m.names[static_cast<size_t>(c)].back() == ' ')
          m.names[static_cast<size_t>(c)].pop_back();
    }
  }

 private:
  // Takes in a changed control: collect, read the file again if asked, recompute, show. Refresh
  // rebuilds the names and types from the file, so edits made in the grid before this point are
  // lost.
  void Changed(bool reread) {
    // Show sets controls whose signals lead back here; without this test it would start a nested
    // recompute from half-updated controls.
    if (m_busy) return;
    Collect();
    if (reread) m.ReadPreview();
    // With data starting on row 1 there is no row above it to hold labels, so the choice is forced
    // on even if the user has just cleared it.
    if (m.firstSignalRow < 2) m.noLabels = true;
    m.Refresh();
    Show();
  }

  // Copies the layout to the controls, with m_busy set throughout so that the signals this causes
  // are ignored.
  void Show() {
    m_busy = true;
    m_sensors->setValue(m.sensors);
    m_rate->setValue(static_cast<int>(m.rate));
    m_noLabels->setChecked(m.noLabels);
    m_labelRow->setVisible(!m.noLabels);
    // Leaves at least one previewed row after the first data row, since EstimateRate needs two:
    // with 20 rows the highest choice is 19. The label row in turn has to lie above the first data
    // row.
    m_dataRow->setMaximum(std::max(1, m.previewRows - 1));
    m_labelRow->setMaximum(std::max(1, m.firstSignalRow - 1));
    const Leading lead = LeadingColumns(static_cast<uint32_t>(m.columnsMode));
    // The buttons are children of their group box, so this reaches the whole Time box without a
    // member for it.
    m_time->button(0)->parentWidget()->setEnabled(lead.time >= 0);
    m_eventsBox->setEnabled(lead.events >= 0);
    m_ignore->setEnabled(lead.events >= 0);
    QString text;
    const QChar sep = QChar(m.Separator());
    // Shows the prepared rows, not the raw lines, with separators drawn as bars. The numbers start
    // at 1 to match the label and signal row boxes.
    for (size_t i = 0; i < m.rows.size(); ++i)
      text += QString::number(i + 1) + ":" + QString::fromStdString(m.rows[i]).replace(sep, '|') + "\n";
    m_memo->setPlainText(text);
    // The columns must exist before setItem can place anything in them. The table owns its items
    // and deletes the one a new item replaces.
    m_header->setColumnCount(static_cast<int>(m.names.size()));
    for (size_t c = 0; c < m.names.size(); ++c) {
      m_header->setItem(0, static_cast<int>(c), new QTableWidgetItem(QString::fromStdString(m.names[c])));
      m_header->setItem(1, static_cast<int>(c), new QTableWidgetItem(QString::fromStdString(m.types[c])));
    }
    m_busy = false;
  }

  ImportLayout& m;
  // True while Show is writing to the controls.
  bool m_busy = false;
  QButtonGroup *m_columns, *m_time, *m_sep, *m_events;
  QGroupBox* m_eventsBox;
  QLineEdit *m_custom, *m_ignore, *m_first, *m_last, *m_clear;
  QSpinBox *m_rows, *m_rate, *m_sensors, *m_labelRow, *m_dataRow;
  QCheckBox *m_self, *m_noLabels, *m_trim;
  QPlainTextEdit* m_memo;
  QTableWidget* m_header;
};

// Edits the export options. Unlike the import dialog it writes to them just once, in Store on OK,
// so Cancel leaves them unchanged.
class ExportDialog : public QDialog {
 public:
  ExportDialog(ASCMoreFileInfo& o, QWidget* parent) : QDialog(parent), m(o) {
    setWindowTitle("ASCII Out");
    auto* grid = new QGridLayout(this);
    grid->addWidget(
        Radios("Columns Mode", {"Signals", "Time + Signals", "Signals + Events ", "Time + Signals + Events "},
               static_cast<int>(o.m_ColumnsMode), m_columns, this),
        0, 0);
    m_timeBox =
        Radios("Time", {"Samples", "Milliseconds", "Seconds"}, static_cast<int>(o.m_TimeMode), m_time, this);
    grid->addWidget(m_timeBox, 0, 1);
    m_eventsBox = Radios("Events", {"Multiple columns", "Bit Mask", "Events List"},
                         static_cast<int>(o.m_EventsMode), m_events, this);
    grid->addWidget(m_eventsBox, 0, 2);
    // Finds the button for the stored character. One without its own button, such as '|', selects
    // Custom and appears in the custom box; otherwise that box starts with ":".
    const int sepIndex = o.m_Separator == ' '    ? 0
                         : o.m_Separator == '\t' ? 1
                         : o.m_Separator == ';'  ? 2
                         : o.m_Separator == ','  ? 3
                                                 : 4;
    grid->addWidget(Radios("Separator", {"Space", "Tab", ";", ",", "Custom"}, sepIndex, m_sep, this), 0, 3);
    m_custom = new QLineEdit(sepIndex == 4 ? QString(QChar(o.m_Separator)) : QString(":"), this);
    m_custom->setMaxLength(1);
    grid->addWidget(new QLabel("Custom separator", this), 1, 2);
    grid->addWidget(m_custom, 1, 3);
    m_header = new QCheckBox("Include Header", this);
    m_header->setChecked(true);
    m_header->setEnabled(false);
    grid->addWidget(m_header, 1, 0);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    grid->addWidget(buttons, 2, 0, 1, 4);
    // Store runs before accept, so the options are complete when exec returns.
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
      Store();
      accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_columns, &QButtonGroup::idClicked, this, [this](int) { Enable(); });
    Enable();
  }

 private:
  // Modes 1 and 3 write a time column, 2 and 3 an events cell. The import dialog numbers its modes
  // differently: 2 there puts events before the signals. A disabled box keeps its checked button,
  // and Store still saves it.
  void Enable() {
    const int mode = m_columns->checkedId();
    m_timeBox->setEnabled(mode == 1 || mode == 3);
    m_eventsBox->setEnabled(mode == 2 || mode == 3);
  }
  void Store() {
    static const char kSeps[] = {' ', '\t', ';', ','};
    const int s = m_sep->checkedId();
    const QString custom = m_custom->text();
    // Ids 0 to 3 index kSeps and 4 takes the custom character. An empty custom box gives '\0', as
    // does a character outside Latin-1.
    m.m_Separator = s < 0 ? ' ' : s < 4 ? kSeps[s] : custom.isEmpty() ? '\0' : custom[0].toLatin1();
    // An unchecked group reports -1, which would become 4294967295 as an unsigned mode, so it is
    // raised to 0.
    m.m_ColumnsMode = static_cast<uint32_t>(std::max(0, m_columns->checkedId()));
    m.m_EventsMode = static_cast<uint32_t>(std::max(0, m_events->checkedId()));
    m.m_TimeMode = static_cast<uint32_t>(std::max(0, m_time->checkedId()));
  }

  ASCMoreFileInfo& m;
  QButtonGroup *m_columns, *m_time, *m_events, *m_sep;
  QGroupBox *m_timeBox, *m_eventsBox;
  QLineEdit* m_custom;
  QCheckBox* m_header;
};

}  // namespace

int ShowImportForm(ASCFileInfoType& recording, GenericWindow const* window) {
  ImportLayout layout;
  layout.Open(recording.GetMainFileName());
  // A binary file gets no form of junk columns: the open refuses it in words.
  std::ifstream in(recording.GetMainFileName(), std::ios::binary);
  std::string start(65536, '\0');
  in.read(start.data(), static_cast<std::streamsize>(start.size()));
  // Cuts the buffer to the bytes read, so the zero padding behind a short file is not taken for
  // its content.
  start.resize(static_cast<size_t>(std::max<std::streamsize>(in.gcount(), 0)));
  if (platform::IsNonInteractive() || formats::HoldsBinaryBytes(start)) {
    layout.Apply(recording);
    return 0;
  }
  ImportDialog dialog(layout, Owner(window));
  // Returning before Apply leaves the recording as it was.
  if (dialog.exec() != QDialog::Accepted) return -10;
  // Picks up edits that run no handler, such as the rate, the ignored event and the patient names.
  dialog.Collect();
  dialog.TakeGrid();
  layout.Apply(recording);
  return 0;
}

int ShowExportForm(ASCFileInfoType& recording, GenericWindow const* window) {
  if (platform::IsNonInteractive()) return 0;
  ExportDialog dialog(recording.Options(), Owner(window));
  return dialog.exec() == QDialog::Accepted ? 0 : -10;
}

}  // namespace qexdrv::ascii

/*
 * Asks for what a signal file does not tell about itself and hands it to the recording before the
 * file is opened. The constructor takes the page size from the file's first line and fills the
 * header grid with default names. The two side-file buttons only read tables into m_codes and
 * m_types; nothing reaches the recording until BitBtnOkClick, which passes on the page size, rate
 * and sensors and then turns the tables into events. That handler also works on a form that was
 * never shown.
 */
#include "formats/competition/cmpinputform.h"

#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>

#include "formats/common/textbytes.h"
#include "formats/competition/cmpfileinfo.h"
#include "syscore/warnbox.h"
#include "tracecore/events/eventsmanager.h"

TCMPInputForm::TCMPInputForm(CMPFileInfoType* recording, QWidget* parent)
    : QDialog(parent), m_recording(recording) {
  setWindowTitle("BCI Competition");
  resize(555, 206);
  auto* grid = new QGridLayout(this);
  grid->addWidget(new QLabel("Sensors"), 0, 0);
  ebSensors = new QLineEdit("61");
  ebSensors->setObjectName("ebSensors");
  ebSensors->setReadOnly(true);
  grid->addWidget(ebSensors, 0, 1);
  udSensors = new QSpinBox();
  udSensors->setObjectName("udSensors");
  udSensors->setRange(1, 1000);
  udSensors->setValue(61);
  grid->addWidget(udSensors, 0, 2);
  grid->addWidget(new QLabel("Page Size"), 0, 3);
  ebPageSamples = new QLineEdit();
  ebPageSamples->setObjectName("ebPageSamples");
  ebPageSamples->setReadOnly(true);
  grid->addWidget(ebPageSamples, 0, 4);
  grid->addWidget(new QLabel("Samples"), 0, 5);
  sgHeader = new QTableWidget(2, 0);
  sgHeader->setObjectName("sgHeader");
  // The grid has no fixed row or column: the first row is the names, the
  // second the types. The column headings stay, blank, only to drag a width.
  sgHeader->verticalHeader()->hide();
  sgHeader->verticalHeader()->setDefaultSectionSize(std::max(16, fontMetrics().height() + 4));
  sgHeader->horizontalHeader()->setDefaultSectionSize(40);
  grid->addWidget(sgHeader, 1, 0, 1, 6);
  grid->addWidget(new QLabel("SR"), 2, 0);
  udSR = new QSpinBox();
  udSR->setObjectName("udSR");
  udSR->setRange(1, 32767);
  udSR->setValue(256);
  grid->addWidget(udSR, 2, 1);
  ButtonCodes = new QPushButton("Load Stimuli Code...");
  ButtonCodes->setObjectName("ButtonCodes");
  ButtonTypes = new QPushButton("Load Stimuli Type...");
  ButtonTypes->setObjectName("ButtonTypes");
  grid->addWidget(ButtonCodes, 2, 2);
  grid->addWidget(ButtonTypes, 2, 3);
  BitBtnOk = new QPushButton("OK");
  BitBtnOk->setObjectName("BitBtnOk");
  BitBtn2 = new QPushButton("Cancel");
  BitBtn2->setObjectName("BitBtn2");
  grid->addWidget(BitBtnOk, 2, 4);
  grid->addWidget(BitBtn2, 2, 5);
  // Enter confirms the form; the side-file buttons open their dialogs only when pressed.
  ButtonCodes->setAutoDefault(false);
  ButtonTypes->setAutoDefault(false);
  BitBtnOk->setDefault(true);

  // Connected after the spin box got its first value, so that value does not fire this; the
  // constructor calls ebSensorsChange itself further down.
  connect(udSensors, &QSpinBox::valueChanged, this, [this](int v) {
    ebSensors->setText(QString::number(v));
    ebSensorsChange();
  });
  connect(ButtonCodes, &QPushButton::clicked, this, [this] { ButtonCodesClick(); });
  connect(ButtonTypes, &QPushButton::clicked, this, [this] { ButtonTypesClick(); });
  // Closing the form is kept out of BitBtnOkClick, so that a caller without a display can apply
  // the settings alone.
  connect(BitBtnOk, &QPushButton::clicked, this, [this] {
    BitBtnOkClick();
    accept();
  });
  connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);

  // The page size: the values on the signal file's first line.
  m_fileName = recording ? recording->GetMainFileName() : std::string();
  std::ifstream in(m_fileName, std::ios::binary);
  // The file has one page a line, so the number of values on the first line is the page size: 160
  // values mean 160 samples of one sensor. BeforeOpen later refuses lines that hold fewer.
  if (in && std::getline(in, m_firstLine)) m_pageSize = static_cast<int>(cmp::Tokens(m_firstLine).size());
  ebSensorsChange();
  ebPageSamples->setText(QString::number(m_pageSize));
}

// Runs at each change of the sensor count. Names already typed survive for the columns that
// remain; only cells that are missing or empty get a default, counted from "Ch0".
void TCMPInputForm::ebSensorsChange() {
  sgHeader->setColumnCount(udSensors->value());
  for (int c = 0; c < sgHeader->columnCount(); ++c) {
    // A numbered heading would count from 1 over names that count from 0.
    if (!sgHeader->horizontalHeaderItem(c)) sgHeader->setHorizontalHeaderItem(c, new QTableWidgetItem());
    QTableWidgetItem* item = sgHeader->item(0, c);
    if (!item || item->text().isEmpty())
      sgHeader->setItem(0, c, new QTableWidgetItem(QString("Ch%1").arg(c)));
  }
}

// Reads a table of whole numbers. `out` is replaced only when the whole file has been read without
// a refusal, so after a failure it still holds what it held before. `problem` may be null. An
// empty file gives an empty table and counts as read.
bool TCMPInputForm::ReadTable(std::string const& path, Table& out, std::string* problem) {
  auto refuse = [&](std::string const& why) {
    if (problem) *problem = why;
    return false;
  };
  std::ifstream in(path, std::ios::binary);
  if (!in) return refuse("It cannot be opened.");
  std::ostringstream all;
  all << in.rdbuf();
  // Junk read as codes would become a table of zeros and mark events nowhere.
  if (formats::HoldsBinaryBytes(all.str())) return refuse(formats::kNotTextWords);
  std::istringstream text(all.str());
  std::vector<std::string> lines;
  std::vector<size_t> numbers;  // each kept line's number in the file, from 1
  std::string line;
  for (size_t number = 1; std::getline(text, line); ++number)
    if (!cmp::IsBlank(line)) {
      lines.push_back(line);
      numbers.push_back(number);
    }
  Table table;
  // The first kept line sets the width of the table. Shorter lines are filled up with 0 and values
  // past the width are ignored, unchecked, so all rows have equal length.
  const size_t columns = lines.empty() ? 0 : cmp::Tokens(lines[0]).size();
  for (size_t k = 0; k < lines.size(); ++k) {
    const auto tokens = cmp::Tokens(lines[k]);
    std::vector<int32_t> row(columns, 0);
    for (size_t c = 0; c < columns && c < tokens.size(); ++c) {
      auto const* b = tokens[c].data();
      double v = 0;
      // Numbers are read as floating point, so "3.0" and "1e3" pass as 3 and 1000. The range test
      // below is written negated so that NaN, which fails every comparison, is refused as well,
      // and it comes before the cast, which is undefined for values outside the range of int32_t.
      const auto read = std::from_chars(b + (*b == '+' ? 1 : 0), b + tokens[c].size(), v);
      // A code is a whole number: "2.5" is no code, not code 2.
      if (read.ec != std::errc() || read.ptr != b + tokens[c].size() ||
          !(v > -2147483648.0 && v < 2147483648.0) || v != std::trunc(v))
        return refuse("Line " + std::to_string(numbers[k]) + " holds \"" +
                      std::string(tokens[c].substr(0, 20)) +
                      "\", which is not a whole number a code can be.");
      row[c] = static_cast<int32_t>(v);
    }
    table.push_back(std::move(row));
  }
  // Moved only now, after the last line has passed, to keep the caller's table whole on a refusal.
  out = std::move(table);
  return true;
}

void TCMPInputForm::LoadTable(Table& table, char const* name, char const* title) {
  // The stimulus files of a data set lie beside its signal file.
  QFileDialog dialog(this, QString::fromLatin1(title),
                     QString::fromStdString(std::filesystem::path(m_fileName).parent_path().string()),
                     QStringLiteral("Text Files (*.txt)"));
  dialog.setObjectName(QString::fromLatin1(name));
  dialog.setFileMode(QFileDialog::ExistingFile);
  dialog.setDefaultSuffix(QStringLiteral("txt"));
  // Cancelling leaves the table loaded earlier in place.
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
  const QString file = dialog.selectedFiles().front();
  std::string problem;
  // A refused file also leaves the earlier table, which OK will then still use.
  if (!ReadTable(file.toStdString(), table, &problem))
    syscore::ShowWarning("BCI Competition",
                         "The stimulus file " + file.toStdString() + " is not read.\n" + problem);
}

void TCMPInputForm::ButtonCodesClick() { LoadTable(m_codes, "odCodes", "Load Stimuli Code"); }

void TCMPInputForm::ButtonTypesClick() { LoadTable(m_types, "odTypes", "Load Stimuli Type"); }

// Applies the form to the recording. The order matters: MakeEvents reads the rate back from the
// recording, so the rate has to be set before the tables are turned into events.
void TCMPInputForm::BitBtnOkClick() {
  if (!m_recording) return;
  m_recording->SetPageSampleSize(static_cast<unsigned long long>(std::max(0, m_pageSize)));
  const unsigned int rate = static_cast<unsigned int>(udSR->value());
  m_recording->SetSR(rate, true);
  // The events' times are sample counts, so their manager needs the same rate as the signal.
  if (EventsManager* ev = m_recording->GetEvMgr()) ev->SetEventsSR(rate);
  std::vector<CMPSensInfo> sensors;
  for (int c = 0; c < sgHeader->columnCount(); ++c) {
    CMPSensInfo s;
    if (QTableWidgetItem* item = sgHeader->item(0, c)) s.name = item->text().toStdString();
    if (QTableWidgetItem* item = sgHeader->item(1, c)) s.typeText = item->text().toStdString();
    const QString t = QString::fromStdString(s.typeText);
    // The type text is compared without regard to case; an empty cell or any other text gives the
    // same default type that CMPSensInfo starts with.
    s.type = t.compare("EEG", Qt::CaseInsensitive) == 0    ? 0x20001
             : t.compare("Poly", Qt::CaseInsensitive) == 0 ? 0x40000
                                                           : 0x2000000;
    sensors.push_back(s);
  }
  // BeforeOpen refuses to open while this list is empty; the spin box's minimum of 1 keeps at
  // least one column here.
  m_recording->SetSensInfo(sensors);
  MakeEvents(m_codes, "Code%02d");
  MakeEvents(m_types, "Type%02d");
}

// Expects m_recording to be set, which BitBtnOkClick checks, and rows of equal length, as
// ReadTable makes them.
void TCMPInputForm::MakeEvents(Table const& table, char const* pattern) {
  if (table.empty()) return;
  EventsManager* events = m_recording->GetEvMgr();
  const unsigned int rate = m_recording->GetSR();
  std::set<int32_t> values;
  // Each distinct value gets one event type, however often it occurs in the table.
  for (auto const& row : table) values.insert(row.begin(), row.end());
  std::map<int32_t, XEventType*> types;
  for (int32_t v : values) {
    char name[32];
    // The pattern pads to two digits: value 7 becomes "Code07", while 123 becomes "Code123".
    std::snprintf(name, sizeof name, pattern, v);
    types[v] = m_recording->CreateNewEventType(name, Event::Class::State, Event::BuildMode::Editable, "");
  }
  // Safe to index because an empty table has returned above; N is the number of rows, M the number
  // of columns.
  const size_t N = table.size(), M = table[0].size();
  for (size_t c = 0; c < M; ++c) {
    int32_t previous = -1;
    bool open = false;
    size_t start = 0;
    for (size_t r = 0; r < N; ++r) {
      const int32_t v = r < table.size() && c < table[r].size() ? table[r][c] : 0;
      if (v == previous) continue;
      // The columns lie end to end in time, each N samples long: with 1000 rows, row 5 of column 2
      // is sample 5 + 1000 * 2 = 2005.
      const size_t i = r + N * c;
      if (!open) {
        open = true;
        start = i;
      } else {
        open = false;
        XEventType* type = types[previous];
        XTime64 b(static_cast<long long>(start), rate), e(static_cast<long long>(i), rate);
        if (type && events)
          if (XSingleEvent* ev = type->CreateSingleEvent(XTimeInterval(&b, &e), nullptr))
            events->FastAddSingleEvent(ev);
      }
      previous = v;
    }
  }
}

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <unistd.h>

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QHeaderView>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTest>
#include <QTreeWidget>
#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <map>
#include <ostream>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "driverhub/driverhub.h"
#include "formats_edf/edf_fixture.h"
#include "platform/os/worklock.h"
#include "support/command_line.h"
#include "support/foreign_files.h"
#include "support/open_filters.h"
#include "support/synthetic_recording.h"
#include "support/test_modal.h"
#include "support/test_shots.h"
#include "support/test_support.h"
#include "syscore/filepath.h"
#include "tools/batchtranscoder/multiconverter.h"
#include "tools/transcodekit/transcode.h"
#include "tracecore/events/eventsmanager.h"
#include "tracecore/recording/eegfileinfo.h"
#include "tracecore/recording/patient.h"
#include "tracecore/recording/recording.h"
#include "tracecore/recording/traceinfo.h"
#include "tracecore/sensors.h"

namespace fs = std::filesystem;

namespace {

std::string Native(std::string const& dir, std::string const& name, qextest::SyntheticSpec spec) {
  qextest::SyntheticRecording src(spec);
  EXPECT_EQ(src.Open(), 0);
  transcode::Settings s;
  s.driver = "QexFormat.QXD";
  const std::string path = dir + "/" + name + ".qex";
  EXPECT_TRUE(transcode::Convert(src, path, s).ok);
  return path;
}

// Picks the given files with the filter entry holding `entry` (by default
// the native format's).
void ChooseFiles(TMultiConverterForm& form, std::vector<std::string> files, std::string entry = "*.QEX") {
  form.SetChooser(
      [files, entry](std::vector<std::string> const& filters, std::vector<std::string>& paths, int& index) {
        paths = files;
        index = 0;
        for (size_t i = 0; i < filters.size(); ++i)
          if (filters[i].find(entry) != std::string::npos) index = static_cast<int>(i) + 1;
        return index > 0;
      });
}

QPushButton* ButtonOf(QWidget* window, QString const& text) {
  for (QPushButton* b : window->findChildren<QPushButton*>())
    if (b->text() == text) return b;
  return nullptr;
}

// The files of a folder with their bytes.
std::map<std::string, std::string> Contents(fs::path const& folder) {
  std::map<std::string, std::string> out;
  for (auto const& e : fs::directory_iterator(folder))
    out[e.path().filename().string()] = qextest::ReadFile(e.path().string());
  return out;
}

}  // namespace

TEST(BatchTranscoderWindow, LoadsCountsSensorsAndConvertsAll) {
  const std::string dir = qextest::MakeTempDir("bt");
  qextest::SyntheticSpec both;
  both.sensors = {{"Cz"}, {"Fp1"}};
  both.seconds = 10;
  qextest::SyntheticSpec czOnly;
  czOnly.sensors = {{"Cz"}, {"Pz"}};
  const std::string a = Native(dir, "a", both), b = Native(dir, "b", czOnly);
  TMultiConverterForm form;
  EXPECT_EQ(form.FilesCountBox()->text(), "0");
  ChooseFiles(form, {a, dir + "/missing.qex", b});
  form.LoadFiles();
  EXPECT_EQ(form.RecordingCount(), 2);
  EXPECT_EQ(form.FilesCountBox()->text(), "2");
  ASSERT_EQ(form.FileTable()->topLevelItemCount(), 2);
  EXPECT_EQ(form.FileTable()->topLevelItem(0)->text(1), "256");
  EXPECT_EQ(form.FileTable()->topLevelItem(0)->text(2).toStdString().substr(0, 2), "10");
  QTreeWidget* sensors = form.SensorTable();
  ASSERT_EQ(sensors->topLevelItemCount(), 3);
  struct Row {
    const char* name;
    const char* count;
  } rows[] = {{"Cz", "2"}, {"Fp1", "1"}, {"Pz", "1"}};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(sensors->topLevelItem(i)->text(0), rows[i].name);
    EXPECT_EQ(sensors->topLevelItem(i)->text(1), rows[i].count);
    EXPECT_EQ(sensors->topLevelItem(i)->checkState(0), Qt::Checked);
  }
  EXPECT_TRUE(form.StartButton()->isEnabled());

  form.Formats()->button(2)->setChecked(true);  // EDF+
  form.StartConversion();
  EXPECT_TRUE(fs::exists(dir + "/a.EDF"));
  EXPECT_TRUE(fs::exists(dir + "/b.EDF"));
  EXPECT_EQ(form.MemoLines().count("File successfully converted!"), 2)
      << form.MemoLines().join("\n").toStdString();

  const std::string header = qextest::ReadFile(a);
  ButtonOf(&form, "Clear list...")->click();
  // Recordings that were only read keep their headers untouched, with no backup beside them.
  EXPECT_EQ(qextest::ReadFile(a), header);
  EXPECT_FALSE(fs::exists(dir + "/a.bak"));
  EXPECT_FALSE(fs::exists(dir + "/b.bak"));
  // The bars end full, as the memo says.
  for (QProgressBar* bar : form.findChildren<QProgressBar*>()) EXPECT_EQ(bar->value(), bar->maximum());
  EXPECT_FALSE(form.StartButton()->isEnabled());
  // Nothing of the recordings cleared stays: neither their sensors nor the caption naming one.
  EXPECT_EQ(sensors->topLevelItemCount(), 0);
  EXPECT_EQ(form.FileTable()->topLevelItemCount(), 0);
  EXPECT_EQ(form.FilesCountBox()->text(), "0");
  EXPECT_EQ(form.windowTitle(), "BatchTranscoder");

  // The format and anonymisation choices are kept for the next start.
  form.Anonymisation()->button(3)->setChecked(true);
  form.close();
  TMultiConverterForm next;
  next.show();
  EXPECT_EQ(next.Formats()->checkedId(), 2);
  EXPECT_EQ(next.Anonymisation()->checkedId(), 3);
}

TEST(BatchTranscoderWindow, FileTableHeadingsFitWithoutScrolling) {
  TMultiConverterForm form;
  form.show();
  QApplication::processEvents();
  QTreeWidget* files = form.FileTable();
  QHeaderView* header = files->header();
  int total = 0;
  for (int column = 0; column < files->columnCount(); ++column) {
    const QString label = files->headerItem()->text(column);
    EXPECT_GE(header->sectionSize(column), header->fontMetrics().horizontalAdvance(label))
        << label.toStdString();
    total += header->sectionSize(column);
  }
  EXPECT_LE(total, files->viewport()->width()) << "the empty table scrolls sideways";
}

namespace {

// Chooses files of one folder in the dialog of "Load File...", under the
// filter that starts with `entry` (EDF+ by default), as a user does (names
// quoted, blank-separated).
void LoadEdfFiles(TMultiConverterForm& form, fs::path const& dir, std::string const& names,
                  QString const& entry = "EDF+") {
  qextest::AnswerNextModal<QFileDialog>([&dir, names, entry](QFileDialog* dialog) {
    for (QString const& f : dialog->nameFilters())
      if (f.startsWith(entry)) dialog->selectNameFilter(f);
    dialog->setDirectory(QString::fromStdString(dir.string()));
    qextest::SelectFile(dialog, names);
    static_cast<QDialog*>(dialog)->accept();
  });
  ButtonOf(&form, "Load File...")->click();
}

// Answers the text writer's form: a time column in samples, the signals and
// the list of the events each row lies in.
void AnswerTextForm() {
  qextest::AnswerNextModal<QDialog>([](QDialog* form) {
    // The time and events choices open once the columns hold them.
    for (QString const& choice : {"Time + Signals + Events", "Samples", "Events List"})
      for (QRadioButton* b : form->findChildren<QRadioButton*>())
        if (b->text().trimmed() == choice) b->click();
    form->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
  });
}

// The sample numbers of the rows of a text output whose events cell names
// an event.
std::vector<long long> RowsWithEvents(fs::path const& path) {
  std::vector<long long> rows;
  std::ifstream in(path);
  std::string line;
  std::getline(in, line);  // the header
  while (std::getline(in, line))
    if (line.find("{}") == std::string::npos && line.find('{') != std::string::npos)
      rows.push_back(std::stoll(line.substr(0, line.find('\t'))));
  return rows;
}

}  // namespace

// A recording stopped and started (a real one, and one written here with a
// pause) converted to text: the rows run through the stretches end to end,
// and every marker of every stretch marks the row it falls on; a marker in
// the pause is left out, as in the other outputs.
TEST(BatchTranscoderWindow, TextOutputsMarkEveryStretchOfARecordingWithPauses) {
  const std::string real = qextest::RealRecordingPath("ant/test_CA_208_start_stop.cnt");
  QEX_SKIP_OR_FAIL_WITHOUT(real);
  const fs::path dir = qextest::MakeTempDir("bttext");
  for (char const* ext : {".cnt", ".seg", ".evt"})
    fs::copy_file(fs::path(real).replace_extension(ext), dir / (std::string("rec") + ext));
  // 10 s at 100 Hz written with the samples 300 to 499 left out as a pause:
  // 800 rows, the marker at 400 in the pause, the one at 800 on row 600.
  {
    qextest::SyntheticSpec spec;
    spec.rate = 100;
    spec.events = {{"A", Event::Class::Spot, 100, 0},
                   {"B", Event::Class::Spot, 400, 0},
                   {"C", Event::Class::Spot, 800, 0}};
    qextest::SyntheticRecording src(spec);
    ASSERT_EQ(src.Open(), 0);
    src.SetSR(100, false);
    transcode::Settings s;
    s.driver = "QexFormat.QXD";
    TraceInfoType* trace = src.GetTIT();
    for (auto [begin, length] : {std::pair{0u, 300u}, std::pair{500u, 500u}}) {
      std::unique_ptr<XTimeInterval> iv(trace->CreateTimeInterval(Sample::Real, begin, length, 0));
      s.intervals.Append(*iv);
    }
    std::unique_ptr<XTimeInterval> pause(trace->CreateTimeInterval(Sample::Real, 300, 200, 0));
    s.ownPauses = true;
    s.pauses.Append(*pause);
    ASSERT_TRUE(transcode::Convert(src, (dir / "paused.qex").string(), s).ok);
  }
  struct Case {
    const char* name;
    const char* filter;
    std::vector<long long> rows;
  } cases[] = {{"rec", "ANT", {0, 3825, 3828, 7653, 7656, 11084}}, {"paused", "Qex", {100, 600}}};
  qextest::InteractiveScope interactive;
  for (Case const& c : cases) {
    TMultiConverterForm form;
    form.show();
    LoadEdfFiles(form, dir, "\"" + std::string(c.name) + (c.filter[0] == 'A' ? ".cnt" : ".qex") + "\"",
                 c.filter);
    ASSERT_EQ(form.FileTable()->topLevelItemCount(), 1) << c.name;
    form.Formats()->button(4)->click();  // Ascii
    AnswerTextForm();
    form.StartButton()->click();
    ASSERT_EQ(form.MemoLines().count("File successfully converted!"), 1)
        << form.MemoLines().join("\n").toStdString();
    EXPECT_EQ(RowsWithEvents(dir / (std::string(c.name) + ".txt")), c.rows) << c.name;
  }
}

// "Load File..." offers every recording first, each format's entry and all
// files, and the entry chosen last at the next load.
TEST(BatchTranscoderWindow, LoadFileOffersEveryRecordingAndTheEntryChosenLast) {
  const std::string real = qextest::RealRecordingPath("edf/test_generator.edf");
  QEX_SKIP_OR_FAIL_WITHOUT(real);
  const fs::path dir = qextest::MakeTempDir("btfilters");
  fs::copy_file(real, dir / "a.edf");
  TMultiConverterForm form;
  form.show();
  qextest::OfferedFilters first, next;
  qextest::AnswerOpenDialog(first, (dir / "a.edf").string(), "All files");
  ButtonOf(&form, "Load File...")->click();
  qextest::ExpectEveryRecordingOffered(first);
  EXPECT_EQ(first.selected, first.entries.value(0));
  EXPECT_EQ(form.RecordingCount(), 1);
  qextest::AnswerOpenDialog(next, {});
  ButtonOf(&form, "Load File...")->click();
  EXPECT_EQ(next.selected, "All files (*)");
}

// A user loads two recordings through "Load File..." and the open dialog,
// reads their sensor names, tries to leave one recording out by clearing its
// tick in the file list, and starts the run: the list converts every
// recording, so its ticks stay set, and no output takes a source's name in
// another case.
TEST(BatchTranscoderWindow, RealRecordingsShowWholeSensorNamesAndEveryOneConverts) {
  const std::string real = qextest::RealRecordingPath("edf/test_utf8_annotations.edf");
  QEX_SKIP_OR_FAIL_WITHOUT(real);
  const fs::path dir = qextest::MakeTempDir("btticks");
  for (char const* name : {"a.edf", "b.edf"}) fs::copy_file(real, dir / name);
  TMultiConverterForm form;
  form.show();
  LoadEdfFiles(form, dir, "\"a.edf\" \"b.edf\"");
  QTreeWidget* files = form.FileTable();
  ASSERT_EQ(files->topLevelItemCount(), 2);

  QTreeWidget* sensors = form.SensorTable();
  const int tick = sensors->style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, sensors);
  for (int i = 0; i < sensors->topLevelItemCount(); ++i) {
    const QString name = sensors->topLevelItem(i)->text(0);
    EXPECT_GE(sensors->header()->sectionSize(0), tick + sensors->fontMetrics().horizontalAdvance(name))
        << name.toStdString() << " is cut";
  }

  QTreeWidgetItem* first = files->topLevelItem(0);
  QStyleOptionViewItem option;
  option.initFrom(files);
  option.rect = files->visualItemRect(first);
  option.features |= QStyleOptionViewItem::HasCheckIndicator;
  const QRect box = files->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, files);
  QTest::mouseClick(files->viewport(), Qt::LeftButton, {}, box.center());
  EXPECT_EQ(first->checkState(0), Qt::Checked);
  qextest::SaveShot(&form, "batchtranscoder-file-ticks");

  form.Formats()->button(2)->click();  // EDF+
  form.StartButton()->click();
  EXPECT_EQ(form.MemoLines().count("File successfully converted!"), 2)
      << form.MemoLines().join("\n").toStdString();
  // Never "a.EDF" beside "a.edf": on a drive that ignores case (a FAT or
  // exFAT stick) that is the source itself.
  for (char const* out : {"a_(X).EDF", "b_(X).EDF"}) EXPECT_TRUE(fs::exists(dir / out)) << out;
  EXPECT_FALSE(fs::exists(dir / "a.EDF"));
  EXPECT_EQ(qextest::ReadFile((dir / "a.edf").string()), qextest::ReadFile(real));
}

// A user converts an EDF+ recording whose subject is known and one whose
// subject fields are all "X" (unknown), leaving the names as they are: the
// native header and the EDF+ header carry the subject's names, birth date and
// sex, and the native header ends where the recording does. Put in subject
// folders, the recording of unknown subject goes to the folder for no name,
// not to one called X.
TEST(BatchTranscoderWindow, SubjectReachesTheOutputsAndUnknownFieldsStayEmpty) {
  const std::string known = qextest::RealRecordingPath("edf/test_generator.edf");
  const std::string unknown = qextest::RealRecordingPath("edf/test.edf");
  QEX_SKIP_OR_FAIL_WITHOUT(known);
  QEX_SKIP_OR_FAIL_WITHOUT(unknown);
  const fs::path dir = qextest::MakeTempDir("btsubject");
  fs::copy_file(known, dir / "known.edf");
  fs::copy_file(unknown, dir / "unknown.edf");
  TMultiConverterForm form;
  form.show();
  LoadEdfFiles(form, dir, "\"known.edf\" \"unknown.edf\"");
  ASSERT_EQ(form.FileTable()->topLevelItemCount(), 2);
  auto run = [&form](int format, int anonymisation) {
    form.Formats()->button(format)->click();
    form.Anonymisation()->button(anonymisation)->click();
    form.StartButton()->click();
  };

  run(0, 0);  // the native format, names left as they are
  const std::string header = qextest::ReadFile((dir / "known.qex").string());
  const size_t subject = header.find("<Subject ");
  ASSERT_NE(subject, std::string::npos) << header;
  EXPECT_EQ(header.substr(subject, header.find('>', subject) - subject),
            "<Subject FirstName=\"Hans\" LastName=\"Muller\" BirthDate=\"30/6/1969\" Gender=\"M\" /");
  // 600 s from 12:57:02.
  const size_t end = header.find("<End ");
  ASSERT_NE(end, std::string::npos) << header;
  EXPECT_EQ(header.substr(end, header.find('>', end) - end),
            "<End Year=\"2011\" Month=\"4\" Day=\"4\" Hour=\"13\" Minute=\"7\" Second=\"2\" "
            "Millisecond=\"0\" /");
  const std::string none = qextest::ReadFile((dir / "unknown.qex").string());
  EXPECT_NE(none.find("<Subject FirstName=\"\" LastName=\"\" BirthDate=\"\" />"), std::string::npos) << none;

  run(2, 0);  // EDF+
  EXPECT_EQ(qextest::ReadFile((dir / "known_(X).EDF").string()).substr(8, 80),
            "abcxyz99 M 30-JUN-1969 Hans_Muller" + std::string(80 - 34, ' '));

  run(0, 2);  // subject folders
  EXPECT_TRUE(fs::exists(dir / "Hans_Muller" / "known.qex"));
  EXPECT_TRUE(fs::exists(dir / "XXXYYY" / "unknown.qex"));
  EXPECT_FALSE(fs::exists(dir / "X"));
  EXPECT_EQ(form.MemoLines().count("File successfully converted!"), 6)
      << form.MemoLines().join("\n").toStdString();
}

// A CTF data set is a folder other programs read whole: its conversion is
// written beside the folder, which keeps every byte it held.
TEST(BatchTranscoderWindow, ConvertsADataSetBesideItsFolder) {
  const std::string shared = qextest::RealRecordingPath("ctf/testdata_ctf_short_discontinuous.ds");
  QEX_SKIP_OR_FAIL_WITHOUT(shared);
  const fs::path dir = qextest::MakeTempDir("btds");
  const fs::path set = dir / "testdata_ctf_short_discontinuous.ds";
  fs::copy(shared, set, fs::copy_options::recursive);
  const auto before = Contents(set);
  TMultiConverterForm form;
  ChooseFiles(form, {(set / "testdata_ctf_short_discontinuous.meg4").string()}, "CTF MEG File");
  form.LoadFiles();
  ASSERT_EQ(form.RecordingCount(), 1);
  form.Formats()->button(3)->setChecked(true);  // Brain Vision Analyzer
  form.StartConversion();
  EXPECT_EQ(form.MemoLines().count("File successfully converted!"), 1)
      << form.MemoLines().join("\n").toStdString();
  qextest::SaveShot(&form, "BatchTranscoderDataSet");
  for (char const* ext : {".vhdr", ".vmrk", ".eeg"})
    EXPECT_TRUE(fs::exists(dir / (std::string("testdata_ctf_short_discontinuous") + ext))) << ext;
  form.ClearList();
  EXPECT_TRUE(Contents(set) == before) << "the data set changed";
}

// What cannot be converted is named: a BrainVision header whose data file is
// missing, and an EDF+ of annotations only (a hypnogram).
TEST(BatchTranscoderWindow, RefusalsNameTheFileAndTheReason) {
  const std::string vhdr = qextest::RealRecordingPath("brainvision/test.vhdr");
  QEX_SKIP_OR_FAIL_WITHOUT(vhdr);
  const fs::path dir = qextest::MakeTempDir("btno");
  fs::copy_file(vhdr, dir / "test.vhdr");
  fs::copy_file(fs::path(vhdr).replace_extension(".vmrk"), dir / "test.vmrk");
  TMultiConverterForm form;
  {
    qextest::BoxRecorder boxes;
    ChooseFiles(form, {(dir / "test.vhdr").string()}, "*.VHDR");
    form.LoadFiles();
    EXPECT_EQ(form.RecordingCount(), 0);
    // The data file's reader tells it; the window adds no second box.
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_NE(boxes.boxes[0].text.find((dir / "test.eeg").string()), std::string::npos)
        << boxes.boxes[0].text;
  }

  const std::string hypnogram = qextest::RealRecordingPath("edf/SC4001EC-Hypnogram.edf");
  QEX_SKIP_OR_FAIL_WITHOUT(hypnogram);
  ChooseFiles(form, {hypnogram}, "Plus");
  form.LoadFiles();
  ASSERT_EQ(form.RecordingCount(), 1);
  form.Formats()->button(2)->setChecked(true);  // EDF+
  form.StartConversion();
  EXPECT_TRUE(form.MemoLines().contains(QString::fromStdString(
      "ERROR: " + hypnogram + " holds no signal to convert (only events or annotations)")))
      << form.MemoLines().join("\n").toStdString();
}

// Files of formats the suite does not read are refused, each in one box
// that says what it is, and none is listed.
TEST(BatchTranscoderWindow, FilesOfFormatsTheSuiteDoesNotReadAreToldAsWhatTheyAre) {
  const std::string dir = qextest::MakeTempDir("btforeign");
  std::vector<std::string> paths;
  const std::vector<qextest::ForeignFile> cases = qextest::ForeignFiles();
  for (qextest::ForeignFile const& c : cases) paths.push_back(qextest::MakeForeign(c, dir));
  TMultiConverterForm form;
  qextest::BoxRecorder boxes;
  ChooseFiles(form, paths);
  form.LoadFiles();
  EXPECT_EQ(form.RecordingCount(), 0);
  ASSERT_EQ(boxes.boxes.size(), cases.size());
  for (size_t i = 0; i < cases.size(); ++i) {
    std::string const& text = boxes.boxes[i].text;
    EXPECT_NE(text.find(paths[i]), std::string::npos) << text;
    EXPECT_NE(text.find(cases[i].words), std::string::npos) << text;
    EXPECT_EQ(text.find("native header"), std::string::npos) << text;
  }
}

// A conversion the system refuses to write is told with the output's name and
// the system's reason, and leaves nothing beside the input.
TEST(BatchTranscoderWindow, WriteFailuresNameTheFileAndTheSystemsReason) {
  const std::string dir = qextest::MakeTempDir("btfull");
  qextest::SyntheticSpec spec;
  spec.sensors = {{"Cz"}, {"Fp1"}};
  spec.seconds = 60;
  const std::string a = Native(dir, "a", spec);
  TMultiConverterForm form;
  ChooseFiles(form, {a});
  form.LoadFiles();
  ASSERT_EQ(form.RecordingCount(), 1);
  form.Formats()->button(0)->setChecked(true);  // the native format
  // No file may grow past 16 kB, as a full disk would stop it.
  {
    qextest::FileSizeLimit limit(16 << 10);
    ASSERT_TRUE(limit.Set());
    form.StartConversion();
  }
  const std::string memo = form.MemoLines().join("\n").toStdString();
  form.show();
  qextest::SaveShot(&form, "batchtranscoder-write-failure");
  EXPECT_NE(memo.find("ERROR: Unable to write "), std::string::npos) << memo << " in " << dir;
  EXPECT_NE(memo.find("/a_(X).qex: File too large"), std::string::npos) << memo;
  EXPECT_EQ(memo.find("code"), std::string::npos) << memo;
  std::vector<std::string> left;
  for (auto const& entry : fs::directory_iterator(dir)) left.push_back(entry.path().filename().string());
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{"a.bin", "a.qex"})) << memo;
  // Nothing was converted: no bar says otherwise.
  for (QProgressBar* bar : form.findChildren<QProgressBar*>()) EXPECT_LT(bar->value(), bar->maximum());
}

// A refused file is never named in the caption: it keeps naming a recording
// that the list holds.
TEST(BatchTranscoderWindow, ARefusedFileIsNeverNamedInTheCaption) {
  const std::string vhdr = qextest::RealRecordingPath("brainvision/test.vhdr");
  QEX_SKIP_OR_FAIL_WITHOUT(vhdr);
  const std::string dir = qextest::MakeTempDir("btmissing");
  qextest::SyntheticSpec spec;
  spec.sensors = {{"Cz"}};
  const std::string a = Native(dir, "a", spec);
  // The header and its markers without the data file they name.
  fs::copy_file(vhdr, dir + "/test.vhdr");
  fs::copy_file(fs::path(vhdr).replace_extension(".vmrk"), dir + "/test.vmrk");
  TMultiConverterForm form;
  ChooseFiles(form, {a});
  form.LoadFiles();
  ASSERT_EQ(form.RecordingCount(), 1);
  EXPECT_EQ(form.windowTitle().toStdString(), a);
  qextest::BoxRecorder boxes;
  ChooseFiles(form, {dir + "/test.vhdr"}, "*.VHDR");
  form.LoadFiles();
  EXPECT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(form.RecordingCount(), 1);
  EXPECT_EQ(form.windowTitle().toStdString(), a);

  // "Clear list..." takes the name away with the file.
  ButtonOf(&form, "Clear list...")->click();
  EXPECT_EQ(form.RecordingCount(), 0);
  EXPECT_EQ(form.windowTitle().toStdString(), "BatchTranscoder");
}

// What a killed job left beside the inputs goes when the next conversion
// starts there; the work of a job still running stays, and so does a user's
// own folder whose name only looks like a staging folder's.
TEST(BatchTranscoderWindow, LeftoversOfKilledJobsGoAndRunningOnesAndTheUsersStay) {
  const std::string dir = qextest::MakeTempDir("btleft");
  qextest::SyntheticSpec spec;
  spec.sensors = {{"Cz"}};
  const std::string a = Native(dir, "a", spec);
  const std::string stale = qextest::KilledWrite(dir + "/joined.qex");
  ASSERT_FALSE(stale.empty());
  const std::string backup = dir + "/.transcode-backup";
  fs::create_directories(backup);
  qextest::WriteFile(backup + "/a.bin", "mine");
  platform::WorkFolder running;
  ASSERT_TRUE(running.Make(dir, "transcode"));
  qextest::WriteFile(running.Path() + "/a.bin", "being written");
  TMultiConverterForm form;
  ChooseFiles(form, {a});
  form.LoadFiles();
  form.Formats()->button(2)->setChecked(true);  // EDF+
  QTest::mouseClick(form.StartButton(), Qt::LeftButton);
  EXPECT_EQ(form.MemoLines().count("File successfully converted!"), 1)
      << form.MemoLines().join("\n").toStdString();
  EXPECT_FALSE(fs::exists(stale));
  EXPECT_EQ(qextest::ReadFile(running.Path() + "/a.bin"), "being written");
  EXPECT_EQ(qextest::ReadFile(backup + "/a.bin"), "mine");
}

namespace {

// A copy of an EDF file with its header changed at `offset` (blank-padded to
// the field's width).
void CopyWithField(std::string const& from, fs::path const& to, size_t offset, std::string const& field,
                   size_t width) {
  std::string bytes = qextest::ReadFile(from);
  bytes.replace(offset, width, field + std::string(width - field.size(), ' '));
  qextest::WriteFile(to.string(), bytes);
}

// What a native file holds of names: its event types, sensor labels and subject.
struct NativeNames {
  std::set<std::string> events;
  std::vector<std::string> sensors;
  std::string first, last, full;
};

// Opens the written file at path with the driver named, lets read take what it
// wants of the open recording, and closes it again; nothing is read of a file
// the driver refuses.
template <class Read>
void ReadWritten(fs::path const& path, char const* driver, Read read) {
  DataRecord data;
  data.SetFilePath(FilePath(path.c_str()));
  PatientRecord patient;
  FileInfo* rec = CreateEEGFileInfo2(nullptr, nullptr, driver, 1, &patient, &data);
  if (!rec) return;
  rec->SetMainFileName(path.string());
  if (rec->FileOpen(path.c_str(), 0) == 0) {
    read(rec);
    rec->FileClose();
  }
  DeleteEEGFileInfo(nullptr, &rec);
}

NativeNames ReadNames(fs::path const& path) {
  NativeNames n;
  ReadWritten(path, "QexFormat.QXD", [&n](FileInfo* rec) {
    for (auto it = rec->GetEvMgr()->GetTypeBegin(); it != rec->GetEvMgr()->GetTypeEnd(); ++it)
      n.events.insert((*it)->GetLabel());
    std::list<SensorType const*> list;
    rec->GetTIT()->GetSignalsList(list, Sensor::Physical);
    for (SensorType const* c : list) n.sensors.push_back(c->GetName());
    if (auto* eeg = dynamic_cast<EEGFileInfoType*>(rec)) {
      n.first = eeg->GetPatientFirstName();
      n.last = eeg->GetPatientLastName();
      n.full = eeg->GetPatientName();
    }
  });
  return n;
}

// The samples of a 16-bit WAVE file, channel by channel.
std::vector<std::vector<int>> WaveChannels(fs::path const& path) {
  const std::string bytes = qextest::ReadFile(path.string());
  std::vector<std::vector<int>> out;
  if (bytes.size() < 44) return out;
  auto u16 = [&bytes](size_t at) {
    return static_cast<int>(static_cast<unsigned char>(bytes[at]) | static_cast<unsigned char>(bytes[at + 1])
                                                                        << 8);
  };
  const int channels = u16(22);
  out.resize(static_cast<size_t>(channels));
  for (size_t at = 44, k = 0; at + 1 < bytes.size(); at += 2, ++k)
    out[k % static_cast<size_t>(channels)].push_back(static_cast<int16_t>(u16(at)));
  return out;
}

}  // namespace

// A user converts, into the native format the window offers first, an EDF+
// recording whose annotation is Chinese and a recording of Greek and Chinese
// sensor labels, event names and subject: the native files keep every name.
TEST(BatchTranscoderWindow, NativeFilesKeepNamesOfEveryScript) {
  const std::string real = qextest::RealRecordingPath("edf/test_utf8_annotations.edf");
  QEX_SKIP_OR_FAIL_WITHOUT(real);
  const fs::path dir = qextest::MakeTempDir("btutf8");
  fs::copy_file(real, dir / "annotated.edf");
  const std::string first = "张伟", last = "Παπαδόπουλος", event = "αναπνοή 呼吸";
  {
    qextest::SyntheticSpec spec;
    spec.sensors = {{"Fp1"}, {"Ωμέγα"}, {"导联"}};
    spec.events = {{event, Event::Class::Spot, 300, 0}};
    qextest::SyntheticRecording src(spec);
    ASSERT_EQ(src.Open(), 0);
    src.SetPatientFirstName(first.c_str());
    src.SetPatientLastName(last.c_str());
    src.SetPatientName((first + " " + last).c_str());
    transcode::Settings s;
    s.driver = "QexFormat.QXD";
    ASSERT_TRUE(transcode::Convert(src, (dir / "greek.qex").string(), s).ok);
  }
  TMultiConverterForm form;
  form.show();
  LoadEdfFiles(form, dir, "\"annotated.edf\"");
  LoadEdfFiles(form, dir, "\"greek.qex\"", "Native Qex");
  ASSERT_EQ(form.FileTable()->topLevelItemCount(), 2);
  form.Formats()->button(0)->click();
  form.Anonymisation()->button(0)->click();
  form.StartButton()->click();
  EXPECT_EQ(form.MemoLines().count("File successfully converted!"), 2)
      << form.MemoLines().join("\n").toStdString();

  EXPECT_EQ(ReadNames(dir / "annotated.qex").events.count("仰卧"), 1u) << "the annotation's name is lost";
  const NativeNames greek = ReadNames(dir / "greek_(X).qex");
  EXPECT_EQ(greek.sensors, (std::vector<std::string>{"Fp1", "Ωμέγα", "导联"}));
  EXPECT_EQ(greek.events.count(event), 1u);
  EXPECT_EQ(greek.first, first);
  EXPECT_EQ(greek.last, last);
  EXPECT_EQ(greek.full, first + " " + last);
  // Still an ISO-8859-1 header, the other scripts' characters as references.
  const std::string header = qextest::ReadFile((dir / "greek_(X).qex").string());
  EXPECT_EQ(header.rfind("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>", 0), 0u) << header.substr(0, 60);
  EXPECT_NE(header.find("&#937;&#956;&#941;&#947;&#945;"), std::string::npos);
}

// A channel whose physical minimum lies above its maximum (as some EDF
// writers store an inverted amplifier) converts to a WAVE file of the same
// wave, upside down like its values, not a clipped square.
// The memo lines of files converted (a note may follow the words).
long Converted(TMultiConverterForm const& form) {
  const QStringList lines = form.MemoLines();
  return std::count_if(lines.begin(), lines.end(),
                       [](QString const& l) { return l.startsWith("File successfully converted!"); });
}

TEST(BatchTranscoderWindow, WaveOfAnInvertedRangeKeepsTheWave) {
  const std::string real = qextest::RealRecordingPath("edf/test_utf8_annotations.edf");
  QEX_SKIP_OR_FAIL_WITHOUT(real);
  const fs::path dir = qextest::MakeTempDir("btwav");
  fs::copy_file(real, dir / "plain.edf");
  // 12 signals: the physical minimums from byte 256 + 12 x 104, the maximums
  // 12 x 8 bytes further; signal 6 is a sine of 8 Hz over -1000 to 1000 uV.
  constexpr size_t kSignals = 12, kMin = 256 + kSignals * 104 + 6 * 8, kMax = kMin + kSignals * 8;
  CopyWithField(real, dir / "inverted.edf", kMin, "1000", 8);
  CopyWithField((dir / "inverted.edf").string(), dir / "inverted.edf", kMax, "-1000", 8);
  TMultiConverterForm form;
  form.show();
  LoadEdfFiles(form, dir, "\"plain.edf\" \"inverted.edf\"");
  ASSERT_EQ(form.FileTable()->topLevelItemCount(), 2);
  form.Formats()->button(5)->click();  // Wave
  form.StartButton()->click();
  EXPECT_EQ(Converted(form), 2) << form.MemoLines().join("\n").toStdString();
  const auto plain = WaveChannels(dir / "plain.wav"), inverted = WaveChannels(dir / "inverted.wav");
  ASSERT_EQ(plain.size(), 11u);
  ASSERT_EQ(inverted.size(), 11u);
  ASSERT_EQ(plain[6].size(), 2000u);
  ASSERT_EQ(inverted[6].size(), plain[6].size());
  size_t apart = 0, clipped = 0;
  for (size_t k = 0; k < plain[6].size(); ++k) {
    apart += std::abs(inverted[6][k] + plain[6][k]) > 1;
    clipped += std::abs(inverted[6][k]) >= 32767;
  }
  EXPECT_EQ(apart, 0u) << "samples off the inverted wave";
  EXPECT_LT(clipped, 20u) << "samples at the ends of the 16-bit range";
  EXPECT_EQ(inverted[5], plain[5]) << "the other channels stay";
}

// Subject folders of EDF+ recordings whose name field is "surname,firstname"
// with "X" for what is not known: "X,X" names no one and goes to the folder
// for no name; a known part names the folder.
TEST(BatchTranscoderWindow, SubjectFoldersReadUnknownNamePartsAsUnknown) {
  const std::string real = qextest::RealRecordingPath("edf/test_utf8_annotations.edf");
  QEX_SKIP_OR_FAIL_WITHOUT(real);
  const fs::path dir = qextest::MakeTempDir("btxx");
  struct Case {
    char const* file;
    char const* field;
    char const* folder;
  } const cases[] = {{"nobody.edf", "X X X X,X", "XXXYYY"},
                     {"surname.edf", "X M X Muller,X", "Muller"},
                     {"both.edf", "P1 F 02-MAY-1951 Haagse,Harry", "Haagse_Harry"}};
  std::string names;
  for (Case const& c : cases) {
    CopyWithField(real, dir / c.file, 8, c.field, 80);
    names += std::string(names.empty() ? "" : " ") + "\"" + c.file + "\"";
  }
  TMultiConverterForm form;
  form.show();
  LoadEdfFiles(form, dir, names);
  ASSERT_EQ(form.FileTable()->topLevelItemCount(), 3);
  form.Formats()->button(0)->click();
  form.Anonymisation()->button(2)->click();  // subject folders
  form.StartButton()->click();
  EXPECT_EQ(form.MemoLines().count("File successfully converted!"), 3)
      << form.MemoLines().join("\n").toStdString();
  for (Case const& c : cases)
    EXPECT_TRUE(fs::exists(dir / c.folder / fs::path(c.file).replace_extension(".qex"))) << c.field;
  EXPECT_FALSE(fs::exists(dir / "X_X"));
  qextest::SaveShot(&form, "batchtranscoder-subject-folders");
}

// Subjects named in Greek or Chinese get folders and file names of their own
// names' letters, one folder a subject.
TEST(BatchTranscoderWindow, SubjectFoldersAndPrefixesKeepLettersOfEveryScript) {
  const std::string real = qextest::RealRecordingPath("edf/test_utf8_annotations.edf");
  QEX_SKIP_OR_FAIL_WITHOUT(real);
  struct Case {
    char const* file;
    char const* field;
    char const* name;
  } const cases[] = {{"greek1.edf", "P1 M 01-JAN-1980 Γιώργος_Παπαδόπουλος", "Γιώργος_Παπαδόπουλος"},
                     {"greek2.edf", "P2 M 01-JAN-1980 Νικόλας_Αντωνόπουλος", "Νικόλας_Αντωνόπουλος"},
                     {"han.edf", "P3 M 01-JAN-1980 王_小明", "王_小明"}};
  for (int mode : {2, 3}) {
    const fs::path dir = qextest::MakeTempDir("btscripts");
    std::string names;
    for (Case const& c : cases) {
      CopyWithField(real, dir / c.file, 8, c.field, 80);
      names += std::string(names.empty() ? "" : " ") + "\"" + c.file + "\"";
    }
    TMultiConverterForm form;
    form.show();
    LoadEdfFiles(form, dir, names);
    ASSERT_EQ(form.FileTable()->topLevelItemCount(), 3);
    form.Formats()->button(0)->click();
    form.Anonymisation()->button(mode)->click();  // subject folders, or names before the files'
    form.StartButton()->click();
    EXPECT_EQ(form.MemoLines().count("File successfully converted!"), 3)
        << form.MemoLines().join("\n").toStdString();
    for (Case const& c : cases) {
      const std::string output = fs::path(c.file).replace_extension(".qex").string();
      const fs::path expected = mode == 2 ? dir / c.name / output : dir / (c.name + output);
      EXPECT_TRUE(fs::exists(expected)) << expected;
    }
    std::set<std::string> made;
    for (auto const& e : fs::directory_iterator(dir))
      if (mode == 2 ? e.is_directory() : e.path().extension() == ".qex")
        made.insert(e.path().filename().string());
    EXPECT_EQ(made.size(), 3u) << "one output or folder a subject";
  }
}

// Channels whose physical range is off zero (0..100 uV, inverted or not, and
// their negatives) fill the 16 bits about the range's middle: the same wave as
// the channel's symmetric range gives, upside down where the range is, and
// never pinned at the 16-bit ends.
TEST(BatchTranscoderWindow, WaveOfARangeOffZeroKeepsTheWave) {
  const std::string real = qextest::RealRecordingPath("edf/test_utf8_annotations.edf");
  QEX_SKIP_OR_FAIL_WITHOUT(real);
  const fs::path dir = qextest::MakeTempDir("btwavoff");
  fs::copy_file(real, dir / "plain.edf");
  // Signal 6 of 12: a sine of 8 Hz over -1000 to 1000 uV (see above).
  constexpr size_t kSignals = 12, kMin = 256 + kSignals * 104 + 6 * 8, kMax = kMin + kSignals * 8;
  struct Case {
    char const* file;
    char const* min;
    char const* max;
    int sign;  // of the wave against the symmetric range's
  } const cases[] = {
      {"up", "0", "100", 1}, {"down", "100", "0", -1}, {"neg", "-100", "0", 1}, {"negdown", "0", "-100", -1}};
  std::string names = "\"plain.edf\"";
  for (Case const& c : cases) {
    const fs::path to = dir / (std::string(c.file) + ".edf");
    CopyWithField(real, to, kMin, c.min, 8);
    CopyWithField(to.string(), to, kMax, c.max, 8);
    names += std::string(" \"") + c.file + ".edf\"";
  }
  TMultiConverterForm form;
  form.show();
  LoadEdfFiles(form, dir, names);
  ASSERT_EQ(form.FileTable()->topLevelItemCount(), 5);
  form.Formats()->button(5)->click();  // Wave
  form.StartButton()->click();
  EXPECT_EQ(Converted(form), 5) << form.MemoLines().join("\n").toStdString();
  const auto plain = WaveChannels(dir / "plain.wav");
  ASSERT_EQ(plain.size(), 11u);
  ASSERT_EQ(plain[6].size(), 2000u);
  for (Case const& c : cases) {
    const auto off = WaveChannels(dir / (std::string(c.file) + ".wav"));
    ASSERT_EQ(off.size(), 11u) << c.file;
    ASSERT_EQ(off[6].size(), plain[6].size()) << c.file;
    size_t apart = 0, clipped = 0;
    for (size_t k = 0; k < plain[6].size(); ++k) {
      apart += std::abs(off[6][k] - c.sign * plain[6][k]) > 1;
      clipped += std::abs(off[6][k]) >= 32767;
    }
    EXPECT_EQ(apart, 0u) << c.file << ": samples off the wave";
    EXPECT_LT(clipped, 20u) << c.file << ": samples at the ends of the 16-bit range";
    EXPECT_EQ(off[5], plain[5]) << c.file << ": the other channels stay";
  }
}

// A BDF channel of BioSemi's range (+-262144 uV in 24 bits, steps of about
// 1/32 uV) whose values span only -19 .. -3 uV, converted to a WAVE file:
// its samples are its own steps, 512 apart, not the few counts its header
// range would give. The memo says what a sample is.
TEST(BatchTranscoderWindow, WaveKeepsEachChannelsResolution) {
  const fs::path dir = qextest::MakeTempDir("btwavsteps");
  edftest::FileSpec spec;
  spec.version = std::string("\xff") + "BIOSEMI";
  spec.reserved = "BDF+C";
  spec.width = 3;
  spec.records = 2;
  spec.signals = {edftest::SignalSpec{"Fp1", "uV", "-262144", "262143", "-8388608", "8388607", 256, ""},
                  edftest::SignalSpec{"BDF Annotations", "", "-1", "1", "-8388608", "8388607", 60, ""}};
  spec.value = [](int, long long r, long long i) { return -608 + (r * 256 + i) % 833; };
  spec.text[{1, 0}] = std::string("+0\x14\x14\0", 5);
  spec.text[{1, 1}] = std::string("+1\x14\x14\0", 5);
  qextest::WriteFile((dir / "steps.bdf").string(), edftest::MakeFile(spec));
  TMultiConverterForm form;
  form.show();
  LoadEdfFiles(form, dir, "\"steps.bdf\"", "BDF");
  ASSERT_EQ(form.FileTable()->topLevelItemCount(), 1);
  form.Formats()->button(5)->click();  // Wave
  form.StartButton()->click();
  ASSERT_EQ(Converted(form), 1) << form.MemoLines().join("\n").toStdString();
  const QString memo = form.MemoLines().join("\n");
  EXPECT_TRUE(
      memo.contains(QRegularExpression("a sample s is, by channel, Fp1 0.01562\\d* \u00b5V \\+ s x "
                                       "0.03124\\d* \u00b5V \\(its own step\\)")))
      << memo.toStdString();
  const auto wave = WaveChannels(dir / "steps.wav");
  ASSERT_EQ(wave.size(), 1u);
  ASSERT_EQ(wave[0].size(), 512u);
  for (size_t k = 0; k < wave[0].size(); ++k) ASSERT_EQ(wave[0][k] - wave[0][0], static_cast<int>(k)) << k;
}

namespace {

// What a file read with `driver` holds: its events as "name@sample" from its
// start (sorted), its sensors as "name type".
struct ReadBack {
  std::vector<std::string> events, sensors;
};
ReadBack Read(fs::path const& path, char const* driver) {
  ReadBack out;
  ReadWritten(path, driver, [&out](FileInfo* rec) {
    EventsManager* events = rec->GetEvMgr();
    XTime const* origin = rec->GetTIT()->GetStartRecTime();
    for (auto it = events->GetEventBegin(); it != events->GetEventEnd(); ++it)
      out.events.push_back(
          std::string((*it)->GetName() ? (*it)->GetName() : "") + "@" +
          std::to_string((*it)->GetBeginTime()->GetSamplesFrom(origin, events->GetEventsSR())));
    std::list<SensorType const*> list;
    rec->GetTIT()->GetSignalsList(list, Sensor::Physical);
    char type[16];
    for (SensorType const* c : list) {
      std::snprintf(type, sizeof type, "0x%x", static_cast<unsigned>(c->GetType()));
      out.sensors.push_back(c->GetName() + " " + type);
    }
  });
  std::sort(out.events.begin(), out.events.end());
  return out;
}

// The output of the extension in the folder.
fs::path OutputOf(fs::path const& dir, std::string const& ext) {
  for (auto const& e : fs::directory_iterator(dir))
    if (e.path().extension() == ext) return e.path();
  return {};
}

}  // namespace

// A BCI platform's GDF 1 recording, whose 92 events all carry the platform's
// own codes, converted to every format that stores events: each output reads
// back with all 92, named and placed as the recording's.
TEST(BatchTranscoderWindow, Gdf1EventsOfTheirOwnCodesReachEveryOutput) {
  const std::string real = qextest::RealRecordingPath("gdf/openvibe_neurofeedback.gdf");
  QEX_SKIP_OR_FAIL_WITHOUT(real);
  const fs::path dir = qextest::MakeTempDir("btgdf1");
  fs::copy_file(real, dir / "nf.gdf");
  const std::vector<std::string> source = Read(dir / "nf.gdf", "GeneralDataImport.QXD").events;
  ASSERT_EQ(source.size(), 92u);
  EXPECT_EQ(std::count(source.begin(), source.end(), "0x8001@2561"), 1);
  struct Case {
    int button;
    char const* ext;
    char const* driver;
  } cases[] = {
      {0, ".qex", "QexFormat.QXD"}, {2, ".EDF", "EuroAnnotImport.QXD"}, {3, ".vhdr", "VhdrImport.QXD"}};
  qextest::InteractiveScope interactive;
  for (Case const& c : cases) {
    SCOPED_TRACE(c.ext);
    TMultiConverterForm form;
    form.show();
    LoadEdfFiles(form, dir, "\"nf.gdf\"", "GDF");
    ASSERT_EQ(form.FileTable()->topLevelItemCount(), 1);
    form.Formats()->button(c.button)->click();
    form.StartButton()->click();
    ASSERT_EQ(form.MemoLines().count("File successfully converted!"), 1)
        << form.MemoLines().join("\n").toStdString();
    const fs::path output = OutputOf(dir, c.ext);
    ASSERT_FALSE(output.empty());
    EXPECT_EQ(Read(output, c.driver).events, source);
  }
}

// Events read back as "name@begin+samples", sorted.
std::vector<std::string> Lasting(fs::path const& path, char const* driver) {
  std::vector<std::string> out;
  ReadWritten(path, driver, [&out](FileInfo* rec) {
    EventsManager* events = rec->GetEvMgr();
    XTime const* origin = rec->GetTIT()->GetStartRecTime();
    const unsigned int rate = events->GetEventsSR();
    for (auto it = events->GetEventBegin(); it != events->GetEventEnd(); ++it) {
      const long long b = (*it)->GetBeginTime()->GetSamplesFrom(origin, rate);
      out.push_back(std::string((*it)->GetName() ? (*it)->GetName() : "") + "@" + std::to_string(b) + "+" +
                    std::to_string((*it)->GetEndTime()->GetSamplesFrom(origin, rate) - b));
    }
  });
  std::sort(out.begin(), out.end());
  return out;
}

// A BCI library's GDF 2 run whose end marks close its trials, crosses and
// cues: 160 starts, 120 of them closed. The native output keeps the
// recording's 280 events (each start a spot, each closed start a state);
// EDF+ and BrainVision carry each start once, the closed ones with their
// durations, and no end mark.
TEST(BatchTranscoderWindow, GdfStartsClosedByEndMarksReachEveryOutputOnce) {
  const std::string real = qextest::RealRecordingPath("gdf/libgdf_MI128.gdf");
  QEX_SKIP_OR_FAIL_WITHOUT(real);
  const fs::path dir = qextest::MakeTempDir("btgdfpairs");
  fs::copy_file(real, dir / "mi.gdf");
  const std::vector<std::string> source = Lasting(dir / "mi.gdf", "GeneralDataImport.QXD");
  ASSERT_EQ(source.size(), 280u);
  // Each start once: its state where it has one, else its spot.
  std::vector<std::string> once;
  for (std::string const& e : source) {
    const std::string at = e.substr(0, e.rfind('+'));
    const bool spot = e.compare(e.size() - 2, 2, "+0") == 0;
    const bool closed = std::any_of(source.begin(), source.end(), [&](std::string const& other) {
      return other != e && other.compare(0, at.size() + 1, at + "+") == 0;
    });
    if (!spot || !closed) once.push_back(e);
  }
  ASSERT_EQ(once.size(), 160u);
  EXPECT_EQ(std::count(once.begin(), once.end(), "Trigger, start of trial@1279+833"), 1);
  struct Case {
    int button;
    char const* ext;
    char const* driver;
    std::vector<std::string> const& events;
  } cases[] = {{0, ".qex", "QexFormat.QXD", source},
               {2, ".EDF", "EuroAnnotImport.QXD", once},
               {3, ".vhdr", "VhdrImport.QXD", once}};
  qextest::InteractiveScope interactive;
  for (Case const& c : cases) {
    SCOPED_TRACE(c.ext);
    TMultiConverterForm form;
    form.show();
    LoadEdfFiles(form, dir, "\"mi.gdf\"", "GDF");
    ASSERT_EQ(form.FileTable()->topLevelItemCount(), 1);
    form.Formats()->button(c.button)->click();
    form.StartButton()->click();
    // The EDF+ output notes its padded last record on the same line.
    ASSERT_EQ(form.MemoLines().filter(QRegularExpression("^File successfully converted!")).size(), 1)
        << form.MemoLines().join("\n").toStdString();
    const fs::path output = OutputOf(dir, c.ext);
    ASSERT_FALSE(output.empty());
    EXPECT_EQ(Lasting(output, c.driver), c.events);
  }
}

// EDF channels numbered after their type word ("EEG0") keep their labels and
// their type in every output read back.
TEST(BatchTranscoderWindow, ChannelsNumberedAfterTheTypeWordKeepTheirLabels) {
  const std::string real = qextest::RealRecordingPath("edf/test_generator.edf");
  QEX_SKIP_OR_FAIL_WITHOUT(real);
  const fs::path dir = qextest::MakeTempDir("btnumbered");
  const fs::path edf = dir / "numbered.edf";
  fs::copy_file(real, edf);
  // The first three of the eleven labels.
  const char* labels[] = {"EEG0", "EEG1", "EEG63"};
  for (size_t i = 0; i < 3; ++i) CopyWithField(edf.string(), edf, 256 + 16 * i, labels[i], 16);
  const std::vector<std::string> want = {"EEG0 0x20001", "EEG1 0x20001", "EEG63 0x20001"};
  struct Case {
    int button;
    char const* ext;
    char const* driver;
  } cases[] = {{0, ".qex", "QexFormat.QXD"}, {2, ".EDF", "EuroAnnotImport.QXD"}};
  qextest::InteractiveScope interactive;
  for (Case const& c : cases) {
    SCOPED_TRACE(c.ext);
    TMultiConverterForm form;
    form.show();
    LoadEdfFiles(form, dir, "\"numbered.edf\"");
    ASSERT_EQ(form.FileTable()->topLevelItemCount(), 1);
    form.Formats()->button(c.button)->click();
    form.StartButton()->click();
    ASSERT_EQ(form.MemoLines().count("File successfully converted!"), 1)
        << form.MemoLines().join("\n").toStdString();
    const fs::path output = OutputOf(dir, c.ext);
    ASSERT_FALSE(output.empty());
    std::vector<std::string> sensors = Read(output, c.driver).sensors;
    sensors.resize(std::min<size_t>(sensors.size(), 3));
    EXPECT_EQ(sensors, want);
  }
}

// Labels of the EDF+ convention, a type word before the name ("EEG Fp1",
// "EOG left"), come back whole in the EDF and EDF+ files written from them:
// other readers take the type from that word.
TEST(BatchTranscoderWindow, EdfOutputsKeepTheTypeWordsOfTheirLabels) {
  const std::string real = qextest::RealRecordingPath("edf/test_generator.edf");
  QEX_SKIP_OR_FAIL_WITHOUT(real);
  const fs::path dir = qextest::MakeTempDir("bttypeword");
  const fs::path edf = dir / "typed.edf";
  fs::copy_file(real, edf);
  const std::vector<std::string> labels = {"EEG Fp1", "EOG left", "EEG Cz"};
  for (size_t i = 0; i < labels.size(); ++i) CopyWithField(edf.string(), edf, 256 + 16 * i, labels[i], 16);
  for (int button : {1, 2}) {
    SCOPED_TRACE(button);
    TMultiConverterForm form;
    form.show();
    LoadEdfFiles(form, dir, "\"typed.edf\"");
    ASSERT_EQ(form.FileTable()->topLevelItemCount(), 1);
    form.Formats()->button(button)->click();
    form.StartButton()->click();
    ASSERT_EQ(Converted(form), 1) << form.MemoLines().join("\n").toStdString();
    fs::path output;
    for (auto const& e : fs::directory_iterator(dir))
      if (e.path() != edf && e.path().extension() == (button == 1 ? ".edf" : ".EDF")) output = e.path();
    ASSERT_FALSE(output.empty());
    const std::string header = qextest::ReadFile(output.string());
    ASSERT_GE(header.size(), 256u + 16 * labels.size());
    for (size_t i = 0; i < labels.size(); ++i) {
      std::string label = header.substr(256 + 16 * i, 16);
      label.erase(label.find_last_not_of(' ') + 1);
      EXPECT_EQ(label, labels[i]);
    }
    fs::remove(output);
  }
}

namespace {

// Where each stretch of a written file begins (its first stored sample and
// the clock it was started at) and the stored sample of every event.
struct WrittenStretches {
  std::vector<std::pair<unsigned, std::string>> stretches;
  std::map<std::string, std::vector<unsigned>> events;
  bool operator==(WrittenStretches const&) const = default;
};
std::ostream& operator<<(std::ostream& out, WrittenStretches const& w) {
  for (auto const& [first, clock] : w.stretches) out << first << "@" << clock << " ";
  for (auto const& [name, at] : w.events)
    for (unsigned s : at) out << name << ":" << s << " ";
  return out;
}

WrittenStretches ReadStretches(fs::path const& path, char const* driver) {
  WrittenStretches out;
  ReadWritten(path, driver, [&out](FileInfo* rec) {
    TraceInfoType const* trace = rec->GetTIT();
    for (XTimeInterval const& s : trace->GetRecTimeListInterval())
      out.stretches.emplace_back(
          trace->GetSample(s.Begin(), Sample::Real, 0),
          trace->GetTimeStrFromSmpl(Sample::Virtual, 0, trace->GetSample(s.Begin(), Sample::Virtual, 0),
                                    XTime::dtTimeMs, 0));
    EventsManager* events = rec->GetEvMgr();
    for (auto it = events->GetEventBegin(); it != events->GetEventEnd(); ++it)
      out.events[(*it)->GetName()].push_back(trace->GetSample((*it)->GetBeginTime(), Sample::Real, 0));
  });
  return out;
}

}  // namespace

// A discontinuous EDF+ (records dated 0, 2, 4-9, 12, 15 and 19 s from
// 12:44:02) converted to every format that keeps stretches: each stretch
// comes back from its first sample with the clock it was recorded at; EDF+
// writes them end to end and says so.
TEST(BatchTranscoderWindow, DiscontinuousEdfKeepsItsStretchesInEveryOutput) {
  const std::string real = qextest::RealRecordingPath("edf/edfPlusD.edf");
  QEX_SKIP_OR_FAIL_WITHOUT(real);
  const fs::path dir = qextest::MakeTempDir("btgaps");
  fs::copy_file(real, dir / "gaps.edf");
  const WrittenStretches kept{{{0, "12:44:02.000"},
                               {200, "12:44:04.000"},
                               {400, "12:44:06.000"},
                               {1600, "12:44:14.000"},
                               {1800, "12:44:17.000"},
                               {2000, "12:44:21.000"}},
                              {{"RECORD START", {0}}}};
  struct Case {
    int format;
    char const* file;
    char const* driver;
    WrittenStretches expected;
    bool note;  // the memo says the pauses are left out
  } cases[] = {
      {0, "gaps.qex", "QexFormat.QXD", kept, false},
      {3, "gaps.vhdr", "VhdrImport.QXD", kept, false},
      // Named apart from the source in another case.
      {2, "gaps_(X).EDF", "EuroAnnotImport.QXD", {{{0, "12:44:02.000"}}, {{"RECORD START", {0}}}}, true}};
  qextest::InteractiveScope interactive;
  for (Case const& c : cases) {
    SCOPED_TRACE(c.file);
    TMultiConverterForm form;
    form.show();
    LoadEdfFiles(form, dir, "\"gaps.edf\"");
    ASSERT_EQ(form.FileTable()->topLevelItemCount(), 1);
    form.Formats()->button(c.format)->click();
    form.StartButton()->click();
    const QString memo = form.MemoLines().join("\n");
    EXPECT_TRUE(memo.contains("File successfully converted!")) << memo.toStdString();
    EXPECT_EQ(
        memo.contains("does not keep the pauses of the recording: its 6 stretches are written end to end"),
        c.note)
        << memo.toStdString();
    EXPECT_EQ(ReadStretches(dir / c.file, c.driver), c.expected);
  }
}

// "BatchTranscoder a.qex missing.qex rec.edf", started in the folder of its
// files: each recording is added to the list as the Load button adds them,
// whatever its format, and the missing one is named with the system's reason.
TEST(BatchTranscoderWindow, RecordingsNamedOnTheCommandLineAreEachAddedToTheList) {
  const std::string edf = qextest::RealRecordingPath("edf/test_generator.edf");
  QEX_SKIP_OR_FAIL_WITHOUT(edf);
  const std::string dir = qextest::MakeTempDir("btargs");
  qextest::SyntheticSpec spec;
  spec.sensors = {{"Cz"}, {"Fp1"}};
  Native(dir, "a", spec);
  fs::copy_file(edf, fs::path(dir) / "rec.edf");
  qextest::BoxRecorder boxes;
  const auto started = qextest::StartWith<TMultiConverterForm>({"a.qex", "missing.qex", "rec.edf"}, dir);
  TMultiConverterForm& form = *started;
  EXPECT_EQ(form.RecordingCount(), 2);
  ASSERT_EQ(form.FileTable()->topLevelItemCount(), 2);
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(boxes.boxes[0].caption, "Unable to access the file:");
  EXPECT_EQ(boxes.boxes[0].text, fs::canonical(dir).string() + "/missing.qex\nNo such file or directory");
  EXPECT_TRUE(form.StartButton()->isEnabled());
}

// Started with recordings named, then closed (which saves the window's
// choices in the profile): started again, its Load dialog opens in their folder.
TEST(BatchTranscoderWindow, LoadStartsInTheFolderOfTheRecordingsNamedWhenItStartedLast) {
  const std::string dir = fs::canonical(qextest::MakeTempDir("btfolder")).string();
  Native(dir, "a", qextest::SyntheticSpec{});
  {
    const auto started = qextest::StartWith<TMultiConverterForm>({"a.qex"}, dir);
    ASSERT_EQ(started->RecordingCount(), 1);
    started->close();
  }
  TMultiConverterForm form;
  form.show();
  QString folder;
  qextest::AnswerLater<QFileDialog>([&folder](QFileDialog* dialog) {
    folder = QDir::cleanPath(dialog->directory().absolutePath());
    dialog->reject();
  });
  QTest::mouseClick(ButtonOf(&form, "Load File..."), Qt::LeftButton);
  EXPECT_EQ(folder.toStdString(), dir);
}

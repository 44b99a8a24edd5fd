// Opening and closing recordings in the recording viewer through the workbench.
// Before Qt: the native driver's names clash with Qt's keyword macros.
// clang-format off
#include "support/damaged_files.h"
#include "support/cut_files.h"
#include "support/foreign_files.h"
// clang-format on

#include <sys/stat.h>

#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFontMetrics>
#include <QImage>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTimer>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iterator>
#include <list>
#include <map>
#include <optional>

#include "plotpanes/mappa.h"
#include "plotpanes/traccebase.h"
#include "support/test_modal.h"
#include "support/test_shots.h"
#include "support/test_support.h"
#include "tracecore/events/eventsmanager.h"
#include "tracecore/recording/clocktext.h"
#include "tracecore/recording/eegfileinfo.h"
#include "tracecore/recording/traceinfo.h"
#include "tracecore/sensors.h"
#include "viewers/raw/rawviewer_session.h"
#include "widgets/panekit/thechild.h"
#include "widgets/widgetextras/commands.h"
#include "workbench_fixture.h"

using rawtest::Boxes;
using rawtest::OpenThroughDialog;
using rawtest::Workbench;

namespace {

// Cancels every modal dialog that shows while it lives (a form and the file
// dialogs it opens), counting them by object name.
class ModalWatch {
 public:
  ModalWatch() {
    m_timer.setInterval(10);
    QObject::connect(&m_timer, &QTimer::timeout, [this] {
      if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
        ++m_shown[dialog->objectName().toStdString()];
        dialog->reject();
      }
    });
    m_timer.start();
  }
  int Shown(std::string const& name) const {
    auto it = m_shown.find(name);
    return it == m_shown.end() ? 0 : it->second;
  }

 private:
  QTimer m_timer;
  std::map<std::string, int> m_shown;
};

// A Neuroscan continuous recording: a setup header of no sweeps, one
// electrode record, then samples.
std::string ContinuousNeuroscan(std::string const& path) {
  std::string neuroscan(900 + 75, '\0');
  neuroscan.replace(0, 11, "Version 3.0");
  neuroscan[370] = 1;    // channels
  neuroscan[376] = 100;  // rate
  neuroscan.replace(900, 2, "Cz");
  neuroscan += std::string(4000, '\1');
  qextest::WriteFile(path, neuroscan);
  return path;
}

}  // namespace

TEST(WorkbenchOpen, RecordingOpensWithToolsMenuAndClosesAgain) {
  const std::string path = rawtest::SharedFile("edf/test_generator.edf");
  QEX_SKIP_OR_FAIL_WITHOUT(path);
  Boxes boxes;
  Workbench wb;
  ASSERT_NE(wb.OpenItem(), nullptr);
  ASSERT_TRUE(wb.Open(path));
  EXPECT_TRUE(wb.client()->IsModuleLoaded());
  EXPECT_TRUE(GW().m_bDataOpen);
  EXPECT_EQ(wb.frame()->GetBmpMenu()->GetLeftString(), "Orlesk Vx++::EEG 2023");
  EXPECT_NE(wb.frame()->windowTitle().toStdString().find("test_generator"), std::string::npos);
  QMenu* tools = wb.ToolsMenu();
  ASSERT_NE(tools, nullptr);
  // The command window carries all three items: they stay enabled however
  // often the frame refreshes its commands.
  wb.frame()->UpdateCommands();
  for (QAction* action : tools->actions())
    if (!action->isSeparator()) EXPECT_TRUE(action->isEnabled()) << action->text().toStdString();
  // The trace window is registered, shown maximised and has its own menu.
  ASSERT_EQ(GW().GetNumWindows(), 4);  // the trace window, the scalp map, the spectral maps, the spectrum
  TheChild* window = *GW().GetWinBegin();
  EXPECT_STREQ(window->GetName(), "TracceEEG");
  // The maps and the spectrum wait minimised until the user brings them forward.
  // Each carries its title from its library's message table.
  EXPECT_STREQ(window->GetCaption(), "EEG Traces");
  char const* const others[] = {"MappaEEG", "SpectMap", "Spectrum"};
  char const* const titles[] = {"Scalp Map", "Spectral Maps", "Spectrum"};
  for (int i = 0; i < 3; ++i) {
    TheChild* other = *std::next(GW().GetWinBegin(), i + 1);
    EXPECT_STREQ(other->GetName(), others[i]);
    EXPECT_STREQ(other->GetCaption(), titles[i]);
    if (i == 0 && other->GetChildMenu()) {
      QAction* instant = widgetextras::FindCommand(other->GetChildMenu(), MappaEEG::CmInstant);
      ASSERT_NE(instant, nullptr);
      EXPECT_EQ(instant->text(), "&Instantaneous Map") << "the map's menu texts come from its table";
    }
    ASSERT_NE(GW().GetRelativeChild(other), nullptr);
    EXPECT_TRUE(GW().GetRelativeChild(other)->isMinimized());
  }
  ASSERT_NE(GW().GetRelativeChild(window), nullptr);
  EXPECT_TRUE(GW().GetRelativeChild(window)->isMaximized());
  EXPECT_NE(window->GetChildMenu(), nullptr);
  EXPECT_NE(GW().m_pDataMessWin.data(), nullptr);
  EXPECT_FALSE(boxes.Saw("Error") || boxes.Saw("could not"));

  wb.client()->CmFileClose();
  EXPECT_FALSE(GW().m_bDataOpen);
  EXPECT_EQ(wb.ToolsMenu(), nullptr);
  EXPECT_EQ(GW().m_pDataMessWin.data(), nullptr);
  EXPECT_EQ(GW().GetNumWindows(), 0);
}

TEST(WorkbenchOpen, UnreadableFilesReportAndLeaveNothingOpen) {
  const std::string dir = qextest::MakeTempDir("bad");
  std::vector<qextest::DamagedFile> cases = qextest::DamagedFiles();
  // A header that is not an EDF header: the driver refuses it.
  cases.push_back({"broken.edf", [](std::string const& p) { qextest::WriteFile(p, std::string(300, 'x')); },
                   "A number in its header cannot be read", false});
  // A file the user may not read.
  if (geteuid() != 0)  // root reads everything
    cases.push_back({"locked.edf",
                     [](std::string const& p) {
                       qextest::WriteFile(p, std::string(300, 'x'));
                       chmod(p.c_str(), 0000);
                     },
                     "The recording could not be opened.", false});
  for (const qextest::DamagedFile& c : cases) {
    const std::string path = qextest::MakeDamaged(c, dir);
    Workbench wb;
    Boxes boxes;  // those of the open, not the workbench's start
    char folder[4096];
    ASSERT_NE(getcwd(folder, sizeof folder), nullptr);
    // The BCI2000 reader asks about a recording in its input form, shown here
    // as to a person: a file that is not a BCI2000 recording must not reach it.
    std::optional<qextest::InteractiveScope> interactive;
    if (path.size() > 4 && path.compare(path.size() - 4, 4, ".dat") == 0) interactive.emplace();
    ModalWatch forms;
    ASSERT_TRUE(wb.Open(path));
    EXPECT_EQ(forms.Shown("TBCI2KInputForm"), 0) << c.name;
    EXPECT_TRUE(boxes.Saw(c.words)) << c.name << ": " << (boxes.boxes.empty() ? "" : boxes.boxes[0].text);
    // Said once: the viewer's box, with no bare box before it nor a code after it.
    EXPECT_EQ(boxes.boxes.size(), 1u)
        << c.name << ": " << (boxes.boxes.empty() ? "" : boxes.boxes.back().text);
    EXPECT_FALSE(GW().m_bDataOpen) << c.name;
    EXPECT_FALSE(wb.client()->IsModuleLoaded()) << c.name;
    EXPECT_EQ(wb.ToolsMenu(), nullptr) << c.name;
    EXPECT_EQ(GW().GetNumWindows(), 0) << c.name;
    // The wait cursor and the working folder are back.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr) << c.name;
    char now[4096];
    EXPECT_STREQ(getcwd(now, sizeof now), folder) << c.name;
    // Nothing is loaded: a close has nothing to do.
    EXPECT_EQ(rawviewer::Session::Get().Close(wb.client(), &GW()), -1);
  }
}

// A header of any reader refused for one field: the box names that field and
// the value found in it.
TEST(WorkbenchOpen, HeaderRefusalsNameTheFieldAndItsValue) {
  const std::string dir = qextest::MakeTempDir("fields");
  for (const qextest::DamagedFile& c : qextest::DamagedHeaders()) {
    const std::string path = qextest::MakeDamaged(c, dir);
    Workbench wb;
    Boxes boxes;
    ASSERT_TRUE(wb.Open(path));
    EXPECT_TRUE(boxes.Saw(c.words)) << c.name << ": " << (boxes.boxes.empty() ? "" : boxes.boxes[0].text);
    EXPECT_EQ(boxes.boxes.size(), 1u) << c.name;
    EXPECT_FALSE(GW().m_bDataOpen) << c.name;
  }
}

TEST(WorkbenchOpen, CutRecordingsOpenAtTheLengthTheyHoldAndSaySoOnce) {
  const std::string dir = qextest::MakeTempDir("cut");
  for (const qextest::CutFile& c : qextest::CutFiles()) {
    const std::string path = qextest::MakeCut(c, dir);
    Boxes boxes;
    Workbench wb;
    ASSERT_TRUE(wb.Open(path));
    ASSERT_TRUE(GW().m_bDataOpen) << c.name << ": " << (boxes.boxes.empty() ? "" : boxes.boxes[0].text);
    EXPECT_EQ(qextest::TimesTold(boxes.boxes, c.words), 1u)
        << c.name << ": " << (boxes.boxes.empty() ? "no box" : boxes.boxes[0].text);
    EXPECT_TRUE(boxes.Saw("the file is cut short")) << c.name;
    auto* window = dynamic_cast<TracceBase*>(*GW().GetWinBegin());
    ASSERT_NE(window, nullptr) << c.name;
    EEGTraceInfoType* trace = window->GetRecording()->GetTIT();
    EXPECT_DOUBLE_EQ(static_cast<double>(trace->m_nRecLenSmpl) / trace->GetMemDataSR(), c.seconds) << c.name;
    wb.client()->CmFileClose();
  }
}

// The event file of a two-file recording runs past its data: the open keeps
// the annotations inside it at their onsets and says, once, how many it left out.
TEST(WorkbenchOpen, AnnotationsPastTheEndOfTheDataAreLeftOutWithAWord) {
  const std::string path = rawtest::SharedFile("bdf/evt_1hz_events.bdf");
  QEX_SKIP_OR_FAIL_WITHOUT(path);
  Boxes boxes;
  Workbench wb;
  ASSERT_TRUE(wb.Open(path));
  ASSERT_TRUE(GW().m_bDataOpen);
  EXPECT_EQ(qextest::TimesTold(boxes.boxes,
                               "624 of its events are left out: 624 after the end of the data (1081 s)."),
            1u)
      << (boxes.boxes.empty() ? "no box" : boxes.boxes[0].text);
  auto* window = dynamic_cast<TracceBase*>(*GW().GetWinBegin());
  ASSERT_NE(window, nullptr);
  EventsManager* events = window->GetRecording()->GetEvMgr();
  EXPECT_EQ(events->GetNumEvents(), 457u);
  XSingleEvent const* first = *events->GetEventBegin();
  EXPECT_EQ(first->GetBeginTime()->GetStringFrom(window->GetRecording()->GetTIT()->GetStartRecTime(),
                                                 XTime::dtTimeMs),
            "00:04:30.756");
  // The Events page's clock: 10:06:29 and 270.756 s.
  EXPECT_EQ(
      ClockText(first->GetBeginTime(), window->GetRecording()->GetTIT()->GetStartRecTime(), XTime::dtTimeMs),
      "10:10:59.756");
}

// A BCI2000 recording whose input form is cancelled is not opened, without a
// word: the cancel was the user's choice. A recording shown stays shown.
TEST(WorkbenchOpen, CancelledBCI2000FormClosesQuietly) {
  const std::string path = qextest::TestDataDir() + "bci2000/small.dat";
  Boxes boxes;
  Workbench wb;
  qextest::InteractiveScope interactive;
  {
    ModalWatch forms;
    ASSERT_TRUE(wb.Open(path));
    EXPECT_EQ(forms.Shown("TBCI2KInputForm"), 1);
  }
  // The question of the screen's resolution comes with any interactive start.
  for (auto const& box : boxes.boxes)
    if (box.text.find("A resolution of at least") == std::string::npos) ADD_FAILURE() << box.text;
  EXPECT_FALSE(GW().m_bDataOpen);
  EXPECT_FALSE(wb.client()->IsModuleLoaded());

  const std::string real = qextest::RealRecordingPath("edf/test_generator.edf");
  QEX_SKIP_OR_FAIL_WITHOUT(real);
  const std::string shown = qextest::MakeTempDir("bcicancel") + "/shown.edf";
  std::filesystem::copy_file(real, shown);
  ASSERT_TRUE(wb.Open(shown));
  ASSERT_TRUE(GW().m_bDataOpen);
  {
    ModalWatch forms;
    ASSERT_TRUE(wb.Open(path));
    EXPECT_EQ(forms.Shown("TBCI2KInputForm"), 1);
  }
  // The question of the screen's resolution comes with any interactive start.
  for (auto const& box : boxes.boxes)
    if (box.text.find("A resolution of at least") == std::string::npos) ADD_FAILURE() << box.text;
  EXPECT_TRUE(GW().m_bDataOpen);
  EXPECT_TRUE(wb.client()->IsModuleLoaded());
}

// Two readers claim ".cnt": whichever filter is chosen, an ANT recording (a
// RIFF container) opens with the ANT reader and a Neuroscan file is refused
// with the Neuroscan reader's reason alone.
TEST(WorkbenchOpen, SharedExtensionGoesToTheReaderOfTheContent) {
  const std::string dir = qextest::MakeTempDir("cnt");
  ContinuousNeuroscan(dir + "/scan.cnt");
  qextest::WriteFile(dir + "/notes.cnt", "Shopping list: milk, bread\n");
  const std::string ant = rawtest::SharedFile("ant/test_CA_208.cnt");
  struct Case {
    std::string path;
    char const* filter;
    char const* words;  // null: the recording opens
  };
  std::vector<Case> cases;
  for (char const* filter : {"ANT Neuro File", "NeuroScan EEG File", "Native Qex File"}) {
    cases.push_back({dir + "/scan.cnt", filter, "It is a continuous Neuroscan recording"});
    cases.push_back({dir + "/notes.cnt", filter, "not a Neuroscan file"});
    if (std::filesystem::exists(ant)) cases.push_back({ant, filter, nullptr});
  }
  for (Case const& c : cases) {
    Boxes boxes;
    Workbench wb;
    ScalplineMDIClient::SetOpenDialog(
        [&c](QWidget*, const QStringList& filters, const QString&, ScalplineMDIClient::OpenChoice& choice) {
          choice.path = c.path;
          choice.filterIndex = 1;
          for (int i = 0; i < filters.size(); ++i)
            if (filters[i].startsWith(c.filter)) choice.filterIndex = i + 1;
          return true;
        });
    ASSERT_NE(wb.OpenItem(), nullptr);
    wb.OpenItem()->trigger();
    QApplication::processEvents();
    const std::string what = c.path + " under " + c.filter;
    for (auto const& box : boxes.boxes)
      EXPECT_EQ(box.text.find("ANT"), std::string::npos) << what << ": " << box.text;
    if (!c.words) {
      EXPECT_TRUE(GW().m_bDataOpen) << what << ": " << (boxes.boxes.empty() ? "" : boxes.boxes[0].text);
      wb.client()->CmFileClose();
    } else {
      EXPECT_TRUE(boxes.Saw(c.words)) << what << ": " << (boxes.boxes.empty() ? "" : boxes.boxes[0].text);
      EXPECT_TRUE(boxes.Saw(c.path)) << what;
      EXPECT_FALSE(GW().m_bDataOpen) << what;
    }
  }
}

// Two readers claim ".dat": a BCI2000 recording and a competition signal file
// open alike whichever of the two filters the dialog shows. The competition
// file goes through the file dialog and its input form as a user answers them
// (the BCI2000 recording's form asks for more, so its choice is handed in).
TEST(WorkbenchOpen, DatFilesOpenByWhatTheyHoldWhateverTheFilter) {
  const std::string competition = qextest::MakeTempDir("dat") + "competition.dat";
  qextest::WriteFile(competition, "1.5 2 -3 4e1\n5 6 7 8\n9 10 11 12\n13 14 15 16\n");
  const std::string bci2000 = qextest::TestDataDir() + "bci2000/small.dat";
  for (const std::string& path : {competition, bci2000}) {
    std::optional<unsigned long long> length;
    for (char const* filter : {"BCI 2000", "BCI Competition", "BCI 2000"}) {
      Boxes boxes;
      Workbench wb;
      if (path == competition) {
        qextest::InteractiveScope interactive;
        qextest::AnswerLater<QFileDialog>([&](QFileDialog* dialog) {
          for (QString const& f : dialog->nameFilters())
            if (f.startsWith(filter)) dialog->selectNameFilter(f);
          qextest::SelectFile(dialog, path);
          qextest::AnswerLater<QDialog>([](QDialog* form) {
            if (auto* ok = form->findChild<QPushButton*>("BitBtnOk"))
              ok->click();
            else
              form->reject();
          });
          static_cast<QDialog*>(dialog)->accept();
        });
        wb.OpenItem()->trigger();
        QApplication::processEvents();
      } else {
        ScalplineMDIClient::SetOpenDialog([&](QWidget*, const QStringList& filters, const QString&,
                                              ScalplineMDIClient::OpenChoice& choice) {
          choice.path = path;
          choice.filterIndex = 1;
          for (int i = 0; i < filters.size(); ++i)
            if (filters[i].startsWith(filter)) choice.filterIndex = i + 1;
          return true;
        });
        wb.OpenItem()->trigger();
        QApplication::processEvents();
      }
      const std::string what = path + " under " + filter;
      ASSERT_TRUE(GW().m_bDataOpen) << what << ": " << (boxes.boxes.empty() ? "" : boxes.boxes[0].text);
      auto* window = dynamic_cast<TracceBase*>(*GW().GetWinBegin());
      ASSERT_NE(window, nullptr) << what;
      const unsigned long long samples = window->GetRecording()->GetTIT()->m_nRecLenSmpl;
      if (length) EXPECT_EQ(samples, *length) << what;
      length = samples;
      wb.client()->CmFileClose();
    }
  }
}

TEST(WorkbenchOpen, TraceBuffersHoldThePagesSamplesNotRateTimesPage) {
  // 1 MHz, the highest rate taken, for a tenth of a millisecond: a page of
  // seconds would be millions of points, the recording holds a hundred.
  const std::string dir = qextest::MakeTempDir("fast");
  const std::string path = dir + "/fast.bdf";
  qextest::WriteFile(path, qextest::BdfHeader("0.0001", 1, 100) + std::string(300, '\0'));
  Boxes boxes;
  Workbench wb;
  ASSERT_TRUE(wb.Open(path));
  ASSERT_TRUE(GW().m_bDataOpen) << (boxes.boxes.empty() ? "" : boxes.boxes.back().text);
  auto* window = dynamic_cast<TracceBase*>(*GW().GetWinBegin());
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->GetRecording()->GetTIT()->GetMemDataSR(), 1000000u);
  EXPECT_GE(window->GetTrax()->GetScreenSmpl(), 1000000u);
  EXPECT_LE(window->GetTrax()->GetTracePoints().size(), 100u);
  wb.client()->CmFileClose();
}

TEST(WorkbenchOpen, PathsLongerThanTheOldLimitOpen) {
  const std::string source = rawtest::SharedFile("edf/test_generator.edf");
  QEX_SKIP_OR_FAIL_WITHOUT(source);
  std::string dir = qextest::MakeTempDir("long");
  while (dir.size() < 300) dir += "/a_rather_long_folder_name_for_a_recording";
  std::filesystem::create_directories(dir);
  const std::string path = dir + "/test_generator.edf";
  std::filesystem::copy_file(source, path);
  ASSERT_GT(path.size(), 259u);
  Boxes boxes;
  Workbench wb;
  ASSERT_TRUE(wb.Open(path));
  EXPECT_TRUE(GW().m_bDataOpen) << (boxes.boxes.empty() ? "" : boxes.boxes.back().text);
  wb.client()->CmFileClose();
}

TEST(WorkbenchOpen, SensorsGetPositionsAndTheDefaultChain) {
  const std::string path = rawtest::SharedFile("brainvision/test.vhdr");
  QEX_SKIP_OR_FAIL_WITHOUT(path);
  Boxes boxes;
  Workbench wb;
  ASSERT_TRUE(wb.Open(path));
  ASSERT_EQ(GW().GetNumWindows(), 4);  // the trace window, the scalp map, the spectral maps, the spectrum
  auto* window = dynamic_cast<TracceBase*>(*GW().GetWinBegin());
  ASSERT_NE(window, nullptr);
  EEGTraceInfoType* trace = window->GetRecording()->GetTIT();
  // Positions from the shipped files: the recording's "FP1" is "FP1" in the
  // 2-D file and "Fp1" in the 3-D one.
  SensorType const* fp1 = trace->GetSensorByName("FP1");
  ASSERT_NE(fp1, nullptr);
  EXPECT_TRUE(fp1->HasCoords2D());
  EXPECT_TRUE(fp1->HasCoords3D());
  std::vector<std::string> chain;
  for (ProcBase* p : trace->GetProcessors()) chain.push_back(p->GetName());
  const std::vector<std::string> head = {"User Defined Spatial Filter", "Small Laplacian"};
  ASSERT_GE(chain.size(), 4u);
  EXPECT_EQ(std::vector<std::string>(chain.begin(), chain.begin() + 2), head);
  // Every processor that can be edited has its editor.
  for (ProcBase* p : trace->GetProcessors())
    if (std::string(p->GetFamilyName()) == "Filter") {
      EXPECT_TRUE(p->CanEdit()) << p->GetName();
    }
  EXPECT_FALSE(boxes.Saw("Unable to find"));
  wb.client()->CmFileClose();
}

TEST(WorkbenchOpen, OpeningAnotherRecordingReplacesTheFirstAndQuitClosesIt) {
  const std::string first = rawtest::SharedFile("edf/test_generator.edf");
  const std::string second = rawtest::SharedFile("bdf/test.bdf");
  QEX_SKIP_OR_FAIL_WITHOUT(first);
  QEX_SKIP_OR_FAIL_WITHOUT(second);
  Boxes boxes;
  {
    Workbench wb;
    ASSERT_TRUE(wb.Open(first));
    ASSERT_TRUE(wb.Open(second));
    EXPECT_TRUE(GW().m_bDataOpen);
    EXPECT_EQ(GW().GetNumWindows(), 4);
    int tools = 0;
    for (QAction* action : wb.frame()->GetMenu()->actions())
      if (action->menu() && action->text().remove('&') == QStringLiteral("Tools")) ++tools;
    EXPECT_EQ(tools, 1);
    auto* window = dynamic_cast<TracceBase*>(*GW().GetWinBegin());
    ASSERT_NE(window, nullptr);
    EXPECT_NE(window->GetRecording()->GetMainFileName().find("test.bdf"), std::string::npos);
    // The workbench ends with the recording open.
  }
  EXPECT_FALSE(boxes.Saw("Error"));
}

// With a recording open and its windows minimised, the workbench shows its
// logo with two version lines, the workbench's (green) and the viewer's (red):
// both lie on the logo, and none of the logo's traces runs through them.
TEST(WorkbenchOpen, VersionLinesStayOnTheLogoClearOfItsTraces) {
  const std::string path = rawtest::SharedFile("brainvision/test.vhdr");
  QEX_SKIP_OR_FAIL_WITHOUT(path);
  Boxes boxes;
  Workbench wb;
  ASSERT_TRUE(wb.Open(path));
  ASSERT_TRUE(wb.client()->IsModuleLoaded());
  for (QMdiSubWindow* host : wb.client()->subWindowList()) host->showMinimized();
  QApplication::processEvents();
  QWidget* area = wb.client()->viewport();
  const QImage shot = area->grab().toImage().convertToFormat(QImage::Format_RGB32);
  qextest::SaveShot(shot, "workbench_version_lines");

  // The box of the pixels whose colour the test gives.
  auto box = [&shot](auto is) {
    QRect r;
    for (int y = 0; y < shot.height(); ++y)
      for (int x = 0; x < shot.width(); ++x)
        if (is(QColor(shot.pixel(x, y)))) r |= QRect(x, y, 1, 1);
    return r;
  };
  const QRect green = box([](QColor c) { return c.red() < 60 && c.green() > 150 && c.blue() < 60; });
  const QRect red = box([](QColor c) { return c.red() > 200 && c.green() < 60 && c.blue() < 60; });
  ASSERT_FALSE(red.isEmpty()) << "no viewer version line";
  // The workbench's line needs a version of the running program, which a test
  // program does not carry; the viewer's goes a line below where it would be.
  if (!green.isEmpty()) EXPECT_LT(green.bottom(), red.top()) << "the two lines are written over each other";
  const QRect lines = green | red;

  // The logo, on a row just above the text: where it differs from the background.
  const int row = lines.top() - 4;
  const QRgb background = shot.pixel(0, row);
  int left = -1, right = -1;
  for (int x = 0; x < shot.width(); ++x)
    if (shot.pixel(x, row) != background) {
      if (left < 0) left = x;
      right = x;
    }
  ASSERT_GE(left, 0) << "no logo above the version lines";
  EXPECT_GT(lines.left(), left) << "a version line runs off the logo";
  EXPECT_LT(lines.right(), right) << "a version line runs off the logo";

  // The logo's traces are light cyan to blue; the face is dark blue.
  int crossed = 0;
  const QRect text = lines.adjusted(-2, -2, 2, 2);
  for (int y = text.top(); y <= text.bottom(); ++y)
    for (int x = text.left(); x <= text.right(); ++x) {
      const QColor c(shot.pixel(x, y));
      crossed += c.red() > 90 && c.green() > 150 && c.blue() > 150;
    }
  EXPECT_EQ(crossed, 0) << "a trace of the logo runs through the version lines";

  // Laid out, text and shadow, neither line reaches into the other nor past
  // the area, however narrow the workbench is made.
  for (int width : {0, 520, 300}) {
    if (width) wb.frame()->resize(width, wb.frame()->height());
    QApplication::processEvents();
    const auto laid = wb.client()->VersionLines();
    ASSERT_FALSE(laid.empty());
    for (size_t i = 0; i < laid.size(); ++i) {
      EXPECT_TRUE(area->rect().contains(laid[i].area)) << laid[i].text.toStdString() << " at width " << width;
      EXPECT_GE(QFontMetrics(laid[i].font).height() + 2, laid[i].area.height());
      for (size_t j = i + 1; j < laid.size(); ++j)
        EXPECT_FALSE(laid[i].area.intersects(laid[j].area)) << "at width " << width;
    }
  }
  qextest::SaveShot(area->grab().toImage(), "workbench_version_lines_narrow");
}

// A recording whose name is not UTF-8 (Latin-1 "caf\xE9.edf", from an old
// drive) shows in the file dialog beside the others and opens when a user
// chooses it there; a filter that does not take its name hides it.
TEST(WorkbenchOpen, NamesThatAreNotUtf8ShowInTheDialogAndOpen) {
  const std::string source = rawtest::SharedFile("edf/test_generator.edf");
  QEX_SKIP_OR_FAIL_WITHOUT(source);
  const std::string dir = qextest::MakeTempDir("latin1");
  const std::string path = dir + "caf\xE9.edf";
  qextest::WriteFile(path, qextest::ReadFile(source));
  // A copy under a plain name, opened first: the dialog then starts in its folder.
  qextest::WriteFile(dir + "plain.edf", qextest::ReadFile(source));
  const QString shown = QString::fromUtf8("caf\xEF\xBF\xBD.edf");
  auto measure = [] {
    auto* window = dynamic_cast<TracceBase*>(*GW().GetWinBegin());
    std::list<SensorType const*> sensors;
    window->GetRecording()->GetTIT()->GetSignalsList(sensors, Sensor::Physical);
    return std::make_pair(sensors.size(), window->GetRecording()->GetTIT()->m_nRecLenSmpl);
  };
  Boxes boxes;
  Workbench wb;
  ASSERT_TRUE(wb.Open(dir + "plain.edf"));
  ASSERT_TRUE(GW().m_bDataOpen);
  const auto expected = measure();
  wb.client()->CmFileClose();
  ScalplineMDIClient::SetOpenDialog({});

  qextest::InteractiveScope interactive;
  bool listed = false, hidden = false;
  qextest::AnswerLater<QFileDialog>([&](QFileDialog* dialog) {
    auto row = [dialog, &shown] { return qextest::FileDialogRow(dialog, shown); };
    // The filters chosen with the keys in their box: the recording shows
    // under the EDF filter, and another format's filter hides it.
    qextest::ChooseFileDialogFilter(dialog, "*.edf");
    listed = QTest::qWaitFor([&] { return row().isValid(); }, 10000);
    qextest::ChooseFileDialogFilter(dialog, "*.edf", false);
    hidden = QTest::qWaitFor([&] { return !row().isValid(); }, 10000);
    qextest::ChooseFileDialogFilter(dialog, "*.edf");
    (void)QTest::qWaitFor([&] { return row().isValid(); }, 10000);
    // Clicked as the window system delivers it, then Return where the focus went.
    qextest::ClickFileDialogRow(dialog, row());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    if (dialog->isVisible()) dialog->reject();
  });
  wb.OpenItem()->trigger();
  QApplication::processEvents();
  EXPECT_TRUE(listed) << "the file is not in the dialog's list";
  EXPECT_TRUE(hidden) << "a filter that does not take the name still shows it";
  ASSERT_TRUE(GW().m_bDataOpen) << (boxes.boxes.empty() ? "" : boxes.boxes[0].text);
  EXPECT_EQ(measure(), expected);
  EXPECT_EQ(std::string(wb.client()->GetDataRecord().GetFileName()), path);
  EXPECT_TRUE(wb.frame()->windowTitle().contains(QString::fromUtf8("caf\xEF\xBF\xBD")))
      << wb.frame()->windowTitle().toStdString();
  wb.client()->CmFileClose();
}

// A file that does not open, chosen while a recording is shown, leaves that
// recording on screen with its windows and its data record: a continuous
// Neuroscan file, a cut native file, a picture picked by mistake. One that
// opens replaces it, its reader's input form answered once.
TEST(WorkbenchOpen, ARefusedFileLeavesTheRecordingShown) {
  const std::string shown = rawtest::SharedFile("edf/test_generator.edf");
  QEX_SKIP_OR_FAIL_WITHOUT(shown);
  const std::string dir = qextest::MakeTempDir("refused");
  struct Case {
    std::string path;
    QString filter;
    std::string words;
  };
  std::vector<Case> cases = {{ContinuousNeuroscan(dir + "scan.cnt"), "NeuroScan EEG File",
                              "It is a continuous Neuroscan recording"}};
  for (qextest::DamagedFile const& d : qextest::DamagedFiles())
    if (d.name == "cut.qex" || d.name == "picture.edf")
      cases.push_back({qextest::MakeDamaged(d, dir), "", d.words});
  ASSERT_EQ(cases.size(), 3u);

  Boxes boxes;
  Workbench wb;
  ASSERT_TRUE(wb.Open(shown));
  ScalplineMDIClient::SetOpenDialog({});
  ASSERT_TRUE(GW().m_bDataOpen);
  const int windows = GW().GetNumWindows();
  auto showing = [] {
    auto* window = dynamic_cast<TracceBase*>(*GW().GetWinBegin());
    return window ? window->GetRecording()->GetMainFileName() : std::string();
  };
  // The toolbars stay where they were and the status line shows the
  // recording's status, as before the open.
  const std::string places = ToolbarPlaces(wb);
  const std::string status = rawtest::StatusLine();
  ASSERT_FALSE(status.empty());
  for (Case const& c : cases) {
    boxes.boxes.clear();
    OpenThroughDialog(wb.OpenItem(), c.path, c.filter);
    EXPECT_EQ(ToolbarPlaces(wb), places) << c.path;
    EXPECT_EQ(rawtest::StatusLine(), status) << c.path;
    EXPECT_TRUE(boxes.Saw(c.words)) << c.path << ": " << (boxes.boxes.empty() ? "" : boxes.boxes[0].text);
    EXPECT_FALSE(boxes.Saw("Error Code")) << c.path;
    EXPECT_TRUE(GW().m_bDataOpen) << c.path;
    EXPECT_TRUE(wb.client()->IsModuleLoaded()) << c.path;
    EXPECT_EQ(GW().GetNumWindows(), windows) << c.path;
    EXPECT_EQ(showing(), shown) << c.path;
    EXPECT_EQ(std::string(wb.client()->GetDataRecord().GetFileName()), shown) << c.path;
    EXPECT_NE(wb.ToolsMenu(), nullptr) << c.path;
  }

  // A BCI2000 recording whose input form the user cancels: no word of an
  // error, and the recording shown stays.
  boxes.boxes.clear();
  std::optional<ModalWatch> cancelling;
  OpenThroughDialog(wb.OpenItem(), qextest::TestDataDir() + "bci2000/small.dat", "BCI2000",
                    [&cancelling] { cancelling.emplace(); });
  ASSERT_TRUE(cancelling);
  EXPECT_EQ(cancelling->Shown("TBCI2KInputForm"), 1);
  cancelling.reset();
  EXPECT_TRUE(boxes.boxes.empty()) << boxes.boxes.front().caption << ": " << boxes.boxes.front().text;
  EXPECT_TRUE(GW().m_bDataOpen);
  EXPECT_EQ(showing(), shown);
  EXPECT_EQ(std::string(wb.client()->GetDataRecord().GetFileName()), shown);

  // A competition signal file: its input form shows once, for the open that
  // then replaces the recording shown.
  const std::string competition = dir + "competition.dat";
  qextest::WriteFile(competition, "1.5 2 -3 4e1\n5 6 7 8\n9 10 11 12\n13 14 15 16\n");
  int forms = 0;
  OpenThroughDialog(wb.OpenItem(), competition, "BCI Competition", [&forms] {
    qextest::AnswerLater<QDialog>([&forms](QDialog* form) {
      if (auto* ok = form->findChild<QPushButton*>("BitBtnOk")) {
        ++forms;
        ok->click();
      } else {
        form->reject();
      }
    });
  });
  EXPECT_EQ(forms, 1);
  ASSERT_TRUE(GW().m_bDataOpen) << (boxes.boxes.empty() ? "" : boxes.boxes.back().text);
  EXPECT_EQ(showing(), competition);
  wb.client()->CmFileClose();
}

// Files of formats the suite does not read (EEGLAB, ANT ASCII averages, the
// files of an EGI MFF folder, a continuous Neuroscan file whose header counts
// more than it holds) are refused in one box that says what each is, never in
// the words of the native reader, and the recording shown stays.
TEST(WorkbenchOpen, FilesOfFormatsTheSuiteDoesNotReadAreToldAsWhatTheyAre) {
  const std::string dir = qextest::MakeTempDir("foreign");
  Boxes boxes;
  Workbench wb;
  for (qextest::ForeignFile const& c : qextest::ForeignFiles()) {
    const std::string path = qextest::MakeForeign(c, dir);
    boxes.boxes.clear();
    // Picked as a user picks a file the entries of recordings do not show.
    OpenThroughDialog(wb.OpenItem(), path, "All files");
    ASSERT_EQ(boxes.boxes.size(), 1u) << c.name;
    std::string const& text = boxes.boxes[0].text;
    EXPECT_EQ(text.rfind(path + "\n", 0), 0u) << text;
    EXPECT_NE(text.find(c.words), std::string::npos) << text;
    EXPECT_EQ(text.find("native header"), std::string::npos) << text;
    if (c.suiteRefuses) {
      EXPECT_NE(text.find("a format the suite does not read"), std::string::npos) << text;
      for (char const* format :
           {"Native Qex File", "EDF (European Data Format) File", "Brain Vision Analyser File"})
        EXPECT_NE(text.find(format), std::string::npos) << text << ": " << format << " is not named";
    }
    EXPECT_FALSE(GW().m_bDataOpen) << c.name;
  }
}

// An EGI MFF recording is a folder: under the dialog's default entry the user
// sees it among the folders and picks it as a recording, and it is refused in
// one box that says what it is, however it was picked, rather than gone into
// and shown empty.
TEST(WorkbenchOpen, AnMffFolderPickedInTheOpenDialogIsRefusedInOneBox) {
  const std::string dir = qextest::MakeTempDir("mffpick");
  for (qextest::ForeignFile const& c : qextest::ForeignFiles())
    if (c.name.rfind("rec.mff/", 0) == 0) qextest::MakeForeign(c, dir);
  const std::string folder = dir + "rec.mff";
  enum class Pick { DoubleClick, ClickThenReturn, ClickThenOpen, NameTyped };
  Boxes boxes;
  Workbench wb;
  for (Pick pick : {Pick::DoubleClick, Pick::ClickThenReturn, Pick::ClickThenOpen, Pick::NameTyped}) {
    const std::string what = "pick " + std::to_string(static_cast<int>(pick));
    boxes.boxes.clear();
    qextest::InteractiveScope interactive;
    bool listed = false, closed = false;
    QString entered;
    qextest::AnswerLater<QFileDialog>([&](QFileDialog* dialog) {
      if (!QTest::qWaitForWindowActive(dialog)) dialog->activateWindow();
      dialog->setDirectory(QString::fromStdString(dir));
      auto row = [dialog] { return qextest::FileDialogRow(dialog, "rec.mff"); };
      listed = QTest::qWaitFor([&] { return row().isValid(); }, 10000);
      if (!listed || !dialog->selectedNameFilter().startsWith("All recordings")) {
        dialog->reject();
        return;
      }
      if (pick == Pick::NameTyped) {
        auto* box = dialog->findChild<QLineEdit*>("fileNameEdit");
        QTest::mouseClick(box, Qt::LeftButton);
        QTest::keyClicks(QApplication::focusWidget(), "rec.mff");
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
      } else {
        qextest::ClickFileDialogRow(dialog, row(), pick == Pick::DoubleClick);
        if (pick == Pick::ClickThenReturn) QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        if (pick == Pick::ClickThenOpen)
          dialog->findChild<QDialogButtonBox*>("buttonBox")->button(QDialogButtonBox::Open)->click();
      }
      QApplication::processEvents();
      entered = dialog->directory().path();
      closed = !dialog->isVisible();
      if (!closed) dialog->reject();
    });
    wb.OpenItem()->trigger();
    QApplication::processEvents();
    ASSERT_TRUE(listed) << what << ": the folder is not shown";
    EXPECT_TRUE(closed) << what << ": the dialog went into " << entered.toStdString();
    ASSERT_EQ(boxes.boxes.size(), 1u) << what;
    std::string const& text = boxes.boxes[0].text;
    EXPECT_EQ(text.rfind(folder + "\n", 0), 0u) << what << ": " << text;
    EXPECT_NE(text.find("an EGI MFF recording (a folder)"), std::string::npos) << what << ": " << text;
    EXPECT_NE(text.find("a format the suite does not read"), std::string::npos) << what << ": " << text;
    EXPECT_FALSE(GW().m_bDataOpen) << what;
  }
}

// "EEG Mode Open" and "ERP Mode Open" offer every recording a driver reads
// first, each format's entry, then all files; a folder of EDF files shows
// them, and the entry chosen is offered first at the next open.
TEST(WorkbenchOpen, TheOpenDialogShowsEveryRecordingAndOffersTheEntryChosenLast) {
  const std::string source = rawtest::SharedFile("edf/test_generator.edf");
  QEX_SKIP_OR_FAIL_WITHOUT(source);
  const std::string dir = qextest::MakeTempDir("allrec");
  qextest::WriteFile(dir + "a.edf", qextest::ReadFile(source));
  qextest::WriteFile(dir + "notes.log", "not a recording\n");
  Boxes boxes;
  Workbench wb;
  QAction* erp = nullptr;
  for (QAction* action : wb.frame()->GetMenu()->actions().at(0)->menu()->actions())
    if (action->text().remove('&') == QStringLiteral("ERP Mode Open")) erp = action;
  ASSERT_NE(erp, nullptr);
  qextest::InteractiveScope interactive;
  for (QAction* item : {erp, wb.OpenItem()}) {
    QStringList filters;
    QString selected;
    bool listed = false, hidden = false;
    qextest::AnswerLater<QFileDialog>([&](QFileDialog* dialog) {
      filters = dialog->nameFilters();
      selected = dialog->selectedNameFilter();
      dialog->setDirectory(QString::fromStdString(dir));
      auto row = [dialog](QString const& name) { return qextest::FileDialogRow(dialog, name); };
      listed = QTest::qWaitFor([&] { return row("a.edf").isValid(); }, 10000);
      hidden = !row("notes.log").isValid();
      if (item == erp) {
        dialog->reject();
        return;
      }
      // The user shows all files, then picks the recording with a click and Return.
      qextest::ChooseFileDialogFilter(dialog, "All files");
      (void)QTest::qWaitFor([&] { return row("notes.log").isValid(); }, 10000);
      qextest::ClickFileDialogRow(dialog, row("a.edf"));
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
      if (dialog->isVisible()) dialog->reject();
    });
    item->trigger();
    QApplication::processEvents();
    const std::string what = item->text().toStdString();
    ASSERT_GE(filters.size(), 3) << what;
    EXPECT_TRUE(filters.first().startsWith("All recordings (")) << filters.first().toStdString();
    for (char const* mask : {"*.QEX", "*.EDF", "*.BDF", "*.GDF", "*.VHDR", "*.CNT", "*.DAT", "*.WAV"})
      EXPECT_TRUE(filters.first().contains(mask, Qt::CaseInsensitive))
          << mask << " in " << filters.first().toStdString();
    EXPECT_EQ(filters.last(), "All files (*)") << what;
    EXPECT_TRUE(filters.contains("EDF (European Data Format) File (*.EDF)"))
        << filters.join(" | ").toStdString();
    EXPECT_EQ(selected, filters.first()) << what << ": the first open offers " << selected.toStdString();
    EXPECT_TRUE(listed) << what << ": the EDF file is hidden";
    EXPECT_TRUE(hidden) << what << ": all recordings show a file of no format";
  }
  ASSERT_TRUE(GW().m_bDataOpen) << (boxes.boxes.empty() ? "" : boxes.boxes[0].text);
  wb.client()->CmFileClose();

  // The next open offers the entry chosen last.
  QString offered;
  qextest::AnswerLater<QFileDialog>([&](QFileDialog* dialog) {
    offered = dialog->selectedNameFilter();
    dialog->reject();
  });
  erp->trigger();
  QApplication::processEvents();
  EXPECT_EQ(offered, "All files (*)");
}

// With a recording open, the viewer's "Tools" menu of the frame's menu bar
// has a keyboard mnemonic, a letter no other item of the bar takes: Alt+T
// reaches it.
TEST(WorkbenchOpen, TheToolsMenuHasAMnemonicOfItsOwn) {
  const std::string path = rawtest::SharedFile("brainvision/test.vhdr");
  QEX_SKIP_OR_FAIL_WITHOUT(path);
  Boxes boxes;
  Workbench wb;
  ASSERT_TRUE(wb.Open(path));
  ASSERT_NE(wb.ToolsMenu(), nullptr);
  std::map<QChar, QStringList> letters;
  for (QAction* action : wb.frame()->GetMenu()->actions()) {
    if (!action->menu() || !action->isVisible()) continue;
    const QString text = action->text();
    const qsizetype amp = text.indexOf('&');
    if (amp >= 0 && amp + 1 < text.size()) letters[text.at(amp + 1).toLower()] << text;
  }
  EXPECT_EQ(letters['t'], QStringList{"&Tools"});
  wb.client()->CmFileClose();
}

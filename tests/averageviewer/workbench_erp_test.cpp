// The average viewer in the workbench: File > "ERP Mode Open" on a
// BrainVision recording; new averages when none is stored, the saved average
// found again at the next open, corrupt and foreign average files left out.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFileDialog>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <numbers>
#include <optional>
#include <sstream>
#include <vector>

#include "../rawviewer/workbench_fixture.h"
#include "driverhub/driverhub.h"
#include "erp_workbench.h"
#include "formats/qex/qexaverage.h"
#include "formkit/montages/montagefile.h"
#include "plotpanes/traccebase.h"
#include "plotpanes/traxep.h"
#include "studio/studiocommands.h"
#include "support/test_modal.h"
#include "support/test_shots.h"
#include "syscore/filepath.h"
#include "syscore/user.h"
#include "tracecore/averaging.h"
#include "tracecore/events/eventsmanager.h"
#include "tracecore/processors.h"
#include "tracecore/recording/descriptors.h"
#include "tracecore/recording/eegfileinfo.h"
#include "tracecore/recording/montage.h"
#include "viewers/average/averageviewer_session.h"
#include "viewers/average/building/averagebuild.h"
#include "viewers/average/building/formmacro.h"
#include "viewers/average/window/traccep.h"
#include "viewers/shared/sidebar/sidebartrax.h"
#include "widgets/panekit/combobox.h"
#include "widgets/panekit/thechild.h"
#include "widgets/widgetextras/toolbar.h"

namespace {

namespace fs = std::filesystem;

// Opens the recording with the viewer's own open sequence in this process
// (where the test's hooks are), as the workbench does after its file dialog.
struct DirectOpen {
  DataRecord record;
  PatientRecord patient;
  FileTypeDescr type;
  int Open(std::string const& path) {
    std::list<FileTypeDescr> formats;
    GetSupportedFilesList(formats);
    for (FileTypeDescr& f : formats)
      if (QString::fromUtf8(f.GetFilter()).contains(QStringLiteral("vhdr"), Qt::CaseInsensitive)) type = f;
    record.SetViewerName("ERP");
    record.SetDataType("ERP");
    record.SetFilePath(FilePath(path.c_str()));
    return averageviewer::Session::Get().Open(GW().m_pClient.data(), &GW(), &type, &record, &patient);
  }
};

// MNE's averages of the S255 trials (vhdr_s255_mne.py beside this file), by
// set, channel and sample.
struct MneAverages {
  std::map<std::string, size_t> trials;
  std::map<std::string, std::map<std::string, std::map<int, double>>> values;
  MneAverages() {
    std::ifstream in(QEX_TEST_SOURCE_DIR + "/vhdr_s255_mne.txt");
    EXPECT_TRUE(in.good());
    std::string line;
    while (std::getline(in, line)) {
      std::istringstream row(line);
      std::string set, channel;
      row >> set;
      if (set == "trials") {
        row >> set >> trials[set];
        continue;
      }
      int sample = 0;
      double value = 0;
      row >> channel >> sample >> value;
      values[set][channel][sample] = value;
    }
  }
};

// The main average exported as text through the window's "Export Average",
// sensors in columns: column title -> the values of every sample.
std::map<std::string, std::vector<double>> ExportAverage(TracceEP* window, std::string const& path,
                                                         std::vector<std::string>* titles = nullptr) {
  window->chooseExportFile = [path](std::string& chosen, int& filter) {
    chosen = path;
    filter = 1;
    return true;
  };
  window->chooseExportOptions = [](ErpExportMode& mode) {
    mode = ErpExportMode{false, true, true, true, false, false, false, 0};
    return true;
  };
  window->EvCommand(TracceEP::CM_EXPORT_AVERAGE);
  std::map<std::string, std::vector<double>> columns;
  std::ifstream in(path);
  std::string line, cell;
  std::getline(in, line);
  std::vector<std::string> head;
  for (std::istringstream row(line); std::getline(row, cell, '\t');) head.push_back(cell);
  if (titles) *titles = head;
  while (std::getline(in, line)) {
    std::istringstream row(line);
    for (size_t c = 0; c < head.size() && std::getline(row, cell, '\t'); ++c)
      columns[head[c]].push_back(std::stod(cell));
  }
  return columns;
}

std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// The sensor of the average named `name`, whatever its case, or null.
SensorType const* SensorNamed(AverageTypeBase* avg, std::string const& name) {
  SensorType const* sensor = nullptr;
  for (SensorType const* s : avg->GetSensorsList())
    if (Lower(s->GetName()) == Lower(name)) sensor = s;
  return sensor;
}

// A macro `name` on "S1" of the window -250 ms for 1000 ms, its baseline
// -250 .. 0 ms, chosen "Automatic" for the recording at path opened through
// File > "ERP Mode Open".
void OpenErpQuarterSecondBefore(rawtest::Workbench& wb, std::string const& name, std::string const& path,
                                char const* trigger = "S1") {
  averageviewer::Session::SetCreateAverages({});
  wb.frame()->resize(1400, 1000);
  erptest::SaveMacro(name, trigger, [](ErpMacroType& macro) {
    macro.m_PreMS = -250;
    macro.m_DurationMS = 1000;
    macro.m_BaselineFromMS = -250;
    macro.m_BaselineToMS = 0;
  });
  qextest::InteractiveScope interactive;
  erptest::ChooseMacros({name.c_str()}, averageviewer::ChoiceAutomatic);
  ASSERT_TRUE(erptest::OpenErp(wb, path));
}

// Every channel of the export against MNE's set, 1e-3 µV.
void ExpectMne(std::map<std::string, std::vector<double>> const& columns, MneAverages const& mne,
               std::string const& set) {
  size_t compared = 0;
  for (auto const& [channel, samples] : mne.values.at(set)) {
    const std::string wanted = Lower(channel);
    auto found =
        std::find_if(columns.begin(), columns.end(), [&](auto const& c) { return Lower(c.first) == wanted; });
    ASSERT_NE(found, columns.end()) << channel;
    for (auto const& [sample, value] : samples) {
      ASSERT_LT(static_cast<size_t>(sample), found->second.size());
      EXPECT_NEAR(found->second[static_cast<size_t>(sample)], value, 1e-3)
          << set << " " << channel << " " << sample;
      ++compared;
    }
  }
  EXPECT_EQ(compared, 26u * 5u);  // the EEG channels, five samples each
}

}  // namespace

TEST(ErpWorkbench, NewAverageIsSavedAtCloseAndFoundAtTheNextOpen) {
  const std::string shared = rawtest::SharedFile("brainvision/test.vhdr");
  QEX_SKIP_OR_FAIL_WITHOUT(shared);
  const std::string dir = qextest::MakeTempDir("erpopen");
  const std::string path = erptest::CopyRecording(dir);
  std::ofstream(dir + "/test-broken.qav") << "<DOC><ERP";  // not well-formed
  std::ofstream(dir + "/test0-X.qav") << "another recording's";

  rawtest::Boxes boxes;
  rawtest::Workbench wb;
  int created = 0;
  averageviewer::Session::SetCreateAverages([&](QWidget*, EEGFileInfoType* rec, ListAvg& list) {
    ++created;
    ErpMacroType macro;
    macro.m_Name = "Target";
    std::list<XEventType*> types;
    rec->GetEvMgr()->GetEventTypesOfClass(types, Event::Class::Spot, Event::BuildMode::enMode(0));
    for (XEventType* t : types)
      if (std::string(t->GetLabel()).find("S255") != std::string::npos)
        macro.m_Triggers.insert(t->GetLabel());
    macro.m_PreMS = -100;
    macro.m_DurationMS = 500;
    macro.m_ArtRejectMode = 0;
    auto* avg = new QexAverageType(macro, rec, AveragingMode::AllTrials, 6, nullptr);
    avg->SetName("Target");
    avg->SetModified();
    list.push_back(avg, nullptr);
    return 0;
  });
  DirectOpen opener;
  ASSERT_EQ(opener.Open(path), 0) << (boxes.boxes.empty() ? "" : boxes.boxes.back().text);
  auto& session = averageviewer::Session::Get();
  ASSERT_TRUE(GW().m_bDataOpen);
  EXPECT_EQ(created, 1);
  EXPECT_TRUE(boxes.Saw("test-broken.qav"));
  ASSERT_EQ(session.GetAverages().size(), 1u);
  AverageTypeBase* main = session.GetAverages().GetMainAvg();
  ASSERT_NE(main, nullptr);
  EXPECT_GT(main->GetNumTrials(), 0u);
  ASSERT_NE(session.GetTraceWindow(), nullptr);
  EXPECT_EQ(session.GetTraceWindow()->GetTraxEP()->GetAverage1(), main);
  // The window's own toolbars show with it, whether or not the desktop gave
  // the frame the keyboard focus.
  TracceEP* window = session.GetTraceWindow();
  QApplication::processEvents();
  for (int bar : {1, 2}) {
    ASSERT_NE(window->GetToolbar(bar), nullptr);
    EXPECT_TRUE(window->GetToolbar(bar)->isVisible()) << bar;
  }
  ASSERT_NE(window->GetErpModeBox(), nullptr);
  EXPECT_TRUE(window->GetErpModeBox()->isVisible());
  EXPECT_TRUE(window->GetTrialBox()->isVisible());
  if (char const* shot = std::getenv("QEX_SCREENSHOT")) wb.frame()->grab().save(QString::fromUtf8(shot));
  // On a desktop-wide frame no control of either bar is cut off, the filter
  // controls of the recording's channels included.
  wb.frame()->resize(1600, 1000);
  QApplication::processEvents();
  for (int index : {1, 2}) {
    PToolbar* bar = window->GetToolbar(index);
    for (QAction* action : bar->actions()) {
      if (action->isSeparator() || !action->isVisible()) continue;
      QWidget* shown = bar->widgetForAction(action);
      ASSERT_NE(shown, nullptr) << index;
      EXPECT_TRUE(shown->isVisible() && bar->rect().contains(shown->geometry()))
          << index << " " << action->text().toStdString();
    }
  }
  qextest::SaveShot(wb.frame(), "erp_workbench_1600");
  // The side bar beside them leaves the traces two thirds of the width.
  ASSERT_NE(window->GetSideBar(), nullptr);
  const int bar = window->GetSideBar()->width();
  EXPECT_LE(bar * 3, (bar + window->width()) * 1.02) << "side bar " << bar << ", traces " << window->width();

  EXPECT_EQ(session.Close(GW().m_pClient.data(), &GW()), 0);
  EXPECT_TRUE(boxes.Saw("The Average \"Target\" has been modified"));
  EXPECT_TRUE(fs::exists(dir + "/test-Target.qav"));
  EXPECT_EQ(session.Close(GW().m_pClient.data(), &GW()), -1);

  ASSERT_EQ(opener.Open(path), 0);
  ASSERT_TRUE(GW().m_bDataOpen);
  EXPECT_EQ(created, 1);
  ASSERT_EQ(session.GetAverages().size(), 1u);
  EXPECT_STREQ(session.GetAverages().GetMainAvg()->GetName(), "Target");
  EXPECT_EQ(session.Close(GW().m_pClient.data(), &GW()), 0);
  averageviewer::Session::SetCreateAverages({});
}

// With a modified average shown, another good file picked through File >
// "ERP Mode Open" asks, once its averages are chosen, whether to save the
// average, with every window still there, and offers Cancel: Cancel keeps the
// recording, its windows and its average as they were, and nothing of the
// other file is opened.
TEST(ErpWorkbench, OpeningAnotherFileAsksForTheModifiedAverageFirstAndCancelKeepsIt) {
  const std::string shared = rawtest::SharedFile("brainvision/test.vhdr");
  const std::string other = rawtest::SharedFile("edf/test_generator.edf");
  QEX_SKIP_OR_FAIL_WITHOUT(shared);
  QEX_SKIP_OR_FAIL_WITHOUT(other);
  const std::string dir = qextest::MakeTempDir("erpkeep");
  const std::string path = erptest::CopyRecording(dir);
  rawtest::Workbench wb;
  TracceEP* shown = nullptr;
  {
    rawtest::Boxes boxes;
    shown = erptest::OpenS255MeasuringCz(wb, path);
    ASSERT_NE(shown, nullptr) << (boxes.boxes.empty() ? "" : boxes.boxes.back().text);
  }
  AverageTypeBase* average = shown->GetTraxEP()->GetAverage1();
  ASSERT_NE(average, nullptr);
  average->SetModified();  // as an edit of its trials leaves it
  const int windows = GW().GetNumWindows();
  const std::string places = rawtest::ToolbarPlaces(wb);
  const std::string status = rawtest::StatusLine();

  std::vector<platform::BoxRequest> asked;
  bool windowsThere = false;
  const platform::BoxSink previous = platform::SetBoxSink([&](platform::BoxRequest const& r) {
    asked.push_back(r);
    if (r.text.find("has been modified") == std::string::npos) return r.defaultAnswer;
    windowsThere = erptest::TraceWindow() == shown && GW().GetNumWindows() == windows;
    return platform::BoxAnswer::Cancel;
  });
  {
    qextest::InteractiveScope interactive;
    erptest::ChooseMacros({"S255"}, averageviewer::ChoiceAutomatic);
    ASSERT_TRUE(erptest::OpenErp(wb, other));
  }
  platform::SetBoxSink(previous);

  ASSERT_EQ(asked.size(), 1u) << (asked.empty() ? "" : asked.back().text);
  EXPECT_EQ(asked[0].text, "The Average \"S255\" has been modified. Do you want to save it?");
  EXPECT_EQ(asked[0].buttons, platform::BoxButtons::YesNoCancel);
  EXPECT_TRUE(windowsThere);
  EXPECT_TRUE(GW().m_bDataOpen);
  EXPECT_EQ(erptest::TraceWindow(), shown);
  EXPECT_EQ(GW().GetNumWindows(), windows);
  EXPECT_EQ(std::string(wb.client()->GetDataRecord().GetFileName()), path);
  EXPECT_EQ(shown->GetTraxEP()->GetAverage1(), average);
  EXPECT_TRUE(average->GetModified());
  EXPECT_EQ(rawtest::ToolbarPlaces(wb), places);
  EXPECT_EQ(rawtest::StatusLine(), status);

  // Closed at last, it is asked once more and saved (the default answer).
  rawtest::Boxes boxes;
  wb.client()->CmFileClose();
  EXPECT_TRUE(boxes.Saw("The Average \"S255\" has been modified"));
  EXPECT_TRUE(fs::exists(dir + "/test-S255.qav"));
}

// With a recording shown, File > "ERP Mode Open" of a recording without
// averages asks for them while the recording shown is still there: a user
// who cancels the Average Manager keeps the recording with its windows,
// asked and told nothing more. Averages chosen there then
// replace the recording with the average's windows.
TEST(ErpWorkbench, CancelledAverageManagerKeepsTheRecordingShown) {
  const std::string shared = rawtest::SharedFile("brainvision/test.vhdr");
  const std::string shownPath = rawtest::SharedFile("edf/test_generator.edf");
  QEX_SKIP_OR_FAIL_WITHOUT(shared);
  QEX_SKIP_OR_FAIL_WITHOUT(shownPath);
  const std::string path =
      fs::path(erptest::CopyRecording(qextest::MakeTempDir("erpcancel"))).lexically_normal();
  erptest::SaveMacro("S255", "S255");
  rawtest::Workbench wb;
  wb.frame()->resize(1400, 1000);
  ASSERT_TRUE(wb.Open(shownPath));
  ScalplineMDIClient::SetOpenDialog({});
  ASSERT_TRUE(GW().m_bDataOpen);
  TheChild* const shown = *GW().GetWinBegin();
  ASSERT_STREQ(shown->GetName(), "TracceEEG");
  const int windows = GW().GetNumWindows();
  auto onScreen = [&] {
    return GW().m_bDataOpen && GW().GetNumWindows() == windows && *GW().GetWinBegin() == shown &&
           wb.ToolsMenu();
  };

  // The Average Manager answered as a user does, noting what was on screen.
  int managers = 0;
  bool shownAtManager = false;
  auto manager = [&](bool cancel) {
    qextest::AnswerLater<TFormMacro>([&, cancel](TFormMacro* form) {
      ++managers;
      shownAtManager = onScreen();
      if (cancel) {
        for (QPushButton* button : form->findChildren<QPushButton*>())
          if (button->text() == QStringLiteral("Cancel")) button->click();
        return;
      }
      for (int i = 0; i < form->ListBoxMacro->count(); ++i)
        form->ListBoxMacro->item(i)->setSelected(form->ListBoxMacro->item(i)->text() == "S255");
      form->BtnAutoAverage->click();
    });
  };
  std::vector<platform::BoxRequest> asked;
  const platform::BoxSink previous = platform::SetBoxSink([&](platform::BoxRequest const& r) {
    asked.push_back(r);
    return r.defaultAnswer;
  });
  // The toolbars stay where they were and the status line shows the
  // recording's status, as before the open.
  const std::string places = rawtest::ToolbarPlaces(wb);
  const std::string status = rawtest::StatusLine();
  ASSERT_FALSE(status.empty());
  rawtest::OpenThroughDialog(erptest::ErpOpenItem(wb), path, "", [&] { manager(true); });
  EXPECT_EQ(managers, 1);
  EXPECT_TRUE(shownAtManager);
  EXPECT_EQ(rawtest::ToolbarPlaces(wb), places);
  EXPECT_EQ(rawtest::StatusLine(), status);
  for (auto const& box : asked) ADD_FAILURE() << box.caption << ": " << box.text;
  EXPECT_TRUE(onScreen());
  EXPECT_EQ(std::string(wb.client()->GetDataRecord().GetFileName()), shownPath);
  EXPECT_TRUE(wb.client()->IsModuleLoaded());
  qextest::SaveShot(wb.frame(), "erp_manager_cancelled");

  // Chosen, the average replaces the recording, which closes only then.
  asked.clear();
  managers = 0;
  rawtest::OpenThroughDialog(erptest::ErpOpenItem(wb), path, "", [&] { manager(false); });
  platform::SetBoxSink(previous);
  EXPECT_EQ(managers, 1);
  EXPECT_TRUE(shownAtManager);
  for (auto const& box : asked) ADD_FAILURE() << box.caption << ": " << box.text;
  TracceEP* average = erptest::TraceWindow();
  ASSERT_NE(average, nullptr);
  for (auto it = GW().GetWinBegin(); it != GW().GetWinEnd(); ++it)
    EXPECT_STRNE((*it)->GetName(), "TracceEEG");
  EXPECT_STREQ(average->GetTraxEP()->GetAverage1()->GetName(), "S255");
  EXPECT_EQ(std::string(wb.client()->GetDataRecord().GetFileName()), path);
  wb.client()->CmFileClose();
}

// File > "ERP Mode Open" of the very recording shown asks for its averages
// before anything closes, as for another file: a user who cancels the
// Average Manager with Escape is asked nothing more and keeps the
// recording as it was (the same object, with whatever was done to it), its
// windows and its status line. Averages chosen there then replace it with
// the average's windows, the manager asked once.
TEST(ErpWorkbench, ErpOpenOfTheRecordingShownAsksForAveragesBeforeItCloses) {
  QEX_SKIP_OR_FAIL_WITHOUT(rawtest::SharedFile("brainvision/test.vhdr"));
  const std::string path =
      fs::path(erptest::CopyRecording(qextest::MakeTempDir("erpsame"))).lexically_normal();
  erptest::SaveMacro("S255", "S255");
  rawtest::Workbench wb;
  wb.frame()->resize(1400, 1000);
  ASSERT_TRUE(wb.Open(path));
  ScalplineMDIClient::SetOpenDialog({});
  ASSERT_TRUE(GW().m_bDataOpen);
  TheChild* const shown = *GW().GetWinBegin();
  ASSERT_STREQ(shown->GetName(), "TracceEEG");
  EEGFileInfoType* const recording = dynamic_cast<TracceBase*>(shown)->GetRecording();
  const int windows = GW().GetNumWindows();
  auto onScreen = [&] {
    return GW().m_bDataOpen && GW().GetNumWindows() == windows && *GW().GetWinBegin() == shown &&
           dynamic_cast<TracceBase*>(shown)->GetRecording() == recording && wb.ToolsMenu();
  };
  const std::string status = rawtest::StatusLine();
  ASSERT_FALSE(status.empty());

  int managers = 0;
  bool shownAtManager = false;
  {
    rawtest::Boxes boxes;
    qextest::InteractiveScope interactive;
    rawtest::TypeIntoFileDialog(path, [&] {
      rawtest::PressInNextModal<TFormMacro>(Qt::Key_Escape, [&](TFormMacro*) {
        ++managers;
        shownAtManager = onScreen();
      });
    });
    rawtest::ChooseFromMenu(wb, erptest::ErpOpenItem(wb));
    for (auto const& box : boxes.boxes) ADD_FAILURE() << box.caption << ": " << box.text;
  }
  EXPECT_EQ(managers, 1);
  EXPECT_TRUE(shownAtManager);
  EXPECT_TRUE(onScreen());
  EXPECT_TRUE(wb.client()->IsModuleLoaded());
  EXPECT_EQ(std::string(wb.client()->GetDataRecord().GetFileName()), path);
  EXPECT_EQ(rawtest::StatusLine(), status);

  // Chosen, the average replaces the recording, which closes only then.
  managers = 0;
  {
    qextest::InteractiveScope interactive;
    rawtest::TypeIntoFileDialog(path, [&] {
      erptest::ChooseMacros({"S255"}, averageviewer::ChoiceAutomatic, [&](TFormMacro*) {
        ++managers;
        shownAtManager = onScreen();
      });
    });
    rawtest::ChooseFromMenu(wb, erptest::ErpOpenItem(wb));
  }
  EXPECT_EQ(managers, 1);
  EXPECT_TRUE(shownAtManager);
  TracceEP* average = erptest::TraceWindow();
  ASSERT_NE(average, nullptr);
  for (auto it = GW().GetWinBegin(); it != GW().GetWinEnd(); ++it)
    EXPECT_STRNE((*it)->GetName(), "TracceEEG");
  EXPECT_STREQ(average->GetTraxEP()->GetAverage1()->GetName(), "S255");
  EXPECT_GT(average->GetTraxEP()->GetAverage1()->GetNumTrials(), 0u);
  EXPECT_EQ(std::string(wb.client()->GetDataRecord().GetFileName()), path);
  wb.client()->CmFileClose();
}

// With a recording shown, an open that the user cancels or that its file
// refuses, through either File menu item as a user gives it (the file
// dialog cancelled with Escape, an empty file typed in and its box answered
// with Return, the Average Manager of another file cancelled), leaves the recording's status on the status line at once,
// with no click needed to show it again.
TEST(ErpWorkbench, CancelledOrRefusedOpensKeepTheStatusLineShown) {
  const std::string shownPath = rawtest::SharedFile("edf/test_generator.edf");
  QEX_SKIP_OR_FAIL_WITHOUT(shownPath);
  QEX_SKIP_OR_FAIL_WITHOUT(rawtest::SharedFile("brainvision/test.vhdr"));
  const std::string dir = qextest::MakeTempDir("erpstatus");
  const std::string empty = dir + "/empty.edf";
  std::ofstream(empty).close();
  const std::string other = erptest::CopyRecording(dir);
  erptest::SaveMacro("S255", "S255");
  rawtest::Workbench wb;
  wb.frame()->resize(1400, 1000);
  ASSERT_TRUE(wb.Open(shownPath));
  ScalplineMDIClient::SetOpenDialog({});
  const std::string status = rawtest::StatusLine();
  ASSERT_FALSE(status.empty());
  auto shownOnTheLine = [&](std::string const& what) {
    QApplication::processEvents();
    EXPECT_EQ(rawtest::StatusLine(), status) << what;
    bool drawn = false;
    for (QLabel* label : GW().m_pStatusBar->findChildren<QLabel*>())
      drawn = drawn || (label->isVisible() && label->width() > 0 && label->text().toStdString() == status);
    EXPECT_TRUE(drawn) << what;
    EXPECT_TRUE(GW().m_bDataOpen) << what;
  };
  qextest::InteractiveScope interactive;
  for (QAction* item : {wb.OpenItem(), erptest::ErpOpenItem(wb)}) {
    const std::string name = item->text().remove('&').toStdString();
    rawtest::PressInNextModal<QFileDialog>(Qt::Key_Escape);
    rawtest::ChooseFromMenu(wb, item);
    shownOnTheLine(name + ", dialog cancelled");
    rawtest::TypeIntoFileDialog(empty, [] { rawtest::PressInNextModal<QMessageBox>(Qt::Key_Return); });
    rawtest::ChooseFromMenu(wb, item);
    shownOnTheLine(name + ", empty file");
  }
  int managers = 0;
  rawtest::TypeIntoFileDialog(other, [&] {
    rawtest::PressInNextModal<TFormMacro>(Qt::Key_Escape, [&](TFormMacro*) { ++managers; });
  });
  rawtest::ChooseFromMenu(wb, erptest::ErpOpenItem(wb));
  EXPECT_EQ(managers, 1);
  shownOnTheLine("Average Manager cancelled");
  EXPECT_STREQ((*GW().GetWinBegin())->GetName(), "TracceEEG");
}

// The automatic average on every stimulus marker, -100 to 400 ms with the
// baseline up to the trigger, against MNE (vhdr_average_mne.py beside this file).
TEST(ErpWorkbench, AutomaticAverageAgreesWithMne) {
  const std::string shared = rawtest::SharedFile("brainvision/test.vhdr");
  QEX_SKIP_OR_FAIL_WITHOUT(shared);
  const std::string path = erptest::CopyRecording(qextest::MakeTempDir("erpmne"));
  rawtest::Boxes boxes;
  rawtest::Workbench wb;
  averageviewer::Session::SetCreateAverages([](QWidget* owner, EEGFileInfoType* rec, ListAvg& list) {
    averageviewer::MacroList macros;
    auto macro = std::make_unique<ErpMacroType>();
    macro->m_Name = "Stimulus";
    std::list<XEventType*> types;
    rec->GetEvMgr()->GetEventTypesOfClass(types, Event::Class::Spot, Event::BuildMode::enMode(0));
    for (XEventType* t : types)
      if (std::string(t->GetLabel()) == "Stimulus") macro->m_Triggers.insert(t->GetLabel());
    // MNE averages the samples as stored: the viewer's default processors
    // (the enabled mean remover) stay out of the comparison.
    for (ProcBase* p : rec->GetTIT()->GetProcessors()) p->SetEnable(nullptr, false);
    macro->m_PreMS = -100;
    macro->m_DurationMS = 500;
    macro->m_ArtRejectMode = 0;
    macro->m_BaselineEnable = true;
    macro->m_BaselineAllLength = false;
    macro->m_BaselineFromMS = -100;
    macro->m_BaselineToMS = 0;
    macros.push_back(std::move(macro));
    return averageviewer::BuildAverages(nullptr, owner, "test.vhdr", list, rec, 6,
                                        averageviewer::ChoiceAutomatic, macros);
  });
  DirectOpen opener;
  ASSERT_EQ(opener.Open(path), 0);
  AverageTypeBase* avg = averageviewer::Session::Get().GetAverages().GetMainAvg();
  ASSERT_NE(avg, nullptr);
  std::ifstream ref(QEX_TEST_SOURCE_DIR + "/vhdr_average_mne.txt");
  std::string word;
  size_t trials = 0;
  ref >> word >> trials;
  EXPECT_EQ(avg->GetNumAccepted(0), trials);
  std::string name;
  int sample = 0;
  double value = 0;
  while (ref >> name >> sample >> value) {
    SensorType const* sensor = nullptr;
    for (SensorType const* s : avg->GetSensorsList())
      if (QString::fromUtf8(s->GetName()).compare(QString::fromStdString(name), Qt::CaseInsensitive) == 0)
        sensor = s;
    ASSERT_NE(sensor, nullptr) << name;
    AvgBuffer const* buf = avg->GetBuffer(sensor);
    ASSERT_NE(buf, nullptr) << name;
    ASSERT_LT(static_cast<size_t>(sample), buf->size());
    EXPECT_NEAR((*buf)[sample].GetMean(), value, 1e-3) << name << " " << sample;
  }
  averageviewer::Session::Get().Close(GW().m_pClient.data(), &GW());
  averageviewer::Session::SetCreateAverages({});
}

// A recording made by hand with triggers close to both of its ends, averaged
// through File > "ERP Mode Open" by a macro of the default window (-250 ms for
// 1000 ms) with the baseline up to the trigger: exactly the trials whose whole
// window was recorded, and their average, as MNE's Epochs keep and average
// them (edge_trials_mne.py beside this file).
TEST(ErpWorkbench, TrialsAtTheRecordingsEndsAreThoseWhoseWindowFits) {
  const std::string dir = qextest::MakeTempDir("erpedges");
  for (char const* ext : {".vhdr", ".vmrk", ".eeg"})
    fs::copy_file(QEX_TEST_SOURCE_DIR + "/edge_trials" + ext, dir + "/edge_trials" + ext,
                  fs::copy_options::overwrite_existing);
  rawtest::Boxes boxes;
  rawtest::Workbench wb;
  ASSERT_NO_FATAL_FAILURE(OpenErpQuarterSecondBefore(wb, "Edges", dir + "/edge_trials.vhdr"));
  TracceEP* window = erptest::TraceWindow();
  ASSERT_NE(window, nullptr) << (boxes.boxes.empty() ? "" : boxes.boxes.back().text);
  AverageTypeBase* avg = window->GetAverages().GetMainAvg();
  ASSERT_NE(avg, nullptr);
  std::ifstream ref(QEX_TEST_SOURCE_DIR + "/edge_trials_mne.txt");
  std::string word;
  size_t trials = 0;
  ref >> word >> trials;
  ASSERT_EQ(trials, 4u);
  EXPECT_EQ(avg->GetNumTrials(), trials);
  EXPECT_EQ(avg->GetNumAccepted(0), trials);
  std::string name;
  int sample = 0;
  double value = 0;
  int compared = 0;
  while (ref >> name >> sample >> value) {
    SensorType const* sensor = SensorNamed(avg, name);
    ASSERT_NE(sensor, nullptr) << name;
    AvgBuffer const* buf = avg->GetBuffer(sensor);
    ASSERT_NE(buf, nullptr) << name;
    ASSERT_LT(static_cast<size_t>(sample), buf->size());
    EXPECT_NEAR((*buf)[sample].GetMean(), value, 1e-3) << name << " " << sample;
    ++compared;
  }
  EXPECT_EQ(compared, 16);
  wb.client()->CmFileClose();
}

// A BrainVision recording of two stretches, its second "New Segment" dated
// 100 ms after the first stretch ends (a pause), at a time of day: 500 Hz, Cz
// and Pz, stretch one stored samples 0 to 1999 from 12:00:00, stretch two
// 2000 to 3999 from 12:00:04.100. "S1" at the stored samples given.
struct PausedBva {
  static constexpr int kRate = 500;
  static constexpr int kCount = 4000;
  std::vector<int> cz, pz;  // in 0.1 µV
  std::string path;
  PausedBva(std::string const& dir, std::vector<int> const& triggers) {
    for (int k = 0; k < kCount; ++k) {
      // Each stretch its own slope, so that a window read across the pause
      // is told from one read where it was recorded.
      const double t = k / static_cast<double>(kRate);
      cz.push_back(static_cast<int>(std::lround(10 * (30 * std::sin(2 * std::numbers::pi * 3 * t) + (k < 2000 ? 4 : -6) * t))));
      pz.push_back(static_cast<int>(std::lround(10 * (20 * std::cos(2 * std::numbers::pi * 5 * t) + (k < 2000 ? -3 : 5) * t))));
    }
    std::string data;
    for (int k = 0; k < kCount; ++k)
      for (int v : {cz[k], pz[k]}) {
        data.push_back(static_cast<char>(v & 0xFF));
        data.push_back(static_cast<char>((v >> 8) & 0xFF));
      }
    qextest::WriteFile(dir + "/paused.eeg", data);
    qextest::WriteFile(dir + "/paused.vhdr",
                       "Brain Vision Data Exchange Header File Version 1.0\r\n\r\n[Common Infos]\r\nCodepage=UTF-8\r\n"
                       "DataFile=paused.eeg\r\nMarkerFile=paused.vmrk\r\nDataFormat=BINARY\r\n"
                       "DataOrientation=MULTIPLEXED\r\nNumberOfChannels=2\r\nSamplingInterval=2000\r\n\r\n"
                       "[Binary Infos]\r\nBinaryFormat=INT_16\r\n\r\n[Channel Infos]\r\nCh1=Cz,,0.1,µV\r\n"
                       "Ch2=Pz,,0.1,µV\r\n");
    std::string markers =
        "Brain Vision Data Exchange Marker File, Version 1.0\r\n\r\n[Common Infos]\r\nCodepage=UTF-8\r\n"
        "DataFile=paused.eeg\r\n\r\n[Marker Infos]\r\nMk1=New Segment,,1,1,0,20261219120000000000\r\n"
        "Mk2=New Segment,,2001,1,0,20261219120004100000\r\n";
    int n = 3;
    for (int s : triggers) markers += "Mk" + std::to_string(n++) + "=Stimulus,S1," + std::to_string(s + 1) + ",1,0\r\n";
    qextest::WriteFile(dir + "/paused.vmrk", markers);
    path = dir + "/paused.vhdr";
  }
  // The mean over the triggers of sample i of the window -125 .. 375, less
  // each trial's mean of its samples -125 .. 0, in µV.
  static double Average(std::vector<int> const& x, std::vector<int> const& triggers, int i) {
    double sum = 0;
    for (int s : triggers) {
      double base = 0;
      for (int k = s - 125; k <= s; ++k) base += x[k] * 0.1;
      sum += x[s - 125 + i] * 0.1 - base / 126;
    }
    return sum / static_cast<double>(triggers.size());
  }
};

// Through File > "ERP Mode Open" with the window -250 ms for 1000 ms: only
// the triggers whose whole window lies in one stretch make trials (at 500,
// early in the first stretch, and 3000, in the second); those at 1900 and
// 1960, whose windows hold the whole pause, and 1640, whose window ends in
// it, are left out, and the status line says how many and why.
TEST(ErpWorkbench, TrialsWhoseWindowsHoldAPauseAreLeftOutAndSaidSo) {
  const std::string dir = qextest::MakeTempDir("erppause");
  const std::vector<int> triggers = {500, 1640, 1900, 1960, 3000};
  const PausedBva bva(dir, triggers);
  rawtest::Boxes boxes;
  rawtest::Workbench wb;
  ASSERT_NO_FATAL_FAILURE(OpenErpQuarterSecondBefore(wb, "Paused", bva.path));
  TracceEP* window = erptest::TraceWindow();
  ASSERT_NE(window, nullptr) << (boxes.boxes.empty() ? "" : boxes.boxes.back().text);
  AverageTypeBase* avg = window->GetAverages().GetMainAvg();
  ASSERT_NE(avg, nullptr);
  EXPECT_EQ(avg->GetNumTrials(), 2u);
  const std::vector<int> kept = {500, 3000};
  for (auto const& [name, x] : {std::pair<char const*, std::vector<int> const*>{"Cz", &bva.cz}, {"Pz", &bva.pz}}) {
    SensorType const* sensor = SensorNamed(avg, name);
    ASSERT_NE(sensor, nullptr) << name;
    AvgBuffer const* buf = avg->GetBuffer(sensor);
    ASSERT_NE(buf, nullptr) << name;
    ASSERT_GE(buf->size(), 501u);
    for (int i : {0, 125, 300, 400, 500})
      EXPECT_NEAR((*buf)[i].GetMean(), PausedBva::Average(*x, kept, i), 1e-3) << name << " " << i;
  }
  const std::string status = rawtest::StatusLine();
  EXPECT_NE(status.find("3 of 5 trials left out: their windows reach past the recording or into a pause"),
            std::string::npos)
      << status;
  wb.client()->CmFileClose();
}

// Every trigger's window holds the pause: the window shows "No Trials!" on
// its status line, and the workbench's log says so with the recording's name,
// for a run that drives the viewer from outside and cannot read the screen.
TEST(ErpWorkbench, AnAverageWithoutTrialsIsSaidInTheLog) {
  const std::string dir = qextest::MakeTempDir("erpnotrials");
  const PausedBva bva(dir, {1900, 1960});
  const std::string log = std::string(QexUserFolder("").GetFolder()) + "_debug.txt";
  const size_t before = qextest::ReadFile(log).size();
  rawtest::Boxes boxes;
  rawtest::Workbench wb;
  ASSERT_NO_FATAL_FAILURE(OpenErpQuarterSecondBefore(wb, "Held", bva.path));
  TracceEP* window = erptest::TraceWindow();
  ASSERT_NE(window, nullptr) << (boxes.boxes.empty() ? "" : boxes.boxes.back().text);
  ASSERT_EQ(window->GetAverages().GetMainAvg()->GetNumTrials(), 0u);
  const std::string status = rawtest::StatusLine();
  EXPECT_NE(status.find("No Trials!"), std::string::npos) << status;
  const std::string added = qextest::ReadFile(log).substr(before);
  EXPECT_NE(added.find("Averages of " + bva.path + ": Held: No Trials!    2 of 2 trials left out"),
            std::string::npos)
      << added;
  wb.client()->CmFileClose();
}

// A trigger the recording lacks gives no trials: the status line says that no
// event of it is there, not a bare "No Trials!".
TEST(ErpWorkbench, ATriggerTheRecordingLacksIsNamedWithNoTrials) {
  const std::string dir = qextest::MakeTempDir("erpnotrigger");
  const PausedBva bva(dir, {1900, 1960});
  rawtest::Boxes boxes;
  rawtest::Workbench wb;
  ASSERT_NO_FATAL_FAILURE(OpenErpQuarterSecondBefore(wb, "Absent", bva.path, "S9"));
  TracceEP* window = erptest::TraceWindow();
  ASSERT_NE(window, nullptr) << (boxes.boxes.empty() ? "" : boxes.boxes.back().text);
  ASSERT_EQ(window->GetAverages().GetMainAvg()->GetNumTrials(), 0u);
  const std::string status = rawtest::StatusLine();
  EXPECT_NE(status.find("Absent: No Trials!    the recording holds no event of its trigger \"S9\""),
            std::string::npos)
      << status;
  wb.client()->CmFileClose();
}

// The version lines the workbench's logo was last drawn with.
class LogoPaints : public QObject {
 public:
  explicit LogoPaints(ScalplineMDIClient* client) : m_client(client) {
    client->viewport()->installEventFilter(this);
  }
  size_t lines = 0;
  size_t most = 0;

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) most = std::max(most, lines = m_client->VersionLines().size());
    return false;
  }

 private:
  ScalplineMDIClient* m_client;
};

// File > "ERP Mode Open" in an empty workbench, the file chosen in its dialog
// and the Average Manager's Cancel clicked: the open ends quietly (no
// "Error", no "Re-Try?", no error code), nothing of it left open, the
// status line names no recording and the logo no viewer.
TEST(ErpWorkbench, GivingUpTheNewAveragesLeavesNothingOpen) {
  const std::string shared = rawtest::SharedFile("brainvision/test.vhdr");
  QEX_SKIP_OR_FAIL_WITHOUT(shared);
  const std::string path = erptest::CopyRecording(qextest::MakeTempDir("erpnone"));
  erptest::SaveMacro("S255", "S255");
  rawtest::Boxes boxes;
  rawtest::Workbench wb;
  averageviewer::Session::SetCreateAverages({});
  LogoPaints logo(wb.client());
  QApplication::processEvents();
  // A test program carries no version of its own: the workbench's line may be
  // missing, never the viewer's.
  const size_t workbenchLines = logo.lines;
  int managers = 0;
  rawtest::OpenThroughDialog(erptest::ErpOpenItem(wb), path, "", [&] {
    qextest::AnswerLater<TFormMacro>([&](TFormMacro* form) {
      ++managers;
      // What the workbench said as it came up is no part of the open.
      boxes.boxes.clear();
      for (QPushButton* button : form->findChildren<QPushButton*>())
        if (button->text() == QStringLiteral("Cancel")) button->click();
    });
  });
  QApplication::processEvents();
  EXPECT_EQ(managers, 1);
  EXPECT_FALSE(GW().m_bDataOpen);
  EXPECT_FALSE(wb.client()->IsModuleLoaded());
  for (auto const& box : boxes.boxes) ADD_FAILURE() << box.caption << ": " << box.text;
  EXPECT_EQ(averageviewer::Session::Get().GetRecording(), nullptr);
  EXPECT_EQ(GW().GetNumWindows(), 0);
  EXPECT_EQ(rawtest::StatusLine(), "");
  for (QLabel* label : GW().m_pStatusBar->findChildren<QLabel*>())
    EXPECT_TRUE(label->text().isEmpty() || !label->isVisible()) << label->text().toStdString();
  EXPECT_GT(logo.most, workbenchLines) << "the viewer's line was never drawn";
  EXPECT_EQ(logo.lines, workbenchLines);
}

TEST(ErpWorkbench, RetryAfterGivingUpTheManagerShowsItAgain) {
  const std::string shared = rawtest::SharedFile("brainvision/test.vhdr");
  QEX_SKIP_OR_FAIL_WITHOUT(shared);
  const std::string path = erptest::CopyRecording(qextest::MakeTempDir("erpretry"));
  rawtest::Workbench wb;
  averageviewer::Session::SetCreateAverages({});
  int shown = 0;
  // "Automatic" with no macro chosen the first time; the second time a macro
  // on the stimuli.
  averageviewer::SetAverageManager([&shown](QWidget*, averageviewer::MacroList& chosen, EventsManager*,
                                            std::list<SensorType const*> const&) {
    if (++shown == 1) return int{averageviewer::ChoiceAutomatic};
    auto macro = std::make_unique<ErpMacroType>();
    macro->m_Triggers = {"Stimulus"};
    macro->m_ArtRejectMode = 0;
    chosen.push_back(std::move(macro));
    return int{averageviewer::ChoiceAutomatic};
  });
  std::vector<std::string> asked;
  auto previous = platform::SetBoxSink([&asked](platform::BoxRequest const& box) {
    asked.push_back(box.text);
    return platform::BoxAnswer::Yes;
  });
  DirectOpen opener;
  const int opened = opener.Open(path);
  platform::SetBoxSink(previous);
  averageviewer::SetAverageManager({});
  EXPECT_EQ(opened, 0);
  EXPECT_EQ(shown, 2);
  EXPECT_EQ(std::count(asked.begin(), asked.end(), "Invalid Trials Number Selection. Re-Try?"), 1);
  EXPECT_EQ(averageviewer::Session::Get().GetAverages().size(), 1u);
  averageviewer::Session::Get().Close(GW().m_pClient.data(), &GW());
}

// The average a user gets: the viewer's default processors on (the mean
// remover among them), the macro chosen in the Average Manager, "Automatic",
// then "Export Average": MNE's baseline-corrected average of the same trials.
TEST(ErpWorkbench, AverageWithTheDefaultProcessorsAgreesWithMne) {
  const std::string shared = rawtest::SharedFile("brainvision/test.vhdr");
  QEX_SKIP_OR_FAIL_WITHOUT(shared);
  const std::string dir = qextest::MakeTempDir("erpdefaults");
  const std::string path = erptest::CopyRecording(dir);
  rawtest::Boxes boxes;
  rawtest::Workbench wb;
  averageviewer::Session::SetCreateAverages({});
  erptest::SaveMacro("S255", "S255");
  DirectOpen opener;
  {
    // The Average Manager shows only where someone can answer it.
    qextest::InteractiveScope interactive;
    erptest::ChooseMacros({"S255"}, averageviewer::ChoiceAutomatic);
    ASSERT_EQ(opener.Open(path), 0) << (boxes.boxes.empty() ? "" : boxes.boxes.back().text);
  }
  auto& session = averageviewer::Session::Get();
  // The processors a user gets at open, the mean remover switched on.
  bool remover = false;
  for (ProcBase* p : session.GetRecording()->GetTIT()->GetProcessors())
    remover = remover || (std::string(p->GetName()) == "Mean remover" && p->GetEnable());
  EXPECT_TRUE(remover);
  const MneAverages mne;
  ASSERT_EQ(session.GetAverages().GetMainAvg()->GetNumAccepted(0), mne.trials.at("all"));
  ExpectMne(ExportAverage(session.GetTraceWindow(), dir + "/all.txt"), mne, "all");
  session.Close(GW().m_pClient.data(), &GW());
}

// Single trials: R on the first trial, "Export Average"; then "Perform
// Average", "Export Average": both are MNE's average of the other four, and
// accepting the trial again gives back the average of all five.
TEST(ErpWorkbench, RejectingATrialEqualsAveragingTheOthersAgain) {
  const std::string shared = rawtest::SharedFile("brainvision/test.vhdr");
  QEX_SKIP_OR_FAIL_WITHOUT(shared);
  const std::string dir = qextest::MakeTempDir("erpreject");
  const std::string path = erptest::CopyRecording(dir);
  rawtest::Boxes boxes;
  rawtest::Workbench wb;
  averageviewer::Session::SetCreateAverages({});
  erptest::SaveMacro("S255", "S255");
  DirectOpen opener;
  {
    // The Average Manager shows only where someone can answer it.
    qextest::InteractiveScope interactive;
    erptest::ChooseMacros({"S255"}, averageviewer::ChoiceAutomatic);
    ASSERT_EQ(opener.Open(path), 0) << (boxes.boxes.empty() ? "" : boxes.boxes.back().text);
  }
  auto& session = averageviewer::Session::Get();
  TracceEP* window = session.GetTraceWindow();
  AverageTypeBase* avg = session.GetAverages().GetMainAvg();
  ASSERT_NE(window, nullptr);
  const MneAverages mne;
  ASSERT_TRUE(window->EvComboChoice(TracceEP::IDC_CB_ERP_MODE, 0));
  ASSERT_TRUE(session.GetAverages().IsSingleTrialMode());
  window->EvComboChoice(TracceEP::IDC_CB_TRIAL_AVERAGE, 0);
  window->EvKeyDown(Qt::Key_R, Qt::NoModifier);
  ASSERT_EQ(avg->GetNumAccepted(0), mne.trials.at("without1"));
  ExpectMne(ExportAverage(window, dir + "/rejected.txt"), mne, "without1");
  // Channels follow too, the montage mounted again.
  avg->Mount(avg->GetMontage());
  std::map<std::string, double> channels;
  for (auto const& [channel, buffer] : avg->GetChnBuffers())
    channels[channel->GetLabel()] = buffer[100].GetMean();

  window->EvCommand(TracceEP::CM_PERFORM_AVERAGE);
  ASSERT_EQ(avg->GetNumAccepted(0), mne.trials.at("without1"));
  ExpectMne(ExportAverage(window, dir + "/again.txt"), mne, "without1");
  for (auto const& [channel, buffer] : avg->GetChnBuffers())
    EXPECT_NEAR(buffer[100].GetMean(), channels[channel->GetLabel()], 1e-4) << channel->GetLabel();

  window->EvComboChoice(TracceEP::IDC_CB_TRIAL_AVERAGE, 0);
  window->EvKeyDown(Qt::Key_A, Qt::NoModifier);
  ASSERT_EQ(avg->GetNumAccepted(0), mne.trials.at("all"));
  ExpectMne(ExportAverage(window, dir + "/accepted.txt"), mne, "all");
  session.Close(GW().m_pClient.data(), &GW());
}

// A montage of the auto-load list, as the Montage Manager's Auto Load...
// stores it, that names Oz, which the recording lacks: File > "ERP Mode
// Open" draws the average in it without "Fz-Oz" and one box says why.
TEST(ErpWorkbench, AutoLoadedMontageLeavesOutTheTraceOfAMissingSensorAndSaysSo) {
  QEX_SKIP_OR_FAIL_WITHOUT(rawtest::SharedFile("brainvision/test.vhdr"));
  const std::string path = erptest::CopyRecording(qextest::MakeTempDir("erpmnt"));
  const std::string file = formkit::MontageFolder() + "FzChainErp.mnt";
  qextest::WriteFile(file,
                     "<DOC><Montage><Name>Fz chain</Name>"
                     "<Trace Name=\"Fz-Cz\" Pos=\"Fz\" Neg=\"Cz\"/><Trace Name=\"Fz-Oz\" Pos=\"Fz\" "
                     "Neg=\"Oz\"/></Montage></DOC>");
  erptest::SaveMacro("S255", "S255");
  rawtest::Boxes boxes;
  rawtest::Workbench wb;
  GW().GetUser()->PutInt("MontageAutoLoad", "Count", 1);
  GW().GetUser()->PutString("MontageAutoLoad", "Item_0", "FzChainErp");
  {
    qextest::InteractiveScope interactive;
    erptest::ChooseMacros({"S255"}, averageviewer::ChoiceAutomatic);
    ASSERT_TRUE(erptest::OpenErp(wb, path));
  }
  TracceEP* window = erptest::TraceWindow();
  ASSERT_NE(window, nullptr);
  MontageType const* shown = window->GetTrax()->GetMontage();
  ASSERT_NE(shown, nullptr);
  EXPECT_EQ(shown->GetName(), "Fz chain");
  std::vector<std::string> labels;
  for (auto it = shown->BeginChn(); it != shown->EndChn(); ++it) labels.push_back(it->GetLabel());
  EXPECT_EQ(labels, std::vector<std::string>{"Fz-Cz"});
  int said = 0;
  for (auto const& box : boxes.boxes)
    said += box.text.find("Montage \"Fz chain\": 1 of 2 traces left out, as a sensor it names is not in this "
                          "recording: Fz-Oz (no Oz).") != std::string::npos;
  EXPECT_EQ(said, 1);
  GW().GetUser()->PutInt("MontageAutoLoad", "Count", 0);
  wb.client()->CmFileClose();
  fs::remove(file);
}

// Window > "Save Current View to MetaFile" of the average window, with the
// drawing too large for what the system lets be written: the box names the
// file and the system's reason, as the bitmap's does, and no file is left.
TEST(ErpWorkbench, AMetafileThatCannotBeWrittenNamesTheFileAndWhy) {
  QEX_SKIP_OR_FAIL_WITHOUT(rawtest::SharedFile("brainvision/test.vhdr"));
  const std::string dir = qextest::MakeTempDir("erpmetafile");
  std::optional<rawtest::Boxes> boxes(std::in_place);
  rawtest::Workbench wb;
  TracceEP* window = erptest::OpenAveraged(wb, erptest::CopyRecording(dir), "Meta", "S255");
  ASSERT_NE(window, nullptr) << (boxes->boxes.empty() ? "" : boxes->boxes.back().text);
  QApplication::processEvents();
  wb.frame()->UpdateCommands();
  QAction* drawing = widgetextras::FindCommand(wb.frame()->GetMenu(), studio::CM_FILESAVE_EMF);
  ASSERT_NE(drawing, nullptr);
  ASSERT_TRUE(drawing->isEnabled());
  const std::string out = dir + "average.svg";
  // Boxes are caught from the moment the dialog has been answered.
  boxes.reset();
  {
    qextest::InteractiveScope interactive;
    qextest::AnswerLater<QFileDialog>([&](QFileDialog* d) {
      boxes.emplace();
      qextest::SelectFile(d, out);
      static_cast<QDialog*>(d)->accept();
    });
    qextest::FileSizeLimit full(1024);
    ASSERT_TRUE(full.Set());
    drawing->trigger();
    QApplication::processEvents();
  }
  ASSERT_TRUE(boxes.has_value()) << "no file dialog";
  EXPECT_TRUE(boxes->Saw("Unable to Save Metafile.\n" + out + ": File too large."))
      << (boxes->boxes.empty() ? std::string("no box") : boxes->boxes.back().text);
  EXPECT_FALSE(std::filesystem::exists(out));
  wb.client()->CmFileClose();
}

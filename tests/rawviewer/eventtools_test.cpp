// The recording viewer's menus and its event tools, driven as a user drives
// them, on a recording whose clock starts at a time of day (test.vhdr starts
// at 16:14:03.794, 1000 samples a second; S253 at sample 486, S255 at 496) and
// with the viewer's default processors on.
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QToolTip>
#include <QTreeWidget>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "formats_edf/edf_fixture.h"
#include "formkit/events/eventcalcform.h"
#include "formkit/events/eventexportform.h"
#include "formkit/events/eventlistfiles.h"
#include "formkit/events/eventsearchform.h"
#include "formkit/filters/processorsform.h"
#include "freqstore/spectresult.h"
#include "platform/os/folders.h"
#include "platform/os/msgsink.h"
#include "plotpanes/traccebase.h"
#include "qexformat/native_fixture.h"
#include "studio/studiocommands.h"
#include "support/test_modal.h"
#include "support/test_shots.h"
#include "syscore/recordingdialog.h"
#include "tools/transcodekit/transcode.h"
#include "tracecore/events/eventsmanager.h"
#include "tracecore/recording/eegfileinfo.h"
#include "tracecore/recording/filecaps.h"
#include "tracewindow_fixture.h"
#include "viewers/raw/navigator.h"
#include "viewers/raw/tracceeeg.h"
#include "viewers/shared/inserters/inserterforms.h"
#include "viewers/shared/plugin/unstoredevents.h"
#include "viewers/shared/sidebar/formlistenerevents.h"
#include "viewers/shared/sidebar/sidebartrax.h"
#include "widgets/panekit/bmputil.h"
#include "widgets/widgetextras/commands.h"
#include "workbench_fixture.h"

namespace {

// The titles of the columns of a list that show one of their texts cut.
std::vector<std::string> CutColumns(QAbstractItemView* list, QHeaderView* header) {
  std::vector<std::string> cut;
  for (int c = 0; c < header->count(); ++c)
    if (!header->isSectionHidden(c) && (list->sizeHintForColumn(c) > header->sectionSize(c) ||
                                        header->sectionSizeHint(c) > header->sectionSize(c)))
      cut.push_back(list->model()->headerData(c, Qt::Horizontal).toString().toStdString());
  return cut;
}
std::vector<std::string> CutColumns(QTreeView* list) { return CutColumns(list, list->header()); }

// Dialogs of a loaded machine may take a while to come up.
template <class D>
void Later(std::function<void(D*)> answer) {
  qextest::AnswerLater<D>(answer, 500);
}

// Picks `path` in the next file dialog and accepts it; `look` sees the dialog first.
void ChooseFileLater(const std::string& path, std::function<void(QFileDialog*)> look = {}) {
  Later<QFileDialog>([path, look](QFileDialog* dialog) {
    if (look) look(dialog);
    qextest::SelectFile(dialog, path);
    static_cast<QDialog*>(dialog)->accept();
  });
}

// test.vhdr opened through File > "EEG Mode Open", its trace window in front.
class ClockRecording : public ::testing::Test {
 protected:
  void SetUp() override {
    path = rawtest::SharedFile("brainvision/test.vhdr");
    QEX_SKIP_OR_FAIL_WITHOUT(path);
    ASSERT_TRUE(wb.Open(path));
    ASSERT_EQ(GW().GetNumWindows(), 4);
    window = dynamic_cast<TracceEEG*>(*GW().GetWinBegin());
    ASSERT_NE(window, nullptr);
    recording = window->GetRecording();
    ASSERT_NE(recording, nullptr);
    GW().m_pCurrentChild = window;
    QApplication::processEvents();
  }
  void TearDown() override {
    if (wb.client()) wb.client()->CmFileClose();
  }

  EEGTraceInfoType* trace() const { return recording->GetTIT(); }
  EventsManager& events() const { return *recording->GetEvMgr(); }
  // The item of the trace window's own menu, opened as a user opens it.
  QAction* Item(int id) const {
    QMenu* menu = window->GetChildMenu();
    if (!menu) return nullptr;
    Q_EMIT menu->aboutToShow();
    return widgetextras::FindCommand(menu->actions(), id);
  }
  XEventType* Type(char const* part, Event::Class::enClass cls) const {
    std::list<XEventType*> types;
    events().GetEventTypesOfClass(types, cls, 0);
    for (XEventType* t : types)
      if (std::string(t->GetLabel()).find(part) != std::string::npos) return t;
    return nullptr;
  }
  static QTreeWidgetItem* Row(QTreeWidget* list, QString const& label) {
    for (int i = 0; i < list->topLevelItemCount(); ++i)
      if (list->topLevelItem(i)->text(0) == label) return list->topLevelItem(i);
    return nullptr;
  }
  // Pictures of the window compare by their pixels.
  QImage Picture() const {
    window->repaint();
    QApplication::processEvents();
    return window->grab().toImage();
  }

  // Boxes answer themselves; a test that must see file dialogs lets them go.
  std::optional<rawtest::Boxes> boxes{std::in_place};
  rawtest::Workbench wb;
  std::string path;
  TracceEEG* window = nullptr;
  EEGFileInfoType* recording = nullptr;
};

using ViewerMenus = ClockRecording;
using EventTools = ClockRecording;

TEST_F(ViewerMenus, ToolsItemsOpenGraphicOptionsAndTheProcessors) {
  QMenu* tools = wb.ToolsMenu();
  ASSERT_NE(tools, nullptr);
  wb.frame()->UpdateCommands();
  QAction *graphic = nullptr, *processors = nullptr;
  for (QAction* a : tools->actions()) {
    if (a->isSeparator()) continue;
    EXPECT_TRUE(a->isEnabled()) << a->text().toStdString();
    if (a->text().remove('&') == "Bitmap Options...") graphic = a;
    if (a->text().remove('&') == "Processors...") processors = a;
  }
  ASSERT_NE(graphic, nullptr);
  ASSERT_NE(processors, nullptr);
  tools->popup(QPoint(0, 0));
  QApplication::processEvents();
  qextest::SaveShot(tools, "tools-menu");
  tools->hide();
  for (QAction* top : wb.frame()->GetMenu()->actions())
    if (top->menu() && top->text().remove('&') == "Window") {
      top->menu()->popup(QPoint(0, 0));
      QApplication::processEvents();
      qextest::SaveShot(top->menu(), "window-menu");
      top->menu()->hide();
    }

  // "Graphic Options" comes up over the traces.
  QString title;
  qextest::AnswerNextModal<BitmapDlg>([&](BitmapDlg* dialog) {
    title = dialog->windowTitle();
    qextest::SaveShot(dialog, "tools-graphic-options");
    dialog->reject();
  });
  graphic->trigger();
  QApplication::processEvents();
  EXPECT_EQ(title, "Graphic Options");

  // "Processors...": switching the mean remover off there changes the traces.
  ProcBase* mean = nullptr;
  for (ProcBase* p : trace()->GetProcessors())
    if (std::string(p->GetDescr()) == "Cephalic Mean Remover") mean = p;
  ASSERT_NE(mean, nullptr);
  ASSERT_TRUE(mean->GetEnable());
  const QImage before = Picture();
  bool shown = false;
  qextest::AnswerNextModal<TFormProcessors>([&](TFormProcessors* form) {
    shown = true;
    qextest::SaveShot(form, "tools-processors");
    QTreeWidgetItem* row = nullptr;
    for (int i = 0; i < form->lvMonopolar->topLevelItemCount(); ++i)
      if (form->lvMonopolar->topLevelItem(i)->text(0).contains("Mean") ||
          form->lvMonopolar->topLevelItem(i)->text(2).contains("Mean"))
        row = form->lvMonopolar->topLevelItem(i);
    ASSERT_NE(row, nullptr);
    row->setCheckState(0, Qt::Unchecked);
    form->BitBtn1->click();
  });
  processors->trigger();
  QApplication::processEvents();
  EXPECT_TRUE(shown);
  EXPECT_FALSE(mean->GetEnable());
  EXPECT_NE(Picture(), before) << "the traces are drawn from what the processors now give";
}

TEST_F(ViewerMenus, WindowMenuSavesTheViewAsADrawingAndExportsStartInTheRecordingsFolder) {
  QAction* drawing = widgetextras::FindCommand(wb.frame()->GetMenu(), studio::CM_FILESAVE_EMF);
  ASSERT_NE(drawing, nullptr);
  EXPECT_EQ(drawing->text().toStdString(), "Save Current View to MetaFile");
  wb.frame()->UpdateCommands();
  EXPECT_TRUE(drawing->isEnabled());

  boxes.reset();
  qextest::InteractiveScope interactive;
  const QString folder = QFileInfo(QString::fromStdString(path)).absolutePath();
  // Names typed without an extension get the type's, as file dialogs do.
  const std::string dir = qextest::MakeTempDir("views"), out = dir + "traces.svg";
  QString startedIn;
  ChooseFileLater(dir + "traces",
                  [&](QFileDialog* dialog) { startedIn = dialog->directory().absolutePath(); });
  drawing->trigger();
  QApplication::processEvents();
  EXPECT_EQ(startedIn, folder) << "not the program folder";
  std::ifstream svg(out);
  std::stringstream text;
  text << svg.rdbuf();
  EXPECT_NE(text.str().find("<svg"), std::string::npos) << out;

  // The next export starts where the last one went.
  QAction* bitmap = widgetextras::FindCommand(wb.frame()->GetMenu(), studio::CM_FILESAVEBITMAP);
  ASSERT_NE(bitmap, nullptr);
  startedIn.clear();
  ChooseFileLater(dir + "picture",
                  [&](QFileDialog* dialog) { startedIn = dialog->directory().absolutePath(); });
  bitmap->trigger();
  QApplication::processEvents();
  EXPECT_EQ(startedIn.toStdString(), QFileInfo(QString::fromStdString(out)).absolutePath().toStdString());
  EXPECT_EQ(qextest::ReadFile(dir + "picture.bmp").substr(0, 2), "BM");
  EXPECT_FALSE(std::filesystem::exists(dir + "traces") || std::filesystem::exists(dir + "picture"));
}

// A bitmap that cannot be written (the disk is full) names the file and the
// system's reason, and leaves no part of a file behind.
TEST_F(ViewerMenus, ABitmapThatCannotBeWrittenNamesTheFileAndWhy) {
  QAction* bitmap = widgetextras::FindCommand(wb.frame()->GetMenu(), studio::CM_FILESAVEBITMAP);
  ASSERT_NE(bitmap, nullptr);
  wb.frame()->UpdateCommands();
  const std::string dir = qextest::MakeTempDir("bitmapfail"), out = dir + "picture.bmp";
  boxes.reset();
  qextest::InteractiveScope interactive;
  // Boxes are caught from the moment the dialog has been answered.
  std::optional<rawtest::Boxes> seen;
  ChooseFileLater(out, [&](QFileDialog*) { seen.emplace(); });
  {
    qextest::FileSizeLimit full(4096);
    ASSERT_TRUE(full.Set());
    bitmap->trigger();
    QApplication::processEvents();
  }
  ASSERT_TRUE(seen.has_value()) << "no file dialog";
  EXPECT_TRUE(seen->Saw("Unable to Save Bitmap file.\n" + out + ": File too large."))
      << (seen->boxes.empty() ? std::string("no box") : seen->boxes.back().text);
  EXPECT_FALSE(std::filesystem::exists(out));
}

TEST_F(ViewerMenus, TheTraceWindowsMenuNamesTheEventTools) {
  struct Case {
    int id;
    char const* text;
    char const* title;
  };
  const Case cases[] = {
      {TracceEEG::CM_INSERT_THRESHOLD, "Threshold Spot Inserter...", "Threshold Spot Inserter"},
      {TracceEEG::CM_INSERT_TEMPLATE, "Template Matching...", "Template Matching"},
      {TracceEEG::CM_INSERT_ARTIFACT, "Artifact State Inserter...", "Artifact Inserter"},
      {TracceEEG::CM_INSERT_SPOT_LIST, "Spot Inserter From List...",
       "Events insertion from external file description"},
      {TracceEEG::CM_INSERT_STATE_LIST, "State Inserter From List...", "Insert States from a list"},
      {TracceEEG::CM_EVENTS_CALCULATOR, "Events Calculator...", "Events Calculator"},
      {TracceEEG::CM_INSERT_BCI, "Event Inserter for BCI...", "BCI Events Inserter"},
      {TracceEEG::CM_EVENTS_MANAGER, "Events Manager...", "Events Manager"},
  };
  if (QMenu* menu = window->GetChildMenu()) {
    menu->popup(QPoint(0, 0));
    QApplication::processEvents();
    qextest::SaveShot(menu, "trace-window-menu");
    menu->hide();
  }
  qextest::InteractiveScope interactive;
  for (Case const& c : cases) {
    QAction* item = Item(c.id);
    ASSERT_NE(item, nullptr) << c.text;
    EXPECT_EQ(item->text().remove('&').toStdString(), c.text);
    EXPECT_TRUE(item->isEnabled()) << c.text;
    QString title;
    Later<QDialog>([&](QDialog* dialog) {
      title = dialog->windowTitle();
      dialog->reject();
    });
    item->trigger();
    QApplication::processEvents();
    EXPECT_EQ(title.toStdString(), c.title) << c.text;
  }
}

TEST_F(EventTools, TimesFromTheStartAndDurationsAreSpansNotClockTimes) {
  ASSERT_EQ(trace()->GetStartRecTime()->GetString(XTime::dtTimeMs), "16:14:03.794");
  XEventType* s253 = Type("S253", Event::Class::Spot);
  XEventType* s255 = Type("S255", Event::Class::Spot);
  ASSERT_NE(s253, nullptr);
  ASSERT_NE(s255, nullptr);
  const QString a = QString::fromUtf8(s253->GetLabel()), b = QString::fromUtf8(s255->GetLabel());

  qextest::InteractiveScope interactive;
  bool calculated = false;
  qextest::AnswerNextModal<TInserterEventCalculatorForm>([&](TInserterEventCalculatorForm* form) {
    calculated = true;
    // Spot -> Spot, shift 0: copies of S253 in the preview.
    form->pcSourceMode->setCurrentIndex(0);
    ASSERT_NE(Row(form->lvSpot2Spot, a), nullptr);
    Row(form->lvSpot2Spot, a)->setSelected(true);
    form->rbCreateNewType->setChecked(true);
    form->ebNewTypeName->setText("Copy");
    form->BitBtnCreate->click();
    ASSERT_GE(form->lvTemporary->topLevelItemCount(), 2);
    QTreeWidgetItem* first = form->lvTemporary->topLevelItem(0);
    EXPECT_TRUE(form->rbPreviewRelative->isChecked());
    EXPECT_EQ(first->text(1).toStdString(), "00:00:00.486");
    EXPECT_EQ(first->text(2).toStdString(), "00:00:00.486");
    EXPECT_EQ(first->text(3).toStdString(), "00:00:00.000") << "a spot lasts nothing";
    form->rbPreviewAbsolute->setChecked(true);
    EXPECT_EQ(form->lvTemporary->topLevelItem(0)->text(1).toStdString(), "16:14:04.280");
    EXPECT_EQ(form->lvTemporary->topLevelItem(0)->text(3).toStdString(), "00:00:00.000");
    QApplication::processEvents();
    EXPECT_EQ(CutColumns(form->lvTemporary), std::vector<std::string>()) << "the preview's times are whole";
    form->BitBtnClearTmp->click();

    // Spot -> State, Sequence Mode: the two lists show whole type names.
    form->pcSourceMode->setCurrentIndex(1);
    form->rgSp2StSequence->setChecked(true);
    QApplication::processEvents();
    for (QTreeWidget* list : {form->lvSpot2StateBegin, form->lvSpot2StateEnd}) {
      ASSERT_TRUE(list->isVisible());
      ASSERT_GT(list->topLevelItemCount(), 1);
      for (int i = 0; i < list->topLevelItemCount(); ++i) {
        const QString label = list->topLevelItem(i)->text(0);
        EXPECT_GE(list->columnWidth(0), list->fontMetrics().horizontalAdvance(label) + 8)
            << label.toStdString() << " is cut in a column " << list->columnWidth(0) << " wide";
      }
    }
    qextest::SaveShot(form, "calculator-sequence-mode");
    Row(form->lvSpot2StateBegin, a)->setSelected(true);
    Row(form->lvSpot2StateEnd, b)->setSelected(true);
    form->ebNewTypeName->setText("Pair");
    form->BitBtnCreate->click();
    ASSERT_GE(form->lvTemporary->topLevelItemCount(), 1);
    form->rbPreviewRelative->setChecked(true);
    EXPECT_EQ(form->lvTemporary->topLevelItem(0)->text(1).toStdString(), "00:00:00.486");
    EXPECT_EQ(form->lvTemporary->topLevelItem(0)->text(2).toStdString(), "00:00:00.496");
    EXPECT_EQ(form->lvTemporary->topLevelItem(0)->text(3).toStdString(), "00:00:00.010");
    form->BitBtnAddTmp->click();
    form->BitBtn1->click();
  });
  ASSERT_NE(Item(TracceEEG::CM_EVENTS_CALCULATOR), nullptr);
  Item(TracceEEG::CM_EVENTS_CALCULATOR)->trigger();
  QApplication::processEvents();
  ASSERT_TRUE(calculated);
  XEventType* pair = Type("Pair", Event::Class::State);
  ASSERT_NE(pair, nullptr);

  // The template inserter lists the states with their lengths.
  bool listed = false;
  qextest::AnswerNextModal<TInserterCorrelationForm>([&](TInserterCorrelationForm* form) {
    listed = true;
    QTreeWidgetItem* type = Row(form->lvType, "Pair");
    ASSERT_NE(type, nullptr);
    type->setSelected(true);
    ASSERT_GE(form->lvStates->topLevelItemCount(), 1);
    QTreeWidgetItem* first = form->lvStates->topLevelItem(0);
    EXPECT_EQ(first->text(1).toStdString(), "16:14:04.280");
    EXPECT_EQ(first->text(3).toStdString(), "00:00:00.010");
    QApplication::processEvents();
    EXPECT_EQ(CutColumns(form->lvType), std::vector<std::string>());
    EXPECT_EQ(CutColumns(form->lvStates), std::vector<std::string>());
    qextest::SaveShot(form, "template-state-list");
    form->reject();
  });
  Item(TracceEEG::CM_INSERT_TEMPLATE)->trigger();
  QApplication::processEvents();
  EXPECT_TRUE(listed);

  // The Events Manager's list, from the recording's start.
  bool managed = false;
  qextest::AnswerNextModal<TEventSearchForm>([&](TEventSearchForm* form) {
    managed = true;
    form->rbFromStart->setChecked(true);
    QApplication::processEvents();
    bool found = false;
    std::string shown;
    for (int r = 0; r < form->m_Model->rowCount(); ++r) {
      auto text = [&](int c) {
        return form->m_Model->data(form->m_Model->index(r, c), Qt::DisplayRole).toString();
      };
      shown += (text(1) + " " + text(3) + " " + text(4) + "; ").toStdString();
      if (text(1) != "Pair") continue;
      found = true;
      EXPECT_EQ(text(3).toStdString(), "00:00:00.486");
      EXPECT_EQ(text(4).toStdString(), "00:00:00.010");
      break;
    }
    EXPECT_TRUE(found) << shown;
    QApplication::processEvents();
    EXPECT_EQ(CutColumns(form->lvEvents, form->lvEvents->horizontalHeader()), std::vector<std::string>());
    EXPECT_EQ(CutColumns(form->lvEventTypes), std::vector<std::string>());
    qextest::SaveShot(form, "events-manager-columns");
    form->reject();
  });
  Item(TracceEEG::CM_EVENTS_MANAGER)->trigger();
  QApplication::processEvents();
  EXPECT_TRUE(managed);

  // The events manager's text dump.
  ASSERT_EQ(events().DumpEvents(trace()->GetStartRecTime()), 0);
  std::ifstream log(platform::ConfigHome() + "QexStudio/events.log");
  std::string line, pairLine;
  while (std::getline(log, line))
    if (line.find("Pair") != std::string::npos) {
      pairLine = line;
      break;
    }
  EXPECT_NE(pairLine.find("Start: Abs: 16:14:04.280\tRel: 00:00:00.486"), std::string::npos) << pairLine;
  EXPECT_NE(pairLine.find("Duration: 00:00:00.010"), std::string::npos) << pairLine;
}

TEST_F(EventTools, ThresholdInserterSaysOnWhichSignalItDetects) {
  qextest::InteractiveScope interactive;
  QString said;
  bool visible = false;
  qextest::AnswerNextModal<TInserterThresholdForm>([&](TInserterThresholdForm* form) {
    said = form->lblSignal->text();
    visible = form->lblSignal->isVisible();
    QApplication::processEvents();
    EXPECT_EQ(CutColumns(form->lvStates), std::vector<std::string>()) << "the state list's titles are whole";
    qextest::SaveShot(form, "threshold-inserter");
    form->reject();
  });
  Item(TracceEEG::CM_INSERT_THRESHOLD)->trigger();
  QApplication::processEvents();
  EXPECT_TRUE(visible);
  EXPECT_NE(said.indexOf("after the processors"), -1) << said.toStdString();
  EXPECT_NE(said.indexOf("Cephalic Mean Remover"), -1) << said.toStdString();
}

// Recordings of the native format take imported events: a synthetic one of
// 60 s at 256 Hz that allows editing stands in for it here.
TEST(EventLists, ListsThatDoNotFitTheRecordingAreRefusedOrReported) {
  rawtest::Boxes boxes;
  rawtest::TraceWindow tw(60, 4, [](qextest::SyntheticSpec& s) {
    s.caps = {Vx::File::InsertEvents, Vx::File::EditEventList};
  });
  auto item = [&](int id) {
    QMenu* menu = tw.window->GetChildMenu();
    Q_EMIT menu->aboutToShow();
    return widgetextras::FindCommand(menu->actions(), id);
  };
  const std::string dir = qextest::MakeTempDir("lists");
  auto write = [&](char const* name, std::string const& bytes) {
    std::ofstream(dir + name, std::ios::binary) << bytes;
    return dir + name;
  };
  // "Text File (One type)": the rate, the name, the stored samples.
  std::string late = "256 Late";
  for (int i = 0; i < 154; ++i) late += " " + std::to_string(20000 + 100 * i);
  std::string binary(
      "\x7f"
      "ELF\x02\x01\x01\0\0\0\0\0\0\0\0\0",
      16);
  for (int i = 0; i < 64; ++i) binary += std::string("Sym\n\0\x01\x02", 7);
  const std::string latePath = write("late.txt", late),
                    mixedPath = write("mixed.txt", "256 Early 100 30000\n"),
                    binaryPath = write("binary.txt", binary);

  qextest::InteractiveScope interactive;
  EventsManager& events = *tw.rec->GetEvMgr();
  const auto before = events.GetNumEvents();
  // Events Manager... > "Import List..." with "Text File (One type)".
  auto import = [&](std::string const& file) {
    boxes.boxes.clear();
    qextest::AnswerNextModal<TEventSearchForm>([&](TEventSearchForm* form) {
      EXPECT_TRUE(form->BitBtnImportList->isEnabled());
      ChooseFileLater(file,
                      [&](QFileDialog* dialog) { dialog->selectNameFilter(dialog->nameFilters().value(0)); });
      form->BitBtnImportList->click();
      form->reject();
    });
    item(TracceEEG::CM_EVENTS_MANAGER)->trigger();
    QApplication::processEvents();
  };
  import(latePath);
  EXPECT_EQ(events.GetNumEvents(), before) << "nothing lies within the recording";
  EXPECT_TRUE(boxes.Saw("154 events begin after the end of the recording and were left out"));
  import(mixedPath);
  EXPECT_EQ(events.GetNumEvents(), before + 1);
  EXPECT_TRUE(boxes.Saw("1 event begins after the end of the recording and was left out")) << [&] {
    std::string all;
    for (auto const& b : boxes.boxes) all += b.text + " | ";
    return all;
  }();
  import(binaryPath);
  EXPECT_EQ(events.GetNumEvents(), before + 1);
  EXPECT_TRUE(boxes.Saw("not a text file"));

  // The system's own list: of four events one fits; the others are counted
  // by what keeps each out, the first of each named.
  const std::string ownPath = write("four.qev",
                                    "256\r\nGood\r\n1 512 512\r\nNeg\r\n1 -100 -100\r\n"
                                    "Late\r\n1 999999 999999\r\nBack\r\n2 900 800\r\n");
  import(ownPath);
  EXPECT_EQ(events.GetNumEvents(), before + 2);
  EXPECT_TRUE(
      boxes.Saw("3 events of the list were left out: 1 event begins before the start of the recording "
                "(the first: \"Neg\", line 4), 1 event ends before it begins (the first: \"Back\", line "
                "8), 1 event begins after the end of the recording (the first: \"Late\", line 6); 1 event "
                "was added."))
      << [&] {
           std::string all;
           for (auto const& b : boxes.boxes) all += b.text + " | ";
           return all;
         }();

  // Classes other than spot and state: no list could show such events, so
  // they are left out, counted, and no type is made for them.
  const auto types = events.GetNumTypes();
  import(write("classes.qev", "256\r\nZero\r\n0 100 100\r\nNinety\r\n99 200 300\r\nFine\r\n1 600 600\r\n"));
  EXPECT_EQ(events.GetNumEvents(), before + 3);
  EXPECT_EQ(events.GetNumTypes(), types + 1);
  EXPECT_TRUE(
      boxes.Saw("2 events have a class other than 1 (spot) or 2 (state) and were left out (the first: "
                "\"Zero\", line 2); 1 event was added."));

  // The spot-list inserter refuses a binary file and keeps what it had.
  std::string loaded;
  bool processable = true;
  qextest::AnswerNextModal<TInserterListSpotForm>([&](TInserterListSpotForm* form) {
    boxes.boxes.clear();
    ChooseFileLater(binaryPath);
    form->BitBtnLoadFile->click();
    QApplication::processEvents();
    loaded = form->ebLoadedEvents->text().toStdString();
    processable = form->BitBtnProcess->isEnabled();
    form->reject();
  });
  item(TracceEEG::CM_INSERT_SPOT_LIST)->trigger();
  QApplication::processEvents();
  EXPECT_EQ(loaded, "0");
  EXPECT_FALSE(processable);
  EXPECT_TRUE(boxes.Saw("not a text file"));
}

}  // namespace

namespace {

// The Events Manager's command of the trace window's menu, as the menu shows it.
QAction* EventsManagerAction(rawtest::TraceWindow& tw) {
  QMenu* menu = tw.window->GetChildMenu();
  Q_EMIT menu->aboutToShow();
  return widgetextras::FindCommand(menu->actions(), TracceEEG::CM_EVENTS_MANAGER);
}

// The system's own event list, written by "Export List..." with the filter
// it proposes, is read back by "Import List..." whatever filter the dialog
// shows when the file is chosen (its default is the sample-and-name text).
TEST(EventLists, TheOwnListExportedReadsBackUnderTheDefaultFilter) {
  rawtest::Boxes boxes;
  rawtest::TraceWindow tw(60, 4, [](qextest::SyntheticSpec& s) {
    s.caps = {Vx::File::InsertEvents, Vx::File::EditEventList};
    s.events = {{"Beep", Event::Class::Spot, 512, 0},
                {"Beep", Event::Class::Spot, 2048, 0},
                {"Sleep", Event::Class::State, 3000, 1000}};
  });
  QAction* manager = EventsManagerAction(tw);
  ASSERT_NE(manager, nullptr);
  const std::string out = qextest::MakeTempDir("ownlist") + "event_list.qev";
  qextest::InteractiveScope interactive;
  EventsManager& events = *tw.rec->GetEvMgr();
  const auto before = events.GetNumEvents();
  ASSERT_EQ(before, 3u);
  QString exportFilter, importFilter;
  boxes.boxes.clear();
  qextest::AnswerNextModal<TEventSearchForm>([&](TEventSearchForm* form) {
    ChooseFileLater(out, [&](QFileDialog* dialog) { exportFilter = dialog->selectedNameFilter(); });
    form->BitBtnExportList->click();
    // The save dialog is gone before the open dialog is looked for (a minute at most: a busy
    // machine is slow).
    (void)QTest::qWaitFor([&] { return QApplication::activeModalWidget() == form; }, 60000);
    ChooseFileLater(out, [&](QFileDialog* dialog) { importFilter = dialog->selectedNameFilter(); });
    form->BitBtnImportList->click();
    QApplication::processEvents();
    form->reject();
  });
  manager->trigger();
  QApplication::processEvents();
  EXPECT_TRUE(exportFilter.contains("*.qev")) << exportFilter.toStdString();
  EXPECT_TRUE(importFilter.contains("Smpl + Spot Type")) << importFilter.toStdString();
  ASSERT_TRUE(std::filesystem::exists(out));
  EXPECT_EQ(events.GetNumEvents(), 2 * before) << "the list's events are added again";
  for (auto const& box : boxes.boxes) ADD_FAILURE() << box.text;
}

// A list that adds nothing says so, whichever kind of list the file is taken for.
TEST(EventLists, AnEmptyListSaysThatNothingWasAdded) {
  rawtest::Boxes boxes;
  rawtest::TraceWindow tw(60, 4, [](qextest::SyntheticSpec& s) {
    s.caps = {Vx::File::InsertEvents, Vx::File::EditEventList};
    s.events = {{"Beep", Event::Class::Spot, 512, 0}};
  });
  QAction* manager = EventsManagerAction(tw);
  ASSERT_NE(manager, nullptr);
  const std::string dir = qextest::MakeTempDir("emptylist");
  qextest::InteractiveScope interactive;
  for (char const* name : {"empty.txt", "empty.qev", "blank.txt"}) {
    SCOPED_TRACE(name);
    const std::string path = dir + name;
    qextest::WriteFile(path, std::string(name) == "blank.txt" ? "\n\n" : "");
    boxes.boxes.clear();
    qextest::AnswerNextModal<TEventSearchForm>([&](TEventSearchForm* form) {
      ChooseFileLater(path);
      form->BitBtnImportList->click();
      QApplication::processEvents();
      form->reject();
    });
    manager->trigger();
    QApplication::processEvents();
    EXPECT_EQ(tw.rec->GetEvMgr()->GetNumEvents(), 1u);
    ASSERT_FALSE(boxes.boxes.empty());
    EXPECT_NE(boxes.boxes.back().text.find(path), std::string::npos) << boxes.boxes.back().text;
    EXPECT_NE(boxes.boxes.back().text.find("holds no event"), std::string::npos) << boxes.boxes.back().text;
  }
  // "Spot Inserter From List..." > "Load events list from file..." says the
  // same of an empty list, and nothing can be processed.
  for (char const* name : {"empty.txt", "blank.txt"}) {
    SCOPED_TRACE(name);
    const std::string path = dir + name;
    boxes.boxes.clear();
    bool processable = true;
    qextest::AnswerNextModal<TInserterListSpotForm>([&](TInserterListSpotForm* form) {
      ChooseFileLater(path);
      form->BitBtnLoadFile->click();
      QApplication::processEvents();
      processable = form->BitBtnProcess->isEnabled();
      form->reject();
    });
    QMenu* menu = tw.window->GetChildMenu();
    Q_EMIT menu->aboutToShow();
    QAction* spotList = widgetextras::FindCommand(menu->actions(), TracceEEG::CM_INSERT_SPOT_LIST);
    ASSERT_NE(spotList, nullptr);
    spotList->trigger();
    QApplication::processEvents();
    EXPECT_FALSE(processable);
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].text, formkit::EmptyEventListText(path));
  }
}

// The list's save and open dialogs, from the Events Manager's buttons, open as
// wide as the recording's open dialog: the names and every details column whole.
TEST(EventLists, ExportAndImportDialogsOpenWithTheDetailsWhole) {
  rawtest::TraceWindow tw(60, 4, [](qextest::SyntheticSpec& s) {
    s.events = {{"Beep", Event::Class::Spot, 512, 0}};
  });
  QAction* manager = EventsManagerAction(tw);
  ASSERT_NE(manager, nullptr);
  const std::string dir = qextest::MakeTempDir("listwide");
  qextest::WriteFile(dir + "/Subject 12 - resting state, eyes closed.edf", std::string(900, 'x'));
  qextest::WriteFile(dir + "/b.edf", std::string(1536 * 1024 + 77, 'x'));
  syscore::RecordingOpenDialog open(nullptr, "Open");
  qextest::InteractiveScope interactive;
  struct Case {
    QPushButton* TEventSearchForm::*button;
    char const* what;
    char const* shot;
  };
  for (Case const& c :
       {Case{&TEventSearchForm::BitBtnExportList, "Export List", "export-list-save-dialog"},
        Case{&TEventSearchForm::BitBtnImportList, "Import List", "import-list-open-dialog"}}) {
    SCOPED_TRACE(c.what);
    bool seen = false;
    qextest::AnswerNextModal<TEventSearchForm>([&](TEventSearchForm* form) {
      Later<QFileDialog>([&](QFileDialog* dialog) {
        seen = true;
        EXPECT_EQ(dialog->windowTitle().toStdString(), c.what);
        EXPECT_GE(dialog->width(), open.width());
        EXPECT_GE(dialog->height(), open.height());
        qextest::ExpectDetailsWhole(dialog, dir, c.what, true);
        qextest::SaveShot(dialog, c.shot);
        dialog->reject();
      });
      (form->*c.button)->click();
      QApplication::processEvents();
      form->reject();
    });
    manager->trigger();
    QApplication::processEvents();
    EXPECT_TRUE(seen);
  }
}

// "Export List..." under "Custom": the options open with no column ticked on
// first use, and OK then is refused in words instead of writing an empty file.
TEST(EventLists, CustomExportWithoutAColumnIsRefusedAndWritesNothing) {
  rawtest::Boxes boxes;
  rawtest::TraceWindow tw(60, 4, [](qextest::SyntheticSpec& s) {
    s.events = {{"Beep", Event::Class::Spot, 512, 0}};
  });
  QAction* manager = EventsManagerAction(tw);
  ASSERT_NE(manager, nullptr);
  const std::string out = qextest::MakeTempDir("custom") + "custom.txt";
  qextest::InteractiveScope interactive;
  bool stayedOpen = false;
  qextest::AnswerNextModal<TEventSearchForm>([&](TEventSearchForm* form) {
    ChooseFileLater(out, [&](QFileDialog* dialog) { dialog->selectNameFilter("Custom (*.txt)"); });
    Later<TFormEventExport>([&](TFormEventExport* options) {
      options->BitBtnOk->click();
      stayedOpen = options->isVisible();
      options->m_Checks[0]->setChecked(true);
      options->m_Combos[0]->setCurrentIndex(2);  // the event's name
      options->BitBtnOk->click();
    });
    form->BitBtnExportList->click();
    QApplication::processEvents();
    form->reject();
  });
  manager->trigger();
  QApplication::processEvents();
  EXPECT_TRUE(stayedOpen);
  EXPECT_TRUE(boxes.Saw("No column is ticked, so the file would be empty."));
  EXPECT_NE(qextest::ReadFile(out).find("Beep"), std::string::npos) << qextest::ReadFile(out);
}

// "Export List..." with no event in the list: the file would hold the rate
// line alone, whose import adds nothing and says nothing, so the export is
// refused in words before a name is asked for, and no file is written.
TEST(EventLists, ExportWithoutEventsIsRefusedAndWritesNothing) {
  rawtest::Boxes boxes;
  rawtest::TraceWindow tw(60, 4, [](qextest::SyntheticSpec& s) { s.caps = {Vx::File::EditEventList}; });
  QAction* manager = EventsManagerAction(tw);
  ASSERT_NE(manager, nullptr);
  const std::string out = qextest::MakeTempDir("noevents") + "event_list.qev";
  qextest::InteractiveScope interactive;
  bool asked = false;
  qextest::AnswerNextModal<TEventSearchForm>([&](TEventSearchForm* form) {
    ASSERT_EQ(form->m_Model->rowCount(), 0);
    ChooseFileLater(out, [&](QFileDialog*) { asked = true; });
    form->BitBtnExportList->click();
    QApplication::processEvents();
    form->reject();
  });
  manager->trigger();
  QApplication::processEvents();
  EXPECT_FALSE(asked);
  EXPECT_TRUE(boxes.Saw("There are no events to export")) << boxes.boxes.size();
  EXPECT_FALSE(std::filesystem::exists(out));
}

// An annotation with a long name leaves the times in sight: the name's column
// stops short of pushing them out, the whole name in the cell's tip.
TEST(EventLists, ALongEventNameLeavesTheTimesInSight) {
  const std::string name =
      "Stimulus presentation of the left visual hemifield with a high-contrast checkerboard, block 12";
  rawtest::TraceWindow tw(60, 4, [&](qextest::SyntheticSpec& s) {
    s.events = {{name, Event::Class::Spot, 512, 0}, {"Beep", Event::Class::Spot, 2048, 0}};
  });
  QAction* manager = EventsManagerAction(tw);
  ASSERT_NE(manager, nullptr);
  qextest::InteractiveScope interactive;
  bool shown = false;
  qextest::AnswerNextModal<TEventSearchForm>([&](TEventSearchForm* form) {
    shown = true;
    QApplication::processEvents();
    QHeaderView* header = form->lvEvents->horizontalHeader();
    const int viewport = form->lvEvents->viewport()->width();
    for (int c : {3, 4, 5})
      EXPECT_LE(header->sectionViewportPosition(c) + header->sectionSize(c), viewport)
          << form->m_Model->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString().toStdString()
          << " is out of sight";
    QModelIndex cell;
    for (int r = 0; r < form->m_Model->rowCount(); ++r)
      if (form->m_Model->data(form->m_Model->index(r, 1), Qt::DisplayRole).toString().startsWith("Stimulus"))
        cell = form->m_Model->index(r, 1);
    ASSERT_TRUE(cell.isValid());
    EXPECT_EQ(form->m_Model->data(cell, Qt::ToolTipRole).toString().toStdString(), name);
    qextest::SaveShot(form, "events-manager-long-name");
    form->reject();
  });
  manager->trigger();
  QApplication::processEvents();
  EXPECT_TRUE(shown);
}

}  // namespace

namespace {

// The calculator's copies of every S253 under a new spot type "Copy"; the
// number of copies.
int CopyS253(QAction* calculator, QString const& s253) {
  int added = 0;
  qextest::InteractiveScope interactive;
  qextest::AnswerNextModal<TInserterEventCalculatorForm>([&](TInserterEventCalculatorForm* form) {
    form->pcSourceMode->setCurrentIndex(0);
    QTreeWidgetItem* row = nullptr;
    for (int i = 0; i < form->lvSpot2Spot->topLevelItemCount(); ++i)
      if (form->lvSpot2Spot->topLevelItem(i)->text(0) == s253) row = form->lvSpot2Spot->topLevelItem(i);
    ASSERT_NE(row, nullptr);
    row->setSelected(true);
    form->rbCreateNewType->setChecked(true);
    form->ebNewTypeName->setText("Copy");
    form->BitBtnCreate->click();
    added = form->lvTemporary->topLevelItemCount();
    form->BitBtnAddTmp->click();
    form->BitBtn1->click();
  });
  calculator->trigger();
  QApplication::processEvents();
  return added;
}

}  // namespace

// A BrainVision recording's marker file is read, never written: closing it
// with events the calculator added says so and how many go, and offers the
// event export, which writes them to an event list.
TEST_F(EventTools, ClosingAFileThatCannotStoreEventsOffersToExportTheAddedOnes) {
  XEventType* s253 = Type("S253", Event::Class::Spot);
  ASSERT_NE(s253, nullptr);
  const unsigned long long before = events().GetNumEvents();
  const int added = CopyS253(Item(TracceEEG::CM_EVENTS_CALCULATOR), QString::fromUtf8(s253->GetLabel()));
  ASSERT_GE(added, 2);
  ASSERT_EQ(events().GetNumEvents(), before + static_cast<unsigned long long>(added));

  // Answered with its default, Yes, the question leads to the export's file
  // dialog; the list written there holds the added events.
  boxes.reset();
  const std::string out = qextest::MakeTempDir("unstored") + "kept.qev";
  QString question;
  QString dialogTitle;
  {
    qextest::InteractiveScope interactive;
    Later<QMessageBox>([&](QMessageBox* box) {
      question = box->text();
      EXPECT_EQ(box->defaultButton(), box->button(QMessageBox::Yes));
      qextest::SaveShot(box, "close-unstored-events-question");
      ChooseFileLater(out, [&](QFileDialog* dialog) { dialogTitle = dialog->windowTitle(); });
      box->button(QMessageBox::Yes)->click();
    });
    QAction* close = widgetextras::FindCommand(wb.frame()->GetMenu(), studio::CM_FILECLOSE);
    ASSERT_NE(close, nullptr);
    close->trigger();
    QApplication::processEvents();
  }
  EXPECT_FALSE(GW().m_bDataOpen);
  EXPECT_NE(question.toStdString().find(std::to_string(added) + " events were added to this recording"),
            std::string::npos)
      << question.toStdString();
  EXPECT_NE(question.toStdString().find("whose marker file (.vmrk) is read but never written"),
            std::string::npos)
      << question.toStdString();
  EXPECT_EQ(question.toStdString().find("cannot store events"), std::string::npos);
  EXPECT_NE(question.toStdString().find("\"Export List...\" of the Events Manager"), std::string::npos);
  EXPECT_NE(
      question.toStdString().find("\"Import List...\" of the Events Manager adds to the recording when it "
                                  "is open again"),
      std::string::npos)
      << question.toStdString();
  EXPECT_EQ(dialogTitle.toStdString(), "Export List");
  std::ifstream kept(out);
  std::string line;
  int copies = 0, others = 0;
  while (std::getline(kept, line))
    if (line.find("Copy") != std::string::npos)
      ++copies;
    else if (line.find("S253") != std::string::npos || line.find("S255") != std::string::npos)
      ++others;
  EXPECT_GE(copies, added) << out;
  EXPECT_EQ(others, 0) << "only the added events are exported";
}

// The close question offers Cancel, and so does the export it leads to: on
// every road that closes the recording (File > "Close the current file", the
// open of another file, the program's exit), a user who cancels the question,
// or the export's file dialog, keeps the recording with the events added.
TEST_F(EventTools, CancellingTheAddedEventsQuestionOrItsExportKeepsTheRecording) {
  XEventType* s253 = Type("S253", Event::Class::Spot);
  ASSERT_NE(s253, nullptr);
  const int added = CopyS253(Item(TracceEEG::CM_EVENTS_CALCULATOR), QString::fromUtf8(s253->GetLabel()));
  ASSERT_GE(added, 2);
  const unsigned long long count = events().GetNumEvents();
  const std::string other = rawtest::SharedFile("edf/test_generator.edf");
  QEX_SKIP_OR_FAIL_WITHOUT(other);
  boxes.reset();

  // The question, its buttons noted, answered with Cancel from the keyboard
  // (Escape where the focus is) or with Yes and a cancelled file dialog.
  struct Seen {
    bool asked = false, cancelOffered = false, dialog = false;
  };
  auto answer = [](Seen& seen, bool viaExport) {
    Later<QMessageBox>([&seen, viaExport](QMessageBox* box) {
      seen.asked = box->text().contains("added to this recording");
      seen.cancelOffered = box->button(QMessageBox::Cancel) != nullptr;
      if (!viaExport) {
        if (!QTest::qWaitForWindowActive(box)) box->activateWindow();
        QWidget* focus = QApplication::focusWidget();
        QTest::keyClick(focus ? focus : box, Qt::Key_Escape);
        return;
      }
      Later<QFileDialog>([&seen](QFileDialog* dialog) {
        seen.dialog = true;
        static_cast<QDialog*>(dialog)->reject();
      });
      box->button(QMessageBox::Yes)->click();
    });
  };
  QAction* close = widgetextras::FindCommand(wb.frame()->GetMenu(), studio::CM_FILECLOSE);
  QAction* exit = widgetextras::FindCommand(wb.frame()->GetMenu(), studio::CM_FILE_EXIT);
  ASSERT_NE(close, nullptr);
  ASSERT_NE(exit, nullptr);
  struct Road {
    char const* name;
    bool viaExport;
    std::function<void(Seen&)> go;
  };
  const Road roads[] = {
      {"close, Cancel", false,
       [&](Seen& seen) {
         answer(seen, false);
         close->trigger();
       }},
      {"close, export cancelled", true,
       [&](Seen& seen) {
         answer(seen, true);
         close->trigger();
       }},
      {"open of another file, Cancel", false,
       [&](Seen& seen) {
         answer(seen, false);
         rawtest::OpenThroughItem(wb.OpenItem(), other);
       }},
      {"exit, Cancel", false,
       [&](Seen& seen) {
         // The program's own "quit?" first, answered Yes.
         Later<QMessageBox>([&](QMessageBox* quit) {
           answer(seen, false);
           quit->button(QMessageBox::Yes)->click();
         });
         exit->trigger();
         QTest::qWait(50);
       }},
  };
  for (Road const& road : roads) {
    SCOPED_TRACE(road.name);
    Seen seen;
    {
      qextest::InteractiveScope interactive;
      road.go(seen);
      QApplication::processEvents();
      (void)QTest::qWaitFor([&] { return seen.asked && !QApplication::activeModalWidget(); }, 5000);
    }
    EXPECT_TRUE(seen.asked);
    EXPECT_TRUE(seen.cancelOffered);
    EXPECT_EQ(seen.dialog, road.viaExport);
    EXPECT_TRUE(wb.frame()->isVisible());
    ASSERT_TRUE(GW().m_bDataOpen);
    ASSERT_EQ(*GW().GetWinBegin(), window);
    EXPECT_EQ(std::string(wb.client()->GetDataRecord().GetFileName()), path);
    EXPECT_EQ(events().GetNumEvents(), count);
    EXPECT_EQ(events().GetNumAddedEvents(), static_cast<unsigned long long>(added));
  }
  boxes.emplace();
}

// "Export List..." of the Events Manager writing every event added keeps
// them: the close asks no more. A filtered list that leaves them out keeps
// the question.
TEST_F(EventTools, AnExportOfEveryAddedEventSparesTheCloseQuestion) {
  XEventType* s253 = Type("S253", Event::Class::Spot);
  ASSERT_NE(s253, nullptr);
  const int added = CopyS253(Item(TracceEEG::CM_EVENTS_CALCULATOR), QString::fromUtf8(s253->GetLabel()));
  ASSERT_GE(added, 2);
  const std::string dir = qextest::MakeTempDir("exportedadded");
  // The list exported as a user does, the type "Copy" of the added events
  // unticked first when `withoutCopies`.
  auto exportList = [&](std::string const& out, bool withoutCopies) {
    qextest::InteractiveScope interactive;
    qextest::AnswerNextModal<TEventSearchForm>([&](TEventSearchForm* form) {
      if (withoutCopies)
        for (int i = 0; i < form->lvEventTypes->topLevelItemCount(); ++i)
          if (QTreeWidgetItem* item = form->lvEventTypes->topLevelItem(i); item->text(0) == "Copy")
            item->setCheckState(0, Qt::Unchecked);
      ChooseFileLater(out);
      form->BitBtnExportList->click();
      QApplication::processEvents();
      form->reject();
    });
    Item(TracceEEG::CM_EVENTS_MANAGER)->trigger();
    QApplication::processEvents();
    ASSERT_TRUE(std::filesystem::exists(out)) << out;
  };
  exportList(dir + "filtered.qev", true);
  EXPECT_EQ(qextest::ReadFile(dir + "filtered.qev").find("Copy"), std::string::npos);
  EXPECT_EQ(viewercore::UnstoredEventCount(*recording), static_cast<unsigned long long>(added));

  exportList(dir + "all.qev", false);
  EXPECT_NE(qextest::ReadFile(dir + "all.qev").find("Copy"), std::string::npos);
  boxes->boxes.clear();
  widgetextras::FindCommand(wb.frame()->GetMenu(), studio::CM_FILECLOSE)->trigger();
  QApplication::processEvents();
  EXPECT_FALSE(GW().m_bDataOpen);
  EXPECT_FALSE(boxes->Saw("added to this recording"));
}

// Without added events the close asks nothing more.
TEST_F(EventTools, ClosingWithoutAddedEventsAsksNothing) {
  QAction* close = widgetextras::FindCommand(wb.frame()->GetMenu(), studio::CM_FILECLOSE);
  ASSERT_NE(close, nullptr);
  close->trigger();
  QApplication::processEvents();
  EXPECT_FALSE(GW().m_bDataOpen);
  EXPECT_FALSE(boxes->Saw("added to this recording"));
}

// What the close question promises holds: the exported list of added events
// goes back into the BrainVision recording, whose marker file is never written,
// through "Import List..." of the Events Manager while it is open.
TEST_F(EventTools, AnExportedListImportsIntoARecordingThatCannotStoreEvents) {
  ASSERT_FALSE(recording->IsFileCapableOf(Vx::File::EditEventList));
  const std::string list = qextest::MakeTempDir("reimport") + "kept.qev";
  std::ofstream(list, std::ios::binary) << "1000\r\nCopy\r\n1 486 486\r\nCopy\r\n1 496 496\r\n";
  const unsigned long long before = events().GetNumEvents();
  bool importable = false;
  boxes->boxes.clear();
  qextest::InteractiveScope interactive;
  qextest::AnswerNextModal<TEventSearchForm>([&](TEventSearchForm* form) {
    importable = form->BitBtnImportList->isEnabled();
    EXPECT_FALSE(form->RemoveEventsByTypeBtn->isEnabled()) << "the rest of the editing stays off";
    if (importable) {
      ChooseFileLater(list);
      form->BitBtnImportList->click();
    }
    form->reject();
  });
  Item(TracceEEG::CM_EVENTS_MANAGER)->trigger();
  QApplication::processEvents();
  EXPECT_TRUE(importable);
  EXPECT_EQ(events().GetNumEvents(), before + 2);
  XEventType* copy = Type("Copy", Event::Class::Spot);
  ASSERT_NE(copy, nullptr);
  std::list<XSingleEvent*> copies;
  events().GetEventsOfType(copies, copy, true);
  ASSERT_EQ(copies.size(), 2u);
  EXPECT_EQ(trace()->GetSample(copies.front()->GetBeginTime(), Sample::Real, 0), 486u);
  for (auto const& box : boxes->boxes) ADD_FAILURE() << box.text;
}

// The navigator above the traces follows the events the session adds, at
// once as the traces do: the strip on screen after the calculator's OK and
// after an imported list is the one a fresh drawing gives, with their marks.
TEST_F(EventTools, NavigatorDrawsTheEventsTheCalculatorAndAnImportAdd) {
  Navigator* nav = window->GetNavigator();
  ASSERT_NE(nav, nullptr);
  ASSERT_TRUE(window->IsNavigatorShown());
  auto marksOf = [&](char const* label) {
    int n = 0;
    for (NavigatorBar* bar : {nav->GetFileBar(), nav->GetTraceBar()})
      if (bar)
        for (auto const& [e, rect] : bar->SpotEvents()) n += std::string(e->GetType()->GetLabel()) == label;
    return n;
  };
  // What the strip last painted, against what it paints now.
  auto shownIsCurrent = [&] {
    QApplication::processEvents();
    const QImage shown = nav->GetImage().convertToFormat(QImage::Format_RGB32);
    return shown == nav->grab().toImage().convertToFormat(QImage::Format_RGB32);
  };
  ASSERT_TRUE(shownIsCurrent());
  ASSERT_EQ(marksOf("Copy"), 0);

  XEventType* s253 = Type("S253", Event::Class::Spot);
  ASSERT_NE(s253, nullptr);
  const int added = CopyS253(Item(TracceEEG::CM_EVENTS_CALCULATOR), QString::fromUtf8(s253->GetLabel()));
  ASSERT_GE(added, 2);
  EXPECT_TRUE(shownIsCurrent()) << "after the calculator's OK";
  EXPECT_EQ(marksOf("Copy"), added);

  const std::string list = qextest::MakeTempDir("navimport") + "late.qev";
  std::ofstream(list, std::ios::binary) << "1000\r\nLate\r\n1 1500 1500\r\nLate\r\n1 2500 2500\r\n";
  qextest::InteractiveScope interactive;
  qextest::AnswerNextModal<TEventSearchForm>([&](TEventSearchForm* form) {
    ChooseFileLater(list);
    form->BitBtnImportList->click();
    form->reject();
  });
  Item(TracceEEG::CM_EVENTS_MANAGER)->trigger();
  EXPECT_TRUE(shownIsCurrent()) << "after the import";
  EXPECT_EQ(marksOf("Late"), 2);
  qextest::SaveShot(window->GetWindowBitmap(), "navigator_added_events");
}

namespace {

// A native recording of 10 s opened in the workbench, with one "Mark" event
// imported through the Events Manager's Import List...: the traces window.
TracceEEG* OpenNativeWithOneImportedEvent(rawtest::Workbench& wb, std::string const& dir) {
  qextest::NativeSpec spec;
  spec.seconds = 10;
  if (qextest::WriteNative(dir + "rec.qex", spec) != 0) return nullptr;
  const std::string list = dir + "added.qev";
  std::ofstream(list, std::ios::binary) << "256\r\nMark\r\n1 300 300\r\n";
  {
    rawtest::Boxes boxes;
    if (!wb.Open(dir + "rec.qex")) return nullptr;
  }
  auto* window = dynamic_cast<TracceEEG*>(*GW().GetWinBegin());
  QMenu* menu = window ? window->GetChildMenu() : nullptr;
  if (!menu) return nullptr;
  qextest::InteractiveScope interactive;
  qextest::AnswerNextModal<TEventSearchForm>([&](TEventSearchForm* form) {
    ChooseFileLater(list);
    form->BitBtnImportList->click();
    form->reject();
  });
  Q_EMIT menu->aboutToShow();
  widgetextras::FindCommand(menu->actions(), TracceEEG::CM_EVENTS_MANAGER)->trigger();
  QApplication::processEvents();
  return window;
}

}  // namespace

// Closing a native recording whose events were changed asks whether to save
// them over the recording's traces: the window goes once the question is
// answered.
TEST(EventsOnClose, TheSaveQuestionIsAskedOverTheRecordingsWindow) {
  rawtest::Workbench wb;
  TracceEEG* window = OpenNativeWithOneImportedEvent(wb, qextest::MakeTempDir("closeask"));
  ASSERT_NE(window, nullptr);
  ASSERT_EQ(window->GetRecording()->GetEvMgr()->GetNumAddedEvents(), 1u);
  rawtest::Boxes boxes;

  bool asked = false, shown = false;
  QPointer<TracceEEG> watched(window);
  auto previous = platform::SetBoxSink([&](platform::BoxRequest const& r) {
    if (r.text.find("The Events Table has been modified") != std::string::npos) {
      asked = true;
      shown = watched && watched->isVisible() && GW().GetNumWindows() > 0;
    }
    return platform::BoxAnswer::No;
  });
  QAction* close = widgetextras::FindCommand(wb.frame()->GetMenu(), studio::CM_FILECLOSE);
  ASSERT_NE(close, nullptr);
  close->trigger();
  QApplication::processEvents();
  platform::SetBoxSink(previous);
  EXPECT_TRUE(asked);
  EXPECT_TRUE(shown) << "the traces had gone behind the question";
  EXPECT_FALSE(GW().m_bDataOpen);
  EXPECT_TRUE(watched.isNull() || !watched->isVisible());
}

// File > Exit with events imported into a native recording: the program's
// "quit?" (Yes), then the events' question once. No ends without writing
// them; Yes writes them into the recording, then ends.
TEST(EventsOnClose, ExitAsksOnceForTheAddedEvents) {
  for (const bool save : {false, true}) {
    SCOPED_TRACE(save ? "Yes" : "No");
    const std::string dir = qextest::MakeTempDir("exitask");
    rawtest::Workbench wb;
    TracceEEG* window = OpenNativeWithOneImportedEvent(wb, dir);
    ASSERT_NE(window, nullptr);
    ASSERT_EQ(window->GetRecording()->GetEvMgr()->GetNumAddedEvents(), 1u);
    qextest::InteractiveScope interactive;

    // Every question answered as it shows: Yes to "quit?", `save` to the events'.
    std::vector<QString> asked;
    QPointer<QMessageBox> seen;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (!box || box == seen) return;
      seen = box;
      asked.push_back(box->text());
      const bool yes = box->text().contains("quit") || save;
      QTest::mouseClick(box->button(yes ? QMessageBox::Yes : QMessageBox::No), Qt::LeftButton);
    });
    watch.start(10);
    QAction* exit = widgetextras::FindCommand(wb.frame()->GetMenu(), studio::CM_FILE_EXIT);
    ASSERT_NE(exit, nullptr);
    exit->trigger();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !wb.frame()->isVisible(); }, 60000));
    watch.stop();
    ASSERT_EQ(asked.size(), 2u) << (asked.empty() ? "" : asked.back().toStdString());
    EXPECT_TRUE(asked[0].contains("quit"));
    EXPECT_TRUE(asked[1].startsWith("The Events Table has been modified.")) << asked[1].toStdString();
    EXPECT_FALSE(GW().m_bDataOpen);

    // The recording opened again holds the event only after Yes.
    int result = 0;
    auto again = qextest::OpenNative(dir + "rec.qex", result);
    ASSERT_EQ(result, 0);
    bool marked = false;
    for (auto it = again->GetEvMgr()->GetEventBegin(); it != again->GetEvMgr()->GetEventEnd(); ++it)
      marked |= std::string((*it)->GetName()) == "Mark";
    EXPECT_EQ(marked, save);
  }
}

// The artifact inserter refuses a negative threshold with Rectify in the
// threshold inserter's words, and proposes nothing.
TEST_F(EventTools, ArtifactInserterRefusesANegativeThresholdWithRectifyAsTheThresholdInserterDoes) {
  auto typeNegative = [](QSpinBox* box) {
    box->setFocus();
    QApplication::processEvents();
    QWidget* focus = QApplication::focusWidget();
    QTest::keyClick(focus, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(focus, "-20");
    QTest::keyClick(focus, Qt::Key_Tab);
  };
  qextest::InteractiveScope interactive;
  std::string thresholdSaid, artifactSaid;
  int proposed = -1;
  bool insertable = true;
  qextest::AnswerNextModal<TInserterThresholdForm>([&](TInserterThresholdForm* form) {
    form->cbAbsValue->setChecked(true);
    if (form->lbChannels->count() > 0) form->lbChannels->item(0)->setSelected(true);
    typeNegative(form->udThresholdValue);
    boxes->boxes.clear();
    form->BitBtnFind->click();
    if (!boxes->boxes.empty()) thresholdSaid = boxes->boxes.back().text;
    form->reject();
  });
  Item(TracceEEG::CM_INSERT_THRESHOLD)->trigger();
  QApplication::processEvents();
  qextest::AnswerNextModal<TInserterArtifactForm>([&](TInserterArtifactForm* form) {
    EXPECT_TRUE(form->cbAbsValue->isChecked());
    typeNegative(form->udThresholdValue);
    EXPECT_EQ(form->udThresholdValue->value(), -20);
    boxes->boxes.clear();
    form->BitBtnFind->click();
    if (!boxes->boxes.empty()) artifactSaid = boxes->boxes.back().text;
    proposed = form->lvEvents->topLevelItemCount();
    insertable = form->BitBtnSaveAndClose->isEnabled();
    form->reject();
  });
  Item(TracceEEG::CM_INSERT_ARTIFACT)->trigger();
  QApplication::processEvents();
  EXPECT_NE(thresholdSaid.find("is below 0, and with Rectify"), std::string::npos) << thresholdSaid;
  EXPECT_EQ(artifactSaid, thresholdSaid);
  EXPECT_EQ(proposed, 0);
  EXPECT_FALSE(insertable);
}

// A 60-character annotation beside short names: the lists of types and events
// cut the name with an ellipsis, its tip whole, and keep every other column
// (class, count, seconds, begin, end) whole and in sight; the event
// calculator's sources keep the name whole and scroll sideways.
TEST(EventLists, ALongEventNameLeavesTheCountsInSight) {
  const QString name = QStringLiteral("Eyes closed, resting, after the second photic stimulation run");
  ASSERT_GE(name.size(), 60);
  rawtest::TraceWindow tw(60, 4, [&](qextest::SyntheticSpec& s) {
    s.events = {{name.toStdString(), Event::Class::Spot, 512, 0},
                {name.toStdString(), Event::Class::Spot, 900, 0},
                {"Beep", Event::Class::Spot, 2048, 0}};
  });
  // The columns but the name whole and in sight, the name's tip whole.
  auto check = [&name](QTreeView* list, char const* what) {
    SCOPED_TRACE(what);
    QApplication::processEvents();
    QHeaderView* header = list->header();
    std::vector<std::string> cut = CutColumns(list);
    cut.erase(std::remove(cut.begin(), cut.end(),
                          list->model()->headerData(0, Qt::Horizontal).toString().toStdString()),
              cut.end());
    EXPECT_EQ(cut, std::vector<std::string>());
    for (int c = 1; c < header->count(); ++c)
      EXPECT_LE(header->sectionViewportPosition(c) + header->sectionSize(c), list->viewport()->width())
          << list->model()->headerData(c, Qt::Horizontal).toString().toStdString() << " is out of sight";
    QModelIndex cell;
    for (int r = 0; r < list->model()->rowCount() && !cell.isValid(); ++r)
      if (list->model()->index(r, 0).data().toString() == name) cell = list->model()->index(r, 0);
    ASSERT_TRUE(cell.isValid());
    list->scrollTo(cell);
    const QPoint at = list->visualRect(cell).center();
    QHelpEvent tip(QEvent::ToolTip, at, list->viewport()->mapToGlobal(at));
    QApplication::sendEvent(list->viewport(), &tip);
    EXPECT_EQ(QToolTip::text(), name);
    QToolTip::hideText();
  };

  // The side bar's lists of types and of events, in a window of a usual screen.
  tw.host->window()->resize(1280, 900);
  QApplication::processEvents();
  tw.window->CreateSideBar();
  QApplication::processEvents();
  TSideBarFormTrax* bar = tw.window->GetSideBar();
  TFormListenerEvents* page = tw.window->GetEventsPage();
  ASSERT_NE(bar, nullptr);
  ASSERT_NE(page, nullptr);
  for (int tab = 0; tab < bar->pgSideBar->count(); ++tab)
    if (bar->pgSideBar->widget(tab)->isAncestorOf(page->lvEventType)) bar->pgSideBar->setCurrentIndex(tab);
  check(page->lvEventType, "side bar's types");
  check(page->lvEventInstance, "side bar's events");
  qextest::SaveShot(bar, "sidebar-events-long-name");

  QMenu* menu = tw.window->GetChildMenu();
  Q_EMIT menu->aboutToShow();
  qextest::InteractiveScope interactive;
  bool managed = false, calculated = false;
  qextest::AnswerNextModal<TEventSearchForm>([&](TEventSearchForm* form) {
    managed = true;
    check(form->lvEventTypes, "Events Manager's types");
    qextest::SaveShot(form, "events-manager-types-long-name");
    form->reject();
  });
  widgetextras::FindCommand(menu->actions(), TracceEEG::CM_EVENTS_MANAGER)->trigger();
  QApplication::processEvents();
  qextest::AnswerNextModal<TInserterEventCalculatorForm>([&](TInserterEventCalculatorForm* form) {
    calculated = true;
    form->pcSourceMode->setCurrentIndex(0);
    // The calculator's sources keep every name whole, the long one too: the
    // list scrolls sideways to the counts.
    QApplication::processEvents();
    QTreeView* sources = form->lvSpot2Spot;
    EXPECT_EQ(CutColumns(sources), std::vector<std::string>()) << "calculator's sources";
    QHeaderView* header = sources->header();
    const int reach = sources->viewport()->width() + sources->horizontalScrollBar()->maximum() -
                      sources->horizontalScrollBar()->value();
    for (int c = 0; c < header->count(); ++c)
      EXPECT_LE(header->sectionViewportPosition(c) + header->sectionSize(c), reach)
          << sources->model()->headerData(c, Qt::Horizontal).toString().toStdString() << " cannot be reached";
    qextest::SaveShot(form, "calculator-long-name");
    form->reject();
  });
  widgetextras::FindCommand(menu->actions(), TracceEEG::CM_EVENTS_CALCULATOR)->trigger();
  QApplication::processEvents();
  EXPECT_TRUE(managed);
  EXPECT_TRUE(calculated);
}

namespace {

// MNE's reading of a BrainVision recording (vmrk_markers_mne.py): its date
// line and one line a marker.
std::vector<std::string> MneMarkers(std::string const& vhdr) {
  std::string out;
  const std::string command =
      "/usr/bin/python3 " + std::string(QEX_TEST_SOURCE_DIR) + "/vmrk_markers_mne.py '" + vhdr + "'";
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buf[512];
    while (size_t n = fread(buf, 1, sizeof buf, pipe)) out.append(buf, n);
    pclose(pipe);
  }
  std::vector<std::string> lines;
  std::istringstream in(out);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The recording's events: label, class and stored samples of both ends.
std::multiset<std::string> EventKeys(EEGFileInfoType& recording) {
  std::multiset<std::string> keys;
  EventsManager& events = *recording.GetEvMgr();
  for (auto it = events.GetEventBegin(); it != events.GetEventEnd(); ++it)
    keys.insert(std::string((*it)->GetName()) + "/" + std::to_string((*it)->GetClass()) + "/" +
                std::to_string(recording.GetTIT()->GetSample((*it)->GetBeginTime(), Sample::Real, 0)) + "/" +
                std::to_string(recording.GetTIT()->GetSample((*it)->GetEndTime(), Sample::Real, 0)));
  return keys;
}

}  // namespace

// "Export List..." of the Events Manager under "Brain Vision Analyzer" gives
// back a BrainVision recording's markers: one line a marker, at the same
// positions, with the same sizes and names, and a "New Segment" with the
// recording's date for its start and after each pause. The recording's
// header pointed at the exported file reads, in the suite and in MNE, as the
// source does.
TEST(EventLists, BrainVisionMarkersExportedGiveTheSourcesMarkersBack) {
  QEX_SKIP_OR_FAIL_WITHOUT_PYTHON("mne");
  struct Case {
    char const* file;
    bool sizes;  // a marker at position 0, before the first sample, MNE cuts to no size
  };
  for (Case const c : {Case{"brainvision/test.vhdr", true}, Case{"ant/test_CA_208_start_stop.vhdr", false},
                       Case{"ant/test-na-271.vhdr", false}}) {
    SCOPED_TRACE(c.file);
    const std::string source = rawtest::SharedFile(c.file);
    QEX_SKIP_OR_FAIL_WITHOUT(source);
    // The header again, beside the source's samples, naming the exported markers.
    const std::filesystem::path from(source);
    const std::string dir = qextest::MakeTempDir("vmrkexport");
    const std::string stem = from.stem().string();
    std::filesystem::create_symlink(from.parent_path() / (stem + ".eeg"), dir + "/" + stem + ".eeg");
    std::string header = qextest::ReadFile(source);
    const size_t at = header.find("MarkerFile=");
    ASSERT_NE(at, std::string::npos);
    header.replace(at, header.find_first_of("\r\n", at) - at, "MarkerFile=exported.vmrk");
    const std::string copy = dir + "/" + stem + ".vhdr";
    std::ofstream(copy, std::ios::binary) << header;

    std::multiset<std::string> before, after;
    std::pair<size_t, size_t> pauses;
    {
      rawtest::Boxes boxes;
      rawtest::Workbench wb;
      ASSERT_TRUE(wb.Open(source));
      auto* window = dynamic_cast<TracceEEG*>(*GW().GetWinBegin());
      ASSERT_NE(window, nullptr);
      before = EventKeys(*window->GetRecording());
      pauses.first = window->GetRecording()->GetTIT()->GetPauseList().size();
      QMenu* menu = window->GetChildMenu();
      Q_EMIT menu->aboutToShow();
      QAction* manager = widgetextras::FindCommand(menu->actions(), TracceEEG::CM_EVENTS_MANAGER);
      ASSERT_NE(manager, nullptr);
      qextest::InteractiveScope interactive;
      qextest::AnswerNextModal<TEventSearchForm>([&](TEventSearchForm* form) {
        ChooseFileLater(dir + "/exported.vmrk", [](QFileDialog* dialog) {
          dialog->selectNameFilter("Brain Vision Analyzer (*.vmrk)");
        });
        form->BitBtnExportList->click();
        QApplication::processEvents();
        form->reject();
      });
      manager->trigger();
      QApplication::processEvents();
      ASSERT_TRUE(std::filesystem::exists(dir + "/exported.vmrk"));
      // It names the recording's data file, as the source's marker file does.
      EXPECT_NE(qextest::ReadFile(dir + "/exported.vmrk").find("\r\nDataFile=" + stem + ".eeg\r\n"),
                std::string::npos)
          << qextest::ReadFile(dir + "/exported.vmrk");
      ASSERT_TRUE(wb.Open(copy));
      auto* again = dynamic_cast<TracceEEG*>(*GW().GetWinBegin());
      ASSERT_NE(again, nullptr);
      after = EventKeys(*again->GetRecording());
      pauses.second = again->GetRecording()->GetTIT()->GetPauseList().size();
      wb.client()->CmFileClose();
    }
    EXPECT_EQ(after, before);
    EXPECT_EQ(pauses.second, pauses.first) << "a segment after each pause";

    std::vector<std::string> theirs = MneMarkers(source), ours = MneMarkers(copy);
    ASSERT_FALSE(theirs.empty());
    ASSERT_FALSE(ours.empty());
    EXPECT_EQ(ours.front(), theirs.front()) << "the date";
    EXPECT_NE(ours.front(), "DATE\tnone");
    auto markers = [&](std::vector<std::string> lines) {
      std::multiset<std::string> out;
      for (size_t i = 1; i < lines.size(); ++i) {
        std::vector<std::string> f;
        std::istringstream fields(lines[i]);
        for (std::string x; std::getline(fields, x, '\t');) f.push_back(x);
        if (f.size() == 4) out.insert(f[1] + " " + (c.sizes ? f[2] : "") + " " + f[3]);
      }
      return out;
    };
    EXPECT_EQ(markers(ours), markers(theirs)) << qextest::ReadFile(dir + "/exported.vmrk");
  }
}

// A BrainVision recording converted into a native file (whose events the
// Events Manager edits and stores): "Export List..." under "Brain Vision
// Analyzer" writes each marker once, with its type, description and size, as
// MNE reads the source; once the user has removed the events of a
// description ("S255", "Remove Selected ..."), its markers are gone from the
// export, their type's twins ("Stimulus" at the same samples) with them.
TEST(EventLists, BrainVisionMarkersOfANativeRecordingAreExportedOnceAndRemovedWithTheirTwins) {
  QEX_SKIP_OR_FAIL_WITHOUT_PYTHON("mne");
  const std::string source = rawtest::SharedFile("brainvision/test.vhdr");
  QEX_SKIP_OR_FAIL_WITHOUT(source);
  const std::filesystem::path from(source);
  const std::string dir = qextest::MakeTempDir("vmrknative");
  rawtest::Boxes boxes;
  rawtest::Workbench wb;
  ASSERT_TRUE(wb.Open(source));
  {
    auto* window = dynamic_cast<TracceEEG*>(*GW().GetWinBegin());
    ASSERT_NE(window, nullptr);
    transcode::Settings s;
    s.driver = "QexFormat.QXD";
    ASSERT_TRUE(transcode::Convert(*window->GetRecording(), dir + "/rec.qex", s).ok);
    wb.client()->CmFileClose();
  }
  ASSERT_TRUE(wb.Open(dir + "/rec.qex"));
  auto* window = dynamic_cast<TracceEEG*>(*GW().GetWinBegin());
  ASSERT_NE(window, nullptr);
  QMenu* menu = window->GetChildMenu();
  Q_EMIT menu->aboutToShow();
  QAction* manager = widgetextras::FindCommand(menu->actions(), TracceEEG::CM_EVENTS_MANAGER);
  ASSERT_NE(manager, nullptr);
  qextest::InteractiveScope interactive;
  size_t removed = 0;
  auto exportTo = [&](TEventSearchForm* form, std::string const& name) {
    ChooseFileLater(dir + "/" + name,
                    [](QFileDialog* dialog) { dialog->selectNameFilter("Brain Vision Analyzer (*.vmrk)"); });
    form->BitBtnExportList->click();
    QApplication::processEvents();
  };
  qextest::AnswerNextModal<TEventSearchForm>([&](TEventSearchForm* form) {
    form->BtnEnableAll->click();
    exportTo(form, "all.vmrk");
    QItemSelection rows;
    for (int i = 0; i < form->m_Model->rowCount(); ++i)
      if (std::string(form->m_Model->Rows()[static_cast<size_t>(i)].event->GetName()) == "S255")
        rows.select(form->m_Model->index(i, 0), form->m_Model->index(i, 0));
    removed = static_cast<size_t>(rows.size());
    form->lvEvents->selectionModel()->select(rows,
                                             QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    platform::BoxSink previous = platform::SetBoxSink([](platform::BoxRequest const& r) {
      return r.buttons == platform::BoxButtons::YesNo ? platform::BoxAnswer::Yes : r.defaultAnswer;
    });
    form->RemoveBtn->click();
    platform::SetBoxSink(previous);
    exportTo(form, "less.vmrk");
    form->reject();
  });
  manager->trigger();
  QApplication::processEvents();
  wb.client()->CmFileClose();
  EXPECT_EQ(removed, 5u);

  // Headers beside the source's samples naming each exported marker file.
  const std::string stem = from.stem().string();
  std::filesystem::create_symlink(from.parent_path() / (stem + ".eeg"), dir + "/" + stem + ".eeg");
  auto markersOf = [&](std::string const& vmrk) {
    std::string header = qextest::ReadFile(source);
    const size_t at = header.find("MarkerFile=");
    header.replace(at, header.find_first_of("\r\n", at) - at, "MarkerFile=" + vmrk);
    const std::string copy = dir + "/" + vmrk + ".vhdr";
    std::ofstream(copy, std::ios::binary) << header;
    std::multiset<std::string> out;
    const std::vector<std::string> lines = MneMarkers(copy);
    for (size_t i = 1; i < lines.size(); ++i) out.insert(lines[i]);
    return out;
  };
  const std::vector<std::string> theirs = MneMarkers(source);
  ASSERT_GT(theirs.size(), 1u);
  const std::multiset<std::string> all(theirs.begin() + 1, theirs.end());
  EXPECT_EQ(markersOf("all.vmrk"), all) << qextest::ReadFile(dir + "/all.vmrk");
  std::multiset<std::string> less;
  for (std::string const& m : all)
    if (m.find("\tStimulus/S255") == std::string::npos) less.insert(m);
  EXPECT_EQ(less.size(), all.size() - 5);
  EXPECT_EQ(markersOf("less.vmrk"), less) << qextest::ReadFile(dir + "/less.vmrk");
}

// The Events page of recordings opened with File > "EEG Mode Open": a mark
// of one sample, or of none, is a spot (a trigger the Average Builder lists),
// whatever the format writes for it (a BrainVision marker of size 0 or 1, an
// EDF+ annotation lasting one sample period, rounded or not); a marker with
// an empty description ("Time 0,,1,1,0" of a segmented export) makes no row
// of an empty name.
TEST(EventsPage, OneSampleMarksAreSpotsAndEmptyNamesMakeNoRows) {
  using namespace std::string_literals;
  const std::string dir = qextest::MakeTempDir("onesample");
  qextest::WriteFile(
      dir + "/rec.vhdr",
      "Brain Vision Data Exchange Header File Version 1.0\r\n\r\n[Common Infos]\r\nDataFile=rec.eeg\r\n"
      "MarkerFile=rec.vmrk\r\nDataFormat=BINARY\r\nDataOrientation=MULTIPLEXED\r\n"
      "NumberOfChannels=1\r\nSamplingInterval=4000\r\n\r\n[Binary Infos]\r\nBinaryFormat=INT_16\r\n\r\n"
      "[Channel Infos]\r\nCh1=Cz,,0.1,\xC2\xB5V\r\n");
  qextest::WriteFile(dir + "/rec.eeg", std::string(2 * 500, '\1'));
  qextest::WriteFile(dir + "/rec.vmrk",
                     "Brain Vision Data Exchange Marker File, Version 1.0\r\n\r\n[Marker Infos]\r\n"
                     "Mk1=New Segment,,1,1,0,20261225101500000000\r\nMk2=Time 0,,1,1,0\r\n"
                     "Mk3=Stimulus,S  1,11,1,0\r\nMk4=Stimulus,S  2,21,0,0\r\nMk5=Response,R  1,31,3,0\r\n");
  edftest::FileSpec edf;
  edf.reserved = "EDF+C";
  edf.signals.push_back(edftest::SignalSpec{"EDF Annotations", "", "-1", "1", "-32768", "32767", 60});
  edf.text[{1, 0}] =
      "+0\x14\x14\0+0.25\x15"
      "0.00390625\x14One\x14\0+0.5\x15"
      "0.004\x14Rounded\x14\0"
      "+0.75\x15"
      "0.0078125\x14Two\x14\0"s;
  qextest::WriteFile(dir + "/rec.edf", edftest::MakeFile(edf));
  struct Case {
    const char* file;
    std::map<std::string, std::string> rows;  // type: "class count"
  } const cases[] = {
      {"rec.vhdr",
       {{"Time 0", "Spot 1"},
        {"Stimulus", "Spot 2"},
        {"S  1", "Spot 1"},
        {"S  2", "Spot 1"},
        {"Response", "State 1"},
        {"R  1", "State 1"}}},
      {"rec.edf", {{"One", "Spot 1"}, {"Rounded", "Spot 1"}, {"Two", "State 1"}}},
  };
  rawtest::Boxes boxes;
  rawtest::Workbench wb;
  for (Case const& c : cases) {
    SCOPED_TRACE(c.file);
    ASSERT_TRUE(wb.Open(dir + "/" + c.file));
    auto* window = dynamic_cast<TracceEEG*>(*GW().GetWinBegin());
    ASSERT_NE(window, nullptr);
    TFormListenerEvents* page = window->GetEventsPage();
    ASSERT_NE(page, nullptr);
    std::map<std::string, std::string> rows;
    for (int i = 0; i < page->lvEventType->topLevelItemCount(); ++i) {
      QTreeWidgetItem* row = page->lvEventType->topLevelItem(i);
      if (row->text(2).toInt() > 0)
        rows[row->text(0).toStdString()] = row->text(1).toStdString() + " " + row->text(2).toStdString();
    }
    EXPECT_EQ(rows, c.rows);
    wb.client()->CmFileClose();
  }
  EXPECT_FALSE(boxes.Saw("does not begin")) << "both files are whole";
}

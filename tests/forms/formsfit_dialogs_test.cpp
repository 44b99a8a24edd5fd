// The recording viewer's other dialogs on the screen this run was started with: those of the
// trace window's menus and of the Events Manager's buttons, the processors and their editors,
// the navigator's, the input forms the format drivers show when their file opens, and the
// workbench's own. Each is opened as a user opens it and must fit (see formsfit.h).
#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "formkit/events/evententry.h"
#include "formkit/events/eventremoval.h"
#include "formkit/events/eventsearchform.h"
#include "formkit/events/eventtypeforms.h"
#include "formkit/events/inserterbciform.h"
#include "formkit/events/navigshowhide.h"
#include "formkit/filters/componenteditors.h"
#include "formkit/filters/cspmaps.h"
#include "formkit/filters/processorsform.h"
#include "formkit/speller/codingform.h"
#include "forms/formsfit.h"
#include "qexformat/native_fixture.h"
#include "rawviewer/workbench_fixture.h"
#include "studio/printout.h"
#include "studio/studiocommands.h"
#include "support/test_modal.h"
#include "support/test_support.h"
#include "tracecore/spatialfilters_fixture.h"
#include "viewers/raw/navigator.h"
#include "viewers/raw/tracceeeg.h"
#include "widgets/widgetextras/commands.h"

namespace {

using formsfit::ExpectFits;
using formsfit::FormsFit;

// The workbench with a recording opened through File > "EEG Mode Open", its trace window in front.
class ViewerDialogs : public FormsFit {
 protected:
  bool Open(std::string const& file) {
    if (!wb.Open(file) || GW().GetNumWindows() < 1) return false;
    window = dynamic_cast<TracceEEG*>(*GW().GetWinBegin());
    if (!window) return false;
    GW().m_pCurrentChild = window;
    QApplication::processEvents();
    return true;
  }
  void TearDown() override {
    if (wb.client()) wb.client()->CmFileClose();
    QApplication::processEvents();
  }
  // The trace window's menu item of that command.
  QAction* Item(int id) const {
    QMenu* menu = window->GetChildMenu();
    if (!menu) return nullptr;
    Q_EMIT menu->aboutToShow();
    return widgetextras::FindCommand(menu->actions(), id);
  }
  QAction* ToolsItem(QString const& text) const {
    wb.frame()->UpdateCommands();
    for (QAction* a : wb.ToolsMenu()->actions())
      if (a->text().remove('&') == text) return a;
    return nullptr;
  }
  // Triggers the item; `answer` runs on the modal dialog it shows, which it must close.
  template <class D = QDialog>
  void Through(QAction* item, std::function<void(D*)> answer) {
    ASSERT_NE(item, nullptr);
    Await<D>([&] { item->trigger(); }, item->text().toStdString(), std::move(answer));
  }
  // Clicks the dialog's button; the modal dialog it shows must fit, then `answer` runs on it
  // and it is closed.
  template <class D = QDialog>
  static void ByButton(QAbstractButton* button, char const* name, std::function<void(D*)> answer = {}) {
    ASSERT_NE(button, nullptr) << name;
    ASSERT_TRUE(button->isEnabled()) << name;
    Await<D>([&] { button->click(); }, name,
             [&](D* dialog) {
               ExpectFits(dialog, name);
               if (answer) answer(dialog);
               if (dialog->isVisible()) dialog->reject();
             });
  }
  // Runs `open`, `answer` on the modal dialog of kind D it shows. An answer that comes too
  // late for this step only closes the dialog.
  template <class D>
  static void Await(std::function<void()> const& open, std::string const& what,
                    std::function<void(D*)> answer) {
    auto pending = std::make_shared<bool>(true);
    bool shown = false;
    qextest::AnswerLater<D>([pending, &shown, &answer](D* dialog) {
      if (!*pending) {
        dialog->close();
        return;
      }
      shown = true;
      answer(dialog);
    });
    open();
    QApplication::processEvents();
    *pending = false;
    EXPECT_TRUE(shown) << what;
  }

  rawtest::Boxes boxes;
  rawtest::Workbench wb;
  TracceEEG* window = nullptr;
};

// The BCI2000 P300 recording: its 25 look-alike state names beside their counts fill the lists.
class SpellerDialogs : public ViewerDialogs {
 protected:
  void SetUp() override {
    FormsFit::SetUp();
    if (HasFatalFailure()) return;
    const std::string path = rawtest::SharedFile("bci2000/P3SpellerS001R01.dat");
    QEX_SKIP_OR_FAIL_WITHOUT(path);
    ASSERT_TRUE(Open(path));
  }
};

// The trace window's items the first check leaves out, each opened by its item.
TEST_F(SpellerDialogs, TraceWindowItems) {
  const std::vector<std::pair<int, char const*>> items = {
      {TracceEEG::CM_INSERT_SPOT_LIST, "SpotListInserter"},
      {TracceEEG::CM_INSERT_STATE_LIST, "StateListInserter"},
      {TracceEEG::CM_TRX_EEG_TRACE_INFO, "ChannelInfo"},
      {TracceEEG::CM_TRX_EEG_MEASURES, "Measures"},
  };
  qextest::InteractiveScope interactive;
  for (auto [id, name] : items) {
    SCOPED_TRACE(name);
    Through(Item(id), std::function<void(QDialog*)>([name = name](QDialog* dialog) {
              ExpectFits(dialog, name);
              dialog->reject();
            }));
  }
}

// Tools > "Processors..." and the editor of every default processor that has one.
TEST_F(SpellerDialogs, ProcessorsAndTheirEditors) {
  qextest::InteractiveScope interactive;
  Through<TFormProcessors>(ToolsItem("Processors..."), [](TFormProcessors* form) {
    ExpectFits(form, "Processors");
    for (int i = 0; i < form->lvMonopolar->topLevelItemCount(); ++i) {
      QTreeWidgetItem* row = form->lvMonopolar->topLevelItem(i);
      form->lvMonopolar->setCurrentItem(row);
      QApplication::processEvents();
      if (!form->BtnMonoEdit->isEnabled()) continue;
      const std::string name = "ProcessorEditor-" + row->text(0).remove(' ').toStdString();
      SCOPED_TRACE(name);
      ByButton(form->BtnMonoEdit, name.c_str());
    }
    form->BitBtn1->click();
  });
}

// The navigator's context menu, "Show".
TEST_F(SpellerDialogs, NavigatorShowHide) {
  Navigator* nav = window->GetNavigator();
  ASSERT_NE(nav, nullptr);
  std::unique_ptr<QMenu> menu = nav->MakeContextMenu();
  QAction* show = nullptr;
  for (QAction* a : menu->actions())
    if (a->data().toInt() == Navigator::CM_SHOWHIDE) show = a;
  qextest::InteractiveScope interactive;
  Through<TNavigShowHideForm>(show, [](TNavigShowHideForm* form) {
    ExpectFits(form, "NavigatorShowHide");
    // The run's state names ("StimulusCodeRes" beside "StimulusCode") whole, or in reach
    // sideways.
    ASSERT_GT(form->lvEvTypes->topLevelItemCount(), 10);
    EXPECT_EQ(formsfit::CutColumns(form->lvEvTypes, -1, true), std::vector<std::string>())
        << formsfit::ScreenName();
    form->reject();
  });
}

// A native recording (which keeps edited events) with two spot events and a CSP and an ICA
// filter over its four electrodes.
class NativeDialogs : public ViewerDialogs {
 protected:
  void SetUp() override {
    FormsFit::SetUp();
    if (HasFatalFailure()) return;
    const std::vector<std::string> electrodes = {"Fz", "C3", "C4", "Pz"};
    const std::string path = qextest::MakeTempDir("formsfit") + "/rec.qex";
    qextest::NativeSpec spec;
    spec.sensors = electrodes;
    spec.events = {{"Beep", Event::Class::Spot, 256, 256}, {"Beep", Event::Class::Spot, 512, 512}};
    ASSERT_EQ(qextest::WriteNative(path, spec), 0);
    int result = -1;
    auto r = qextest::OpenNative(path, result);
    ASSERT_EQ(result, 0);
    pugi::xml_node doc = r->GetHelper()->GetXMLDocRoot();
    for (char const* type : {"ICA", "CSP"}) {
      qextest::FilterXml f;
      f.type = f.method = type;
      f.labels = electrodes;
      f.components = 4;
      f.w = f.invw = qextest::Identity(4);
      if (f.type == "ICA") {
        f.compNames = f.aliases = f.rowNames = {"IC_1", "IC_2", "IC_3", "IC_4"};
        f.sphere = qextest::Identity(4);
        f.version = "1.0";
      }
      qextest::BuildFilter(doc, f);
    }
    r->FileClose();
    ASSERT_TRUE(Open(path));
  }
};

// The Events Manager's buttons, each opening its dialog.
TEST_F(NativeDialogs, EventsManagerButtons) {
  qextest::InteractiveScope interactive;
  Through<TEventSearchForm>(Item(TracceEEG::CM_EVENTS_MANAGER), [](TEventSearchForm* form) {
    ByButton<TRemoveForm>(form->RemoveEventsByTypeBtn, "RemoveEventsByType");
    ByButton<TFormRemoveByCriteria>(form->BitBtnRemoveGroup, "RemoveEventsByCriteria");
    ByButton<TCompactForm>(form->BitBtnCompact, "CompactEvents");
    // One event chosen: "Edit..." and "Copy..." (to another type); each refills the list.
    auto chooseFirst = [form] {
      form->lvEvents->setFocus();
      form->lvEvents->selectRow(0);
      QApplication::processEvents();
    };
    chooseFirst();
    ByButton<TEditEventForm>(form->EditBtn, "EditEvent");
    chooseFirst();
    ByButton<TEditEventTypeForm>(form->BitBtnCopyEvents, "CopyEventsToType");
    form->reject();
  });
}

// The quick insertion form: Ctrl+click on the trace starts a selection, a second one shows it.
TEST_F(NativeDialogs, QuickEventInsertion) {
  const QRect grid = window->GetTrax()->GetGridRect();
  for (int i = 0; i < 2; ++i) QTest::mouseClick(window, Qt::LeftButton, Qt::ControlModifier, grid.center());
  QApplication::processEvents();
  QWidget* form = GetInsertEventHWND();
  ASSERT_NE(form, nullptr);
  ExpectFits(form, "QuickEventInsertion");
  EventInsertClose();
}

// Tools > "Processors...", the filters' editors, and the CSP editor's "View All..." maps.
TEST_F(NativeDialogs, ComponentEditorsAndTheCspMaps) {
  qextest::InteractiveScope interactive;
  std::set<std::string> edited;
  Through<TFormProcessors>(ToolsItem("Processors..."), [&](TFormProcessors* form) {
    for (int i = 0; i < form->lvMonopolar->topLevelItemCount(); ++i) {
      QTreeWidgetItem* row = form->lvMonopolar->topLevelItem(i);
      const std::string family = row->text(1).toStdString();
      if (family != "CSP" && family != "ICA") continue;
      form->lvMonopolar->setCurrentItem(row);
      QApplication::processEvents();
      edited.insert(family);
      ByButton<TComponentEditorForm>(form->BtnMonoEdit, (family + "Editor").c_str(),
                                     [](TComponentEditorForm* editor) {
                                       auto* csp = dynamic_cast<TCSPEditorForm*>(editor);
                                       if (!csp) return;
                                       csp->PageControl1->setCurrentIndex(1);
                                       csp->lvSourceMap->topLevelItem(0)->setSelected(true);
                                       QApplication::processEvents();
                                       ByButton<TCSPFiltersMapForm>(csp->ButtonView, "CspMaps");
                                     });
    }
    form->BitBtn1->click();
  });
  EXPECT_EQ(edited, (std::set<std::string>{"CSP", "ICA"}));
}

// The BCI2000 driver's form as the recording opens, its "View Encoder..." and "P300 Inserter".
TEST_F(ViewerDialogs, Bci2000InputFormAsTheFileOpens) {
  const std::string path = rawtest::SharedFile("bci2000/P3SpellerS001R01.dat");
  QEX_SKIP_OR_FAIL_WITHOUT(path);
  qextest::InteractiveScope interactive;
  bool shown = false;
  // As it first shows, the form asks for a sensors list and an encoder (both cancelled). It is
  // the driver's own (no type of it here): its buttons by their names.
  qextest::AnswerLater<QFileDialog>([&](QFileDialog* sensors) {
    qextest::AnswerLater<QFileDialog>([&](QFileDialog* encoder) {
      qextest::AnswerLater<QDialog>([&](QDialog* form) {
        shown = true;
        ExpectFits(form, "Bci2000Input");
        auto button = [form](char const* name) { return form->findChild<QPushButton*>(name); };
        ByButton<TFormCoding>(button("BitBtnEncoderView"), "Bci2000InputEncoder");
        ByButton<TInserterBCIForm>(button("BitBtn1"), "Bci2000InputInserter");
        if (QPushButton* ok = button("BitBtnOk")) ok->click();
      });
      static_cast<QDialog*>(encoder)->reject();
    });
    static_cast<QDialog*>(sensors)->reject();
  });
  ASSERT_TRUE(wb.Open(path));
  EXPECT_TRUE(shown);
}

// The competition driver's form as its file opens under its filter.
TEST_F(ViewerDialogs, CompetitionInputFormAsTheFileOpens) {
  const std::string path = qextest::MakeTempDir("formsfit") + "/run.dat";
  qextest::WriteFile(path, "1 2 3 4\n5 6 7 8\n");
  bool shown = false;
  rawtest::OpenThroughDialog(wb.OpenItem(), path, "BCI Competition", [&] {
    qextest::AnswerLater<QDialog>([&](QDialog* form) {
      shown = true;
      ExpectFits(form, "CompetitionInput");
      form->reject();
    });
  });
  EXPECT_TRUE(shown);
}

// The ASCII driver's import form as a text file opens.
TEST_F(ViewerDialogs, AsciiImportFormAsTheFileOpens) {
  const std::string path = qextest::MakeTempDir("formsfit") + "/run.txt";
  std::string text = "Time\tFz\tCz\tPz\n";
  for (int k = 0; k < 50; ++k) text += std::to_string(k * 4) + "\t1.5\t-2.25\t3\n";
  qextest::WriteFile(path, text);
  bool shown = false;
  rawtest::OpenThroughDialog(wb.OpenItem(), path, "ASCII", [&] {
    qextest::AnswerLater<QDialog>([&](QDialog* form) {
      shown = true;
      ExpectFits(form, "AsciiImport");
      form->reject();
    });
  });
  EXPECT_TRUE(shown);
}

// The workbench alone: Help > About shows only where no recorder takes the boxes.
class WorkbenchForms : public FormsFit {};

TEST_F(WorkbenchForms, About) {
  rawtest::Workbench wb;
  qextest::InteractiveScope interactive;
  QAction* item = widgetextras::FindCommand(wb.frame()->GetMenu(), studio::CM_HELPABOUT);
  ASSERT_NE(item, nullptr);
  bool shown = false;
  qextest::AnswerLater<QDialog>([&](QDialog* about) {
    shown = true;
    ExpectFits(about, "About");
    about->reject();
  });
  item->trigger();
  QApplication::processEvents();
  EXPECT_TRUE(shown);
}

// File > Print Preview over the recording.
TEST_F(SpellerDialogs, WorkbenchPrintPreview) {
  bool seen = false;
  QTimer::singleShot(0, [&] {
    PreviewWindow* preview = PreviewWindow::Current();
    ASSERT_NE(preview, nullptr);
    seen = true;
    ExpectFits(preview, "PrintPreview");
    preview->close();
  });
  // Whatever happens above, the preview ends.
  QTimer::singleShot(10000, [] {
    if (PreviewWindow* preview = PreviewWindow::Current()) preview->close();
  });
  QAction* preview = widgetextras::FindCommand(wb.frame()->GetMenu(), studio::CM_FILEPRINTPREVIEW);
  ASSERT_NE(preview, nullptr);
  preview->trigger();
  QApplication::processEvents();
  EXPECT_TRUE(seen);
}

}  // namespace

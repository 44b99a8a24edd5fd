// Every form of the suite on the screen this run was started with (QEX_TEST_SCREEN,
// "WIDTHxHEIGHT@SCALE"): the smallest screen the programs ask for at scale 1, and a large
// screen at scale 1.5. Each form shown as its program or menu shows it has its frame
// within the screen's available area and every button within that area and in sight.
#include "forms/formsfit.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QHeaderView>
#include <QMenu>
#include <QScreen>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "formkit/events/eventcalcform.h"
#include "formkit/events/eventexportform.h"
#include "formkit/montages/chninfo.h"
#include "formkit/montages/montageautoload.h"
#include "forms/toolforms.h"
#include "plotpanes/traccebase.h"
#include "rawviewer/workbench_fixture.h"
#include "spellerkit/ecmgenedit.h"
#include "spellerkit/randommaxaform.h"
#include "support/test_modal.h"
#include "support/test_shots.h"
#include "syscore/user.h"
#include "tracecore/events/eventsmanager.h"
#include "trainer/dataloader.h"
#include "viewers/raw/tracceeeg.h"
#include "viewers/shared/tracewindow/tracceex.h"
#include "widgets/widgetextras/commands.h"

namespace {

using formsfit::CutColumns;
using formsfit::ExpectFits;
using formsfit::FormsFit;

// Tools > Montages... > New, as a user opens the editor of a new montage: `atManager` runs on the
// manager as it shows, `atEditor` on the editor; both are closed after.
void OpenNewMontageEditor(QMenu* tools, std::function<void(QDialog*)> const& atManager,
                          std::function<void(QDialog*)> const& atEditor) {
  QAction* montages = nullptr;
  for (QAction* a : tools->actions())
    if (a->text().remove('&') == "Montages...") montages = a;
  ASSERT_NE(montages, nullptr);
  bool edited = false;
  qextest::AnswerLater<QDialog>([&](QDialog* manager) {
    atManager(manager);
    qextest::AnswerLater<QDialog>([&](QDialog* editor) {
      edited = true;
      atEditor(editor);
      editor->reject();
    });
    for (QAbstractButton* b : manager->findChildren<QAbstractButton*>())
      if (b->objectName() == "BitBtnNew") b->click();
    manager->reject();
  });
  montages->trigger();
  QApplication::processEvents();
  EXPECT_TRUE(edited);
}

// The main form of every tool program, as the program shows it at start.
TEST_F(FormsFit, ToolProgramsMainForms) {
  std::vector<formsfit::FormMaker> forms = formsfit::ToolMainForms();
  forms.emplace_back("QexTrainer", [] { return new TFormDataLoader; });
  for (auto const& [name, make] : forms) {
    std::unique_ptr<QWidget> form(make());
    ExpectFits(form.get(), name);
  }
}

// Dialogs of the libraries that need no recording.
TEST_F(FormsFit, DialogsWithoutARecording) {
  UserType user("", "forms", 0);
  const std::vector<std::pair<char const*, std::function<QWidget*()>>> forms = {
      {"EventExport", [&] { return new TFormEventExport(nullptr, &user); }},
      {"MontageAutoLoad", [&] { return new TFormMontageAutoLoad(nullptr, &user); }},
      {"RandomMaxA", [] { return new TFormRandomMaxA(nullptr); }},
      {"ConfusionMatEdit", [] { return new TFormConfusionMatEdit(nullptr); }},
  };
  for (auto const& [name, make] : forms) {
    std::unique_ptr<QWidget> form(make());
    ExpectFits(form.get(), name);
  }
}

// The BCI2000 P300 recording through File > "EEG Mode Open": its 25 look-alike
// state names ("StimulusCode_07") beside their counts.
class SpellerRecording : public FormsFit {
 protected:
  void SetUp() override {
    FormsFit::SetUp();
    if (HasFatalFailure()) return;
    path = rawtest::SharedFile("bci2000/P3SpellerS001R01.dat");
    QEX_SKIP_OR_FAIL_WITHOUT(path);
    ASSERT_TRUE(wb.Open(path));
    window = dynamic_cast<TracceEEG*>(*GW().GetWinBegin());
    ASSERT_NE(window, nullptr);
    GW().m_pCurrentChild = window;
    QApplication::processEvents();
  }
  void TearDown() override {
    if (wb.client()) wb.client()->CmFileClose();
  }
  QAction* Item(int id) const {
    QMenu* menu = window->GetChildMenu();
    if (!menu) return nullptr;
    Q_EMIT menu->aboutToShow();
    return widgetextras::FindCommand(menu->actions(), id);
  }

  rawtest::Boxes boxes;
  rawtest::Workbench wb;
  std::string path;
  TracceEEG* window = nullptr;
};

// Every name and count of the calculator's source lists whole, page by page as a user clicks
// their tabs (a list may scroll sideways to its counts on a screen without room for them), and
// ten of its destination labels.
TEST_F(SpellerRecording, CalculatorShowsEverySourceNameAndCountWhole) {
  QAction* calculator = Item(TracceEEG::CM_EVENTS_CALCULATOR);
  ASSERT_NE(calculator, nullptr);
  qextest::InteractiveScope interactive;
  bool shown = false;
  qextest::AnswerLater<TInserterEventCalculatorForm>([&](TInserterEventCalculatorForm* form) {
    shown = true;
    using Form = TInserterEventCalculatorForm;
    const std::vector<std::pair<int, std::vector<QTreeWidget*>>> pages = {
        {Form::pSp2Sp, {form->lvSpot2Spot}},      {Form::pLogic, {form->lvEvent1Ops, form->lvEvent2Ops}},
        {Form::pTrain, {form->lvSmartInserter}},  {Form::pRandom, {form->lvRndPerc}},
        {Form::pPattern, {form->lvPatAvailList}},
    };
    QTabBar* tabs = form->pcSourceMode->tabBar();
    for (auto const& [page, lists] : pages) {
      SCOPED_TRACE(tabs->tabText(page).toStdString());
      QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(page).center());
      QApplication::processEvents();
      EXPECT_EQ(form->pcSourceMode->currentIndex(), page);
      for (QTreeWidget* list : lists) {
        // The 26 spot types, or the states ("PhaseInSequence_01", "SelectedColumn_05").
        EXPECT_GE(list->topLevelItemCount(), 8);
        EXPECT_EQ(formsfit::CutColumns(list, 2, true), std::vector<std::string>()) << formsfit::ScreenName();
      }
      qextest::SaveShot(
          form, ("fit-" + formsfit::ScreenName() + "-EventsCalculator" + std::to_string(page)).c_str());
    }
    form->pcSourceMode->setCurrentIndex(TInserterEventCalculatorForm::pSp2Sp);
    QApplication::processEvents();
    // The destination's labels, as many: ten of them in sight.
    QTreeWidget* labels = form->lvEventTypes;
    ASSERT_GE(labels->topLevelItemCount(), 10);
    EXPECT_GE(labels->viewport()->height(), 10 * labels->visualItemRect(labels->topLevelItem(0)).height());
    ExpectFits(form, "EventsCalculator");
    form->reject();
  });
  calculator->trigger();
  QApplication::processEvents();
  EXPECT_TRUE(shown);
}

// Tools > Montages... > New: the editor's Average Reference Sensors list shows the
// recording's look-alike sensor names ("StimulusCode", "StimulusCodeRes") whole and in sight.
TEST_F(SpellerRecording, MontageEditorShowsEveryReferenceSensorWhole) {
  qextest::InteractiveScope interactive;
  OpenNewMontageEditor(
      wb.ToolsMenu(), [](QDialog*) {},
      [](QDialog* editor) {
        ExpectFits(editor, "MontageEditorSensors");
        auto* list = editor->findChild<QTreeWidget*>("lvCAR");
        ASSERT_NE(list, nullptr);
        ASSERT_GE(list->topLevelItemCount(), 19);
        EXPECT_EQ(formsfit::CutColumns(list), std::vector<std::string>());
      });
}

// EEG Traces > Trace Settings...: every channel's label ("StimulusCodeRes", "SelectedColumn")
// and type, and every setting, whole and in sight.
TEST_F(SpellerRecording, TraceSettingsShowEveryLabelAndTypeWhole) {
  QAction* settings = Item(TracceEEG::CM_TRX_EEG_TRACE_INFO);
  ASSERT_NE(settings, nullptr);
  EXPECT_EQ(settings->text().remove('&'), "Trace Settings...");
  qextest::InteractiveScope interactive;
  bool shown = false;
  qextest::AnswerLater<ChnInfoDlg>([&](ChnInfoDlg* dialog) {
    shown = true;
    ExpectFits(dialog, "TraceSettingsSpeller");
    ASSERT_GE(dialog->List()->topLevelItemCount(), 19);
    EXPECT_EQ(CutColumns(dialog->List()), std::vector<std::string>()) << formsfit::ScreenName();
    dialog->reject();
  });
  settings->trigger();
  QApplication::processEvents();
  EXPECT_TRUE(shown);
}

// The dialogs of the trace window's menus, each opened by its item.
TEST_F(SpellerRecording, TraceWindowDialogs) {
  const std::vector<std::pair<int, char const*>> items = {
      {TracceEEG::CM_EVENTS_CALCULATOR, "EventsCalculator"},
      {TracceEEG::CM_EVENTS_MANAGER, "EventsManager"},
      {TracceEx::CM_FILTER_SETTINGS, "FilterSettings"},
      {TracceEEG::CM_INSERT_ARTIFACT, "ArtifactInserter"},
      {TracceEEG::CM_INSERT_TEMPLATE, "TemplateInserter"},
      {TracceEEG::CM_INSERT_THRESHOLD, "ThresholdInserter"},
      {TracceEEG::CM_INSERT_BCI, "BciInserter"},
      {TracceEEG::CM_TRX_EEG_AUTO_DISP_SET, "AutoDisplay"},
  };
  qextest::InteractiveScope interactive;
  for (auto [id, name] : items) {
    SCOPED_TRACE(name);
    QAction* item = Item(id);
    ASSERT_NE(item, nullptr);
    bool shown = false;
    qextest::AnswerLater<QDialog>([&, name = name](QDialog* dialog) {
      shown = true;
      ExpectFits(dialog, name);
      dialog->reject();
    });
    item->trigger();
    QApplication::processEvents();
    EXPECT_TRUE(shown);
  }
  // Tools > Montages..., and its editor for a new montage.
  OpenNewMontageEditor(
      wb.ToolsMenu(), [](QDialog* manager) { ExpectFits(manager, "Montages"); },
      [](QDialog* editor) { ExpectFits(editor, "MontageEditor"); });
}

}  // namespace

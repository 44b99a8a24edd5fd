// The Average Manager over a macro folder: a super macro selects its macros,
// the buttons follow the selection, and "Automatic" hands back the loaded
// macros.
#include "viewers/average/building/formmacro.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTextEdit>
#include <filesystem>

#include "support/synthetic_recording.h"
#include "support/test_modal.h"
#include "support/test_shots.h"
#include "support/test_support.h"
#include "viewers/average/building/formaverager.h"
#include "viewers/average/building/macrofolder.h"
#include "widgets/widgetextras/inputdialog.h"

// Drives the macro manager form on real files in temporary folders: macros saved as .max files,
// super macros as .sma lists of macro names. The tests fill the folder before they construct the
// form, then select rows, press buttons or call handlers directly. Results are read from the list
// boxes, from GetChoice() and from the list handed to the constructor, which the form fills when
// automatic averaging is chosen. Folder strings end in a slash because file names are appended to
// them directly.
TEST(AverageManager, SuperMacroSelectionAndAutomaticChoice) {
  const std::string folder = qextest::MakeTempDir("manager") + "/";
  for (char const* name : {"N100", "P300", "Rest"}) {
    ErpMacroType m;
    m.m_Name = name;
    m.m_PreMS = -50;
    ASSERT_EQ(m.SaveAs((folder + name + ".max").c_str()), 0);
  }
  // The entries differ in case from the saved names and "Gone" has no .max file. Selecting this
  // super macro must therefore mark two macros: n100 finds N100, p300 finds P300, and the third
  // entry is passed over.
  ASSERT_TRUE(averageviewer::WriteSuperMacro(folder + "Oddball.sma", {"n100", "p300", "Gone"}));
  averageviewer::MacroList chosen;
  TFormMacro form(nullptr, folder, chosen, nullptr, {});
  ASSERT_EQ(form.ListBoxMacro->count(), 3);
  ASSERT_EQ(form.lbSuperMacro->count(), 1);
  EXPECT_FALSE(form.BtnAutoAverage->isEnabled());
  form.lbSuperMacro->setCurrentRow(0);
  EXPECT_EQ(form.ListBoxMacro->selectedItems().size(), 2);
  EXPECT_TRUE(form.BtnAutoAverage->isEnabled());
  // Two macros are selected here: averaging is offered, editing is not.
  EXPECT_FALSE(form.BitBtnEdit->isEnabled());
  if (char const* shot = std::getenv("QEX_SCREENSHOT_MANAGER")) {
    form.show();
    // The pending layout and paint events must run before the form is grabbed.
    QApplication::processEvents();
    form.grab().save(QString::fromUtf8(shot));
  }
  form.BtnAutoAverage->click();
  EXPECT_EQ(form.GetChoice(), averageviewer::ChoiceAutomatic);
  ASSERT_EQ(chosen.size(), 2u);
  // The -50 saved above comes back, so the list holds macros loaded from their files and not just
  // their names.
  EXPECT_EQ(chosen.front()->m_PreMS, -50);
  EXPECT_EQ(chosen.front()->m_Name, "N100");
}

TEST(AverageManager, RemovingASuperMacroAndDeletingAMacroAskFirst) {
  const std::string folder = qextest::MakeTempDir("manager-rm") + "/";
  for (char const* name : {"N100", "P300"}) {
    ErpMacroType m;
    ASSERT_EQ(m.SaveAs((folder + name + ".max").c_str()), 0);
  }
  ASSERT_TRUE(averageviewer::WriteSuperMacro(folder + "Both.sma", {"N100", "P300"}));
  averageviewer::MacroList chosen;
  TFormMacro form(nullptr, folder, chosen, nullptr, {});
  form.lbSuperMacro->setCurrentRow(0);
  {
    // The braces end the recorder's life before the sink that answers Yes is installed below.
    qextest::BoxRecorder no;  // the default answer keeps the file
    form.RemoveSuperMacro();
    ASSERT_EQ(no.boxes.size(), 1u);
    EXPECT_EQ(no.boxes[0].text, "Are you sure to delete the file:\nBoth?");
  }
  EXPECT_EQ(form.lbSuperMacro->count(), 1);
  // From here on every box is answered Yes without waiting for a user. The earlier sink is kept
  // and must be put back, or later tests would inherit the Yes.
  auto previous = platform::SetBoxSink([](platform::BoxRequest const&) { return platform::BoxAnswer::Yes; });
  form.lbSuperMacro->setCurrentRow(0);
  form.RemoveSuperMacro();
  EXPECT_EQ(form.lbSuperMacro->count(), 0);
  EXPECT_FALSE(std::filesystem::exists(folder + "Both.sma"));
  form.ListBoxMacro->item(1)->setSelected(true);
  EXPECT_FALSE(form.Memo1->toPlainText().isEmpty());  // one selected: its description
  form.DeleteMacro();
  platform::SetBoxSink(previous);
  EXPECT_EQ(form.ListBoxMacro->count(), 1);
  EXPECT_TRUE(form.Memo1->toPlainText().isEmpty());

  // A double click chooses automatic averaging of the selection.
  form.ListBoxMacro->item(0)->setSelected(true);
  // The signal is emitted by hand, which selects nothing by itself, so the item is selected first.
  Q_EMIT form.ListBoxMacro->itemDoubleClicked(form.ListBoxMacro->item(0));
  EXPECT_EQ(form.GetChoice(), averageviewer::ChoiceAutomatic);
  ASSERT_EQ(chosen.size(), 1u);
}

TEST(AverageManager, ANewMacroIsNamedByTypingAndDescribedAsItRejects) {
  const std::string folder = qextest::MakeTempDir("manager-new") + "/";
  qextest::SyntheticSpec spec;
  spec.rate = 500;
  // Both events carry the label S1, so the builder lists a single trigger for them.
  spec.events = {{"S1", Event::Class::Spot, 1000, 0}, {"S1", Event::Class::Spot, 2000, 0}};
  qextest::SyntheticRecording rec(spec);
  ASSERT_EQ(rec.Open(), 0);
  averageviewer::MacroList chosen;
  TFormMacro form(nullptr, folder, chosen, rec.GetEvMgr(), {});
  form.show();
  qextest::InteractiveScope interactive;
  // "New", then in the Average Builder "Save As", where the name typed
  // replaces the proposed one.
  QString proposed;
  // Both answers are set up before the click that opens their dialog, because the click returns
  // only when the dialog has closed. The inner one is set up while the builder is open, just ahead
  // of its "Save As".
  qextest::AnswerLater<TFormAverager>([&](TFormAverager* builder) {
    qextest::AnswerLater<TOWLNextInputDialog>([&](TOWLNextInputDialog* box) {
      proposed = box->Edit()->text();
      box->Edit()->setFocus();
      // The keys are typed without clearing the field, so the proposed name goes away only if the
      // box has it selected. Otherwise the file would be NoNameabsurd.max.
      QTest::keyClicks(box->Edit(), "absurd");
      qextest::SaveShot(box, "macro_name_box");
      box->accept();
    });
    // A macro is saved with its trigger chosen.
    ASSERT_EQ(builder->lvSpots->topLevelItemCount(), 1);
    builder->lvSpots->topLevelItem(0)->setSelected(true);
    builder->BitBtnSaveAs->click();
    // A builder still open after saving is closed here, or the click on "New" would not return.
    if (builder->isVisible()) builder->reject();
  });
  form.BitBtnNew->click();
  EXPECT_EQ(proposed.toStdString(), "NoName");
  EXPECT_TRUE(std::filesystem::exists(folder + "absurd.max"));
  EXPECT_FALSE(std::filesystem::exists(folder + "NoNameabsurd.max"));
  ASSERT_EQ(form.ListBoxMacro->count(), 1);
  form.ListBoxMacro->item(0)->setSelected(true);
  // The builder's defaults test no channel: the description must not promise
  // a rejection by amplitude.
  const std::string memo = form.Memo1->toPlainText().toStdString();
  EXPECT_NE(memo.find("on no channel: nothing is rejected"), std::string::npos) << memo;
  qextest::SaveShot(&form, "average_manager_new_macro");
}

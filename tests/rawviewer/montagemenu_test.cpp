// The montage dialogs reached the way a user reaches them: Tools > Montages...
// in the workbench with a real recording open.
#include <QCheckBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <QTreeWidget>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "formkit/montages/montageautoload.h"
#include "formkit/montages/montageedit.h"
#include "formkit/montages/montagefile.h"
#include "formkit/montages/montageselect.h"
#include "plotpanes/traccebase.h"
#include "support/test_keys.h"
#include "support/test_modal.h"
#include "syscore/user.h"
#include "tracecore/recording/eegfileinfo.h"
#include "tracecore/recording/montage.h"
#include "workbench_fixture.h"

namespace {

void Shot(QWidget* widget, char const* name) {
  if (char const* dir = std::getenv("QEX_SCREENSHOT_DIR"); dir && *dir)
    widget->grab().save(QString::fromUtf8(dir) + "/" + name + ".png");
}

QAction* ToolsItem(rawtest::Workbench& wb, QString const& text) {
  for (QAction* a : wb.ToolsMenu()->actions())
    if (a->text().remove('&') == text) return a;
  return nullptr;
}

// A bipolar montage whose second trace names Oz, which the shared BrainVision
// recording lacks (it has Fz and Cz).
constexpr char kFzChain[] =
    "<DOC><Montage><Name>Fz chain</Name>"
    "<Trace Name=\"Fz-Cz\" Pos=\"Fz\" Neg=\"Cz\"/><Trace Name=\"Fz-Oz\" Pos=\"Fz\" Neg=\"Oz\"/>"
    "</Montage></DOC>";

// The labels of the traces the window draws.
std::vector<std::string> Labels(MontageType const* montage) {
  std::vector<std::string> labels;
  if (montage)
    for (auto it = montage->BeginChn(); it != montage->EndChn(); ++it) labels.push_back(it->GetLabel());
  return labels;
}

// The BrainVision recording copied into a folder of its own (ending with '/').
std::string CopyOfTestVhdr(std::string const& dir) {
  namespace fs = std::filesystem;
  const std::string src = rawtest::SharedFile("brainvision/");
  for (char const* name : {"test.vhdr", "test.vmrk", "test.eeg"})
    fs::copy_file(src + name, dir + name, fs::copy_options::overwrite_existing);
  return dir + "test.vhdr";
}

}  // namespace

// The montage ticked in Tools > Montages > Auto Load... names a sensor the
// recording lacks: the next File > "EEG Mode Open" shows it without that
// trace, never "Fz-Oz" drawn as Fz alone, and one box says what was left out.
TEST(MontageMenu, AutoLoadedMontageLeavesOutTheTraceOfAMissingSensorAndSaysSo) {
  QEX_SKIP_OR_FAIL_WITHOUT(rawtest::SharedFile("brainvision/test.vhdr"));
  const std::string path = CopyOfTestVhdr(qextest::MakeTempDir("mntauto"));
  const std::string file = formkit::MontageFolder() + "FzChain.mnt";
  qextest::WriteFile(file, kFzChain);
  rawtest::Boxes boxes;
  rawtest::Workbench wb;
  ASSERT_TRUE(wb.Open(path));
  QAction* montages = ToolsItem(wb, "Montages...");
  ASSERT_NE(montages, nullptr);
  qextest::AnswerLater<TFormMtgSelect>([](TFormMtgSelect* manager) {
    qextest::AnswerLater<TFormMontageAutoLoad>([](TFormMontageAutoLoad* list) {
      // A click on the montage's row, then Space ticks it.
      QTreeWidgetItem* row = nullptr;
      for (int i = 0; i < list->lvMontages->topLevelItemCount(); ++i)
        if (list->lvMontages->topLevelItem(i)->text(0) == "FzChain") row = list->lvMontages->topLevelItem(i);
      ASSERT_NE(row, nullptr);
      const QRect r = list->lvMontages->visualItemRect(row);
      QTest::mouseClick(list->lvMontages->viewport(), Qt::LeftButton, {}, r.center());
      QApplication::processEvents();
      qextest::PressAtFocus(Qt::Key_Space);
      EXPECT_EQ(row->checkState(0), Qt::Checked);
      list->BitBtnOK->click();
    });
    manager->BitBtnAutoLoad->click();
  });
  rawtest::ChooseFromMenu(wb, montages);
  ASSERT_EQ(GW().GetUser()->GetInt("MontageAutoLoad", "Count", 0), 1);
  boxes.boxes.clear();

  ASSERT_TRUE(wb.Open(path));
  auto* window = rawtest::Find<TracceBase>();
  ASSERT_NE(window, nullptr);
  MontageType const* shown = window->GetTrax()->GetMontage();
  ASSERT_NE(shown, nullptr);
  EXPECT_EQ(shown->GetName(), "Fz chain");
  EXPECT_EQ(Labels(shown), std::vector<std::string>{"Fz-Cz"});
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_NE(boxes.boxes[0].text.find("Montage \"Fz chain\": 1 of 2 traces left out, as a sensor it names is "
                                     "not in this recording: Fz-Oz (no Oz)."),
            std::string::npos)
      << boxes.boxes[0].text;
  GW().GetUser()->PutInt("MontageAutoLoad", "Count", 0);
  wb.client()->CmFileClose();
  std::filesystem::remove(file);
}

// Tools > Montages > Load... on the same file, chosen in the file dialog:
// the montage joins without the trace, and the box names it.
TEST(MontageMenu, LoadedMontageLeavesOutTheTraceOfAMissingSensorAndSaysSo) {
  QEX_SKIP_OR_FAIL_WITHOUT(rawtest::SharedFile("brainvision/test.vhdr"));
  const std::string path = CopyOfTestVhdr(qextest::MakeTempDir("mntload"));
  const std::string file = qextest::MakeTempDir("mntfile") + "FzChain.mnt";
  qextest::WriteFile(file, kFzChain);
  rawtest::Boxes boxes;
  rawtest::Workbench wb;
  ASSERT_TRUE(wb.Open(path));
  auto* window = rawtest::Find<TracceBase>();
  ASSERT_NE(window, nullptr);
  qextest::InteractiveScope interactive;
  qextest::AnswerLater<TFormMtgSelect>([file](TFormMtgSelect* manager) {
    qextest::AnswerLater<QFileDialog>([file](QFileDialog* dialog) {
      qextest::SelectFile(dialog, file);
      static_cast<QDialog*>(dialog)->accept();
    });
    manager->BitBtnLoad->click();
  });
  rawtest::ChooseFromMenu(wb, ToolsItem(wb, "Montages..."));
  MontageType const* shown = window->GetTrax()->GetMontage();
  ASSERT_NE(shown, nullptr);
  EXPECT_EQ(shown->GetName(), "Fz chain");
  EXPECT_EQ(Labels(shown), std::vector<std::string>{"Fz-Cz"});
  // One box for the montage (the offscreen screen's size has its own).
  int said = 0;
  for (auto const& box : boxes.boxes)
    if (box.text.find("left out") != std::string::npos) {
      ++said;
      EXPECT_NE(box.text.find(file), std::string::npos) << box.text;
      EXPECT_NE(box.text.find("1 of 2 traces left out, as a sensor it names is not in this recording: "
                              "Fz-Oz (no Oz)."),
                std::string::npos)
          << box.text;
    }
  EXPECT_EQ(said, 1);
  wb.client()->CmFileClose();
}

TEST(MontageMenu, ToolsMenuOpensTheManagerAndANewMontageReachesTheWindow) {
  const std::string path = rawtest::SharedFile("brainvision/test.vhdr");
  QEX_SKIP_OR_FAIL_WITHOUT(path);
  rawtest::Boxes boxes;
  rawtest::Workbench wb;
  ASSERT_TRUE(wb.Open(path));
  ASSERT_EQ(GW().GetNumWindows(), 4);  // the trace window, the scalp map, the spectral maps, the spectrum
  auto* window = dynamic_cast<TracceBase*>(*GW().GetWinBegin());
  ASSERT_NE(window, nullptr);
  EEGFileInfoType* recording = window->GetRecording();
  const long long users = recording->GetMontageList().GetUserMontageCount();
  QAction* montages = ToolsItem(wb, "Montages...");
  ASSERT_NE(montages, nullptr);
  ASSERT_TRUE(montages->isEnabled());

  // New: chain the frontal sensors to Cz on the head, then Select & Close.
  qextest::AnswerLater<TFormMtgSelect>([](TFormMtgSelect* manager) {
    qextest::AnswerNextModal<TMontageForm>([](TMontageForm* editor) {
      QToolButton* cz = nullptr;
      for (QToolButton* b : editor->SensorButtons())
        if (b->text() == "Cz") cz = b;
      ASSERT_NE(cz, nullptr);
      EXPECT_TRUE(cz->isVisible());
      cz->click();
      editor->BitBtn1->click();
      editor->cbStraightLines->click();
      editor->cbBlackLines->click();
      editor->LabelMtg->setText("Against Cz");
      EXPECT_GT(editor->Links().size(), 20u);
      Shot(editor, "workbench_montage_editor");
      editor->BTOK->click();
    });
    manager->BitBtnNew->click();
    Shot(manager, "workbench_montage_manager");
    manager->BitBtnSelect->click();
  });
  montages->trigger();
  QApplication::processEvents();
  ASSERT_EQ(recording->GetMontageList().GetUserMontageCount(), users + 1);
  ASSERT_NE(recording->GetTIT()->GetMtg(), nullptr);
  EXPECT_EQ(recording->GetTIT()->GetMtg()->GetName(), "Against Cz");
  EXPECT_EQ(window->GetTrax()->GetMontage(), recording->GetTIT()->GetMtg());
  window->repaint();
  Shot(window, "workbench_montage_traces");
  EXPECT_FALSE(boxes.Saw("could not"));
  wb.client()->CmFileClose();
}

// The annotation signal of an EDF+ file holds text, not samples: the montage
// editor offers no sensor button for it (a trace from it would draw the
// annotation bytes), while the reference placeholder stays.
TEST(MontageMenu, TheEditorOffersNoSensorForTheEdfAnnotationSignal) {
  const std::string path = rawtest::SharedFile("edf/test_generator.edf");
  QEX_SKIP_OR_FAIL_WITHOUT(path);
  rawtest::Boxes boxes;
  rawtest::Workbench wb;
  ASSERT_TRUE(wb.Open(path));
  QAction* montages = ToolsItem(wb, "Montages...");
  ASSERT_NE(montages, nullptr);
  std::vector<std::string> offered;
  qextest::AnswerLater<TFormMtgSelect>([&offered](TFormMtgSelect* manager) {
    qextest::AnswerNextModal<TMontageForm>([&offered](TMontageForm* editor) {
      for (QToolButton* b : editor->SensorButtons()) offered.push_back(b->text().toStdString());
      editor->reject();
    });
    manager->BitBtnNew->click();
    manager->BitBtnCancel->click();
  });
  montages->trigger();
  QApplication::processEvents();
  ASSERT_FALSE(offered.empty());
  for (std::string const& name : offered) EXPECT_EQ(name.find("Annotations"), std::string::npos) << name;
  EXPECT_NE(std::find(offered.begin(), offered.end(), "RF"), offered.end());
  wb.client()->CmFileClose();
}

// New, a name typed, OK without a channel: the editor says why and stays open
// with the name; Cancel then adds nothing.
TEST(MontageMenu, ANewMontageWithoutChannelsIsRefusedInWordsAndKeepsItsName) {
  const std::string path = rawtest::SharedFile("brainvision/test.vhdr");
  QEX_SKIP_OR_FAIL_WITHOUT(path);
  rawtest::Boxes boxes;
  rawtest::Workbench wb;
  auto* window = rawtest::OpenFirstWindow<TracceBase>(wb, path);
  ASSERT_NE(window, nullptr);
  EEGFileInfoType* recording = window->GetRecording();
  const long long users = recording->GetMontageList().GetUserMontageCount();
  QAction* montages = ToolsItem(wb, "Montages...");
  ASSERT_NE(montages, nullptr);
  bool stayed = false;
  qextest::AnswerNextModal<TFormMtgSelect>([&](TFormMtgSelect* manager) {
    qextest::AnswerNextModal<TMontageForm>([&](TMontageForm* editor) {
      ASSERT_TRUE(qextest::ClickToFocus(editor->LabelMtg));
      qextest::TypeAtFocus("Mine", Qt::Key_unknown);
      boxes.boxes.clear();
      editor->BTOK->click();
      QApplication::processEvents();
      stayed = editor->isVisible();
      EXPECT_EQ(editor->LabelMtg->text(), "Mine");
      EXPECT_TRUE(boxes.Saw("\"Mine\" has no channel yet"))
          << (boxes.boxes.empty() ? "" : boxes.boxes[0].text);
      editor->reject();
    });
    manager->BitBtnNew->click();
    manager->BitBtnCancel->click();
  });
  montages->trigger();
  QApplication::processEvents();
  EXPECT_TRUE(stayed) << "the editor closed on OK";
  EXPECT_EQ(recording->GetMontageList().GetUserMontageCount(), users);
  wb.client()->CmFileClose();
}

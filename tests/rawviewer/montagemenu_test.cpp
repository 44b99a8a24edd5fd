// The montage dialogs reached the way a user reaches them: Tools > Montages...
// in the workbench with a real recording open.
#include <QCheckBox>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <QTreeWidget>
#include <cstdlib>
#include <filesystem>

#include "formkit/montages/montageedit.h"
#include "formkit/montages/montageselect.h"
#include "plotpanes/traccebase.h"
#include "support/test_keys.h"
#include "support/test_modal.h"
#include "tracecore/recording/eegfileinfo.h"
#include "workbench_fixture.h"

namespace {

void Shot(QWidget* widget, char const* name) {
  if (char const* dir = std::getenv("QEX_SCREENSHOT_DIR"); dir && *dir)
    widget->grab().save(QString::fromUtf8(dir) + "/" + name + ".png");
}

}  // namespace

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
  QAction* montages = nullptr;
  for (QAction* a : wb.ToolsMenu()->actions())
    if (a->text().remove('&') == "Montages...") montages = a;
  ASSERT_NE(montages, nullptr);
  ASSERT_TRUE(montages->isEnabled());

  // New: chain the frontal sensors to Cz on the head, then Select & Close.
  qextest::AnswerNextModal<TFormMtgSelect>([](TFormMtgSelect* manager) {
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

// New, a name typed, OK without a channel: the editor says why and stays open
// with the name; Cancel then adds nothing.
TEST(MontageMenu, ANewMontageWithoutChannelsIsRefusedInWordsAndKeepsItsName) {
  const std::string path = rawtest::SharedFile("brainvision/test.vhdr");
  QEX_SKIP_OR_FAIL_WITHOUT(path);
  rawtest::Boxes boxes;
  rawtest::Workbench wb;
  ASSERT_TRUE(wb.Open(path));
  auto* window = dynamic_cast<TracceBase*>(*GW().GetWinBegin());
  ASSERT_NE(window, nullptr);
  EEGFileInfoType* recording = window->GetRecording();
  const long long users = recording->GetMontageList().GetUserMontageCount();
  QAction* montages = nullptr;
  for (QAction* a : wb.ToolsMenu()->actions())
    if (a->text().remove('&') == "Montages...") montages = a;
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
      EXPECT_TRUE(boxes.Saw("\"Mine\" has no channel yet")) << (boxes.boxes.empty() ? "" : boxes.boxes[0].text);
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

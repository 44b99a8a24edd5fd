// The classifier program's inner forms on the screen this run was started with, each opened
// as a user opens it: a BCI2000 recording through "Load File..." of the Classifier Manager,
// then the manager's buttons, the classification forms' buttons and the dialogs these open.
#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QTreeWidget>
#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "forms/formsfit.h"
#include "support/row_column_speller.h"
#include "support/bci2000_open.h"
#include "support/test_modal.h"
#include "support/test_support.h"
#include "trainer/classifierpanel.h"
#include "trainer/classifycsp.h"
#include "trainer/dataloader.h"
#include "trainer/erpforms/classifyerp.h"

namespace {

using formsfit::ExpectFits;

// Clicks a button of an open form and expects the dialog it opens to fit; `then` acts on the
// dialog (it may open further dialogs from it), which is then cancelled if still open.
void ExpectOpensFitting(QAbstractButton* button, std::string const& name,
                        std::function<void(QDialog*)> const& then = {}) {
  SCOPED_TRACE(name);
  ASSERT_TRUE(button->isEnabled()) << name;
  QWidget* from = button->window();
  auto waiting = std::make_shared<bool>(true);
  bool shown = false;
  qextest::AnswerLater<QDialog>([waiting, from, name, then, &shown](QDialog* dialog) {
    if (!*waiting || dialog == from) return;
    shown = true;
    ExpectFits(dialog, name);
    QPointer<QDialog> open(dialog);
    if (then) then(dialog);
    if (open && open->isVisible()) open->reject();
  });
  button->click();
  *waiting = false;
  QApplication::processEvents();
  EXPECT_TRUE(shown) << name << " did not open";
}

void SelectRows(QTreeWidget* list, std::vector<QString> const& captions) {
  list->clearSelection();
  for (int i = 0; i < list->topLevelItemCount(); ++i) {
    QTreeWidgetItem* item = list->topLevelItem(i);
    item->setSelected(std::find(captions.begin(), captions.end(), item->text(0)) != captions.end());
  }
}

// The Classifier Manager with a recording of the shared data loaded through "Load File..."
// and its open dialog, the BCI2000 input form confirmed with OK (no sensor list, no encoder).
class TrainerRecording : public formsfit::FormsFit {
 protected:
  void SetUp() override {
    FormsFit::SetUp();
    if (HasFatalFailure()) return;
    RegisterCspForm();
    TFormDataLoader::SetErpFormFactory([](QWidget* owner, UserType* user, FileInfo* recording) -> QDialog* {
      return new TFormClassifyErp(owner, user, recording);
    });
    loader = std::make_unique<TFormDataLoader>();
    loader->show();
  }
  void TearDown() override {
    loader.reset();
    TFormDataLoader::SetErpFormFactory({});
    TFormDataLoader::SetCspFormFactory({});
  }
  void Load(std::string const& relative) {
    const std::string path = qextest::RealRecordingPath(relative);
    QEX_SKIP_OR_FAIL_WITHOUT(path);
    bool asked = false;
    qextest::AnswerBci2000Open(path, [&](QDialog* input) {
      asked = input->windowTitle() == "BCI2K Input";
      ExpectFits(input, "Bci2000Input");
      qextest::PressBci2000InputOk(input);
    });
    loader->Button1->click();
    EXPECT_TRUE(asked);
    ASSERT_NE(loader->Recording(), nullptr) << path;
  }
  // Adds the stepwise discriminant as a user does: "Add..." of the classifier panel, its row
  // chosen and OK, which opens the classifier's settings form.
  void AddSwlda(ClassifierPanel* panel) {
    ExpectOpensFitting(panel->BtnAddClassifier, "ClassifierSelect", [](QDialog* select) {
      auto* list = select->findChild<QTreeWidget*>();
      ASSERT_NE(list, nullptr);
      SelectRows(list, {"SWLDA"});
      ASSERT_EQ(list->selectedItems().size(), 1);
      bool configured = false;
      qextest::AnswerLater<QDialog>([&configured, select](QDialog* settings) {
        if (settings == select) return;
        configured = true;
        ExpectFits(settings, "SwldaSettings");
        settings->accept();
      });
      select->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
      QApplication::processEvents();
      EXPECT_TRUE(configured);
    });
    ASSERT_FALSE(panel->m_Classifiers.empty());
    panel->lvClassifiers->setCurrentItem(panel->lvClassifiers->topLevelItem(0));
  }

  qextest::InteractiveScope interactive;
  qextest::BoxRecorder boxes;
  std::unique_ptr<TFormDataLoader> loader;
};

// The manager's own dialogs on the P300 speller recording, and the ERP form with the dialogs
// of its buttons: the encoder loaded from a file and viewed, the selected events, the
// validation settings, a classifier added, configured and its matrix viewed.
TEST_F(TrainerRecording, ErpFormAndItsDialogs) {
  Load("bci2000/P3SpellerS001R01.dat");
  if (HasFatalFailure()) return;
  ExpectOpensFitting(loader->BtnProcessors, "TrainerProcessors");
  ExpectOpensFitting(loader->BtnEvents, "TrainerEvents");

  const std::string encoder = qextest::MakeTempDir("formsfiterp") + "/speller.enc";
  ASSERT_TRUE(qextest::RowColumnSpeller()->Write(encoder.c_str()));
  ExpectOpensFitting(loader->P300ClassButton, "TrainerErp", [&](QDialog* dialog) {
    auto* form = dynamic_cast<TFormClassifyErp*>(dialog);
    ASSERT_NE(form, nullptr);
    // "More" opens the scaler and training groups below the validation.
    form->BtnMore->click();
    QApplication::processEvents();
    ExpectFits(form, "TrainerErpMore");
    qextest::AnswerLater<QFileDialog>([&](QFileDialog* d) {
      qextest::SelectFile(d, encoder);
      static_cast<QDialog*>(d)->accept();
    });
    form->BitBtnEncoderLoad->click();
    ExpectOpensFitting(form->BitBtnEncoderView, "TrainerErpEncoderView");
    ExpectOpensFitting(form->BitBtnSelectEvents, "TrainerErpSelectedEvents");
    ExpectOpensFitting(form->BtnValidationConfigure, "TrainerErpValidation");
    AddSwlda(form->panel);
    if (HasFatalFailure()) return;
    ExpectOpensFitting(form->panel->BtnCfgClassifier, "TrainerErpSwldaSettings");
    ExpectOpensFitting(form->panel->BitBtnConfMat, "TrainerErpMatrix");
    form->BitBtnClose->click();
  });
}

// The CSP form on BCI2000's cursor run, its dialogs, and the filter maps of a training on the
// two cues.
TEST_F(TrainerRecording, CspFormAndItsDialogs) {
  Load("bci2000/TestData.dat");
  if (HasFatalFailure()) return;
  ExpectOpensFitting(loader->BCIButton, "TrainerCsp", [&](QDialog* dialog) {
    auto* form = dynamic_cast<TFormClassifyCSP*>(dialog);
    ASSERT_NE(form, nullptr);
    ExpectOpensFitting(form->BtnValidationConfigure, "TrainerCspValidation");
    AddSwlda(form->panel);
    if (HasFatalFailure()) return;
    ExpectOpensFitting(form->panel->BtnCfgClassifier, "TrainerCspSwldaSettings");
    ExpectOpensFitting(form->panel->BitBtnConfMat, "TrainerCspMatrix");
    SelectRows(form->lvChannels, {"Ch2", "Ch7", "Ch11"});
    SelectRows(form->lvState1, {"TargetCode_01"});
    SelectRows(form->lvState2, {"TargetCode_02"});
    form->BitBtnManualTrain->click();
    QApplication::processEvents();
    ExpectOpensFitting(form->BtnFiltersView, "TrainerCspFilters");
    form->BitBtnClose->click();
  });
}

}  // namespace

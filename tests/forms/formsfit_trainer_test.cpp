// The classifier program's inner forms on the screen this run was started with, each opened
// as a user opens it: a BCI2000 recording through "Load File..." of the Classifier Manager,
// then the manager's buttons, the classification forms' buttons and the dialogs these open.
#include <QAbstractButton>
#include <QApplication>
#include <QChart>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFont>
#include <QFontMetrics>
#include <QGraphicsTextItem>
#include <QGraphicsView>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegion>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QToolButton>
#include <QTreeWidget>
#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "forms/formsfit.h"
#include "spellerkit/confusionmatform.h"
#include "support/bci2000_open.h"
#include "support/row_column_speller.h"
#include "support/test_modal.h"
#include "support/test_support.h"
#include "trainer/classifierpanel.h"
#include "trainer/classifycsp.h"
#include "trainer/dataloader.h"
#include "trainer/erpforms/classifyerp.h"

namespace {

using formsfit::CutColumns;
using formsfit::ExpectFits;
using formsfit::ExpectOpensFitting;

void SelectRows(QTreeWidget* list, std::vector<QString> const& captions) {
  list->clearSelection();
  for (int i = 0; i < list->topLevelItemCount(); ++i) {
    QTreeWidgetItem* item = list->topLevelItem(i);
    item->setSelected(std::find(captions.begin(), captions.end(), item->text(0)) != captions.end());
  }
}

// Every shown button of the form's body at least as wide as its text needs and, where the body
// never scrolls sideways, across its whole width in the body's view: none cut by the view's edge.
void ExpectButtonsWhole(TFormClassifyCSP* form) {
  QWidget* view = form->Body->viewport();
  const bool sideways = form->Body->horizontalScrollBar()->maximum() > 0;
  for (QPushButton* b : form->Body->widget()->findChildren<QPushButton*>()) {
    if (!b->isVisible()) continue;
    EXPECT_GE(b->width(), b->minimumSizeHint().width()) << b->text().toStdString();
    const QRect at(b->mapTo(view, QPoint(0, 0)), b->size());
    if (!sideways)
      EXPECT_TRUE(at.left() >= 0 && at.right() < view->width())
          << b->text().toStdString() << " at " << at.left() << ".." << at.right() << " in " << view->width();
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
  // With `encoder`, the BCI2000 form takes it from its encoder dialog and deduces the asked
  // symbols, as docs/QexTrainer.md tells.
  void Load(std::string const& relative, std::string const& encoder = {}) {
    const std::string path = qextest::RealRecordingPath(relative);
    QEX_SKIP_OR_FAIL_WITHOUT(path);
    bool asked = false;
    qextest::AnswerBci2000Open(
        path,
        [&](QDialog* input) {
          asked = input->windowTitle() == "BCI2K Input";
          ExpectFits(input, "Bci2000Input");
          // The encoder's line reads its algorithm, name and alphabets whole.
          if (auto* line = input->findChild<QLineEdit*>("leEncoder"); line && !encoder.empty())
            EXPECT_GE(line->width() - 10, line->fontMetrics().horizontalAdvance(line->text()))
                << line->text().toStdString();
          qextest::PressBci2000InputOk(input);
        },
        encoder);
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
        // Room for the bold title and the frame's icon and buttons beside it.
        QFont bold = settings->font();
        bold.setBold(true);
        const QFontMetrics title(bold);
        EXPECT_GE(settings->width(), title.horizontalAdvance(settings->windowTitle()) + 6 * title.height())
            << settings->width();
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
    // Where the screen has room, the columns and the classifier panel open unscrolled.
    EXPECT_EQ(formsfit::NeedlessScrolling(form), std::vector<std::string>()) << formsfit::ScreenName();
    // The discard lists hold the run's state names ("PhaseInSequence" among them) whole, with
    // their counts, in a column that never scrolls sideways.
    for (QTreeWidget* list : {form->lvRejectTrainingQuick, form->lvRejectTrainingAll,
                              form->lvRejectTestingQuick, form->lvRejectTestingAll}) {
      if (list->topLevelItemCount() == 0) continue;
      EXPECT_EQ(CutColumns(list), std::vector<std::string>()) << formsfit::ScreenName();
    }
    ASSERT_GT(form->lvRejectTrainingAll->topLevelItemCount(), 0);
    // With no classifier, the weights' "Save..." is off and says why.
    EXPECT_FALSE(form->BitBtnWeightsSave->isEnabled());
    EXPECT_TRUE(form->BitBtnWeightsSave->toolTip().contains("No classifier is selected"))
        << form->BitBtnWeightsSave->toolTip().toStdString();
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
    // The body's scroll bar takes none of the width its columns need: no sideways scrolling
    // where the screen has room, every button of the form whole.
    EXPECT_EQ(formsfit::NeedlessScrolling(form), std::vector<std::string>()) << formsfit::ScreenName();
    ExpectButtonsWhole(form);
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

// The CSP form on the P300 speller run, whose state names ("PhaseInSequence_01" among its
// look-alikes) differ at their ends: every name and count of the two State lists whole and in
// sight, the form unscrolled where the screen has room.
TEST_F(TrainerRecording, CspFormShowsEveryStateNameWhole) {
  Load("bci2000/P3SpellerS001R01.dat");
  if (HasFatalFailure()) return;
  ExpectOpensFitting(loader->BCIButton, "TrainerCspSpeller", [&](QDialog* dialog) {
    auto* form = dynamic_cast<TFormClassifyCSP*>(dialog);
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(formsfit::NeedlessScrolling(form), std::vector<std::string>()) << formsfit::ScreenName();
    // Its columns fit a 1024 px screen and 1.5 on 1600 x 1000: no sideways scrolling on either.
    EXPECT_EQ(form->Body->horizontalScrollBar()->maximum(), 0) << formsfit::ScreenName();
    ExpectButtonsWhole(form);
    for (QTreeWidget* list : {form->lvChannels, form->lvState1, form->lvState2}) {
      ASSERT_GE(list->topLevelItemCount(), 4) << list->objectName().toStdString();
      EXPECT_EQ(CutColumns(list), std::vector<std::string>())
          << list->objectName().toStdString() << " on " << formsfit::ScreenName();
    }
    form->BitBtnClose->click();
  });
}

// Every column of the list as wide as its texts and its title; the list may scroll sideways.
void ExpectColumnsWhole(QTreeView* list) {
  for (int c = 0; c < list->header()->count(); ++c)
    EXPECT_GE(list->header()->sectionSize(c),
              std::max(static_cast<QAbstractItemView*>(list)->sizeHintForColumn(c),
                       list->header()->sectionSizeHint(c)))
        << list->model()->headerData(c, Qt::Horizontal).toString().toStdString();
}

// The road of docs/QexTrainer.md on the P300 speller recording: its encoder given to the BCI2000
// form, the ERP form's lists of names, a training and a testing with SWLDA, the score bars and
// the ECM inspector's reliability table and matrix: every name, label and figure whole.
// The score chart shows all its bars without scrolling, none drawn under
// another control, and the memo is at least as wide as its widest word.
void ExpectEveryBarInSight(ClassifierPanel* panel) {
  QApplication::processEvents();
  QChart* chart = panel->ScoreChart();
  ASSERT_FALSE(chart->scene()->views().isEmpty());
  QGraphicsView* view = chart->scene()->views().first();
  EXPECT_EQ(panel->ScoreScroll()->horizontalScrollBar()->maximum(), 0)
      << "the chart scrolls: " << view->width() << " of " << view->minimumWidth();
  const QRegion seen = view->viewport()->visibleRegion();
  int bars = 0;
  for (QGraphicsItem* item : chart->scene()->items()) {
    auto* text = dynamic_cast<QGraphicsTextItem*>(item);
    if (!text || !text->isVisible()) continue;
    const QRect at = view->mapFromScene(text->sceneBoundingRect()).boundingRect();
    EXPECT_EQ(seen.intersected(at), QRegion(at)) << text->toPlainText().toStdString();
    ++bars;
  }
  EXPECT_GE(bars, 12);
  QWidget* memo = panel->Memo1->viewport();
  EXPECT_TRUE(memo->visibleRegion().boundingRect().width() >= memo->width() - 1);
  int widest = 0;
  for (const QString& word : panel->Memo1->toPlainText().split(QRegularExpression("\\s+")))
    widest = std::max(widest, panel->Memo1->fontMetrics().horizontalAdvance(word));
  EXPECT_GE(memo->width(), widest) << panel->Memo1->toPlainText().toStdString();
}

TEST_F(TrainerRecording, ErpFormShowsEveryNameScoreAndFigureWhole) {
  const std::string encoder = qextest::TestDataDir() + "bci2000/speller.xml";
  Load("bci2000/P3SpellerS001R01.dat", encoder);
  if (HasFatalFailure()) return;
  bool tested = false;
  ExpectOpensFitting(loader->P300ClassButton, "TrainerErpRoad", [&](QDialog* dialog) {
    auto* form = dynamic_cast<TFormClassifyErp*>(dialog);
    ASSERT_NE(form, nullptr);
    qextest::AnswerLater<QFileDialog>([&](QFileDialog* d) {
      qextest::SelectFile(d, encoder);
      static_cast<QDialog*>(d)->accept();
    });
    form->BitBtnEncoderLoad->click();
    QApplication::processEvents();
    for (QTreeWidget* list : {form->lvChannels, form->lvAsked, form->lvTriggers})
      EXPECT_EQ(CutColumns(list), std::vector<std::string>()) << list->headerItem()->text(0).toStdString();
    // The encoder's name reads whole in its box, as the popup shows it.
    QComboBox* encoders = form->cblEncoder;
    ASSERT_FALSE(encoders->currentText().isEmpty());
    QStyleOptionComboBox option;
    option.initFrom(encoders);
    const QRect field = encoders->style()->subControlRect(QStyle::CC_ComboBox, &option,
                                                          QStyle::SC_ComboBoxEditField, encoders);
    EXPECT_LE(encoders->fontMetrics().horizontalAdvance(encoders->currentText()), field.width())
        << encoders->currentText().toStdString() << " in " << field.width() << " pixels";
    EXPECT_TRUE(encoders->toolTip().contains(encoders->currentText())) << encoders->toolTip().toStdString();
    ASSERT_GT(form->lvAsked->selectedItems().size(), 0);
    SelectRows(form->lvChannels, {"Ch0", "Ch1", "Ch2", "Ch3"});
    form->udDecimation->setValue(16);
    for (int r = 0; r < form->lvIterations->topLevelItemCount(); ++r)
      form->lvIterations->topLevelItem(r)->setCheckState(0, Qt::Checked);
    AddSwlda(form->panel);
    if (HasFatalFailure()) return;
    // The columns scrolled to their right end, as a user scrolls to the classifier panel: the
    // results must not widen the form and push the panel out of sight again.
    QScrollBar* across = form->Body->horizontalScrollBar();
    across->setValue(across->maximum());
    const int bodyWidth = form->Body->widget()->width();
    auto* viewport = form->Body->viewport();
    auto* panel = form->panel;
    auto panelInSight = [viewport, panel] {
      return viewport->rect().contains(QRect(panel->mapTo(viewport, QPoint(0, 0)), panel->size()));
    };
    EXPECT_TRUE(panelInSight());
    auto run = [&] {
      ASSERT_TRUE(form->BitBtnManualTrain->isEnabled()) << form->BitBtnManualTrain->toolTip().toStdString();
      form->BitBtnManualTrain->click();
      QApplication::processEvents();
      ASSERT_TRUE(form->BitBtnManualTest->isEnabled()) << form->BitBtnManualTest->toolTip().toStdString();
      form->BitBtnManualTest->click();
      QApplication::processEvents();
    };
    run();
    if (HasFatalFailure()) return;
    ASSERT_FALSE(form->panel->m_Results.empty());
    // Every bar of the twelve flash types says which it is, as the chart draws it.
    QStringList drawn;
    for (QGraphicsItem* item : form->panel->ScoreChart()->scene()->items())
      if (auto* text = dynamic_cast<QGraphicsTextItem*>(item); text && text->isVisible())
        drawn << text->toPlainText();
    for (int k = 1; k <= 12; ++k)
      EXPECT_TRUE(drawn.contains(QString("%1").arg(k, 2, 10, QChar('0'))))
          << k << ": " << drawn.join(" | ").toStdString();
    for (const QString& text : drawn) EXPECT_FALSE(text.contains("...")) << text.toStdString();
    // ... and every bar and its label in sight, the memo beside them left its words whole,
    // the columns still scrolled to the panel as the user left them.
    ExpectFits(form, "TrainerErpTested");
    EXPECT_EQ(form->Body->widget()->width(), bodyWidth);
    EXPECT_EQ(across->value(), across->maximum());
    EXPECT_TRUE(panelInSight()) << "the panel scrolled " << across->value() << " of " << across->maximum();
    qextest::SaveShot(form, ("fit-" + formsfit::ScreenName() + "-TrainerErpScores").c_str());
    ExpectEveryBarInSight(form->panel);
    // Each result's classifier and symbols whole, the list scrolled sideways where they need it.
    ExpectColumnsWhole(form->panel->lvResults);
    ExpectColumnsWhole(form->panel->lvClassifiers);

    // A second run, the memo scrolled back to the first: the newest text is in sight.
    QScrollBar* memo = form->panel->Memo1->verticalScrollBar();
    memo->setValue(0);
    run();
    if (HasFatalFailure()) return;
    EXPECT_EQ(memo->value(), memo->maximum());

    form->panel->lvClassifiers->setCurrentItem(form->panel->lvClassifiers->topLevelItem(0));
    ExpectOpensFitting(form->panel->BitBtnConfMat, "TrainerErpEcm", [&](QDialog* d) {
      auto* inspector = dynamic_cast<TFormConfusionMat*>(d);
      ASSERT_NE(inspector, nullptr);
      ASSERT_EQ(inspector->lvLSTests->topLevelItemCount(), 12);
      // Each symbol's chi-square and p whole and in sight ("2.72" of 2.72E-6 would lie).
      EXPECT_EQ(CutColumns(inspector->lvLSTests), std::vector<std::string>());
      QWidget* box = inspector->lvLSTests->parentWidget();
      EXPECT_TRUE(box->rect().contains(inspector->lvLSTests->geometry())) << box->width();
      // The matrix's row names and column heads whole; its columns scroll sideways.
      ExpectColumnsWhole(inspector->lvMatrix);
      tested = true;
    });

    // A second encoder of a long name loaded after the testing: the form keeps its width and
    // stays scrolled to the panel, and the name reads whole in its box or, where the box has
    // no room for it, in its tooltip.
    const QString longName = "Columns-first transposed P300 speller matrix encoder";
    std::string xml = qextest::ReadFile(encoder);
    xml.replace(xml.find("P300 Speller"), 12, longName.toStdString());
    const std::string second = qextest::MakeTempDir("erpencoder") + "/speller_cols.xml";
    qextest::WriteFile(second, xml);
    qextest::AnswerLater<QFileDialog>([&](QFileDialog* d) {
      qextest::SelectFile(d, second);
      static_cast<QDialog*>(d)->accept();
    });
    form->BitBtnEncoderLoad->click();
    QApplication::processEvents();
    ASSERT_EQ(encoders->currentText(), longName);
    ExpectFits(form, "TrainerErpSecondEncoder");
    EXPECT_EQ(form->Body->widget()->width(), bodyWidth);
    EXPECT_EQ(across->value(), across->maximum());
    EXPECT_TRUE(panelInSight()) << "the panel scrolled " << across->value() << " of " << across->maximum();
    for (QPushButton* b : form->findChildren<QPushButton*>())
      if (b->isVisible() && b->window() == form)
        EXPECT_GE(b->width(), b->minimumSizeHint().width()) << b->text().toStdString();
    option.initFrom(encoders);
    const int room =
        encoders->style()
            ->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, encoders)
            .width();
    if (encoders->fontMetrics().horizontalAdvance(longName) > room)
      EXPECT_TRUE(encoders->toolTip().contains(longName)) << encoders->toolTip().toStdString();
    form->BitBtnClose->click();
  });
  EXPECT_TRUE(tested);
}

}  // namespace

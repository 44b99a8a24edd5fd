// The tool programs' dialogs on the screen this run was started with, each opened as a user
// opens it: the tool's main form, the files it needs loaded through its own buttons and open
// dialogs, then the button that opens the dialog.
// clang-format off
// The recording headers come before Qt's, whose keyword macros clash with them.
#include "componentsplitter/mixture.h"
// clang-format on

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFontMetrics>
#include <QInputDialog>
#include <QListWidget>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QTableView>
#include <QTest>
#include <QTreeWidget>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "formkit/speller/codingform.h"
#include "forms/formsfit.h"
#include "platform/vxengine/confusionmatrix.h"
#include "platform/vxengine/encoder.h"
#include "speller/encoder_fixture.h"
#include "spellerkit/codinggenerator.h"
#include "spellerkit/confusionmatform.h"
#include "spellerkit/manualencoderform.h"
#include "spellerkit/toolwidgets.h"
#include "support/bci2000_open.h"
#include "support/test_modal.h"
#include "support/test_support.h"
#include "syscore/msgbox.h"
#include "tools/averagedump/exporterpform.h"
#include "tools/codebookmaker/codebookform.h"
#include "tools/componentsplitter/exporticaform.h"
#include "tools/epochaverager/erpcreatorform.h"
#include "tools/glyphsetmaker/alphabetgenform.h"
#include "tools/matrixforge/mainformconfusionmatrix.h"
#include "tools/permutationsearch/permutationsearchform.h"
#include "tools/ratebench/kestrindecision.h"
#include "tools/ratebench/mainformmetrics.h"
#include "tools/shufflesearch/shufflesearchform.h"
#include "tools/spellerpad/spellerpadform.h"
#include "tools/spellerreplay/replayform.h"
#include "tools/transcodewizard/editsensors.h"
#include "tools/transcodewizard/fileconverter.h"
#include "tools/transcodewizard/outqex.h"
#include "tools/typingpad/typingpadform.h"

namespace {

using formsfit::ExpectFits;
using formsfit::ExpectOpensFitting;

// Answers the open dialog the click shows with the file, under the entry that holds `entry`
// when given.
void OpenThrough(QAbstractButton* button, std::string const& path, QString const& entry = {}) {
  bool asked = false;
  qextest::AnswerLater<QFileDialog>([&](QFileDialog* dialog) {
    asked = true;
    if (!entry.isEmpty())
      for (QString const& f : dialog->nameFilters())
        if (f.contains(entry)) dialog->selectNameFilter(f);
    qextest::SelectFile(dialog, path);
    static_cast<QDialog*>(dialog)->accept();
  });
  button->click();
  QApplication::processEvents();
  EXPECT_TRUE(asked) << path;
}

QPushButton* ButtonOf(QWidget* window, QString const& text) {
  for (QPushButton* b : window->findChildren<QPushButton*>())
    if (b->text() == text) return b;
  return nullptr;
}

void SelectRow(QTreeWidget* list, QString const& text, int column = 0) {
  for (int i = 0; i < list->topLevelItemCount(); ++i)
    if (list->topLevelItem(i)->text(column) == text) {
      list->setCurrentItem(list->topLevelItem(i));
      list->topLevelItem(i)->setSelected(true);
    }
}

// A speller's files as the tools find them: the 26 letters and the blank (semantic, by
// their English shares) coded with six flash groups and the undo symbol U, and a matrix
// of the flash groups that errs now and then.
struct SpellerFiles {
  std::string dir;
  std::string abs, abl, enc, cm;
  explicit SpellerFiles(std::string folder) : dir(std::move(folder)) {
    std::filesystem::create_directories(dir);
    abs = dir + "/letters.abs";
    abl = dir + "/groups.abl";
    enc = dir + "/letters.enc";
    cm = dir + "/groups.cm";
    std::vector<std::string> letters;
    std::vector<double> shares;
    const double english[] = {8.2, 1.5, 2.8, 4.3, 12.7, 2.2, 2.0, 6.1, 7.0, 0.2, 0.8, 4.0, 2.4, 6.7,
                              7.5, 1.9, 0.1, 6.0, 6.3,  9.1, 2.8, 1.0, 2.4, 0.2, 2.0, 0.1, 18.0};
    double sum = 0;
    for (double s : english) sum += s;
    for (int i = 0; i < 27; ++i) {
      letters.push_back(i < 26 ? std::string(1, char('A' + i)) : std::string("_"));
      shares.push_back(english[i] / sum);
    }
    auto e = spellertest::MakeEncoder({"1", "2", "3", "4", "5", "6", "U"}, letters, shares);
    e->SetUndo(e->GetLSA()->GetSymbol(6));
    Vx::CodingGeneratorClassic coding(e.get());
    EXPECT_TRUE(coding.Generate());
    EXPECT_TRUE(e->Write(enc.c_str()));
    EXPECT_TRUE(e->GetSSA()->Write(abs.c_str()));
    EXPECT_TRUE(e->GetLSA()->Write(abl.c_str()));
    Vx::ConfusionMatrix m;
    m.SetName("groups");
    m.SetLSA(e->GetLSA(), false);
    EasyMat<int> counts(7, 8, 2);
    for (int r = 0; r < 7; ++r) counts[r][r] = 80 + 5 * r;
    EXPECT_TRUE(m.SetMatrix(counts));
    EXPECT_TRUE(m.Write(cm.c_str()));
  }
};

class ToolDialogs : public formsfit::FormsFit {
 protected:
  qextest::InteractiveScope interactive;
  qextest::BoxRecorder boxes;
};

// The ECM manual editor and the ECM view of a matrix generated for the 26 letters, and the
// generator's setup.
TEST_F(ToolDialogs, MatrixForge) {
  SpellerFiles files(qextest::MakeTempDir("formsfitmf"));
  Vx::VxLogicalAlphabet letters("Letters", new Vx::TLogicalSymbol<std::string>("?"),
                                new Vx::TLogicalSymbolCreator<std::string>());
  for (int i = 0; i < 26; ++i)
    letters.AddSymbol(new Vx::TLogicalSymbol<std::string>(std::string(1, char('A' + i))));
  const std::string abl = files.dir + "/Letters.abl";
  ASSERT_TRUE(letters.Write(abl.c_str()));
  TMainFormConfusionMatrix form;
  form.show();
  OpenThrough(form.BtnLoadLSA, abl);
  ASSERT_GT(form.lbMatrixGenerators->count(), 0);
  form.lbMatrixGenerators->setCurrentRow(0);
  ExpectOpensFitting(form.BitBtnEdit, "MatrixForgeSetup");
  form.BitBtnGenerate->click();
  ExpectOpensFitting(form.BitBtnModify, "MatrixForgeManualEditor");
  ExpectOpensFitting(form.BtnView, "MatrixForgeView");
}

// A Decision Log through "ECM Load" and its entry, the rule dialog it asks, then the ECM view
// and the editors of the two alphabets.
TEST_F(ToolDialogs, RateBench) {
  const std::string log = qextest::MakeTempDir("formsfitrb") + "/run.csv";
  qextest::WriteFile(log,
                     "Index,Kind,Rule,Asked,Classified,Reps\n1,1,LDA,A,A,4\n2,2,LDA,B,B,2\n"
                     "3,2,SWLDA,A,B,1\n4,1,SWLDA,B,B,3\n");
  TFormMetrics form;
  form.show();
  bool ruled = false;
  qextest::AnswerLater<TFormKestrinSelectDecision>([&](TFormKestrinSelectDecision* rule) {
    ruled = true;
    ExpectFits(rule, "RateBenchDecisionRule");
    rule->lbRule->setCurrentRow(0);
    rule->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
  });
  OpenThrough(form.BtnLoadECM, log, "Decision Log");
  EXPECT_TRUE(ruled);
  ASSERT_TRUE(form.BtnView->isEnabled());
  ExpectOpensFitting(form.BtnView, "RateBenchView");
  ExpectOpensFitting(form.BitBtn3, "RateBenchLogicalAlphabet");
  ExpectOpensFitting(form.BitBtn5, "RateBenchSemanticAlphabet");
}

// The sensor editor on the BrainVision recording, and the options of the suite's own format
// asked by "Convert..." (cancelled: nothing is written).
TEST_F(ToolDialogs, TranscodeWizard) {
  const std::string vhdr = qextest::RealRecordingPath("brainvision/test.vhdr");
  QEX_SKIP_OR_FAIL_WITHOUT(vhdr);
  TFileConverterForm form;
  form.show();
  OpenThrough(ButtonOf(&form, "Load File..."), vhdr, "*.VHDR");
  ASSERT_NE(form.Loader().Recording(), nullptr);
  ExpectOpensFitting<TFormEditSensors>(ButtonOf(&form, "Edit Sensors..."), "TranscodeWizardSensors");
  const std::string out = qextest::MakeTempDir("formsfittw") + "/out.qex";
  qextest::AnswerLater<QFileDialog>([&](QFileDialog* dialog) {
    for (QString const& f : dialog->nameFilters())
      if (f.startsWith("Qex")) dialog->selectNameFilter(f);
    qextest::SelectFile(dialog, out);
    static_cast<QDialog*>(dialog)->accept();
  });
  ExpectOpensFitting<TFormOutQex>(form.ConvertButton(), "TranscodeWizardQexOptions");
}

// The message boxes the tools show, as a user sees them: no sink takes them.
class ToolBoxes : public formsfit::FormsFit {
 protected:
  qextest::InteractiveScope interactive;
};

// The notes of a conversion of the 73-channel BDF recording to WAVE (a line for each channel)
// scroll inside a box that lies on the screen, its OK button in reach; a box of one short line
// is wide enough for its title.
TEST_F(ToolBoxes, LongAndShortMessagesFitTheScreen) {
  const std::string bdf = qextest::RealRecordingPath("bdf/test.bdf");
  QEX_SKIP_OR_FAIL_WITHOUT(bdf);
  TFileConverterForm form;
  form.show();
  OpenThrough(ButtonOf(&form, "Load File..."), bdf);
  ASSERT_NE(form.Loader().Recording(), nullptr);
  const std::string out = qextest::MakeTempDir("formsfitbox") + "/out.wav";
  qextest::AnswerLater<QFileDialog>([&](QFileDialog* dialog) {
    for (QString const& f : dialog->nameFilters())
      if (f.contains("Wave")) dialog->selectNameFilter(f);
    qextest::SelectFile(dialog, out);
    static_cast<QDialog*>(dialog)->accept();
  });
  bool shown = false;
  qextest::AnswerLater<QMessageBox>([&](QMessageBox* box) {
    shown = true;
    ExpectFits(box, "TranscodeWizardNotes");
    EXPECT_TRUE(box->text().contains("Note:")) << box->text().toStdString();
    auto* text = box->findChild<QScrollArea*>();
    EXPECT_TRUE(text && text->verticalScrollBar()->maximum() > 0) << box->height();
    // Room above the box for the title bar the window manager adds.
    EXPECT_GE(box->y(), box->screen()->availableGeometry().top() + 30) << box->y();
    box->accept();
  });
  form.ConvertButton()->click();
  QApplication::processEvents();
  EXPECT_TRUE(shown);

  for (std::string const caption : {"Congratulations!", "Invalid Asked Selection"}) {
    bool asked = false;
    qextest::AnswerLater<QMessageBox>([&](QMessageBox* box) {
      asked = true;
      ExpectFits(box, "ShortMessage");
      QFont bold = box->font();
      bold.setBold(true);
      const QFontMetrics title(bold);
      // The window manager's title font may be larger than the program's.
      EXPECT_GE(box->width(), title.horizontalAdvance(box->windowTitle()) * 5 / 4 + 8 * title.height())
          << caption;
      EXPECT_EQ(box->findChild<QScrollArea*>(), nullptr);
      box->accept();
    });
    platform::BoxRequest request;
    request.caption = caption;
    request.text = "Completed!";
    syscore::ShowBox(request);
    EXPECT_TRUE(asked) << caption;
  }
}

// The alphabet editor of a loaded alphabet of the 27 letters.
TEST_F(ToolDialogs, GlyphSetMaker) {
  SpellerFiles files(qextest::MakeTempDir("formsfitgs"));
  TFormAlphabetGen form;
  form.show();
  bool asked = false;
  qextest::AnswerLater<QFileDialog>([&](QFileDialog* dialog) {
    asked = true;
    qextest::SelectFile(dialog, files.abs);
    static_cast<QDialog*>(dialog)->accept();
  });
  ExpectOpensFitting(form.BitBtnLoad, "GlyphSetMakerEditor");
  EXPECT_TRUE(asked);
}

// The manual encoder editor of "User Defined" on the letters and the flash groups.
TEST_F(ToolDialogs, CodebookMaker) {
  SpellerFiles files(qextest::MakeTempDir("formsfitcb"));
  codebookmaker::TForm1 form;
  form.show();
  OpenThrough(form.BtnLoadSSA, files.abs);
  OpenThrough(form.BtnLoadLSA, files.abl);
  QList<QListWidgetItem*> user = form.lbEncodingGenerators->findItems("User Defined", Qt::MatchExactly);
  ASSERT_EQ(user.size(), 1);
  form.lbEncodingGenerators->setCurrentItem(user.front());
  ExpectOpensFitting<TFormManualEncoder>(form.BitBtnGenerate, "CodebookMakerManual");
}

// The coding view and the matrix views of SpellerPad, the posterior one shown by "Encode".
TEST_F(ToolDialogs, SpellerPad) {
  SpellerFiles files(qextest::MakeTempDir("formsfitsp"));
  spellerpad::TMainForm form;
  form.show();
  OpenThrough(form.BtnLoadEncoder, files.enc);
  OpenThrough(form.BtnLoadConfusionMatrix, files.cm);
  ExpectOpensFitting(form.BitBtnEncodingView, "SpellerPadCoding");
  ExpectOpensFitting(form.BitBtnConfusionMatView, "SpellerPadMatrix");
  form.Memo1->setPlainText("THE_QUICK_BROWN_FOX");
  form.cbShowConfusionMat->setChecked(true);
  ExpectOpensFitting(form.BtnEncode, "SpellerPadPosterior");
}

TEST_F(ToolDialogs, TypingPad) {
  SpellerFiles files(qextest::MakeTempDir("formsfittp"));
  typingpad::TMainForm form;
  form.show();
  OpenThrough(form.BtnLoadEncoder, files.enc);
  ExpectOpensFitting(form.BitBtnEncodingView, "TypingPadCoding");
}

// The tools that list the working folder's encoders and matrices when they show.
TEST_F(ToolDialogs, PermutationSearch) {
  SpellerFiles files(speller::WorkingFolder());
  permutationsearch::TOptimizerMainForm form;
  form.show();
  QApplication::processEvents();
  OpenThrough(form.BtnLoadSSA, files.abs);
  SelectRow(form.lvEncoders, "letters.enc", 1);
  ExpectOpensFitting(form.BitBtnEncodingView, "PermutationSearchCoding");
  SelectRow(form.lvConfusionMat, "groups");
  ExpectOpensFitting(form.BitBtnConfusionMatView, "PermutationSearchMatrix");
}

TEST_F(ToolDialogs, SpellerReplay) {
  SpellerFiles files(speller::WorkingFolder());
  const std::string text = files.dir + "/text.txt";
  std::ofstream(text) << "THE_QUICK_BROWN_FOX_JUMPS_OVER_THE_LAZY_DOG";
  spellerreplay::TMainForm form;
  form.show();
  QApplication::processEvents();
  OpenThrough(form.BtnLoadInputFile, text);
  ASSERT_GT(form.lvEncoders->topLevelItemCount(), 0);
  form.lvEncoders->topLevelItem(0)->setSelected(true);
  ExpectOpensFitting(form.BitBtnEncodingView, "SpellerReplayCoding");
  SelectRow(form.lvConfusionMat, "groups");
  ExpectOpensFitting(form.BitBtnConfusionMatView, "SpellerReplayMatrix");
}

// Matrices named as MatrixForge names them, differing only at their ends:
// the matrix list shows each name and file name whole.
TEST_F(ToolDialogs, SpellerReplayShowsEveryMatrixNameWhole) {
  SpellerFiles files(speller::WorkingFolder());
  Vx::ConfusionMatrix groups;
  ASSERT_TRUE(groups.Read(files.cm.c_str()));
  std::vector<std::string> written;
  for (char const* end : {"-E10-I10", "-E10-I20"}) {
    const std::string name = std::string("Weighted First Errors And Indet. Power 2.000000") + end;
    groups.SetName(name);
    written.push_back(files.dir + "/groups" + name + ".cm");
    ASSERT_TRUE(groups.Write(written.back().c_str()));
  }
  spellerreplay::TMainForm form;
  form.show();
  QApplication::processEvents();
  EXPECT_GE(form.lvConfusionMat->topLevelItemCount(), 3);
  EXPECT_EQ(formsfit::CutColumns(form.lvConfusionMat, 2), std::vector<std::string>())
      << formsfit::ScreenName();
  EXPECT_EQ(formsfit::OutOfReach(&form), std::vector<std::string>());
  for (std::string const& file : written) std::filesystem::remove(file);
}

// The best coding shown at the end of a search, and a result's coding.
TEST_F(ToolDialogs, ShuffleSearch) {
  SpellerFiles files(speller::WorkingFolder());
  shufflesearch::TOptimizerMainForm form;
  form.show();
  QApplication::processEvents();
  // Its views open centred on it: the main form must fit for them to.
  ASSERT_EQ(formsfit::OutOfReach(&form), std::vector<std::string>());
  OpenThrough(form.BtnLoadSSA, files.abs);
  OpenThrough(form.BtnLoadLSA, files.abl);
  // U is the undo symbol: a click on it in the list.
  ASSERT_EQ(form.lbUndoLSA->count(), 7);
  QListWidgetItem* undo = form.lbUndoLSA->item(6);
  QTest::mouseClick(form.lbUndoLSA->viewport(), Qt::LeftButton, {},
                    form.lbUndoLSA->visualItemRect(undo).center());
  SelectRow(form.lvConfusionMat, "groups");
  ExpectOpensFitting(form.BitBtnConfusionMatView, "ShuffleSearchMatrix");
  form.CSEIterations->setValue(10);
  form.CBFillResults->setChecked(true);
  ExpectOpensFitting<TFormCoding>(form.BitBtnOptimize, "ShuffleSearchBest");
  ASSERT_GT(form.m_results->rowCount(), 0);
  form.lvResults->selectRow(0);
  ExpectOpensFitting<TFormCoding>(form.BitBtnResults, "ShuffleSearchResult");
}

// The selected events and the coding view on the BCI2000 P300 speller recording loaded through
// "Load File..." (no sensor list, no encoder file, the input form confirmed).
TEST_F(ToolDialogs, AverageDump) {
  const std::string path = qextest::RealRecordingPath("bci2000/P3SpellerS001R01.dat");
  QEX_SKIP_OR_FAIL_WITHOUT(path);
  SpellerFiles files(qextest::MakeTempDir("formsfitad"));
  TFormExportErpForML form;
  form.show();
  bool asked = false;
  qextest::AnswerBci2000Open(path, [&](QDialog* input) {
    asked = true;
    qextest::PressBci2000InputOk(input);
  });
  form.BtnLoadFile->click();
  ASSERT_TRUE(asked);
  QApplication::processEvents();
  // The names of the run ("StimulusCode", "SelectedColumn_...", "PhaseInSequence") whole in
  // every list: each column takes its longest entry, the list scrolls sideways where too narrow.
  ExpectFits(&form, "AverageDumpLoaded");
  for (QTreeWidget* list : {form.lvChannels, form.lvTriggers, form.lvAsked, form.lvReject}) {
    ASSERT_GT(list->topLevelItemCount(), 0);
    EXPECT_EQ(formsfit::CutColumns(list, -1, true), std::vector<std::string>())
        << list->headerItem()->text(0).toStdString() << " on " << formsfit::ScreenName();
  }
  ExpectOpensFitting(form.BitBtnSelectEvents, "AverageDumpSelectedEvents");
  OpenThrough(form.BitBtnEncoderLoad, files.enc);
  ExpectOpensFitting(form.BitBtnEncoderView, "AverageDumpCoding");
}

// The BCI2000 P300 speller recording loaded through "Load EEG File...": its sensor names
// ("PhaseInSequence", "SelectedColumn") and its trigger names ("StimulusCode_07" among 25
// look-alikes), each with its type or count, whole and in sight.
TEST_F(ToolDialogs, EpochAveragerShowsEverySensorAndTriggerNameWhole) {
  const std::string path = qextest::RealRecordingPath("bci2000/P3SpellerS001R01.dat");
  QEX_SKIP_OR_FAIL_WITHOUT(path);
  TErpCreatorForm form;
  form.show();
  bool asked = false;
  qextest::AnswerBci2000Open(path, [&](QDialog* input) {
    asked = true;
    qextest::PressBci2000InputOk(input);
  });
  form.BitBtnLoad_1->click();
  QApplication::processEvents();
  ASSERT_TRUE(asked);
  ASSERT_NE(form.Recording(), nullptr);
  ExpectFits(&form, "EpochAveragerLoaded");
  ASSERT_GE(form.lvSensors_1->topLevelItemCount(), 19);
  ASSERT_GE(form.lvEventsType->topLevelItemCount(), 12);
  for (QTreeWidget* list : {form.lvSensors_1, form.lvEventsType})
    EXPECT_EQ(formsfit::CutColumns(list), std::vector<std::string>())
        << list->headerItem()->text(0).toStdString() << " on " << formsfit::ScreenName();
}

// The matrices of a FastICA run on four mixed sources, "Show Matrices" ticked; the comment
// the run asks for left empty.
TEST_F(ToolDialogs, ComponentSplitter) {
  const std::string rec = icatest::WriteMixture(qextest::MakeTempDir("formsfitcs"), "rec");
  TExportICAForm form;
  form.show();
  OpenThrough(form.BitBtnOpenFile, rec);
  form.cbShowMatrices->setChecked(true);
  qextest::AnswerLater<QInputDialog>([](QInputDialog* comment) { comment->accept(); }, 500);
  ExpectOpensFitting<TFormICAOutput>(form.BitBtnProcess, "ComponentSplitterMatrices");
}

}  // namespace

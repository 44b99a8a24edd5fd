// The BCI2000 input form: its texts and controls, the sensor-list file, the
// encoder, the profile keys, the loads at first show and the driver's use of
// the form before an open.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "formats/bci2000/bci2kfileinfo.h"
#include "formats/bci2000/bci2kinputform.h"
#include "formkit/events/inserterbciform.h"
#include "formkit/speller/codingform.h"
#include "platform/os/msgsink.h"
#include "speller_fixture.h"
#include "support/driver_road.h"
#include "support/test_modal.h"
#include "support/test_shots.h"
#include "support/test_support.h"
#include "syscore/user.h"

namespace {

using roadtest::WriteTemp;

std::string Data(char const* name) { return qextest::TestDataDir() + "bci2000/" + name; }

// A form whose file dialogs answer from a list (an empty text cancels) and
// count how often they were asked.
class Answered : public TBCI2KInputForm {
 public:
  using TBCI2KInputForm::TBCI2KInputForm;
  std::vector<QString> answers;
  std::vector<std::string> asked;

 protected:
  QString ExecuteOpenDialog(QFileDialog* dialog, QString const&) override {
    asked.push_back(dialog->objectName().toStdString());
    if (answers.empty()) return {};
    const QString a = answers.front();
    answers.erase(answers.begin());
    return a;
  }
};

// The boxes shown while it lives.
struct Boxes {
  std::vector<std::string> texts;
  platform::BoxSink previous;
  Boxes() {
    previous = platform::SetBoxSink([this](platform::BoxRequest const& r) {
      texts.push_back(r.text);
      return r.defaultAnswer;
    });
  }
  ~Boxes() { platform::SetBoxSink(previous); }
};

TEST(Bci2000InputForm, TextsAndControls) {
  BCI2KFileInfoType bci;
  TBCI2KInputForm form(nullptr, nullptr, &bci);
  EXPECT_EQ(form.windowTitle(), "BCI2K Input");
  EXPECT_EQ(form.BitBtnSensorsLoad->text(), "Load Sensors list...");
  EXPECT_EQ(form.BitBtnSensorsLoad->toolTip(), "One sensor label per line");
  EXPECT_EQ(form.BitBtnEncoderLoad->text(), "Load Encoder...");
  EXPECT_EQ(form.BitBtnEncoderView->text(), "View Encoder...");
  EXPECT_EQ(form.GroupBox1->title(), "Automatic Events Generation");
  EXPECT_EQ(form.CBSemanticTrial->text(), "Add PhaseInSequence Event");
  EXPECT_TRUE(form.CBSemanticTrial->isChecked());
  EXPECT_EQ(form.CBSemanticSymbol->text(), "Deduce and Insert Semantic Symbols (requires an Encoder)");
  EXPECT_TRUE(form.CBSemanticSymbol->isChecked());
  EXPECT_FALSE(form.CBSemanticSymbol->isEnabled());  // the empty encoder cannot encode
  EXPECT_EQ(form.lvEvents->headerItem()->text(0), "Event Type");
  EXPECT_TRUE(form.lvEvents->isHidden());
  EXPECT_FALSE(form.lvEvents->isEnabled());
  EXPECT_EQ(form.BitBtn1->text(), "P300 Inserter");
  EXPECT_EQ(form.BitBtnOk->text(), "OK");
  EXPECT_EQ(form.BitBtnCancel->text(), "Cancel");
  EXPECT_EQ(form.odSensorList->nameFilters(), (QStringList{"Text File (*.txt)", "All Files (*)"}));
  EXPECT_EQ(form.odEncoding->nameFilters(),
            (QStringList{"XML file (*.xml)", "Encoding File (*.enc)", "All Files (*)"}));
  std::vector<std::string> labels;
  for (QLabel* l : form.findChildren<QLabel*>(Qt::FindDirectChildrenOnly))
    labels.push_back(l->text().toStdString());
  EXPECT_EQ(labels, (std::vector<std::string>{"Sensors List", "No names loaded.", "BCI Encoder (Optional)"}));
}

// The form says how many names the remembered list gives beside the file's
// source channels, in words that read whole, and what names the channels get
// when the two differ or the file's header names them.
TEST(Bci2000InputForm, SaysHowManyNamesForHowManySourceChannels) {
  struct Case {
    int channels;
    char const* names;
    char const* said;
    std::vector<std::string> header = {};
  };
  const std::vector<std::string> eight = {"Fz", "Cz", "Pz", "Oz", "P3", "P4", "PO7", "PO8"};
  const Case cases[] = {
      // The header's names are those the recording shows, whatever the list.
      {8, "\n",
       "No names in the list, and the file's header names its 8 source channels (Fz to PO8): the channels "
       "get "
       "the header's names.",
       eight},
      {8, "A\nB\nC\nD\nE\nF\nG\nH\n",
       "8 names in the list, and the file's header names its 8 source channels (Fz to PO8): the channels get "
       "the header's names, not the list's.",
       eight},
      {2,
       "A\n",
       "1 name in the list, and the file's header names its 2 source channels (C3, C4): the channels get the "
       "header's names, not the list's.",
       {"C3", "C4"}},
      {4, "Fz\nCz\nPz\nOz\n", "4 names for the file's 4 source channels."},
      {1, "EOG\n", "1 name for the file's 1 source channel."},
      {4, "Fz\nCz\nPz\n",
       "3 names in the list, and the file has 4 source channels: the channels are named Ch0 to Ch3."},
      {2, "\n",
       "No names in the list, and the file has 2 source channels: the channels are named Ch0 to Ch1."},
  };
  const std::string folder = qextest::MakeTempDir("count") + "/";
  for (Case const& c : cases) {
    spellertest::Recording r = spellertest::OneState("StimulusCode", {0, 1, 0});
    r.channels = c.channels;
    r.names = c.header;
    const std::string dat = WriteTemp("c.dat", spellertest::Dat(r));
    UserType user(folder.c_str(), "u", 0);
    user.PutString("TBCI2KInputForm", "odSensorList", WriteTemp("n.txt", c.names).c_str());
    QString said;
    bool whole = false;
    TBCI2KInputForm::SetRunner([&](TBCI2KInputForm& form) {
      form.show();
      form.FormActivate(false);
      QApplication::processEvents();
      said = form.lbSensorsCount->text();
      QLabel* label = form.lbSensorsCount;
      whole = label->isVisible() && label->height() >= label->heightForWidth(label->width()) &&
              label->width() <= form.width();
      qextest::SaveShot(&form, "bci2000-names-count");
      return int(QDialog::Rejected);
    });
    BCI2KFileInfoType bci;
    bci.SetMainFileName(dat);
    EXPECT_EQ(bci.FillMoreInfo(&user, nullptr, 0), -10);
    TBCI2KInputForm::SetRunner({});
    EXPECT_EQ(said.toStdString(), c.said);
    EXPECT_TRUE(whole) << c.said;
  }
}

TEST(Bci2000InputForm, SensorListFiles) {
  BCI2KFileInfoType bci;
  TBCI2KInputForm form(nullptr, nullptr, &bci);
  struct Case {
    char const* what;
    std::string text;
    int code;
    char const* shown;
  };
  const Case cases[] = {
      {"trailing blanks and an empty line", "Fz\nCz  \n\nPz\n", 0, "Fz, Cz, Pz, "},
      // A picture picked by mistake names no channel with its bytes.
      {"a binary file changes nothing", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\nFz\n", 20), -12,
       "Fz, Cz, Pz, "},
      {"CR LF lines", "O1\r\nO2 \r\n", 0, "O1, O2, "},
      {"a line of one blank is a name", "A\n \nB", 0, "A,  , B, "},
      {"no names", "\n\n", -11, ""},
      {"a long line read whole", std::string(300, 'x') + "\nC3\n", 0, nullptr},
  };
  for (Case const& c : cases) {
    EXPECT_EQ(form.LoadSensorsListFile(WriteTemp("l.txt", c.text).c_str()), c.code) << c.what;
    if (c.shown) {
      EXPECT_EQ(form.leSensorsList->text().toStdString(), c.shown) << c.what;
    }
  }
  EXPECT_EQ(form.leSensorsList->text(), QString(300, 'x') + ", C3, ");
  // A file that cannot be opened changes nothing.
  EXPECT_EQ(form.LoadSensorsListFile((qextest::MakeTempDir("none") + "/none.txt").c_str()), -10);
  EXPECT_EQ(form.leSensorsList->text(), QString(300, 'x') + ", C3, ");

  // The names name the channels of the recording.
  ASSERT_EQ(form.LoadSensorsListFile(WriteTemp("one.txt", "EOG\n").c_str()), 0);
  ASSERT_EQ(
      roadtest::Open(bci, WriteTemp("r.dat", spellertest::Dat(spellertest::OneState("StimulusCode", {0})))),
      0);
  EXPECT_EQ(roadtest::Physical(bci)[0]->GetName(), "EOG");
}

TEST(Bci2000InputForm, EncoderDescriptionAndSymbolChoice) {
  BCI2KFileInfoType bci;
  Boxes boxes;
  Answered form(nullptr, nullptr, &bci);
  const std::string bad = WriteTemp("bad.xml", "<encoder><alphabet kind=\"nothing\"/></encoder>");
  form.answers = {QString::fromStdString(Data("speller.xml")), QString::fromStdString(bad),
                  QString::fromStdString(qextest::MakeTempDir("no") + "/missing.xml")};
  form.BitBtnEncoderLoadClick();
  const QString description = "RowColumn - P300 Speller ( Speller matrix -> Rows and columns)";
  EXPECT_EQ(form.leEncoder->text(), description);
  EXPECT_TRUE(form.CBSemanticSymbol->isEnabled());
  EXPECT_EQ(form.EncodingFileName().toStdString(), Data("speller.xml"));
  EXPECT_TRUE(boxes.texts.empty());
  // A file that is no encoder, and one that is missing: told, nothing changes.
  form.BitBtnEncoderLoadClick();
  form.BitBtnEncoderLoadClick();
  ASSERT_EQ(boxes.texts.size(), 2u);
  EXPECT_NE(boxes.texts[0].find("is not an encoder file"), std::string::npos);
  EXPECT_NE(boxes.texts[1].find("cannot be read"), std::string::npos);
  EXPECT_EQ(form.leEncoder->text(), description);
  EXPECT_EQ(form.EncodingFileName().toStdString(), Data("speller.xml"));
  EXPECT_TRUE(bci.GetEncoder().CanEncode());

  // An encoder that cannot encode leaves the choice disabled; its checked
  // state still reaches the recording, whose open then skips the symbols.
  BCI2KFileInfoType other;
  const std::string partial = WriteTemp("p.xml", spellertest::EncoderXml(2, {{'A', {1, 2}}, {'B', {}}}));
  Answered second(nullptr, nullptr, &other);
  second.answers = {QString::fromStdString(partial)};
  second.BitBtnEncoderLoadClick();
  EXPECT_FALSE(second.CBSemanticSymbol->isEnabled());
  second.CBSemanticTrial->setChecked(false);
  second.BitBtnOkClick();
  EXPECT_TRUE(other.GetCreateSS());
  EXPECT_FALSE(other.GetCreateTrialState());
}

TEST(Bci2000InputForm, ProfileKeysStoredOnOkAndLoadedAtFirstShow) {
  const std::string folder = qextest::MakeTempDir("user") + "/";
  const std::string sensors = Data("speller_sensors.txt"), encoder = Data("speller.xml");
  {
    UserType user(folder.c_str(), "u", 0);
    BCI2KFileInfoType bci;
    Boxes boxes;
    Answered form(nullptr, &user, &bci);
    // No profile entries yet: both loads fail and both dialogs ask, in turn
    // (no file was chosen before, so nothing is said).
    form.answers = {QString::fromStdString(sensors), QString::fromStdString(encoder)};
    form.show();
    QApplication::processEvents();
    EXPECT_EQ(form.asked, (std::vector<std::string>{"odSensorList", "odEncoding"}));
    // Shown again (as after a file dialog closes): nothing is asked again.
    form.hide();
    form.show();
    QApplication::processEvents();
    EXPECT_EQ(form.asked.size(), 2u);
    EXPECT_EQ(form.leSensorsList->text(), "Fz, Cz, Pz, Oz, ");
    EXPECT_TRUE(boxes.texts.empty());
    form.BitBtnOkClick();
  }
  UserType user(folder.c_str(), "u", 0);
  char text[1024];
  user.GetString("TBCI2KInputForm", "odSensorList", text, sizeof text, "");
  EXPECT_EQ(std::string(text), sensors);
  user.GetString("TBCI2KInputForm", "odEncoding", text, sizeof text, "");
  EXPECT_EQ(std::string(text), encoder);
  BCI2KFileInfoType bci;
  Answered form(nullptr, &user, &bci);
  form.show();
  QApplication::processEvents();
  EXPECT_TRUE(form.asked.empty());
  EXPECT_EQ(form.leSensorsList->text(), "Fz, Cz, Pz, Oz, ");
  EXPECT_EQ(form.leEncoder->text(), "RowColumn - P300 Speller ( Speller matrix -> Rows and columns)");
  EXPECT_TRUE(form.CBSemanticSymbol->isEnabled());
  qextest::SaveShot(&form, "bci2000-input-form");
}

TEST(Bci2000InputForm, LongProfilePathsKeptWhole) {
  const std::string folder = qextest::MakeTempDir("user") + "/";
  std::string deep = qextest::MakeTempDir("deep");
  while (deep.size() < 400) deep += "/a-rather-long-folder-name";
  std::filesystem::create_directories(deep);
  const std::string list = deep + "/names.txt";
  qextest::WriteFile(list, "T7\nT8\n");
  UserType user(folder.c_str(), "u", 0);
  user.PutString("TBCI2KInputForm", "odSensorList", list.c_str());
  // A remembered encoder that is gone: said, then asked for.
  user.PutString("TBCI2KInputForm", "odEncoding", (deep + "/gone.xml").c_str());
  Boxes boxes;
  BCI2KFileInfoType bci;
  Answered form(nullptr, &user, &bci);
  form.FormActivate();
  EXPECT_EQ(form.leSensorsList->text(), "T7, T8, ");
  EXPECT_EQ(form.asked, (std::vector<std::string>{"odEncoding"}));
  ASSERT_EQ(boxes.texts.size(), 1u);
  EXPECT_NE(boxes.texts[0].find("gone.xml\" chosen last time cannot be read"), std::string::npos);
}

TEST(Bci2000InputForm, DriverOpensWithTheFormsChoices) {
  const std::string dat =
      WriteTemp("s.dat", spellertest::Dat(spellertest::Speller({{{1, 2, 3, 4}, {1, 3}}})));
  const std::string enc =
      WriteTemp("e.xml", spellertest::EncoderXml(4, spellertest::RowColumnWords(2, 2, "ABCD")));
  const std::string folder = qextest::MakeTempDir("user") + "/";
  UserType user(folder.c_str(), "u", 0);
  user.PutString("TBCI2KInputForm", "odEncoding", enc.c_str());
  {
    // Cancel: -10, no choice reaches the recording and the profile keeps its keys.
    TBCI2KInputForm::SetRunner([](TBCI2KInputForm& form) {
      form.FormActivate(false);
      form.CBSemanticTrial->setChecked(false);
      return int(QDialog::Rejected);
    });
    BCI2KFileInfoType bci;
    bci.SetMainFileName(dat);
    EXPECT_EQ(bci.FillMoreInfo(&user, nullptr, 0), -10);
    EXPECT_FALSE(bci.GetCreateSS());
    TBCI2KInputForm::SetRunner({});
  }
  // Without anyone to answer: the profile's encoder, the symbols deduced.
  BCI2KFileInfoType bci;
  bci.SetMainFileName(dat);
  bci.CreateObjects();
  ASSERT_EQ(bci.FillMoreInfo(&user, nullptr, 0), 0);
  EXPECT_TRUE(bci.GetCreateSS());
  EXPECT_TRUE(bci.GetCreateTrialState());
  ASSERT_EQ(bci.FileOpen(dat.c_str(), 0), 0);
  EXPECT_NE(bci.GetEvMgr()->GetEventType("A", Event::Class::State, 0), nullptr);
  std::vector<std::string> events = roadtest::Events(bci);
  EXPECT_NE(std::find(events.begin(), events.end(), "A@2+8"), events.end());
}

}  // namespace

// The first time a recording is opened nothing is remembered: the form asks
// for the sensor list and the encoder as it shows, each dialog titled by what
// it asks for and above the form's buttons, which stay in sight.
TEST(Bci2000InputForm, FirstShowAsksAboveTheFormsButtons) {
  const std::string folder = qextest::MakeTempDir("firstuser") + "/";
  UserType user(folder.c_str(), "u", 0);
  BCI2KFileInfoType bci;
  qextest::InteractiveScope interactive;
  TBCI2KInputForm form(nullptr, &user, &bci);
  form.move(400, 300);
  std::vector<std::string> titles;
  bool clear = true;
  auto check = [&](QFileDialog* d) {
    titles.push_back(d->windowTitle().toStdString());
    const int buttons = form.BitBtnOk->mapToGlobal(QPoint(0, 0)).y();
    clear = clear && d->frameGeometry().bottom() < buttons &&
            d->frameGeometry().bottom() < form.BitBtn1->mapToGlobal(QPoint(0, 0)).y();
    qextest::SaveShot(d->window(), titles.size() == 1 ? "bci2000-first-sensors" : "bci2000-first-encoder");
    static_cast<QDialog*>(d)->reject();
  };
  qextest::AnswerLater<QFileDialog>([&](QFileDialog* sensors) {
    check(sensors);
    qextest::AnswerLater<QFileDialog>([&](QFileDialog* encoder) {
      check(encoder);
      qextest::AnswerLater<TBCI2KInputForm>([](TBCI2KInputForm* f) { f->reject(); });
    });
  });
  form.exec();
  EXPECT_EQ(titles,
            (std::vector<std::string>{"Sensors List (one sensor label per line)", "BCI Encoder (Optional)"}));
  EXPECT_TRUE(clear) << "a dialog hides OK or \"P300 Inserter\"";
}

// "View Encoder..." without an encoder loaded: nothing to measure, so the
// mean codeword length and the coding efficiency show no number.
TEST(Bci2000InputForm, ViewEncoderWithoutAnEncoderShowsNoFigures) {
  BCI2KFileInfoType bci;
  qextest::InteractiveScope interactive;
  Answered form(nullptr, nullptr, &bci);
  form.show();
  QApplication::processEvents();
  bool shown = false;
  qextest::AnswerNextModal<TFormCoding>([&](TFormCoding* view) {
    shown = true;
    for (QLineEdit* box : {view->ebMeanLength, view->ebCodingEfficiency}) {
      SCOPED_TRACE(box->objectName().toStdString());
      EXPECT_EQ(box->text().toStdString(), "--");
    }
    view->reject();
  });
  QTest::mouseClick(form.BitBtnEncoderView, Qt::LeftButton);
  QApplication::processEvents();
  EXPECT_TRUE(shown);
}

// The form comes before the open, when the recording holds no event yet: its
// "P300 Inserter" shows no count of none, and says when the counts come.
TEST(Bci2000InputForm, TheP300InserterSaysItsCountsComeOnceTheFileIsOpen) {
  BCI2KFileInfoType bci;
  TBCI2KInputForm form(nullptr, nullptr, &bci);
  form.show();
  // The loads of the first show find no profile: no dialog is wanted there.
  QApplication::processEvents();
  ASSERT_EQ(form.BitBtn1->text(), "P300 Inserter");
  qextest::InteractiveScope interactive;
  QString target, standard, said;
  bool shown = false;
  qextest::AnswerLater<TInserterBCIForm>([&](TInserterBCIForm* inserter) {
    shown = inserter->lbCountsPending->isVisible();
    said = inserter->lbCountsPending->text();
    target = inserter->ebTargetCount->text();
    standard = inserter->ebNonTargetCount->text();
    inserter->BitBtnClose->click();
  });
  form.BitBtn1->click();
  QApplication::processEvents();
  EXPECT_TRUE(shown);
  EXPECT_EQ(target, "-");
  EXPECT_EQ(standard, "-");
  EXPECT_TRUE(said.contains("counted once the file is open")) << said.toStdString();
  EXPECT_TRUE(said.contains("Event Inserter for BCI...")) << said.toStdString();
}

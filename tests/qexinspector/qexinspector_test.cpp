// The native recording inspector: header values, the samples file's state,
// event seconds, and merging XML files into the header.
#include <gtest/gtest.h>

#include <filesystem>
#include <pugixml.hpp>

#include "qexformat/native_fixture.h"
#include "support/command_line.h"
#include "support/damaged_files.h"
#include "support/foreign_files.h"
#include "support/shown_text.h"
#include "support/test_modal.h"
#include "support/test_support.h"
#include "tracecore/recording/xmlside.h"

// Qt last: its keyword macros clash with the native driver's names.
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include "support/test_shots.h"
#include "tools/qexinspector/inspectorform.h"

namespace fs = std::filesystem;

namespace {

std::string Recording(std::string const& dir) {
  qextest::NativeSpec spec;
  spec.rate = 1000;
  spec.seconds = 6;
  spec.firstName = "Ada";
  spec.lastName = "Byron";
  // Two state events of 1.5 s and 2.6 s: 4 whole seconds.
  spec.events = {{"Rest", Event::Class::State, 100, 1600},
                 {"Rest", Event::Class::State, 2000, 4600},
                 {"Stim", Event::Class::Spot, 300, 300},
                 {"Stim", Event::Class::Spot, 900, 900},
                 {"Cue", Event::Class::Spot, 500, 500}};
  const std::string path = dir + "/rec.qex";
  EXPECT_EQ(qextest::WriteNative(path, spec), 0);
  return path;
}

QTreeWidgetItem* Row(QTreeWidget* view, QString const& label) {
  for (int i = 0; i < view->topLevelItemCount(); ++i)
    if (view->topLevelItem(i)->text(0) == label) return view->topLevelItem(i);
  return nullptr;
}

void OpenIn(TQexInspectorForm& form, std::string const& path) {
  form.SetOpenChooser([path](std::string& chosen) {
    chosen = path;
    return true;
  });
  form.Button1Click();
}

}  // namespace

TEST(QexInspector, ShowsTheHeaderEventsAndSamplesFileState) {
  const std::string dir = qextest::MakeTempDir();
  const std::string path = Recording(dir);
  TQexInspectorForm form;
  EXPECT_FALSE(form.BtnViewEvents->isEnabled());
  OpenIn(form, path);
  ASSERT_NE(form.Recording(), nullptr);
  EXPECT_EQ(form.leSR->text(), "1000");
  EXPECT_EQ(form.leSamples->text(), "6000");
  EXPECT_EQ(form.leChannels->text(), "4");
  EXPECT_EQ(form.leFirstName->text(), "Ada");
  EXPECT_EQ(form.leLastName->text(), "Byron");
  EXPECT_EQ(form.leRecordingTime->text(), "09:05:00") << "a clock's two digits a field";
  EXPECT_EQ(form.BinInfoItem(), 1);  // the samples opened: the item stays
  ASSERT_EQ(form.lvSensors->topLevelItemCount(), 4);
  EXPECT_EQ(form.lvSensors->topLevelItem(0)->text(0), "Fp1");
  QTreeWidgetItem* rest = Row(form.lvEventsState, "Rest");
  ASSERT_NE(rest, nullptr);
  EXPECT_EQ(rest->text(1), "2");
  EXPECT_EQ(rest->text(2), "4");
  ASSERT_NE(Row(form.lvEventsSpot, "Stim"), nullptr);
  EXPECT_EQ(Row(form.lvEventsSpot, "Stim")->text(1), "2");
  EXPECT_EQ(Row(form.lvEventsSpot, "Cue")->text(1), "1");
  EXPECT_TRUE(form.BtnViewEvents->isEnabled());
  qextest::SaveShot(&form, "qexinspector");

  // Without its samples file the header is still shown, and the state says so.
  form.SetOpenChooser([](std::string&) { return false; });
  form.Button1Click();
  EXPECT_EQ(form.Recording(), nullptr);
  EXPECT_FALSE(form.BtnViewEvents->isEnabled());
  fs::remove(dir + "/rec.bin");
  OpenIn(form, path);
  ASSERT_NE(form.Recording(), nullptr);
  EXPECT_EQ(form.BinInfoItem(), 3);
  EXPECT_EQ(form.leSamples->text(), "6000");
  EXPECT_EQ(form.lvSensors->topLevelItemCount(), 4);
}

// The recording read before is what the form shows: its path, figures and buttons.
void ExpectTheGoodRecording(TQexInspectorForm& form, std::string const& good, std::string const& what) {
  EXPECT_NE(form.Recording(), nullptr) << what;
  EXPECT_EQ(QDir::cleanPath(form.ebDataFileIn->text()), QDir::cleanPath(QString::fromStdString(good)))
      << what;
  EXPECT_EQ(form.leSamples->text(), "6000") << what;
  EXPECT_EQ(form.leFirstName->text(), "Ada") << what;
  EXPECT_EQ(form.lvSensors->topLevelItemCount(), 4) << what;
  EXPECT_NE(Row(form.lvEventsState, "Rest"), nullptr) << what;
  EXPECT_EQ(form.BinInfoItem(), 1) << what;
  EXPECT_TRUE(form.BtnViewEvents->isEnabled()) << what;
}

// A BCI2000 speller's look-alike event names, converted: each row shows its
// whole name beside its count, at the size the window opens with.
TEST(QexInspector, LookAlikeEventNamesAreReadWhole) {
  const std::string dir = qextest::MakeTempDir();
  qextest::NativeSpec spec;
  spec.rate = 256;
  spec.seconds = 30;
  for (int k = 1; k <= 25; ++k) {
    char name[32];
    std::snprintf(name, sizeof name, "StimulusCode_%02d", k);
    spec.events.push_back({name, Event::Class::Spot, k * 100, k * 100});
    std::snprintf(name, sizeof name, "PhaseInSequence_%02d", k % 4);
    spec.events.push_back({name, Event::Class::State, k * 200, k * 200 + 50});
  }
  const std::string path = dir + "/speller.qex";
  ASSERT_EQ(qextest::WriteNative(path, spec), 0);
  TQexInspectorForm form;
  form.show();
  OpenIn(form, path);
  QApplication::processEvents();
  for (QTreeWidget* list : {form.lvEventsSpot, form.lvEventsState}) {
    ASSERT_GT(list->topLevelItemCount(), 3);
    for (int r = 0; r < list->topLevelItemCount(); ++r) {
      QTreeWidgetItem* row = list->topLevelItem(r);
      for (int c = 0; c < list->columnCount(); ++c)
        EXPECT_EQ(qextest::ShownText(list, row, c), row->text(c)) << "cut: " << row->text(c).toStdString();
    }
  }
  EXPECT_LE(form.frameGeometry().width(), 1600);
  qextest::SaveShot(&form, "qexinspector_speller_events");
}

TEST(QexInspector, FailedOpenSaysWhyAndARefusedFileLeavesThePreviousRecording) {
  const std::string dir = qextest::MakeTempDir();
  const std::string good = Recording(dir);
  TQexInspectorForm form;
  for (qextest::DamagedFile const& c : qextest::DamagedFiles()) {
    if (!c.native) continue;
    const std::string path = qextest::MakeDamaged(c, dir);
    OpenIn(form, good);
    ASSERT_EQ(form.leSamples->text(), "6000");
    qextest::BoxRecorder boxes;
    OpenIn(form, path);
    ASSERT_EQ(boxes.boxes.size(), 1u) << c.name;
    EXPECT_EQ(boxes.boxes[0].text.rfind(path + "\n", 0), 0u) << boxes.boxes[0].text;
    EXPECT_NE(boxes.boxes[0].text.find(c.words), std::string::npos) << boxes.boxes[0].text;
    if (boxes.boxes[0].caption == "The following file was not opened") {
      // A refused header: nothing of it is shown, and nothing of the recording before is lost.
      ExpectTheGoodRecording(form, good, c.name);
    } else {
      EXPECT_EQ(boxes.boxes[0].caption, "Only the header of the following file was opened") << c.name;
      EXPECT_EQ(form.ebDataFileIn->text().toStdString(), path);
      // The header of the new file, at the length its samples hold (4 s at 256 Hz, or about half of it).
      EXPECT_EQ(form.leSR->text(), "256") << c.name;
      const int samples = form.leSamples->text().toInt();
      if (c.name == "halfbin.qex") {
        EXPECT_GT(samples, 500) << c.name;
        EXPECT_LE(samples, 512) << c.name;
      } else {
        EXPECT_EQ(samples, 1024) << c.name;
      }
      EXPECT_FALSE(form.leFirstName->text() == "Ada") << c.name;
    }
  }
}

// A user opens a recording, then types the path of a file that is no
// recording at all into the open dialog: the box names it, and the form
// still shows the recording, which "Update" can still write.
TEST(QexInspector, AFileOfNoFormatTypedInTheDialogLeavesTheRecordingOnScreen) {
  const std::string dir = QDir::cleanPath(QString::fromStdString(qextest::MakeTempDir())).toStdString();
  const std::string good = Recording(dir);
  std::string junk(2000, '\0');
  unsigned state = 12345;
  for (char& ch : junk) ch = static_cast<char>((state = state * 1103515245u + 12345u) >> 16);
  qextest::WriteFile(dir + "/junk.dat", junk);
  TQexInspectorForm form;
  form.show();
  auto openThroughDialog = [&](std::string const& path) {
    qextest::AnswerNextModal<QFileDialog>([path](QFileDialog* dialog) {
      qextest::SelectFile(dialog, path);
      static_cast<QDialog*>(dialog)->accept();
    });
    form.Button1->click();
  };
  openThroughDialog(good);
  ASSERT_EQ(form.leSamples->text(), "6000");
  qextest::BoxRecorder boxes;
  openThroughDialog(dir + "/junk.dat");
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(boxes.boxes[0].caption, "The following file was not opened");
  EXPECT_EQ(boxes.boxes[0].text.rfind(dir + "/junk.dat\n", 0), 0u) << boxes.boxes[0].text;
  ExpectTheGoodRecording(form, good, "after junk.dat");
  EXPECT_FALSE(fs::exists(dir + "/junk.qex"));
  EXPECT_EQ(qextest::ReadFile(dir + "/junk.dat"), junk);
}

TEST(QexInspector, UpdateMergesDocChildrenAndOverwriteReplacesThem) {
  const std::string dir = qextest::MakeTempDir();
  const std::string path = Recording(dir);
  qextest::WriteFile(dir + "/first.xml", "<DOC><Notes Text=\"a\"/><Site Name=\"Lab\"/></DOC>");
  qextest::WriteFile(dir + "/second.xml", "<DOC><Notes Text=\"b\"/></DOC>");
  qextest::WriteFile(dir + "/broken.xml", "<DOC><Notes");
  qextest::BoxRecorder boxes;
  TQexInspectorForm form;
  std::string next;
  form.SetInfoChooser([&next](std::string& chosen) {
    chosen = next;
    return true;
  });
  // Files listed but no recording: nothing is saved, and the user is told.
  next = dir + "/first.xml";
  form.BtnAdditionalInfoClick();
  form.BitBtnUpdateClick();
  EXPECT_EQ(boxes.boxes.size(), 1u);

  OpenIn(form, path);
  form.BitBtnUpdateClick();
  auto count = [&](char const* name, char const* text) {
    pugi::xml_document doc;
    EXPECT_TRUE(doc.load_file(path.c_str()));
    int n = 0;
    for (pugi::xml_node c = doc.child("DOC").child(name); c; c = c.next_sibling(name))
      if (!text || std::string(c.attribute("Text").value()) == text) ++n;
    return n;
  };
  EXPECT_EQ(count("Notes", "a"), 1);
  EXPECT_EQ(count("Site", nullptr), 1);

  form.BtnAdditionalInfoListClick();
  EXPECT_EQ(form.lbAdditionalInfo->count(), 0);
  next = dir + "/second.xml";
  form.BtnAdditionalInfoClick();
  next = dir + "/broken.xml";
  form.BtnAdditionalInfoClick();
  EXPECT_EQ(form.lbAdditionalInfo->item(0)->text(), "second.xml");
  form.CBOverwriteInfo->setChecked(true);
  form.BitBtnUpdateClick();
  EXPECT_EQ(count("Notes", nullptr), 1);
  EXPECT_EQ(count("Notes", "b"), 1);
  EXPECT_EQ(count("Site", nullptr), 1);

  // The broken file is named; the header reloaded with the merged children.
  ASSERT_EQ(boxes.boxes.size(), 2u);
  EXPECT_NE(boxes.boxes[1].text.find("broken.xml"), std::string::npos);
  ASSERT_NE(form.Recording(), nullptr);
  EXPECT_STREQ(form.Recording()->GetHelper()->GetXMLDocRoot().child("Notes").attribute("Text").value(), "b");
  EXPECT_EQ(form.leSamples->text(), "6000");
  // The recording's own elements are never merged over: the header still
  // describes its samples.
  qextest::WriteFile(dir + "/own.xml",
                     "<DOC><Recording BaseSR=\"1\" Samples=\"9\"/><Sensor Name=\"X\"/></DOC>");
  form.BtnAdditionalInfoListClick();
  next = dir + "/own.xml";
  form.BtnAdditionalInfoClick();
  form.BitBtnUpdateClick();
  EXPECT_EQ(count("Recording", nullptr), 1);
  EXPECT_EQ(form.leSR->text(), "1000");
  EXPECT_EQ(form.leSamples->text(), "6000");
  EXPECT_EQ(form.leChannels->text(), "4");
}

// Update writes the header over: the header as it was, hand comments and all,
// stays beside it as the backup, through the close as well.
TEST(QexInspector, UpdateKeepsTheHeaderItWritesOverAsTheBackup) {
  const std::string dir = QDir::cleanPath(QString::fromStdString(qextest::MakeTempDir())).toStdString();
  const std::string path = Recording(dir);
  std::string original = qextest::ReadFile(path);
  original.insert(original.find("<DOC"), "<!-- checked by hand -->\n");
  qextest::WriteFile(path, original);
  qextest::WriteFile(dir + "/info.xml", "<DOC><Site Hospital=\"Clinic\"/></DOC>");
  qextest::BoxRecorder boxes;
  pugi::xml_document doc;
  {
    TQexInspectorForm form;
    form.show();
    auto choose = [](std::string const& file, QPushButton* button) {
      qextest::AnswerNextModal<QFileDialog>([file](QFileDialog* dialog) {
        qextest::SelectFile(dialog, file);
        static_cast<QDialog*>(dialog)->accept();
      });
      QTest::mouseClick(button, Qt::LeftButton);
    };
    choose(path, form.Button1);
    ASSERT_EQ(form.leSamples->text(), "6000");
    choose(dir + "/info.xml", form.BtnAdditionalInfo);
    ASSERT_EQ(form.lbAdditionalInfo->count(), 1);
    QTest::mouseClick(form.BitBtnUpdate, Qt::LeftButton);
    EXPECT_TRUE(boxes.boxes.empty()) << boxes.boxes.front().text;
    EXPECT_EQ(qextest::ReadFile(dir + "/rec.bak"), original);
    ASSERT_TRUE(doc.load_file(path.c_str()));
    EXPECT_STREQ(doc.child("DOC").child("Site").attribute("Hospital").value(), "Clinic");
    QTest::mouseClick(form.BitBtn1, Qt::LeftButton);
  }
  // The form closed, and the recording with it.
  EXPECT_EQ(qextest::ReadFile(dir + "/rec.bak"), original);
  ASSERT_TRUE(doc.load_file(path.c_str()));
  EXPECT_TRUE(doc.child("DOC").child("Site"));
}

// The header is written in ISO-8859-1: a merged name that is not UTF-8 of
// Latin-1 characters would be written as '?' or dropped and leave a header that
// no longer parses. Such names stay out, the rest of the information goes in,
// and the recording opens again, kept beside or replacing.
TEST(QexInspector, UpdateLeavesOutNamesTheHeaderCannotHoldAndTheRecordingReopens) {
  struct Case {
    char const* name;
    std::string xml;
    char const* kept;     // a top element that must be in the header after it, or null
    char const* keptOut;  // a name anywhere in the header that must not be, or null
  } const cases[] = {
      {"a name of one byte that is not UTF-8", "<DOC><\x9b/></DOC>", nullptr, nullptr},
      {"a name outside Latin-1", "<DOC><\xc4\x80/><Notes Text=\"n\"/></DOC>", "Notes", "\xc4\x80"},
      {"nested names", "<DOC><Site Name=\"Lab\"><\xc4\x80 A=\"1\"/><Room \x9b=\"1\" No=\"2\"/></Site></DOC>",
       "Site", "\xc4\x80"},
      {"a Latin-1 name", "<DOC><Caf\xc3\xa9 Name=\"x\"/></DOC>", "Caf\xc3\xa9", nullptr},
  };
  for (Case const& c : cases) {
    for (bool overwrite : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (overwrite ? ", overwriting" : ", kept beside"));
      const std::string dir = qextest::MakeTempDir();
      const std::string path = Recording(dir);
      qextest::WriteFile(dir + "/info.xml", c.xml);
      qextest::BoxRecorder boxes;
      TQexInspectorForm form;
      form.SetInfoChooser([&](std::string& chosen) {
        chosen = dir + "/info.xml";
        return true;
      });
      OpenIn(form, path);
      form.BtnAdditionalInfoClick();
      form.CBOverwriteInfo->setChecked(overwrite);
      form.BitBtnUpdateClick();

      int opened = -1;
      auto again = qextest::OpenNative(path, opened);
      ASSERT_EQ(opened, 0);
      EXPECT_EQ(form.leSamples->text(), "6000");
      pugi::xml_document doc;
      ASSERT_TRUE(doc.load_file(path.c_str()));
      const pugi::xml_node root = doc.child("DOC");
      if (c.kept) {
        EXPECT_TRUE(root.child(c.kept));
      }
      if (c.keptOut) {
        EXPECT_FALSE(root.find_node([&](pugi::xml_node n) { return std::string(n.name()) == c.keptOut; }));
      }
      if (std::string(c.name) == "nested names") {
        EXPECT_STREQ(root.child("Site").child("Room").attribute("No").value(), "2");
        EXPECT_EQ(root.child("Site").child("Room").first_attribute().next_attribute(), pugi::xml_attribute());
      }
    }
  }
}

// A file of another format is refused as what it is, never as a damaged
// native header: a recording the suite reads (to be converted first), or one
// of a format the suite does not read. The recording shown stays.
TEST(QexInspector, FilesOfOtherFormatsAreToldAsWhatTheyAre) {
  const std::string dir = qextest::MakeTempDir();
  const std::string good = Recording(dir);
  struct Case {
    std::string path;
    std::string words;
  };
  std::vector<Case> cases;
  for (char const* real : {"edf/test.edf", "bdf/test.bdf", "brainvision/test.vhdr"}) {
    const std::string path = qextest::RealRecordingPath(real);
    QEX_SKIP_OR_FAIL_WITHOUT(path);
    cases.push_back({path, "It is a recording of another format ("});
  }
  for (qextest::ForeignFile const& c : qextest::ForeignFiles())
    if (c.suiteRefuses)
      cases.push_back({qextest::MakeForeign(c, dir), c.words + ", a format the suite does not read"});
  TQexInspectorForm form;
  for (Case const& c : cases) {
    OpenIn(form, good);
    qextest::BoxRecorder boxes;
    OpenIn(form, c.path);
    ASSERT_EQ(boxes.boxes.size(), 1u) << c.path;
    std::string const& text = boxes.boxes[0].text;
    EXPECT_EQ(boxes.boxes[0].caption, "The following file was not opened");
    EXPECT_EQ(text.rfind(c.path + "\n", 0), 0u) << text;
    EXPECT_NE(text.find(c.words), std::string::npos) << text;
    EXPECT_NE(text.find("QexInspector opens native recordings (*.qex) only."), std::string::npos) << text;
    EXPECT_EQ(text.find("native header"), std::string::npos) << text;
    ExpectTheGoodRecording(form, good, c.path);
  }
}

// A recording converted from a format without a calendar (BCI2000) stores a
// begin of zeros: the form says the date is not known, and a dated recording
// keeps its date and time, midnight included.
TEST(QexInspector, ARecordingWithoutADateSaysSo) {
  const std::string dir = qextest::MakeTempDir();
  const std::string path = Recording(dir);
  TQexInspectorForm form;
  form.show();
  auto openThroughDialog = [&](std::string const& file) {
    qextest::AnswerNextModal<QFileDialog>([file](QFileDialog* dialog) {
      qextest::SelectFile(dialog, file);
      static_cast<QDialog*>(dialog)->accept();
    });
    form.Button1->click();
  };
  auto setBegin = [&path](std::initializer_list<const char*> zeros) {
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_file(path.c_str()));
    pugi::xml_node begin = doc.child("DOC").child("Recording").child("Begin");
    ASSERT_TRUE(begin);
    for (const char* name : zeros) begin.attribute(name).set_value(0);
    ASSERT_TRUE(doc.save_file(path.c_str()));
  };
  const struct {
    std::initializer_list<const char*> zeros;
    const char *date, *time;
  } cases[] = {
      // each case zeroes more of the begin

      {{}, "7-3-2021", "09:05:00"},
      {{"Hour", "Minute"}, "7-3-2021", "00:00:00"},
      {{"Year", "Month", "Day"}, "unknown", "unknown"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.date);
    setBegin(c.zeros);
    openThroughDialog(path);
    ASSERT_NE(form.Recording(), nullptr);
    EXPECT_EQ(form.leRecordingDate->text(), c.date);
    EXPECT_EQ(form.leRecordingTime->text(), c.time);
  }
}

// A recording with a pause: its duration is the 6 s its samples cover, as the
// viewers give its length, not the 15 s from its start to its end.
TEST(QexInspector, TheDurationLeavesThePausesOut) {
  const std::string dir = qextest::MakeTempDir();
  qextest::NativeSpec spec;
  spec.rate = 1000;
  spec.seconds = 6;
  spec.pauses = {{2000, 11000}};
  const std::string path = dir + "/paused.qex";
  ASSERT_EQ(qextest::WriteNative(path, spec), 0);
  TQexInspectorForm form;
  OpenIn(form, path);
  ASSERT_NE(form.Recording(), nullptr);
  EXPECT_EQ(form.leRecordingDuration->text(), "00:00:06");
}

// "QexInspector rec.qex" shows the recording as the open button shows the
// file chosen in its dialog; a name that is not there is told as such and
// leaves the form empty.
TEST(QexInspector, ARecordingNamedOnTheCommandLineIsShownAsTheOpenButtonShowsIt) {
  const std::string dir = fs::canonical(qextest::MakeTempDir()).string();
  Recording(dir);
  {
    qextest::BoxRecorder boxes;
    const auto started = qextest::StartWith<TQexInspectorForm>({"rec.qex"}, dir);
    TQexInspectorForm& form = *started;
    EXPECT_TRUE(boxes.boxes.empty()) << boxes.boxes.front().text;
    ExpectTheGoodRecording(form, dir + "/rec.qex", "from the command line");
  }
  qextest::BoxRecorder boxes;
  const auto started = qextest::StartWith<TQexInspectorForm>({"gone.qex"}, dir);
  TQexInspectorForm& form = *started;
  EXPECT_EQ(form.Recording(), nullptr);
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(boxes.boxes[0].text.rfind(dir + "/gone.qex\n", 0), 0u) << boxes.boxes[0].text;
  EXPECT_NE(boxes.boxes[0].text.find("No such file or directory"), std::string::npos) << boxes.boxes[0].text;
}

// The open dialog of a form opened afresh (the program started again) starts
// in the folder of the recording opened last, by the dialog or by name.
TEST(QexInspector, TheOpenDialogStartsInTheFolderOfTheRecordingOpenedLast) {
  const std::string first = fs::canonical(qextest::MakeTempDir("first")).string();
  const std::string second = fs::canonical(qextest::MakeTempDir("second")).string();
  Recording(first);
  Recording(second);
  auto startsIn = [] {
    TQexInspectorForm form;
    form.show();
    QString started;
    qextest::AnswerLater<QFileDialog>([&started](QFileDialog* dialog) {
      started = QDir::cleanPath(dialog->directory().absolutePath());
      dialog->reject();
    });
    QTest::mouseClick(form.Button1, Qt::LeftButton);
    return started.toStdString();
  };
  {
    TQexInspectorForm form;
    form.show();
    qextest::ClickAndChoose(form.Button1, first + "/rec.qex");
    ASSERT_NE(form.Recording(), nullptr);
  }
  EXPECT_EQ(startsIn(), first);
  {
    const auto started = qextest::StartWith<TQexInspectorForm>({"rec.qex"}, second);
    TQexInspectorForm& form = *started;
    ASSERT_NE(form.Recording(), nullptr);
  }
  EXPECT_EQ(startsIn(), second);
}

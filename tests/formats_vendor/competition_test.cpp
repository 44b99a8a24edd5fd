#include <gtest/gtest.h>

#include <QFileDialog>
#include <QHeaderView>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <filesystem>

#include "formats/competition/cmpfileinfo.h"
#include "formats/competition/cmpinputform.h"
#include "support/test_modal.h"
#include "support/test_shots.h"
#include "tracecore/recording/openfailure.h"
#include "vendor_fixture.h"

namespace {

// A recording object on a signal file, before the form has run.
std::unique_ptr<CMPFileInfoType> Prepared(std::string const& text) {
  const std::string path = qextest::MakeTempDir("cmp") + "/rec.cmp";
  qextest::WriteFile(path, text);
  auto rec = std::make_unique<CMPFileInfoType>();
  rec->SetMainFileName(path);
  rec->CreateObjects();
  return rec;
}

int Open(CMPFileInfoType& rec) { return rec.FileOpen(rec.GetMainFileName().c_str(), 0); }

std::vector<std::pair<std::string, std::pair<long long, long long>>> Seen(FileInfo& rec) {
  std::vector<std::pair<std::string, std::pair<long long, long long>>> out;
  for (auto const& e : qextest::Events(rec)) out.push_back({e.name, {e.begin, e.end}});
  std::sort(out.begin(), out.end());
  return out;
}

// Enter in the form, as it shows, confirms it: no side-file dialog opens.
TEST(CompetitionInputForm, EnterConfirmsTheForm) {
  auto rec = Prepared("1 2 3 4\n5 6 7 8\n");
  TCMPInputForm form(rec.get());
  bool sideFile = false;
  qextest::AnswerLater<QFileDialog>(
      [&](QFileDialog* d) {
        sideFile = true;
        d->reject();
        QTimer::singleShot(0, &form, &QDialog::reject);
      },
      10);
  QTimer::singleShot(0, &form, [&form] {
    QWidget* focus = form.focusWidget() ? form.focusWidget() : &form;
    QTest::keyClick(focus, Qt::Key_Return);
  });
  EXPECT_EQ(form.exec(), QDialog::Accepted);
  EXPECT_FALSE(sideFile);
}

TEST(CompetitionReader, DealsLinesToSensorsPageByPage) {
  // 6 non-empty lines, page size 4 (the first line's count), 2 sensors.
  auto rec =
      Prepared("0 1 2 3\n\n100 101 102 103 999\n4 5 6 7\n104 105 106 107\n8 9 10 11\n108 109 110 1.1e2\n\n");
  TCMPInputForm form(rec.get());
  EXPECT_EQ(form.PageSize(), 4);
  form.udSensors->setValue(2);
  form.sgHeader->setItem(0, 0, new QTableWidgetItem("Cz"));
  form.BitBtnOkClick();
  ASSERT_EQ(Open(*rec), 0);
  EXPECT_EQ(rec->GetSR(), 256u);
  EXPECT_EQ(rec->GetTIT()->m_nRecLenSmpl, 12u);
  ASSERT_EQ(qextest::LoadPage(*rec, 0, 12), 0);
  auto sensors = qextest::Physical(*rec);
  ASSERT_EQ(sensors.size(), 2u);
  EXPECT_EQ(sensors[0]->GetName(), "Cz");
  EXPECT_EQ(sensors[1]->GetName(), "Ch1");
  for (int i = 0; i < 12; ++i) {
    EXPECT_EQ(sensors[0]->Signal()[i], static_cast<float>(i));
    EXPECT_EQ(sensors[1]->Signal()[i], static_cast<float>(i == 11 ? 110 : 100 + i));
  }
}

// Many sensors at the form's highest rate over a line each: each sensor's raw
// buffer holds no more than the samples present (a second each before, 128 kB
// a sensor, 130 MB for a file of 2 kB).
TEST(CompetitionReader, BuffersHoldNoMoreThanTheSamplesPresent) {
  std::string text;
  for (int i = 0; i < 1000; ++i) text += std::to_string(i) + "\n";
  auto rec = Prepared(text);
  TCMPInputForm form(rec.get());
  form.udSensors->setValue(1000);
  form.udSR->setValue(32767);
  form.BitBtnOkClick();
  ASSERT_EQ(Open(*rec), 0);
  EXPECT_EQ(rec->GetSR(), 32767u);
  EXPECT_EQ(rec->GetTIT()->m_nRecLenSmpl, 1u);
  auto sensors = qextest::Physical(*rec);
  ASSERT_EQ(sensors.size(), 1000u);
  for (SensorType const* s : sensors)
    EXPECT_EQ(static_cast<CMPSensorType const*>(s)->RawBuffer().size(), 1u) << s->GetName();
  ASSERT_EQ(qextest::LoadPage(*rec, 0, 1), 0);
  EXPECT_EQ(sensors[999]->Signal()[0], 999.0f);
}

TEST(CompetitionReader, RefusesWhatItCannotDeal) {
  auto none = Prepared("1 2 3\n");
  EXPECT_EQ(Open(*none), CMPFileInfoType::kErrNoSensors);
  // Junk is refused with its line, never opened as zeros.
  struct Junk {
    std::string text;
    int code;
    char const* words;
  } const junk[] = {
      {"1 2 3\n4 5\n", CMPFileInfoType::kErrShortLine, "Line 2 holds 2 values where a page needs 3."},
      {"", CMPFileInfoType::kErrNoData, "It holds no line of samples."},
      {"\n\n  \n", CMPFileInfoType::kErrNoData, "It holds no line of samples."},
      {"1 2 3\n\n4 5 six\n", CMPFileInfoType::kErrNumber, "Line 3 holds \"six\", which is not a number."},
      {"\x7f"
       "ELF\x02\x01\x01 \x03\x04 \x05\n",
       CMPFileInfoType::kErrNumber, "Line 1 holds \"?ELF???\""},
  };
  for (Junk const& j : junk) {
    auto rec = Prepared(j.text);
    rec->SetSensInfo({CMPSensInfo{}, CMPSensInfo{}});
    rec->SetPageSampleSize(3);
    EXPECT_EQ(Open(*rec), j.code) << j.words;
    EXPECT_NE(tracecore::OpenFailure(rec.get()).find(j.words), std::string::npos)
        << tracecore::OpenFailure(rec.get());
  }
  // A line count that is no multiple of the sensors keeps every value.
  auto odd = Prepared("1 2\n3 4\n5 6\n");
  odd->SetSensInfo({CMPSensInfo{}, CMPSensInfo{}});
  odd->SetPageSampleSize(2);
  ASSERT_EQ(Open(*odd), 0);
  EXPECT_EQ(odd->GetSamples().length, 4u);
  EXPECT_EQ(odd->GetSamples().Channel(0)[3], 6.0f);
  MoreFileInfo* more = odd->GetMoreInfo();
  EXPECT_EQ(odd->DeleteMoreInfo(nullptr), -10);
  MoreFileInfo* null = nullptr;
  EXPECT_EQ(odd->DeleteMoreInfo(&null), -20);
  EXPECT_EQ(odd->DeleteMoreInfo(&more), 0);
}

TEST(CompetitionForm, NamesColumnsAndTypes) {
  auto rec = Prepared("1 2 3 \n");
  TCMPInputForm form(rec.get());
  EXPECT_EQ(form.PageSize(), 3);
  EXPECT_EQ(form.sgHeader->columnCount(), 61);
  form.sgHeader->setItem(0, 5, new QTableWidgetItem("Fz"));
  form.udSensors->setValue(63);
  EXPECT_EQ(form.sgHeader->item(0, 62)->text(), "Ch62");
  EXPECT_EQ(form.sgHeader->item(0, 5)->text(), "Fz");
  form.sgHeader->setItem(1, 0, new QTableWidgetItem("eeg"));
  form.sgHeader->setItem(1, 1, new QTableWidgetItem("POLY"));
  form.sgHeader->setItem(1, 2, new QTableWidgetItem("EMG"));
  form.udSensors->setValue(3);
  form.BitBtnOkClick();
  auto const& s = rec->GetSensInfo();
  ASSERT_EQ(s.size(), 3u);
  EXPECT_EQ(s[0].type, 0x20001);
  EXPECT_EQ(s[1].type, 0x40000);
  EXPECT_EQ(s[2].type, 0x2000000);
}

TEST(CompetitionForm, StimulusTablesBecomeStateEvents) {
  // One page of 8 samples per column; two columns (pages).
  auto rec = Prepared("0 0 0 0 0 0 0 0\n0 0 0 0 0 0 0 0\n");
  const std::string dir = qextest::MakeTempDir("stim");
  qextest::WriteFile(dir + "/codes.txt", "1 -1\n1 -1\n0 3\n0 3\n2 0\n2 0\n0 0\n0 0\n");
  qextest::WriteFile(dir + "/types.txt", "\n5 0\n5 0\n0 0\n0 0\n7 0\n7 0\n0 0\n0 0\n");
  TCMPInputForm form(rec.get());
  form.udSensors->setValue(1);
  TCMPInputForm::Table codes, types;
  ASSERT_TRUE(TCMPInputForm::ReadTable(dir + "/codes.txt", codes));
  ASSERT_TRUE(TCMPInputForm::ReadTable(dir + "/types.txt", types));
  form.SetCodeTable(codes);
  form.SetTypeTable(types);
  form.BitBtnOkClick();
  ASSERT_EQ(Open(*rec), 0);
  using E = std::pair<std::string, std::pair<long long, long long>>;
  const std::vector<E> want = {
      {"Code01", {0, 2}}, {"Code02", {4, 6}}, {"Code03", {10, 12}}, {"Type05", {0, 2}}, {"Type07", {4, 6}}};
  EXPECT_EQ(Seen(*rec), want);
  for (char const* name : {"Code00", "Code01", "Code02", "Code03", "Type00"})
    EXPECT_NE(rec->FindEventType(name, Event::Class::State, ""), nullptr) << name;
}

// A stimulus file that is not a table of numbers is refused in words, naming
// the line, and leaves the table as it was: never codes of 0.
TEST(CompetitionForm, StimulusTablesOfJunkAreRefused) {
  const std::string dir = qextest::MakeTempDir("junk");
  struct Case {
    char const* what;
    std::string bytes;
    char const* words;
  };
  const Case cases[] = {
      {"a picture", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\n1 2\n", 21), "not a text file"},
      {"a word", "1 2\n\n3 x4\n", "Line 3 holds \"x4\""},
      {"a fraction of a number", "1 2\n3 4abc\n", "Line 2 holds \"4abc\""},
      {"beyond 32 bits", "1 2\n3 5e9\n", "Line 2 holds \"5e9\""},
  };
  for (Case const& c : cases) {
    qextest::WriteFile(dir + "/codes.txt", c.bytes);
    TCMPInputForm::Table table = {{7}};
    std::string problem;
    EXPECT_FALSE(TCMPInputForm::ReadTable(dir + "/codes.txt", table, &problem)) << c.what;
    EXPECT_NE(problem.find(c.words), std::string::npos) << c.what << ": " << problem;
    EXPECT_EQ(table, (TCMPInputForm::Table{{7}})) << c.what;
  }
}

TEST(CompetitionForm, WithoutAnyoneToAnswerTakesTheSettings) {
  auto rec = Prepared("1 2\n");
  EXPECT_EQ(rec->FillMoreInfo(nullptr, nullptr, 0), 0);  // tests run non-interactive
  EXPECT_EQ(rec->GetSensInfo().size(), 61u);
  EXPECT_EQ(rec->GetPageSampleSize(), 2u);
}

// The form as the driver shows it before an open, driven as a user drives it:
// two sensors named and typed, another rate, the code file chosen in the file
// dialog of "Load Stimuli Code..." (which opens in the signal file's folder), OK.
TEST(CompetitionForm, DrivenBeforeTheOpen) {
  auto rec = Prepared("1 2 3 4\n5 6 7 8\n");
  const std::string dir = qextest::MakeTempDir("cmpform");
  qextest::WriteFile(dir + "/codes.txt", "4\n4\n0\n0\n");
  qextest::InteractiveScope interactive;
  qextest::AnswerLater<TCMPInputForm>([&dir, &rec](TCMPInputForm* form) {
    EXPECT_EQ(form->ebPageSamples->text(), "4");
    form->udSensors->setValue(2);
    EXPECT_EQ(form->ebSensors->text(), "2");
    // No row or column of numbers beside the names (Ch0 under a "1").
    EXPECT_TRUE(form->sgHeader->verticalHeader()->isHidden());
    EXPECT_EQ(form->sgHeader->model()->headerData(0, Qt::Horizontal).toString(), "");
    form->sgHeader->item(0, 0)->setText("Cz");
    form->sgHeader->setItem(1, 0, new QTableWidgetItem("EEG"));
    form->udSR->setValue(100);
    qextest::SaveShot(form, "competition_input_form");
    // A file dialog can be slow to list its first folder on a busy machine.
    qextest::AnswerLater<QFileDialog>(
        [&dir, &rec](QFileDialog* dialog) {
          qextest::SaveShot(dialog, "competition_codes_dialog");
          // It opens where the signal file lies.
          EXPECT_EQ(dialog->objectName(), "odCodes");
          EXPECT_EQ(dialog->directory().absolutePath().toStdString(),
                    std::filesystem::path(rec->GetMainFileName()).parent_path().string());
          qextest::SelectFile(dialog, dir + "/codes.txt");
          static_cast<QDialog*>(dialog)->accept();
        },
        1500);
    form->ButtonCodes->click();
    form->BitBtnOk->click();
  });
  ASSERT_EQ(rec->FillMoreInfo(nullptr, nullptr, 0), 0);
  ASSERT_EQ(rec->GetSensInfo().size(), 2u);
  EXPECT_EQ(rec->GetSensInfo()[0].name, "Cz");
  EXPECT_EQ(rec->GetSensInfo()[0].type, 0x20001);
  EXPECT_EQ(rec->GetSensInfo()[1].name, "Ch1");
  EXPECT_EQ(rec->GetSR(), 100u);
  ASSERT_EQ(Open(*rec), 0);
  using E = std::pair<std::string, std::pair<long long, long long>>;
  EXPECT_EQ(Seen(*rec), (std::vector<E>{{"Code04", {0, 2}}}));
}

// A code file holding a fraction, chosen in "Load Stimuli Code...", is refused
// in words as a value beyond 32 bits is: no code 2 is made of "2.5".
TEST(CompetitionForm, RefusesACodeWithAFraction) {
  auto rec = Prepared("1 2 3 4\n5 6 7 8\n");
  const std::string dir = qextest::MakeTempDir("cmpfraction");
  qextest::WriteFile(dir + "/codes.txt", "2\n2.5\n0\n0\n");
  qextest::InteractiveScope interactive;
  qextest::BoxRecorder boxes;
  qextest::AnswerLater<TCMPInputForm>([&dir](TCMPInputForm* form) {
    form->udSensors->setValue(2);
    qextest::AnswerLater<QFileDialog>(
        [&dir](QFileDialog* dialog) {
          qextest::SelectFile(dialog, dir + "/codes.txt");
          static_cast<QDialog*>(dialog)->accept();
        },
        1500);
    form->ButtonCodes->click();
    form->BitBtnOk->click();
  });
  ASSERT_EQ(rec->FillMoreInfo(nullptr, nullptr, 0), 0);
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_NE(boxes.boxes[0].text.find("Line 2 holds \"2.5\", which is not a whole number"), std::string::npos)
      << boxes.boxes[0].text;
  ASSERT_EQ(Open(*rec), 0);
  EXPECT_TRUE(Seen(*rec).empty());
}

}  // namespace

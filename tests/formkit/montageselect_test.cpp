// The montage manager on a recording: which rows may be edited, new, delete,
// select, load and save (with their failures), and MontageSelect's result.
#include "formkit/montages/montageselect.h"

#include <gtest/gtest.h>

#include <QPushButton>
#include <QTreeWidget>

#include "formkit/montages/montageautoload.h"
#include "formkit/montages/montagefile.h"
#include "montage_fixture.h"
#include "support/synthetic_recording.h"
#include "support/test_support.h"
#include "syscore/user.h"
#include "tracecore/recording/montage.h"
#include "tracecore/recording/traceinfo.h"

namespace {

// Builds one opened recording with a known user montage, "Mine" (Fp1-Cz, Fp2-Cz, average sensor
// Pz), and opens the manager form on it in each test. The form's hooks editMontage, confirmDelete,
// chooseOpenFile and chooseSaveFile stand in for the dialogs it would otherwise open, so a test
// sets them before calling the click handler. User montages come first in the list and built-in
// ones follow, which makes the user count also the row of the first built-in montage. The checks
// then compare the form's rows with the recording's own montage list, which the form changes
// directly.
struct Fixture {
  Fixture() : user(qextest::MakeTempDir("user").c_str(), "", 0) {
    // GoogleTest's fatal ASSERT_ macros cannot be used in a constructor, so a failed open is
    // recorded here and the test runs on.
    EXPECT_EQ(rec.Open(), 0);
    users = rec.GetMontageList().GetUserMontageCount();
    std::list<SensorType const*> all;
    rec.GetTIT()->GetSensorsList(all, Sensor::All);
    MontageType mine("Mine");
    for (auto [a, b] : {std::pair{"Fp1", "Cz"}, {"Fp2", "Cz"}}) {
      ChnType c;
      c.SetSensorsByLabel(all, nullptr, a, b, Sens::TypeDefault, "");
      mine.AppendChannel(c);
    }
    // The save test expects this average sensor to come back from the file, along with the two
    // channels.
    mine.AddAvgSensor(rec.GetTIT()->GetSensorByName("Pz"));
    rec.GetMontageList().AppendUserMontage(mine);
    // Counts "Mine" by hand; without this step every row computed from users would be one too low.
    ++users;
  }
  MontageList& list() { return rec.GetMontageList(); }
  int Rows(TFormMtgSelect const& f) const { return f.lvMontages->topLevelItemCount(); }
  int Selected(TFormMtgSelect const& f) const {
    auto items = f.lvMontages->selectedItems();
    // Returns -1 when nothing is selected, so a lost selection cannot pass for row 0.
    return items.isEmpty() ? -1 : f.lvMontages->indexOfTopLevelItem(items.front());
  }
  void Select(TFormMtgSelect& f, int row) { f.lvMontages->setCurrentItem(f.lvMontages->topLevelItem(row)); }

  qextest::SyntheticRecording rec;
  UserType user;
  // Number of user montages at the start of a test. It is not updated when the form adds or
  // deletes one, so expectations are written as users or users + 1.
  long long users = 0;
};

TEST(MontageManager, OpensOnTheCurrentRowAndEnablesUserRowsOnly) {
  Fixture f;
  const int builtIn = static_cast<int>(f.users);
  // Pairs of the montage index made current and the row the form must open on. The first user
  // montage and the first built-in one are found again; with the third built-in one current the
  // form starts on row 0.
  for (auto [current, row] : {std::pair{0, 0}, {builtIn, builtIn}, {builtIn + 2, 0}}) {
    f.rec.ChangeMntg(current, false, nullptr);
    TFormMtgSelect form(nullptr, &f.user, &f.rec);
    EXPECT_EQ(f.Selected(form), row) << current;
    EXPECT_EQ(f.Rows(form), static_cast<int>(f.list().GetTotalMontageCount()));
  }
  TFormMtgSelect form(nullptr, &f.user, &f.rec);
  // Column 1 counts the channels: "Mine" has two, and its average sensor does not add to them.
  EXPECT_EQ(form.lvMontages->topLevelItem(0)->text(1), "2");
  EXPECT_EQ(form.lvMontages->topLevelItem(0)->text(2), "User-defined");
  EXPECT_EQ(form.lvMontages->topLevelItem(builtIn)->text(2), "Built-in");
  // The last value matters beyond the loop: it leaves a built-in row selected for the handler
  // calls further down.
  for (int row : {0, builtIn, builtIn + 3}) {
    f.Select(form, row);
    const bool user = row < builtIn;
    EXPECT_TRUE(form.BitBtnSelect->isEnabled());
    for (QPushButton* b : {form.BitBtnEdit, form.BitBtnSave, form.BitBtnDelete})
      EXPECT_EQ(b->isEnabled(), user) << row << " " << b->objectName().toStdString();
  }
  // The hidden handlers refuse built-in rows as well.
  int edits = 0;
  // The comma expression counts the call and then returns 32767. With confirmDelete answering yes
  // below, only the check of the row itself can stop the deletion.
  form.editMontage = [&](MontageType&, std::list<SensorType const*> const&) { return ++edits, 32767; };
  form.confirmDelete = [] { return true; };
  form.BitBtnEditClick();
  form.BitBtnDeleteClick();
  EXPECT_EQ(edits, 0);
  // The user montages plus four built-in ones, so builtIn + 3 above is the last row.
  EXPECT_EQ(f.list().GetTotalMontageCount(), static_cast<unsigned long long>(f.users) + 4);
  EXPECT_FALSE(form.IsModified());
  form.show();
  montagetest::Shot(form, "montage_manager");
}

TEST(MontageManager, NewEditAndDeleteChangeTheListAtOnce) {
  Fixture f;
  TFormMtgSelect form(nullptr, &f.user, &f.rec);
  // New, then Cancel in the editor (no channel): nothing added.
  form.editMontage = [](MontageType&, std::list<SensorType const*> const&) { return 32767; };
  // The handler is called directly; the editor hook returns before the next line, so the list can
  // be checked at once.
  form.BitBtnNewClick();
  EXPECT_EQ(f.list().GetUserMontageCount(), f.users);
  EXPECT_FALSE(form.IsModified());
  // New with a channel: appended after the user montages and selected.
  form.editMontage = [](MontageType& m, std::list<SensorType const*> const& sensors) {
    // Any two sensors will do: what counts is that the montage has a channel and the hook returns
    // 32755.
    ChnType c(sensors.front(), sensors.back());
    m.AppendChannel(c);
    return 32755;
  };
  form.BitBtnNewClick();
  ASSERT_EQ(f.list().GetUserMontageCount(), f.users + 1);
  EXPECT_EQ(f.list().GetUserMontage(f.users)->GetName(), "New Montage");
  // The new montage's index equals the old user count, as indices start at 0; the built-in rows
  // move down by one.
  EXPECT_EQ(f.Selected(form), static_cast<int>(f.users));
  EXPECT_TRUE(form.IsModified());
  // Edit renames the row; the editor worked on the recording's own montage.
  form.editMontage = [](MontageType& m, std::list<SensorType const*> const&) {
    m.SetName("Renamed");
    return 32755;
  };
  f.Select(form, 0);
  form.BitBtnEditClick();
  EXPECT_EQ(f.list().GetUserMontage(0)->GetName(), "Renamed");
  EXPECT_EQ(form.lvMontages->topLevelItem(0)->text(0), "Renamed");
  // Delete asks first; No keeps, Yes removes the current montage safely.
  f.rec.ChangeMntg(0, false, nullptr);
  bool answer = false;
  // Captures answer by reference, so changing the variable changes the reply without setting the
  // hook again.
  form.confirmDelete = [&] { return answer; };
  form.BitBtnDeleteClick();
  EXPECT_EQ(f.list().GetUserMontageCount(), f.users + 1);
  answer = true;
  form.BitBtnDeleteClick();
  EXPECT_EQ(f.list().GetUserMontageCount(), f.users);
  // With row 0 gone, "New Montage" moves up from index 1 to 0, and the selection stays on row 0.
  EXPECT_EQ(f.list().GetUserMontage(0)->GetName(), "New Montage");
  EXPECT_NE(f.rec.GetTIT()->GetMtg(), nullptr);
  EXPECT_EQ(f.Selected(form), 0);
}

TEST(MontageManager, SelectMakesTheRowCurrentAndAnswersTheCaller) {
  Fixture f;
  const int car = static_cast<int>(f.users) + 2;
  TFormMtgSelect form(nullptr, &f.user, &f.rec);
  f.Select(form, car);
  form.BitBtnSelect->click();
  EXPECT_EQ(form.result(), QDialog::Accepted);
  EXPECT_EQ(f.rec.GetMtgIndex(), car);

  // MontageSelect: Cancel at once 32767; Select, Load, Save and Auto Load 32755
  // (the file choosers give nothing without a user).
  struct Case {
    char const* button;
    int want;
  };
  for (Case c : {Case{"BitBtnCancel", 32767}, Case{"BitBtnSelect", 32755}, Case{"BitBtnLoad", 32755},
                 Case{"BitBtnSave", 32755}, Case{"BitBtnAutoLoad", 32755}}) {
    // Has to be set up before MontageSelect is called, because that call returns only once its
    // dialog has closed.
    montagetest::AnswerNextModal<TFormMtgSelect>([c](TFormMtgSelect* form) {
      // Auto Load opens a second dialog inside the first. Its answer is registered before the
      // click, which would otherwise wait on it; rejecting it still gives 32755.
      if (std::string(c.button) == "BitBtnAutoLoad")
        montagetest::AnswerNextModal<TFormMontageAutoLoad>([](TFormMontageAutoLoad* a) { a->reject(); });
      form->findChild<QPushButton*>(c.button)->click();
    });
    EXPECT_EQ(MontageSelect(nullptr, &f.user, &f.rec), c.want) << c.button;
  }
  EXPECT_EQ(f.list().GetUserMontageCount(), f.users);
}

TEST(MontageManager, LoadReportsWhatItCannotUseAndAddsNothingEmpty) {
  Fixture f;
  const std::string dir = qextest::MakeTempDir("mnt");
  qextest::WriteFile(dir + "broken.mnt", "<DOC><Montage><Name>x");
  qextest::WriteFile(dir + "empty.mnt", "<DOC><Montage><Name>Nothing</Name></Montage></DOC>");
  // Of the four traces two survive: fp1-cz, matched to Fp1 and Cz despite the case, and Pz with an
  // empty Neg. T7 and Fz are not in the recording. Of the two AR entries only cz is found.
  qextest::WriteFile(dir + "other.mnt", R"(<DOC><Montage><Name>Other</Name>
      <Trace Name="" Pos="fp1" Neg="T7"/><Trace Name="Fz-Cz" Pos="Fz" Neg="Cz"/>
      <Trace Name="" Pos="fp1" Neg="cz"/><Trace Name="Pz" Pos="Pz" Neg=""/><AR Sensor="Gone"/><AR Sensor="cz"/>
      </Montage></DOC>)");
  qextest::WriteFile(dir + "gone.mnt", R"(<DOC><Montage><Name>Gone</Name>
      <Trace Name="Fz-Oz" Pos="Fz" Neg="Oz"/></Montage></DOC>)");
  // Four ways to end up without a usable trace: XML cut short, a montage without traces, a file
  // that was never written, and a montage whose only trace names an absent sensor.
  for (char const* bad : {"broken.mnt", "empty.mnt", "missing.mnt", "gone.mnt"}) {
    // A fresh recorder for each file, so the count of one box belongs to that file alone.
    qextest::BoxRecorder boxes;
    TFormMtgSelect form(nullptr, &f.user, &f.rec);
    form.chooseOpenFile = [&](std::string& path) { return path = dir + bad, true; };
    form.BitBtnLoadClick();
    EXPECT_EQ(form.result(), TFormMtgSelect::kResultYes);
    EXPECT_EQ(f.list().GetUserMontageCount(), f.users) << bad;
    ASSERT_EQ(boxes.boxes.size(), 1u) << bad;
    EXPECT_NE(boxes.boxes[0].text.find(bad), std::string::npos);
  }
  qextest::BoxRecorder boxes;
  TFormMtgSelect form(nullptr, &f.user, &f.rec);
  form.chooseOpenFile = [&](std::string& path) { return path = dir + "other.mnt", true; };
  form.BitBtnLoadClick();
  ASSERT_EQ(f.list().GetUserMontageCount(), f.users + 1);
  MontageType const* loaded = f.list().GetUserMontage(f.users);
  EXPECT_EQ(loaded->GetName(), "Other");
  // A loaded montage also becomes the current one.
  EXPECT_EQ(f.rec.GetMtgIndex(), static_cast<int>(f.users));
  // A trace naming a sensor the recording lacks is left out, never drawn on
  // the reference sensor under its label; an empty side is the reference.
  ASSERT_EQ(loaded->GetNumTraces(), 2u);
  EXPECT_EQ(loaded->GetChn(0)->GetSensorPos()->GetName(), "Fp1");
  EXPECT_EQ(loaded->GetChn(0)->GetSensorNeg()->GetName(), "Cz");
  EXPECT_EQ(loaded->GetChn(1)->GetLabel(), "Pz");
  EXPECT_EQ(loaded->GetChn(1)->GetSensorNeg()->GetName(), "RF");
  EXPECT_EQ(loaded->GetAvgSensors().size(), 1u);
  ASSERT_EQ(boxes.boxes.size(), 1u);
  // The trace with an empty Name is reported by its two sides as the file spells them, fp1-T7.
  EXPECT_NE(boxes.boxes[0].text.find("2 of 4 traces left out, as a sensor it names is not in this recording: "
                                     "fp1-T7 (no T7), Fz-Cz (no Fz)."),
            std::string::npos)
      << boxes.boxes[0].text;
}

TEST(MontageManager, SavedFilesReadBackAtOpenAndFailedSavesAreReported) {
  Fixture f;
  qextest::BoxRecorder boxes;
  {
    TFormMtgSelect form(nullptr, &f.user, &f.rec);
    std::string proposed;
    // The form passes its proposal in through path; the hook notes it and accepts it unchanged, so
    // the file lands in the montage folder under the montage's name.
    form.chooseSaveFile = [&](std::string& path) { return proposed = path, true; };
    form.BitBtnSaveClick();
    EXPECT_EQ(proposed, formkit::MontageFolder() + "Mine.mnt");
    EXPECT_TRUE(boxes.boxes.empty());
  }
  {
    TFormMtgSelect form(nullptr, &f.user, &f.rec);
    form.chooseSaveFile = [&](std::string& path) {
      // The folder no/such is not there, so the write fails. The recorder was still empty after
      // the first save, so the single box comes from this one.
      return path = formkit::MontageFolder() + "no/such/x.mnt", true;
    };
    form.BitBtnSaveClick();
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_NE(boxes.boxes[0].text.find("no/such/x.mnt"), std::string::npos);
  }
  // The recording viewer's open reads it back through the auto-load list.
  qextest::SyntheticRecording again;
  ASSERT_EQ(again.Open(), 0);
  f.user.PutInt("MontageAutoLoad", "Count", 1);
  // The list entry is the bare name, without the folder or ".mnt".
  f.user.PutString("MontageAutoLoad", "Item_0", "Mine");
  std::list<SensorType const*> all;
  // The sensors must come from the second recording, since the montage is rebuilt for that one.
  again.GetTIT()->GetSensorsList(all, Sensor::All);
  ASSERT_EQ(formkit::AutoLoadMontages(again, f.user, all), 1);
  MontageType const& saved = *f.list().GetUserMontage(0);
  MontageType const& read = *again.GetMontageList().GetUserMontage(0);
  EXPECT_EQ(read.GetName(), saved.GetName());
  ASSERT_EQ(read.GetNumTraces(), saved.GetNumTraces());
  for (unsigned i = 0; i < read.GetNumTraces(); ++i) {
    // The two montages belong to different recordings, so they are compared by label and not by
    // sensor pointer.
    EXPECT_EQ(read.GetChn(i)->GetLabel(), saved.GetChn(i)->GetLabel());
    EXPECT_EQ(read.GetChn(i)->GetLabelPos(), saved.GetChn(i)->GetLabelPos());
    EXPECT_EQ(read.GetChn(i)->GetLabelNeg(), saved.GetChn(i)->GetLabelNeg());
  }
  ASSERT_EQ(read.GetAvgSensors().size(), 1u);
  EXPECT_EQ((*read.GetAvgSensors().begin())->GetName(), "Pz");
}

}  // namespace

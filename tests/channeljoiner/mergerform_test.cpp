// The ChannelJoiner window: loading the panels, the rate box, the sync-event
// choice and the Merge button, and a merge of a real recording with itself
// checked against MNE's reading of it.
#include "tools/channeljoiner/mergerform.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>
#include <QTreeWidget>
#include <cmath>
#include <filesystem>

#include "concatenator/joinfixtures.h"
#include "support/command_line.h"
#include "support/cut_files.h"
#include "support/damaged_files.h"
#include "support/open_filters.h"
#include "support/test_modal.h"
#include "support/test_shots.h"
#include "support/test_support.h"

namespace {

// Sensors are left at the fixture's default, which the window tests below rely on when they count
// four sensors in a panel.
qextest::SyntheticSpec Spec(unsigned rate, unsigned seconds,
                            std::vector<qextest::SyntheticEvent> events = {}) {
  qextest::SyntheticSpec s;
  s.rate = rate;
  s.seconds = seconds;
  s.events = std::move(events);
  return s;
}

// Loads the path into panel n through its "Load..." with the format whose
// filter entry holds the pattern.
void Load(TFileMergerForm& form, int n, std::string const& path, char const* pattern = "*.qex") {
  form.SetOpenChooser([=](std::vector<std::string> const& filters, std::string& chosen, int& index) {
    // The index counts from 1, and the last matching entry wins. If entries 0 and 1 both hold the
    // pattern, index ends at 2, so a leading entry for all recordings gives way to the format's
    // own. Without a match index stays as it came in, and a zero makes the chooser return false.
    for (size_t i = 0; i < filters.size(); ++i)
      if (QString::fromStdString(filters[i]).contains(pattern, Qt::CaseInsensitive))
        index = static_cast<int>(i) + 1;
    chosen = path;
    return index > 0;
  });
  form.BitBtnLoadClick(n);
}

TEST(ChannelJoinerWindow, RateBoxSyncChoiceAndMergeButton) {
  const std::string dir = qextest::MakeTempDir("win");
  const std::vector<qextest::SyntheticEvent> events = {{"Sync", Event::Class::Spot, 250, 0},
                                                       {"Sync", Event::Class::Spot, 750, 0},
                                                       {"Blink", Event::Class::Spot, 500, 0},
                                                       {"Rest", Event::Class::State, 0, 100}};
  // Both recordings hold 1000 samples, but at 250 and 500 Hz. The differing rates drive the rate
  // box here and the refusal at the end.
  const std::string a = jointest::MakeNative(dir, "a", Spec(250, 4, events));
  const std::string b = jointest::MakeNative(dir, "b", Spec(500, 2, events));
  TFileMergerForm form;
  EXPECT_FALSE(form.MergeButton()->isEnabled());
  Load(form, 0, a);
  EXPECT_EQ(form.OutSR()->value(), 250);
  EXPECT_FALSE(form.MergeButton()->isEnabled());
  Load(form, 1, b);
  // The box follows the second load from 250 to 500. This order of loading fits both the higher
  // and the latest rate, so it does not settle which rule applies.
  EXPECT_EQ(form.OutSR()->value(), 500);
  // The button asks only for two loaded recordings in this mode. Differing rates do not disable
  // it; they are refused after the click.
  EXPECT_TRUE(form.MergeButton()->isEnabled());
  auto& p = form.PanelAt(0);
  EXPECT_EQ(p.sensors->topLevelItemCount(), 4);
  EXPECT_TRUE(p.memo->toPlainText().contains("SR: 250 Hz"));
  EXPECT_TRUE(p.memo->toPlainText().contains("Duration: 4 sec."));
  EXPECT_TRUE(p.memo->toPlainText().contains("Rest:\t1"));
  // Four events give two entries: the two Sync share one, and Rest is missing because it is a
  // state, though the memo still counts it. Blink comes before Sync although it was listed later,
  // and nothing is chosen at first.
  ASSERT_EQ(p.types->count(), 2);
  EXPECT_EQ(p.types->itemText(0), "Blink");
  EXPECT_EQ(p.types->currentIndex(), -1);

  // Mode 1 aligns on sync events and mode 0 on the file beginnings. Mode 1 needs a selected event
  // in both panels, so the button goes off until the loop below has picked them.
  form.rgAlignmentModeClick(1);
  EXPECT_FALSE(form.MergeButton()->isEnabled());
  for (int n = 0; n < 2; ++n) {
    // Entry 1 is Sync, with spots at 250 and 750, hence two rows.
    form.PanelAt(n).types->setCurrentIndex(1);
    ASSERT_EQ(form.PanelAt(n).spots->topLevelItemCount(), 2);
    form.PanelAt(n).spots->topLevelItem(0)->setSelected(true);
  }
  EXPECT_TRUE(form.MergeButton()->isEnabled());
  form.show();
  qextest::SaveShot(&form, "channeljoiner_window");
  // Another type empties that panel's events: no merge until one is chosen.
  form.PanelAt(1).types->setCurrentIndex(0);
  EXPECT_EQ(form.PanelAt(1).spots->topLevelItemCount(), 1);
  EXPECT_FALSE(form.MergeButton()->isEnabled());
  // Panel 1 still has no event selected, which no longer matters once the mode is back at 0.
  form.rgAlignmentModeClick(0);
  EXPECT_TRUE(form.MergeButton()->isEnabled());
  EXPECT_FALSE(form.SumButton()->isEnabled());

  // Different rates are refused after the questions, and nothing is written.
  qextest::BoxRecorder boxes;
  // Stands in for the save dialog. It captures dir by reference, so it may run only while this
  // test's locals exist, as it does in the click below.
  form.SetSaveChooser([&](std::string const&, std::string& path) {
    path = dir + "/m.qex";
    return true;
  });
  form.BtnMergeClick();
  ASSERT_FALSE(boxes.boxes.empty());
  // Only the last box is compared, because questions about the two files may come before the
  // refusal.
  EXPECT_EQ(boxes.boxes.back().text, "Can't merge two files acquired at different sampling rates");
  EXPECT_FALSE(std::filesystem::exists(dir + "/m.qex"));
}

// "Sync Event" chosen with its radio button, each panel's sync event picked
// from its lists and "Merge ..." clicked: recording 1 is cut 2 s in, so its
// events of the first 2 s are left out, not written at the merged
// recording's first sample, and the closing box says how many.
TEST(ChannelJoinerWindow, SyncMergeLeavesOutTheEventsBeforeTheCutAndSaysHowMany) {
  const std::string dir = qextest::MakeTempDir("synccut");
  // Sync lies at 750 here and at 250 in the other file, so 500 samples, 2 s at 250 Hz, are cut.
  // Stimulus, s10 and s11 at 100, 200 and 300 fall before that and make up the three events
  // reported.
  const std::string a = jointest::MakeNative(dir, "a",
                                             Spec(250, 6,
                                                  {{"Stimulus", Event::Class::Spot, 100, 0},
                                                   {"s10", Event::Class::Spot, 200, 0},
                                                   {"s11", Event::Class::Spot, 300, 0},
                                                   {"Sync", Event::Class::Spot, 750, 0},
                                                   {"s12", Event::Class::Spot, 1000, 0}}));
  const std::string b = jointest::MakeNative(dir, "b", Spec(250, 4, {{"Sync", Event::Class::Spot, 250, 0}}));
  TFileMergerForm form;
  form.show();
  Load(form, 0, a);
  Load(form, 1, b);
  QRadioButton* sync = nullptr;
  for (QRadioButton* button : form.findChildren<QRadioButton*>())
    if (button->text() == "Sync Event") sync = button;
  ASSERT_NE(sync, nullptr);
  // A real click also tests the button's connection to the form, which the direct call to
  // rgAlignmentModeClick in the test above bypasses.
  QTest::mouseClick(sync, Qt::LeftButton);
  for (int n = 0; n < 2; ++n) {
    TFileMergerForm::Panel& p = form.PanelAt(n);
    // The entry is looked up by name because its position depends on the other event names: this
    // file has five types and the other has one.
    p.types->setCurrentIndex(p.types->findText("Sync"));
    ASSERT_EQ(p.spots->topLevelItemCount(), 1);
    p.spots->topLevelItem(0)->setSelected(true);
  }
  ASSERT_TRUE(form.MergeButton()->isEnabled());
  form.SetSaveChooser([&](std::string const&, std::string& path) {
    path = dir + "/m.qex";
    return true;
  });
  qextest::BoxRecorder boxes;
  QTest::mouseClick(form.MergeButton(), Qt::LeftButton);
  ASSERT_FALSE(boxes.boxes.empty());
  EXPECT_EQ(boxes.boxes.back().caption, "Success!");
  EXPECT_NE(
      boxes.boxes.back().text.find("3 events of File 1 lie before the start of the merged recording (the "
                                   "first 2.000 s of File 1 are cut"),
      std::string::npos)
      << boxes.boxes.back().text;
  const jointest::Contents c = jointest::ReadAll(dir + "/m.qex");
  // After the cut, 1500 - 500 samples remain of File 1, and File 2 has 1000 as well, so neither is
  // shortened at the end. Sync moves from 750 to 250 and s12 from 1000 to 500.
  ASSERT_EQ(c.rows.at(0).size(), 1000u);
  EXPECT_EQ(c.events, (std::vector<std::string>{"Sync@250+0", "s12@500+0"}));
}

// A refused pick leaves the panel as it was: empty on a fresh window, and
// otherwise with the recording loaded before, the sensors ticked on it and
// the output rate typed.
TEST(ChannelJoinerWindow, DamagedFilesAreRefusedInWordsAndThePanelKeepsWhatItHad) {
  const std::string dir = qextest::MakeTempDir("damaged");
  const std::string good = dir + "/good.qex";
  qextest::GoodNative(good);
  for (qextest::DamagedFile const& c : qextest::DamagedFiles()) {
    const std::string path = qextest::MakeDamaged(c, dir);
    // A new form for each kind of damage, so the first pick meets an empty panel and nothing
    // carries over from the previous case.
    TFileMergerForm form;
    qextest::BoxRecorder boxes;
    Load(form, 0, path);
    EXPECT_EQ(form.PanelAt(0).recording, nullptr) << c.name;
    ASSERT_EQ(boxes.boxes.size(), 1u) << c.name;
    // Searching backwards from position 0 can match only at the start, so this checks that the box
    // opens with the path on a line of its own.
    EXPECT_EQ(boxes.boxes[0].text.rfind(path + "\n", 0), 0u) << boxes.boxes[0].text;
    EXPECT_NE(boxes.boxes[0].text.find(c.words), std::string::npos) << boxes.boxes[0].text;
    EXPECT_FALSE(form.MergeButton()->isEnabled()) << c.name;

    // The same form must still accept sound files after a refusal. Both panels take the same file,
    // which the window allows.
    Load(form, 0, good);
    Load(form, 1, good);
    ASSERT_TRUE(form.MergeButton()->isEnabled()) << c.name;
    for (int n : {0, 1}) {
      TFileMergerForm::Panel& p = form.PanelAt(n);
      FileInfo* before = p.recording;
      // An unticked sensor and a typed rate are changes that a fresh load would be expected to
      // overwrite. If both survive the refused pick, the panel was not rebuilt.
      p.sensors->topLevelItem(1)->setCheckState(0, Qt::Unchecked);
      form.OutSR()->setValue(128);
      const QString title = form.windowTitle();
      // Drops the boxes of earlier picks, so the count below belongs to this refusal alone.
      boxes.boxes.clear();
      Load(form, n, path);
      EXPECT_EQ(boxes.boxes.size(), 1u) << c.name;
      // The same pointer means the old recording was neither released nor replaced while the
      // damaged file was being tried.
      EXPECT_EQ(p.recording, before) << c.name << " in panel " << n;
      ASSERT_EQ(p.sensors->topLevelItemCount(), 4) << c.name;
      EXPECT_EQ(p.sensors->topLevelItem(1)->checkState(0), Qt::Unchecked) << c.name;
      EXPECT_EQ(p.file->text().toStdString(), good) << c.name;
      EXPECT_EQ(form.OutSR()->value(), 128) << c.name;
      EXPECT_EQ(form.windowTitle(), title) << c.name;
      EXPECT_TRUE(form.MergeButton()->isEnabled()) << c.name;
    }
  }
}

// Merge... offers, in the real save dialog, a name beside the recording loaded
// last that is none of the inputs (nor an earlier merge's output), whatever
// pick was refused since; keeping it writes the merge there and leaves both
// inputs as they were.
TEST(ChannelJoinerWindow, MergeOffersAFreeNameThatIsNoInput) {
  const std::string dir = qextest::MakeTempDir("offer");
  const std::string a = jointest::MakeNative(dir, "a", Spec(250, 2));
  const std::string b = jointest::MakeNative(dir, "b", Spec(250, 2));
  const std::string bytesA = qextest::ReadFile(a), bytesB = qextest::ReadFile(b);
  auto const& cases = qextest::DamagedFiles();
  // Load uses the *.qex entry by default, so the damaged file has to be a native one.
  auto damaged = std::find_if(cases.begin(), cases.end(), [](auto const& c) { return c.native; });
  ASSERT_NE(damaged, cases.end());
  const std::string refused = qextest::MakeDamaged(*damaged, dir);
  TFileMergerForm form;
  form.show();
  qextest::BoxRecorder boxes;
  Load(form, 0, a);
  Load(form, 1, b);
  struct Step {
    int panel;
    std::string path;
    char const* offered;
  };
  // The steps build on each other. After the refused pick b is still the last one loaded, and
  // b.qex is an input, so b_(X).qex is offered. Step two loads b again, and that name now exists,
  // which gives b_(X)_(X).qex. Step three loads a, so the offer starts from a's name.
  for (Step const& step :
       {Step{1, refused, "b_(X).qex"}, Step{0, b, "b_(X)_(X).qex"}, Step{0, a, "a_(X).qex"}}) {
    Load(form, step.panel, step.path);
    QString offered;
    // This has to be set up before the click, because the click does not return until the save
    // dialog has closed.
    qextest::KeepOfferedName(offered);
    boxes.boxes.clear();
    QTest::mouseClick(form.MergeButton(), Qt::LeftButton);
    EXPECT_EQ(offered.toStdString(), step.offered) << step.path;
    ASSERT_FALSE(boxes.boxes.empty()) << step.path;
    EXPECT_EQ(boxes.boxes.back().caption, "Success!") << boxes.boxes.back().text;
    EXPECT_TRUE(std::filesystem::exists(dir + "/" + step.offered)) << step.path;
  }
  EXPECT_EQ(qextest::ReadFile(a), bytesA);
  EXPECT_EQ(qextest::ReadFile(b), bytesB);
}

TEST(ChannelJoinerWindow, CutRecordingsLoadAtTheLengthTheyHoldAndSaySoOnce) {
  const std::string dir = qextest::MakeTempDir("cut");
  for (qextest::CutFile const& c : qextest::CutFiles()) {
    const std::string path = qextest::MakeCut(c, dir);
    TFileMergerForm form;
    qextest::BoxRecorder boxes;
    // Each cut file may be of another format, so the filter entry is chosen by that file's own
    // mask.
    Load(form, 0, path, qextest::CutMask(c).c_str());
    FileInfo* rec = form.PanelAt(0).recording;
    ASSERT_NE(rec, nullptr) << c.name << (boxes.boxes.empty() ? "" : ": " + boxes.boxes[0].text);
    // Exactly one telling is wanted: zero would hide the loss from the user, and two would mean
    // that two places report it.
    EXPECT_EQ(qextest::TimesTold(boxes.boxes, c.words), 1u)
        << c.name << ": " << (boxes.boxes.empty() ? "no box" : boxes.boxes[0].text);
    // The length in samples over the rate gives the seconds really held. The cast keeps fractions
    // of a second, which a division of whole numbers would drop.
    EXPECT_DOUBLE_EQ(static_cast<double>(rec->GetTIT()->m_nRecLenSmpl) / rec->GetTIT()->GetMemDataSR(),
                     c.seconds)
        << c.name;
  }
}

TEST(ChannelJoinerWindow, RealRecordingMergedWithItselfEqualsMnesReading) {
  const std::string path = qextest::RealRecordingPath("brainvision/test.vhdr");
  QEX_SKIP_OR_FAIL_WITHOUT(path);
  QFile file(QString::fromStdString(QEX_TEST_SOURCE_DIR + "/test_vhdr_reference.json"));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QJsonObject ref = QJsonDocument::fromJson(file.readAll()).object();
  const QJsonArray channels = ref["channels"].toArray();
  // The reference keeps one value in every stride samples of a channel, plus the sum over the
  // whole channel.
  const int stride = ref["stride"].toInt();
  const int n = ref["n_samples"].toInt();

  TFileMergerForm form;
  Load(form, 0, path, "*.vhdr");
  // Typed under the dialog's native entry: the file's name picks its reader.
  Load(form, 1, path, "*.qex");
  ASSERT_TRUE(form.MergeButton()->isEnabled());
  const std::string dir = qextest::MakeTempDir("real");
  std::string offered;
  // Notes the name the form proposes but writes to the temporary folder, so nothing is put beside
  // the real recording.
  form.SetSaveChooser([&](std::string const& proposal, std::string& out) {
    offered = proposal;
    out = dir + "/both.qex";
    return true;
  });
  qextest::BoxRecorder boxes;
  form.BtnMergeClick();
  // The input is test.vhdr, so test.qex collides with no input and is offered without a suffix.
  EXPECT_EQ(std::filesystem::path(offered).filename(), "test.qex");
  ASSERT_FALSE(boxes.boxes.empty());
  EXPECT_EQ(boxes.boxes.back().caption, "Success!");

  jointest::Contents c = jointest::ReadAll(dir + "/both.qex");
  ASSERT_EQ(c.names.size(), 2 * static_cast<size_t>(channels.size()));
  ASSERT_EQ(c.rows[0].size(), static_cast<size_t>(n));
  // The first half of the rows is File 1 and the second half File 2. With N channels, row N is
  // File 2's first channel, whose name carries _2 because File 1 already used it.
  for (int half = 0; half < 2; ++half) {
    for (int ch = 0; ch < channels.size(); ++ch) {
      const QJsonObject r = channels[ch].toObject();
      const std::string name = r["name"].toString().toStdString();
      EXPECT_EQ(c.names[half * channels.size() + ch], half ? name + "_2" : name);
      auto const& row = c.rows[half * channels.size() + ch];
      const QJsonArray every = r["every"].toArray();
      for (int i = 0; i < every.size(); ++i)
        ASSERT_NEAR(row[i * stride], every[i].toDouble(), 1e-3) << name << " sample " << i * stride;
      // The spot checks skip the samples between strides; the sum covers them. Its tolerance is
      // the 1e-3 allowed for one sample times n, and adding up in double keeps rounding from using
      // that up.
      double sum = 0;
      for (float v : row) sum += v;
      EXPECT_NEAR(sum, r["sum"].toDouble(), 1e-3 * n) << name;
    }
  }
}

}  // namespace

// A panel's "Load..." offers every recording first, each format's entry and
// all files.
TEST(ChannelJoinerWindow, LoadOffersEveryRecording) {
  const std::string dir = qextest::MakeTempDir("joinfilters");
  const std::string a = jointest::MakeNative(dir, "a", Spec(250, 2, {}));
  TFileMergerForm form;
  form.show();
  QPushButton* load = nullptr;
  // Each panel has a button with this text; the first one found is kept, and either would do for
  // checking the filters.
  for (QPushButton* b : form.findChildren<QPushButton*>())
    if (!load && b->text() == "Load...") load = b;
  ASSERT_NE(load, nullptr);
  qextest::OfferedFilters seen;
  // The answer is arranged first, because the click blocks while the dialog is open.
  qextest::AnswerOpenDialog(seen, a);
  load->click();
  qextest::ExpectEveryRecordingOffered(seen);
  // value(0) gives an empty string if no entries were seen, so an empty list does not crash the
  // test here.
  EXPECT_EQ(seen.selected, seen.entries.value(0));
  // The title shows the loaded file. Comparing as paths after normalising keeps a doubled slash or
  // a dot segment from failing the test.
  EXPECT_EQ(std::filesystem::path(form.windowTitle().toStdString()),
            std::filesystem::path(a).lexically_normal());
}

// "ChannelJoiner b.qex rec.edf": the first is File 1 and the second File 2,
// each loaded as its panel's Load button loads it; a missing second file is
// named with the system's reason and leaves File 2 empty.
TEST(ChannelJoinerWindow, TwoRecordingsNamedOnTheCommandLineAreFileOneAndFileTwo) {
  const std::string edf = qextest::RealRecordingPath("edf/test_generator.edf");
  QEX_SKIP_OR_FAIL_WITHOUT(edf);
  // The form is expected to show full paths built from the working folder. A temporary folder
  // reached through a symbolic link would be spelled differently there, so the link is resolved
  // first.
  const std::string dir = std::filesystem::canonical(qextest::MakeTempDir("args")).string();
  jointest::MakeNative(dir, "b", Spec(250, 4));
  std::filesystem::copy_file(edf, dir + "/rec.edf");
  {
    // The inner block ends this form and its box recorder before the second start, so the boxes
    // counted below come from the missing file alone.
    qextest::BoxRecorder boxes;
    const auto started = qextest::StartWith<TFileMergerForm>({"b.qex", "rec.edf"}, dir);
    TFileMergerForm& form = *started;
    // The streamed text is evaluated only if the check fails, so front() is not called on an empty
    // list.
    EXPECT_TRUE(boxes.boxes.empty()) << boxes.boxes.front().text;
    EXPECT_EQ(form.PanelAt(0).file->text().toStdString(), dir + "/b.qex");
    EXPECT_EQ(form.PanelAt(1).file->text().toStdString(), dir + "/rec.edf");
    EXPECT_GT(form.PanelAt(1).sensors->topLevelItemCount(), 0);
    EXPECT_TRUE(form.MergeButton()->isEnabled());
  }
  qextest::BoxRecorder boxes;
  const auto started = qextest::StartWith<TFileMergerForm>({"b.qex", "gone.qex"}, dir);
  TFileMergerForm& form = *started;
  // File 1 has to load even though the second name fails: one bad argument must not discard the
  // other.
  EXPECT_EQ(form.PanelAt(0).file->text().toStdString(), dir + "/b.qex");
  EXPECT_TRUE(form.PanelAt(1).file->text().isEmpty());
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(boxes.boxes[0].caption, "Unable to access the file:");
  EXPECT_EQ(boxes.boxes[0].text, dir + "/gone.qex\nNo such file or directory");
}

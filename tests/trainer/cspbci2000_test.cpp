// The CSP form on a BCI2000 recording, reached as a user reaches it: the
// Classifier Manager's "Load File..." on the file, the BCI2000 input form
// confirmed with OK, then "EEG (CSP) Classifiers" and "Learn...". Each trial
// holds every sample of the state event it comes from.
#include <gtest/gtest.h>

#include <QFileDialog>
#include <QPushButton>
#include <QTreeWidget>
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "csp_road.h"
#include "formats_bci2000/speller_fixture.h"
#include "platform/os/folders.h"
#include "support/bci2000_open.h"
#include "support/test_modal.h"
#include "support/test_support.h"
#include "tracecore/recording/recording.h"
#include "trainer/classifierpanel.h"
#include "trainer/classifierselect.h"
#include "trainer/classifycsp.h"
#include "trainer/dataloader.h"

namespace fs = std::filesystem;

namespace {

// SelectedTarget 1 and 2 in turn, each held for 750 samples, with 250
// samples of 0 before, between and after; channel 1 is three times louder
// while the target is 1, channel 2 while it is 2.
constexpr int kRun = 750, kRest = 250, kRuns = 8;

int TargetAt(size_t s) {
  const size_t into = s % (kRest + kRun);
  if (s >= static_cast<size_t>(kRuns * (kRest + kRun)) || into < kRest) return 0;
  return 1 + static_cast<int>(s / (kRest + kRun)) % 2;
}

int16_t ValueAt(int channel, size_t s) {
  std::uint64_t z = static_cast<std::uint64_t>(channel) * 1000003 + s + 0x9E3779B97F4A7C15ULL;
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
  z ^= z >> 31;
  const int noise = static_cast<int>(z % 201) - 100;
  const int t = TargetAt(s);
  const bool loud = (channel == 0 && t == 1) || (channel == 1 && t == 2);
  return static_cast<int16_t>(noise * (loud ? 3 : 1));
}

// The imagery run, with its rest after the last run or (`restAfter` false)
// stopped while the last target is still on.
std::string ImageryFile(bool restAfter = true) {
  spellertest::Recording r;
  r.states = {{"Running", 1}, {"SelectedTarget", 2}};
  r.channels = 3;
  r.value = ValueAt;
  for (size_t s = 0; s < static_cast<size_t>(kRuns * (kRest + kRun) + (restAfter ? kRest : 0)); ++s)
    r.samples.push_back({1, TargetAt(s)});
  const std::string path = qextest::MakeTempDir("cspbci") + "/imagery.dat";
  qextest::WriteFile(path, spellertest::Dat(r));
  return path;
}

// The BCI2000 input form's questions once "Load File..." has its file: the
// sensor list (the file at `sensors`, or none when empty), the encoder
// (none: CSP needs no symbols), then OK in the form; `asked` says the form
// came.
void AnswerInputForm(std::string const& sensors, bool& asked) {
  qextest::AnswerBci2000Questions(sensors, [&asked](QDialog* d) {
    asked = d->windowTitle() == "BCI2K Input";
    qextest::PressBci2000InputOk(d);
  });
}

// "Load File..." on the file, its questions answered as a user does.
void LoadImagery(TFormDataLoader& loader, std::string const& path) {
  loader.Loader().SetChooser(
      [path](std::vector<std::string> const& filters, auto const&, std::string& chosen, int& index) {
        chosen = path;
        for (size_t i = 0; i < filters.size(); ++i)
          if (filters[i].rfind("BCI 2000", 0) == 0) index = static_cast<int>(i) + 1;
        return true;
      });
  {
    // The driver's input form asks on showing for the sensor list (the
    // user's file) and the encoder (none: CSP needs no symbols); then OK.
    const std::string sensors = qextest::MakeTempDir("cspbcisensors") + "/sensors.txt";
    qextest::WriteFile(sensors, "C3\nCz\nC4\n");
    qextest::InteractiveScope interactive;
    bool asked = false;
    AnswerInputForm(sensors, asked);
    loader.Button1Click();
    EXPECT_TRUE(asked);
  }
}

}  // namespace

TEST(CspBci2000, EveryTrialHoldsEverySampleOfItsStateEvent) {
  const std::string path = ImageryFile();
  qextest::BoxRecorder boxes;
  RegisterCspForm();
  TFormDataLoader loader;
  LoadImagery(loader, path);
  ASSERT_NE(loader.Recording(), nullptr);
  const unsigned rate = loader.Recording()->GetSR();
  ASSERT_EQ(rate, 240u);

  const csproad::TrainedTrials trained =
      csproad::TrainOnStates(loader.BCIButton, "SelectedTarget_01", "SelectedTarget_02");
  ASSERT_TRUE(trained.shown);
  EXPECT_TRUE(boxes.boxes.empty()) << boxes.boxes.front().text;

  // Trials of the first state first, then the second, each a whole run.
  csproad::ExpectTrialsAreTheRuns(trained, kRuns, kRun, kRest, [](size_t s) { return ValueAt(0, s); });
}

// A run the recording stops in while its last target is on: that target is
// a class member like the others, counted in the form's lists and trained on
// whole, up to the last sample.
TEST(CspBci2000, TheTargetOnAtTheLastSampleIsATrial) {
  const std::string path = ImageryFile(false);
  qextest::BoxRecorder boxes;
  RegisterCspForm();
  TFormDataLoader loader;
  LoadImagery(loader, path);
  ASSERT_NE(loader.Recording(), nullptr);

  const csproad::TrainedTrials trained =
      csproad::TrainOnStates(loader.BCIButton, "SelectedTarget_01", "SelectedTarget_02");
  ASSERT_TRUE(trained.shown);
  EXPECT_TRUE(boxes.boxes.empty()) << boxes.boxes.front().text;
  EXPECT_EQ(trained.states,
            (std::vector<std::string>{"SelectedTarget_00 8", "SelectedTarget_01 4", "SelectedTarget_02 4"}));
  csproad::ExpectTrialsAreTheRuns(trained, kRuns, kRun, kRest, [](size_t s) { return ValueAt(0, s); });
}

// The input form cancelled by its Cancel button, after "Load File..." and its
// open dialog: no recording is loaded, and without a word, the cancel being
// the user's choice.
TEST(CspBci2000, CancelledInputFormLoadsNothingQuietly) {
  const std::string path = qextest::RealRecordingPath("bci2000/TestData.dat");
  QEX_SKIP_OR_FAIL_WITHOUT(path);
  qextest::BoxRecorder boxes;
  TFormDataLoader loader;
  loader.show();
  qextest::InteractiveScope interactive;
  bool asked = false;
  qextest::AnswerBci2000Open(path, [&](QDialog* d) {
    asked = d->windowTitle() == "BCI2K Input";
    if (QPushButton* cancel = d->findChild<QPushButton*>("BitBtnCancel"))
      cancel->click();
    else
      d->reject();
  });
  loader.Button1->click();
  EXPECT_TRUE(asked);
  EXPECT_EQ(loader.Recording(), nullptr);
  for (auto const& box : boxes.boxes) ADD_FAILURE() << box.text;
}

// A cursor run of BCI2000's own (TestData.dat: 16 channels at 256 Hz, its
// cues in TargetCode, its feedback periods in Feedback, its results in
// ResultCode), opened through the Classifier Manager's "Load File..." and its
// open dialog, the input form confirmed as it comes: the CSP form lists the
// cue, feedback and result classes, and a training on the two cues takes
// every cue whole, 13 of target 1 and 14 of target 2, each of 1344 samples.
TEST(CspBci2000, CursorRunOfferItsCuesAsStates) {
  const std::string path = qextest::RealRecordingPath("bci2000/TestData.dat");
  QEX_SKIP_OR_FAIL_WITHOUT(path);
  qextest::BoxRecorder boxes;
  RegisterCspForm();
  TFormDataLoader loader;
  loader.show();
  {
    qextest::InteractiveScope interactive;
    bool asked = false;
    qextest::AnswerLater<QFileDialog>([&](QFileDialog* open) {
      qextest::SelectFile(open, path);
      static_cast<QDialog*>(open)->accept();
      // The input form asks for a sensor list and an encoder: none.
      AnswerInputForm("", asked);
    });
    loader.Button1->click();
    EXPECT_TRUE(asked);
  }
  ASSERT_NE(loader.Recording(), nullptr);
  ASSERT_EQ(loader.Recording()->GetSR(), 256u);

  const csproad::TrainedTrials trained =
      csproad::TrainOnStates(loader.BCIButton, "TargetCode_01", "TargetCode_02", {"Ch2", "Ch7", "Ch11"});
  ASSERT_TRUE(trained.shown);
  EXPECT_TRUE(boxes.boxes.empty()) << boxes.boxes.front().text;
  // The run still on at the recording's end (a rest) is a class member too.
  EXPECT_EQ(trained.states,
            (std::vector<std::string>{"Feedback_00 28", "Feedback_01 27", "ResultCode_00 28",
                                      "ResultCode_01 13", "ResultCode_02 14", "TargetCode_00 28",
                                      "TargetCode_01 13", "TargetCode_02 14"}));
  EXPECT_FALSE(trained.saidNoStates);
  EXPECT_EQ(trained.widths, std::vector<int>(27, 1344));
}

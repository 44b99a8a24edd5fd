// The CSP form on a 64-channel motor-imagery EDF+ at 160 Hz whose labels are
// no electrode names (the reader types them Unknown), reached as a user
// reaches it: the Classifier Manager's "Load File..." on the file, then "EEG
// (CSP) Classifiers", every channel, T1 against T2 and "Learn..." with the
// form's defaults. The features agree with an independent model fed by MNE's
// reading of the same file (cspedf_reference.py), and the extreme filters
// with MNE's CSP; "View Filters..." says that the channels have no position.
#include <gtest/gtest.h>

#include <QDialog>
#include <QLabel>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "csp_road.h"
#include "formats_edf/edf_fixture.h"
#include "formkit/filters/cspmaps.h"
#include "scalpplot/electinfo.h"
#include "support/test_modal.h"
#include "support/test_shots.h"
#include "support/test_support.h"
#include "tracecore/recording/recording.h"
#include "trainer/classifycsp.h"
#include "trainer/dataloader.h"

namespace {

// As cspedf_reference.py writes it.
const char* const kLabels[] = {
    "Fc5.", "Fc3.", "Fc1.", "Fcz.", "Fc2.", "Fc4.", "Fc6.", "C5..", "C3..", "C1..", "Cz..", "C2..", "C4..",
    "C6..", "Cp5.", "Cp3.", "Cp1.", "Cpz.", "Cp2.", "Cp4.", "Cp6.", "Fp1.", "Fpz.", "Fp2.", "Af7.", "Af3.",
    "Afz.", "Af4.", "Af8.", "F7..", "F5..", "F3..", "F1..", "Fz..", "F2..", "F4..", "F6..", "F8..", "Ft7.",
    "Ft8.", "T7..", "T8..", "T9..", "T10.", "Tp7.", "Tp8.", "P7..", "P5..", "P3..", "P1..", "Pz..", "P2..",
    "P4..", "P6..", "P8..", "Po7.", "Po3.", "Poz.", "Po4.", "Po8.", "O1..", "Oz..", "O2..", "Iz.."};
constexpr int kChannels = 64, kRate = 160, kTrials = 12, kTrial = 160, kRest = 80, kOrder = 4;
constexpr int kC3 = 8, kC4 = 12;
// Rounded up to whole one-second records: 80 + 12 * 240 = 2960 samples need 19 records, or 3040
// samples, so the last 80 samples are plain noise after the final rest.
constexpr long long kRecords = (kRest + kTrials * (kTrial + kRest) + kRate - 1) / kRate;

// A hash of its argument with no running state, so a sample's value does not depend on the order
// in which samples are asked for.
std::uint64_t SplitMix(std::uint64_t x) {
  x += 0x9E3779B97F4A7C15ULL;
  std::uint64_t z = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ULL;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
  return z ^ (z >> 31);
}

// Noise of -1000 to 1000, tripled on C3 in even trials and on C4 in odd ones. At t = 330, `into`
// is 250, so k is 1 and the offset in the trial is 10: C4 is loud. At t = 240 the offset is 160,
// already the rest.
long long Digital(int channel, long long t) {
  const long long noise =
      static_cast<long long>(SplitMix(static_cast<std::uint64_t>(channel) * 1000003 + t) % 2001) - 1000;
  const long long into = t - kRest;
  const int k = static_cast<int>(into / (kTrial + kRest));
  // `into >= 0` is needed because division truncates toward zero: the opening rest, t = 0 to 79,
  // would otherwise give k = 0 with a negative remainder and pass as trial 0. `k < kTrials` keeps
  // the padding after the last rest quiet.
  const bool inTrial = into >= 0 && k < kTrials && into % (kTrial + kRest) < kTrial;
  const bool loud = inTrial && channel == (k % 2 == 0 ? kC3 : kC4);
  return loud ? 3 * noise : noise;
}

std::string ImageryFile() {
  edftest::FileSpec spec;
  spec.reserved = "EDF+C";
  spec.records = kRecords;
  spec.signals.clear();
  for (const char* label : kLabels)
    spec.signals.push_back(edftest::SignalSpec{label, "uV", "-8092", "8092", "-32767", "32767", kRate, ""});
  // The annotation signal comes last, so its index is kChannels. Its 60 two-byte samples give 120
  // bytes a record for the texts built below.
  spec.signals.push_back(edftest::SignalSpec{"EDF Annotations", "", "-1", "1", "-32768", "32767", 60, ""});
  spec.value = [](int s, long long r, long long i) { return Digital(s, r * kRate + i); };
  for (long long r = 0; r < kRecords; ++r) {
    // EDF+ wants each record's annotations to begin with an entry that gives the record's own
    // start time and no text. The closing zero byte is appended as a char, since a string literal
    // would end at it.
    std::string tal = "+" + std::to_string(r) + "\x14\x14";
    tal += '\0';
    for (int k = 0; k < kTrials; ++k) {
      const int begin = kRest + k * (kTrial + kRest);
      // An onset is written in the record that covers it: trial 1 begins at sample 320, so it goes
      // into record 2 with onset 2.
      if (begin / kRate != r) continue;
      std::ostringstream onset;
      onset << static_cast<double>(begin) / kRate;
      // The literal is split after \x15 because a hex escape takes in every hex digit that
      // follows, here the duration "1". That one second equals kTrial samples, and the T1/T2
      // choice must follow the same even/odd rule as Digital.
      tal += "+" + onset.str() + "\x15" + "1\x14" + (k % 2 == 0 ? "T1" : "T2") + "\x14";
      tal += '\0';
    }
    spec.text[{kChannels, r}] = tal;
  }
  const std::string path = qextest::MakeTempDir("cspedf") + "/imagery.edf";
  qextest::WriteFile(path, edftest::MakeFile(spec));
  return path;
}

struct Reference {
  // One row per trial, in the order of the file's lines.
  std::vector<std::vector<double>> features;
  std::map<std::string, std::vector<double>> mne;
};

// Reads lines of a kind, a name and numbers. A file that cannot be opened gives an empty
// Reference, which the test's first assertion catches.
Reference ReadReference() {
  Reference ref;
  std::ifstream in(QEX_TEST_SOURCE_DIR + "/cspedf_reference.txt");
  std::string line, kind, name;
  while (std::getline(in, line)) {
    std::istringstream f(line);
    f >> kind >> name;
    std::vector<double> values;
    for (double v; f >> v;) values.push_back(v);
    if (kind == "features") ref.features.push_back(values);
    if (kind == "mne") ref.mne[name] = values;
  }
  return ref;
}

}  // namespace

TEST(CspEdf, FeaturesOfUnknownChannelsAgreeWithAnIndependentModel) {
  const Reference ref = ReadReference();
  ASSERT_EQ(ref.features.size(), static_cast<size_t>(kTrials));
  const std::string path = ImageryFile();
  qextest::BoxRecorder boxes;
  RegisterCspForm();
  TFormDataLoader loader;
  csproad::LoadFile(loader, path);
  ASSERT_NE(loader.Recording(), nullptr);
  ASSERT_EQ(loader.Recording()->GetSR(), static_cast<unsigned>(kRate));

  // Results are copied out of the dialogs into these, so the checks can run after both have
  // closed.
  NEWMAT::Matrix features, W;
  int order = 0;
  bool shown = false, mapsShown = false, noMap = false, saysWhy = false;
  // Only registers the answer; it has to be in place before the click on BCIButton below opens the
  // form. Any other dialog is rejected and leaves `shown` false.
  qextest::AnswerNextModal<QDialog>([&](QDialog* d) {
    auto* form = dynamic_cast<TFormClassifyCSP*>(d);
    shown = form != nullptr;
    if (!form) return d->reject();
    csproad::AddSwlda(*form);
    std::vector<QString> all;
    for (const char* label : kLabels) all.push_back(QString::fromUtf8(label));
    csproad::SelectRows(form->lvChannels, all);
    csproad::SelectRows(form->lvState1, {"T1"});
    csproad::SelectRows(form->lvState2, {"T2"});
    order = form->udCSPIndex->value();
    form->BitBtnManualTrain->click();
    features = form->m_TrainingSet.m_Features;
    W = form->Model().W;
    // "View Filters...": channels that match no electrode give no maps, in words.
    qextest::AnswerNextModal<TCSPFiltersMapForm>([&](TCSPFiltersMapForm* maps) {
      mapsShown = true;
      noMap = maps->GetMap() == nullptr;
      // Visibility has to be read while the maps form is still open, before close() hides it.
      saysWhy =
          maps->lbNoPositions->isVisible() && maps->lbNoPositions->text() == scalpplot::kNoPositionsText;
      maps->resize(900, 600);
      qextest::SaveShot(maps, "csp_filter_maps_no_positions");
      maps->close();
    });
    form->BtnFiltersView->click();
    d->reject();
  });
  loader.BCIButton->click();
  ASSERT_TRUE(shown);
  EXPECT_TRUE(boxes.boxes.empty()) << boxes.boxes.front().text;
  EXPECT_EQ(order, kOrder) << "the form's default";
  EXPECT_TRUE(mapsShown);
  EXPECT_TRUE(noMap);
  EXPECT_TRUE(saysWhy);

  // The sizes are asserted first because the loop indexes both tables by them. Row t is compared
  // with the t-th "features" line, so the reference must list its trials in the form's order.
  ASSERT_EQ(features.Nrows(), kTrials);
  ASSERT_EQ(features.Ncols(), 2 * kOrder);
  for (int t = 0; t < kTrials; ++t)
    for (int j = 0; j < 2 * kOrder; ++j)
      EXPECT_NEAR(features.element(t, j), ref.features[static_cast<size_t>(t)][static_cast<size_t>(j)], 1e-5)
          << "trial " << t << " feature " << j;

  // The extreme filters point where MNE's do.
  ASSERT_EQ(W.Nrows(), kChannels);
  // A filter's sign and scale are arbitrary, so only direction is compared: the absolute dot
  // product over both lengths. (1, 0) against (-2, 0) gives 2 / sqrt(1 * 4) = 1.
  auto cosine = [&](int row, const std::vector<double>& v) {
    double dot = 0, a = 0, b = 0;
    for (int k = 0; k < kChannels; ++k) {
      dot += W.element(row, k) * v[static_cast<size_t>(k)];
      a += W.element(row, k) * W.element(row, k);
      b += v[static_cast<size_t>(k)] * v[static_cast<size_t>(k)];
    }
    return std::abs(dot) / std::sqrt(a * b);
  };
  // The last row of W is matched with "max" and row 0 with "min", so a reversed filter order fails
  // here. at() throws when the reference lacks the name, where [] on a non-const map would yield
  // an empty vector.
  EXPECT_GT(cosine(kChannels - 1, ref.mne.at("max")), 0.99);
  EXPECT_GT(cosine(0, ref.mne.at("min")), 0.99);
}

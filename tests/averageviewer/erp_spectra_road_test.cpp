// Spectra and spectral maps of the average viewer as a new user meets them:
// File > "ERP Mode Open" with an average made "Automatic", the windows brought
// forward by the main toolbar, the Spectra Manager answered with its default
// macro (1 s FFT windows), the commands chosen in the frame's menu.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QFontMetrics>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QToolBar>
#include <QTreeWidget>
#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "../rawviewer/spectra_road.h"
#include "erp_workbench.h"
#include "freqstore/freqstore.h"
#include "freqstore/spectramacro.h"
#include "freqstore/spectramgr.h"
#include "freqstore/spectresult.h"
#include "psdkit/macroforms.h"
#include "psdkit/spectcomments.h"
#include "psdkit/spectrapages.h"
#include "psdkit/spectrumwin.h"
#include "support/test_modal.h"
#include "support/test_shots.h"
#include "support/test_support.h"
#include "support/text_capture.h"
#include "tracecore/recording/eegfileinfo.h"
#include "tracecore/recording/traceinfo.h"
#include "tracecore/sensors.h"
#include "viewers/average/averageviewer_session.h"
#include "viewers/average/maps/erpmaps.h"
#include "widgets/panekit/globalwindow.h"
#include "widgets/widgetextras/commands.h"

namespace {

using rawtest::AcceptSpectraManager;
using rawtest::ButtonOf;
using rawtest::Choose;
using rawtest::Find;
using rawtest::WaitFor;

// erp_spectra_welch.txt (erp_spectra_welch.py): set -> channel -> bin -> power.
using Welch = std::map<std::string, std::map<std::string, std::map<int, double>>>;
Welch const& WelchReference() {
  static Welch const ref = [] {
    Welch out;
    std::ifstream in(std::string(QEX_TEST_SOURCE_DIR) + "/erp_spectra_welch.txt");
    std::string set, channel;
    int bin;
    double v;
    while (in >> set >> channel >> bin >> v) out[set][channel][bin] = v;
    return out;
  }();
  return ref;
}

// The result's sensor spectra are those of welch over the trials (set of the
// reference), made of `windows` FFT windows.
void ExpectTrialSpectra(SpectMacroResult const* result, EEGFileInfoType* recording, std::string const& set,
                        unsigned windows, char const* road) {
  ASSERT_NE(result, nullptr) << road;
  auto const& ref = WelchReference().at(set);
  EXPECT_EQ(result->GetFFTCount(), windows) << road;
  std::list<SensorType const*> sensors;
  recording->GetTIT()->GetSensorsList(sensors, Sensor::All);
  int checked = 0;
  for (SensorType const* s : sensors) {
    auto channel = ref.find(s->GetName());
    if (channel == ref.end()) continue;
    ++checked;
    SpectrumSens const* spectrum = result->GetSpectrum(s);
    ASSERT_NE(spectrum, nullptr) << road << " " << s->GetName();
    double top = 0.0;
    for (auto [bin, v] : channel->second) top = std::max(top, v);
    for (auto [bin, want] : channel->second) {
      ASSERT_LT(static_cast<size_t>(bin), spectrum->Data().size()) << road;
      ASSERT_NEAR(spectrum->Value(static_cast<unsigned long long>(bin)).m_power.GetMean(), want, 1e-4 * top)
          << road << " " << s->GetName() << " bin " << bin;
    }
  }
  EXPECT_EQ(checked, 3) << road;
}

class ErpSpectraRoad : public ::testing::Test {
 protected:
  void SetUp() override {
    // The macro a user gets: the built-in default, not one an earlier test left.
    std::filesystem::remove(SpectraMacro::DefaultMacroPath());
  }
  void TearDown() override {
    if (GW().m_bDataOpen) averageviewer::Session::Get().Close(GW().m_pClient.data(), &GW());
  }
  // The shared recording averaged on S255 from -100 ms for durationMs,
  // "Automatic"; with `strict`, every channel's trials rejected beyond ±1 µV.
  void OpenAveraged(int durationMs, bool strict = false) {
    wb.frame()->resize(1400, 1000);
    erptest::SaveMacro("S255", "S255", [durationMs, strict](ErpMacroType& m) {
      m.m_DurationMS = durationMs;
      if (!strict) return;
      m.m_ArtRejectMode = ErpMacroType::kRejectWholeTrial;
      m.m_RejAllChannels = true;
      m.m_AmplMin = -1;
      m.m_AmplMax = 1;
    });
    qextest::InteractiveScope interactive;
    erptest::ChooseMacros({"S255"}, averageviewer::ChoiceAutomatic);
    ASSERT_TRUE(erptest::OpenErp(wb, erptest::CopyRecording(dir)));
    ASSERT_NE(erptest::TraceWindow(), nullptr);
  }
  // The window brought forward by its toolbar button, the Spectra Manager
  // that it asks for answered with OK.
  template <class W>
  W* ForwardWithDefaultSpectrum() {
    auto* window = Find<W>();
    EXPECT_NE(window, nullptr);
    if (!window) return nullptr;
    bool asked = false;
    AcceptSpectraManager(&asked);
    Choose(wb, window->GetMenuID(), true);
    EXPECT_TRUE(WaitFor([&] { return asked; }));
    QTest::qWait(50);
    return window;
  }
  // Save Spectra chosen in the frame's menu when there is nothing to save:
  // no file dialog comes. (The answer keeps looking after this returns: it
  // holds its own flag.)
  void SaveAsksForNoFile() {
    auto dialog = std::make_shared<bool>(false);
    qextest::AnswerLater<QFileDialog>(
        [dialog](QFileDialog* d) {
          *dialog = true;
          d->reject();
        },
        5);
    Choose(wb, Spectrum::CM_SAVE, false);
    QTest::qWait(200);
    EXPECT_FALSE(*dialog);
  }

  std::string dir = qextest::MakeTempDir("erpspectraroad");
  rawtest::Boxes boxes;
  rawtest::Workbench wb;
};

// Save Spectra of trials that hold a 1 s window, with the proposed name and
// the comments as they start ("Code 1" the average's name): written where
// chosen, and said so.
TEST_F(ErpSpectraRoad, SaveSpectraWithTheCommentsLeftAsTheyStart) {
  QEX_SKIP_OR_FAIL_WITHOUT(rawtest::SharedFile("brainvision/test.vhdr"));
  QFile::remove(QString::fromStdString(SpectralCommentsDlg::HistoryPath()));
  OpenAveraged(1200);
  auto* spectrum = ForwardWithDefaultSpectrum<SpectrumEP>();
  ASSERT_NE(spectrum, nullptr);
  ASSERT_NE(spectrum->GetManager()->GetMain(), nullptr);
  QString chosen, code1;
  qextest::AnswerLater<QFileDialog>([&](QFileDialog* d) {
    qextest::AnswerLater<SpectralCommentsDlg>([&](SpectralCommentsDlg* c) {
      code1 = c->Code(0)->text();
      c->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
    });
    chosen = d->selectedFiles().value(0);
    static_cast<QDialog*>(d)->accept();
  });
  boxes.boxes.clear();
  Choose(wb, Spectrum::CM_SAVE, false);
  ASSERT_FALSE(chosen.isEmpty());
  EXPECT_FALSE(boxes.Saw("Unable")) << boxes.boxes.front().text;
  EXPECT_TRUE(QFile::exists(chosen)) << chosen.toStdString();
  EXPECT_TRUE(boxes.Saw("The spectra were saved to:\n" + chosen.toStdString()));
  EXPECT_GT(spectrum->GetManager()->GetMain()->GetFFTCount(), 0u);
  // "Code 1" starts as the average's name.
  EXPECT_EQ(code1, "S255");
}

// Trials of -100 to 600 ms hold no 1 s FFT window: the spectral maps asking
// for the default spectrum say so in one box, and nothing is computed,
// listed or saved. The maps, the spectrum window, its Copy Measures and Save
// Spectra give the same reason.
TEST_F(ErpSpectraRoad, TrialsShorterThanTheWindowAreRefusedInWords) {
  QEX_SKIP_OR_FAIL_WITHOUT(rawtest::SharedFile("brainvision/test.vhdr"));
  OpenAveraged(700);
  boxes.boxes.clear();
  auto* maps = ForwardWithDefaultSpectrum<SpectMapEP>();
  ASSERT_NE(maps, nullptr);
  SpectraMgr* mgr = maps->GetManager();
  const std::string refusal =
      "The trials of the average \"S255\" last 0.701 s, shorter than the FFT window of 1 s: no spectra can "
      "be "
      "computed from them.\nChoose an FFT window of at most 0.701 s.";
  ASSERT_EQ(boxes.boxes.size(), 1u) << boxes.boxes.back().text;
  EXPECT_EQ(boxes.boxes[0].text, refusal);
  EXPECT_TRUE(mgr->IsEmpty());
  EXPECT_TRUE(maps->ShowsNoSpectrum());
  EXPECT_EQ(maps->NoSpectrumText().rfind(refusal, 0), 0u) << maps->NoSpectrumText();
  for (int i = 0; i < maps->GetMapCount(); ++i)
    if (QWidget* cell = maps->GetMapWindow(i)) EXPECT_FALSE(cell->isVisible()) << i;
  maps->repaint();
  qextest::SaveShot(wb.frame(), "erp_spectral_maps_short_trials");
  Choose(wb, SpectMap::CM_COPY, false);
  ASSERT_EQ(boxes.boxes.size(), 2u);
  EXPECT_EQ(boxes.boxes[1].text.rfind(refusal, 0), 0u) << boxes.boxes[1].text;

  // The spectrum window asks for a spectrum as it comes forward: cancelled.
  auto* spectrum = Find<SpectrumEP>();
  ASSERT_NE(spectrum, nullptr);
  bool asked = false;
  qextest::AnswerLater<TFormMacroSpectra>([&](TFormMacroSpectra* manager) {
    asked = true;
    ButtonOf(manager, "Cancel")->click();
  });
  Choose(wb, spectrum->GetMenuID(), true);
  ASSERT_TRUE(WaitFor([&] { return asked; }));
  QTest::qWait(50);
  EXPECT_EQ(spectrum->NoSpectraText(), refusal);
  {
    qextest::TextCapture screen(spectrum->width(), spectrum->height());
    spectrum->render(&screen);
    bool said = false;
    for (auto const& t : screen.texts) said |= t.text.find("shorter") != std::string::npos;
    EXPECT_TRUE(said) << "the window shows why it is empty";
  }
  ASSERT_NE(spectrum->GetSpectraPage(), nullptr);
  EXPECT_EQ(spectrum->GetSpectraPage()->lvMainList->topLevelItemCount(), 0);
  boxes.boxes.clear();
  Choose(wb, Spectrum::CM_COPY, false);
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(boxes.boxes[0].text, refusal);
  SaveAsksForNoFile();
  ASSERT_EQ(boxes.boxes.size(), 2u);
  EXPECT_EQ(boxes.boxes[1].text.rfind(refusal, 0), 0u) << boxes.boxes[1].text;
  qextest::SaveShot(wb.frame(), "erp_spectrum_short_trials");
}

// A strict threshold rejects every trial: the default spectrum asked for by
// the spectrum window is refused in words, nothing is listed, and Save
// Spectra writes nothing; the spectral maps give the same reason.
TEST_F(ErpSpectraRoad, AnAverageWithEveryTrialRejectedGivesNoSpectrum) {
  QEX_SKIP_OR_FAIL_WITHOUT(rawtest::SharedFile("brainvision/test.vhdr"));
  OpenAveraged(1200, true);
  auto* spectrum = Find<SpectrumEP>();
  ASSERT_NE(spectrum, nullptr);
  boxes.boxes.clear();
  bool asked = false;
  AcceptSpectraManager(&asked);
  Choose(wb, spectrum->GetMenuID(), true);
  ASSERT_TRUE(WaitFor([&] { return asked && !boxes.boxes.empty(); }))
      << asked << " " << boxes.boxes.size() << " " << spectrum->GetStatus();
  QTest::qWait(50);
  const std::string refusal = "\"S255\": no trial of this average is accepted (0 of 5)";
  EXPECT_EQ(boxes.boxes[0].text.rfind(refusal, 0), 0u) << boxes.boxes[0].text;
  SpectraMgr* mgr = spectrum->GetManager();
  EXPECT_TRUE(mgr->IsEmpty());
  EXPECT_EQ(spectrum->NoSpectraText().rfind(refusal, 0), 0u) << spectrum->NoSpectraText();
  ASSERT_NE(spectrum->GetSpectraPage(), nullptr);
  EXPECT_EQ(spectrum->GetSpectraPage()->lvMainList->topLevelItemCount(), 0);
  boxes.boxes.clear();
  SaveAsksForNoFile();
  ASSERT_FALSE(boxes.boxes.empty());
  EXPECT_EQ(boxes.boxes.back().text.rfind(refusal, 0), 0u) << boxes.boxes.back().text;

  auto* maps = Find<SpectMapEP>();
  ASSERT_NE(maps, nullptr);
  qextest::AnswerLater<TFormMacroSpectra>([](TFormMacroSpectra* manager) { ButtonOf(manager, "OK")->click(); });
  Choose(wb, maps->GetMenuID(), true);
  QTest::qWait(100);
  maps->repaint();
  EXPECT_TRUE(mgr->IsEmpty());
  EXPECT_NE(maps->NoSpectrumText().find(refusal), std::string::npos) << maps->NoSpectrumText();
}

// A recording whose channels have no known position: the map sequence says
// so in letters as high as those of the spectral maps' sentence.
TEST_F(ErpSpectraRoad, TheMapSequenceSaysThereAreNoPositionsAsReadablyAsTheSpectralMaps) {
  QEX_SKIP_OR_FAIL_WITHOUT(rawtest::SharedFile("brainvision/test.vhdr"));
  const std::string path = erptest::CopyRecording(dir);
  qextest::WriteFile(path, std::regex_replace(qextest::ReadFile(path), std::regex("\\nCh([0-9]+)=[^,]*,"),
                                              "\nCh$1=E$1,"));
  wb.frame()->resize(1400, 1000);
  erptest::SaveMacro("S255", "S255");
  {
    qextest::InteractiveScope interactive;
    erptest::ChooseMacros({"S255"}, averageviewer::ChoiceAutomatic);
    ASSERT_TRUE(erptest::OpenErp(wb, path));
  }
  // The letters of the sentence as the window draws it.
  auto sentence = [](TheChild* window) {
    qextest::TextCapture screen(window->width(), window->height());
    window->render(&screen);
    for (auto const& t : screen.texts)
      if (t.text.find("position on the head") != std::string::npos) return QFontMetrics(t.font).height();
    return 0;
  };
  auto* maps = Find<SpectMapEP>();
  auto* sequence = Find<CartoonERP>();
  ASSERT_TRUE(maps && sequence);
  Choose(wb, maps->GetMenuID(), true);
  QTest::qWait(100);
  const int spectral = sentence(maps);
  Choose(wb, sequence->GetMenuID(), true);
  QTest::qWait(100);
  const int shown = sentence(sequence);
  ASSERT_GT(spectral, 0);
  EXPECT_EQ(shown, spectral);
  EXPECT_GE(shown, 12);
}

// Trials that hold the window give maps: one a band, drawn as heads.
TEST_F(ErpSpectraRoad, SpectralMapsOfTrialsThatHoldTheWindow) {
  QEX_SKIP_OR_FAIL_WITHOUT(rawtest::SharedFile("brainvision/test.vhdr"));
  OpenAveraged(1200);
  auto* maps = ForwardWithDefaultSpectrum<SpectMapEP>();
  ASSERT_NE(maps, nullptr);
  EXPECT_TRUE(maps->NoMapsText().empty()) << maps->NoMapsText();
  ASSERT_NE(maps->GetMapWindow(0), nullptr);
  EXPECT_TRUE(maps->GetMapWindow(0)->isVisible());
  EXPECT_GT(maps->GetManager()->GetMain()->GetFFTCount(), 0u);
  maps->repaint();
  qextest::SaveShot(wb.frame(), "erp_spectral_maps_2d");
}

// The Spectra Manager answered with "New", a 0.5 s Hamming window and
// "Compute", then its OK.
void AnswerManagerWithHalfSecondHamming(bool* asked) {
  qextest::AnswerLater<TFormMacroSpectra>([asked](TFormMacroSpectra* manager) {
    *asked = true;
    qextest::AnswerLater<TFormSpectrumMacro>([](TFormSpectrumMacro* form) {
      QTest::mouseClick(form->rbFFT[0], Qt::LeftButton);
      auto found = form->lbWindow->findItems("Hamming", Qt::MatchExactly);
      ASSERT_EQ(found.size(), 1);
      form->lbWindow->setCurrentItem(found.front());
      ButtonOf(form, "Compute")->click();
    });
    ButtonOf(manager, "New")->click();
    ButtonOf(manager, "OK")->click();
  });
}

// Every command that computes a spectrum in the average viewer computes it
// over the accepted trials: the Spectra Manager the spectrum window asks for,
// the side page's "New...", "Process" and "Edit..." (welch over the trials,
// erp_spectra_welch.py), while the status line reports them.
TEST_F(ErpSpectraRoad, EveryCommandComputesTheTrials) {
  QEX_SKIP_OR_FAIL_WITHOUT(rawtest::SharedFile("brainvision/test.vhdr"));
  OpenAveraged(1200);
  auto* spectrum = ForwardWithDefaultSpectrum<SpectrumEP>();
  ASSERT_NE(spectrum, nullptr);
  SpectraMgr* mgr = spectrum->GetManager();
  EEGFileInfoType* recording = spectrum->GetRecording();
  ExpectTrialSpectra(mgr->GetMain(), recording, "rect1", 5, "Spectra Manager");
  TFormListenerSpectra1* page = spectrum->GetSpectraPage();
  ASSERT_NE(page, nullptr);

  bool asked = false;
  AnswerManagerWithHalfSecondHamming(&asked);
  QTest::mouseClick(page->BtnSpectraNew, Qt::LeftButton);
  ASSERT_TRUE(WaitFor([&] { return asked && mgr->Size() == 2; }));
  SpectMacroResult* made = *std::next(mgr->begin());
  ExpectTrialSpectra(made, recording, "hamming05", 10, "New...");
  ASSERT_EQ(page->lvMainList->topLevelItemCount(), 2);
  EXPECT_EQ(page->lvMainList->topLevelItem(1)->text(1), "10");

  // The new spectrum chosen in the list, then processed and edited.
  QTreeWidgetItem* row = page->lvMainList->topLevelItem(1);
  QTest::mouseClick(page->lvMainList->viewport(), Qt::LeftButton, {},
                    page->lvMainList->visualItemRect(row).center());
  ASSERT_EQ(mgr->GetMain(), made);
  QTest::mouseClick(page->BtnErpProcess, Qt::LeftButton);
  ExpectTrialSpectra(made, recording, "hamming05", 10, "Process");
  qextest::AnswerLater<TFormSpectrumMacro>(
      [](TFormSpectrumMacro* form) { ButtonOf(form, "Compute")->click(); });
  QTest::mouseClick(page->BtnEdit, Qt::LeftButton);
  ExpectTrialSpectra(made, recording, "hamming05", 10, "Edit...");
  EXPECT_NE(spectrum->GetStatus().find("Accepted: 5/5"), std::string::npos) << spectrum->GetStatus();
}

// The spectral maps asking for their spectrum as they come forward compute
// it over the trials too.
TEST_F(ErpSpectraRoad, SpectralMapsComputeTheTrials) {
  QEX_SKIP_OR_FAIL_WITHOUT(rawtest::SharedFile("brainvision/test.vhdr"));
  OpenAveraged(1200);
  wb.frame()->resize(1400, 1000);
  auto* maps = Find<SpectMapEP>();
  ASSERT_NE(maps, nullptr);
  bool asked = false;
  AnswerManagerWithHalfSecondHamming(&asked);
  Choose(wb, maps->GetMenuID(), true);
  ASSERT_TRUE(WaitFor([&] { return asked && maps->GetManager()->GetMain(); }));
  QTest::qWait(50);
  ExpectTrialSpectra(maps->GetManager()->GetMain(), maps->GetRecording(), "hamming05", 10, "Spectral Maps");
  EXPECT_FALSE(boxes.Saw("default one will be used"));
}

// The spectrum's FFT window changed in the Spectrum window's Computation
// Options... (to 2 s, longer than the trials, then back to 1 s): the spectral
// maps follow it, showing the refusal and then maps again, with no Recompute.
TEST_F(ErpSpectraRoad, SpectralMapsFollowTheSpectrumChangedElsewhere) {
  QEX_SKIP_OR_FAIL_WITHOUT(rawtest::SharedFile("brainvision/test.vhdr"));
  OpenAveraged(1200);
  auto* maps = ForwardWithDefaultSpectrum<SpectMapEP>();
  ASSERT_NE(maps, nullptr);
  ASSERT_NE(maps->GetMapWindow(0), nullptr);
  ASSERT_TRUE(maps->GetMapWindow(0)->isVisible());
  auto* spectrum = Find<SpectrumEP>();
  ASSERT_NE(spectrum, nullptr);

  struct Case {
    int preset;  // the FFT window button: 1 s, 2 s
    bool refused;
  };
  for (Case c : {Case{2, true}, Case{1, false}}) {
    Choose(wb, spectrum->GetMenuID(), true);
    qextest::AnswerLater<TFormSpectrumMacro>([&](TFormSpectrumMacro* form) {
      QTest::mouseClick(form->rbFFT[c.preset], Qt::LeftButton);
      ButtonOf(form, "Compute")->click();
    });
    Choose(wb, Spectrum::CM_OPTIONS, false);
    EXPECT_EQ(spectrum->NoSpectraText().empty(), !c.refused) << c.preset;

    Choose(wb, maps->GetMenuID(), true);
    maps->repaint();
    WaitFor([&] { return maps->NoMapsText().empty() != c.refused; });
    QTest::qWait(50);
    EXPECT_EQ(maps->NoMapsText(), spectrum->NoSpectraText()) << c.preset;
    EXPECT_EQ(maps->GetMapWindow(0)->isVisible(), !c.refused) << c.preset;
    if (!c.refused) EXPECT_GT(maps->GetManager()->GetMain()->GetFFTCount(), 0u);
    maps->repaint();
    qextest::SaveShot(wb.frame(),
                      c.refused ? "erp_spectral_maps_follow_refusal" : "erp_spectral_maps_follow_back");
  }
}

// A 0.5 s spectrum of -100 to 600 ms trials, made in the Spectrum window and
// followed by the spectral maps; the maps' Computation Settings then asked for
// a 1 s window, which the trials cannot hold: refused, and the earlier
// spectrum stays what both windows show, list, plot and copied measures.
TEST_F(ErpSpectraRoad, RefusedSettingsOfTheMapsKeepTheSpectrumShownElsewhere) {
  QEX_SKIP_OR_FAIL_WITHOUT(rawtest::SharedFile("brainvision/test.vhdr"));
  OpenAveraged(700);
  auto* spectrum = Find<SpectrumEP>();
  ASSERT_NE(spectrum, nullptr);
  bool asked = false;
  AnswerManagerWithHalfSecondHamming(&asked);
  Choose(wb, spectrum->GetMenuID(), true);
  SpectraMgr* mgr = spectrum->GetManager();
  ASSERT_TRUE(WaitFor([&] { return asked && mgr->GetMain(); }));
  QTest::qWait(50);
  SpectMacroResult* made = mgr->GetMain();
  const unsigned windows = made->GetFFTCount();
  ASSERT_GT(windows, 0u);
  TFormListenerSpectra1* page = spectrum->GetSpectraPage();
  ASSERT_NE(page, nullptr);

  auto* maps = Find<SpectMapEP>();
  ASSERT_NE(maps, nullptr);
  Choose(wb, maps->GetMenuID(), true);
  maps->repaint();
  ASSERT_TRUE(WaitFor([&] { return maps->GetMapWindow(0) && maps->GetMapWindow(0)->isVisible(); }));
  boxes.boxes.clear();
  qextest::AnswerLater<TFormSpectrumMacro>([](TFormSpectrumMacro* form) {
    QTest::mouseClick(form->rbFFT[1], Qt::LeftButton);
    ButtonOf(form, "Compute")->click();
  });
  Choose(wb, SpectMap::CM_OPTIONS, false);
  QTest::qWait(50);
  EXPECT_TRUE(boxes.Saw("shorter than the FFT window of 1 s")) << boxes.boxes.size();
  EXPECT_EQ(mgr->GetMain(), made);
  EXPECT_EQ(made->GetMacro().GetFFTSeconds(), 0.5);
  maps->repaint();
  QTest::qWait(50);
  EXPECT_TRUE(maps->NoMapsText().empty()) << maps->NoMapsText();

  Choose(wb, spectrum->GetMenuID(), true);
  spectrum->repaint();
  QTest::qWait(50);
  EXPECT_EQ(spectrum->NoSpectraText(), "");
  ASSERT_EQ(page->lvMainList->topLevelItemCount(), 1);
  EXPECT_EQ(page->lvMainList->topLevelItem(0)->text(1).toUInt(), made->GetFFTCount());
  QApplication::clipboard()->clear();
  boxes.boxes.clear();
  Choose(wb, Spectrum::CM_COPY, false);
  EXPECT_TRUE(boxes.boxes.empty()) << boxes.boxes.front().text;
  const std::string copied = QApplication::clipboard()->text().toUpper().toStdString();
  EXPECT_NE(copied.find("FP1"), std::string::npos) << copied;
}

}  // namespace

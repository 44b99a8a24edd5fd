// Spectra and spectral maps of the average viewer as a new user meets them:
// File > "ERP Mode Open" with an average made "Automatic", the windows brought
// forward by the main toolbar, the Spectra Manager answered with its default
// macro (1 s FFT windows), the commands chosen in the frame's menu.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QToolBar>
#include <string>
#include <vector>

#include "../rawviewer/spectra_road.h"
#include "erp_workbench.h"
#include "freqstore/freqstore.h"
#include "psdkit/macroforms.h"
#include "psdkit/spectcomments.h"
#include "psdkit/spectrumwin.h"
#include "support/test_modal.h"
#include "support/test_shots.h"
#include "support/test_support.h"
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

class ErpSpectraRoad : public ::testing::Test {
 protected:
  void TearDown() override {
    if (GW().m_bDataOpen) averageviewer::Session::Get().Close(GW().m_pClient.data(), &GW());
  }
  // The shared recording averaged on S255 from -100 ms for durationMs, "Automatic".
  void OpenAveraged(int durationMs) {
    wb.frame()->resize(1400, 1000);
    erptest::SaveMacro("S255", "S255", [durationMs](ErpMacroType& m) { m.m_DurationMS = durationMs; });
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

  std::string dir = qextest::MakeTempDir("erpspectraroad");
  rawtest::Boxes boxes;
  rawtest::Workbench wb;
};

// Save Spectra of trials that hold a 1 s window, with the proposed name and
// the comments as they start: written where chosen, and said so.
TEST_F(ErpSpectraRoad, SaveSpectraWithTheCommentsLeftAsTheyStart) {
  QEX_SKIP_OR_FAIL_WITHOUT(rawtest::SharedFile("brainvision/test.vhdr"));
  QFile::remove(QString::fromStdString(SpectralCommentsDlg::HistoryPath()));
  OpenAveraged(1200);
  auto* spectrum = ForwardWithDefaultSpectrum<SpectrumEP>();
  ASSERT_NE(spectrum, nullptr);
  ASSERT_NE(spectrum->GetManager()->GetMain(), nullptr);
  QString chosen;
  qextest::AnswerLater<QFileDialog>([&](QFileDialog* d) {
    qextest::AnswerLater<SpectralCommentsDlg>([](SpectralCommentsDlg* c) {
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
}

// Trials of -100 to 600 ms hold no 1 s FFT window: the spectral maps say so
// once and show no maps of zeros; the spectrum says so too.
TEST_F(ErpSpectraRoad, TrialsShorterThanTheWindowAreRefusedInWords) {
  QEX_SKIP_OR_FAIL_WITHOUT(rawtest::SharedFile("brainvision/test.vhdr"));
  OpenAveraged(700);
  boxes.boxes.clear();
  auto* maps = ForwardWithDefaultSpectrum<SpectMapEP>();
  ASSERT_NE(maps, nullptr);
  ASSERT_NE(maps->GetManager()->GetMain(), nullptr);
  // Making the spectrum of the default macro over the recording may say its
  // own word first; the refusal is said once.
  auto refusals = [&] {
    std::vector<std::string> found;
    for (auto const& box : boxes.boxes)
      if (box.text.find("shorter than the FFT window") != std::string::npos) found.push_back(box.text);
    return found;
  };
  ASSERT_EQ(refusals().size(), 1u);
  EXPECT_NE(refusals()[0].find(
                "The trials of the average \"S255\" last 0.701 s, shorter than the FFT window of 1 s"),
            std::string::npos)
      << refusals()[0];
  EXPECT_EQ(maps->NoMapsText(), refusals()[0]);
  for (int i = 0; i < maps->GetMapCount(); ++i)
    if (QWidget* cell = maps->GetMapWindow(i)) EXPECT_FALSE(cell->isVisible()) << i;
  maps->repaint();
  qextest::SaveShot(wb.frame(), "erp_spectral_maps_short_trials");

  auto* spectrum = Find<SpectrumEP>();
  ASSERT_NE(spectrum, nullptr);
  Choose(wb, spectrum->GetMenuID(), true);
  EXPECT_EQ(spectrum->NoSpectraText(), refusals()[0]);
  Choose(wb, Spectrum::CM_RECOMPUTE, false);
  ASSERT_EQ(refusals().size(), 2u);
  EXPECT_EQ(refusals()[1], refusals()[0]);
  // Said once: a second recompute adds no box.
  Choose(wb, Spectrum::CM_RECOMPUTE, false);
  EXPECT_EQ(refusals().size(), 2u);
  qextest::SaveShot(wb.frame(), "erp_spectrum_short_trials");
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

}  // namespace

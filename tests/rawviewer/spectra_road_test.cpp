// Spectra and spectral maps of the recording viewer as a new user meets them:
// the recording opened through File > "EEG Mode Open", the windows brought
// forward by the main toolbar, their commands chosen in the frame's menu and
// the dialogs they open answered as they come, with what they start with.
#include "spectra_road.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QColorDialog>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QImage>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QTreeWidget>
#include <filesystem>
#include <functional>
#include <memory>
#include <regex>
#include <string>

#include "formkit/montages/montageselect.h"
#include "freqstore/freqstore.h"
#include "plotpanes/mappa.h"
#include "plotpanes/mapwindow.h"
#include "psdkit/macroforms.h"
#include "psdkit/spectcomments.h"
#include "psdkit/spectdialogs.h"
#include "psdkit/spectrapages.h"
#include "psdkit/spectrumwin.h"
#include "qexformat/native_fixture.h"
#include "scalpplot/electinfo.h"
#include "studio/studiocommands.h"
#include "support/test_keys.h"
#include "support/test_modal.h"
#include "support/test_shots.h"
#include "support/test_support.h"
#include "tracecore/recording/eegfileinfo.h"
#include "tracecore/recording/traceinfo.h"
#include "viewers/raw/rawviewer_session.h"
#include "viewers/raw/spectmapeeg.h"
#include "viewers/raw/tracceeeg.h"
#include "widgets/panekit/globalwindow.h"
#include "widgets/panekit/thechild.h"
#include "widgets/widgetextras/commands.h"
#include "workbench_fixture.h"

namespace {

using rawtest::AcceptSpectraManager;
using rawtest::ButtonOf;
using rawtest::Choose;
using rawtest::Find;
using rawtest::WaitFor;

// The shared BrainVision recording copied into dir, the channels whose
// numbers match the pattern renamed "E<number>", a name no position file knows.
std::string CopyRecording(std::string const& dir, char const* renamed = nullptr) {
  namespace fs = std::filesystem;
  const std::string src = rawtest::SharedFile("brainvision/");
  for (char const* name : {"test.vmrk", "test.eeg"})
    fs::copy_file(src + name, dir + "/" + name, fs::copy_options::overwrite_existing);
  std::string header = qextest::ReadFile(src + "test.vhdr");
  if (renamed)
    header =
        std::regex_replace(header, std::regex(std::string("\\nCh(") + renamed + ")=[^,]*,"), "\nCh$1=E$1,");
  qextest::WriteFile(dir + "/test.vhdr", header);
  return dir + "/test.vhdr";
}

// Clicks the command's button on a toolbar of the frame that shows, or
// chooses its item in the frame's menu bar.

class SpectraRoad : public ::testing::Test {
 protected:
  void TearDown() override {
    if (GW().m_bDataOpen) rawviewer::Session::Get().Close(GW().m_pClient.data(), &GW());
  }
  void Open(char const* renamed = nullptr) {
    wb.frame()->resize(1400, 1000);
    ASSERT_TRUE(wb.Open(CopyRecording(dir, renamed)));
    ASSERT_TRUE(GW().m_bDataOpen);
  }
  // The spectrum of the default macro: the Spectrum button, OK in the Spectra Manager.
  Spectrum* DefaultSpectrum() {
    auto* spectrum = Find<Spectrum>();
    EXPECT_NE(spectrum, nullptr);
    if (!spectrum) return nullptr;
    bool asked = false;
    AcceptSpectraManager(&asked);
    Choose(wb, spectrum->GetMenuID(), true);
    EXPECT_TRUE(WaitFor([&] { return asked && spectrum->GetManager()->GetMain(); }));
    QApplication::processEvents();
    return spectrum;
  }

  // The spectrum of the macro named `name` in the Spectra Manager that the
  // Spectrum button (the first spectrum) or the side bar's New... brings up.
  void SpectrumOf(Spectrum* spectrum, QString const& name) {
    bool chose = false;
    qextest::AnswerLater<TFormMacroSpectra>([&](TFormMacroSpectra* manager) {
      manager->FillList();
      QList<QListWidgetItem*> const items = manager->ListBoxMacro->findItems(name, Qt::MatchExactly);
      if (items.size() != 1) {
        ADD_FAILURE() << name.toStdString() << " is not listed";
        manager->reject();
        return;
      }
      QListWidget* list = manager->ListBoxMacro;
      QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(items.front()).center());
      ButtonOf(manager, "OK")->click();
      chose = true;
    });
    const size_t before = spectrum->GetManager()->Size();
    if (before == 0) {
      Choose(wb, spectrum->GetMenuID(), true);
    } else {
      QPushButton* button = spectrum->GetSpectraPage()->BtnSpectraNew;
      QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
    }
    EXPECT_TRUE(WaitFor([&] { return chose && spectrum->GetManager()->Size() == before + 1; }));
    QApplication::processEvents();
  }

  // The spectral maps out of cartoon mode, then the Spectral Maps button and
  // New in the Spectra Manager: `set` fills the macro form before Compute.
  void MapsOfNewMacro(SpectMapEEG* maps, std::function<void(TFormSpectrumMacro*)> set) {
    if (maps->GetCartoonMode()) maps->SetCartoonMode(false);
    bool asked = false;
    qextest::AnswerLater<TFormMacroSpectra>([&, set](TFormMacroSpectra* manager) {
      asked = true;
      qextest::AnswerLater<TFormSpectrumMacro>([set](TFormSpectrumMacro* form) {
        set(form);
        ButtonOf(form, "Compute")->click();
      });
      ButtonOf(manager, "New")->click();
      ButtonOf(manager, "OK")->click();
    });
    Choose(wb, maps->GetMenuID(), true);
    ASSERT_TRUE(WaitFor([&] { return asked && maps->GetManager()->GetMain(); }));
    QApplication::processEvents();
  }

  std::string dir = qextest::MakeTempDir("spectraroad");
  rawtest::Boxes boxes;
  rawtest::Workbench wb;
};

// The folder of the macro files, where the Spectra Manager lists them.
std::string MacroFolder() {
  const std::string path = SpectraMacro::DefaultMacroPath();
  return path.substr(0, path.size() - std::string("Default.smx").size());
}

// A mouse press and release on the frame's window where the box is drawn at
// the press, as the pointer of a user who aims at the box and clicks.
void ClickBoxOnScreen(QCheckBox* box) {
  QStyleOptionButton option;
  option.initFrom(box);
  option.text = box->text();
  QWidget* top = box->window();
  // The frame is the active window again once a dialog closed.
  top->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(top));
  QPoint const at =
      box->mapTo(top, box->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, box).center());
  QTest::mousePress(top->windowHandle(), Qt::LeftButton, {}, at);
  QApplication::processEvents();
  QTest::mouseRelease(top->windowHandle(), Qt::LeftButton, {}, at);
  QApplication::processEvents();
}

// The window's frame clicked on its title, as a user brings a tiled window
// forward.
void ClickTitle(TheChild* window) {
  QMdiSubWindow* host = GW().GetRelativeChild(window);
  ASSERT_NE(host, nullptr);
  // The frame is the active window again once a dialog closed.
  host->window()->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(host->window()));
  QTest::mouseClick(host, Qt::LeftButton, {}, QPoint(host->width() / 2, 8));
  QApplication::processEvents();
}

// The montage in force in the recording's windows.
MontageType const* Shown() {
  auto* spectrum = Find<Spectrum>();
  EEGFileInfoType* recording = spectrum ? spectrum->GetRecording() : nullptr;
  return recording && recording->GetTIT() ? recording->GetTIT()->GetMtg() : nullptr;
}

// Tools > "Montages..." and the montage `name` clicked and selected in the
// manager.
void ChooseMontage(rawtest::Workbench& wb, QString const& name) {
  QAction* montages = nullptr;
  for (QAction* a : wb.ToolsMenu()->actions())
    if (a->text().remove('&') == "Montages...") montages = a;
  ASSERT_NE(montages, nullptr);
  bool chose = false;
  qextest::AnswerNextModal<TFormMtgSelect>([&](TFormMtgSelect* manager) {
    QTreeWidget* list = manager->lvMontages;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
      if (list->topLevelItem(i)->text(0) == name) {
        list->scrollToItem(list->topLevelItem(i));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                          list->visualItemRect(list->topLevelItem(i)).center());
        chose = true;
      }
    if (chose)
      manager->BitBtnSelect->click();
    else
      manager->BitBtnCancel->click();
  });
  montages->trigger();
  QApplication::processEvents();
  ASSERT_TRUE(chose) << name.toStdString();
}

// Save Spectra with the proposed name and the comments as the dialog starts
// (no first protocol): the file is written where it was chosen and the box
// says so.
TEST_F(SpectraRoad, SaveSpectraWithTheCommentsLeftAsTheyStart) {
  QEX_SKIP_OR_FAIL_WITHOUT(rawtest::SharedFile("brainvision/test.vhdr"));
  QFile::remove(QString::fromStdString(SpectralCommentsDlg::HistoryPath()));
  Open();
  Spectrum* spectrum = DefaultSpectrum();
  ASSERT_NE(spectrum, nullptr);
  ASSERT_GT(spectrum->GetManager()->GetMain()->GetFFTCount(), 0u);

  QString chosen;
  qextest::AnswerLater<QFileDialog>([&](QFileDialog* d) {
    qextest::AnswerLater<SpectralCommentsDlg>([](SpectralCommentsDlg* c) {
      EXPECT_EQ(c->Protocol(0)->currentText(), "");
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

  // A folder that cannot be written: the box gives the reason.
  const std::string locked = qextest::MakeTempDir("locked");
  std::filesystem::permissions(locked,
                               std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
  if (access(locked.c_str(), W_OK) != 0) {
    qextest::AnswerLater<QFileDialog>([&](QFileDialog* d) {
      qextest::AnswerLater<SpectralCommentsDlg>([](SpectralCommentsDlg* c) { c->accept(); });
      qextest::SelectFile(d, locked + "/spectra.xml");
      static_cast<QDialog*>(d)->accept();
    });
    boxes.boxes.clear();
    Choose(wb, Spectrum::CM_SAVE, false);
    EXPECT_TRUE(boxes.Saw("Unable to write the spectra file:\n" + locked + "/spectra.xml\n"));
    EXPECT_TRUE(boxes.Saw("Permission denied"));
  }
  std::filesystem::permissions(locked, std::filesystem::perms::owner_all);
}

// A macro made with New... in the Spectra Manager and computed without being
// saved is listed by the name the manager gives it.
TEST_F(SpectraRoad, NewUnsavedMacroIsListedAsTheManagerNamesIt) {
  QEX_SKIP_OR_FAIL_WITHOUT(rawtest::SharedFile("brainvision/test.vhdr"));
  Open();
  auto* spectrum = Find<Spectrum>();
  ASSERT_NE(spectrum, nullptr);
  QString title;
  qextest::AnswerLater<TFormMacroSpectra>([&](TFormMacroSpectra* manager) {
    qextest::AnswerLater<TFormSpectrumMacro>([&, manager](TFormSpectrumMacro* form) {
      ButtonOf(form, "Compute")->click();
      title = manager->windowTitle();
      ButtonOf(manager, "OK")->click();
    });
    manager->BitBtnNew->click();
  });
  Choose(wb, spectrum->GetMenuID(), true);
  ASSERT_TRUE(WaitFor([&] { return spectrum->GetManager()->GetMain() != nullptr; }));
  EXPECT_EQ(title, "Spectra Manager (Default)");
  TFormListenerSpectra1* page = spectrum->GetSpectraPage();
  ASSERT_NE(page, nullptr);
  page->FillListSpectra();
  ASSERT_EQ(page->lvMainList->topLevelItemCount(), 1);
  EXPECT_EQ(page->lvMainList->topLevelItem(0)->text(0), "Default");
  qextest::SaveShot(wb.frame(), "spectra_new_macro_listed");
}

// Spectra of a new macro over "All Recording" of a native recording that
// starts at 09:05:00, one window a second: the status line gives the interval
// they were computed over, both ends on the recording's clock.
TEST_F(SpectraRoad, TheStatusLineGivesTheComputedIntervalOnTheRecordingsClock) {
  qextest::NativeSpec spec;
  spec.seconds = 30;
  ASSERT_EQ(qextest::WriteNative(dir + "/rec.qex", spec), 0);
  wb.frame()->resize(1400, 1000);
  ASSERT_TRUE(wb.Open(dir + "/rec.qex"));
  auto* spectrum = Find<Spectrum>();
  ASSERT_NE(spectrum, nullptr);
  qextest::AnswerLater<TFormMacroSpectra>([&](TFormMacroSpectra* manager) {
    qextest::AnswerLater<TFormSpectrumMacro>([manager](TFormSpectrumMacro* form) {
      QTest::mouseClick(form->rbMode[0], Qt::LeftButton);
      ButtonOf(form, "Compute")->click();
      ButtonOf(manager, "OK")->click();
    });
    manager->BitBtnNew->click();
  });
  Choose(wb, spectrum->GetMenuID(), true);
  ASSERT_TRUE(WaitFor([&] { return spectrum->GetManager()->GetMain() != nullptr; }));
  QApplication::processEvents();
  EXPECT_EQ(spectrum->GetManager()->GetMain()->GetFFTCount(), 30u);
  EXPECT_EQ(spectrum->GetStatus().rfind("Time interval: [09:05:00.000 - 09:05:30.000]", 0), 0u)
      << spectrum->GetStatus();
}

// Before any spectrum, Copy Measures to Clipboard of the spectral maps and of
// the spectrum says there is nothing to copy and leaves the clipboard alone.
TEST_F(SpectraRoad, CopyMeasuresBeforeAnySpectrumCopiesNothing) {
  QEX_SKIP_OR_FAIL_WITHOUT(rawtest::SharedFile("brainvision/test.vhdr"));
  Open();
  auto* maps = Find<SpectMapEEG>();
  auto* spectrum = Find<Spectrum>();
  ASSERT_NE(maps, nullptr);
  ASSERT_NE(spectrum, nullptr);
  struct Case {
    int window;
    int copy;
    char const* said;
  };
  for (Case c : {Case{maps->GetMenuID(), SpectMap::CM_COPY, SpectMap::kNothingToCopyText},
                 Case{spectrum->GetMenuID(), Spectrum::CM_COPY, Spectrum::kNothingToCopyText}}) {
    bool asked = false;
    qextest::AnswerLater<TFormMacroSpectra>([&](TFormMacroSpectra* manager) {
      asked = true;
      ButtonOf(manager, "Cancel")->click();
    });
    Choose(wb, c.window, true);
    WaitFor([&] { return asked; });
    QApplication::processEvents();
    ASSERT_EQ(maps->GetManager()->GetMain(), nullptr);

    QApplication::clipboard()->setText("kept");
    boxes.boxes.clear();
    Choose(wb, c.copy, false);
    EXPECT_EQ(QApplication::clipboard()->text().toStdString(), "kept") << c.said;
    ASSERT_EQ(boxes.boxes.size(), 1u) << c.said;
    EXPECT_EQ(boxes.boxes[0].text, c.said);
  }
}

// The spectral maps' Define Bands... refuses a band whose From is above its
// To, or negative, or an edge that is not a number, and a total band past half
// the sampling rate, in words and keeps the dialog open with the bands
// unchanged: at OK (or Return), not as a field is left.
TEST_F(SpectraRoad, DefineBandsRefusesBadEdgesInWords) {
  QEX_SKIP_OR_FAIL_WITHOUT(rawtest::SharedFile("brainvision/test.vhdr"));
  Open();
  auto* maps = Find<SpectMapEEG>();
  ASSERT_NE(maps, nullptr);
  bool asked = false;
  AcceptSpectraManager(&asked);
  Choose(wb, maps->GetMenuID(), true);
  ASSERT_TRUE(WaitFor([&] { return asked; }));
  QApplication::processEvents();

  SPECT::Band const before = SPECT::GetGlobals()->GetBand(0);
  const double totalBefore = SPECT::GetGlobals()->GetTotalBandHi();
  struct Case {
    char const* from;
    char const* to;
    char const* said;
    bool total = false;      // typed into the total band
    bool tabThenOk = false;  // the field left by Tab, then OK clicked
  };
  for (Case c :
       {Case{"9", "4", "From (9.0 Hz) is above To (4.0 Hz)"}, Case{"-2", "4", "below 0 Hz"},
        Case{"abc", "4", "From (\"abc\") is not a number"}, Case{"1", "", "To (\"\") is not a number"},
        Case{"0", "1e9", "Total Band: To (1000000000.0 Hz) is above half the sampling rate (500 Hz).", true},
        Case{"0", "1e9", "Total Band: To (1000000000.0 Hz) is above half the sampling rate (500 Hz).", true,
             true}}) {
    bool stayed = false, silentOnLeaving = false, backInField = false;
    qextest::AnswerLater<SpectrumBandDlg>([&](SpectrumBandDlg* dlg) {
      // Typed as a user types: a click in the box, then keys to the focus.
      QApplication::setActiveWindow(dlg);
      auto type = [](QLineEdit* edit, char const* text) {
        QTest::mouseClick(edit, Qt::LeftButton);
        QWidget* focus = QApplication::focusWidget();
        ASSERT_EQ(focus, edit);
        QTest::keyClick(focus, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(focus, Qt::Key_Delete);
        QTest::keyClicks(focus, text);
      };
      type(c.total ? dlg->totalLo : dlg->lo[0], c.from);
      QLineEdit* to = c.total ? dlg->totalHi : dlg->hi[0];
      type(to, c.to);
      if (c.tabThenOk) {
        // Leaving a field checks nothing: every field is checked together
        // at OK, which names the one at fault and goes back to it.
        const size_t before = boxes.boxes.size();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QApplication::processEvents();
        silentOnLeaving = boxes.boxes.size() == before && QApplication::focusWidget() != to;
        QTest::mouseClick(ButtonOf(dlg, "OK"), Qt::LeftButton);
      } else {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
      }
      QApplication::processEvents();
      stayed = dlg->isVisible();
      backInField = QApplication::focusWidget() == to && to->selectedText() == to->text();
      qextest::SaveShot(dlg, "spectral_maps_band_refused");
      dlg->reject();
    });
    boxes.boxes.clear();
    Choose(wb, SpectMap::CM_BANDS, false);
    QApplication::processEvents();
    EXPECT_TRUE(stayed) << c.from << ".." << c.to;
    EXPECT_EQ(silentOnLeaving, c.tabThenOk);
    if (c.tabThenOk) EXPECT_TRUE(backInField);
    ASSERT_EQ(boxes.boxes.size(), 1u) << c.from << ".." << c.to;
    EXPECT_NE(boxes.boxes[0].text.find(c.total ? "Total Band" : "Band 1"), std::string::npos)
        << boxes.boxes[0].text;
    EXPECT_NE(boxes.boxes[0].text.find(c.said), std::string::npos) << boxes.boxes[0].text;
    EXPECT_EQ(SPECT::GetGlobals()->GetBand(0).lo, before.lo);
    EXPECT_EQ(SPECT::GetGlobals()->GetBand(0).hi, before.hi);
    EXPECT_EQ(SPECT::GetGlobals()->GetTotalBandHi(), totalBefore);
  }
}

// Cartoon Mode from the menu computes the spectrum again, one epoch list a
// map: the title line says that the spectrum shown was replaced, and by how
// many FFTs; a recompute of the new spectrum drops the note.
TEST_F(SpectraRoad, CartoonModeSaysItReplacedTheSpectrum) {
  QEX_SKIP_OR_FAIL_WITHOUT(rawtest::SharedFile("brainvision/test.vhdr"));
  Open();
  auto* maps = Find<SpectMapEEG>();
  ASSERT_NE(maps, nullptr);
  // A new macro over the whole recording with half-overlapping windows,
  // which the cartoon cuts into windows of its own.
  ASSERT_NO_FATAL_FAILURE(MapsOfNewMacro(maps, [](TFormSpectrumMacro* form) {
    QTest::mouseClick(form->rbMode[0], Qt::LeftButton);
    form->udOverlap->setValue(50);
  }));
  SpectMacroResult const* main = maps->GetManager()->GetMain();
  const unsigned before = main->GetFFTCount();
  Choose(wb, SpectMap::CM_CARTOON, false);
  ASSERT_TRUE(maps->GetCartoonMode());
  ASSERT_EQ(maps->GetManager()->GetMain(), main);
  EXPECT_NE(main->GetFFTCount(), before);
  const std::string note = "(Computed again for the cartoon: " + std::to_string(main->GetFFTCount()) +
                           " FFTs in place of " + std::to_string(before) + ")";
  const std::string title = maps->GetTitle();
  EXPECT_NE(title.find(note), std::string::npos) << title;
  maps->repaint();
  qextest::SaveShot(wb.frame(), "spectral_maps_cartoon_note");
  Choose(wb, SpectMap::CM_RECOMPUTE, false);
  EXPECT_EQ(std::string(maps->GetTitle()).find("Computed again"), std::string::npos) << maps->GetTitle();
  Choose(wb, SpectMap::CM_CARTOON, false);
  EXPECT_FALSE(maps->GetCartoonMode());
}

// A number typed past a box's range (an overlap of 100 % in a box of 0 to
// 95) is refused in words at Compute, not cut to its first digits; the form
// stays open, and a number in range then computes.
TEST_F(SpectraRoad, AnOverlapTypedPastItsRangeIsRefusedNotCut) {
  QEX_SKIP_OR_FAIL_WITHOUT(rawtest::SharedFile("brainvision/test.vhdr"));
  Open();
  auto* maps = Find<SpectMapEEG>();
  ASSERT_NE(maps, nullptr);
  struct Case {
    char const* typed;
    char const* words;
  };
  ASSERT_NO_FATAL_FAILURE(MapsOfNewMacro(maps, [this](TFormSpectrumMacro* form) {
    QTest::mouseClick(form->rbMode[0], Qt::LeftButton);
    for (Case const& c : {Case{"100", "Overlap [%]: 100 is not a whole number from 0 to 95."},
                          Case{"-5", "Overlap [%]: -5 is not a whole number from 0 to 95."}}) {
      boxes.boxes.clear();
      ASSERT_TRUE(qextest::ClickToFocus(form->udOverlap));
      qextest::TypeAtFocus(c.typed, Qt::Key_unknown);
      EXPECT_EQ(form->udOverlap->text(), c.typed);
      ButtonOf(form, "Compute")->click();
      QApplication::processEvents();
      EXPECT_TRUE(form->isVisible()) << c.typed;
      ASSERT_EQ(boxes.boxes.size(), 1u) << c.typed;
      EXPECT_NE(boxes.boxes[0].text.find(c.words), std::string::npos) << boxes.boxes[0].text;
    }
    // The arrows stay within the range.
    form->udOverlap->setValue(95);
    form->udOverlap->stepUp();
    EXPECT_EQ(form->udOverlap->value(), 95);
    // Return after the number computes, as OK does: it never opens the colour dialog (the
    // first button after the box).
    ASSERT_TRUE(qextest::ClickToFocus(form->udOverlap));
    auto colour = std::make_shared<bool>(false);
    QTimer::singleShot(300, [colour] {
      if (auto* d = qobject_cast<QColorDialog*>(QApplication::activeModalWidget())) {
        *colour = true;
        d->reject();
      }
    });
    qextest::TypeAtFocus("50", Qt::Key_Return);
    EXPECT_FALSE(*colour);
    EXPECT_FALSE(form->isVisible());
  }));
  EXPECT_EQ(maps->GetManager()->GetMain()->GetMacro().GetOverlapPerc(), 50u);
}

// At a 0.25 s window (4 Hz steps) the first band, 0-4 Hz, holds no bin but
// 0 Hz: its map is drawn empty with its label saying why, not as a head of
// zeros; the 4-8 Hz band holds one and is drawn.
TEST_F(SpectraRoad, ABandWithoutABinIsDrawnEmptyAndSaysWhy) {
  QEX_SKIP_OR_FAIL_WITHOUT(rawtest::SharedFile("brainvision/test.vhdr"));
  Open();
  auto* maps = Find<SpectMapEEG>();
  ASSERT_NE(maps, nullptr);
  ASSERT_NO_FATAL_FAILURE(MapsOfNewMacro(maps, [](TFormSpectrumMacro* form) {
    QTest::mouseClick(form->rbMode[0], Qt::LeftButton);
    QTest::mouseClick(form->rbFFT[6], Qt::LeftButton);
    ASSERT_TRUE(qextest::ClickToFocus(form->ebCustomSeconds));
    qextest::TypeAtFocus("0.25", Qt::Key_unknown);
  }));
  ASSERT_DOUBLE_EQ(maps->GetManager()->GetMain()->GetFFTResolution(), 4.0);
  ASSERT_EQ(maps->GetManager()->GetBand(0).lo, 0.0);
  ASSERT_EQ(maps->GetManager()->GetBand(0).hi, 4.0);
  int seen = 0;
  for (int i = 0; i < maps->GetMapCount(); ++i) {
    auto* map = dynamic_cast<TSpectralMapWindow*>(maps->GetMapWindow(i));
    ASSERT_NE(map, nullptr);
    const int band = map->GetPlotSet().Band;
    if (band > 1) continue;
    ++seen;
    EXPECT_EQ(map->HasNoData(), band == 0) << i;
    const std::string label = map->GetLabel();
    EXPECT_EQ(
        label.find("no frequency step of 4 Hz but 0 Hz; choose a longer FFT window") != std::string::npos,
        band == 0)
        << label;
    // The reason is read whole in the small cell, not only its middle.
    const TMapWindow::LabelLayout layout = map->GetLabelLayout();
    EXPECT_TRUE(map->rect().contains(layout.bounds))
        << layout.bounds.width() << " x " << layout.bounds.height() << " in " << map->width() << " x "
        << map->height();
  }
  EXPECT_GT(seen, 1);
}

// A 2 s stretch of 1 s windows in cartoon mode fills two steps: the steps
// no window falls in are drawn empty, not as heads of zeros.
TEST_F(SpectraRoad, CartoonStepsWithoutASpectrumAreDrawnEmpty) {
  QEX_SKIP_OR_FAIL_WITHOUT(rawtest::SharedFile("brainvision/test.vhdr"));
  Open();
  auto* maps = Find<SpectMapEEG>();
  ASSERT_NE(maps, nullptr);
  ASSERT_NO_FATAL_FAILURE(MapsOfNewMacro(maps, [](TFormSpectrumMacro* form) {
    QTest::mouseClick(form->rbMode[1], Qt::LeftButton);
    form->udDuration->setValue(2);
  }));
  Choose(wb, SpectMap::CM_CARTOON, false);
  ASSERT_TRUE(maps->GetCartoonMode());
  QApplication::processEvents();
  ASSERT_GT(maps->GetMapCount(), 2);
  for (int i = 0; i < maps->GetMapCount(); ++i) {
    TMapWindow* map = maps->GetMapWindow(i);
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map->HasNoData(), i >= 2) << i;
  }
  // Drawn empty: the cell of a step without a spectrum is white but for its label.
  TMapWindow* empty = maps->GetMapWindow(2);
  QImage const picture = empty->grab().toImage();
  QRect const viewport = empty->GetViewport();
  int coloured = 0;
  for (int y = viewport.top(); y < viewport.bottom(); y += 4)
    for (int x = viewport.left(); x < viewport.right(); x += 4)
      if (picture.pixelColor(x, y) != QColor(Qt::white)) ++coloured;
  EXPECT_EQ(coloured, 0);
  maps->repaint();
  qextest::SaveShot(wb.frame(), "spectral_maps_cartoon_empty_steps");
  Choose(wb, SpectMap::CM_CARTOON, false);
}

// Three channels with a place on the head: the spectral maps and the scalp
// map keep to one rule and say how many are placed and how many are needed.
TEST_F(SpectraRoad, MapsOfThreePlacedElectrodesSayHowManyAreNeeded) {
  QEX_SKIP_OR_FAIL_WITHOUT(rawtest::SharedFile("brainvision/test.vhdr"));
  Open("[4-9]|[1-9][0-9]");
  const std::string said =
      "Not enough electrodes to compute map: 3 channels of this recording have a position on the head, at "
      "least 6 are needed.";
  auto* maps = Find<SpectMapEEG>();
  ASSERT_NE(maps, nullptr);
  bool asked = false;
  AcceptSpectraManager(&asked);
  boxes.boxes.clear();
  Choose(wb, maps->GetMenuID(), true);
  WaitFor([&] { return !boxes.boxes.empty() || asked; });
  QTest::qWait(100);
  EXPECT_FALSE(asked) << "a spectrum was asked for";
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(boxes.boxes[0].text, said);
  for (int i = 0; i < maps->GetMapCount(); ++i)
    if (QWidget* cell = maps->GetMapWindow(i)) EXPECT_FALSE(cell->isVisible()) << i;
  auto* scalp = Find<MappaEEG>();
  ASSERT_NE(scalp, nullptr);
  Choose(wb, scalp->GetMenuID(), true);
  QApplication::processEvents();
  EXPECT_EQ(scalp->GetMap(), nullptr);
  EXPECT_EQ(scalp->GetMapMissingText(), said);
}

// A recording whose channels have no known position: the spectral maps say
// so once, ask for no spectrum, draw no heads and copy no measures; the scalp
// map says so too.
TEST_F(SpectraRoad, MapsOfARecordingWithoutPositionsSaySoOnce) {
  QEX_SKIP_OR_FAIL_WITHOUT(rawtest::SharedFile("brainvision/test.vhdr"));
  Open("[0-9]+");
  auto* maps = Find<SpectMapEEG>();
  ASSERT_NE(maps, nullptr);
  bool asked = false;
  AcceptSpectraManager(&asked);
  boxes.boxes.clear();
  Choose(wb, maps->GetMenuID(), true);
  WaitFor([&] { return !boxes.boxes.empty() || asked; });
  QTest::qWait(100);
  EXPECT_FALSE(asked) << "a spectrum was asked for";
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(boxes.boxes[0].text, SpectMap::kNoPositionsText);
  for (int i = 0; i < maps->GetMapCount(); ++i)
    if (QWidget* cell = maps->GetMapWindow(i)) EXPECT_FALSE(cell->isVisible()) << i;
  // Recompute from the menu says nothing new.
  Choose(wb, SpectMap::CM_RECOMPUTE, false);
  EXPECT_EQ(boxes.boxes.size(), 1u);
  maps->repaint();
  qextest::SaveShot(wb.frame(), "spectral_maps_without_positions");

  // A spectrum computed through Settings maps nothing either: Copy Measures
  // copies no table of names alone, and says why.
  asked = false;
  AcceptSpectraManager(&asked);
  Choose(wb, SpectMap::CM_OPTIONS, false);
  ASSERT_TRUE(WaitFor([&] { return asked && maps->GetManager()->GetMain(); }));
  QApplication::processEvents();
  QApplication::clipboard()->setText("kept");
  boxes.boxes.clear();
  Choose(wb, SpectMap::CM_COPY, false);
  EXPECT_EQ(QApplication::clipboard()->text().toStdString(), "kept");
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(boxes.boxes[0].text, std::string(SpectMap::kNoPositionsText) + "\n" + SpectMap::kNoMeasuresText);

  // The scalp map says the same in place of a head of far-off points.
  auto* scalp = Find<MappaEEG>();
  ASSERT_NE(scalp, nullptr);
  Choose(wb, scalp->GetMenuID(), true);
  QApplication::processEvents();
  EXPECT_EQ(scalp->GetMap(), nullptr);
  EXPECT_EQ(scalp->GetMapMissingText(), scalpplot::kNoPositionsText);
  scalp->repaint();
  qextest::SaveShot(wb.frame(), "scalp_map_renamed_channels");
}

// Two spectra compared with the t-test, the windows tiled side by side and
// the trace window in front: a click on the spectrum window's "Show t-test"
// box unticks it (the bars of the window coming forward take the rows of the
// trace window's, the box stays under the pointer); the user's choice stays
// through the recompute on another montage chosen in the trace window, and a
// click on the box as the window comes forward on a new montage toggles it.
TEST_F(SpectraRoad, TheTTestBoxFollowsTheUsersClicksThroughMontageChanges) {
  QEX_SKIP_OR_FAIL_WITHOUT(rawtest::SharedFile("brainvision/test.vhdr"));
  {
    SpectraMacro other;
    ASSERT_EQ(other.SaveAs((MacroFolder() + "Default.smx").c_str()), 0);
    other.SetColor(0x0080FF);
    ASSERT_EQ(other.SaveAs((MacroFolder() + "Other.smx").c_str()), 0);
  }
  Open();
  auto* spectrum = Find<Spectrum>();
  auto* traces = Find<TracceEEG>();
  ASSERT_TRUE(spectrum && traces);
  SpectrumOf(spectrum, "Default");
  SpectrumOf(spectrum, "Other");
  TFormListenerSpectra1* page = spectrum->GetSpectraPage();
  ASSERT_NE(page, nullptr);
  ASSERT_EQ(page->lvSecondaryList->topLevelItemCount(), 1);
  QTreeWidget* secondaries = page->lvSecondaryList;
  QTest::mouseClick(secondaries->viewport(), Qt::LeftButton, {},
                    secondaries->visualItemRect(secondaries->topLevelItem(0)).center());
  SpectraMgr* mgr = spectrum->GetManager();
  ASSERT_NE(mgr->GetSecondary(), nullptr);
  ASSERT_TRUE(page->cbStat->isChecked());
  Choose(wb, studio::CM_TILECHILDREN, false);
  // Tiled side by side, the spectrum window dragged to fill the right half.
  QMdiSubWindow* host = GW().GetRelativeChild(spectrum);
  ASSERT_NE(host, nullptr);
  QSize const area = wb.client()->viewport()->size();
  host->setGeometry(area.width() / 2, 0, area.width() - area.width() / 2, area.height());
  QApplication::processEvents();

  // The trace window in front, then a click on the box.
  ClickTitle(traces);
  ASSERT_EQ(GW().m_pCurrentChild, traces);
  QPoint const before = page->cbStat->mapToGlobal(QPoint());
  ClickBoxOnScreen(page->cbStat);
  ASSERT_EQ(GW().m_pCurrentChild, spectrum);
  EXPECT_EQ(page->cbStat->mapToGlobal(QPoint()), before) << "the box moved as its window came forward";
  EXPECT_FALSE(page->cbStat->isChecked()) << "the click was lost";
  EXPECT_FALSE(mgr->IsStatisticsEnabled());
  qextest::SaveShot(wb.frame(), "spectra_ttest_unticked_beside_the_traces");

  // Another montage for the trace window, then the spectrum window's title:
  // the spectra follow, the t-test stays off.
  ClickTitle(traces);
  MontageType const* first = Shown();
  ChooseMontage(wb, "CAR");
  ASSERT_NE(Shown(), first);
  ClickTitle(spectrum);
  ASSERT_TRUE(WaitFor([&] { return mgr->GetMain()->GetMontage() == *Shown(); }));
  QApplication::processEvents();
  EXPECT_EQ(mgr->GetSecondary()->GetMontage() == *Shown(), true);
  EXPECT_FALSE(page->cbStat->isChecked()) << "the recompute ticked the t-test again";
  EXPECT_FALSE(mgr->IsStatisticsEnabled());

  // Ticked again, the montage changed back, then a click straight on the box:
  // the spectra follow and the box is unticked.
  ClickBoxOnScreen(page->cbStat);
  ASSERT_TRUE(page->cbStat->isChecked());
  ClickTitle(traces);
  MontageType const* second = Shown();
  ChooseMontage(wb, QString::fromStdString(first->GetName()));
  ASSERT_NE(Shown(), second);
  ClickBoxOnScreen(page->cbStat);
  ASSERT_TRUE(WaitFor([&] { return mgr->GetMain()->GetMontage() == *Shown(); }));
  QApplication::processEvents();
  EXPECT_FALSE(page->cbStat->isChecked()) << "the click on the box was undone";
  EXPECT_FALSE(mgr->IsStatisticsEnabled());
  qextest::SaveShot(wb.frame(), "spectra_ttest_clicked_on_a_new_montage");
  QFile::remove(QString::fromStdString(MacroFolder() + "Other.smx"));
}

// "Default" the first spectrum, and a second one of a macro in the same
// colour: the second is drawn in another colour, and the macro files keep
// their own ("Default.smx" rewritten with the last macro used).
TEST_F(SpectraRoad, TheColourOfAComparedSpectrumStaysOutOfTheMacroFile) {
  QEX_SKIP_OR_FAIL_WITHOUT(rawtest::SharedFile("brainvision/test.vhdr"));
  const std::string folder = MacroFolder();
  {
    SpectraMacro macro;
    macro.SetColor(0xFF0000);
    ASSERT_EQ(macro.SaveAs((folder + "Other.smx").c_str()), 0);
    ASSERT_EQ(macro.SaveAs((folder + "Default.smx").c_str()), 0);
  }
  Open();
  auto* spectrum = Find<Spectrum>();
  ASSERT_NE(spectrum, nullptr);
  SpectrumOf(spectrum, "Other");
  SpectrumOf(spectrum, "Default");
  SpectraMgr* mgr = spectrum->GetManager();
  ASSERT_EQ(mgr->Size(), 2u);
  SpectMacroResult const* first = *mgr->begin();
  SpectMacroResult const* made = *std::next(mgr->begin());
  EXPECT_EQ(first->GetName(), "Other");
  EXPECT_EQ(made->GetName(), "Default");
  EXPECT_NE(made->GetMacro().GetColor(), first->GetMacro().GetColor()) << "not told apart";
  EXPECT_NE(qextest::ReadFile(folder + "Default.smx").find("Color=\"16711680\""), std::string::npos)
      << qextest::ReadFile(folder + "Default.smx");
  // The viewer closed with the spectra.
  rawviewer::Session::Get().Close(GW().m_pClient.data(), &GW());
  QApplication::processEvents();
  EXPECT_NE(qextest::ReadFile(folder + "Default.smx").find("Color=\"16711680\""), std::string::npos)
      << qextest::ReadFile(folder + "Default.smx");
  EXPECT_NE(qextest::ReadFile(folder + "Other.smx").find("Color=\"16711680\""), std::string::npos);
  QFile::remove(QString::fromStdString(folder + "Other.smx"));
}

// The Spectra Manager offers the last macro used, "By Spot Events S 4", on a
// recording without "S 4": refused in words, and neither computed over the
// page nor listed. The window's Computation Options... and Recompute then open
// the Spectra Manager, where a macro of this recording ("New", "Compute", OK)
// gives the spectrum.
TEST_F(SpectraRoad, AMacroWhoseEventsAreMissingIsRefusedAndTheOptionsStillOpen) {
  QEX_SKIP_OR_FAIL_WITHOUT(rawtest::SharedFile("brainvision/test.vhdr"));
  const std::string folder = MacroFolder();
  {
    SpectraMacro macro;
    macro.SetTimeIntervalSelectMode(SpectraMacro::BySpotEvents);
    macro.SetAcceptSpotList({"S 4"});
    ASSERT_EQ(macro.SaveAs((folder + "Default.smx").c_str()), 0);
  }
  Open();
  auto* spectrum = Find<Spectrum>();
  ASSERT_NE(spectrum, nullptr);
  SpectraMgr* mgr = spectrum->GetManager();
  bool asked = false;
  AcceptSpectraManager(&asked);
  Choose(wb, spectrum->GetMenuID(), true);
  ASSERT_TRUE(WaitFor([&] { return asked && boxes.Saw("not in this recording"); }));
  QApplication::processEvents();
  EXPECT_TRUE(boxes.Saw("The spot events the macro \"Default\" selects (S 4) are not in this recording"))
      << boxes.boxes.front().text;
  EXPECT_TRUE(mgr->IsEmpty());
  ASSERT_NE(spectrum->GetSpectraPage(), nullptr);
  EXPECT_EQ(spectrum->GetSpectraPage()->lvMainList->topLevelItemCount(), 0);
  EXPECT_NE(spectrum->NoSpectraText().find("(S 4) are not in this recording"), std::string::npos);
  boxes.boxes.clear();
  Choose(wb, Spectrum::CM_SAVE, false);
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(boxes.boxes[0].text, spectrum->NoSpectraText() + "\nNo spectra are saved.");

  for (int command : {Spectrum::CM_OPTIONS, Spectrum::CM_RECOMPUTE}) {
    bool opened = false;
    qextest::AnswerLater<TFormMacroSpectra>([&](TFormMacroSpectra* manager) {
      opened = true;
      ButtonOf(manager, "Cancel")->click();
    });
    Choose(wb, command, false);
    EXPECT_TRUE(WaitFor([&] { return opened; })) << command;
    QApplication::processEvents();
  }
  asked = false;
  qextest::AnswerLater<TFormMacroSpectra>([&](TFormMacroSpectra* manager) {
    asked = true;
    qextest::AnswerLater<TFormSpectrumMacro>(
        [](TFormSpectrumMacro* form) { ButtonOf(form, "Compute")->click(); });
    ButtonOf(manager, "New")->click();
    ButtonOf(manager, "OK")->click();
  });
  Choose(wb, Spectrum::CM_OPTIONS, false);
  ASSERT_TRUE(WaitFor([&] { return asked && mgr->GetMain(); }));
  EXPECT_GT(mgr->GetMain()->GetFFTCount(), 0u);
  EXPECT_EQ(spectrum->NoSpectraText(), "");
  QFile::remove(QString::fromStdString(folder + "Default.smx"));
}

// The spectrum window maximised as its button brings it, then Window > "Tile
// Vertical": both windows side by side at once, and they stay there when the
// trace window is clicked on its title and on its plot.
TEST_F(SpectraRoad, TileVerticalOfAMaximisedWindowPlacesEveryWindowToStay) {
  QEX_SKIP_OR_FAIL_WITHOUT(rawtest::SharedFile("brainvision/test.vhdr"));
  Open();
  Spectrum* spectrum = DefaultSpectrum();
  auto* traces = Find<TracceEEG>();
  ASSERT_TRUE(spectrum && traces);
  QMdiSubWindow* right = GW().GetRelativeChild(spectrum);
  QMdiSubWindow* left = GW().GetRelativeChild(traces);
  ASSERT_TRUE(right && left);
  ASSERT_TRUE(right->isMaximized());
  Choose(wb, studio::CM_TILECHILDREN, false);
  // Side by side over the whole workspace (the bars of the window in front
  // may take a row more of it).
  auto halves = [&](char const* when) {
    QApplication::processEvents();
    QSize const area = wb.client()->viewport()->size();
    EXPECT_FALSE(left->isMaximized() || right->isMaximized()) << when;
    EXPECT_EQ(left->geometry(), QRect(0, 0, left->width(), area.height())) << when;
    EXPECT_EQ(right->geometry(), QRect(left->width(), 0, area.width() - left->width(), area.height()))
        << when;
    EXPECT_NEAR(left->width(), area.width() / 2, 1) << when;
  };
  halves("tiled");
  ClickTitle(traces);
  halves("the trace window's title clicked");
  QTest::mouseClick(traces, Qt::LeftButton, {}, traces->rect().center());
  halves("the trace window's plot clicked");
  // Maximised by its title bar's button and given back by the restore button:
  // the window goes back to its tiled half.
  right->showMaximized();
  QApplication::processEvents();
  right->showNormal();
  halves("maximised and restored");
  qextest::SaveShot(wb.frame(), "spectra_tiled_vertical_from_maximised");
}

// File > "Close the current file" with the spectrum window open clears the
// status line of the recording's date and length.
TEST_F(SpectraRoad, ClosingTheFileClearsTheStatusLine) {
  QEX_SKIP_OR_FAIL_WITHOUT(rawtest::SharedFile("brainvision/test.vhdr"));
  Open();
  ASSERT_NE(DefaultSpectrum(), nullptr);
  ClickTitle(Find<TracceEEG>());
  ASSERT_NE(rawtest::StatusLine().find("Length"), std::string::npos) << rawtest::StatusLine();
  rawtest::ChooseFromMenu(wb, widgetextras::FindCommand(wb.frame()->GetMenu(), studio::CM_FILECLOSE));
  ASSERT_FALSE(GW().m_bDataOpen);
  QApplication::processEvents();
  EXPECT_EQ(rawtest::StatusLine(), "");
}

}  // namespace

namespace {

// The macro "Default" of a 1 s window, saved where the Spectra Manager lists
// it: its path.
std::string SaveOneSecondDefault() {
  const std::string path = MacroFolder() + "Default.smx";
  SpectraMacro macro;
  macro.SetFFTSeconds(1.0);
  EXPECT_EQ(macro.SaveAs(path.c_str()), 0);
  return path;
}

// A first spectrum through the Spectrum menu: the Spectra Manager's New, its
// settings answered by `answer` (which ends them), then OK.
void NewSpectrumThroughTheMenu(rawtest::Workbench& wb, Spectrum* spectrum, std::function<void()> answer) {
  bool done = false;
  qextest::AnswerLater<TFormMacroSpectra>([&](TFormMacroSpectra* manager) {
    answer();
    manager->BitBtnNew->click();
    ButtonOf(manager, "OK")->click();
    done = true;
  });
  Choose(wb, spectrum->GetMenuID(), true);
  EXPECT_TRUE(WaitFor([&] { return done && spectrum->GetManager()->GetMain(); }));
  QApplication::processEvents();
}

// The window's samples the settings show, as the Spectra Manager's New, Edit
// of "Default" and the side bar's New... open them, then the Spectrum
// toolbar's "Computation Options...": each line "<road>: <Num Samples>".
std::vector<std::string> SamplesOnEveryRoad(rawtest::Workbench& wb, Spectrum* spectrum) {
  std::vector<std::string> seen;
  auto read = [&seen](char const* road) {
    qextest::AnswerLater<TFormSpectrumMacro>([&seen, road](TFormSpectrumMacro* form) {
      seen.push_back(std::string(road) + ": " + form->ebNumSamples->text().toStdString() + " at " +
                     std::to_string(form->GetFFTSeconds()));
      ButtonOf(form, "Compute")->click();
    });
  };
  NewSpectrumThroughTheMenu(wb, spectrum, [&] { read("New"); });

  bool done = false;
  qextest::AnswerLater<TFormMacroSpectra>([&](TFormMacroSpectra* manager) {
    QList<QListWidgetItem*> const items = manager->ListBoxMacro->findItems("Default", Qt::MatchExactly);
    if (items.size() == 1) {
      QListWidget* list = manager->ListBoxMacro;
      QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(items.front()).center());
      read("Edit of Default");
      manager->BitBtnEdit->click();
    } else {
      ADD_FAILURE() << "\"Default\" is not listed";
    }
    read("side bar New...");
    manager->BitBtnNew->click();
    ButtonOf(manager, "Cancel")->click();
    done = true;
  });
  QPushButton* button = spectrum->GetSpectraPage()->BtnSpectraNew;
  QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
  EXPECT_TRUE(WaitFor([&] { return done; }));
  QApplication::processEvents();

  read("Computation Options");
  Choose(wb, Spectrum::CM_OPTIONS, false);
  EXPECT_TRUE(WaitFor([&] { return seen.size() == 4; }));
  QApplication::processEvents();
  return seen;
}

// The spectral settings show the window in samples of the recording's rate
// on every road that opens them (the macro "Default" of a 1 s window listed).
void ExpectTheRecordingsRateOnEveryRoad(rawtest::Workbench& wb, std::string const& path) {
  const std::string macro = SaveOneSecondDefault();
  wb.frame()->resize(1400, 1000);
  ASSERT_TRUE(wb.Open(path));
  auto* spectrum = Find<Spectrum>();
  ASSERT_NE(spectrum, nullptr);
  const unsigned rate = spectrum->GetRecording()->GetTIT()->GetMemDataSR();
  ASSERT_GT(rate, 1u);
  const std::vector<std::string> seen = SamplesOnEveryRoad(wb, spectrum);
  EXPECT_EQ(seen.size(), 4u);
  for (const std::string& line : seen) {
    const double seconds = std::stod(line.substr(line.rfind(" at ") + 4));
    const std::string samples = psdkit::Resolution(rate, seconds).samples;
    EXPECT_NE(line.find(": " + samples + " at "), std::string::npos) << line << " at " << rate << " Hz";
  }
  QFile::remove(QString::fromStdString(macro));
}

}  // namespace

TEST_F(SpectraRoad, TheSettingsCountTheWindowAtTheRecordingsRateOnEveryRoad) {
  QEX_SKIP_OR_FAIL_WITHOUT(rawtest::SharedFile("brainvision/test.vhdr"));
  ExpectTheRecordingsRateOnEveryRoad(wb, CopyRecording(dir));
}

// The same on an EDF recording, whose signals are of no brain-signal type.
TEST_F(SpectraRoad, TheSettingsCountTheWindowAtTheRateOfAnEdfRecording) {
  QEX_SKIP_OR_FAIL_WITHOUT(rawtest::SharedFile("edf/test_generator.edf"));
  ExpectTheRecordingsRateOnEveryRoad(wb, rawtest::SharedFile("edf/test_generator.edf"));
}

// An edit of "Default" in the Spectra Manager, its overlap typed and Return pressed: the
// manager's description says the overlap now in use, not the one before the edit.
TEST_F(SpectraRoad, TheManagersDescriptionFollowsAnEdit) {
  QEX_SKIP_OR_FAIL_WITHOUT(rawtest::SharedFile("brainvision/test.vhdr"));
  const std::string macro = SaveOneSecondDefault();
  wb.frame()->resize(1400, 1000);
  ASSERT_TRUE(wb.Open(CopyRecording(dir)));
  auto* spectrum = Find<Spectrum>();
  ASSERT_NE(spectrum, nullptr);
  // A first spectrum through the menu, as the side bar needs one.
  NewSpectrumThroughTheMenu(wb, spectrum, [] {
    qextest::AnswerLater<TFormSpectrumMacro>(
        [](TFormSpectrumMacro* form) { ButtonOf(form, "Compute")->click(); });
  });
  ASSERT_NE(spectrum->GetManager()->GetMain(), nullptr);

  std::string described;
  bool done = false;
  qextest::AnswerLater<TFormMacroSpectra>([&](TFormMacroSpectra* manager) {
    QList<QListWidgetItem*> const items = manager->ListBoxMacro->findItems("Default", Qt::MatchExactly);
    ASSERT_EQ(items.size(), 1);
    QListWidget* list = manager->ListBoxMacro;
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(items.front()).center());
    qextest::AnswerLater<TFormSpectrumMacro>([](TFormSpectrumMacro* form) {
      EXPECT_TRUE(qextest::ClickToFocus(form->udOverlap));
      qextest::TypeAtFocus("75", Qt::Key_Return);
      if (form->isVisible()) {
        ADD_FAILURE() << "Return left the settings open";
        form->reject();
      }
    });
    manager->BitBtnEdit->click();
    described = manager->Memo1->toPlainText().toStdString();
    ButtonOf(manager, "Cancel")->click();
    done = true;
  });
  QPushButton* button = spectrum->GetSpectraPage()->BtnSpectraNew;
  QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
  EXPECT_TRUE(WaitFor([&] { return done; }));
  EXPECT_NE(described.find("Overlap: 75%"), std::string::npos) << described;
  QFile::remove(QString::fromStdString(macro));
}

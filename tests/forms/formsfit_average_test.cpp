// The average viewer's forms, those of its maps and those of its spectra on the screen this
// run was started with: the BrainVision recording averaged through the workbench (File >
// "ERP Mode Open", the Average Manager answered "Automatic"), then each form opened by its
// menu item, toolbar button, side-bar button or mouse click, a form of another form's button
// through that button.
#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "../averageviewer/erp_workbench.h"
#include "../rawviewer/spectra_road.h"
#include "formkit/sensors/sensordialogs.h"
#include "formkit/spectra/spectraexport.h"
#include "forms/formsfit.h"
#include "freqstore/spectramacro.h"
#include "freqstore/spectramgr.h"
#include "platform/os/msgsink.h"
#include "plotpanes/mapwindow.h"
#include "plotpanes/traxep.h"
#include "psdkit/macroforms.h"
#include "psdkit/spect3ddlg.h"
#include "psdkit/spectcomments.h"
#include "psdkit/spectdialogs.h"
#include "psdkit/spectrapages.h"
#include "psdkit/spectrumwin.h"
#include "scalpplot/mapdialogs.h"
#include "studio/printout.h"
#include "studio/studiocommands.h"
#include "support/test_modal.h"
#include "support/test_pages.h"
#include "support/test_shots.h"
#include "viewers/average/building/formaverager.h"
#include "viewers/average/building/formerpmeasures.h"
#include "viewers/average/building/formmacro.h"
#include "viewers/average/building/formselecttrials.h"
#include "viewers/average/export/formdataexport.h"
#include "viewers/average/export/formerpexportoptions.h"
#include "viewers/average/maps/erpmaps.h"
#include "viewers/average/maps/mappaep.h"
#include "viewers/average/measures/formerpmeasadjust.h"
#include "viewers/average/sidebar/erpmeasclipcfg.h"
#include "viewers/average/sidebar/formlistenererp.h"
#include "viewers/average/window/traccep.h"
#include "widgets/panekit/globalwindow.h"
#include "widgets/panekit/palettedlg.h"
#include "widgets/widgetextras/commands.h"

namespace {

using formsfit::CutColumns;
using formsfit::ExpectFits;
using formsfit::FormsFit;
using rawtest::Choose;
using rawtest::Find;

// The shared recording averaged on S255 from -100 ms for 1200 ms (trials that hold the
// spectra's default 1 s window) with the amplitude at Cz as its measure, in a maximised
// workbench; the Average Manager of the open checked as it shows.
class AverageForms : public formsfit::FormsFit {
 protected:
  void SetUp() override {
    FormsFit::SetUp();
    if (HasFatalFailure()) return;
    QEX_SKIP_OR_FAIL_WITHOUT(rawtest::SharedFile("brainvision/test.vhdr"));
    // The spectra macro a user gets: the built-in default.
    std::filesystem::remove(SpectraMacro::DefaultMacroPath());
    wb.frame()->showMaximized();
    erptest::SaveMacro("S255", "S255", [](ErpMacroType& macro) {
      macro.m_DurationMS = 1200;
      auto m = std::make_unique<ErpMeasMacro>("");
      m->SetSensP({"Cz"});
      m->SetMeasMode(0);
      m->SetMeasType(ErpMeas::Amplitude);
      m->Peak1().SetTime(100);
      m->Peak1().SetRange(50);
      macro.m_Measures.push_back(std::move(m));
    });
    qextest::InteractiveScope interactive;
    bool managed = false;
    erptest::ChooseMacros({"S255"}, averageviewer::ChoiceAutomatic, [&](TFormMacro* manager) {
      managed = true;
      ExpectFits(manager, "AverageManager");
    });
    ASSERT_TRUE(erptest::OpenErp(wb, erptest::CopyRecording(dir)));
    EXPECT_TRUE(managed);
    window = erptest::TraceWindow();
    ASSERT_NE(window, nullptr);
  }
  void TearDown() override {
    // Closed through the workbench: the viewer's own session lets its spectra go with it.
    if (wb.client()) wb.client()->CmFileClose();
  }

  // The form of kind D that `open` shows checked as `name`; `then` acts on it (opens the
  // forms of its buttons, closes it) before it is cancelled when still shown.
  template <class D = QDialog>
  void Opens(char const* name, std::function<void()> const& open, std::function<void(D*)> const& then = {}) {
    SCOPED_TRACE(name);
    qextest::InteractiveScope interactive;
    auto shown = std::make_shared<bool>(false);
    qextest::AnswerLater<D>([shown, name, then](D* form) {
      *shown = true;
      ExpectFits(form, name);
      if (then) then(form);
      if (form->isVisible()) form->reject();
    });
    open();
    QApplication::processEvents();
    EXPECT_TRUE(*shown) << name << " did not show";
  }
  // `open` run as a user runs it: the dialogs that show only where no recorder takes the
  // message boxes (the channels' choice, the palette) show.
  static std::function<void()> WithoutBoxRecorder(std::function<void()> open) {
    return [open] {
      const platform::BoxSink recorder = platform::SetBoxSink({});
      open();
      platform::SetBoxSink(recorder);
    };
  }
  // A command of the frame's menu (the active window's), as a user picks it.
  std::function<void()> Item(int id) {
    return [this, id] { Choose(wb, id, false); };
  }
  // The window brought forward by its button on the main toolbar.
  template <class W>
  W* Forward() {
    auto* shown = Find<W>();
    EXPECT_NE(shown, nullptr);
    if (!shown) return nullptr;
    Choose(wb, shown->GetMenuID(), true);
    QTest::qWait(50);
    return shown;
  }
  // A spectra window brought forward: the Spectra Manager it asks for checked, a new macro
  // of its "New" button checked, then its OK for the default spectrum.
  template <class W>
  W* ForwardSpectra(char const* name) {
    W* shown = nullptr;
    Opens<TFormMacroSpectra>(
        name, [&] { shown = Forward<W>(); },
        [this](TFormMacroSpectra* manager) {
          Opens<TFormSpectrumMacro>("SpectrumMacroNew",
                                    [manager] { rawtest::ButtonOf(manager, "New")->click(); });
          rawtest::ButtonOf(manager, "OK")->click();
        });
    if (shown)
      EXPECT_TRUE(rawtest::WaitFor([&] { return shown->GetManager() && shown->GetManager()->GetMain(); }));
    QTest::qWait(100);
    return shown;
  }

  std::string dir = qextest::MakeTempDir("formsfitaverage");
  rawtest::Boxes boxes;
  rawtest::Workbench wb;
  TracceEP* window = nullptr;
};

// The average window's menu items, the ERP page of its side bar and a double click on a
// measure's mark.
TEST_F(AverageForms, AverageWindowForms) {
  // "New Average": the Average Manager, its "New" macro, the macro's measure and the
  // channels its artifact rejection is checked on.
  Opens<TFormMacro>("AverageManagerOfNew", Item(TracceEP::CM_NEW_AVERAGE), [this](TFormMacro* manager) {
    Opens<TFormAverager>(
        "AveragerNew", [manager] { manager->BitBtnNew->click(); },
        [this](TFormAverager* form) {
          // Its second page, by a click on its tab.
          QTabBar* tabs = form->pgBuilder->tabBar();
          QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(1).center());
          ASSERT_EQ(form->pgBuilder->currentIndex(), 1);
          ExpectFits(form, "AveragerNewProcessing");
          Opens<TFormErpMeasures>("ErpMeasuresNew", [form] { form->BitBtnMeasNew->click(); });
          QTest::mouseClick(form->rejectRadios[1], Qt::LeftButton);
          QTest::mouseClick(form->RadioRejectSpecificChannels, Qt::LeftButton);
          ASSERT_TRUE(form->BitBtnArtChnChoose->isEnabled());
          Opens<TRejChnForm>("RejectOnChannels",
                             WithoutBoxRecorder([form] { form->BitBtnArtChnChoose->click(); }));
        });
  });
  Opens<TFormAverager>("AveragerEdit", Item(TracceEP::CM_EDIT_AVERAGE));
  Opens<TFormSelectTrials>("SelectTrials", Item(TracceEP::CM_SELECT_TRIALS));
  Opens<TDataExportAndProcessForm>("ProcessData", Item(TracceEP::CM_PROCESS_DATA));
  Opens("ErpTraceSettings", Item(TracceEP::CM_TRX_ERP_TRACE_INFO));
  // "Export Average...": the file chosen, then the export's options.
  const std::string exported = dir + "/exported.txt";
  Opens<TErpExportOptionsForm>("ErpExportOptions", [&] {
    qextest::AnswerLater<QFileDialog>([exported](QFileDialog* d) {
      qextest::SelectFile(d, exported);
      static_cast<QDialog*>(d)->accept();
    });
    Choose(wb, TracceEP::CM_EXPORT_AVERAGE, false);
  });

  // The side bar's ERP page.
  erptest::ShowErpPage(window);
  TFormListenerErp* page = window->GetErpPage();
  ASSERT_NE(page, nullptr);
  Opens<TERPMeasConfig>("ErpMeasuresClipboard", [page] { page->BtnMeasCfg->click(); });
  ASSERT_GT(page->lvMeasures->topLevelItemCount(), 0);
  erptest::ClickRow(page->lvMeasures, page->lvMeasures->topLevelItem(0)->text(0));
  ASSERT_TRUE(page->BtnMeasEdit->isEnabled());
  Opens<TFormErpMeasures>("ErpMeasuresEdit", [page] { page->BtnMeasEdit->click(); });
  Opens<TFormAverager>("AveragerOfSideBar", [page] { page->BtnErpEdit->click(); });
  Opens<TFormSelectTrials>("SelectTrialsOfSideBar", [page] { page->BtnViewTrials->click(); });

  // A double click on the measure's mark: its latencies.
  erptest::Settle(window);
  auto const marks = window->GetTraxEP()->GetMeasureRegions();
  ASSERT_FALSE(marks.empty());
  const MyRect mark = marks.begin()->second;
  Opens<TFormErpMeasAdjust>("ErpMeasureAdjust", [this, mark] {
    QTest::mouseDClick(window, Qt::LeftButton, Qt::NoModifier, QPoint(mark.m_cx, mark.m_cy));
  });
}

// File > Print Preview of the average window in the maximised workbench shows the page File >
// Print gives: the preview's page, however small this screen makes it, holds the drawing in
// the printed page's place.
TEST_F(AverageForms, PrintPreviewShowsThePrintedPage) {
  const std::string pdf = dir + "/average.pdf";
  QAction* print = widgetextras::FindCommand(wb.frame()->GetMenu(), studio::CM_FILEPRINT);
  QAction* preview = widgetextras::FindCommand(wb.frame()->GetMenu(), studio::CM_FILEPRINTPREVIEW);
  ASSERT_NE(print, nullptr);
  ASSERT_NE(preview, nullptr);
  // The print dialog shows only where no recorder takes the message boxes.
  ASSERT_TRUE(qextest::PrintToPdf(WithoutBoxRecorder([print] { print->trigger(); }), pdf))
      << "the print dialog offers no PDF file";
  const QImage printed = qextest::PdfPicture(pdf, 60);
  ASSERT_FALSE(printed.isNull());
  const QImage shown =
      qextest::PreviewPicture([preview] { preview->trigger(); },
                              [](PreviewWindow& window) { ExpectFits(&window, "PrintPreviewOfAverage"); });
  ASSERT_FALSE(shown.isNull()) << "no preview";
  qextest::SaveShot(printed, ("average-printed-" + formsfit::ScreenName()).c_str());
  qextest::SaveShot(shown, ("average-preview-" + formsfit::ScreenName()).c_str());
  // The preview's frame around its page is left out: at one and a half times the size it
  // takes the page's outer three pixels.
  auto box = [](QImage const& page) {
    const QRectF ink = qextest::InkBox(page, 100, 4);
    return QRectF(ink.left() / page.width(), ink.top() / page.height(), ink.width() / page.width(),
                  ink.height() / page.height());
  };
  const QRectF onPage = box(printed), inPreview = box(shown);
  EXPECT_GT(onPage.width(), 0.8);
  EXPECT_GT(onPage.height(), 0.8);
  EXPECT_NEAR(inPreview.left(), onPage.left(), 0.03);
  EXPECT_NEAR(inPreview.width(), onPage.width(), 0.03);
  EXPECT_NEAR(inPreview.top(), onPage.top(), 0.03);
  EXPECT_NEAR(inPreview.height(), onPage.height(), 0.03);
}

// The scalp map's settings and palette, the map sequence's settings.
TEST_F(AverageForms, MapsForms) {
  ASSERT_NE(Forward<MappaEP>(), nullptr);
  Opens<scalpplot::ScaleRangeDialog>("MapScaleRange", Item(MappaEP::CmRange));
  Opens<scalpplot::MapSetupDialog>("MapSetup", Item(MappaEP::CmConfigure));
  Opens<PaletteDlg>("MapPalette", WithoutBoxRecorder(Item(MappaEP::CmChoosePalette)));
  ASSERT_NE(Forward<CartoonERP>(), nullptr);
  Opens<TCartoonForm>("MapSequenceOptions", Item(CartoonERP::CM_OPTIONS));
  Opens<scalpplot::MapSetupDialog>("MapSequenceSetup", Item(CartoonERP::CM_CONFIGURE));
}

// The spectrum window's forms and those of its side bar.
TEST_F(AverageForms, SpectrumForms) {
  auto* spectrum = ForwardSpectra<SpectrumEP>("SpectraManager");
  ASSERT_NE(spectrum, nullptr);
  Opens<TFormSpectrumMacro>("SpectrumMacroEdit", Item(Spectrum::CM_OPTIONS));
  Opens<SpectrumBandDlg>("SpectrumBands", Item(Spectrum::CM_BANDS));
  Opens<SpectMeasDlg>("SpectrumMeasures", Item(Spectrum::CM_MEASURES));
  Opens<SpectrumScaleDlg>("SpectrumAxes", Item(Spectrum::CM_AXES));
  Opens<SpectrumInfoDlg>("SpectrumInfo", Item(Spectrum::CM_INFO));
  // "Save Spectra": the file chosen, then the comments stored with it.
  const std::string saved = dir + "/spectra.xml";
  Opens<SpectralCommentsDlg>("SpectralComments", [&] {
    qextest::AnswerLater<QFileDialog>([saved](QFileDialog* d) {
      qextest::SelectFile(d, saved);
      static_cast<QDialog*>(d)->accept();
    });
    Choose(wb, Spectrum::CM_SAVE, false);
  });
  // The side bar's spectra page: "Export..." and "Edit".
  TFormListenerSpectra1* page = spectrum->GetSpectraPage();
  ASSERT_NE(page, nullptr);
  QTabWidget* tabs = spectrum->GetSideBar()->pgSideBar;
  for (int i = 0; i < tabs->count(); ++i)
    if (tabs->widget(i) == page || tabs->widget(i)->isAncestorOf(page)) tabs->setCurrentIndex(i);
  QApplication::processEvents();
  ASSERT_TRUE(page->BtnExport->isEnabled());
  Opens<TSpectraExportForm>("SpectraExport", [page] { page->BtnExport->click(); });
}

// The spectral maps' forms: their computation, their maps' settings, the bands and a double click
// on a map.
TEST_F(AverageForms, SpectralMapsForms) {
  auto* maps = ForwardSpectra<SpectMapEP>("SpectraManagerOfMaps");
  ASSERT_NE(maps, nullptr);
  Opens<TFormSpectrumMacro>("SpectralMapsMacro", Item(SpectMap::CM_OPTIONS));
  Opens<scalpplot::MapSetupDialog>("SpectralMapsSetup", Item(SpectMap::CM_MAPS_SETTINGS));
  Opens<SpectrumBandDlg>("SpectralMapsBands", Item(SpectMap::CM_BANDS));
  TMapWindow* first = maps->GetMapWindow(0);
  ASSERT_TRUE(first && first->isVisible());
  Opens<Spect3DDlg>("SpectralMapOptions", [first] {
    QTest::mouseDClick(first, Qt::LeftButton, Qt::NoModifier, first->rect().center());
  });
}

// File > "ERP Mode Open" of the BCI2000 P300 recording, "New" in its Average Manager: the builder's
// lists of spots and states ("StimulusCode_07", "PhaseInSequence", "SelectedColumn") show every
// name, count and time whole and in sight on both pages. The manager's Cancel then ends the open
// without a word.
TEST_F(FormsFit, AverageBuilderShowsEverySpotAndStateNameWhole) {
  const std::string path = rawtest::SharedFile("bci2000/P3SpellerS001R01.dat");
  QEX_SKIP_OR_FAIL_WITHOUT(path);
  rawtest::Boxes boxes;
  rawtest::Workbench wb;
  wb.frame()->showMaximized();
  qextest::InteractiveScope interactive;
  bool built = false;
  auto manage = [&](TFormMacro* manager) {
    boxes.boxes.clear();
    qextest::AnswerLater<TFormAverager>([&](TFormAverager* form) {
      built = true;
      ExpectFits(form, "AveragerNewSpeller");
      const std::vector<std::pair<char const*, QTreeWidget*>> lists = {{"Triggering Events", form->lvSpots},
                                                                       {"Conditioning States", form->lvSegStates},
                                                                       {"Spots", form->lvCond1Spots},
                                                                       {"States", form->lvCond2States}};
      for (auto const& [name, list] : lists) {
        EXPECT_GE(list->topLevelItemCount(), 12) << name;
        EXPECT_EQ(CutColumns(list), std::vector<std::string>()) << name << " on " << formsfit::ScreenName();
      }
      QTabBar* tabs = form->pgBuilder->tabBar();
      QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(1).center());
      ExpectFits(form, "AveragerNewSpellerProcessing");
      EXPECT_GE(form->lvArtRejEvents->topLevelItemCount(), 12);
      EXPECT_EQ(CutColumns(form->lvArtRejEvents), std::vector<std::string>()) << formsfit::ScreenName();
      form->reject();
    });
    manager->BitBtnNew->click();
    for (QPushButton* button : manager->findChildren<QPushButton*>())
      if (button->text() == QStringLiteral("Cancel")) button->click();
  };
  // The driver's form first asks for a sensors list and an encoder (both cancelled), then is
  // answered with its OK; the Average Manager follows.
  qextest::AnswerLater<QFileDialog>([&](QFileDialog* sensors) {
    qextest::AnswerLater<QFileDialog>([&](QFileDialog* encoder) {
      qextest::AnswerLater<QDialog>([&](QDialog* form) {
        qextest::AnswerLater<TFormMacro>(manage);
        if (auto* ok = form->findChild<QPushButton*>("BitBtnOk")) ok->click();
      });
      static_cast<QDialog*>(encoder)->reject();
    });
    static_cast<QDialog*>(sensors)->reject();
  });
  ASSERT_TRUE(erptest::OpenErp(wb, path));
  EXPECT_TRUE(built);
  EXPECT_FALSE(GW().m_bDataOpen);
  for (auto const& box : boxes.boxes) ADD_FAILURE() << box.caption << ": " << box.text;
}

}  // namespace

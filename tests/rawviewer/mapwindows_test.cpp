// The recording's scalp map and spectral maps as a user reaches them: the main
// toolbar's buttons bring each window forward over the maximised one before,
// the frame's menu and the windows' toolbars run their commands, a double click
// on a spectral map opens its options with the mouse free, and a recording
// shorter than the page still gives a map.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QPrinter>
#include <QPushButton>
#include <QTest>
#include <QToolBar>
#include <QTreeWidget>
#include <set>

#include "direct_open.h"
#include "freqstore/freqstore.h"
#include "graphic_options.h"
#include "plotpanes/mappa.h"
#include "psdkit/macroforms.h"
#include "psdkit/spect3ddlg.h"
#include "psdkit/spectrapages.h"
#include "psdkit/spectrumbox.h"
#include "psdkit/spectrumwin.h"
#include "scalpplot/map3d.h"
#include "studio/studiocommands.h"
#include "support/test_modal.h"
#include "support/test_shots.h"
#include "support/test_support.h"
#include "syscore/platformobject.h"
#include "tracecore/recording/eegfileinfo.h"
#include "tracecore/recording/traceinfo.h"
#include "viewers/raw/rawviewer_session.h"
#include "viewers/raw/spectmapeeg.h"
#include "viewers/raw/tracceeeg.h"
#include "widgets/panekit/bmputil.h"
#include "widgets/panekit/globalwindow.h"
#include "widgets/widgetextras/commands.h"
#include "widgets/widgetextras/indicators.h"
#include "widgets/widgetextras/tablewnd.h"

namespace {

using rawtest::Find;

// The action of the command on a toolbar of the frame that shows.
QAction* ToolbarAction(QWidget* frame, int id) {
  for (QToolBar* bar : frame->findChildren<QToolBar*>())
    if (bar->isVisible())
      if (QAction* a = widgetextras::FindCommand(bar, id)) return a;
  return nullptr;
}

// Clicks the command's toolbar button, or chooses its menu item in the frame's menu bar.
void Click(rawtest::Workbench& wb, int id, bool toolbar) {
  QAction* action =
      toolbar ? ToolbarAction(wb.frame(), id) : widgetextras::FindCommand(wb.frame()->GetMenu(), id);
  ASSERT_NE(action, nullptr) << id << (toolbar ? " on no toolbar" : " in no menu");
  EXPECT_TRUE(action->isEnabled()) << action->text().toStdString() << " is disabled";
  action->trigger();
  QApplication::processEvents();
}

// How many of the sampled pixels of the rectangle differ between two pictures.
int Changed(QImage const& a, QImage const& b, QRect const& r) {
  int n = 0;
  for (int y = r.top(); y < r.bottom(); y += 3)
    for (int x = r.left(); x < r.right(); x += 3) n += a.pixel(x, y) != b.pixel(x, y);
  return n;
}

// The number of distinct colours among the sampled pixels of the rectangle.
int Colours(QImage const& image, QRect const& r) {
  std::set<QRgb> seen;
  for (int y = r.top(); y < r.bottom(); y += 3)
    for (int x = r.left(); x < r.right(); x += 3) seen.insert(image.pixel(x, y));
  return static_cast<int>(seen.size());
}

class MapWindowsOnARecording : public ::testing::Test {
 protected:
  void Open(bool is3D) {
    GW().GetPlatform()->WriteCfgInt("Maps", "Map2d", is3D ? 0 : 1);
    file = std::make_unique<rawtest::DirectVhdr>(dir, "EEG");
    ASSERT_EQ(rawviewer::Session::Get().Open(GW().m_pClient.data(), &GW(), &file->type, &file->record,
                                             &file->patient),
              0);
    QApplication::processEvents();
  }
  void TearDown() override {
    if (GW().m_bDataOpen) rawviewer::Session::Get().Close(GW().m_pClient.data(), &GW());
    GW().GetPlatform()->WriteCfgInt("Maps", "Map2d", 1);
  }
  // The main toolbar's button of the window; the window must then be the
  // active, maximised child that the frame gives the commands to.
  void BringForwardByToolbar(TheChild* window) {
    Click(wb, window->GetMenuID(), true);
    QMdiSubWindow* host = GW().GetRelativeChild(window);
    ASSERT_NE(host, nullptr);
    EXPECT_EQ(wb.client()->activeSubWindow(), host)
        << window->GetName() << " is not the active child; "
        << (wb.client()->activeSubWindow() ? wb.client()->activeSubWindow()->windowTitle().toStdString()
                                           : "none")
        << " is";
    EXPECT_TRUE(host->isMaximized());
    EXPECT_TRUE(window->isVisible());
  }

  // The scalp map's commands from the menu and the toolbars, on a 2-D map or a 3-D head.
  void ScalpMapCommands(bool is3D);

  std::string dir = qextest::MakeTempDir("mapwindows");
  rawtest::Boxes boxes;
  rawtest::Workbench wb;
  std::unique_ptr<rawtest::DirectVhdr> file;
};

void MapWindowsOnARecording::ScalpMapCommands(bool is3D) {
  {
    Open(is3D);
    auto* map = Find<MappaEEG>();
    ASSERT_NE(map, nullptr);
    BringForwardByToolbar(map);
    ASSERT_NE(map->GetMap(), nullptr);
    const QRect area = map->GetMapRect();
    QImage before = map->grab().toImage();

    Click(wb, MappaEEG::CmElectrodes, true);
    EXPECT_TRUE(map->GetMap()->GetShowElectrodes());
    QImage after = map->grab().toImage();
    EXPECT_GT(Changed(before, after, area), 0) << "the electrodes did not show";
    Click(wb, MappaEEG::CmElectrodes, false);
    EXPECT_FALSE(map->GetMap()->GetShowElectrodes());

    QApplication::clipboard()->clear();
    Click(wb, MappaEEG::CmCopyValues, false);
    EXPECT_EQ(QApplication::clipboard()->text().left(10).toStdString(), "Name\tIsOn\t");

    QString title;
    qextest::AnswerLater<QDialog>([&](QDialog* d) {
      title = d->windowTitle();
      d->reject();
    });
    Click(wb, MappaEEG::CmConfigure, false);
    EXPECT_EQ(title.toStdString(), "Map Setup");

    if (is3D) {
      Map3DX* head = map->Get3D();
      before = map->grab().toImage();
      Click(wb, MappaEEG::CmViewLeft, true);
      EXPECT_FLOAT_EQ(head->GetSpinYaw(), 270.0f);
      after = map->grab().toImage();
      EXPECT_GT(Changed(before, after, area), 50) << "the head did not turn";
      Click(wb, MappaEEG::CmViewFront, false);
      EXPECT_FLOAT_EQ(head->GetSpinYaw(), 180.0f);
      for (int id : {MappaEEG::CmViewTop, MappaEEG::CmViewRight, MappaEEG::CmViewBack}) Click(wb, id, false);
      EXPECT_FLOAT_EQ(head->GetSpinYaw(), 0.0f);
      EXPECT_FLOAT_EQ(head->GetSpinPitch(), 0.0f);
    }
    qextest::SaveShot(wb.frame(), is3D ? "mapwindows_scalp_3d" : "mapwindows_scalp_2d");
  }
}

TEST_F(MapWindowsOnARecording, ScalpMapCommandsRunFromMenuAndToolbar2D) {
  QEX_SKIP_OR_FAIL_WITHOUT(rawtest::DirectVhdr::Source());
  ScalpMapCommands(false);
}

TEST_F(MapWindowsOnARecording, ScalpMapCommandsRunFromMenuAndToolbar3D) {
  QEX_SKIP_OR_FAIL_WITHOUT(rawtest::DirectVhdr::Source());
  ScalpMapCommands(true);
}

TEST_F(MapWindowsOnARecording, ShortRecordingGivesAMapInsideTheData) {
  QEX_SKIP_OR_FAIL_WITHOUT(rawtest::DirectVhdr::Source());
  Open(false);
  auto* map = Find<MappaEEG>();
  ASSERT_NE(map, nullptr);
  BringForwardByToolbar(map);
  EEGTraceInfoType* tit = map->GetRecording()->GetTIT();
  // The page is 20 s; the recording is shorter than 10 s.
  ASSERT_GT(map->GetTrax()->GetScreenSmpl(), 2ull * tit->m_nLoadedSmpl);
  EXPECT_GT(map->GetCurrentSample(), 0);
  EXPECT_LT(map->GetCurrentSample(), static_cast<int>(tit->m_nLoadedSmpl));
  const QImage shot = map->grab().toImage();
  EXPECT_GT(Colours(shot, map->GetMapRect()), 8) << "the map is one flat colour";
  qextest::SaveShot(shot, "mapwindows_short_recording");
  // The arrow keys stop at the last sample that holds data.
  for (int i = 0; i < 20; ++i) QTest::keyClick(map, Qt::Key_Right);
  map->CmMapMean();
  EXPECT_LT(map->GetRangeCursors()->GetSmpl(1), static_cast<int>(tit->m_nLoadedSmpl));
}

TEST_F(MapWindowsOnARecording, DoubleClickOnASpectralMapOpensItsOptionsWithTheMouseFree) {
  QEX_SKIP_OR_FAIL_WITHOUT(rawtest::DirectVhdr::Source());
  Open(false);
  rawtest::MakeAlphaSpectrum(rawviewer::Session::Get().GetSpectra(), 1.0, 13.0);
  auto* maps = Find<SpectMapEEG>();
  ASSERT_NE(maps, nullptr);
  BringForwardByToolbar(maps);
  maps->FirstFill();
  QWidget* cell = maps->GetMapWindow(0);
  ASSERT_NE(cell, nullptr);
  QString title;
  QWidget* grabber = cell;
  qextest::AnswerLater<QDialog>([&](QDialog* d) {
    title = d->windowTitle();
    grabber = QWidget::mouseGrabber();
    d->reject();
  });
  QTest::mouseDClick(cell, Qt::LeftButton, Qt::NoModifier, cell->rect().center());
  QApplication::processEvents();
  EXPECT_EQ(title.toStdString(), "3-D View Spectral Manager");
  EXPECT_EQ(grabber, nullptr) << "the map window kept the mouse while the dialog was open";
  EXPECT_EQ(QWidget::mouseGrabber(), nullptr);
}

// The spectrum window's side bar, made with the window, lists a spectrum
// that the spectral maps computed after it was made.
TEST_F(MapWindowsOnARecording, ASpectrumComputedForTheSpectralMapsIsListedInTheSpectrumSideBar) {
  QEX_SKIP_OR_FAIL_WITHOUT(rawtest::DirectVhdr::Source());
  Open(false);
  auto* maps = Find<SpectMapEEG>();
  auto* spectrum = Find<Spectrum>();
  ASSERT_TRUE(maps && spectrum);
  // The side bar comes with the window, before any spectrum.
  TFormListenerSpectra1* page = spectrum->GetSpectraPage();
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->lvMainList->topLevelItemCount(), 0);
  // The spectral maps get their spectrum (as their macro dialog makes it).
  SpectraMgr* spectra = rawviewer::Session::Get().GetSpectra();
  rawtest::MakeAlphaSpectrum(spectra, 1.0, 13.0);
  BringForwardByToolbar(maps);
  maps->FirstFill();
  ASSERT_NE(spectra->GetMain(), nullptr);
  BringForwardByToolbar(spectrum);
  ASSERT_EQ(page->lvMainList->topLevelItemCount(), 1);
  EXPECT_TRUE(page->lvMainList->topLevelItem(0)->isSelected());
  EXPECT_TRUE(page->BtnEdit->isEnabled());
  EXPECT_TRUE(page->BtnExport->isEnabled());
  qextest::SaveShot(wb.frame(), "mapwindows_spectrum_sidebar_after_maps");
}

// Activating another window by its frame (a click on its title or its side
// bar, the keyboard focus outside its traces) releases the button of the
// window before and gives the toolbars to the window now active.
TEST_F(MapWindowsOnARecording, ActivatingAWindowByItsFrameReleasesTheScalpMapButton) {
  QEX_SKIP_OR_FAIL_WITHOUT(rawtest::DirectVhdr::Source());
  Open(false);
  auto* traces = Find<TracceEEG>();
  auto* map = Find<MappaEEG>();
  ASSERT_TRUE(traces && map);
  BringForwardByToolbar(traces);
  BringForwardByToolbar(map);
  QAction* mapButton = ToolbarAction(wb.frame(), map->GetMenuID());
  QAction* tracesButton = ToolbarAction(wb.frame(), traces->GetMenuID());
  ASSERT_TRUE(mapButton && tracesButton);
  EXPECT_TRUE(mapButton->isChecked());
  // Window > "Tile Vertical", then a click into the trace window's side bar
  // makes its frame active with the focus outside the traces.
  wb.client()->tileSubWindows();
  QApplication::processEvents();
  QMdiSubWindow* host = GW().GetRelativeChild(traces);
  ASSERT_NE(host, nullptr);
  QWidget* side = nullptr;
  for (QWidget* w : host->findChildren<QWidget*>())
    if (w != traces && !traces->isAncestorOf(w) && w->focusPolicy() != Qt::NoFocus && w->isVisible())
      side = w;
  ASSERT_NE(side, nullptr);
  side->setFocus(Qt::MouseFocusReason);
  QApplication::processEvents();
  ASSERT_EQ(wb.client()->activeSubWindow(), host);
  EXPECT_FALSE(mapButton->isChecked()) << "the scalp map's button stays down";
  EXPECT_TRUE(tracesButton->isChecked());
  EXPECT_EQ(ToolbarAction(wb.frame(), MappaEEG::CmElectrodes), nullptr) << "the scalp map's toolbar stays";
  qextest::SaveShot(wb.frame(), "mapwindows_frame_activation");
}

// File > Print with the scalp map in front: the page holds the window laid
// out in the page's shape, at a width where its texts keep their share of the
// page, and without the window's scroll bar; the window on screen keeps its
// size.
TEST_F(MapWindowsOnARecording, APrintedScalpMapIsLaidOutForThePage) {
  QEX_SKIP_OR_FAIL_WITHOUT(rawtest::DirectVhdr::Source());
  Open(false);
  auto* map = Find<MappaEEG>();
  ASSERT_NE(map, nullptr);
  // A wide screen's window.
  wb.frame()->resize(1600, 1000);
  QApplication::processEvents();
  BringForwardByToolbar(map);
  const QSize before = map->size();
  ASSERT_GT(before.width(), 1000);
  const std::string dir = qextest::MakeTempDir("mapprint");
  const std::string pdf = dir + "map.pdf";
  QSize page;
  panekit::PrintDialogFn previous = panekit::SetPrintDialog([&](QPrinter& printer, QWidget*, int, int) {
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QString::fromStdString(pdf));
    page = printer.pageLayout().paintRectPixels(printer.resolution()).size();
    return true;
  });
  Click(wb, studio::CM_FILEPRINT, false);
  panekit::SetPrintDialog(previous);
  EXPECT_EQ(map->size(), before);
  ASSERT_EQ(qextest::PdfPageCount(pdf), 1);
  // The page's picture: the window as laid out for the page.
  qextest::CommandOutput("pdfimages -png '" + pdf + "' '" + dir + "img'");
  const QImage picture(QString::fromStdString(dir + "img-000.png"));
  ASSERT_FALSE(picture.isNull());
  EXPECT_LE(picture.width(), 1000);
  ASSERT_FALSE(page.isEmpty());
  EXPECT_NEAR(double(picture.width()) / picture.height(), double(page.width()) / page.height(), 0.02);
  // Its last rows are the window's background, not a scroll bar.
  std::set<QRgb> bottom;
  for (int y = picture.height() - 6; y < picture.height(); ++y)
    for (int x = 0; x < picture.width(); ++x) bottom.insert(picture.pixel(x, y));
  EXPECT_EQ(bottom.size(), 1u) << "the scroll bar is printed";
  qextest::SaveShot(picture, "printed_scalp_map_page");
}

}  // namespace
TEST_F(MapWindowsOnARecording, ToolbarBringsEachWindowForwardOverMaximisedOnes) {
  QEX_SKIP_OR_FAIL_WITHOUT(rawtest::DirectVhdr::Source());
  Open(false);
  rawtest::MakeAlphaSpectrum(rawviewer::Session::Get().GetSpectra(), 1.0, 13.0);
  auto* map = Find<MappaEEG>();
  auto* maps = Find<SpectMapEEG>();
  auto* spectrum = Find<Spectrum>();
  ASSERT_TRUE(map && maps && spectrum);
  BringForwardByToolbar(map);
  BringForwardByToolbar(spectrum);
  // The commands go to the window now in front.
  const bool common = spectrum->IsCommonScale();
  Click(wb, Spectrum::CM_COMMON, false);
  EXPECT_NE(spectrum->IsCommonScale(), common);
  Click(wb, Spectrum::CM_COMMON, false);
  BringForwardByToolbar(maps);
  ASSERT_NE(maps->GetMapWindow(0), nullptr);
  const bool shown = maps->GetMapWindow(0)->GetMap()->GetShowElectrodes();
  Click(wb, SpectMap::CM_ELECTRODES, true);
  EXPECT_NE(maps->GetMapWindow(0)->GetMap()->GetShowElectrodes(), shown);
  qextest::SaveShot(wb.frame(), "mapwindows_spectral_maps_forward");
  BringForwardByToolbar(map);
  QApplication::clipboard()->clear();
  Click(wb, MappaEEG::CmCopyValues, false);
  EXPECT_FALSE(QApplication::clipboard()->text().isEmpty());
}

// Tools > "Bitmap Options..." with each window of the viewer in front: the
// dialog comes up over that window, OK stores its choice, and the next copy of
// that window to the clipboard has the chosen depth.
TEST_F(MapWindowsOnARecording, GraphicOptionsOpenFromEachWindowAndApply) {
  QEX_SKIP_OR_FAIL_WITHOUT(rawtest::DirectVhdr::Source());
  Open(false);
  rawtest::MakeAlphaSpectrum(rawviewer::Session::Get().GetSpectra(), 1.0, 13.0);
  struct Case {
    TheChild* window;
    int clip;  // the depth code chosen for the clipboard
    int file;  // and for files
    int bits;  // bits a pixel of the copied bitmap
  };
  const Case cases[] = {{Find<TracceEEG>(), 0, 3, 1},
                        {Find<MappaEEG>(), 1, 0, 4},
                        {Find<SpectMapEEG>(), 2, 1, 8},
                        {Find<Spectrum>(), 0, 2, 1}};
  for (Case const& c : cases) {
    ASSERT_NE(c.window, nullptr);
    BringForwardByToolbar(c.window);
    if (auto* maps = dynamic_cast<SpectMapEEG*>(c.window)) maps->FirstFill();
    EXPECT_EQ(rawtest::GraphicOptionsThenCopy(wb.frame(), wb.client(), c.window, c.clip, c.file), c.bits)
        << c.window->GetName();
  }
  panekit::SetNumColorsClip(panekit::kNumColorsDefault);
  panekit::SetNumColorsFile(panekit::kNumColorsDefault);
}

// With the traces in front, the spectrum's own menu still acts on the
// spectrum: the window comes forward and does what was chosen.
TEST_F(MapWindowsOnARecording, SpectrumMenuActsOnTheSpectrumWhileTheTracesAreInFront) {
  QEX_SKIP_OR_FAIL_WITHOUT(rawtest::DirectVhdr::Source());
  Open(false);
  rawtest::MakeAlphaSpectrum(rawviewer::Session::Get().GetSpectra(), 1.0, 13.0);
  auto* trace = Find<TracceEEG>();
  auto* spectrum = Find<Spectrum>();
  ASSERT_TRUE(trace && spectrum);
  BringForwardByToolbar(trace);
  Click(wb, Spectrum::CM_GRID, false);
  EXPECT_EQ(wb.client()->activeSubWindow(), GW().GetRelativeChild(spectrum));
  EXPECT_EQ(spectrum->GetLayoutMode(), Spectrum::Grid);
  BringForwardByToolbar(trace);
  Click(wb, Spectrum::CM_TABLE, false);
  EXPECT_EQ(wb.client()->activeSubWindow(), GW().GetRelativeChild(spectrum));
  TTableWnd* picker = nullptr;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* t = dynamic_cast<TTableWnd*>(w); t && t->isVisible()) picker = t;
  ASSERT_NE(picker, nullptr) << "Grid Size... showed no picker";
  qextest::SaveShot(wb.frame(), "spectrum_grid_size_from_traces");
  qextest::SaveShot(picker, "spectrum_grid_size_picker");
  picker->close();
}

// Cancelling the Spectra Manager that the spectral maps open with leaves no
// empty maps: the window says how to compute a spectrum, and a spectrum made
// afterwards brings the maps.
TEST_F(MapWindowsOnARecording, CancelledSpectraManagerLeavesWordsNotEmptyMaps) {
  QEX_SKIP_OR_FAIL_WITHOUT(rawtest::DirectVhdr::Source());
  Open(false);
  auto* maps = Find<SpectMapEEG>();
  ASSERT_NE(maps, nullptr);
  bool asked = false;
  qextest::AnswerLater<TFormMacroSpectra>([&](TFormMacroSpectra* manager) {
    asked = true;
    for (QPushButton* b : manager->findChildren<QPushButton*>())
      if (b->text() == "Cancel") b->click();
  });
  BringForwardByToolbar(maps);
  (void)QTest::qWaitFor([&] { return asked; }, 60000);
  QApplication::processEvents();
  EXPECT_TRUE(asked);
  EXPECT_TRUE(maps->ShowsNoSpectrum());
  for (int i = 0; i < maps->GetMapCount(); ++i)
    if (QWidget* cell = maps->GetMapWindow(i)) EXPECT_FALSE(cell->isVisible()) << i;
  maps->repaint();
  qextest::SaveShot(wb.frame(), "spectral_maps_after_cancel");
  // The words are drawn, in black, where the maps would be.
  const QImage picture = maps->grab().toImage();
  int black = 0;
  for (int y = 0; y < picture.height(); ++y)
    for (int x = 0; x < picture.width(); ++x) black += qGray(picture.pixel(x, y)) < 60;
  EXPECT_GT(black, 100);

  rawtest::MakeAlphaSpectrum(rawviewer::Session::Get().GetSpectra(), 1.0, 13.0);
  maps->repaint();
  QApplication::processEvents();
  EXPECT_FALSE(maps->ShowsNoSpectrum());
  ASSERT_NE(maps->GetMapWindow(0), nullptr);
  EXPECT_TRUE(maps->GetMapWindow(0)->isVisible());
}

// A threshold typed on the spectra page is taken whole, and Enter gives the
// keys back to the spectra: Down then stretches the spectra, not the threshold.
TEST_F(MapWindowsOnARecording, ThresholdTypedOnTheSpectraPageThenDownStretchesTheSpectra) {
  QEX_SKIP_OR_FAIL_WITHOUT(rawtest::DirectVhdr::Source());
  Open(false);
  SpectraMgr* mgr = rawviewer::Session::Get().GetSpectra();
  rawtest::MakeAlphaSpectrum(mgr, 1.0, 13.0);
  auto* spectrum = Find<Spectrum>();
  ASSERT_NE(spectrum, nullptr);
  BringForwardByToolbar(spectrum);
  TFormListenerSpectra1* page = spectrum->GetSpectraPage();
  ASSERT_NE(page, nullptr);
  QComboBox* threshold = page->cbThreshold;
  threshold->window()->activateWindow();
  threshold->setFocus();
  QApplication::processEvents();
  threshold->lineEdit()->selectAll();
  // Each key goes where the keyboard focus is, as a user's does.
  auto press = [](Qt::Key key, char text = 0) {
    QWidget* focus = QApplication::focusWidget();
    ASSERT_NE(focus, nullptr);
    if (text)
      QTest::keyClick(focus, text);
    else
      QTest::keyClick(focus, key);
    QApplication::processEvents();
  };
  for (char c : std::string("0.025")) press(Qt::Key_unknown, c);
  EXPECT_DOUBLE_EQ(mgr->GetPThreshold(), 0.025) << "the value was cut while typed";
  press(Qt::Key_Return);
  const double zoom = GetSpectrumDisplay().YZoom;
  press(Qt::Key_Down);
  EXPECT_DOUBLE_EQ(mgr->GetPThreshold(), 0.025);
  EXPECT_DOUBLE_EQ(GetSpectrumDisplay().YZoom, zoom * 1.5) << "Down did not reach the spectra";
  GetSpectrumDisplay().YZoom = zoom;
}

// The spectrum window over a synthetic recording of 10 Hz sines: the spectra
// it shows, paging, the frequency commands, the clipboard table, saving
// spectra files (interactive, with the statistics program, and the batch
// keys), the spectral comments' history and the BCI page's regression.
#include "psdkit/spectrumwin.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QPicture>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <algorithm>
#include <array>
#include <cmath>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "../freqstore/freqstore_fixture.h"
#include "../rawviewer/spectra_road.h"
#include "../rawviewer/workbench_fixture.h"
#include "freqstore/freqstore.h"
#include "psdkit/macroforms.h"
#include "psdkit/sidebarform.h"
#include "psdkit/spectcomments.h"
#include "psdkit/spectdialogs.h"
#include "psdkit/spectrapages.h"
#include "psdkit/spectrasave.h"
#include "studio/printout.h"
#include "studio/studiocommands.h"
#include "support/synthetic_recording.h"
#include "support/test_keys.h"
#include "support/test_modal.h"
#include "support/test_pages.h"
#include "support/test_shots.h"
#include "support/test_support.h"
#include "support/text_capture.h"
#include "tracecore/recording/eegfileinfo.h"
#include "tracecore/recording/montage.h"
#include "tracecore/recording/traceinfo.h"
#include "widgets/panekit/bmputil.h"
#include "widgets/panekit/globalwindow.h"
#include "widgets/widgetextras/bmpframe.h"
#include "widgets/widgetextras/commands.h"
#include "widgets/widgetextras/messageevent.h"

namespace {

std::string Here(char const* name) { return std::string(QEX_TEST_SOURCE_DIR) + "/" + name; }

using qextest::AnswerLater;

int CountFiles(std::string const& folder) {
  int n = 0;
  QDirIterator it(QString::fromStdString(folder), {"*.xml"}, QDir::Files, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    it.next();
    ++n;
  }
  return n;
}

// 20 sensors of 10 Hz sines (sensor i with amplitude i + 1) at 256 Hz for 16 s;
// state events Rest, Task and Eyes of 4 s each.
qextest::SyntheticSpec TenHertz() {
  qextest::SyntheticSpec spec;
  spec.rate = 256;
  spec.seconds = 16;
  spec.sensors = qextest::EEGSensors(20);
  spec.value = [](int s, long long k) {
    return static_cast<float>((s + 1) * std::sin(2 * M_PI * 10 * k / 256.0));
  };
  spec.events = {{"Rest", Event::Class::State, 0, 1024},
                 {"Task", Event::Class::State, 4 * 256, 1024},
                 {"Eyes", Event::Class::State, 8 * 256, 1024}};
  return spec;
}

// A 1 s Hanning macro of 50 % overlap over the whole recording.
SpectraMacro HanningMacro() {
  SpectraMacro macro;
  macro.SetFFTSeconds(1.0);
  macro.SetOverlapPerc(50);
  macro.SetDSPWindowStr("Hanning");
  macro.SetColor(0x0000C0);
  macro.SetTimeIntervalSelectMode(SpectraMacro::AllRecording);
  return macro;
}

// The spectrum window of a recording with the main result of the macro
// computed, its side bar made.
class SpectrumWindow {
 public:
  explicit SpectrumWindow(SpectraMgr::StatMode mode = SpectraMgr::TTest, bool montageCombo = false,
                          qextest::SyntheticSpec const& spec = TenHertz(),
                          SpectraMacro const& macro = HanningMacro()) {
    rec = std::make_unique<qextest::SyntheticRecording>(spec);
    EXPECT_EQ(rec->Open("/tmp/somewhere/rec01.syn"), 0);
    rec->SetPatientName("P01");
    for (int i = 0; i < static_cast<int>(spec.sensors.size()); ++i)
      rec->Sensor(i)->SetCoords2D({0.2 * (i % 5), 0.2 * (i / 5)});
    mgr = std::make_unique<SpectraMgr>(GW().GetPlatform(), mode, nullptr);
    main = mgr->CreateNewSpectra(&macro);
    main->ComputeFFT(rec.get(), nullptr);
    mgr->SetMain(main);
    window = new Spectrum(GW(), rec.get(), mgr.get(), nullptr, montageCombo);
    host = rawtest::HostInWorkbench(window, 1400, 900);
    window->Create();
    window->setFocus();
    QApplication::processEvents();
    window->CreateSideBar();
  }
  ~SpectrumWindow() {
    GW().ClearWinAndChilds();
    rec->FileClose();
  }
  void Shot(char const* name) {
    window->repaint();
    QApplication::processEvents();
    qextest::SaveShot(host, name);
  }

  rawtest::Workbench wb;
  std::unique_ptr<qextest::SyntheticRecording> rec;
  std::unique_ptr<SpectraMgr> mgr;
  SpectMacroResult* main = nullptr;
  Spectrum* window = nullptr;
  TBmpMenuMDIChild* host = nullptr;
};

}  // namespace

TEST(SpectrumWindow, TenHertzPeakPagingAndFrequencyCommands) {
  SpectrumWindow w;
  // A 1 s Hanning macro at 256 Hz: 1 Hz bins, the peak in bin 10.
  // The montage's traces: the 20 sensors and the recording's derived ones.
  unsigned const traces = static_cast<unsigned>(w.main->GetNumBip());
  ASSERT_GT(traces, 16u);
  ASSERT_LE(traces, 32u);
  SpectrumChn const* s = w.main->GetSpectrum(w.main->GetMontage().GetChn(0));
  ASSERT_NE(s, nullptr);
  unsigned long long peak = 1;
  for (unsigned long long i = 1; i < s->Size(); ++i)
    if (s->GetValue(i) > s->GetValue(peak)) peak = i;
  EXPECT_EQ(peak, 10u);

  w.window->SetGrid(4, 4);
  ASSERT_EQ(w.window->Boxes().size(), 16u);
  EXPECT_EQ(w.window->FirstTrace(), 0u);
  EXPECT_TRUE(w.window->CanNext());
  w.window->EvCommand(Spectrum::CM_NEXT);
  EXPECT_EQ(w.window->FirstTrace(), 16u);
  int filled = 0;
  for (auto const& b : w.window->Boxes()) filled += b.GetMain() != nullptr;
  EXPECT_EQ(filled, static_cast<int>(traces) - 16);
  EXPECT_FALSE(w.window->CanNext());
  w.window->EvCommand(Spectrum::CM_NEXT);
  EXPECT_EQ(w.window->FirstTrace(), 16u);
  w.Shot("spectrum_grid_last_page");
  w.window->EvCommand(Spectrum::CM_PREVIOUS);
  EXPECT_EQ(w.window->FirstTrace(), 0u);

  Spectrum::EntityScale& scale = w.window->CurrentScale();
  for (auto [from, to] : std::vector<std::pair<double, double>>{{10, 5}, {6, 4}, {32, 16}}) {
    scale.MaxX = from;
    w.window->EvCommand(Spectrum::CM_NARROW);
    EXPECT_EQ(scale.MaxX, to) << from;
  }
  for (auto [from, to] : std::vector<std::pair<double, double>>{{100, 200}, {200, 128}, {16, 32}}) {
    scale.MaxX = from;
    w.window->EvCommand(Spectrum::CM_WIDE);
    EXPECT_EQ(scale.MaxX, to) << from;
  }
  scale.MaxX = 32;
  // Up and Down zoom; Ctrl+Shift with another key leaves the macro's selection mode.
  w.window->KeyDown(Qt::Key_Down, Qt::NoModifier);
  EXPECT_DOUBLE_EQ(GetSpectrumDisplay().YZoom, 1.5);
  w.window->KeyDown(Qt::Key_Up, Qt::NoModifier);
  EXPECT_DOUBLE_EQ(GetSpectrumDisplay().YZoom, 1.0);
  w.window->KeyDown(Qt::Key_X, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_EQ(w.main->GetMacro().GetTimeIntervalSelectMode(), SpectraMacro::AllRecording);

  // The grid-size picker's choice: 2 columns, 2 rows.
  widgetextras::SendWindowMessage(w.window, Spectrum::kTableMessage, 2 | (2 << 16), 0);
  EXPECT_EQ(w.window->NumCols(), 2u);
  EXPECT_EQ(w.window->NumRows(), 2u);
  EXPECT_EQ(w.window->Boxes().size(), 4u);
  ASSERT_NE(w.window->GetSideBar(), nullptr);
  EXPECT_EQ(w.window->GetSideBar()->GetPageCount(), 1);
  ASSERT_NE(w.window->GetSpectraPage(), nullptr);
  EXPECT_EQ(w.window->GetSpectraPage()->lvMainList->topLevelItemCount(), 1);
  w.Shot("spectrum_grid_2x2_measures");
  w.window->EvCommand(Spectrum::CM_CSA);
  w.Shot("spectrum_csa");
  w.window->EvCommand(Spectrum::CM_MEAN);
  w.window->EvCommand(Spectrum::CM_SCALP);
  EXPECT_EQ(w.window->GetLayoutMode(), Spectrum::Scalp);
  EXPECT_EQ(w.window->Boxes().size(), 20u);
  w.Shot("spectrum_scalp");
  // Coherence in scalp view: the reference montage and the Mean mode.
  w.window->EvCommand(Spectrum::CM_CSA);
  w.window->EvCommand(Spectrum::CM_ENTITY + static_cast<int>(SPECT::Entity::CoherMod));
  EXPECT_EQ(GetSpectrumDisplay().DataMode, SPECT::Data::Mean);
  if (MontageType* ref = w.rec->GetMontageList().GetRefMtg()) {
    EXPECT_EQ(w.rec->GetTIT()->GetMtg(), ref);
  }
  w.window->EvCommand(Spectrum::CM_ENTITY + static_cast<int>(SPECT::Entity::Amplitude));
  EXPECT_EQ(w.mgr->GetMeasEntity(), SPECT::Entity::Amplitude);
}

TEST(SpectrumWindow, ToolBarMontageListScalpRegionsAndTexts) {
  SpectrumWindow w(SpectraMgr::TTest, true);
  EXPECT_STREQ(w.window->GetCaption(), "Spectrum");
  EXPECT_NE(w.window->GetStatus().find("Time interval: "), std::string::npos) << w.window->GetStatus();

  // The montage list holds the recording's montages, the current one chosen;
  // a choice makes that montage current and goes back to the first page.
  PComboBoxEx* combo = w.window->GetMontageCombo();
  ASSERT_NE(combo, nullptr);
  w.window->FillMontageCombo();
  int const count =
      static_cast<int>(std::distance(w.rec->GetMontageList().begin(), w.rec->GetMontageList().end()));
  ASSERT_GE(count, 2);
  EXPECT_EQ(combo->count(), count);
  EXPECT_EQ(combo->currentIndex(), std::max(0, w.rec->GetMtgIndex()));
  EXPECT_EQ(combo->itemText(0).toStdString(), w.rec->GetMontageList().begin()->GetName());
  w.window->SetGrid(2, 2);
  w.window->EvCommand(Spectrum::CM_NEXT);
  ASSERT_EQ(w.window->FirstTrace(), 4u);
  widgetextras::SendWindowMessage(w.window, Spectrum::kMontageCombo, static_cast<quintptr>(count - 1), 0);
  EXPECT_EQ(w.rec->GetMtgIndex(), count - 1);
  EXPECT_EQ(w.window->FirstTrace(), 0u);

  // The tool bar's buttons, in order, with their texts; paging as the view allows.
  QList<QAction*> const actions = w.window->GetToolbar(1)->actions();
  std::vector<int> ids;
  for (QAction* a : actions)
    if (int id = widgetextras::CommandId(a)) ids.push_back(id);
  EXPECT_EQ(ids, (std::vector<int>{Spectrum::CM_PREVIOUS, Spectrum::CM_NEXT, Spectrum::CM_OPTIONS,
                                   Spectrum::CM_RECOMPUTE, Spectrum::CM_SAVE, Spectrum::CM_COPY,
                                   Spectrum::CM_TABLE, Spectrum::CM_NARROW, Spectrum::CM_WIDE}));
  w.window->RedrawSpeedAndStatus();  // the bars the window shows while it has the focus
  w.window->repaint();
  QApplication::processEvents();
  qextest::SaveShot(GW().m_pFrame, "spectrum_toolbar_montage");
  auto action = [&](int id) { return widgetextras::FindCommand(actions, id); };
  EXPECT_FALSE(action(Spectrum::CM_PREVIOUS)->isEnabled());
  EXPECT_EQ(action(Spectrum::CM_RECOMPUTE)->text(), "Recompute");

  // Scalp view: every sensor's box in its own region, none overlapping
  // another, left to right and top to bottom as the sensors sit.
  w.window->EvCommand(Spectrum::CM_SCALP);
  w.window->repaint();
  std::map<std::string, QRect> boxes;
  for (auto const& b : w.window->Boxes()) {
    // A channel's box stands at its active sensor.
    if (auto const* c = dynamic_cast<SpectrumChn const*>(b.GetMain()))
      boxes[c->GetChn()->GetLabelPos()] = b.GetRect();
    else if (auto const* s = dynamic_cast<SpectrumSens const*>(b.GetMain()))
      boxes[s->GetSensor()->GetName()] = b.GetRect();
  }
  ASSERT_EQ(boxes.size(), 20u);
  for (auto const& [name, r] : boxes) {
    EXPECT_FALSE(r.isEmpty()) << name;
    EXPECT_TRUE(w.window->rect().contains(r)) << name;
    for (auto const& [other, q] : boxes)
      if (other != name) {
        EXPECT_FALSE(r.intersects(q)) << name << " " << other;
      }
  }
  // Sensor i sits at column i % 5, row i / 5 (the layout's y grows downwards).
  std::vector<QRect> byIndex;
  for (int i = 0; i < 20; ++i) byIndex.push_back(boxes[w.rec->Sensor(i)->GetName()]);
  EXPECT_LT(byIndex[0].center().x(), byIndex[1].center().x());
  EXPECT_LT(byIndex[0].center().y(), byIndex[5].center().y());
  w.Shot("spectrum_scalp_regions");
}

// The frame, axes and name a box keeps as a picture for the screen follow
// the box's range: the screen shows what a printer gets.
TEST(SpectrumWindow, BoxAxesPictureFollowsTheRange) {
  SpectrumWindow w;
  SpectrumPlotBox box(w.mgr.get());
  box.SetMain(w.main->GetSpectrum(w.main->GetMontage().GetChn(0)));
  box.SetRect(QRect(20, 10, 400, 300));
  auto onScreen = [&box] {
    QImage image(440, 330, QImage::Format_RGB32);
    image.fill(Qt::lightGray);
    QPainter p(&image);
    box.Draw(p, false, false);
    return image;
  };
  auto printed = [&box] {
    QPicture picture;
    {
      QPainter p(&picture);
      box.Draw(p, false, false);
    }
    QImage image(440, 330, QImage::Format_RGB32);
    image.fill(Qt::lightGray);
    QPainter p(&image);
    p.drawPicture(0, 0, picture);
    return image;
  };
  auto differing = [](QImage const& a, QImage const& b) {
    int n = 0;
    for (int y = 0; y < a.height(); ++y)
      for (int x = 0; x < a.width(); ++x) n += a.pixel(x, y) != b.pixel(x, y);
    return n;
  };
  int const pixels = 440 * 330;
  box.SetYRange(0, 2);
  QImage const low = onScreen();
  EXPECT_LT(differing(low, printed()), pixels / 100);
  box.SetYRange(0, 8);
  QImage const high = onScreen();
  QImage const highPrinted = printed();
  EXPECT_LT(differing(high, highPrinted), pixels / 100);
  EXPECT_GT(differing(low, highPrinted), differing(high, highPrinted)) << "the labels of the new range";
  box.SetYRange(0, 2);
  EXPECT_EQ(onScreen(), low);
  qextest::SaveShot(high, "spectrum_box_on_screen");
  qextest::SaveShot(highPrinted, "spectrum_box_printed");
}

// Channels whose samples are all zero have no power: their boxes are drawn
// with their names and say they are flat, not left unlabelled holes in the
// grid; the others are drawn as before.
TEST(SpectrumWindow, FlatChannelsAreDrawnAndSaySo) {
  qextest::SyntheticSpec spec = TenHertz();
  spec.value = [](int s, long long k) {
    return s == 2 || s == 6 ? 0.0f : static_cast<float>((s + 1) * std::sin(2 * M_PI * 10 * k / 256.0));
  };
  SpectrumWindow w(SpectraMgr::TTest, false, spec);
  w.Shot("spectrum_flat_channels");
  std::set<SpectrumSingle const*> flat;
  for (int s : {2, 6}) flat.insert(w.main->GetSpectrum(w.main->GetMontage().GetChn(s)));
  int drawnFlat = 0, others = 0;
  for (SpectrumPlotBox const& b : w.window->Boxes()) {
    if (!b.GetMain()) continue;
    EXPECT_GT(b.Extent(), 0.0);
    if (flat.count(b.GetMain())) {
      ++drawnFlat;
      EXPECT_EQ(b.Note(), "Flat: no power at any frequency");
      // In a font that leaves the words whole within the plot.
      const QRect area = b.PlotArea();
      const QRect text =
          QFontMetrics(b.NoteFont())
              .boundingRect(area, Qt::AlignCenter | Qt::TextWordWrap, QString::fromStdString(b.Note()));
      EXPECT_TRUE(area.contains(text))
          << text.width() << " x " << text.height() << " in " << area.width() << " x " << area.height();
    } else {
      ++others;
      EXPECT_EQ(b.Note(), "");
    }
  }
  EXPECT_EQ(drawnFlat, 2);
  EXPECT_GT(others, 0);
}

// OK with a band whose lower edge is above the upper one changes no band and
// says which band; once it is mended every band changes. Numbers end at a comma.
TEST(SpectrumBandDialog, InvalidBandIsRefusedInWords) {
  rawtest::Workbench wb;
  rawtest::Boxes boxes;
  SPECT::Globals* g = SPECT::GetGlobals();
  std::array<SPECT::Band, 8> saved;
  for (unsigned i = 0; i < 8; ++i) saved[i] = g->GetBand(i);
  double const totalLo = g->GetTotalBandLo(), totalHi = g->GetTotalBandHi();
  SpectrumBandDlg dlg(nullptr, GW().GetPlatform(), nullptr);
  EXPECT_EQ(dlg.windowTitle(), "Define Frequency Bands");
  dlg.name[0]->setText("Delta");
  dlg.lo[0]->setText("0.5");
  dlg.hi[0]->setText("3,5");
  dlg.name[1]->setText("Wrong");
  dlg.lo[1]->setText("9");
  dlg.hi[1]->setText("4");
  dlg.show();
  qextest::SaveShot(&dlg, "spectrum_band_dialog");
  dlg.accept();
  EXPECT_TRUE(dlg.isVisible());
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(boxes.boxes[0].text,
            "Band 2 (Wrong): From (9.0 Hz) is above To (4.0 Hz).\nEach band needs 0 <= From <= To.");
  EXPECT_STREQ(g->GetBand(0).name, saved[0].name);
  EXPECT_EQ(g->GetBand(1).lo, saved[1].lo);
  dlg.hi[1]->setText("14");
  dlg.accept();
  EXPECT_FALSE(dlg.isVisible());
  EXPECT_EQ(dlg.result(), QDialog::Accepted);
  EXPECT_STREQ(g->GetBand(0).name, "Delta");
  EXPECT_EQ(g->GetBand(0).lo, 0.5);
  EXPECT_EQ(g->GetBand(0).hi, 3.0);
  EXPECT_STREQ(g->GetBand(1).name, "Wrong");
  EXPECT_EQ(g->GetBand(1).hi, 14.0);
  for (unsigned i = 0; i < 8; ++i) g->GetBand(i) = saved[i];
  g->SetTotalBand(totalLo, totalHi);
}

TEST(SpectrumWindow, ClipboardTableOfTwoBandsAndTwoMeasures) {
  SpectrumWindow w;
  SPECT::Globals* g = SPECT::GetGlobals();
  for (unsigned i = 0; i < 8; ++i) {
    g->GetBand(i).selected = i < 2;
    g->SetMeasSelected(i, i == SPECT::Meas::Power || i == SPECT::Meas::PeakFreq);
  }
  w.window->SetGrid(1, 1);
  std::string text = w.window->MeasuresText();
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  ASSERT_EQ(lines.size(), 4u) << text;
  auto tabs = [](std::string const& l) { return std::count(l.begin(), l.end(), '\t'); };
  EXPECT_EQ(lines[0], w.main->GetSpectrum(w.main->GetMontage().GetChn(0))->GetName() + "\t" +
                          g->GetBandMeasName(SPECT::Meas::Power) + "\t" +
                          g->GetBandMeasName(SPECT::Meas::PeakFreq) + "\r");
  EXPECT_EQ(tabs(lines[1]), 2);
  EXPECT_EQ(tabs(lines[2]), 2);
  // A band never named is known by its range, not by the stored "noname".
  EXPECT_EQ(lines[1].rfind(SPECT::ShownBandName(g->GetBand(0)), 0), 0u) << lines[1];
  EXPECT_EQ(text.find("noname"), std::string::npos) << text;
  EXPECT_EQ(lines[3], "\r");

  // Without a selected measure nothing is copied and the user is told.
  for (unsigned i = 0; i < 8; ++i) g->SetMeasSelected(i, false);
  rawtest::Boxes boxes;
  EXPECT_EQ(w.window->MeasuresText(), "");
  EXPECT_TRUE(boxes.Saw("No measure"));
  g->SetMeasSelected(0, true);
}

TEST(SpectrumWindow, BatchKeysSaveEverySeries) {
  SpectrumWindow w;
  std::string const dir = qextest::MakeTempDir("batch") + "/save dir";
  GW().GetPlatform()->WriteCfgString("Spectrum", "SaveDir", dir.c_str());
  EXPECT_EQ(w.window->BatchSave('A'), 36);
  EXPECT_EQ(CountFiles(dir), 36);
  EXPECT_EQ(w.main->GetMacro().GetTimeIntervalSelectMode(), SpectraMacro::ByStateEvents);
  QStringList names = QDir(QString::fromStdString(dir + "/-")).entryList({"*.xml"});
  EXPECT_EQ(names.filter(QRegularExpression("^\\+Rest.*_P01_Hanning_4_50_rec01\\.xml$")).size(), 1)
      << names.join(" ").toStdString();
  EXPECT_EQ(names.filter("_Triangular_2_50_").size(), 3);

  // A folder that cannot take the files is reported, not passed over.
  std::string const blocked = qextest::MakeTempDir("blocked") + "/file";
  qextest::WriteFile(blocked, "not a folder");
  GW().GetPlatform()->WriteCfgString("Spectrum", "SaveDir", blocked.c_str());
  rawtest::Boxes boxes;
  EXPECT_EQ(w.window->BatchSave('E'), -1);
  EXPECT_TRUE(boxes.Saw("could not be written"));
}

TEST(SpectrumWindow, SaveAndLaunchPassesThePathAsOneArgument) {
  SpectrumWindow w;
  std::string const root = qextest::MakeTempDir("launch");
  std::string const program = root + "/stat prog.sh";
  std::string const out = root + "/args.txt";
  qextest::WriteFile(program, "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$1\" > '" + out + "'\n");
  QFile::setPermissions(QString::fromStdString(program),
                        QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  GW().GetPlatform()->WriteCfgString("Spectrum", "Tabulix", program.c_str());
  std::string const dir = root + "/spectra; rm -rf x";
  GW().GetPlatform()->WriteCfgString("Spectrum", "SaveDir", dir.c_str());
  AnswerLater<QFileDialog>([&](QFileDialog* d) {
    AnswerLater<SpectralCommentsDlg>([](SpectralCommentsDlg* c) {
      c->Protocol(0)->setCurrentText("Sleep");
      c->accept();
    });
    static_cast<QDialog*>(d)->accept();
  });
  w.window->CmSaveSpectraAndLaunchStat();
  std::string const name =
      psdkit::SpectraFileName(w.main->GetMacro().GetProcEventString(), "P01", "Hanning", 1, 50, "rec01");
  std::string const saved = QDir::cleanPath(QString::fromStdString(dir + "/Sleep/" + name)).toStdString();
  EXPECT_TRUE(QFile::exists(QString::fromStdString(saved))) << saved;
  // The program runs on its own: its two lines are waited for (a minute at most on a busy machine).
  std::string args;
  (void)QTest::qWaitFor(
      [&] {
        args = QFile::exists(QString::fromStdString(out)) ? qextest::ReadFile(out) : std::string();
        return std::count(args.begin(), args.end(), '\n') >= 2;
      },
      60000);
  ASSERT_EQ(args.substr(0, 2), "1\n");
  EXPECT_EQ(QDir::cleanPath(QString::fromStdString(args.substr(2, args.size() - 3))).toStdString(), saved);

  // Cancel at the file dialog writes nothing.
  AnswerLater<QFileDialog>([](QFileDialog* d) { static_cast<QDialog*>(d)->reject(); });
  EXPECT_EQ(w.window->SaveSpectraFile(), "");
}

TEST(SpectralComments, NewProtocolBecomesLastAndIsStoredOnce) {
  rawtest::Workbench wb;
  QFile::remove(QString::fromStdString(SpectralCommentsDlg::HistoryPath()));
  for (char const* value : {"Zeta", "Alpha", "Alpha"}) {
    SpectralComments c;
    SpectralCommentsDlg dlg(nullptr, &c);
    dlg.Protocol(0)->setCurrentText(value);
    dlg.Code(1)->setText("C2");
    dlg.accept();
    EXPECT_EQ(c.Protocol1, value);
    EXPECT_EQ(c.Code2, "C2");
  }
  SpectralComments c;
  SpectralCommentsDlg dlg(nullptr, &c);
  EXPECT_EQ(dlg.Protocol(0)->currentText(), "Alpha");
  ASSERT_EQ(dlg.Protocol(0)->count(), 2);
  EXPECT_EQ(dlg.Protocol(0)->itemText(0), "Alpha");
  EXPECT_EQ(dlg.Protocol(0)->itemText(1), "Zeta");
  // The history lives in the user's configuration, not the program folder.
  EXPECT_EQ(SpectralCommentsDlg::HistoryPath().find(QEX_PROGRAM_DIR), std::string::npos);
  dlg.Protocol(0)->setCurrentText("");
  dlg.reject();
  std::string history = qextest::ReadFile(SpectralCommentsDlg::HistoryPath());
  EXPECT_NE(history.find("Last=\"Alpha\""), std::string::npos);
}

TEST(SpectraMacroManager, NewAfterAClickDoesNotWriteOverTheClickedFile) {
  rawtest::Workbench wb;
  std::string const folder = qextest::MakeTempDir("macros") + "/";
  SpectraMacro stored;
  stored.SetFFTSeconds(2.0);
  ASSERT_EQ(stored.SaveAs((folder + "Stored.smx").c_str()), 0);
  std::string const before = qextest::ReadFile(folder + "Stored.smx");
  qextest::WriteFile(folder + ".smx", "");

  SpectraMacro macro;
  std::list<SensorType const*> sensors;
  EventsManager events;
  TFormMacroSpectra form(nullptr, &macro, &events, sensors, 1, folder);
  ASSERT_EQ(form.ListBoxMacro->count(), 1);  // a name of only the extension is not listed
  EXPECT_FALSE(form.BitBtnEdit->isEnabled());
  form.ListBoxMacro->setCurrentRow(0);
  form.LoadSelected();
  EXPECT_EQ(macro.GetFFTSeconds(), 2.0);
  EXPECT_TRUE(form.BitBtnEdit->isEnabled());
  AnswerLater<TFormSpectrumMacro>([](TFormSpectrumMacro* d) {
    d->rbFFT[5]->setChecked(true);  // 16 s
    d->Compute();
  });
  form.New();
  EXPECT_EQ(qextest::ReadFile(folder + "Stored.smx"), before);

  // A file gone before its erase is reported.
  QFile::remove(QString::fromStdString(folder + "Stored.smx"));
  std::string reported;
  AnswerLater<QMessageBox>([&reported](QMessageBox* b) {
    AnswerLater<QMessageBox>([&reported](QMessageBox* error) {
      reported = error->text().toStdString();
      error->accept();
    });
    b->button(QMessageBox::Yes)->click();
  });
  form.Erase();
  EXPECT_NE(reported.find("Unable to delete"), std::string::npos) << reported;
}

TEST(SpectraMacroDialog, LoadsAndReadsTheMacro) {
  rawtest::Workbench wb;
  SpectraMacro macro;
  macro.SetFFTSeconds(3.0);
  std::list<SensorType const*> sensors;
  TFormSpectrumMacro d(nullptr, "", &macro, nullptr, sensors, 1);
  EXPECT_TRUE(d.rbFFT[6]->isChecked());
  EXPECT_EQ(d.ebCustomSeconds->text(), "3.0000000");
  d.ebCustomSeconds->setText("abc");
  EXPECT_EQ(d.GetFFTSeconds(), 1.0);
  EXPECT_EQ(d.ebNumSamples->text(), "1  (1)");
  qextest::SaveShot(&d, "spectral_macro_dialog");
}

// The rate is the first sensor's that has one: a computed sensor first in the
// list (of no acquisition rate) leaves the window its samples.
TEST(SpectraMacroDialog, TakesTheRateOfTheFirstSensorThatHasOne) {
  rawtest::Workbench wb;
  SensorType computed("GFP", 0, 0x20001, false, Sensor::Virtual);
  SensorType sensor("Cz", 256, 0x20001, true, Sensor::Physical);
  std::list<SensorType const*> sensors{&computed, &sensor};
  SpectraMacro macro;
  macro.SetFFTSeconds(1.0);
  TFormSpectrumMacro d(nullptr, "", &macro, nullptr, sensors, 1);
  EXPECT_EQ(d.ebNumSamples->text(), "256  (256)");
}

// At 500 Hz a 1 s window is what the spectra are computed on: 500 samples,
// 1 Hz bins, no padding. A window longer than the recording is refused with
// a message: the dialog stays, the macro keeps its window and the bad one is
// never stored as the next default.
TEST(SpectraMacroDialog, ShowsTheComputationAndRefusesAWindowLongerThanTheRecording) {
  rawtest::Workbench wb;
  qextest::BoxRecorder boxes;
  SensorType sensor("Cz", 500, 0x20001, true, Sensor::Physical);
  std::list<SensorType const*> sensors{&sensor};
  EventsManager events;
  {
    SpectraMacro macro;
    macro.SetFFTSeconds(1.0);
    TFormSpectrumMacro d(nullptr, "", &macro, &events, sensors, 1);
    d.SetRecordingSamples(4 * 500);
    EXPECT_EQ(d.ebNumSamples->text(), "500  (500)");
    EXPECT_EQ(d.ebResolution->text(), "1.00000");
    EXPECT_EQ(d.ebPadding->text(), "0  (0%)");
    d.rbFFT[6]->setChecked(true);
    d.ebCustomSeconds->setText("10");
    d.BitBtnCompute->click();
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_NE(
        boxes.boxes[0].text.find("The FFT window (5000 samples) is longer than the recording (2000 samples)"),
        std::string::npos)
        << boxes.boxes[0].text;
    EXPECT_NE(d.result(), QDialog::Accepted);
    EXPECT_EQ(macro.GetFFTSeconds(), 1.0);
    d.ebCustomSeconds->setText("4");
    d.BitBtnCompute->click();
    EXPECT_EQ(d.result(), QDialog::Accepted);
    EXPECT_EQ(macro.GetFFTSeconds(), 4.0);
  }
  // The last macro gone is the next default: the window that fits.
  EXPECT_EQ(SpectraMacro().GetFFTSeconds(), 4.0);
}

TEST(BCIPage, RegressionEqualsScipyAndSavesItsFits) {
  rawtest::Workbench wb;
  SPECT::GetGlobals()->SetMeasEntity(SPECT::Entity::Power);
  // The recording of the spectral analysis' own reference (3 sensors, 16 s
  // at 128 Hz); 1 s windows at 0, 2, 4, 6 s are class -1, at 8 .. 14 s +1.
  std::vector<std::vector<float>> data(3, std::vector<float>(2048));
  std::ifstream in(Here("../freqstore/spectra_input.f32"), std::ios::binary);
  for (auto& row : data)
    in.read(reinterpret_cast<char*>(row.data()), static_cast<std::streamsize>(row.size() * 4));
  ASSERT_TRUE(in);
  qextest::SyntheticSpec spec;
  spec.rate = 128;
  spec.seconds = 16;
  spec.sensors = qextest::EEGSensors(3);
  spec.value = [data](int s, long long k) {
    return k >= 0 && k < 2048 ? data[static_cast<size_t>(s)][static_cast<size_t>(k)] : 0.0f;
  };
  for (unsigned t : {0u, 2u, 4u, 6u}) spec.events.push_back({"A", Event::Class::State, t * 128, 128});
  for (unsigned t : {8u, 10u, 12u, 14u}) spec.events.push_back({"B", Event::Class::State, t * 128, 128});
  qextest::SyntheticRecording rec(spec);
  ASSERT_EQ(rec.Open(), 0);
  SpectraMgr mgr(GW().GetPlatform(), SpectraMgr::TTestPerInterval, nullptr);
  auto add = [&](char const* name, int contrast) {
    SpectraMacro m;
    m.SetFFTSeconds(1.0);
    m.SetOverlapPerc(0);
    m.SetTimeIntervalSelectMode(SpectraMacro::ByStateEvents);
    m.SetRejectEventsList({});
    m.SetAcceptStateList({name});
    m.SetContrastValue(contrast);
    SpectMacroResult* r = mgr.CreateNewSpectra(&m);
    r->ComputeFFT(&rec, nullptr);
    return r;
  };
  SpectMacroResult* a = add("A", -1);
  add("B", 1);
  mgr.SetMain(a);
  QWidget host;
  TFormListenerSpectraBCI page(&host, GW().GetPlatform(), &rec, &mgr);
  ASSERT_EQ(page.lvSecondaryList->topLevelItemCount(), 1);
  EXPECT_FALSE(page.BtnRegression->isEnabled());
  page.lvSecondaryList->topLevelItem(0)->setSelected(true);
  EXPECT_TRUE(page.BtnRegression->isEnabled());
  page.udLowFreq->setValue(0);
  page.udHighFreq->setValue(64);
  std::string const path = qextest::MakeTempDir("bci") + "/regressions.txt";
  int rows = 0, points = 0;
  bool descending = false;
  AnswerLater<TFormBCIResults>([&](TFormBCIResults* f) {
    EXPECT_EQ(f->RowCount(), 0);  // empty until "Fill Grid"
    f->FillGrid(true);
    rows = f->RowCount();
    f->ColumnClick(2);  // R, descending first
    descending = std::stod(f->CellText(0, 2)) >= std::stod(f->CellText(rows - 1, 2));
    f->SelectRow(0);
    points = f->PointCount();
    EXPECT_TRUE(f->SaveRegressions(path));
    qextest::SaveShot(f, "bci_results");
    f->accept();
  });
  EXPECT_EQ(page.Regression(), 0);
  int eeg = 0;
  for (auto const& [sensor, spectrum] : a->GetSensSpectra()) eeg += sensor->GetType() == 0x20001;
  EXPECT_EQ(rows, 63 * eeg);
  EXPECT_TRUE(descending);
  EXPECT_EQ(points, 8);

  std::map<std::string, int> index;
  for (int i = 0; i < 3; ++i) index[rec.Sensor(i)->GetName()] = i;
  std::map<std::pair<int, int>, std::array<double, 3>> ref;
  std::ifstream refIn(Here("bci_reference.txt"));
  for (int s, k; refIn >> s >> k;) refIn >> ref[{s, k}][0] >> ref[{s, k}][1] >> ref[{s, k}][2];
  ASSERT_EQ(ref.size(), 189u);
  std::ifstream saved(path);
  std::string header;
  std::getline(saved, header);
  EXPECT_EQ(header, "Sensor\tFreq\tA\tR\tObs\tK");
  int checked = 0;
  std::vector<std::string> order;
  for (std::string name; saved >> name;) {
    double freq, slope, r, intercept;
    int obs;
    saved >> freq >> slope >> r >> obs >> intercept;
    if (order.empty() || order.back() != name) order.push_back(name);
    if (!index.count(name)) continue;  // the recording's derived sensors
    auto const& want = ref.at({index.at(name), static_cast<int>(freq)});
    EXPECT_NEAR(slope, want[0], 2e-5 * std::fabs(want[0]) + 1e-9) << name << " " << freq;
    EXPECT_NEAR(intercept, want[1], 2e-5 * std::fabs(want[1]) + 1e-9) << name << " " << freq;
    EXPECT_NEAR(r, want[2], 2e-5 * std::fabs(want[2]) + 1e-9) << name << " " << freq;
    EXPECT_EQ(obs, 8);
    ++checked;
  }
  // The fits come sensor after sensor as the recording orders its sensors.
  std::vector<std::string> sensorOrder;
  for (SensorType const* sensor : a->GetSensorsInOrder())
    if (sensor->GetType() == 0x20001) sensorOrder.push_back(sensor->GetName());
  EXPECT_EQ(order, sensorOrder);
  EXPECT_EQ(checked, 189);

  // Without fits only the header is written.
  std::list<BCIReg> none;
  std::list<SpectMacroResult*> results{a};
  TFormBCIResults empty(nullptr, &none, &results);
  ASSERT_TRUE(empty.SaveRegressions(path));
  EXPECT_EQ(qextest::ReadFile(path), "Sensor\tFreq\tA\tR\tObs\tK\n");
  EXPECT_FALSE(empty.SaveRegressions("/nonexistent-folder/x.txt"));
  SPECT::GetGlobals()->SetMeasEntity(SPECT::Entity::Amplitude);
}

namespace {
// The item of the window's menu as the user sees it when the menu opens.
QAction* Item(SpectrumWindow& w, int id) {
  QMenu* menu = w.window->GetChildMenu();
  Q_EMIT menu->aboutToShow();
  return widgetextras::FindCommand(menu, id);
}
// Chooses the item in the frame's menu bar.
void Choose(SpectrumWindow& w, int id) {
  QAction* a = widgetextras::FindCommand(w.wb.frame()->GetMenu(), id);
  ASSERT_NE(a, nullptr) << id;
  a->trigger();
  QApplication::processEvents();
}
}  // namespace

TEST(SpectrumWindow, MenuShowsCheckMarksAndDisabledItems) {
  SpectrumWindow w;
  w.window->SetGrid(4, 4);
  struct Case {
    int id;
    bool enabled, checked;
  };
  auto expect = [&](std::vector<Case> const& cases, char const* when) {
    for (Case const& c : cases) {
      QAction* a = Item(w, c.id);
      ASSERT_NE(a, nullptr) << c.id;
      EXPECT_EQ(a->isEnabled(), c.enabled) << when << ": " << a->text().toStdString();
      EXPECT_EQ(a->isCheckable() && a->isChecked(), c.checked) << when << ": " << a->text().toStdString();
    }
  };
  expect({{Spectrum::CM_MEAN, true, true},
          {Spectrum::CM_TIMEFREQ, false, false},
          {Spectrum::CM_CSA, true, false},
          {Spectrum::CM_GRID, true, true},
          {Spectrum::CM_SCALP, true, false},
          {Spectrum::CM_PREVIOUS, false, false},
          {Spectrum::CM_NEXT, true, false},
          {Spectrum::CM_NORM_NONE, true, true},
          {Spectrum::CM_ENTITY + static_cast<int>(SPECT::Entity::CoherMod), true, false},
          {Spectrum::CM_SAVE_LAUNCH, false, false},
          {Spectrum::CM_COMMON, true, w.window->IsCommonScale()}},
         "at start");
  const bool points = GetSpectrumDisplay().ShowPoints;
  EXPECT_EQ(Item(w, Spectrum::CM_SHOW_POINTS)->isChecked(), points);

  Choose(w, Spectrum::CM_CSA);
  Choose(w, Spectrum::CM_NEXT);
  Choose(w, Spectrum::CM_NORM_DB);
  Choose(w, Spectrum::CM_SHOW_POINTS);
  expect({{Spectrum::CM_MEAN, true, false},
          {Spectrum::CM_CSA, true, true},
          {Spectrum::CM_PREVIOUS, true, false},
          {Spectrum::CM_NORM_NONE, true, false},
          {Spectrum::CM_NORM_DB, true, true},
          {Spectrum::CM_ENTITY + static_cast<int>(SPECT::Entity::CoherMod), false, false},
          {Spectrum::CM_ENTITY + static_cast<int>(SPECT::Entity::CoherPhase), false, false},
          {Spectrum::CM_SHOW_POINTS, true, !points}},
         "after CSA, Next, dB and Show Points");

  Choose(w, Spectrum::CM_NORM_NONE);
  Choose(w, Spectrum::CM_SCALP);
  Choose(w, Spectrum::CM_ENTITY + static_cast<int>(SPECT::Entity::CoherMod));
  expect({{Spectrum::CM_SCALP, true, true},
          {Spectrum::CM_GRID, true, false},
          {Spectrum::CM_TABLE, false, false},
          {Spectrum::CM_ENTITY + static_cast<int>(SPECT::Entity::CoherMod), true, true},
          {Spectrum::CM_ENTITY + static_cast<int>(SPECT::Entity::Amplitude), true, false},
          {Spectrum::CM_NORM_F, false, false},
          {Spectrum::CM_NORM_SQRTF, false, false}},
         "after scalp view and coherence");
  // The display settings are shared by every spectrum window: leave them as found.
  Choose(w, Spectrum::CM_ENTITY + static_cast<int>(SPECT::Entity::Amplitude));
  Choose(w, Spectrum::CM_SHOW_POINTS);
  Choose(w, Spectrum::CM_MEAN);
  Choose(w, Spectrum::CM_GRID);
  if (w.window->IsCommonScale()) Choose(w, Spectrum::CM_COMMON);
}

TEST(SpectrumWindow, SaveSpectraSaysWhereTheFileWent) {
  SpectrumWindow w;
  std::string const dir = qextest::MakeTempDir("saywhere");
  GW().GetPlatform()->WriteCfgString("Spectrum", "SaveDir", dir.c_str());
  rawtest::Boxes boxes;
  AnswerLater<QFileDialog>([&](QFileDialog* d) {
    AnswerLater<SpectralCommentsDlg>([](SpectralCommentsDlg* c) {
      c->Protocol(0)->setCurrentText("Sleep/Night");
      c->accept();
    });
    static_cast<QDialog*>(d)->accept();
  });
  Choose(w, Spectrum::CM_SAVE);
  std::string said;
  for (auto const& box : boxes.boxes)
    if (box.text.find("saved to") != std::string::npos) said = box.text;
  ASSERT_FALSE(said.empty()) << "the save said nothing";
  std::string const path = said.substr(said.find('\n') + 1);
  EXPECT_NE(path.find("/Sleep_Night/"), std::string::npos) << path;
  EXPECT_TRUE(QFile::exists(QString::fromStdString(path))) << path;
}

TEST(SpectraMacroManager, DamagedMacroIsReportedAndShowsTheDefaults) {
  rawtest::Workbench wb;
  std::string const folder = qextest::MakeTempDir("damaged") + "/";
  SpectraMacro good;
  good.SetFFTSeconds(4.0);
  good.SetDSPWindowStr("Hamming");
  ASSERT_EQ(good.SaveAs((folder + "Good.smx").c_str()), 0);
  qextest::WriteFile(folder + "Broken.smx", "<DOC><SpectraMacro fFFTSeconds=\"8\"");
  SpectraMacro macro;
  std::list<SensorType const*> sensors;
  EventsManager events;
  TFormMacroSpectra form(nullptr, &macro, &events, sensors, 1, folder);
  form.show();
  QApplication::processEvents();
  ASSERT_EQ(form.ListBoxMacro->count(), 2);
  auto click = [&](int row) {
    QListWidgetItem* item = form.ListBoxMacro->item(row);
    QTest::mouseClick(form.ListBoxMacro->viewport(), Qt::LeftButton, Qt::NoModifier,
                      form.ListBoxMacro->visualItemRect(item).center());
    QApplication::processEvents();
  };
  rawtest::Boxes boxes;
  click(1);  // Good
  EXPECT_EQ(macro.GetFFTSeconds(), 4.0);
  EXPECT_TRUE(boxes.boxes.empty());
  click(0);  // Broken
  EXPECT_TRUE(boxes.Saw("could not be read"));
  EXPECT_EQ(macro.GetFFTSeconds(), 1.0);
  EXPECT_EQ(macro.GetDSPWindowStr(), "Rectangular");
  EXPECT_EQ(macro.GetFileName(), "");
  EXPECT_EQ(form.windowTitle().toStdString(), "Spectra Manager (Default)");
  std::ostringstream defaults;
  macro.GetLongDescrStr(defaults);
  EXPECT_EQ(form.Memo1->toPlainText().toStdString(), defaults.str());
  qextest::SaveShot(&form, "spectra_manager_damaged_macro");
  form.close();
}

namespace {

// The vertical axis' labels of the boxes as drawn on `texts` (in device
// pixels, `scale` of the boxes' own). Each must lie in its box, left of the
// plot area: over it they cover the curves, past the box's edge the box to the
// left paints over them. Returns how many there are.
int CheckVerticalLabels(Spectrum* window, qextest::TextCapture const& texts, double scale,
                        std::string const& where) {
  int labels = 0;
  QTransform const toBoxes = QTransform::fromScale(1 / scale, 1 / scale);
  for (SpectrumPlotBox const& box : window->Boxes()) {
    if (!box.GetMain()) continue;
    QRect const r = box.GetRect();
    QRect const plot = box.PlotArea();
    EXPECT_TRUE(box.LabelsShown()) << where;
    for (auto const& [row, label] : box.VertLabels()) {
      // The label is by its tick's row, near the box's left edge.
      bool found = false;
      for (auto const& t : texts.texts) {
        QRectF const at = toBoxes.mapRect(t.box);
        if (t.text != label.toStdString() || std::abs(at.center().y() - row) > std::max(3.0, at.height()) ||
            at.right() < r.left() - 0.5 * r.width() || at.left() > plot.left() + 0.2 * plot.width())
          continue;
        found = true;
        ++labels;
        EXPECT_LE(at.right(), plot.left() + 0.5) << where << ": " << t.text << " over the plot";
        EXPECT_GE(at.left(), r.left() - 0.5)
            << where << ": " << t.text << " reaches into the box to the left";
      }
      EXPECT_TRUE(found) << where << ": " << label.toStdString() << " not drawn";
    }
  }
  return labels;
}

}  // namespace

// The labels of five characters ("125.0", "12.50") in the boxes of a dense
// grid beside the side bar: the plot's left edge makes room for them, on
// screen and on the printed page.
TEST(SpectrumWindow, VerticalLabelsLieLeftOfThePlotsOnScreenAndPage) {
  SpectrumWindow w;
  ASSERT_TRUE(GetSpectrumDisplay().ShowAxesText);
  ASSERT_TRUE(w.window->GetSideBar() && w.window->GetSideBar()->isVisible());
  for (unsigned n : {2u, 4u, 5u}) {
    w.window->SetGrid(n, n);
    // Down stretches the vertical range: the labels grow to hundreds.
    for (int i = 0; i < 8; ++i) QTest::keyClick(w.window, Qt::Key_Down);
    std::string const grid = std::to_string(n) + "x" + std::to_string(n);
    qextest::TextCapture screen(w.window->width(), w.window->height());
    w.window->render(&screen);
    size_t widest = 0;
    for (auto const& t : screen.texts)
      if (QString::fromStdString(t.text).contains('.')) widest = std::max(widest, t.text.size());
    EXPECT_GE(widest, 5u) << grid << ": no label of five characters";
    EXPECT_GT(CheckVerticalLabels(w.window, screen, 1.0, grid + " on screen"), 3 * static_cast<int>(n));
    w.Shot(("spectrum_axis_labels_" + grid).c_str());

    // File > Print's page: the view drawn into the page measured in screen
    // pixels and scaled onto the printer's.
    MyPrinter printer;
    QSize const page = printer.pageLayout().paintRectPixels(printer.resolution()).size();
    qextest::TextCapture paper(page.width(), page.height());
    {
      QPainter dc(&paper);
      LyrPrintOut printout("-", w.window, &printer, true);
      printout.SetPrintParams(&dc, page, printer.resolution(), printer.resolution());
      printout.BeginPrinting();
      QRect all(QPoint(0, 0), page);
      printout.PrintPage(1, all, 3);
    }
    QSize const screenPage = LyrPrintOut::PageInScreenPixels(
        page, printer.resolution(), printer.resolution(), w.window->logicalDpiX(), w.window->logicalDpiY());
    EXPECT_GT(CheckVerticalLabels(w.window, paper, static_cast<double>(page.width()) / screenPage.width(),
                                  grid + " on paper"),
              3 * static_cast<int>(n));
    for (int i = 0; i < 8; ++i) QTest::keyClick(w.window, Qt::Key_Up);
  }
}

// "Show t-test" with a secondary spectrum chosen in the side bar: the p-value
// curve comes with a scale of its own by the right edge of every plot, its
// top the threshold the curve is cut at.
TEST(SpectrumWindow, TheTTestCurveHasItsOwnScale) {
  SpectrumWindow w;
  SpectraMacro macro;
  macro.SetFFTSeconds(1.0);
  macro.SetOverlapPerc(0);
  macro.SetDSPWindowStr("Hanning");
  macro.SetColor(0x00C000);
  macro.SetTimeIntervalSelectMode(SpectraMacro::AllRecording);
  SpectMacroResult* other = w.mgr->CreateNewSpectra(&macro);
  other->ComputeFFT(w.rec.get(), nullptr);
  w.window->SetGrid(2, 2);
  TFormListenerSpectra1* page = w.window->GetSpectraPage();
  ASSERT_NE(page, nullptr);
  page->SomethingChanged();
  ASSERT_EQ(page->lvSecondaryList->topLevelItemCount(), 1);
  page->lvSecondaryList->topLevelItem(0)->setSelected(true);
  ASSERT_TRUE(page->cbStat->isChecked());
  ASSERT_TRUE(w.mgr->IsStatisticsEnabled());
  qextest::TextCapture screen(w.window->width(), w.window->height());
  w.window->render(&screen);
  int scales = 0;
  for (SpectrumPlotBox const& box : w.window->Boxes()) {
    if (!box.GetMain()) continue;
    QRect const r = box.GetRect();
    // The right half of the plot.
    QRectF const right(r.left() + 0.5 * r.width(), r.top(), 0.5 * r.width(), r.height());
    bool top = false, middle = false;
    for (auto const& t : screen.Within(right)) {
      top |= t.text == "p \u2265 0.05";
      middle |= t.text == "0.025";
    }
    scales += top && middle;
  }
  EXPECT_EQ(scales, 4);
  w.Shot("spectrum_ttest_scale");
}

// The Spectra Manager brought up by the page's "New..." as a user meets it:
// Enter chooses the clicked macro (OK is the default button) and, asked
// whether to delete a file, Enter answers No. No key may cost the file.
TEST(SpectraMacroManager, EnterChoosesAndNeverErases) {
  SpectrumWindow w;
  TFormListenerSpectra1* page = w.window->GetSpectraPage();
  ASSERT_NE(page, nullptr);
  std::string path;
  bool chose = false, asked = false;
  AnswerLater<TFormMacroSpectra>([&](TFormMacroSpectra* manager) {
    path = manager->Folder() + "Default.smx";
    SpectraMacro stored;
    stored.SetFFTSeconds(2.0);
    ASSERT_EQ(stored.SaveAs(path.c_str()), 0);
    manager->FillList();
    // The question a wrong button would bring up is answered as the user
    // would, with Enter.
    AnswerLater<QMessageBox>(
        [&](QMessageBox* question) {
          asked = true;
          qextest::PressAtFocus(Qt::Key_Return);
          if (question->isVisible()) question->reject();
        },
        10, QDeadlineTimer(300));
    QApplication::setActiveWindow(manager);
    QApplication::processEvents();
    qextest::PressAtFocus(Qt::Key_Return);
    QTest::qWait(400);
    chose = manager->ResultCode == 1;
    if (manager->isVisible()) manager->reject();
  });
  size_t const before = w.mgr->Size();
  page->BtnSpectraNew->click();
  QApplication::processEvents();
  EXPECT_FALSE(asked) << "Enter asked to delete a macro file";
  EXPECT_TRUE(chose);
  EXPECT_EQ(w.mgr->Size(), before + 1);
  EXPECT_TRUE(QFile::exists(QString::fromStdString(path)));

  // "Erase" clicked: Enter at the question keeps the file.
  asked = false;
  AnswerLater<TFormMacroSpectra>([&](TFormMacroSpectra* manager) {
    manager->ListBoxMacro->setCurrentRow(0);
    AnswerLater<QMessageBox>([&](QMessageBox* question) {
      asked = true;
      QApplication::setActiveWindow(question);
      qextest::PressAtFocus(Qt::Key_Return);
      if (question->isVisible()) question->reject();
    });
    manager->BitBtnErase->click();
    manager->reject();
  });
  page->BtnSpectraNew->click();
  QApplication::processEvents();
  EXPECT_TRUE(asked);
  EXPECT_TRUE(QFile::exists(QString::fromStdString(path)));
  QFile::remove(QString::fromStdString(path));
}

// "S2" clicked in the Spectra Manager and OK: the new spectrum is S2's, and
// the user's "Default" macro file is left as it was. OK rewrote Default.smx
// with S2's settings, so that both spectra were then Default's.
TEST(SpectraMacroManager, ChoosingAMacroKeepsTheDefaultMacroFile) {
  SpectrumWindow w;
  TFormListenerSpectra1* page = w.window->GetSpectraPage();
  ASSERT_NE(page, nullptr);
  std::string folder, kept, written;
  bool chose = false;
  AnswerLater<TFormMacroSpectra>([&](TFormMacroSpectra* manager) {
    folder = manager->Folder();
    kept = qextest::ReadFile(folder + "Default.smx");
    SpectraMacro stored;
    stored.SetFFTSeconds(2.0);
    ASSERT_EQ(stored.SaveAs((folder + "Default.smx").c_str()), 0);
    written = qextest::ReadFile(folder + "Default.smx");
    stored.SetFFTSeconds(0.5);
    stored.SetOverlapPerc(50);
    ASSERT_EQ(stored.SaveAs((folder + "S2.smx").c_str()), 0);
    manager->FillList();
    QList<QListWidgetItem*> const s2 = manager->ListBoxMacro->findItems("S2", Qt::MatchExactly);
    ASSERT_EQ(s2.size(), 1);
    QListWidget* list = manager->ListBoxMacro;
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(s2.front()).center());
    rawtest::ButtonOf(manager, "OK")->click();
    chose = manager->ResultCode == 1;
  });
  page->BtnSpectraNew->click();
  QApplication::processEvents();
  ASSERT_TRUE(chose);
  ASSERT_EQ(w.mgr->Size(), 2u);
  SpectMacroResult* made = *std::next(w.mgr->begin());
  EXPECT_EQ(made->GetName(), "S2");
  EXPECT_DOUBLE_EQ(made->GetMacro().GetFFTSeconds(), 0.5);
  EXPECT_EQ(qextest::ReadFile(folder + "Default.smx"), written) << "the Default macro was overwritten";
  EXPECT_EQ(page->lvMainList->findItems("S2", Qt::MatchExactly).size(), 1);
  QFile::remove(QString::fromStdString(folder + "S2.smx"));
  if (!kept.empty()) qextest::WriteFile(folder + "Default.smx", kept);
}

namespace {

// The numpy-made recording of the spectral references, with state events "A"
// at 0, 2, 4, 6 s and "B" at 8, 10, 12, 14 s, each one window of 1 s.
std::string const kReferences = std::string(QEX_TEST_SOURCE_DIR) + "/../freqstore";
qextest::SyntheticSpec TwoConditions() {
  auto spec = fstest::SpecOf(fstest::ReadInput(kReferences), 128);
  for (unsigned t : {0u, 2u, 4u, 6u}) spec.events.push_back({"A", Event::Class::State, t * 128, 128});
  for (unsigned t : {8u, 10u, 12u, 14u}) spec.events.push_back({"B", Event::Class::State, t * 128, 128});
  return spec;
}
SpectraMacro ConditionMacro(char const* state, unsigned color) {
  SpectraMacro m = fstest::Macro(1.0, 0, SpectraMacro::ByStateEvents);
  m.SetDSPWindowStr("Rectangular");
  m.SetAcceptStateList({state});
  m.SetColor(color);
  return m;
}

// Clicks a row of a list as a user does.
void ClickRow(QTreeWidget* list, int row) {
  QTreeWidgetItem* item = list->topLevelItem(row);
  ASSERT_NE(item, nullptr);
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(item).center());
  QApplication::processEvents();
}

// The spectra page on a grid of `grid` by `grid`, the first secondary spectrum
// chosen to be compared with the main one; null when the window has no page.
TFormListenerSpectra1* CompareWithTheFirstSecondary(SpectrumWindow& w, int grid) {
  w.window->SetGrid(grid, grid);
  TFormListenerSpectra1* page = w.window->GetSpectraPage();
  if (page == nullptr) return nullptr;
  page->SomethingChanged();
  ClickRow(page->lvSecondaryList, 0);
  return page;
}
}  // namespace

// Two results of "A" compared with "Show t-test": "Edit..." makes the main
// one the windows of "B", and the p curve shown follows, to scipy's figures
// of "A" against "B"; "Process" keeps it so.
TEST(SpectrumWindow, TheTTestCurveFollowsAnEditedResult) {
  fstest::Reference ref = fstest::ReadReference(kReferences);
  ASSERT_EQ(ref["p"].size(), 63u);
  SpectrumWindow w(SpectraMgr::TTest, false, TwoConditions(), ConditionMacro("A", 0xC00000));
  SpectraMacro second = ConditionMacro("A", 0x00C000);
  SpectMacroResult* other = w.mgr->CreateNewSpectra(&second);
  other->ComputeFFT(w.rec.get(), nullptr);
  w.mgr->SetMain(w.main);
  w.window->SetGrid(1, 1);
  TFormListenerSpectra1* page = w.window->GetSpectraPage();
  ASSERT_NE(page, nullptr);
  page->SomethingChanged();
  ASSERT_EQ(page->lvSecondaryList->topLevelItemCount(), 1);
  ClickRow(page->lvSecondaryList, 0);
  ASSERT_EQ(w.mgr->GetSecondary(), other);
  ASSERT_TRUE(page->cbStat->isChecked());
  // The p values the box's curve is drawn from, after a paint.
  auto shown = [&]() -> std::vector<double> {
    w.window->repaint();
    QApplication::processEvents();
    auto const* chn = dynamic_cast<SpectrumChn const*>(w.window->Boxes().front().GetMain());
    SpectraMgr::FloatArray const* p = chn ? w.mgr->GetP(chn->GetChn()) : nullptr;
    return p ? std::vector<double>(std::begin(*p), std::end(*p)) : std::vector<double>();
  };
  std::vector<double> p = shown();
  ASSERT_GE(p.size(), 64u);
  for (int k = 1; k < 64; ++k) EXPECT_NEAR(p[static_cast<size_t>(k)], 1.0, 1e-5) << k;  // the same windows

  AnswerLater<TFormSpectrumMacro>([](TFormSpectrumMacro* d) {
    d->lvStateAccept->clearSelection();
    for (QTreeWidgetItem* item : d->lvStateAccept->findItems("B", Qt::MatchExactly)) item->setSelected(true);
    d->BitBtnCompute->click();
  });
  page->BtnEdit->click();
  QApplication::processEvents();
  ASSERT_EQ(w.main->GetMacro().GetAcceptStateList(), SpectraMacro::NameSet{"B"});
  for (bool processed : {false, true}) {
    if (processed) page->BtnErpProcess->click();
    p = shown();
    ASSERT_GE(p.size(), 64u);
    for (int k = 1; k < 64; ++k)
      EXPECT_NEAR(p[static_cast<size_t>(k)], ref["p"].at(k), 1e-4 * std::max(ref["p"].at(k), 1e-2))
          << k << (processed ? " after Process" : " after Edit...");
  }
}

namespace {

// The red pixels of the statistics curve in a part of a box's plot on screen,
// given as fractions of the plot's width and height from its top left; the
// statistics scale by the plot's right edge is red too.
int RedPixels(Spectrum* window, SpectrumPlotBox const& box, QRectF const& part) {
  QImage image(window->size(), QImage::Format_RGB32);
  window->render(&image);
  QRect const r = box.GetRect();
  double const x0 = r.left() + psdkit::kLeft * r.width(), y0 = r.top() + psdkit::kTop * r.height();
  double const w = psdkit::kWidth * r.width(), h = psdkit::kHeight * r.height();
  QRect const plot(
      QPoint(static_cast<int>(x0 + part.left() * w) - 1, static_cast<int>(y0 + part.top() * h) + 2),
      QPoint(static_cast<int>(x0 + part.right() * w), static_cast<int>(y0 + part.bottom() * h)));
  int red = 0;
  for (int y = plot.top(); y <= plot.bottom(); ++y)
    for (int x = plot.left(); x <= plot.right(); ++x) {
      QColor const c = image.pixelColor(x, y);
      red += c.red() > 200 && c.green() < 60 && c.blue() < 60;
    }
  return red;
}

// The texts of the window as it paints on screen.
std::vector<std::string> ScreenTexts(Spectrum* window) {
  qextest::TextCapture screen(window->width(), window->height());
  window->render(&screen);
  std::vector<std::string> out;
  for (auto const& t : screen.texts) out.push_back(t.text);
  return out;
}
bool Shows(std::vector<std::string> const& texts, std::string const& text) {
  return std::find(texts.begin(), texts.end(), text) != texts.end();
}

}  // namespace

// A main spectrum of one FFT window (the 4 s of "Rest") against one of four
// (the 16 s in 4 s windows): no t-test is possible, and the page says so
// instead of unticking the box without a word; nothing of a p curve is
// drawn, even after a click on the box.
TEST(SpectrumWindow, NoTTestOfASingleWindowIsSaidAndNotDrawn) {
  SpectraMacro rest = HanningMacro();
  rest.SetFFTSeconds(4.0);
  rest.SetOverlapPerc(0);
  rest.SetTimeIntervalSelectMode(SpectraMacro::ByStateEvents);
  rest.SetAcceptStateList({"Rest"});
  SpectrumWindow w(SpectraMgr::TTest, false, TenHertz(), rest);
  ASSERT_EQ(w.main->GetFFTCount(), 1u);
  SpectraMacro all = HanningMacro();
  all.SetFFTSeconds(4.0);
  all.SetOverlapPerc(0);
  all.SetColor(0x00A000);
  SpectMacroResult* other = w.mgr->CreateNewSpectra(&all);
  other->ComputeFFT(w.rec.get(), nullptr);
  ASSERT_EQ(other->GetFFTCount(), 4u);
  w.mgr->SetMain(w.main);
  // Without the measures table, whose band names are coloured.
  w.window->SetGrid(3, 3);
  TFormListenerSpectra1* page = w.window->GetSpectraPage();
  ASSERT_NE(page, nullptr);
  page->SomethingChanged();
  ASSERT_EQ(page->lvSecondaryList->topLevelItemCount(), 1);
  ClickRow(page->lvSecondaryList, 0);
  ASSERT_EQ(w.mgr->GetSecondary(), other);
  EXPECT_FALSE(page->cbStat->isChecked());
  EXPECT_TRUE(page->lblStatNote->isVisible());
  EXPECT_TRUE(page->lblStatNote->text().startsWith("No t-test is possible: the main spectrum"))
      << page->lblStatNote->text().toStdString();
  EXPECT_TRUE(page->lblStatNote->text().contains("holds 1 FFT window;"))
      << page->lblStatNote->text().toStdString();
  QTest::mouseClick(page->cbStat, Qt::LeftButton, {}, QPoint(6, page->cbStat->height() / 2));
  QApplication::processEvents();
  std::vector<std::string> const texts = ScreenTexts(w.window);
  EXPECT_FALSE(Shows(texts, "p \u2265 0.05")) << "a p scale is drawn";
  for (SpectrumPlotBox const& box : w.window->Boxes())
    if (box.GetMain()) EXPECT_EQ(RedPixels(w.window, box, QRectF(0, 0, 0.7, 0.85)), 0);
  w.Shot("spectrum_no_ttest_of_one_window");
}

// A second result beside the main one, of Hanning windows without overlap drawn in green; the
// main result stays the main one.
SpectMacroResult* AddHanningWithoutOverlap(SpectrumWindow& w) {
  SpectraMacro macro = HanningMacro();
  macro.SetOverlapPerc(0);
  macro.SetColor(0x00A000);
  SpectMacroResult* other = w.mgr->CreateNewSpectra(&macro);
  other->ComputeFFT(w.rec.get(), nullptr);
  w.mgr->SetMain(w.main);
  return other;
}

// "Show Ratio": the spectra have no 0 Hz bin (0 / 0), which has no ratio and
// is not drawn; it read as "ratio >= 20", a red line from the plot's top at
// 0 Hz down to the ratio of 1 the other bins have.
TEST(SpectrumWindow, UndefinedRatioBinsAreNotDrawn) {
  SpectrumWindow w;
  AddHanningWithoutOverlap(w);
  // Without the measures table, whose band names are coloured.
  w.window->SetGrid(3, 3);
  TFormListenerSpectra1* page = w.window->GetSpectraPage();
  ASSERT_NE(page, nullptr);
  page->SomethingChanged();
  ASSERT_EQ(page->lvSecondaryList->topLevelItemCount(), 1);
  ClickRow(page->lvSecondaryList, 0);
  // The ratio alone.
  if (page->cbStat->isChecked())
    QTest::mouseClick(page->cbStat, Qt::LeftButton, {}, QPoint(6, page->cbStat->height() / 2));
  QTest::mouseClick(page->cbSpectRatio, Qt::LeftButton, {}, QPoint(6, page->cbSpectRatio->height() / 2));
  QApplication::processEvents();
  ASSERT_TRUE(w.mgr->IsRatioEnabled());
  ASSERT_FALSE(w.mgr->IsStatisticsEnabled());
  SpectrumPlotBox const& box = w.window->Boxes().front();
  auto const* chn = dynamic_cast<SpectrumChn const*>(box.GetMain());
  ASSERT_NE(chn, nullptr);
  SpectraMgr::FloatArray const* ratio = w.mgr->GetRatio(chn->GetChn());
  ASSERT_NE(ratio, nullptr);
  ASSERT_TRUE(std::isnan((*ratio)[0]));
  EXPECT_NEAR((*ratio)[3], 1.0, 0.2);
  // Nothing red above the ratios of 1 (a twentieth of the plot's height from
  // its bottom), the curve below.
  EXPECT_EQ(RedPixels(w.window, box, QRectF(0, 0, 0.7, 0.85)), 0);
  EXPECT_GT(RedPixels(w.window, box, QRectF(0, 0.85, 0.7, 0.15)), 0);
  w.Shot("spectrum_ratio_without_0_hz");
}

// Two spectra made with "New..." and the Spectra Manager's OK, as a user
// compares them: each has a name and a colour of its own, in the lists and
// in a legend below the plots.
TEST(SpectrumWindow, ComparedResultsAreToldApart) {
  SpectrumWindow w;
  TFormListenerSpectra1* page = w.window->GetSpectraPage();
  ASSERT_NE(page, nullptr);
  for (int i = 0; i < 2; ++i) {
    bool asked = false;
    rawtest::AcceptSpectraManager(&asked);
    page->BtnSpectraNew->click();
    QApplication::processEvents();
    ASSERT_TRUE(asked);
    page->BtnErpProcess->click();
    QApplication::processEvents();
  }
  ASSERT_EQ(w.mgr->Size(), 3u);
  SpectMacroResult* first = *std::next(w.mgr->begin());
  SpectMacroResult* second = *std::next(w.mgr->begin(), 2);
  // The window's own result is the first "Default".
  ASSERT_EQ(w.main->GetName(), "Default");
  EXPECT_EQ(first->GetName(), "Default (2)");
  EXPECT_EQ(second->GetName(), "Default (3)");
  std::set<unsigned> const colors{w.main->GetMacro().GetColor(), first->GetMacro().GetColor(),
                                  second->GetMacro().GetColor()};
  EXPECT_EQ(colors.size(), 3u);
  ASSERT_EQ(w.mgr->GetMain(), second);
  int row = -1;
  for (int i = 0; i < page->lvSecondaryList->topLevelItemCount(); ++i)
    if (page->lvSecondaryList->topLevelItem(i)->text(0) == "Default (2)") row = i;
  ASSERT_GE(row, 0);
  ClickRow(page->lvSecondaryList, row);
  ASSERT_EQ(w.mgr->GetSecondary(), first);
  std::vector<std::string> const texts = ScreenTexts(w.window);
  EXPECT_TRUE(Shows(texts, "Default (3)")) << "no legend";
  EXPECT_TRUE(Shows(texts, "Default (2)")) << "no legend";
  w.Shot("spectrum_two_results_legend");
}

// File > Print of two compared spectra, to a PDF file: the legend names the
// patient with the birth date, what is shown and the montage, and the p scale
// of the statistics curve; the same lines run upright by the right edge.
TEST(SpectrumWindow, ThePrintedLegendNamesTheRecordingAndTheScale) {
  SpectrumWindow w;
  w.rec->SetPatientBirthDate("1970-03-14");
  SpectMacroResult* other = AddHanningWithoutOverlap(w);
  TFormListenerSpectra1* page = CompareWithTheFirstSecondary(w, 2);
  ASSERT_NE(page, nullptr);
  ASSERT_EQ(w.mgr->GetSecondary(), other);
  std::string const dir = qextest::MakeTempDir("spectrumprint");
  std::string const pdf = dir + "spectrum.pdf";
  panekit::PrintDialogFn previous = panekit::SetPrintDialog([&](QPrinter& printer, QWidget*, int, int) {
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QString::fromStdString(pdf));
    return true;
  });
  w.window->setFocus();
  QApplication::processEvents();
  // The window's recording stands for the one a viewer opened, which File >
  // Print asks for.
  GW().m_bDataOpen = true;
  EXPECT_TRUE(w.wb.frame()->EvCommand(studio::CM_FILEPRINT));
  GW().m_bDataOpen = false;
  panekit::SetPrintDialog(previous);
  ASSERT_EQ(qextest::PdfPageCount(pdf), 1);
  std::string const text = qextest::CommandOutput("pdftotext -raw '" + pdf + "' -");
  std::string const montage = w.rec->GetTIT()->GetMtg()->GetName();
  std::string const first =
      "P01 (1970-03-14) " + w.mgr->GetCurrMeasEntityStr() + " " + montage + " p-scale: 0.05";
  // Below the boxes, and upright by their right edge (which the text reader
  // gives a word a line).
  EXPECT_NE(text.find(first), std::string::npos) << text;
  std::string upright = first;
  std::replace(upright.begin(), upright.end(), ' ', '\n');
  EXPECT_NE(text.find(upright), std::string::npos) << text;
  qextest::SaveShot(qextest::PdfPicture(pdf, 100), "printed_spectrum_page");
}

namespace {
// A click on the box itself, where the style draws it, as the user aims.
void ClickBox(QCheckBox* box) {
  QStyleOptionButton option;
  option.initFrom(box);
  option.text = box->text();
  QPoint const at = box->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, box).center();
  QWidget* hit = box->window()->childAt(box->mapTo(box->window(), at));
  EXPECT_EQ(hit, box) << "the box is covered";
  QTest::mouseClick(hit ? hit : box, Qt::LeftButton, {}, hit ? hit->mapFrom(box, at) : at);
  QApplication::processEvents();
}
}  // namespace

// One red curve tells how two spectra compare, on its own scale: ticking
// "Show Ratio" while the t-test is shown puts the ratio in its place and
// unticks "Show t-test", and the other way round; a refill of the page after
// a change of the spectra keeps what was ticked. Both stayed ticked while
// only the t-test was drawn.
TEST(SpectrumWindow, TheTickedComparisonIsTheOneDrawn) {
  SpectrumWindow w;
  AddHanningWithoutOverlap(w);
  TFormListenerSpectra1* page = CompareWithTheFirstSecondary(w, 3);
  ASSERT_NE(page, nullptr);
  ASSERT_TRUE(page->cbStat->isChecked());
  ASSERT_FALSE(page->cbSpectRatio->isChecked());

  ClickBox(page->cbSpectRatio);
  EXPECT_TRUE(page->cbSpectRatio->isChecked());
  EXPECT_FALSE(page->cbStat->isChecked());
  EXPECT_TRUE(w.mgr->IsRatioEnabled());
  EXPECT_FALSE(w.mgr->IsStatisticsEnabled());
  std::vector<std::string> texts = ScreenTexts(w.window);
  EXPECT_TRUE(Shows(texts, "ratio \u2265 20")) << "the ratio is not drawn";
  EXPECT_FALSE(Shows(texts, "p \u2265 0.05"));
  w.Shot("spectrum_ratio_ticked_after_ttest");
  page->SomethingChanged();
  EXPECT_FALSE(page->cbStat->isChecked()) << "ticked again beside the ratio";
  EXPECT_TRUE(page->cbSpectRatio->isChecked());

  ClickBox(page->cbStat);
  EXPECT_TRUE(page->cbStat->isChecked());
  EXPECT_FALSE(page->cbSpectRatio->isChecked());
  EXPECT_TRUE(w.mgr->IsStatisticsEnabled());
  EXPECT_FALSE(w.mgr->IsRatioEnabled());
  texts = ScreenTexts(w.window);
  EXPECT_TRUE(Shows(texts, "p \u2265 0.05"));
  EXPECT_FALSE(Shows(texts, "ratio \u2265 20"));
}

// The t-test switched off and on again by clicks on its box: the curve goes
// and comes back, and the box shows what is drawn; it stays while a
// secondary spectrum is compared with the main one chosen next.
TEST(SpectrumWindow, TheTTestBoxTakesClicksOnItsBoxAndStaysWithAComparison) {
  SpectrumWindow w;
  AddHanningWithoutOverlap(w);
  TFormListenerSpectra1* page = CompareWithTheFirstSecondary(w, 3);
  ASSERT_NE(page, nullptr);
  ASSERT_TRUE(page->cbStat->isChecked());
  ASSERT_TRUE(w.mgr->IsStatisticsEnabled());

  ClickBox(page->cbStat);
  EXPECT_FALSE(page->cbStat->isChecked());
  EXPECT_FALSE(w.mgr->IsStatisticsEnabled());
  EXPECT_FALSE(Shows(ScreenTexts(w.window), "p \u2265 0.05"));
  w.Shot("spectrum_ttest_unticked_by_its_box");
  ClickBox(page->cbStat);
  EXPECT_TRUE(page->cbStat->isChecked());
  EXPECT_TRUE(w.mgr->IsStatisticsEnabled());
  EXPECT_TRUE(Shows(ScreenTexts(w.window), "p \u2265 0.05"));

  // Another main spectrum chosen while the secondary one is still compared
  // with it: the t-test stays.
  SpectMacroResult* second = w.mgr->GetSecondary();
  SpectraMacro macro = HanningMacro();
  macro.SetColor(0x0080FF);
  SpectMacroResult* third = w.mgr->CreateNewSpectra(&macro);
  third->ComputeFFT(w.rec.get(), nullptr);
  page->SomethingChanged();
  ASSERT_EQ(page->lvMainList->topLevelItemCount(), 3);
  ClickRow(page->lvMainList, 2);
  ASSERT_EQ(w.mgr->GetMain(), third);
  EXPECT_EQ(w.mgr->GetSecondary(), second);
  EXPECT_TRUE(page->cbStat->isChecked()) << "unticked by the choice of the main spectrum";
  EXPECT_TRUE(w.mgr->IsStatisticsEnabled());
}

// Two spectra compared with the t-test, then another montage chosen in the
// tool bar's list from the keyboard: both spectra are computed again on it,
// and the comparison, its t-test and the second curve stay. The secondary
// spectrum vanished with its curve and t-test.
TEST(SpectrumWindow, TheComparisonFollowsTheMontage) {
  SpectrumWindow w(SpectraMgr::TTest, true);
  SpectMacroResult* other = AddHanningWithoutOverlap(w);
  TFormListenerSpectra1* page = CompareWithTheFirstSecondary(w, 2);
  ASSERT_NE(page, nullptr);
  ASSERT_EQ(w.mgr->GetSecondary(), other);
  ASSERT_TRUE(page->cbStat->isChecked());

  PComboBoxEx* combo = w.window->GetMontageCombo();
  ASSERT_NE(combo, nullptr);
  w.window->FillMontageCombo();
  ASSERT_GE(combo->count(), 2);
  MontageType const* before = w.rec->GetTIT()->GetMtg();
  // Tab puts the focus on the list, Alt+Down drops it down, Home and Return
  // choose its first montage (the recording shows its last).
  combo->window()->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(combo->window()));
  combo->setFocus(Qt::TabFocusReason);
  QApplication::processEvents();
  ASSERT_EQ(QApplication::focusWidget(), combo);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down, Qt::AltModifier);
  QApplication::processEvents();
  ASSERT_NE(QApplication::focusWidget(), combo) << "the list did not drop down";
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Home);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  QApplication::processEvents();
  MontageType const* after = w.rec->GetTIT()->GetMtg();
  ASSERT_NE(after, before);
  EXPECT_EQ(w.rec->GetMtgIndex(), 0);
  ASSERT_TRUE(w.main->GetMontage() == *after);

  EXPECT_EQ(w.mgr->GetSecondary(), other);
  EXPECT_TRUE(other->GetMontage() == *after) << "the secondary spectrum kept the old montage";
  ASSERT_EQ(page->lvSecondaryList->topLevelItemCount(), 1);
  EXPECT_TRUE(page->lvSecondaryList->topLevelItem(0)->isSelected());
  EXPECT_TRUE(page->cbStat->isChecked());
  int compared = 0;
  for (SpectrumPlotBox const& box : w.window->Boxes()) {
    auto const* chn = dynamic_cast<SpectrumChn const*>(box.GetMain());
    if (!chn) continue;
    EXPECT_NE(box.GetSecondary(), nullptr) << chn->GetChn()->GetLabel();
    EXPECT_NE(w.mgr->GetP(chn->GetChn()), nullptr) << chn->GetChn()->GetLabel();
    ++compared;
  }
  EXPECT_GT(compared, 0);
  EXPECT_TRUE(Shows(ScreenTexts(w.window), "p \u2265 0.05"));
  w.Shot("spectrum_comparison_after_montage_change");
}

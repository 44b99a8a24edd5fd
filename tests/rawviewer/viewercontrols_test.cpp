// The recording viewer's controls on a real recording (test.vhdr, whose clock
// starts at 16:14:03), opened through File > "EEG Mode Open" with the default
// processors: every control changes what the user sees, at once.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFontInfo>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "formkit/filters/filterforms.h"
#include "formkit/montages/montageedit.h"
#include "formkit/montages/montageselect.h"
#include "plotpanes/mappa.h"
#include "plotpanes/traxbase.h"
#include "support/test_modal.h"
#include "support/test_shots.h"
#include "support/text_capture.h"
#include "tracecore/filters/filterprocessor.h"
#include "tracecore/recording/eegfileinfo.h"
#include "viewers/raw/tracceeeg.h"
#include "viewers/shared/sidebar/formlistenerchn.h"
#include "viewers/shared/sidebar/formlistenerevents.h"
#include "viewers/shared/sidebar/formlistenerproc.h"
#include "viewers/shared/sidebar/sidebartrax.h"
#include "widgets/panekit/combobox.h"
#include "widgets/widgetextras/commands.h"
#include "workbench_fixture.h"

namespace {

// A recording of ../shared/data opened as a user opens it; the trace window
// with its side bar, or null (a missing file is for QEX_SKIP_OR_FAIL_WITHOUT on path).
struct Opened {
  explicit Opened(const std::string& name) : path(rawtest::SharedFile(name)) {
    if (path.empty() || !std::filesystem::exists(path)) return;
    EXPECT_TRUE(wb.Open(path));
    if (GW().GetNumWindows() < 1) return;
    window = dynamic_cast<TracceEEG*>(*GW().GetWinBegin());
    if (window && !window->GetSideBar()) window->CreateSideBar();
    QApplication::processEvents();
  }
  ~Opened() {
    if (window) wb.client()->CmFileClose();
  }
  EEGTraceInfoType* trace() const { return window->GetRecording()->GetTIT(); }
  // The channel of the montage shown with this label.
  ChnType* Channel(const std::string& label) const {
    for (unsigned i = 0; i < trace()->GetNumTraces(); ++i)
      if (trace()->GetChn(i)->GetLabel() == label) return trace()->GetChn(i);
    std::string all;
    for (unsigned i = 0; i < trace()->GetNumTraces(); ++i) all += trace()->GetChn(i)->GetLabel() + "|";
    ADD_FAILURE() << "labels: " << all;
    return nullptr;
  }
  // The samples the window draws for the channel (the page's first `n`).
  std::vector<double> Drawn(ChnType const* channel, size_t n) const {
    std::valarray<float> const* data = trace()->GetChnData(channel);
    std::vector<double> out;
    for (size_t i = 0; data && i < n && i < data->size(); ++i) out.push_back((*data)[i]);
    return out;
  }
  QImage Picture() const {
    window->repaint();
    return window->grab().toImage();
  }

  std::string path;
  rawtest::Boxes boxes;
  rawtest::Workbench wb;
  TracceEEG* window = nullptr;
};

// The reference beside this test: every tenth sample of the first page of FP1,
// raw less the block's mean and low-passed at 5 Hz.
struct PageReference {
  std::vector<size_t> sample;
  std::vector<double> raw;
  std::vector<double> low5;
  bool Load() {
    std::ifstream in(std::string(QEX_TEST_SOURCE_DIR) + "/filtered_page_scipy.txt");
    std::string line;
    while (std::getline(in, line)) {
      if (line.empty() || line[0] == '#') continue;
      std::istringstream fields(line);
      size_t k = 0;
      double r = 0, f = 0;
      if (fields >> k >> r >> f) {
        sample.push_back(k);
        raw.push_back(r);
        low5.push_back(f);
      }
    }
    return !sample.empty();
  }
  // The largest difference of the drawn samples from the reference column.
  double Worst(std::vector<double> const& drawn, std::vector<double> const& column) const {
    double worst = 0;
    for (size_t i = 0; i < sample.size(); ++i)
      worst = sample[i] < drawn.size() ? std::max(worst, std::fabs(drawn[sample[i]] - column[i])) : 1e9;
    return worst;
  }
};

// An entry chosen as a user chooses it: the list dropped down, the entry
// picked in it.
void ChooseFromList(QComboBox* combo, int index) {
  combo->showPopup();
  QApplication::processEvents();

  QAbstractItemView* list = combo->view();
  list->setCurrentIndex(combo->model()->index(index, 0));
  QTest::keyClick(list, Qt::Key_Return);
  QApplication::processEvents();
}

int Differing(QImage const& a, QImage const& b) {
  if (a.size() != b.size()) return a.width() * a.height();
  int n = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x) n += a.pixel(x, y) != b.pixel(x, y);
  return n;
}

}  // namespace

TEST(ViewerFilters, SideBarToolbarAndSwitchChangeTheDrawnPageAsScipyFilters) {
  Opened o("brainvision/test.vhdr");
  QEX_SKIP_OR_FAIL_WITHOUT(o.path);
  ASSERT_NE(o.window, nullptr);
  PageReference ref;
  ASSERT_TRUE(ref.Load());
  ChnType* fp1 = o.Channel("FP1-RF");
  ASSERT_NE(fp1, nullptr);
  const size_t page = o.window->GetTrax()->GetScreenSmpl();
  ASSERT_GT(page, ref.sample.back());
  // Raw less its mean: what the default processors draw before any filter.
  EXPECT_LT(ref.Worst(o.Drawn(fp1, page), ref.raw), 0.05);
  const QImage before = o.Picture();

  // Side bar, "Processors", the trace filter's (IIR) page: HF 5 and Enter.
  TFormListenerProc* procs = o.window->GetProcPage();
  ASSERT_NE(procs, nullptr);
  ProcFilterSensorsList* filter = o.window->GetFilterProcessor();
  ASSERT_NE(filter, nullptr);
  QTreeWidgetItem* row = nullptr;
  for (int i = 0; i < procs->lvProcessors->topLevelItemCount(); ++i)
    if (procs->lvProcessors->topLevelItem(i)->data(0, Qt::UserRole).value<void*>() == filter)
      row = procs->lvProcessors->topLevelItem(i);
  ASSERT_NE(row, nullptr);
  procs->lvProcessors->setCurrentItem(row);
  auto* form = dynamic_cast<TFormFilter*>(procs->GetLiveForm());
  ASSERT_NE(form, nullptr);
  EXPECT_EQ(form->objectName(), "FormFilterIIR");
  QLineEdit* hf = form->FrameFilter1->cbFilterLowPassFreq->lineEdit();
  hf->setText("5");
  QTest::keyClick(hf, Qt::Key_Return);
  QApplication::processEvents();
  EXPECT_LT(ref.Worst(o.Drawn(fp1, page), ref.low5), 0.05);
  const QImage filtered = o.Picture();
  EXPECT_GT(Differing(before, filtered), 1000) << "the traces are drawn again, filtered";
  qextest::SaveShot(filtered, "viewer_filter_sidebar_5hz");

  // The toolbar's "Filter" switch: off draws the raw page, on the filtered one.
  QAction* onOff = widgetextras::FindCommand(o.window->GetToolbar(2), TracceEx::CM_FILTER_ONOFF);
  ASSERT_NE(onOff, nullptr);
  onOff->trigger();
  QApplication::processEvents();
  EXPECT_FALSE(filter->GetEnable());
  EXPECT_LT(ref.Worst(o.Drawn(fp1, page), ref.raw), 0.05);
  EXPECT_EQ(Differing(before, o.Picture()), 0);
  onOff->trigger();
  QApplication::processEvents();
  EXPECT_LT(ref.Worst(o.Drawn(fp1, page), ref.low5), 0.05);

  // The toolbar's HF combo: "Open", then the 5 Hz entry.
  PComboBoxEx* hfCombo = o.window->GetControl(TracceEx::CM_LOPASS1);
  ASSERT_NE(hfCombo, nullptr);
  const int five = hfCombo->findText(QStringLiteral("5.0 Hz"));
  ASSERT_GT(five, 0);
  ChooseFromList(hfCombo, 0);
  QApplication::processEvents();
  EXPECT_LT(ref.Worst(o.Drawn(fp1, page), ref.raw), 0.05);
  ChooseFromList(hfCombo, five);
  QApplication::processEvents();
  EXPECT_LT(ref.Worst(o.Drawn(fp1, page), ref.low5), 0.05);
  // The side bar's rows follow the toolbar.
  QTreeWidget* sensors = form->FrameFilter1->lvFilterSensors;
  ASSERT_GT(sensors->topLevelItemCount(), 0);
  EXPECT_EQ(sensors->topLevelItem(0)->text(TFrameFilter::kHF).trimmed().toStdString(), "5.0");
}

TEST(ChannelLabel, AClickSelectsTheChannelAndTheSensitivityKeysChangeOnlyIt) {
  Opened o("brainvision/test.vhdr");
  QEX_SKIP_OR_FAIL_WITHOUT(o.path);
  ASSERT_NE(o.window, nullptr);
  ChnType* cz = o.Channel("Cz-RF");
  ASSERT_NE(cz, nullptr);
  std::map<ChnType const*, int> sens;
  for (unsigned i = 0; i < o.trace()->GetNumTraces(); ++i)
    sens[o.trace()->GetChn(i)] = o.trace()->GetChn(i)->GetSens();
  o.Picture();
  const QRect box = o.window->GetTrax()->GetChnToDrawParamsMap()[cz].m_LabelBox;
  ASSERT_TRUE(box.isValid());
  QTest::mouseClick(o.window, Qt::LeftButton, Qt::NoModifier, box.center());
  EXPECT_EQ(o.window->GetSelectedChannel(), cz);
  EXPECT_EQ(o.window->GetControl(TracceEx::IDC_CB_CHANNEL)->currentText().toStdString(), "Cz-RF");
  QTest::keyClick(o.window, Qt::Key_Up);
  for (auto const& [channel, before] : sens)
    EXPECT_EQ(channel->GetSens(), channel == cz ? before - 1 : before) << channel->GetLabel();
  // The side bar's Channels page says so too.
  TFormListenerChn* page = o.window->GetChnPage();
  ASSERT_NE(page, nullptr);
  for (int i = 0; i < page->lvChannels->topLevelItemCount(); ++i) {
    QTreeWidgetItem* item = page->lvChannels->topLevelItem(i);
    if (item->text(0) == "Cz-RF") EXPECT_EQ(item->text(2).toStdString(), Sens::szPageHeight[sens[cz] - 1]);
  }
}

TEST(ChannelsPage, FollowsTheSensitivityKeys) {
  Opened o("brainvision/test.vhdr");
  QEX_SKIP_OR_FAIL_WITHOUT(o.path);
  ASSERT_NE(o.window, nullptr);
  TFormListenerChn* page = o.window->GetChnPage();
  ASSERT_NE(page, nullptr);
  ASSERT_EQ(page->lvChannels->topLevelItemCount(), static_cast<int>(o.trace()->GetNumTraces()));
  std::map<ChnType const*, int> before;
  for (unsigned i = 0; i < o.trace()->GetNumTraces(); ++i)
    before[o.trace()->GetChn(i)] = o.trace()->GetChn(i)->GetSens();
  o.window->setFocus();
  QTest::keyClick(o.window, Qt::Key_Down);
  QTest::keyClick(o.window, Qt::Key_Down);
  int changed = 0;
  for (int i = 0; i < page->lvChannels->topLevelItemCount(); ++i) {
    QTreeWidgetItem* row = page->lvChannels->topLevelItem(i);
    auto* channel = static_cast<ChnType const*>(row->data(0, Qt::UserRole).value<void*>());
    ASSERT_TRUE(before.count(channel));
    changed += channel->GetSens() != before[channel];
    EXPECT_EQ(row->text(2).toStdString(), Sens::szPageHeight[channel->GetSens()])
        << row->text(0).toStdString();
  }
  EXPECT_GT(changed, 20) << "the keys changed the channels";
}

TEST(MontageSelector, FollowsTheMontageManager) {
  Opened o("brainvision/test.vhdr");
  QEX_SKIP_OR_FAIL_WITHOUT(o.path);
  ASSERT_NE(o.window, nullptr);
  PComboBoxEx* selector = o.window->GetControl(TracceEEG::IDC_CB_MONTAGE);
  ASSERT_NE(selector, nullptr);
  QAction* montages = nullptr;
  for (QAction* a : o.wb.ToolsMenu()->actions())
    if (a->text().remove('&') == "Montages...") montages = a;
  ASSERT_NE(montages, nullptr);

  // A new montage, selected in the manager.
  qextest::AnswerNextModal<TFormMtgSelect>([](TFormMtgSelect* manager) {
    qextest::AnswerNextModal<TMontageForm>([](TMontageForm* editor) {
      QToolButton* cz = nullptr;
      for (QToolButton* b : editor->SensorButtons())
        if (b->text() == "Cz") cz = b;
      ASSERT_NE(cz, nullptr);
      cz->click();
      editor->BitBtn1->click();
      editor->LabelMtg->setText("Against Cz");
      editor->BTOK->click();
    });
    manager->BitBtnNew->click();
    manager->BitBtnSelect->click();
  });
  montages->trigger();
  QApplication::processEvents();
  ASSERT_EQ(o.trace()->GetMtg()->GetName(), "Against Cz");
  EXPECT_GE(selector->findText("Against Cz"), 0) << "the new montage is listed";
  EXPECT_EQ(selector->currentText().toStdString(), "Against Cz");

  // Another montage chosen in the manager is the one the selector names.
  qextest::AnswerNextModal<TFormMtgSelect>([](TFormMtgSelect* manager) {
    QTreeWidgetItem* car = nullptr;
    for (int i = 0; i < manager->lvMontages->topLevelItemCount(); ++i)
      if (manager->lvMontages->topLevelItem(i)->text(0) == "CAR") car = manager->lvMontages->topLevelItem(i);
    ASSERT_NE(car, nullptr);
    manager->lvMontages->setCurrentItem(car);
    manager->BitBtnSelect->click();
  });
  montages->trigger();
  QApplication::processEvents();
  ASSERT_EQ(o.trace()->GetMtg()->GetName(), "CAR");
  EXPECT_EQ(selector->currentText().toStdString(), "CAR");
  EXPECT_EQ(o.window->GetTrax()->GetMontage(), o.trace()->GetMtg());
}

TEST(OpeningWithoutPositions, NoBoxStopsItAndTheMapWindowSaysWhy) {
  for (char const* name : {"edf/test_generator.edf", "gdf/test_1ch.gdf"}) {
    SCOPED_TRACE(name);
    Opened o(name);
    if (!qextest::HaveRealFile(o.path)) continue;
    ASSERT_NE(o.window, nullptr);
    EXPECT_FALSE(o.boxes.Saw("electrodes")) << "the recording opens without a box";
    MappaBase* map = nullptr;
    for (auto it = GW().GetWinBegin(); it != GW().GetWinEnd(); ++it)
      if (auto* m = dynamic_cast<MappaBase*>(*it)) map = m;
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map->GetMap(), nullptr);
    EXPECT_EQ(map->GetMapMissingText(), "Not enough electrodes to compute map");
    // Brought forward by its toolbar button, it says so in letters a user reads.
    QAction* button = nullptr;
    for (QToolBar* bar : o.wb.frame()->findChildren<QToolBar*>())
      if (QAction* a = widgetextras::FindCommand(bar, map->GetMenuID())) button = a;
    ASSERT_NE(button, nullptr);
    button->trigger();
    QApplication::processEvents();
    qextest::TextCapture screen(map->width(), map->height());
    map->render(&screen);
    int pixels = 0;
    for (auto const& t : screen.texts)
      if (t.text.find("Not enough electrodes") != std::string::npos)
        pixels = std::max(pixels, static_cast<int>(QFontInfo(t.font).pixelSize()));
    EXPECT_GE(pixels, 16) << "the message is a line of specks";
    qextest::SaveShot(map, "scalp_map_without_positions");
  }
}

TEST(EventsPage, TimesShowMillisecondsOfTheTimeOfDay) {
  Opened o("brainvision/test.vhdr");
  QEX_SKIP_OR_FAIL_WITHOUT(o.path);
  ASSERT_NE(o.window, nullptr);
  TFormListenerEvents* events = o.window->GetEventsPage();
  ASSERT_NE(events, nullptr);
  events->BtnEventEnableAllClick();
  // S253 and S255 lie ten milliseconds apart, at 16:14:04.280 and .290.
  std::vector<std::string> begins;
  for (int r = 0; r < events->Instances()->rowCount(); ++r)
    begins.push_back(events->Instances()
                         ->data(events->Instances()->index(r, 1), Qt::DisplayRole)
                         .toString()
                         .toStdString());
  ASSERT_GE(begins.size(), 3u);
  EXPECT_NE(std::find(begins.begin(), begins.end(), "16:14:04.280"), begins.end())
      << ::testing::PrintToString(begins);
  EXPECT_NE(std::find(begins.begin(), begins.end(), "16:14:04.290"), begins.end());
}

TEST(MeasureMenu, CopyIsOfferedOnlyWithMeasures) {
  Opened o("brainvision/test.vhdr");
  QEX_SKIP_OR_FAIL_WITHOUT(o.path);
  ASSERT_NE(o.window, nullptr);
  QAction* copy = widgetextras::FindCommand(o.wb.frame()->GetMenu(), TracceEEG::CM_TRX_EEG_COPYCLPBRD);
  ASSERT_NE(copy, nullptr);
  EXPECT_FALSE(copy->isEnabled());
}

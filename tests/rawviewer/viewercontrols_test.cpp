// The recording viewer's controls on a real recording (test.vhdr, whose clock
// starts at 16:14:03), opened through File > "EEG Mode Open" with the default
// processors: every control changes what the user sees, at once.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFontInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "formkit/filters/filtereditor.h"
#include "formkit/filters/filterforms.h"
#include "formkit/filters/processorsform.h"
#include "formkit/montages/montageedit.h"
#include "formkit/montages/montageselect.h"
#include "plotpanes/mappa.h"
#include "plotpanes/traxbase.h"
#include "scalpplot/electinfo.h"
#include "support/test_keys.h"
#include "support/test_modal.h"
#include "support/test_shots.h"
#include "support/text_capture.h"
#include "tracecore/filters/filterprocessor.h"
#include "tracecore/recording/eegfileinfo.h"
#include "tracecore/recording/sensitivity.h"
#include "viewers/raw/tracceeeg.h"
#include "viewers/shared/sidebar/formlistenerchn.h"
#include "viewers/shared/sidebar/formlistenerevents.h"
#include "viewers/shared/sidebar/formlistenerproc.h"
#include "viewers/shared/sidebar/sidebartrax.h"
#include "widgets/panekit/combobox.h"
#include "widgets/widgetextras/commands.h"
#include "widgets/widgetextras/gadgets.h"
#include "widgets/widgetextras/toolbar.h"
#include "workbench_fixture.h"

namespace {

// A recording of ../shared/data opened as a user opens it; the trace window
// with its side bar, or null (a missing file is for QEX_SKIP_OR_FAIL_WITHOUT on path).
struct Opened {
  // `name` of ../shared/data, or a full path (a file the test wrote).
  explicit Opened(const std::string& name)
      : path(name.rfind('/', 0) == 0 ? name : rawtest::SharedFile(name)) {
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
  ASSERT_TRUE(qextest::ClickToFocus(form->FrameFilter1->cbFilterLowPassFreq));
  qextest::TypeAtFocus("5", Qt::Key_Return);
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
  const auto fp1Row = sensors->findItems("FP1", Qt::MatchExactly, TFrameFilter::kSensor);
  ASSERT_EQ(fp1Row.size(), 1);
  EXPECT_EQ(fp1Row[0]->text(TFrameFilter::kHF).trimmed().toStdString(), "5.0");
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
    // In the channel's own unit (test.vhdr gives some channels µS and others).
    EXPECT_EQ(row->text(2).toStdString(),
              Sens::PageHeightText(channel->GetSens(), Sens::ChannelUnit(*channel)))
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
    EXPECT_EQ(map->GetMapMissingText(), scalpplot::kNoPositionsText);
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
      if (t.text.find("position") != std::string::npos)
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

namespace {

// The row of a side-bar list whose first column reads `text`, or null.
QTreeWidgetItem* RowNamed(QTreeWidget* list, QString const& text) {
  for (int i = 0; i < list->topLevelItemCount(); ++i)
    if (list->topLevelItem(i)->text(0) == text) return list->topLevelItem(i);
  return nullptr;
}

// The filter processor's live page on the side bar's "Processors" page.
TFormFilter* FilterPage(Opened& o) {
  TFormListenerProc* procs = o.window->GetProcPage();
  ProcFilterSensorsList* filter = o.window->GetFilterProcessor();
  if (!procs || !filter) return nullptr;
  for (int i = 0; i < procs->lvProcessors->topLevelItemCount(); ++i)
    if (procs->lvProcessors->topLevelItem(i)->data(0, Qt::UserRole).value<void*>() == filter)
      procs->lvProcessors->setCurrentItem(procs->lvProcessors->topLevelItem(i));
  return dynamic_cast<TFormFilter*>(procs->GetLiveForm());
}

// The titles of the columns of a list that show a text of theirs cut (their
// rows' or their own title).
std::vector<std::string> CutColumns(QTreeView* list) {
  std::vector<std::string> cut;
  QHeaderView* header = list->header();
  for (int c = 0; c < header->count(); ++c) {
    if (list->isColumnHidden(c)) continue;
    if (static_cast<QAbstractItemView*>(list)->sizeHintForColumn(c) > header->sectionSize(c) ||
        header->sectionSizeHint(c) > header->sectionSize(c))
      cut.push_back(list->model()->headerData(c, Qt::Horizontal).toString().toStdString());
  }
  return cut;
}

}  // namespace

// The filter processor filters brain and polygraphic sensors only: channels
// of other kinds (HL, HR, Vb and ReRef of test.vhdr are "Unknown") show no
// band anywhere, and the controls offer none while such a channel is chosen.
TEST(ViewerFilters, NoControlShowsABandOnChannelsItDoesNotFilter) {
  Opened o("brainvision/test.vhdr");
  QEX_SKIP_OR_FAIL_WITHOUT(o.path);
  ASSERT_NE(o.window, nullptr);
  ChnType* hl = o.Channel("HL-RF");
  ASSERT_NE(hl, nullptr);
  ASSERT_EQ(hl->GetType(), 0x2000000);
  const std::vector<double> hlBefore = o.Drawn(hl, 500);

  // "All Types" chosen, the toolbar's HF: 15 Hz.
  PComboBoxEx* hfCombo = o.window->GetControl(TracceEx::CM_LOPASS1);
  ASSERT_NE(hfCombo, nullptr);
  const int fifteen = hfCombo->findText(QStringLiteral("15.0 Hz"));
  ASSERT_GT(fifteen, 0);
  ChooseFromList(hfCombo, fifteen);
  EXPECT_EQ(o.Drawn(hl, 500), hlBefore) << "the processor leaves an Unknown channel alone";

  TFormFilter* form = FilterPage(o);
  ASSERT_NE(form, nullptr);
  QTreeWidget* rows = form->FrameFilter1->lvFilterSensors;
  QTreeWidgetItem* fp1 = RowNamed(rows, "FP1");
  ASSERT_NE(fp1, nullptr);
  EXPECT_EQ(fp1->text(TFrameFilter::kHF).trimmed().toStdString(), "15.0");
  for (char const* name : {"HL", "HR", "Vb", "ReRef"}) {
    QTreeWidgetItem* row = RowNamed(rows, name);
    ASSERT_NE(row, nullptr) << name;
    EXPECT_EQ(row->text(TFrameFilter::kHF).toStdString(), "Off") << name;
    EXPECT_EQ(row->text(TFrameFilter::kLF).toStdString(), "Off") << name;
  }
  // The side bar's group box on "Unknown": nothing to set there.
  QComboBox* group = form->FrameFilter1->cbFilterSensorGroupType;
  const int unknown = group->findText(QStringLiteral("Unknown"));
  ASSERT_GT(unknown, 0);
  ChooseFromList(group, unknown);
  EXPECT_FALSE(form->FrameFilter1->cbFilterLowPassFreq->isEnabled());
  EXPECT_FALSE(form->FrameFilter1->cbFilterHighPassFreq->isEnabled());

  // The toolbar's channel box on HL: its band boxes say "Open" and are greyed.
  PComboBoxEx* channel = o.window->GetControl(TracceEx::IDC_CB_CHANNEL);
  ASSERT_NE(channel, nullptr);
  const int hlEntry = channel->findText(QStringLiteral("HL-RF"));
  ASSERT_GT(hlEntry, 0);
  ChooseFromList(channel, hlEntry);
  ASSERT_EQ(o.window->GetSelectedChannel(), hl);
  EXPECT_EQ(hfCombo->currentText().toStdString(), "Open");
  EXPECT_FALSE(hfCombo->isEnabled());
  EXPECT_FALSE(o.window->GetControl(TracceEx::CM_HIPASS1)->isEnabled());
  qextest::SaveShot(o.wb.frame(), "viewer_filter_unknown_channel");
  // FP1 again: the boxes offer its band.
  ChooseFromList(channel, channel->findText(QStringLiteral("FP1-RF")));
  EXPECT_TRUE(hfCombo->isEnabled());
  EXPECT_EQ(hfCombo->currentText().toStdString(), "15.0 Hz");
}

// Switches and bands changed elsewhere show on the side bar's "Processors"
// page at once: Tools > "Processors..." ticking the trend remover, the
// toolbar setting the band.
TEST(ProcessorsPage, FollowsTheProcessorsDialogAndTheToolbar) {
  Opened o("brainvision/test.vhdr");
  QEX_SKIP_OR_FAIL_WITHOUT(o.path);
  ASSERT_NE(o.window, nullptr);
  TFormListenerProc* procs = o.window->GetProcPage();
  ASSERT_NE(procs, nullptr);
  // The side bar shows its "Processors" tab, as the user looks at it.
  QTabWidget* tabs = nullptr;
  for (QWidget* up = procs->parentWidget(); up && !tabs; up = up->parentWidget())
    tabs = qobject_cast<QTabWidget*>(up);
  ASSERT_NE(tabs, nullptr);
  for (int i = 0; i < tabs->count(); ++i)
    if (tabs->widget(i) == procs || tabs->widget(i)->isAncestorOf(procs)) tabs->setCurrentIndex(i);
  ASSERT_TRUE(procs->isVisible());
  QApplication::processEvents();
  QTreeWidgetItem* trend = RowNamed(procs->lvProcessors, "Trend Remover");
  ASSERT_NE(trend, nullptr);
  auto* remover = static_cast<ProcBase*>(trend->data(0, Qt::UserRole).value<void*>());
  ASSERT_FALSE(remover->GetEnable());
  ASSERT_EQ(trend->checkState(0), Qt::Unchecked);

  QAction* item = nullptr;
  for (QAction* a : o.wb.ToolsMenu()->actions())
    if (a->text().remove('&') == "Processors...") item = a;
  ASSERT_NE(item, nullptr);
  qextest::InteractiveScope interactive;
  qextest::AnswerNextModal<TFormProcessors>([](TFormProcessors* dialog) {
    QTreeWidgetItem* row = RowNamed(dialog->lvMonopolar, "Trend Remover");
    ASSERT_NE(row, nullptr);
    row->setCheckState(0, Qt::Checked);
    dialog->BitBtn1->click();
  });
  item->trigger();
  QApplication::processEvents();
  ASSERT_TRUE(remover->GetEnable());
  EXPECT_EQ(trend->checkState(0), Qt::Checked) << "the page shows the switch the dialog set";

  // The filter's page: HF 5 typed there, then the toolbar's 15 Hz.
  TFormFilter* form = FilterPage(o);
  ASSERT_NE(form, nullptr);
  ASSERT_TRUE(qextest::ClickToFocus(form->FrameFilter1->cbFilterLowPassFreq));
  qextest::TypeAtFocus("5", Qt::Key_Return);
  QTreeWidgetItem* fp1 = RowNamed(form->FrameFilter1->lvFilterSensors, "FP1");
  ASSERT_NE(fp1, nullptr);
  ASSERT_EQ(fp1->text(TFrameFilter::kHF), "5.0");
  PComboBoxEx* hfCombo = o.window->GetControl(TracceEx::CM_LOPASS1);
  ASSERT_NE(hfCombo, nullptr);
  ChooseFromList(hfCombo, hfCombo->findText(QStringLiteral("15.0 Hz")));
  EXPECT_EQ(form->FrameFilter1->cbFilterLowPassFreq->currentText().toStdString(), "15.00");
  qextest::SaveShot(o.wb.frame(), "viewer_processors_page_follows");
}

// The side bar's lists show every text whole: the Events page's times, the
// Channels page's sensitivities and polarities, the Processors page's names.
TEST(SideBarLists, ShowTheirTextsWhole) {
  Opened o("brainvision/test.vhdr");
  QEX_SKIP_OR_FAIL_WITHOUT(o.path);
  ASSERT_NE(o.window, nullptr);
  TFormListenerEvents* events = o.window->GetEventsPage();
  ASSERT_NE(events, nullptr);
  events->BtnEventEnableAllClick();
  TSideBarFormTrax* bar = o.window->GetSideBar();
  ASSERT_NE(bar, nullptr);
  o.wb.frame()->resize(1280, 900);
  QApplication::processEvents();
  std::vector<std::pair<char const*, QTreeView*>> lists = {
      {"events", events->lvEventInstance},
      {"event types", events->lvEventType},
      {"processors", o.window->GetProcPage()->lvProcessors}};
  for (auto const& [what, list] : lists) {
    ASSERT_GT(list->model()->rowCount(), 0) << what;
    EXPECT_EQ(CutColumns(list), std::vector<std::string>()) << what;
  }
  // The Channels page, under each of its tabs.
  TFormListenerChn* channels = o.window->GetChnPage();
  for (int tab = 0; tab < channels->tcChnTab->count(); ++tab) {
    channels->tcChnTab->setCurrentIndex(tab);
    QApplication::processEvents();
    EXPECT_EQ(CutColumns(channels->lvChannels), std::vector<std::string>()) << "tab " << tab;
  }
  qextest::SaveShot(o.wb.frame(), "viewer_sidebar_lists");
}

// A plain EDF whose signals are of no kind the filter processor filters
// (no label names a type: "EEG000" would, an EEG channel numbered):
// every channel, and the average reference and field power computed from no
// brain signal, stays as it is, and the toolbar offers no band for them.
TEST(ViewerFilters, ToolbarOffersNoBandWhenNoChannelIsFiltered) {
  const std::string dir = qextest::MakeTempDir("unfiltered");
  const std::string path = dir + "/kinds.edf";
  {
    auto field = [](std::string text, size_t width) {
      text.resize(width, ' ');
      return text;
    };
    char const* labels[] = {"CH000", "BOX50", "sine 1 Hz"};
    const int rate = 256, records = 20;
    std::string h = field("0", 8) + field("X", 80) + field("Startdate 01-JAN-2021 X X X", 80) + "01.01.21" +
                    "23.59.00" + field(std::to_string(256 * 4), 8) + field("", 44) +
                    field(std::to_string(records), 8) + field("1", 8) + field("3", 4);
    // Per signal, field by field: label, transducer, unit, physical and
    // digital ranges, prefiltering, samples a record, reserved.
    const std::pair<std::string, size_t> fields[] = {{"", 16},     {"", 80},    {"uV", 8},
                                                     {"-1000", 8}, {"1000", 8}, {"-32768", 8},
                                                     {"32767", 8}, {"", 80},    {std::to_string(rate), 8},
                                                     {"", 32}};
    for (size_t f = 0; f < std::size(fields); ++f)
      for (char const* label : labels) h += field(f == 0 ? label : fields[f].first, fields[f].second);
    ASSERT_EQ(h.size(), 256u * 4);
    std::string data;
    for (int r = 0; r < records; ++r)
      for (int k = 0; k < 3; ++k)
        for (int i = 0; i < rate; ++i) {
          const double t = r + static_cast<double>(i) / rate;
          const double uv = k == 0   ? 50 * std::sin(2 * M_PI * 10 * t) + 20 * std::sin(2 * M_PI * 40 * t)
                            : k == 1 ? ((i / 64) % 2 ? 100.0 : -100.0)
                                     : 80 * std::sin(2 * M_PI * t);
          const auto v = static_cast<int16_t>(uv * 32.767);
          data.push_back(static_cast<char>(v & 0xFF));
          data.push_back(static_cast<char>((v >> 8) & 0xFF));
        }
    qextest::WriteFile(path, h + data);
  }
  Opened o(path);
  ASSERT_NE(o.window, nullptr);
  PComboBoxEx* group = o.window->GetControl(TracceEx::IDC_CB_CHANNEL);
  ASSERT_NE(group, nullptr);
  ASSERT_EQ(group->currentText(), "All Types");
  for (int id : {TracceEx::CM_LOPASS1, TracceEx::CM_HIPASS1}) {
    PComboBoxEx* box = o.window->GetControl(id);
    ASSERT_NE(box, nullptr);
    EXPECT_FALSE(box->isEnabled()) << box->currentText().toStdString()
                                   << " offered for channels it does not filter";
    EXPECT_EQ(box->currentText(), "Open");
  }
  qextest::SaveShot(o.wb.frame(), "viewer_toolbar_unfiltered_kinds");
}

// Read at the sizes a recording opens with: the side bar's lists show every
// column without scrolling sideways, the toolbar's sensitivity box its whole
// unit, and Filter Settings every sensor's name.
TEST(ReadableScreens, SideBarToolbarAndFilterSettingsShowTheirTextsWhole) {
  rawtest::Boxes boxes;
  rawtest::Workbench wb;
  wb.frame()->resize(1280, 900);
  QApplication::processEvents();
  const std::string vhdr = rawtest::SharedFile("brainvision/test.vhdr");
  QEX_SKIP_OR_FAIL_WITHOUT(vhdr);
  ASSERT_TRUE(wb.Open(vhdr));
  auto* window = dynamic_cast<TracceEEG*>(*GW().GetWinBegin());
  ASSERT_NE(window, nullptr);
  if (!window->GetSideBar()) window->CreateSideBar();
  QApplication::processEvents();
  TSideBarFormTrax* bar = window->GetSideBar();
  for (QTreeView* list : {static_cast<QTreeView*>(window->GetChnPage()->lvChannels),
                          static_cast<QTreeView*>(window->GetProcPage()->lvProcessors)}) {
    for (int tab = 0; tab < bar->pgSideBar->count(); ++tab)
      if (bar->pgSideBar->widget(tab)->isAncestorOf(list)) bar->pgSideBar->setCurrentIndex(tab);
    QApplication::processEvents();
    EXPECT_LE(list->header()->length(), list->viewport()->width())
        << list->objectName().toStdString() << " is cut at the side bar's edge";
  }
  qextest::SaveShot(wb.frame(), "viewer_sidebar_default_width");

  // HL (unit ARU) chosen in the toolbar's group box: its sensitivity whole.
  PComboBoxEx* group = window->GetControl(TracceEx::IDC_CB_CHANNEL);
  ASSERT_NE(group, nullptr);
  const int hl = group->findText("HL-RF");
  ASSERT_GT(hl, 0);
  ChooseFromList(group, hl);
  PComboBoxEx* sens = window->GetControl(TracceEx::IDC_CB_SENS);
  ASSERT_NE(sens, nullptr);
  ASSERT_TRUE(sens->currentText().contains("ARU")) << sens->currentText().toStdString();
  QStyleOptionComboBox option;
  option.initFrom(sens);
  const QRect field =
      sens->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, sens);
  EXPECT_LE(sens->fontMetrics().horizontalAdvance(sens->currentText()), field.width())
      << sens->currentText().toStdString() << " in " << field.width() << " pixels";
  wb.client()->CmFileClose();

  // Filter Settings on test_generator.edf, whose names ("sine 8.1777 Hz") are
  // longer than the samples the columns start from.
  const std::string edf = rawtest::SharedFile("edf/test_generator.edf");
  QEX_SKIP_OR_FAIL_WITHOUT(edf);
  ASSERT_TRUE(wb.Open(edf));
  window = dynamic_cast<TracceEEG*>(*GW().GetWinBegin());
  ASSERT_NE(window, nullptr);
  QMenu* menu = window->GetChildMenu();
  ASSERT_NE(menu, nullptr);
  Q_EMIT menu->aboutToShow();
  QAction* settings = widgetextras::FindCommand(menu->actions(), TracceEx::CM_FILTER_SETTINGS);
  ASSERT_NE(settings, nullptr);
  qextest::InteractiveScope interactive;
  bool shown = false;
  qextest::AnswerLater<TFilterDlgClient>([&](TFilterDlgClient* dlg) {
    shown = true;
    QTreeWidget* list = dlg->List();
    EXPECT_EQ(CutColumns(list), std::vector<std::string>());
    EXPECT_LE(list->header()->length(), list->viewport()->width()) << "the list scrolls sideways";
    qextest::SaveShot(dlg, "filter_settings_names");
    dlg->reject();
  });
  settings->trigger();
  QApplication::processEvents();
  EXPECT_TRUE(shown);
  wb.client()->CmFileClose();
}

// Moving a page keeps the date on the status line, and a maximised trace
// window restored takes most of the workspace, not the size of an empty frame.
TEST(TraceWindowFrame, StatusKeepsTheDateAndRestoringKeepsAUsableSize) {
  Opened o("brainvision/test.vhdr");
  QEX_SKIP_OR_FAIL_WITHOUT(o.path);
  ASSERT_NE(o.window, nullptr);
  QAction* next = widgetextras::FindCommand(o.window->GetToolbar(1), TracceEEG::CM_TRX_EEG_CHG_FOR);
  ASSERT_NE(next, nullptr);
  next->trigger();
  QApplication::processEvents();
  ASSERT_GT(o.window->GetFirstSample(), 0);
  ASSERT_NE(GW().m_pStatusBar, nullptr);
  QString status = GW().m_pStatusText ? QString::fromStdString(GW().m_pStatusText->GetText())
                                      : GW().m_pStatusBar->currentMessage();
  EXPECT_TRUE(status.startsWith("13/11/2013, 16:14:0")) << status.toStdString();

  QMdiSubWindow* host = GW().GetRelativeChild(o.window);
  ASSERT_NE(host, nullptr);
  ASSERT_TRUE(host->isMaximized());
  const QSize area = host->mdiArea()->viewport()->size();
  host->showNormal();
  QApplication::processEvents();
  EXPECT_GE(host->width(), area.width() / 2) << host->width() << " x " << host->height();
  EXPECT_GE(host->height(), area.height() / 2) << host->width() << " x " << host->height();
  qextest::SaveShot(o.wb.frame(), "viewer_trace_window_restored");
  host->showMaximized();
}

// Recordings of many channels open with traces that keep to their rows: as
// many channels as the window can show apart (brain signals first), each
// type at a sensitivity its page fits, in its own unit (fT for MEG).
TEST(CrowdedRecordings, OpenWithTracesThatKeepToTheirRows) {
  struct Case {
    char const* file;
    char const* unit;  // of the first shown channel's sensitivity: aT, fT or pT for MEG
  };
  for (Case const& c :
       {Case{"ctf/testdata_ctf_short_discontinuous.ds/testdata_ctf_short_discontinuous.meg4", "T/mm"},
        Case{"egi/test_egi.raw", "V/mm"}, Case{"ant/test_CA_208.cnt", "V/mm"},
        Case{"ant/test-na-271.cnt", "V/mm"}}) {
    SCOPED_TRACE(c.file);
    Opened o(c.file);
    if (!qextest::HaveRealFile(o.path)) continue;
    ASSERT_NE(o.window, nullptr);
    o.Picture();
    TraxBase* trax = o.window->GetTrax();
    const QRect grid = trax->GetGridRect();
    std::vector<ChnType*> shown;
    for (unsigned i = 0; i < o.trace()->GetNumTraces(); ++i)
      if (o.trace()->GetChn(i)->GetShow()) shown.push_back(o.trace()->GetChn(i));
    ASSERT_GT(shown.size(), 8u);
    const double lane = static_cast<double>(grid.height()) / static_cast<double>(shown.size() + 1);
    EXPECT_GE(lane, 8.0) << shown.size() << " rows in " << grid.height() << " pixels";
    // No channel of another kind is shown while a brain signal is hidden.
    bool brainHidden = false, otherShown = false;
    for (unsigned i = 0; i < o.trace()->GetNumTraces(); ++i) {
      ChnType const* chn = o.trace()->GetChn(i);
      const bool brain = chn->GetType() & 0x20000;
      brainHidden = brainHidden || (brain && !chn->GetShow());
      otherShown = otherShown || (!brain && chn->GetShow());
    }
    EXPECT_FALSE(brainHidden && otherShown) << "brain signals come first";
    // Nine in ten rows keep 96 % of their page inside their own row.
    const auto params = trax->GetChnToDrawParamsMap();
    int within = 0;
    for (ChnType* chn : shown) {
      std::vector<double> values = o.Drawn(chn, trax->GetScreenSmpl());
      ASSERT_FALSE(values.empty());
      std::sort(values.begin(), values.end());
      const double spread = values[values.size() * 98 / 100] - values[values.size() * 2 / 100];
      within += spread * params.at(chn).m_PixPerUnit <= lane;
    }
    EXPECT_GE(within * 10, static_cast<int>(shown.size()) * 9) << within << " of " << shown.size();
    QTreeWidgetItem* first =
        RowNamed(o.window->GetChnPage()->lvChannels, QString::fromStdString(shown.front()->GetLabel()));
    ASSERT_NE(first, nullptr);
    const std::string label = first->text(2).toStdString();
    EXPECT_NE(label.find(c.unit), std::string::npos) << label;
    // The Channels page, in front at the start, says how many channels are
    // left out: the traces the recording computes (time marker, average
    // reference, global field power) are no channels of it.
    QLabel* note = o.window->GetChnPage()->lbChnHidden;
    unsigned long long channels = 0, hidden = 0;
    for (unsigned i = 0; i < o.trace()->GetNumTraces(); ++i) {
      ChnType const* chn = o.trace()->GetChn(i);
      SensorType const* active = chn->GetSensorPos();
      if (active == o.trace()->GetSensorTM() || active == o.trace()->GetSensorAR() ||
          active == o.trace()->GetSensorGFP())
        continue;
      ++channels;
      hidden += std::find(shown.begin(), shown.end(), chn) == shown.end();
    }
    ASSERT_LT(channels, o.trace()->GetNumTraces()) << "the computed traces are in the montage";
    EXPECT_EQ(note->isVisible(), hidden > 0);
    if (hidden > 0)
      EXPECT_EQ(note->text().toStdString(),
                std::to_string(hidden) + " of " + std::to_string(channels) + " channels not shown");
    std::string shot = std::string("viewer_crowded_") + c.file;
    std::replace(shot.begin(), shot.end(), '/', '_');
    qextest::SaveShot(o.Picture(), shot.c_str());
    qextest::SaveShot(o.wb.frame(), (shot + "_frame").c_str());
  }
}

// A desktop whose text is larger (a scaled screen, a larger font chosen for a
// dense one) gets trace labels in proportion to its own text, and toolbar captions
// that are never cut: bars that do not fit side by side take a line each.
TEST(ScaledDesktop, TraceTextFollowsTheDesktopAndToolbarsKeepTheirCaptions) {
  const QFont desktop = QApplication::font();
  QFont large = desktop;
  large.setPixelSize(24);
  QApplication::setFont(large);
  {
    Opened o("brainvision/test.vhdr");
    QEX_SKIP_OR_FAIL_WITHOUT(o.path);
    ASSERT_NE(o.window, nullptr);
    o.wb.frame()->resize(1000, 700);
    QApplication::processEvents();
    o.Picture();
    ChnType* fp1 = o.Channel("FP1-RF");
    ASSERT_NE(fp1, nullptr);
    QFont threeQuarters = large;
    threeQuarters.setPixelSize(18);
    EXPECT_GE(o.window->GetTrax()->GetChnToDrawParamsMap()[fp1].m_LabelBox.height(),
              QFontMetrics(threeQuarters).height())
        << "the label font keeps three quarters of the desktop's";
    // Refreshing the bars as the window does when it takes the focus.
    o.window->RemoveSpeedAndStatus();
    o.window->RedrawSpeedAndStatus();
    QApplication::processEvents();
    PToolbar* first = o.window->GetToolbar(1);
    PToolbar* second = o.window->GetToolbar(2);
    ASSERT_TRUE(first && second);
    if (first->sizeHint().width() + second->sizeHint().width() > o.wb.frame()->width())
      EXPECT_TRUE(o.wb.frame()->toolBarBreak(second)) << "the second bar goes on a line of its own";
    for (QAction* action : second->actions())
      if (auto* caption = qobject_cast<QLabel*>(second->widgetForAction(action));
          caption && caption->isVisible())
        EXPECT_GE(caption->width(), caption->fontMetrics().horizontalAdvance(caption->text()))
            << caption->text().toStdString() << " is cut";
    // The boxes grow with the text: "All Types" is read whole.
    PComboBoxEx* channel = o.window->GetControl(TracceEx::IDC_CB_CHANNEL);
    ASSERT_NE(channel, nullptr);
    EXPECT_GE(channel->width(), channel->fontMetrics().horizontalAdvance(QStringLiteral("All Types")) + 16);
    qextest::SaveShot(o.wb.frame(), "viewer_large_desktop_font");
  }
  QApplication::setFont(desktop);
}

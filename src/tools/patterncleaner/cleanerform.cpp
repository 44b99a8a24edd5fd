// The recording's headers first: Qt's keyword macros clash with their names.
#include "tools/patterncleaner/cleanerform.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

#include "formats/qex/qexfileinfo.h"
#include "formkit/helpers/columnfit.h"
#include "formkit/helpers/screenfit.h"
#include "formkit/helpers/wheelscroll.h"
#include "platform/os/sysinfo.h"
#include "syscore/recordingdialog.h"
#include "toolkit/jobrunner.h"
#include "toolkit/messages.h"
#include "toolkit/numbertext.h"
#include "toolkit/openfiles.h"
#include "toolkit/versionlabel.h"
#include "tools/patterncleaner/cleanersave.h"
#include "tools/patterncleaner/templatefile.h"
#include "tracecore/averaging/trialwindow.h"
#include "tracecore/events/eventtypes.h"
#include "tracecore/sensors.h"

// Qt last: its keyword macros clash with the recording's names.
#include <QAbstractSpinBox>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QGraphicsLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMetaObject>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QSlider>
#include <QSpinBox>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QtCharts/QChart>
#include <QtCharts/QChartView>
#include <QtCharts/QLegend>
#include <QtCharts/QLegendMarker>
#include <QtCharts/QLineSeries>
#include <QtCharts/QValueAxis>

using namespace patterncleaner;
using toolkit::FloatToStrF;
using toolkit::NumberFormat;

namespace {

// Bounds the sample and millisecond boxes. Two values this large add up to 1073741822, which still
// fits a 32-bit int, so From + Duration or To - From cannot overflow.
constexpr int kBig = 536870911;
// A chart span longer than this is not drawn (no chain points).
constexpr long long kMaxChartPoints = 1 << 22;

// The range must be set before the value: a new spin box runs from 0 to 99 and clamps what it is
// given, so a start of 128 would be stored as 99.
QSpinBox* Spin(int min, int max, int value, int step = 1, bool grouped = true) {
  auto* s = new QSpinBox;
  s->setRange(min, max);
  s->setValue(value);
  s->setSingleStep(step);
  s->setGroupSeparatorShown(grouped);
  s->setAccelerated(true);
  return s;
}

QLineEdit* ReadOnly(int width = 80) {
  auto* e = new QLineEdit;
  e->setReadOnly(true);
  e->setMaximumWidth(width);
  return e;
}

// Shown for a value that is not a number (no usable event, no EEG sensor).
QString PowerText(double v, int digits) {
  if (std::isnan(v)) return "-";
  return QString::fromStdString(FloatToStrF(v, NumberFormat::Fixed, 6, digits));
}

// The title is also the key by which Series() finds the curve later, so it must differ from the
// other titles on both charts. The series has to be in the chart before an axis can be attached to
// it, and the axes must have been added to that chart earlier.
QLineSeries* MakeSeries(QChart* chart, char const* title, Qt::GlobalColor color, QValueAxis* x,
                        QValueAxis* y) {
  auto* s = new QLineSeries;
  s->setName(title);
  QPen pen(color);
  pen.setWidthF(1.5);
  s->setPen(pen);
  chart->addSeries(s);
  s->attachAxis(x);
  s->attachAxis(y);
  return s;
}

// Builds the axes only; the curves come from MakeSeries. Axis() later finds an axis by the side it
// was added on, so a chart keeps at most one axis a side. The bottom and left ones exist on both
// charts, which FitAxes relies on without a check.
QChart* MakeChart(char const* title, bool rightAxis) {
  auto* chart = new QChart;
  chart->setTitle(title);
  chart->legend()->setAlignment(Qt::AlignTop);
  auto* x = new QValueAxis;
  x->setLabelFormat("%g");
  chart->addAxis(x, Qt::AlignBottom);
  chart->addAxis(new QValueAxis, Qt::AlignLeft);
  if (rightAxis) {
    // The window is dimensionless, 0 to 1: this axis keeps its own range.
    auto* w = new QValueAxis;
    w->setRange(0, 1.05);
    chart->addAxis(w, Qt::AlignRight);
  }
  return chart;
}

// Gives the first axis on that side, or null when there is none, as on the right of a chart made
// with rightAxis false.
QValueAxis* Axis(QChart* chart, Qt::Alignment where) {
  for (QAbstractAxis* a : chart->axes())
    if (a->alignment() == where) return qobject_cast<QValueAxis*>(a);
  return nullptr;
}

// Sets the curve and its legend entry together. FitAxes leaves hidden curves out of the range, so
// this has to run before it.
void ShowSeries(QChart* chart, QLineSeries* s, bool shown) {
  s->setVisible(shown);
  for (QLegendMarker* m : chart->legend()->markers(s)) m->setVisible(shown);
}

// Fits the bottom and left axes to the shown series of the left axis.
void FitAxes(QChart* chart) {
  // These 0 to 1 ranges are what an empty chart shows, when no visible series holds a finite
  // point.
  double x0 = 0, x1 = 1, y0 = 0, y1 = 1;
  bool any = false;
  QValueAxis* left = Axis(chart, Qt::AlignLeft);
  for (QAbstractSeries* a : chart->series()) {
    auto* s = qobject_cast<QLineSeries*>(a);
    if (!s || !s->isVisible() || s->count() == 0) continue;
    // A series on the right axis (the window, 0 to 1) still widens the x range but stays out of
    // the y range, which belongs to the left axis alone.
    const bool onLeft = s->attachedAxes().contains(left);
    for (QPointF const& p : s->points()) {
      // A NaN must not get in: once it had seeded y0 or y1, every later comparison with it would
      // be false and it would stay there as the axis limit.
      if (!std::isfinite(p.y())) continue;
      if (!any) {
        x0 = x1 = p.x();
        if (onLeft) y0 = y1 = p.y();
        any = true;
      }
      x0 = std::min(x0, p.x());
      x1 = std::max(x1, p.x());
      if (onLeft) {
        y0 = std::min(y0, p.y());
        y1 = std::max(y1, p.y());
      }
    }
  }
  // A single point, or points that share one x, would give an axis of no width; a one-sample
  // template at 10 is shown over 10 to 11.
  if (x1 <= x0) x1 = x0 + 1;
  // A flat curve gets room on both sides. With all values at 3 the range becomes 2 to 4, the
  // padding below is 2 * 0.05 = 0.1, and the axis is set to 1.9 to 4.1 before applyNiceNumbers
  // rounds it outward.
  if (y1 <= y0) {
    y0 -= 1;
    y1 += 1;
  }
  const double pad = (y1 - y0) * 0.05;
  Axis(chart, Qt::AlignBottom)->setRange(x0, x1);
  left->setRange(y0 - pad, y1 + pad);
  left->applyNiceNumbers();
}

void SetTitle(QChart* chart, char const* first, QString const& sensor) {
  // The title is rich text on two lines; the non-breaking space keeps the second line in place
  // when no sensor is named. Both texts go in through one arg call, so a sensor name that holds
  // "%1" is not taken for a placeholder.
  chart->setTitle(QString("<b>%1</b><br>%2").arg(first, sensor.isEmpty() ? QString("&nbsp;") : sensor));
}

// Value i lands at x0 + i, so x counts samples. The count may be larger than the row: the loop
// stops at whichever ends first.
QList<QPointF> Points(double x0, DoubleRow const& values, std::size_t count) {
  QList<QPointF> pts;
  pts.reserve(static_cast<int>(count));
  for (std::size_t i = 0; i < count && i < values.size(); ++i)
    pts.append(QPointF(x0 + static_cast<double>(i), values[i]));
  return pts;
}

QWidget* Labelled(char const* label, QWidget* w, char const* after = nullptr) {
  auto* box = new QWidget;
  auto* l = new QHBoxLayout(box);
  l->setContentsMargins(0, 0, 0, 0);
  auto* caption = new QLabel(label);
  // The shared least width lines up the boxes of rows that are stacked in one column.
  caption->setMinimumWidth(110);
  l->addWidget(caption);
  l->addWidget(w, 1);
  if (after) l->addWidget(new QLabel(after));
  return box;
}

// A caption and its widgets side by side in one grid row, from the column.
void GridRow(QGridLayout* grid, int row, int column, char const* caption,
             std::initializer_list<QWidget*> widgets) {
  grid->addWidget(new QLabel(caption), row, column++);
  for (QWidget* w : widgets) grid->addWidget(w, row, column++);
}

}  // namespace

// The controls have to exist before the two calls after them, which read the radio buttons, lists
// and spin boxes. Without a recording UpdateButtons leaves the computing and saving buttons
// disabled.
TForm1::TForm1(QWidget* owner) : QDialog(owner) {
  setWindowTitle("Qex PatternCleaner");
  BuildControls();
  UpdateButtons();
  ShowMilliseconds();
}

TForm1::~TForm1() = default;

// Builds every group first, places them second and connects the signals last. The builders set
// values and check buttons as they go; were the handlers connected by then, checking "All Events"
// would run RemoveModeClick, which uses panels that a later builder creates.
void TForm1::BuildControls() {
  QVBoxLayout* recording = BuildRecordingColumn();
  BuildRemoveModeBox();
  QGridLayout* chartOptions = BuildTemplateChart();
  QGroupBox* estimators = BuildEstimators();
  BuildResidualChart();
  QGroupBox* filter = BuildMovingFilterBox();
  QGroupBox* regressor = BuildRegressorBox();
  QHBoxLayout* buttons = BuildButtonsRow();

  for (QChart* c : {ChartERPTemplate, ChartERPResidual}) {
    c->setMargins(QMargins(2, 2, 2, 2));
    c->layout()->setContentsMargins(0, 0, 0, 0);
    c->setBackgroundRoundness(0);
  }
  ChartERPTemplateView->setMinimumHeight(180);
  ChartERPResidualView->setMinimumHeight(160);
  // The scrolled column gives its lists no more than their least height.
  lvSensors->setMinimumHeight(150);
  lvSpots->setMinimumHeight(110);
  lvSpots->setMaximumHeight(160);

  // The settings, in the order a cleaning uses them, scroll in one column beside the
  // charts: together they are taller than a 768-pixel screen (or a 1000-pixel one at
  // scale 1.5) has room for, and the charts stay in sight while the settings change.
  auto* settings = new QWidget;
  auto* column = new QVBoxLayout(settings);
  column->setContentsMargins(6, 6, 6, 6);
  column->addLayout(recording);
  column->addWidget(gbRemoveMode);
  column->addWidget(filter);
  column->addWidget(estimators);
  column->addWidget(regressor);
  column->addStretch(1);
  SettingsArea = new QScrollArea;
  SettingsArea->setWidgetResizable(true);
  SettingsArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  SettingsArea->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  SettingsArea->setWidget(settings);
  formkit::ScrollOnWheel(SettingsArea);
  // Wide enough for every panel a mode shows (all of them are shown here still).
  SettingsArea->setMinimumWidth(settings->sizeHint().width() +
                                SettingsArea->verticalScrollBar()->sizeHint().width() +
                                2 * SettingsArea->frameWidth());

  auto* chartColumn = new QVBoxLayout;
  chartColumn->addWidget(ChartERPTemplateView, 1);
  chartColumn->addLayout(chartOptions);
  chartColumn->addWidget(ChartERPResidualView, 1);
  chartColumn->addLayout(buttons);

  auto* root = new QHBoxLayout(this);
  root->setContentsMargins(6, 6, 6, 6);
  root->addWidget(SettingsArea);
  root->addLayout(chartColumn, 1);
  formkit::FitToScreen(this, QSize(1280, 900));

  ConnectControls();
  // Hidden only now, because the width of the scrolled column was measured above with both panels
  // shown. RemoveModeClick brings them back when another mode than "All Events" is picked, and
  // they then fit without a horizontal scroll bar.
  PanelEventInterval->setVisible(false);
  PanelMovingRange->setVisible(false);
  // "Automatic" was checked before its signal was connected, so its handler is called by hand to
  // bring the range and step columns in line with it.
  ComputationModeClick();
}

// The recording and its sensors.
QVBoxLayout* TForm1::BuildRecordingColumn() {
  auto* left = new QVBoxLayout;
  BitBtnLoadData = new QPushButton("Load Data File...");
  lbFileName = new QLabel;
  lbFileName->setWordWrap(true);
  leSamples = ReadOnly(120);
  leSR = ReadOnly(120);
  leChnCount = ReadOnly(120);
  lePowerIn = ReadOnly(120);
  lvSensors = new QTreeWidget;
  lvSensors->setHeaderLabels({"Sensor Name"});
  lvSensors->setRootIsDecorated(false);
  lvSensors->setSelectionMode(QAbstractItemView::SingleSelection);
  left->addWidget(BitBtnLoadData);
  left->addWidget(lbFileName);
  left->addWidget(Labelled("Samples", leSamples));
  left->addWidget(Labelled("SR", leSR));
  left->addWidget(Labelled("Sensors", leChnCount));
  left->addWidget(Labelled("Power", lePowerIn));
  left->addWidget(lvSensors, 1);
  return left;
}

// Remove mode, spot types and the template builder.
void TForm1::BuildRemoveModeBox() {
  gbRemoveMode = new QGroupBox("Remove Mode");
  auto* mode = new QVBoxLayout(gbRemoveMode);
  rbAllEvents = new QRadioButton("All Events (Full Range)");
  rbAllEvents->setChecked(true);
  rbEventsSubset = new QRadioButton("Events in Moving Range");
  rbEventsSubset->setToolTip("Events of a type in an interval");
  rbFromFile = new QRadioButton("From File");
  BitBtnLoadTemplate = new QPushButton("Load Template ...");
  // The upper bounds of both skips are provisional: choosing a spot type narrows them to that
  // type's count of events less one.
  udSkipFirst = Spin(0, kBig, 0);
  udSkipLast = Spin(0, kBig, 0);
  udEventIntervalFrom = Spin(-kBig, kBig, -15000, 500);
  udEventIntervalTo = Spin(-kBig, kBig, 15000, 500);
  lvSpots = new QTreeWidget;
  lvSpots->setHeaderLabels({"Event", "Count", "Median", "Mean", "SD"});
  lvSpots->setRootIsDecorated(false);
  lvSpots->setSelectionMode(QAbstractItemView::SingleSelection);
  // The state names of a BCI2000 recording ("StimulusCode", "StimulusType")
  // differ at their ends: every column as wide as its texts.
  formkit::FitColumnsToText(lvSpots);
  mode->addWidget(rbAllEvents);
  mode->addWidget(rbEventsSubset);
  auto* fileRow = new QHBoxLayout;
  fileRow->addWidget(rbFromFile);
  fileRow->addWidget(BitBtnLoadTemplate);
  mode->addLayout(fileRow);
  mode->addWidget(Labelled("Skip first", udSkipFirst, "trials"));
  mode->addWidget(Labelled("Skip last", udSkipLast, "trials"));
  PanelEventInterval = new QWidget;
  auto* interval = new QVBoxLayout(PanelEventInterval);
  interval->setContentsMargins(0, 0, 0, 0);
  interval->addWidget(Labelled("From (ms)", udEventIntervalFrom));
  interval->addWidget(Labelled("To (ms)", udEventIntervalTo));
  mode->addWidget(PanelEventInterval);
  mode->addWidget(lvSpots);
  mode->addWidget(BuildTemplateBuilder());
  mode->addStretch(1);
}

QGroupBox* TForm1::BuildTemplateBuilder() {
  gbFromEventType = new QGroupBox("Template Builder");
  auto* builder = new QGridLayout(gbFromEventType);
  udTemplateFrom = Spin(-kBig, kBig, 0);
  // 0 is a one-sample template (From .. From + 0), as a loaded file of one value gives.
  udTemplateDuration = Spin(0, kBig, 128);
  ebTemplateFrom_ms = ReadOnly();
  ebTemplateDuration_ms = ReadOnly();
  leTemplateToSmpl = ReadOnly();
  leTemplateTo_ms = ReadOnly();
  cbRollOff = new QComboBox;
  // One item a percent, in order, so that an item's index is its roll-off. Settings() reads
  // currentIndex() as the percentage and SetMainControls writes it back the same way; an item
  // added elsewhere than at the end would shift both.
  for (int i = 0; i <= 100; ++i) cbRollOff->addItem(QString::number(i));
  cbRollOff->setCurrentIndex(5);
  GridRow(builder, 0, 0, "From (Samples)", {udTemplateFrom, ebTemplateFrom_ms, new QLabel("ms")});
  GridRow(builder, 1, 0, "Duration (Samples)", {udTemplateDuration, ebTemplateDuration_ms, new QLabel("ms")});
  GridRow(builder, 2, 0, "To (samples)", {leTemplateToSmpl, new QLabel("To (ms)"), leTemplateTo_ms});
  GridRow(builder, 3, 0, "Roll-Off", {cbRollOff, new QLabel("%")});
  rgWindow = new QGroupBox("Window");
  auto* windows = new QGridLayout(rgWindow);
  int wi = 0;
  for (char const* w :
       {"Rectangular", "Trapezoidal", "Triangular", "Hamming", "Hanning", "Blackman", "Tukey"}) {
    auto* rb = new QRadioButton(w);
    rb->setChecked(std::string(w) == "Tukey");
    // Four buttons a row: the seventh, Tukey, has index 6 and goes to row 1, column 2.
    windows->addWidget(rb, wi / 4, wi % 4);
    ++wi;
  }
  // Shown but not selectable, and Settings() does not read these buttons. The engine's taper is
  // the Tukey window, whose roll-off covers the rectangular window at 0 and the Hann window at
  // 100.
  rgWindow->setEnabled(false);
  builder->addWidget(rgWindow, 4, 0, 1, 4);
  lbTemplateWindows = new QLabel;
  lbTemplateWindows->setObjectName("lbTemplateWindows");
  lbTemplateWindows->setWordWrap(true);
  // Stays out of the layout until PrepareTemplate has windows to report that did not fit.
  lbTemplateWindows->setVisible(false);
  builder->addWidget(lbTemplateWindows, 5, 0, 1, 4);
  return gbFromEventType;
}

// The template chart with its options, under it.
QGridLayout* TForm1::BuildTemplateChart() {
  ChartERPTemplate = MakeChart("Pseudo-ERP Template", true);
  ChartERPTemplateView = new QChartView(ChartERPTemplate);
  ChartERPTemplateView->setRenderHint(QPainter::Antialiasing);
  {
    QValueAxis* x = Axis(ChartERPTemplate, Qt::AlignBottom);
    QValueAxis* y = Axis(ChartERPTemplate, Qt::AlignLeft);
    MakeSeries(ChartERPTemplate, "Original", Qt::red, x, y);
    MakeSeries(ChartERPTemplate, "Final", Qt::blue, x, y);
    MakeSeries(ChartERPTemplate, "Chain", Qt::darkGreen, x, y);
    // The window is drawn against the right axis with its fixed 0 to 1.05 range, since on the left
    // axis it would be flattened, or would flatten the curves, depending on the signal's
    // amplitude.
    MakeSeries(ChartERPTemplate, "Window", Qt::black, x, Axis(ChartERPTemplate, Qt::AlignRight));
  }
  cbRemoveMean = new QCheckBox("Remove mean");
  cbWindow = new QCheckBox("Show Window");
  cbOriginal = new QCheckBox("Show Original");
  cbShowChain = new QCheckBox("Show Chain");
  for (QCheckBox* c : {cbRemoveMean, cbWindow, cbOriginal, cbShowChain}) c->setChecked(true);
  udChartFrom = Spin(-kBig, kBig, -512);
  udChartTo = Spin(-kBig, kBig, 512);
  // The period is at least 1: at 0 the neighbours in the chain would all lie on the event itself.
  udPeriodicity = Spin(1, kBig, 256);
  ebChartFrom_ms = ReadOnly();
  ebChartTo_ms = ReadOnly();
  ebPeriodicity = ReadOnly();
  // Room for a few seconds' milliseconds ("-2000") beside the wide sample boxes.
  for (QLineEdit* e : {ebChartFrom_ms, ebChartTo_ms, ebPeriodicity}) e->setMinimumWidth(60);
  BtnUpdateChart = new QPushButton("Update Chart");
  BitBtnSaveTemplate = new QPushButton("Save Template ...");
  auto* chartOptions = new QGridLayout;
  // The check boxes in one row over the span, so that the charts keep their width.
  auto* shown = new QHBoxLayout;
  for (QCheckBox* c : {cbRemoveMean, cbWindow, cbOriginal, cbShowChain}) shown->addWidget(c);
  shown->addStretch(1);
  chartOptions->addLayout(shown, 0, 0, 1, 4);
  GridRow(chartOptions, 1, 0, "From (Samples)", {udChartFrom, ebChartFrom_ms});
  GridRow(chartOptions, 2, 0, "To (Samples)", {udChartTo, ebChartTo_ms});
  GridRow(chartOptions, 3, 0, "Periodicity (Samples)", {udPeriodicity, ebPeriodicity});
  chartOptions->addWidget(new QLabel("ms"), 3, 3);
  chartOptions->addWidget(BtnUpdateChart, 4, 1);
  chartOptions->addWidget(BitBtnSaveTemplate, 4, 2, 1, 2);
  chartOptions->setColumnStretch(3, 1);
  SetTitle(ChartERPTemplate, "Pseudo-ERP Template", {});
  return chartOptions;
}

// Estimators and the goal function.
QGroupBox* TForm1::BuildEstimators() {
  auto* estimators = new QGroupBox("Estimators");
  auto* est = new QGridLayout(estimators);
  leCleanedPower = ReadOnly(110);
  leRemovedPower = ReadOnly(110);
  lePowerSum = ReadOnly(110);
  lePowerERPFinal = ReadOnly(110);
  // Begin and end of the averages around the events count from different points: the begin from
  // the template's first sample, the end from its last. With From 100, Duration 50, begin -20 and
  // end 30 the span runs from sample 80 to sample 180 relative to the event.
  udERPRelBegin = Spin(-kBig, kBig, 0);
  udERPRelBegin->setToolTip("Compute ERP relatively to the segmentation params");
  udERPRelEnd = Spin(1, kBig, 1);
  ebERPFrom_ms = ReadOnly();
  ebERPDuration_ms = ReadOnly();
  BitBtnCompute1 = new QPushButton("Compute");
  // The four powers two by two, the ERP's span under them.
  GridRow(est, 0, 0, "Cleaned Power", {leCleanedPower});
  GridRow(est, 0, 2, "Removed Power", {leRemovedPower});
  GridRow(est, 1, 0, "Power Sum", {lePowerSum});
  GridRow(est, 1, 2, "Power ERP Cleaned", {lePowerERPFinal});
  GridRow(est, 2, 0, "Rel Beg (smpl)", {udERPRelBegin, ebERPFrom_ms});
  GridRow(est, 3, 0, "Rel End (smpl)", {udERPRelEnd, ebERPDuration_ms});
  est->addWidget(BitBtnCompute1, 3, 3);
  auto* goals = new QGroupBox("Goal Function");
  auto* gl = new QGridLayout(goals);
  // The ids 0 to 3 are the values of the Goal enum, and Settings() passes the checked id on as the
  // goal. The captions below must therefore stand in the order of the enum; id 2, MinCleanedErp,
  // starts checked.
  rgGoalAuto = new QButtonGroup(this);
  int gi = 0;
  for (char const* g : {"Min power cleaned sensors", "Max power template sensors", "Min cleaned ERP",
                        "Min sum pow cleaned + removed"}) {
    auto* rb = new QRadioButton(g);
    rgGoalAuto->addButton(rb, gi);
    rb->setChecked(gi == MinCleanedErp);
    gl->addWidget(rb, gi / 2, gi % 2);
    ++gi;
  }
  est->addWidget(goals, 4, 0, 1, 4);
  return estimators;
}

void TForm1::BuildResidualChart() {
  ChartERPResidual = MakeChart("Residual Pseudo-ERP", false);
  ChartERPResidualView = new QChartView(ChartERPResidual);
  ChartERPResidualView->setRenderHint(QPainter::Antialiasing);
  MakeSeries(ChartERPResidual, "ERP Original", Qt::red, Axis(ChartERPResidual, Qt::AlignBottom),
             Axis(ChartERPResidual, Qt::AlignLeft));
  MakeSeries(ChartERPResidual, "ERP Cleaned", Qt::blue, Axis(ChartERPResidual, Qt::AlignBottom),
             Axis(ChartERPResidual, Qt::AlignLeft));
  SetTitle(ChartERPResidual, "Residual Pseudo-ERP", {});
}

// Regressor settings with the moving range and, under them, the computation mode.
QGroupBox* TForm1::BuildRegressorBox() {
  auto* regressor = new QGroupBox("Template Regressor Settings");
  auto* reg = new QGridLayout(regressor);
  reg->addWidget(new QLabel("Value"), 0, 1);
  lblRange = new QLabel("Range");
  lblStep = new QLabel("Step");
  reg->addWidget(lblRange, 0, 2);
  reg->addWidget(lblStep, 0, 3);
  // Makes one searched parameter: a tick, its value, its range and its step, in columns 0 to 3 of
  // the given row. Value and range share their bounds. The step box starts at 1, so a step of 0 or
  // less that is set from code is stored as 1 and a grid still moves on.
  auto makeRegressor = [&](Regressor& r, char const* caption, int vmin, int vmax, int v, int range, int step,
                           int increment, bool grouped, QGridLayout* grid, int row) {
    r.check = new QCheckBox(caption);
    r.check->setChecked(true);
    r.value = Spin(vmin, vmax, v, increment, grouped);
    r.range = Spin(vmin, vmax, range, increment, grouped);
    r.step = Spin(1, 32000, step, increment, grouped);
    grid->addWidget(r.check, row, 0);
    grid->addWidget(r.value, row, 1);
    grid->addWidget(r.range, row, 2);
    grid->addWidget(r.step, row, 3);
  };
  makeRegressor(AutoFrom, "Template From (Samples)", -kBig, kBig, 0, 0, 5, 1, true, reg, 1);
  makeRegressor(AutoDuration, "Template Duration (Samples)", -kBig, kBig, 1, 1, 5, 1, true, reg, 2);
  makeRegressor(AutoRollOff, "Template Roll-Off", 0, 100, 0, 0, 5, 1, true, reg, 3);
  PanelMovingRange = new QGroupBox("Moving Range Parameters");
  auto* mr = new QGridLayout(PanelMovingRange);
  // The two interval parameters go into a grid of their own, with rows counted from 0 again, so
  // that their whole group can be hidden outside the modes that show it.
  makeRegressor(AutoEventRelFrom, "Event Interval From (ms)", -kBig, kBig, 0, 0, 500, 500, false, mr, 0);
  makeRegressor(AutoEventRelTo, "Event Interval To (ms)", -kBig, kBig, 0, 0, 500, 500, false, mr, 1);
  reg->addWidget(PanelMovingRange, 4, 0, 1, 4);
  BtnFillValuesAndRange = new QPushButton("Fill values && ranges");
  auto* compMode = new QGroupBox("Computation Mode");
  auto* cm = new QVBoxLayout(compMode);
  rbSistematic = new QRadioButton("Systematic");
  rbSistematic->setToolTip("Compute all the combinations described in the Parameter Identification panel ");
  rbAutomatic = new QRadioButton("Automatic");
  rbAutomatic->setToolTip(
      "Uses initial steps and initial values (mean values (Max - min)/2) as described in the Parameter "
      "Identification panel ");
  rbAutomatic->setChecked(true);
  rbRandom = new QRadioButton("Random");
  rbRandom->setToolTip(
      "Randomize values within range [Max; min] as described in the Parameter Identification panel ");
  cm->addWidget(rbSistematic);
  cm->addWidget(rbAutomatic);
  cm->addWidget(rbRandom);
  udMaxIter = Spin(1, kBig, 5);
  BtnEstimate = new QPushButton("Estimate Time");
  ebEstimation = ReadOnly(120);
  BitBtnCompute2 = new QPushButton("Compute");
  ProgressBar1 = new QProgressBar;
  ProgressBar1->setTextVisible(false);
  auto* run = new QGridLayout;
  run->addWidget(BtnFillValuesAndRange, 0, 0);
  run->addWidget(compMode, 1, 0, 3, 1);
  run->addWidget(Labelled("Iterations", udMaxIter), 0, 1);
  run->addWidget(BtnEstimate, 1, 1);
  run->addWidget(ebEstimation, 2, 1);
  run->addWidget(BitBtnCompute2, 3, 1);
  run->setColumnStretch(1, 1);
  reg->addLayout(run, 5, 0, 1, 4);
  reg->addWidget(ProgressBar1, 6, 0, 1, 4);
  return regressor;
}

QGroupBox* TForm1::BuildMovingFilterBox() {
  auto* filter = new QGroupBox("Moving Filter");
  auto* fl = new QHBoxLayout(filter);
  auto* kind = new QGroupBox("Kind");
  auto* kl = new QHBoxLayout(kind);
  // The ids follow the values of MovingFilterKind (0 none, 1 average, 2 median), because
  // Settings() casts the checked id to that enum. Captions and enum must keep the same order.
  rgMovingFilter = new QButtonGroup(this);
  int fi = 0;
  for (char const* k : {"None", "Average", "Median"}) {
    auto* rb = new QRadioButton(k);
    rgMovingFilter->addButton(rb, fi);
    rb->setChecked(fi == 0);
    kl->addWidget(rb);
    ++fi;
  }
  // Starting at 3 in steps of 2, the arrows stay on odd widths. An even width can still be typed;
  // the moving filters work with length | 1, so 4 filters over 5 samples.
  udMovingLength = Spin(3, 32767, 3, 2);
  udMovingLength->setEnabled(false);
  fl->addWidget(kind);
  fl->addWidget(Labelled("Samples", udMovingLength), 0, Qt::AlignBottom);
  return filter;
}

// Under the charts: priority, version, save and close.
QHBoxLayout* TForm1::BuildButtonsRow() {
  BitBtnSave = new QPushButton("Save...");
  BitBtn1 = new QPushButton("Close");
  lblVersion = toolkit::MakeVersionLabel(this);
  // The positions -2 to 2 are turned into a nice value by WorkerNice(), which is read when a
  // search starts: moving the slider during a search does not change that search.
  tbPriority = new QSlider(Qt::Horizontal);
  tbPriority->setRange(-2, 2);
  tbPriority->setValue(0);
  tbPriority->setTickPosition(QSlider::TicksBelow);
  tbPriority->setToolTip(
      "Priority of the computation: idle, below normal, normal. High and realtime need administrator rights, "
      "so they compute at normal priority.");
  tbPriority->setMinimumWidth(100);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(new QLabel("Priority"));
  buttons->addWidget(tbPriority);
  buttons->addStretch(1);
  buttons->addWidget(lblVersion);
  buttons->addWidget(BitBtnSave);
  buttons->addWidget(BitBtn1);
  return buttons;
}

void TForm1::ConnectControls() {
  connect(BitBtnLoadData, &QPushButton::clicked, this, [this] { BitBtnLoadDataClick(); });
  connect(lvSpots, &QTreeWidget::itemSelectionChanged, this, [this] { lvSpotsSelectItem(); });
  connect(lvSensors, &QTreeWidget::itemSelectionChanged, this, [this] { lvSensorsSelectItem(); });
  connect(BtnUpdateChart, &QPushButton::clicked, this, [this] { BtnUpdateChartClick(); });
  // These three boxes go through the handler that rebuilds the final template and redraws. The
  // chain box below needs a redraw alone, as the chain is computed from the final template while
  // drawing.
  for (QCheckBox* c : {cbRemoveMean, cbWindow, cbOriginal})
    connect(c, &QCheckBox::toggled, this, [this] { cbRemoveMeanClick(); });
  connect(cbShowChain, &QCheckBox::toggled, this, [this] { DrawTemplateChart(); });
  connect(cbRollOff, &QComboBox::currentIndexChanged, this, [this] { cbRollOffChange(); });
  connect(BitBtnCompute1, &QPushButton::clicked, this, [this] { BitBtnCompute1Click(); });
  connect(BitBtnSaveTemplate, &QPushButton::clicked, this, [this] { BitBtnSaveTemplateClick(); });
  connect(BitBtnLoadTemplate, &QPushButton::clicked, this, [this] { BitBtnLoadTemplateClick(); });
  connect(BtnFillValuesAndRange, &QPushButton::clicked, this, [this] { BtnFillValuesAndRangeClick(); });
  for (QRadioButton* r : {rbAllEvents, rbEventsSubset, rbFromFile})
    connect(r, &QRadioButton::toggled, this, [this](bool on) {
      // toggled fires for the button that goes off as well as for the one that goes on; reacting
      // to the latter gives one call a change.
      if (on) RemoveModeClick();
    });
  // Editing these boxes refreshes the millisecond displays and nothing else. The form averages the
  // events anew when the user presses "Update Chart" or chooses a spot type.
  for (QSpinBox* s : {udTemplateFrom, udTemplateDuration, udChartFrom, udChartTo, udPeriodicity,
                      udERPRelBegin, udERPRelEnd})
    connect(s, &QSpinBox::valueChanged, this, [this] { ShowMilliseconds(); });
  // The arrows of the searched From follow the chart's From display.
  connect(AutoFrom.value, &QSpinBox::valueChanged, this, [this] { ShowMilliseconds(); });
  connect(rgMovingFilter, &QButtonGroup::idToggled, this,
          [this] { udMovingLength->setEnabled(rgMovingFilter->checkedId() > 0); });
  connect(BitBtn1, &QPushButton::clicked, this, &QDialog::close);
  for (QRadioButton* r : {rbSistematic, rbAutomatic, rbRandom})
    connect(r, &QRadioButton::toggled, this, [this](bool on) {
      if (on) ComputationModeClick();
    });
  connect(BtnEstimate, &QPushButton::clicked, this, [this] { BtnEstimateClick(); });
  connect(BitBtnCompute2, &QPushButton::clicked, this, [this] { BitBtnCompute2Click(); });
  connect(BitBtnSave, &QPushButton::clicked, this, [this] { BitBtnSaveClick(); });
}

// Return and Enter are swallowed here. QDialog would otherwise press its default button, so
// confirming a number typed into a spin box could start a load or a computation.
void TForm1::keyPressEvent(QKeyEvent* e) {
  if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
    e->accept();
    return;
  }
  QDialog::keyPressEvent(e);
}

void TForm1::showEvent(QShowEvent* e) {
  toolkit::RefreshVersionLabel(lblVersion);
  UpdateButtons();
  QDialog::showEvent(e);
}

// Samples to milliseconds at the loaded rate: 128 samples at 256 per second are 500 ms. Without a
// rate the result is 0 instead of a division by zero.
double TForm1::Ms(long long samples) const {
  if (m_loaded.rate == 0) return 0;
  return static_cast<double>(samples) * 1000.0 / static_cast<double>(m_loaded.rate);
}

// Refills every derived box from the spin boxes and the rate. It reads no engine data, so it may
// run from SetMainControls while a search is working on another thread.
void TForm1::ShowMilliseconds() {
  auto general = [](double v) {
    return QString::fromStdString(FloatToStrF(v, NumberFormat::General, 15, 0));
  };
  auto fixed = [](double v) { return QString::fromStdString(FloatToStrF(v, NumberFormat::Fixed, 5, 1)); };
  const long long from = udTemplateFrom->value();
  // To is the last sample included, so the template holds Duration + 1 values: From -64 with
  // Duration 128 gives To 64 and 129 samples.
  const long long to = from + udTemplateDuration->value();
  ebTemplateFrom_ms->setText(general(Ms(from)));
  ebTemplateDuration_ms->setText(fixed(Ms(udTemplateDuration->value())));
  leTemplateToSmpl->setText(QString::number(to));
  leTemplateTo_ms->setText(fixed(Ms(to)));
  ebChartFrom_ms->setText(general(Ms(udChartFrom->value())));
  ebChartTo_ms->setText(general(Ms(udChartTo->value())));
  ebPeriodicity->setText(general(Ms(udPeriodicity->value())));
  // The ERP boxes show the relative begin and end themselves.
  ebERPFrom_ms->setText(general(Ms(udERPRelBegin->value())));
  ebERPDuration_ms->setText(general(Ms(udERPRelEnd->value())));
}

// Takes all settings from the controls at once. Widgets belong to the window's thread, so a search
// gets a copy made before it starts and does not call this from its worker.
CleanerSettings TForm1::Settings() const {
  CleanerSettings s;
  s.templateFrom = udTemplateFrom->value();
  s.templateDuration = udTemplateDuration->value();
  // A combo box without a current item reports -1, which would be no percentage.
  s.rollOff = std::max(0, cbRollOff->currentIndex());
  s.removeMean = cbRemoveMean->isChecked();
  s.skipFirst = udSkipFirst->value();
  s.skipLast = udSkipLast->value();
  s.erpRelBegin = udERPRelBegin->value();
  s.erpRelEnd = udERPRelEnd->value();
  s.eventIntervalFromMs = udEventIntervalFrom->value();
  s.eventIntervalToMs = udEventIntervalTo->value();
  s.mode = rbFromFile->isChecked()       ? RemoveMode::FromFile
           : rbEventsSubset->isChecked() ? RemoveMode::MovingRange
                                         : RemoveMode::AllEvents;
  s.movingFilter = static_cast<MovingFilterKind>(std::max(0, rgMovingFilter->checkedId()));
  s.movingLength = udMovingLength->value();
  // May be -1 when no button is checked, which the settings define as no goal chosen.
  s.goal = rgGoalAuto->checkedId();
  return s;
}

bool TForm1::SpotSelected() const { return m_loaded.file && !lvSpots->selectedItems().isEmpty(); }

// The row in the list is also the sensor's row in the engine's matrices, because the list is
// filled in the order of m_loaded.sensors. Sorting the list would break that. -1 means that no
// sensor is selected.
int TForm1::SelectedSensor() const {
  QList<QTreeWidgetItem*> sel = lvSensors->selectedItems();
  return sel.isEmpty() ? -1 : lvSensors->indexOfTopLevelItem(sel.front());
}

// Derives every button's state from the recording, the template and the chosen spot type, so it
// has to be called after a change to any of them. The handlers test the same conditions again
// before they compute.
void TForm1::UpdateButtons() {
  const bool fromFile = rbFromFile->isChecked();
  const bool haveTemplate = !m_engine.m_Template.empty();
  gbFromEventType->setEnabled(!fromFile);
  // A template file is read against the number of sensors, so a recording must be loaded first.
  BitBtnLoadTemplate->setEnabled(fromFile && m_loaded.file != nullptr);
  BitBtnSaveTemplate->setEnabled(haveTemplate);
  const auto windows = m_engine.LastTemplateWindows();
  // Tells a template that is missing because no window fitted from one that was not asked for yet.
  // In file mode the window counts say nothing about the template, so they are left out.
  const bool noneFits = !fromFile && windows.candidates > 0 && windows.used == 0;
  BitBtnSaveTemplate->setToolTip(
      haveTemplate ? QString()
      : noneFits   ? "No window fits the recording: there is no template to save."
                   : "There is no template to save: compute one from a spot type or load one from a file.");
  // Every evaluation subtracts at the events of the chosen spot type, so a
  // spot type is needed in every mode.
  const bool ready = m_loaded.file && haveTemplate && SpotSelected();
  // Gives the first missing condition, in the order in which the user can meet them: recording,
  // template, spot type.
  const QString why = ready            ? QString()
                      : !m_loaded.file ? "Load a recording first."
                      : noneFits       ? "No window fits the recording: there is no template to subtract."
                      : !haveTemplate  ? "There is no template to subtract: compute one from a spot type "
                                         "or load one from a file."
                                       : "Choose the spot type at whose events the template is subtracted.";
  for (QPushButton* b : {BitBtnSave, BitBtnCompute1, BitBtnCompute2, BtnEstimate}) {
    b->setEnabled(ready);
    b->setToolTip(why);
  }
}

// Removes the points only; the series keep their names, colours and axes for the next drawing.
void TForm1::ClearChart(QChart* chart) {
  for (QAbstractSeries* a : chart->series())
    if (auto* s = qobject_cast<QLineSeries*>(a)) s->clear();
}

// Looks through both charts by exact name. A title that was not given to MakeSeries yields null,
// and ShowView uses the result without a check.
QLineSeries* TForm1::Series(char const* title) const {
  for (QChart* chart : {ChartERPTemplate, ChartERPResidual})
    for (QAbstractSeries* a : chart->series())
      if (a->name() == title) return qobject_cast<QLineSeries*>(a);
  return nullptr;
}

void TForm1::ClearRecording() {
  {
    // Clearing a list changes its selection. With the signals blocked no selection handler runs
    // while the engine and m_loaded still hold the recording that is going away.
    QSignalBlocker b1(lvSensors), b2(lvSpots);
    lvSensors->clear();
    lvSpots->clear();
  }
  m_engine.SetData({}, {});
  // The engine's public matrices are emptied one by one, since ViewOf and UpdateButtons judge by
  // them whether there is a template or an average to show.
  m_engine.m_RawTemplate.clear();
  m_engine.m_Template.clear();
  m_engine.m_Window.clear();
  m_engine.m_RawErp.clear();
  m_engine.m_CleanErp.clear();
  m_loaded = LoadedRecording();
  for (QLineEdit* e :
       {leSamples, leSR, leChnCount, lePowerIn, leCleanedPower, leRemovedPower, lePowerSum, lePowerERPFinal})
    e->clear();
  lbFileName->clear();
  lbTemplateWindows->clear();
  lbTemplateWindows->setVisible(false);
  m_loadedPath.clear();
  ClearChart(ChartERPTemplate);
  ClearChart(ChartERPResidual);
}

void TForm1::BitBtnLoadDataClick() {
  std::string path;
  bool chosen = false;
  // A chooser that is set answers in place of the dialog, as OpenFiles does for a file it is
  // handed. The folder is remembered only when the user picked the file in the dialog.
  if (m_dataChooser) {
    chosen = m_dataChooser(path);
  } else if (syscore::RecordingOpenDialog::ChooseFile(this, "Load Data File",
                                                      QString::fromStdString(toolkit::LastOpenFolder()),
                                                      {"Qex File (*.qex)"}, path)) {
    toolkit::RememberOpenFolder(path);
    chosen = true;
  }
  if (chosen) LoadDataFile(path);
  UpdateButtons();
}

void TForm1::ApplyProposal(Proposal const& p) {
  udTemplateFrom->setValue(p.templateFrom);
  udTemplateDuration->setValue(std::max(1, p.templateDuration));
  udERPRelEnd->setValue(std::max(1, p.erpRelEnd));
  udERPRelBegin->setValue(p.erpRelBegin);
  udPeriodicity->setValue(std::max(1, p.periodicity));
  udChartFrom->setValue(p.chartFrom);
  udChartTo->setValue(p.chartTo);
  // Needed even when the boxes were just set: a spin box that is given the value it already holds
  // emits nothing, yet the milliseconds change when the rate of a new recording differs.
  ShowMilliseconds();
}

// Reads into a local recording first and replaces the loaded one only after success. Then the
// order matters: clear the old state, fill the lists, hand the samples to the engine, mark the
// pauses, and propose settings from the rate.
bool TForm1::LoadDataFile(std::string const& path) {
  LoadedRecording loaded;
  std::string caption;
  std::string message = LoadRecording(path, loaded, caption, platform::AvailableMemoryBytes());
  // The caption text itself is compared here, so it must match the one LoadRecording sets word for
  // word; otherwise the more specific message is not looked up.
  if (!message.empty() && !loaded.file && caption == "The following file was not opened")
    if (std::string other = toolkit::NativeOnlyText("PatternCleaner", path); !other.empty())
      message = std::move(other);
  // A refused file leaves the recording loaded before, and the choices made on it.
  if (!message.empty()) {
    toolkit::ShowMessage(this, caption, message, platform::BoxIcon::Warning);
    UpdateButtons();
    return false;
  }
  ClearRecording();
  m_loaded = std::move(loaded);
  {
    // The lists are filled without signals, as the engine holds no samples yet that the selection
    // handlers could draw.
    QSignalBlocker b1(lvSensors), b2(lvSpots);
    for (SensorType const* s : m_loaded.sensors)
      new QTreeWidgetItem(lvSensors, {QString::fromStdString(s->GetName())});
    // The charts show the first sensor until another is picked, so that a
    // computed template is seen at once.
    if (lvSensors->topLevelItemCount() > 0) lvSensors->setCurrentItem(lvSensors->topLevelItem(0));
    int index = 0;
    for (SpotStats const& st : m_loaded.spots) {
      auto* item = new QTreeWidgetItem(
          lvSpots, {QString::fromStdString(st.label), QString::number(st.count), QString::number(st.median),
                    QString::fromStdString(FloatToStrF(st.mean, NumberFormat::Fixed, 5, 1)),
                    QString::fromStdString(FloatToStrF(st.sd, NumberFormat::Fixed, 5, 1))});
      // Each row carries its index into m_loaded.spots; lvSpotsSelectItem finds the event type
      // through it and not through the row's position.
      item->setData(0, Qt::UserRole, index++);
      for (int c = 1; c < 5; ++c) item->setTextAlignment(c, Qt::AlignRight | Qt::AlignVCenter);
    }
  }
  formkit::WidenToColumns(lvSpots);
  leChnCount->setText(QString::number(m_loaded.sensors.size()));
  leSamples->setText(QString::number(m_loaded.samples));
  leSR->setText(QString::number(m_loaded.rate));
  // The engine holds the samples from here on.
  m_engine.SetData(std::move(m_loaded.data), m_loaded.eeg, m_loaded.codes);
  // Has to come after SetData, which forgets the stretch starts. Without them a window across a
  // pause would be averaged as if its samples followed one another in time.
  if (TraceCursorType const* cursor = m_loaded.file->GetCursor())
    m_engine.SetStretchStarts(tracecore::StretchStarts(*cursor, m_loaded.rate));
  // Leaves the form's copy certainly empty and without storage, whatever state the move above left
  // it in; the samples can be large and should be held once.
  FloatMatrix().swap(m_loaded.data);
  // A first proposal from the rate alone. Choosing a spot type replaces it with one from the
  // spacing of that type's events, where such a spacing can be found.
  ApplyProposal(ProposeFromRate(m_loaded.rate));
  lePowerIn->setText(PowerText(MeanSensorPower(m_engine.Eeg(), m_engine.RawData()), 2));
  // Paths are kept as bytes in the local 8-bit encoding, as PickPath produces them, so they are
  // decoded the same way for display.
  lbFileName->setText(QString::fromLocal8Bit(path.c_str()));
  m_loadedPath = path;
  UpdateButtons();
  return true;
}

// Choosing a spot type sets off a chain: hand its events to the engine, propose settings from
// their median spacing, average the template with these settings, redraw, and copy the settings
// into the search boxes. Each step uses the result of the one before it.
void TForm1::lvSpotsSelectItem() {
  QList<QTreeWidgetItem*> sel = lvSpots->selectedItems();
  if (sel.isEmpty() || !m_loaded.file) {
    UpdateButtons();
    return;
  }
  const int index = sel.front()->data(0, Qt::UserRole).toInt();
  if (index < 0 || index >= static_cast<int>(m_loaded.spots.size())) return;
  XEventType const* type = m_loaded.spots[static_cast<std::size_t>(index)].type;
  std::vector<SpotEvent> events = SpotEventsOf(*m_loaded.file, type);
  const int n = static_cast<int>(std::min<std::size_t>(events.size(), kBig));
  // Each skip alone leaves at least one event: with 10 events both run from 0 to 9. Together they
  // can still leave none, for example 8 and 5; the engine then keeps the template it had.
  // Narrowing the range also clamps a skip left from a type with more events.
  udSkipFirst->setRange(0, std::max(0, n - 1));
  udSkipLast->setRange(0, std::max(0, n - 1));
  m_engine.SetEvents(std::move(events), m_loaded.file->GetEvMgr(), type, m_loaded.rate);
  // A template read from a file stays as it is: only the events change.
  if (!rbFromFile->isChecked()) {
    if (std::optional<long long> P = MedianSpacing(EventSpacings(*m_loaded.file, type)))
      ApplyProposal(ProposeFromSpacing(*P));
    PrepareTemplate();
  }
  // The averages around the events belong to the next computation.
  m_engine.m_RawErp.clear();
  m_engine.m_CleanErp.clear();
  DrawTemplateChart();
  UpdateButtons();
  // Comes last so that the search boxes take the proposed From and Duration and not the earlier
  // ones.
  BtnFillValuesAndRangeClick();
}

// Averages the events anew with the current settings, but evaluates nothing: the residual chart
// goes on showing the averages of the last computation, if there are any.
void TForm1::BtnUpdateChartClick() {
  if (!SpotSelected()) return;
  if (!rbFromFile->isChecked()) PrepareTemplate();
  DrawTemplateChart();
  DrawErpChart();
  UpdateButtons();
}

// The one place where the form has the events averaged. Callers skip it in file mode, since it
// would replace the loaded template.
void TForm1::PrepareTemplate() {
  m_engine.PrepareTemplate(Settings());
  // A recording with pauses leaves out the windows that hold one: the user
  // is told how many, and when none is left, what to change.
  const std::string text = TemplateWindowsText(m_engine.LastTemplateWindows(), m_engine.LongestStretch(),
                                               udTemplateFrom->value(), udTemplateDuration->value());
  lbTemplateWindows->setText(QString::fromStdString(text));
  lbTemplateWindows->setVisible(!text.empty());
  // The averages around the events belonged to the template that is gone.
  if (m_engine.m_Template.empty()) {
    m_engine.m_RawErp.clear();
    m_engine.m_CleanErp.clear();
  }
}

void TForm1::lvSensorsSelectItem() {
  if (SelectedSensor() < 0) return;
  DrawTemplateChart();
  DrawErpChart();
}

void TForm1::cbRemoveMeanClick() {
  // Starts again from the raw template, so the events need no new averaging and repeated clicks do
  // not taper an already tapered template. A template loaded from a file is left untouched,
  // because the raw one does not belong to it.
  if (SpotSelected() && !rbFromFile->isChecked()) m_engine.BuildFinalTemplate(Settings());
  DrawTemplateChart();
  // "Show Original" applies to the residual chart as well.
  DrawErpChart();
}

void TForm1::cbRollOffChange() { cbRemoveMeanClick(); }

// Copies one sensor's curves out of the engine, so the view stays valid while the engine goes on
// to the next evaluation. A negative index, an empty matrix or a row past its end leaves the
// matching part empty with its flag off.
TForm1::SensorView TForm1::ViewOf(int s) const {
  // Reads the engine only: a search's worker thread calls it too.
  SensorView v;
  if (s < 0) return v;
  DoubleMatrix const& t = m_engine.m_Template;
  if (!t.empty() && s < static_cast<int>(t.size())) {
    v.hasTemplate = true;
    // The first row sets the length; a shorter row is copied only as far as it goes.
    const std::size_t len = t.front().size();
    v.finalTemplate.assign(t[s].begin(), t[s].begin() + std::min(len, t[s].size()));
    DoubleMatrix const& raw = m_engine.m_RawTemplate;
    if (s < static_cast<int>(raw.size())) {
      const std::size_t rawLen = raw.front().size();
      v.rawTemplate.assign(raw[s].begin(), raw[s].begin() + std::min(rawLen, raw[s].size()));
    }
    v.window = m_engine.m_Window;
  }
  DoubleMatrix const& clean = m_engine.m_CleanErp;
  if (!clean.empty() && s < static_cast<int>(clean.size())) {
    v.hasErp = true;
    const std::size_t len = clean.front().size();
    v.cleanErp.assign(clean[s].begin(), clean[s].begin() + std::min(len, clean[s].size()));
    DoubleMatrix const& raw = m_engine.m_RawErp;
    if (s < static_cast<int>(raw.size()))
      v.rawErp.assign(raw[s].begin(), raw[s].begin() + std::min(raw.front().size(), raw[s].size()));
  }
  return v;
}

// Draws both charts from a view and the controls without reading the engine, so the window can
// call it while a worker is evaluating.
void TForm1::ShowView(SensorView const& v) {
  QLineSeries* original = Series("Original");
  QLineSeries* final = Series("Final");
  QLineSeries* chain = Series("Chain");
  QLineSeries* window = Series("Window");
  // A view from a search brings its own position, since the From box may have moved on from the
  // combination the curves were computed with. Any other view is placed by the box.
  const int from = v.placed ? v.templateX0 : udTemplateFrom->value();
  if (!v.hasTemplate) {
    for (QLineSeries* x : {original, final, chain, window}) x->clear();
    // Nothing drawn: the axes of the last template go with it.
    FitAxes(ChartERPTemplate);
  } else {
    SetTitle(ChartERPTemplate, "Pseudo-ERP Template", v.sensor);
    original->replace(Points(from, v.rawTemplate, v.rawTemplate.size()));
    final->replace(Points(from, v.finalTemplate, v.finalTemplate.size()));
    // The number of chain points, both ends included: -512 to 512 gives 1025. It is 0 or less when
    // To lies below From, and the chain is then cleared, as it is when the span exceeds
    // kMaxChartPoints.
    const long long span = static_cast<long long>(udChartTo->value()) - udChartFrom->value() + 1;
    if (span > 0 && span <= kMaxChartPoints) {
      DoubleRow values = ChainValues(v.finalTemplate, from, udChartFrom->value(), udChartTo->value(),
                                     udPeriodicity->value());
      chain->replace(Points(udChartFrom->value(), values, values.size()));
    } else {
      chain->clear();
    }
    window->replace(Points(from, v.window, v.window.size()));
    // Visibility is set before FitAxes, which skips hidden curves. The final template has no
    // switch, so it keeps the chart from being empty.
    ShowSeries(ChartERPTemplate, original, cbOriginal->isChecked());
    ShowSeries(ChartERPTemplate, chain, cbShowChain->isChecked());
    ShowSeries(ChartERPTemplate, window, cbWindow->isChecked());
    FitAxes(ChartERPTemplate);
  }
  QLineSeries* erpOriginal = Series("ERP Original");
  QLineSeries* erpCleaned = Series("ERP Cleaned");
  if (!v.hasErp) {
    erpOriginal->clear();
    erpCleaned->clear();
    FitAxes(ChartERPResidual);
    return;
  }
  SetTitle(ChartERPResidual, "Residual Pseudo-ERP", v.sensor);
  // The averages begin before or after the template by the relative begin: From 100 with -20 puts
  // the first value at 80.
  const double x0 = v.placed ? v.erpX0 : from + udERPRelBegin->value();
  erpOriginal->replace(Points(x0, v.rawErp, v.rawErp.size()));
  erpCleaned->replace(Points(x0, v.cleanErp, v.cleanErp.size()));
  ShowSeries(ChartERPResidual, erpOriginal, cbOriginal->isChecked());
  FitAxes(ChartERPResidual);
}

void TForm1::DrawTemplateChart() {
  const int s = SelectedSensor();
  SensorView v = ViewOf(s);
  if (s >= 0) v.sensor = lvSensors->topLevelItem(s)->text(0);
  ShowView(v);
}

// One view feeds both charts, so redrawing either one redraws the other.
void TForm1::DrawErpChart() { DrawTemplateChart(); }

void TForm1::ShowPowers(CleanerPowers const& p) {
  leCleanedPower->setText(PowerText(p.cleaned, 4));
  leRemovedPower->setText(PowerText(p.removed, 4));
  lePowerERPFinal->setText(PowerText(p.erp, 4));
  lePowerSum->setText(PowerText(p.sum, 4));
}

void TForm1::BitBtnCompute1Click() {
  if (!SpotSelected() || m_engine.m_Template.empty()) return;
  CleanerPowers p;
  // Besides the powers, the evaluation leaves the cleaned samples and the averages in the engine,
  // from which the charts are then drawn.
  m_engine.EvaluateTemplate(Settings(), &p);
  ShowPowers(p);
  DrawTemplateChart();
  DrawErpChart();
  UpdateButtons();
}

void TForm1::BitBtnSaveTemplateClick() {
  std::string path;
  if (PickPath(m_templateSaveChooser, true, "Save Template", "TXT File (*.txt)", path)) {
    // The suffix is added when the file's own name holds no dot. Only the part after the last
    // slash is looked at, so a folder such as "run.1" does not count as an extension.
    if (QString::fromLocal8Bit(path.c_str()).section('/', -1).indexOf('.') < 0) path += ".txt";
    m_TemplateFileName = path;
    // The From value is written along with the rows so that loading the file can put the template
    // back at the same place relative to the event.
    if (!WriteTemplateFile(path, m_engine.m_Template, udTemplateFrom->value()))
      toolkit::ShowMessage(this, "Error", "The template file could not be written:\n" + path,
                           platform::BoxIcon::Warning);
  }
  UpdateButtons();
}

void TForm1::BitBtnLoadTemplateClick() {
  std::string path;
  if (PickPath(m_templateOpenChooser, false, "Load Template", "TXT File (*.txt)", path) && m_loaded.file) {
    m_TemplateFileName = path;
    TemplateRead read = ReadTemplateFile(path, m_loaded.sensors.size());
    if (!read.message.empty()) {
      toolkit::ShowMessage(this, "Error", read.message, platform::BoxIcon::Warning);
    } else {
      const int length = static_cast<int>(read.rows.front().size());
      m_engine.SetTemplate(std::move(read.rows));
      // With the signals blocked the displays are not refreshed between the two changes, when From
      // is new and Duration still old; ShowMilliseconds is called once after both.
      QSignalBlocker b1(udTemplateFrom), b2(udTemplateDuration);
      udTemplateFrom->setValue(read.from);
      // The template covers From .. From + Duration: L values give L - 1.
      udTemplateDuration->setValue(std::max(0, length - 1));
      ShowMilliseconds();
    }
  }
  UpdateButtons();
  DrawTemplateChart();
}

// Derives a search around the main settings. With Duration 128 the From range is 64 and its step
// 6, and the Duration step is 12; a roll-off of 5 gets the range 5 / 2 + 5 = 7. The roll-off step
// is not set here and stays as the user left it.
void TForm1::BtnFillValuesAndRangeClick() {
  const int F = udTemplateFrom->value();
  const int D = udTemplateDuration->value();
  const int R = std::max(0, cbRollOff->currentIndex());
  const int A = udEventIntervalFrom->value();
  const int B = udEventIntervalTo->value();
  AutoFrom.value->setValue(F);
  AutoFrom.range->setValue(D / 2);
  // Integer division: below 20 samples this is 0, which the box raises to its least value of 1.
  AutoFrom.step->setValue(D / 20);
  AutoDuration.value->setValue(D);
  AutoDuration.range->setValue(D / 2);
  AutoDuration.step->setValue(D / 10);
  AutoRollOff.value->setValue(R);
  AutoRollOff.range->setValue(std::min(R / 2 + 5, 100));
  // For -15000 to 15000 ms the range is 15000 and the step 3000. When To lies below From both are
  // negative; the step box then takes 1. A tenth above 32000 is cut to 32000 by the same box.
  const long long half = (static_cast<long long>(B) - A) / 2;
  const long long tenth = (static_cast<long long>(B) - A) / 10;
  AutoEventRelFrom.value->setValue(A);
  AutoEventRelFrom.range->setValue(static_cast<int>(std::clamp<long long>(half, -kBig, kBig)));
  AutoEventRelFrom.step->setValue(static_cast<int>(std::clamp<long long>(tenth, -kBig, kBig)));
  AutoEventRelTo.value->setValue(B);
  AutoEventRelTo.range->setValue(static_cast<int>(std::clamp<long long>(half, -kBig, kBig)));
  AutoEventRelTo.step->setValue(static_cast<int>(std::clamp<long long>(tenth, -kBig, kBig)));
}

void TForm1::RemoveModeClick() {
  // A template read from a file has no windows of its own to tell of.
  if (rbFromFile->isChecked()) lbTemplateWindows->setVisible(false);
  // The interval panels show in both modes other than "All Events". Spec() lets the intervals take
  // part in a search in the moving-range mode alone.
  const bool moving = !rbAllEvents->isChecked();
  PanelEventInterval->setVisible(moving);
  PanelMovingRange->setVisible(moving);
  // The mode decides whether the interval parameters belong to the grid, so the number of
  // combinations has to be counted again.
  if (rbSistematic->isChecked()) CountIterations();
  UpdateButtons();
}

void TForm1::ShowRangeEdits(bool shown) {
  lblRange->setVisible(shown);
  for (Regressor* r : {&AutoFrom, &AutoDuration, &AutoRollOff, &AutoEventRelFrom, &AutoEventRelTo})
    r->range->setVisible(shown);
}

void TForm1::ShowStepEdits(bool shown) {
  lblStep->setVisible(shown);
  for (Regressor* r : {&AutoFrom, &AutoDuration, &AutoRollOff, &AutoEventRelFrom, &AutoEventRelTo})
    r->step->setVisible(shown);
}

void TForm1::ComputationModeClick() {
  const bool systematic = rbSistematic->isChecked();
  // The systematic count follows the grid; the other searches take the
  // number the user types.
  udMaxIter->setReadOnly(systematic);
  udMaxIter->setButtonSymbols(systematic ? QAbstractSpinBox::NoButtons : QAbstractSpinBox::UpDownArrows);
  // The systematic search uses ranges and steps, the automatic one starts from values and steps,
  // and the random one draws within ranges; the columns a mode does not use are hidden.
  ShowRangeEdits(!rbAutomatic->isChecked());
  ShowStepEdits(!rbRandom->isChecked());
  if (systematic) CountIterations();
}

SearchSpec TForm1::Spec() const {
  SearchSpec spec;
  int i = 0;
  // The order of this list fixes each parameter's index: 0 From, 1 Duration, 2 roll-off, 3
  // interval from, 4 interval to. The search knows the parameters by index, so the order must not
  // change on one side alone.
  for (Regressor const* r : {&AutoFrom, &AutoDuration, &AutoRollOff, &AutoEventRelFrom, &AutoEventRelTo}) {
    spec.params[i].ticked = r->check->isChecked();
    spec.params[i].value = r->value->value();
    spec.params[i].range = r->range->value();
    spec.params[i].step = r->step->value();
    ++i;
  }
  // The main controls as a combination; BitBtnCompute2Click returns to it when the search
  // evaluated nothing.
  spec.main = CombinationOf(Settings());
  spec.movingRange = rbEventsSubset->isChecked();
  spec.passes = udMaxIter->value();
  return spec;
}

// In the systematic mode the count is written into the iterations box, clamped to its bounds, and
// in the other modes the typed number is returned unchanged. Spec() reads its passes from that
// box, so this must run before a specification that is meant to hold the new count.
int TForm1::CountIterations() {
  if (rbSistematic->isChecked()) {
    const long long n = patterncleaner::CountIterations(Spec());
    udMaxIter->setValue(
        static_cast<int>(std::clamp<long long>(n, udMaxIter->minimum(), udMaxIter->maximum())));
  }
  return udMaxIter->value();
}

// A larger nice value means a lower priority. Both positions above normal fall into the default
// and give 0.
int TForm1::WorkerNice() const {
  switch (tbPriority->value()) {
    case -2:
      return 19;  // idle
    case -1:
      return 10;  // below normal
    default:
      return 0;  // normal; high and realtime are not open to an ordinary user
  }
}

void TForm1::BtnEstimateClick() {
  if (!SpotSelected() || m_engine.m_Template.empty()) return;
  const int n = CountIterations();
  const auto start = std::chrono::steady_clock::now();
  CleanerPowers p;
  m_engine.EvaluateTemplate(Settings(), &p);
  DrawTemplateChart();
  // The measured time covers one evaluation and one redraw of the charts; EstimateSeconds scales
  // it up to the whole search.
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  ShowPowers(p);
  const SearchMode mode = rbSistematic->isChecked() ? SearchMode::Systematic
                          : rbRandom->isChecked()   ? SearchMode::Random
                                                    : SearchMode::Automatic;
  ebEstimation->setText(QString::fromStdString(
      FloatToStrF(EstimateSeconds(n, seconds, Spec(), mode), NumberFormat::Fixed, 5, 2)));
}

void TForm1::SetMainControls(Combination const& c, bool movingRange) {
  udTemplateFrom->setValue(c[kFrom]);
  udTemplateDuration->setValue(c[kDuration]);
  {
    // Without the block a changed roll-off would run cbRollOffChange and rebuild the engine's
    // template. During a search this function runs in the window while the worker uses the same
    // engine, so the two would collide. The spin boxes set here only refresh the millisecond
    // displays.
    QSignalBlocker block(cbRollOff);
    cbRollOff->setCurrentIndex(std::clamp(c[kRollOff], 0, 100));
  }
  if (movingRange) {
    udEventIntervalFrom->setValue(c[kIntervalFrom]);
    udEventIntervalTo->setValue(c[kIntervalTo]);
  }
}

// Returns false when the user cancels, and the callers then change nothing. The chooser, when set,
// answers instead of the dialog. The path is handed on in the local 8-bit encoding, in which the
// callers decode it again.
bool TForm1::PickPath(PathChooser const& chooser, bool save, char const* title, char const* filter,
                      std::string& path) {
  if (chooser) return chooser(path);
  const QString p = save ? QFileDialog::getSaveFileName(this, title, QString(), filter)
                         : QFileDialog::getOpenFileName(this, title, QString(), filter);
  path = p.toLocal8Bit().toStdString();
  return !p.isEmpty();
}

void TForm1::BitBtnCompute2Click() {
  if (!SpotSelected() || m_engine.m_Template.empty()) return;
  const SearchMode mode = rbSistematic->isChecked() ? SearchMode::Systematic
                          : rbRandom->isChecked()   ? SearchMode::Random
                                                    : SearchMode::Automatic;
  std::string resultsPath;
  if (mode == SearchMode::Systematic) {
    // Cancelling the choice of a results file cancels the search before anything has changed.
    if (!PickPath(m_resultsChooser, true, "Results", "Test file (*.txt)", resultsPath)) return;
    CountIterations();
  }
  // Everything the worker needs from the widgets is read here, before it starts: widgets may not
  // be touched from its thread, and the views posted during the search change these very controls.
  const SearchSpec spec = Spec();
  const CleanerSettings start = Settings();
  const int sensor = SelectedSensor();
  const QString sensorName = sensor >= 0 ? lvSensors->topLevelItem(sensor)->text(0) : QString();
  bool resultsFailed = false;

  // What the worker last showed, handed to the window at most four times a second.
  struct Shown {
    SensorView view;
    CleanerPowers powers;
    Combination combination{};
    bool movingRange = false;
    long long done = 0, total = 0;
  };
  // One view at a time, the next a quarter second after the last was drawn:
  // on a long recording drawing the charts takes longer than an evaluation,
  // and views queued faster than they are drawn keep the event loop in its
  // queue, so the job box's bar and its Cancel would never be served.
  struct Posting {
    std::atomic<bool> pending{false};
    std::atomic<std::chrono::steady_clock::rep> drawnAt{0};
  };
  // Shared ownership, as a queued view holds these flags and may be taken from the event queue
  // after the worker has finished with them.
  auto posting = std::make_shared<Posting>();
  auto post = [this, posting](Shown shown) {
    // Set before the call is queued. Set afterwards, it could overwrite the false of a view that
    // was already drawn, and no further view would be posted.
    posting->pending = true;
    QMetaObject::invokeMethod(
        this,
        [this, shown, posting] {
          // The bar counts in int, so larger totals are cut to 1 << 30.
          ProgressBar1->setMaximum(static_cast<int>(std::min<long long>(shown.total, 1 << 30)));
          ProgressBar1->setValue(static_cast<int>(std::min<long long>(shown.done, 1 << 30)));
          // Without a selected sensor the view holds no template; then the bar alone moves on.
          if (shown.view.hasTemplate) {
            // The main controls show the combination being tried.
            SetMainControls(shown.combination, shown.movingRange);
            ShowView(shown.view);
            ShowPowers(shown.powers);
          }
          // The time is stored before pending is released, so a worker that sees pending false
          // also sees the time of this drawing and waits its quarter second.
          posting->drawnAt = std::chrono::steady_clock::now().time_since_epoch().count();
          posting->pending = false;
        },
        Qt::QueuedConnection);
  };
  // Answers false while a view is queued or being drawn, and for 250 ms after that: a view drawn
  // at 1000 ms allows the next from 1250 ms on. Evaluations in between are not shown, but they
  // still count in the search.
  auto readyToPost = [posting] {
    if (posting->pending) return false;
    const std::chrono::steady_clock::time_point drawn{std::chrono::steady_clock::duration(posting->drawnAt)};
    return std::chrono::steady_clock::now() - drawn >= std::chrono::milliseconds(250);
  };

  SearchOutcome outcome;
  // The job works on locals of this function by reference (outcome, resultsFailed, the hooks'
  // data), so the call has to last until the job has ended; the code after it reads them.
  toolkit::RunJobAtNice(
      this, "Template search",
      [&](toolkit::JobContext& job) {
        // Seeded from the clock, so two random searches try different combinations. The other
        // modes do not use it.
        std::mt19937 random(
            static_cast<unsigned>(std::chrono::system_clock::now().time_since_epoch().count()));
        long long done = 0, total = 0;
        const bool systematic = mode == SearchMode::Systematic;
        SearchHooks hooks;
        hooks.stop = [&job] { return job.StopRequested(); };
        // Keeps the latest counts for the views that hooks.evaluated posts; both hooks run in the
        // worker, so plain variables are enough.
        hooks.progress = [&](long long d, long long t) {
          done = d;
          total = t;
          job.Progress(static_cast<unsigned long>(d), static_cast<unsigned long>(t));
        };
        hooks.evaluated = [&](SearchStep const& step) {
          // The result line is written before the check on drawing, so the file gets every
          // evaluated combination and not just those shown. The file is opened to append and
          // closed for each line, which keeps the lines written so far if the search is stopped.
          if (mode == SearchMode::Systematic && !resultsFailed) {
            std::FILE* f = std::fopen(resultsPath.c_str(), "a");
            const std::string line = ResultLine(step, spec.movingRange);
            if (!f || std::fputs(line.c_str(), f) < 0) resultsFailed = true;
            // Buffered output may fail only when the file is closed, so the result of closing
            // counts too. After one failure no further line is tried, and the user is told when
            // the search is over.
            if (f && std::fclose(f) != 0) resultsFailed = true;
          }
          if (!readyToPost()) return;
          Shown shown;
          // Runs in the worker between two evaluations, so the engine is not changing while the
          // curves are copied.
          shown.view = ViewOf(sensor);
          shown.view.sensor = sensorName;
          // The settings this step was evaluated with, from which the curves get their position;
          // the controls may still show another combination.
          const CleanerSettings tried =
              ApplyCombination(start, step.combination, spec.movingRange, systematic);
          shown.view.placed = true;
          shown.view.templateX0 = tried.templateFrom;
          shown.view.erpX0 = tried.templateFrom + tried.erpRelBegin;
          shown.powers = step.powers;
          shown.combination = step.combination;
          shown.movingRange = spec.movingRange;
          shown.done = done;
          shown.total = total;
          post(std::move(shown));
        };
        // Builds each trial from the same starting settings, so values set by one combination do
        // not leak into the next. A smaller goal is the better one.
        SearchEvaluator evaluate = [&](Combination const& c, CleanerPowers& p) {
          return m_engine.EvaluateTemplate(ApplyCombination(start, c, spec.movingRange, systematic), &p).goal;
        };
        if (systematic)
          outcome = RunSistematicSearch(spec, evaluate, hooks);
        else if (mode == SearchMode::Automatic)
          outcome = RunAutomaticSearch(spec, evaluate, hooks);
        else
          outcome = RunRandomSearch(spec, evaluate, hooks, random);
        return 0;
      },
      {}, WorkerNice());

  // The best combination (the start's settings when none was evaluated),
  // evaluated once more with every setting of the form.
  SetMainControls(outcome.found ? outcome.best : spec.main, spec.movingRange);
  CleanerPowers p;
  // The engine keeps the results of the last combination tried, which need not be the best one.
  // This evaluation makes its samples, template and averages match the controls again.
  m_engine.EvaluateTemplate(Settings(), &p);
  ShowPowers(p);
  DrawTemplateChart();
  // Fills the bar even when the search was stopped early or its last view was not posted.
  ProgressBar1->setValue(ProgressBar1->maximum());
  if (resultsFailed)
    toolkit::ShowMessage(
        this, "Error",
        "The results could not be written to " + resultsPath + "; the search went on without them.",
        platform::BoxIcon::Warning);
  if (mode != SearchMode::Systematic) QApplication::beep();
  UpdateButtons();
}

void TForm1::BitBtnSaveClick() {
  if (!SpotSelected() || m_engine.m_Template.empty()) return;
  std::string path;
  if (!PickPath(m_saveChooser, true, "Save", "Qex File (*.qex)", path)) return;
  if (QString::fromLocal8Bit(path.c_str()).section('/', -1).indexOf('.') < 0) path += ".qex";
  // The save writes what the controls give now.
  CleanerPowers p;
  // Evaluated again because settings may have changed since the last computation; the cleaned
  // samples handed to the save then agree with the settings in the request.
  m_engine.EvaluateTemplate(Settings(), &p);
  ShowPowers(p);
  DrawTemplateChart();
  SaveRequest request;
  request.loaded = m_loadedPath;
  request.target = path;
  request.settings = Settings();
  // Both pointers lead into the engine's own samples, which are not copied; the engine must not be
  // changed until SaveCleaned has returned.
  request.raw = &m_engine.RawData();
  request.clean = &m_engine.CleanData();
  const std::string failure = SaveCleaned(request);
  if (!failure.empty()) toolkit::ShowMessage(this, "Error", failure, platform::BoxIcon::Warning);
}

// Loads the first file and ignores the others. It answers the file chooser and runs the handler of
// the load button, so a file handed in this way goes through the same checks and messages as one
// picked in the dialog.
void TForm1::OpenFiles(std::vector<std::string> const& files) {
  if (files.empty()) return;
  toolkit::ClickAnswered(
      m_dataChooser,
      [&files](std::string& path) {
        path = files.front();
        return true;
      },
      [this] { BitBtnLoadDataClick(); });
}

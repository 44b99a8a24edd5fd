/*
 * Loads two lists of averages and draws, for the chosen sensors, their mean curves, the difference
 * and the p value of a t test at each sample. LoadFiles fills one list, rebuilds the sensor list
 * and then calls ComputeStatistics, which redraws the chart from scratch; changes of sensor, curve
 * or test mode call it directly. List 0 is Average 1 and list 1 is Average 2 throughout, in the
 * widgets as in m_averages. The first average of each list sets the sample count and time scale
 * for its population, while the selected rows decide which averages enter it.
 */
#include "tools/targetttest/ttestform.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSet>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QtCharts/QChart>
#include <QtCharts/QChartView>
#include <QtCharts/QLineSeries>
#include <QtCharts/QValueAxis>
#include <algorithm>
#include <cmath>
#include <filesystem>

#include "formats/qex/qexaverage.h"
#include "formkit/helpers/screenfit.h"
#include "toolkit/messages.h"
#include "toolkit/openfiles.h"
#include "tools/targetttest/ttest.h"
#include "tracecore/sensors.h"

namespace {

// Under this role a row of an average list keeps its index into m_averages, or -1 for a file that
// could not be read.
constexpr int kIndexRole = Qt::UserRole + 1;

QString Text(std::string const& s) { return QString::fromStdString(s); }

QTreeWidget* MakeList(QWidget* parent, QStringList const& columns) {
  auto* list = new QTreeWidget(parent);
  list->setHeaderLabels(columns);
  list->setRootIsDecorated(false);
  // In this mode a plain click toggles one row and leaves the others alone, so averages and
  // sensors can be added or taken out one at a time.
  list->setSelectionMode(QAbstractItemView::MultiSelection);
  list->setSelectionBehavior(QAbstractItemView::SelectRows);
  return list;
}

// Ticks from the trigger on at a round distance, labelled with as many
// decimals as the distance has.
void SetTimeTicks(QValueAxis* axis) {
  const double step = targetttest::TickStep(axis->min(), axis->max(), 6);
  // An empty span has no round distance; the axis then falls back to a fixed number of ticks with
  // one decimal.
  if (step <= 0) {
    axis->setTickType(QValueAxis::TicksFixed);
    axis->setLabelFormat("%.1f");
    return;
  }
  int decimals = 0;
  // A distance of 2.5 fails with 0 decimals, as 2.5 is not whole, and passes with 1, as 25 is. The
  // limit of 6 ends the search for distances that never come out whole.
  while (decimals < 6 &&
         std::abs(step * std::pow(10.0, decimals) - std::round(step * std::pow(10.0, decimals))) > 1e-9)
    ++decimals;
  axis->setTickType(QValueAxis::TicksDynamic);
  axis->setTickAnchor(0);
  axis->setTickInterval(step);
  // Only the %1 is replaced, so one decimal turns the text into the format "%.1f".
  axis->setLabelFormat(QString("%.%1f").arg(decimals));
}

}  // namespace

TTargetTTestForm::TTargetTTestForm(QWidget* owner) : QDialog(owner) {
  // A sensor reads its type by name from the process's type table, which a
  // recording builds when it opens; this tool opens no recording, so it builds
  // the table before any average is read.
  SensorType::BuildTypeStrings();
  setWindowTitle("TargetTTest");
  auto* root = new QHBoxLayout(this);
  auto* left = new QVBoxLayout;
  root->addLayout(left, 0);
  const QStringList avgColumns{"File", "Macro", "Trials", "SR", "Begin", "End", "Chn"};
  for (int list = 0; list < 2; ++list) {
    auto* row = new QHBoxLayout;
    auto* button = new QPushButton("Load...", this);
    row->addWidget(new QLabel(list == 0 ? "Average 1" : "Average 2", this));
    row->addStretch(1);
    row->addWidget(button);
    left->addLayout(row);
    QTreeWidget* view = MakeList(this, avgColumns);
    // Names of one study differ at their ends (subject, run): a name too
    // long for its column loses its middle, never its end.
    view->setTextElideMode(Qt::ElideMiddle);
    view->setFixedHeight(150);
    left->addWidget(view);
    (list == 0 ? BtnLoadTarget : BtnLoadNonTarget) = button;
    (list == 0 ? lvAvg1 : lvAvg2) = view;
  }
  lvSensorsCompute = MakeList(this, {"Sensor", "Type"});
  left->addWidget(lvSensorsCompute, 1);
  auto* boxes = new QGridLayout;
  cbTarget = new QCheckBox("Average 1", this);
  cbNonTarget = new QCheckBox("Average 2", this);
  cbDifference = new QCheckBox("Difference", this);
  cbPValue = new QCheckBox("p-Value", this);
  int i = 0;
  for (QCheckBox* cb : {cbTarget, cbNonTarget, cbDifference, cbPValue}) {
    cb->setChecked(true);
    // Fills a grid of two columns: the third box, with i = 2, goes to row 1, column 0.
    boxes->addWidget(cb, i / 2, i % 2);
    ++i;
    connect(cb, &QCheckBox::clicked, this, [this] { ComputeStatistics(); });
  }
  left->addLayout(boxes);
  auto* mode = new QGroupBox("t-test Mode", this);
  auto* ml = new QHBoxLayout(mode);
  rbPaired = new QRadioButton("paired", mode);
  rbUnpaired = new QRadioButton("unpaired", mode);
  rbUnpaired->setChecked(true);
  ml->addWidget(rbPaired);
  ml->addWidget(rbUnpaired);
  left->addWidget(mode);
  BitBtnClose = new QPushButton("Close", this);
  left->addWidget(BitBtnClose);

  auto* right = new QVBoxLayout;
  root->addLayout(right, 1);
  Chart = new QChart;
  Chart->legend()->setAlignment(Qt::AlignBottom);
  auto* x = new QValueAxis;
  x->setTitleText("ms");
  auto* y = new QValueAxis;
  // The reversed axis draws negative values upward, as is common for evoked potentials.
  y->setReverse(true);
  auto* p = new QValueAxis;
  // The p axis keeps the fixed range 0 to 1 and stays hidden until p values are asked for.
  // ComputeStatistics recognizes it by its place on the right side, so moving it would confuse it
  // with the amplitude axis.
  p->setRange(0, 1);
  p->setTitleText("p");
  p->setVisible(false);
  Chart->addAxis(x, Qt::AlignBottom);
  Chart->addAxis(y, Qt::AlignLeft);
  Chart->addAxis(p, Qt::AlignRight);
  ChartView = new QChartView(Chart, this);
  ChartView->setRenderHint(QPainter::Antialiasing);
  right->addWidget(ChartView, 1);
  lblStatus = new QLabel(this);
  lblStatus->setWordWrap(true);
  right->addWidget(lblStatus);
  formkit::FitToScreen(this, QSize(1200, 720), true);

  connect(BtnLoadTarget, &QPushButton::clicked, this, [this] { BtnLoadTargetClick(); });
  connect(BtnLoadNonTarget, &QPushButton::clicked, this, [this] { BtnLoadNonTargetClick(); });
  connect(rbPaired, &QRadioButton::clicked, this, [this] { ComputeStatistics(); });
  connect(rbUnpaired, &QRadioButton::clicked, this, [this] { ComputeStatistics(); });
  // The sensor list triggers a redraw on each change of selection. The selections of the two
  // average lists are not connected; they are read whenever ComputeStatistics runs next.
  connect(lvSensorsCompute, &QTreeWidget::itemSelectionChanged, this, [this] { ComputeStatistics(); });
  // Closing by this button releases the loaded averages at once instead of when the form is
  // destroyed.
  connect(BitBtnClose, &QPushButton::clicked, this, [this] {
    FreeList(0);
    FreeList(1);
    close();
  });
}

TTargetTTestForm::~TTargetTTestForm() = default;

// Rows and averages have to go together, because a row left behind would hold an index into an
// emptied vector.
void TTargetTTestForm::FreeList(int list) {
  List(list)->clear();
  m_averages[list].clear();
}

// When m_chooser is set, it supplies the paths in place of the file dialog. A refusal by it or an
// empty choice in the dialog returns before LoadFiles, so the averages loaded earlier stay.
void TTargetTTestForm::LoadList(int list) {
  std::vector<std::string> paths;
  if (m_chooser) {
    if (!m_chooser(paths)) return;
  } else {
    const QStringList filters{"ASCII File (*.asc *.txt *.dat)", "ERP Qex File (*.qav)",
                              "Excel 4 File (*.xls)", "Excel 5 File (*.xls)"};
    // The dialog opens with the Qex filter chosen, not the first of the list.
    QString selected = filters[1];
    const QStringList chosen = QFileDialog::getOpenFileNames(
        this, "Load", QString::fromStdString(toolkit::LastOpenFolder()), filters.join(";;"), &selected);
    if (chosen.isEmpty()) return;
    toolkit::RememberOpenFolder(chosen.front().toStdString());
    for (QString const& c : chosen) paths.push_back(c.toStdString());
  }
  LoadFiles(list, paths);
}

// Replaces the list's content instead of adding to it. Every path gets a row so that the user can
// see what became of it, but only readable files get an entry in m_averages.
void TTargetTTestForm::LoadFiles(int list, std::vector<std::string> const& paths) {
  FreeList(list);
  QTreeWidget* view = List(list);
  std::string refused;
  for (std::string const& path : paths) {
    auto average = std::make_unique<QexAverageType>();
    std::string why = qexformat::AverageFileFailure(path);
    // Load runs only if the first check found no reason to refuse; the -1 marks a load not
    // attempted. An average that loads but holds no sensor is refused too, since FillSensorList
    // and the tests would have nothing to use.
    const int loaded = why.empty() ? average->Load(path.c_str()) : -1;
    if (why.empty() && (loaded != 0 || average->GetSensorsList().empty()))
      why = "It cannot be read as an average.";
    auto* row = new QTreeWidgetItem(view);
    // Files of one folder share its path: the name tells them apart, the
    // whole path is in the tip.
    row->setText(0, QFileInfo(Text(path)).fileName());
    row->setToolTip(0, Text(path));
    if (!why.empty()) {
      // Marked and left out: it takes part in no population.
      row->setText(1, "(unreadable)");
      row->setToolTip(0, Text(path + "\n" + why));
      row->setToolTip(1, Text(why));
      // The -1 has to be stored explicitly: a role without data reads as 0, which would lead to
      // the first average. The row is also made unselectable, so a click cannot bring it into a
      // population.
      row->setData(0, kIndexRole, -1);
      row->setFlags(row->flags() & ~Qt::ItemIsSelectable);
      refused += "\n" + path + "\n" + why + "\n";
      continue;
    }
    row->setText(1, average->GetName());
    row->setText(2, QString::number(average->GetNumTrials()));
    row->setText(3, QString::number(average->GetSR()));
    row->setText(4, QString::number(average->GetPreTriggerMS()));
    // Beside "Begin", "End" is where the trial ends after its trigger, as the
    // Average Builder shows it: an average of -250 ms for 1000 ms ends at 750.
    row->setText(5, QString::number(static_cast<long long>(average->GetPreTriggerMS()) +
                                    static_cast<long long>(average->GetTrialDurationMS())));
    row->setText(6, QString::number(average->GetSensorsList().size()));
    // The size before the push is the index the average is about to get. It differs from the row
    // number once a file is refused: with a bad file followed by a good one, the good one stands
    // in row 1 and has index 0.
    row->setData(0, kIndexRole, static_cast<int>(m_averages[list].size()));
    m_averages[list].push_back(std::move(average));
    // New rows start selected, so the population at first holds every average that could be read.
    row->setSelected(true);
  }
  for (int c = 0; c < view->columnCount(); ++c) view->resizeColumnToContents(c);
  // Every column in sight: a long file name stops at about 30 characters,
  // cut in its middle (the whole path is in its tip), and the list widens to
  // the rest.
  const int most = std::max(view->header()->sectionSizeHint(0), view->fontMetrics().averageCharWidth() * 30);
  if (view->columnWidth(0) > most) view->setColumnWidth(0, most);
  // The last column stretches to the list's width, so its width is what its
  // text and title need, never what it is given: the list needs the same
  // width each time it shows the same rows.
  int width = 2 * view->frameWidth() + view->verticalScrollBar()->sizeHint().width();
  const int last = view->columnCount() - 1;
  for (int c = 0; c < last; ++c) width += view->columnWidth(c);
  // (What its rows need is public only on the item view.)
  QAbstractItemView const* rows = view;
  if (last >= 0) width += std::max(rows->sizeHintForColumn(last), view->header()->sectionSizeHint(last));
  view->setMinimumWidth(width);
  // The sensor list must be rebuilt before the chart, since ComputeStatistics walks its rows and
  // their selection.
  FillSensorList();
  // The chart shows the new populations at once, not the old ones until a
  // sensor is clicked.
  ComputeStatistics();
  // The message comes last, when the lists and the chart already show the new state.
  if (!refused.empty())
    toolkit::ShowMessage(this, "TargetTTest", "These files hold no average and were left out:\n" + refused,
                         platform::BoxIcon::Warning);
}

// Finds the list from the widget the row sits in, then the average from the row's stored index. An
// unreadable row with its -1 yields null. The form keeps ownership, so the pointer is good until
// FreeList empties that list.
QexAverageType* TTargetTTestForm::AverageOf(QTreeWidgetItem* row) const {
  const int index = row->data(0, kIndexRole).toInt();
  QTreeWidget* view = row->treeWidget();
  const int list = view == lvAvg1 ? 0 : 1;
  return index >= 0 && index < static_cast<int>(m_averages[list].size()) ? m_averages[list][index].get()
                                                                         : nullptr;
}

void TTargetTTestForm::FillSensorList() {
  // Without the block, each row selected below would run ComputeStatistics on a half-filled list.
  // LoadFiles makes a single call once the list is complete.
  QSignalBlocker block(lvSensorsCompute);
  // The sensors chosen before stay chosen in the new lists.
  QSet<QString> chosen;
  for (QTreeWidgetItem* row : lvSensorsCompute->selectedItems()) chosen.insert(row->text(0));
  lvSensorsCompute->clear();
  if (m_averages[0].empty() || m_averages[1].empty()) return;
  // The first average of list 0 alone supplies the sensors offered. Whether Average 2 has them too
  // is found out by name in ComputeStatistics.
  for (SensorType const* s : m_averages[0].front()->GetSensorsList()) {
    auto* row = new QTreeWidgetItem(lvSensorsCompute, {Text(s->GetName()), Text(s->GetTypeString())});
    if (chosen.contains(row->text(0))) row->setSelected(true);
  }
}

// Redraws everything from the present selections. For each chosen sensor it builds both
// populations, adds the curves that are ticked and widens the ranges as it goes; the axes are set
// once at the end. What could not be drawn is gathered in notes and shown under the chart.
void TTargetTTestForm::ComputeStatistics() {
  // This removes the curves but leaves the three axes in the chart, where they are looked up again
  // below.
  Chart->removeAllSeries();
  QValueAxis* x = qobject_cast<QValueAxis*>(Chart->axes(Qt::Horizontal).value(0));
  QValueAxis* y = qobject_cast<QValueAxis*>(Chart->axes(Qt::Vertical, nullptr).value(0));
  QValueAxis* pAxis = nullptr;
  for (QAbstractAxis* a : Chart->axes(Qt::Vertical))
    if (a->alignment() == Qt::AlignRight)
      pAxis = qobject_cast<QValueAxis*>(a);
    else
      y = qobject_cast<QValueAxis*>(a);
  QStringList notes;
  lblStatus->clear();
  if (m_averages[0].empty() || m_averages[1].empty() || lvSensorsCompute->topLevelItemCount() == 0) return;
  // These two serve as references for sample count, sampling rate, begin and duration. They are
  // the first loaded averages, whether or not their rows are selected.
  AverageTypeBase const& a1 = *m_averages[0].front();
  AverageTypeBase const& a2 = *m_averages[1].front();
  auto selected = [this](int list) {
    std::vector<AverageTypeBase const*> out;
    QTreeWidget* view = List(list);
    for (int i = 0; i < view->topLevelItemCount(); ++i)
      if (view->topLevelItem(i)->isSelected())
        if (QexAverageType* a = AverageOf(view->topLevelItem(i))) out.push_back(a);
    return out;
  };
  const auto pop1 = selected(0), pop2 = selected(1);
  // The time axis spans the trials of the averages drawn, Begin to Begin +
  // Duration; an average may hold a sample past its end, which stays out of
  // sight. Without a duration, the axis spans the points.
  double spanFrom = 0, spanTo = 0;
  bool spanned = false;
  // Widens the span to the union of the trials seen so far: -250 to 750 and -100 to 1000 give -250
  // to 1000. An average without a positive duration adds nothing.
  auto cover = [&](AverageTypeBase const& a) {
    const double from = a.GetPreTriggerMS(), to = from + static_cast<double>(a.GetTrialDurationMS());
    if (!(to > from)) return;
    spanFrom = spanned ? std::min(spanFrom, from) : from;
    spanTo = spanned ? std::max(spanTo, to) : to;
    spanned = true;
  };
  // The small margin keeps a sample on the very edge inside when its computed time is off by
  // rounding. Until a span is known, every time counts as inside.
  auto inSpan = [&](double t) { return !spanned || (t >= spanFrom - 1e-6 && t <= spanTo + 1e-6); };
  double xMin = 0, xMax = 1, yMin = 0, yMax = 1;
  bool any = false, anyY = false;
  // Adds one curve and takes its points into the ranges. The time range considers all points, the
  // amplitude range only points of the y axis within the span, so p values and samples past the
  // trial's end do not stretch it.
  auto add = [&](QString const& title, QColor color, int width, std::vector<QPointF> const& points,
                 QValueAxis* axis) {
    auto* series = new QLineSeries;
    series->setName(title);
    QPen pen(color);
    pen.setWidth(width);
    series->setPen(pen);
    for (QPointF const& pt : points) {
      series->append(pt);
      // The first point sets both bounds, so the starting range 0 to 1 does not remain as a part
      // of the result.
      if (!any) xMin = xMax = pt.x();
      xMin = std::min(xMin, pt.x());
      xMax = std::max(xMax, pt.x());
      any = true;
      if (axis == y && inSpan(pt.x())) {
        if (!anyY) yMin = yMax = pt.y();
        yMin = std::min(yMin, pt.y());
        yMax = std::max(yMax, pt.y());
        anyY = true;
      }
    }
    // The series has to be in the chart before its axes can be attached; the chart owns it from
    // then on, and removeAllSeries deletes it on the next redraw.
    Chart->addSeries(series);
    series->attachAxis(x);
    series->attachAxis(axis);
  };
  // Time of sample k in ms relative to the trigger. At a rate of 250 with a begin of -250, sample
  // 125 lies at 500 - 250 = 250 ms. A rate of 0 is taken as 1 to avoid dividing by zero.
  auto xOf = [](AverageTypeBase const& a, size_t k) {
    return static_cast<double>(k) * 1000.0 / (a.GetSR() ? a.GetSR() : 1) + a.GetPreTriggerMS();
  };
  if (pAxis) pAxis->setVisible(false);
  bool stop = false;
  for (int r = 0; r < lvSensorsCompute->topLevelItemCount() && !stop; ++r) {
    QTreeWidgetItem* row = lvSensorsCompute->topLevelItem(r);
    if (!row->isSelected()) continue;
    const std::string name = row->text(0).toStdString();
    const size_t n1 = targetttest::SampleCount(a1, targetttest::FindSensor(a1, name));
    // The span must take in this average before add runs, since add asks inSpan about each point.
    // It counts even when its own curve is off, because the difference and p value are drawn at
    // its times.
    cover(a1);
    // Built whether or not the curve is ticked, as the difference and the p value need the
    // population too.
    targetttest::Population p1 = targetttest::BuildPopulation(pop1, name, n1);
    if (cbTarget->isChecked()) {
      std::vector<QPointF> pts;
      for (size_t k = 0; k < n1; ++k) pts.emplace_back(xOf(a1, k), p1.samples[k].GetMean());
      add(Text(name + " (" + a1.GetName() + ")"), Qt::red, 1, pts, y);
    }
    SensorType const* s2 = targetttest::FindSensor(a2, name);
    if (!s2) {
      notes << Text("Average 2 has no sensor " + name + ".");
      // Ends the loop, so sensors further down are not drawn either; the curves added so far stay.
      break;
    }
    const size_t n2 = targetttest::SampleCount(a2, s2);
    targetttest::Population p2 = targetttest::BuildPopulation(pop2, name, n2);
    if (cbNonTarget->isChecked()) {
      cover(a2);
      std::vector<QPointF> pts;
      for (size_t k = 0; k < n2; ++k) pts.emplace_back(xOf(a2, k), p2.samples[k].GetMean());
      add(Text(name + " (" + a2.GetName() + ")"), Qt::darkGreen, 1, pts, y);
    }
    for (auto const* left : {&p1.leftOut, &p2.leftOut})
      for (std::string const& avg : *left)
        notes << Text("Left out for " + name + ": \"" + avg +
                      "\" lacks the sensor or is shorter than the first average.");
    if (n1 == 0 || n2 == 0) continue;
    // The samples are matched by index, so unequal begin times would set values from different
    // moments against each other. Both references are the same for every sensor, so no later one
    // could pass and the loop ends.
    if (a1.GetPreTriggerMS() != a2.GetPreTriggerMS() || a1.GetTrialDurationMS() != a2.GetTrialDurationMS()) {
      notes << "No difference or p value: the first averages of the two lists differ in begin time or "
               "duration.";
      break;
    }
    const size_t n = std::min(n1, n2);
    if (cbDifference->isChecked()) {
      std::vector<QPointF> pts;
      // The curve is Average 1 minus Average 2, subtracted in single precision like the numerator
      // in UnpairedP, over the samples both have.
      for (size_t k = 0; k < n; ++k)
        pts.emplace_back(xOf(a1, k), static_cast<float>(p1.samples[k].GetMean()) -
                                         static_cast<float>(p2.samples[k].GetMean()));
      add(Text("Diff(" + name + ")"), Qt::black, 2, pts, y);
    }
    if (cbPValue->isChecked()) {
      if (pAxis) pAxis->setVisible(true);
      // The populations as they stand after averages that lack the sensor were left out.
      const unsigned long long c1 = p1.samples.empty() ? 0 : p1.samples[0].Count();
      const unsigned long long c2 = p2.samples.empty() ? 0 : p2.samples[0].Count();
      const bool paired = rbPaired->isChecked();
      std::string error;
      // The unpaired condition is stricter than the one in UnpairedP, which asks for three values
      // in total: populations of 1 and 5 would pass there but are refused here. The error ends the
      // loop, so the user gets one message, not one per sensor.
      if (paired && c1 != c2)
        error = "The size of the two populations must be the same! ";
      else if (paired && c1 <= 1)
        error = "The size of the two populations must be greater than 1 ";
      else if (!paired && (c1 < 2 || c2 < 2))
        error = "The size of the two populations must be greater than 1";
      if (!error.empty()) {
        toolkit::ShowMessage(this, "Error", error);
        stop = true;
        break;
      }
      std::vector<QPointF> pts;
      for (size_t k = 0; k < n; ++k) {
        double p = 0;
        const bool ok = paired ? targetttest::PairedP(p1.samples[k], p2.samples[k], p)
                               : targetttest::UnpairedP(p1.samples[k], p2.samples[k], p);
        // A sample without a t, such as one where no value varies, gets no point; the line then
        // runs straight between its neighbours.
        if (ok) pts.emplace_back(xOf(a1, k), p);
      }
      if (pAxis) add(Text(name + " p-value"), Qt::blue, 1, pts, pAxis);
    }
  }
  // Without any point the axes keep the ranges of the previous drawing.
  if (any) {
    if (spanned) {
      xMin = spanFrom;
      xMax = spanTo;
    }
    // A lone point would leave an empty range, so it is widened to 1 ms; the amplitude range of a
    // flat curve is widened by 1 in the same way below.
    if (!(xMax > xMin)) xMax = xMin + 1;
    x->setRange(xMin, xMax);
    // SetTimeTicks reads the limits from the axis, so the range has to be set first.
    SetTimeTicks(x);
    y->setRange(yMin, yMax > yMin ? yMax : yMin + 1);
  }
  lblStatus->setText(notes.join("\n"));
}

// Loads the given files into Average 1 by the same route as its "Load..." button, with the chooser
// answering in place of the dialog. An empty list changes nothing.
void TTargetTTestForm::OpenFiles(std::vector<std::string> const& files) {
  if (files.empty()) return;
  toolkit::ClickAnswered(
      m_chooser,
      [&files](std::vector<std::string>& paths) {
        paths = files;
        return true;
      },
      [this] { LoadList(0); });
}

/*
 * Lets the user pick one or two averages and a channel, plots mean, deviation, trial count,
 * difference and p-value over time, and prints or saves the result. Choosing the first average
 * fills the channel list, and each later choice, check box or page change ends in UpdateChart,
 * which rebuilds the chart from nothing. The chart is the shared state: the data export reads its
 * series back and the print and picture paths grab its view, so they put out what is drawn. The
 * list items hold plain pointers to averages and sensors, which must outlive the dialog.
 */
#include "viewers/average/export/formdataexport.h"

#include <QBuffer>
#include <QCheckBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QtCharts/QChart>
#include <QtCharts/QChartView>
#include <QtCharts/QLineSeries>
#include <QtCharts/QValueAxis>
#include <cmath>
#include <sstream>

#include "platform/os/atomicfile.h"
#include "syscore/warnbox.h"
#include "tracecore/averaging.h"
#include "tracecore/sensors.h"
#include "tracecore/statistics/distributions.h"
#include "widgets/widgetextras/exportfolder.h"

namespace {

// Reads back the pointer that FormActivate stored as void* under the user role. The stored type
// and the type asked for here must stay the same, or the value comes back null.
AverageTypeBase const* ItemAverage(QTreeWidgetItem const* item) {
  return item ? static_cast<AverageTypeBase const*>(item->data(0, Qt::UserRole).value<void*>()) : nullptr;
}

// The time of sample j relative to the trigger, in milliseconds: with a pre-trigger of -100 ms at
// 500 samples per second, sample 50 lies at -100 + 50 * 1000 / 500 = 0. A rate of 0 counts as 1 so
// that the division holds.
double TimeOf(AverageTypeBase const& a, size_t j) {
  return a.GetPreTriggerMS() + static_cast<double>(j) * 1000.0 / std::max(1u, a.GetSR());
}

}  // namespace

// The three vectors have the same length, one entry per accumulator. A null buffer, for a sensor
// the average does not hold, gives empty vectors, and the curves made from them have no points.
SampleStats StatsOf(AvgBuffer const* buffer) {
  SampleStats s;
  if (!buffer) return s;
  for (MeanAndVar const& v : *buffer) {
    s.mean.push_back(static_cast<float>(v.GetMean()));
    s.var.push_back(static_cast<float>(v.GetVar()));
    s.count.push_back(static_cast<int>(v.Count()));
  }
  return s;
}

// Student's t-test with pooled variance at each sample, two-sided, over the length of the shorter
// input. The p-value comes from the incomplete beta function. With two trials on each side, means
// 3 and 1 and both variances 1, df is 2, s2 is 1 and t is 2, so betai(1, 0.5, 2/6) gives about
// 0.18.
std::vector<double> UnpairedPValues(SampleStats const& a, SampleStats const& b) {
  const size_t n = std::min(a.mean.size(), b.mean.size());
  std::vector<double> p(n, 1.0);
  for (size_t j = 0; j < n; ++j) {
    const double na = a.count[j], nb = b.count[j];
    const double df = na + nb - 2.0;
    // Counts are taken per sample, so single samples can lack data. They keep the preset 1.0, as
    // with one trial on each side, where df is 0.
    if (df <= 0.0 || na < 1 || nb < 1) continue;
    // Each variance weighs by its count less one. When the pooled variance is 0, t is set to 0 in
    // place of a division by zero; the last argument of betai is then 1 and so is p.
    const auto s2 = static_cast<float>(((na - 1.0) * a.var[j] + (nb - 1.0) * b.var[j]) / df);
    const double t =
        s2 > 0.0f ? (static_cast<double>(a.mean[j]) - b.mean[j]) / std::sqrt((1.0 / na + 1.0 / nb) * s2)
                  : 0.0;
    p[j] = betai(df * 0.5, 0.5, df / (df + t * t));
  }
  return p;
}

// The order matters: the widgets get their start values first, then the signals are connected, and
// FormActivate comes last because it needs both lists and the chart. Connected earlier, the start
// values would call UpdateChart on members not yet created.
TDataExportAndProcessForm::TDataExportAndProcessForm(QWidget* owner, std::string title,
                                                     ListAvg const& averages)
    : QDialog(owner), m_title(std::move(title)), m_averages(averages) {
  setObjectName(QStringLiteral("DataExportAndProcessForm"));
  setWindowTitle(QStringLiteral("DataExportAndProcessForm"));
  resize(870, 576);
  auto* layout = new QGridLayout(this);

  pgProcess = new QTabWidget(this);
  pgProcess->setObjectName(QStringLiteral("pgProcess"));
  auto* simple = new QWidget(pgProcess);
  auto* sl = new QVBoxLayout(simple);
  cbN = new QCheckBox(QStringLiteral("N"), simple);
  sl->addWidget(cbN);
  auto* ttest = new QWidget(pgProcess);
  auto* tl = new QVBoxLayout(ttest);
  cbDifference = new QCheckBox(QStringLiteral("Difference"), ttest);
  cbDifference->setChecked(true);
  cbPValue = new QCheckBox(QStringLiteral("p-values"), ttest);
  cbPValue->setChecked(true);
  auto* mode = new QGroupBox(QStringLiteral("Mode"), ttest);
  auto* ml = new QHBoxLayout(mode);
  rbPaired = new QRadioButton(QStringLiteral("Paired"), mode);
  rbUnpaired = new QRadioButton(QStringLiteral("Unpaired"), mode);
  rbUnpaired->setChecked(true);
  ml->addWidget(rbPaired);
  ml->addWidget(rbUnpaired);
  // Disabled as a whole, so the choice stays at Unpaired, the test that UpdateChart computes.
  mode->setEnabled(false);
  tl->addWidget(cbDifference);
  tl->addWidget(cbPValue);
  tl->addWidget(mode);
  pgProcess->addTab(simple, QStringLiteral("Simple"));
  pgProcess->addTab(ttest, QStringLiteral("Difference and t-test"));
  pgProcess->setCurrentIndex(1);
  layout->addWidget(pgProcess, 0, 0, 1, 2);

  cbMean = new QCheckBox(QStringLiteral("Mean"), this);
  cbMean->setChecked(true);
  cbSD = new QCheckBox(QStringLiteral("SD"), this);
  auto* checks = new QHBoxLayout;
  checks->addWidget(cbMean);
  checks->addWidget(cbSD);
  layout->addLayout(checks, 1, 0, 1, 2);

  // Both average lists share this layout; FormActivate fills the four columns by index, so the
  // order here and there must agree.
  auto list = [this](char const* name, char const* first) {
    auto* l = new QTreeWidget(this);
    l->setObjectName(QString::fromLatin1(name));
    l->setHeaderLabels({QString::fromLatin1(first), QStringLiteral("Trials"), QStringLiteral("Pre-Trigger"),
                        QStringLiteral("Duration")});
    const int widths[] = {100, 70, 65, 65};
    for (int c = 0; c < 4; ++c) l->setColumnWidth(c, widths[c]);
    l->setRootIsDecorated(false);
    l->setSelectionMode(QAbstractItemView::SingleSelection);
    return l;
  };
  layout->addWidget(new QLabel(QStringLiteral("Average 1"), this), 2, 0);
  lvAvg1 = list("lvAvg1", "Avg. #1 Name");
  layout->addWidget(lvAvg1, 3, 0);
  layout->addWidget(new QLabel(QStringLiteral("Average 2"), this), 4, 0);
  lvAvg2 = list("lvAvg2", "Avg. #2 Name");
  layout->addWidget(lvAvg2, 5, 0);
  lvChannel = new QListWidget(this);
  lvChannel->setObjectName(QStringLiteral("lvChannel"));
  // Sorting by name breaks the link between a row and the order of the sensor buffers, which is
  // why each item carries its own sensor pointer.
  lvChannel->setSortingEnabled(true);
  lvChannel->setSelectionMode(QAbstractItemView::SingleSelection);
  layout->addWidget(lvChannel, 6, 0);

  SignalChart = new QChart;
  SignalChart->legend()->setVisible(true);
  ChartView = new QChartView(SignalChart, this);
  ChartView->setObjectName(QStringLiteral("SignalChart"));
  ChartView->setRenderHint(QPainter::Antialiasing);
  ChartView->setMinimumSize(520, 380);
  layout->addWidget(ChartView, 2, 1, 5, 1);
  layout->setColumnStretch(1, 1);

  auto* buttons = new QHBoxLayout;
  BitBtnPrint = new QPushButton(QStringLiteral("Print..."), this);
  BitBtnSaveChart = new QPushButton(QStringLiteral("Save Graph..."), this);
  BitBtn3 = new QPushButton(QStringLiteral("Export Data..."), this);
  BitBtn2 = new QPushButton(QStringLiteral("Close"), this);
  for (QPushButton* b : {BitBtnPrint, BitBtnSaveChart, BitBtn3, BitBtn2}) buttons->addWidget(b);
  layout->addLayout(buttons, 7, 0, 1, 2);

  // Only the first list goes through lvAvg1SelectItem, because the channels shown are those of the
  // first average. The second list and the channel list just redraw.
  connect(lvAvg1, &QTreeWidget::itemSelectionChanged, this, [this] { lvAvg1SelectItem(); });
  connect(lvAvg2, &QTreeWidget::itemSelectionChanged, this, [this] { UpdateChart(); });
  connect(lvChannel, &QListWidget::itemSelectionChanged, this, [this] { UpdateChart(); });
  for (QCheckBox* c : {cbMean, cbSD, cbN, cbDifference, cbPValue})
    connect(c, &QCheckBox::toggled, this, [this] { UpdateChart(); });
  connect(pgProcess, &QTabWidget::currentChanged, this, [this] { pgProcessChange(); });
  connect(BitBtnPrint, &QPushButton::clicked, this, [this] { BitBtnPrintClick(); });
  connect(BitBtnSaveChart, &QPushButton::clicked, this, [this] { BitBtnSaveChartClick(); });
  connect(BitBtn3, &QPushButton::clicked, this, [this] { BitBtnSaveDataClick(); });
  connect(BitBtn2, &QPushButton::clicked, this, &QDialog::accept);

  // The chooser returns false on cancel and otherwise leaves the full path in its argument. The
  // click handler treats an empty callable like a cancel.
  chooseDataFile = [this](std::string& path) {
    // New files are allowed: only the folder must exist.
    const QString chosen =
        QFileDialog::getSaveFileName(this, QStringLiteral("Export Data"), widgetextras::ExportFolder(),
                                     QStringLiteral("Text File (*.txt)"));
    if (chosen.isEmpty()) return false;
    widgetextras::RememberExportFolder(chosen);
    path = chosen.toStdString();
    // The search for a dot starts behind the last slash, so that one in a folder name does not
    // count: "/data.v1/out" becomes "/data.v1/out.txt". Without a slash, npos + 1 wraps to 0 and
    // the whole path is searched.
    if (path.find('.', path.find_last_of('/') + 1) == std::string::npos) path += ".txt";
    return true;
  };
  choosePictureFile = [this](std::string& path) {
    const QString chosen =
        QFileDialog::getSaveFileName(this, QStringLiteral("Save Graph"), widgetextras::ExportFolder(),
                                     QStringLiteral("Bitmaps (*.bmp);;PNG (*.png)"));
    if (chosen.isEmpty()) return false;
    widgetextras::RememberExportFolder(chosen);
    path = chosen.toStdString();
    // The default suffix has to fit BitBtnSaveChartClick, which picks the picture format from the
    // end of the path and falls back to BMP.
    if (path.find('.', path.find_last_of('/') + 1) == std::string::npos) path += ".bmp";
    return true;
  };
  FormActivate();
}

TDataExportAndProcessForm::~TDataExportAndProcessForm() = default;

void TDataExportAndProcessForm::Tell(std::string const& text) { syscore::ShowWarning("Error", text); }

void TDataExportAndProcessForm::FormActivate() {
  // Filled afresh: activating again never doubles the rows.
  const QSignalBlocker b1(lvAvg1), b2(lvAvg2);
  // Clearing a list can change its selection; with the signals blocked, no handler runs while the
  // rows are only half built.
  lvAvg1->clear();
  lvAvg2->clear();
  for (AverageTypeBase* a : m_averages) {
    std::ostringstream caption;
    caption << a->GetName() << " - ";
    if (a->GetMacro()) a->GetMacro()->GetShortDescrStr(caption);
    for (QTreeWidget* list : {lvAvg1, lvAvg2}) {
      auto* item = new QTreeWidgetItem(list);
      item->setText(0, QString::fromStdString(caption.str()));
      // The row holds the address only and the average stays the caller's. ItemAverage is the
      // matching reader.
      item->setData(0, Qt::UserRole, QVariant::fromValue(static_cast<void*>(a)));
      item->setText(1, QStringLiteral("%1/%2").arg(a->GetNumAccepted(0)).arg(a->GetNumTrials()));
      item->setText(2, QString::number(a->GetPreTriggerMS()));
      item->setText(3, QString::number(a->GetTrialDurationMS()));
    }
  }
  SignalChart->setTitle(QString::fromStdString(m_title));
}

// The channel list is blocked while it is refilled, so that clearing it does not start a redraw of
// its own; the one redraw comes at the end. After the refill no channel is selected, so the chart
// shows bare axes until the user picks one.
void TDataExportAndProcessForm::lvAvg1SelectItem() {
  const QSignalBlocker block(lvChannel);
  lvChannel->clear();
  const auto chosen = lvAvg1->selectedItems();
  if (AverageTypeBase const* a = chosen.isEmpty() ? nullptr : ItemAverage(chosen.front())) {
    for (auto const& [sensor, buffer] : a->SensorBuffersInOrder()) {
      auto* item = new QListWidgetItem(QString::fromStdString(sensor->GetName()), lvChannel);
      // A void* cannot take a pointer to const, hence the cast; UpdateChart turns it back into a
      // const pointer, so the sensor is not changed through it.
      item->setData(Qt::UserRole, QVariant::fromValue(static_cast<void*>(const_cast<SensorType*>(sensor))));
    }
  }
  UpdateChart();
}

// The second list is hidden here but keeps its selection, so UpdateChart still gets a second
// average on the first page and has to check the page itself before using it.
void TDataExportAndProcessForm::pgProcessChange() {
  const bool second = pgProcess->currentIndex() == 1;
  lvAvg2->setVisible(second);
  cbDifference->setVisible(second);
  UpdateChart();
}

void TDataExportAndProcessForm::UpdateChart() {
  auto selected = [](QTreeWidget* list) {
    const auto items = list->selectedItems();
    return items.isEmpty() ? nullptr : ItemAverage(items.front());
  };
  AverageTypeBase const* first = selected(lvAvg1);
  if (!first) return;
  AverageTypeBase const* second = lvAvg2->isEnabled() ? selected(lvAvg2) : nullptr;
  UpdateChart(first, second);
}

// Draws from scratch: series and axes of the last call are gone before new ones are made, so no
// pointer to them may be kept between calls. If it returns early the chart has no series, and the
// data export then does nothing.
void TDataExportAndProcessForm::UpdateChart(AverageTypeBase const* a1, AverageTypeBase const* a2) {
  SignalChart->removeAllSeries();
  // A removed axis is the caller's again.
  for (QAbstractAxis* axis : SignalChart->axes()) {
    SignalChart->removeAxis(axis);
    delete axis;
  }
  if (lvChannel->count() == 0 || !a1) return;
  auto* x = new QValueAxis;
  x->setTitleText(QStringLiteral("ms"));
  auto* y = new QValueAxis;
  y->setTitleText(QStringLiteral("uV"));
  y->setReverse(true);  // negative up
  SignalChart->addAxis(x, Qt::AlignBottom);
  SignalChart->addAxis(y, Qt::AlignLeft);
  // The right axis is made only when a curve needs it, and at most once a call.
  QValueAxis* right = nullptr;
  auto rightAxis = [&] {
    if (!right) {
      right = new QValueAxis;
      right->setTitleText(QStringLiteral("p values"));
      SignalChart->addAxis(right, Qt::AlignRight);
    }
    return right;
  };
  // Each series takes its points in one replace: appended one by one, a line
  // already in the chart is stroked again at every point, and a few thousand
  // points keep the chart empty for seconds.
  auto add = [&](QString const& title, QColor colour, Qt::PenStyle style, int width, QValueAxis* yAxis) {
    auto* s = new QLineSeries;
    s->setName(title);
    QPen pen(colour);
    pen.setStyle(style);
    pen.setWidth(width);
    s->setPen(pen);
    SignalChart->addSeries(s);
    s->attachAxis(x);
    s->attachAxis(yAxis);
    return s;
  };
  const int page = pgProcess->currentIndex();
  const QString A1 = QString::fromStdString(a1->GetName());
  const QString A2 = a2 ? QString::fromStdString(a2->GetName()) : QString();
  // The deviation is drawn as two curves about zero, not about the mean: a variance of 4 gives
  // points at 2 and -2. Samples without variance get no point.
  auto sdSeries = [&](SampleStats const& st, AverageTypeBase const& a, QString const& C, QString const& A,
                      QColor colour) {
    auto* plus = add(C + "+SD(" + A + ")", colour, Qt::DotLine, 1, y);
    auto* minus = add(C + "-SD(" + A + ")", colour, Qt::DotLine, 1, y);
    QList<QPointF> up, down;
    for (size_t j = 0; j < st.var.size(); ++j)
      if (st.var[j] > 0) {
        up.append({TimeOf(a, j), std::sqrt(st.var[j])});
        down.append({TimeOf(a, j), -std::sqrt(st.var[j])});
      }
    plus->replace(up);
    minus->replace(down);
  };
  // The list allows a single selection, so the body runs once at most. A break in it leaves only
  // the loop, and the scales below are still set for the curves already drawn.
  for (QListWidgetItem* item : lvChannel->selectedItems()) {
    auto const* sensor = static_cast<SensorType const*>(item->data(Qt::UserRole).value<void*>());
    const QString C = item->text();
    // The accepted trials decide what can be drawn: a deviation, like the t-test, needs more than
    // one trial. The const_cast is there to call GetNumAccepted through a const pointer.
    const size_t n1 = const_cast<AverageTypeBase*>(a1)->GetNumAccepted(0);
    const size_t n2 = a2 ? const_cast<AverageTypeBase*>(a2)->GetNumAccepted(0) : 0;
    const SampleStats s1 = StatsOf(a1->GetBuffer(sensor));
    if (cbMean->isChecked()) {
      auto* s = add(C + " (" + A1 + ")", QColor(255, 0, 0), Qt::SolidLine, 1, y);
      QList<QPointF> points;
      for (size_t j = 0; j < s1.mean.size(); ++j)
        points.append({TimeOf(*a1, j), static_cast<double>(s1.mean[j])});
      s->replace(points);
    }
    // The box keeps its check mark while the other page is in front, so the page has to be tested
    // too.
    if (cbN->isChecked() && page == 0) {
      auto* s = add(C + " (" + A1 + ")", QColor(255, 0, 0), Qt::SolidLine, 1, rightAxis());
      QList<QPointF> points;
      for (size_t j = 0; j < s1.count.size(); ++j)
        points.append({TimeOf(*a1, j), static_cast<double>(s1.count[j])});
      s->replace(points);
    }
    if (cbSD->isChecked() && n1 > 1) sdSeries(s1, *a1, C, A1, QColor(255, 0, 0));
    SampleStats s2;
    if (a2 && page == 1) {
      s2 = StatsOf(a2->GetBuffer(sensor));
      if (cbMean->isChecked()) {
        auto* s = add(C + " (" + A2 + ")", QColor(0, 128, 0), Qt::SolidLine, 1, y);
        QList<QPointF> points;
        for (size_t j = 0; j < s2.mean.size(); ++j)
          points.append({TimeOf(*a2, j), static_cast<double>(s2.mean[j])});
        s->replace(points);
      }
      if (cbSD->isChecked() && n2 > 1) sdSeries(s2, *a2, C, A2, QColor(0, 128, 0));
    }
    // Difference and p-value pair sample j of one average with sample j of the other, which has a
    // meaning only if both start at the same offset and last equally long. Otherwise the means and
    // deviations stand alone.
    if (a2 && page == 1) {
      if (a1->GetPreTriggerMS() != a2->GetPreTriggerMS() ||
          a1->GetTrialDurationMS() != a2->GetTrialDurationMS())
        break;
      // Sample by sample over the samples both averages hold.
      const size_t common = std::min(s1.mean.size(), s2.mean.size());
      if (cbDifference->isChecked()) {
        auto* s = add("Diff(" + C + ")", Qt::black, Qt::SolidLine, 2, y);
        QList<QPointF> points;
        for (size_t j = 0; j < common; ++j)
          points.append({TimeOf(*a1, j), static_cast<double>(s1.mean[j] - s2.mean[j])});
        s->replace(points);
      }
      if (cbPValue->isChecked()) {
        QValueAxis* r = rightAxis();
        // Set here because the scaling at the end adjusts just the time axis and the left axis.
        r->setRange(0.0, 1.0);
        r->setTickInterval(0.05);
        // This tests the averages as a whole, to tell the user why there is no curve;
        // UnpairedPValues looks at the counts again for each sample.
        if (n1 <= 1 || n2 <= 1) {
          Tell("The size of the two populations must be greater than 1");
          break;
        }
        auto* s = add(C + " p-value", QColor(0, 0, 255), Qt::SolidLine, 1, r);
        const std::vector<double> p = UnpairedPValues(s1, s2);
        QList<QPointF> points;
        for (size_t j = 0; j < p.size(); ++j) points.append({TimeOf(*a1, j), static_cast<double>(p[j])});
        s->replace(points);
      }
    }
  }
  // The scales follow what is drawn.
  double x0 = 0, x1 = 1, y0 = -1, y1 = 1;
  bool any = false;
  // The time range starts from the first point found, while the left range starts at -1 to 1 and
  // can only grow: values from 0.2 to 0.5 leave it as it is, a value of 3 moves the top to 3.
  for (QAbstractSeries* series : SignalChart->series()) {
    auto* s = static_cast<QLineSeries*>(series);
    bool onLeft = false;
    // Points of a right-axis curve count for the time range but must not stretch the left scale,
    // whose unit differs.
    for (QAbstractAxis* axis : s->attachedAxes()) onLeft = onLeft || axis == y;
    for (QPointF const& pt : s->points()) {
      if (!any) {
        x0 = x1 = pt.x();
        any = true;
      }
      x0 = std::min(x0, pt.x());
      x1 = std::max(x1, pt.x());
      if (onLeft) {
        y0 = std::min(y0, pt.y());
        y1 = std::max(y1, pt.y());
      }
    }
  }
  // A single point would give a range of no width; one at 20 ms is shown from 20 to 21.
  x->setRange(x0, x1 > x0 ? x1 : x0 + 1);
  y->setRange(y0, y1);
}

// Builds tab-separated text with one column per series, in the order they were drawn. The time
// column and the number of rows come from the first series, and the others are read by point
// index. Numbers have the stream's default six significant digits. Without series the text is
// empty, header included.
std::string TDataExportAndProcessForm::SeriesTable() const {
  std::vector<QLineSeries*> series;
  for (QAbstractSeries* s : SignalChart->series()) series.push_back(static_cast<QLineSeries*>(s));
  if (series.empty()) return {};
  std::ostringstream out;
  out << "Time";
  for (QLineSeries* s : series) out << "\t" << s->name().toStdString();
  out << "\n";
  const QList<QPointF> first = series.front()->points();
  for (qsizetype j = 0; j < first.size(); ++j) {
    out << first[j].x();
    // A series shorter than the first leaves its cells empty.
    for (QLineSeries* s : series) {
      out << "\t";
      if (j < s->count()) out << s->at(static_cast<int>(j)).y();
    }
    out << "\n";
  }
  return out.str();
}

void TDataExportAndProcessForm::BitBtnPrintClick() {
  QPrinter printer;
  QPrintDialog dialog(&printer, this);
  dialog.exec();
  // Has to come before the painter opens the printer, since the page layout is fixed once painting
  // starts.
  printer.setPageOrientation(QPageLayout::Landscape);
  QPainter painter(&printer);
  // The painter is inactive when the printer or its output file could not be opened.
  if (!painter.isActive()) return;
  const QPixmap picture = ChartView->grab();
  const QRect page = painter.viewport();
  // The largest size that fits the page undistorted: a picture of 800 by 400 on a page of 1000 by
  // 1000 becomes 1000 by 500, placed at the top left.
  const QSize size = picture.size().scaled(page.size(), Qt::KeepAspectRatio);
  painter.drawPixmap(QRect(page.topLeft(), size), picture);
}

// False means a failed write only; a cancelled choice returns true, as there is nothing to report.
bool TDataExportAndProcessForm::BitBtnSaveChartClick() {
  std::string path;
  if (!choosePictureFile || !choosePictureFile(path)) return true;
  // The picture is saved without the title, which is taken off just for the grab and put back
  // before anything can fail.
  const QString title = SignalChart->title();
  SignalChart->setTitle(QString());
  const QPixmap picture = ChartView->grab();
  SignalChart->setTitle(title);
  // The length is tested first because size() - 4 would wrap round for a shorter path.
  const char* format = path.size() > 4 && path.substr(path.size() - 4) == ".png" ? "PNG" : "BMP";
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  // The picture is encoded in memory first, so a failed encoding stops before the target file is
  // touched.
  if (!picture.save(&buffer, format) ||
      !platform::WriteFileAtomic(path,
                                 std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())))) {
    Tell("Unable to write the picture " + path);
    return false;
  }
  return true;
}

// With nothing drawn the user is not asked for a file at all. The return value follows the same
// rule as for the picture.
bool TDataExportAndProcessForm::BitBtnSaveDataClick() {
  if (SignalChart->series().isEmpty()) return true;
  std::string path;
  if (!chooseDataFile || !chooseDataFile(path)) return true;
  if (!platform::WriteFileAtomic(path, SeriesTable())) {
    Tell("Unable to write the file " + path);
    return false;
  }
  return true;
}

// exec returns only when the dialog is closed, so the averages need to stay alive just for the
// length of this call.
void ProcessAverages(QWidget* owner, std::string const& title, ListAvg const& averages) {
  TDataExportAndProcessForm form(owner, title, averages);
  form.exec();
}

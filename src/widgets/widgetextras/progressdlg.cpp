/*
 * Shows the progress of a long job in a small modeless dialog and tells the job whether the user
 * has cancelled. SetPercentage() and UpdateProgress() bring their input into 0 to 100 and call
 * Show(), which sets the dialog up if needed, repaints the gauge when the number has changed, lets
 * waiting events run and returns m_cancelled. Cancelling clicks and reject() lead to
 * ButtonCancel(), so the job must keep calling and look at the result.
 */
#include "widgets/widgetextras/progressdlg.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>

#include "syscore/window.h"
#include "widgets/widgetextras/pmodule.h"

namespace {

// The dialog's client size: 118 x 43 dialog units of an 8-point font.
constexpr int kClientWidth = 177;
constexpr int kClientHeight = 70;
// Counts the caller's text and the percentage appended to it together.
constexpr int kMaxText = 63;

QWidget* ParentWidget(const GenericWindow* parent) {
  auto* window = dynamic_cast<const MSWindow*>(parent);
  return window ? window->Handle() : nullptr;
}

}  // namespace

TProgressGauge::TProgressGauge(QWidget* parent) : QWidget(parent) {
  widgetextras::SetItemId(this, TProgressDlg::kGaugeId);
}

void TProgressGauge::SetState(int percent, const QString& text) {
  m_percent = percent;
  m_text = text;
  // Paints at once; update() would wait for an event loop that a busy job does not reach.
  repaint();
}

void TProgressGauge::paintEvent(QPaintEvent*) {
  QPainter dc(this);
  const int w = width(), h = height();
  // At 25 % of a width of 200 the split is at 50: the filled box ends at 49 and the empty one
  // starts at 50.
  const int split = w * m_percent / 100;
  dc.setPen(palette().color(QPalette::Mid));
  dc.setBrush(palette().color(QPalette::Highlight));
  // At 0 % split - 1 is -1; the lower limit of 1 keeps the box from turning inside out.
  dc.drawRect(QRect(QPoint(1, 1), QPoint(std::max(1, split - 1), h - 1)));
  dc.setBrush(palette().color(QPalette::Button));
  dc.drawRect(QRect(QPoint(split, 1), QPoint(w - 1, h - 1)));
  dc.setPen(palette().color(QPalette::WindowText));
  dc.drawText(rect(), Qt::AlignCenter, m_text);
}

TProgressDlg::TProgressDlg(QWidget* parent, bool clickCancels)
    : PDialog(parent, kTemplateId, WidgetExtrasModule()), m_clickCancels(clickCancels) {
  Build();
}

TProgressDlg::TProgressDlg(const GenericWindow* parent, bool clickCancels)
    : PDialog(ParentWidget(parent), kTemplateId, WidgetExtrasModule()), m_clickCancels(clickCancels) {
  Build();
}

TProgressDlg::~TProgressDlg() = default;

void TProgressDlg::Build() {
  setModal(false);
  setWindowTitle(QStringLiteral("Progress"));
  setFixedSize(kClientWidth, kClientHeight);
  m_gauge = new TProgressGauge(this);
  m_gauge->installEventFilter(this);
}

void TProgressDlg::SetupWindow() {
  PDialog::SetupWindow();
  SetDlgItemMsg("IDAVG_ST_CLICK", kClickTextId);
  // Replaces the caption that the base class has just set.
  setWindowTitle(QString::fromStdString(WidgetExtrasModule()->GetMsg2("TAvgDlg", "Processing")));
  SetRange(0, 100);
  if (QWidget* owner = parentWidget(); owner && owner->width() != 0) {
    const QRect outer = owner->frameGeometry();
    // Centres on the owner's frame: edges at 100 and 499 give x = (599 - 177) / 2 = 211.
    move((outer.left() + outer.right() - kClientWidth) / 2,
         (outer.top() + outer.bottom() - kClientHeight) / 2);
  }
  const int w = kClientWidth, h = kClientHeight;
  // The integer divisions come first, so the gauge sits at 8, 14 and measures 152 by 24 pixels.
  m_gauge->setGeometry(w / 20, 2 * (h / 10), 19 * (w / 20), static_cast<int>(3.5 * (h / 10)));
  m_lastPercentage = 0;
}

void TProgressDlg::SetRange(int min, int max) {
  m_rangeMin = min;
  m_rangeMax = max;
}

bool TProgressDlg::Show(int percent, const char* text) {
  Create();
  // A new text alone, at the same percentage, does not repaint the gauge.
  if (percent != m_lastPercentage) {
    QString line = QString::fromUtf8(text ? text : "") + QString::asprintf(" %d%%", percent);
    line.truncate(kMaxText);
    m_gauge->SetState(percent, line);
    m_lastPercentage = percent;
  }
  // What waits for the dialog (the clicks that cancel, Escape, repaints).
  if (qobject_cast<QApplication*>(QCoreApplication::instance())) QCoreApplication::processEvents();
  // Read after the events have run, so a cancel handled just now is already reported.
  return m_cancelled;
}

bool TProgressDlg::SetPercentage(int percent, const char* text) {
  return Show(std::clamp(percent, 0, 100), text);
}

// The fraction is cut off: 199 of 200 gives 99, and 100 appears only when done reaches the total.
// Multiplying by 100.0 works in double, so large counts do not overflow.
bool TProgressDlg::UpdateProgress(int done, int total, const char* text) {
  // A total of 0 or less has no share done: 0 %, without dividing.
  const int percent = total > 0 ? static_cast<int>(std::clamp(done, 0, total) * 100.0 / total) : 0;
  return Show(percent, text);
}

// QDialog calls this for Escape; the base reject() is not called here, so the outcome is left to
// ButtonCancel().
void TProgressDlg::reject() { ButtonCancel(); }

void TProgressDlg::mousePressEvent(QMouseEvent* event) {
  if (m_clickCancels && event->button() == Qt::LeftButton) ButtonCancel();
  PDialog::mousePressEvent(event);
}

bool TProgressDlg::eventFilter(QObject* watched, QEvent* event) {
  if (watched == m_gauge && event->type() == QEvent::MouseButtonPress && m_clickCancels &&
      static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
    ButtonCancel();
  // The press is passed on rather than swallowed, even after it has cancelled.
  return PDialog::eventFilter(watched, event);
}

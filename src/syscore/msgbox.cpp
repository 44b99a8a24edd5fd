#include "syscore/msgbox.h"

#include <QApplication>
#include <QFontMetrics>
#include <QGridLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPoint>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QThread>
#include <algorithm>
#include <atomic>

#include "syscore/window.h"

namespace syscore {

namespace {

std::atomic<unsigned long long> g_boxesShown{0};

QMessageBox::Icon ToQt(platform::BoxIcon icon) {
  switch (icon) {
    case platform::BoxIcon::Information:
      return QMessageBox::Information;
    case platform::BoxIcon::Warning:
      return QMessageBox::Warning;
    case platform::BoxIcon::Critical:
      return QMessageBox::Critical;
    case platform::BoxIcon::Question:
      return QMessageBox::Question;
    case platform::BoxIcon::None:
      break;
  }
  return QMessageBox::NoIcon;
}

QMessageBox::StandardButton ToQt(platform::BoxAnswer a) {
  switch (a) {
    case platform::BoxAnswer::Ok:
      return QMessageBox::Ok;
    case platform::BoxAnswer::Cancel:
      return QMessageBox::Cancel;
    case platform::BoxAnswer::Yes:
      return QMessageBox::Yes;
    case platform::BoxAnswer::No:
      return QMessageBox::No;
  }
  return QMessageBox::Ok;
}

// What a window manager's title bar and borders add to a window's own size.
constexpr int kFrameWidth = 16, kFrameHeight = 40;

// A message box that stays on its screen and shows its title whole. Qt sizes a
// box to its text: a long text (the notes of a conversion, a line for each of
// 73 channels) would make it taller than the screen, its buttons out of reach;
// such a text scrolls inside the box instead. A short text would make the box
// narrower than the title bar needs for its title ("Co… s!").
class FittingBox : public QMessageBox {
 public:
  using QMessageBox::QMessageBox;

 protected:
  // Qt sizes the box to its text as it shows and at each new layout.
  void showEvent(QShowEvent* event) override {
    QMessageBox::showEvent(event);
    Fit();
  }
  bool event(QEvent* event) override {
    const bool done = QMessageBox::event(event);
    if (event->type() == QEvent::LayoutRequest && isVisible()) Fit();
    return done;
  }

 private:
  void Fit() {
    QScreen* screen = this->screen();
    if (!screen) return;
    const QRect area = screen->availableGeometry();
    QSize size = this->size();
    const int room = area.height() - kFrameHeight;
    if (size.height() > room && !m_text) ScrollText(size, room);
    // The title in the title bar's bold font, with room for the frame's icon
    // and buttons beside it. The window manager draws it in a font of its own,
    // often larger than the program's at scale 1: a quarter more is kept.
    QFont bold = font();
    bold.setBold(true);
    const QFontMetrics title(bold);
    const int needs = title.horizontalAdvance(windowTitle()) * 5 / 4 + 8 * title.height();
    size.setWidth(std::min(std::max(size.width(), needs), area.width() - kFrameWidth));
    if (size == this->size()) return;
    setFixedSize(size);
    // Qt placed the box at the size it had before: keep its title bar on the
    // screen (it sits above the box's own top) and the box below it whole.
    const int top = area.top() + kFrameHeight * 3 / 4;
    const int lowest = area.bottom() - kFrameHeight / 4 - size.height();
    const int y = std::max(top, std::min(this->y(), lowest));
    const int x = std::max(area.left(), std::min(this->x(), area.right() - kFrameWidth - size.width()));
    if (QPoint(x, y) != pos()) move(x, y);
  }

  // Moves the text into a scroll area as wide as the text and as high as the
  // screen leaves, the buttons below it.
  void ScrollText(QSize& size, int room) {
    auto* label = findChild<QLabel*>("qt_msgbox_label");
    auto* grid = qobject_cast<QGridLayout*>(layout());
    if (!label || !grid) return;
    const int at = grid->indexOf(label);
    if (at < 0) return;
    int row = 0, column = 0, rows = 1, columns = 1;
    grid->getItemPosition(at, &row, &column, &rows, &columns);
    const QSize text = label->size();
    grid->removeWidget(label);
    m_text = new QScrollArea(this);
    m_text->setObjectName("qex_msgbox_text");
    m_text->setFrameShape(QFrame::NoFrame);
    m_text->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_text->setWidgetResizable(true);
    m_text->setWidget(label);
    const int bar = m_text->verticalScrollBar()->sizeHint().width();
    const int cut = size.height() - room;
    m_text->setFixedSize(text.width() + bar,
                         std::max(text.height() - cut, 3 * label->fontMetrics().height()));
    grid->addWidget(m_text, row, column, rows, columns);
    size = QSize(size.width() + bar, std::min(size.height(), room));
    label->show();
  }

  QScrollArea* m_text = nullptr;
};

}  // namespace

bool CanShowWindows() {
  if (platform::HasCustomBoxSink() || platform::IsNonInteractive()) return false;
  auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
  return app && QThread::currentThread() == app->thread();
}

unsigned long long BoxesShown() { return g_boxesShown.load(); }

platform::BoxAnswer ShowBox(const platform::BoxRequest& request, const GenericWindow* owner) {
  ++g_boxesShown;
  if (!CanShowWindows()) return platform::SinkBox(request);

  QWidget* parent = nullptr;
  if (auto* w = dynamic_cast<const MSWindow*>(owner)) parent = w->Handle();
  if (!parent) parent = QApplication::activeWindow();

  QMessageBox::StandardButtons buttons = QMessageBox::Ok;
  switch (request.buttons) {
    case platform::BoxButtons::Ok:
      buttons = QMessageBox::Ok;
      break;
    case platform::BoxButtons::OkCancel:
      buttons = QMessageBox::Ok | QMessageBox::Cancel;
      break;
    case platform::BoxButtons::YesNo:
      buttons = QMessageBox::Yes | QMessageBox::No;
      break;
    case platform::BoxButtons::YesNoCancel:
      buttons = QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
      break;
  }
  FittingBox box(ToQt(request.icon), QString::fromUtf8(request.caption.c_str()),
                 QString::fromUtf8(request.text.c_str()), buttons, parent);
  box.setTextFormat(Qt::PlainText);
  box.setDefaultButton(ToQt(request.defaultAnswer));
  switch (box.exec()) {
    case QMessageBox::Cancel:
      return platform::BoxAnswer::Cancel;
    case QMessageBox::Yes:
      return platform::BoxAnswer::Yes;
    case QMessageBox::No:
      return platform::BoxAnswer::No;
    case QMessageBox::Ok:
      return platform::BoxAnswer::Ok;
    default:
      break;
  }
  // Closed without a button: the escape answer.
  return request.buttons == platform::BoxButtons::YesNo ? platform::BoxAnswer::No
         : request.buttons == platform::BoxButtons::OkCancel ||
                 request.buttons == platform::BoxButtons::YesNoCancel
             ? platform::BoxAnswer::Cancel
             : platform::BoxAnswer::Ok;
}

}  // namespace syscore

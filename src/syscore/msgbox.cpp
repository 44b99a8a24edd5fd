#include "syscore/msgbox.h"

#include <QApplication>
#include <QMessageBox>
#include <QThread>
#include <atomic>

#include "syscore/window.h"

namespace syscore {

namespace {

std::atomic<unsigned long long> g_boxesShown{0};

QMessageBox::Icon ToQt(platform::BoxIcon icon) {
  switch (icon) {
    case platform::BoxIcon::Information: return QMessageBox::Information;
    case platform::BoxIcon::Warning: return QMessageBox::Warning;
    case platform::BoxIcon::Critical: return QMessageBox::Critical;
    case platform::BoxIcon::Question: return QMessageBox::Question;
    case platform::BoxIcon::None: break;
  }
  return QMessageBox::NoIcon;
}

QMessageBox::StandardButton ToQt(platform::BoxAnswer a) {
  switch (a) {
    case platform::BoxAnswer::Ok: return QMessageBox::Ok;
    case platform::BoxAnswer::Cancel: return QMessageBox::Cancel;
    case platform::BoxAnswer::Yes: return QMessageBox::Yes;
    case platform::BoxAnswer::No: return QMessageBox::No;
  }
  return QMessageBox::Ok;
}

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
    case platform::BoxButtons::Ok: buttons = QMessageBox::Ok; break;
    case platform::BoxButtons::OkCancel: buttons = QMessageBox::Ok | QMessageBox::Cancel; break;
    case platform::BoxButtons::YesNo: buttons = QMessageBox::Yes | QMessageBox::No; break;
    case platform::BoxButtons::YesNoCancel:
      buttons = QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
      break;
  }
  QMessageBox box(ToQt(request.icon), QString::fromUtf8(request.caption.c_str()),
                  QString::fromUtf8(request.text.c_str()), buttons, parent);
  box.setTextFormat(Qt::PlainText);
  box.setDefaultButton(ToQt(request.defaultAnswer));
  switch (box.exec()) {
    case QMessageBox::Cancel: return platform::BoxAnswer::Cancel;
    case QMessageBox::Yes: return platform::BoxAnswer::Yes;
    case QMessageBox::No: return platform::BoxAnswer::No;
    case QMessageBox::Ok: return platform::BoxAnswer::Ok;
    default: break;
  }
  // Closed without a button: the escape answer.
  return request.buttons == platform::BoxButtons::YesNo ? platform::BoxAnswer::No
         : request.buttons == platform::BoxButtons::OkCancel ||
                 request.buttons == platform::BoxButtons::YesNoCancel
             ? platform::BoxAnswer::Cancel
             : platform::BoxAnswer::Ok;
}

}  // namespace syscore

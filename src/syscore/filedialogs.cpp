#include "syscore/filedialogs.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCompleter>
#include <QEvent>
#include <QFileDialog>
#include <QPointer>
#include <QWidget>

namespace syscore {

namespace {

// The file dialog whose completer shows `popup` (null for another popup).
QFileDialog* DialogOfPopup(QWidget const* popup) {
  for (QWidget* top : QApplication::topLevelWidgets()) {
    auto* dialog = qobject_cast<QFileDialog*>(top);
    if (!dialog) continue;
    for (QCompleter* completer : dialog->findChildren<QCompleter*>())
      if (completer->popup() == popup) return dialog;
  }
  return nullptr;
}

void HidePopups(QFileDialog* dialog) {
  for (QCompleter* completer : dialog->findChildren<QCompleter*>())
    if (QAbstractItemView* popup = completer->popup(); popup && popup->isVisible()) popup->hide();
}

class FileDialogPopups : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Hide) {
      if (auto* dialog = qobject_cast<QFileDialog*>(watched)) HidePopups(dialog);
    } else if (event->type() == QEvent::Show) {
      auto* widget = qobject_cast<QWidget*>(watched);
      if (widget && widget->isWindow() && widget->windowType() == Qt::Popup) {
        // A completion list that comes up for a dialog no longer shown goes
        // at once, before it takes the mouse.
        QFileDialog* dialog = DialogOfPopup(widget);
        if (dialog && !dialog->isVisible()) {
          QPointer<QWidget> popup(widget);
          QMetaObject::invokeMethod(
              widget,
              [popup] {
                if (popup) popup->hide();
              },
              Qt::QueuedConnection);
        }
      }
    }
    return QObject::eventFilter(watched, event);
  }
};

QPointer<FileDialogPopups>& Watch() {
  static QPointer<FileDialogPopups> watch;
  return watch;
}

}  // namespace

void WatchFileDialogPopups() {
  // The application object as it is being made may not be a QApplication
  // yet: its filter sees every object's events all the same.
  QCoreApplication* app = QCoreApplication::instance();
  if (!app || Watch()) return;
  Watch() = new FileDialogPopups(app);
  app->installEventFilter(Watch());
}

}  // namespace syscore

namespace {
void WatchOnStartUp() { syscore::WatchFileDialogPopups(); }
}  // namespace

// Every program that links this library gets the watch with its application.
Q_COREAPP_STARTUP_FUNCTION(WatchOnStartUp)

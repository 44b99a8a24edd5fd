#include "syscore/filedialogs.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCompleter>
#include <QDateTime>
#include <QDir>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLineEdit>
#include <QLocale>
#include <QPointer>
#include <QScreen>
#include <QTreeView>
#include <QWidget>
#include <algorithm>

namespace syscore {

namespace {

constexpr char kFitted[] = "qexDetailColumnsFitted";
constexpr char kWide[] = "qexOpenedWide";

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
    } else if (event->type() == QEvent::Show && qobject_cast<QFileDialog*>(watched)) {
      // Once: columns the user widened or narrowed stay as they are.
      // Open and save dialogs asked for by Qt's own functions open as wide as
      // the suite's own.
      auto* dialog = static_cast<QFileDialog*>(watched);
      if (!dialog->property(kWide).toBool()) OpenWide(dialog);
      if (!dialog->property(kFitted).toBool()) FitDetailColumns(dialog);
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

void FitDetailColumns(QFileDialog* dialog) {
  if (!dialog) return;
  auto* tree = dialog->findChild<QTreeView*>(QStringLiteral("treeView"));
  if (!tree) return;
  dialog->setProperty(kFitted, true);
  QHeaderView* header = tree->header();
  const QFontMetrics metrics(tree->font());
  const int pad = metrics.averageCharWidth() * 4;
  // The sizes as the dialog's model writes them: the widest of each unit.
  int size = 0;
  const QLocale locale;
  for (qint64 unit = 1, k = 0; k < 5; ++k, unit *= 1024)
    for (qint64 bytes : {unit * 1023 + (unit - 1), unit * 999})
      size = std::max({size, metrics.horizontalAdvance(locale.formattedDataSize(bytes)),
                       metrics.horizontalAdvance(QLocale::system().formattedDataSize(bytes))});
  const int type = metrics.horizontalAdvance(QStringLiteral("plain text document"));
  const int date = metrics.horizontalAdvance(
      locale.toString(QDateTime(QDate(2000, 12, 28), QTime(23, 59)), QLocale::ShortFormat));
  const int wanted[] = {0, size + pad, type + pad, date + pad};
  for (int c = 1; c < header->count() && c < 4; ++c)
    header->resizeSection(c, std::max({header->sectionSize(c), header->sectionSizeHint(c), wanted[c]}));
}

void OpenWide(QFileDialog* dialog) {
  if (!dialog) return;
  dialog->setProperty(kWide, true);
  const QFontMetrics metrics(dialog->font());
  QSize room(metrics.averageCharWidth() * 150, metrics.lineSpacing() * 34);
  if (QScreen* screen = dialog->screen()) room = room.boundedTo(screen->availableGeometry().size() * 9 / 10);
  dialog->resize(room.expandedTo(dialog->size()));
  if (auto* tree = dialog->findChild<QTreeView*>(QStringLiteral("treeView"))) {
    FitDetailColumns(dialog);
    tree->header()->setSectionResizeMode(0, QHeaderView::Stretch);
  }
}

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

namespace syscore {

QString WithSuffix(const QString& path, const QString& suffix) {
  if (suffix.isEmpty() || path.endsWith("." + suffix, Qt::CaseInsensitive)) return path;
  return path + "." + suffix;
}

SuffixSaveDialog::SuffixSaveDialog(QWidget* parent, const QString& caption, const QString& folder,
                                   const QString& suffix)
    : QFileDialog(parent, caption, folder) {
  setOption(QFileDialog::DontUseNativeDialog);
  setAcceptMode(QFileDialog::AcceptSave);
  setFileMode(QFileDialog::AnyFile);
  setDefaultSuffix(suffix);
}

void SuffixSaveDialog::accept() {
  auto* box = findChild<QLineEdit*>("fileNameEdit");
  const QString typed = box ? box->text().trimmed() : QString();
  // A folder typed to go into stays a folder.
  if (!typed.isEmpty() && !QFileInfo(QDir(directory()).filePath(typed)).isDir())
    box->setText(WithSuffix(typed, defaultSuffix()));
  QFileDialog::accept();
}

}  // namespace syscore

/*
 * Shows the progress of long work and reports whether the user cancelled it. The base class does
 * nothing, while MSProgress drives a QProgressDialog. Its methods share a small state: a guarded
 * window pointer, checked before use, and a cancel flag set by the dialog's signals. Showing,
 * updating and asking for a cancel all process pending events, so other handlers can run inside
 * these calls.
 */
#include "syscore/progress.h"

#include <QApplication>
#include <QPointer>
#include <QProgressDialog>
#include <QThread>
#include <climits>
#include <cstring>

#include "syscore/platformobject.h"
#include "syscore/window.h"

GenericProgress::GenericProgress(GenericWindow* parent, const GenericGUI* gui, const char* /*caption*/)
    : m_parent(parent), m_gui(gui) {}

GenericProgress::~GenericProgress() = default;

void GenericProgress::SetCaption(const char*) {}
void GenericProgress::SetText(const char*) {}
int GenericProgress::ShowModal() { return -1; }
int GenericProgress::ShowModeless() { return -1; }
void GenericProgress::UpdateProgress(unsigned long, unsigned long) {}
bool GenericProgress::HasUserCancelled() { return false; }

// ---------------------------------------------------------------------------

struct MSProgress::Dialog {
  // Guarded: a parent window that is closed first takes the dialog with it.
  QPointer<QProgressDialog> window;
  // Kept outside the dialog so that it can be read after the window is gone. Nothing here clears
  // it, even when the dialog is shown again.
  bool cancelled = false;
};

namespace {

// Titles this long were never shown; the dialog keeps an empty one instead.
constexpr size_t kMaxTitle = 255;

// Qt widgets need a QApplication and may be created only on its thread.
bool OnGuiThread() {
  auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
  return app && QThread::currentThread() == app->thread();
}

}  // namespace

// Away from the GUI thread no dialog is made: showing returns -1 and updates do nothing.
MSProgress::MSProgress(GenericWindow* parent, bool showModal, const WidgetGUI* gui, const char* caption)
    : GenericProgress(dynamic_cast<MSWindow*>(parent) ? parent : nullptr, gui, caption),
      m_dialog(std::make_unique<Dialog>()) {
  if (OnGuiThread()) {
    auto* owner = dynamic_cast<MSWindow*>(m_parent);
    auto* dlg = new QProgressDialog(owner ? owner->Handle() : nullptr);
    // The dialog shows only when asked to, stays up at 100 % and after Cancel,
    // and remembers the Cancel until it is deleted.
    dlg->setAutoClose(false);
    dlg->setAutoReset(false);
    // Qt's constructor starts a timer that would show the dialog by itself; this stops it.
    dlg->reset();
    dlg->setMinimumDuration(INT_MAX);
    // Qt's own cancel slot would reset the bar and hide the window.
    QObject::disconnect(dlg, SIGNAL(canceled()), dlg, SLOT(cancel()));
    Dialog* state = m_dialog.get();
    QObject::connect(dlg, &QProgressDialog::canceled, dlg, [state] { state->cancelled = true; });
    QObject::connect(dlg, &QDialog::rejected, dlg, [state] { state->cancelled = true; });
    dlg->setLabelText(QStringLiteral("Processing..."));
    dlg->setCancelButtonText(QStringLiteral("Cancel"));
    dlg->setRange(0, 100);
    m_dialog->window = dlg;
  }
  SetCaption(caption);
  if (showModal) ShowModal();
}

MSProgress::~MSProgress() {
  // Deleted while m_dialog still exists, as the signal handlers write to it.
  if (m_dialog->window) delete m_dialog->window.data();
}

void MSProgress::SetCaption(const char* caption) {
  if (!m_dialog->window) return;
  // The limit counts UTF-8 bytes, not characters.
  const char* text = caption && std::strlen(caption) <= kMaxTitle ? caption : "";
  m_dialog->window->setWindowTitle(QString::fromUtf8(text));
}

int MSProgress::Show(bool modal) {
  QProgressDialog* dlg = m_dialog->window;
  if (!dlg) return -1;
  // Window modality blocks only the parent's windows, so without a parent the whole application is
  // blocked instead.
  const Qt::WindowModality modality =
      !modal ? Qt::NonModal : (dlg->parentWidget() ? Qt::WindowModal : Qt::ApplicationModal);
  if (dlg->windowModality() != modality) {
    // Modality takes effect when the window is shown.
    if (dlg->isVisible()) dlg->hide();
    dlg->setWindowModality(modality);
  }
  dlg->show();
  QCoreApplication::processEvents();
  return 0;
}

int MSProgress::ShowModal() { return Show(true); }
int MSProgress::ShowModeless() { return Show(false); }

void MSProgress::UpdateProgress(unsigned long done, unsigned long total) {
  QProgressDialog* dlg = m_dialog->window;
  if (!dlg) return;
  if (done > total) done = total;
  // The bar counts in int: larger totals are scaled down.
  while (total > static_cast<unsigned long>(INT_MAX)) {
    // Halving both keeps the ratio: 1,000,000,000 of 4,000,000,000 becomes 500,000,000 of
    // 2,000,000,000, which fits.
    total >>= 1;
    done >>= 1;
  }
  if (dlg->maximum() != static_cast<int>(total)) dlg->setRange(0, static_cast<int>(total));
  dlg->setValue(static_cast<int>(done));
  QCoreApplication::processEvents();
}

bool MSProgress::HasUserCancelled() {
  // Handles a waiting click first, so that it counts in this very answer.
  if (m_dialog->window) QCoreApplication::processEvents();
  return m_dialog->cancelled;
}

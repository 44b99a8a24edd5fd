#pragma once
// The workbench started on the build's program folder, where the recording
// viewer and the format drivers live, and the road a user takes to open a
// recording: File > "EEG Mode Open" and the file dialog.

#include <gtest/gtest.h>

#include <QApplication>
#include <QFileDialog>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QTest>
#include <QToolBar>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/os/folders.h"
#include "platform/os/msgsink.h"
#include "studio/scalplineclient.h"
#include "studio/studioapp.h"
#include "studio/theframe.h"
#include "support/test_modal.h"
#include "support/test_support.h"
#include "widgets/panekit/globalwindow.h"
#include "widgets/widgetextras/bmpframe.h"
#include "widgets/widgetextras/commands.h"
#include "widgets/widgetextras/gadgets.h"

namespace rawtest {

// The 44-byte header of a 16-bit PCM WAV of `channels` at `rate` over
// `frames`; its samples follow it.
inline std::string WavHeader(uint32_t channels, uint32_t rate, uint32_t frames) {
  std::string h = "RIFF";
  auto u32 = [&h](uint32_t v) {
    for (int i = 0; i < 4; ++i) h += static_cast<char>(v >> (8 * i) & 0xFF);
  };
  auto u16 = [&h](unsigned v) { h += static_cast<char>(v & 0xFF), h += static_cast<char>(v >> 8 & 0xFF); };
  const uint32_t data = channels * 2u * frames;
  u32(36 + data);
  h += "WAVEfmt ";
  u32(16), u16(1), u16(channels), u32(rate), u32(rate * channels * 2), u16(channels * 2), u16(16);
  h += "data";
  u32(data);
  return h;
}

// `window` added to the workbench and hosted, as the viewers host theirs, in a
// maximised frame; the top window is sized `width` x `height` first when given.
template <typename Window>
TBmpMenuMDIChild* HostInWorkbench(Window* window, int width = 0, int height = 0) {
  GW().AddWin(window);
  auto* host = new TBmpMenuMDIChild(*GW().m_pClient, window->GetChildName(), window->GetPaneSplitter(), false,
                                    nullptr);
  GW().AddChild(window, host);
  if (width > 0 && height > 0) host->window()->resize(width, height);
  host->showMaximized();
  return host;
}

// The message boxes shown (answered with their default button).
class Boxes : public qextest::BoxRecorder {
 public:
  bool Saw(const std::string& part) const {
    for (auto const& box : boxes)
      if (box.text.find(part) != std::string::npos) return true;
    return false;
  }
};

// A File menu's open item triggered on `path` as a user does: the file dialog
// answered with the path under the filter whose patterns name its extension.
// False when the item is missing.
inline bool OpenThroughItem(QAction* item, const std::string& path) {
  if (!item) return false;
  const std::string ext = path.substr(path.rfind('.') + 1);
  ScalplineMDIClient::SetOpenDialog([path, ext](QWidget*, const QStringList& filters, const QString&,
                                                ScalplineMDIClient::OpenChoice& choice) {
    choice.path = path;
    choice.filterIndex = 1;
    for (int i = 0; i < filters.size(); ++i)
      if (filters[i].contains(QString::fromStdString("*." + ext), Qt::CaseInsensitive)) {
        choice.filterIndex = i + 1;
        break;
      }
    return true;
  });
  item->trigger();
  QApplication::processEvents();
  return true;
}

// A File menu's open item as a user gives it: the open dialog, the filter
// whose text starts with `filter` picked, the path typed; `then` answers what
// shows after the dialog (a reader's input form, the Average Manager).
inline void OpenThroughDialog(QAction* item, std::string const& path, QString const& filter,
                              std::function<void()> then = {}) {
  ASSERT_NE(item, nullptr);
  qextest::InteractiveScope interactive;
  qextest::AnswerLater<QFileDialog>([&](QFileDialog* dialog) {
    for (QString const& f : dialog->nameFilters())
      if (f.startsWith(filter)) dialog->selectNameFilter(f);
    qextest::SelectFile(dialog, path);
    if (then) then();
    static_cast<QDialog*>(dialog)->accept();
  });
  item->trigger();
  QApplication::processEvents();
}

class Workbench {
 public:
  Workbench() {
    platform::SetProgramFolder(QEX_PROGRAM_DIR);
    app = std::make_unique<ScalplineApp>();
    app->InitMainWindow();
    frame()->show();
    QApplication::processEvents();
  }
  ~Workbench() {
    app.reset();
    ScalplineMDIClient::SetOpenDialog({});
  }
  TheFrame* frame() const { return app->GetMainWindow(); }
  ScalplineMDIClient* client() const { return dynamic_cast<ScalplineMDIClient*>(GW().m_pClient.data()); }

  // The File menu's item of the viewer, by its text.
  QAction* OpenItem() const {
    QMenu* file = frame()->GetMenu()->actions().at(0)->menu();
    for (QAction* action : file->actions())
      if (action->text().remove('&') == QStringLiteral("EEG Mode Open")) return action;
    return nullptr;
  }

  // Opens the file as a user does: the menu item, then the file dialog with
  // the filter whose patterns name the file's extension. False when the item
  // is missing.
  bool Open(const std::string& path) { return OpenThroughItem(OpenItem(), path); }

  // The "Tools" popup of the frame's menu bar, or null.
  QMenu* ToolsMenu() const {
    for (QAction* action : frame()->GetMenu()->actions())
      if (action->menu() && action->text().remove('&') == QStringLiteral("Tools")) return action->menu();
    return nullptr;
  }

  std::unique_ptr<ScalplineApp> app;
};

// A menu item of the frame chosen as a user chooses it: a click on its menu
// in the menu bar, the pointer moved onto the item, a click there. What the
// item opens (a dialog) is answered by what was set up before.
inline void ChooseFromMenu(Workbench& wb, QAction* item) {
  ASSERT_NE(item, nullptr);
  QMenuBar* bar = wb.frame()->GetMenu();
  QAction* top = nullptr;
  for (QAction* a : bar->actions())
    if (a->menu() && a->menu()->actions().contains(item)) top = a;
  ASSERT_NE(top, nullptr) << item->text().toStdString() << " in no menu of the bar";
  QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(top).center());
  QApplication::processEvents();
  QMenu* menu = top->menu();
  ASSERT_TRUE(menu->isVisible());
  const QPoint at = menu->actionGeometry(item).center();
  QTest::mouseMove(menu, at);
  QApplication::processEvents();
  QTest::mouseClick(menu, Qt::LeftButton, {}, at);
  QApplication::processEvents();
}

// The next modal dialog of kind D, once it shows and has the keyboard, gets
// `key` where the keyboard sends it (the focus widget); `seen` looks at it
// first.
template <class D>
void PressInNextModal(Qt::Key key, std::function<void(D*)> seen = {}) {
  qextest::AnswerLater<D>([key, seen](D* dialog) {
    if (seen) seen(dialog);
    if (!QTest::qWaitForWindowActive(dialog)) dialog->activateWindow();
    QWidget* focus = QApplication::focusWidget();
    ASSERT_TRUE(focus && dialog->isAncestorOf(focus)) << "no focus in the dialog";
    QTest::keyClick(focus, key);
  });
}

// The next file dialog answered as a user who types the path into the box
// that has the focus and presses Return; `then` sets up the answer to what
// shows after it (a box, the Average Manager).
inline void TypeIntoFileDialog(std::string const& path, std::function<void()> then = {}) {
  qextest::AnswerLater<QFileDialog>([path, then](QFileDialog* dialog) {
    if (!QTest::qWaitForWindowActive(dialog)) dialog->activateWindow();
    QWidget* focus = QApplication::focusWidget();
    ASSERT_TRUE(focus && dialog->isAncestorOf(focus)) << "no focus in the file dialog";
    if (then) then();
    QTest::keyClicks(focus, QString::fromStdString(path));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  });
}

// What the workbench's status line shows: the bar's message, over the text
// the windows write there.
inline std::string StatusLine() {
  const std::string message = GW().m_pStatusBar ? GW().m_pStatusBar->currentMessage().toStdString() : "";
  if (!message.empty() || !GW().m_pStatusText) return message;
  return GW().m_pStatusText->GetText();
}

// The first window of the workbench of class W, or null.
template <class W>
W* Find() {
  for (auto it = GW().GetWinBegin(); it != GW().GetWinEnd(); ++it)
    if (auto* w = dynamic_cast<W*>(*it)) return w;
  return nullptr;
}

// The recording at `path` opened in the workbench, its first window as W;
// null, the failure said, when it does not open or that window is no W.
template <class W>
W* OpenFirstWindow(Workbench& wb, std::string const& path) {
  if (!wb.Open(path)) {
    ADD_FAILURE() << path << " did not open";
    return nullptr;
  }
  return dynamic_cast<W*>(*GW().GetWinBegin());
}

// Chooses the command `id` as a user does: its button on a visible toolbar of
// the frame, or its item of the frame's menu.
inline void Choose(Workbench& wb, int id, bool toolbar) {
  QAction* action = nullptr;
  if (toolbar) {
    for (QToolBar* bar : wb.frame()->findChildren<QToolBar*>())
      if (!action && bar->isVisible()) action = widgetextras::FindCommand(bar, id);
  } else {
    action = widgetextras::FindCommand(wb.frame()->GetMenu(), id);
  }
  ASSERT_NE(action, nullptr) << id << (toolbar ? " on no toolbar" : " in no menu");
  action->trigger();
  QApplication::processEvents();
}

// What the frame shows around a recording: the place of every toolbar shown,
// in the frame's order, and the status line as a user reads it (a passing
// message covers the recording's status).
inline std::string ToolbarPlaces(Workbench& wb) {
  QApplication::processEvents();
  std::string places;
  for (QToolBar* bar : wb.frame()->findChildren<QToolBar*>()) {
    if (!bar->isVisible()) continue;
    const QRect r = bar->geometry();
    places += bar->windowTitle().toStdString() + "#" + std::to_string(bar->actions().size()) + " at " +
              std::to_string(r.x()) + "," + std::to_string(r.y()) + "\n";
  }
  return places;
}

// Waits for the condition as the queued work of a window runs (the Spectra
// Manager it asks for after showing), up to a minute on a busy machine.
template <class F>
bool WaitFor(F done) {
  return QTest::qWaitFor(done, 60000);
}

// A recording of ../shared/data by its path there: the copy shipped with the
// tests when there is one (QEX_SKIP_OR_FAIL_WITHOUT for a missing file).
inline std::string SharedFile(const std::string& name) { return qextest::RealRecordingPath(name); }

}  // namespace rawtest

// Shared steps of the forms' fit checks: the screen a run was started with and what of a shown
// form lies out of the user's reach on it.
#pragma once

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QDialog>
#include <QHeaderView>
#include <QPointer>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTreeView>
#include <QWidget>
#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "support/test_modal.h"
#include "support/test_shots.h"

namespace formsfit {

// The screen this run was started with, as CTest names it.
inline std::string ScreenName() {
  const char* screen = std::getenv("QEX_TEST_SCREEN");
  return screen ? screen : "";
}

// Whether a box around the widget, up to its window, cuts it.
inline bool CutByItsBoxes(QWidget* w) {
  const QRect rect(w->mapTo(w->window(), QPoint(0, 0)), w->size());
  for (QWidget* box = w->parentWidget(); box && !box->isWindow(); box = box->parentWidget())
    if (!QRect(box->mapTo(box->window(), QPoint(0, 0)), box->size()).contains(rect)) return true;
  return !w->window()->rect().contains(rect);
}

// Whether a button in a scroll area lies where no scrolling brings it: cut by a box inside
// the area's body, past the body's edge, or past the viewport in a direction the area never
// scrolls.
inline bool CutInItsScrollArea(QWidget* b, QAbstractScrollArea* scroll) {
  QWidget* viewport = scroll->viewport();
  QRect rect(b->mapTo(viewport, QPoint(0, 0)), b->size());
  for (QWidget* box = b->parentWidget(); box; box = box->parentWidget()) {
    const QRect at(box->mapTo(viewport, QPoint(0, 0)), box->size());
    auto* area = box->parentWidget() ? qobject_cast<QAbstractScrollArea*>(box->parentWidget()) : nullptr;
    if (area && area->viewport() == box) {
      // A viewport cuts only in the directions its area never scrolls.
      if (area->horizontalScrollBarPolicy() == Qt::ScrollBarAlwaysOff &&
          (rect.left() < at.left() || rect.right() > at.right()))
        return true;
      if (area->verticalScrollBarPolicy() == Qt::ScrollBarAlwaysOff &&
          (rect.top() < at.top() || rect.bottom() > at.bottom()))
        return true;
      if (box == viewport) return false;
      // Outside it, what must be in reach is the area the button is scrolled to in.
      rect = QRect(area->mapTo(viewport, QPoint(0, 0)), area->size());
      box = area;
    } else if (!at.contains(rect)) {
      return true;
    }
  }
  return false;
}

// What of the shown form lies outside the screen's available area or out of sight.
inline std::vector<std::string> OutOfReach(QWidget* form) {
  std::vector<std::string> out;
  const QRect area = form->screen()->availableGeometry();
  auto rect = [](QRect const& r) {
    return std::to_string(r.width()) + " x " + std::to_string(r.height()) + " at " + std::to_string(r.x()) +
           "," + std::to_string(r.y());
  };
  if (!area.contains(form->frameGeometry()))
    out.push_back("its frame, " + rect(form->frameGeometry()) + ", on a screen area of " + rect(area));
  for (QAbstractButton* b : form->findChildren<QAbstractButton*>()) {
    // A table's corner button of no size is no button a user can reach for.
    if (!b->isVisible() || b->window() != form || b->size().isEmpty()) continue;
    // A button in a scroll area is scrolled to: the area is what must be in reach.
    QWidget* reach = b;
    for (QWidget* w = b->parentWidget(); w && w != form; w = w->parentWidget())
      if (auto* scroll = qobject_cast<QAbstractScrollArea*>(w); scroll && scroll->viewport()->isAncestorOf(b))
        reach = scroll;
    const QRect global(reach->mapToGlobal(QPoint(0, 0)), reach->size());
    // Inside the screen's area, and not cut by the boxes around it. A scroll area's
    // visibleRegion() also leaves out the opaque body it scrolls: there the boxes
    // around it are what counts.
    const bool cut =
        reach == b ? reach->visibleRegion().boundingRect() != reach->rect()
                   : CutByItsBoxes(reach) || CutInItsScrollArea(b, static_cast<QAbstractScrollArea*>(reach));
    if (!area.contains(global) || cut)
      out.push_back("the button \"" + b->text().toStdString() + "\" (" + b->metaObject()->className() + ", " +
                    rect(global) + ")");
  }
  return out;
}

// The first `columns` columns of the list (all when -1) that are narrower than their texts or
// their titles, or reach past the list's right edge (with `sideways`, only past where the list
// scrolls sideways to).
inline std::vector<std::string> CutColumns(QTreeView* list, int columns = -1, bool sideways = false) {
  std::vector<std::string> cut;
  QHeaderView* header = list->header();
  const int count = columns < 0 ? header->count() : columns;
  for (int c = 0; c < count; ++c) {
    const std::string title = list->model()->headerData(c, Qt::Horizontal).toString().toStdString();
    const int needs =
        std::max(static_cast<QAbstractItemView*>(list)->sizeHintForColumn(c), header->sectionSizeHint(c));
    if (header->sectionSize(c) < needs)
      cut.push_back(title + ": " + std::to_string(header->sectionSize(c)) + " of " + std::to_string(needs));
    const int scrolls =
        sideways ? list->horizontalScrollBar()->maximum() - list->horizontalScrollBar()->value() : 0;
    if (header->sectionViewportPosition(c) + header->sectionSize(c) > list->viewport()->width() + scrolls)
      cut.push_back(title + ": out of sight");
  }
  return cut;
}

// The scroll areas of the shown form that scroll although its screen has room for what they
// hold: the form, opened that much larger with a window manager's frame (16 x 40) around it,
// would still lie within the screen's available area.
inline std::vector<std::string> NeedlessScrolling(QWidget* form) {
  std::vector<std::string> out;
  const QRect area = form->screen()->availableGeometry();
  const QSize frame = form->frameGeometry().size() + QSize(16, 40);
  for (QScrollArea* scroll : form->findChildren<QScrollArea*>()) {
    if (!scroll->isVisible() || scroll->window() != form || !scroll->widget()) continue;
    const int across = scroll->horizontalScrollBar()->maximum();
    const int down = scroll->verticalScrollBar()->maximum();
    const std::string name = scroll->objectName().isEmpty() ? scroll->widget()->metaObject()->className()
                                                            : scroll->objectName().toStdString();
    if (across > 0 && frame.width() + across <= area.width())
      out.push_back(name + " scrolls " + std::to_string(across) + " px sideways in a form " +
                    std::to_string(form->width()) + " px wide on a screen " + std::to_string(area.width()) +
                    " px wide");
    if (down > 0 && frame.height() + down <= area.height())
      out.push_back(name + " scrolls " + std::to_string(down) + " px down in a form " +
                    std::to_string(form->height()) + " px high on a screen " + std::to_string(area.height()) +
                    " px high");
  }
  return out;
}

inline void ExpectFits(QWidget* form, std::string const& name) {
  if (!form->isVisible()) form->show();
  QApplication::processEvents();
  EXPECT_EQ(OutOfReach(form), std::vector<std::string>()) << name << " on " << ScreenName();
  qextest::SaveShot(form, ("fit-" + ScreenName() + "-" + name).c_str());
}

// Clicks a button of an open form and expects the dialog of kind D it opens to fit; `then`
// acts on the dialog (it may open further dialogs from it), which is then cancelled if still
// open. Other modal dialogs the click shows first (a job's progress) are left alone.
template <class D = QDialog>
inline void ExpectOpensFitting(QAbstractButton* button, std::string const& name,
                               std::function<void(std::type_identity_t<D>*)> const& then = {}) {
  SCOPED_TRACE(name);
  ASSERT_TRUE(button->isEnabled()) << name;
  QWidget* from = button->window();
  auto waiting = std::make_shared<bool>(true);
  bool shown = false;
  qextest::AnswerLater<D>(
      [waiting, from, name, then, &shown](D* dialog) {
        if (!*waiting || dialog == from) return;
        shown = true;
        ExpectFits(dialog, name);
        QPointer<QDialog> open(dialog);
        if (then) then(dialog);
        if (open && open->isVisible()) open->reject();
      },
      3000);
  button->click();
  *waiting = false;
  QApplication::processEvents();
  EXPECT_TRUE(shown) << name << " did not open";
}

class FormsFit : public ::testing::Test {
 protected:
  void SetUp() override {
    // The run was started on its screen (a run without one would prove nothing).
    const std::string screen = ScreenName();
    ASSERT_FALSE(screen.empty()) << "QEX_TEST_SCREEN names no screen";
    const QSize pixels(std::stoi(screen), std::stoi(screen.substr(screen.find('x') + 1)));
    const double scale = std::stod(screen.substr(screen.find('@') + 1));
    QScreen* primary = QGuiApplication::primaryScreen();
    ASSERT_EQ(primary->geometry().size(), (pixels / scale)) << screen;
  }
};

}  // namespace formsfit

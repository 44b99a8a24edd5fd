/*
 * Arranges panes around one reference widget, nesting a further splitter when a pane must go
 * across the existing direction. Create() runs SetupWindow() once, from the first show or the
 * first AddPane(), so the reference has its place before a pane is put beside it. The reference
 * may be deleted elsewhere; its QPointer then turns null, and new panes are simply appended.
 */
#include "widgets/widgetextras/panesplitter.h"

#include <QCloseEvent>
#include <QFrame>
#include <QList>
#include <algorithm>

#include "widgets/widgetextras/commands.h"

TMyPaneSplitter::TMyPaneSplitter(QWidget* parent, QWidget* reference)
    : QSplitter(parent), m_reference(reference) {
  setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
  setHandleWidth(kSplitterWidth);
  setChildrenCollapsible(false);
}

TMyPaneSplitter::~TMyPaneSplitter() { m_dying = true; }

void TMyPaneSplitter::Create() {
  if (m_setUp) return;
  // Set before the call, so a Create() made during SetupWindow() returns at once.
  m_setUp = true;
  SetupWindow();
}

void TMyPaneSplitter::SetupWindow() {
  if (m_reference && indexOf(m_reference) < 0) {
    insertWidget(0, m_reference);
    m_reference->setMinimumSize(kCushion, kCushion);
  }
  if (m_reference) {
    setFocusProxy(m_reference);
    m_reference->setFocus();
  }
  widgetextras::DisableCloseCommand(parentWidget());
}

void TMyPaneSplitter::showEvent(QShowEvent* event) {
  Create();
  QSplitter::showEvent(event);
}

void TMyPaneSplitter::closeEvent(QCloseEvent* event) {
  // The reference window decides whether its host may close.
  if (m_reference && !m_reference->close()) {
    event->ignore();
    return;
  }
  QSplitter::closeEvent(event);
}

bool TMyPaneSplitter::AddPane(QWidget* pane, TSplitDirection direction, double fraction) {
  if (!pane) return false;
  Create();
  fraction = std::clamp(fraction, 0.0, 1.0);
  pane->setMinimumSize(kCushion, kCushion);
  // After an earlier AddPane() this may be a nested splitter rather than this one.
  auto* host = m_reference ? dynamic_cast<QSplitter*>(m_reference->parentWidget()) : nullptr;
  if (!host || direction == psNone) {
    addWidget(pane);
    return true;
  }
  // A vertical dividing line has its panes side by side, which Qt calls horizontal.
  const Qt::Orientation wanted = direction == psVertical ? Qt::Horizontal : Qt::Vertical;
  // With a single pane the orientation is still free, so no nesting is needed.
  if (host->count() == 1) host->setOrientation(wanted);
  QSplitter* target = host;
  int index = host->indexOf(m_reference);
  if (host->orientation() != wanted) {
    // The reference window splits the other way: it and the new pane share a
    // splitter of their own in the reference window's place.
    QList<int> outer = host->sizes();
    auto* nested = new QSplitter(wanted);
    nested->setHandleWidth(kSplitterWidth);
    nested->setChildrenCollapsible(false);
    host->insertWidget(index, nested);
    nested->addWidget(m_reference);
    // The nested splitter has taken the reference's slot and the count is unchanged, so the saved
    // sizes still match pane by pane.
    host->setSizes(outer);
    target = nested;
    index = 0;
  }
  QList<int> sizes = target->sizes();
  const int referenceSize = index < sizes.size() ? sizes[index] : 0;
  target->insertWidget(index + 1, pane);
  sizes = target->sizes();
  // Before layout the size can be 0, so a nominal 1000 is shared out. With 400 pixels and a
  // fraction of 0.25 the pane gets 100 and the reference keeps 300.
  const int space = referenceSize > 0 ? referenceSize : 1000;
  const int paneSize = static_cast<int>(space * fraction + 0.5);
  if (index + 1 < sizes.size()) {
    sizes[index] = space - paneSize;
    sizes[index + 1] = paneSize;
    target->setSizes(sizes);
  }
  return true;
}

void TMyPaneSplitter::Remove(QWidget* pane) {
  if (m_reference) m_reference->setFocus();
  if (!pane || pane == m_reference) return;
  // Panes inside nested splitters count too; a widget from elsewhere is left alone.
  if (!isAncestorOf(pane)) return;
  delete pane;
}

#pragma once
#include <QRect>
#include <QToolBar>

class QMainWindow;

// A dockable toolbar that remembers where it was when it is hidden: docked at
// an edge of its frame window (the harbor) or floating at a screen place, and
// returns there when it is shown again.
class PToolbar : public QToolBar {
 public:
  // The parent is the frame window whose edges the bar docks to.
  explicit PToolbar(QWidget* parent);
  ~PToolbar() override;

  // Remembers the bar's place: the edge it is docked at (none while it
  // floats; top when it is in no frame), and its rectangle (the floating
  // window's on the screen, else its own in the frame).
  void SavePosition();
  // Shows the bar at its remembered place; a bar with fewer than two gadgets
  // stays hidden.
  void Show();
  void Hide();
  // Kept for the toolkit's margin adjustment of floating bars; Qt's floating
  // toolbars carry no system menu, so nothing is left to do.
  void AdjustMargins() {}

  Qt::ToolBarArea GetSavedLocation() const { return m_location; }
  bool WasFloating() const { return m_location == Qt::NoToolBarArea; }
  QRect GetSavedRect() const { return m_rect; }
  // The frame window the bar docks to, or null.
  QMainWindow* Harbor() const;

  void setVisible(bool visible) override;

 protected:
  void changeEvent(QEvent* event) override;

 private:
  QRect m_rect;
  Qt::ToolBarArea m_location = Qt::TopToolBarArea;
};

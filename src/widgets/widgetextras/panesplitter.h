#pragma once
#include <QPointer>
#include <QSplitter>

// The pane splitter that fills an MDI child window and holds its panes. Its
// first pane is the reference window; further panes are added beside it. The
// user cannot close the window that hosts it: the program does.
class TMyPaneSplitter : public QSplitter {
 public:
  // Where a new pane goes relative to the reference window: below it
  // (psHorizontal, a horizontal split line) or to its right (psVertical).
  enum TSplitDirection { psHorizontal, psVertical, psNone };

  // Panes keep at least this many pixels.
  static constexpr int kCushion = 60;
  static constexpr int kSplitterWidth = 4;

  TMyPaneSplitter(QWidget* parent, QWidget* reference);
  ~TMyPaneSplitter() override;

  // Runs SetupWindow the first time; the splitter calls it itself when first shown.
  void Create();
  // Makes the reference window the first pane, gives it the focus and makes the
  // hosting window unclosable by the user.
  virtual void SetupWindow();

  // Puts the pane beside the reference window in that direction, with the
  // fraction (0 to 1) of the reference window's space. False for a null pane.
  bool AddPane(QWidget* pane, TSplitDirection direction, double fraction);
  // Gives the focus to the reference window and removes the pane, which is
  // deleted; a null pane only moves the focus.
  void Remove(QWidget* pane);

  QWidget* GetReference() const { return m_reference; }
  // True while the splitter is being destroyed (its panes are going with it).
  bool IsBeingDestroyed() const { return m_dying; }

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  QPointer<QWidget> m_reference;
  bool m_setUp = false;
  bool m_dying = false;
};

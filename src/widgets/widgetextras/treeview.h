#pragma once
#include <QPointer>
#include <QTreeWidget>

class PModule;

// A tree with tri-state check boxes that tells a window of every left click.
// The owning window sets and reads each item's check state (its state image:
// 0 no box, 1 empty, 2 ticked, 3 partly ticked); the tree supplies the boxes
// and the notice, a window message (widgetextras::MessageEvent) whose number
// is the tree's identifier, with both parameters 0. The notice comes after
// the tree has handled the click (selection, a toggled box).
class PTreeView : public QTreeWidget {
 public:
  enum CheckImage { NoBox = 0, BoxNone = 1, BoxAll = 2, BoxSome = 3 };

  PTreeView(QWidget* parent, int id, int x, int y, int width, int height, unsigned long style = 0,
            PModule* module = nullptr);
  // A tree that is a control of a dialog, made with its identifier.
  PTreeView(QWidget* parent, int resourceId, PModule* module = nullptr);
  ~PTreeView() override;

  // Gives the tree its check-box images; the result is non-zero when it has them.
  int Prepare();
  void SetNotifyWindow(QWidget* window) { m_notify = window; }
  QWidget* GetNotifyWindow() const { return m_notify; }
  int GetNotifyMessage() const { return m_message; }

  static void SetCheckImage(QTreeWidgetItem* item, int image);
  static int GetCheckImage(const QTreeWidgetItem* item);

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  QPointer<QWidget> m_notify;
  int m_message;
};

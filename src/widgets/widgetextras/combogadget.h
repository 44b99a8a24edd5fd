#pragma once
#include <QComboBox>
#include <QPointer>
#include <string>

// A drop-down list for the toolbar of a data window (page length, sensitivity).
// A choice made in the dropped-down list is sent to the notify window as a
// window message (widgetextras::MessageEvent) whose number is the control id
// and whose first parameter is the chosen index; the keyboard focus goes back
// to the notify window as soon as the list closes, so that the data window
// keeps the keys (once the choice is taken). The wheel steps the choice one item and always sends it. A
// choice made with the keys while the list is closed sends nothing.
class TComboBoxGadgetEx : public QComboBox {
 public:
  // The parent is the notify window; style and text limit are kept for callers
  // (a drop-down list is all there is).
  TComboBoxGadgetEx(QWidget* parent, int id, int x, int y, int width, int height, unsigned long style = 3,
                    unsigned int textLimit = 0);
  ~TComboBoxGadgetEx() override;

  int GetId() const { return m_id; }
  QWidget* GetNotifyWindow() const { return m_notify; }
  // Null: no messages and no focus moves.
  void SetNotifyWindow(QWidget* window) { m_notify = window; }

  // Empties the list.
  void Prepare() { clear(); }
  // Appends an item; its index.
  int AddString(const char* text);
  int AddString(const std::string& text) { return AddString(text.c_str()); }
  int AddStringAndImageIndex(const char* text, int image, int);
  int AddStringAndData(const char* text, long long data, int indent);
  int AddStringAndData(const char* text, void* data, int indent);
  int GetSelIndex() const { return currentIndex(); }
  void SetSelIndex(int index) { setCurrentIndex(index); }

  // The images of AddStringAndImageIndex, by index (none by default).
  void SetImages(const QList<QIcon>& images) { m_images = images; }

  void showPopup() override;
  void hidePopup() override;

 protected:
  void wheelEvent(QWheelEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void Notify(int index);
  void GiveFocusBack();

  QPointer<QWidget> m_notify;
  int m_id;
  bool m_fromList = false;
  bool m_popupOpen = false;  // the list is dropped down
  QList<QIcon> m_images;
};

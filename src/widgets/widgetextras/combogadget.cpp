#include "widgets/widgetextras/combogadget.h"

#include <QKeyEvent>
#include <QWheelEvent>
#include <exception>

#include "widgets/widgetextras/messageevent.h"

TComboBoxGadgetEx::TComboBoxGadgetEx(QWidget* parent, int id, int x, int y, int width, int height,
                                     unsigned long, unsigned int)
    : QComboBox(parent), m_notify(parent), m_id(id) {
  setObjectName(QString::number(id));
  setGeometry(x, y, width, height);
  setFixedWidth(width);
  setFocusPolicy(Qt::StrongFocus);
  connect(this, qOverload<int>(&QComboBox::activated), this, [this](int index) {
    // Only a choice made in the dropped-down list counts.
    if (!m_fromList) return;
    m_fromList = false;
    Notify(index);
  });
}

TComboBoxGadgetEx::~TComboBoxGadgetEx() = default;

int TComboBoxGadgetEx::AddString(const char* text) {
  addItem(QString::fromUtf8(text ? text : ""));
  return count() - 1;
}

int TComboBoxGadgetEx::AddStringAndImageIndex(const char* text, int image, int) {
  const QIcon icon = image >= 0 && image < m_images.size() ? m_images[image] : QIcon();
  addItem(icon, QString::fromUtf8(text ? text : ""));
  return count() - 1;
}

int TComboBoxGadgetEx::AddStringAndData(const char* text, long long data, int indent) {
  addItem(QString(qMax(indent, 0), QLatin1Char(' ')) + QString::fromUtf8(text ? text : ""),
          QVariant::fromValue(data));
  return count() - 1;
}

int TComboBoxGadgetEx::AddStringAndData(const char* text, void* data, int indent) {
  return AddStringAndData(text, static_cast<long long>(reinterpret_cast<quintptr>(data)), indent);
}

void TComboBoxGadgetEx::showPopup() {
  m_fromList = true;
  m_popupOpen = true;
  QComboBox::showPopup();
}

void TComboBoxGadgetEx::hidePopup() {
  const bool open = m_popupOpen;
  m_popupOpen = false;
  QComboBox::hidePopup();
  if (!open) {
    // A list hidden with its toolbar (another window took the focus and
    // showed its own) gives nothing back: the focus would return to this
    // list's window, which hides the other's toolbar in turn, without end.
    if (isVisible()) GiveFocusBack();
    return;
  }
  // The list closes before the entry picked in it is taken: a window that
  // refills its selectors when it gets the focus back would otherwise empty
  // this list first, and the choice would be lost.
  QPointer<TComboBoxGadgetEx> self(this);
  QMetaObject::invokeMethod(
      this,
      [self] {
        if (self) self->GiveFocusBack();
      },
      Qt::QueuedConnection);
}

void TComboBoxGadgetEx::keyPressEvent(QKeyEvent* event) {
  m_fromList = false;
  QComboBox::keyPressEvent(event);
}

void TComboBoxGadgetEx::wheelEvent(QWheelEvent* event) {
  const int delta = event->angleDelta().y();
  int index = currentIndex();
  if (delta > 0 && index > 0) --index;
  if (delta < 0 && index + 1 < count()) ++index;
  setCurrentIndex(index);
  Notify(index);
  if (hasFocus()) GiveFocusBack();
  event->accept();
}

void TComboBoxGadgetEx::Notify(int index) {
  if (!m_notify) return;
  try {
    widgetextras::SendWindowMessage(m_notify, static_cast<unsigned int>(m_id), static_cast<quintptr>(index),
                                    0);
  } catch (const std::exception&) {
    // A failing receiver must not take the toolbar down.
  } catch (...) {
  }
}

void TComboBoxGadgetEx::GiveFocusBack() {
  if (m_notify) m_notify->setFocus(Qt::OtherFocusReason);
}

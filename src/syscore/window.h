#pragma once

class QWidget;

// A window as the platform services see it: code that is not window code passes
// windows around as GenericWindow handles and never touches the toolkit.
class GenericWindow {
 public:
  virtual ~GenericWindow();
};

// The desktop form: a handle on one Qt widget (not owned; copying copies the handle).
class MSWindow : public GenericWindow {
 public:
  explicit MSWindow(QWidget* widget = nullptr) : m_widget(widget) {}
  QWidget* Handle() const { return m_widget; }

 private:
  QWidget* m_widget;
};

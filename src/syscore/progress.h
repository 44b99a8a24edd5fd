#pragma once
#include <memory>

class GenericGUI;
class GenericWindow;
class WidgetGUI;

// A progress window for a long computation. Made by the platform object's
// CreateProgress and deleted by the caller when done; the caller reports
// (done, total) between steps and stops when HasUserCancelled turns true.
// This base shows nothing and never reports a cancel.
class GenericProgress {
 public:
  GenericProgress(GenericWindow* parent, const GenericGUI* gui, const char* caption);
  virtual ~GenericProgress();
  GenericProgress(const GenericProgress&) = delete;
  GenericProgress& operator=(const GenericProgress&) = delete;

  virtual void SetCaption(const char* caption);
  virtual void SetText(const char* text);
  // 0 when the window is shown, -1 when there is no window to show.
  virtual int ShowModal();
  virtual int ShowModeless();
  virtual void UpdateProgress(unsigned long done, unsigned long total);
  virtual bool HasUserCancelled();
  virtual const GenericGUI* GetGUI() const { return m_gui; }
  virtual GenericWindow* GetParent() const { return m_parent; }

 protected:
  GenericWindow* m_parent;  // not owned
  const GenericGUI* m_gui;  // not owned
};

// The desktop form: a progress dialog with the caption as title, the line
// "Processing...", a bar and a Cancel button. The caller's long work runs on
// the user-interface thread, so UpdateProgress and HasUserCancelled let the
// toolkit handle pending events (repaints, the Cancel button). Pressing Cancel
// does not close the dialog; deleting the object does. Without an application
// object on this thread it shows nothing and never reports a cancel.
class MSProgress : public GenericProgress {
 public:
  // The parent is kept only when it is an MSWindow. With showModal the dialog
  // shows at once; otherwise it stays hidden until ShowModal or ShowModeless.
  MSProgress(GenericWindow* parent, bool showModal, const WidgetGUI* gui, const char* caption);
  ~MSProgress() override;

  // A caption of 256 characters or more gives an empty title.
  void SetCaption(const char* caption) override;
  // SetText is the base's: the line keeps "Processing...".
  // Modal: the parent window (or, without one, the application) takes no input
  // while the dialog shows.
  int ShowModal() override;
  int ShowModeless() override;
  void UpdateProgress(unsigned long done, unsigned long total) override;
  bool HasUserCancelled() override;

 private:
  struct Dialog;
  int Show(bool modal);

  std::unique_ptr<Dialog> m_dialog;
};

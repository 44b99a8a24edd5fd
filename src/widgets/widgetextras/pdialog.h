#pragma once
#include <QDialog>
#include <QString>
#include <string>
#include <typeinfo>

class GenericWindow;
class PModule;
class QTabWidget;

// A dialog whose caption and item texts come from a message module. Its
// message-table section is the plain name of its most derived class ("BitmapDlg"
// reads section "BitmapDlg"); while the PDialog part is being constructed that
// is "PDialog". Items are found by their numeric identifiers, which every
// control of a dialog carries as its object name. Without a module the dialog
// keeps the texts its code gave it.
class PDialog : public QDialog {
 public:
  PDialog(QWidget* parent, int templateId, PModule* module);
  // A parent given as a platform window (an MSWindow, or null).
  PDialog(const GenericWindow* parent, int templateId, PModule* module);
  ~PDialog() override;

  // Runs SetupWindow the first time; the dialog calls it itself when first shown.
  void Create();
  // Sets the caption from key "Caption"; derived dialogs set their item texts
  // after calling it.
  virtual void SetupWindow();

  // Sets the item's text to the text of the key in the dialog's section.
  void SetDlgItemMsg(const char* key, int itemId);

  PModule* GetModule() const { return m_module; }
  int GetTemplateId() const { return m_templateId; }
  // The dialog's message-table section, as at this moment.
  std::string Section() const;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  PModule* m_module;  // not owned
  int m_templateId;
  bool m_setUp = false;
};

// A page of a property sheet (a tab of a QTabWidget) whose item texts come from
// a message module, by key or by the item's identifier in decimal.
class PPropertyPage : public QWidget {
 public:
  // With a sheet the page becomes its tab with the given title and icon.
  PPropertyPage(QTabWidget* sheet, int templateId, const char* title, int iconId, PModule* module);
  ~PPropertyPage() override;

  void SetDlgItemMsg(int itemId);
  void SetDlgItemMsg(const char* key, int itemId);

  PModule* GetModule() const { return m_module; }
  int GetTemplateId() const { return m_templateId; }
  std::string Section() const;

 private:
  PModule* m_module;  // not owned
  int m_templateId;
};

namespace widgetextras {

// The plain name of a class, without namespaces or template arguments.
std::string PlainClassName(const std::type_info& type);

// The control with that identifier (its object name) inside the widget.
QWidget* FindItem(const QWidget* parent, int itemId);
// Sets the text a user sees on a control: a label, a button, a group box's
// title, a line edit or a window's title. False when the control has no text.
bool SetItemText(QWidget* item, const QString& text);
QString ItemText(const QWidget* item);
// Gives the control its identifier.
void SetItemId(QWidget* item, int itemId);

}  // namespace widgetextras

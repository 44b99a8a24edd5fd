#pragma once
#include <QDialog>

class GenericWindow;
class PModule;
class QLabel;
class QLineEdit;
class QValidator;

// The one-line text input dialog: a prompt, an edit line seeded from the
// caller's buffer, OK and Cancel. On OK the text goes back into the buffer, cut
// to its size (at a character boundary, always terminated).
class TOWLNextInputDialog : public QDialog {
 public:
  // Without a module the WidgetExtras module is the dialog's module. The
  // validator (not owned, may be null) checks the text as it is typed.
  TOWLNextInputDialog(QWidget* parent, const char* title, const char* prompt, char* buffer, int bufferSize,
                      PModule* module = nullptr, QValidator* validator = nullptr);
  TOWLNextInputDialog(const GenericWindow* parent, const char* title, const char* prompt, char* buffer,
                      int bufferSize, PModule* module = nullptr, QValidator* validator = nullptr);
  ~TOWLNextInputDialog() override;

  PModule* GetModule() const { return m_module; }
  QLineEdit* Edit() const { return m_edit; }
  QLabel* Prompt() const { return m_prompt; }

  void accept() override;

  // Identifiers of the prompt and the edit line.
  static constexpr int kPromptId = 4091;
  static constexpr int kEditId = 4092;

 private:
  PModule* m_module;  // not owned
  char* m_buffer;     // the caller's
  int m_bufferSize;
  QLabel* m_prompt;
  QLineEdit* m_edit;
};

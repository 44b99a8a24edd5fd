/*
 * Asks the user for one line of text on behalf of a caller who supplies a character buffer. The
 * constructor builds the form and seeds the edit line from the buffer, and accept() is where text
 * is written back, so Cancel leaves the buffer as it was. Only the pointer is kept, so the buffer
 * must outlive the dialog.
 */
#include "widgets/widgetextras/inputdialog.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>
#include <cstring>
#include <string>

#include "syscore/textconv.h"
#include "syscore/window.h"
#include "widgets/widgetextras/pdialog.h"
#include "widgets/widgetextras/pmodule.h"

TOWLNextInputDialog::TOWLNextInputDialog(QWidget* parent, const char* title, const char* prompt, char* buffer,
                                         int bufferSize, PModule* module, QValidator* validator)
    : QDialog(parent),
      m_module(module ? module : WidgetExtrasModule()),
      m_buffer(buffer),
      m_bufferSize(bufferSize) {
  setWindowTitle(QString::fromUtf8(title ? title : ""));
  auto* layout = new QVBoxLayout(this);
  m_prompt = new QLabel(QString::fromUtf8(prompt ? prompt : ""), this);
  m_prompt->setTextFormat(Qt::PlainText);
  widgetextras::SetItemId(m_prompt, kPromptId);
  m_edit = new QLineEdit(this);
  widgetextras::SetItemId(m_edit, kEditId);
  m_prompt->setBuddy(m_edit);
  if (m_buffer && m_bufferSize > 0) {
    // The caller's text may lack its terminator within the buffer.
    m_edit->setText(QString::fromUtf8(m_buffer, static_cast<int>(strnlen(m_buffer, m_bufferSize))));
    // The proposal is selected: typing replaces it rather than adding to it.
    m_edit->selectAll();
  }
  // The edit line does not take ownership, so the validator must live as long as the line may use
  // it.
  if (validator) m_edit->setValidator(validator);
  m_edit->setMinimumWidth(260);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  layout->addWidget(m_prompt);
  layout->addWidget(m_edit);
  layout->addWidget(buttons);
}

namespace {
// Null for a null parent or one that is not an MSWindow; the dialog then has no parent widget.
QWidget* HandleOf(const GenericWindow* parent) {
  auto* window = dynamic_cast<const MSWindow*>(parent);
  return window ? window->Handle() : nullptr;
}
}  // namespace

TOWLNextInputDialog::TOWLNextInputDialog(const GenericWindow* parent, const char* title, const char* prompt,
                                         char* buffer, int bufferSize, PModule* module, QValidator* validator)
    : TOWLNextInputDialog(HandleOf(parent), title, prompt, buffer, bufferSize, module, validator) {}

TOWLNextInputDialog::~TOWLNextInputDialog() = default;

void TOWLNextInputDialog::accept() {
  // Text the validator does not yet accept keeps the dialog open and the buffer untouched.
  if (!m_edit->hasAcceptableInput()) return;
  if (m_buffer && m_bufferSize > 0) {
    std::string text = m_edit->text().toStdString();
    // One byte is kept for the terminator: a buffer of 10 takes at most 9 bytes of UTF-8, and the
    // copy below includes the terminator.
    syscore::CutUtf8(text, static_cast<size_t>(m_bufferSize - 1));
    std::memcpy(m_buffer, text.c_str(), text.size() + 1);
  }
  QDialog::accept();
}

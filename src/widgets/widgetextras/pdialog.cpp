/*
 * Fills the captions and control texts of dialogs and property pages from a message module. The
 * object's class name gives the section, a key picks the text, and FindItem() finds the control by
 * the decimal id that SetItemId() stored as its object name. PDialog does this in SetupWindow(),
 * which Create() runs once, at the latest on the first show, when the object is complete and
 * Section() names the derived class.
 */
#include "widgets/widgetextras/pdialog.h"

#include <cxxabi.h>

#include <QAbstractButton>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <cstdlib>

#include "syscore/window.h"
#include "widgets/widgetextras/pmodule.h"

namespace widgetextras {

std::string PlainClassName(const std::type_info& type) {
  int status = 0;
  // The result is allocated with malloc, hence the free() below, which also accepts the null of a
  // failed call; the raw type name is used then.
  char* demangled = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
  std::string name = (status == 0 && demangled) ? demangled : type.name();
  std::free(demangled);
  // "ns::Outer<int>::Name" gives "Name".
  std::string plain;
  // Only characters outside template brackets are kept, so a "::" among the arguments cannot pass
  // for the last scope: "a::B<c::D>" becomes "a::B" and then "B".
  int depth = 0;
  for (char c : name) {
    if (c == '<')
      ++depth;
    else if (c == '>')
      --depth;
    else if (depth == 0)
      plain += c;
  }
  const size_t colon = plain.rfind("::");
  return colon == std::string::npos ? plain : plain.substr(colon + 2);
}

QWidget* FindItem(const QWidget* parent, int itemId) {
  if (!parent) return nullptr;
  // The search covers all descendants, so controls inside a group box are found too.
  return parent->findChild<QWidget*>(QString::number(itemId));
}

bool SetItemText(QWidget* item, const QString& text) {
  if (!item) return false;
  if (auto* label = dynamic_cast<QLabel*>(item)) {
    // Message texts are shown literally, even if they contain something that looks like markup.
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
  } else if (auto* button = dynamic_cast<QAbstractButton*>(item)) {
    button->setText(text);
  } else if (auto* group = dynamic_cast<QGroupBox*>(item)) {
    group->setTitle(text);
  } else if (auto* edit = dynamic_cast<QLineEdit*>(item)) {
    edit->setText(text);
  } else {
    item->setWindowTitle(text);
  }
  return true;
}

QString ItemText(const QWidget* item) {
  if (auto* label = dynamic_cast<const QLabel*>(item)) return label->text();
  if (auto* button = dynamic_cast<const QAbstractButton*>(item)) return button->text();
  if (auto* group = dynamic_cast<const QGroupBox*>(item)) return group->title();
  if (auto* edit = dynamic_cast<const QLineEdit*>(item)) return edit->text();
  // A null item fails the casts above and yields an empty string.
  return item ? item->windowTitle() : QString();
}

void SetItemId(QWidget* item, int itemId) {
  if (item) item->setObjectName(QString::number(itemId));
}

}  // namespace widgetextras

namespace {

QWidget* ParentOf(const GenericWindow* parent) {
  auto* window = dynamic_cast<const MSWindow*>(parent);
  return window ? window->Handle() : nullptr;
}

}  // namespace

PDialog::PDialog(QWidget* parent, int templateId, PModule* module)
    : QDialog(parent), m_module(module), m_templateId(templateId) {
  // A first caption only; SetupWindow() sets it again under the derived class's section.
  if (m_module) setWindowTitle(QString::fromStdString(m_module->GetMsg2(Section().c_str(), "Caption")));
}

PDialog::PDialog(const GenericWindow* parent, int templateId, PModule* module)
    : PDialog(ParentOf(parent), templateId, module) {}

PDialog::~PDialog() = default;

std::string PDialog::Section() const { return widgetextras::PlainClassName(typeid(*this)); }

void PDialog::Create() {
  if (m_setUp) return;
  // Set first, so that a Create() from within SetupWindow() does not run it again.
  m_setUp = true;
  SetupWindow();
}

void PDialog::SetupWindow() {
  if (m_module) setWindowTitle(QString::fromStdString(m_module->GetMsg2(Section().c_str(), "Caption")));
}

void PDialog::SetDlgItemMsg(const char* key, int itemId) {
  if (!m_module) return;
  widgetextras::SetItemText(widgetextras::FindItem(this, itemId),
                            QString::fromStdString(m_module->GetMsg2(Section().c_str(), key)));
}

void PDialog::showEvent(QShowEvent* event) {
  Create();
  QDialog::showEvent(event);
}

PPropertyPage::PPropertyPage(QTabWidget* sheet, int templateId, const char* title, int iconId,
                             PModule* module)
    : QWidget(nullptr), m_module(module), m_templateId(templateId) {
  const QString text = QString::fromUtf8(title ? title : "");
  setWindowTitle(text);
  // The page is built without a parent; addTab() gives it to the sheet, which then deletes it with
  // its other children. Without a sheet the caller owns it.
  if (sheet) {
    const QIcon icon = (module && iconId) ? module->LoadIcon(iconId) : QIcon();
    sheet->addTab(this, icon, text);
  }
}

PPropertyPage::~PPropertyPage() = default;

std::string PPropertyPage::Section() const { return widgetextras::PlainClassName(typeid(*this)); }

// The id serves twice, as the control's object name and as the message key: 101 looks up key
// "101".
void PPropertyPage::SetDlgItemMsg(int itemId) {
  if (!m_module) return;
  widgetextras::SetItemText(widgetextras::FindItem(this, itemId),
                            QString::fromStdString(m_module->GetMsgI(Section().c_str(), itemId)));
}

void PPropertyPage::SetDlgItemMsg(const char* key, int itemId) {
  if (!m_module) return;
  widgetextras::SetItemText(widgetextras::FindItem(this, itemId),
                            QString::fromStdString(m_module->GetMsg2(Section().c_str(), key)));
}

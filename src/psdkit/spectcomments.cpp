/*
 * Asks for the description stored with saved spectra and remembers earlier protocol names in an
 * XML history file. The constructor builds the form, fills the protocol boxes from that file and
 * then takes codes and comment from the caller's record. On acceptance, done copies the controls
 * back into the record and rewrites the history; a cancel leaves both as they were. The record is
 * held by pointer, so it must outlive the dialog.
 */
#include "psdkit/spectcomments.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <pugixml.hpp>
#include <set>
#include <sstream>

#include "freqstore/spectresult.h"
#include "platform/os/atomicfile.h"
#include "psdkit/psdkit.h"
#include "syscore/filepath.h"

SpectralCommentsDlg::SpectralCommentsDlg(QWidget* parent, SpectralComments* comments)
    : QDialog(parent), m_comments(comments) {
  setWindowTitle(psdkit::Text("SpectralCommentsDlg", "Caption", "Spectral Comments"));
  auto* form = new QFormLayout(this);
  for (int i = 0; i < 3; ++i) {
    m_protocol[i] = new QComboBox(this);
    m_protocol[i]->setEditable(true);
    m_protocol[i]->setInsertPolicy(QComboBox::InsertAlphabetically);
    form->addRow(QString("Protocol %1").arg(i + 1), m_protocol[i]);
  }
  for (int i = 0; i < 3; ++i) {
    m_code[i] = new QLineEdit(this);
    form->addRow(QString("Code %1").arg(i + 1), m_code[i]);
  }
  m_comment = new QPlainTextEdit(this);
  form->addRow("Comment", m_comment);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  form->addRow(buttons);
  // Needs the combo boxes made above; it fills their lists and their edit fields.
  LoadHistory();
  // The codes and the comment start as the caller preset them (the average
  // viewer names its average in Code 1); the protocols come from the history.
  if (m_comments) {
    std::string const* codes[3] = {&m_comments->Code1, &m_comments->Code2, &m_comments->Code3};
    for (int i = 0; i < 3; ++i) m_code[i]->setText(QString::fromStdString(*codes[i]));
    m_comment->setPlainText(QString::fromStdString(m_comments->Comment));
  }
}

std::string SpectralCommentsDlg::HistoryPath() {
  return std::string(QexUserFolder("").GetFolder()) + "spectra.xml";
}

// No node is checked: pugixml answers a missing node or attribute with an empty one, so a partial
// file gives a partial history.
CommentHistory SpectralCommentsDlg::ReadHistory(std::string const& path) {
  CommentHistory history;
  pugi::xml_document doc;
  if (!doc.load_file(path.c_str())) return history;
  pugi::xml_node root = doc.child("DOC");
  for (int i = 0; i < 3; ++i) {
    std::string name = "Protocol" + std::to_string(i + 1);
    pugi::xml_node node = root.child(name.c_str());
    for (pugi::xml_node item : node.children("Item"))
      history.items[i].push_back(item.attribute("Label").as_string());
    history.last[i] = node.attribute("Last").as_string();
  }
  return history;
}

void SpectralCommentsDlg::LoadHistory() {
  const CommentHistory history = ReadHistory(HistoryPath());
  for (int i = 0; i < 3; ++i) {
    for (std::string const& item : history.items[i]) m_protocol[i]->addItem(QString::fromUtf8(item.c_str()));
    // Set after the items, because the first item added to an empty box becomes current and would
    // otherwise stay in the edit field.
    m_protocol[i]->setCurrentText(QString::fromUtf8(history.last[i].c_str()));
  }
}

void SpectralCommentsDlg::SaveHistory() const {
  pugi::xml_document doc;
  pugi::xml_node root = doc.append_child("DOC");
  for (int i = 0; i < 3; ++i) {
    // The set drops duplicates and sorts, so each value is written once whatever the order in the
    // box.
    std::set<std::string> values;
    for (int k = 0; k < m_protocol[i]->count(); ++k) {
      std::string v = m_protocol[i]->itemText(k).toStdString();
      if (!v.empty()) values.insert(v);
    }
    std::string const last = m_protocol[i]->currentText().toStdString();
    // A newly typed name need not be an item of the box yet; without this it would be kept as Last
    // but missing from the list.
    if (!last.empty()) values.insert(last);
    pugi::xml_node node = root.append_child(("Protocol" + std::to_string(i + 1)).c_str());
    if (!last.empty()) node.append_attribute("Last") = last.c_str();
    for (std::string const& v : values) node.append_child("Item").append_attribute("Label") = v.c_str();
  }
  // The whole text is built in memory first, and Commit is reached only when both the opening and
  // the write succeeded.
  std::ostringstream text;
  doc.save(text, "\t");
  platform::AtomicFile file;
  if (file.Open(HistoryPath()) && file.Write(text.str())) file.Commit();
}

void SpectralCommentsDlg::done(int result) {
  if (result == QDialog::Accepted && m_comments) {
    // The limit of 255 counts UTF-8 bytes, not characters. SaveHistory reads the boxes again, so
    // the history gets the uncut names.
    auto cut = [](QString const& s) { return s.toStdString().substr(0, 255); };
    m_comments->Protocol1 = cut(m_protocol[0]->currentText());
    m_comments->Protocol2 = cut(m_protocol[1]->currentText());
    m_comments->Protocol3 = cut(m_protocol[2]->currentText());
    m_comments->Code1 = cut(m_code[0]->text());
    m_comments->Code2 = cut(m_code[1]->text());
    m_comments->Code3 = cut(m_code[2]->text());
    m_comments->Comment = cut(m_comment->toPlainText());
    SaveHistory();
  }
  // Runs for a cancel too, since the base call is what closes the dialog and ends exec.
  QDialog::done(result);
}

#pragma once
// The protocol description asked for when spectra are saved: three protocol
// names that remember every value used before and the last one (a history
// file in the user's configuration folder), three codes and a comment.
#include <QDialog>
#include <string>
#include <vector>

class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class SpectralComments;

// What a history file holds for each of the three protocol names: the values
// used before and the last one.
struct CommentHistory {
  std::vector<std::string> items[3];
  std::string last[3];
};

class SpectralCommentsDlg : public QDialog {
 public:
  // The history file's values; empty for a file that does not read.
  static CommentHistory ReadHistory(std::string const& path);
  SpectralCommentsDlg(QWidget* parent, SpectralComments* comments);
  // The history file: "spectra.xml" in the user's configuration folder.
  static std::string HistoryPath();
  // Fills the record and writes the history when the result is accepted.
  void done(int result) override;

  QComboBox* Protocol(int i) const { return m_protocol[i]; }
  QLineEdit* Code(int i) const { return m_code[i]; }
  QPlainTextEdit* Comment() const { return m_comment; }

 private:
  void LoadHistory();
  void SaveHistory() const;

  SpectralComments* m_comments;  // not owned
  QComboBox* m_protocol[3] = {};
  QLineEdit* m_code[3] = {};
  QPlainTextEdit* m_comment = nullptr;
};

#pragma once
// The open dialog of recordings: lists every file of the folder, names in any
// encoding included.
//
// Qt's folder listings leave out every file whose name is not valid UTF-8
// (a Latin-1 "caf\xE9.edf" from an old drive or archive), whatever the
// locale. This dialog is Qt's widget file dialog with those files added after
// the ones Qt lists, read from the folder with their name's bytes kept: each
// byte that is not text shows as U+FFFD, the row's tip says that the name is
// not in UTF-8, and the name filter, size, type and date go as for the other
// rows. Choosing such a row (a click then Open or Return, a double click,
// Return in the list, its name in the file-name box) accepts the dialog with
// the file's real path; ChosenPath() gives it as bytes, as it gives the path
// of any other choice. Several such files may show the same name: the row
// chosen in the list or in the box's completion list decides, and a name
// typed that several of them show is refused in words.
//
// A folder that is one recording (an EGI MFF recording is a folder whose name
// ends in ".mff") is chosen as a file is, by a double click, Return in the
// list, or Open or Return with it selected or named in the box, rather than
// gone into: its reader, or the refusal of its format, then has it.
//
// RecordingSaveDialog offers an output beside such a file: it shows the
// offered name readably and gives back the offered bytes when the user keeps
// that name.
#include <QFileDialog>
#include <QString>
#include <QStringList>
#include <string>
#include <vector>

class QAbstractItemView;
class QPushButton;

namespace syscore {

class ForeignNameRows;

class RecordingOpenDialog : public QFileDialog {
 public:
  // Opens one existing file (setFileMode(ExistingFiles) for several).
  explicit RecordingOpenDialog(QWidget* parent, const QString& caption = QString(),
                               const QString& folder = QString(), const QString& filter = QString());
  ~RecordingOpenDialog() override;

  // The chosen files' paths, byte for byte; valid once the dialog was accepted.
  std::vector<std::string> ChosenPaths() const;
  // The first of them; empty when none.
  std::string ChosenPath() const;

  void accept() override;

  // The role of the rows this dialog adds that holds the file's path as
  // bytes (a QByteArray); the rows Qt lists have none.
  static constexpr int kPathBytesRole = Qt::UserRole + 0x51;

  // Shows the dialog for one recording; false on Cancel. `filterIndex`, when
  // given, names the 1-based entry of `filters` the dialog opens on (the
  // first for any other number) and gets the entry selected when it closed
  // (0 for none of them).
  static bool ChooseFile(QWidget* owner, const QString& caption, const QString& folder,
                         const QStringList& filters, std::string& path, int* filterIndex = nullptr);
  // The same for several recordings: every chosen path, in the dialog's order.
  static bool ChooseFiles(QWidget* owner, const QString& caption, const QString& folder,
                          const QStringList& filters, std::vector<std::string>& paths,
                          int* filterIndex = nullptr);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // The paths the current choice names when it takes one of the added rows;
  // empty otherwise (the choice is Qt's to handle). `several` is set when the
  // name in the box is shown by several added rows and nothing tells which.
  std::vector<std::string> AddedChoice(bool* several = nullptr) const;
  // The files of names typed in quotes into the box ("a.edf" "b.edf"), each
  // beside the others in the dialog's folder or at its own path; empty when
  // the box holds no such list or one of them is no file.
  std::vector<std::string> QuotedChoice() const;
  // The folder that is one recording the box names, or else the selection
  // when it is one such folder alone; empty when neither.
  std::string RecordingFolderChoice() const;
  // The path of the row when it is a folder that is one recording; empty otherwise.
  std::string RecordingFolderAt(const QModelIndex& row) const;
  // A name typed without an extension takes one of the chosen filter's: the
  // file of that name with one of them, in the filter's order (whatever the
  // case of its extension), else the typed file itself when it exists, else
  // the filter's first extension. The caller's default suffix would give
  // every name the same one whatever the filter shows.
  void CompleteTypedName();
  void SelectionChanged();
  void KeepOpenEnabled();
  void Completed(const QModelIndex& index);

  ForeignNameRows* m_rows = nullptr;
  QAbstractItemView* m_views[2] = {nullptr, nullptr};
  QPushButton* m_open = nullptr;
  std::vector<std::string> m_chosen;
  // The added file last taken from the completion list, until the user edits the box.
  std::string m_completed;
};

// The save dialog of an output whose offered path may hold a name that is not
// UTF-8. Kept as offered (the same folder and the same shown name, or the
// same shown name with another extension), the output is the offered bytes;
// any other name is taken as typed. Replacing an existing file is asked about
// the file that will be written.
class RecordingSaveDialog : public QFileDialog {
 public:
  RecordingSaveDialog(QWidget* parent, const QString& caption, std::string const& offered,
                      const QStringList& filters);

  // The path to write, byte for byte; valid once the dialog was accepted.
  std::string ChosenPath() const { return m_chosen; }

  void accept() override;

  // Shows the dialog; false on Cancel. `filterIndex`, when given, gets the
  // 1-based entry of `filters` selected when it closed. A name typed without
  // an extension gets `defaultSuffix` when one is given.
  static bool ChooseFile(QWidget* owner, const QString& caption, std::string const& offered,
                         const QStringList& filters, std::string& path, int* filterIndex = nullptr,
                         const QString& defaultSuffix = QString());

 private:
  // The bytes of the path Qt's dialog names.
  std::string RealPath(QString const& chosen) const;

  std::string m_folderBytes;  // ends with '/'
  std::string m_nameBytes, m_stemBytes;
  QString m_folder, m_shown, m_shownStem;
  std::string m_chosen;
};

}  // namespace syscore

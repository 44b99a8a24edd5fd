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
// of any other choice.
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
  // given, gets the 1-based entry of `filters` selected when it closed (0 for
  // none of them).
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
  // empty otherwise (the choice is Qt's to handle).
  std::vector<std::string> AddedChoice() const;
  void SelectionChanged();
  void KeepOpenEnabled();

  ForeignNameRows* m_rows = nullptr;
  QAbstractItemView* m_views[2] = {nullptr, nullptr};
  QPushButton* m_open = nullptr;
  std::vector<std::string> m_chosen;
};

}  // namespace syscore

#pragma once
// The batch converter window: recordings of one format in a list, the sensor
// names of all of them with their counts, the output format, the
// anonymisation and the additional information, and the run.
#include <QWidget>
#include <functional>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "tools/transcodekit/batch.h"
#include "tracecore/recording/descriptors.h"

class QButtonGroup;
class QCheckBox;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QTreeWidget;
class QLabel;
class UserType;

class TMultiConverterForm : public QWidget {
  Q_OBJECT

 public:
  // Asks for input files: the filter entries; fills the paths and the 1-based
  // filter index. False on cancel.
  using Chooser = std::function<bool(std::vector<std::string> const& filters, std::vector<std::string>& paths,
                                     int& filterIndex)>;

  explicit TMultiConverterForm(QWidget* parent = nullptr);
  ~TMultiConverterForm() override;

  // The recordings named on the command line, each added to the list as the Load button adds the files chosen
  // in its dialog.
  void OpenFiles(std::vector<std::string> const& files);

  void SetChooser(Chooser chooser) { m_chooser = std::move(chooser); }

  // The commands of the window.
  void LoadFiles();
  void ClearList();
  void AddInfoFile(std::string const& path);
  void ClearInfo();
  void StartConversion();

  // The run's lines.
  QStringList MemoLines() const;
  int RecordingCount() const { return static_cast<int>(m_entries.size()); }
  // The "Nr. of Files" box.
  QLineEdit* FilesCountBox() const { return m_count; }
  QTreeWidget* SensorTable() const { return m_sensors; }
  QTreeWidget* FileTable() const { return m_files; }
  QButtonGroup* Formats() const { return m_format; }
  QButtonGroup* Anonymisation() const { return m_anon; }
  QCheckBox* OverwriteTarget() const { return m_overwriteFile; }
  QPushButton* StartButton() const { return m_start; }

 protected:
  void closeEvent(QCloseEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  struct Entry;
  void RefreshFileList();
  void RebuildSensors();
  FileInfo* OpenRecording(FileTypeDescr const* format, Entry& entry);
  void Memo(std::string const& line);

  std::unique_ptr<UserType> m_user;
  std::list<FileTypeDescr> m_formats;
  std::vector<std::unique_ptr<Entry>> m_entries;
  std::vector<std::string> m_infoFiles;
  Chooser m_chooser;

  QTreeWidget* m_files = nullptr;
  QLineEdit* m_count = nullptr;
  QTreeWidget* m_sensors = nullptr;
  QButtonGroup* m_anon = nullptr;
  QButtonGroup* m_format = nullptr;
  QCheckBox* m_overwriteFile = nullptr;
  QCheckBox* m_infoOverwrite = nullptr;
  QListWidget* m_infoList = nullptr;
  QPushButton* m_start = nullptr;
  QProgressBar* m_listProgress = nullptr;
  QProgressBar* m_fileProgress = nullptr;
  QPlainTextEdit* m_memo = nullptr;
  QLabel* m_version = nullptr;
};

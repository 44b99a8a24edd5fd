#pragma once
// The single-recording converter window: one recording loaded through the
// drivers; sensors, time selection, output rate and resampling, reference,
// gain and subject fields chosen; converted into one of six formats (native
// output optionally split into files of a given length).
#include <QWidget>
#include <functional>
#include <list>
#include <memory>
#include <string>
#include <vector>

class FileInfo;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTreeWidget;
class QVBoxLayout;
class ProcFilterSensorsList;
class SensorType;
class UserType;
class WinPlatform;

namespace toolkit {
class RecordingLoader;
}

class TFileConverterForm : public QWidget {
  Q_OBJECT

 public:
  // Output formats by save-dialog entry (1-based as the dialog numbers them).
  static constexpr int kNative = 1, kEdfPlus = 2, kBrainVision = 3, kAscii = 4, kWave = 5, kLoreta = 6;
  // Asks for the output: the proposed path; fills the path and the entry. False on cancel.
  using SaveChooser = std::function<bool(std::string const& proposed, std::string& path, int& filterIndex)>;
  // The native options step (the dialog by default); false aborts.
  using NativeOptions = std::function<bool(FileInfo& output)>;

  explicit TFileConverterForm(QWidget* parent = nullptr);
  ~TFileConverterForm() override;

  // The recording named on the command line, loaded as the Load button loads a file chosen in its dialog.
  void OpenFiles(std::vector<std::string> const& files);

  toolkit::RecordingLoader& Loader() { return *m_loader; }
  void SetSaveChooser(SaveChooser chooser) { m_save = std::move(chooser); }
  // The lines about the loaded recording.
  QPlainTextEdit* InfoText() const { return m_info; }
  void SetNativeOptions(NativeOptions options) { m_native = std::move(options); }

  // "Load File...", "Convert...", "Edit Sensors...".
  void LoadFile();
  void Convert();
  void EditSensors();
  // "View Events...": the recording's event list, editable where its format can store events.
  void ViewEvents();

  // The controls the tests drive.
  QComboBox* OutputRates() const { return m_outSR; }
  QCheckBox* AntiAlias() const { return m_antiAliasOn; }
  QSpinBox* AntiAliasFrequency() const { return m_antiAliasFreq; }
  QButtonGroup* DecimationModes() const { return m_decMode; }
  QTreeWidget* SensorRows() const { return m_sensors; }
  QTreeWidget* EventRows() const { return m_events; }
  QRadioButton* OnlySelected() const { return m_onlySelected; }
  QCheckBox* SplitFile() const { return m_split; }
  QSpinBox* FileSeconds() const { return m_fileSize; }
  QCheckBox* HideName() const { return m_hideName; }
  QLineEdit* FirstName() const { return m_first; }
  QLineEdit* LastName() const { return m_last; }
  QLineEdit* Birthday() const { return m_birth; }
  QRadioButton* ManualGain() const { return m_manual; }
  QRadioButton* NoScaling() const { return m_noScaling; }
  QLineEdit* GainText() const { return m_gain; }
  QPushButton* ConvertButton() const { return m_convert; }
  QPushButton* ViewEventsButton() const { return m_viewEvents; }
  // The last message shown to the user (caption, text).
  std::pair<std::string, std::string> const& LastMessage() const { return m_lastMessage; }

 private:
  // The three columns of controls and the row below them: loading, information
  // and sensors; time selection, split, subject and additional information
  // (the split sits in the loading column, whose load mode it turns off);
  // rate and resampling, reference, gain.
  QVBoxLayout* BuildLoadColumn();
  QVBoxLayout* BuildSelectionColumn(QVBoxLayout* loadColumn);
  QVBoxLayout* BuildOutputColumn();
  QHBoxLayout* BuildBottomRow();
  // How the controls answer one another.
  void WireControls();
  void AfterLoad();
  // The form as it is without a recording.
  void ShowNoRecording();
  void FillOutputRates();
  void FillEventTypes();
  void HideNameChanged();
  void OutRateChanged();
  void Message(std::string const& caption, std::string const& text);
  std::list<SensorType const*> SelectedSensors() const;

  std::unique_ptr<WinPlatform> m_platform;
  std::unique_ptr<UserType> m_user;
  std::unique_ptr<toolkit::RecordingLoader> m_loader;
  std::list<SensorType const*> m_signals;
  std::vector<std::string> m_infoFiles;
  SaveChooser m_save;
  NativeOptions m_native;
  std::pair<std::string, std::string> m_lastMessage;

  QPlainTextEdit* m_info = nullptr;
  QTreeWidget* m_sensors = nullptr;
  QLineEdit* m_sensCount = nullptr;
  QRadioButton* m_allRec = nullptr;
  QRadioButton* m_onlySelected = nullptr;
  QTreeWidget* m_events = nullptr;
  QRadioButton* m_loadComplete = nullptr;
  QRadioButton* m_loadByPage = nullptr;
  QSpinBox* m_pageSize = nullptr;
  QCheckBox* m_split = nullptr;
  QSpinBox* m_fileSize = nullptr;
  QCheckBox* m_hideName = nullptr;
  QLineEdit* m_first = nullptr;
  QLineEdit* m_last = nullptr;
  QLineEdit* m_birth = nullptr;
  QWidget* m_aaPanel = nullptr;
  QComboBox* m_outSR = nullptr;
  QCheckBox* m_antiAliasOn = nullptr;
  QSpinBox* m_antiAliasFreq = nullptr;
  ProcFilterSensorsList* m_antiAlias = nullptr;  // owned by the recording's processors
  QButtonGroup* m_decMode = nullptr;
  QRadioButton* m_keepRef = nullptr;
  QRadioButton* m_removeAR = nullptr;
  QRadioButton* m_removeSensor = nullptr;
  QTreeWidget* m_refSensor = nullptr;
  QRadioButton* m_auto = nullptr;
  QRadioButton* m_noScaling = nullptr;
  QRadioButton* m_manual = nullptr;
  QLineEdit* m_gain = nullptr;
  QCheckBox* m_infoOverwrite = nullptr;
  QListWidget* m_infoList = nullptr;
  QProgressBar* m_progress = nullptr;
  QPushButton* m_convert = nullptr;
  QPushButton* m_processors = nullptr;
  QPushButton* m_viewEvents = nullptr;
  QPushButton* m_editSensors = nullptr;
  QWidget* m_loadMode = nullptr;
  QLabel* m_version = nullptr;
};

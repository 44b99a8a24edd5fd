#pragma once
// The component-analysis tool's main form: opens a native recording, ticks the
// sensors to decompose, runs the built-in FastICA or the external Infomax
// program, and writes the independent-component filter into the recording's
// header (and, when asked, a recording of the component activations). The
// matrix viewer "ICA Output" shows the unmixing matrices.
// clang-format off
// The native recording's header comes before the toolkit's, whose keyword
// macros would clash with its parameter names.
#include "formats/qex/qexfileinfo.h"
// clang-format on
#include <QDialog>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/os/worklock.h"
#include "tools/componentsplitter/icaresults.h"
#include "tools/componentsplitter/infomaxbatch.h"

class QCheckBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTabWidget;
class QTableWidget;
class QTreeWidget;
class QTreeWidgetItem;
class QVBoxLayout;
class QGroupBox;
class QexFileInfoType;
class UserType;
class WinPlatform;

namespace componentsplitter {

// Runs the Infomax program on the script, without a shell, in the working
// folder, at lower priority and with no descriptor of this process but the
// standard ones; waits until it ends, polling `stop` (which kills it). 0 when
// it ran and exited with status 0; -1 when it could not be started; -2 for a
// crash or a nonzero status; -3 when stopped. `output` gets what it printed,
// and `line` each whole line of it as soon as it comes. The program runs at the
// niceness given (the tool's own runs leave the desktop responsive with 10).
constexpr int kInfomaxNice = 10;
int RunInfomaxProgram(std::string const& program, std::string const& script, std::string const& workDir,
                      std::function<bool()> const& stop, std::string& output,
                      std::function<void(std::string const&)> const& line = {}, int niceness = kInfomaxNice);

// The Infomax program beside this one.
std::string DefaultInfomaxProgram();
// The Infomax program the user's profile names ("TExportICAForm",
// "InfomaxProgram"), else the one beside this program.
std::string ConfiguredInfomaxProgram();
// The step number of a line the Infomax program prints for each training
// step ("step 12 - ..."), else 0.
int InfomaxStep(std::string const& line);

}  // namespace componentsplitter

class TFormICAOutput : public QDialog {
  Q_OBJECT
 public:
  TFormICAOutput(QWidget* owner, std::vector<std::string> const& sensors, componentsplitter::Matrix const& M,
                 componentsplitter::Matrix const& W, componentsplitter::Matrix const& K,
                 componentsplitter::Matrix const& Minv);

  QTabWidget* Pages() const { return m_pages; }
  QTableWidget* Grid(char const* name) const;

 private:
  QTableWidget* MakeGrid(char const* name, componentsplitter::Matrix const& m);

  std::vector<std::string> m_sensors;
  QTabWidget* m_pages;
};

class TExportICAForm : public QDialog {
  Q_OBJECT
 public:
  explicit TExportICAForm(QWidget* parent = nullptr);
  ~TExportICAForm() override;

  // The recording named on the command line, opened as the Data Open button opens a file chosen in its
  // dialog.
  void OpenFiles(std::vector<std::string> const& files);

  // Hooks for the dialogs (tests replace them): the file to open (empty when
  // cancelled); the output file for a preset path (empty when cancelled); the
  // comment (none when cancelled: then nothing is written); the matrix viewer.
  std::function<std::string()> chooseDataFile;
  std::function<std::string(std::string const& preset)> chooseOutputFile;
  std::function<std::optional<std::string>()> askComment;
  std::function<void(TFormICAOutput&)> showMatrices;

  // The "Data Open..." command with a path chosen already.
  void OpenDataFile(std::string const& path);
  // The Infomax program to start: the profile's "TExportICAForm" "InfomaxProgram",
  // by default the program beside this one. It is started as a program, its
  // path never read by a shell.
  void SetInfomaxProgram(std::string const& path);
  std::string InfomaxProgram() const { return m_infomaxProgram; }

  QexFileInfoType* Recording() const { return m_recording.get(); }
  std::string TempDataFile() const { return m_tempDataFile; }
  std::string ParamText() const { return m_paramText; }
  componentsplitter::Selection const& GetSelectedSensors() const { return m_selection; }

 public Q_SLOTS:
  void BitBtnOpenFileClick();
  void BitBtnProcessClick();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void BuildControls();
  // The data file row, the method with the engine's options, the output
  // files with the other options, the buttons.
  QHBoxLayout* BuildFileRow();
  QVBoxLayout* BuildEngineOptions();
  QVBoxLayout* BuildOutputOptions();
  QHBoxLayout* BuildButtons();
  void WireControls();
  void FillSensors();
  void UpdateControls();
  void UpdateChannels();
  void RefreshSelection();
  // Adds a memo line; its number for MarkDone.
  int AddLine(std::string const& text);
  // Appends "... DONE!" to that line (the last one by default).
  void MarkDone(int line = -1);
  void Fail(std::string const& text);
  bool RunFastIca();
  bool RunInfomax();
  int WriteInfomaxBatch(std::string const& scriptPath);
  // M, its inverse and every output; false (header untouched) when M cannot be inverted.
  bool WriteResults(char const* method, componentsplitter::Matrix const& W,
                    componentsplitter::Matrix const& K, bool infomax);
  bool LoadSamples(componentsplitter::Matrix& X);
  std::string OutputPreset() const;

  std::unique_ptr<WinPlatform> m_platform;
  std::unique_ptr<UserType> m_user;
  std::unique_ptr<QexFileInfoType> m_recording;
  // The private folder of the opened recording's temporary files (in the
  // system's temporary folder); what a killed run left there is removed when
  // the next is made.
  std::unique_ptr<platform::WorkFolder> m_privateDir;
  std::string m_tempDataFile;
  std::string m_paramText;
  std::string m_outputFile;
  std::string m_infomaxProgram;
  componentsplitter::Selection m_selection;

 public:
  // The controls, by the names the form gives them.
  QPushButton *BitBtnOpenFile, *BitBtnProcess, *BitBtnClose, *BitBtnLoadWeights;
  QLineEdit *ebDataFileIn, *leChannels, *leSamples;
  QTreeWidget* lvSensors;
  QRadioButton *rbFastiCA, *rbInfomax;
  QCheckBox *cbSphering, *cbBias;
  QLineEdit *leExtended, *lePCA;
  QGroupBox* gbInfomaxGroup;
  QLineEdit *leLearningRate, *leStop, *leAnnealStep, *leAnnealDeg, *leMomentum;
  QSpinBox *udBlockSize, *UpDown1;
  QCheckBox* cbWeightsIn;
  QLineEdit* ebWeightsIn;
  QCheckBox *cbPosAct, *cbVerbose, *cbWaitKeyPress;
  QLineEdit *leWeightsOut, *leSphereOut, *leActivations, *leBias, *leSign;
  QCheckBox *cbOutActivationsFile, *cbOutBiasFile, *cbOutSignFile;
  QCheckBox *cbAddWeightsIn, *cbGenerateQexOut, *cbAddWeightsOut, *cbShowMatrices, *cbDeleteTmpFiles;
  QPlainTextEdit* Memo1;
  QLabel* lblVersion;
};

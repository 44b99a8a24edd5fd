#pragma once
// The spectral-macro manager (the ".smx" files of the shared macro folder)
// and the dialog that edits one spectral macro, with the library's two entry
// points that create and compute spectral results.
#include <QDialog>
#include <list>
#include <string>

class EEGFileInfoType;
class EventsManager;
class GenericPlatform;
class QButtonGroup;
class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTreeWidget;
class SensorType;
class SpectMacroResult;
class SpectraMacro;
class SpectraMgr;
class TraceCursorType;

namespace psdkit {
// The three read-only texts of the FFT length at a sampling rate, as the
// analysis computes it: samples "N  (P)" (P the points transformed),
// resolution in Hz ("***" without samples) and padding "p  (q%)".
struct ResolutionTexts {
  std::string samples, resolution, padding;
};
ResolutionTexts Resolution(unsigned rate, double seconds);
// The refusal of a window of that many samples on a recording of that many
// (0: unknown); empty when the window fits.
std::string WindowTooLong(unsigned long long window, unsigned long long recording);
// Gives a macro about to become a new result of the manager a name and a
// colour no result held has ("Default (2)", the next colour of a palette), so
// that compared spectra are told apart in the lists, the plots and the legend.
void TellApart(SpectraMacro& macro, SpectraMgr const& mgr);
// The rate the window's seconds are counted in samples at: that of the
// recording's data the spectra are computed on; without the recording, the
// first sensor's that has one (a computed sensor has none); else 1.
unsigned WindowRate(std::list<SensorType const*> const& sensors, TraceCursorType const* trace);
}  // namespace psdkit

class TFormSpectrumMacro : public QDialog {
 public:
  TFormSpectrumMacro(QWidget* parent, char const* folder, SpectraMacro* macro, EventsManager* events,
                     std::list<SensorType const*>& sensors, int mode);
  double GetFFTSeconds() const;
  void UpdateResolution();
  void UpdateControls();
  void ReadControls();
  void Compute();
  void SaveAs();
  // The length of the recording the spectra are computed on (0: unknown): a
  // window longer than it is refused, never computed nor stored.
  void SetRecordingSamples(unsigned long long samples) { m_recordingSamples = samples; }
  // The recording the spectra are computed on: its length, and the rate of
  // its data, which counts the window's samples (over that of the sensors).
  void SetRecording(TraceCursorType const* trace);

  QRadioButton* rbFFT[7] = {};  // 0.5, 1, 2, 4, 8, 16 s, custom
  QLineEdit* ebCustomSeconds = nullptr;
  QLineEdit* ebNumSamples = nullptr;
  QLineEdit* ebResolution = nullptr;
  QLineEdit* ebPadding = nullptr;
  QSpinBox* udOverlap = nullptr;
  QListWidget* lbWindow = nullptr;
  QRadioButton* rbMode[4] = {};  // all, duration, state, spot
  QSpinBox* udDuration = nullptr;
  QTreeWidget* lvStateAccept = nullptr;
  QTreeWidget* lvSpotAccept = nullptr;
  QTreeWidget* lvReject = nullptr;
  QSpinBox* udPreTrigger = nullptr;
  QSpinBox* udTrgDuration = nullptr;
  QSpinBox* udSpotStepCount = nullptr;
  QSpinBox* udSpotStepInc = nullptr;
  QRadioButton* rbESMAllEpochs = nullptr;
  QRadioButton* rbESMUseExactly = nullptr;
  QSpinBox* udUseExactlyCountEpochs = nullptr;
  QSpinBox* udContrastValue = nullptr;
  QPushButton* BtnSpeColor = nullptr;
  QPushButton* BitBtnCompute = nullptr;
  QPushButton* BitBtnSaveAs = nullptr;

 private:
  SpectraMacro* m_macro;
  EventsManager* m_events;
  std::list<SensorType const*> m_sensors;
  unsigned m_rate = 1;
  unsigned long long m_recordingSamples = 0;
  // The first control whose value cannot be computed (or a window longer
  // than the recording), in words; empty when every value can.
  std::string SettingsFault() const;
  // False, with the fault in a message: nothing reaches the macro then.
  bool WindowFits();
  std::string m_folder;
  bool m_canWrite;
  unsigned m_color = 0;
};

class TFormMacroSpectra : public QDialog {
 public:
  TFormMacroSpectra(QWidget* parent, SpectraMacro* macro, EventsManager* events,
                    std::list<SensorType const*> const& sensors, int mode, std::string folder = {});
  void FillList();
  void LoadSelected();
  // The description of the macro in hand, as the list shows it when picked.
  void ShowDescription();
  // Loads the named macro; a file that cannot be read is reported and the
  // defaults (without a file) take its place: false.
  bool LoadMacro(QString const& name);
  void New();
  void Edit();
  void Erase();
  // As the macro dialog's: passed on to it, and a loaded macro whose window
  // is longer than the recording is refused.
  void SetRecordingSamples(unsigned long long samples) { m_recordingSamples = samples; }
  void SetRecording(TraceCursorType const* trace) { m_trace = trace; }
  int ResultCode = 0;
  QListWidget* ListBoxMacro = nullptr;
  QPlainTextEdit* Memo1 = nullptr;
  QPushButton* BitBtnEdit = nullptr;
  QPushButton* BitBtnNew = nullptr;
  QPushButton* BitBtnErase = nullptr;
  std::string const& Folder() const { return m_folder; }

 private:
  std::string PathOf(QString const& name) const;
  SpectraMacro* m_macro;
  EventsManager* m_events;
  std::list<SensorType const*> m_sensors;
  std::string m_folder;
  unsigned long long m_recordingSamples = 0;
  TraceCursorType const* m_trace = nullptr;
  // Opens the macro dialog on the recording (mode 1 new, 2 edit).
  bool EditMacro(int mode);
  void Choose();
};

// Asks for a macro and appends a new result computed as the manager's
// viewer computes its spectra: 1; -2 when cancelled; 2 for the manual path;
// -1, with the refusal said and nothing appended, when the macro cannot be
// computed over the viewer's epochs.
int CreateNewSpectrum(GenericPlatform const* platform, QWidget* parent, SpectraMgr& mgr,
                      EEGFileInfoType* recording);
// Computes the result's spectra; 0. With the manager, over the epochs its
// viewer gives (a refusal is said in a box and leaves the result empty).
int PerformComputation(GenericPlatform const* platform, QWidget* parent, SpectMacroResult* result,
                       EEGFileInfoType* recording, SpectraMgr* mgr = nullptr);
// Why a spectrum was not computed, in a warning box over the parent.
void SayRefusal(QWidget* parent, std::string const& refused);

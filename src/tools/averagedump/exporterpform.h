#pragma once
// The evoked-response export window: load a recording, choose sensors,
// trigger (flash) types, asked (trial) types and the events that discard
// flashes, label the flashes through a speller encoder, and write the
// averaged epochs as a Weka ARFF file or five parallel text files; the chosen
// event types with their counts go to tab-separated lists.
#include <QDialog>
#include <functional>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "toolkit/recordingload.h"
#include "trainer/erpdata/askedtrglist.h"
#include "trainer/erpdata/erpdatasetinfo.h"
#include "trainer/validateform.h"

class ClassifierProgress;
class FileInfo;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTreeWidget;
class QVBoxLayout;
class SensorType;
class UserType;
class WinPlatform;
class XEventType;
class XSingleEvent;
namespace Vx {
class TEncoder;
class VxControlInterface;
}  // namespace Vx

class TFormExportErpForML : public QDialog {
  Q_OBJECT
 public:
  explicit TFormExportErpForML(QWidget* owner = nullptr);
  ~TFormExportErpForML() override;

  // The recording named on the command line, loaded as the Load button loads a file chosen in its dialog.
  void OpenFiles(std::vector<std::string> const& files);

  // Stand-ins for the file dialogs in tests. The data-set chooser starts with
  // the proposed path and the filter index (1 binary, 2 ARFF, 3 text); the
  // others with the proposed path. False: cancelled.
  using DataSetChooser = std::function<bool(std::string& path, int& filterIndex)>;
  using PathChooser = std::function<bool(std::string& path)>;
  void SetDataSetChooser(DataSetChooser c) { m_dataSetChooser = std::move(c); }
  void SetSymbolsChooser(PathChooser c) { m_symbolsChooser = std::move(c); }
  void SetEncoderChooser(PathChooser c) { m_encoderChooser = std::move(c); }
  toolkit::RecordingLoader& Loader() { return *m_loader; }

  // Recording and lists.
  void BtnLoadFileClick();
  void BtnProcessorsClick();
  void ebBeginChange();
  void ebEndChange();
  void lvRejectSelectItem();
  void rgRejectModeClick();

  // Export.
  void BitBtnExportDataClick();
  int CheckValidSelection(std::string& message);
  int PrepareData(ClassifierProgress* progress);
  int PrepareDataSet(ErpDataSetInfo& dataSet, ClassifierProgress* progress);
  int FillDataSetParams(ErpDataSetInfo& dataSet);
  void ExportDataSet(ErpDataSetInfo const& dataSet);
  // The proposed data-set path without extension.
  std::string ProposedDataSetName(ErpDataSetInfo const& dataSet) const;
  void GetSelectedSensors(std::list<SensorType const*>& sensors);
  int GetSelectedEvT(QTreeWidget* list, std::list<XEventType*>& types);
  int GetSelectedAskT(std::list<XEventType*>& types) { return GetSelectedEvT(lvAsked, types); }
  int GetSelectedTrgT(std::list<XEventType*>& types) { return GetSelectedEvT(lvTriggers, types); }
  int GetSelectedRejT(std::list<XEventType*>& types) { return GetSelectedEvT(lvReject, types); }
  int GetSelectedSEv(QTreeWidget* list, std::list<XSingleEvent*>& events);
  int GetSelectedAskSE(std::list<XSingleEvent*>& events) { return GetSelectedSEv(lvAsked, events); }
  int GetSelectedTrgSE(std::list<XSingleEvent*>& events) { return GetSelectedSEv(lvTriggers, events); }
  int GetSelectedRejSE(std::list<XSingleEvent*>& events) { return GetSelectedSEv(lvReject, events); }
  int SetAskedAndTriggers();
  int ComputeAskedTrgList();
  static ClassifierProgress* CreateProgress();
  void BitBtnExportAskedClick();
  void BitBtnExportTriggersClick();

  // Settings and encoders.
  void FormActivate();
  void LoadSettings();
  void SaveSettings();
  void FillEncoders();
  void EncoderLoaded();
  void UpdateControls();
  void BitBtnEncoderLoadClick();
  void BitBtnEncoderViewClick();
  void cblEncoderSelect();
  void BitBtnSelectEventsClick();
  // Handlers the validation settings share with the classification forms.
  void BitBtnTrainingLoadClick() { UpdateControls(); }
  void rgValidationModeClick() { UpdateControls(); }
  void lvECMListSelectItem() { UpdateControls(); }
  void rbManualClick();
  void rbAutomaticClick();
  void LabeledEdit3Change();
  // Reads an encoder file into a new current encoder (the "Load..." command
  // after its dialog).
  void LoadEncoderFile(std::string const& path);

  FileInfo* Recording() const { return m_loader->Recording(); }
  Vx::TEncoder* CurrentEncoder() const { return m_Encoder; }
  std::list<Vx::TEncoder*> const& Encoders() const { return m_Encoders; }
  AskedTrgList& AskedTriggers() { return m_AskedTrgList; }
  ErpDataSetInfo const& DataSet() const { return m_DataSet; }
  ValidationParams& Validation() { return m_Validation; }
  // Selects the list's items whose captions are among the texts, clears the others.
  static void SelectByCaption(QTreeWidget* list, std::list<std::string> const& captions);

  QPushButton *BtnLoadFile, *BtnProcessors, *BitBtnEncoderLoad, *BitBtnEncoderView, *BitBtnExportAsked,
      *BitBtnExportTriggers, *BitBtnSelectEvents, *BitBtnExportData, *BitBtnClose;
  QLineEdit *ebFileIn, *leChannels, *leStates, *leSpots;
  QTreeWidget *lvChannels, *lvTriggers, *lvAsked, *lvReject;
  QCheckBox *CBUsePredefinedSensors, *CBExportFeatureNames;
  QPlainTextEdit* ChannelsMemo;
  QSpinBox *udBegin, *udEnd, *udDecimation, *udFixedIterToUse, *udRangeMin, *udRangeMax;
  QLabel *LabelBeginMS, *LabelEndMS, *lblVersion;
  QButtonGroup *rgWindowMode, *rgReductionMode, *rgRejectMode;
  QRadioButton *rbIterAll, *rbIterSingle, *rbFixedIterToUse, *rbIterRange;
  QComboBox* cblEncoder;

 protected:
  bool event(QEvent* e) override;
  // Without a window manager a window may never become active: the first
  // showing stands in for the first activation.
  void showEvent(QShowEvent* e) override;

 private:
  void BuildLayout();
  // The three columns: the recording and its sensors; the epochs, features,
  // encoder and iterations; the event types, the discarding and the export.
  QVBoxLayout* BuildRecordingColumn();
  QVBoxLayout* BuildEpochColumn();
  QVBoxLayout* BuildExportColumn();
  void WireControls();
  void ClearRecordingLists();
  void FillLists();
  void ReadHeaderEncoders();
  void ExportSelectedTypes(QTreeWidget* list, char const* suffix);
  // The offsets in milliseconds kept in the profile, to and from the positions.
  void LoadOffsets();
  void SaveOffsets();
  int SamplingRate() const;

  std::unique_ptr<WinPlatform> m_Platform;
  std::unique_ptr<UserType> m_User;
  std::unique_ptr<toolkit::RecordingLoader> m_loader;
  Vx::TEncoder* m_Encoder = nullptr;
  std::list<Vx::TEncoder*> m_Encoders;
  std::unique_ptr<Vx::VxControlInterface> m_ControlInterface;
  AskedTrgList m_AskedTrgList;
  ValidationParams m_Validation;
  ErpDataSetInfo m_DataSet;
  ErpDataSetInfo::ScalerList m_Scalers;
  int m_dataSetFilterIndex = 3;
  bool m_activated = false;
  std::string m_encoderFolder;
  DataSetChooser m_dataSetChooser;
  PathChooser m_symbolsChooser, m_encoderChooser;
};

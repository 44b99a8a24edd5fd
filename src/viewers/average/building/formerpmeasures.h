#pragma once
// The "Measure Macro" form: edits one ERP measure definition of an averaging
// macro: the sensors measured (one, the difference of two, or every channel of
// the average's montage), one or two time points with their local-peak
// search, and the kind of measure. Nothing is written into the definition
// before OK; Cancel leaves it as it was.
//
// A hidden "Export..." button writes the definition as a measure file into the
// macro folder under the typed name.

#include <QDialog>
#include <QGroupBox>
#include <functional>
#include <list>
#include <map>
#include <string>

class ErpMacroType;
class ErpMeasMacro;
class QButtonGroup;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTreeWidget;
class SensorType;

namespace erpmeasform {
// Object names of the form's controls.
inline constexpr char kLvSens1[] = "lvSens1";
inline constexpr char kLvSens2[] = "lvSens2";
inline constexpr char kEbName[] = "ebName";
inline constexpr char kRgSensCount[] = "rgSensCount";
inline constexpr char kRgLatCount[] = "rgLatCount";
inline constexpr char kGbTime1[] = "gbTime1";
inline constexpr char kGbTime2[] = "gbTime2";
inline constexpr char kEbTime1[] = "ebTime1";
inline constexpr char kEbTime2[] = "ebTime2";
inline constexpr char kUdTime1[] = "udTime1";
inline constexpr char kUdTime2[] = "udTime2";
inline constexpr char kRgLocalPeak1[] = "rgLocalPeak1";
inline constexpr char kRgLocalPeak2[] = "rgLocalPeak2";
inline constexpr char kEbPeakRange1[] = "ebPeakRange1";
inline constexpr char kEbPeakRange2[] = "ebPeakRange2";
inline constexpr char kUdPeakRange1[] = "udPeakRange1";
inline constexpr char kUdPeakRange2[] = "udPeakRange2";
inline constexpr char kRbAmpli[] = "rbAmpli";
inline constexpr char kRbLatency[] = "rbLatency";
inline constexpr char kRbAmplDiff[] = "rbAmplDiff";
inline constexpr char kRbLatDiff[] = "rbLatDiff";
inline constexpr char kRbArea[] = "rbArea";
inline constexpr char kRbMean[] = "rbMean";
inline constexpr char kImage1[] = "Image1";
inline constexpr char kBitBtnOk[] = "BitBtnOk";
inline constexpr char kBitBtn3[] = "BitBtn3";
inline constexpr char kBitBtnSaveAs[] = "BitBtnSaveAs";
}  // namespace erpmeasform

// A titled group of radio buttons with one checked item (-1 for none).
class RadioGroup : public QGroupBox {
 public:
  RadioGroup(QString const& title, QStringList const& items, int columns, int checked);
  int ItemIndex() const;
  void SetItemIndex(int index);
  QRadioButton* Item(int index) const;
  int Count() const;
  // Called after the user clicks an item.
  std::function<void()> onClick;

 private:
  QButtonGroup* m_group;
};

class TFormErpMeasures : public QDialog {
 public:
  // The definition and the macro stay the caller's; the sensor list and the
  // folder text are copied.
  TFormErpMeasures(QWidget* owner, char const* folder, ErpMeasMacro* measure, ErpMacroType* macro,
                   std::list<SensorType const*> const& sensors);
  ~TFormErpMeasures() override;

  // Fills the controls from the definition (run once by the constructor).
  void FormActivate();
  // Keeps type, time points, sensors and OK consistent.
  void UpdateControls();
  void UpdatePicture();
  // The controls into the definition.
  void StoreDefinition();
  void BitBtnOkClick();
  // 0 written; -10 the name is not a valid file name; -110 No to the overwrite
  // question; otherwise the failed save's code. Every outcome is shown.
  int BitBtnSaveAsClick();

  int SensorsIndex() const { return rgSensCount->ItemIndex(); }
  int TimePointsIndex() const { return rgLatCount->ItemIndex(); }
  // The code of the first checked type button, -1 for none.
  int CheckedType() const;
  // The picture file shown for a key, empty for none.
  std::string PictureFile(int key) const;
  std::string ShownPicture() const { return m_shownPicture; }

  QTreeWidget* lvSens1 = nullptr;
  QTreeWidget* lvSens2 = nullptr;
  QLineEdit* ebName = nullptr;
  RadioGroup* rgSensCount = nullptr;
  RadioGroup* rgLatCount = nullptr;
  QGroupBox* gbTime1 = nullptr;
  QGroupBox* gbTime2 = nullptr;
  QSpinBox* udTime1 = nullptr;
  QSpinBox* udTime2 = nullptr;
  RadioGroup* rgLocalPeak1 = nullptr;
  RadioGroup* rgLocalPeak2 = nullptr;
  QSpinBox* udPeakRange1 = nullptr;
  QSpinBox* udPeakRange2 = nullptr;
  QRadioButton* typeButtons[6] = {};  // by measure-type code
  QLabel* Image1 = nullptr;
  QPushButton* BitBtnOk = nullptr;
  QPushButton* BitBtn3 = nullptr;
  QPushButton* BitBtnSaveAs = nullptr;

 private:
  std::string m_folder;
  ErpMeasMacro* m_measure;  // the caller's
  ErpMacroType* m_macro;    // the caller's
  std::list<SensorType const*> m_sensors;
  std::map<int, QRadioButton*> m_typeMap;
  std::map<int, std::string> m_pictureMap;
  std::string m_shownPicture;
};

// Opens the form modally on the definition; true when it ended with OK (the
// definition then holds the edit).
bool EditErpMeasure(QWidget* owner, char const* folder, ErpMeasMacro* measure, ErpMacroType* macro,
                    std::list<SensorType const*> const& sensors);

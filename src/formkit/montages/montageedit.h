#pragma once
// The montage editor "Montage": every sensor of a recording is a toggle
// button, on a drawing of the head when it is an EEG sensor with 2-D
// coordinates and in a row below the head otherwise. Clicking two sensors one
// after the other appends the channel of the first against the second; buttons
// append whole sets of channels; the channels are listed and can be deleted;
// the average-reference sensors are ticked in a second list; the channels are
// drawn as links between the sensor buttons on the head. The form works on a
// copy of the montage and writes it back only at OK.

#include <QColor>
#include <QDialog>
#include <QPointF>
#include <list>
#include <random>
#include <vector>

#include "tracecore/recording/montage.h"

class QCheckBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class SensorType;

namespace formkit {
class HeadPicture;
}

class TMontageForm : public QDialog {
 public:
  // One channel drawn on the head: from the active sensor's button centre B to
  // the reference's A; a curve has its two middle control points.
  struct Link {
    QPointF from;
    QPointF to;
    bool curve = false;
    QPointF c1;
    QPointF c2;
    QColor color;
  };

  // The sensors (physical and virtual, in the recording's order) and the
  // montage stay the caller's; the montage changes only at OK.
  TMontageForm(QWidget* parent, std::list<SensorType const*> const& sensors, MontageType& montage);
  ~TMontageForm() override;

  // The handlers of the controls, public so that a host or a test can drive them.
  void SBClick(QToolButton* button);
  void LabelMtgChange();
  void BTOKClick();
  void BitBtnSensClick();
  void BitBtnAllVsRefClick();
  void BitBtnAllVsChnClick();
  void BitBtn1Click();
  void lvTracesSelectItem();
  void SBDeleteTraceClick();
  void cbArrowsClick();
  void BitBtnSelectAllClick();
  void BitBtnUnselectAllClick();
  void BitBtnToggleAllClick();

  MontageType const& WorkingCopy() const { return m_Mtg; }
  SensorType const* ChosenSensor() const { return m_pSelSensor; }
  // The button of the sensor; null when it has none.
  QToolButton* GetSensorButton(SensorType const* sensor) const;
  std::vector<QToolButton*> const& SensorButtons() const { return m_vSensorButtons; }
  std::vector<Link> const& Links() const { return m_links; }

  QFrame* Panel1;
  formkit::HeadPicture* iHead;
  QFrame* Frame;
  QScrollArea* SB1;
  QLabel* Label3;
  QLineEdit* LabelMtg;
  QPushButton* BTOK;
  QPushButton* Cancel;
  QFrame* Panel2;
  QPushButton* BitBtnSens;
  QFrame* CTN;
  QLabel* Label1;
  QLabel* Label2;
  QPushButton* BitBtnAllVsRef;
  QPushButton* BitBtnAllVsChn;
  QPushButton* BitBtn1;
  QTreeWidget* lvTraces;
  QPushButton* SBDeleteTrace;
  QCheckBox* cbArrows;
  QCheckBox* cbStraightLines;
  QCheckBox* cbBlackLines;
  QGroupBox* GroupBox1;
  QTreeWidget* lvCAR;
  QPushButton* BitBtnSelectAll;
  QPushButton* BitBtnUnselectAll;
  QPushButton* BitBtnToggleAll;

 private:
  void UpdateAll();
  void UpdateTraceList();
  void UpdateDeleteButton();
  void DrawLinks();
  void StoreToMontage();
  void HighlightSensor(SensorType const* sensor, bool on);
  void AppendChannel(SensorType const* active, SensorType const* reference);
  // The channel of the selected row; null when no row is selected.
  ChnType const* SelectedChannel() const;

  MontageType m_Mtg;
  MontageType* m_pMtg;                             // the caller's
  std::list<SensorType const*> const* m_pSensors;  // not owned
  SensorType const* m_pSelSensor = nullptr;
  std::vector<QToolButton*> m_vSensorButtons;      // children of the form
  std::vector<SensorType const*> m_buttonSensors;  // the sensor of each button
  std::vector<SensorType const*> m_carSensors;     // the sensor of each lvCAR row
  std::vector<Link> m_links;
  // The sensors of the selected row, whose buttons are highlighted.
  SensorType const* m_shownPos = nullptr;
  SensorType const* m_shownNeg = nullptr;
  std::minstd_rand m_random;
};

// Runs the editor modally on the montage; changed is 1 when the montage no
// longer equals what it was. 32755 when it changed, 32767 when not (Cancel, or
// OK without a change).
int MontageEdit(QWidget* parent, MontageType& montage, std::list<SensorType const*> const& sensors,
                int& changed);

#pragma once
// The "Channels" page of a trace window's side bar: the channels of the
// montage the window shows, with what the trace drawer reads from each (shown
// or hidden, sensitivity, colour, polarity, rectification), edited for one
// channel, a channel type or all of them. The page writes the channels
// straight into the montage; the trace window picks the change up when it
// gets the focus back, or on the montage list's "updated" flag, which the
// page raises after sensitivity and colour edits.
#include <QColor>
#include <functional>
#include <set>
#include <vector>

#include "formkit/helpers/formlistener.h"

class ChnType;
class EEGFileInfoType;
class MontageType;
class QButtonGroup;
class QComboBox;
class QLabel;
class QMenu;
class QPushButton;
class QTabBar;
class QTreeWidget;
class QTreeWidgetItem;
class TraxBase;

class TFormListenerChn : public TFormListener {
 public:
  TFormListenerChn(QWidget* traceWindow, EEGFileInfoType* recording, TraxBase* trax);
  ~TFormListenerChn() override;

  void SomethingChanged() override;
  void FillListChannels();
  void UpdateListChannels();
  void UpdateListChnGroupType();
  void UpdateChnControls();

  // Handlers of the controls (also driven by tests).
  void FormActivate();
  void tcChnTabChange();
  void BtnChnColorClick();
  void lvChannelsSelectItem();
  void rgChnRectifyClick(int index);
  void cbChnSensChange(int index);
  void rgChnPolarityClick(int index);
  void lvChannelsChange(QTreeWidgetItem* item);
  void cbChnGroupTypeChange(int index);
  // The check-box commands of the pop-up menu.
  void Enable1Click();
  void Disable1Click();
  void EnableAll1Click();
  void DisableAll1Click();
  void EnableAllEEG1Click();
  void DisableAllEEG1Click();
  void ShowAllnonEEG1Click();
  void HideAllnonEEG1Click();

  // The colour the user picks, starting from the current one; false on cancel.
  std::function<bool(QColor&)> chooseColor;
  // Whether the window's view draws the channel; without it, the ticked ones.
  std::function<bool(ChnType const*)> drawn;
  // The count of channels the view leaves out, told again (after the window
  // changed its view).
  void UpdateHiddenCount();
  // The colour the colour dialog holds (invalid: none, the selection has several).
  QColor GetDialogColor() const { return m_dialogColor; }

  QComboBox* cbChnGroupType = nullptr;
  QComboBox* cbChnSens = nullptr;
  QLabel* imChnColor = nullptr;
  QPushButton* BtnChnColor = nullptr;
  QButtonGroup* rgChnPolarity = nullptr;
  QButtonGroup* rgChnRectify = nullptr;
  QTabBar* tcChnTab = nullptr;
  QTreeWidget* lvChannels = nullptr;
  // How many channels of the list the window's view leaves out; hidden while
  // it shows every one.
  QLabel* lbChnHidden = nullptr;
  QMenu* PopupMenuChnSelect = nullptr;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  MontageType const* Montage() const;
  std::vector<ChnType*> SelectedChannels() const;
  static ChnType* RowChannel(QTreeWidgetItem* row);
  int NumTypes() const;
  void PaintSwatch(bool hatched, QColor const& color);
  void SetRowsChecked(std::function<bool(ChnType const*)> const& which, bool check, bool selectedOnly);
  void SetRadio(QButtonGroup* group, int index);

  EEGFileInfoType* m_pRecording;  // not owned
  TraxBase* m_pTrax;              // not owned
  QWidget* m_hWnd;                // the trace window
  FormFlagListener m_lUpdated;
  FormFlagListener m_lSelection;
  FormFlagListener m_lSelected;
  QColor m_dialogColor;
  bool m_filling = false;
  bool m_tabChosen = false;
};

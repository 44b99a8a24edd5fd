#pragma once
// The event calculator ("Events Calculator"): derives new events from the
// events of a recording, page by page (shifts and pulse trains, spot pairs,
// state splitting, logic, packets, random spots, relative positions, counters,
// patterns). New events wait in a preview until "Keep" or OK hands them to the
// recording in one batch; "Clear" or Cancel drops them. The operations
// themselves are in eventcalc.h.

#include <QDialog>
#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "formkit/events/eventcalc.h"

class QButtonGroup;
class QCheckBox;
class QGridLayout;
class QGroupBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTabWidget;
class QTreeWidget;
class QTreeWidgetItem;
class TraceCursorType;
class UserType;

class TInserterEventCalculatorForm : public QDialog {
 public:
  // None of the references is owned; `user` may be null (nothing is then
  // read or written).
  TInserterEventCalculatorForm(QWidget* owner, UserType* user, EventsManager* events,
                               TraceCursorType* cursor);
  ~TInserterEventCalculatorForm() override;

  enum Page {
    pSp2Sp,
    pSp2St,
    pSt2St,
    pSplit,
    pSt2Sp,
    pLogic,
    pTrain,
    pRandom,
    pRelPos,
    pCounter,
    pPattern,
    kPages
  };

  void FillSourceLists();
  void FillDestinationList();
  void UpdateControlState();
  void FillPreviewList();
  void BitBtnCreateClick();
  void BitBtnAddTmpClick();
  void BitBtnClearTmpClick();
  void LoadSettings();
  void SaveSettings();
  // The class of the destination type on the shown page.
  Event::Class::enClass DestinationClass() const;
  std::size_t TemporaryCount() const { return m_TemporaryEvents.size(); }
  // The random draws of the "Random Spots" page; a fixed seed by default so
  // that runs repeat.
  void SetRandomSeed(std::uint32_t seed) { m_rng.Seed(seed); }

  static constexpr std::uint32_t kDefaultSeed = 20231;

  QTabWidget* pcSourceMode;
  // Page 0
  QTreeWidget* lvSpot2Spot;
  QRadioButton *rbSp2SpShift, *rbSp2SpSkip, *rbSp2SpTrain;
  QSpinBox *udSp2SpShiftSamples, *udSp2SpSkipOffset, *udSp2SpSkipStep, *udSp2SpTrainOffset, *udSp2SpTrainStep,
      *udSp2SpTrainDuration;
  QLineEdit *ebSp2SpShiftMS, *ebSp2SpTrainOffsetMS, *ebSp2SpTrainStepMS, *ebSp2SpTrainStepHz,
      *ebSp2SpTrainDurationMS;
  // Page 1
  QTreeWidget *lvSpot2StateBegin, *lvSpot2StateEnd;
  QLabel* lblSpot2StateEnd;
  QRadioButton *rgSp2StSequence, *rgSp2StTrigger;
  QSpinBox *udSp2StOffsetSmpl, *udSp2StDurationSmpl;
  QLineEdit *ebSp2StOffset_ms, *ebSp2StDuration_ms;
  // Page 2
  QTreeWidget* lvState2State;
  QRadioButton *rbSt2StShift, *rbSt2StSkip, *rbSt2StTrain, *rbSt2StResize;
  QSpinBox *udSt2StShiftSamples, *udSt2StSkipOffset, *udSt2StSkipStep, *udSt2StTrainOffset, *udSt2StTrainStep,
      *udSt2StTrainDuration, *udSt2StResizeBegin, *udSt2StResizeEnd;
  QLineEdit *ebSt2StShiftMS, *ebSt2StTrainOffsetMS, *ebSt2StTrainStepMS, *ebSt2StTrainStepHz,
      *ebSt2StTrainDurationMS;
  QLabel *lbSt2StResizeBegin, *lbSt2StResizeEnd;
  // Page 3
  QTreeWidget* lvStateSplit;
  QRadioButton *rbStateWinOpDiv, *rbStateWinOpWin;
  QSpinBox *udStateWinDivide, *udStateWinOffset, *udStateWinSize, *udStateWinPerc;
  // Page 4
  QTreeWidget* lvState2Spot;
  QButtonGroup* rgSt2StGenerateFrom;
  // Page 5
  QTreeWidget *lvEvent1Ops, *lvEvent2Ops;
  QButtonGroup *rgLogEvClassOp1, *rgLogEvClassOp2;
  QGroupBox* gbLogEvClassOp2;
  QRadioButton *rbLogOpAND, *rbLogOpOR, *rbLogOpXOR, *rbLogOpNOT;
  QCheckBox* cbRemoveOverlap;
  // Page 6
  QTreeWidget* lvSmartInserter;
  QButtonGroup* rgTrainInsertEvClass;
  QSpinBox *udSmartPulseSkipFirst, *udSmartPulseSkipLast, *udSmartPulseMinRate, *udSmartPulseMaxRate;
  QLineEdit *ebSmartPulseMinRateMS, *ebSmartPulseMaxRateMS;
  // Page 7
  QRadioButton *rbRndTrace, *rbRndPerc;
  QSpinBox *udRndCount, *udRndPerc, *udRndFrom, *udRndTo;
  QTreeWidget* lvRndPerc;
  QCheckBox* cbRndScramble;
  // Page 8
  QTreeWidget *lvRelPoslEvent1, *lvRelPoslEvent2;
  QButtonGroup *rgRelPosClassType, *rgRelPosInsertMode, *rgRelPosTimeMode;
  // Page 9
  QTreeWidget* lvCounter;
  QButtonGroup* rgCounterEvClass;
  QSpinBox *udCounterEvFrom, *udCounterEvTo, *udCounterEvInc, *udModulus;
  // Page 10
  QButtonGroup* rgPatEvClass;
  QTreeWidget *lvPatAvailList, *lvPatPool, *lvPatSequence;
  QPushButton *BitBtnPatAddToPool, *BitBtnPatPoolRemove, *BitBtnPatClearPool, *BitBtnPatAddToSeq,
      *BitBtnPatSeqRemove, *BitBtnPatSeqClear;
  QSpinBox* udPatMaxDuration;
  QCheckBox *CBPatPerfectMatch, *CBPatAllowOverlap;
  // Destination and preview
  QRadioButton *rbCreateFromExisting, *rbCreateNewType;
  QTreeWidget* lvEventTypes;
  QLineEdit* ebNewTypeName;
  QPushButton* BitBtnCreate;
  QRadioButton *rbPreviewAbsolute, *rbPreviewRelative;
  QTreeWidget* lvTemporary;
  QPushButton *BitBtnAddTmp, *BitBtnClearTmp;
  QLineEdit* lePreviewCount;
  QPushButton *BitBtn1, *BitBtn2;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void BuildPages();
  void GiveListsTheRoom();
  QGridLayout* AddSourcePage(char const* caption);
  void BuildSpotAndStatePages();
  void BuildOperationPages();
  void BuildPlacementPages();
  void BuildDestinationAndPreview(QHBoxLayout* top);
  void WireControls();
  void UpdateControlState2();
  void UpdateCounterRange(bool always);
  // False when the user cancelled a long run: nothing was made.
  bool RunPage(XEventType const* target, XTimeInterval const& rec, unsigned sr);
  // Why the page's settings cannot fit the recording (empty when they can).
  std::string Refusal() const;
  formkit::SourceEvents GetSelectedEvents(QTreeWidget* list) const;
  XTimeList GetSelectedTimeList(QTreeWidget* list) const;
  void Refresh();
  void UpdateMsFields();

  int m_SortColumn = 0;
  UserType* m_User;
  EventsManager* m_Events;
  TraceCursorType* m_Cursor;
  std::list<XEventType*> m_DestinationTypes;
  formkit::NewEvents m_TemporaryEvents;
  platform::Random m_rng{kDefaultSeed};
  std::vector<QTreeWidget*> m_sourceLists;
};

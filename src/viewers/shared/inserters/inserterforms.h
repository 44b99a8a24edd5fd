#pragma once
// The automatic event inserters: dialogs that scan a recording and add spot or
// state events to its events manager, and EventInsertAuto, the one entry
// point through which both viewers open them by mode.
//
//   0 "Threshold Spot Inserter"            spots where channels pass a threshold
//   1 "Template Matching"                  spots/states where a template correlates
//   2 "Artifact Inserter"                  states around threshold crossings
//   3 "Events insertion from external file description"  triggers named from a list
//   4 "Insert States from a list"          states around triggers, named from a list
//   5 "Events Calculator"                  events derived from events
//   6 "BCI Events Inserter"                speller stimuli as targets / standards
//
// Proposals are shown first and inserted in one group under a pause of the
// events flag, so listeners hear once.
#include <QDialog>
#include <QString>
#include <QWidget>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <valarray>
#include <vector>

#include "tracecore/recording/progresscmd.h"
#include "viewers/shared/inserters/autodetect.h"

class EEGFileInfoType;
class QCheckBox;
class QComboBox;
class QLabel;
class QLayout;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTreeWidget;
class UserType;
class XEventType;
class XSingleEvent;
class XTimeInterval;
class XTime;

// Window message: an inserter recomputed its detections and the trace under
// it should be drawn again.
constexpr int kMsgInserterRedraw = 0x2416;

// A progress reporter that moves a progress bar (range 0..100, position 0 on
// construction); each change of the percentage sets the bar once.
class CmndProgressHWND : public CmndProgress {
 public:
  explicit CmndProgressHWND(QProgressBar* bar);
  ~CmndProgressHWND() override { m_position = m_min; }
  void ShowPosition() override;

 private:
  QProgressBar* m_bar;  // not owned
};

// A chart of bars on rows (time against row, rows downwards) and of curves.
class InserterChart : public QWidget {
 public:
  struct Bar {
    double from, to;
    int row;
    QString label;
    unsigned color;  // 0xRRGGBB
  };
  struct Curve {
    std::vector<QPointF> points;
    unsigned color;
    bool dots;  // points instead of a line
  };
  explicit InserterChart(QWidget* parent = nullptr);
  std::vector<Bar> bars;
  std::vector<Curve> curves;
  QString title;
  // Fixed vertical range when ymin < ymax; a fixed horizontal range likewise.
  double ymin = 0, ymax = 0, xmin = 0, xmax = 0;
  // Called with the data coordinates of a left click inside the plot area.
  std::function<void(double x, double y)> clicked;
  QSize sizeHint() const override { return {420, 220}; }

 protected:
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent* e) override;

 private:
  // The plot area and the data ranges it shows; false when there is nothing to show.
  bool Frame(QRectF& area, double& x0, double& x1, double& y0, double& y1) const;
};

// Shared parts of the forms: the recording, the user, the parent to tell.
class InserterFormBase : public QDialog {
 public:
  InserterFormBase(QWidget* parent, UserType* user, EEGFileInfoType* file, char const* caption);

 protected:
  void showEvent(QShowEvent* e) override;
  virtual void FormActivate() {}
  // Fills a list with the channel labels of the current montage.
  void FillChannels(QListWidget* list) const;
  // Editable types of a class, by label.
  std::list<XEventType*> TypesOf(int cls) const;
  // On which signal the channels are inspected: the montage's channels as the
  // traces show them, that is after the processors that are on.
  QString SignalText() const;
  unsigned Rate() const;
  // A time of the recording as the time of day, on the clock of all its events.
  QString TimeText(XTime const* t) const;
  void NotifyParent() const;
  int Setting(char const* section, char const* key, int fallback) const;
  void PutSetting(char const* section, char const* key, int value) const;

  UserType* m_user;
  EEGFileInfoType* m_file;
  QWidget* m_parent;
};

class TInserterThresholdForm : public InserterFormBase {
 public:
  TInserterThresholdForm(QWidget* parent, UserType* user, EEGFileInfoType* file);
  ~TInserterThresholdForm() override;
  void FormActivate() override;
  void UpdateEnabling();
  void BitBtnProcessClick();
  void BitBtnClearClick();
  void BitBtnSaveAndCloseClick();
  std::list<XSingleEvent*> const& Detected() const { return m_events; }

  QListWidget* lbChannels;
  QRadioButton *rbAllFile, *rbSelEvent;
  QTreeWidget* lvStates;
  QComboBox* rgThresholdMode;
  QSpinBox* udThresholdValue;
  QCheckBox* cbAbsValue;
  QComboBox* rgIntervalMode;
  QSpinBox* udMinNextTime_ms;
  QComboBox* cbSpot;
  QTreeWidget* lvEvents;
  QPushButton *BitBtnFind, *BitBtnClear, *BitBtnSaveAndClose, *BitBtnClose;
  InserterChart* Chart1;
  QProgressBar *pgProgressChn, *pgProgressLoad;
  QLineEdit* ebEventsFound;
  QLabel* lblSignal;

 private:
  std::list<XSingleEvent*> m_events;  // owned until inserted
  int m_rows = 0;
  // The threshold of the settings or of the last search: what a refused one gives way to.
  int m_nThresholdInForce = 50;
};

class TInserterCorrelationForm : public InserterFormBase {
 public:
  TInserterCorrelationForm(QWidget* parent, UserType* user, EEGFileInfoType* file);
  void FormActivate() override;
  void FillEventList();
  void TakeTemplate();
  void BitBtnGoClick();
  void FindPeaks();
  void UpdateControls();
  void InsertEvents();
  void BitBtnOKClick();
  // Template files: 0, or a negative code (the form then holds no template).
  int SaveTemplate(QString const& path);
  int LoadTemplate(QString const& path);
  void SetTemplate(std::valarray<float> const& samples, int offset);

  std::valarray<float> const& GetTemplate() const { return m_template; }
  int GetOffset() const { return m_offset; }
  std::valarray<float> const& GetCorrelation() const { return m_corr; }
  std::vector<int> const& GetDetections() const { return m_detections; }

  QListWidget* lbChannels;
  QTreeWidget *lvType, *lvStates;
  InserterChart *ChartTemplate, *ChartCorrelation;
  QSpinBox *udOffsetSamples, *udCorrelationThreshold, *udMinNextTime_ms;
  QLineEdit *ebOffsetMS, *ebFound, *ebITIMean, *ebITIMedian, *ebITIMin, *ebITIMax;
  QPushButton *BitBtnLoadTemplate, *BitBtnSaveTemplate, *BitBtnGo, *ButtonUpdate, *BitBtnInsertEvents,
      *BitBtnOK, *BitBtnCancel;
  QCheckBox *cbLiveUpdate, *cbInsertState, *cbInsertSpot;
  QComboBox *cbState, *cbSpot;
  QProgressBar* ProgressBar1;

 private:
  // The parts of the form, built in this order: the template with its offset,
  // the matching settings with the correlation, the results, the insertion.
  QWidget* BuildTemplateBox();
  QWidget* BuildMatchingBox();
  QWidget* BuildResultsBox();
  QLayout* BuildInsertControls();
  void WireControls();
  void DrawTemplate();
  std::valarray<float> m_template;
  int m_offset = 0;
  std::valarray<float> m_corr;
  std::vector<int> m_detections;
  bool m_activated = false;
};

class TInserterArtifactForm : public InserterFormBase {
 public:
  TInserterArtifactForm(QWidget* parent, UserType* user, EEGFileInfoType* file);
  ~TInserterArtifactForm() override;
  void FormActivate() override;
  void BitBtnProcessClick();
  void BitBtnClearClick();
  void BitBtnSaveAndCloseClick();
  std::list<XSingleEvent*> const& Detected() const { return m_events; }

  QTreeWidget* lvChannels;
  QComboBox* rgThresholdMode;
  QCheckBox *cbAbsValue, *cbCompactEvents;
  QSpinBox *udThresholdValue, *udPreTime_ms, *udPostTime_ms, *udSilentTime;
  QComboBox* cbStateEvent;
  QPushButton *BitBtnFind, *BitBtnClear, *BitBtnSaveAndClose, *BitBtnClose;
  QTreeWidget* lvEvents;
  QProgressBar* pgProgressChn;
  InserterChart* Chart1;

 private:
  void Redraw();
  std::list<XSingleEvent*> m_events;  // owned until inserted
  std::map<std::string, std::list<std::pair<double, double>>> m_stretches;
  int m_searched = 0;
};

// Triggers of the list inserters: the events of chosen types, or the samples
// of a channel whose magnitude exceeds a threshold.
class InserterListBase : public InserterFormBase {
 public:
  using InserterFormBase::InserterFormBase;
  QRadioButton *rbByEvent, *rbByChannel;
  QTreeWidget *lvInclude, *lvSkip, *lvEvents;
  QListWidget* lbChannels;
  QSpinBox* udThresholdValue;
  QComboBox* rgThresholdMode;
  QLineEdit* ebLoadedEvents;
  QPushButton *BitBtnLoadFile, *BitBtnProcess;
  QProgressBar* ProgressBar1;
  // Loads a list file: false (nothing changed) when it cannot be read.
  virtual bool LoadFile(QString const& path) = 0;
  // LoadFile, and a message saying why a file was refused.
  bool LoadFileAndTell(QString const& path);

 protected:
  struct Trigger {
    XTimeInterval* interval;  // owned by the caller's list
    bool skip;
  };
  // Builds the trigger-source controls into the grid of a group.
  QWidget* BuildTriggerBox(int typeClass);
  // Trigger intervals in time order; the vector owns the intervals.
  std::vector<std::pair<std::unique_ptr<XTimeInterval>, bool>> CollectTriggers();
  void ShowLines(std::vector<std::string> const& lines);
  std::string m_loadProblem;  // why the last file was refused
};

class TInserterListSpotForm : public InserterListBase {
 public:
  TInserterListSpotForm(QWidget* parent, UserType* user, EEGFileInfoType* file);
  void UpdateEnabling();
  bool LoadFile(QString const& path) override;
  // Adds the named events; the number of lines consumed.
  int BitBtnProcessClick();
  QComboBox* rgEventMode;
  QString lastMessage;

 private:
  std::vector<std::string> m_lines;
};

class TInserterListStateForm : public InserterListBase {
 public:
  TInserterListStateForm(QWidget* parent, UserType* user, EEGFileInfoType* file);
  void FormActivate() override;
  void UpdateEnabling();
  bool LoadFile(QString const& path) override;
  // Adds the states; their number.
  int BitBtnProcessClick();
  void StoreSettings() const;
  std::vector<std::string> Names() const;

  QRadioButton *rbFromFile, *rbFromList;
  QPlainTextEdit* Memo1;
  QSpinBox *udOffsetBegin, *udOffsetEnd;
  QCheckBox* cbCompactEvents;
  QPushButton* BitBtnProcessAndClose;

 protected:
  void done(int r) override;
};

// Opens the inserter of the mode modally and deletes it: 0, or -1 for a mode
// outside 0..6 (nothing shown). With QEX_NONINTERACTIVE set the form is built
// and deleted without being shown.
int EventInsertAuto(QWidget* parent, UserType* user, EEGFileInfoType* file, int mode);

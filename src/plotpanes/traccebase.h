#pragma once
// The data window that shows the traces of one recording through a trace
// renderer: it makes the renderer with the screen's true pixels per
// centimetre, keeps its own first displayed sample and follows the recording's
// shared trace cursor when it gains the focus, loads the samples of the page,
// scrolls by second, page or thumb (a horizontal scroll bar in seconds), and
// answers the page-length and sensitivity selectors of its toolbar. Concrete
// windows supply the renderer (CreateTrax).
//
// Several windows may show one recording: each keeps its own page and reloads
// it when it gains the focus.

#include <QColor>
#include <QPointer>
#include <QScrollBar>
#include <memory>

#include "plotpanes/traxbase.h"
#include "widgets/panekit/thechild.h"

class EEGFileInfoType;
class TComboBoxGadgetEx;

class TracceBase : public TheChild {
 public:
  // Scroll codes of EvHScroll.
  enum ScrollCode {
    SB_LINELEFT = 0,
    SB_LINERIGHT = 1,
    SB_PAGELEFT = 2,
    SB_PAGERIGHT = 3,
    SB_THUMBPOSITION = 4,
    SB_THUMBTRACK = 5
  };

  TracceBase(GlobalWindow& gw, EEGFileInfoType* recording, const char* title, PModule* module,
             const ChildResInfo& resInfo);
  ~TracceBase() override;

  void SetupWindow() override;
  void Destroy(int retVal = 0) override;
  void Draw(QPainter& dc, bool erase, QRect& rect) override;
  void FillBackground(QPainter& dc, const QRect& rect) override;
  void CreateObjects() override;
  void OnFirstFocus(QWidget* lostFocus) override;
  void LoadUserSettings() override;
  void SaveUserSettings() const override;

  // Lays the renderer out over the window's client area.
  virtual void SetWholeRect();
  // A new renderer for the recording (owned by the window).
  virtual std::unique_ptr<TraxBase> CreateTrax(QPaintDevice* device, EEGFileInfoType* recording, double pxCmX,
                                               double pxCmY) = 0;
  TraxBase* GetTrax() { return m_pTrax.get(); }
  const TraxBase* GetTrax() const { return m_pTrax.get(); }
  virtual unsigned long long ComputeScreenSamples(int choice);
  virtual void ComputeSensitivity(Sens::ep_height step);
  // Loads the page from the first sample; repaint: paint again; alignToPage:
  // the page starts at a whole number of pages.
  virtual void ResetIndexes(bool repaint, bool alignToPage);
  // Whether SetupWindow loads the window's page; a window that loads its own
  // page when it takes the focus says no while it is hidden.
  virtual bool LoadsPageAtSetup() const { return true; }

  // The client area leaves the horizontal scroll bar's line at the bottom.
  void EvSize(bool minimised, const QSize& size) override;
  void EvHScroll(int code, int position);
  void EvSetFocus(QWidget* lostFocus);
  // Handlers of the two selectors (the chosen index).
  void EvCbPageTime(unsigned long long index, long long = 0);
  void EvCbPageAmpl(unsigned long long step, long long = 0);

  int GetFirstSample() const { return m_FirstSmpl; }
  EEGFileInfoType* GetRecording() const { return m_pFile; }
  QScrollBar* GetScrollBar() const { return m_pScroll; }
  double GetPixPerCmX() const { return m_PixPerCmX; }
  double GetPixPerCmY() const { return m_PixPerCmY; }
  const panekit::LogFont& GetAxisFont() const { return m_AxisFont; }
  QColor GetAxisFontColor() const { return m_AxisFontColor; }

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  bool event(QEvent* event) override;
  // The fonts the renderer draws with.
  void PassFonts();
  // The recording's events (an empty list when it has none), for CreateTrax.
  EventsManager& EventsOf(EEGFileInfoType* recording);

  EEGFileInfoType* m_pFile;  // not owned
  std::unique_ptr<TraxBase> m_pTrax;
  // Toolbar selectors made by the derived window; may stay null.
  TComboBoxGadgetEx* m_pCbPageTime = nullptr;
  TComboBoxGadgetEx* m_pCbPageAmpl = nullptr;
  int m_FirstSmpl = 0;
  panekit::LogFont m_AxisFont;
  int m_AxisFontHeight = 8;
  QColor m_AxisFontColor = QColor(0, 0, 0);
  double m_PixPerCmX = 40.0;
  double m_PixPerCmY = 40.0;
  QPointer<QScrollBar> m_pScroll;
  // Stands in for a recording without an events manager.
  std::unique_ptr<EventsManager> m_pNoEvents;
};

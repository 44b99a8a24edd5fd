#pragma once
#include <QPointer>
#include <QPrinter>
#include <QRect>
#include <QSize>
#include <QWidget>
#include <string>

class QPainter;
class QPushButton;
class TheChild;

// The print job of the current view: one page on which the view paints itself.
// With scaling to the page the painter is scaled so that the page measured in
// the screen's pixels maps onto the whole page; the view draws into that
// rectangle with its own drawing code and keeps its size on screen. Without
// scaling it draws into the page's own pixels.
class LyrPrintOut {
 public:
  static constexpr int kMapMode = 8;

  LyrPrintOut(const char* title, TheChild* window, QPrinter* printer, bool scaleToPage);
  virtual ~LyrPrintOut();

  // The painter of the page and the page's size in device pixels.
  void SetPrintParams(QPainter* dc, const QSize& pageSize, int dpiX, int dpiY);
  // A one-page document: 1, 1, and no selection.
  virtual void GetDialogInfo(int& minPage, int& maxPage, int& selFrom, int& selTo);
  virtual void BeginPrinting();
  virtual void BeginDocument(int from, int to, unsigned flags) {}
  // True while the page lies in the printer's from-to range.
  virtual bool HasPage(int page);
  virtual void PrintPage(int page, QRect& rect, unsigned flags);
  virtual void EndDocument() {}
  virtual void EndPrinting() {}

  bool WantBanding() const { return m_banding; }
  void SetBanding(bool banding) { m_banding = banding; }
  const std::string& GetTitle() const { return m_title; }
  bool ScalesToPage() const { return m_scale; }
  const QSize& PageSize() const { return m_pageSize; }

  // The page measured in the screen's pixels.
  static QSize PageInScreenPixels(const QSize& pageSize, int printerDpiX, int printerDpiY, int screenDpiX,
                                  int screenDpiY);

 private:
  std::string m_title;
  QPointer<QWidget> m_guard;
  TheChild* m_window;   // not owned
  QPrinter* m_printer;  // not owned
  QPainter* m_dc = nullptr;
  QSize m_pageSize;
  int m_dpiX = 96;
  int m_dpiY = 96;
  bool m_scale;
  bool m_banding = false;
};

// The printer of a Print command: the default printer in landscape. Print runs
// the print dialog (when asked to prompt) and the print loop: page range,
// copies and collation are carried out here, one painter session for the whole
// job, with the owner disabled while the pages are sent.
class MyPrinter : public QPrinter {
 public:
  MyPrinter();
  ~MyPrinter() override;

  // True when the document was printed.
  bool Print(QWidget* owner, LyrPrintOut& printout, bool prompt);
};

// The print preview: a window over the workbench's client area that shows the
// page as the printer will get it. It cannot be moved; closing it ends the
// preview. While it exists the registry's busy flag is set.
class PreviewWindow : public QWidget {
 public:
  // Where the page lies in the layout area: centred, in the paper's shape, its
  // height a percentage of the area's width (pages wider than the area) or its
  // width a percentage of the area's height, which leaves at least 5 % of the
  // area free beside it.
  struct Layout {
    bool widthBound = false;  // the page's height is a share of the area's width
    int percent = 0;
    QRect rect;
  };
  static Layout PageLayout(const QSize& page, const QSize& area);

  PreviewWindow(QWidget* parent, QPrinter* printer, TheChild* window, const char* title, const QRect& cover);
  ~PreviewWindow() override;

  // The preview that is open, or null.
  static PreviewWindow* Current();

  LyrPrintOut& PrintOut() { return m_printout; }
  QWidget* Page() const { return m_page; }
  const QSize& PageSize() const { return m_pageSize; }
  // The buttons over the page: "Print..." ends the preview asking for the
  // print command, "Close" (and Escape) ends it.
  QPushButton* PrintButton() const { return m_print; }
  QPushButton* CloseButton() const { return m_close; }
  // Where the page is laid out: the window below the buttons.
  QRect PageArea() const;
  // The preview ended with "Print...".
  bool PrintChosen() const { return m_printChosen; }

 protected:
  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void moveEvent(QMoveEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  QPrinter* m_printer;
  QSize m_pageSize;
  LyrPrintOut m_printout;
  QWidget* m_page = nullptr;
  QWidget* m_buttons = nullptr;
  QPushButton* m_print = nullptr;
  QPushButton* m_close = nullptr;
  QPoint m_place;
  bool m_printChosen = false;
};

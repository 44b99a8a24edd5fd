#include "studio/printout.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QImage>
#include <QKeyEvent>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <climits>
#include <memory>

#include "platform/os/muldiv.h"
#include "studio/studioapp.h"
#include "studio/theframe.h"
#include "syscore/msgbox.h"
#include "syscore/window.h"
#include "widgets/panekit/bmputil.h"
#include "widgets/panekit/globalwindow.h"
#include "widgets/panekit/thechild.h"

namespace {

void ScreenDpi(int& x, int& y) {
  x = y = 96;
  auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
  if (QScreen* screen = app ? QGuiApplication::primaryScreen() : nullptr) {
    x = std::max(1, static_cast<int>(screen->logicalDotsPerInchX() + 0.5));
    y = std::max(1, static_cast<int>(screen->logicalDotsPerInchY() + 0.5));
  }
}

// The page of the printer in device pixels (the printable area).
QSize PrinterPage(const QPrinter& printer) {
  return printer.pageLayout().paintRectPixels(printer.resolution()).size();
}

// The preview's page. The print-out is drawn as for the printer onto a
// picture of the page's shape whose resolution is the printer's scaled down to
// the page's size on screen: what the windows size by the device's resolution
// (the printed traces' fonts and lines) keeps its share of the page, and the
// windows that print otherwise than they show draw their printed page here.
class PreviewPage : public QWidget {
 public:
  PreviewPage(QWidget* parent, LyrPrintOut& printout, QSize pageSize, int dpi)
      : QWidget(parent), m_printout(printout), m_pageSize(pageSize), m_dpi(dpi) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    const QSize size = (QSizeF(this->size()) * devicePixelRatioF()).toSize();
    QImage picture(size.expandedTo(QSize(1, 1)), QImage::Format_RGB32);
    picture.fill(Qt::white);
    if (!m_pageSize.isEmpty() && !size.isEmpty()) {
      const double dpiX = m_dpi * static_cast<double>(size.width()) / m_pageSize.width();
      const double dpiY = m_dpi * static_cast<double>(size.height()) / m_pageSize.height();
      constexpr double kInchesPerMetre = 1 / 0.0254;
      picture.setDotsPerMeterX(std::max(1, static_cast<int>(dpiX * kInchesPerMetre + 0.5)));
      picture.setDotsPerMeterY(std::max(1, static_cast<int>(dpiY * kInchesPerMetre + 0.5)));
      const panekit::PreviewPageScope page(&picture);
      QPainter dc(&picture);
      m_printout.SetPrintParams(&dc, size, static_cast<int>(dpiX + 0.5), static_cast<int>(dpiY + 0.5));
      m_printout.BeginPrinting();
      QRect area(QPoint(0, 0), size);
      if (m_printout.HasPage(1)) m_printout.PrintPage(1, area, 3);
      m_printout.SetPrintParams(nullptr, m_pageSize, m_dpi, m_dpi);
    }
    QPainter dc(this);
    dc.drawImage(rect(), picture);
    dc.setPen(Qt::black);
    dc.drawRect(rect().adjusted(0, 0, -1, -1));
  }

 private:
  LyrPrintOut& m_printout;
  QSize m_pageSize;
  int m_dpi;
};

}  // namespace

// --- print-out ---------------------------------------------------------------------

LyrPrintOut::LyrPrintOut(const char* title, TheChild* window, QPrinter* printer, bool scaleToPage)
    : m_title(title ? title : ""),
      m_guard(window),
      m_window(window),
      m_printer(printer),
      m_scale(scaleToPage) {}

LyrPrintOut::~LyrPrintOut() = default;

void LyrPrintOut::SetPrintParams(QPainter* dc, const QSize& pageSize, int dpiX, int dpiY) {
  m_dc = dc;
  m_pageSize = pageSize;
  m_dpiX = std::max(1, dpiX);
  m_dpiY = std::max(1, dpiY);
}

void LyrPrintOut::GetDialogInfo(int& minPage, int& maxPage, int& selFrom, int& selTo) {
  minPage = maxPage = 1;
  selFrom = selTo = 0;
}

void LyrPrintOut::BeginPrinting() {
  if (m_printer) m_printer->setFromTo(1, 1);
}

bool LyrPrintOut::HasPage(int page) {
  if (!m_printer) return page == 1;
  return page >= m_printer->fromPage() && page <= m_printer->toPage();
}

QSize LyrPrintOut::PageInScreenPixels(const QSize& pageSize, int printerDpiX, int printerDpiY, int screenDpiX,
                                      int screenDpiY) {
  return QSize(MulDiv(pageSize.width(), screenDpiX, printerDpiX),
               MulDiv(pageSize.height(), screenDpiY, printerDpiY));
}

void LyrPrintOut::PrintPage(int page, QRect& rect, unsigned) {
  // Without a view (it went, or none has the focus) the page stays empty.
  if (!m_dc || !m_guard || !m_window) return;
  const int savedFrom = m_printer ? m_printer->fromPage() : 0;
  const int savedTo = m_printer ? m_printer->toPage() : 0;
  if (m_printer) m_printer->setFromTo(page, page);
  if (m_window->PrintsOwnPage()) {
    // Such a window prints its picture itself: the page shows that.
    m_dc->save();
    m_window->PageGDICalls(*m_dc, rect.width(), rect.height());
    m_dc->restore();
    if (m_printer && savedFrom > 0) m_printer->setFromTo(savedFrom, savedTo);
    return;
  }
  m_dc->save();
  QRect area = rect;
  if (m_scale) {
    int sx = 96, sy = 96;
    ScreenDpi(sx, sy);
    const QSize screen = PageInScreenPixels(m_pageSize, m_dpiX, m_dpiY, sx, sy);
    if (!screen.isEmpty()) {
      m_dc->scale(static_cast<double>(m_pageSize.width()) / screen.width(),
                  static_cast<double>(m_pageSize.height()) / screen.height());
      area = QRect(QPoint(0, 0), screen);
    }
  }
  m_dc->setClipRect(area);
  m_window->PaintInto(*m_dc, area, false);
  m_dc->restore();
  if (m_printer && savedFrom > 0) m_printer->setFromTo(savedFrom, savedTo);
}

// --- printer -------------------------------------------------------------------------

MyPrinter::MyPrinter() : QPrinter(QPrinter::HighResolution) { setPageOrientation(QPageLayout::Landscape); }

MyPrinter::~MyPrinter() = default;

bool MyPrinter::Print(QWidget* owner, LyrPrintOut& printout, bool prompt) {
  int minPage = 0, maxPage = 0, selFrom = 0, selTo = 0;
  printout.GetDialogInfo(minPage, maxPage, selFrom, selTo);
  const bool selection = selFrom != 0 || selTo != 0;
  if (prompt && !panekit::RunPrintDialog(*this, owner, minPage, maxPage)) return false;

  // All pages: the document's, or as many as it has when it does not say.
  int from = minPage != 0 ? minPage : 1;
  int to = minPage != 0 ? maxPage : INT_MAX;
  if (selection && (!prompt || printRange() == QPrinter::Selection)) {
    from = selFrom;
    to = selTo;
  } else if (prompt && printRange() == QPrinter::PageRange && fromPage() > 0) {
    from = std::clamp(fromPage(), minPage ? minPage : 1, minPage ? maxPage : INT_MAX);
    to = std::clamp(toPage(), minPage ? minPage : 1, minPage ? maxPage : INT_MAX);
  }
  const int copies = std::max(1, copyCount());
  const bool collate = collateCopies();
  const int documents = collate ? copies : 1;
  const int pageCopies = collate ? 1 : copies;
  // The copies are made here: the device is asked for one.
  setCopyCount(1);

  QPainter dc;
  if (!dc.begin(this)) {
    setCopyCount(copies);
    platform::BoxRequest box;
    box.caption = "Error";
    box.text = "The printer \"" + printerName().toStdString() + outputFileName().toStdString() +
               "\" could not start the document.";
    box.icon = platform::BoxIcon::Warning;
    const MSWindow window(owner);
    syscore::ShowBox(box, &window);
    return false;
  }
  if (owner) owner->setEnabled(false);
  printout.SetPrintParams(&dc, PrinterPage(*this), resolution(), resolution());
  printout.BeginPrinting();
  bool first = true;
  QRect page(QPoint(0, 0), PrinterPage(*this));
  for (int document = 0; document < documents; ++document) {
    printout.BeginDocument(from, to, 3);
    for (int p = from; p <= to && printout.HasPage(p); ++p) {
      for (int copy = 0; copy < pageCopies; ++copy) {
        if (!first) newPage();
        first = false;
        printout.PrintPage(p, page, 3);
      }
      if (p == INT_MAX) break;
    }
    printout.EndDocument();
  }
  printout.EndPrinting();
  const bool ended = dc.end();
  if (owner) owner->setEnabled(true);
  setCopyCount(copies);
  return ended;
}

// --- preview ----------------------------------------------------------------------------

PreviewWindow::Layout PreviewWindow::PageLayout(const QSize& page, const QSize& area) {
  Layout layout;
  if (page.isEmpty() || area.isEmpty()) return layout;
  const QPoint centre(area.width() / 2, area.height() / 2);
  // Compared as page w / h > area w / h, without rounding.
  layout.widthBound = static_cast<long long>(page.width()) * area.height() >
                      static_cast<long long>(area.width()) * page.height();
  // One side is a share of the area, the other follows from the paper's
  // shape: a page stretched to fixed margins on both sides shows another
  // shape than the paper, and the picture on it another layout.
  QSize size;
  if (layout.widthBound) {
    layout.percent = page.height() * 95 / page.width();
    const int height = area.width() * layout.percent / 100;
    size = QSize(static_cast<int>(static_cast<long long>(height) * page.width() / page.height()), height);
  } else {
    layout.percent = page.width() * 95 / page.height();
    const int width = area.height() * layout.percent / 100;
    size = QSize(width, static_cast<int>(static_cast<long long>(width) * page.height() / page.width()));
  }
  layout.rect = QRect(QPoint(centre.x() - size.width() / 2, centre.y() - size.height() / 2), size);
  return layout;
}

PreviewWindow::PreviewWindow(QWidget* parent, QPrinter* printer, TheChild* window, const char* title,
                             const QRect& cover)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      m_printer(printer),
      m_pageSize(printer ? PrinterPage(*printer) : QSize()),
      m_printout(title, window, printer, true) {
  setWindowTitle(QString::fromUtf8(title ? title : ""));
  setWindowModality(Qt::ApplicationModal);
  setAttribute(Qt::WA_DeleteOnClose, false);
  setAutoFillBackground(true);
  QPalette workspace = palette();
  workspace.setColor(QPalette::Window, palette().color(QPalette::Dark));
  setPalette(workspace);
  GW().m_bBusy = true;
  GW().m_bPrintPreview = true;
  if (m_printer) m_printer->setFromTo(1, 1);
  int dpi = m_printer ? m_printer->resolution() : 96;
  if (window && window->PrintsOwnPage()) {
    // Its print command prints on the page its own print dialog starts from.
    const std::unique_ptr<QPrinter> own = TheChild::NewPagePrinter();
    m_pageSize = PrinterPage(*own);
    dpi = own->resolution();
  }
  m_page = new PreviewPage(this, m_printout, m_pageSize, dpi);
  // The window has no frame of its own to leave it by: its buttons end it.
  m_buttons = new QWidget(this);
  m_buttons->setAutoFillBackground(true);
  m_buttons->setBackgroundRole(QPalette::Button);
  auto* row = new QHBoxLayout(m_buttons);
  row->setContentsMargins(6, 4, 6, 4);
  m_print = new QPushButton(QStringLiteral("&Print..."), m_buttons);
  m_print->setObjectName(QStringLiteral("PreviewPrint"));
  m_close = new QPushButton(QStringLiteral("&Close"), m_buttons);
  m_close->setObjectName(QStringLiteral("PreviewClose"));
  row->addWidget(m_print);
  row->addWidget(m_close);
  row->addStretch(1);
  connect(m_print, &QPushButton::clicked, this, [this] {
    m_printChosen = true;
    close();
  });
  connect(m_close, &QPushButton::clicked, this, [this] { close(); });
  m_close->setDefault(true);
  // Over the workbench's client area, but within the screen: a maximised workbench's client
  // area and its border reach the screen's edges.
  QRect place = cover;
  if (QScreen* screen = parent ? parent->screen() : QGuiApplication::primaryScreen())
    if (const QRect within = cover.intersected(screen->availableGeometry()); !within.isEmpty()) place = within;
  m_place = place.topLeft();
  setGeometry(place);
}

QRect PreviewWindow::PageArea() const {
  const int top = m_buttons ? m_buttons->sizeHint().height() : 0;
  return QRect(0, top, width(), std::max(0, height() - top));
}

PreviewWindow::~PreviewWindow() {
  GW().m_bBusy = false;
  GW().m_bPrintPreview = false;
}

PreviewWindow* PreviewWindow::Current() {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* preview = dynamic_cast<PreviewWindow*>(w); preview && preview->isVisible()) return preview;
  return nullptr;
}

void PreviewWindow::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  if (m_buttons) m_buttons->setGeometry(0, 0, width(), m_buttons->sizeHint().height());
  const QRect area = PageArea();
  m_page->setGeometry(PageLayout(m_pageSize, area.size()).rect.translated(area.topLeft()));
}

void PreviewWindow::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // The window's frame, known once it shows, stays within the screen too.
  QScreen* screen = this->screen();
  if (!screen) return;
  const QRect area = screen->availableGeometry();
  const QRect frame = frameGeometry();
  if (area.contains(frame)) return;
  const QRect within = frame.intersected(area);
  const QSize borders = frame.size() - size();
  if (within.isEmpty() || (within.size() - borders).isEmpty()) return;
  resize(within.size() - borders);
  // A top-level window's position is that of its frame.
  m_place = within.topLeft();
  move(m_place);
}

void PreviewWindow::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) {
    close();
    return;
  }
  QWidget::keyPressEvent(event);
}

void PreviewWindow::moveEvent(QMoveEvent* event) {
  QWidget::moveEvent(event);
  // The preview stays over the client area: it cannot be dragged away.
  if (pos() != m_place && isVisible()) move(m_place);
}

void PreviewWindow::closeEvent(QCloseEvent* event) {
  event->accept();
  hide();
}

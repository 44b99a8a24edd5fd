// The pictures of a data window: clipboard, bitmap and SVG files, printer.
#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QFileDialog>
#include <QMimeData>
#include <QPainter>
#include <QPrinter>
#include <QScrollBar>
#include <QSvgGenerator>
#include <QThread>
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/os/atomicfile.h"
#include "syscore/msgbox.h"
#include "syscore/window.h"
#include "widgets/panekit/bmputil.h"
#include "widgets/panekit/thechild.h"
#include "widgets/widgetextras/exportfolder.h"

namespace {

constexpr int kDefaultCopyWidth = 1024;
constexpr int kDefaultCopyHeight = 768;

QClipboard* Clipboard() {
  auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
  return app ? QGuiApplication::clipboard() : nullptr;
}

// A path chosen in a save dialog; empty on Cancel or where no one can answer.
// A name typed without an extension gets the file type's `suffix`.
std::string AskSavePath(QWidget* owner, const char* filter, const char* suffix) {
  if (!syscore::CanShowWindows()) return {};
  QFileDialog dialog(owner, QString(), widgetextras::ExportFolder(), QString::fromLatin1(filter));
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setDefaultSuffix(QString::fromLatin1(suffix));
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
  const QString path = dialog.selectedFiles().front();
  widgetextras::RememberExportFolder(path);
  return path.toStdString();
}

}  // namespace

bool TheChild::EvChildCommand(int id) {
  switch (id) {
    case CM_FILESAVEBITMAP:
      CmSaveBitmap();
      return true;
    case CM_SAVETOCLIP:
      SaveImageToClipboard();
      return true;
    case CM_FILESAVE_EMF:
      CmSaveMetafile();
      return true;
    default:
      return false;
  }
}

QImage TheChild::GetWindowBitmap() const {
  if (IsMinimised()) return {};
  return const_cast<TheChild*>(this)->grab(rect()).toImage();
}

int TheChild::Copy2Clip() const { return CopyBmp2Clip(const_cast<TheChild*>(this), rect()); }

bool TheChild::SaveBitmap(const char* path, int* error) const {
  return SaveBmp2File(const_cast<TheChild*>(this), rect(), path, error);
}

bool TheChild::SaveMetafile(const char* path, int* error) {
  if (error) *error = 0;
  if (!path || !*path) return false;
  QRect area = rect();
  QBuffer buffer;
  buffer.open(QIODevice::WriteOnly);
  QSvgGenerator svg;
  svg.setOutputDevice(&buffer);
  svg.setSize(area.size());
  svg.setViewBox(area);
  svg.setTitle(QString::fromStdString(GetCaption()));
  {
    QPainter painter(&svg);
    Paint(painter, false, area);
  }
  const QByteArray bytes = buffer.data();
  if (!platform::WriteFileAtomic(path, std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())),
                                 error))
    return false;
  if (QClipboard* clipboard = Clipboard()) {
    auto* data = new QMimeData;
    data->setData(QStringLiteral("image/svg+xml"), bytes);
    clipboard->setMimeData(data);
  }
  return true;
}

namespace {
// The file and the system's reason, so that the user knows what to change
// (another folder, free space); a picture that could not be made is
// reported where it failed.
std::string SaveFailure(char const* what, std::string const& path, int error) {
  std::string text = std::string("Unable to Save ") + what + ".\n" + path;
  if (error != 0) text += ": " + std::string(std::strerror(error)) + ".";
  return text;
}
}  // namespace

void TheChild::CmSaveBitmap() {
  const std::string path = AskSavePath(this, "Bitmap files (*.bmp)", "bmp");
  if (path.empty()) return;
  QThread::msleep(100);
  repaint();
  int error = 0;
  if (SaveBitmap(path.c_str(), &error)) return;
  Msg("%s", SaveFailure("Bitmap file", path, error).c_str());
}

void TheChild::CmSaveMetafile() {
  const std::string path = AskSavePath(this, "SVG drawings (*.svg)", "svg");
  if (path.empty()) return;
  int error = 0;
  if (!SaveMetafile(path.c_str(), &error)) Msg("%s", SaveFailure("Metafile", path, error).c_str());
}

int TheChild::SaveImageToClipboard() {
  // The picture is drawn by the window itself, so the menu that gave the
  // command cannot be in it.
  return Copy2Clip();
}

int TheChild::CopyToClip(int width, int height) {
  if (width == 0 || height == 0) {
    width = ReadChildInt("CopyWidth", kDefaultCopyWidth);
    height = ReadChildInt("CopyHeight", kDefaultCopyHeight);
  }
  if (width <= 0 || height <= 0 || width > 16384 || height > 16384) {
    Error(4, "The picture size %d x %d cannot be copied.", width, height);
    return 1;
  }
  QImage picture(width, height, QImage::Format_RGB32);
  picture.fill(m_BkColor);
  try {
    QPainter painter(&picture);
    QRect area(0, 0, width, height);
    painter.setPen(Qt::black);
    painter.drawRect(0, 0, width - 1, height - 1);
    painter.setClipRect(1, 1, width - 2, height - 2);
    PaintInto(painter, area, true);
  } catch (...) {
    Exception(4, "%s", "CopyToClip");
  }
  return CopyBmp2Clip(this, rect(), &picture);
}

void TheChild::PaintInto(QPainter& dc, QRect& area, bool erase) {
  // Views lay themselves out on their client rectangle when they draw.
  const QRect saved = m_ClientRect;
  m_ClientRect = QRect(QPoint(0, 0), area.size());
  Paint(dc, erase, area);
  m_ClientRect = saved;
  // The next paint on screen lays the view out at its own size again.
  update();
}

int TheChild::CopyStringToClipboard(const std::string& text) const {
  QClipboard* clipboard = Clipboard();
  if (!clipboard) {
    Msg("%s", "Unable to copy into the Clipboard");
    return -10;
  }
  clipboard->setText(QString::fromStdString(text));
  return 0;
}

std::unique_ptr<QPrinter> TheChild::NewPagePrinter() {
  return std::make_unique<QPrinter>(QPrinter::HighResolution);
}

std::unique_ptr<QPrinter> TheChild::GetPrinterDC() {
  std::unique_ptr<QPrinter> printer = NewPagePrinter();
  if (!panekit::RunPrintDialog(*printer, this)) return nullptr;
  return printer;
}

QImage TheChild::PagePicture(int pageWidth, int pageHeight) {
  // The window is laid out once more in the page's shape, at a width where
  // its texts (labels, colour-bar values) keep a readable share of the page:
  // the screen's picture of a wide window shrinks them to specks on paper.
  // Its scroll bars are for the screen only.
  constexpr int kPageLogicalWidth = 1000;
  const QSize saved = size();
  QSize target = saved;
  if (pageWidth > 0 && pageHeight > 0) {
    const int w = std::min(saved.width(), kPageLogicalWidth);
    target = QSize(w, std::max(1, static_cast<int>(static_cast<long long>(w) * pageHeight / pageWidth)));
  }
  std::vector<QWidget*> hidden;
  for (QScrollBar* bar : findChildren<QScrollBar*>(Qt::FindDirectChildrenOnly))
    if (bar->isVisible()) {
      bar->hide();
      hidden.push_back(bar);
    }
  if (target != saved) resize(target);
  QImage picture = grab().toImage();
  if (target != saved) resize(saved);
  for (QWidget* bar : hidden) bar->show();
  return picture;
}

void TheChild::PageGDICalls(QPainter& dc, int width, int height) {
  const QImage picture = PagePicture(width, height);
  if (picture.isNull()) return;
  dc.save();
  dc.setRenderHint(QPainter::SmoothPixmapTransform, false);
  // The window keeps its proportions on the page: stretched to the page's
  // shape a round head prints as an egg and the text is squeezed.
  const QSize fitted =
      picture.size().scaled(std::max(1, width - 1), std::max(1, height - 1), Qt::KeepAspectRatio);
  dc.drawImage(QRect(QPoint(0, 0), fitted), picture);
  dc.restore();
}

bool TheChild::PrintSomePages() {
  std::unique_ptr<QPrinter> printer = GetPrinterDC();
  if (!printer) return true;
  QPainter painter;
  if (!painter.begin(printer.get())) return true;
  const QRect page = printer->pageLayout().paintRectPixels(printer->resolution());
  PageGDICalls(painter, page.width(), page.height());
  return !painter.end();
}

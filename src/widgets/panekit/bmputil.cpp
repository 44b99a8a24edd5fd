/*
 * Turns a picture, either grabbed from a window or handed in, into a device-independent bitmap and
 * delivers it to the clipboard or a file. Two process-wide depth codes steer the conversion:
 * InitNumColorsSave loads them from the settings, BitmapDlg changes them and stores them, and
 * CopyBmp2Clip and SaveBmp2File read one each when they run. Both of these go through
 * ConvertByCode, so a change to a depth there affects clipboard and file alike. CaptureAnImage
 * ignores the codes and builds its 32-bit file byte by byte. The print dialog is a separate
 * service with a replaceable function behind it.
 */
#include "widgets/panekit/bmputil.h"

#include <QApplication>
#include <QClipboard>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QLabel>
#include <QMimeData>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QVBoxLayout>
#include <cstring>

#include "platform/os/atomicfile.h"
#include "platform/os/folders.h"
#include "syscore/errors.h"
#include "syscore/msgbox.h"
#include "syscore/platformobject.h"
#include "syscore/window.h"
#include "widgets/panekit/palette.h"
#include "widgets/panekit/panekitmodule.h"
#include "widgets/widgetextras/dib.h"
#include "widgets/widgetextras/pmodule.h"

namespace {

int g_numColorsClip = panekit::kNumColorsDefault;
int g_numColorsFile = panekit::kNumColorsDefault;
// Empty until SetPrintDialog fills it; while it is empty, RunPrintDialog shows Qt's own dialog.
panekit::PrintDialogFn g_printDialog;

const char kSection[] = "BitmapOptions";
const char kKeyClip[] = "NumColorsClip";
const char kKeyFile[] = "NumColorsFile";
const char kMimeBitmap[] = "image/bmp";

// The text of a key of section "CopyBmp2Clip" of the library's message table.
std::string ClipText(const char* key) { return PaneKitModule()->GetMsg2("CopyBmp2Clip", key); }

// Message-table texts are passed as arguments, never as formats.
void Report(const char* function, QWidget* window, const std::string& text) {
  const MSWindow owner(window);
  NotifyNewError("BmpUtil", __LINE__, function, "", 3, 4, &owner, "%s", text.c_str());
}

// Raises two notices: the message-table text, then a fixed diagnostic with the window number. The
// mask keeps the low 31 bits of the window id, so the value printed with %d is never negative.
void ReportInvalidHandle(const char* function, QWidget* window) {
  Report(function, window, ClipText("InvalidHandler"));
  const MSWindow owner(window);
  NotifyNewError("BmpUtil", __LINE__, function, "", 1, 4, &owner, "Invalid bitmap handler %d - hwnd = %d", 0,
                 window ? static_cast<int>(window->winId() & 0x7fffffff) : 0);
}

// A null or hidden window gives a null image, which callers must test for. A rectangle without a
// positive width and height means the whole window.
QImage Capture(QWidget* window, const QRect& rect) {
  if (!window || !window->isVisible()) return {};
  QRect area = rect.isValid() ? rect : window->rect();
  return window->grab(area).toImage();
}

// Builds the file image as a 14-byte file header followed by the DIB block unchanged. A null
// handle gives an empty string, which is how a failed conversion reaches CopyBmp2Clip.
std::string FileBytes(HDIB dib) {
  if (!dib) return {};
  const size_t size = DIBBlockSize(dib);
  const char* header = LockDIB(dib);
  std::string bytes(14, '\0');
  const uint32_t total = static_cast<uint32_t>(14 + size);
  // The pixels start after the file header, the 40-byte info header and the palette. With a
  // palette of 64 bytes, for example, the offset is 14 + 40 + 64 = 118.
  const uint32_t offset = 14 + 40 + PaletteSize(header);
  bytes[0] = 'B';
  bytes[1] = 'M';
  // Both numbers are stored lowest byte first whatever the host's byte order: an offset of 118
  // (0x76) becomes 76 00 00 00 at bytes 10 to 13. Bytes 6 to 9 keep the zeros of the fill.
  for (int i = 0; i < 4; ++i) {
    bytes[2 + i] = static_cast<char>((total >> (8 * i)) & 0xFF);
    bytes[10 + i] = static_cast<char>((offset >> (8 * i)) & 0xFF);
  }
  bytes.append(header, size);
  return bytes;
}

}  // namespace

namespace panekit {

int GetNumColorsClip() { return g_numColorsClip; }
int GetNumColorsFile() { return g_numColorsFile; }
// The setters take any number. ConvertByCode copes with one outside 0-3, but code that uses it as
// an index must correct it first, as BitmapDlg::UpdateButtons does.
void SetNumColorsClip(int code) { g_numColorsClip = code; }
void SetNumColorsFile(int code) { g_numColorsFile = code; }

// The DIB of the picture for a depth code.
static HDIB ConvertByCode(const QImage& picture, int code) {
  // The caller owns the handle returned, and both callers put it in a UniqueDIB at once. Null
  // stands for a picture that could not be converted.
  if (picture.isNull()) return nullptr;
  DIBPalette shared;
  if (const std::vector<QColor>* pal = GetMyPal())
    for (const QColor& c : *pal) shared.append(c.rgb());
  // Covers both a missing palette and one with no entries, so the cases below that pass the shared
  // palette do not start from an empty one.
  if (shared.isEmpty()) shared = GetSystemPalette();
  switch (code) {
    case 0:
      // Threshold dithering sends each pixel to the closer of the two colours instead of
      // scattering dots, which keeps text and thin lines solid.
      return ChangeBitmapFormat(picture.convertToFormat(QImage::Format_Mono, Qt::ThresholdDither), 1, BI_RGB,
                                nullptr);
    case 1:
      // Sixteen colours: the standard table, the shared palette is larger.
      return ChangeBitmapFormat(picture, 4, BI_RLE4, nullptr);
    case 3:
      // No bit count or compression is requested here, unlike in the other cases. The conversion
      // to RGB32 drops any alpha channel first.
      return BitmapToDIB(picture.convertToFormat(QImage::Format_RGB32), &shared);
    // Takes code 2 and also every code outside 0-3, so an odd value from the settings still gives
    // a picture.
    default:
      return ChangeBitmapFormat(picture, 8, BI_RLE8, &shared);
  }
}

std::string BitmapFileBytes(const QImage& picture, int code) {
  widgetextras::UniqueDIB dib(ConvertByCode(picture, code));
  return FileBytes(dib.get());
}

// Hands back the function that was set before, so that a caller can put it back afterwards.
// Passing an empty function restores the built-in dialog.
PrintDialogFn SetPrintDialog(PrintDialogFn dialog) {
  PrintDialogFn previous = std::move(g_printDialog);
  g_printDialog = std::move(dialog);
  return previous;
}

bool RunPrintDialog(QPrinter& printer, QWidget* owner, int minPage, int maxPage) {
  // The replacement is asked before the check for windows, because it has to answer in runs where
  // no window can be shown.
  if (g_printDialog) return g_printDialog(printer, owner, minPage, maxPage);
  if (!syscore::CanShowWindows()) return false;
  QPrintDialog dialog(&printer, owner);
  // Printing to a PDF file stays offered: without it a machine with no printer
  // installed cannot print at all.
  QAbstractPrintDialog::PrintDialogOptions options = QAbstractPrintDialog::PrintCollateCopies |
                                                     QAbstractPrintDialog::PrintToFile |
                                                     QAbstractPrintDialog::PrintShowPageSize;
  // A minPage of 0 or less leaves the page range out of the dialog. The default arguments offer a
  // range from 1 to 1.
  if (minPage > 0) {
    options |= QAbstractPrintDialog::PrintPageRange;
    dialog.setMinMax(minPage, maxPage);
  }
  dialog.setOptions(options);
  return dialog.exec() == QDialog::Accepted;
}

std::string CaptureFilePath() {
  std::string folder = platform::DataHome() + "QexStudio/";
  // The folder is made on every call, so a caller can write to the returned path without preparing
  // it.
  platform::MakeDirs(folder);
  return folder + "captureqwsx.bmp";
}

}  // namespace panekit

void InitNumColorsSave(GenericPlatform* platform) {
  if (!platform) return;
  panekit::SetNumColorsClip(platform->ReadCfgInt(kSection, kKeyClip, panekit::kNumColorsDefault));
  panekit::SetNumColorsFile(platform->ReadCfgInt(kSection, kKeyFile, panekit::kNumColorsDefault));
}

int CopyBmp2Clip(QWidget* window, const QRect& rect, const QImage* bitmap) {
  // A bitmap that is handed in wins: the rectangle is then unused, and the window serves only as
  // owner of the error reports.
  const QImage picture = bitmap ? *bitmap : Capture(window, rect);
  if (picture.isNull()) {
    ReportInvalidHandle("CopyBmp2Clip", window);
    return 1;
  }
  const std::string bytes = panekit::BitmapFileBytes(picture, panekit::GetNumColorsClip());
  if (bytes.empty()) {
    ReportInvalidHandle("CopyBmp2Clip", window);
    return 1;
  }
  // The cast gives null when there is no application object or only a console one; the clipboard,
  // which needs a GUI application, is then not touched.
  auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
  QClipboard* clipboard = app ? QGuiApplication::clipboard() : nullptr;
  if (!clipboard) {
    Report("CopyBmp2Clip", window, ClipText("ErrorOpenClip"));
    return 1;
  }
  auto* data = new QMimeData;
  // The bitmap in the chosen depth, and the full picture for programs that
  // take images in other forms.
  data->setData(kMimeBitmap, QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())));
  data->setImageData(picture);
  // The clipboard takes ownership of the data object here, so it must not be deleted or used
  // afterwards.
  clipboard->setMimeData(data);
  // setMimeData returns no result, so success is judged by reading the clipboard back and looking
  // for the bitmap format.
  const QMimeData* now = clipboard->mimeData();
  if (!now || !now->hasFormat(kMimeBitmap)) {
    Report("CopyBmp2Clip", window, ClipText("ErrorCopying2Clip"));
    return 1;
  }
  return 0;
}

bool SaveBmp2File(QWidget* window, const QRect& rect, const char* path, int* error) {
  const QImage picture = Capture(window, rect);
  // A failed grab and a failed conversion both end as a null DIB and share one message.
  widgetextras::UniqueDIB dib(
      picture.isNull() ? nullptr : panekit::ConvertByCode(picture, panekit::GetNumColorsFile()));
  if (!dib) {
    Report("SaveBmp2File", window, ClipText("ErrorFormatConversion"));
    return false;
  }
  // A failed write raises no message here; the caller learns of it from the false result and from
  // error.
  return SaveDIB(dib.get(), path, error) == kSaveDIBWritten;
}

namespace {

void CaptureWarning(QWidget* window, const char* text) {
  platform::BoxRequest box;
  box.caption = "Error";
  box.text = text;
  box.icon = platform::BoxIcon::Warning;
  const MSWindow owner(window);
  syscore::ShowBox(box, &owner);
}

}  // namespace

int CaptureAnImage(QWidget* window) {
  if (!window) return 236;
  // Stays empty without a GUI application or a primary screen. The pixmap is then null too, and
  // the warning branch below handles it.
  QRect screenRect;
  if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance()); app && app->primaryScreen())
    screenRect = QRect(QPoint(0, 0), app->primaryScreen()->size());
  const QPixmap screen = screenRect.isEmpty() ? QPixmap() : CopyScreenToBitmap(screenRect);
  if (screen.isNull() || window->width() <= 0 || window->height() <= 0) {
    CaptureWarning(window, "StretchBlt has failed");
    return 236;
  }
  // The aspect ratio is ignored so that the picture fills the window size exactly. RGB32 takes 4
  // bytes a pixel, so each row is already a multiple of 4 bytes, as the format demands, and needs
  // no padding.
  const QImage image = screen.toImage()
                           .scaled(window->size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                           .convertToFormat(QImage::Format_RGB32);
  // Uncompressed 32 bits a pixel: file header, 40-byte header, rows bottom first.
  const uint32_t w = static_cast<uint32_t>(image.width());
  const uint32_t h = static_cast<uint32_t>(image.height());
  // For a window of 800 by 600 this is 1,920,000 bytes, and the file size written below is
  // 1,920,054.
  const uint32_t pixels = w * h * 4;
  // Fields not set below stay zero, among them the compression field, where zero means
  // uncompressed, and the palette count.
  std::string bytes(54, '\0');
  auto put32 = [&bytes](size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
  };
  bytes[0] = 'B';
  bytes[1] = 'M';
  put32(2, 54 + pixels);
  put32(10, 54);
  put32(14, 40);
  put32(18, w);
  // A positive height declares the rows as stored from the bottom up, so the sign here and the row
  // order of the loop below must change together.
  put32(22, h);
  // The plane count and the bits a pixel are 16-bit fields; both values fit the low byte, and the
  // high byte is already zero.
  bytes[26] = 1;
  bytes[28] = 32;
  put32(34, pixels);
  for (uint32_t r = 0; r < h; ++r)
    bytes.append(reinterpret_cast<const char*>(image.constScanLine(static_cast<int>(h - 1 - r))), w * 4);
  if (!platform::WriteFileAtomic(panekit::CaptureFilePath(), bytes)) {
    CaptureWarning(window, "Unable to write the captured image");
    return 216;
  }
  return 0;
}

// --- Graphic Options ------------------------------------------------------------------

BitmapDlg::BitmapDlg(QWidget* parent, GenericPlatform& platform)
    : PDialog(parent, kTemplateId, PaneKitModule()), m_platform(platform) {
  setWindowTitle(QStringLiteral("Graphic Options"));
  auto* layout = new QVBoxLayout(this);
  auto* choose =
      new QLabel(QStringLiteral("Choose the number of colors for Clipboard or File operations."), this);
  widgetextras::SetItemId(choose, kChooseText);
  layout->addWidget(choose);
  // The position in this list is the depth code, and the id arrays follow the same order. The
  // doubled ampersand shows as a single one, since Qt reads a lone one as a shortcut mark.
  const char* labels[4] = {"Black && White", "Compr. 16 col.", "Compr. 256 col.", "256 Colors"};
  auto group = [&](int id, const char* title, QRadioButton** buttons, const int* ids, bool clip) {
    auto* box = new QGroupBox(QString::fromLatin1(title), this);
    widgetextras::SetItemId(box, id);
    auto* inner = new QVBoxLayout(box);
    for (int i = 0; i < 4; ++i) {
      buttons[i] = new QRadioButton(QString::fromLatin1(labels[i]), box);
      widgetextras::SetItemId(buttons[i], ids[i]);
      inner->addWidget(buttons[i]);
      // The signal is clicked, which setChecked does not emit, so UpdateButtons can check buttons
      // from inside this handler without calling it again. The index and the flag are captured by
      // value because they are gone when a click arrives.
      connect(buttons[i], &QRadioButton::clicked, this, [this, i, clip] {
        if (clip)
          panekit::SetNumColorsClip(i);
        else
          panekit::SetNumColorsFile(i);
        UpdateButtons();
      });
    }
    return box;
  };
  auto* row = new QHBoxLayout;
  row->addWidget(group(kGroupClip, "Clipboard", m_clip, kClipIds, true));
  row->addWidget(group(kGroupFile, "File", m_file, kFileIds, false));
  layout->addLayout(row);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  // The help button of the dialog has no help behind it.
  QPushButton* help = buttons->addButton(QDialogButtonBox::Help);
  help->setEnabled(false);
  help->hide();
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  layout->addWidget(buttons);
  UpdateButtons();
}

BitmapDlg::~BitmapDlg() = default;

void BitmapDlg::SetupWindow() {
  PDialog::SetupWindow();
  // Pairs message keys with item ids, which must agree with kClipIds and kFileIds: 113, for
  // example, is kFileIds[2] and so belongs to code 2.
  const struct {
    const char* key;
    int id;
  } items[] = {{"IDBIT_RB_FILE256COLORS", 114}, {"IDBIT_RB_FILE_RLE8", 113},     {"IDBIT_RB_FILE_RLE4", 112},
               {"IDBIT_RB_FILEMONO", 111},      {"IDBIT_RB_CLIP256COLORS", 104}, {"IDBIT_RB_CLIP_RLE8", 103},
               {"IDBIT_RB_CLIP_RLE4", 102},     {"IDBIT_RB_CLIPMONO", 101},      {"IDBIT_RG_FILE", 202},
               {"IDBIT_RG_CLIPBOARD", 201},     {"IDBIT_ST_CHOOSE", 301}};
  for (const auto& item : items) SetDlgItemMsg(item.key, item.id);
  UpdateButtons();
}

// The codes index the button arrays, so they are corrected first: a stored 7 becomes 2. Both
// arrays must be filled by then, which is why the constructor calls this last.
void BitmapDlg::UpdateButtons() {
  if (panekit::GetNumColorsClip() < 0 || panekit::GetNumColorsClip() > 3) panekit::SetNumColorsClip(2);
  if (panekit::GetNumColorsFile() < 0 || panekit::GetNumColorsFile() > 3) panekit::SetNumColorsFile(2);
  m_clip[panekit::GetNumColorsClip()]->setChecked(true);
  m_file[panekit::GetNumColorsFile()]->setChecked(true);
}

// Takes the codes from the checked buttons, then stores both. Cancel does not come through here,
// so a code already changed by a click is neither stored nor set back by this class.
void BitmapDlg::accept() {
  for (int i = 0; i < 4; ++i)
    if (m_clip[i]->isChecked()) {
      panekit::SetNumColorsClip(i);
      break;
    }
  for (int i = 0; i < 4; ++i)
    if (m_file[i]->isChecked()) {
      panekit::SetNumColorsFile(i);
      break;
    }
  m_platform.WriteCfgInt(kSection, kKeyClip, panekit::GetNumColorsClip());
  m_platform.WriteCfgInt(kSection, kKeyFile, panekit::GetNumColorsFile());
  PDialog::accept();
}

#pragma once
#include <QImage>
#include <QRect>
#include <functional>
#include <memory>
#include <string>

#include "widgets/widgetextras/pdialog.h"

class GenericPlatform;
class QPrinter;
class QRadioButton;
class QWidget;

// How pictures of data windows leave the program: to the clipboard as a
// device-independent bitmap, to a ".bmp" file, as SVG, to the printer.
//
// Two colour-depth codes, one for the clipboard and one for files, both stored
// in the platform settings (section "BitmapOptions", keys "NumColorsClip" and
// "NumColorsFile", default 2): 0 black and white (1 bit), 1 sixteen colours
// RLE4-compressed, 2 256 colours RLE8-compressed, 3 the bitmap's own depth.
// Any other code converts as 2.
namespace panekit {

constexpr int kNumColorsDefault = 2;
int GetNumColorsClip();
int GetNumColorsFile();
void SetNumColorsClip(int code);
void SetNumColorsFile(int code);

// The ".bmp" file bytes (file header and DIB) of the picture in the code's
// depth; empty when it cannot be converted.
std::string BitmapFileBytes(const QImage& picture, int code);

// The print dialog: asks the user for printer, range and copies. Replaceable so
// that batch runs and tests can answer it; the default says no where no one
// can answer. True when the user chose to print.
using PrintDialogFn = std::function<bool(QPrinter& printer, QWidget* owner, int minPage, int maxPage)>;
PrintDialogFn SetPrintDialog(PrintDialogFn dialog);
bool RunPrintDialog(QPrinter& printer, QWidget* owner, int minPage = 1, int maxPage = 1);

// Where CaptureAnImage writes: "captureqwsx.bmp" in the user's data folder.
std::string CaptureFilePath();

}  // namespace panekit

// Reads both codes from the settings; a null platform changes nothing.
void InitNumColorsSave(GenericPlatform* platform);

// Puts the picture of the window's area (or the bitmap given) on the clipboard
// as a bitmap in the clipboard's depth; 0 on success, 1 on failure (reported).
int CopyBmp2Clip(QWidget* window, const QRect& rect, const QImage* bitmap = nullptr);
// Writes the window's area to a bitmap file in the file depth; true when
// written. A failed write gives error (when given) the system's error number.
bool SaveBmp2File(QWidget* window, const QRect& rect, const char* path, int* error = nullptr);
// A picture of the screen, stretched into the window's client area, written as
// an uncompressed 32-bit bitmap to CaptureFilePath(). 0 on success; 236 when
// the screen cannot be read, 216 when the file cannot be written.
int CaptureAnImage(QWidget* window);

// "Graphic Options": the colour depth of clipboard and file bitmaps. The radio
// buttons set the codes at once; OK also stores both in the settings.
class BitmapDlg : public PDialog {
 public:
  static constexpr int kTemplateId = 1466;
  static constexpr int kClipIds[4] = {101, 102, 103, 104};
  static constexpr int kFileIds[4] = {111, 112, 113, 114};
  static constexpr int kGroupClip = 201;
  static constexpr int kGroupFile = 202;
  static constexpr int kChooseText = 301;

  BitmapDlg(QWidget* parent, GenericPlatform& platform);
  ~BitmapDlg() override;

  void SetupWindow() override;
  void accept() override;
  // Checks the buttons of the two codes (a code outside 0-3 becomes 2 first).
  void UpdateButtons();

 private:
  GenericPlatform& m_platform;
  QRadioButton* m_clip[4] = {};
  QRadioButton* m_file[4] = {};
};

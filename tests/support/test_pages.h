#pragma once
// Printed and previewed pages as pictures, for the tests that compare what
// File > Print puts on paper with what File > Print Preview shows.
#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QImage>
#include <QLineEdit>
#include <QPrintDialog>
#include <QRect>
#include <QTimer>
#include <functional>
#include <string>

#include "studio/printout.h"
#include "support/test_modal.h"
#include "support/test_support.h"

namespace qextest {

// The first page of a PDF file drawn at `dpi` (by pdftoppm); null when it
// cannot be drawn.
inline QImage PdfPicture(std::string const& pdf, int dpi) {
  CommandOutput("pdftoppm -r " + std::to_string(dpi) + " -png -singlefile '" + pdf + "' '" + pdf + "'");
  return QImage(QString::fromStdString(pdf + ".png"));
}

// The box around the pixels darker than `gray` (0-255), leaving out the
// picture's outer `margin` pixels (a frame around a page).
inline QRect InkBox(QImage const& page, int gray = 235, int margin = 2) {
  QRect ink;
  for (int y = margin; y < page.height() - margin; ++y)
    for (int x = margin; x < page.width() - margin; ++x)
      if (qGray(page.pixel(x, y)) < gray) ink |= QRect(x, y, 1, 1);
  return ink;
}

// Opens the print preview by `open` (a menu action, a command) and returns the
// page it shows, or a null picture when no preview opened. `whileOpen` runs
// with the preview still open. The preview is closed in every case.
inline QImage PreviewPicture(std::function<void()> const& open,
                             std::function<void(PreviewWindow&)> const& whileOpen = {}) {
  QImage shown;
  QTimer::singleShot(0, [&] {
    if (PreviewWindow* preview = PreviewWindow::Current()) {
      shown = preview->Page()->grab().toImage();
      if (whileOpen) whileOpen(*preview);
      preview->close();
    }
  });
  QTimer::singleShot(10000, [] {
    if (PreviewWindow* preview = PreviewWindow::Current()) preview->close();
  });
  open();
  // A command that opened nothing leaves the first timer waiting: it runs
  // here, while what it fills is still alive.
  QCoreApplication::processEvents();
  return shown;
}

// The print dialog that `print` opens, answered as a user without a printer
// does: "Print to File (PDF)" and a file name. False when no PDF is offered.
inline bool PrintToPdf(std::function<void()> const& print, std::string const& pdf) {
  InteractiveScope interactive;
  bool offered = false;
  AnswerLater<QPrintDialog>([&](QPrintDialog* dialog) {
    auto* printers = dialog->findChild<QComboBox*>("printers");
    int const item = printers ? printers->findText("PDF", Qt::MatchContains) : -1;
    offered = item >= 0;
    if (!offered) return dialog->reject();
    printers->setCurrentIndex(item);
    auto* file = dialog->findChild<QLineEdit*>("filename");
    if (file) file->setText(QString::fromStdString(pdf));
    dialog->accept();
  });
  print();
  QApplication::processEvents();
  return offered;
}

}  // namespace qextest

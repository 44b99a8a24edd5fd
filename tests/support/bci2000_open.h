#pragma once
// The questions a BCI2000 recording asks as it opens through a program's own open dialog: the
// sensor list, the speller encoder, then the input form.
#include <QDialog>
#include <QFileDialog>
#include <QPushButton>
#include <functional>
#include <string>

#include "support/test_modal.h"

namespace qextest {

// The input form's OK (a form without one is closed).
inline void PressBci2000InputOk(QDialog* input) {
  if (QPushButton* ok = input->findChild<QPushButton*>("BitBtnOk"))
    ok->click();
  else
    input->reject();
}

// Once the recording's file is chosen: the sensor list (the file at `sensors`, none when empty),
// the encoder (the file at `encoder`, none when empty), then `input` on the input form.
inline void AnswerBci2000Questions(std::string const& sensors,
                                   std::function<void(QDialog*)> input = PressBci2000InputOk,
                                   std::string const& encoder = "") {
  AnswerLater<QFileDialog>([sensors, input, encoder](QFileDialog* list) {
    if (sensors.empty()) {
      static_cast<QDialog*>(list)->reject();
    } else {
      SelectFile(list, sensors);
      static_cast<QDialog*>(list)->accept();
    }
    AnswerLater<QFileDialog>([input, encoder](QFileDialog* dialog) {
      if (encoder.empty()) {
        static_cast<QDialog*>(dialog)->reject();
      } else {
        SelectFile(dialog, encoder);
        static_cast<QDialog*>(dialog)->accept();
      }
      AnswerLater<QDialog>(input);
    });
  });
}

// The program's open dialog answered with the recording at `path`, then its questions as above
// without a sensor list.
inline void AnswerBci2000Open(std::string const& path, std::function<void(QDialog*)> input = PressBci2000InputOk,
                              std::string const& encoder = "") {
  AnswerLater<QFileDialog>([path, input, encoder](QFileDialog* open) {
    SelectFile(open, path);
    static_cast<QDialog*>(open)->accept();
    AnswerBci2000Questions("", input, encoder);
  });
}

}  // namespace qextest

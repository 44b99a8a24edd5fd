#pragma once
// The road to a spectrum shared by both viewers' tests: the Spectra Manager
// that a spectrum window asks for as it comes up, answered as a user does.

#include <QPushButton>
#include <QString>

#include "psdkit/macroforms.h"
#include "support/test_modal.h"

namespace rawtest {

// The push button of the form whose text (without its mnemonic) is `text`, or null.
inline QPushButton* ButtonOf(QWidget* form, QString const& text) {
  for (QPushButton* b : form->findChildren<QPushButton*>())
    if (b->text().remove('&') == text) return b;
  return nullptr;
}

// The Spectra Manager answered with its OK as it comes up: the default macro.
inline void AcceptSpectraManager(bool* asked) {
  qextest::AnswerLater<TFormMacroSpectra>([asked](TFormMacroSpectra* manager) {
    *asked = true;
    ButtonOf(manager, "OK")->click();
  });
}

}  // namespace rawtest

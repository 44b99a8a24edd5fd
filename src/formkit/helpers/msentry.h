#pragma once
// A box that shows a count of samples in milliseconds beside the count's own
// box, and takes milliseconds typed into it: on Return or on leaving the box
// the count becomes the nearest whole number of samples at the rate, and the
// box shows that count in milliseconds again. A text that is not a number, or
// a time whose count lies outside what the count's box takes, is refused in
// words naming the field, and the box shows the value in force again.

#include <QString>
#include <functional>

class QLineEdit;
class QSpinBox;

namespace formkit {

class TypedEntry;

// `rate` gives the sampling rate in force (Hz); `show` puts the count in
// force into the box, as the form writes it. The box is made editable and owns
// what watches it.
TypedEntry* TakeTypedMilliseconds(QLineEdit* box, QSpinBox* samples, QString const& field,
                                  std::function<unsigned()> rate, std::function<void()> show);

}  // namespace formkit

#include "formkit/helpers/msentry.h"

#include <QLineEdit>
#include <QSpinBox>
#include <QWidget>
#include <cmath>
#include <string>
#include <utility>

#include "formkit/helpers/numbertext.h"
#include "formkit/helpers/typedentry.h"
#include "platform/os/msgsink.h"

namespace formkit {

TypedEntry* TakeTypedMilliseconds(QLineEdit* box, QSpinBox* samples, QString const& field,
                                  std::function<unsigned()> rate, std::function<void()> show) {
  box->setReadOnly(false);
  auto commit = [box, samples, field, rate = std::move(rate), show = std::move(show)](
                    QString const& text, platform::BoxRequest& why) {
    why.caption = box->window()->windowTitle().toStdString();
    why.icon = platform::BoxIcon::Warning;
    const std::string typed = text.trimmed().toStdString();
    const unsigned sr = rate();
    double ms = 0.0;
    if (!ParseNumber(text, ms)) {
      why.text = field.toStdString() + ": \"" + typed + "\" is not a number of milliseconds.";
    } else if (sr == 0) {
      why.text =
          field.toStdString() + ": milliseconds cannot be turned into samples without a sampling rate.";
    } else {
      const double count = std::round(ms * sr / 1000.0);
      if (count >= samples->minimum() && count <= samples->maximum()) {
        samples->setValue(static_cast<int>(count));
        // The count may not have changed (a time within the same sample).
        show();
        return true;
      }
      // To the microsecond, as the boxes show times.
      const auto msOf = [sr](int n) {
        return GeneralText(std::round(n * 1000000.0 / sr) / 1000.0).toStdString();
      };
      why.text = field.toStdString() + ": " + typed + " ms is out of range at " + std::to_string(sr) +
                 " Hz. Type from " + msOf(samples->minimum()) + " to " + msOf(samples->maximum()) + " ms.";
    }
    show();
    return false;
  };
  return new TypedEntry(box, std::move(commit));
}

}  // namespace formkit

/*
 * Writes numbers in the user's locale, reads them back and reports a text that did not read. The
 * fixed and grouped formats share one routine and differ only in its grouping flag. No state is
 * kept: each call builds its own QLocale, so a changed default locale takes effect at the next
 * call.
 */
#include "formkit/helpers/numbertext.h"

#include <QLocale>
#include <algorithm>
#include <cmath>

#include "formkit/formkit.h"
#include "syscore/msgbox.h"
#include "syscore/window.h"
#include "widgets/widgetextras/pmodule.h"

namespace formkit {

namespace {

QString Fixed(double value, int precision, int digits, bool grouped) {
  QLocale locale;
  locale.setNumberOptions(grouped ? QLocale::DefaultNumberOptions : QLocale::OmitGroupSeparator);
  // Infinity and NaN have no count of digits, so they leave before the logarithm.
  if (!std::isfinite(value)) return locale.toString(value);
  // The floor of log10 plus one counts the digits before the point: 1234.56 gives 3 + 1 = 4, so at
  // precision 3 it is written as 1.23E+03.
  if (value != 0.0 && std::floor(std::log10(std::fabs(value))) + 1 > precision)
    return locale.toString(value, 'E', precision - 1);
  // Rounded to the significant digits first, so that 1234.56 at five digits
  // shows 1234.60 with two decimals.
  const double rounded = QString::number(value, 'g', precision).toDouble();
  QString text = locale.toString(rounded, 'f', digits);
  // A small negative number that rounds to zero at these decimals shows as
  // 0.00, not -0.00.
  if (text.startsWith(locale.negativeSign()) &&
      !std::any_of(text.begin(), text.end(), [](QChar c) { return c.isDigit() && c != u'0'; }))
    text.remove(0, locale.negativeSign().size());
  return text;
}

}  // namespace

QString FixedText(double value, int precision, int digits) { return Fixed(value, precision, digits, false); }

QString GroupedText(double value, int precision, int digits) { return Fixed(value, precision, digits, true); }

QString GeneralText(double value) {
  QLocale locale;
  locale.setNumberOptions(QLocale::OmitGroupSeparator);
  return locale.toString(value, 'g', 15);
}

bool ParseNumber(QString const& text, double& value) {
  const QString t = text.trimmed();
  if (t.isEmpty()) return false;
  bool ok = false;
  const double v = QLocale().toDouble(t, &ok);
  // QLocale also reads "inf" and "nan" as numbers; the finite test refuses them before value is
  // written.
  if (!ok || !std::isfinite(v)) return false;
  value = v;
  return true;
}

void ShowNotANumber(QWidget* owner, QString const& text) {
  platform::BoxRequest box;
  box.caption = FormKitModule()->GetMsg2("Global", "Error");
  box.text = "\"" + text.toStdString() + "\" " + FormKitModule()->GetMsg2("Global", "is not a valid number");
  box.icon = platform::BoxIcon::Critical;
  MSWindow window(owner);
  syscore::ShowBox(box, &window);
}

}  // namespace formkit

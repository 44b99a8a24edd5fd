/*
 * Brings the spellings of a unit to one UTF-8 form, then matches that form against the voltage
 * units to find the factor to microvolts.
 */
#include "formats/common/units.h"

#include "tracecore/recording/sensorcodes.h"

namespace qexdrv {

namespace {
constexpr char kMicro[] = "\xC2\xB5";
}

std::string Utf8Unit(std::string_view text) {
  while (!text.empty() && static_cast<unsigned char>(text.front()) <= ' ') text.remove_prefix(1);
  while (!text.empty() && static_cast<unsigned char>(text.back()) <= ' ') text.remove_suffix(1);
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    // A B5 after a byte of 0x80 or more is the tail of a UTF-8 character, so it is copied as it
    // stands.
    const bool afterAscii = i == 0 || static_cast<unsigned char>(text[i - 1]) < 0x80;
    if (text[i] == '\xB5' && afterAscii) {
      out += kMicro;
    } else if (text.substr(i, 2) == "\xCE\xBC") {
      out += kMicro;
      ++i;
    } else {
      out.push_back(text[i]);
    }
  }
  return out;
}

// The match is case-sensitive. A value of 0.5 in "mV" is shown as 0.5 x 1000 = 500 µV.
ShownUnit ShownUnitOf(std::string_view field) {
  const std::string unit = Utf8Unit(field);
  const std::string micro = std::string(kMicro) + "V";
  if (unit == micro || unit == "uV") return {micro, 1.0};
  if (unit == "V") return {micro, 1e6};
  if (unit == "mV") return {micro, 1e3};
  if (unit == "nV") return {micro, 1e-3};
  return {unit, 1.0};
}

bool IsVoltageType(int type) {
  return type == tracecore::TypeCode::EEG || type == 0x40000 || type == 0x40002 || type == 0x40003 ||
         type == 0x40004;
}

}  // namespace qexdrv

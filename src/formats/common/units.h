#pragma once
// The unit a signal is shown in. The viewer, its measures and its scales take
// every voltage in microvolts, so a driver brings a channel stored in V, mV,
// µV or nV to µV with the factor returned here; any other unit (°C, bpm, a
// code without unit) is kept as the file gives it.

#include <string>
#include <string_view>

namespace qexdrv {

// The unit of every voltage the suite holds.
inline constexpr char const* kMicrovolts = "\xC2\xB5V";

struct ShownUnit {
  std::string unit;     // UTF-8; "µV" for every voltage
  double factor = 1.0;  // file value x factor = shown value
};

// The micro sign in UTF-8 whether the file wrote it in Latin-1 (a byte B5 after
// no UTF-8 lead byte) or as the Greek mu; blanks around the text dropped.
std::string Utf8Unit(std::string_view text);

// The shown unit of a file's unit text. An empty text stays empty (what it
// means is the format's own rule).
ShownUnit ShownUnitOf(std::string_view unit);

// Whether a sensor of the type holds a voltage: EEG and the polygraphic
// voltages (EOG, EMG, ECG), whose values the suite keeps in microvolts. A
// writer gives such a sensor without a unit µV; any other (a sleep
// recording's "Event marker", a state, a sensor of no known type) keeps the
// unit it has, none included, and its values as they are.
bool IsVoltageType(int type);

}  // namespace qexdrv

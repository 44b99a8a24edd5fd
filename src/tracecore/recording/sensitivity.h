#pragma once
// The sensitivity steps of a channel as its unit names them: the steps are
// numbers of the channel's unit per millimetre, labelled in microvolts for a
// voltage and in femtotesla (with atto- and picotesla) for a MEG channel.

#include <string>

class ChnType;

namespace Sens {

// The label of a step for a channel shown in `unit` (UTF-8): the table's for
// microvolts (and no unit), the same numbers in aT, fT and pT for femtotesla,
// else the step's value followed by "unit/mm". Empty for a step outside the
// table.
std::string PageHeightText(int step, std::string const& unit);

// The unit a channel is shown in: its active sensor's, else its reference's;
// empty without sensors.
std::string ChannelUnit(ChnType const& channel);

}  // namespace Sens

#include "formats/common/cutshort.h"

#include "platform/os/numconv.h"
#include "syscore/warnbox.h"

namespace formats {

std::string CutShortText(std::string const& file, long long held, long long declared, char const* what,
                         double seconds) {
  return file + " holds " + std::to_string(held) + " of the " + std::to_string(declared) + " " + what +
         " its header declares: the file is cut short. It opens with the " +
         platform::FormatDouble(seconds, 6) + " s it holds.";
}

void TellCutShort(std::string const& text) { syscore::ShowWarning("Warning!", text); }

}  // namespace formats

/*
 * Composes the cut-short notice and passes messages on: the notice goes straight to a warning box,
 * an open note to tracecore with its recording.
 */
#include "formats/common/cutshort.h"

#include <utility>

#include "platform/os/numconv.h"
#include "syscore/warnbox.h"
#include "tracecore/recording/openfailure.h"

namespace formats {

std::string CutShortText(std::string const& file, long long held, long long declared, char const* what,
                         double seconds) {
  // `what` must not be null: it is appended to a std::string.
  return file + " holds " + std::to_string(held) + " of the " + std::to_string(declared) + " " + what +
         " its header declares: the file is cut short. It opens with the " +
         platform::FormatDouble(seconds, 6) + " s it holds.";
}

void TellCutShort(std::string const& text) { syscore::ShowWarning("Warning!", text); }

void AddOpenNote(FileInfo const* recording, std::string text) {
  tracecore::AddOpenNote(recording, std::move(text));
}

}  // namespace formats

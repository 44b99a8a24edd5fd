/*
 * Turns the encoder's numeric read result into a sentence for the user, where an empty string
 * means that the encoder can be used.
 */
#include "formkit/speller/encoderfile.h"

#include "platform/os/folders.h"
#include "platform/vxengine/encoder.h"

namespace formkit {

std::string ReadEncoderFile(Vx::TEncoder& encoder, std::string const& path) {
  switch (encoder.Read(path.c_str())) {
    case 0:
      // A successful read is not enough: a null or empty LSA or SSA is also reported as unusable.
      if (!encoder.GetLSA() || encoder.GetLSA()->size() == 0 || !encoder.GetSSA() ||
          encoder.GetSSA()->size() == 0)
        return "It holds no symbols: an encoder file names its logical symbols (the triggers) and its "
               "semantic symbols (the asked ones).";
      return {};
    case -1: {
      const std::string why = platform::UnreadableReason(path);
      return "It cannot be read" + (why.empty() ? std::string(".") : ": " + why + ".");
    }
    default:
      return "It is not an encoder file: an encoder is an XML document whose <encoder> element holds its "
             "alphabets and codes, and this file holds none, or a damaged one.";
  }
}

}  // namespace formkit

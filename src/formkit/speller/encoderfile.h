#pragma once
// Reading an encoder file that the user chose: what is wrong with a file that
// is no usable encoder, in words, so that the encoder in use is kept.

#include <string>

namespace Vx {
class TEncoder;
}

namespace formkit {

// Reads the file into the encoder; empty when it holds a usable encoder,
// else why it does not ("It cannot be read: ...", "It is not an encoder
// file: ...", "It holds no symbols: ...").
std::string ReadEncoderFile(Vx::TEncoder& encoder, std::string const& path);

}  // namespace formkit

// The Infomax ICA console program: reads the keyword script named by its one
// argument, decomposes the data file and writes the weights and sphere files.
// Exit status 0 on success; 1 for a script error, 2 for a data-file error, 3
// when the decomposition failed, 4 when an output could not be written.
#include <clocale>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "platform/infomax/infomax.h"
#include "platform/os/atomicfile.h"
#include "platform/os/numconv.h"
#include "platform/os/programinfo.h"

namespace {

// Text output, one value per line in component order, unlike the binary matrix files. The whole
// text is built first and handed over in a single call; an empty vector gives an empty file.
bool WriteVector(std::string const& path, std::vector<double> const& v) {
  std::string text;
  for (double x : v) text += platform::FormatDouble(x, 9) + "\n";
  return platform::WriteFileAtomic(path, text);
}

// What the program does, for a person who starts it without its script.
constexpr char kUsage[] =
    "usage: ica32 SCRIPT\n"
    "\n"
    "Infomax independent-component analysis (logistic, or extended for sub-Gaussian sources) of\n"
    "the samples that a keyword script names. ComponentSplitter writes the script and starts\n"
    "ica32 with it; ica32 SCRIPT runs as well on its own.\n"
    "\n"
    "The script holds one keyword and its value a line, separated by blanks or a tab:\n"
    "  datafile PATH       the samples: 32-bit floats, every channel of a sample, sample by sample\n"
    "  chans N             the number of channels\n"
    "  datalength N        the number of samples\n"
    "  weightsoutfile PATH where the weights go\n"
    "and, when wanted: spherefile, weightsinfile (weights to start from), biasfile, signfile,\n"
    "sphering, bias, posact, verbose, wait (on or off), extended, pca, blocksize, maxsteps,\n"
    "lrate, stop, annealstep, annealdeg and momentum.\n"
    "\n"
    "The weights and the sphering matrix are written as N x N 32-bit floats, column by column.\n"
    "Exit status: 0 done; 1 no script or a wrong one; 2 a data or weights file that cannot be\n"
    "used; 3 the decomposition failed (rank-deficient data); 4 an output file not written.\n";

}  // namespace

int main(int argc, char** argv) {
  // Help is looked for at every position and before the argument count is checked, so it also
  // answers beside a script name, with status 0.
  for (int i = 1; i < argc; ++i)
    if (std::string(argv[i]) == "--help" || std::string(argv[i]) == "-h") {
      std::cout << kUsage << "\nIts page: " << platform::ProgramDocPath("ica32") << "\n";
      return 0;
    }
  // A negative answer means there was nothing to answer and the run goes on; zero or more is the
  // exit status.
  if (const int answered = platform::AnswerInfoOptions(argc, argv); answered >= 0) return answered;
  // Run formats its step lines with snprintf, whose decimal mark follows this locale category.
  std::setlocale(LC_NUMERIC, "C");
  if (argc != 2) {
    std::cerr << kUsage;
    return 1;
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    std::cerr << "ica32: cannot read the script " << argv[1] << "\n";
    return 1;
  }
  std::ostringstream text;
  text << in.rdbuf();
  infomax::Script script;
  std::string error;
  if (!infomax::ParseScript(text.str(), script, error)) {
    std::cerr << "ica32: " << argv[1] << ": " << error << "\n";
    return 1;
  }
  // ParseScript has already refused counts below 1, so neither cast can wrap.
  const size_t n = static_cast<size_t>(script.chans), frames = static_cast<size_t>(script.frames);
  std::vector<double> data;
  // The file runs sample by sample, but data comes back as one row per channel: with 2 channels
  // and 3 samples, file value 3 (sample 1, channel 1) lands at index 1 * 3 + 1 = 4. Values beyond
  // n * frames are not read.
  int rc = infomax::ReadDataFile(script.datafile, n, frames, data);
  if (rc != 0) {
    std::cerr << "ica32: " << script.datafile
              << (rc == -1   ? ": cannot be read\n"
                  : rc == -2 ? ": holds fewer samples than the script names\n"
                             : ": holds values that are not finite\n");
    return 2;
  }
  std::vector<double> initial;
  // The size must match exactly: 32 channels need 4 * 32 * 32 = 4096 bytes. Without a file name,
  // initial stays empty and training starts from the identity.
  if (!script.weightsinfile.empty() && infomax::ReadMatrixFile(script.weightsinfile, n, initial) != 0) {
    std::cerr << "ica32: " << script.weightsinfile << ": not a " << n << " x " << n << " weights file\n";
    return 2;
  }
  infomax::Result result;
  // Each step is told at once, so that a caller can follow the training.
  infomax::LineSink say;
  // When verbose is off the sink stays empty, which also drops the restart messages.
  if (script.verbose) say = [](std::string const& line) { std::cout << line << std::endl; };
  rc = infomax::Run(script, data, initial.empty() ? nullptr : &initial, result, nullptr, say);
  if (rc != 0) {
    std::cerr << (rc == -3 ? "ica32: the data are rank-deficient\n" : "ica32: the decomposition failed\n");
    return 3;
  }
  // The weights apply to sphered data, so activations of the centred channels need weights times
  // sphere.
  bool ok = infomax::WriteMatrixFile(script.weightsoutfile, n, result.weights);
  // After a failed write the later files are skipped; those already written stay.
  if (!script.spherefile.empty()) ok = ok && infomax::WriteMatrixFile(script.spherefile, n, result.sphere);
  if (!script.biasfile.empty()) ok = ok && WriteVector(script.biasfile, result.bias);
  if (!script.signfile.empty()) ok = ok && WriteVector(script.signfile, result.signs);
  if (!ok) {
    std::cerr << "ica32: an output file could not be written\n";
    return 4;
  }
  // Steps count from the last restart only.
  if (script.verbose) std::cout << "done after " << result.steps << " steps\n";
  return 0;
}

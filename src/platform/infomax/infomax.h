#pragma once
// Our stand-in for the external Infomax ICA console program: the keyword
// script it reads, the headerless float files it exchanges with the
// component-analysis tool, and the logistic (or extended) Infomax itself.
//
// Files: the data file holds, sample after sample, one 32-bit float for each
// channel; the weights and sphere files hold an n x n matrix of 32-bit floats
// stored column by column (value k belongs to row k mod n, column k div n).
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace infomax {

struct Script {
  std::string datafile;
  long chans = 0;
  long frames = 0;  // "datalength"
  std::string weightsoutfile;
  std::string spherefile;
  bool sphering = true;
  bool bias = true;
  // 0 off; N > 0 the kurtosis estimated every N blocks, then half as often each time the signs of the
  // components held for 25 estimates in a row; N < 0 -N fixed sub-Gaussian
  long extended = 0;
  long pca = 0;       // 0: all components
  std::string weightsinfile;
  double lrate = 0;    // 0: the default for the channel count
  long blocksize = 0;  // 0: the default for the length
  double stop = 1e-6;
  long maxsteps = 512;
  bool posact = true;
  double annealstep = 0;  // 0: 0.9, or 0.98 with extended
  double annealdeg = 60;
  double momentum = 0;
  bool verbose = true;
  std::string biasfile;
  std::string signfile;
  bool wait = false;
};

// Reads the script text: one "keyword value" line each (blank or tab between),
// empty lines and lines starting with '#' ignored. False with a message naming
// the line for an unknown keyword, a value that is not a number or not "on"/
// "off", a missing required keyword (datafile, chans, datalength,
// weightsoutfile) or a size out of range.
bool ParseScript(std::string const& text, Script& script, std::string& error);

// A square matrix from a file's bytes: exactly 4 n^2 bytes, column by column
// into a row-major result. False for any other size.
bool MatrixFromBytes(std::string const& bytes, size_t n, std::vector<double>& rowMajor);
// The same from a file: 0; -1 when it cannot be read; -2 for the wrong size.
int ReadMatrixFile(std::string const& path, size_t n, std::vector<double>& rowMajor);
// Writes the row-major n x n matrix column by column (a temporary file renamed
// over the target). False on failure.
bool WriteMatrixFile(std::string const& path, size_t n, std::vector<double> const& rowMajor);

// The data file as chans rows of frames values (sample-major on disk). 0; -1
// when it cannot be read; -2 when it holds fewer than 4 * chans * frames
// bytes; -3 for a value that is not finite.
int ReadDataFile(std::string const& path, size_t chans, size_t frames, std::vector<double>& data);

struct Result {
  std::vector<double> weights;  // n x n, row-major
  std::vector<double> sphere;   // n x n, row-major
  std::vector<double> bias;     // n
  std::vector<double> signs;    // n, +1 or -1 (extended)
  int steps = 0;
};

using LineSink = std::function<void(std::string const&)>;

// Runs Infomax on chans x frames data (changed in place: centred and sphered).
// 0; -1 for bad sizes or options; -2 when the weights blow up even at the
// smallest learning rate; -3 for a rank-deficient covariance. Messages go to
// `log` when it is not null, and each to `lines` as soon as it is made.
int Run(Script const& script, std::vector<double>& data, std::vector<double> const* initialWeights,
        Result& result, std::string* log, LineSink const& lines = {});

}  // namespace infomax

#pragma once
// The encoder (".enc") and matrix (".cm") files of the speller tools' working
// folder, read once each, in file-name order.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/vxengine/confusionmatrix.h"
#include "platform/vxengine/encoder.h"

namespace speller {

template <class T>
struct Loaded {
  std::unique_ptr<T> object;
  std::string fileName;  // name and extension
};

// Every "*.enc" file of the folder read into an encoder; a file that cannot
// be read is passed to onError (when given) and left out.
std::vector<Loaded<Vx::TEncoder>> ScanEncoders(const std::string& folder,
                                               const std::function<void(const std::string&)>& onError = {});
// The same for "*.cm" matrix files.
std::vector<Loaded<Vx::ConfusionMatrix>> ScanMatrices(
    const std::string& folder, const std::function<void(const std::string&)>& onError = {});
// The error and abstention shares of a matrix in percent; false when it has no trials.
bool ErrorShares(const Vx::ConfusionMatrix& cm, double& errorPercent, double& abstentionPercent);

}  // namespace speller

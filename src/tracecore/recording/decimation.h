#pragma once
// How a block of samples becomes one stored value when samples are written at a
// lower rate than they were read.

namespace Signal {
namespace Decimation {

enum Mode : int {
  First = 0,         // the block's first sample
  Mean = 1,          // the block's mean
  Median = 2,        // rank floor(f/2), counted from 0, of the block sorted ascending
  Minimum = 3,       // the smallest value
  Maximum = 4,       // the largest value
  MinMagnitude = 5,  // the signed sample of the smallest absolute value
  MaxMagnitude = 6,  // the signed sample of the largest absolute value
};

}  // namespace Decimation
}  // namespace Signal

#pragma once
// The engine under the recursive filters: a cascade of second-order sections
// run over the float samples of one or many channels, forwards or forwards and
// then backwards (zero phase), every pass from rest, in double precision.
//
// Section convention (as every recursive filter of the suite): out[i] =
// a0 in[i] + a1 in[i-1] + a2 in[i-2] + b1 out[i-1] + b2 out[i-2], summed in
// that order, terms before the first sample being 0. A first-order section
// has a2 = b2 = 0 and gives the same numbers as its own two-term recursion.
//
// Channels are filtered four at a time, one channel a lane of a vector, each
// lane with its own cascade's coefficients (channels of different cascades
// share a vector when their cascades have as many sections and their blocks
// the same length), so every channel gets exactly the numbers it would get
// alone; a lone channel keeps one double a value, its sections side by side
// in the lanes of a vector (skewed by whole blocks, so they do not wait for
// each other); zero phase on one thread (a page) takes two groups of four at
// a time, section by section over the block, so that two independent
// recursions share the processor; long work of many channels is shared among
// a few threads.
// Zero phase needs the forward pass of a block in double before the backward
// pass: that scratch is bounded (long blocks are taken in chunks from the
// end, each chunk's forward pass made again from the state noted at its
// start) and kept from call to call, instead of being allocated anew for
// every sensor of every call.

#include <cstddef>
#include <vector>

namespace tracecore {

struct Biquad {
  double a0 = 1.0, a1 = 0.0, a2 = 0.0, b1 = 0.0, b2 = 0.0;
  bool operator==(Biquad const&) const = default;
};

struct SectionCascade {
  std::vector<Biquad> sections;  // applied in order
  bool zeroPhase = false;
  bool operator==(SectionCascade const&) const = default;

  // Filters channels[c][0 .. n-1] in place for every c below count.
  void Run(float* const* channels, size_t count, size_t n) const;
  // One pass from rest over doubles (in and out may be the same array).
  void Pass(double const* in, double* out, size_t n) const;
};

// One channel's block, samples[0 .. n-1], to filter in place through a cascade.
struct CascadeChannel {
  SectionCascade const* cascade;
  float* samples;
  size_t n;
};

// Filters every channel as its cascade's Run would filter it alone, in one
// call: channels of many filters (a filter processor whose sensors each have
// their own design) share vectors and threads as the channels of one cascade
// do. No channel may appear twice.
void RunCascades(CascadeChannel const* channels, size_t count);

}  // namespace tracecore

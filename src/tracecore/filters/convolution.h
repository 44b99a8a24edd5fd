#pragma once
// Full linear convolution of blocks with a fixed kernel, as the long FIR
// filters need it: a kernel of five seconds of samples over a page of ten
// seconds is over a billion multiply-adds done directly. For long kernels the
// convolver works in the frequency domain (overlap-add in double precision);
// short ones, or short blocks, are convolved directly. Both ways give the same
// result within rounding.
//
// The transforms carry eight real pieces at once: four lanes of a vector,
// each lane a complex sequence whose real and imaginary parts are two pieces
// (the kernel is real, so they do not mix). The pieces are the successive
// stretches of one block or of several blocks convolved together (the sensors
// of a filter processor), so a page of many short channels fills the lanes as
// well as one long channel does.
//
// The transforms and the kernel's spectrum depend only on the kernel and the
// transform length: convolvers with equal kernels (the filters of every
// sensor of a processor) share one plan, made by the first of them that needs
// it, and the working blocks of a transform belong to the thread, not to each
// convolver.

#include <complex>
#include <memory>
#include <vector>

namespace tracecore {

class Convolver {
 public:
  Convolver();
  ~Convolver();
  // A copy keeps the kernel and plans its transforms anew.
  Convolver(Convolver const& other);
  Convolver& operator=(Convolver const& other);

  // The kernel (taps in order); an empty kernel makes every result zero.
  void SetKernel(double const* taps, size_t count);
  size_t KernelLength() const { return m_kernel.size(); }
  std::vector<double> const& Kernel() const { return m_kernel; }

  // y[0 .. n+K-2] = sum over j of x[i-j] kernel[j], samples outside x being 0.
  // y must have room for n + K - 1 values (nothing is written for n = 0 or an
  // empty kernel).
  void Convolve(double const* x, size_t n, double* y);
  // The same for count blocks of n samples each: y[c] from x[c].
  void ConvolveMany(double const* const* x, size_t count, size_t n, double* const* y);

  // Makes the transforms for blocks of n samples ready, so that several
  // threads may then call ConvolvePrepared with that n at once.
  void Prepare(size_t n);
  // ConvolveMany after Prepare(n) (without it, or for another n, nothing is
  // written when transforms would be used).
  void ConvolvePrepared(double const* const* x, size_t count, size_t n, double* const* y) const;

  // How a block of n samples is convolved: 0 directly, else the length of the
  // transforms (a power of two, at least the kernel's length), chosen by an
  // estimate of the work per output sample.
  size_t TransformLengthFor(size_t n) const;
  // Overrides the choice, so that tests and benchmarks can drive each way: 0
  // directly, a power of two not below the kernel's length that transform
  // length; any other value restores the automatic choice.
  void ForceTransformLength(size_t length) { m_forced = length; }

  struct Plan;

 private:
  void ConvolveDirect(double const* x, size_t n, double* y) const;
  // The shared plan of the kernel at that length.
  static std::shared_ptr<Plan const> PlanFor(std::vector<double> const& kernel, size_t length);

  std::vector<double> m_kernel;
  // Transforms of the current length (twiddles, the kernel's spectrum).
  std::shared_ptr<Plan const> m_plan;
  size_t m_forced = static_cast<size_t>(-1);  // none
};

// Full convolution of two sequences (na + nb - 1 values; empty when either is).
std::vector<double> Convolve(double const* a, size_t na, double const* b, size_t nb);

}  // namespace tracecore

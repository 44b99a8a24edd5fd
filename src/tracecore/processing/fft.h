#pragma once
// Discrete Fourier transforms of a fixed length: an abstract engine with two
// implementations (the built-in one on kissfft, always there, and one that
// drives FFTW 3 when its library lies in the program folder), the choice
// between them, and a family of plain in-place radix-2 transforms on
// caller-owned arrays.
//
// Scaling rule shared by both engines, both forms and both directions: the
// unnormalised DFT (exponent sign -1 forward, +1 inverse) multiplied by 2/n.
// So a real sinusoid of amplitude A at an exact bin shows a magnitude of A
// there, and a forward transform followed by an inverse one returns the input
// multiplied by 4/n.

#include <complex>
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace FFT {
// Direction of a transform: 1 forward, -1 inverse. An engine set to any other
// value leaves the data untouched.
using Mode = int;
constexpr Mode Forward = 1;
constexpr Mode Inverse = -1;
}  // namespace FFT

namespace platform {
class DynLib;
}

class FFTEngine {
 public:
  explicit FFTEngine(unsigned long long maxPoints);
  virtual ~FFTEngine();
  FFTEngine(const FFTEngine&) = default;
  FFTEngine& operator=(const FFTEngine&) = default;

  // A new engine of the same kind and maximum, prepared for this one's
  // length and direction.
  virtual std::unique_ptr<FFTEngine> Clone() const = 0;
  // True when any length can be transformed (both engines can).
  virtual bool CanDoDFT() const = 0;
  // The largest length callers should use; nothing here enforces it.
  virtual unsigned long long GetMaxPoints() const { return m_maxPoints; }
  // Prepares transforms of n points in the given direction (plans, buffers).
  virtual void Init(unsigned long long n, FFT::Mode mode);
  // Init only when the length or the direction changed.
  virtual void CheckInit(unsigned long long n, FFT::Mode mode);
  // In-place transform of n complex values.
  virtual void FFT(std::complex<double>* data, unsigned long long n, FFT::Mode mode);
  // In-place transform of n values held as split real and imaginary arrays.
  virtual void FFT(double* re, double* im, unsigned long long n, FFT::Mode mode);
  virtual void DoFFT(std::complex<double>* data) = 0;
  virtual void DoFFT(double* re, double* im) = 0;
  // Forward transforms of count real sequences of n values each: out[c]
  // receives bins 0 to n/2 of in[c] (n/2 + 1 values), scaled as above. The
  // engine is left prepared for forward transforms of n points.
  void RealFFT(double const* const* in, std::complex<double>* const* out, std::size_t count,
               unsigned long long n);

  unsigned long long GetN() const { return m_n; }
  FFT::Mode GetMode() const { return m_mode; }

 protected:
  // RealFFT after the engine is prepared: here two sequences go through one
  // complex transform, x + iy, and are taken apart by symmetry, which suits
  // a double-precision engine.
  virtual void DoRealFFT(double const* const* in, std::complex<double>* const* out, std::size_t count);

  unsigned long long m_n = 0;
  unsigned long long m_maxPoints = 0;
  FFT::Mode m_mode = FFT::Forward;

 private:
  std::vector<std::complex<double>> m_pairWork;  // the complex sequence of two real ones
};

// The built-in engine. Lengths that are a multiple of four with no prime
// factor above 5 in their quarter (every power of two from 4, and 2 x the
// usual sampling rates) run a vectorised transform in double precision whose
// set-up (twiddles, stage radices) is made once a length for the whole
// process and shared by every engine; other lengths run kissfft in single
// precision. A forward transform of real data (all imaginary parts zero, even
// length) takes a real-input way, half the work, and fills the upper half of
// the spectrum with the conjugates of the lower half: in double precision the
// complex transform of the n/2 pairs of points when n/2 suits it, else
// kissfft's real-input transform where the double-precision complex one does
// not take n. Everything else runs the complex transform. RealFFT of a power-of-two
// length runs eight sequences at a time through a vectorised transform in
// double precision; other lengths take kissfft's real-input transform (even
// lengths) or its complex one, a sequence at a time.
class FFTPow2Eng : public FFTEngine {
 public:
  FFTPow2Eng();
  ~FFTPow2Eng() override;
  FFTPow2Eng(const FFTPow2Eng& other);
  FFTPow2Eng& operator=(const FFTPow2Eng& other);

  std::unique_ptr<FFTEngine> Clone() const override;
  bool CanDoDFT() const override { return true; }
  void Init(unsigned long long n, FFT::Mode mode) override;
  // Also re-plans when the power of two below n changes.
  void CheckInit(unsigned long long n, FFT::Mode mode) override;
  void DoFFT(std::complex<double>* data) override;
  void DoFFT(double* re, double* im) override;

  unsigned long long GetLog2N() const { return m_log2n; }

 protected:
  void DoRealFFT(double const* const* in, std::complex<double>* const* out, std::size_t count) override;

 private:
  struct Kiss;
  void Release();

  unsigned long long m_log2n = 0;
  std::unique_ptr<Kiss> m_kiss;
};

// FFTW 3 (double precision), loaded from a given file. Copies share the loaded
// library, which stays loaded while any engine uses it, but plan and buffers
// are each engine's own. A forward transform of real data (all imaginary
// parts zero) takes the real-to-complex plan when the library has one.
class FFTWEng : public FFTEngine {
 public:
  FFTWEng(const std::string& libraryPath, unsigned long long maxPoints);
  ~FFTWEng() override;
  FFTWEng(const FFTWEng& other);
  FFTWEng& operator=(const FFTWEng& other);

  std::unique_ptr<FFTEngine> Clone() const override;
  bool CanDoDFT() const override { return true; }
  void Init(unsigned long long n, FFT::Mode mode) override;
  void DoFFT(std::complex<double>* data) override;
  void DoFFT(double* re, double* im) override;
  // Runs the plan on the input buffer and scales the output by 2/n.
  virtual void ExecutePlan();

  // True when the library was loaded and has all five entry points.
  bool IsOK() const;
  const std::string& GetLibraryPath() const { return m_libraryPath; }

 protected:
  // With the library's real-input planner, a sequence at a time through its
  // real-to-complex plan; else as the base class does.
  void DoRealFFT(double const* const* in, std::complex<double>* const* out, std::size_t count) override;

 private:
  using MallocFn = void* (*)(size_t);
  using FreeFn = void (*)(void*);
  using PlanDft1dFn = void* (*)(int, void*, void*, int, unsigned);
  using PlanR2c1dFn = void* (*)(int, double*, void*, unsigned);
  using DestroyPlanFn = void (*)(void*);
  using ExecuteFn = void (*)(void*);

  void Load();
  void Release();

  std::string m_libraryPath;
  std::shared_ptr<platform::DynLib> m_lib;
  MallocFn m_malloc = nullptr;
  FreeFn m_free = nullptr;
  PlanDft1dFn m_planDft1d = nullptr;
  DestroyPlanFn m_destroyPlan = nullptr;
  ExecuteFn m_execute = nullptr;
  PlanR2c1dFn m_planR2c1d = nullptr;      // optional
  std::complex<double>* m_in = nullptr;   // fftw_malloc'ed, n values
  std::complex<double>* m_out = nullptr;  // fftw_malloc'ed, n values
  void* m_plan = nullptr;
  double* m_realIn = nullptr;  // fftw_malloc'ed, n values, for the real-to-complex plan into m_out
  void* m_realPlan = nullptr;
};

// The FFTW engine when a "libfftw3*.so*" in the program folder (the first by
// name) loads with all its entry points, else the built-in engine. Both are
// made for at most 16384 points.
std::unique_ptr<FFTEngine> CreateFFTEngine();

// The integer part of log2(x) + 0.01: the exponent of a power of two, the one
// below other values unless they lie within 0.01 of the next one (log2
// scale). 0 for x below 1.
unsigned long long GetPow2Int(double x);

namespace tracecore {

// Plain in-place radix-2 transforms of N = 2^m points (m at most 14) on
// caller-owned arrays. dir 1 is forward, any other value inverse. Each returns
// false, touching nothing, when m is above 14.
//
// Interleaved complex form: multiplied by 2/N in both directions.
bool BitReverse(std::complex<double>* x, unsigned m);
bool Radix2FFT(std::complex<double>* x, unsigned m, int dir);
// Split forms (real and imaginary arrays): multiplied by 1/N for the inverse
// direction only. The float form computes in float with double twiddles.
bool BitReverse(double* re, double* im, unsigned m);
bool Radix2FFT(double* re, double* im, unsigned m, int dir);
bool BitReverse(float* re, float* im, unsigned m);
bool Radix2FFT(float* re, float* im, unsigned m, int dir);

// A maximum length kept for the callers of the radix-2 routines (16384 at
// start); the routines themselves do not read it.
void SetRadix2MaxPoints(unsigned long long n);
unsigned long long GetRadix2MaxPoints();

}  // namespace tracecore

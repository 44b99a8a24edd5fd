#include "tracecore/processing/fft.h"

#include <kiss_fft.h>
#include <kiss_fftr.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <map>
#include <mutex>
#include <vector>

#include "platform/os/dirlist.h"
#include "platform/os/dynlib.h"
#include "platform/os/folders.h"
#include "vectorkernels/lanetransform.h"

namespace {

constexpr unsigned long long kEngineMaxPoints = 16384;
// kissfft and FFTW take the length as an int.
constexpr unsigned long long kLargestLength = INT_MAX;

constexpr int kFftwForward = -1;
constexpr int kFftwBackward = 1;
constexpr unsigned kFftwEstimate = 1U << 6;

// FFTW's planner is not re-entrant: plans are made and destroyed one at a time.
std::mutex& PlannerMutex() {
  static std::mutex m;
  return m;
}

// A loaded FFTW stays loaded for the rest of the process (the registry is
// never destroyed, not even at exit), shared by every engine made from that
// file: unloading it would strand its planner's memory, and a second handle on
// the same file could not clean up safely while the first still has plans.
std::shared_ptr<platform::DynLib> LoadShared(const std::string& path) {
  static std::mutex registryMutex;
  static auto* registry = new std::map<std::string, std::shared_ptr<platform::DynLib>>;
  std::lock_guard<std::mutex> lock(registryMutex);
  auto it = registry->find(path);
  if (it != registry->end()) return it->second;
  auto lib = std::make_shared<platform::DynLib>();
  if (!lib->Open(path)) return nullptr;
  for (const char* name :
       {"fftw_malloc", "fftw_free", "fftw_plan_dft_1d", "fftw_destroy_plan", "fftw_execute"})
    if (!lib->Symbol(name)) return lib;  // not kept: closes with the last engine that tried it
  registry->emplace(path, lib);
  return lib;
}

bool IsValidMode(FFT::Mode mode) { return mode == FFT::Forward || mode == FFT::Inverse; }

bool IsPowerOfTwo(unsigned long long v) { return v != 0 && (v & (v - 1)) == 0; }

// Bins 0 to n/2 of the real sequences x and y from the (scaled) transform z
// of x + iy: X[k] = (Z[k] + Z*[n-k]) / 2, Y[k] = (Z[k] - Z*[n-k]) / 2i.
// zr(k) and zi(k) read bin k of z; y may be null.
template <class Re, class Im>
void SplitPair(Re zr, Im zi, unsigned long long n, double scale, std::complex<double>* x,
               std::complex<double>* y) {
  const double h = 0.5 * scale;
  for (unsigned long long k = 0; k <= n / 2; ++k) {
    const unsigned long long m = k == 0 ? 0 : n - k;
    const double ar = zr(k), ai = zi(k), br = zr(m), bi = -zi(m);
    x[k] = std::complex<double>(h * (ar + br), h * (ai + bi));
    if (y) y[k] = std::complex<double>(h * (ai - bi), -h * (ar - br));
  }
}

// The shared, immutable set-up of the built-in engine's double-precision
// transform of n = 4 m points of one sequence (the lane kernels' sequence
// plan, which `lanes` shows them).
struct SeqPlan {
  std::size_t n = 0, m = 0;
  std::vector<unsigned> radices;   // of m
  std::vector<double> twRe, twIm;  // length m
  // Four values a k below m, w^(jk) for j = 0 to 3: plain doubles, as a
  // container of vectors keeps their alignment only in the AVX build.
  std::vector<double> combineRe, combineIm;
  std::vector<double> halfRe, halfIm;  // k up to n/2: e^(-pi i k / n)
  vectorkernels::SequencePlan lanes;   // the above
  SeqPlan() = default;
  SeqPlan(SeqPlan const&) = delete;  // lanes points into this plan's own arrays
  SeqPlan& operator=(SeqPlan const&) = delete;
};

// Lengths up to this one keep their plan for the life of the process; a
// longer one's plan (36 bytes a point) lives as long as its engines.
constexpr std::size_t kLongestKeptPlan = 1u << 16;

// The plan of n points (n a multiple of 4 whose quarter has no prime factor
// above 5), made once and shared by every engine on any thread; null for
// other lengths. The cache is never destroyed, not even at exit, so an
// engine destroyed late still finds its plan whole.
std::shared_ptr<const SeqPlan> SharedPlan(std::size_t n) {
  static std::mutex cacheMutex;
  static auto* cache = new std::map<std::size_t, std::shared_ptr<const SeqPlan>>;
  if (n < 4 || n % 4 != 0) return nullptr;
  std::lock_guard<std::mutex> lock(cacheMutex);
  auto it = cache->find(n);
  if (it != cache->end()) return it->second;
  auto plan = std::make_shared<SeqPlan>();
  if (!vectorkernels::LaneRadices(n / 4, plan->radices)) {
    if (n <= kLongestKeptPlan) cache->emplace(n, nullptr);
    return nullptr;
  }
  plan->n = n;
  plan->m = n / 4;
  vectorkernels::LaneTwiddles(plan->m, plan->twRe, plan->twIm);
  plan->combineRe.resize(4 * plan->m);
  plan->combineIm.resize(4 * plan->m);
  const double nd = static_cast<double>(n);
  for (std::size_t k = 0; k < plan->m; ++k)
    for (std::size_t j = 0; j < 4; ++j) {
      // j k below 3n/4: the angle stays within one turn.
      const double angle = -2.0 * M_PI * static_cast<double>(j * k) / nd;
      plan->combineRe[4 * k + j] = std::cos(angle);
      plan->combineIm[4 * k + j] = std::sin(angle);
    }
  plan->halfRe.resize(n / 2 + 1);
  plan->halfIm.resize(n / 2 + 1);
  for (std::size_t k = 0; k <= n / 2; ++k) {
    plan->halfRe[k] = std::cos(M_PI * static_cast<double>(k) / nd);
    plan->halfIm[k] = -std::sin(M_PI * static_cast<double>(k) / nd);
  }
  plan->lanes = {plan->n,
                 plan->m,
                 plan->radices.data(),
                 plan->radices.size(),
                 plan->twRe.data(),
                 plan->twIm.data(),
                 plan->combineRe.data(),
                 plan->combineIm.data(),
                 plan->halfRe.data(),
                 plan->halfIm.data()};
  if (n <= kLongestKeptPlan) cache->emplace(n, plan);
  return plan;
}

}  // namespace

// ---------------------------------------------------------------- FFTEngine

FFTEngine::FFTEngine(unsigned long long maxPoints) : m_maxPoints(maxPoints) {}

FFTEngine::~FFTEngine() = default;

void FFTEngine::Init(unsigned long long n, FFT::Mode mode) {
  m_n = n;
  m_mode = mode;
}

void FFTEngine::CheckInit(unsigned long long n, FFT::Mode mode) {
  if (n != m_n || mode != m_mode) Init(n, mode);
}

void FFTEngine::FFT(std::complex<double>* data, unsigned long long n, FFT::Mode mode) {
  CheckInit(n, mode);
  if (data && n > 0) DoFFT(data);
}

void FFTEngine::FFT(double* re, double* im, unsigned long long n, FFT::Mode mode) {
  CheckInit(n, mode);
  if (re && im && n > 0) DoFFT(re, im);
}

void FFTEngine::RealFFT(double const* const* in, std::complex<double>* const* out, std::size_t count,
                        unsigned long long n) {
  CheckInit(n, FFT::Forward);
  if (!in || !out || n == 0) return;
  for (std::size_t c = 0; c < count; ++c)
    if (!in[c] || !out[c]) return;
  DoRealFFT(in, out, count);
}

void FFTEngine::DoRealFFT(double const* const* in, std::complex<double>* const* out, std::size_t count) {
  const unsigned long long n = m_n;
  m_pairWork.resize(n);
  std::complex<double>* z = m_pairWork.data();
  for (std::size_t c = 0; c < count; c += 2) {
    double const* y = c + 1 < count ? in[c + 1] : nullptr;
    for (unsigned long long k = 0; k < n; ++k) z[k] = std::complex<double>(in[c][k], y ? y[k] : 0.0);
    DoFFT(z);
    SplitPair([z](unsigned long long k) { return z[k].real(); },
              [z](unsigned long long k) { return z[k].imag(); }, n, 1.0, out[c], y ? out[c + 1] : nullptr);
  }
}

// --------------------------------------------------------------- FFTPow2Eng

struct FFTPow2Eng::Kiss {
  kiss_fftr_cfg real = nullptr;    // forward real-input transform, even lengths only
  kiss_fft_cfg complex = nullptr;  // complex transform in the engine's direction
  std::vector<float> realIn;
  std::vector<kiss_fft_cpx> complexIn;
  std::vector<kiss_fft_cpx> complexOut;  // shared by both transform forms
  // RealFFT of a power-of-two length: twiddles, lane blocks and a row of zeros.
  std::vector<double> twRe, twIm, zeros;
  std::vector<std::complex<double>> spill;
  vectorkernels::LaneWork lanes;  // also the lanes of the double-precision transforms
  // The double-precision transforms of one sequence: complex of n points,
  // and real input of n points through the complex transform of n/2 (its
  // bins in `half`). Null where the length does not suit them.
  std::shared_ptr<const SeqPlan> complexPlan, realPlan;
  std::vector<std::complex<double>> half;

  ~Kiss() {
    kiss_fft_free(real);
    kiss_fft_free(complex);
  }
};

FFTPow2Eng::FFTPow2Eng() : FFTEngine(kEngineMaxPoints) {}

FFTPow2Eng::~FFTPow2Eng() = default;

FFTPow2Eng::FFTPow2Eng(const FFTPow2Eng& other) : FFTEngine(other.m_maxPoints) {
  FFTPow2Eng::Init(other.m_n, other.m_mode);
}

FFTPow2Eng& FFTPow2Eng::operator=(const FFTPow2Eng& other) {
  if (this != &other) {
    m_maxPoints = other.m_maxPoints;
    FFTPow2Eng::Init(other.m_n, other.m_mode);
  }
  return *this;
}

std::unique_ptr<FFTEngine> FFTPow2Eng::Clone() const { return std::make_unique<FFTPow2Eng>(*this); }

void FFTPow2Eng::Release() { m_kiss.reset(); }

void FFTPow2Eng::Init(unsigned long long n, FFT::Mode mode) {
  FFTEngine::Init(n, mode);
  m_log2n = GetPow2Int(static_cast<double>(n));
  Release();
  if (n == 0 || n > kLargestLength || !IsValidMode(mode)) return;
  auto kiss = std::make_unique<Kiss>();
  const int len = static_cast<int>(n);
  if (mode == FFT::Forward && n % 2 == 0) kiss->real = kiss_fftr_alloc(len, 0, nullptr, nullptr);
  kiss->complex = kiss_fft_alloc(len, mode == FFT::Inverse ? 1 : 0, nullptr, nullptr);
  if (!kiss->complex || (mode == FFT::Forward && n % 2 == 0 && !kiss->real)) return;
  kiss->realIn.resize(n);
  kiss->complexIn.resize(n);
  kiss->complexOut.resize(n);
  kiss->complexPlan = SharedPlan(n);
  if (mode == FFT::Forward && n % 2 == 0) kiss->realPlan = SharedPlan(n / 2);
  if (kiss->realPlan) kiss->half.resize(n / 2);
  if (mode == FFT::Forward && IsPowerOfTwo(n)) {
    vectorkernels::LaneTwiddles(n, kiss->twRe, kiss->twIm);
    kiss->zeros.assign(n, 0.0);
    kiss->spill.resize(n / 2 + 1);
  }
  m_kiss = std::move(kiss);
}

void FFTPow2Eng::CheckInit(unsigned long long n, FFT::Mode mode) {
  if (GetPow2Int(static_cast<double>(n)) != m_log2n || n != m_n || mode != m_mode) Init(n, mode);
}

void FFTPow2Eng::DoFFT(std::complex<double>* data) {
  if (!m_kiss) return;
  Kiss& k = *m_kiss;
  const unsigned long long n = m_n;
  const double scale = 1.0 / (static_cast<double>(n) * 0.5);
  bool real = k.real != nullptr;
  for (unsigned long long i = 0; real && i < n; ++i) real = data[i].imag() == 0.0;
  if (real && k.realPlan) {
    vectorkernels::TransformRealSequence(k.realPlan->lanes, k.lanes, data, k.half.data(), scale);
    return;
  }
  if (k.complexPlan) {
    vectorkernels::TransformComplexSequence(k.complexPlan->lanes, k.lanes, data, m_mode == FFT::Inverse,
                                            scale);
    return;
  }
  if (real) {
    for (unsigned long long i = 0; i < n; ++i) k.realIn[i] = static_cast<float>(data[i].real());
    kiss_fftr(k.real, k.realIn.data(), k.complexOut.data());
    const unsigned long long half = n / 2;
    for (unsigned long long i = 0; i <= half; ++i)
      data[i] = std::complex<double>(k.complexOut[i].r, k.complexOut[i].i) * scale;
    // The spectrum of real data is conjugate-symmetric.
    for (unsigned long long i = half + 1; i < n; ++i) data[i] = std::conj(data[n - i]);
    return;
  }
  for (unsigned long long i = 0; i < n; ++i)
    k.complexIn[i] = kiss_fft_cpx{static_cast<float>(data[i].real()), static_cast<float>(data[i].imag())};
  kiss_fft(k.complex, k.complexIn.data(), k.complexOut.data());
  for (unsigned long long i = 0; i < n; ++i)
    data[i] = std::complex<double>(k.complexOut[i].r, k.complexOut[i].i) * scale;
}

void FFTPow2Eng::DoRealFFT(double const* const* in, std::complex<double>* const* out, std::size_t count) {
  if (!m_kiss) return;
  Kiss& k = *m_kiss;
  const unsigned long long n = m_n;
  if (!k.zeros.empty()) {
    vectorkernels::TransformRealSequences(in, out, count, n, k.twRe.data(), k.twIm.data(), k.zeros.data(),
                                          k.spill.data(), k.lanes);
    return;
  }
  const double scale = 1.0 / (static_cast<double>(n) * 0.5);
  for (std::size_t c = 0; c < count; ++c) {
    if (k.real) {
      for (unsigned long long i = 0; i < n; ++i) k.realIn[i] = static_cast<float>(in[c][i]);
      kiss_fftr(k.real, k.realIn.data(), k.complexOut.data());
    } else {
      for (unsigned long long i = 0; i < n; ++i)
        k.complexIn[i] = kiss_fft_cpx{static_cast<float>(in[c][i]), 0.0f};
      kiss_fft(k.complex, k.complexIn.data(), k.complexOut.data());
    }
    for (unsigned long long i = 0; i <= n / 2; ++i)
      out[c][i] = std::complex<double>(k.complexOut[i].r, k.complexOut[i].i) * scale;
  }
}

void FFTPow2Eng::DoFFT(double* re, double* im) {
  if (!m_kiss) return;
  Kiss& k = *m_kiss;
  const unsigned long long n = m_n;
  const double scale = 1.0 / (static_cast<double>(n) * 0.5);
  if (k.complexPlan) {
    vectorkernels::TransformSplitSequence(k.complexPlan->lanes, k.lanes, re, im, m_mode == FFT::Inverse,
                                          scale);
    return;
  }
  for (unsigned long long i = 0; i < n; ++i)
    k.complexIn[i] = kiss_fft_cpx{static_cast<float>(re[i]), static_cast<float>(im[i])};
  kiss_fft(k.complex, k.complexIn.data(), k.complexOut.data());
  for (unsigned long long i = 0; i < n; ++i) {
    re[i] = k.complexOut[i].r * scale;
    im[i] = k.complexOut[i].i * scale;
  }
}

// ------------------------------------------------------------------ FFTWEng

FFTWEng::FFTWEng(const std::string& libraryPath, unsigned long long maxPoints)
    : FFTEngine(maxPoints), m_libraryPath(libraryPath) {
  Load();
}

FFTWEng::~FFTWEng() { Release(); }

FFTWEng::FFTWEng(const FFTWEng& other)
    : FFTEngine(other.m_maxPoints),
      m_libraryPath(other.m_libraryPath),
      m_lib(other.m_lib),
      m_malloc(other.m_malloc),
      m_free(other.m_free),
      m_planDft1d(other.m_planDft1d),
      m_destroyPlan(other.m_destroyPlan),
      m_execute(other.m_execute),
      m_planR2c1d(other.m_planR2c1d) {
  FFTWEng::Init(other.m_n, other.m_mode);
}

FFTWEng& FFTWEng::operator=(const FFTWEng& other) {
  if (this != &other) {
    Release();
    m_maxPoints = other.m_maxPoints;
    m_libraryPath = other.m_libraryPath;
    m_lib = other.m_lib;
    m_malloc = other.m_malloc;
    m_free = other.m_free;
    m_planDft1d = other.m_planDft1d;
    m_destroyPlan = other.m_destroyPlan;
    m_execute = other.m_execute;
    m_planR2c1d = other.m_planR2c1d;
    FFTWEng::Init(other.m_n, other.m_mode);
  }
  return *this;
}

std::unique_ptr<FFTEngine> FFTWEng::Clone() const { return std::make_unique<FFTWEng>(*this); }

void FFTWEng::Load() {
  m_lib = LoadShared(m_libraryPath);
  if (!m_lib) return;
  m_malloc = m_lib->Function<MallocFn>("fftw_malloc");
  m_free = m_lib->Function<FreeFn>("fftw_free");
  m_planDft1d = m_lib->Function<PlanDft1dFn>("fftw_plan_dft_1d");
  m_destroyPlan = m_lib->Function<DestroyPlanFn>("fftw_destroy_plan");
  m_execute = m_lib->Function<ExecuteFn>("fftw_execute");
  if (m_lib->Symbol("fftw_plan_dft_r2c_1d"))
    m_planR2c1d = m_lib->Function<PlanR2c1dFn>("fftw_plan_dft_r2c_1d");
}

bool FFTWEng::IsOK() const { return m_malloc && m_free && m_planDft1d && m_destroyPlan && m_execute; }

void FFTWEng::Release() {
  if (m_plan) {
    std::lock_guard<std::mutex> lock(PlannerMutex());
    m_destroyPlan(m_plan);
    m_plan = nullptr;
  }
  if (m_realPlan) {
    std::lock_guard<std::mutex> lock(PlannerMutex());
    m_destroyPlan(m_realPlan);
    m_realPlan = nullptr;
  }
  if (m_in) m_free(m_in);
  if (m_out) m_free(m_out);
  if (m_realIn) m_free(m_realIn);
  m_in = m_out = nullptr;
  m_realIn = nullptr;
}

void FFTWEng::Init(unsigned long long n, FFT::Mode mode) {
  FFTEngine::Init(n, mode);
  Release();
  if (!IsOK() || n == 0 || n > kLargestLength) return;
  m_in = static_cast<std::complex<double>*>(m_malloc(n * sizeof(std::complex<double>)));
  m_out = static_cast<std::complex<double>*>(m_malloc(n * sizeof(std::complex<double>)));
  if (!m_in || !m_out || !IsValidMode(mode)) return;
  std::lock_guard<std::mutex> lock(PlannerMutex());
  m_plan = m_planDft1d(static_cast<int>(n), m_in, m_out, mode == FFT::Forward ? kFftwForward : kFftwBackward,
                       kFftwEstimate);
  if (mode == FFT::Forward && m_planR2c1d) {
    m_realIn = static_cast<double*>(m_malloc(n * sizeof(double)));
    if (m_realIn) m_realPlan = m_planR2c1d(static_cast<int>(n), m_realIn, m_out, kFftwEstimate);
  }
}

void FFTWEng::ExecutePlan() {
  if (!m_plan) return;
  m_execute(m_plan);
  const double scale = 1.0 / (static_cast<double>(m_n) * 0.5);
  for (unsigned long long i = 0; i < m_n; ++i) m_out[i] *= scale;
}

void FFTWEng::DoFFT(std::complex<double>* data) {
  if (!m_plan) return;
  const unsigned long long n = m_n;
  const double scale = 1.0 / (static_cast<double>(n) * 0.5);
  // Real data (every imaginary part zero) takes the real-input plan, half the
  // work, and the upper half of its spectrum mirrors the lower.
  bool real = m_realPlan != nullptr;
  for (unsigned long long i = 0; real && i < n; ++i) {
    real = data[i].imag() == 0.0;
    m_realIn[i] = data[i].real();
  }
  if (real) {
    m_execute(m_realPlan);
    for (unsigned long long k = 0; k <= n / 2; ++k) {
      data[k] = m_out[k] * scale;
      if (k > 0 && k < n - k) data[n - k] = std::conj(data[k]);
    }
    return;
  }
  std::copy(data, data + n, m_in);
  m_execute(m_plan);
  for (unsigned long long i = 0; i < n; ++i) data[i] = m_out[i] * scale;
}

void FFTWEng::DoFFT(double* re, double* im) {
  if (!m_plan) return;
  for (unsigned long long i = 0; i < m_n; ++i) m_in[i] = std::complex<double>(re[i], im[i]);
  ExecutePlan();
  for (unsigned long long i = 0; i < m_n; ++i) {
    re[i] = m_out[i].real();
    im[i] = m_out[i].imag();
  }
}

void FFTWEng::DoRealFFT(double const* const* in, std::complex<double>* const* out, std::size_t count) {
  if (!m_realPlan) {
    FFTEngine::DoRealFFT(in, out, count);
    return;
  }
  const double scale = 1.0 / (static_cast<double>(m_n) * 0.5);
  for (std::size_t c = 0; c < count; ++c) {
    std::copy(in[c], in[c] + m_n, m_realIn);
    m_execute(m_realPlan);
    for (unsigned long long k = 0; k <= m_n / 2; ++k) out[c][k] = m_out[k] * scale;
  }
}

// ------------------------------------------------------------ engine choice

std::unique_ptr<FFTEngine> CreateFFTEngine() {
  const std::string folder = platform::ProgramFolder();
  const std::vector<std::string> names = platform::ListFiles(folder, "libfftw3*.so*");
  if (!names.empty()) {
    auto fftw = std::make_unique<FFTWEng>(folder + names.front(), kEngineMaxPoints);
    if (fftw->IsOK()) return fftw;
  }
  return std::make_unique<FFTPow2Eng>();
}

unsigned long long GetPow2Int(double x) {
  const double v = std::log(x) / 0.6931471805599453 + 0.01;
  if (!(v > 0.0) || !std::isfinite(v)) return 0;
  return static_cast<unsigned long long>(v);
}

// ------------------------------------------------------- radix-2 transforms

namespace tracecore {
namespace {

constexpr unsigned kMaxLog2 = 14;
unsigned long long g_radix2MaxPoints = 16384;

struct Twiddles {
  // Per stage k (length 2^k): the step e^(-i pi / 2^k) forward, e^(+i pi / 2^k) inverse.
  std::complex<double> forward[kMaxLog2];
  std::complex<double> inverse[kMaxLog2];
  Twiddles() {
    for (unsigned k = 0; k < kMaxLog2; ++k) {
      const double angle = M_PI / static_cast<double>(1u << k);
      forward[k] = {std::cos(angle), -std::sin(angle)};
      inverse[k] = {std::cos(angle), std::sin(angle)};
    }
  }
};

const Twiddles& TwiddleTable() {
  static const Twiddles table;
  return table;
}

unsigned ReverseBits(unsigned i, unsigned m) {
  unsigned r = 0;
  for (unsigned b = 0; b < m; ++b, i >>= 1) r = (r << 1) | (i & 1u);
  return r;
}

// Calls swap(i, r) for every index pair the bit-reversal permutation exchanges.
// Indices from 2^m - 2^((m+1)/2) on never start a swap.
template <typename Swap>
void ForEachReversedPair(unsigned m, Swap swap) {
  const unsigned n = 1u << m;
  const unsigned limit = n - (1u << ((m + 1) / 2));
  for (unsigned i = 0; i < limit; ++i) {
    const unsigned r = ReverseBits(i, m);
    if (i < r) swap(i, r);
  }
}

// Butterflies on split arrays of type T (double or float); the twiddle factor
// is kept in double and applied in T.
template <typename T>
void Butterflies(T* re, T* im, unsigned m, int dir) {
  const unsigned n = 1u << m;
  const Twiddles& tw = TwiddleTable();
  for (unsigned k = 0; (1u << k) < n; ++k) {
    const unsigned len = 1u << k;
    const std::complex<double> step = dir == 1 ? tw.forward[k] : tw.inverse[k];
    double wr = 1.0, wi = 0.0;
    for (unsigned j = 0; j < len; ++j) {
      const T cr = static_cast<T>(wr), ci = static_cast<T>(wi);
      for (unsigned a = j; a < n; a += 2 * len) {
        const unsigned b = a + len;
        const T tr = cr * re[b] - ci * im[b];
        const T ti = cr * im[b] + ci * re[b];
        re[b] = re[a] - tr;
        im[b] = im[a] - ti;
        re[a] += tr;
        im[a] += ti;
      }
      const double nr = wr * step.real() - wi * step.imag();
      wi = wr * step.imag() + wi * step.real();
      wr = nr;
    }
  }
}

template <typename T>
bool SplitTransform(T* re, T* im, unsigned m, int dir) {
  if (m > kMaxLog2) return false;
  BitReverse(re, im, m);
  Butterflies(re, im, m, dir);
  if (dir != 1) {
    const unsigned n = 1u << m;
    const T scale = static_cast<T>(1.0 / n);
    for (unsigned i = 0; i < n; ++i) {
      re[i] *= scale;
      im[i] *= scale;
    }
  }
  return true;
}

template <typename T>
bool SplitReverse(T* re, T* im, unsigned m) {
  if (m > kMaxLog2) return false;
  ForEachReversedPair(m, [&](unsigned i, unsigned r) {
    std::swap(re[i], re[r]);
    std::swap(im[i], im[r]);
  });
  return true;
}

}  // namespace

bool BitReverse(std::complex<double>* x, unsigned m) {
  if (m > kMaxLog2) return false;
  ForEachReversedPair(m, [&](unsigned i, unsigned r) { std::swap(x[i], x[r]); });
  return true;
}

bool Radix2FFT(std::complex<double>* x, unsigned m, int dir) {
  if (m > kMaxLog2) return false;
  BitReverse(x, m);
  const unsigned n = 1u << m;
  const Twiddles& tw = TwiddleTable();
  for (unsigned k = 0; (1u << k) < n; ++k) {
    const unsigned len = 1u << k;
    const std::complex<double> step = dir == 1 ? tw.forward[k] : tw.inverse[k];
    double wr = 1.0, wi = 0.0;
    for (unsigned j = 0; j < len; ++j) {
      for (unsigned a = j; a < n; a += 2 * len) {
        const unsigned b = a + len;
        const double br = x[b].real(), bi = x[b].imag();
        const std::complex<double> t(wr * br - wi * bi, wr * bi + wi * br);
        x[b] = x[a] - t;
        x[a] += t;
      }
      const double nr = wr * step.real() - wi * step.imag();
      wi = wr * step.imag() + wi * step.real();
      wr = nr;
    }
  }
  const double scale = 2.0 / n;
  for (unsigned i = 0; i < n; ++i) x[i] *= scale;
  return true;
}

bool BitReverse(double* re, double* im, unsigned m) { return SplitReverse(re, im, m); }
bool Radix2FFT(double* re, double* im, unsigned m, int dir) { return SplitTransform(re, im, m, dir); }
bool BitReverse(float* re, float* im, unsigned m) { return SplitReverse(re, im, m); }
bool Radix2FFT(float* re, float* im, unsigned m, int dir) { return SplitTransform(re, im, m, dir); }

void SetRadix2MaxPoints(unsigned long long n) { g_radix2MaxPoints = n; }
unsigned long long GetRadix2MaxPoints() { return g_radix2MaxPoints; }

}  // namespace tracecore

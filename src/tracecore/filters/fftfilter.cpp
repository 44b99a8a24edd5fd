/*
 * Filters a trace block by clearing frequency bins: the samples are cut into half-length blocks
 * padded with zeros, transformed, masked, transformed back and added up where they overlap.
 * Setting the length prepares a forward and an inverse engine, DoFlush works out whether any
 * cut-off has an effect, and DoExecute does the filtering in place. No samples are carried from
 * one call to the next, so each block is filtered on its own.
 */
#include "tracecore/filters/fftfilter.h"

#include <algorithm>
#include <climits>

#include "platform/os/muldiv.h"

namespace {

// The whole hertz of a cut-off, as the bins are counted.
int WholeHertz(double hz) {
  // Written as a negation so that NaN also gives 0. Fractions are cut off: 70.9 counts as 70, and
  // 0.5 as 0, which means no filter.
  if (!(hz > 0.0)) return 0;
  if (hz >= static_cast<double>(INT_MAX)) return INT_MAX;
  return static_cast<int>(hz);
}

}  // namespace

FilterFFTSignal::FilterFFTSignal(ProcFilterSensorsList* owner)
    : FilterSignalBase("FFT", owner), m_engine(CreateFFTEngine()), m_inverse(m_engine->Clone()) {}

FilterFFTSignal::FilterFFTSignal(FilterFFTSignal const& other)
    : FilterSignalBase(other),
      m_fftLength(other.m_fftLength),
      m_fftLog2(other.m_fftLog2),
      m_engine(other.m_engine->Clone()),
      m_inverse(other.m_inverse->Clone()) {}

FilterFFTSignal& FilterFFTSignal::operator=(FilterFFTSignal const& other) {
  if (this == &other) return *this;
  FilterSignalBase::operator=(other);
  m_fftLength = other.m_fftLength;
  m_fftLog2 = other.m_fftLog2;
  m_spectrum = other.m_spectrum;
  return *this;
}

FilterFFTSignal::~FilterFFTSignal() = default;

std::unique_ptr<FilterSignalBase> FilterFFTSignal::Clone() const {
  return std::make_unique<FilterFFTSignal>(*this);
}

int FilterFFTSignal::Init(unsigned int sampleRate) {
  m_sampleRate = sampleRate;
  // Twice the rate makes each bin half a hertz wide: at 500 Hz the length is 1000, and the blocks
  // of half that length last one second.
  SetFFTLength(2 * sampleRate);
  return FilterSignalBase::Init(sampleRate);
}

unsigned long long FilterFFTSignal::SetFFTLength(unsigned int n) {
  m_fftLength = n;
  m_fftLog2 = GetPow2Int(static_cast<double>(n));
  m_spectrum.assign(n, {0.0, 0.0});
  m_engine->Init(n, FFT::Forward);
  m_inverse->Init(n, FFT::Inverse);
  Flush();
  return m_fftLength;
}

void FilterFFTSignal::SetEngine(std::unique_ptr<FFTEngine> engine) {
  if (!engine) return;
  m_engine = std::move(engine);
  // Both directions must use the same kind of engine, and the new pair has to be initialised for
  // the current length, each for its own direction.
  m_inverse = m_engine->Clone();
  m_engine->Init(m_fftLength, FFT::Forward);
  m_inverse->Init(m_fftLength, FFT::Inverse);
}

int FilterFFTSignal::DoFlush() {
  if (m_sampleRate == 0 || m_fftLength < 2) {
    m_enabled = false;
    return 0;
  }
  const int half = static_cast<int>(std::min<unsigned long long>(m_fftLength / 2, INT_MAX));
  // With the length Init sets, half equals the rate, so these bins count whole hertz and half / 2
  // is the Nyquist frequency. At 500 Hz a low-pass of 70 gives 70 < 250 and is on, while one of
  // 250 would remove nothing and is off.
  const int lowWhole = WholeHertz(m_loPassFreq);
  const int rate = static_cast<int>(std::min<unsigned int>(m_sampleRate, INT_MAX));
  const int lowBinHalf = MulDiv(lowWhole, half, rate);
  const int highBinHalf = MulDiv(WholeHertz(m_hiPassFreq), half, rate);
  // A low-pass below 1 Hz (0 in whole hertz) is no low-pass, as 0 means for
  // every other filter kind.
  const bool lowOn = lowWhole > 0 && lowBinHalf >= 0 && lowBinHalf < half / 2;
  m_enabled = lowOn || highBinHalf > 0 || IsNotchInForce();
  return 0;
}

void FilterFFTSignal::ClearBin(long long k) {
  const long long n = static_cast<long long>(m_fftLength);
  // Out-of-range bins are ignored, so callers may pass notchBin - 1 even when notchBin is 0.
  if (k < 0 || k >= n) return;
  m_spectrum[k] = 0.0;
  // Clearing the mirror keeps the mask even, which the pairing of two blocks in DoExecute depends
  // on. Bin 0 has no mirror, since n - 0 lies past the end.
  if (k > 0) m_spectrum[n - k] = 0.0;
}

int FilterFFTSignal::DoExecute(TraceCursorType const* cursor, std::valarray<float>* data) {
  const size_t n = BlockLength(cursor, data);
  const size_t N = m_fftLength;
  if (!m_enabled || n == 0 || N < 2 || m_sampleRate == 0) return 0;
  const size_t H = N / 2;
  const int lenN = static_cast<int>(std::min<size_t>(N, INT_MAX));
  const int rate = static_cast<int>(std::min<unsigned int>(m_sampleRate, INT_MAX));
  const int lowWhole = WholeHertz(m_loPassFreq);
  // At 500 Hz with N = 1000, a low-pass of 70 gives bin 140, so bins 141 to 500 are cleared; a
  // high-pass of 1 gives bin 2, so bins 0 and 1 are cleared, the constant offset among them.
  const int lowBin = MulDiv(lowWhole, lenN, rate);
  const int highBin = MulDiv(WholeHertz(m_hiPassFreq), lenN, rate);
  const long long notchBin = static_cast<long long>(static_cast<double>(N) * m_notchFreq / m_sampleRate);
  const bool notch = IsNotchInForce();
  std::valarray<float>& d = *data;

  m_inBuf.resize(n);
  for (size_t i = 0; i < n; ++i) m_inBuf[i] = d[i];
  // Rounded up: n = 1200 with H = 500 makes 3 blocks, and the output needs 2 * 500 + 1000 = 2000
  // values to hold the last block's full transform.
  const size_t blocks = (n + H - 1) / H;
  m_outBuf.assign((blocks - 1) * H + N, 0.0);
  m_spectrum.resize(N);

  // Two consecutive blocks ride in one transform, one as the real part and one
  // as the imaginary part: the mask is real and even, so they do not mix.
  for (size_t s = 0; s < n; s += 2 * H) {
    const size_t second = s + H;
    for (size_t k = 0; k < H; ++k)
      m_spectrum[k] = {s + k < n ? m_inBuf[s + k] : 0.0, second + k < n ? m_inBuf[second + k] : 0.0};
    // The zero upper half gives the filter's response room to spread beyond the block; that spill
    // is then added to the following block's output.
    std::fill(m_spectrum.begin() + static_cast<long long>(H), m_spectrum.end(), std::complex<double>());
    m_engine->FFT(m_spectrum.data(), N, FFT::Forward);
    // Every cleared bin takes its mirror N - k with it; the low-pass also
    // clears the Nyquist bin.
    if (lowWhole > 0 && lowBin >= 0)
      for (long long k = lowBin + 1; k <= static_cast<long long>(H); ++k) ClearBin(k);
    for (long long k = 0; k < highBin; ++k) ClearBin(k);
    if (notch) {
      ClearBin(notchBin);
      ClearBin(notchBin - 1);
    }
    m_inverse->FFT(m_spectrum.data(), N, FFT::Inverse);
    for (size_t k = 0; k < N; ++k) m_outBuf[s + k] += m_spectrum[k].real();
    // With an odd number of blocks the last imaginary part carries no samples. In the example
    // above second is 1500, and adding it would run past the 2000 values of m_outBuf.
    if (second < n)
      for (size_t k = 0; k < N; ++k) m_outBuf[second + k] += m_spectrum[k].imag();
  }
  // Each engine scales its transforms by 2/N: forward and back carry 4/N.
  const double scale = static_cast<double>(N) / 4.0;
  // Only the first n values go back; what spills past the end of the block is dropped.
  for (size_t i = 0; i < n; ++i) d[i] = static_cast<float>(m_outBuf[i] * scale);
  ReleaseScratch();
  return 0;
}

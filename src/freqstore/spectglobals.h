#pragma once
// The library-wide spectral settings: names and units of the measure entities
// and band measures, the eight user bands and the total band, the selections,
// named parameters and the FFT engine every spectral computation uses. The
// settings live in the platform settings, section "Spectrum".

#include <map>
#include <memory>
#include <string>

class FFTEngine;
class GenericPlatform;
class STLIntl;

namespace SPECT {

namespace Entity {
// What one spectrum bin shows.
enum Type : int { Amplitude = 0, Power = 1, CoherMod = 2, CoherPhase = 3 };
}  // namespace Entity

namespace Meas {
// The measures computed in each band.
enum Type : int {
  Power = 0,
  Amplitude = 1,
  RelPower = 2,
  MeanFreq = 3,
  MedianFreq = 4,
  PeakFreq = 5,
  LogRelPow = 6,
  PeakRelPow = 7
};
}  // namespace Meas

constexpr int kNumBands = 8;
constexpr int kNumMeas = 8;
constexpr int kNumEntities = 4;

struct Band {
  double lo = 0.0;     // Hz
  double hi = 0.0;     // Hz
  char name[64] = {};  // at most 63 characters, always terminated
  bool selected = false;
};

// The band's name as the user reads it: a band never named (empty, or the
// stored default "noname") is known by its range, "8-12 Hz".
std::string ShownBandName(Band const& band);

class Globals {
 public:
  explicit Globals(STLIntl const* intl = nullptr);
  // Copies share the FFT engine with the source.
  Globals(Globals const& other);
  Globals& operator=(Globals const& other);
  ~Globals();

  void InitStaticData();
  // Entity names and units translated through section "Spectrum" of the table.
  void ReloadIntlStrings(STLIntl const* intl);

  // Types above 3 are ignored.
  void SetMeasEntity(Entity::Type type);
  Entity::Type GetMeasEntity() const { return m_entity; }
  std::string GetMeasEntityStr(int type) const;
  std::string GetEntityMeasUnit(int type) const;
  std::string GetCurrMeasEntityStr() const { return GetMeasEntityStr(m_entity); }
  std::string GetCurrEntityMeasUnit() const { return GetEntityMeasUnit(m_entity); }
  std::string GetBandMeasName(unsigned int i) const;
  std::string GetBandMeasUnit(unsigned int i) const;
  void SetBandMeasName(unsigned int i, char const* name);

  // i in 0..7.
  Band& GetBand(unsigned int i) { return m_bands[i]; }
  Band const& GetBand(unsigned int i) const { return m_bands[i]; }
  double GetTotalBandLo() const { return m_totalLo; }
  double GetTotalBandHi() const { return m_totalHi; }
  void SetTotalBand(double lo, double hi) {
    m_totalLo = lo;
    m_totalHi = hi;
  }
  bool IsMeasSelected(unsigned int i) const { return i < kNumMeas && m_measSelected[i]; }
  void SetMeasSelected(unsigned int i, bool on) {
    if (i < kNumMeas) m_measSelected[i] = on;
  }
  std::map<std::string, double>& Params() { return m_params; }
  std::map<std::string, double> const& Params() const { return m_params; }

  FFTEngine* GetFFTEngine() const { return m_fft.get(); }
  // Replaces the engine of this object (copies made earlier keep the old one).
  void SetFFTEngine(std::shared_ptr<FFTEngine> engine) { m_fft = std::move(engine); }

  // Nothing without a platform.
  void LoadInfo(GenericPlatform const* platform);
  void SaveInfo(GenericPlatform* platform);

 private:
  std::string m_entityNames[kNumEntities];
  std::string m_entityUnits[kNumEntities];
  std::string m_measUnits[kNumMeas];
  std::string m_measNames[kNumMeas];
  Entity::Type m_entity = Entity::Amplitude;
  Band m_bands[kNumBands];
  double m_totalLo = 1.0;
  double m_totalHi = 32.0;
  std::map<std::string, double> m_params;
  std::shared_ptr<FFTEngine> m_fft;
  bool m_measSelected[kNumMeas] = {};
};

// The library's one settings object, made on first use with the message
// module "FreqStore".
Globals* GetGlobals();

}  // namespace SPECT

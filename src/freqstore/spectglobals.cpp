/*
 * Supplies the built-in names and units of the spectral settings, translates the entity names and
 * moves the user's choices to and from the platform settings. GetGlobals makes the shared object
 * on first use, with the built-in texts already translated. Stored bands, selections and
 * parameters arrive only once LoadInfo is called. SaveInfo writes the same keys that LoadInfo
 * reads, so a key or its numbering has to change in both.
 */
#include "freqstore/spectglobals.h"

#include <cstdio>
#include <cstring>

#include "syscore/intl.h"
#include "syscore/platformobject.h"
#include "tracecore/processing/fft.h"

namespace SPECT {

namespace {
char const* const kSection = "Spectrum";
}

Globals::Globals(STLIntl const* intl) : m_fft(CreateFFTEngine()) {
  // Must run before the translation, which uses the built-in names as its lookup keys.
  InitStaticData();
  ReloadIntlStrings(intl);
}

Globals::Globals(Globals const& other) = default;
Globals& Globals::operator=(Globals const& other) = default;
Globals::~Globals() = default;

void Globals::InitStaticData() {
  static char const* const names[kNumEntities] = {"Amplitude", "Power", "Coher. Mod.", "Coher. Phase"};
  static char const* const measNames[kNumMeas] = {"Power",        "Amplitude",   "Relative Power",
                                                  "Mean Freq",    "Median Freq", "Peak Freq",
                                                  "Log(Rel Pow)", "Peak Rel Pow"};
  // "%%" because the units are used inside format strings.
  static char const* const measUnits[kNumMeas] = {"µV²", "µV", "%%", "Hz", "Hz", "Hz", "", "%%"};
  for (int i = 0; i < kNumEntities; ++i) {
    m_entityNames[i] = names[i];
    m_entityUnits[i].clear();
  }
  for (int i = 0; i < kNumMeas; ++i) {
    m_measNames[i] = measNames[i];
    m_measUnits[i] = measUnits[i];
  }
}

// The current text is the lookup key, so changing to another language needs InitStaticData first
// to bring the built-in names back. Measure names and units are not translated here.
void Globals::ReloadIntlStrings(STLIntl const* intl) {
  if (!intl) return;
  for (int i = 0; i < kNumEntities; ++i) {
    m_entityNames[i] = intl->GetMsg(kSection, m_entityNames[i].c_str());
    if (!m_entityUnits[i].empty()) m_entityUnits[i] = intl->GetMsg(kSection, m_entityUnits[i].c_str());
  }
}

void Globals::SetMeasEntity(Entity::Type type) {
  // The entity later indexes the name and unit arrays, so a value cast from an out-of-range
  // integer is dropped and the former choice stays.
  if (type >= 0 && type < kNumEntities) m_entity = type;
}

std::string Globals::GetMeasEntityStr(int type) const {
  return type >= 0 && type < kNumEntities ? m_entityNames[type] : std::string();
}

std::string Globals::GetEntityMeasUnit(int type) const {
  return type >= 0 && type < kNumEntities ? m_entityUnits[type] : std::string();
}

std::string ShownBandName(Band const& band) {
  if (band.name[0] != '\0' && std::strcmp(band.name, "noname") != 0) return band.name;
  char text[64];
  // "%g" drops trailing zeros: 8.0 and 12.5 give "8-12.5 Hz".
  std::snprintf(text, sizeof text, "%g-%g Hz", band.lo, band.hi);
  return text;
}

std::string Globals::GetBandMeasName(unsigned int i) const {
  // The index is unsigned, so a negative argument turns into a large number and also yields the
  // empty text.
  return i < kNumMeas ? m_measNames[i] : std::string();
}

std::string Globals::GetBandMeasUnit(unsigned int i) const {
  return i < kNumMeas ? m_measUnits[i] : std::string();
}

void Globals::SetBandMeasName(unsigned int i, char const* name) {
  if (i < kNumMeas) m_measNames[i] = name ? name : "";
}

void Globals::LoadInfo(GenericPlatform const* platform) {
  if (!platform) return;
  char key[64];
  for (int i = 0; i < kNumBands; ++i) {
    std::snprintf(key, sizeof key, "Band%iName", i);
    std::string name = platform->ReadCfgStdString(kSection, key, "noname");
    // Cuts a longer stored name to 63 bytes and always terminates it.
    std::snprintf(m_bands[i].name, sizeof m_bands[i].name, "%s", name.c_str());
  }
  for (int i = 0; i < kNumBands; ++i) {
    std::snprintf(key, sizeof key, "Band_%u_Freq_Lo", i);
    // Without stored values the bands are 4 Hz wide and adjoin each other: band 2 runs from 8 to
    // 12 Hz and band 7 ends at 32 Hz, the default upper end of the total band.
    m_bands[i].lo = platform->ReadCfgDouble(kSection, key, 4.0 * i);
    std::snprintf(key, sizeof key, "Band_%u_Freq_Hi", i);
    m_bands[i].hi = platform->ReadCfgDouble(kSection, key, 4.0 * i + 4.0);
    m_bands[i].selected = true;
  }
  std::string sel = platform->ReadCfgStdString(kSection, "BandSelect", "11111111").substr(0, 31);
  // One character per band, in band order; anything but '1', or a string that ends early, means
  // not selected. "101" selects bands 0 and 2 only.
  for (int i = 0; i < kNumBands; ++i) m_bands[i].selected = i < static_cast<int>(sel.size()) && sel[i] == '1';
  m_totalLo = platform->ReadCfgDouble(kSection, "TotalBand_Lo", 0.0);
  m_totalHi = platform->ReadCfgDouble(kSection, "TotalBand_Hi", 32.0);
  sel = platform->ReadCfgStdString(kSection, "MeasureSelect", "11111111").substr(0, 31);
  for (int i = 0; i < kNumMeas; ++i) m_measSelected[i] = i < static_cast<int>(sel.size()) && sel[i] == '1';
  // Stored parameters are merged into the map: a known name gets the stored value, a new one is
  // added, and names that are not stored keep their present value. If no count is stored, as many
  // entries are looked up as the map holds now.
  int count = platform->ReadCfgInt(kSection, "ParamsCount", static_cast<int>(m_params.size()));
  for (int i = 0; i < count; ++i) {
    std::snprintf(key, sizeof key, "Param_%d_Name", i);
    std::string name = platform->ReadCfgStdString(kSection, key, "").substr(0, 255);
    std::snprintf(key, sizeof key, "Param_%d_Value", i);
    double value = platform->ReadCfgDouble(kSection, key, 0.0);
    // An entry without a name is skipped, since the name is the map key.
    if (!name.empty()) m_params[name] = value;
  }
}

void Globals::SaveInfo(GenericPlatform* platform) {
  if (!platform) return;
  char key[64];
  std::string sel;
  for (int i = 0; i < kNumBands; ++i) {
    std::snprintf(key, sizeof key, "Band%uName", i);
    platform->WriteCfgString(kSection, key, m_bands[i].name);
    std::snprintf(key, sizeof key, "Band_%u_Freq_Lo", i);
    platform->WriteCfgDouble(kSection, key, m_bands[i].lo);
    std::snprintf(key, sizeof key, "Band_%u_Freq_Hi", i);
    platform->WriteCfgDouble(kSection, key, m_bands[i].hi);
    sel += m_bands[i].selected ? '1' : '0';
  }
  platform->WriteCfgString(kSection, "BandSelect", sel.c_str());
  platform->WriteCfgDouble(kSection, "TotalBand_Lo", m_totalLo);
  platform->WriteCfgDouble(kSection, "TotalBand_Hi", m_totalHi);
  bool any = false;
  for (bool on : m_measSelected) any = any || on;
  // At least one measure stays selected.
  if (!any) m_measSelected[Meas::Power] = true;
  sel.clear();
  for (bool on : m_measSelected) sel += on ? '1' : '0';
  platform->WriteCfgString(kSection, "MeasureSelect", sel.c_str());
  platform->WriteCfgInt(kSection, "ParamsCount", static_cast<int>(m_params.size()));
  int i = 0;
  // Entries are numbered from 0 in map order, that is sorted by name, so a parameter's number can
  // change when others are added or removed. The count written above tells the loader where to
  // stop.
  for (auto const& [name, value] : m_params) {
    std::snprintf(key, sizeof key, "Param_%d_Name", i);
    platform->WriteCfgString(kSection, key, name.c_str());
    std::snprintf(key, sizeof key, "Param_%d_Value", i);
    platform->WriteCfgDouble(kSection, key, value);
    ++i;
  }
}

Globals* GetGlobals() {
  // The message table is declared first because the constructor of the settings translates with
  // it. Both are made once, on the first call, and initialisation of local statics is thread-safe.
  static STLIntl intl("FreqStore");
  static Globals globals(&intl);
  return &globals;
}

}  // namespace SPECT

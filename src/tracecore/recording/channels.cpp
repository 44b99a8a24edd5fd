#include "tracecore/recording/channels.h"

#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <utility>

#include "platform/os/folders.h"
#include "syscore/config.h"
#include "syscore/filepath.h"
#include "tracecore/recording/montage.h"
#include "tracecore/recording/nocase.h"
#include "tracecore/recording/sensitivity.h"
#include "tracecore/sensors.h"

namespace Sens {

char const* const szPageHeight[kStepCount] = {
    "1 nV/mm",   "2 nV/mm",   "5 nV/mm",   "7 nV/mm",   "10 nV/mm",  "14 nV/mm",  "20 nV/mm",
    "50 nV/mm",  "70 nV/mm",  "0.1 µV/mm", "0.2 µV/mm", "0.5 µV/mm", "0.7 µV/mm", "1.0 µV/mm",
    "1.4 µV/mm", "2.0 µV/mm", "5.0 µV/mm", "7.0 µV/mm", "10 µV/mm",  "14 µV/mm",  "20 µV/mm",
    "50 µV/mm",  "70 µV/mm",  "100 µV/mm", "140 µV/mm", "200 µV/mm", "0.5 mV/mm", "0.7 mV/mm",
    "1.0 mV/mm", "2.0 mV/mm", "5 mV/mm",   "10 mV/mm",  "50 mV/mm",  "100 mV/mm", "500 mV/mm",
};

double const fSensVal[kStepCount] = {
    0.001, 0.002, 0.005, 0.007, 0.01, 0.014, 0.02, 0.05,  0.07,  0.1,    0.2,    0.5,
    0.7,   1.0,   1.4,   2.0,   5.0,  7.0,   10,   14,    20,    50,     70,     100,
    140,   200,   500,   700,   1000, 2000,  5000, 10000, 50000, 100000, 500000,
};

std::string PageHeightText(int step, std::string const& unit) {
  if (step < 0 || step >= kStepCount) return {};
  const std::string label = szPageHeight[step];
  if (unit.empty() || unit == "\xC2\xB5V" || unit == "uV") return label;
  if (unit == "fT") {
    // A femtotesla is to a tesla what a microvolt is to a volt: the steps keep
    // their numbers, a thousand times apart on either side.
    const size_t at = label.find(' ');
    const std::string prefix = label.substr(at + 1, label.size() - at - 1 - 3);
    const char* scaled = prefix == "nV" ? "aT" : prefix == "mV" ? "pT" : "fT";
    return label.substr(0, at + 1) + scaled + "/mm";
  }
  char number[32];
  std::snprintf(number, sizeof number, "%g", fSensVal[step]);
  // A count or a code ("n/a": no unit applies) is a bare number a millimetre.
  if (unit == "n/a") return std::string(number) + "/mm";
  return std::string(number) + " " + unit + "/mm";
}

std::string ChannelUnit(ChnType const& channel) {
  if (SensorType const* s = channel.GetSensorPos()) return s->GetMU();
  if (SensorType const* s = channel.GetSensorNeg()) return s->GetMU();
  return {};
}

}  // namespace Sens

ChnColorTable ChnType::s_mapStrType2Color;

namespace {
// The colour table as the user's file holds it (last loaded or saved). Never destroyed: a trace
// held by a static of a program or plug-in saves the colours from its destructor at exit, which
// may run after this table's destructor would have.
std::map<std::string, unsigned long>& StoredColors() {
  static auto* stored = new std::map<std::string, unsigned long>;
  return *stored;
}
}  // namespace

namespace {

constexpr unsigned long Rgb(unsigned r, unsigned g, unsigned b) { return r + 256ul * g + 65536ul * b; }

}  // namespace

ChnType::ChnType() = default;

ChnType::ChnType(SensorType const* active, SensorType const* reference) {
  m_sr = active ? active->GetAcqSR() : 0;
  // Computes the type and the colour as well.
  ChnType::SetSensors(active, reference, Sens::TypeDefault, "");
}

ChnType::ChnType(ChnType const& other) { CopyFrom(other); }

ChnType& ChnType::operator=(ChnType const& other) {
  if (this != &other) CopyFrom(other);
  return *this;
}

ChnType::ChnType(ChnType&& other) noexcept {
  CopyNumbersFrom(other);
  m_label = std::move(other.m_label);
  m_mu = std::move(other.m_mu);
}

ChnType& ChnType::operator=(ChnType&& other) noexcept {
  if (this != &other) {
    CopyNumbersFrom(other);
    m_label = std::move(other.m_label);
    m_mu = std::move(other.m_mu);
  }
  return *this;
}

ChnType::~ChnType() = default;

void ChnType::CopyFrom(ChnType const& other) {
  CopyNumbersFrom(other);
  m_label = other.m_label;
  m_mu = other.m_mu;
}

void ChnType::CopyNumbersFrom(ChnType const& other) {
  m_pos = other.m_pos;
  m_neg = other.m_neg;
  m_polarity = other.m_polarity;
  m_rectify = other.m_rectify;
  m_show = other.m_show;
  m_sens = other.m_sens;
  m_type = other.m_type;
  m_muExp = other.m_muExp;
  m_offset = other.m_offset;
  m_color = other.m_color;
  m_sr = other.m_sr;
  m_user = other.m_user;
}

bool ChnType::Copy(ChnType const* other) {
  if (!other || other == this) return false;
  CopyFrom(*other);
  return true;
}

bool ChnType::operator==(ChnType const& o) const {
  return m_polarity == o.m_polarity && m_rectify == o.m_rectify && m_show == o.m_show &&
         m_muExp == o.m_muExp && m_offset == o.m_offset && m_sens == o.m_sens && m_color == o.m_color &&
         m_sr == o.m_sr && m_type == o.m_type && m_pos == o.m_pos && m_neg == o.m_neg &&
         m_label == o.m_label && m_mu == o.m_mu && m_user == o.m_user;
}

bool ChnType::IsEqualTo(ChnType const* other) const { return other && *this == *other; }

void ChnType::SetSensors(SensorType const* active, SensorType const* reference, Sens::ep_height step,
                         char const* label) {
  m_pos = active;
  m_neg = reference;
  if (label && *label) {
    m_label = label;
  } else {
    // Without a reference sensor the channel is the active sensor alone.
    if (m_pos)
      m_label = m_pos->GetName();
    else
      m_label.clear();
    if (m_neg) {
      std::string const& name = m_neg->GetName();
      m_label.reserve(m_label.size() + 1 + name.size());
      m_label += '-';
      m_label += name;
    }
  }
  ComputeType();
  ComputeColor();
  if (step == Sens::TypeDefault)
    m_sens = m_type == tracecore::TypeCode::EEG ? Sens::uV20 : Sens::uV100;
  else
    m_sens = step;
}

void ChnType::SetSensorsByLabel(std::list<SensorType const*> const& sensors, SensorType const* fallback,
                                char const* activeName, char const* referenceName, Sens::ep_height step,
                                char const* label) {
  auto lastNamed = [&](char const* name) {
    SensorType const* found = fallback;
    if (!name) return found;
    for (SensorType const* s : sensors)
      if (s && tracecore::EqualsNoCase(s->GetName(), name)) found = s;
    return found;
  };
  SetSensors(lastNamed(activeName), lastNamed(referenceName), step, label);
}

void ChnType::SetSensorRef(SensorType const* sensor) {
  m_ref = sensor;
  SetSensors(m_pos, sensor, m_sens, "");
}

int ChnType::ComputeType() {
  const int r = m_neg ? m_neg->GetType() : -1;
  // A missing active sensor counts as the reference placeholder.
  const int t = m_pos ? m_pos->GetType() : tracecore::TypeCode::Reference;
  if (t == tracecore::TypeCode::Reference)
    m_type = r;
  else if (t != r && !tracecore::TypeCode::IsReferenceType(r))
    m_type = tracecore::TypeCode::Mixed;
  else
    m_type = t;
  return m_type;
}

void ChnType::ComputeColor() {
  // The channels of a montage are mostly of one type: the last colour found
  // holds while the table has not changed since.
  thread_local struct {
    bool valid = false;
    unsigned changes = 0;
    int type = 0;
    std::uint32_t color = 0;
  } last;
  const unsigned changes = ChnColorTable::Changes();
  if (last.valid && last.changes == changes && last.type == m_type) {
    m_color = last.color;
    return;
  }
  auto it = s_mapStrType2Color.find(SensorType::TypeStringOfCode(m_type));
  m_color = it == s_mapStrType2Color.end() ? 0 : static_cast<std::uint32_t>(it->second);
  last.valid = true;
  last.changes = changes;
  last.type = m_type;
  last.color = m_color;
}

bool ChnType::IsMappable() const {
  if (!(m_type & tracecore::TypeCode::Mappable)) return false;
  if (m_pos && m_pos->IsVirtual()) return false;
  if (m_neg && !tracecore::TypeCode::IsReferenceType(m_neg->GetType()) && m_neg->IsVirtual()) return false;
  return true;
}

bool ChnType::IsBipolar() const {
  return m_pos && m_neg && !tracecore::TypeCode::IsReferenceType(m_pos->GetType()) &&
         !tracecore::TypeCode::IsReferenceType(m_neg->GetType());
}

bool ChnType::HasSensor(char const* name) const {
  if (!name) return false;
  return (m_pos && tracecore::EqualsNoCase(m_pos->GetName(), name)) ||
         (m_neg && tracecore::EqualsNoCase(m_neg->GetName(), name));
}

std::string ChnType::GetLabelPos() const { return m_pos ? m_pos->GetName() : std::string(); }
std::string ChnType::GetLabelNeg() const { return m_neg ? m_neg->GetName() : std::string(); }
std::string ChnType::GetTypeString() const { return SensorType::GetTypeStringFromCode(m_type); }

// ---------------------------------------------------------------------------
// The colour table

std::string ChnType::ColorFilePath() {
  // Every trace reads the file: its path (and the user's folder, made on the
  // way) is found again only when the configuration home changes.
  struct Known {
    std::mutex mutex;
    std::string home, path;
  };
  static Known* known = new Known;  // never destroyed: traces held by statics read it at exit
  const std::string home = platform::ConfigHome();
  std::lock_guard<std::mutex> lock(known->mutex);
  if (known->path.empty() || known->home != home) {
    QexUserFolder path("");
    path.SetFileDotExt("TraceColors.xml");
    known->home = home;
    known->path = path.GetFullPath();
  }
  return known->path;
}

namespace {
// What a stat tells of the colour file: a file rewritten (written aside and
// renamed, or in place) differs in one of these. `exists` false: no file.
struct ColorFileStamp {
  bool exists = false;
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  long long modified = 0;  // ns
  bool operator==(ColorFileStamp const&) const = default;
};

ColorFileStamp StampOf(std::string const& path) {
  ColorFileStamp stamp;
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return stamp;
  stamp.exists = true;
  stamp.device = st.st_dev;
  stamp.inode = st.st_ino;
  stamp.size = st.st_size;
  stamp.modified = static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
  return stamp;
}

// The colour file the table was last loaded from, as it stood then.
struct LoadedColors {
  bool valid = false;
  std::string path;
  ColorFileStamp stamp;
  unsigned long long types = 0;
};

LoadedColors& LastLoad() {
  static auto* loaded = new LoadedColors;
  return *loaded;
}
}  // namespace

int ChnType::LoadChnColors() {
  const std::string path = ColorFilePath();
  const ColorFileStamp stamp = StampOf(path);
  // Every trace loads the table. Loading again from the same unchanged file,
  // over a table as that load left it, gives the same table: kept.
  LoadedColors& last = LastLoad();
  if (last.valid && last.path == path && last.stamp == stamp && last.types == SensorType::GetTypesCount() &&
      s_mapStrType2Color == StoredColors())
    return 0;
  XMLConfigParams store;
  store.Load(path.c_str(), false);

  static const std::pair<char const*, unsigned long> kDefaults[] = {
      {"Accel", Rgb(32, 192, 32)},     {"Auxiliary", Rgb(32, 192, 32)}, {"CSP", Rgb(128, 128, 0)},
      {"EEG", Rgb(0, 0, 255)},         {"EKG", Rgb(192, 32, 32)},       {"EMG", Rgb(128, 192, 0)},
      {"EOG", Rgb(192, 192, 0)},       {"EventNum", Rgb(64, 64, 64)},   {"Force", Rgb(96, 96, 96)},
      {"ICA", Rgb(128, 128, 64)},      {"MEG", Rgb(32, 32, 192)},       {"Mixed", Rgb(96, 96, 0)},
      {"NIRS", Rgb(255, 32, 32)},      {"Number", Rgb(32, 32, 32)},     {"PPG", Rgb(64, 192, 192)},
      {"Percentage", Rgb(64, 64, 64)}, {"Poly", Rgb(128, 32, 128)},     {"Service", Rgb(192, 96, 0)},
      {"SpO2", Rgb(64, 64, 192)},      {"Speed", Rgb(64, 255, 64)},     {"Unknown", Rgb(0, 0, 0)},
  };
  for (auto const& [name, color] : kDefaults) s_mapStrType2Color[name] = color;

  SensorType::BuildTypeStrings();
  for (unsigned long long i = 0; i < SensorType::GetTypesCount(); ++i) {
    const std::string name = SensorType::GetTypeStringFromIndex(i);
    // Made when missing (black); written whole, so that every change is counted.
    const unsigned long entry = s_mapStrType2Color[name];
    const int r = store.ReadInt(name.c_str(), "R", static_cast<int>(entry & 0xFF)) & 0xFF;
    const int g = store.ReadInt(name.c_str(), "G", static_cast<int>((entry >> 8) & 0xFF)) & 0xFF;
    const int b = store.ReadInt(name.c_str(), "B", static_cast<int>((entry >> 16) & 0xFF)) & 0xFF;
    s_mapStrType2Color[name] = Rgb(r, g, b);
  }
  StoredColors() = s_mapStrType2Color.map();
  // A file changed within the file system's clock tick of this load may
  // change again with the same stamp (racy): such a file is read every time.
  const long long now = std::chrono::duration_cast<std::chrono::nanoseconds>(
                            std::chrono::system_clock::now().time_since_epoch())
                            .count();
  last.valid = !stamp.exists || stamp.modified < now - 2000000000LL;
  last.path = path;
  last.stamp = stamp;
  last.types = SensorType::GetTypesCount();
  return 0;
}

int ChnType::SaveChnColors() {
  if (s_mapStrType2Color == StoredColors()) return 0;
  XMLConfigParams store;
  for (auto const& [name, color] : s_mapStrType2Color) {
    store.WriteInt(name.c_str(), "R", static_cast<int>(color & 0xFF));
    store.WriteInt(name.c_str(), "G", static_cast<int>((color >> 8) & 0xFF));
    store.WriteInt(name.c_str(), "B", static_cast<int>((color >> 16) & 0xFF));
  }
  // The file changes: the next trace loads it again.
  LastLoad().valid = false;
  // The user's folder may have gone since it was made.
  const std::string path = ColorFilePath();
  const size_t slash = path.rfind('/');
  if (slash != std::string::npos) platform::MakeDirs(path.substr(0, slash + 1));
  if (store.SaveAs(path.c_str()) != 0) return -1;
  StoredColors() = s_mapStrType2Color.map();
  return 0;
}

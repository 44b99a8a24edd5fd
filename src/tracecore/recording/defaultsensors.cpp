#include "tracecore/recording/defaultsensors.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <utility>
#include <vector>

#include "syscore/textconv.h"
#include "tracecore/recording/sensorcodes.h"

namespace tracecore {

// The older temporal labels first, then the 10-10 labels with their outer ring
// (ending with the inion row), the half positions (ending in h), and the
// intermediate rows of the 10-5 system.
char const* const kDefaultEEGLabels[] = {
    "T3",     "T4",    "T5",    "T6",    "Fp1",    "Fpz",    "Fp2",    "AF9",    "AF7",    "AF5",    "AF3",
    "AF1",    "AFz",   "AF2",   "AF4",   "AF6",    "AF8",    "AF10",   "F9",     "F7",     "F5",     "F3",
    "F1",     "Fz",    "F2",    "F4",    "F6",     "F8",     "F10",    "FT9",    "FT7",    "FC5",    "FC3",
    "FC1",    "FCz",   "FC2",   "FC4",   "FC6",    "FT8",    "FT10",   "T9",     "T7",     "C5",     "C3",
    "C1",     "Cz",    "C2",    "C4",    "C6",     "T8",     "T10",    "TP9",    "TP7",    "CP5",    "CP3",
    "CP1",    "CPz",   "CP2",   "CP4",   "CP6",    "TP8",    "TP10",   "P9",     "P7",     "P5",     "P3",
    "P1",     "Pz",    "P2",    "P4",    "P6",     "P8",     "P10",    "PO9",    "PO7",    "PO5",    "PO3",
    "PO1",    "POz",   "PO2",   "PO4",   "PO6",    "PO8",    "PO10",   "O1",     "Oz",     "O2",     "I1",
    "Iz",     "I2",    "AFp9h", "AFp7h", "AFp5h",  "AFp3h",  "AFp1h",  "AFp2h",  "AFp4h",  "AFp6h",  "AFp8h",
    "AFp10h", "AFF9h", "AFF7h", "AFF5h", "AFF3h",  "AFF1h",  "AFF2h",  "AFF4h",  "AFF6h",  "AFF8h",  "AFF10h",
    "FFT9h",  "FFT7h", "FFC5h", "FFC3h", "FFC1h",  "FFC2h",  "FFC4h",  "FFC6h",  "FFT8h",  "FFT10h", "FTT9h",
    "FTT7h",  "FCC5h", "FCC3h", "FCC1h", "FCC2h",  "FCC4h",  "FCC6h",  "FTT8h",  "FTT10h", "TTP9h",  "TTP7h",
    "CCP5h",  "CCP3h", "CCP1h", "CCP2h", "CCP4h",  "CCP6h",  "TTP8h",  "TTP10h", "TPP9h",  "TPP7h",  "CPP5h",
    "CPP3h",  "CPP1h", "CPP2h", "CPP4h", "CPP6h",  "TPP8h",  "TPP10h", "PPO9h",  "PPO7h",  "PPO5h",  "PPO3h",
    "PPO1h",  "PPO2h", "PPO4h", "PPO6h", "PPO8h",  "PPO10h", "POO9h",  "POO7h",  "POO5h",  "POO3h",  "POO1h",
    "POO2h",  "POO4h", "POO6h", "POO8h", "POO10h", "OI1h",   "OI2h",   "Fp1h",   "Fp2h",   "AF9h",   "AF7h",
    "AF5h",   "AF3h",  "AF1h",  "AF2h",  "AF4h",   "AF6h",   "AF8h",   "AF10h",  "F9h",    "F7h",    "F5h",
    "F3h",    "F1h",   "F2h",   "F4h",   "F6h",    "F8h",    "F10h",   "FT9h",   "FT7h",   "FC5h",   "FC3h",
    "FC1h",   "FC2h",  "FC4h",  "FC6h",  "FT8h",   "FT10h",  "T9h",    "T7h",    "C5h",    "C3h",    "C1h",
    "C2h",    "C4h",   "C6h",   "T8h",   "T10h",   "TP9h",   "TP7h",   "CP5h",   "CP3h",   "CP1h",   "CP2h",
    "CP4h",   "CP6h",  "TP8h",  "TP10h", "P9h",    "P7h",    "P5h",    "P3h",    "P1h",    "P2h",    "P4h",
    "P6h",    "P8h",   "P10h",  "PO9h",  "PO7h",   "PO5h",   "PO3h",   "PO1h",   "PO2h",   "PO4h",   "PO6h",
    "PO8h",   "PO10h", "O1h",   "O2h",   "I1h",    "I2h",    "AFp9",   "AFp7",   "AFp5",   "AFp3",   "AFp1",
    "AFpz",   "AFp2",  "AFp4",  "AFp6",  "AFp8",   "AFp10",  "AFF9",   "AFF7",   "AFF5",   "AFF3",   "AFF1",
    "AFFz",   "AFF2",  "AFF4",  "AFF6",  "AFF8",   "AFF10",  "FFT9",   "FFT7",   "FFC5",   "FFC3",   "FFC1",
    "FFCz",   "FFC2",  "FFC4",  "FFC6",  "FFT8",   "FFT10",  "FTT9",   "FTT7",   "FCC5",   "FCC3",   "FCC1",
    "FCCz",   "FCC2",  "FCC4",  "FCC6",  "FTT8",   "FTT10",  "TTP9",   "TTP7",   "CCP5",   "CCP3",   "CCP1",
    "CCPz",   "CCP2",  "CCP4",  "CCP6",  "TTP8",   "TTP10",  "TPP9",   "TPP7",   "CPP5",   "CPP3",   "CPP1",
    "CPPz",   "CPP2",  "CPP4",  "CPP6",  "TPP8",   "TPP10",  "PPO9",   "PPO7",   "PPO5",   "PPO3",   "PPO1",
    "PPOz",   "PPO2",  "PPO4",  "PPO6",  "PPO8",   "PPO10",  "POO9",   "POO7",   "POO5",   "POO3",   "POO1",
    "POOz",   "POO2",  "POO4",  "POO6",  "POO8",   "POO10",  "OI1",    "OIz",    "OI2",
};

unsigned int const kDefaultEEGLabelCount = sizeof(kDefaultEEGLabels) / sizeof(kDefaultEEGLabels[0]);

std::map<std::string, int> const& DefaultSensorTypes() {
  static std::map<std::string, int> const& kTable = *[] {
    auto* made = new std::map<std::string, int>;
    std::map<std::string, int>& t = *made;
    for (unsigned int i = 0; i < kDefaultEEGLabelCount; ++i)
      t[ToUpperStr(kDefaultEEGLabels[i])] = TypeCode::EEG;
    t["EMG"] = 0x40003;
    t["ECG"] = 0x40004;
    t["EKG"] = 0x40004;
    t["EOG"] = 0x40002;
    t["MK"] = 0x1000002;  // an event number
    t["TM"] = TypeCode::System;
    return made;
  }();
  return kTable;
}

void FillDefaultSensorTypes(std::map<std::string, int>& table) {
  std::map<std::string, int> const& defaults = DefaultSensorTypes();
  if (table.empty()) {
    table = defaults;
    return;
  }
  for (auto const& [label, type] : defaults) table[label] = type;
}

namespace {

// A label of up to eight bytes as one number (first byte highest): such
// numbers sort as the labels do, and compare in one step.
constexpr size_t kPackedBytes = 8;
std::uint64_t Packed(std::string_view upper) {
  std::uint64_t key = 0;
  for (size_t i = 0; i < kPackedBytes; ++i)
    key = key << 8 | (i < upper.size() ? static_cast<unsigned char>(upper[i]) : 0u);
  return key;
}

// The shared table as packed labels in a table of open addressing (a label
// found in a probe or two), when every label packs (it holds no label longer
// than eight bytes nor one with a zero byte). Key 0 marks an empty slot: no
// label packs to it.
struct PackedTable {
  static constexpr size_t kSlots = 1024;  // a power of two, twice the labels and more
  // Keys and types apart: a probe reads one small array.
  std::vector<std::uint64_t> keys = std::vector<std::uint64_t>(kSlots);
  std::vector<int> types = std::vector<int>(kSlots);
  bool usable = true;

  // Labels differ in their first bytes, the key's highest: folded down before the multiply.
  static size_t Home(std::uint64_t key) {
    return static_cast<size_t>(((key ^ key >> 29) * 0x9E3779B97F4A7C15ULL) >> 54);
  }
  void Add(std::uint64_t key, int type) {
    size_t at = Home(key);
    while (keys[at] != 0 && keys[at] != key) at = (at + 1) & (kSlots - 1);
    keys[at] = key;
    types[at] = type;
  }
  int Find(std::uint64_t key) const {
    for (size_t at = Home(key);; at = (at + 1) & (kSlots - 1)) {
      if (keys[at] == key) return types[at];
      if (keys[at] == 0) return TypeCode::Unknown;
    }
  }
};

PackedTable const& DefaultSensorTypeIndex() {
  static PackedTable const& kIndex = *[] {
    auto* made = new PackedTable;
    if (DefaultSensorTypes().size() * 2 > PackedTable::kSlots) made->usable = false;
    for (auto const& [label, type] : DefaultSensorTypes()) {
      if (label.empty() || label.size() > kPackedBytes || label.find('\0') != std::string::npos)
        made->usable = false;
      if (made->usable) made->Add(Packed(label), type);
    }
    return made;
  }();
  return kIndex;
}

}  // namespace

int GetDefaultSensorType(std::map<std::string, int> const& table, char const* label) {
  if (!label) return TypeCode::Unknown;
  // The shared table (every recording's) is searched as packed labels: a
  // longer label is none of its own.
  if (&table == &DefaultSensorTypes() && DefaultSensorTypeIndex().usable) {
    const size_t n = strnlen(label, kPackedBytes + 1);
    if (n > kPackedBytes) return TypeCode::Unknown;
    char upper[kPackedBytes];
    for (size_t i = 0; i < n; ++i)
      upper[i] = label[i] >= 'a' && label[i] <= 'z' ? static_cast<char>(label[i] - 'a' + 'A') : label[i];
    // An empty label packs to 0, the mark of an empty slot.
    if (n == 0) return TypeCode::Unknown;
    return DefaultSensorTypeIndex().Find(Packed(std::string_view(upper, n)));
  }
  // The upper-case key, made in place.
  std::string key(label);
  ToUpperVoid(key);
  auto it = table.find(key);
  return it == table.end() ? TypeCode::Unknown : it->second;
}

}  // namespace tracecore

#pragma once
// The rows of an evoked-response data set: one record a flash or an average,
// and for every sensor one contiguous block of doubles, a row per record and a
// column per sample or feature of the sensor.
#include <cstddef>
#include <cstdint>
#include <list>
#include <map>
#include <new>
#include <vector>

class SensorType;
class XSingleEvent;

struct FlashRecord {
  std::int32_t iteration = 0;  // repetition of the flash's type inside its trial, from 0
  std::int32_t label = 0;      // +1 target, -1 non-target, 0 before labelling
  std::int32_t group = 0;      // iteration group; -1 when the repetition is switched off
  std::int32_t fold = 0;       // cross-validation fold
  XSingleEvent* asked = nullptr;
  XSingleEvent* trigger = nullptr;
};

// Storage of a block: a block of megabytes starts on a 2 MB boundary, so
// that the large pages asked for it cover all but its tail wherever malloc
// happens to place it (a page-aligned block of 2.4 MB rarely holds a whole
// aligned 2 MB stretch). Aligning costs address space, not resident memory.
template <class T>
struct LargeBlockAllocator {
  using value_type = T;
  static constexpr std::size_t kLarge = std::size_t{2} << 20;
  LargeBlockAllocator() = default;
  template <class U>
  LargeBlockAllocator(LargeBlockAllocator<U> const&) noexcept {}
  T* allocate(std::size_t n) {
    const std::size_t bytes = n * sizeof(T);
    return static_cast<T*>(bytes >= kLarge ? ::operator new (bytes, std::align_val_t{kLarge})
                                           : ::operator new(bytes));
  }
  void deallocate(T* p, std::size_t n) noexcept {
    if (n * sizeof(T) >= kLarge)
      ::operator delete (p, std::align_val_t{kLarge});
    else
      ::operator delete(p);
  }
  template <class U>
  bool operator==(LargeBlockAllocator<U> const&) const noexcept {
    return true;
  }
};

// One sensor's rows, stored row after row.
struct FeatureBlock {
  int rows = 0;
  int cols = 0;
  std::vector<double, LargeBlockAllocator<double>> data;

  double* Row(int r) { return data.data() + static_cast<std::size_t>(r) * cols; }
  double const* Row(int r) const { return data.data() + static_cast<std::size_t>(r) * cols; }
  void Resize(int n, int m);
};

class FeatureMatrix {
 public:
  using SensorList = std::list<SensorType const*>;
  using BlockMap = std::map<SensorType const*, FeatureBlock>;

  // Every listed sensor gets n rows of m zeros (other sensors keep theirs);
  // n records, all unlabelled. -52 for a negative size, else 0.
  int Allocate(int n, int m, SensorList const& sensors);
  void Clear();
  // Columns summed over all sensors, or over the listed ones (a sensor
  // without rows counts 0).
  int GetFeatureCount() const;
  int GetFeatureCount(SensorList const& sensors) const;
  // Row r of every sensor in key order, or of the listed sensors in list order
  // (a sensor the matrix lacks adds nothing).
  void GetRow(std::vector<double>& out, int r) const;
  void GetRow(std::vector<double>& out, SensorList const& sensors, int r) const;
  int GetRowCount() const { return static_cast<int>(records.size()); }
  FeatureBlock* Block(SensorType const* s);
  FeatureBlock const* Block(SensorType const* s) const;

  std::vector<FlashRecord> records;
  BlockMap blocks;
};

/*
 * Sizes, zeroes and reads the per-sensor blocks of a feature matrix. Allocate gives the listed
 * sensors blocks of one common size and resets the records to match, and the readers then join one
 * row of several blocks into a flat vector. Blocks of unlisted sensors keep their old size, so the
 * readers check each block's own row count.
 */
#include "trainer/erpdata/featurematrix.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdint>

#include "tracecore/processing/workers.h"

void FeatureBlock::Resize(int n, int m) {
  rows = n;
  cols = m;
  const std::size_t count = static_cast<std::size_t>(n) * static_cast<std::size_t>(m);
  // A block of megabytes is made anew, in large pages where the system gives
  // them: zeroing it then costs a fault every 2 MB rather than every 4 KB.
  constexpr std::size_t kLarge = LargeBlockAllocator<double>::kLarge;
  if (count * sizeof(double) >= kLarge && data.capacity() != count) {
    decltype(data)().swap(data);
    data.reserve(count);
#if defined(MADV_HUGEPAGE)
    // The start is rounded up and the end down to a 2 MB multiple, so the advice covers whole
    // large pages inside the block: 5 MB from an aligned start gives 4 MB. It has to come before
    // the assign below, whose zeroing is the first touch of the memory.
    const auto begin = (reinterpret_cast<std::uintptr_t>(data.data()) + kLarge - 1) / kLarge * kLarge;
    const auto end = (reinterpret_cast<std::uintptr_t>(data.data() + count)) / kLarge * kLarge;
    if (end > begin) madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
#endif
  }
  data.assign(count, 0.0);
  data.shrink_to_fit();
}

int FeatureMatrix::Allocate(int n, int m, SensorList const& sensors) {
  if (n < 0 || m < 0) return -52;
  // Long blocks are made (and zeroed) by a few threads at once.
  std::vector<FeatureBlock*> made;
  // Missing blocks are inserted here, before the threads start. A map's entries do not move on
  // insertion, so the pointers stay good and each task resizes its own block.
  for (SensorType const* s : sensors) made.push_back(&blocks[s]);
  std::sort(made.begin(), made.end());  // a sensor listed twice is one block
  made.erase(std::unique(made.begin(), made.end()), made.end());
  tracecore::ForEachShared(made.size(), static_cast<std::size_t>(n) * static_cast<std::size_t>(m),
                           std::size_t{1} << 20, [&](std::size_t k) { made[k]->Resize(n, m); });
  records.assign(static_cast<std::size_t>(n), FlashRecord{});
  return 0;
}

void FeatureMatrix::Clear() {
  records.clear();
  blocks.clear();
}

int FeatureMatrix::GetFeatureCount() const {
  int n = 0;
  for (auto const& entry : blocks)
    if (entry.second.rows > 0) n += entry.second.cols;
  return n;
}

int FeatureMatrix::GetFeatureCount(SensorList const& sensors) const {
  int n = 0;
  for (SensorType const* s : sensors)
    if (FeatureBlock const* b = Block(s); b && b->rows > 0) n += b->cols;
  return n;
}

// A row number outside a block adds nothing for that sensor, so the result can be shorter than the
// feature count.
void FeatureMatrix::GetRow(std::vector<double>& out, int r) const {
  out.clear();
  out.reserve(static_cast<std::size_t>(GetFeatureCount()));
  for (auto const& entry : blocks)
    if (r >= 0 && r < entry.second.rows)
      out.insert(out.end(), entry.second.Row(r), entry.second.Row(r) + entry.second.cols);
}

void FeatureMatrix::GetRow(std::vector<double>& out, SensorList const& sensors, int r) const {
  out.clear();
  out.reserve(static_cast<std::size_t>(GetFeatureCount(sensors)));
  for (SensorType const* s : sensors)
    if (FeatureBlock const* b = Block(s); b && r >= 0 && r < b->rows)
      out.insert(out.end(), b->Row(r), b->Row(r) + b->cols);
}

FeatureBlock* FeatureMatrix::Block(SensorType const* s) {
  auto it = blocks.find(s);
  return it == blocks.end() ? nullptr : &it->second;
}

FeatureBlock const* FeatureMatrix::Block(SensorType const* s) const {
  auto it = blocks.find(s);
  return it == blocks.end() ? nullptr : &it->second;
}

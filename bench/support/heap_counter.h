#pragma once
// Live heap bytes and their peak, counted by replacing the global operator new
// and delete, for benchmarks that show memory bounded by a page. Include in
// exactly one source file of a benchmark program.
#include <atomic>
#include <cstdlib>
#include <new>

namespace qexbench {
inline std::atomic<long long> g_live{0};
inline std::atomic<long long> g_peak{0};
inline std::atomic<long long> g_news{0};  // calls of operator new

// Notes a new block of size bytes: one more allocation, the live bytes and their peak.
inline void CountNew(size_t size) {
  g_news.fetch_add(1, std::memory_order_relaxed);
  const long long now = g_live.fetch_add(static_cast<long long>(size)) + static_cast<long long>(size);
  long long peak = g_peak.load();
  while (now > peak && !g_peak.compare_exchange_weak(peak, now)) {
  }
}
}  // namespace qexbench

void* operator new(size_t size) {
  void* p = std::malloc(size + 16);
  if (!p) throw std::bad_alloc();
  *static_cast<size_t*>(p) = size;
  qexbench::CountNew(size);
  return static_cast<char*>(p) + 16;
}

void operator delete(void* p) noexcept {
  if (!p) return;
  char* base = static_cast<char*>(p) - 16;
  qexbench::g_live.fetch_sub(static_cast<long long>(*reinterpret_cast<size_t*>(base)));
  std::free(base);
}

void operator delete(void* p, size_t) noexcept { operator delete(p); }

// The library's temporary buffers (stable_sort) come from the nothrow form,
// and go back through the plain delete above.
void* operator new(size_t size, std::nothrow_t const&) noexcept {
  try {
    return operator new(size);
  } catch (...) {
    return nullptr;
  }
}

void operator delete(void* p, std::nothrow_t const&) noexcept { operator delete(p); }

// Over-aligned blocks (large-page aligned feature rows, vector lanes) are
// counted the same way. The size is kept in the alignment's worth of bytes
// before the block; of that head only its first page is ever touched.
void* operator new(size_t size, std::align_val_t align) {
  const size_t a = static_cast<size_t>(align) < 16 ? 16 : static_cast<size_t>(align);
  void* base = std::aligned_alloc(a, (size + a + a - 1) / a * a);
  if (!base) throw std::bad_alloc();
  *static_cast<size_t*>(base) = size;
  qexbench::CountNew(size);
  return static_cast<char*>(base) + a;
}

void operator delete(void* p, std::align_val_t align) noexcept {
  if (!p) return;
  const size_t a = static_cast<size_t>(align) < 16 ? 16 : static_cast<size_t>(align);
  char* base = static_cast<char*>(p) - a;
  qexbench::g_live.fetch_sub(static_cast<long long>(*reinterpret_cast<size_t*>(base)));
  std::free(base);
}

void operator delete(void* p, size_t, std::align_val_t align) noexcept { operator delete(p, align); }

void* operator new(size_t size, std::align_val_t align, std::nothrow_t const&) noexcept {
  try {
    return operator new(size, align);
  } catch (...) {
    return nullptr;
  }
}

void operator delete(void* p, std::align_val_t align, std::nothrow_t const&) noexcept {
  operator delete(p, align);
}

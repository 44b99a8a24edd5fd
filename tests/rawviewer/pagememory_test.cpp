// What a recording of a high rate costs in memory once open in the workbench:
// the page shown, never a longer page on the way there.

#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>

#include "plotpanes/traccebase.h"
#include "plotpanes/traxbase.h"
#include "support/test_support.h"
#include "tracecore/recording/eegfileinfo.h"
#include "tracecore/recording/traceinfo.h"
#include "workbench_fixture.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QEX_HEAP_HOOKS 1
#include <sanitizer/allocator_interface.h>
#endif
#endif

namespace {

#ifdef QEX_HEAP_HOOKS
// Bytes taken from the sanitizer's allocator less those given back while
// counting, and the most of that; its hooks cannot be taken out again.
std::atomic<bool> g_counting{false};
std::atomic<long long> g_live{0}, g_peak{0};
void OnMalloc(const volatile void*, size_t size) {
  if (!g_counting) return;
  const long long now = g_live += static_cast<long long>(size);
  long long peak = g_peak.load();
  while (now > peak && !g_peak.compare_exchange_weak(peak, now)) {
  }
}
void OnFree(const volatile void* p) {
  if (!g_counting) return;
  g_live -= static_cast<long long>(__sanitizer_get_allocated_size(const_cast<const void*>(p)));
}
#endif

// A 16-bit WAV of `channels` at `rate` for `seconds`, its samples a hole of
// zeros (nothing written to the disk).
std::string SilentWav(std::string const& path, unsigned channels, unsigned rate, unsigned seconds) {
  const uint32_t data = channels * 2u * rate * seconds;
  const std::string h = rawtest::WavHeader(channels, rate, rate * seconds);
  qextest::WriteFile(path, h);
  if (truncate(path.c_str(), static_cast<off_t>(h.size() + data)) != 0) return {};
  return path;
}

// 4 channels at 1 MHz for 30 s (240 MB of samples, 480 MB as floats), opened
// as a user opens it, with the viewer's own processors and windows: the traces
// show 5 s; nothing on the way (the renderers' default page of 20 s, the map
// window's page beside the traces') may cost more than what stays.
TEST(PageMemory, AHighRateRecordingCostsThePageShownFromTheStart) {
#ifndef QEX_HEAP_HOOKS
  GTEST_SKIP() << "the heap is counted by the sanitizer's allocator";
#else
  const std::string path = SilentWav(qextest::MakeTempDir("fast") + "/fast.wav", 4, 1000000, 30);
  ASSERT_FALSE(path.empty());
  rawtest::Boxes boxes;
  rawtest::Workbench wb;
  QApplication::processEvents();
  __sanitizer_install_malloc_and_free_hooks(OnMalloc, OnFree);
  g_counting = true;
  ASSERT_NO_FATAL_FAILURE(rawtest::OpenThroughDialog(wb.OpenItem(), path, ""));
  for (int i = 0; i < 5; ++i) QApplication::processEvents();
  g_counting = false;
  const long long held = g_live, peak = g_peak;
  ASSERT_TRUE(GW().m_bDataOpen) << (boxes.boxes.empty() ? "" : boxes.boxes.back().text);
  auto* window = dynamic_cast<TracceBase*>(*GW().GetWinBegin());
  ASSERT_NE(window, nullptr);
  const unsigned long long page = window->GetTrax()->GetScreenSmpl();
  EXPECT_EQ(page, 5000000u);
  EEGTraceInfoType* tit = window->GetRecording()->GetTIT();
  EXPECT_LE(tit->m_nMemSizeSmpl, page + page / 4);
  EXPECT_LE(window->GetTrax()->GetTracePoints().capacity(), page + page / 4 + 4096);
  constexpr long long kMB = 1 << 20;
  EXPECT_LT(peak, held + held / 4 + 32 * kMB) << "held " << held / kMB << " MB, peak " << peak / kMB << " MB";
  EXPECT_LT(peak, 480 * kMB) << "the recording as floats";
  wb.client()->CmFileClose();
#endif
}

}  // namespace

// links: RawViewerCore QexFormat qex_edf_driver edf
// Paging through a 1 h, 64-channel, 512 Hz recording (EDF and native, made
// here) in 10 s pages as the recording viewer does: load the page, run the
// default processor chain (mean remover, the trace filter given a 0.5 to
// 30 Hz band), draw the page with the
// trace renderer into a 1600 x 1000 image. The peer on the same EDF file:
// edflib reads the page and a bare QPainter polyline draws its samples into an
// image of the same size. Time is per page; the ratio ours / peer is printed.
//
// Memory: the largest growth of live heap bytes while a whole recording is
// paged, for 10 min and for 1 h of recording: both stay within a page's size
// of each other (never a whole-file load). The files go to $QEX_BENCH_DIR
// (default /tmp) and are removed afterwards.
//
// Outliers: every one of the 360 pages of the hour is shown once in turn and
// timed on its own, a few rounds; the median and the worst page are printed,
// as a user paging through a whole recording sees them (target: every page
// under 16 ms, on a machine busy with other work too). The same for the
// recording viewer's trace window, paged by its own command and painting
// itself, as a user sees it.

#include <benchmark/benchmark.h>
#include <edflib.h>
#include <unistd.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QPolygonF>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <list>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "formats/edf/edffileinfo.h"
#include "formats/qex/qexfileinfo.h"
#include "plotpanes/traxeeg.h"
#include "support/heap_counter.h"
#include "support/ratio_reporter.h"
#include "support/synthetic_edf.h"
#include "tracecore/events/eventsmanager.h"
#include "tracecore/filters.h"
#include "viewers/raw/rawviewer.h"
#include "viewers/raw/rawviewer_session.h"
#include "viewers/raw/tracceeeg.h"
#include "widgets/panekit/globalwindow.h"
#include "widgets/widgetextras/pmodule.h"

using qexbench::g_live;
using qexbench::g_peak;

namespace {

constexpr int kChannels = 64;
constexpr int kRate = 512;
constexpr int kHour = 3600;
constexpr int kTenMinutes = 600;
constexpr unsigned kPage = 10 * kRate;
constexpr int kWidth = 1600;
constexpr int kHeight = 1000;

std::string Dir() {
  char const* d = std::getenv("QEX_BENCH_DIR");
  return std::string(d && *d ? d : "/tmp") + "/rawviewer_bench_" + std::to_string(getpid()) + "/";
}

int16_t Value(int record, int channel, int i) {
  return static_cast<int16_t>(1000.0 * std::sin(0.002 * (record * kRate + i) * (channel + 1)));
}

bool WriteEdf(std::string const& path, int seconds) {
  return qexbench::WriteSyntheticEdf(path, kChannels, kRate, seconds, Value);
}

// The native copy of an opened recording, page by page.
bool WriteNative(std::string const& path, EEGFileInfoType& source, int seconds) {
  QexFileInfoType w;
  w.SetMainFileName(path);
  w.CreateObjects();
  w.SetSR(kRate, true);
  const unsigned samples = static_cast<unsigned>(seconds) * kRate;
  w.GetTIT()->SetRecLenSmpl(samples, kRate);
  std::list<SensorType const*> sensors;
  source.GetTIT()->GetSensorsList(sensors, Sensor::Physical);
  if (w.FileSave(path.c_str(), sensors, nullptr) != 0) return false;
  TraceInfoType* t = source.GetTIT();
  for (unsigned p = 0; p < samples; p += kPage) {
    t->m_nViewStartSmpl = static_cast<int>(p);
    t->m_nViewLenSmpl = kPage;
    source.LoadData();
    if (w.AppendData(&source, sensors, Signal::Decimation::First) != 0) return false;
  }
  return w.FileClose() == 1;
}

struct Files {
  std::string edfHour, edfTen, native;
  bool ok = false;
};

Files& Made() {
  static Files files = [] {
    Files f;
    std::filesystem::create_directories(Dir());
    f.edfHour = Dir() + "hour.edf";
    f.edfTen = Dir() + "ten.edf";
    f.native = Dir() + "hour.qex";
    f.ok = WriteEdf(f.edfHour, kHour) && WriteEdf(f.edfTen, kTenMinutes);
    if (f.ok) {
      EDFFileInfoType edf;
      edf.SetMainFileName(f.edfHour);
      edf.CreateObjects();
      f.ok = edf.FileOpen(f.edfHour.c_str(), 0) == 0 && WriteNative(f.native, edf, kHour);
      edf.FileClose();
    }
    return f;
  }();
  return files;
}

// Opens the recording as the viewer holds it: the default chain installed,
// with the trace filter that is on by default (Chebyshev with notch) given a
// 0.5 to 30 Hz band, as a user sets it on the filter page. The channels
// "E1" ... are made EEG channels, so that the chain works on every one.
template <class Recording>
bool OpenWithDefaultChain(Recording& rec, std::string const& path) {
  rec.SetMainFileName(path);
  rec.CreateObjects();
  if (rec.FileOpen(path.c_str(), 0) != 0) return false;
  std::list<SensorType const*> sensors;
  rec.GetTIT()->GetSensorsList(sensors, Sensor::Physical);
  for (SensorType const* sensor : sensors) const_cast<SensorType*>(sensor)->SetType(0x20001);
  rawviewer::InstallDefaultProcessors(&rec, nullptr, {}, {});
  for (ProcBase* proc : rec.GetTIT()->GetProcessors())
    if (auto* filter = dynamic_cast<ProcFilterSensorsList*>(proc); filter && filter->GetEnable())
      filter->SetFilterAll(-1, 0.5, 30, false, true, kRate);
  return true;
}

// A recording as the viewer holds it: open, the default chain installed, the
// renderer laid out over the image.
template <class Recording>
class Viewer {
 public:
  explicit Viewer(std::string const& path) : image(kWidth, kHeight, QImage::Format_RGB32) {
    ok = OpenWithDefaultChain(rec, path);
    if (!ok) return;
    trax = std::make_unique<TraxEEG>(&image, nullptr, *rec.GetEvMgr(), rec.GetTIT(), 40.0, 40.0, nullptr);
    trax->SetMontage(rec.GetTIT()->GetMtg(), true);
    QPainter dc(&image);
    trax->Resize(&dc, QRect(0, 0, kWidth, kHeight));
    trax->ComputeScreenSamples(3);  // 10 s a page
  }
  ~Viewer() { rec.FileClose(); }
  unsigned Samples() const { return rec.GetTIT()->GetNumRealSamples(0); }
  void Load(unsigned at) {
    EEGTraceInfoType* t = rec.GetTIT();
    t->m_nViewStartSmpl = static_cast<int>(at);
    t->m_nViewLenSmpl = kPage;
    rec.LoadData();
  }
  void Draw() {
    QPainter dc(&image);
    trax->Paint(dc, "", "", false);
  }
  void Page(unsigned at) {
    Load(at);
    Draw();
  }

  Recording rec;
  QImage image;
  std::unique_ptr<TraxEEG> trax;
  bool ok = false;
};

// part: 0 the whole page, 1 the load and the chain only, 2 the drawing only.
template <class Recording>
void Ours(benchmark::State& state, std::string const& path, int part = 0) {
  Viewer<Recording> viewer(path);
  if (!viewer.ok) {
    state.SkipWithError("cannot open the recording");
    return;
  }
  const unsigned last = viewer.Samples() - kPage;
  unsigned at = 0;
  viewer.Load(0);
  for (auto _ : state) {
    if (part != 2) viewer.Load(at);
    if (part != 1) viewer.Draw();
    if (part != 2) at = at + kPage > last ? 0 : at + kPage;
  }
  benchmark::DoNotOptimize(viewer.image.bits());
}

void OursEdf(benchmark::State& state) { Ours<EDFFileInfoType>(state, Made().edfHour); }
void OursNative(benchmark::State& state) { Ours<QexFileInfoType>(state, Made().native); }
void OursEdfLoad(benchmark::State& state) { Ours<EDFFileInfoType>(state, Made().edfHour, 1); }
void OursEdfDraw(benchmark::State& state) { Ours<EDFFileInfoType>(state, Made().edfHour, 2); }

void Peer(benchmark::State& state) {
  edf_hdr_struct hdr;
  if (edfopen_file_readonly(Made().edfHour.c_str(), &hdr, EDFLIB_DO_NOT_READ_ANNOTATIONS) != 0) {
    state.SkipWithError("edflib cannot open the file");
    return;
  }
  QImage image(kWidth, kHeight, QImage::Format_RGB32);
  std::vector<double> buffer(kPage);
  QPolygonF line(static_cast<int>(kPage));
  const double dx = static_cast<double>(kWidth) / kPage;
  const double band = static_cast<double>(kHeight) / kChannels;
  const long long last = static_cast<long long>(kHour) * kRate - kPage;
  long long at = 0;
  for (auto _ : state) {
    QPainter dc(&image);
    dc.fillRect(image.rect(), Qt::white);
    dc.setPen(Qt::blue);
    for (int c = 0; c < hdr.edfsignals; ++c) {
      edfseek(hdr.handle, c, at, EDFSEEK_SET);
      edfread_physical_samples(hdr.handle, c, static_cast<int>(kPage), buffer.data());
      const double y0 = band * (c + 0.5);
      for (unsigned i = 0; i < kPage; ++i) line[static_cast<int>(i)] = QPointF(i * dx, y0 - buffer[i] * 0.01);
      dc.drawPolyline(line);
    }
    at = at + kPage > last ? 0 : at + kPage;
  }
  edfclose_file(hdr.handle);
  benchmark::DoNotOptimize(image.bits());
}

struct PageTimes {
  double median = 0, worst = 0;
  unsigned worstPage = 0;
  double news = 0;  // heap allocations a page
};

// Times show(at) for each page start `at` from `first` on, a page of kPage
// samples while one fits in `samples` (ms): the median, the worst with its
// page number (at / kPage), and the heap allocations a page.
template <class Show>
PageTimes TimePages(unsigned first, unsigned samples, Show show) {
  PageTimes t;
  std::vector<double> ms;
  const long long news = qexbench::g_news.load();
  for (unsigned at = first; at + kPage <= samples; at += kPage) {
    const auto start = std::chrono::steady_clock::now();
    show(at);
    ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    if (ms.back() > t.worst) {
      t.worst = ms.back();
      t.worstPage = at / kPage;
    }
  }
  std::sort(ms.begin(), ms.end());
  if (!ms.empty()) {
    t.median = ms[ms.size() / 2];
    t.news = static_cast<double>(qexbench::g_news.load() - news) / static_cast<double>(ms.size());
  }
  return t;
}

// Every page of the recording in turn, each timed on its own (ms); part as Ours.
template <class Recording>
PageTimes TimeEveryPage(std::string const& path, int part) {
  Viewer<Recording> viewer(path);
  if (!viewer.ok) return {};
  viewer.Page(0);
  return TimePages(0, viewer.Samples(), [&](unsigned at) {
    if (part != 2) viewer.Load(at);
    if (part != 1) viewer.Draw();
  });
}

// The recording viewer's trace window over the recording, as a user pages it:
// the window's own "next page" command, then the window painting itself on
// the window system's surface (not an image). The window is asked for the
// size of the renderer's image above (the screen may give it less) and
// shows 10 s a page.
class Window {
 public:
  explicit Window(std::string const& path) : module("RawViewer") {
    gw.Init("bench", nullptr);
    rawviewer::Session::AddResources(&module);
    ok = OpenWithDefaultChain(rec, path);
    if (!ok) return;
    window = std::make_unique<TracceEEG>(gw, &rec, &module);
    gw.AddWin(window.get());
    // The window's pane splitter is what a frame hosts.
    window->GetPaneSplitter()->resize(kWidth, kHeight);
    window->GetPaneSplitter()->show();
    window->Create();
    QApplication::processEvents();
    window->OnFirstFocus(nullptr);
    window->EvCbPageTime(3);  // 10 s a page
    QApplication::processEvents();
  }
  ~Window() {
    window.reset();
    rec.FileClose();
  }
  unsigned Samples() const { return rec.GetTIT()->GetNumRealSamples(0); }
  // The next page, the first after the last.
  void NextPage() {
    if (static_cast<unsigned>(rec.GetTIT()->m_nViewStartSmpl) + 2 * kPage > Samples())
      window->CmTrxChgBegin();
    else
      window->CmTrxNextPage();
  }
  void Paint() { window->repaint(); }

  GlobalWindow gw;
  PModule module;
  EDFFileInfoType rec;
  std::unique_ptr<TracceEEG> window;
  bool ok = false;
};

void OursEdfWindow(benchmark::State& state) {
  Window viewer(Made().edfHour);
  if (!viewer.ok) {
    state.SkipWithError("cannot open the recording");
    return;
  }
  for (auto _ : state) {
    viewer.NextPage();
    viewer.Paint();
  }
}

// Every page of the hour in the trace window, each timed on its own (ms).
PageTimes TimeEveryWindowPage(std::string const& path) {
  Window viewer(path);
  if (!viewer.ok) return {};
  viewer.window->CmTrxChgBegin();
  viewer.Paint();
  return TimePages(kPage, viewer.Samples(), [&](unsigned) {
    viewer.NextPage();
    viewer.Paint();
  });
}

// The largest growth of live heap bytes while every page of the file is shown.
long long PeakWhilePaging(std::string const& path) {
  Viewer<EDFFileInfoType> viewer(path);
  if (!viewer.ok) return -1;
  viewer.Page(0);
  const long long base = g_live.load();
  g_peak.store(base);
  for (unsigned at = 0; at + kPage <= viewer.Samples(); at += kPage) viewer.Page(at);
  return g_peak.load() - base;
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::RegisterBenchmark("rawviewer/page_10s_64ch/ours_edf", OursEdf)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("rawviewer/page_10s_64ch/ours_native", OursNative)
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("rawviewer/page_10s_64ch/ours_edf_load_and_chain", OursEdfLoad)
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("rawviewer/page_10s_64ch/ours_edf_draw", OursEdfDraw)
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("rawviewer/page_10s_64ch/ours_edf_window", OursEdfWindow)
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("rawviewer/page_10s_64ch/edflib_qpainter", Peer)
      ->Unit(benchmark::kMillisecond);
  benchmark::Initialize(&argc, argv);
  if (!Made().ok) {
    std::fprintf(stderr, "cannot write the recordings in %s\n", Dir().c_str());
    std::filesystem::remove_all(Dir());
    return 1;
  }
  qexbench::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  for (char const* ours : {"rawviewer/page_10s_64ch/ours_edf", "rawviewer/page_10s_64ch/ours_native",
                           "rawviewer/page_10s_64ch/ours_edf_window"})
    reporter.PrintRatio(std::string(ours) + " (ms a page, target 16) against edflib+QPainter", ours,
                        "rawviewer/page_10s_64ch/edflib_qpainter");
  for (int round = 0; round < 3; ++round) {
    const PageTimes whole = TimeEveryPage<EDFFileInfoType>(Made().edfHour, 0);
    const PageTimes load = TimeEveryPage<EDFFileInfoType>(Made().edfHour, 1);
    std::printf(
        "every page of the hour (EDF), round %d: whole page median %.2f ms, worst %.2f ms (page %u), "
        "%.0f allocations; load and chain median %.2f ms, worst %.2f ms (page %u), %.0f allocations: %s\n",
        round + 1, whole.median, whole.worst, whole.worstPage, whole.news, load.median, load.worst,
        load.worstPage, load.news,
        whole.worst < 16 ? "every page under 16 ms" : "NOT every page under 16 ms");
    const PageTimes window = TimeEveryWindowPage(Made().edfHour);
    std::printf(
        "every page of the hour in the trace window, round %d: median %.2f ms, worst %.2f ms (page %u), "
        "%.0f allocations: %s\n",
        round + 1, window.median, window.worst, window.worstPage, window.news,
        window.worst < 16 ? "every page under 16 ms" : "NOT every page under 16 ms");
  }
  const long long ten = PeakWhilePaging(Made().edfTen);
  const long long hour = PeakWhilePaging(Made().edfHour);
  const long long page = 4LL * kChannels * kPage;
  std::printf(
      "peak heap growth while paging: 10 min %.2f MB, 1 h %.2f MB (a page of samples: %.2f MB): %s\n",
      ten / 1e6, hour / 1e6, page / 1e6,
      ten >= 0 && hour >= 0 && std::llabs(hour - ten) <= page ? "bounded by the page" : "NOT bounded");
  std::filesystem::remove_all(Dir());
  benchmark::Shutdown();
  return 0;
}

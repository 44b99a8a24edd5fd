// links: qex_edf_driver qex_bdf_driver
// The EDF (EDF+) and BDF (BDF+) recording objects on outside files: the input
// is written to a file and opened by both drivers the way a viewer does
// (header, sensors, annotations as events), then windows are loaded at the
// start, the middle and the end, and the recording closed. The EDF object
// also gives the same windows as rows straight from its records, which must
// hold the values the loads placed.
#include <stdlib.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <list>
#include <string>
#include <vector>

#include "formats/bdf/bdffileinfo.h"
#include "formats/edf/edffileinfo.h"
#include "fuzz_recording.h"
#include "platform/os/msgsink.h"
#include "tracecore/events/eventsmanager.h"
#include "tracecore/recording/traceinfo.h"

namespace {

std::string const& Folder() {
  static const std::string folder = [] {
    char shm[] = "/dev/shm/edfdriver_fuzz.XXXXXX";
    char tmp[] = "/tmp/edfdriver_fuzz.XXXXXX";
    char const* made = mkdtemp(shm);
    if (!made) made = mkdtemp(tmp);
    platform::SetBoxSink([](platform::BoxRequest const& r) { return r.defaultAnswer; });
    static std::string kept = made ? made : "";
    if (made) std::atexit([] { std::filesystem::remove_all(kept); });
    return std::string(made ? made : "/tmp");
  }();
  return folder;
}

// The windows of DriveRecording read as rows, against the loads' values.
void CompareRows(EDFFileInfoType& edf, std::string const& path) {
  edf.SetMainFileName(path);
  edf.CreateObjects();
  if (edf.FileOpen(path.c_str(), 0) != 0) return;
  TraceInfoType* trace = edf.GetTIT();
  std::list<SensorType const*> sensors;
  trace->GetSignalsList(sensors, Sensor::Physical);
  const long long n = trace->GetNumSamples(Sample::Real, 0);
  const long long window = std::min<long long>(n, 4096);
  if (window > 0 && !sensors.empty() && edf.CanReadRows(sensors)) {
    std::vector<float> rows(static_cast<size_t>(window) * sensors.size());
    for (long long first : {0LL, n / 2, n - window}) {
      trace->m_nViewStartSmpl = static_cast<int>(first);
      trace->m_nViewLenSmpl = static_cast<unsigned int>(window);
      if (edf.LoadData() != 0) continue;
      // A window reaching past the end is loaded as far as the recording goes.
      const long long length = std::min<long long>(trace->m_nLoadedSmpl, window);
      if (edf.ReadRows(sensors, static_cast<unsigned long long>(first), static_cast<size_t>(length),
                       rows.data()) != 0)
        std::abort();
      size_t c = 0;
      for (SensorType const* s : sensors) {
        auto const& x = s->Signal();
        if (static_cast<long long>(x.size()) < length) std::abort();
        for (long long p = 0; p < length; ++p) {
          const float a = x[static_cast<size_t>(p)], b = rows[static_cast<size_t>(p) * sensors.size() + c];
          if (std::memcmp(&a, &b, sizeof a) != 0 && !(std::isnan(a) && std::isnan(b))) std::abort();
        }
        ++c;
      }
    }
  }
  edf.FileClose();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string path = Folder() + "/rec";
  std::ofstream(path, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<char const*>(data), static_cast<std::streamsize>(size));
  {
    EDFFileInfoType edf(EDFFileInfoType::etEDFPlusC);
    fuzzfiles::DriveRecording(edf, path);
  }
  {
    EDFFileInfoType edf(EDFFileInfoType::etEDFPlusC);
    CompareRows(edf, path);
  }
  {
    BDFFileInfoType bdf;
    fuzzfiles::DriveRecording(bdf, path);
  }
  return 0;
}

#include "tools/concatenator/nativeoutput.h"

#include <filesystem>
#include <system_error>

#include "driverhub/driverhub.h"
#include "formats/qex/qexfileinfo.h"
#include "formats/qex/qexhelper.h"
#include "syscore/platformobject.h"
#include "syscore/window.h"
#include "tracecore/averaging/trialinfo.h"
#include "tracecore/recording/openfailure.h"
#include "tracecore/recording/pagesink.h"
#include "tracecore/recording/patient.h"
#include "tracecore/recording/recording.h"
#include "tracecore/sensors.h"

namespace joiner {

bool SameFile(std::string const& a, std::string const& b) {
  namespace fs = std::filesystem;
  std::error_code ea, eb;
  if (fs::exists(a, ea) && fs::exists(b, eb)) return fs::equivalent(a, b, ea);
  return fs::weakly_canonical(a, ea) == fs::weakly_canonical(b, eb);
}

bool IsNative(FileInfo const* recording) {
  return dynamic_cast<QexFileInfoType const*>(recording) != nullptr;
}

std::string InputNamedBy(std::string const& path, std::vector<FileInfo const*> const& inputs) {
  namespace fs = std::filesystem;
  // The native driver writes the header and a ".bin" sample file beside it.
  fs::path header(path);
  fs::path samples = fs::path(path).replace_extension(".bin");
  for (FileInfo const* in : inputs) {
    if (!in) continue;
    std::list<std::string> names = in->GetFileNames();
    names.push_back(in->GetMainFileName());
    if (auto const* q = dynamic_cast<QexFileInfoType const*>(in)) {
      names.push_back(q->GetHeaderPath());
      names.push_back(fs::path(q->GetHeaderPath()).replace_extension(".bin").string());
    }
    for (std::string const& name : names) {
      if (name.empty()) continue;
      if (SameFile(name, header.string()) || SameFile(name, samples.string())) return name;
    }
  }
  return {};
}

NativeOutput::NativeOutput(GenericWindow const* window, UserType* user) : m_window(window), m_user(user) {}

NativeOutput::~NativeOutput() { Discard(); }

std::string NativeOutput::Failure() const { return m_out ? tracecore::WriteFailure(m_out) : m_failure; }

bool NativeOutput::Create(std::string const& path) {
  Discard();
  m_path = path;
  m_failure.clear();
  PatientRecord patient;
  DataRecord data;
  data.SetFilePath(FilePath(path.c_str()));
  m_out = CreateEEGFileInfo2(m_window, m_user, "QexFormat.QXD", 1, &patient, &data);
  if (!m_out) return false;
  if (auto* helper = dynamic_cast<QexHelper*>(m_out->GetHelper())) {
    helper->SetFormatModeLink(Qex::Format::Link::External);
    helper->SetFormatModeFile(Qex::Format::File::Binary);
    helper->SetFormatModeSort(Qex::Format::Sort::BySample);
    helper->SetFormatModeData(Qex::Format::Data::Real4);
  }
  return true;
}

bool NativeOutput::Save(std::list<SensorType const*>& sensors) {
  if (!m_out) return false;
  WinPlatform platform;
  return m_out->FileSave(m_path.c_str(), sensors, &platform) == 0;
}

bool NativeOutput::Write(std::vector<double> const& frame) {
  return m_out && m_out->WriteSamples(frame) == 0;
}

bool NativeOutput::WritePage(std::vector<std::valarray<float> const*> const& arrays, size_t length,
                             unsigned rate) {
  if (!m_out) return false;
  // The native writer takes whole pages: the same bytes as a sample at a
  // time, a block in one write.
  if (auto* sink = dynamic_cast<PageSink*>(m_out)) {
    SamplePage page;
    page.data = arrays;
    page.length = length;
    page.rate = rate;
    return sink->AppendPage(page, Signal::Decimation::Mode{}) == 0;
  }
  std::vector<double> frame(arrays.size());
  for (size_t i = 0; i < length; ++i) {
    for (size_t k = 0; k < arrays.size(); ++k)
      frame[k] = i < arrays[k]->size() ? static_cast<double>((*arrays[k])[i]) : 0.0;
    if (!Write(frame)) return false;
  }
  return true;
}

bool NativeOutput::StoresFloatsBySample() const {
  auto const* native = dynamic_cast<QexFileInfoType const*>(m_out);
  return native && native->StoresFloatRows();
}

bool NativeOutput::WriteStored(unsigned char const* bytes, size_t size) {
  auto* native = dynamic_cast<QexFileInfoType*>(m_out);
  return native && native->AppendFrames(bytes, size) == 0;
}

bool NativeOutput::Finish() {
  if (!m_out) return false;
  // Lent objects go back to their owners before the close empties them.
  m_out->SetTIT(nullptr);
  const int closed = m_out->FileClose();
  m_failure = tracecore::WriteFailure(m_out);
  FileInfo* out = m_out;
  m_out = nullptr;
  DeleteEEGFileInfo(m_window, &out);
  // The close reports 1 once the header was written after the samples.
  return closed == 1;
}

void NativeOutput::Discard() {
  if (!m_out) return;
  // Released without a close: the sample file being written is dropped and
  // the header, which only a close writes, never reaches the disk.
  m_out->SetTIT(nullptr);
  FileInfo* out = m_out;
  m_out = nullptr;
  DeleteEEGFileInfo(m_window, &out);
}

double SampleAt(SensorType const* sensor, unsigned int p) {
  auto const& s = sensor->Signal();
  return p < s.size() ? static_cast<double>(s[p]) : 0.0;
}

}  // namespace joiner

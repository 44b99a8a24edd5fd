#include "tools/componentsplitter/icaresults.h"

#include <newmat/newmatap.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <new>

#include "formats/qex/qexfileinfo.h"
#include "platform/os/numconv.h"
#include "tracecore/events/eventsmanager.h"
#include "tracecore/recording/traceinfo.h"
#include "tracecore/sensors.h"
#include "tracecore/spatialfilters/decomposingfilter.h"

namespace componentsplitter {

Selection SelectSensors(QexFileInfoType& recording, std::vector<bool> const& ticked) {
  Selection s;
  std::list<SensorType const*> physical;
  if (recording.GetTIT()) recording.GetTIT()->GetSensorsList(physical, Sensor::Physical);
  bool any = false;
  for (bool t : ticked) any = any || t;
  size_t k = 0;
  for (SensorType const* sensor : physical) {
    s.physicalNames.push_back(sensor->GetName());
    if (!any || (k < ticked.size() && ticked[k])) {
      s.sensors.push_back(sensor);
      s.names.push_back(sensor->GetName());
      s.positions.push_back(k);
    }
    ++k;
  }
  return s;
}

int LoadDataMatrix(QexFileInfoType& recording, Selection const& selection, Matrix& X,
                   Progress const& progress) {
  TraceInfoType* trace = recording.GetTIT();
  if (!trace || selection.sensors.empty()) return -2;
  const unsigned int rate = trace->GetMemDataSR();
  const unsigned int total = trace->GetNumSamples(Sample::Real, 0);
  if (rate == 0 || total == 0) return -2;
  try {
    X = Matrix(total, selection.sensors.size());
  } catch (std::bad_alloc const&) {
    return kIcaNoMemory;
  }
  const int oldStart = trace->m_nViewStartSmpl;
  const unsigned int oldLen = trace->m_nViewLenSmpl;
  int rc = 0;
  for (unsigned int p = 0; p < total && rc == 0; p += rate) {
    const unsigned int len = std::min(rate, total - p);
    trace->m_nViewStartSmpl = static_cast<int>(p);
    trace->m_nViewLenSmpl = len;
    if (recording.LoadData() != 0) {
      rc = -1;
      break;
    }
    for (size_t c = 0; c < selection.sensors.size(); ++c) {
      std::valarray<float> const& v = selection.sensors[c]->Signal();
      const size_t have = std::min<size_t>(len, v.size());
      for (size_t t = 0; t < have; ++t) X.at(p + t, c) = v[t];
    }
    if (progress && !progress(p + len, total)) rc = kIcaCancelled;
  }
  trace->m_nViewStartSmpl = oldStart;
  trace->m_nViewLenSmpl = oldLen;
  if (rc != 0) X = Matrix();
  return rc;
}

int WriteDataFile(std::string const& path, Matrix const& X) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return -30;
  std::vector<float> frame(X.cols);
  bool ok = true;
  for (size_t t = 0; t < X.rows && ok; ++t) {
    for (size_t c = 0; c < X.cols; ++c) frame[c] = static_cast<float>(X.at(t, c));
    ok = std::fwrite(frame.data(), 4, X.cols, f) == X.cols;
  }
  ok = std::fclose(f) == 0 && ok;
  return ok ? 0 : -30;
}

int UnmixingAndInverse(Matrix const& W, Matrix const& K, Matrix& M, Matrix& Minv) {
  const size_t n = W.rows;
  if (n == 0 || W.cols != n || K.rows != n || K.cols != n) return -1;
  M = Multiply(W, K);
  try {
    NEWMAT::Matrix m(static_cast<int>(n), static_cast<int>(n));
    for (size_t i = 0; i < n; ++i)
      for (size_t j = 0; j < n; ++j) {
        if (!std::isfinite(M.at(i, j))) return -2;
        m(static_cast<int>(i) + 1, static_cast<int>(j) + 1) = M.at(i, j);
      }
    NEWMAT::LogAndSign det = m.LogDeterminant();
    if (det.Sign() == 0) return -2;
    NEWMAT::Matrix inv = m.i();
    Minv = Matrix(n, n);
    for (size_t i = 0; i < n; ++i)
      for (size_t j = 0; j < n; ++j) {
        const double v = inv(static_cast<int>(i) + 1, static_cast<int>(j) + 1);
        if (!std::isfinite(v)) return -2;
        Minv.at(i, j) = v;
      }
  } catch (...) {
    // newmat reports a singular matrix by an exception.
    return -2;
  }
  return 0;
}

namespace {

pugi::xml_node ChildOrAppend(pugi::xml_node parent, char const* name) {
  pugi::xml_node c = parent.child(name);
  return c ? c : parent.append_child(name);
}

void WriteComponentMatrix(pugi::xml_node element, Selection const& s, Matrix const& A, char const* prefix,
                          bool aliases) {
  const size_t P = s.physicalNames.size();
  std::vector<double> full(P * P, 0.0);
  for (size_t i = 0; i < P; ++i) full[i * P + i] = 1.0;
  for (size_t i = 0; i < s.positions.size(); ++i)
    for (size_t j = 0; j < s.positions.size(); ++j) full[s.positions[i] * P + s.positions[j]] = A.at(i, j);
  for (size_t r = 0; r < P; ++r) {
    pugi::xml_node comp = element.append_child("Comp");
    const std::string name = prefix + std::to_string(r + 1);
    comp.append_attribute("Index") = static_cast<unsigned long long>(r + 1);
    comp.append_attribute("Name") = name.c_str();
    if (aliases) comp.append_attribute("Alias") = name.c_str();
    for (size_t c = 0; c < P; ++c) {
      pugi::xml_node sensor;
      for (pugi::xml_node x = comp.child("Sensor"); x; x = x.next_sibling("Sensor"))
        if (s.physicalNames[c] == x.attribute("Label").as_string()) sensor = x;
      if (!sensor) {
        sensor = comp.append_child("Sensor");
        sensor.append_attribute("Label") = s.physicalNames[c].c_str();
      }
      pugi::xml_attribute value = sensor.attribute("Value");
      if (!value) value = sensor.append_attribute("Value");
      value = platform::FormatDouble(full[r * P + c]).c_str();
    }
  }
}

}  // namespace

void AppendSpatialFilter(pugi::xml_node root, Selection const& s, Matrix const& W, Matrix const& K,
                         Matrix const& Minv, FilterTexts const& texts, bool forOutput, char const* prefix,
                         bool aliases) {
  pugi::xml_node f = root.append_child("SpatialFilter");
  f.append_attribute("Type") = "ICA";
  if (forOutput) f.append_attribute("Name") = "ICA";
  f.append_attribute("Params") = texts.params.c_str();
  f.append_attribute("Comment") = texts.comment.c_str();
  pugi::xml_node method = f.append_child("Method");
  method.append_attribute("Name") = texts.method.c_str();
  method.append_attribute("Version") = texts.version.c_str();
  pugi::xml_node comps = f.append_child("Components");
  for (size_t r = 0; r < s.physicalNames.size(); ++r) {
    pugi::xml_node c = comps.append_child("Comp");
    const std::string name = prefix + std::to_string(r + 1);
    c.append_attribute("Index") = static_cast<unsigned long long>(r + 1);
    c.append_attribute("Name") = name.c_str();
    if (aliases) c.append_attribute("Alias") = name.c_str();
  }
  // The component rows are always named "IC_<r>", which is how the filter finds them.
  WriteComponentMatrix(ChildOrAppend(f, "Weights"), s, W, "IC_", true);
  WriteComponentMatrix(ChildOrAppend(f, "Sphere"), s, K, "IC_", true);
  WriteComponentMatrix(ChildOrAppend(f, "InvertedWeights"), s, Minv, "IC_", true);
}

int WriteActivationRecording(QexFileInfoType& input, Selection const& s, Matrix const& M, Matrix const& W,
                             Matrix const& K, Matrix const& Minv, FilterTexts const& texts,
                             OutputOptions const& options, GenericPlatform* platform,
                             Progress const& progress) {
  const size_t n = M.rows;
  TraceInfoType* trace = input.GetTIT();
  if (!trace || n == 0) return -1;
  std::FILE* data = std::fopen(options.dataFile.c_str(), "rb");
  if (!data) return -30;
  struct Closer {
    std::FILE* f;
    ~Closer() { std::fclose(f); }
  } closer{data};

  auto out = std::make_unique<QexFileInfoType>();
  out->CreateObjects();
  QexHelper* helper = out->GetHelper();
  helper->SetFormatModeLink(Qex::Format::Link::External);
  // Both methods append binary samples after the header.
  helper->SetFormatModeFile(Qex::Format::File::Binary);
  helper->SetFormatModeSort(Qex::Format::Sort::BySample);
  helper->SetFormatModeData(Qex::Format::Data::Real4);
  out->SetEvMgr(input.GetEvMgr());
  const unsigned int rate = trace->GetMemDataSR();
  out->SetSR(rate, true);
  out->SetTIT(trace);
  out->SetPatientFirstName(input.GetPatientFirstName());
  out->SetPatientLastName(input.GetPatientLastName());
  out->SetPatientBirthDate(input.GetPatientBirthDate());
  out->SetPatientGender(input.GetPatientGender());
  // Give the borrowed objects back whatever happens below.
  struct Lender {
    QexFileInfoType* out;
    ~Lender() {
      out->SetTIT(nullptr);
      out->SetEvMgr(nullptr);
    }
  } lender{out.get()};

  std::vector<std::unique_ptr<SensorType>> owned;
  std::list<SensorType const*> sensors;
  for (size_t i = 0; i < n; ++i) {
    const std::string name = "IC_" + std::to_string(i + 1);
    owned.push_back(std::make_unique<SensorType>(name.c_str(), rate, tracecore::TypeCode::ICAComponent, true,
                                                 Sensor::Physical));
    sensors.push_back(owned.back().get());
  }
  if (options.addWeights)
    AppendSpatialFilter(helper->GetXMLDocRoot(), s, W, K, Minv, texts, true, options.prefix, options.aliases);

  const unsigned int length = trace->GetNumSamples(Sample::Real, 0);
  const unsigned int oldLen = trace->m_nRecLenSmpl;
  trace->m_nRecLenSmpl = length;
  int rc = out->FileSave(options.path.c_str(), sensors, platform);
  trace->m_nRecLenSmpl = oldLen;
  if (rc != 0) return rc;

  std::vector<float> frame(n);
  std::vector<double> act(n);
  unsigned long done = 0;
  while (rc == 0 && std::fread(frame.data(), 4, n, data) == n) {
    for (size_t j = 0; j < n; ++j) {
      double a = 0;
      for (size_t k = 0; k < n; ++k) a += M.at(j, k) * frame[k];
      act[j] = a;
    }
    rc = out->WriteSamples(act);
    if (++done % 4096 == 0 && progress && !progress(done, length)) rc = kIcaCancelled;
  }
  if (rc != 0) {
    // The new samples file is dropped; nothing takes the target's place.
    return rc;
  }
  return out->FileClose() >= 0 ? 0 : -13;
}

}  // namespace componentsplitter

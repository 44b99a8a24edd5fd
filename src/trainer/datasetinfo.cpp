#include "trainer/datasetinfo.h"

#include <QMetaObject>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollBar>
#include <QThread>
#include <cstdint>
#include <cstring>

#include "platform/os/atomicfile.h"
#include "syscore/filepath.h"
#include "tracecore/events/singleevent.h"
#include "tracecore/sensors.h"

namespace {

void PutInt(std::string& out, std::int32_t v) {
  const auto u = static_cast<std::uint32_t>(v);
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((u >> (8 * i)) & 0xFF));
}

bool WriteWhole(const std::string& path, const std::string& bytes) {
  platform::AtomicFile file;
  return file.Open(path) && file.Write(bytes) && file.Commit();
}

std::string WithExt(const char* base, const char* ext) {
  FilePath p(base);
  p.SetExt(ext);
  return p.GetFullPath();
}

}  // namespace

DataSetInfo::DataSetInfo(const char* name) : Vx::DataSetBase(name ? name : "") { ResetBase(); }

DataSetInfo::~DataSetInfo() = default;

int DataSetInfo::WriteParams(pugi::xml_node& node) {
  node.append_attribute("Decimation") = Decimation;
  node.append_attribute("DecimateMean") = DecimateMean;
  node.append_attribute("FixedFeatures") = FixedFeatures;
  node.append_attribute("TrgOffsetBeg") = TrgOffsetBeg;
  node.append_attribute("TrgOffsetEnd") = TrgOffsetEnd;
  for (SensorType const* s : m_sensors)
    node.append_child("Chn").append_attribute("Name") = s->GetName().c_str();
  return 0;
}

int DataSetInfo::ReadParams(pugi::xml_node&) { return 0; }

int DataSetInfo::WriteTriggerFiles(const char* basePath, int leading,
                                   const std::vector<std::vector<int>>& rows,
                                   const std::vector<XSingleEvent*>& events) {
  if (!basePath) return -1;
  std::string trg;
  PutInt(trg, leading);
  PutInt(trg, TrgOffsetBeg);
  PutInt(trg, TrgOffsetEnd);
  PutInt(trg, static_cast<std::int32_t>(m_sensors.size()));
  for (SensorType const* s : m_sensors) {
    char field[8] = {};
    std::strncpy(field, s->GetName().c_str(), 7);
    trg.append(field, 8);
  }
  for (const auto& row : rows)
    for (int v : row) PutInt(trg, v);
  std::string ask;
  for (size_t i = 0; i < rows.size(); ++i) {
    ask += i < events.size() && events[i] ? events[i]->GetName() : std::string();
    ask += "\n";
  }
  const bool ok1 = WriteWhole(WithExt(basePath, ".trg"), trg);
  const bool ok2 = WriteWhole(WithExt(basePath, ".ask"), ask);
  return ok1 && ok2 ? 0 : -1;
}

int DataSetInfo::ResetBase() {
  Decimation = TrgOffsetBeg = TrgOffsetEnd = RejectMode = 0;
  Trained = DecimateMean = FixedFeatures = false;
  m_sensors.clear();
  featureSensors.clear();
  return 0;
}

int DataSetInfo::Reset() { return ResetBase(); }

void DataSetInfo::SetSensors(const std::list<SensorType const*>& sensors) {
  if (&sensors == &m_sensors) return;
  m_sensors = sensors;
}

int DataSetInfo::GetFeatureCount() const {
  return static_cast<int>(m_sensors.size()) * GetFeaturesPerSensor();
}

int DataSetInfo::GetSampleCount() const { return static_cast<int>(m_sensors.size()) * GetSamplesPerEpoch(); }

int MemoProgress::Report(const std::string& text) {
  if (IsStopRequested() || !m_memo) return -1;
  if (QThread::currentThread() == m_memo->thread()) {
    m_memo->appendPlainText(QString::fromStdString(text));
    return m_memo->document()->blockCount() - 1;
  }
  QPointer<QPlainTextEdit> memo(m_memo);
  const int next = m_memo->document()->blockCount();
  QMetaObject::invokeMethod(
      m_memo,
      [memo, text] {
        if (memo) memo->appendPlainText(QString::fromStdString(text));
      },
      Qt::QueuedConnection);
  return next;
}

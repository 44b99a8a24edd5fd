// The data-set files of the evoked-response data set: Weka ARFF of the NOW
// averages and five parallel text files of any feature matrix.
#include <cmath>
#include <set>
#include <sstream>

#include "platform/os/atomicfile.h"
#include "platform/vxengine/encoder.h"
#include "syscore/filepath.h"
#include "tracecore/events/singleevent.h"
#include "tracecore/sensors.h"
#include "trainer/erpdata/erpdatasetinfo.h"

namespace {

// An ARFF name or nominal value, quoted when it holds a character that would
// end it or change its meaning.
std::string ArffQuoted(std::string const& text) {
  const bool plain =
      !text.empty() && text != "?" && text.find_first_of(" \t\r\n,{}'\"%\\") == std::string::npos;
  if (plain) return text;
  std::string out = "'";
  for (char c : text) {
    if (c == '\'' || c == '\\') out += '\\';
    out += c;
  }
  return out + "'";
}

std::ostringstream ClassicStream() {
  std::ostringstream out;
  out.imbue(std::locale::classic());
  return out;
}

bool WriteWhole(std::string const& path, std::string const& text) {
  return platform::WriteFileAtomic(path, text);
}

}  // namespace

int ErpDataSetInfo::WriteARFF(std::string const& fileName, Vx::TEncoder const* encoder, int step, int rate,
                              bool intCodes) const {
  if (rate < 1) return -10;
  std::ostringstream out = ClassicStream();
  out << "@Relation P300-BCI\n\n";
  // Columns come from the matrix's shape, so an empty NOW still declares them.
  int columns = 0;
  for (auto const& entry : nowAverages.blocks) columns += entry.second.cols;
  const int sensors = static_cast<int>(m_sensors.size());
  const int perSensor = !sensors                     ? 0
                        : nowAverages.blocks.empty() ? GetFeaturesPerSensor()
                                                     : columns / sensors;
  for (SensorType const* s : m_sensors)
    for (int k = 0; k < perSensor; ++k) {
      const long long t = std::llround(static_cast<double>(k) * step * 1000.0 / rate);
      out << "@ATTRIBUTE " << ArffQuoted(s->GetName() + "(" + std::to_string(t) + ")") << " NUMERIC\n";
    }
  // Every flash value a row holds is declared, the encoder's first, in its order.
  auto flashValue = [&](XSingleEvent const* trigger) {
    const std::string name = trigger ? trigger->GetName() : "";
    return intCodes ? std::to_string(FlashCode(name)) : ArffQuoted(name);
  };
  std::vector<std::string> values;
  std::set<std::string> declared;
  auto declare = [&](std::string const& v) {
    if (declared.insert(v).second) values.push_back(v);
  };
  if (encoder && encoder->GetLSA())
    for (std::size_t k = 0; k < encoder->GetLSA()->size(); ++k)
      if (Vx::VxSymbol const* l = encoder->GetLSA()->GetSymbol(static_cast<int>(k)))
        declare(intCodes ? std::to_string(FlashCode(l->GetText())) : ArffQuoted(l->GetText()));
  for (FlashRecord const& r : nowAverages.records) declare(flashValue(r.trigger));
  out << "@ATTRIBUTE Flash {";
  for (std::size_t k = 0; k < values.size(); ++k) out << (k ? ", " : "") << values[k];
  out << "}\n";
  out << (intCodes ? "@ATTRIBUTE Class {1, -1}\n\n" : "@ATTRIBUTE Class {Target, Non-Target}\n\n");
  out << "@DATA";
  std::vector<double> row;
  for (int r = 0; r < nowAverages.GetRowCount(); ++r) {
    out << "\n";
    nowAverages.GetRow(row, m_sensors, r);
    for (double v : row) out << static_cast<float>(v) << ", ";
    FlashRecord const& rec = nowAverages.records[static_cast<std::size_t>(r)];
    const bool target = rec.label >= 1;
    out << flashValue(rec.trigger) << ", "
        << (intCodes ? (target ? "1" : "-1") : (target ? "Target" : "Non-Target"));
  }
  out << "\n";
  return WriteWhole(fileName, out.str()) ? 0 : -1;
}

int ErpDataSetInfo::WriteText(std::string const& fileName, FeatureMatrix const& rows, bool intCodes,
                              bool header) const {
  std::ostringstream files[5] = {ClassicStream(), ClassicStream(), ClassicStream(), ClassicStream(),
                                 ClassicStream()};
  std::ostringstream& X = files[0];
  if (header) {
    for (std::size_t u = 0; u < featureSensors.size(); ++u) {
      if (u) X << "\t";
      X << (featureSensors[u] ? featureSensors[u]->GetName() : std::string()) << "(" << u << "-"
        << (u < featureTimes.size() ? featureTimes[u] : 0.0) << ")";
    }
    if (rows.GetRowCount() > 0) X << "\n";
  }
  std::vector<double> row;
  for (int r = 0; r < rows.GetRowCount(); ++r) {
    if (r)
      for (auto& f : files) f << "\n";
    rows.GetRow(row, m_sensors, r);
    for (std::size_t k = 0; k < row.size(); ++k) X << (k ? "\t" : "") << static_cast<float>(row[k]);
    FlashRecord const& rec = rows.records[static_cast<std::size_t>(r)];
    const std::string flashed = rec.trigger ? rec.trigger->GetName() : "";
    files[1] << rec.label;
    if (intCodes)
      files[2] << FlashCode(flashed);
    else
      files[2] << flashed;
    files[3] << rec.iteration;
    files[4] << (rec.asked ? rec.asked->GetName() : "");
  }
  const FilePath path(fileName.c_str());
  static char const* const kSuffix[5] = {"_X", "_Y", "_C", "_I", "_msg"};
  bool ok = true;
  for (int k = 0; k < 5; ++k) {
    FilePath target(path);
    target.AppendToFileName(kSuffix[k]);
    ok = WriteWhole(target.GetFullPath(), files[k].str()) && ok;
  }
  return ok ? 0 : -1;
}

int ErpDataSetInfo::WriteBinary(std::string const&, int) const { return -10; }

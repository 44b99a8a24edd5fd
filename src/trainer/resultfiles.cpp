/*
 * Turns classifier results into tab-separated text and appends it to result files, and works out
 * the names of those files and the sensor sets to validate. The header functions fix the column
 * order, and the two Write functions must follow it field by field, because nothing else ties a
 * value to its caption. Names are built from SafeNameComponent pieces, which keeps labels and
 * information text from adding folders. The Write functions return nothing: a failed write goes to
 * the ResultFileReport passed in, and the run goes on.
 */
#include "trainer/resultfiles.h"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <locale>
#include <sstream>

#include "platform/vxengine/controlinterface.h"
#include "platform/vxengine/encoder.h"
#include "platform/vxengine/metrics.h"
#include "syscore/filepath.h"
#include "toolkit/messages.h"
#include "tracecore/events/singleevent.h"
#include "tracecore/recording/montage.h"
#include "tracecore/sensors.h"
#include "tracecore/statistics/combinations.h"

// A name of three characters or fewer is left alone, as the loop then has nothing to visit.
// "C:\a:b" becomes "C:\a b".
void SanitizeFileName(std::string& name) {
  for (size_t i = 3; i < name.size(); ++i)
    if (name[i] == ':' || name[i] == '\n' || name[i] == '|') name[i] = ' ';
}

std::string SafeNameComponent(const std::string& text) {
  std::string out;
  // The bytes are read as unsigned so that those from 0x80 up, as in UTF-8 letters, do not turn
  // negative and fall under the control character test. "a/b:c" gives "a_b c".
  for (unsigned char c : text) {
    if (c == ':' || c == '|')
      out.push_back(' ');
    else if (c < 0x20 || c == 0x7F || c == '/' || c == '\\' || c == '*' || c == '?' || c == '"' || c == '<' ||
             c == '>')
      out.push_back('_');
    else
      out.push_back(static_cast<char>(c));
  }
  if (out == "." || out == "..") out = "_";
  if (out.size() > 100) out.resize(100);
  return out;
}

bool StaysInFolder(const std::string& path, const std::string& folder) {
  // The loop stops at one character, so a root folder "/" is not stripped to an empty string.
  auto strip = [](std::string s) {
    while (s.size() > 1 && (s.back() == '/' || s.back() == '\\')) s.pop_back();
    return s;
  };
  FilePath p(path.c_str());
  return strip(p.GetFolder()) == strip(folder) && std::string(p.GetFile()) != "" &&
         std::string(p.GetFile()) != "." && std::string(p.GetFile()) != "..";
}

// Folder and file are joined as they come, which relies on GetFolder ending in a separator. Folder
// "/d/", file "rec", labels "left" and "right:1" and suffix ".txt" give "/d/rec_-left-right
// 1.txt".
std::string AutoResultName(const std::string& recordingMainFile, const std::vector<std::string>& labels,
                           const std::string& suffix) {
  FilePath rec(recordingMainFile.c_str());
  std::string name = std::string(rec.GetFolder()) + rec.GetFile() + "_";
  for (const std::string& l : labels) name += "-" + SafeNameComponent(l);
  return name + suffix;
}

std::string MatrixFileName(const std::string& baseName, int position, const std::string& info,
                           const char* suffix) {
  FilePath base(baseName.c_str());
  // The position stands ahead of the information text, so the cut to 100 bytes takes the end of
  // that text first.
  const std::string folder = base.GetFolder();
  // The suffix stays whole when a long information text is cut short.
  std::string name =
      folder + SafeNameComponent(std::string(base.GetFile()) + "_" + std::to_string(position) + "_" + info) +
      (suffix ? suffix : "");
  SanitizeFileName(name);
  // SanitizeFileName also runs over the folder part. If it blanks a character there, the folder no
  // longer matches and the name comes back empty.
  if (!StaysInFolder(name, folder)) return {};
  return name;
}

int GetListOfSensorsList(const SensorSet& selected, const ValidationParams& params,
                         std::list<SensorSet>& sets) {
  std::vector<SensorType const*> s(selected.begin(), selected.end());
  const unsigned n = static_cast<unsigned>(s.size());
  const int k = params.nCombinationK;
  // The test for k below 1 comes before the cast, since a negative k would turn into a huge
  // unsigned number. Without any sensors this branch adds one empty set.
  if (!params.bCombinationMode || k < 1 || static_cast<unsigned>(k) >= n) {
    // k of at least the number of sensors validates them all at once.
    sets.push_back(selected);
    return static_cast<int>(sets.size());
  }
  Combinations comb(n, static_cast<unsigned>(k));
  std::vector<unsigned> idx(static_cast<size_t>(k));
  for (unsigned i = 0; i < idx.size(); ++i) idx[i] = i;
  // The first subset, 0 to k-1, is stored before Next moves on. Three sensors with k 2 give 0 1,
  // then 0 2, then 1 2. Sets already in the list stay and count in the result.
  do {
    SensorSet set;
    for (unsigned i : idx) set.push_back(s[i]);
    sets.push_back(std::move(set));
  } while (comb.Next(idx));
  return static_cast<int>(sets.size());
}

void ResultFileReport::Failed(const std::string& path) {
  // The second member of the insert result is false for a path already in the set, which ends the
  // call without a message.
  if (!m_reported.insert(path).second) return;
  toolkit::ShowMessage(m_owner, "Results not saved", "The results file could not be written:\n" + path,
                       platform::BoxIcon::Warning);
}

bool AppendToFile(const std::string& path, const std::string& text) {
  if (path.empty()) return false;
  // Binary mode keeps "\n" as one byte on every platform. An empty text still creates the file and
  // counts as success.
  std::FILE* f = std::fopen(path.c_str(), "ab");
  if (!f) return false;
  const bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
  // Closing writes out what is still buffered, so a full disk may show only here. fclose stands
  // first so that it runs even after a short write.
  return std::fclose(f) == 0 && ok;
}

bool FileHasLine(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::string line;
  // A file holding just a line end passes; an empty one fails because getline extracts nothing.
  return in && std::getline(in, line) && !(line.empty() && in.eof());
}

std::string StreamNumber(double v) {
  std::ostringstream os;
  // The classic locale shuts out a global one that would write a decimal comma or group digits.
  // 1234567 comes out as 1.23457e+06.
  os.imbue(std::locale::classic());
  os << v;
  return os.str();
}

std::string InfoField(const Vx::ClassifierBase* c) {
  if (!c) return {};
  std::ostringstream os;
  c->GetInfo(os);
  std::string field;
  for (char ch : os.str()) {
    const bool blank = ch == '\n' || ch == '\r' || ch == '\t' || ch == ' ';
    if (blank) {
      // A blank is added only after other text, so leading blanks vanish and runs shrink to one:
      // "\tA\n\n 4 " gives "A 4".
      if (!field.empty() && field.back() != ' ') field += ' ';
    } else {
      field += ch;
    }
  }
  while (!field.empty() && field.back() == ' ') field.pop_back();
  return field;
}

std::string ValidationHeader(const SensorSet& sensors, bool erpForm) {
  std::string h = erpForm ? "Classifier\tInfo\tTrials" : "Classifier\tInfo";
  // Three columns per sensor, so header and records must be made with the same sensor list.
  for (size_t i = 0; i < sensors.size(); ++i) h += erpForm ? "\tSensor\tX\tY" : "\tSensors\tX\tY";
  h += "\tCorrect\tWrong\tAbstensions\tAsked\tAccuracy\tMI\tITR_Wolpaw\tITR_Nykopp\tKappa\tESC\tEfficiency";
  return h;
}

std::string ClassificationHeader(const std::list<Vx::ClassifierBase*>& classifiers,
                                 const std::vector<std::string>& scoreNames) {
  std::string h = "Sensors\tAskedSS\tAskedLS";
  for (Vx::ClassifierBase* c : classifiers) {
    // InfoField matters here: a raw tab or line end in the information text would shift the
    // captions after it.
    h += "\t" + InfoField(c);
    for (const std::string& n : scoreNames) h += "\t" + n;
  }
  return h;
}

namespace {

// The figure is computed inside the try block, so a throwing or non-finite result becomes "***"
// and the columns after it stay in place.
template <class Fn>
std::string FigureField(Fn fn) {
  try {
    const double v = fn();
    if (!std::isfinite(v)) return "***\t";
    return StreamNumber(v) + "\t";
  } catch (...) {
    return "***\t";
  }
}

}  // namespace

void WriteValidationResults(const std::string& file, const std::list<Vx::ClassifierBase*>& classifiers,
                            const SensorSet& sensors,
                            std::map<Vx::ClassifierBase*, Vx::ConfusionMatrix>& matrices,
                            const ValidationContext& context, ResultFileReport& report) {
  std::string text;
  int position = 0;
  for (Vx::ClassifierBase* c : classifiers) {
    text += "\n" + c->GetShortName() + "\t" + c->GetShortName() + "\t";
    if (context.erpForm) text += std::to_string(context.nIterToUse) + "\t";
    for (SensorType const* s : sensors) {
      // A sensor without 2D coordinates gets 0 and 0, which keeps its three columns filled.
      std::array<double, 2> xy{0.0, 0.0};
      if (s->HasCoords2D()) s->GetCoords2D(xy);
      text += s->GetName() + "\t" + StreamNumber(xy[0]) + "\t" + StreamNumber(xy[1]) + "\t";
    }
    // A classifier missing from the map gets a default matrix here. References into a std::map
    // stay valid when entries are added.
    Vx::ConfusionMatrix& cm = matrices[c];
    // The control must hold this classifier's matrix before GetESC and GetEfficiency are asked
    // further down. Without a control both fields become "***" by way of the NaN.
    if (context.control) {
      context.control->SetConfusionMatrix(&cm);
      context.control->SetEncoder(context.encoder);
    }
    text += std::to_string(cm.GetCorrectCount()) + "\t" + std::to_string(cm.GetWrongCount()) + "\t" +
            std::to_string(cm.GetAbstCount()) + "\t" + std::to_string(cm.GetAskedCount()) + "\t";
    text += FigureField([&] { return Vx::GetAccuracy(cm); });
    text += FigureField([&] { return Vx::GetMutualInformation(cm, 2); });
    text += FigureField([&] { return Vx::GetITR_Wolpaw(cm); });
    text += FigureField([&] { return Vx::GetITR_Nykopp(cm); });
    text += FigureField([&] { return Vx::GetKappa(cm); });
    text += FigureField([&] { return context.control ? context.control->GetESC() : std::nan(""); });
    text += FigureField([&] { return context.control ? context.control->GetEfficiency() : std::nan(""); });
    if (context.writeMatrixFiles) {
      std::ostringstream info;
      c->GetInfo(info);
      const std::string name = MatrixFileName(file, position, info.str(), "_A.cm");
      if (name.empty() || !cm.Write(name.c_str())) report.Failed(name.empty() ? file + " (matrix)" : name);
    }
    ++position;
  }
  if (!AppendToFile(file, text)) report.Failed(file);
}

void WriteClassificationResults(const std::string& file, const std::list<Vx::ClassifierBase*>& classifiers,
                                const SensorSet& sensors, const Vx::ClassifierResult& result,
                                XSingleEvent* event, ResultFileReport& report) {
  std::string text;
  // Only the first classifier opens a record, so for each event the calls must come in the order
  // of the classifiers list; the others add their fields to the same line.
  if (!classifiers.empty() && result.classifier == classifiers.front()) {
    text += "\n";
    bool first = true;
    for (SensorType const* s : sensors) {
      if (!first) text += "-";
      text += s->GetName() + "-";
      first = false;
    }
    text += "\t";
    text += event ? event->GetName() : "";
    text += "\t";
    text += result.asked ? result.asked->GetText() : "";
  }
  text += "\t";
  text += result.abstention ? std::string("?")
                            : (result.classified ? result.classified->GetText() : std::string());
  // Scores are written without their names, so their order must match the scoreNames given to
  // ClassificationHeader.
  for (const auto& [name, score] : result.scores) text += "\t" + StreamNumber(score);
  if (!AppendToFile(file, text)) report.Failed(file);
}

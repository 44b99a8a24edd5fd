#pragma once
// The result files of the classification forms: the validation results file,
// the classification results file and the matrix files, their names, and the
// sensor sets a validation runs over. Records begin with a line end and none
// ends with one; fields are separated by TAB; numbers use the dot.
#include <QWidget>
#include <list>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/vxengine/classifier.h"
#include "platform/vxengine/confusionmatrix.h"
#include "trainer/validateform.h"

class SensorType;
class XSingleEvent;
namespace Vx {
class TEncoder;
class VxControlInterface;
}  // namespace Vx

using SensorSet = std::list<SensorType const*>;

// Blanks every ':', line feed and '|' from position 3 on (a drive prefix
// such as "C:\" stays).
void SanitizeFileName(std::string& name);
// A text as one file-name component: ':' and '|' become blanks; path
// separators, control characters and '*' '?' '"' '<' '>' become '_'; "." and
// ".." become "_"; the result is at most 100 bytes long.
std::string SafeNameComponent(const std::string& text);
// True when the path's folder is exactly the folder given (trailing
// separator or not).
bool StaysInFolder(const std::string& path, const std::string& folder);

// The automatic base name: the recording's folder and file name without
// extension, "_", then "-<label>" for each selected event type, then the
// suffix. Each label is made one safe component.
std::string AutoResultName(const std::string& recordingMainFile, const std::vector<std::string>& labels,
                           const std::string& suffix);
// The matrix file of a classifier: base name's folder and file name, "_",
// position, "_", information text, suffix ("_A.cm" or "_M.cm"); empty when
// the name would leave the base name's folder.
std::string MatrixFileName(const std::string& baseName, int position, const std::string& info,
                           const char* suffix);

// Without combinations one set of every selected sensor; with them every
// k-subset in lexicographic order of indices. The number of sets in the list.
int GetListOfSensorsList(const SensorSet& selected, const ValidationParams& params,
                         std::list<SensorSet>& sets);

// Tells the user once per file and run when a result file cannot be written.
class ResultFileReport {
 public:
  explicit ResultFileReport(QWidget* owner = nullptr) : m_owner(owner) {}
  void Failed(const std::string& path);
  const std::set<std::string>& Reported() const { return m_reported; }

 private:
  QWidget* m_owner;
  std::set<std::string> m_reported;
};

// Appends text to a file (created when missing); false when it cannot be
// opened or written.
bool AppendToFile(const std::string& path, const std::string& text);
// True when at least one line can be read from the file.
bool FileHasLine(const std::string& path);

// Header line of the validation results file (CSP form: erpForm false).
std::string ValidationHeader(const SensorSet& sensors, bool erpForm);
// Header line of the classification results file.
std::string ClassificationHeader(const std::list<Vx::ClassifierBase*>& classifiers,
                                 const std::vector<std::string>& scoreNames);

struct ValidationContext {
  const Vx::TEncoder* encoder = nullptr;
  Vx::VxControlInterface* control = nullptr;
  bool erpForm = false;
  int nIterToUse = 0;
  bool writeMatrixFiles = true;
};
// One record per classifier, then its "_A.cm" matrix file.
void WriteValidationResults(const std::string& file, const std::list<Vx::ClassifierBase*>& classifiers,
                            const SensorSet& sensors,
                            std::map<Vx::ClassifierBase*, Vx::ConfusionMatrix>& matrices,
                            const ValidationContext& context, ResultFileReport& report);
// One classifier's answer to one event (a new record for the first classifier).
void WriteClassificationResults(const std::string& file, const std::list<Vx::ClassifierBase*>& classifiers,
                                const SensorSet& sensors, const Vx::ClassifierResult& result,
                                XSingleEvent* event, ResultFileReport& report);

// The numbers of result files: default stream notation, six significant digits.
std::string StreamNumber(double v);
// A classifier's information text as one field of a tab-separated line: its
// line ends and tabs become single blanks, trailing blanks dropped.
std::string InfoField(const Vx::ClassifierBase* c);

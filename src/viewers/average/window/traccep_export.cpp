// The average window's exports: the main average or the current trial as
// text (to a file or the clipboard), the average as an EDF file, the
// response delays, and the comparison chart.
#include <QFileDialog>
#include <algorithm>
#include <cstdio>

#include "platform/os/atomicfile.h"
#include "syscore/msgbox.h"
#include "tracecore/averaging.h"
#include "tracecore/recording/eegfileinfo.h"
#include "tracecore/sensors.h"
#include "viewers/average/export/avgedfexport.h"
#include "viewers/average/window/traccep.h"
#include "widgets/panekit/globalwindow.h"

// The chooser runs before a line is written, so a cancel returns false with nothing added to out.
// A missing main average or an unset chooser gives false in the same way. The lines about the
// patient need both the InfoHeader choice and an open recording; everything after them is written
// by the average itself.
bool TracceEP::DoExportAverage(std::ostringstream& out) const {
  if (!out.good()) {
    Tell("File Error", "Unable to create file");
    return false;
  }
  // The list is const inside this const method; the cast gives the main average as a non-const
  // pointer.
  auto& averages = const_cast<ListAvg&>(m_Averages);
  AverageTypeBase* main = averages.GetMainAvg();
  if (!main || !chooseExportOptions) return false;
  ErpExportMode mode{false, true, true, true, false, false, false, 0};
  if (!chooseExportOptions(mode)) return false;
  if (mode.InfoHeader && m_pFile) {
    // Streaming a null char pointer is undefined, so a null name or birthdate is written as empty
    // text.
    out << "Patient Name: " << (m_pFile->GetPatientName() ? m_pFile->GetPatientName() : "") << "\n";
    out << "Patient Birthdate: " << (m_pFile->GetPatientBirthDate() ? m_pFile->GetPatientBirthDate() : "")
        << "\n";
    out << "Recording Date: " << RecordingDateText(*m_pFile) << "\n";
  }
  main->Export(out, mode);
  return true;
}

// Returns the number of sample rows written. With a duration of 0 the header is already in out
// when 0 is returned, so 0 does not mean that out is empty.
long long TracceEP::DoExportTrial(std::ostringstream& out) const {
  if (!out.good()) {
    Tell("File Error", "Unable to create file");
    return 0;
  }
  AverageTypeBase const* main = m_Averages.GetMainAvg();
  if (!main || !m_pFile) return 0;
  TrialInfo const* trial = main->GetCurrTrial();
  out << "Patient Name: " << (m_pFile->GetPatientName() ? m_pFile->GetPatientName() : "") << "\n";
  out << "Patient Birthdate: " << (m_pFile->GetPatientBirthDate() ? m_pFile->GetPatientBirthDate() : "")
      << "\n";
  out << "Recording Date: " << RecordingDateText(*m_pFile) << "\n";
  out << "Average Name: " << main->GetName() << "\n";
  out << "Data Type: ERP\n\n";
  // The index counts from 0 and is shown from 1: index 0 of 40 trials gives "1/40".
  out << "Trial (Index/Count): " << main->GetCurrTrialIndex() + 1 << "/" << main->GetNumTrials() << "\n";
  // The discard value itself: 0 stands for an accepted trial, and is also written when there is no
  // current trial.
  out << "Status: " << (trial ? trial->GetDiscard() : 0) << "\n";
  out << "Sample\tTime(ms)\t";
  for (SensorType const* s : main->GetSensorsList()) out << s->GetName() << "\t";
  out << "\n";
  const long long n = main->GetTrialDurationSmpl();
  if (n <= 0) return 0;
  EEGTraceInfoType const* trace = m_pFile->GetTIT();
  // The times of the average's own rows: a trial and its average line up.
  for (long long i = 0; i < n; ++i) {
    out << i << "\t" << main->GetSampleTimeMS(i) << "\t";
    for (SensorType const* s : main->GetSensorsList()) {
      std::valarray<float> const& x = s->Signal();
      // The trace turns the row number into a position in the sensor's signal buffer. Without a
      // trace, or with a position beyond the buffer, 0 is written, so that the row keeps one
      // column for each sensor.
      const unsigned at = trace ? trace->GetCircSmpl(static_cast<unsigned>(i)) : 0;
      out << (trace && at < x.size() ? x[at] : 0.0f) << "\t";
    }
    out << "\n";
  }
  return n;
}

// Builds folder, recording name, average name and ".txt" into one path. With the recording
// "/data/rec.eeg" and the average "N1/P2" the result is "/data/rec_N1_P2.txt". Without a recording
// the folder and base stay empty and it is "_N1_P2.txt".
std::string TracceEP::DefaultExportName() const {
  std::string folder, base;
  if (m_pFile) {
    const std::string main = m_pFile->GetMainFileName();
    // Both kinds of separator count, and the folder keeps its last one, so the parts can simply be
    // joined below.
    const size_t slash = main.find_last_of("/\\");
    folder = slash == std::string::npos ? std::string() : main.substr(0, slash + 1);
    base = slash == std::string::npos ? main : main.substr(slash + 1);
    const size_t dot = base.find_last_of('.');
    // Only the last extension goes: "a.b.eeg" becomes "a.b".
    if (dot != std::string::npos) base.resize(dot);
  }
  std::string name = m_Averages.GetMainAvg() ? m_Averages.GetMainAvg()->GetName() : "";
  // The average's name is a file name part only: no way into another folder.
  for (char& c : name)
    if (c == '/' || c == '\\' || c == ':') c = '_';
  if (name == "." || name == "..") name = "_";
  std::string path = folder + base + "_" + name + ".txt";
  return path.substr(0, 259);
}

void TracceEP::CmExportAverage() {
  AverageTypeBase* main = m_Averages.GetMainAvg();
  if (!main) return;
  std::string path = DefaultExportName();
  // Counts the dialog's filters from 1: text, EDF, all files. Only 2 leads to the EDF export.
  int filter = 1;
  // The dialog is put in place only when no chooser has been set, so one assigned earlier is used
  // instead.
  if (!chooseExportFile) {
    chooseExportFile = [this](std::string& chosen, int& kind) {
      QFileDialog dialog(this, QStringLiteral("Export Average"), QString::fromStdString(chosen));
      dialog.setAcceptMode(QFileDialog::AcceptSave);
      const QStringList filters{QStringLiteral("Text Files (*.txt)"), QStringLiteral("EDF File (*.edf)"),
                                QStringLiteral("All Files (*)")};
      dialog.setNameFilters(filters);
      dialog.setDefaultSuffix(QStringLiteral("txt"));
      dialog.selectFile(QString::fromStdString(chosen));
      if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
      chosen = dialog.selectedFiles().front().toStdString();
      // A filter that is not in the list gives -1 + 1 = 0, which is treated as text below.
      kind = static_cast<int>(filters.indexOf(dialog.selectedNameFilter())) + 1;
      return true;
    };
  }
  if (!chooseExportFile(path, filter)) return;
  if (filter == 2) {
    // The EDF export writes the file itself and does not ask for the text options; a result of 0
    // is success.
    const int result = ExportAverageEDF(path.c_str(), main);
    if (result != 0) Tell("File Error", "Unable to write the file " + path);
    return;
  }
  // The options first: a cancel leaves any file there as it was.
  std::ostringstream text;
  if (!DoExportAverage(text)) return;
  if (!platform::WriteFileAtomic(path, text.str())) Tell("File Error", "Unable to write the file " + path);
}

// A cancel in the options leaves the clipboard as it was.
void TracceEP::CmCopyAvgToClipboard() {
  std::ostringstream text;
  if (DoExportAverage(text)) CopyStringToClipboard(text.str());
}

void TracceEP::CmCopyTrialToClipboard() {
  if (!m_Averages.IsSingleTrialMode()) return;
  std::ostringstream text;
  DoExportTrial(text);
  CopyStringToClipboard(text.str());
}

void TracceEP::CmCopy2DelayClipBoard() {
  AverageTypeBase const* main = m_Averages.GetMainAvg();
  if (!main) return;
  std::ostringstream text;
  text << "Trial\tDelay(ms)";
  // The line break comes before each row, so the text ends without one; an average with no delays
  // gives the heading alone.
  for (auto const& [trial, delay] : main->GetAllResponseDelay()) text << "\r\n" << trial << "\t" << delay;
  CopyStringToClipboard(text.str());
}

void TracceEP::CmProcessData() {
  if (processData) processData(m_Averages);
}

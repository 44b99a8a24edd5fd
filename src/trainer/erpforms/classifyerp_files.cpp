// The classification form's files: the data-set export (its tag, folder and
// proposed name) and the names and headers of the validation and
// classification result files.
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QSpinBox>
#include <cstdio>
#include <filesystem>
#include <list>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/os/muldiv.h"
#include "platform/vxengine/encoder.h"
#include "syscore/filepath.h"
#include "toolkit/messages.h"
#include "tracecore/fileinfo.h"
#include "trainer/classifierpanel.h"
#include "trainer/erpforms/classifyerp.h"
#include "trainer/erpforms/classifyerp_helpers.h"
#include "trainer/resultfiles.h"

using erpforms::IndexOf;
using erpforms::Q;

namespace {

// Builds the paths that data sets, result files and classifier weights are written to, and starts
// the writing. An export runs from ExportDataSet through ProposedExportPath, ExportFolder and
// ExportTag to WriteDataSet, with m_DataSet and m_Validation deciding both the tag and the
// content. Result files get their name from ResultFileName, which asks the user or joins the
// recording's path to the window, trigger labels and classifier names; the GetAndPrepare methods
// then head a file that has no line yet. An empty name means the user cancelled, and nothing is
// written.
std::string ResultBaseName(FileInfo const* rec, ErpDataSetInfo const& set,
                           std::vector<std::string> const& labels,
                           std::list<Vx::ClassifierBase*> const& classifiers, ValidationParams const& v) {
  FilePath path(rec->GetMainFileName().c_str());
  const int rate = static_cast<int>(rec->GetSR());
  std::string name = std::string(path.GetFolder()) + path.GetFile() + "_";
  std::string tail = std::to_string(MulDiv(set.TrgOffsetBeg, 1000, rate)) + "-" +
                     std::to_string(MulDiv(set.TrgOffsetEnd, 1000, rate));
  for (std::string const& l : labels) tail += "-" + l;
  for (Vx::ClassifierBase* c : classifiers) tail += "_" + c->GetShortName();
  // K is part of the name so that runs with different K do not append to the same file.
  if (v.bCombinationMode) tail += "_K" + std::to_string(v.nCombinationK);
  // Labels and names come from the recording and the plug-ins: one component.
  return name + SafeNameComponent(tail);
}

// Why a file could not be written there, as far as its folder tells.
std::string WhyNotWritten(QString const& file) {
  // The tests run from the outside in: a missing folder would also count as not writable, so
  // existence is asked first. The last sentence is what remains when none of the tests explains
  // the failure.
  const QFileInfo folder(QFileInfo(file).absolutePath());
  if (!folder.exists()) return "its folder " + folder.filePath().toStdString() + " does not exist";
  if (!folder.isWritable()) return "its folder " + folder.filePath().toStdString() + " is write-protected";
  if (QFileInfo(file).isDir()) return "a folder of that name is there";
  return "the disk is full or the file is in use";
}

std::string AskResultFile(QWidget* owner, char const* title) {
  QFileDialog dialog(owner, title);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setNameFilter("Text File (*.txt)");
  dialog.setDefaultSuffix("txt");
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
  return dialog.selectedFiles().front().toStdString();
}

}  // namespace

// With an encoder named P3, offsets 0 and 200 at 250 samples a second, decimation 4 in the first
// reduction mode and 5 iterations, the tag is "_P3_b0e800_DecM4_Iter05": 200 * 1000 / 250 gives
// the 800 ms. The data set's own rate goes before the recording's.
std::string TFormClassifyErp::ExportTag() const {
  const int rate =
      m_DataSet.GetSR() > 0 ? m_DataSet.GetSR() : (m_Recording ? static_cast<int>(m_Recording->GetSR()) : 0);
  std::string tag = "_" + (m_Encoder ? m_Encoder->GetName() : std::string());
  tag += "_b" + std::to_string(MulDiv(m_DataSet.TrgOffsetBeg, 1000, rate)) + "e" +
         std::to_string(MulDiv(m_DataSet.TrgOffsetEnd, 1000, rate));
  // A decimation of 1 changes nothing and leaves no mark. IndexOf gives 0 for the first button and
  // also when no button is checked, so "M" appears in both cases.
  if (udDecimation->value() > 1)
    tag += std::string("_Dec") + (IndexOf(rgReductionMode) == 0 ? "M" : "") +
           std::to_string(udDecimation->value());
  // 0 stands for averaging all repetitions and adds no mark.
  if (m_Validation.nIterToUse > 0) {
    char iter[32];
    std::snprintf(iter, sizeof iter, "_Iter%02d", m_Validation.nIterToUse);
    tag += iter;
  }
  // The encoder's name comes from the recording or a file: the tag stays one
  // file-name component.
  return SafeNameComponent(tag);
}

// The tag is used once: as a subfolder here, or in the file name by ProposedExportPath when
// bByFolder is off. A recording d/run1 gives d/<tag>/run1.arff or d/run1<tag>.arff.
std::string TFormClassifyErp::ExportFolder() const {
  FilePath rec(m_Recording ? m_Recording->GetMainFileName().c_str() : "");
  std::string folder = rec.GetFolder();
  if (m_Validation.bByFolder) folder += ExportTag() + "/";
  return folder;
}

std::string TFormClassifyErp::ProposedExportPath(int filterIndex) const {
  FilePath rec(m_Recording ? m_Recording->GetMainFileName().c_str() : "");
  static char const* const kExt[] = {"", ".bin", ".arff", ".txt"};
  // Filter numbers start at 1, so entry 0 of kExt is only a filler; a number outside 1 to 3 keeps
  // the recording's own extension.
  const std::string ext = filterIndex >= 1 && filterIndex <= 3 ? kExt[filterIndex] : rec.GetExt();
  std::string name = rec.GetFile();
  if (!m_Validation.bByFolder) name += ExportTag();
  return ExportFolder() + name + ext;
}

// Returns 0 when the file was written; the caller takes any other value as a failure, including
// the -10 for an unknown filter.
int TFormClassifyErp::WriteDataSet(std::string const& path, int filterIndex) {
  const int rate = m_Recording ? static_cast<int>(m_Recording->GetSR()) : 0;
  switch (filterIndex) {
    case 1:
      return m_DataSet.WriteBinary(path, rate);
    case 2:
      return m_DataSet.WriteARFF(path, m_Encoder, udDecimation->value(), rate, m_Validation.bIntCodeLabels);
    case 3:
      return m_DataSet.WriteText(path, m_DataSet.allAverages, m_Validation.bIntCodeLabels, true);
    default:
      return -10;
  }
}

void TFormClassifyErp::ExportDataSet() {
  QFileDialog dialog(this, "Save dataset");
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  const QStringList filters = {"Binary File (*.bin)", "Weka (ARFF) File (*.arff)",
                               "Separate Text Files (*.txt)"};
  dialog.setNameFilters(filters);
  // This choice and the 2 passed to ProposedExportPath below must agree: entry 1 of the list is
  // filter number 2, the .arff one.
  dialog.selectNameFilter(filters[1]);
  const std::string proposed = ProposedExportPath(2);
  const std::filesystem::path folder = std::filesystem::path(proposed).parent_path();
  // The dialog can only open in a folder that exists: the proposed one is made
  // now, and taken away again when nothing was written into it.
  std::error_code ec;
  // create_directories returns true only when it made something, so a folder that was there before
  // is never removed, even if it is empty.
  const bool made = !folder.empty() && std::filesystem::create_directories(folder, ec);
  // The destructor covers every way out: cancel, the refused binary format and a finished export.
  // The reference stays valid because folder is declared earlier and so is destroyed later.
  struct DropIfEmpty {
    bool made;
    std::filesystem::path const& folder;
    ~DropIfEmpty() {
      std::error_code ignored;
      if (made) std::filesystem::remove(folder, ignored);  // fails, as wanted, when not empty
    }
  } drop{made, folder};
  dialog.setDirectory(Q(folder.string()));
  dialog.selectFile(Q(std::filesystem::path(proposed).filename().string()));
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
  // indexOf counts from 0 and gives -1 for an unknown filter; after adding 1 that is 0, which
  // WriteDataSet answers with -10 and which is then reported as a failure.
  const int filter = static_cast<int>(filters.indexOf(dialog.selectedNameFilter())) + 1;
  const std::string path = dialog.selectedFiles().front().toStdString();
  if (filter == 1) {
    toolkit::ShowMessage(
        this, "Save dataset",
        "Binary data sets are not written: choose a Weka (ARFF) file or separate text files.");
    return;
  }
  // A folder the user typed into the name is made too.
  const std::string chosenFolder = FilePath(path.c_str()).GetFolder();
  // With ec this call does not throw; whether the export worked is judged by WriteDataSet's result
  // alone.
  if (!chosenFolder.empty()) std::filesystem::create_directories(chosenFolder, ec);
  if (WriteDataSet(path, filter) != 0) ResultFileReport(this).Failed(path);
}

// A name the user picked is returned as it is, without suffix. The automatic branch needs
// m_Recording set, because ResultBaseName reads its path and rate.
std::string TFormClassifyErp::ResultFileName(char const* suffix, char const* title) {
  if (!m_Validation.bAutoNamingScheme) return AskResultFile(this, title);
  TypeList triggers;
  GetSelectedEvT(lvTriggers, triggers);
  std::vector<std::string> labels;
  for (XEventType* t : triggers) labels.push_back(t->GetLabel());
  return ResultBaseName(m_Recording, m_DataSet, labels, panel->m_Classifiers, m_Validation) + suffix;
}

std::string TFormClassifyErp::GetAndPrepareValidationFileName(std::list<SensorType const*> const& sensors) {
  const std::string name = ResultFileName("_V.txt", "Validations Results File Name");
  // The header goes in only while the file has no line, so later runs append their results under
  // the first one. The name is returned even when the header could not be written.
  if (!name.empty() && !FileHasLine(name) && !AppendToFile(name, ValidationHeader(sensors, true)))
    ResultFileReport(this).Failed(name);
  return name;
}

std::string TFormClassifyErp::GetAndPrepareClassificationFileName() {
  const std::string name = ResultFileName("_C.txt", "Classifications Results File Name");
  if (name.empty() || FileHasLine(name)) return name;
  // The set gives each flash name one column, in sorted order, however many rows carry it. The
  // names come from nowAverages, so the data must be prepared before this call.
  std::set<std::string> flashes;
  for (FlashRecord const& r : m_DataSet.nowAverages.records)
    if (r.trigger) flashes.insert(r.trigger->GetName());
  std::string header = "Sensors\tAskedSS\tAskedLS";
  for (Vx::ClassifierBase* c : panel->m_Classifiers) {
    std::ostringstream info;
    c->GetInfo(info);
    header += "\t" + info.str();
    // The flash columns repeat after each classifier's info: two classifiers and six flashes give
    // 3 + 2 * (1 + 6) = 17 columns if each info fills one.
    for (std::string const& f : flashes) header += "\t" + f;
  }
  if (!AppendToFile(name, header)) ResultFileReport(this).Failed(name);
  return name;
}

void TFormClassifyErp::BitBtnWeightsSaveClick() {
  Vx::ClassifierBase* c = panel->GetClassifier();
  if (!c) return;
  QFileDialog dialog(this, "Save");
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setNameFilters({"Weights File (*.wts)", "All Files (*)"});
  // Whatever entry is chosen, a name typed without extension gets ".wts", the
  // extension the dialog lists weights files by.
  dialog.setDefaultSuffix("wts");
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
  QString file = dialog.selectedFiles().front();
  // Catches a name that still has no suffix when it leaves the dialog.
  if (QFileInfo(file).suffix().isEmpty()) file += ".wts";
  // SaveToFile takes a narrow string, so the path is converted to native separators and the local
  // encoding; the message below uses the UTF-8 form instead.
  if (c->SaveToFile(QDir::toNativeSeparators(file).toLocal8Bit().constData()) != 0)
    toolkit::ShowMessage(
        this, "Weights not saved",
        "The weights could not be written to\n" + file.toStdString() + "\n(" + WhyNotWritten(file) + ").",
        platform::BoxIcon::Warning);
}

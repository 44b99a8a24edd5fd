// The spectrum window's saving of spectra files, one at a time or in batches.
#include <QFileDialog>
#include <QFileInfo>
#include <string>
#include <vector>

#include "freqstore/spectramgr.h"
#include "freqstore/spectresult.h"
#include "psdkit/spectcomments.h"
#include "psdkit/spectrasave.h"
#include "psdkit/spectrumwin.h"
#include "syscore/filepath.h"
#include "syscore/platformobject.h"
#include "tracecore/events/eventsmanager.h"
#include "tracecore/recording/eegfileinfo.h"
#include "widgets/panekit/globalwindow.h"
#include "widgets/widgetextras/exportfolder.h"

using namespace psdkit;

namespace {
// These names go to SetDSPWindowStr as they are, and the batch save runs through them in this
// order.
char const* const kWindows[4] = {"Rectangular", "Hamming", "Hanning", "Triangular"};
}  // namespace

// Without a platform the setting counts as empty. The fallback gets a trailing slash because
// callers append the file name directly to the result.
std::string Spectrum::SaveDir() const {
  GenericPlatform* p = const_cast<Spectrum*>(this)->GW().GetPlatform();
  const std::string folder =
      PrepareSaveDir(p ? p->ReadCfgStdString("Spectrum", "SaveDir", "") : std::string());
  return folder.empty() ? widgetextras::ExportFolder().toStdString() + "/" : folder;
}

// Needs a main result, so callers check for one first. The FFT length is read from the macro but
// the window name from the result itself, which is why BatchSave has to keep both up to date.
std::string Spectrum::FileName(bool withFolder) const {
  SpectMacroResult const* main = m_mgr->GetMain();
  SpectraMacro const& macro = main->GetMacro();
  std::string name = SpectraFileName(macro.GetProcEventString(), m_recording->GetPatientName(),
                                     main->GetDSPWindowStr(), macro.GetFFTSeconds(), macro.GetOverlapPerc(),
                                     FilePath(m_recording->GetMainFileName().c_str()).GetFile());
  return withFolder ? SaveDir() + name : name;
}

// Recomputes first so that the file holds spectra of the settings just made, and only then fetches
// the main result. No comments are passed, as a batch asks the user nothing.
std::string Spectrum::SaveOne(std::string const& path) {
  CmRecompute();
  SpectMacroResult* main = m_mgr->GetMain();
  if (!main) return "Unable to access Spectra";
  std::string reason;
  if (main->SaveSpectra(GW().GetPlatform(), m_recording, path.c_str(), nullptr, &reason) == 0) return {};
  return reason.empty() ? std::string("unknown error") : reason;
}

// The checks come before the dialogs because the suggested name is built from the main result.
// Cancelling either dialog saves nothing.
std::string Spectrum::SaveSpectraFile() {
  // Spectra that were refused are none of what the file would name.
  if (const std::string why = NoSpectraText(); !why.empty()) {
    MyMsg("Save Spectra", "%s\nNo spectra are saved.", why.c_str());
    return {};
  }
  if (!m_mgr || !m_mgr->GetMain()) {
    MyMsg("Error", "%s", "Unable to access Spectra");
    return {};
  }
  std::string const folder = SaveDir();
  QFileDialog dialog(this, "Save Spectra", QString::fromStdString(folder), "XML Files (*.xml)");
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setDefaultSuffix("xml");
  dialog.selectFile(QString::fromStdString(FileName(false)));
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
  std::string const path = dialog.selectedFiles().front().toStdString();
  SpectralComments comments;
  SpectralCommentsDlg commentsDlg(this, &comments);
  if (commentsDlg.exec() != QDialog::Accepted) return {};
  // Fetched only now because the result may have gone while the dialogs were open.
  SpectMacroResult* main = m_mgr->GetMain();
  if (!main) return kUnavailable;
  std::string reason;
  if (main->SaveSpectra(GW().GetPlatform(), m_recording, path.c_str(), &comments, &reason) != 0) {
    MyMsg("Error", "Unable to write the spectra file:\n%s\n%s", path.c_str(), reason.c_str());
    return {};
  }
  // The file may lie in a sub-folder of the chosen one, so the real location is returned for the
  // message and for the statistics program.
  return WrittenPath(path, comments);
}

// For example, "/data/a.xml" with the protocol "Rest/Eyes" gives "/data/Rest_Eyes/a.xml".
std::string Spectrum::WrittenPath(std::string const& chosen, SpectralComments const& comments) {
  // The writer puts the file in the sub-folder named after the first protocol,
  // its separators and control characters made '_'; without one, in the
  // chosen folder.
  QFileInfo info(QString::fromStdString(chosen));
  std::string sub = comments.Protocol1;
  // The cast matters where char is signed: bytes of non-ASCII letters would be negative there and
  // be replaced as if they were control characters.
  for (char& c : sub)
    if (c == '/' || c == '\\' || static_cast<unsigned char>(c) < 0x20) c = '_';
  if (sub.empty()) return (info.absolutePath() + "/" + info.fileName()).toStdString();
  return (info.absolutePath() + "/" + QString::fromStdString(sub) + "/" + info.fileName()).toStdString();
}

void Spectrum::CmSaveSpectraAndLaunchStat() {
  std::string const path = SaveSpectraFile();
  // This also stops on kUnavailable, since that text does not name a readable file.
  if (path.empty() || !QFileInfo(QString::fromStdString(path)).isReadable()) return;
  LaunchOnFile(StatProgram(), path);
}

int Spectrum::BatchSave(char key) {
  SpectMacroResult* main = m_mgr ? m_mgr->GetMain() : nullptr;
  if (!main) return 0;
  std::string const folder = SaveDir();
  EventsManager::CountMap counts;
  if (m_recording->GetEvMgr()) m_recording->GetEvMgr()->GetEventsCountMap(counts, Event::Class::State, false);
  // A reference, so the changes below act on the main result's own macro, which SaveOne then
  // computes from.
  SpectraMacro& macro = main->GetMacro();
  macro.SetTimeIntervalSelectMode(SpectraMacro::ByStateEvents);
  int saved = 0;
  std::vector<std::string> failed;
  auto save = [&] {
    std::string path = folder + FileName(false);
    std::string const reason = SaveOne(path);
    if (reason.empty())
      ++saved;
    else
      failed.push_back(path + "\n  " + reason);
  };
  // Saves one file for each state type of the recording that is not rejected, with that state as
  // the only accepted one. Without an event manager there are no types and nothing is written.
  auto eachState = [&] {
    auto const rejected = macro.GetRejectEventsList();
    for (auto const& [type, count] : counts) {
      if (rejected.count(type->GetLabel())) continue;
      macro.SetAcceptStateList({type->GetLabel()});
      save();
    }
  };
  // The length is set in both the macro and the result, since the file name reads it from the
  // macro.
  auto byLength = [&](double seconds) {
    macro.SetFFTSeconds(seconds);
    main->SetFFTSeconds(seconds);
    for (char const* w : kWindows) {
      main->SetDSPWindowStr(w);
      eachState();
    }
  };
  // With three states that are not rejected, '1' writes 4 windows times 3 states, so 12 files, 'A'
  // writes 36 and 'E' 3. 'W' does not go through the states and writes 4. Any other key saves
  // nothing and gives 0.
  switch (key) {
    case '1':
      byLength(1.0);
      break;
    case '2':
      byLength(2.0);
      break;
    case '4':
      byLength(4.0);
      break;
    case 'A':
      for (double s : {1.0, 2.0, 4.0}) byLength(s);
      break;
    case 'E':
      eachState();
      break;
    case 'W':
      for (char const* w : kWindows) {
        main->SetDSPWindowStr(w);
        save();
      }
      break;
    default:
      break;
  }
  // One failure is enough for -1, even if other files were saved. The message gives the full
  // number of failures but lists only the first five.
  if (!failed.empty()) {
    std::string list;
    for (size_t i = 0; i < failed.size() && i < 5; ++i) list += "\n" + failed[i];
    MyMsg("Error", "%zu spectra files could not be written:%s", failed.size(), list.c_str());
    return -1;
  }
  return saved;
}

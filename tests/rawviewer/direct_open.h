#pragma once
// A recording handed to a viewer's open sequence in this process, as the
// workbench does after its file dialog: the shared BrainVision recording
// copied into a folder of the test, its file type, data and patient records.
#include <QMdiArea>
#include <QMdiSubWindow>
#include <filesystem>
#include <list>
#include <string>

#include "driverhub/driverhub.h"
#include "freqstore/freqstore.h"
#include "syscore/filepath.h"
#include "tracecore/recording/descriptors.h"
#include "widgets/panekit/thechild.h"
#include "workbench_fixture.h"

namespace rawtest {

struct DirectVhdr {
  // The copy in dir, for the viewer of that name ("EEG", "ERP").
  DirectVhdr(std::string const& dir, char const* viewer) {
    for (char const* name : {"test.vhdr", "test.vmrk", "test.eeg"})
      std::filesystem::copy_file(SharedFile("brainvision/") + name, dir + "/" + name,
                                 std::filesystem::copy_options::overwrite_existing);
    std::list<FileTypeDescr> formats;
    GetSupportedFilesList(formats);
    for (FileTypeDescr& f : formats)
      if (QString::fromUtf8(f.GetFilter()).contains(QStringLiteral("vhdr"), Qt::CaseInsensitive)) type = f;
    record.SetViewerName(viewer);
    record.SetDataType(viewer);
    record.SetFilePath(FilePath((dir + "/test.vhdr").c_str()));
  }
  // The recording copied (QEX_SKIP_OR_FAIL_WITHOUT before the copy).
  static std::string Source() { return SharedFile("brainvision/test.vhdr"); }

  DataRecord record;
  PatientRecord patient;
  FileTypeDescr type;
};

// A main spectrum of the viewer's own selection in windows of the length,
// band 0 named "Alpha" from 8 Hz to hi, as the spectral-macro manager would
// leave it before the first computation.
inline void MakeAlphaSpectrum(SpectraMgr* mgr, double seconds, double hi) {
  SPECT::Band& band = mgr->GetBand(0);
  band.lo = 8.0;
  band.hi = hi;
  std::snprintf(band.name, sizeof band.name, "%s", "Alpha");
  SpectraMacro macro;
  macro.SetFFTSeconds(seconds);
  macro.SetDSPWindowStr("Hanning");
  macro.SetTimeIntervalSelectMode(SpectraMacro::AllRecording);
  mgr->SetMain(mgr->CreateNewSpectra(&macro));
}

// Brings the window's MDI child forward, maximised, with the focus; its host.
inline QMdiSubWindow* BringForward(TheChild* window) {
  QMdiSubWindow* host = GW().GetRelativeChild(window);
  if (!host) return nullptr;
  // Without a window manager nothing gives the frame back its activation
  // after a progress window closed.
  window->window()->activateWindow();
  host->showMaximized();
  if (QMdiArea* area = host->mdiArea()) area->setActiveSubWindow(host);
  window->setFocus();
  QApplication::processEvents();
  // Minimising the window before may have restored this one meanwhile.
  host->showMaximized();
  window->setFocus();
  QApplication::processEvents();
  return host;
}

}  // namespace rawtest

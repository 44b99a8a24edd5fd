// The average viewer's open sequence: a chosen recording becomes an open
// document with its processors, montages, stored averages (or new ones),
// menu and windows; and the close sequence, which offers the modified
// averages for saving.
#include <unistd.h>

#include <QFileDialog>
#include <QMenu>
#include <cstdio>
#include <exception>
#include <memory>
#include <utility>

#include "driverhub/driverhub.h"
#include "driverhub/plugincontracts.h"
#include "formats/qex/qexaverage.h"
#include "formkit/events/evententry.h"
#include "formkit/filters/filtereditor.h"
#include "formkit/filters/spatialfiltereditor.h"
#include "formkit/formkit.h"
#include "formkit/montages/montagefile.h"
#include "formkit/sensors/electrodes.h"
#include "freqstore/spectramgr.h"
#include "plotpanes/mappa.h"
#include "syscore/errors.h"
#include "syscore/platform.h"
#include "syscore/user.h"
#include "syscore/warnbox.h"
#include "syscore/window.h"
#include "tracecore/averaging.h"
#include "tracecore/averaging/averagefiles.h"
#include "tracecore/processors.h"
#include "tracecore/recording/descriptors.h"
#include "tracecore/recording/eegfileinfo.h"
#include "viewers/average/averageviewer.h"
#include "viewers/average/averageviewer_session.h"
#include "viewers/average/building/averagebuild.h"
#include "viewers/average/maps/erpmaps.h"
#include "viewers/average/maps/mappaep.h"
#include "viewers/average/window/traccep.h"
#include "viewers/raw/spectmapeeg.h"
#include "viewers/raw/viewer_open.h"
#include "viewers/shared/plugin/datamesswin.h"
#include "viewers/shared/plugin/unstoredevents.h"
#include "viewers/shared/plugin/viewersupport.h"
#include "widgets/panekit/globalwindow.h"
#include "widgets/panekit/thechild.h"
#include "widgets/widgetextras/bmpframe.h"
#include "widgets/widgetextras/commands.h"
#include "widgets/widgetextras/pmodule.h"

namespace averageviewer {

namespace {

// A format must hold exactly one %s, as a single text is passed on; fixed messages go in as that
// text.
void Trace(char const* format, char const* text) { NotifyError("_debug.txt", 1, 7, nullptr, format, text); }

// Made at first use, so that a setter run during static initialisation already finds it
// constructed. It is empty until set, which callers test for.
Session::CreateAverages& CreateHook() {
  static Session::CreateAverages hook;
  return hook;
}

Session::SaveDialog& SaveHook() {
  static Session::SaveDialog hook;
  return hook;
}

// The fallback is the box's default answer: the retry questions pass No, the offer to save at
// close passes Yes.
platform::BoxAnswer Ask(QWidget* owner, char const* caption, std::string const& text, platform::BoxIcon icon,
                        platform::BoxAnswer fallback) {
  platform::BoxRequest box;
  box.caption = caption;
  box.text = text;
  box.buttons = platform::BoxButtons::YesNo;
  box.icon = icon;
  box.defaultAnswer = fallback;
  MSWindow window(owner);
  return syscore::ShowBox(box, &window);
}

void Tell(QWidget* owner, std::string const& text) {
  MSWindow window(owner);
  syscore::ShowWarning("Error", text, &window);
}

}  // namespace

// One session serves the whole process, so its members carry over from one entry point to the
// next: what Prepare and MayClose record is used by a later Open or Close.
Session& Session::Get() {
  static Session session;
  return session;
}

// An empty function brings back the built-in choice of trials. While a hook is set, Prepare asks
// nothing and Open leaves making the averages to it.
void Session::SetCreateAverages(CreateAverages create) { CreateHook() = std::move(create); }
void Session::SetSaveDialog(SaveDialog dialog) { SaveHook() = std::move(dialog); }

// Run at the start of Open, because the file opener, the tools and the windows are later given the
// raw pointer from m_viewerModule.
void Session::InitModules() {
  viewercore::LazyViewerModule(m_viewerModule, kMessageModule, &kMessageModule, &Session::AddResources);
}

PModule* Session::ViewerModule() {
  return viewercore::LazyViewerModule(m_viewerModule, kMessageModule, &kMessageModule,
                                      &Session::AddResources);
}

// The callbacks keep the module's raw pointer, so they must not run once the module is gone.
void Session::AddResources(PModule* module) {
  module->AddMenu(TracceEP::kMenuId, [module](QMenu& menu) { TracceEP::FillMenu(menu, module); });
  module->AddMenu(CartoonERP::kMenuId, [module](QMenu& menu) { CartoonERP::FillMenu(menu, module); });
  module->AddMenu(MappaEP::kMenuId, [module](QMenu& menu) { MappaEP::FillMenu(menu, module); });
}

void Session::DeleteAverages() {
  // The session owns the averages. Their pointers are copied out and the list emptied first, so
  // that it holds no dangling pointer while the objects are destroyed.
  std::vector<AverageTypeBase*> owned(m_averages.begin(), m_averages.end());
  m_averages.clear(nullptr);
  for (AverageTypeBase* avg : owned) delete avg;
}

// Accepts a null window and can be called again: without a recording, only the averages are
// dropped. They go first, before the recording they belong to is closed.
void Session::ForgetRecording(GlobalWindow* gw) {
  // Every failure after the recording object was made comes through here, so
  // that neither the object nor its editors outlive a failed open, nor the
  // recording's date on the status line (written as the file opened).
  DeleteAverages();
  if (!m_recording) return;
  if (gw && gw->m_pStatusText) gw->m_pStatusText->SetText("");
  // The deleting call takes the address of a pointer, so it gets a local copy and the member is
  // set to null separately.
  FileInfo* object = m_recording;
  WinPlatform* platform = gw ? gw->GetPlatform() : nullptr;
  DeleteSpatialFilterEditors(platform);
  m_recording->FileClose();
  DeleteEEGFileInfo(platform ? platform->GetMainWindow() : nullptr, &object);
  m_recording = nullptr;
  m_editors.clear();
}

// Returns how many averages were added to the list, or 0 if the recording has no trace
// description, montage or event manager to bind them to.
int Session::LoadStoredAverages(std::string const& recordingPath, QWidget* owner) {
  EEGTraceInfoType* trace = m_recording ? m_recording->GetTIT() : nullptr;
  if (!trace || !trace->GetMtg() || !m_recording->GetEvMgr()) return 0;
  std::list<SensorType const*> allSensors;
  trace->GetSensorsList(allSensors, Sensor::All);
  std::unique_ptr<XTimeInterval> span(m_recording->CreateTimeInterval(0ULL, trace->GetNumRealSamples(0)));
  int loaded = 0;
  for (std::string const& path : tracecore::FindAverageFiles(recordingPath)) {
    // Held by the smart pointer until it enters the list, so a skipped file's average is freed by
    // the continue.
    auto avg = std::make_unique<QexAverageType>();
    if (span) avg->SetRecordingTime(*span);
    const int result = avg->Load(path.c_str(), *trace->GetMtg(), allSensors, *m_recording->GetEvMgr());
    if (result != 0) {
      // A stored average whose samples cannot be bound is made again from
      // its trials; one without trials cannot be, and is skipped.
      if (!avg->CanRecompute() ||
          avg->PerformAverage(m_recording, AveragingMode::AllTrials, kExcludeMask, nullptr) != 0) {
        // One unreadable file does not stop the others from loading.
        Tell(owner, "The average file could not be read and is skipped:\n" + path);
        continue;
      }
    } else {
      avg->ComputeMeasures();
    }
    m_averages.push_back(avg.release(), nullptr);
    ++loaded;
  }
  return loaded;
}

// Returns 0 once the document stands, kOpenCancelled if the user gave up the choice of trials, and
// a negative code otherwise. The previous document is closed before the new file is read, so a
// failure after that does not bring it back.
int Session::Open(QWidget* client, GlobalWindow* gw, FileTypeDescr const* type, DataRecord* data,
                  PatientRecord* patient) {
  InitModules();
  if (!gw || !data) return -1;
  // The averages chosen before the module shown closed, while the file
  // opened then is still the one handed over (or, given back to be read
  // anew, still the file named).
  Prepared prepared = std::exchange(m_prepared, {});
  const bool sameObject = prepared.recording && prepared.recording == gw->m_pOpenedRecording;
  const bool readAnew = prepared.recording && !gw->m_pOpenedRecording && !prepared.path.empty() &&
                        prepared.path == gw->m_OpenedPath && prepared.path == data->GetFileName();
  // A choice made for another recording is dropped and the user is asked afresh. As the exchange
  // above emptied the member, a prepared choice serves one call of Open at most.
  if (!sameObject && !readAnew) prepared = {};
  viewercore::OpenGuard guard;
  // The result is ignored: -1 here also means that no document was open.
  Close(client, gw);

  if (rawviewer::OpenRecordingFile(client, gw, type, data, patient, m_viewerModule.get(), guard,
                                   m_recording) != 0)
    return -1;
  const std::string path = data->GetFileName();
  // The kept name is cut to 259 characters, while the search for stored averages uses the whole
  // path.
  m_fileName = path.substr(0, 259);
  rawviewer::PrepareRecording(client, gw, m_recording, m_editors, m_electrodes);
  WinPlatform* platform = gw->GetPlatform();

  // Comes before the loop so that trials are asked for only when no stored average could be used.
  // The count is not needed, as the loop tests the list itself.
  LoadStoredAverages(path, client);
  // Each round takes one source: the choice prepared earlier, else the hook, else the user's
  // answer. The loop is left only with at least one average in the list, which the choice of the
  // main average below relies on.
  while (m_averages.empty()) {
    int made = 0;
    if (prepared.recording) {
      made = BuildAverages(platform, client, m_fileName.c_str(), m_averages, m_recording, kExcludeMask,
                           prepared.choice, prepared.macros);
    } else if (CreateHook()) {
      made = CreateHook()(client, m_recording, m_averages);
    } else {
      MacroList chosen;
      const int choice = AskForMacros(client, m_recording, chosen);
      // The user's Cancel gives up the open: nothing to say.
      if (choice == ChoiceCancelled) {
        ForgetRecording(gw);
        return driverhub::kOpenCancelled;
      }
      made = BuildAverages(platform, client, m_fileName.c_str(), m_averages, m_recording, kExcludeMask, choice,
                           chosen);
    }
    // The prepared choice is tried once. If it made no average, a retry goes to the hook or the
    // user instead of failing the same way again.
    prepared = {};
    // An empty list counts as a failure even without an error code. If the user then declines, a
    // result of 0 is returned as -1, while one of -3 is passed on as it is.
    if (made >= 0 && !m_averages.empty()) break;
    if (Ask(client, "Error", "Invalid Trials Number Selection. Re-Try?", platform::BoxIcon::Question,
            platform::BoxAnswer::No) != platform::BoxAnswer::Yes) {
      ForgetRecording(gw);
      return made < 0 ? made : -1;
    }
  }
  // The last average in the list becomes the main one, so with several stored files it is the last
  // one loaded.
  m_averages.SetMainAvg(*m_averages.rbegin());

  m_tools.Build(gw, m_viewerModule.get());
  if (gw->m_pFrame) gw->m_pFrame->showMaximized();
  auto* messages = new DataMessWin(*gw, gw->m_pFrame.data(), "DataMessWin", nullptr, m_recording);
  gw->m_pDataMessWin = messages;
  m_messageWindow = messages;
  Trace("%s", "EEG->Open: prima dei Costruttori");
  CreateWindows(client, gw);
  if (gw->m_pFrame) gw->m_pFrame->setWindowTitle(QString::fromStdString(m_recording->GetMainFileName()));
  Trace("%s", "EEG->Open: prima di ShowWindow");
  viewercore::ShowMaximised(gw, m_traceWindow);
  // Set only after the windows exist. Until then Close and MayClose treat the session as having
  // nothing open, so earlier failures have to clean up through ForgetRecording or TearDown.
  gw->m_bDataOpen = true;
  MyFPResetAndControl87();
  return 0;
}

// The trace window comes first; if the global window refuses it, none of the others is made.
void Session::CreateWindows(QWidget* client, GlobalWindow* gw) {
  auto* trace = new TracceEP(*gw, m_recording, m_averages, m_viewerModule.get());
  // A refused window has no other owner and is deleted here. The helper further down does the same
  // for the other windows, but carries on with the next one.
  if (!gw->AddWin(trace)) {
    delete trace;
    return;
  }
  m_traceWindow = trace;
  // The scalp map, the spectral maps, the spectrum and the map sequence of the main average.
  m_spectra = std::make_unique<SpectraMgr>(gw->GetPlatform(), SpectraMgr::TTest, SPECT::GetGlobals());
  // Every spectrum of an average is made of its accepted trials, whichever
  // window or page computes it.
  m_spectra->SetEpochSource([this](SpectMacroResult const& result, XTimeList& epochs) {
    return averageviewer::TrialEpochs(m_averages, m_recording, result, epochs);
  });
  const WinPlatform* platform = gw->GetPlatform();
  // Solid maps need the setting to be present and 0; a missing setting or platform gives flat
  // ones.
  const bool threeD = platform && platform->ReadCfgInt("Maps", "Map2d", 1) == 0;
  const std::vector<::ElectInfo> electrodes = rawviewer::MapElectrodes(m_electrodes);
  auto add = [gw](TheChild* window) {
    if (!gw->AddWin(window)) delete window;
  };
  add(new MappaEP(*gw, m_recording, MappaBase::MappableSensors(m_recording), threeD, m_averages,
                  m_viewerModule.get()));
  add(new SpectMapEP(*gw, m_recording, m_spectra.get(), threeD, electrodes, m_averages));
  add(new SpectrumEP(*gw, m_recording, m_spectra.get(), m_averages));
  add(new CartoonERP(*gw, threeD, electrodes, MappaBase::MappableSensors(m_recording), m_averages,
                     m_viewerModule.get()));
  // Called once all the windows have been added.
  viewercore::HostChildren(client, gw);
}

// Returns true only when the average has been written. Both a cancelled file choice and a declined
// retry give false, which MayClose takes as a reason to stay open.
bool Session::SaveAverage(AverageTypeBase* average, GlobalWindow* gw) {
  QWidget* owner = gw->m_pFrame.data();
  const std::string recording = m_recording ? m_recording->GetMainFileName() : m_fileName;
  std::string target =
      tracecore::ProposedAverageName(recording.empty() ? m_fileName : recording, average->GetName());
  // The target outlives a round, so after a failed save the next one starts from the name picked
  // last, not from the first proposal.
  for (;;) {
    bool chosen = false;
    if (SaveHook()) {
      chosen = SaveHook()(owner, target);
    } else if (!platform::IsNonInteractive()) {
      const QString picked = QFileDialog::getSaveFileName(owner, QString(), QString::fromStdString(target),
                                                          QStringLiteral("ERP Qex Files (*.qav)"));
      chosen = !picked.isEmpty();
      if (chosen) target = picked.toStdString();
    } else {
      // With nobody to ask, the proposed name is used as it stands.
      chosen = true;
    }
    if (!chosen) return false;
    // The average file writer goes through a temporary file: a failed save
    // leaves an existing file whole.
    const int code = average->SaveAs(target.c_str(), gw->GetPlatform());
    if (code == 0) {
      // Without this, closing would offer the same average again.
      average->ClearModified();
      return true;
    }
    char text[600];
    std::snprintf(text, sizeof text, "The Average \"%s\" could not be saved to\n%s\n(code %d). Try again?",
                  average->GetName(), target.c_str(), code);
    if (Ask(owner, "Error", text, platform::BoxIcon::Warning, platform::BoxAnswer::No) !=
        platform::BoxAnswer::Yes)
      return false;
  }
}

// Lets the user choose trials while the present document is still shown, and keeps the choice for
// the next Open. Returns 0 to go on, which includes the cases with nothing to ask: a hook is set,
// stored averages exist, or the opened file is not this recording. A cancelled choice gives
// kOpenCancelled and a declined retry -1.
int Session::Prepare(QWidget* client, GlobalWindow* gw, DataRecord* data) {
  m_prepared = {};
  if (!gw || !data || CreateHook()) return 0;
  // Null both when no recording is open and when the open one is of another kind.
  auto* recording = dynamic_cast<EEGFileInfoType*>(gw->m_pOpenedRecording);
  const std::string path = data->GetFileName();
  if (!recording || !recording->GetTIT() || gw->m_OpenedPath != path ||
      !tracecore::FindAverageFiles(path).empty())
    return 0;
  for (;;) {
    MacroList chosen;
    const int choice = AskForMacros(client, recording, chosen);
    // The user's Cancel keeps what is shown, without a word.
    if (choice == ChoiceCancelled) return driverhub::kOpenCancelled;
    // Only a choice that holds something is kept, so a filled m_prepared comes with at least one
    // macro.
    if (!chosen.empty()) {
      m_prepared.recording = recording;
      m_prepared.path = path;
      m_prepared.choice = choice;
      m_prepared.macros = std::move(chosen);
      return 0;
    }
    if (Ask(client, "Error", "Invalid Trials Number Selection. Re-Try?", platform::BoxIcon::Question,
            platform::BoxAnswer::No) != platform::BoxAnswer::Yes)
      return -1;
  }
}

// Returns 1 if closing may go on and 0 if the document is to stay. It destroys nothing, so a
// refusal leaves the document usable.
int Session::MayClose(GlobalWindow* gw) {
  if (!gw || !gw->m_bDataOpen) return 1;
  for (AverageTypeBase* avg : m_averages) {
    if (!avg->GetModified() || !avg->HasSingleTrials()) continue;
    char text[400];
    std::snprintf(text, sizeof text, "The Average \"%s\" has been modified. Do you want to save it?",
                  avg->GetName());
    platform::BoxRequest box;
    box.caption = "Warning";
    box.text = text;
    box.buttons = platform::BoxButtons::YesNoCancel;
    box.icon = platform::BoxIcon::Warning;
    box.defaultAnswer = platform::BoxAnswer::Yes;
    MSWindow window(gw->m_pFrame.data());
    const platform::BoxAnswer answer = syscore::ShowBox(box, &window);
    // Leaving here does not set m_closeAsked, so the next attempt asks again, but only about
    // averages still modified: those saved in this round had their mark cleared.
    if (answer == platform::BoxAnswer::Cancel) return 0;
    if (answer == platform::BoxAnswer::Yes && !SaveAverage(avg, gw)) return 0;
  }
  if (m_recording && !viewercore::OfferUnstoredEvents(gw->m_pFrame.data(), *m_recording)) return 0;
  // Tells the close that follows that its questions have been answered; otherwise an average the
  // user chose not to save would be offered a second time.
  m_closeAsked = true;
  return 1;
}

// Asks only when MayClose did not. The flag is reset as it is read, so it covers a single close.
void Session::SaveAndClearAverages(GlobalWindow* gw) {
  const bool asked = std::exchange(m_closeAsked, false);
  for (AverageTypeBase* avg : m_averages) {
    if (asked || !avg->GetModified() || !avg->HasSingleTrials()) continue;
    char text[400];
    std::snprintf(text, sizeof text, "The Average \"%s\" has been modified. Do you want to save it?",
                  avg->GetName());
    // There is no Cancel here, as the windows are already gone. The averages are deleted
    // afterwards even if the save fails or is given up.
    if (Ask(gw->m_pFrame.data(), "Warning", text, platform::BoxIcon::Warning, platform::BoxAnswer::Yes) ==
        platform::BoxAnswer::Yes)
      SaveAverage(avg, gw);
  }
  DeleteAverages();
}

// Returns -1 when nothing is open, which leaves the session untouched.
int Session::Close(QWidget* client, GlobalWindow* gw) {
  if (!gw) return -1;
  Trace("EEG->Close: Loaded = %s", gw->m_bDataOpen ? "1" : "0");
  if (!gw->m_bDataOpen) return -1;
  TearDown(client, gw);
  return 0;
}

// Does not look at m_bDataOpen, so that it can also clear up an open broken off halfway; the
// window must not be null. Windows go first, then the spectra, the averages and the recording,
// each before what it reads from.
void Session::TearDown(QWidget* client, GlobalWindow* gw) {
  // Asked while the windows still stand, before the events go with the file.
  if (m_recording && !m_closeAsked) viewercore::OfferUnstoredEvents(gw->m_pFrame.data(), *m_recording);
  // Cleared early, so that a Close arriving during the teardown finds nothing open and returns.
  gw->m_bDataOpen = false;
  DeleteSpatialFilterEditors(gw->GetPlatform());
  // The quick insertion form holds this recording's events and cursor.
  EventInsertDelete();
  if (gw->m_pStatusText) gw->m_pStatusText->SetText("");
  Trace("%s", "EEG->Close: Prima di PifDel FilterStatusr");
  if (m_messageWindow) m_messageWindow->EvCommand(DataMessWin::CM_CLOSING);
  gw->ClearWinAndChilds();
  // The trace window went with the children just cleared, so the pointer must not be used again.
  m_traceWindow = nullptr;
  m_tools.Remove();
  Trace("%s", "EEG->Close: Prima di FileClose");
  // The spectral windows went with the other children.
  m_spectra.reset();
  // Has to run before ForgetRecording, which deletes the averages without asking.
  SaveAndClearAverages(gw);
  if (m_recording) {
    MSWindow frame(gw->m_pFrame.data());
    WinPlatform* platform = gw->GetPlatform();
    // Changes are saved while the file is still open. A failure is reported and goes no further,
    // so that the recording is still released below.
    try {
      m_recording->SaveChanges(platform ? platform->GetGUI() : nullptr, &frame);
    } catch (const std::exception& e) {
      NotifyException("", 3, 4, &frame, "%s", e.what());
    }
  }
  Trace("%s", "EEG->Close: Dopo di FileClose");
  // The averages are already gone, so its own deletion finds an empty list.
  ForgetRecording(gw);
  if (client) client->update();
  // Deleting a null pointer does nothing, so this also holds when no message window was made.
  delete m_messageWindow.data();
  m_messageWindow = nullptr;
  gw->m_pDataMessWin = nullptr;
  if (gw->m_pStatusBar) gw->m_pStatusBar->clearMessage();
  Trace("%s", "EEG->Close: Prima di tornare");
}

}  // namespace averageviewer

#include "viewers/average/maps/erpmaps.h"

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QWidgetAction>
#include <algorithm>
#include <cstdio>
#include <exception>

#include "freqstore/spectramgr.h"
#include "freqstore/spectresult.h"
#include "platform/os/muldiv.h"
#include "plotpanes/mapwindow.h"
#include "psdkit/spectcomments.h"
#include "psdkit/spectrasave.h"
#include "scalpplot/electinfo.h"
#include "syscore/filepath.h"
#include "syscore/platformobject.h"
#include "tracecore/averaging/average.h"
#include "tracecore/averaging/avglist.h"
#include "tracecore/recording/eegfileinfo.h"
#include "tracecore/recording/traceinfo.h"
#include "tracecore/sensors.h"
#include "widgets/panekit/combobox.h"
#include "widgets/panekit/globalwindow.h"
#include "widgets/panekit/thechild.h"
#include "widgets/widgetextras/combogadget.h"
#include "widgets/widgetextras/commands.h"
#include "widgets/widgetextras/gadgets.h"
#include "widgets/widgetextras/messageevent.h"
#include "widgets/widgetextras/pmodule.h"

namespace averageviewer {

std::string NoAcceptedTrialText(AverageTypeBase* average) {
  if (!average || average->GetNumAccepted(0) > 0) return {};
  char text[512];
  if (average->GetNumTrials() == 0)
    std::snprintf(text, sizeof text, "The average \"%s\" holds no trials: there is nothing to map.",
                  average->GetName());
  else
    std::snprintf(text, sizeof text,
                  "\"%s\": no trial of this average is accepted (0 of %zu): there is nothing to map.\nAccept "
                  "trials (Select Trials..., or a wider rejection threshold) or choose another average.",
                  average->GetName(), average->GetNumTrials());
  return text;
}

void AcceptedTrials(ListAvg& averages, EEGFileInfoType* recording, XTimeList& list) {
  AverageTypeBase* avg = averages.GetMainAvg();
  if (!avg) return;
  for (size_t i = 0; i < avg->GetNumTrials(); ++i)
    if (TrialInfo* trial = avg->GetTrial(i); trial && trial->GetDiscard() == 0)
      list.Append(trial->GetInterval());
  if (recording && recording->GetTIT()) list.LogicalAnd(recording->GetTIT()->GetRecTimeListInterval());
}

void AcceptedTrialEpochs(ListAvg& averages, EEGFileInfoType* recording, SpectraMgr* mgr,
                         std::string& shownName, XTimeList& list) {
  SpectMacroResult* main = mgr ? mgr->GetMain() : nullptr;
  AverageTypeBase* avg = averages.GetMainAvg();
  if (!main || !avg) return;
  if (shownName != avg->GetName()) {
    main->ResetData();
    shownName = avg->GetName();
  }
  AcceptedTrials(averages, recording, list);
}

std::string WhyNoTrialSpectra(ListAvg& averages, EEGFileInfoType* recording, SpectraMacro const& macro) {
  AverageTypeBase* avg = averages.GetMainAvg();
  EEGTraceInfoType* tit = recording ? recording->GetTIT() : nullptr;
  if (!avg || !tit) return {};
  const unsigned rate = tit->GetMemDataSR();
  const unsigned long long window = macro.GetDataSamples(static_cast<int>(rate));
  XTimeList list;
  AcceptedTrials(averages, recording, list);
  char text[512];
  // Rejected trials are no data of the average: a spectrum of them would be
  // saved and mapped as the average's.
  if (list.empty()) {
    if (avg->GetNumTrials() == 0)
      std::snprintf(text, sizeof text,
                    "The average \"%s\" holds no trials: no spectra can be computed from it.", avg->GetName());
    else
      std::snprintf(text, sizeof text,
                    "\"%s\": no trial of this average is accepted (0 of %zu): no spectra can be computed "
                    "from it.\nAccept trials (Select Trials..., or a wider rejection threshold) or choose "
                    "another average.",
                    avg->GetName(), avg->GetNumTrials());
    return text;
  }
  unsigned long long longest = 0;
  for (XTimeInterval const& iv : list) longest = std::max<unsigned long long>(longest, iv.GetDuration(rate));
  if (rate == 0 || longest >= window) return {};
  const double seconds = static_cast<double>(longest) / rate;
  std::snprintf(text, sizeof text,
                "The trials of the average \"%s\" last %g s, shorter than the FFT window of %g s: no spectra "
                "can be computed from them.\nChoose an FFT window of at most %g s.",
                avg->GetName(), seconds, macro.GetFFTSeconds(), seconds);
  return text;
}

std::string WhyNoTrialSpectra(ListAvg& averages, EEGFileInfoType* recording, SpectraMgr* mgr) {
  SpectMacroResult* main = mgr ? mgr->GetMain() : nullptr;
  return main ? WhyNoTrialSpectra(averages, recording, main->GetMacro()) : std::string();
}

std::string TrialEpochs(ListAvg& averages, EEGFileInfoType* recording, SpectMacroResult const& result,
                        XTimeList& list) {
  list.clear();
  std::string refused = WhyNoTrialSpectra(averages, recording, result.GetMacro());
  if (refused.empty()) AcceptedTrials(averages, recording, list);
  return refused;
}

std::string AcceptanceLine(ListAvg& averages, SpectraMgr* mgr, GenericPlatform const* platform) {
  SpectMacroResult* main = mgr ? mgr->GetMain() : nullptr;
  AverageTypeBase* avg = averages.GetMainAvg();
  if (!main || !avg) return {};
  const size_t accepted = avg->GetNumAccepted(0), trials = avg->GetNumTrials();
  const double p = trials ? static_cast<double>(accepted) * 100.0 / static_cast<double>(trials) : 0.0;
  char percent[32];
  if (platform)
    platform->FloatToStrLoc(percent, sizeof percent, p, 1);
  else
    std::snprintf(percent, sizeof percent, "%.1f", p);
  char text[256];
  std::snprintf(text, sizeof text, "%s: Accepted: %zu/%zu  (%s %%) [Window: %s]", avg->GetName(), accepted,
                trials, percent, main->GetDSPWindowStr().c_str());
  return text;
}

std::string SpectraFileProposal(std::string const& average, std::string const& patient,
                                std::string const& recordingPath) {
  auto clean = [](std::string s) {
    s.erase(std::remove_if(s.begin(), s.end(), [](char c) { return c == '/' || c == '\\' || c == ':'; }),
            s.end());
    return s;
  };
  return clean(average) + "_" + clean(patient) + "_" + clean(FilePath(recordingPath.c_str()).GetFile()) +
         ".xml";
}

bool Comparable(AverageTypeBase const& main, AverageTypeBase const& other) {
  return main.GetSR() == other.GetSR() && main.GetPreTriggerSmpl() == other.GetPreTriggerSmpl() &&
         main.GetTrialDurationSmpl() == other.GetTrialDurationSmpl();
}

}  // namespace averageviewer

namespace {

using psdkit::ControlGadget;
using psdkit::SeparatorGadget;

}  // namespace

// --- SpectMapEP and SpectrumEP --------------------------------------------------------------------

SpectMapEP::SpectMapEP(GlobalWindow& gw, EEGFileInfoType* recording, SpectraMgr* mgr, bool is3D,
                       std::vector<ElectInfo> const& electrodes, ListAvg& averages)
    : SpectMap(gw, recording, mgr, is3D, electrodes), m_averages(averages) {
  m_cartoon = false;
}

void SpectMapEP::SetupWindow() {
  SpectMap::SetupWindow();
  // The trials of an average are no time sequence: no cartoon mode here.
  if (QMenu* menu = GetChildMenu())
    if (QAction* item = widgetextras::FindCommand(menu, CM_CARTOON)) menu->removeAction(item);
}

void SpectMapEP::GetEventList(XTimeList& list) {
  averageviewer::AcceptedTrialEpochs(m_averages, m_recording, m_mgr, m_shownName, list);
}

std::string SpectMapEP::NoMapsReason() {
  std::string reason = SpectMap::NoMapsReason();
  if (reason.empty()) reason = averageviewer::WhyNoTrialSpectra(m_averages, m_recording, m_mgr);
  return reason;
}

void SpectMapEP::DrawStatusBar() {
  const std::string line = averageviewer::AcceptanceLine(m_averages, m_mgr, GW().GetPlatform());
  if (!line.empty()) SetStatus(line.c_str());
}

SpectrumEP::SpectrumEP(GlobalWindow& gw, EEGFileInfoType* recording, SpectraMgr* mgr, ListAvg& averages)
    : Spectrum(gw, recording, mgr), m_averages(averages) {}

void SpectrumEP::GetEventList(XTimeList& list) {
  // No accepted trial, or trials shorter than the FFT window, give no
  // spectrum: said once, and nothing is computed.
  const std::string refused =
      averageviewer::WhyNoTrialSpectra(m_averages, GetRecording(), GetManager());
  if (refused != m_refused) {
    m_refused = refused;
    if (!refused.empty()) MyMsg("Spectrum", "%s", refused.c_str());
  }
  list.clear();
  if (!refused.empty()) return;
  averageviewer::AcceptedTrialEpochs(m_averages, GetRecording(), GetManager(), m_shownName, list);
}

std::string SpectrumEP::NoSpectraText() const {
  SpectraMgr* mgr = GetManager();
  // Without a spectrum, the refusal of the one last asked for.
  if (mgr && !mgr->GetMain()) return mgr->GetRefusal();
  return averageviewer::WhyNoTrialSpectra(m_averages, GetRecording(), mgr);
}

void SpectrumEP::DrawStatusBar() {
  if (const std::string refused = NoSpectraText(); !refused.empty()) {
    SetStatus(refused.substr(0, refused.find('\n')).c_str());
    return;
  }
  const std::string line = averageviewer::AcceptanceLine(m_averages, GetManager(), GW().GetPlatform());
  if (!line.empty()) SetStatus(line.c_str());
}

std::string SpectrumEP::SaveSpectraFile() {
  // Spectra refused for the trials are no spectra of them: nothing is written.
  if (const std::string refused = NoSpectraText(); !refused.empty()) {
    MyMsg("Save Spectra", "%s\nNo spectra are saved.", refused.c_str());
    return {};
  }
  GenericPlatform* platform = GW().GetPlatform();
  // Never the working folder, which is the program folder when the workbench
  // was started from a desktop.
  const std::string folder = SaveDir();
  AverageTypeBase* avg = m_averages.GetMainAvg();
  EEGFileInfoType* recording = GetRecording();
  const std::string proposal = averageviewer::SpectraFileProposal(
      avg ? avg->GetName() : "", recording && recording->GetPatientName() ? recording->GetPatientName() : "",
      recording ? recording->GetMainFileName() : "");
  QFileDialog dialog(this, "Save Spectra", QString::fromStdString(folder),
                     "XML Files (*.xml);;All Files (*.*)");
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setDefaultSuffix("XML");
  dialog.selectFile(QString::fromStdString(proposal));
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
  const std::string path = dialog.selectedFiles().front().toStdString();
  try {
    SpectralComments comments;
    comments.Code1 = avg ? avg->GetName() : "";
    SpectralCommentsDlg commentsDlg(this, &comments);
    if (commentsDlg.exec() != QDialog::Accepted) return {};
    SpectMacroResult* main = GetManager() ? GetManager()->GetMain() : nullptr;
    if (!main) return "SPECTRADATA UNAVAILABLE ERROR";
    std::string reason;
    if (main->SaveSpectra(platform, recording, path.c_str(), &comments, &reason) != 0) {
      MyMsg("Error", "Unable to write the spectra file:\n%s\n%s", path.c_str(), reason.c_str());
      return {};
    }
    return WrittenPath(path, comments);
  } catch (std::exception const& e) {
    MyMsg("", "%s", e.what());
    return {};
  }
}

// --- TCartoonForm ---------------------------------------------------------------------------------

TCartoonForm::TCartoonForm(QWidget* parent, AverageTypeBase const*) : QDialog(parent) {
  setObjectName("CartoonForm");
  setWindowTitle("Cartoon View Settings");
  auto* grid = new QGridLayout(this);
  auto spin = [this](char const* name, int lo, int hi, int value) {
    auto* s = new QSpinBox(this);
    s->setObjectName(name);
    s->setRange(lo, hi);
    s->setValue(value);
    return s;
  };
  auto* layout = new QGroupBox("Layout", this);
  auto* lg = new QGridLayout(layout);
  udRows = spin("udRows", 1, 8, 1);
  udCols = spin("udCols", 1, 8, 1);
  lg->addWidget(new QLabel("Rows", layout), 0, 0);
  lg->addWidget(udRows, 0, 1);
  lg->addWidget(new QLabel("Columns", layout), 1, 0);
  lg->addWidget(udCols, 1, 1);
  grid->addWidget(layout, 0, 0);

  auto* interval = new QGroupBox("Time Interval [ms]", this);
  auto* ig = new QGridLayout(interval);
  udFrom = spin("udFrom", -1000000, 1000000, 0);
  udTo = spin("udTo", -1000000, 1000000, 0);
  ebDuration = new QLineEdit("10", interval);
  ebStep = new QLineEdit("10", interval);
  ebDuration->setReadOnly(true);
  ebStep->setReadOnly(true);
  ig->addWidget(new QLabel("From ", interval), 0, 0);
  ig->addWidget(udFrom, 0, 1);
  ig->addWidget(new QLabel("To", interval), 1, 0);
  ig->addWidget(udTo, 1, 1);
  ig->addWidget(new QLabel("Duration", interval), 2, 0);
  ig->addWidget(ebDuration, 2, 1);
  ig->addWidget(new QLabel("Step", interval), 3, 0);
  ig->addWidget(ebStep, 3, 1);
  grid->addWidget(interval, 0, 1);

  auto* scale = new QGroupBox("Scale Values", this);
  auto* sg = new QGridLayout(scale);
  rbGlobal = new QRadioButton("Global Autoscaling (all maps)", scale);
  rbLocal = new QRadioButton("Local Autoscaling (each map)", scale);
  rbUser = new QRadioButton("User Defined", scale);
  rbLocal->setChecked(true);
  udMin = spin("udMin", -32767, 32767, 0);
  udMax = spin("udMax", -32767, 32767, 0);
  sg->addWidget(rbGlobal, 0, 0, 1, 3);
  sg->addWidget(rbLocal, 1, 0, 1, 3);
  sg->addWidget(rbUser, 2, 0, 1, 3);
  sg->addWidget(new QLabel("Min", scale), 3, 0);
  sg->addWidget(udMin, 3, 1);
  sg->addWidget(new QLabel("Max", scale), 4, 0);
  sg->addWidget(udMax, 4, 1);
  sg->addWidget(new QLabel("µV", scale), 4, 2);
  grid->addWidget(scale, 1, 0, 1, 2);

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  grid->addWidget(buttons, 2, 0, 1, 2);
  // Duration and step follow what the user edits.
  for (QSpinBox* s : {udRows, udCols, udFrom, udTo})
    connect(s, qOverload<int>(&QSpinBox::valueChanged), this, [this] { Upd(); });
  Upd();
}

void TCartoonForm::Upd() {
  const int span = udTo->value() - udFrom->value();
  ebDuration->setText(QString::number(span));
  ebStep->setText(QString::number(span / std::max(1, udRows->value() * udCols->value())));
}

// --- CartoonERP -----------------------------------------------------------------------------------

CartoonERP::CartoonERP(GlobalWindow& gw, bool is3D, std::vector<ElectInfo> const& electrodes,
                       std::list<SensorType const*> const& sensors, ListAvg& averages, PModule* module)
    : CartoonStat(gw, is3D, electrodes, "CartoonERP", module,
                  ChildResInfo(CM_VIEW, TheChild::DPI_AWARE_BMP_ID(2568), kMenuId, 28881, 28880)),
      m_sensorList(sensors),
      m_averages(averages) {
  AverageTypeBase* main = m_averages.GetMainAvg();
  m_to = main ? static_cast<int>(main->GetTrialDurationSmpl()) : 1;
  setFocusPolicy(Qt::StrongFocus);
  if (GetPaneSplitter()) GetPaneSplitter()->installEventFilter(this);
}

void CartoonERP::FillMenu(QMenu& menu, PModule*) {
  using widgetextras::NewCommand;
  menu.addAction(NewCommand(&menu, "&View 3D Cartoon", CM_VIEW));
  menu.addSeparator();
  menu.addAction(NewCommand(&menu, "&Recompute", CM_RECOMPUTE));
  menu.addAction(NewCommand(&menu, "&Computation Options...", CM_OPTIONS));
  menu.addAction(NewCommand(&menu, "Configure &Map...", CM_CONFIGURE));
  QMenu* views = menu.addMenu("&Number of Views");
  for (int n : {1, 2, 4, 6, 9, 12, 16, 20, 25, 30, 36, 64}) {
    QAction* a = NewCommand(views, QString("&%1").arg(n), CM_VIEWS + n);
    a->setCheckable(true);
    views->addAction(a);
  }
  menu.addSeparator();
  menu.addAction(NewCommand(&menu, "&Lock Maps", CM_LOCK));
  menu.addAction(NewCommand(&menu, "Top View", CM_TOP));
  menu.addAction(NewCommand(&menu, "Left View", CM_LEFT));
  menu.addAction(NewCommand(&menu, "Right View", CM_RIGHT));
  menu.addAction(NewCommand(&menu, "Front View", CM_FRONT));
  menu.addAction(NewCommand(&menu, "Back View", CM_BACK));
  menu.addSeparator();
  menu.addAction(NewCommand(&menu, "&Palette...", CM_PALETTE));
  menu.addAction(NewCommand(&menu, "&Font...", CM_FONT));
}

void CartoonERP::SetupWindow() {
  CartoonStat::SetupWindow();
  SetMapValues(false);
  QMenu* menu = GetChildMenu();
  if (!menu) return;
  const std::pair<char const*, int> items[] = {{"CM_CARTOON_PALETTE", CM_PALETTE},
                                               {"CM_CARTOON_OPTIONS", CM_OPTIONS},
                                               {"CM_CARTOON_RECOMPUTE", CM_RECOMPUTE},
                                               {"CM_CARTOON_LOCK", CM_LOCK}};
  for (auto const& item : items) {
    const std::string text = plotpanes::CutText(GetModule()->GetMsg2("MENU", item.first).c_str(), 127);
    QAction* action = widgetextras::FindCommand(menu, item.second);
    if (action && !text.empty() && text != item.first) action->setText(QString::fromStdString(text));
  }
  if (!m_is3D)
    for (int id : {CM_LOCK, CM_TOP, CM_LEFT, CM_RIGHT, CM_BACK, CM_FRONT})
      if (QAction* action = widgetextras::FindCommand(menu, id))
        action->setVisible(false), menu->removeAction(action);
  CheckMenu(CM_VIEWS + m_mapCount, true);
}

void CartoonERP::CreateGadgets() {
  CartoonStat::CreateGadgets();
  PModule* module = GetModule();
  int k = 0;
  auto add = [&](QAction* a) { m_Gadgets2[k++].reset(a); };
  m_mainSelector = new PComboBoxEx(this, IdMain, 100, 22);
  add(ControlGadget(m_mainSelector));
  add(SeparatorGadget());
  m_modeSelector = new PComboBoxEx(this, IdMode, 100, 22);
  add(ControlGadget(m_modeSelector));
  add(SeparatorGadget());
  m_secondarySelector = new PComboBoxEx(this, IdSecond, 100, 22);
  m_secondaryGadget = ControlGadget(m_secondarySelector);
  add(m_secondaryGadget);
  m_secondarySelector->setEnabled(false);
  add(SeparatorGadget());
  add(new PButtonGadget(module, DPI_AWARE_BMP_ID(2072), CM_PALETTE));
  add(SeparatorGadget());
  add(new PButtonGadget(module, DPI_AWARE_BMP_ID(2058), CM_TABLE));
  add(SeparatorGadget());
  if (m_is3D) {
    add(new PUpDownButtonGadget(module, DPI_AWARE_BMP_ID(2069), DPI_AWARE_BMP_ID(2068), CM_LOCK));
    add(SeparatorGadget());
    for (auto const& view : {std::pair{2082, CM_LEFT}, std::pair{2081, CM_FRONT}, std::pair{2084, CM_TOP},
                             std::pair{2083, CM_RIGHT}, std::pair{2080, CM_BACK}})
      add(new PButtonGadget(module, DPI_AWARE_BMP_ID(view.first), view.second));
    add(SeparatorGadget());
    auto* slider = new THSliderGadget(this, IdTransp, 100, 20, 0, 100, 100);
    slider->setTickInterval(10);
    slider->setTickPosition(QSlider::TicksBelow);
    add(ControlGadget(slider));
  }
  add(new PButtonGadget(module, DPI_AWARE_BMP_ID(2079), CM_ELECTRODES, PButtonGadget::NonExclusive));
  add(SeparatorGadget());
  add(new PButtonGadget(module, DPI_AWARE_BMP_ID(2059), CM_COPY));
  add(SeparatorGadget());
  psdkit::NameGlyphlessButtons(m_Gadgets2, {{CM_PALETTE, "Palette"},
                                            {CM_TABLE, "Grid"},
                                            {CM_LOCK, "Lock"},
                                            {CM_LEFT, "Left"},
                                            {CM_FRONT, "Front"},
                                            {CM_TOP, "Top"},
                                            {CM_RIGHT, "Right"},
                                            {CM_BACK, "Back"},
                                            {CM_ELECTRODES, "Electrodes"},
                                            {CM_COPY, "Copy"}});
}

std::string CartoonERP::NoMapsReason() {
  const auto placed = static_cast<int>(std::count_if(m_sensorList.begin(), m_sensorList.end(), [](SensorType const* s) {
    return s->HasCoords2D() || s->HasCoords3D();
  }));
  if (placed == 0) return scalpplot::kNoPositionsText;
  // The rule of the scalp map and the spectral maps: heads painted from a few
  // electrodes would show values the recording does not hold.
  GenericPlatform const* platform = GW().GetPlatform();
  const int needed = platform ? platform->ReadCfgInt("Maps", "NumElectMin", scalpplot::kDefaultMinElectrodes)
                              : scalpplot::kDefaultMinElectrodes;
  if (placed < needed) return scalpplot::NotEnoughElectrodesText(placed, needed);
  std::string why = averageviewer::NoAcceptedTrialText(m_averages.GetMainAvg());
  // The difference and the statistics are made of the second average too.
  if (why.empty() && m_dataMode != 0) why = averageviewer::NoAcceptedTrialText(m_averages.GetSecondAvg());
  return why;
}

void CartoonERP::Draw(QPainter& dc, bool erase, QRect& rect) {
  if (const std::string why = NoMapsReason(); !why.empty()) {
    m_mapsHidden = true;
    for (TMapWindow* map : m_maps)
      if (map && map->isVisible()) map->hide();
    dc.save();
    dc.setPen(Qt::black);
    // The child font follows the window's height: read as the other map windows' sentences.
    dc.setFont(plotpanes::ReadableFont(panekit::ToQFont(GetChildFont())));
    dc.drawText(GetClientRect().adjusted(20, 20, -20, -20), Qt::AlignCenter | Qt::TextWordWrap,
                QString::fromStdString(why));
    dc.restore();
    return;
  }
  // Trials accepted again, or another average chosen: the maps come back.
  if (m_mapsHidden) {
    m_mapsHidden = false;
    m_recompute = true;
    for (int i = 0; i < m_mapCount; ++i)
      if (TMapWindow* map = m_maps[static_cast<size_t>(i)]) map->show();
  }
  CartoonStat::Draw(dc, erase, rect);
  AverageTypeBase* main = m_averages.GetMainAvg();
  if (main && m_shownName != main->GetName()) m_recompute = true;
  if (m_recompute) {
    m_recompute = false;
    m_shownName = main ? main->GetName() : "";
    SetMapValues(true);
  }
}

int CartoonERP::ComputeAllMapsValues() {
  // Each map's colour bar names the unit of what it shows: the statistics
  // are p values in per cent, not microvolts.
  for (TMapWindow* map : m_maps)
    if (map) map->SetMeasureUnit(m_dataMode == 2 ? "%" : "µV");
  AverageTypeBase* main = m_averages.GetMainAvg();
  AverageTypeBase* second = m_averages.GetSecondAvg();
  if (!main) return -100;
  if (m_dataMode == 2) {
    if (!second) return -120;
    m_averages.EnableStatistics(true);
  }
  if (m_dataMode == 1 && !second) return -110;
  if (main->GetNumAccepted(0) == 0) return -130;
  const int last = static_cast<int>(std::max(1LL, main->GetTrialDurationSmpl())) - 1;
  m_to = std::min(m_to, last);
  const int rate = static_cast<int>(main->GetSR());
  // The value at sample e of a buffer; 0 where the buffer ends before it.
  auto mean = [](AvgBuffer const* buffer, int e) {
    return buffer && e >= 0 && static_cast<size_t>(e) < buffer->size()
               ? (*buffer)[static_cast<size_t>(e)].GetMean()
               : 0.0;
  };
  for (int i = 0; i < m_mapCount; ++i) {
    if (!m_maps[static_cast<size_t>(i)]) continue;
    const int e = std::min(m_from + MulDiv(i, m_to - m_from, m_mapCount), last);
    auto& values = m_values[static_cast<size_t>(i)];
    values.assign(m_sensorList.size(), 0.0);
    size_t k = 0;
    for (SensorType const* sensor : m_sensorList) {
      double v = 0.0;
      if (m_dataMode == 0) {
        v = mean(main->GetBuffer(sensor), e);
      } else if (m_dataMode == 1) {
        v = mean(main->GetBuffer(sensor), e) - mean(second->GetBuffer(sensor), e);
      } else {
        std::valarray<float> const* p = m_averages.GetP(sensor);
        v = p && e >= 0 && static_cast<size_t>(e) < p->size() ? (*p)[static_cast<size_t>(e)] * 100.0 : 0.0;
      }
      values[k++] = v;
    }
    char title[128];
    std::snprintf(title, sizeof title, "[%d ms]", MulDiv(e, 1000, rate) + main->GetPreTriggerMS());
    m_labels[static_cast<size_t>(i)] = title;
  }
  return 0;
}

void CartoonERP::SetRange() {
  for (int i = 0; i < m_mapCount; ++i) {
    TMapWindow* map = m_maps[static_cast<size_t>(i)];
    if (!map) continue;
    if (m_scaleMode == 2)
      map->SetRange(m_minScale, m_maxScale, false, false);
    else if (m_scaleMode == 1)
      map->SetRange(m_dataMin, m_dataMax, false, false);
    else
      map->SetRange(-1.0, 1.0, true, false);
  }
}

void CartoonERP::GetClipboardFirstRaw(std::string& text) {
  text = "Item";
  for (SensorType const* s : m_sensorList) text += "\t" + s->GetName();
  text += "\r\n";
}

TMapWindow* CartoonERP::CreateMap(int index) {
  auto* map = new TMapWindow(this, GW().GetPlatform(), m_electrodes, m_is3D, true, m_numNear, GetMapFile(),
                             index, GetPalIndex());
  map->SetMeasureUnit("µV");
  map->SetInvertPaletteColors(false);
  return map;
}

bool CartoonERP::ResetWindows(unsigned short rows, unsigned short cols) {
  if (rows == m_numRows && cols == m_numCols) return false;
  CheckMenu(CM_VIEWS + m_mapCount, false);
  if (!CartoonStat::ResetWindows(rows, cols)) return false;
  SetMapValues(false);
  CheckMenu(CM_VIEWS + m_mapCount, true);
  return true;
}

void CartoonERP::PopulateCbMain() {
  m_mainItems.clear();
  if (!m_mainSelector) return;
  m_mainSelector->Prepare();
  int selected = 0;
  for (AverageTypeBase* avg : m_averages) {
    if (avg == m_averages.GetMainAvg()) selected = static_cast<int>(m_mainItems.size());
    m_mainSelector->AddString(avg->GetName());
    m_mainItems.push_back(avg);
  }
  m_mainSelector->SetSelIndex(m_mainItems.empty() ? -1 : selected);
}

void CartoonERP::PopulateCbSec() {
  m_secondItems.clear();
  if (!m_secondarySelector) return;
  m_secondarySelector->Prepare();
  AverageTypeBase* main = m_averages.GetMainAvg();
  int selected = -1;
  for (AverageTypeBase* avg : m_averages) {
    // Only an average of the same samples can be compared sample by sample.
    if (avg == main || !main || !averageviewer::Comparable(*main, *avg)) continue;
    if (avg == m_averages.GetSecondAvg()) selected = static_cast<int>(m_secondItems.size());
    m_secondarySelector->AddString(avg->GetName());
    m_secondItems.push_back(avg);
  }
  m_secondarySelector->SetSelIndex(selected);
}

bool CartoonERP::HasSecondaryData() const { return m_averages.size() > 1; }
bool CartoonERP::HasStatistics() const { return m_averages.IsStatisticsEnabled(); }
int CartoonERP::GetDataListSize() const { return static_cast<int>(m_averages.size()); }

void CartoonERP::CmRecompute() {
  m_recompute = true;
  update();
}

void CartoonERP::EvCbAvgClassMain(int index) {
  if (index < 0 || static_cast<size_t>(index) >= m_mainItems.size()) return;
  AverageTypeBase* avg = m_mainItems[static_cast<size_t>(index)];
  if (avg == m_averages.GetMainAvg()) return;
  avg->SetCurrTrial(0);
  m_averages.SetMainAvg(avg);
  // A second average of other samples cannot be compared any more.
  if (AverageTypeBase* second = m_averages.GetSecondAvg();
      second && !averageviewer::Comparable(*avg, *second))
    m_averages.SetSecondAvg(nullptr);
  UpdateCombos();
  SetMapValues(true);
  update();
}

void CartoonERP::EvCbAvgClassSec(int index) {
  if (index < 0 || static_cast<size_t>(index) >= m_secondItems.size()) return;
  AverageTypeBase* avg = m_secondItems[static_cast<size_t>(index)];
  avg->SetCurrTrial(0);
  m_averages.SetSecondAvg(avg);
  if (m_dataMode == 2) m_averages.ComputeStat();
  UpdateCombos();
  SetMapValues(true);
  update();
}

void CartoonERP::EvCbDisplayMode(int mode) {
  if (mode == m_dataMode || mode < 0 || mode > 2) return;
  m_dataMode = mode;
  UpdateCombos();
  if (mode != 0) {
    if (m_secondarySelector) {
      m_secondarySelector->setEnabled(true);
      const int sel = m_secondarySelector->GetSelIndex();
      if (sel < 0 && !m_secondItems.empty()) {
        // The list's second average when it is offered, else the first offered.
        auto it = std::find(m_secondItems.begin(), m_secondItems.end(), m_averages.GetSecondAvg());
        m_secondarySelector->SetSelIndex(
            it != m_secondItems.end() ? static_cast<int>(it - m_secondItems.begin()) : 0);
      }
      const int now = m_secondarySelector->GetSelIndex();
      if (now >= 0 && static_cast<size_t>(now) < m_secondItems.size()) {
        m_secondItems[static_cast<size_t>(now)]->SetCurrTrial(0);
        m_averages.SetSecondAvg(m_secondItems[static_cast<size_t>(now)]);
      }
    }
    if (mode == 2) m_averages.EnableStatistics(true);
  } else if (m_secondarySelector) {
    m_secondarySelector->setEnabled(false);
  }
  SetMapValues(true);
  update();
}

void CartoonERP::CmOptions() {
  AverageTypeBase* main = m_averages.GetMainAvg();
  if (!main) return;
  TCartoonForm form(this, main);
  (m_scaleMode == 2 ? form.rbUser : m_scaleMode == 1 ? form.rbGlobal : form.rbLocal)->setChecked(true);
  form.udRows->setValue(m_numRows);
  form.udCols->setValue(m_numCols);
  form.udMin->setValue(static_cast<int>(m_minScale));
  form.udMax->setValue(static_cast<int>(m_maxScale));
  const int pre = main->GetPreTriggerMS(), rate = static_cast<int>(main->GetSR());
  const int end = static_cast<int>(main->GetTrialDurationMS()) + pre;
  for (QSpinBox* s : {form.udFrom, form.udTo}) s->setRange(pre, end);
  form.udFrom->setValue(pre + MulDiv(m_from, 1000, rate));
  form.udTo->setValue(pre + MulDiv(m_to, 1000, rate));
  if (form.exec() != QDialog::Accepted) return;
  if (form.udTo->value() < form.udFrom->value()) Msg("%s", "Invalid Range");
  m_scaleMode = form.rbLocal->isChecked() ? 0 : form.rbGlobal->isChecked() ? 1 : 2;
  m_minScale = form.udMin->value();
  m_maxScale = form.udMax->value();
  m_from = MulDiv(form.udFrom->value() - pre, rate, 1000);
  m_to = MulDiv(form.udTo->value() - pre, rate, 1000);
  if (!ResetWindows(static_cast<unsigned short>(form.udRows->value()),
                    static_cast<unsigned short>(form.udCols->value())))
    SetMapValues(false);
  SetSinglePalette(m_scaleMode != 0);
  m_recompute = true;
  update();
}

void CartoonERP::PressButton(int id, bool down) { psdkit::PressCommandButton(*this, m_Gadgets2, id, down); }

void CartoonERP::CmLock() {
  CartoonStat::CmLock();
  PressButton(CM_LOCK, m_locked);
}

void CartoonERP::CmElectrodes() {
  CartoonStat::CmElectrodes();
  PressButton(CM_ELECTRODES, m_electrodesShown);
}

bool CartoonERP::EvCommand(int id) {
  switch (id) {
    case CM_PALETTE:
      CmChoosePalette();
      return true;
    case CM_COPY:
      CmCopy2ClpBrd();
      return true;
    case CM_TABLE:
      CmTable();
      return true;
    case CM_CONFIGURE:
      CmConfigureMap();
      return true;
    case CM_FONT:
      CmSelectFont();
      return true;
    case CM_RECOMPUTE:
      CmRecompute();
      return true;
    case CM_OPTIONS:
      CmOptions();
      return true;
    case CM_ELECTRODES:
      CmElectrodes();
      return true;
    case CM_LOCK:
      if (m_is3D) CmLock();
      return true;
    default:
      if (psdkit::RunViewCommand(*this, id, {CM_TOP, CM_LEFT, CM_RIGHT, CM_FRONT, CM_BACK})) return true;
      break;
  }
  static const std::pair<int, std::pair<int, int>> sizes[] = {
      {1, {1, 1}},  {2, {1, 2}},  {4, {2, 2}},  {6, {2, 3}},  {9, {3, 3}},  {12, {3, 4}},
      {16, {4, 4}}, {20, {4, 5}}, {25, {5, 5}}, {30, {5, 6}}, {36, {6, 6}}, {64, {8, 8}}};
  for (auto const& size : sizes)
    if (id == CM_VIEWS + size.first) {
      ResetWindows(static_cast<unsigned short>(size.second.first),
                   static_cast<unsigned short>(size.second.second));
      return true;
    }
  return EvChildCommand(id);
}

bool CartoonERP::event(QEvent* event) {
  if (psdkit::AnswerCommand(event, [this](int id) { return EvCommand(id); })) return true;
  if (event->type() == widgetextras::MessageEvent::EventType()) {
    auto* m = static_cast<widgetextras::MessageEvent*>(event);
    const int index = static_cast<int>(m->WParam());
    switch (m->Message()) {
      case IdMain:
        EvCbAvgClassMain(index);
        return true;
      case IdSecond:
        EvCbAvgClassSec(index);
        return true;
      case IdMode:
        EvCbDisplayMode(index);
        return true;
      case IdTransp:  // the slider; the maps report by call
        m->SetResult(EvTransp(m->WParam(), m->LParam()));
        return true;
      default:
        break;
    }
  }
  return CartoonStat::event(event);
}

bool CartoonERP::eventFilter(QObject* watched, QEvent* event) {
  if (watched == GetPaneSplitter() && psdkit::AnswerCommand(event, [this](int id) { return EvCommand(id); }))
    return true;
  return CartoonStat::eventFilter(watched, event);
}

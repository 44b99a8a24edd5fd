// What a user sees: a page of a real BrainVision recording in a trace window,
// and two averages in the three layouts. With QEX_SCREENSHOT_DIR set the
// pictures are saved there as PNG files.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <cstdlib>
#include <string>

#include "driverhub/driverhub.h"
#include "panekit/studio_fixture.h"
#include "plotpanes/avg_fixture.h"
#include "plotpanes/traccebase.h"
#include "plotpanes/trax_fixture.h"
#include "plotpanes/traxeeg.h"
#include "plotpanes/window_fixture.h"
#include "syscore/filepath.h"
#include "tracecore/events/eventsmanager.h"
#include "tracecore/recording/eegfileinfo.h"

namespace {

// Does nothing when the variable is unset or empty, so the tests' other checks run without a
// picture folder. A failed save fails the test but lets it go on.
void Save(const QImage& image, const char* name) {
  const char* dir = std::getenv("QEX_SCREENSHOT_DIR");
  if (dir && *dir) { EXPECT_TRUE(image.save(QString::fromUtf8(dir) + "/" + name)); }
}

// Looks at every second pixel both ways, a quarter of the image, so the limits in the tests are
// for that quarter and not for all pixels.
int Inked(const QImage& image) {
  int n = 0;
  for (int y = 0; y < image.height(); y += 2)
    for (int x = 0; x < image.width(); x += 2)
      if (qGray(image.pixel(x, y)) < 160) ++n;
  return n;
}

// A recording's trace window that shows its events.
class RecordingTraces : public TracceBase {
 public:
  RecordingTraces(GlobalWindow& gw, EEGFileInfoType* rec, PModule* module)
      : TracceBase(gw, rec, "Traces", module, ChildResInfo(0)) {}
  // The base window gets its renderer from here; without this override the window would not draw
  // with TraxEEG and this recording's events.
  std::unique_ptr<TraxBase> CreateTrax(QPaintDevice* device, EEGFileInfoType* rec, double x,
                                       double y) override {
    return std::make_unique<TraxEEG>(device, GW().GetPlatform(), EventsOf(rec), rec->GetTIT(), x, y, nullptr);
  }
  void CreateObjects() override {
    // The base has to run first, because the renderer configured below is only looked up after it.
    // If there is none, the event setup is skipped and the test's own check on GetTrax reports it.
    TracceBase::CreateObjects();
    if (!GetTrax()) return;
    GetTrax()->ShowEvents(true);
    // The set holds pointers to types owned elsewhere, so it is good only as long as the
    // recording's events are.
    std::set<const XEventType*> types;
    EventsManager& events = EventsOf(GetRecording());
    for (auto it = events.GetTypeBegin(); it != events.GetTypeEnd(); ++it) types.insert(*it);
    GetTrax()->SetEventTypesToDraw(types);
  }
};

using Screenshots = qextest::StudioTest;

TEST_F(Screenshots, BrainVisionPageInATraceWindow) {
  const std::string path = qextest::RealRecordingPath("brainvision/test.vhdr");
  QEX_SKIP_OR_FAIL_WITHOUT(path);
  PatientRecord patient;
  DataRecord data;
  data.SetFilePath(FilePath(path.c_str()));
  // The drivers live in the program folder, which the workbench fixture moved.
  const std::string workbench = platform::ProgramFolder();
  platform::SetProgramFolder(QEX_PROGRAM_DIR);
  FileInfo* object = CreateEEGFileInfo2(nullptr, nullptr, "VhdrImport.QXD", 1, &patient, &data);
  // Put back before the first assertion, since a failing ASSERT leaves the test at once and would
  // leave the program folder changed.
  platform::SetProgramFolder(workbench);
  ASSERT_NE(object, nullptr);
  ASSERT_EQ(object->FileOpen(path.c_str(), 0), 0);
  // The factory hands back the general FileInfo, while the trace window needs an EEGFileInfoType;
  // a null here means the driver made some other kind of object.
  auto* rec = dynamic_cast<EEGFileInfoType*>(object);
  ASSERT_NE(rec, nullptr);
  {
    MakeFrame();
    auto* w = qextest::HostWindow(gw, *client, new RecordingTraces(gw, rec, module.get()), QSize(1200, 800));
    w->EvCbPageTime(2);  // 5 s a page
    ASSERT_TRUE(w->GetTrax());
    // 5000 samples in 5 s: the file is recorded at 1000 Hz.
    EXPECT_EQ(w->GetTrax()->GetScreenSmpl(), 5000u);
    const QImage shot = w->grab().toImage();
    EXPECT_GT(Inked(shot), 2000);
    Save(shot, "brainvision_trace_window.png");
    // The window was given a plain pointer to the recording, so it has to go before the recording
    // is closed and deleted below.
    gw.ClearWinAndChilds();
  }
  EXPECT_EQ(object->FileClose(), 0);
  EXPECT_EQ(DeleteEEGFileInfo(nullptr, &object), 0);
}

TEST(ScreenshotsOfAverages, ThreeLayouts) {
  qextest::TwoAverages data;
  ErpMacroType macro = qextest::TwoAverages::Macro("S1", 0x00A000);
  auto measure = std::make_unique<ErpMeasMacro>("P300");
  measure->SetSensP({"Cz"});
  measure->Peak1().SetManual(true);
  measure->Peak1().SetManualSmpl(128);
  // After the move the local pointer is null, so the measure can be reached only through the macro
  // from here on.
  macro.m_Measures.push_back(std::move(measure));
  data.avg1->SetMacro(macro);
  // A copied measure starts from sample 0: mark the peak half a cycle on.
  data.avg1->GetMacro()->m_Measures.front()->Peak1().SetManualSmpl(128);
  const QSize size(1100, 760);
  auto trax = data.Renderer(size);
  for (const ChnType* c : trax->GetDisplayed()) trax->ComputeSensitivity(c, Sens::uV2);
  trax->SetScalpSens(Sens::uV5);
  data.Regions(*trax, size);
  // A significant stretch on the first channel and sensor, and a measure on Cz.
  const ChnType* first = trax->GetDisplayed().front();
  // The valarray takes the value first and the count second. Two runs get a low p: 60 samples from
  // 90 to 149 and 8 samples from 200 to 207, so the page must hold at least 208 samples.
  std::valarray<float> p(0.7f, trax->GetScreenSmpl());
  for (int i = 90; i < 150; ++i) p[i] = 1e-5f;
  for (int i = 200; i < 208; ++i) p[i] = 1e-5f;
  // The key type picks the overload: the same p values go once to a channel and once to a sensor.
  trax->SetStat(std::map<const ChnType*, std::valarray<float>>{{first, p}});
  trax->SetStat(std::map<const SensorType*, std::valarray<float>>{{data.rec->Sensor(0), p}});
  trax->ShowStatValue(true);
  trax->SetStatCorrection(TraxEP::FdrChn);
  // Indexed by the display mode's own value, so the order has to follow the enumerators Array,
  // Scalp and Matrix, counted from 0.
  const char* names[] = {"averages_array.png", "averages_scalp.png", "averages_matrix.png"};
  for (auto mode : {TraxEP::Array, TraxEP::Scalp, TraxEP::Matrix}) {
    trax->SetDisplayMode(mode);
    const QImage image = qextest::Render(*trax, size, true);
    EXPECT_GT(Inked(image), 1000) << mode;
    Save(image, names[mode]);
  }
  // The loop ends in the matrix layout, so the array layout is set again before the difference is
  // drawn. This picture is only saved, with no check on its ink.
  trax->SetDisplayMode(TraxEP::Array);
  trax->ShowDifference(true);
  Save(qextest::Render(*trax, size, true), "averages_difference.png");
}

}  // namespace

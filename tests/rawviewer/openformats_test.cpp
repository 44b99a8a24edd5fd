// GDF, BCI2000 and EDF recordings opened in the recording viewer through the
// workbench, as a user opens them with File > Open and the format's filter.
#include <QApplication>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <list>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "formkit/events/eventsearchform.h"
#include "formkit/sensors/electrodes.h"
#include "plotpanes/mappa.h"
#include "plotpanes/traccebase.h"
#include "plotpanes/traxbase.h"
#include "qexformat/native_fixture.h"
#include "scalpplot/abstractmap.h"
#include "support/test_modal.h"
#include "support/test_shots.h"
#include "support/test_support.h"
#include "syscore/platformobject.h"
#include "tracecore/recording/eegfileinfo.h"
#include "tracecore/recording/sensorcodes.h"
#include "tracecore/recording/traceinfo.h"
#include "viewers/raw/tracceeeg.h"
#include "viewers/shared/tracewindow/tracceex.h"
#include "widgets/panekit/thechild.h"
#include "widgets/widgetextras/commands.h"
#include "workbench_fixture.h"

namespace {

struct Case {
  std::string path;
  const char* shot;
  const char* firstSensor;
  unsigned int rate;
};

TEST(WorkbenchOpenFormats, GdfAndBci2000RecordingsShowTheirTraces) {
  const std::string gdf = rawtest::SharedFile("gdf/test_generator.gdf");
  std::vector<Case> cases = {{qextest::TestDataDir() + "bci2000/small.dat", "workbench-bci2000", "Ch0", 256}};
  if (qextest::HaveRealFile(gdf)) cases.push_back({gdf, "workbench-gdf", "squarewave", 200});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    rawtest::Boxes boxes;
    rawtest::Workbench wb;
    ASSERT_TRUE(wb.Open(c.path));
    ASSERT_TRUE(GW().m_bDataOpen);
    ASSERT_EQ(GW().GetNumWindows(), 4);  // the trace window, the scalp map, the spectral maps, the spectrum
    auto* window = dynamic_cast<TracceBase*>(*GW().GetWinBegin());
    ASSERT_NE(window, nullptr);
    EEGFileInfoType* rec = window->GetRecording();
    ASSERT_NE(rec, nullptr);
    EXPECT_EQ(rec->GetSR(), c.rate);
    std::list<SensorType const*> sensors;
    rec->GetTIT()->GetSensorsList(sensors, Sensor::Physical);
    ASSERT_FALSE(sensors.empty());
    EXPECT_EQ(sensors.front()->GetName(), c.firstSensor);
    EXPECT_GT(window->GetTrax()->GetScreenSmpl(), 0u);
    EXPECT_FALSE(boxes.Saw("Error") || boxes.Saw("could not"));
    QApplication::processEvents();
    qextest::SaveShot(wb.frame(), c.shot);
    wb.client()->CmFileClose();
  }
}

}  // namespace

namespace {

// A file name typed under the first filter (the native format's) opens with
// the driver that claims its extension.
TEST(WorkbenchOpenFormats, TypedNameOpensWithTheDriverOfItsExtension) {
  rawtest::Boxes boxes;
  rawtest::Workbench wb;
  QAction* item = wb.OpenItem();
  ASSERT_NE(item, nullptr);
  const std::string path = qextest::TestDataDir() + "bci2000/small.dat";
  ScalplineMDIClient::SetOpenDialog(
      [path](QWidget*, const QStringList&, const QString&, ScalplineMDIClient::OpenChoice& choice) {
        choice.path = path;
        choice.filterIndex = 1;
        return true;
      });
  item->trigger();
  QApplication::processEvents();
  EXPECT_TRUE(GW().m_bDataOpen);
  EXPECT_FALSE(boxes.Saw("Error") || boxes.Saw("could not"));
  wb.client()->CmFileClose();
}

}  // namespace

namespace {

// The Events Manager of GDF recordings opened through File > "EEG Mode Open":
// a BCI platform's GDF 1 file whose table holds only the platform's own codes
// (0x8001 and up) lists every entry under the codes' names; a BCI library's
// GDF 2 run lists each start once as a spot and each start its end mark
// closes once more as a state, and no end mark (0x8300 ...) of its own.
TEST(WorkbenchOpenFormats, GdfEventsAreListedAsTheTableMeansThem) {
  struct Case {
    char const* file;
    char const* counts;
    std::vector<char const*> listed, absent;
  } cases[] = {
      {"gdf/openvibe_neurofeedback.gdf", "92 / 92", {"0x8001", "0x8002", "0x8005", "0x8100", "0x8202"}, {}},
      {"gdf/libgdf_MI128.gdf",
       "280 / 280",
       {"Trigger, start of trial", "Cross on screen", "Beep (acoustic stimulus)", "Down - cue onset"},
       {"0x8300", "0x8312", "0x8306", "0x830c"}},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string path = rawtest::SharedFile(c.file);
    QEX_SKIP_OR_FAIL_WITHOUT(path);
    rawtest::Boxes boxes;
    rawtest::Workbench wb;
    auto* window = rawtest::OpenFirstWindow<TracceEEG>(wb, path);
    ASSERT_NE(window, nullptr);
    QMenu* menu = window->GetChildMenu();
    ASSERT_NE(menu, nullptr);
    Q_EMIT menu->aboutToShow();
    QAction* manager = widgetextras::FindCommand(menu->actions(), TracceEEG::CM_EVENTS_MANAGER);
    ASSERT_NE(manager, nullptr);
    QString counts;
    std::set<std::string> types;
    qextest::InteractiveScope interactive;
    qextest::AnswerNextModal<TEventSearchForm>([&](TEventSearchForm* form) {
      counts = form->EditNumberEvents->text();
      for (int i = 0; i < form->lvEventTypes->topLevelItemCount(); ++i)
        types.insert(form->lvEventTypes->topLevelItem(i)->text(0).toStdString());
      form->reject();
    });
    manager->trigger();
    QApplication::processEvents();
    EXPECT_EQ(counts, c.counts);
    for (char const* name : c.listed) EXPECT_EQ(types.count(name), 1u) << name;
    for (char const* name : c.absent) EXPECT_EQ(types.count(name), 0u) << name;
    wb.client()->CmFileClose();
  }
}

}  // namespace

namespace {

// An EDF file of one second at 64 Hz of the channels `labels`.
std::string WriteEdf(std::string const& path, std::vector<std::string> const& labels) {
  auto field = [](std::string text, size_t width) {
    text.resize(width, ' ');
    return text;
  };
  const size_t n = labels.size();
  std::string h = field("0", 8) + field("X X X X", 80) + field("Startdate X X X X", 80) +
                  field("01.02.21", 8) + field("09.30.00", 8) + field(std::to_string(256 * (n + 1)), 8) +
                  field("", 44) + field("1", 8) + field("1", 8) + field(std::to_string(n), 4);
  auto each = [&](std::string const& text, size_t width) {
    for (size_t i = 0; i < n; ++i) h += field(text, width);
  };
  for (std::string const& label : labels) h += field(label, 16);
  each("", 80);
  each("uV", 8);
  each("-3276.8", 8);
  each("3276.7", 8);
  each("-32768", 8);
  each("32767", 8);
  each("", 80);
  each("64", 8);
  each("", 32);
  std::string data(n * 64 * 2, '\0');
  for (size_t i = 0; i < data.size() / 2; ++i) data[2 * i] = static_cast<char>(i % 40);
  qextest::WriteFile(path, h + data);
  return path;
}

// Channels labelled as clinical and sleep systems label them (the type, the
// electrode, the reference) get the electrode's place on the scalp map, which
// needs six; a channel numbered after the type word keeps its label and type.
TEST(WorkbenchOpenFormats, ClinicalLabelsGetTheirElectrodesPlaceOnTheMap) {
  const std::string path = WriteEdf(qextest::MakeTempDir("clinical") + "clinical.edf",
                                    {"EEG Fp2-Ref", "EEG FP1-REF", "EEG O1-LE", "EEG O2-AVG", "EEG C3-M2",
                                     "EEG C4-a1", "EEG0", "EEG Cz", "EEG Fz-M1Ref", "EEG Pz-A1A2"});
  rawtest::Boxes boxes;
  rawtest::Workbench wb;
  ASSERT_TRUE(wb.Open(path));
  auto* window = dynamic_cast<TracceBase*>(*GW().GetWinBegin());
  ASSERT_NE(window, nullptr);
  std::list<SensorType const*> sensors;
  window->GetRecording()->GetTIT()->GetSensorsList(sensors, Sensor::Physical);
  std::vector<std::string> names;
  for (SensorType const* s : sensors) {
    names.push_back(s->GetName());
    EXPECT_EQ(s->GetType(), 0x20001) << s->GetName();
  }
  EXPECT_EQ(names, (std::vector<std::string>{"Fp2-Ref", "FP1-REF", "O1-LE", "O2-AVG", "C3-M2", "C4-a1",
                                             "EEG0", "Cz", "Fz-M1Ref", "Pz-A1A2"}));
  auto* map = rawtest::Find<MappaEEG>();
  ASSERT_NE(map, nullptr);
  ASSERT_NE(map->GetMap(), nullptr);
  const std::vector<ElectInfo> electrodes = map->GetMap()->GetElectrodes();
  const std::pair<char const*, char const*> placed[] = {
      {"Fp2-Ref", "Fp2"}, {"FP1-REF", "Fp1"}, {"O1-LE", "O1"},    {"O2-AVG", "O2"}, {"C3-M2", "C3"},
      {"C4-a1", "C4"},    {"Cz", "Cz"},       {"Fz-M1Ref", "Fz"}, {"Pz-A1A2", "Pz"}};
  for (auto const& p : placed) {
    SCOPED_TRACE(p.first);
    std::vector<double> xy;
    ASSERT_EQ(GetElectrodePosition2D(GW().GetPlatform(), p.second, xy), 0);
    auto e = std::find_if(electrodes.begin(), electrodes.end(),
                          [&](ElectInfo const& i) { return i.name == p.first; });
    ASSERT_NE(e, electrodes.end());
    EXPECT_DOUBLE_EQ(e->x, xy[0]);
    EXPECT_DOUBLE_EQ(e->y, xy[1]);
  }
  wb.client()->CmFileClose();
}

// Channels of no known type open readable: a sound file's tracks and
// generically labelled channels of small values take the step their first
// page fits, not their type's 100 uV/mm, at which they would lie flat.
TEST(WorkbenchOpenFormats, ChannelsOfNoKnownTypeOpenAtAScaleTheirPageFits) {
  const std::string generic = qextest::MakeTempDir("generic") + "/generic.qex";
  qextest::NativeSpec spec;
  spec.rate = 250;
  spec.seconds = 20;
  spec.sensors = {"Channel 1", "Channel 2", "Channel 3", "Channel 4"};
  spec.sensorType = tracecore::TypeCode::Unknown;
  spec.value = [](int i, long long k) {
    return static_cast<float>(2.0 * std::sin(0.05 * static_cast<double>(k)) + 0.2 * i);
  };
  ASSERT_EQ(qextest::WriteNative(generic, spec), 0);
  for (std::string const& path : {qextest::TestDataDir() + "wav/stereo16.wav", generic}) {
    SCOPED_TRACE(path);
    rawtest::Boxes boxes;
    rawtest::Workbench wb;
    wb.frame()->resize(1400, 1000);
    ASSERT_TRUE(wb.Open(path));
    ASSERT_TRUE(GW().m_bDataOpen) << (boxes.boxes.empty() ? "" : boxes.boxes[0].text);
    auto* window = dynamic_cast<TracceBase*>(*GW().GetWinBegin());
    ASSERT_NE(window, nullptr);
    QApplication::processEvents();
    window->repaint();
    TraxBase* trax = window->GetTrax();
    EEGTraceInfoType* trace = window->GetRecording()->GetTIT();
    const std::vector<const ChnType*> shown(trax->GetDisplayed().begin(), trax->GetDisplayed().end());
    ASSERT_FALSE(shown.empty());
    const double lane =
        static_cast<double>(trax->GetGridRect().height()) / static_cast<double>(shown.size() + 1);
    const auto params = trax->GetChnToDrawParamsMap();
    const long long page = std::min<long long>(trace->GetNumRealSamples(0), trace->m_nViewLenSmpl);
    size_t checked = 0;
    for (const ChnType* c : shown) {
      // The derived traces of the default processors have a type of their own.
      if (c->GetType() != tracecore::TypeCode::Unknown) continue;
      ++checked;
      std::valarray<float> const* data = trace->GetChnData(c);
      ASSERT_NE(data, nullptr) << c->GetLabel();
      const size_t n = std::min(static_cast<size_t>(std::max(0LL, page)), data->size());
      const double spread = TracceEx::Spread(std::vector<float>(std::begin(*data), std::begin(*data) + n));
      ASSERT_GT(spread, 0) << c->GetLabel();
      // The page's swing takes a good part of its row, and stays in it.
      const double height = spread * params.at(c).m_PixPerUnit;
      EXPECT_GE(height, lane / 5) << c->GetLabel() << ": " << height << " pixels of a row of " << lane;
      EXPECT_LE(height, lane) << c->GetLabel();
    }
    EXPECT_EQ(checked, path == generic ? 4u : 2u);
    wb.client()->CmFileClose();
  }
}

}  // namespace

// The recording map window: instantaneous and mean maps from the recording's
// samples, the cursor keys, the electrode table, the menu, and a recording
// with too few mappable sensors.
#include "plotpanes/mappa.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QMenu>
#include <QTest>
#include <cmath>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "panekit/studio_fixture.h"
#include "plotpanes/map_extreme.h"
#include "plotpanes/map_fixture.h"
#include "plotpanes/window_fixture.h"
#include "scalpplot/map2d.h"
#include "scalpplot/map3d.h"
#include "support/test_shots.h"
#include "support/text_capture.h"
#include "syscore/platformobject.h"
#include "tracecore/recording/eegfileinfo.h"
#include "tracecore/recording/traceinfo.h"
#include "widgets/widgetextras/commands.h"
#include "widgets/widgetextras/gadgets.h"
#include "widgets/widgetextras/indicators.h"

namespace {

// Channel i is a sine of amplitude 20 and period 50 samples, shifted by 0.2 rad and raised by 1
// per channel. Neighbouring channels and samples therefore differ, and a mixed-up index shows as a
// wrong value. Channel 0 at sample 10 gives 20 * sin(0.4 * pi) = 19.0211.
float Wave(int i, long long k) {
  return static_cast<float>(20 * std::sin(2 * M_PI * static_cast<double>(k) / 50 + 0.2 * i) + i);
}

// The window with its cursors placed by the test.
class TestMap : public MappaEEG {
 public:
  using MappaEEG::MappaEEG;
  // Sets the cursor object and m_currentSample together, so that the two agree whichever one later
  // code reads. The sample counts from the start of the page, not of the recording.
  void PlaceCursor(int sample) {
    m_timeCursor->SetSmpl(sample, 0);
    m_currentSample = sample;
  }
  // Needs the range cursors, so CmMapMean must have run first. The two positions are passed on
  // unsorted: lo goes to cursor 0 and hi to cursor 1, even when lo is the larger.
  void PlaceRange(int lo, int hi) {
    m_rangeCursors->SetSmpl(lo, 0);
    m_rangeCursors->SetSmpl(hi, 1);
  }
  std::map<int, std::unique_ptr<QAction>> const& Gadgets() const { return m_Gadgets2; }
  // Calls the handler directly, so the result does not depend on keyboard focus or on the event
  // loop. The handler has finished when this returns.
  void Key(int key) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    keyPressEvent(&press);
  }
};

class RecordingMapTest : public qextest::StudioTest {
 protected:
  void SetUp() override {
    StudioTest::SetUp();
    AbstractMap::SetUserCfgFileName("");
    MakeFrame();
  }
  // The window is built on the address of rec and on the sensors that MappableSensors picks from
  // it, so a recording may give fewer map electrodes than it has channels. The returned pointer is
  // for use in the test; tests that open two windows in a row remove the first through
  // gw.ClearWinAndChilds.
  TestMap* Open(qextest::SyntheticRecording& rec, bool is3D) {
    auto* w = qextest::HostWindow(gw, *client, new TestMap(gw, &rec, MappaBase::MappableSensors(&rec), is3D),
                                  QSize(1200, 700));
    w->grab();  // laid out and painted once
    return w;
  }
};

TEST_F(RecordingMapTest, InstantMapReadsTheSamplesUnderTheCursor) {
  auto rec = qextest::OpenMapped(32, Wave);
  TestMap* w = Open(*rec, false);
  ASSERT_NE(w->GetMap(), nullptr);
  ASSERT_EQ(w->GetMap()->GetElectrodes().size(), 32u);
  EXPECT_EQ(w->GetMap()->GetNumNearest(), 8);
  w->PlaceCursor(40);
  // One press moves the cursor by one sample, 40 to 41.
  w->Key(Qt::Key_Right);
  EXPECT_EQ(w->GetCurrentSample(), 41);
  w->FillMapData();
  ASSERT_EQ(w->GetValues().size(), 32u);
  const int first = w->GetFirstSample();
  // The cursor is relative to the page, so the recording's sample is first + 41. With first = 0,
  // channel 3 must read 20 * sin(2 * pi * 41 / 50 + 0.6) + 3, about -7.13. Wave returns a float,
  // so the values must come through without rescaling to match this closely.
  for (int i = 0; i < 32; ++i) EXPECT_DOUBLE_EQ(w->GetValues()[i], Wave(i, first + 41)) << i;
  // The cursor stops at both ends of the page.
  w->PlaceCursor(0);
  w->Key(Qt::Key_Left);
  EXPECT_EQ(w->GetCurrentSample(), 0);
  // Page positions run from 0 to GetScreenSmpl() - 1, so this is the last one that Key_Right may
  // reach.
  const int last = static_cast<int>(w->GetTrax()->GetScreenSmpl()) - 1;
  w->PlaceCursor(last);
  w->Key(Qt::Key_Right);
  EXPECT_EQ(w->GetCurrentSample(), last);
}

TEST_F(RecordingMapTest, MeanMapIsTheRootMeanSquareBetweenTheCursors) {
  auto rec = qextest::OpenMapped(32, Wave);
  TestMap* w = Open(*rec, false);
  // The reference values belong to fixed samples of the recording, while the cursors count from
  // the page start. The two agree only if the page begins at sample 0.
  ASSERT_EQ(w->GetFirstSample(), 0);
  w->CmMapMean();
  ASSERT_NE(w->GetRangeCursors(), nullptr);
  // The two kinds of cursor replace each other: the mean map has range cursors and a null time
  // cursor, and CmMapInstant below brings the time cursor back.
  EXPECT_EQ(w->GetTimeCursor(), nullptr);
  // A root mean square cannot be negative, so the colour scale starts at zero in this mode.
  EXPECT_TRUE(w->GetMap()->GetZeroMin());
  // The cursors stand in reverse order on purpose: the result must be the same range whichever one
  // is on the left.
  w->PlaceRange(355, 100);
  w->FillMapData();
  std::ifstream ref(std::string(QEX_TEST_SOURCE_DIR) + "/rms_reference.txt");
  int i = 0;
  double rms = 0;
  int n = 0;
  while (ref >> i >> rms) {
    // The tolerance is relative, one part in 10^9 of the reference value, because the channels'
    // values differ in size.
    EXPECT_NEAR(w->GetValues()[static_cast<size_t>(i)], rms, 1e-9 * rms) << i;
    ++n;
  }
  // Without this count a missing or unreadable reference file would end the loop at once and the
  // test would pass without comparing anything.
  EXPECT_EQ(n, 32);
  w->CmMapInstant();
  EXPECT_NE(w->GetTimeCursor(), nullptr);
  EXPECT_FALSE(w->GetMap()->GetZeroMin());
}

TEST_F(RecordingMapTest, ElectrodeTableOnTheClipboard) {
  auto rec = qextest::OpenMapped(32, Wave);
  TestMap* w = Open(*rec, false);
  // No key is pressed and FillMapData is not called here, so the painting or the copy itself has
  // to bring the values to sample 10.
  w->PlaceCursor(10);
  w->grab();
  w->Key(Qt::Key_C);
  const std::string text = QApplication::clipboard()->text().toStdString();
  // Searching backwards from position 0 can match at the very start only, so this is a test for
  // the prefix.
  ASSERT_EQ(text.rfind("Name\tIsOn\tX\tY\tZ\tValue\n", 0), 0u) << text;
  const ElectInfo e = w->GetMap()->GetElectrodes()[0];
  char line[128];
  // The line breaks on both sides make the search match a whole row. %g keeps six significant
  // digits, so the value is written as 19.0211, and Z is 0 on the flat map.
  std::snprintf(line, sizeof line, "\nFp1\t1\t%g\t%g\t0\t%g\n", e.x, e.y, static_cast<double>(Wave(0, 10)));
  EXPECT_NE(text.find(line), std::string::npos) << line << text;
  EXPECT_NE(text.back(), '\n');
  // One header and 32 rows are 33 lines; with no break after the last one that leaves 32 line
  // breaks.
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 32);
}

TEST_F(RecordingMapTest, MenuKeepsViewsFor3DOnlyAndShowsKeysOfMissingTexts) {
  auto rec = qextest::OpenMapped(32, Wave);
  for (bool is3D : {false, true}) {
    TestMap* w = Open(*rec, is3D);
    QMenu* menu = w->GetChildMenu();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(widgetextras::FindCommand(menu, MappaEEG::CmInstant)->text().toStdString(), "CM_MAP_INSTANT");
    EXPECT_EQ(widgetextras::FindCommand(menu, MappaEEG::CmRange)->text().toStdString(), "CM_MAP_RANGE");
    for (int id : {MappaEEG::CmViewTop, MappaEEG::CmViewLeft, MappaEEG::CmViewBack})
      EXPECT_EQ(widgetextras::FindCommand(menu, id) != nullptr, is3D) << id;
    // Printing is offered for the flat map and transparency for the head, so the two answers are
    // opposite in both passes.
    EXPECT_EQ(w->CanPrint(), !is3D);
    EXPECT_EQ(w->EvTransp(50), is3D);
    gw.ClearWinAndChilds();
  }
}

TEST_F(RecordingMapTest, ButtonsWithoutPicturesShowTheirNames) {
  auto rec = qextest::OpenMapped(32, Wave);
  TestMap* w = Open(*rec, true);
  std::map<int, std::string> names;
  // The casts leave out gadgets that are not buttons, and buttons that did get a picture are
  // skipped as well.
  for (auto const& entry : w->Gadgets())
    if (auto* button = dynamic_cast<PButtonGadget*>(entry.second.get()))
      if (button->GetGlyphDib().isNull()) names[button->GetId()] = button->text().toStdString();
  // Must come before the lookups below: operator[] adds an empty name for an unknown id, which
  // would change the count.
  ASSERT_EQ(names.size(), 9u) << "the program folder of the test has no button pictures";
  EXPECT_EQ(names[MappaEEG::CmInstant], "Instant");
  EXPECT_EQ(names[MappaEEG::CmViewBack], "Back");
  EXPECT_EQ(names[MappaEEG::CmElectrodes], "Electrodes");
  for (auto const& [id, name] : names) EXPECT_FALSE(name.empty()) << id;
}

TEST_F(RecordingMapTest, TooFewElectrodesAreSaidInTheWindowNotInABox) {
  auto rec = qextest::OpenMapped(5, Wave);
  TestMap* w = Open(*rec, false);
  EXPECT_EQ(w->GetMap(), nullptr);
  // boxes holds the message boxes that were raised during the test.
  EXPECT_TRUE(boxes.empty()) << "the map window is made with the recording: no box may stop the opening";
  EXPECT_EQ(w->GetMapMissingText(),
            "Not enough electrodes to compute map: 5 channels of this recording have a position on the head, "
            "at least 6 are needed.");
  // With no map to copy or to show electrodes on, both keys must simply return; the test checks
  // nothing more than that they do.
  w->Key(Qt::Key_C);
  w->Key(Qt::Key_E);
  // The reason is written where the map would be.
  const QImage shot = w->grab().toImage();
  const QRect area = w->GetMapRect();
  // Counts dark pixels in the map's place, clipped to the picture. The threshold is low because
  // thin letters leave few pixels darker than 128.
  int ink = 0;
  for (int y = area.top(); y < area.bottom() && y < shot.height(); ++y)
    for (int x = area.left(); x < area.right() && x < shot.width(); ++x)
      ink += shot.pixelColor(x, y).value() < 128;
  EXPECT_GT(ink, 10);
  // A missing map does not take the traces away.
  ASSERT_NE(w->GetTrax(), nullptr);
}

TEST_F(RecordingMapTest, PicturesOf2DAnd3DMaps) {
  auto rec = qextest::OpenMapped(32, Wave);
  for (bool is3D : {false, true}) {
    TestMap* w = Open(*rec, is3D);
    w->PlaceCursor(30);
    if (is3D) {
      w->GetMap()->ShowElectrodes(true);
      w->Get3D()->ViewLeft();
    }
    const QImage shot = w->grab().toImage();
    qextest::SaveShot(shot, is3D ? "mappa_eeg_3d" : "mappa_eeg_2d");
    // Looks at every fourth pixel in the left half and the upper nine tenths. A picture of 1200 by
    // 700 gives 150 * 158 = 23700 samples, of which more than 1000 must be strongly coloured.
    int coloured = 0;
    for (int y = 0; y < shot.height() * 9 / 10; y += 4)
      for (int x = 0; x < shot.width() / 2; x += 4) coloured += shot.pixelColor(x, y).saturation() > 80;
    EXPECT_GT(coloured, 1000) << is3D;
    gw.ClearWinAndChilds();
  }
}

}  // namespace

TEST_F(RecordingMapTest, TheLargestChannelShowsAtItsElectrode) {
  const std::vector<ElectInfo> plane = qextest::MontageElectrodes("biosemi64");
  // The position in the montage doubles as the channel number of the recording, so the montage's
  // order must match the channels'. An unknown name gives -1, which is caught before use.
  auto index = [&](const char* name) {
    for (size_t i = 0; i < plane.size(); ++i)
      if (plane[i].name == name) return static_cast<int>(i);
    return -1;
  };
  for (bool is3D : {false, true}) {
    std::map<std::string, QPointF> found;
    for (const char* name : {"T7", "T8", "Fpz", "Oz"}) {
      SCOPED_TRACE(std::string(is3D ? "3-D " : "2-D ") + name);
      const int big = index(name);
      ASSERT_GE(big, 0);
      // The chosen channel stays at 60 while the others keep within 2 of zero, so the map has a
      // single clear extreme.
      auto rec = qextest::OpenMapped(64, [big](int i, long long k) {
        return static_cast<float>(i == big ? 60.0 : 2.0 * std::sin(0.3 * i + 0.01 * static_cast<double>(k)));
      });
      TestMap* w = Open(*rec, is3D);
      ASSERT_NE(w->GetMap(), nullptr);
      const QImage shot = w->grab().toImage();
      const QRect area = w->GetMapRect();
      // Finds the extreme from the picture alone, by matching pixels to the colours of the bar.
      // This covers the whole path from samples to screen, including any mirroring.
      const QPointF at = qextest::ExtremeOnScreen(shot, area, w->GetPaletteRect()).at;
      ASSERT_GE(at.x(), 0) << "no pixel of the map reads as a colour of the bar";
      found[name] = at;
      if (!is3D) {
        // The electrode's place in the picture, and the nearest electrode to the extreme.
        auto* flat = dynamic_cast<Map2d*>(w->GetMap());
        ASSERT_NE(flat, nullptr);
        // Screen pixels per grid cell: the margins are taken off on both sides before dividing by
        // the grid size.
        const double sx = double(area.width() - 2 * flat->GetMarginX()) / flat->GetGridWidth();
        const double sy = double(area.height() - 2 * flat->GetMarginY()) / flat->GetGridHeight();
        // Turns an electrode's grid position into window pixels, the same coordinates that the
        // extreme was found in.
        auto screen = [&](int k) {
          const QPoint p = flat->GetElectrodePositions()[static_cast<size_t>(k)];
          return QPointF(area.left() + flat->GetMarginX() + p.x() * sx,
                         area.top() + flat->GetMarginY() + p.y() * sy);
        };
        int nearest = -1;
        double best = 1e9;
        for (int k = 0; k < 64; ++k) {
          const QPointF d = screen(k) - at;
          if (std::hypot(d.x(), d.y()) < best) best = std::hypot(d.x(), d.y()), nearest = k;
        }
        EXPECT_EQ(plane[static_cast<size_t>(nearest)].name, name) << at.x() << "," << at.y();
        const QPointF d = screen(big) - at;
        // Being nearest is not enough where electrodes are sparse, so the distance must also stay
        // below 6 % of the map's width.
        EXPECT_LT(std::hypot(d.x(), d.y()), 0.06 * area.width()) << at.x() << "," << at.y();
      }
      if (std::string(name) == "T8")
        qextest::SaveShot(shot, is3D ? "mappa_extreme_t8_3d" : "mappa_extreme_t8_2d");
      gw.ClearWinAndChilds();
    }
    // Seen from the top, nose up: left and right, front and back apart.
    const double w = 1200 / 2.0;
    // A quarter of 600 is 150 pixels, which T7 must lie to the left of T8. Screen y grows
    // downwards, so the next line puts Fpz above Oz. For the head, whose electrodes have no flat
    // grid positions here, this is the only check of place.
    EXPECT_LT(found["T7"].x() + 0.25 * w, found["T8"].x()) << is3D;
    EXPECT_LT(found["Fpz"].y() + 0.25 * w, found["Oz"].y()) << is3D;
  }
}

TEST_F(RecordingMapTest, ColourBarLabelsCanBeRead) {
  auto rec = qextest::OpenMapped(32, Wave);
  TestMap* w = Open(*rec, false);
  w->PlaceCursor(30);
  // Records the drawn texts with their fonts and boxes instead of pixels, so that size and place
  // can be checked exactly.
  qextest::TextCapture screen(w->width(), w->height());
  w->render(&screen);
  const QRect bar = w->GetPaletteRect();
  // The band reaches 40 pixels above and below the bar, because the numbers stand at its ends and
  // not inside it.
  const QRectF band(0, bar.top() - 40, w->GetMapRect().width(), bar.height() + 80);
  int numbers = 0;
  for (auto const& t : screen.Within(band, true)) {
    bool isNumber = false;
    QString(t.text.c_str()).replace(',', '.').toDouble(&isNumber);
    if (!isNumber) continue;
    ++numbers;
    EXPECT_GE(QFontMetricsF(t.font).height(), 12.0) << t.text;
    EXPECT_TRUE(QRectF(0, 0, w->width(), w->height()).contains(t.box)) << t.text << " is off the window";
  }
  EXPECT_EQ(numbers, 2) << "both ends of the colour bar are written";
}

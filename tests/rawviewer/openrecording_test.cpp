// What the recording viewer's open does to the recording: the default
// processor chain, the montages of the auto-load list and the electrode
// records of the scalp maps.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "formkit/montages/montagefile.h"
#include "support/synthetic_recording.h"
#include "support/test_support.h"
#include "syscore/user.h"
#include "tracecore/filters/filterprocessor.h"
#include "tracecore/recording/eegfileinfo.h"
#include "viewers/raw/rawviewer.h"

namespace {

using qextest::SyntheticRecording;
using qextest::SyntheticSpec;

// n EEG sensors, the first `positioned` of them with map positions.
std::unique_ptr<SyntheticRecording> Recording(int n, int positioned) {
  SyntheticSpec spec;
  spec.sensors = qextest::EEGSensors(n);
  auto rec = std::make_unique<SyntheticRecording>(spec);
  // EXPECT, not ASSERT: an ASSERT macro returns without a value, which a function returning the
  // recording cannot do.
  EXPECT_EQ(rec->Open(), 0);
  // Positions depend on the index, so the tests can work them out: sensor 1, named E2, lies at
  // (0.1, 0.05) on the flat map and at (0.1, 4.0, 0.5) in space. Sensors from `positioned` on get
  // no coordinates.
  for (int i = 0; i < positioned; ++i) {
    rec->Sensor(i)->SetCoords2D({0.1 * i, 0.05 * i});
    rec->Sensor(i)->SetCoords3D({0.1 * i, 3.0 + i, 0.5 * i});
  }
  return rec;
}

// Sensors the map can place. One without coordinates is not among them: of 12 sensors with 8
// positioned the tests expect 8.
std::list<SensorType const*> Mappable(EEGFileInfoType* rec) {
  std::list<SensorType const*> list;
  rec->GetTIT()->GetSensorsListOfType(list, rawviewer::kMappableSensors, Sensor::Physical);
  return list;
}

// The processors in chain order, each as its description and "+" when enabled or "-" when not; an
// empty description leaves the sign alone.
std::vector<std::string> ChainNames(EEGFileInfoType* rec) {
  std::vector<std::string> names;
  for (ProcBase* p : rec->GetTIT()->GetProcessors())
    names.push_back(std::string(p->GetDescr()) + (p->GetEnable() ? "+" : "-"));
  return names;
}

std::unique_ptr<UserType> Profile() {
  const std::string folder = qextest::MakeTempDir("user") + "/";
  auto user = std::make_unique<UserType>(folder.c_str(), "", 0);
  user->SetCFG(folder.c_str(), "User", 0);
  return user;
}

}  // namespace

TEST(DefaultProcessors, ChainOrderAndLaplacianNeedsNinePositionedSensors) {
  struct Case {
    int positioned;
    bool laplacian;
  };
  // The two sides of the limit: 8 positioned sensors give no Laplacian, 9 do. The recording has 12
  // sensors both times, so only the positioned ones can make the difference.
  for (Case c : {Case{8, false}, Case{9, true}}) {
    auto rec = Recording(12, c.positioned);
    const auto mappable = Mappable(rec.get());
    ASSERT_EQ(mappable.size(), static_cast<size_t>(c.positioned));
    rawviewer::InstallDefaultProcessors(rec.get(), nullptr, mappable, {});
    std::vector<std::string> expected = {"User Defined-"};
    if (c.laplacian) expected.push_back("-");
    expected.insert(expected.end(), {"Cephalic Mean Remover+", "Cephalic Trend Remover-"});
    std::vector<std::string> names = ChainNames(rec.get());
    // At least one filter must follow the fixed part: 4 processors without the Laplacian, 5 with
    // it. The assertion stops the test before the iterator below could be dereferenced past the
    // end of a shorter chain.
    ASSERT_GE(names.size(), expected.size() + 1) << c.positioned;
    // The spatial filters' descriptions are their own; check them by name.
    auto it = rec->GetTIT()->GetProcessors().begin();
    EXPECT_STREQ((*it)->GetName(), "User Defined Spatial Filter");
    EXPECT_FALSE((*it)->GetEnable());
    ++it;
    // Without the Laplacian the iterator already stands on the mean remover, so it may only
    // advance here when one is expected.
    if (c.laplacian) {
      EXPECT_STREQ((*it)->GetName(), "Small Laplacian") << c.positioned;
      EXPECT_FALSE((*it)->GetEnable());
      ++it;
    }
    EXPECT_STREQ((*it)->GetDescr(), "Cephalic Mean Remover");
    // Of the processors ahead of the time-domain filters, this is the one that starts enabled.
    EXPECT_TRUE((*it)->GetEnable());
    ++it;
    EXPECT_STREQ((*it)->GetDescr(), "Cephalic Trend Remover");
    EXPECT_FALSE((*it)->GetEnable());
    ++it;
    // Then the time-domain filters of the settings, the default three without
    // any, each with a filter for every sensor.
    int filters = 0;
    // Goes on from where the checks above left the iterator. Anything but a sensor filter in the
    // rest of the chain fails the cast, so nothing may be installed after or between the filters.
    for (; it != rec->GetTIT()->GetProcessors().end(); ++it) {
      auto* filter = dynamic_cast<ProcFilterSensorsList*>(*it);
      ASSERT_NE(filter, nullptr);
      EXPECT_NE(filter->GetFilter(rec->Sensor(0)), nullptr);
      ++filters;
    }
    EXPECT_EQ(filters, 3);
    rec->FileClose();
  }
}

TEST(Electrodes, TwoDAndThreeDFrames) {
  auto rec = Recording(3, 2);
  const auto sensors = Mappable(rec.get());
  const auto flat = rawviewer::MakeElectrodes(sensors, false);
  // The third sensor has no position and gives no electrode.
  ASSERT_EQ(flat.size(), 2u);
  EXPECT_EQ(flat[1].name, "E2");
  EXPECT_DOUBLE_EQ(flat[1].x, 0.1);
  EXPECT_DOUBLE_EQ(flat[1].y, 0.05);
  EXPECT_DOUBLE_EQ(flat[1].z, 0.0);
  EXPECT_TRUE(flat[1].on);
  const auto head = rawviewer::MakeElectrodes(sensors, true);
  EXPECT_DOUBLE_EQ(head[1].x, 0.1);
  // The head frame is built from the 3D position: x is kept, y is shifted down by 2.81 (3.0 + 1
  // gives 4.0, then 1.19) and z changes sign (0.5 to -0.5).
  EXPECT_DOUBLE_EQ(head[1].y, 4.0 - 2.81);
  EXPECT_DOUBLE_EQ(head[1].z, -0.5);
  rec->FileClose();
}

// The montages of the user's auto-load list, as the open loads them.
struct AutoLoadCase {
  const char* what;
  // Written as the list's Count whatever the length of `items`: with 0 or -2 the one item given is
  // not loaded.
  int count;
  std::vector<std::string> items;
  // The return value expected of AutoLoadMontages; a name listed twice counts once.
  int loaded;
};

TEST(AutoLoadMontages, CountsDuplicatesOrderAndFolder) {
  const std::string folder = formkit::MontageFolder();
  qextest::WriteFile(
      folder + "b.mnt",
      "<DOC><Montage><Name>B</Name><Trace Name=\"one\" Pos=\"E1\" Neg=\"E2\"/></Montage></DOC>");
  qextest::WriteFile(folder + "a.mnt",
                     "<DOC><Montage><Name>A</Name><Trace Name=\"two\" Pos=\"E3\" Neg=\"\"/></Montage></DOC>");
  // This file exists and names a sensor the recording has, so "../x" loading nothing shows that
  // the name was refused, not that the file was missing.
  qextest::WriteFile(folder + "../x.mnt",
                     "<DOC><Montage><Name>X</Name><Trace Name=\"out\" Pos=\"E3\"/></Montage></DOC>");
  const std::vector<AutoLoadCase> cases = {
      {"count 0", 0, {"a"}, 0},
      {"negative count", -2, {"a"}, 0},
      {"twice", 3, {"b", "a", "b"}, 2},
      // Names that would leave the montage folder are never followed.
      {"outside", 3, {"../x", "sub/x", "..\\x"}, 0},
  };
  for (const AutoLoadCase& c : cases) {
    // A new recording and profile for each case, so that neither montages nor list items carry
    // over from the case before.
    auto rec = Recording(4, 0);
    auto user = Profile();
    user->PutInt("MontageAutoLoad", "Count", c.count);
    for (size_t i = 0; i < c.items.size(); ++i)
      user->PutString("MontageAutoLoad", ("Item_" + std::to_string(i)).c_str(), c.items[i].c_str());
    std::list<SensorType const*> all;
    rec->GetTIT()->GetSensorsList(all, Sensor::All);
    EXPECT_EQ(formkit::AutoLoadMontages(*rec, *user, all), c.loaded) << c.what;
    if (c.loaded == 2) {
      // Sorted by name, whatever the order of the list: "A" first, then "B".
      EXPECT_EQ(rec->GetMontageList().GetUserMontage(0)->GetName(), "A");
      EXPECT_EQ(rec->GetMontageList().GetUserMontage(1)->GetName(), "B");
      // The first montage in sorted order becomes the current one, though the list starts with
      // "b".
      EXPECT_EQ(rec->GetMtgIndex(), 0);
    }
    rec->FileClose();
  }
}

TEST(AutoLoadMontages, TracesLeftRightAndAverageReference) {
  auto rec = Recording(4, 0);
  const std::string folder = formkit::MontageFolder();
  // Trace "one" has empty Pos and Neg and names its sensors in Left and Right instead. "two" lacks
  // one known sensor, "gone" both. Of the average reference sensors, "e4" differs from the
  // recording's E4 in case and "zz" is unknown.
  qextest::WriteFile(folder + "bip.mnt",
                     "<DOC><Montage><Name>Bip</Name>"
                     "<Trace Name=\"one\" Pos=\"\" Left=\"E1\" Neg=\"\" Right=\"E2\"/>"
                     "<Trace Name=\"two\" Pos=\"E3\" Neg=\"nowhere\"/>"
                     "<Trace Name=\"gone\" Pos=\"x\" Neg=\"y\"/>"
                     "<AR Sensor=\"e4\"/><AR Sensor=\"zz\"/></Montage></DOC>");
  qextest::WriteFile(folder + "none.mnt",
                     "<DOC><Montage><Name>None</Name><Trace Pos=\"q\" Neg=\"r\"/></Montage></DOC>");
  // Cut off in the middle of the XML. It stands first in the list later on, so the montages after
  // it must still load.
  qextest::WriteFile(folder + "broken.mnt", "<DOC><Montage><Name>broken");
  auto user = Profile();
  user->PutInt("MontageAutoLoad", "Count", 3);
  user->PutString("MontageAutoLoad", "Item_0", "broken");
  user->PutString("MontageAutoLoad", "Item_1", "bip");
  user->PutString("MontageAutoLoad", "Item_2", "none");
  std::list<SensorType const*> all;
  rec->GetTIT()->GetSensorsList(all, Sensor::All);
  const long long before = rec->GetMontageList().GetUserMontageCount();
  const int index = rec->GetMtgIndex();
  // Narrows the list to "none" alone. Item_1 and Item_2 stay in the profile, out of reach of the
  // count, so restoring Count and Item_0 below brings the whole list back.
  user->PutInt("MontageAutoLoad", "Count", 1);
  user->PutString("MontageAutoLoad", "Item_0", "none");
  // Traces that name no known sensor add no montage and leave the current
  // one; the report says so.
  std::string report;
  EXPECT_EQ(formkit::AutoLoadMontages(*rec, *user, all, &report), 0);
  EXPECT_EQ(rec->GetMtgIndex(), index);
  // The trace has no Name, so the report calls it by its sensors, "q-r".
  EXPECT_EQ(report,
            "Montage \"None\" not loaded: none of its traces can be shown, as a sensor it names is not in "
            "this recording: q-r (no q, r).");
  user->PutInt("MontageAutoLoad", "Count", 3);
  user->PutString("MontageAutoLoad", "Item_0", "broken");
  report.clear();
  // Of the three files only "bip" yields a montage.
  EXPECT_EQ(formkit::AutoLoadMontages(*rec, *user, all, &report), 1);
  // A trace with one of its sensors missing is left out, never drawn on the
  // other alone under its label.
  EXPECT_NE(report.find("Montage \"Bip\": 2 of 3 traces left out, as a sensor it names is not in this "
                        "recording: two (no nowhere), gone (no x, y)."),
            std::string::npos)
      << report;
  // Measured against the count taken before both calls, so the failed load of "none" must have
  // added nothing either.
  EXPECT_EQ(rec->GetMontageList().GetUserMontageCount(), before + 1);
  EXPECT_EQ(rec->GetMtgIndex(), 0);
  MontageType const* m = rec->GetMontageList().GetUserMontage(0);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->GetName(), "Bip");
  ASSERT_EQ(m->GetNumTraces(), 1u);
  // Left served as the positive sensor and Right as the negative one.
  EXPECT_EQ(m->GetChn(0)->GetSensorPos()->GetName(), "E1");
  EXPECT_EQ(m->GetChn(0)->GetSensorNeg()->GetName(), "E2");
  ASSERT_EQ(m->GetAvgSensors().size(), 1u);
  // "e4" found E4 regardless of case, and the unknown "zz" was dropped without costing the montage
  // its reference.
  EXPECT_EQ((*m->GetAvgSensors().begin())->GetName(), "E4");
  rec->FileClose();
}

// The vendor drivers as plug-ins of the program folder: descriptors, entry
// points, and the recording objects' shared behaviour.
#include <gtest/gtest.h>

#include <memory>

#include "formats/ant/antfileinfo.h"
#include "formats/brainvision/bvafamily.h"
#include "formats/common/driverfamily.h"
#include "formats/ctf/ctffileinfo.h"
#include "formats/egi/egifileinfo.h"
#include "formats/micromed/trcfileinfo.h"
#include "support/driver_plugin.h"
#include "tracecore/recording/descriptors.h"

namespace {

// Opens each vendor driver file as a plug-in and checks what its entry points return: the
// descriptor's texts, mode and extensions, then an object made and destroyed through the plug-in.
// Each table row becomes one test of its own. The plain tests further down leave the plug-in files
// aside and use the drivers' classes directly, for the errors AddEvent throws and for how dated
// times print their day and clock.
struct Plugin {
  char const* file;
  char const* name;
  char const* description;
  int mode;
  std::vector<char const*> extensions;
};

class VendorPlugin : public testing::TestWithParam<Plugin> {};

TEST_P(VendorPlugin, PublishesItsDescriptorAndEntryPoints) {
  Plugin const& p = GetParam();
  qextest::DriverPlugin plugin;
  ASSERT_TRUE(qextest::OpenDriverPlugin(p.file, plugin)) << p.file;
  FileTypeDescr d;
  EXPECT_EQ(plugin.describe(&d), 0);
  EXPECT_STREQ(d.GetName(), p.name);
  EXPECT_STREQ(d.GetDescription(), p.description);
  EXPECT_EQ(d.m_nMode, p.mode);
  // Only the listed extensions are tried, so a driver that accepts further ones still passes.
  for (char const* ext : p.extensions) EXPECT_TRUE(d.IsExtComp(ext)) << ext;
  FileInfo* object = plugin.create(nullptr);
  ASSERT_NE(object, nullptr);
  for (int caps : {0x101, 0x401, 0x402, 0x404, 0x420})
    EXPECT_FALSE(object->IsFileCapableOf(static_cast<Vx::File::Caps>(caps)));
  // Destroy takes the address of the pointer and sets the pointer to null; a null address is
  // answered with -10.
  EXPECT_EQ(plugin.destroy(nullptr, &object), 0);
  EXPECT_EQ(object, nullptr);
  EXPECT_EQ(plugin.destroy(nullptr, nullptr), -10);
}

INSTANTIATE_TEST_SUITE_P(
    All, VendorPlugin,
    testing::Values(
        Plugin{"EepImport.qxd", "ANT Neuro File", "ANT Neuro File", 0x8001, {"cnt"}},
        Plugin{"MegDsImport.qxd", "CTF MEG File", "CTF MEG File", 0x4001, {"ctf", "meg4"}},
        Plugin{"GeodesicImport.qxd", "EGI File", "Electrical Geodesics File", 0x0001, {"raw"}},
        Plugin{"MicromedImport.qxd", "Micromed File", "Micromed File", 0x8001, {"trc"}},
        Plugin{
            "ScanCntImport.qxd", "NeuroScan EEG File", "NeuroScan EEG File", 0x8001, {"nsc", "eeg", "cnt"}},
        Plugin{
            "CompetitionImport.qxd", "BCI Competition File", "BCI Competition File", 0x4001, {"cmp", "dat"}}),
    [](testing::TestParamInfo<Plugin> const& info) {
      // gtest allows no dot in a test name, so the file name is cut at its first one:
      // "EepImport.qxd" becomes "EepImport".
      std::string name = info.param.file;
      return name.substr(0, name.find('.'));
    });

TEST(VendorDrivers, EventsAndTimesOfTheFamily) {
  ANTFileInfoType ant;
  ant.CreateObjects();
  XEventType* type = ant.CreateNewEventType("1", Event::Class::Spot, Event::BuildMode::Editable, "");
  ANTTime a(10, 512), b(11, 512);
  // An event may begin and end on the same tick, but one that ends a tick before it begins (11,
  // then 10) throws.
  EXPECT_NE(ant.AddEvent(type, a, a, nullptr), nullptr);
  EXPECT_THROW(ant.AddEvent(type, b, a, nullptr), qexdrv::DriverEventError);
  // Caught by hand because the text is checked too, which EXPECT_THROW alone would not do.
  try {
    ant.AddEvent(nullptr, a, b, nullptr);
    FAIL();
  } catch (qexdrv::DriverEventError const& e) {
    EXPECT_STREQ(e.what(), "ANTEventType NULL");
  }
  // Dated times: the date as every dated time writes it, the clock from the ticks.
  ANTTime t(static_cast<long long>(3725.5 * 512), 512);
  // The year counts from 1900, so 108 is 2008. The ticks make 3725.5 s, which is 1 h 2 min 5.5 s;
  // without milliseconds the half second is dropped, not rounded up.
  t.SetDate(3, 7, 108);
  EXPECT_EQ(t.GetString(XTime::dtDate), "3/7/2008");
  EXPECT_EQ(t.GetString(XTime::dtTime), "01:02:05");
  EXPECT_EQ(t.GetString(XTime::dtTimeMs), "01:02:05.500");
  // The caller owns the clone. The cast proves that copying through the base pointer keeps the
  // derived type, and the year shows that the date came along.
  std::unique_ptr<XTime> clone(t.Clone());
  ASSERT_NE(dynamic_cast<ANTTime*>(clone.get()), nullptr);
  EXPECT_EQ(clone->GetYear(), 2008u);
  TRCTime m(0, 256);
  m.SetDate(5, 3, 123);
  m.SetTime(10, 30, 15, 0);
  EXPECT_EQ(m.GetString(XTime::dtDateTime), "5/3/2023, 10:30:15");
  CtfFileInfoType ctf;
  ctf.CreateObjects();
  EXPECT_THROW(ctf.AddEvent(nullptr, CtfTime(1, 1), CtfTime(1, 1), nullptr), qexdrv::DriverEventError);
}

// The date of a dated time runs on past every midnight the recording does
// (into a new year, over a leap day), in the one form the BrainVision and
// ANT drivers share; a time without a date shows its clock alone.
TEST(VendorDrivers, DatedTimesCarryTheDayPastMidnight) {
  struct Case {
    int day, month, year;  // 0: no date
    long long seconds;     // after a start at 23:59:50
    const char* shown;     // with milliseconds
  } const cases[] = {
      {1, 1, 2020, 15, "2/1/2020, 00:00:05.000"},
      {1, 1, 2020, 86395, "2/1/2020, 23:59:45.000"},
      {31, 12, 2019, 3 * 86400, "3/1/2020, 23:59:50.000"},
      {28, 2, 2020, 20, "29/2/2020, 00:00:10.000"},
      {0, 0, 0, 15, "00:00:05.000"},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.shown);
    ANTTime ant(c.seconds * 512, 512);
    // This SetDate wants years since 1900 (2020 goes in as 120), while the BVATime one below takes
    // the full year.
    if (c.year) ant.SetDate(static_cast<unsigned>(c.day), static_cast<unsigned>(c.month), c.year - 1900);
    // The ticks count on from this clock: 15 s after 23:59:50 is 00:00:05 on the next day.
    ant.SetTime(23, 59, 50, 0);
    EXPECT_EQ(ant.GetString(XTime::dtDateTimeMs), c.shown);
    // The same instant at another rate, so the text must not depend on ticks per second.
    BVATime bva(c.seconds * 500, 500);
    if (c.year) {
      bva.SetDate(static_cast<unsigned>(c.day), static_cast<unsigned>(c.month), c.year);
      bva.SetTime(23, 59, 50, 0);
      EXPECT_EQ(bva.GetString(XTime::dtDateTimeMs), c.shown);
    }
  }
}

}  // namespace

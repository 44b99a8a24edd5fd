/*
 * Checks how the Spectrum section of the platform configuration is read into SPECT::Globals and
 * written back, and what the text lookups for entities and band measures give in and out of range.
 * The configuration tests write keys into a WinPlatform, call LoadInfo and look at the result; the
 * first one also saves and reads the keys again. Keys that are not written leave the built-in
 * values, so each test sets just the ones it checks.
 */
#include <gtest/gtest.h>

#include "freqstore/spectglobals.h"
#include "syscore/platformobject.h"

namespace {

TEST(SpectGlobals, LoadsBandAndMeasureSelections) {
  WinPlatform platform;
  // Three characters for eight bands: a '1' at index 0 and 2 selects those bands, and bands past
  // the end of the text count as not selected.
  platform.WriteCfgString("Spectrum", "BandSelect", "101");
  platform.WriteCfgString("Spectrum", "MeasureSelect", "00000000");
  platform.WriteCfgDouble("Spectrum", "Band_2_Freq_Lo", 8.5);
  platform.WriteCfgString("Spectrum", "Band2Name", "Alpha");
  SPECT::Globals g;
  g.LoadInfo(&platform);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(g.GetBand(i).selected, i == 0 || i == 2) << i;
  EXPECT_DOUBLE_EQ(g.GetBand(2).lo, 8.5);
  // The upper edge was not written, so band 2 keeps its default of 12 Hz beside the loaded lower
  // edge of 8.5.
  EXPECT_DOUBLE_EQ(g.GetBand(2).hi, 12.0);
  EXPECT_STREQ(g.GetBand(2).name, "Alpha");
  EXPECT_STREQ(g.GetBand(3).name, "noname");
  EXPECT_DOUBLE_EQ(g.GetTotalBandLo(), 0.0);
  for (int i = 0; i < 8; ++i) EXPECT_FALSE(g.IsMeasSelected(i));
  // Saving keeps at least one measure: Power.
  g.SaveInfo(&platform);
  // The loaded selection was all zeros. SaveInfo switches Power on in the object as well as in the
  // stored text, as the last check shows.
  EXPECT_EQ(platform.ReadCfgStdString("Spectrum", "MeasureSelect", ""), "10000000");
  // The short text "101" is written back padded to one character for each of the eight bands.
  EXPECT_EQ(platform.ReadCfgStdString("Spectrum", "BandSelect", ""), "10100000");
  EXPECT_TRUE(g.IsMeasSelected(SPECT::Meas::Power));
}

TEST(SpectGlobals, ParametersSkipEmptyNamesAndKeepTheLaterValue) {
  WinPlatform platform;
  // Slot 1 has an empty name, so its value 9 is dropped. Slots 0 and 2 share a name, so 2.5
  // replaces 1.5 and a single entry remains.
  platform.WriteCfgInt("Spectrum", "ParamsCount", 3);
  platform.WriteCfgString("Spectrum", "Param_0_Name", "Gain");
  platform.WriteCfgDouble("Spectrum", "Param_0_Value", 1.5);
  platform.WriteCfgString("Spectrum", "Param_1_Name", "");
  platform.WriteCfgDouble("Spectrum", "Param_1_Value", 9);
  platform.WriteCfgString("Spectrum", "Param_2_Name", "Gain");
  platform.WriteCfgDouble("Spectrum", "Param_2_Value", 2.5);
  SPECT::Globals g;
  g.LoadInfo(&platform);
  ASSERT_EQ(g.Params().size(), 1u);
  EXPECT_DOUBLE_EQ(g.Params().at("Gain"), 2.5);
  g.LoadInfo(nullptr);  // nothing happens without a platform
  EXPECT_EQ(g.Params().size(), 1u);
}

TEST(SpectGlobals, EntitiesAndTexts) {
  SPECT::Globals g;
  EXPECT_EQ(g.GetMeasEntity(), SPECT::Entity::Amplitude);
  g.SetMeasEntity(SPECT::Entity::CoherMod);
  // The value 4 lies outside the known entities; the setter ignores it and CoherMod stays.
  g.SetMeasEntity(static_cast<SPECT::Entity::Type>(4));
  EXPECT_EQ(g.GetMeasEntity(), SPECT::Entity::CoherMod);
  EXPECT_EQ(g.GetCurrMeasEntityStr(), "Coher. Mod.");
  EXPECT_EQ(g.GetMeasEntityStr(4), "");
  // Index 8 is the first one past the eight measures; lookups out of range give an empty text.
  EXPECT_EQ(g.GetBandMeasName(8), "");
  EXPECT_EQ(g.GetBandMeasName(6), "Log(Rel Pow)");
  EXPECT_EQ(g.GetBandMeasUnit(0), "µV²");
  // The text holds two percent characters. A printf-style format prints them as one, while
  // printing the text directly shows both.
  EXPECT_EQ(g.GetBandMeasUnit(2), "%%");
  EXPECT_DOUBLE_EQ(g.GetTotalBandLo(), 1.0);
  EXPECT_NE(g.GetFFTEngine(), nullptr);
  // A copy shares the engine of its source and does not make one of its own.
  SPECT::Globals copy(g);
  EXPECT_EQ(copy.GetFFTEngine(), g.GetFFTEngine());
  // Each call gives the same object, so a test that changes it must put the values back for the
  // tests that follow.
  EXPECT_EQ(SPECT::GetGlobals(), SPECT::GetGlobals());
}

}  // namespace

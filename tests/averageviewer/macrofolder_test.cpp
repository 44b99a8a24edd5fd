// The macro folder of the Average Manager: macros listed by name, super
// macros written and read back, in any case, without deleted macros or
// lines that are paths.
#include "viewers/average/building/macrofolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "support/test_support.h"

using namespace averageviewer;

// Builds a folder of .max and .sma files, changes it on disk and checks what listing, reading,
// writing and loading give back. ReadSuperMacro gets the existing macros as an argument, so the
// folder is listed again once C.max is removed.
TEST(MacroFolder, SuperMacroSelectsTheMacrosStillThereInAnyCase) {
  const std::string folder = qextest::MakeTempDir("macrofolder") + "/";
  for (char const* name : {"A", "p300", "C"}) {
    ErpMacroType m;
    m.m_PreMS = -123;
    ASSERT_EQ(m.SaveAs((folder + name + ".max").c_str()), 0);
  }
  std::ofstream(folder + "notes.txt") << "x";
  const auto macros = ListMacroFiles(folder, ".max");
  ASSERT_EQ(macros, (std::vector<std::string>{"A", "C", "p300"}));

  ASSERT_TRUE(WriteSuperMacro(folder + "Set.sma", {"A", "Deleted", "C"}));
  EXPECT_EQ(ListMacroFiles(folder, ".sma"), (std::vector<std::string>{"Set"}));
  std::filesystem::remove(folder + "C.max");
  const auto now = ListMacroFiles(folder, ".max");
  EXPECT_EQ(ReadSuperMacro(folder, folder + "Set.sma", now), (std::vector<std::string>{"A"}));

  // P300 finds p300 despite its carriage return, and a finds A. The two paths, the empty line and
  // the removed C give nothing. The result comes in the order of the listing, not of this file.
  std::ofstream(folder + "Mixed.sma") << "P300\r\na\n../A\nsub/A\n\nC\n";
  EXPECT_EQ(ReadSuperMacro(folder, folder + "Mixed.sma", now), (std::vector<std::string>{"A", "p300"}));
  EXPECT_TRUE(ReadSuperMacro(folder, folder + "none.sma", now).empty());

  const MacroList loaded = LoadMacros(folder, {"A", "p300"});
  ASSERT_EQ(loaded.size(), 2u);
  EXPECT_EQ(loaded.front()->m_PreMS, -123);
  EXPECT_FALSE(WriteSuperMacro(folder + "no/such/Set.sma", {"A"}));
}

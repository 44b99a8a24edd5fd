// The file-name check of the dialogs: forbidden characters, dot-only names,
// reserved device names and the length limit.
#include "formkit/helpers/filename.h"

#include <gtest/gtest.h>

#include <string>

TEST(IsValidFileName, Cases) {
  struct Case {
    std::string name;
    int result;
  };
  const Case cases[] = {
      {"Macro1", 0},
      {"my.macro.max", 0},
      {".hidden", 0},
      {"...", 46},
      {".", 46},
      {"a:b", 58},
      {"a\\b", 92},
      {"a/b", 47},
      {"a\tb", 9},
      {"x?.max", 63},
      {"a|b", 124},
      {"\"q\"", 34},
      {"con", -4},
      {"Con.txt", -4},
      {"CON.max", -4},
      {"console", 0},
      {"COM1.txt", -7},
      {"com9", -15},
      {"LPT1", -16},
      {"LPTX", -55},
      {"aux", -3},
      {"NUL.x", -5},
      {"prn", -6},
      {"clock$", -2},
      {"CLOCK$.max", -2},
      {"clocks", 0},
      {"COM10", 0},
      {"", -1},
      {"caf\xe9", -23},
      // Names typed here are UTF-8: their letters are accepted, stray bytes are not.
      {"M\xc3\xbcller", 0},
      {"\xe6\xb8\xac\xe5\xae\x9a.max", 0},
      {"a\xc3", -61},
      {"\xc3(x", -61},
  };
  for (Case const& c : cases) EXPECT_EQ(IsValidFileName(c.name.c_str()), c.result) << c.name;
  EXPECT_EQ(IsValidFileName(nullptr), -1);
  EXPECT_EQ(IsValidFileName(std::string(255, 'a').c_str()), 0);
  EXPECT_EQ(IsValidFileName(std::string(256, 'a').c_str()), -1);
  EXPECT_EQ(IsValidFileName(std::string(300, '.').c_str()), -1);
}

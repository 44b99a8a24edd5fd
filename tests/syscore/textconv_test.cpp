#include "syscore/textconv.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>
#include <thread>

namespace {

TEST(TextConv, WideAndUtf8RoundTrip) {
  const char* utf8 = "\xC2\xB5V \xC2\xB1 \xE2\x82\xAC \xF0\x9F\x98\x80";  // "µV ± € 😀"
  const std::wstring wide = L"\u00B5V \u00B1 \u20AC \U0001F600";
  EXPECT_EQ(std::wstring(UnicodeOf(utf8)), wide);
  EXPECT_STREQ(AnsiOf(wide.c_str()), utf8);

  std::wstring w;
  EXPECT_EQ(CharToWideString(w, utf8), wide.size());
  EXPECT_EQ(w, wide);
  EXPECT_EQ(StringToWideString(w, std::string(utf8)), wide.size());
  std::string s;
  EXPECT_EQ(WideStringToString(s, wide), std::strlen(utf8));
  EXPECT_EQ(s, utf8);
  EXPECT_EQ(WideCharToString(s, nullptr), 0u);
  EXPECT_STREQ(AnsiOf(nullptr), "");
  EXPECT_EQ(std::wstring(UnicodeOf(nullptr)), L"");
}

TEST(TextConv, BadInputIsReplacedNotDropped) {
  // A stray continuation byte, an overlong "/", a truncated sequence, a surrogate.
  EXPECT_EQ(std::wstring(UnicodeOf("a\x80"
                                   "b\xC0\xAF"
                                   "c\xE2\x82")),
            L"a\uFFFDb\uFFFD\uFFFDc\uFFFD\uFFFD");
  const wchar_t bad[] = {L'x', static_cast<wchar_t>(0xD800), static_cast<wchar_t>(0x110000), 0};
  EXPECT_STREQ(AnsiOf(bad), "x??");
  EXPECT_FALSE(syscore::IsValidUtf8("\xED\xA0\x80"));  // encoded surrogate
  EXPECT_TRUE(syscore::IsValidUtf8("plain \xC2\xB5"));
  // A name to show: one U+FFFD for each byte that is not text, the rest as it is.
  EXPECT_EQ(syscore::ReadableUtf8("caf\xE9.edf"), "caf\xEF\xBF\xBD.edf");
  EXPECT_EQ(syscore::ReadableUtf8("\xE2\x82|\xC3\xA9"), "\xEF\xBF\xBD\xEF\xBF\xBD|\xC3\xA9");
}

// A name written into a text: the bytes that are not UTF-8 read as Latin-1, so
// two names that differ in such a byte stay two texts.
TEST(TextConv, NamesAsTextReadNonUtf8BytesAsLatin1) {
  struct Case {
    std::string bytes, text;
  } const cases[] = {
      {"plain.qex", "plain.qex"},
      {"j\xE9", "j\xC3\xA9"},
      {"j\xE8", "j\xC3\xA8"},
      {"j\xC3\xA9", "j\xC3\xA9"},                       // UTF-8 already
      {"\xE2\x82|\xC3\xA9", "\xC3\xA2\xC2\x82|\xC3\xA9"},  // a cut character, then a whole one
      {"a\xEF\xBF\xBD", "a\xEF\xBF\xBD"},                // U+FFFD itself stays
      {"", ""},
  };
  for (Case const& c : cases) {
    EXPECT_EQ(syscore::NameAsText(c.bytes), c.text) << c.bytes;
    EXPECT_TRUE(syscore::IsValidUtf8(syscore::NameAsText(c.bytes))) << c.bytes;
  }
}

TEST(TextConv, FixedBuffersCutLongTextsWithoutSplittingCharacters) {
  std::string longText(4094, 'a');
  longText += "\xC2\xB5\xC2\xB5";  // 4098 bytes, 4096 characters
  const std::wstring w = UnicodeOf(longText.c_str());
  EXPECT_EQ(w.size(), 4095u);
  EXPECT_EQ(w.back(), L'\u00B5');
  // 4094 'a' and a two-byte character do not fit in 4095 bytes: the character goes whole.
  const std::wstring wide = std::wstring(4094, L'a') + L"\u00B5";
  EXPECT_EQ(std::string(AnsiOf(wide.c_str())), std::string(4094, 'a'));
}

TEST(TextConv, BuffersBelongToTheCallingThread) {
  const char* mine = AnsiOf(L"main");
  std::string other;
  std::thread([&] { other = AnsiOf(L"worker"); }).join();
  EXPECT_STREQ(mine, "main");
  EXPECT_EQ(other, "worker");
}

TEST(TextConv, UpperCaseTouchesOnlyAsciiLetters) {
  std::string name = "fp1-a\xC3\xA4z";  // "fp1-aäz"
  ToUpperVoid(name);
  EXPECT_EQ(name, "FP1-A\xC3\xA4Z");
  EXPECT_EQ(ToUpperStr("cz"), "CZ");
}

TEST(TextConv, Cp1252MatchesPythonsCodecAndRoundTrips) {
  std::ifstream in(QEX_TEST_SOURCE_DIR + "/cp1252_reference.txt");
  ASSERT_TRUE(in) << "cp1252_reference.txt (made by cp1252_reference.py) is missing";
  unsigned byte = 0, code = 0;
  int rows = 0;
  while (in >> std::hex >> byte >> code) {
    ++rows;
    const std::string single(1, static_cast<char>(byte));
    std::string expected;
    const std::wstring wide(1, static_cast<wchar_t>(code));
    WideStringToString(expected, wide);
    EXPECT_EQ(syscore::Cp1252ToUtf8(single), expected) << "byte " << byte;
    EXPECT_EQ(syscore::Utf8ToCp1252(expected), single) << "byte " << byte;
  }
  EXPECT_EQ(rows, 251);
  // The five undefined bytes survive a round trip too.
  const std::string undefinedBytes = "\x81\x8D\x8F\x90\x9D";
  EXPECT_EQ(syscore::Utf8ToCp1252(syscore::Cp1252ToUtf8(undefinedBytes)), undefinedBytes);
  // What the code page cannot hold, and broken UTF-8, become the replacement.
  EXPECT_EQ(syscore::Utf8ToCp1252("\xE2\x86\x92 \xFF"), "? ?");
  EXPECT_EQ(syscore::Utf8ToCp1252("\xE2\x86\x92", '_'), "_");
}

TEST(TextConv, CutUtf8KeepsWholeCharacters) {
  std::string s = "ab\xE2\x82\xAC";  // "ab€"
  syscore::CutUtf8(s, 4);
  EXPECT_EQ(s, "ab");
  s = "ab\xE2\x82\xAC";
  syscore::CutUtf8(s, 5);
  EXPECT_EQ(s, "ab\xE2\x82\xAC");
}

}  // namespace

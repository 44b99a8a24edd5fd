/*
 * Converts text between UTF-8, wide characters and Windows code page 1252, and makes file names of
 * unknown encoding presentable. Input in UTF-8 goes through one strict decoder, which takes a
 * character or a single bad byte at a time, so callers differ only in what they put in place of a
 * bad byte. Output in UTF-8 is built by one encoder, except that valid characters of a file name
 * are copied as they stand. The two functions returning a pointer share no buffer with each other,
 * and each thread has its own.
 */
#include "syscore/textconv.h"

#include <cstring>
#include <cwchar>

namespace syscore {
namespace {

// Lies above U+10FFFF, the last code point, so no decoded character can be mistaken for it.
constexpr char32_t kInvalid = 0xFFFFFFFF;
constexpr char32_t kReplacement = 0xFFFD;
// Counts the terminating zero, so callers leave room for one element less.
constexpr size_t kBufferSize = 4096;

// Decodes the character at text[pos] and advances pos; kInvalid (one byte
// consumed) for a byte that does not start a valid, shortest-form sequence.
char32_t DecodeUtf8(std::string_view text, size_t& pos) {
  const auto b0 = static_cast<unsigned char>(text[pos]);
  if (b0 < 0x80) {
    ++pos;
    return b0;
  }
  size_t len = 0;
  char32_t cp = 0;
  char32_t min = 0;
  // 0xC0 and 0xC1 could only start overlong forms of ASCII, and 0xF5 upwards only values past
  // U+10FFFF, so none of them is taken as a lead byte.
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    len = 2, cp = b0 & 0x1F, min = 0x80;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    len = 3, cp = b0 & 0x0F, min = 0x800;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    len = 4, cp = b0 & 0x07, min = 0x10000;
  } else {
    ++pos;
    return kInvalid;
  }
  // A sequence cut off by the end of the text gives up its lead byte alone; the bytes after it are
  // then tried, and rejected, one by one.
  if (pos + len > text.size()) {
    ++pos;
    return kInvalid;
  }
  for (size_t i = 1; i < len; ++i) {
    const auto b = static_cast<unsigned char>(text[pos + i]);
    if ((b & 0xC0) != 0x80) {
      // Skipping only the lead byte keeps a valid character that follows a broken one: in E9 41
      // the 'A' is still decoded.
      ++pos;
      return kInvalid;
    }
    // Each continuation byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC, the euro
    // sign.
    cp = (cp << 6) | (b & 0x3F);
  }
  // The lead byte does not settle everything: E0 80 80 comes out as 0, below the 0x800 a
  // three-byte form needs, and ED A0 80 as the surrogate 0xD800.
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
    ++pos;
    return kInvalid;
  }
  pos += len;
  return cp;
}

// Appends the UTF-8 form of a code point; '?' for one that has none.
void EncodeUtf8(char32_t cp, std::string& out) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp >= 0xD800 && cp <= 0xDFFF) {
    // Tested before the three-byte branch, whose range would otherwise take surrogates in and
    // produce bytes that DecodeUtf8 rejects.
    out.push_back('?');
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp <= 0x10FFFF) {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back('?');
  }
}

// Yields one wide character per code point or bad byte, and stops after maxChars of them without
// splitting any.
std::wstring Widen(std::string_view text, size_t maxChars) {
  std::wstring out;
  size_t pos = 0;
  while (pos < text.size() && out.size() < maxChars) {
    char32_t cp = DecodeUtf8(text, pos);
    out.push_back(static_cast<wchar_t>(cp == kInvalid ? kReplacement : cp));
  }
  return out;
}

std::string Narrow(const wchar_t* text, size_t count) {
  std::string out;
  out.reserve(count);
  for (size_t i = 0; i < count; ++i) EncodeUtf8(static_cast<char32_t>(text[i]), out);
  return out;
}

// Code points of the bytes 0x80..0x9F; the rest of the code page is Latin-1.
constexpr char16_t kCp1252High[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                      0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                      0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                      0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Gives the byte for a code point, or -1 when the page has none. U+20AC is found at index 0 and
// becomes 0x80; U+0081 stands in the table as itself, while U+0080 does not and gives -1.
int Cp1252Byte(char32_t cp) {
  if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) return static_cast<int>(cp);
  for (int i = 0; i < 32; ++i)
    if (kCp1252High[i] == cp) return 0x80 + i;
  return -1;
}

}  // namespace

std::string Cp1252ToUtf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (char c : bytes) {
    const auto b = static_cast<unsigned char>(c);
    // Only 0x80 to 0x9F need the table; 0xB5 is its own code point and comes out as C2 B5.
    EncodeUtf8(b >= 0x80 && b < 0xA0 ? kCp1252High[b - 0x80] : b, out);
  }
  return out;
}

std::string Utf8ToCp1252(std::string_view text, char replacement) {
  std::string out;
  out.reserve(text.size());
  size_t pos = 0;
  while (pos < text.size()) {
    char32_t cp = DecodeUtf8(text, pos);
    // kInvalid is sorted out first so that a bad byte and an unmappable character both end as one
    // replacement byte.
    int b = cp == kInvalid ? -1 : Cp1252Byte(cp);
    out.push_back(b < 0 ? replacement : static_cast<char>(b));
  }
  return out;
}

bool IsValidUtf8(std::string_view bytes) {
  size_t pos = 0;
  while (pos < bytes.size())
    if (DecodeUtf8(bytes, pos) == kInvalid) return false;
  return true;
}

namespace {

// Valid characters as they are; each byte that is not part of one as the
// character `stand(byte)`.
template <typename Stand>
std::string WithInvalidBytes(std::string_view bytes, Stand stand) {
  std::string out;
  out.reserve(bytes.size());
  size_t pos = 0;
  while (pos < bytes.size()) {
    // The decoder moves pos, so the start is kept to find the bad byte or to copy the whole
    // character.
    const size_t start = pos;
    if (DecodeUtf8(bytes, pos) == kInvalid)
      EncodeUtf8(stand(static_cast<unsigned char>(bytes[start])), out);
    else
      out.append(bytes.substr(start, pos - start));
  }
  return out;
}

}  // namespace

std::string ReadableUtf8(std::string_view bytes) {
  return WithInvalidBytes(bytes, [](unsigned char) { return kReplacement; });
}

std::string NameAsText(std::string_view bytes) {
  return WithInvalidBytes(bytes, [](unsigned char byte) { return static_cast<char32_t>(byte); });
}

void CutUtf8(std::string& text, size_t maxBytes) {
  if (text.size() <= maxBytes) return;
  // text[cut] is the first byte dropped, and it exists because the text is longer than maxBytes.
  // With C3 A9 and a limit of 1 it is A9, a continuation byte, so the cut moves back to 0.
  size_t cut = maxBytes;
  // Step back over continuation bytes to the start of the character that would be split.
  while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
  text.resize(cut);
}

}  // namespace syscore

const wchar_t* UnicodeOf(const char* text) {
  thread_local wchar_t buffer[syscore::kBufferSize];
  std::wstring w =
      syscore::Widen(text ? std::string_view(text) : std::string_view(), syscore::kBufferSize - 1);
  // The extra element is the terminator; Widen's limit of 4095 makes the total fit.
  std::wmemcpy(buffer, w.c_str(), w.size() + 1);
  return buffer;
}

const char* AnsiOf(const wchar_t* text) {
  thread_local char buffer[syscore::kBufferSize];
  std::string s = text ? syscore::Narrow(text, std::wcslen(text)) : std::string();
  // Cutting happens on the UTF-8 bytes, since one wide character can take up to four of them.
  syscore::CutUtf8(s, syscore::kBufferSize - 1);
  std::memcpy(buffer, s.c_str(), s.size() + 1);
  return buffer;
}

size_t CharToWideString(std::wstring& out, const char* text) {
  out = syscore::Widen(text ? std::string_view(text) : std::string_view(), std::wstring::npos);
  return out.size();
}

size_t StringToWideString(std::wstring& out, const std::string& text) {
  // The string's own length is used, so a zero byte inside it is converted like any other
  // character instead of ending the text.
  out = syscore::Widen(text, std::wstring::npos);
  return out.size();
}

size_t WideStringToString(std::string& out, const std::wstring& text) {
  out = syscore::Narrow(text.data(), text.size());
  return out.size();
}

size_t WideCharToString(std::string& out, const wchar_t* text) {
  out = text ? syscore::Narrow(text, std::wcslen(text)) : std::string();
  return out.size();
}

void ToUpperVoid(std::string& text) {
  for (char& c : text)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
}

std::string ToUpperStr(std::string text) {
  ToUpperVoid(text);
  return text;
}

#pragma once
#include <cstddef>
#include <string>
#include <string_view>

// Text conversions. Texts live in memory as UTF-8 (the suite's "ANSI code page"),
// wide texts as wchar_t code points. Conversions never fail: a byte that is not
// part of valid UTF-8 becomes U+FFFD, a wide character with no UTF-8 form
// (a surrogate or a value beyond U+10FFFF) becomes '?'.

// UTF-8 to wide characters. The result lives in a buffer of 4096 wide characters
// of the calling thread, overwritten by that thread's next call; longer texts are
// cut to 4095 characters.
const wchar_t* UnicodeOf(const char* text);
// Wide characters to UTF-8, in a buffer of 4096 bytes of the calling thread,
// overwritten by that thread's next call; longer texts are cut to 4095 bytes at a
// character boundary.
const char* AnsiOf(const wchar_t* text);

// UTF-8 to wide characters without a length limit; the count of wide characters.
size_t CharToWideString(std::wstring& out, const char* text);
size_t StringToWideString(std::wstring& out, const std::string& text);
// Wide characters to UTF-8 without a length limit; the count of bytes.
size_t WideStringToString(std::string& out, const std::wstring& text);
size_t WideCharToString(std::string& out, const wchar_t* text);

// Upper case of the ASCII letters, byte by byte; bytes of multi-byte UTF-8
// characters stay as they are, so the text stays valid UTF-8 in any locale.
void ToUpperVoid(std::string& text);
std::string ToUpperStr(std::string text);

namespace syscore {

// Files whose format fixes single-byte texts in Windows code page 1252 ("µ" is
// the byte 0xB5) are converted at the file's boundary. The five bytes the code
// page leaves undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D) map to the control
// characters of the same value, so every byte survives a round trip.
std::string Cp1252ToUtf8(std::string_view bytes);
// Characters the code page cannot hold, and bytes that are not valid UTF-8,
// become the replacement byte.
std::string Utf8ToCp1252(std::string_view text, char replacement = '?');

// True when the bytes are valid UTF-8 (no overlong forms, no surrogates).
bool IsValidUtf8(std::string_view bytes);

// The bytes as valid UTF-8 to show: valid characters as they are, each byte
// that is not part of one as U+FFFD. A file name in another encoding (Latin-1
// "caf\xE9") so reads "caf\uFFFD".
std::string ReadableUtf8(std::string_view bytes);
// A text made from a file name, kept apart from the texts of other names: valid
// characters as they are, each byte that is not part of one as the Latin-1
// character of that value (a name that is not UTF-8 is most often Latin-1), so
// "j\xE9" reads "j\u00E9" and "j\xE8" stays another text.
std::string NameAsText(std::string_view bytes);

// Cuts the text to at most maxBytes bytes without splitting a UTF-8 character.
void CutUtf8(std::string& text, size_t maxBytes);

}  // namespace syscore

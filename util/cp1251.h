#pragma once
// Conversion between the program's CP1251 texts and UTF-8 at the edges
// (file system, command line, standard error, Qt).
#include <optional>
#include <string>
#include <string_view>

// Every CP1251 byte has a Unicode character, so this never fails.
std::string Cp1251ToUtf8(std::string_view cp1251);
// Empty when the text is not valid UTF-8 or holds a character CP1251 cannot hold.
std::optional<std::string> Utf8ToCp1251(std::string_view utf8);
// Single code point conversion; 0 when CP1251 has no form for it (and cp != 0).
unsigned char UnicodeToCp1251(char32_t cp, bool& ok);
char32_t Cp1251ToUnicode(unsigned char c);

// For naming a text that CP1251 cannot hold (say, in an error message): every character
// without a CP1251 form and every byte that is not valid UTF-8 becomes "?".
std::string Utf8ToCp1251Lossy(std::string_view utf8);
// The characters of a UTF-8 text; every byte that is not valid UTF-8 becomes U+FFFD.
std::u32string Utf8ToUnicodeLossy(std::string_view utf8);

// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The quelt developers
// Licensed under the GNU GPL, version 3 or later; see LICENSE.
#pragma once
// Conversion between the program's CP1251 texts and UTF-8 at the edges
// (file system, command line, standard error, Qt).
#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace NCp1251 {

// Unicode characters of the bytes 0x80..0xBF; 0xC0..0xFF are U+0410..U+044F in order.
// 0x98 has no character in the code page; it is carried as the control U+0098 so that
// every byte still converts, but nothing converts back to it.
inline constexpr std::array<char32_t, 64> kHigh = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021, // 0x80
    0x20AC, 0x2030, 0x0409, 0x2039, 0x040A, 0x040C, 0x040B, 0x040F, // 0x88
    0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, // 0x90
    0x0098, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F, // 0x98
    0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7, // 0xA0
    0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407, // 0xA8
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7, // 0xB0
    0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457, // 0xB8
};
inline constexpr unsigned char kUndefinedByte = 0x98;

} // namespace NCp1251

// Decodes the UTF-8 character at `pos` into `cp` and moves past it. False, with `pos` where
// it was, for a stray continuation byte, a truncated sequence, an overlong form, a surrogate
// or a value above U+10FFFF. Usable in constant expressions: the program's fixed texts are
// converted with it when the program is compiled (util/ansitext.h).
constexpr bool DecodeUtf8(std::string_view text, size_t& pos, char32_t& cp) {
    const auto lead = static_cast<unsigned char>(text[pos]);
    size_t length = 0;
    char32_t minimum = 0;
    if (lead < 0x80) {
        cp = lead;
        ++pos;
        return true;
    } else if ((lead & 0xE0) == 0xC0) {
        length = 2, minimum = 0x80, cp = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3, minimum = 0x800, cp = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4, minimum = 0x10000, cp = lead & 0x07;
    } else {
        return false;
    }
    if (text.size() - pos < length) {
        return false;
    }
    for (size_t i = 1; i < length; ++i) {
        const auto c = static_cast<unsigned char>(text[pos + i]);
        if ((c & 0xC0) != 0x80) {
            return false;
        }
        cp = (cp << 6) | (c & 0x3F);
    }
    if (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        return false;
    }
    pos += length;
    return true;
}

// Single code point conversion; 0 when CP1251 has no form for it (and cp != 0).
constexpr unsigned char UnicodeToCp1251(char32_t cp, bool& ok) {
    ok = true;
    if (cp < 0x80) {
        return static_cast<unsigned char>(cp);
    }
    if (cp >= 0x0410 && cp <= 0x044F) {
        return static_cast<unsigned char>(0xC0 + (cp - 0x0410));
    }
    for (size_t i = 0; i < NCp1251::kHigh.size(); ++i) {
        if (NCp1251::kHigh[i] == cp && 0x80 + i != NCp1251::kUndefinedByte) {
            return static_cast<unsigned char>(0x80 + i);
        }
    }
    ok = false;
    return 0;
}

constexpr char32_t Cp1251ToUnicode(unsigned char c) {
    if (c < 0x80) {
        return c;
    }
    if (c >= 0xC0) {
        return 0x0410 + (c - 0xC0);
    }
    return NCp1251::kHigh[c - 0x80];
}

// Every CP1251 byte has a Unicode character, so this never fails.
std::string Cp1251ToUtf8(std::string_view cp1251);
// The same into `utf8`, replacing what it held; its room is reused.
void Cp1251ToUtf8(std::string_view cp1251, std::string& utf8);
// Empty when the text is not valid UTF-8 or holds a character CP1251 cannot hold.
std::optional<std::string> Utf8ToCp1251(std::string_view utf8);

// A name as a message shows it, on one line: every control character (0x00-0x1F and 0x7F)
// becomes "?". A CR or LF in a file name would otherwise start a line of its own in a dialog,
// on standard error and in the log, where it could pass for a line the program wrote.
std::string ShownName(std::string_view cp1251);
// For naming a text that CP1251 cannot hold (say, in an error message): every character
// without a CP1251 form and every byte that is not valid UTF-8 becomes "?", and so does every
// control character, as in ShownName.
std::string Utf8ToCp1251Lossy(std::string_view utf8);
// The characters of a UTF-8 text; every byte that is not valid UTF-8 becomes U+FFFD.
std::u32string Utf8ToUnicodeLossy(std::string_view utf8);

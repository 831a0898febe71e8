// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The quelt developers
// Licensed under the GNU GPL, version 3 or later; see LICENSE.
#include "util/cp1251.h"

#include <algorithm>

namespace {

void AppendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        // The code page holds nothing beyond the Basic Multilingual Plane.
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

} // namespace

std::string Cp1251ToUtf8(std::string_view cp1251) {
    std::string out;
    Cp1251ToUtf8(cp1251, out);
    return out;
}

void Cp1251ToUtf8(std::string_view cp1251, std::string& utf8) {
    // Most names are ASCII, which is the same in both: copied whole up to the first other byte.
    const auto other = std::find_if(cp1251.begin(), cp1251.end(),
                                    [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
    const auto ascii = static_cast<size_t>(other - cp1251.begin());
    utf8.assign(cp1251.substr(0, ascii));
    if (ascii == cp1251.size()) {
        return;
    }
    utf8.reserve(ascii + (cp1251.size() - ascii) * 3);
    for (char c : cp1251.substr(ascii)) {
        AppendUtf8(utf8, Cp1251ToUnicode(static_cast<unsigned char>(c)));
    }
}

namespace {

// Converts `utf8` character by character. A byte that is not valid UTF-8, or a character
// CP1251 lacks, becomes `substitute`, or ends the conversion with nothing when it is 0.
std::optional<std::string> ToCp1251(std::string_view utf8, char substitute) {
    std::string out;
    out.reserve(utf8.size());
    size_t pos = 0;
    while (pos < utf8.size()) {
        char32_t cp = 0;
        bool ok = DecodeUtf8(utf8, pos, cp);
        unsigned char c = 0;
        if (ok)
            c = UnicodeToCp1251(cp, ok);
        else
            ++pos; // one undecodable byte, one substitute
        if (!ok && substitute == 0)
            return std::nullopt;
        out += ok ? static_cast<char>(c) : substitute;
    }
    return out;
}

} // namespace

std::optional<std::string> Utf8ToCp1251(std::string_view utf8) {
    return ToCp1251(utf8, 0);
}

namespace {

bool IsControl(char c) {
    return static_cast<unsigned char>(c) < 0x20 || c == 0x7F;
}

} // namespace

std::string ShownName(std::string_view cp1251) {
    std::string shown(cp1251);
    std::replace_if(shown.begin(), shown.end(), IsControl, '?');
    return shown;
}

std::string Utf8ToCp1251Lossy(std::string_view utf8) {
    return ShownName(*ToCp1251(utf8, '?'));
}

std::u32string Utf8ToUnicodeLossy(std::string_view utf8) {
    std::u32string out;
    size_t pos = 0;
    while (pos < utf8.size()) {
        char32_t cp = 0;
        if (!DecodeUtf8(utf8, pos, cp)) {
            cp = 0xFFFD;
            ++pos;
        }
        out += cp;
    }
    return out;
}

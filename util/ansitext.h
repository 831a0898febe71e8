// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The quelt developers
// Licensed under the GNU GPL, version 3 or later; see LICENSE.
#pragma once
// The program's fixed texts, written in the sources as readable UTF-8 and kept as CP1251
// bytes converted when the program is compiled:
//
//     inline constexpr std::string_view kFileNotFound = Cp1251Text<"файл не найден">;
//
// A literal that is not valid UTF-8, or holds a character CP1251 lacks, fails the build.
// The bytes are followed by a zero byte, so data() also serves where a C string is wanted
// (a printf format). In an expression, "..."_cp gives the text as a std::string. Texts that
// are only known at run time are converted by Utf8ToCp1251 (util/cp1251.h), which tells a text
// CP1251 cannot hold.
#include "util/cp1251.h"

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

// A string literal as a template argument.
template <size_t N> struct TUtf8Literal {
    char Bytes[N]{};
    constexpr TUtf8Literal(const char (&text)[N]) { // NOLINT: made from a literal
        for (size_t i = 0; i < N; ++i) {
            Bytes[i] = text[i];
        }
    }
    constexpr std::string_view View() const { return {Bytes, N - 1}; }
};

namespace NAnsiText {

// Converts `utf8` into `out` (when given) and returns the number of CP1251 bytes. Reached
// in a constant evaluation, the throw makes the text's constant ill-formed: the build stops
// at the literal that is not valid UTF-8 or holds a character CP1251 lacks.
constexpr size_t ToCp1251(std::string_view utf8, char* out) {
    size_t size = 0;
    for (size_t pos = 0; pos < utf8.size(); ++size) {
        char32_t cp = 0;
        bool ok = false;
        if (!DecodeUtf8(utf8, pos, cp)) {
            throw "the text is not valid UTF-8";
        }
        const unsigned char c = UnicodeToCp1251(cp, ok);
        if (!ok) {
            throw "the text holds a character that CP1251 lacks";
        }
        if (out != nullptr) {
            out[size] = static_cast<char>(c);
        }
    }
    return size;
}

// The CP1251 bytes of the literal and a terminating zero, exactly as many as needed.
template <TUtf8Literal Utf8>
inline constexpr auto kBytes = [] {
    std::array<char, ToCp1251(Utf8.View(), nullptr) + 1> bytes{};
    ToCp1251(Utf8.View(), bytes.data());
    return bytes;
}();

} // namespace NAnsiText

template <TUtf8Literal Utf8>
inline constexpr std::string_view Cp1251Text{NAnsiText::kBytes<Utf8>.data(),
                                             NAnsiText::kBytes<Utf8>.size() - 1};

// The same text where an expression wants a std::string: "Файл "_cp + name. The bytes are
// converted when the program is compiled; only the copy is made at run time.
template <TUtf8Literal Utf8> std::string operator""_cp() {
    return std::string(Cp1251Text<Utf8>);
}

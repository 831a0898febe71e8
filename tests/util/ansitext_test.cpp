// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The quelt developers
// Licensed under the GNU GPL, version 3 or later; see LICENSE.
#include "util/ansitext.h"

#include "tests/util/ansi.h"

#include <gtest/gtest.h>

// A text CP1251 can hold gives a constant; one it cannot does not compile.
template <TUtf8Literal Utf8>
concept Cp1251Constant = requires {
    typename std::array<int, NAnsiText::ToCp1251(Utf8.View(), nullptr)>;
};
static_assert(Cp1251Constant<"Ошибка: файл №1 «а» — €">);
static_assert(!Cp1251Constant<"中文">);     // outside the code page
static_assert(!Cp1251Constant<"\xC2\x98">); // U+0098 stands for the byte without a character
static_assert(!Cp1251Constant<"ab\xD0">);   // truncated
static_assert(!Cp1251Constant<"\xC0\xAF">); // overlong

// The compile-time conversion gives the bytes the run-time one gives, and a zero after them.
TEST(Cp1251Text, SameBytesAsTheRunTimeConversion) {
    const std::pair<std::string_view, std::string> cases[] = {
        {Cp1251Text<"">, Ansi("")},
        {Cp1251Text<"ZORVEK">, Ansi("ZORVEK")},
        {Cp1251Text<"файл не найден">, Ansi("файл не найден")},
        {Cp1251Text<"ЁёЂђЎў№€™«»\u00A0\u00AD">, Ansi("ЁёЂђЎў№€™«»\u00A0\u00AD")},
        {Cp1251Text<"АБВГДЕЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯабвгдежзийклмнопрстуфхцчшщъыьэюя">,
         Ansi("АБВГДЕЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯабвгдежзийклмнопрстуфхцчшщъыьэюя")},
    };
    for (const auto& [constant, converted] : cases) {
        EXPECT_EQ(constant, converted);
        EXPECT_EQ(constant.data()[constant.size()], '\0');
    }
    EXPECT_EQ(Cp1251Text<"Ёё №">, "\xA8\xB8 \xB9");
}

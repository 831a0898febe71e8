// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The quelt developers
// Licensed under the GNU GPL, version 3 or later; see LICENSE.
#include "util/cp1251.h"

#include <gtest/gtest.h>

TEST(Cp1251, EveryDefinedByteRoundTrips) {
    for (int b = 0; b < 256; ++b) {
        if (b == 0x98) {
            continue;
        }
        const std::string text(1, static_cast<char>(b));
        const std::optional<std::string> back = Utf8ToCp1251(Cp1251ToUtf8(text));
        ASSERT_TRUE(back.has_value()) << "byte " << b;
        EXPECT_EQ(*back, text) << "byte " << b;
    }
}

TEST(Cp1251, KnownCharacters) {
    const std::pair<std::string, std::string> cases[] = {
        {"\xC0\xFF", "\xD0\x90\xD1\x8F"}, // А я
        {"\xA8\xB8", "\xD0\x81\xD1\x91"}, // Ё ё
        {"\x88", "\xE2\x82\xAC"},         // €
        {"\xB9", "\xE2\x84\x96"},         // №
        {"\xA5\xB4", "\xD2\x90\xD2\x91"}, // Ґ ґ
        {"\xA0", "\xC2\xA0"},             // no-break space
        {std::string("a\0b", 3), std::string("a\0b", 3)},
    };
    for (const auto& [cp1251, utf8] : cases) {
        EXPECT_EQ(Cp1251ToUtf8(cp1251), utf8);
        EXPECT_EQ(Utf8ToCp1251(utf8), cp1251);
    }
}

// 0x98 has no character: it still converts out, but nothing converts back to it.
TEST(Cp1251, UndefinedByteIsOneWay) {
    EXPECT_EQ(Cp1251ToUtf8("\x98"), "\xC2\x98");
    EXPECT_FALSE(Utf8ToCp1251("\xC2\x98").has_value());
    bool ok = true;
    UnicodeToCp1251(0x98, ok);
    EXPECT_FALSE(ok);
    EXPECT_EQ(UnicodeToCp1251(0, ok), 0);
    EXPECT_TRUE(ok);
}

TEST(Cp1251, RejectsInvalidOrUnrepresentableUtf8) {
    const std::string cases[] = {
        "\xC0\x80",         // overlong NUL
        "\xC1\xBF",         // overlong two-byte
        "\xE0\x80\xAF",     // overlong three-byte "/"
        "\xF0\x80\x80\xAF", // overlong four-byte "/"
        "\xED\xA0\x80",     // surrogate
        "\xED\xBF\xBF",     // surrogate
        "\xF4\x90\x80\x80", // above U+10FFFF
        "\xF8\x88\x80\x80\x80",
        "\xFF",
        "\x80",             // stray continuation byte
        "ab\xD0",           // truncated at the end
        "\xE2\x82",         // truncated three-byte
        "\xD0\x41",         // lead byte without continuation
        "\xE4\xB8\xAD",     // valid, but CP1251 has no Chinese letters
        "\xF0\x9F\x98\x80", // valid, outside the code page
    };
    for (const std::string& utf8 : cases) {
        EXPECT_FALSE(Utf8ToCp1251(utf8).has_value()) << ::testing::PrintToString(utf8);
    }
}

// Control characters in a shown name become "?", so that the name stays on its one line;
// everything else is kept, also in the lossy form.
TEST(Cp1251, ShownNamesHaveNoControlCharacters) {
    const std::string controls("a\r\nb\tc\x1b\x7f\0d", 10);
    EXPECT_EQ(ShownName(controls), "a??b?c???d");
    EXPECT_EQ(ShownName("\xC0 \xFF ~"), "\xC0 \xFF ~");
    EXPECT_EQ(Utf8ToCp1251Lossy(controls), "a??b?c???d");
    EXPECT_EQ(Utf8ToCp1251Lossy("\xE4\xB8\xAD\n\xD0\x90"), "??\xC0");
}

TEST(Cp1251, LossyFormsKeepWhatCanBeKept) {
    EXPECT_EQ(Utf8ToCp1251Lossy("a\xE4\xB8\xAD\xD0\x90\xFF\xE2\x82"), "a?\xC0???");
    EXPECT_EQ(Utf8ToUnicodeLossy("a\xE4\xB8\xAD\xFF"), std::u32string(U"a\u4E2D\uFFFD"));
}

// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The quelt developers
// Licensed under the GNU GPL, version 3 or later; see LICENSE.
#include "util/text.h"

#include <gtest/gtest.h>

#include <map>

TEST(ReplaceStr, ReplacesLeftToRightWithoutOverlapOrRescan) {
    struct Case {
        std::string text, search, replacement, expected;
    };
    const Case cases[] = {
        {"line one\r\nline two", "\r\n", "", "line oneline two"},
        {"aaaa", "aa", "b", "bb"}, // no overlapping matches
        {"aaa", "aa", "b", "ba"},  // left to right
        {"ab", "a", "aa", "aab"},  // the inserted text is not searched again
        {"abc", "", "x", "abc"},   // empty search text: unchanged
        {"", "a", "b", ""},
        {"xax", "x", "", "a"},
        {"a|b|c", "|", "\r\n", "a\r\nb\r\nc"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ReplaceStr(c.text, c.search, c.replacement), c.expected) << c.text;
    }
}

TEST(IIF, PicksByCondition) {
    EXPECT_EQ(IIF("yes", "no", true), "yes");
    EXPECT_EQ(IIF("yes", "no", false), "no");
}

TEST(TextBeforeAfter, SplitAtFirstSeparator) {
    struct Case {
        std::string text, separator, before, after;
    };
    const Case cases[] = {
        {"./sub/a.exe", ".", "", "/sub/a.exe"},
        {"abc", "x", "abc", ""}, // missing separator: all before, nothing after
        {"a;b;c", ";", "a", "b;c"},
        {"a;", ";", "a", ""},
        {";a", ";", "", "a"},
        {"key\r\nvalue\r\n", "\r\n", "key", "value\r\n"},
        {"abc", "", "abc", ""}, // an empty separator never occurs
        {"", ";", "", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TextBefore(c.text, c.separator), c.before) << c.text;
        EXPECT_EQ(TextAfter(c.text, c.separator), c.after) << c.text;
    }
}

TEST(TrimSpaces, RemovesOnlyBlanksAtBothEnds) {
    const std::pair<std::string, std::string> cases[] = {
        {"  *.exe ", "*.exe"}, {"a  b", "a  b"}, {"\ta\t", "\ta\t"},
        {" \t ", "\t"},        {"   ", ""},      {"", ""},
    };
    for (const auto& [text, expected] : cases) {
        EXPECT_EQ(TrimSpaces(text), expected) << '"' << text << '"';
    }
}

TEST(ExcludeTrailingSlash, DropsOneSlashFromTextsLongerThanTwo) {
    const std::pair<std::string, std::string> cases[] = {
        {"/data/", "/data"}, {"/data//", "/data/"}, {"/data", "/data"}, {"ab/", "ab"},
        {"/", "/"},          {"//", "//"},          {"a/", "a/"},       {"", ""},
    };
    for (const auto& [text, expected] : cases) {
        EXPECT_EQ(ExcludeTrailingSlash(text), expected) << text;
    }
}

TEST(Words, CountPositionAndExtract) {
    struct Case {
        std::string text, delimiters;
        int n;
        int count, position;
        std::string word;
    };
    const Case cases[] = {
        {"  AB  CD ", " ", 1, 2, 3, "AB"},
        {"  AB  CD ", " ", 2, 2, 7, "CD"},
        {"  AB  CD ", " ", 3, 2, 0, ""},
        {"x yz", " ", 2, 2, 3, "yz"}, // last word runs to the end
        {"A1 b\r\nc", " \r\n", 3, 3, 7, "c"},
        {"   ", " ", 1, 0, 0, ""},
        {"", " ", 1, 0, 0, ""},
        {"ab cd", "", 1, 1, 1, "ab cd"}, // no delimiters: one word
        {"ab cd", " ", 0, 2, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("\"" + c.text + "\" n=" + std::to_string(c.n));
        EXPECT_EQ(WordCount(c.text, c.delimiters), c.count);
        EXPECT_EQ(WordPosition(c.n, c.text, c.delimiters), c.position);
        EXPECT_EQ(ExtractWord(c.n, c.text, c.delimiters), c.word);
    }
}

// Every letter pair of the code page, checked against every byte: letters map to their
// partner, everything else (digits, signs, µ, the undefined 0x98) stays.
TEST(AnsiCase, MapsEveryCp1251LetterPairAndNothingElse) {
    std::map<unsigned char, unsigned char> upperOf;
    for (int c = 'a'; c <= 'z'; ++c) {
        upperOf[static_cast<unsigned char>(c)] = static_cast<unsigned char>(c - 0x20);
    }
    for (int c = 0xE0; c <= 0xFF; ++c) { // а..я -> А..Я
        upperOf[static_cast<unsigned char>(c)] = static_cast<unsigned char>(c - 0x20);
    }
    const std::pair<unsigned char, unsigned char> others[] = {
        {0xB8, 0xA8}, // ё Ё
        {0x90, 0x80}, // ђ Ђ
        {0x83, 0x81}, // ѓ Ѓ
        {0x9A, 0x8A}, // љ Љ
        {0x9C, 0x8C}, // њ Њ
        {0x9D, 0x8D}, // ќ Ќ
        {0x9E, 0x8E}, // ћ Ћ
        {0x9F, 0x8F}, // џ Џ
        {0xA2, 0xA1}, // ў Ў
        {0xBC, 0xA3}, // ј Ј
        {0xB4, 0xA5}, // ґ Ґ
        {0xBA, 0xAA}, // є Є
        {0xBF, 0xAF}, // ї Ї
        {0xB3, 0xB2}, // і І
        {0xBE, 0xBD}, // ѕ Ѕ
    };
    for (const auto& [lower, upper] : others) {
        upperOf[lower] = upper;
    }
    std::map<unsigned char, unsigned char> lowerOf;
    for (const auto& [lower, upper] : upperOf) {
        lowerOf[upper] = lower;
    }
    for (int b = 0; b < 256; ++b) {
        const auto c = static_cast<unsigned char>(b);
        const std::string text(1, static_cast<char>(c));
        const unsigned char up = upperOf.count(c) ? upperOf[c] : c;
        const unsigned char low = lowerOf.count(c) ? lowerOf[c] : c;
        EXPECT_EQ(static_cast<unsigned char>(AnsiUpperCase(text)[0]), up) << "byte " << b;
        EXPECT_EQ(static_cast<unsigned char>(AnsiLowerCase(text)[0]), low) << "byte " << b;
    }
}

TEST(AnsiCase, SameTextIgnoresLetterCaseOnly) {
    // "Ёлка.TXT" against "ёЛКА.txt"
    EXPECT_TRUE(AnsiSameText("\xA8\xEB\xEA\xE0.TXT", "\xB8\xCB\xCA\xC0.txt"));
    EXPECT_EQ(AnsiUpperCase("\xB8\xEB\xEA\xE0 a1"), "\xA8\xCB\xCA\xC0 A1");
    EXPECT_FALSE(AnsiSameText("\xB8", "\xE5")); // ё is not е
    EXPECT_FALSE(AnsiSameText("abc", "abcd"));
    EXPECT_FALSE(AnsiSameText("a-b", "a_b"));
    EXPECT_TRUE(AnsiSameText("", ""));
}

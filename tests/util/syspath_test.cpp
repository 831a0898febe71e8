// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The quelt developers
// Licensed under the GNU GPL, version 3 or later; see LICENSE.
#include "util/syspath.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

// A text reaches a path, and a path a text, only through the named conversions.
static_assert(!std::is_constructible_v<TSysPath, std::string>);
static_assert(!std::is_constructible_v<TSysPath, const char*>);
static_assert(!std::is_constructible_v<TSysPath, std::string_view>);
static_assert(!std::is_convertible_v<TSysPath, std::string>);
static_assert(!std::is_convertible_v<TSysPath, std::string_view>);
static_assert(!std::is_convertible_v<TSysPath, const char*>);

TEST(SysPath, FromCp1251ConvertsOrRefusesAZeroByte) {
    struct Case {
        std::string cp1251;
        std::optional<std::string> bytes;
    };
    const Case cases[] = {
        {"/tmp/\xF4\xE0\xE9\xEB", "/tmp/\xD1\x84\xD0\xB0\xD0\xB9\xD0\xBB"}, // "файл"
        {"", ""},
        {"\x98", "\xC2\x98"}, // the byte without a character is carried, not lost
        // A zero byte would cut the name short, so it names no file at all.
        {std::string("/tmp/a\0b", 8), std::nullopt},
        {std::string("\0", 1), std::nullopt},
    };
    for (const Case& c : cases) {
        const std::optional<TSysPath> path = TSysPath::FromCp1251(c.cp1251);
        ASSERT_EQ(path.has_value(), c.bytes.has_value()) << c.cp1251;
        TSysPath reused = TSysPath::FromSystem("/a/longer/path/whose/room/is/reused");
        EXPECT_EQ(reused.AssignCp1251(c.cp1251), c.bytes.has_value()) << c.cp1251;
        if (path) {
            EXPECT_EQ(path->View(), *c.bytes);
            EXPECT_EQ(std::string(path->c_str()), *c.bytes);
            EXPECT_EQ(reused, *path);
            EXPECT_EQ(path->empty(), c.bytes->empty());
        }
    }
}

TEST(SysPath, BackToCp1251StrictOrForAMessage) {
    struct Case {
        std::string bytes;
        std::optional<std::string> strict;
        std::string lossy;
    };
    const Case cases[] = {
        {"/tmp/\xD1\x84\xD0\xB0\xD0\xB9\xD0\xBB", "/tmp/\xF4\xE0\xE9\xEB", "/tmp/\xF4\xE0\xE9\xEB"},
        {"", "", ""},
        {"/\xE4\xB8\xAD.txt", std::nullopt, "/?.txt"}, // a character CP1251 lacks
        {"/\xFF.txt", std::nullopt, "/?.txt"},         // a byte that is not UTF-8
        {"/a\nb", "/a\nb", "/a?b"}, // a line break cannot start a line in a message
    };
    for (const Case& c : cases) {
        const TSysPath path = TSysPath::FromSystem(c.bytes);
        EXPECT_EQ(path.View(), c.bytes);
        EXPECT_EQ(path.ToCp1251(), c.strict) << c.bytes;
        EXPECT_EQ(path.ToCp1251Lossy(), c.lossy) << c.bytes;
    }
}

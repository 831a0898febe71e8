// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The quelt developers
// Licensed under the GNU GPL, version 3 or later; see LICENSE.
// Names of added files: relative names, the verification file's full name, path identity.
#include "core/addname.h"
#include "tests/util/ansi.h"
#include "tests/util/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

namespace {

TEST(RelativeName, RestAfterTheLeadingBaseDirectory) {
    struct Case {
        const char* path;
        const char* base;
        const char* expected;
    } const cases[] = {
        {"/data/Sub/Report.TXT", "/data", "./Sub/Report.TXT"}, // case kept as it is
        {"/data/Отчёт.txt", "/data", "./Отчёт.txt"},
        {"/tools/a.exe", "/", ".tools/a.exe"}, // the root as base directory
        {"/data2/x.txt", "/data", ".2/x.txt"}, // base text followed by more name
        {"/data/sub/a", "/data/", ".sub/a"},   // a base typed with a trailing "/"
        {"/Data/a.txt", "/data", ""},          // case differs: not under the base
        {"/home/u/data/a.txt", "/data", ""},   // base text inside the path only
        {"/other/a.txt", "/data", ""},
        {"/data", "/data", ""}, // nothing after the base directory
        {"/data/a", "", ""},
    };
    for (const Case& c : cases) {
        const std::string base = Ansi(c.base);
        const std::string name = RelativeName(Ansi(c.path), base);
        EXPECT_EQ(name, Ansi(c.expected)) << c.path << " under " << c.base;
        if (!name.empty()) { // the base directory and the name without its dot: the path
            EXPECT_EQ(base + name.substr(1), Ansi(c.path));
        }
    }
}

TEST(VrfFullName, ProgramDirectoryOnlyForABareName) {
    EXPECT_EQ(VrfFullName("/lists/a.vrf", "/opt/quelt/"), "/lists/a.vrf");
    EXPECT_EQ(VrfFullName("sub/a.vrf", "/opt/quelt/"), "sub/a.vrf");
    EXPECT_EQ(VrfFullName("a.vrf", "/opt/quelt/"), "/opt/quelt/a.vrf");
    EXPECT_EQ(VrfFullName("", "/opt/quelt/"), "");
}

TEST(SameFilePath, ComparesNormalisedAbsolutePathsExactly) {
    TempDir dir;
    MakeDir(dir / "sub");
    MakeFile(dir / "sub/List.vrf");
    MakeSymlink(dir.path() + "/sub", dir / "link");
    const std::string file = dir / "sub/List.vrf";

    EXPECT_TRUE(SameFilePath(file, file));
    EXPECT_TRUE(SameFilePath(file, dir.path() + "//sub/./List.vrf"));
    EXPECT_TRUE(SameFilePath(file, dir.path() + "/sub/../sub/List.vrf"));
    EXPECT_TRUE(SameFilePath(file, dir / "link/List.vrf"));
    EXPECT_FALSE(SameFilePath(file, dir / "sub/list.vrf")); // names distinguish case
    EXPECT_FALSE(SameFilePath(file, dir / "sub/List.vrf2"));
    EXPECT_FALSE(SameFilePath(file, ""));
    EXPECT_FALSE(SameFilePath("", ""));

    // A relative path is taken from the current directory.
    const std::string previous = std::filesystem::current_path().string();
    ASSERT_EQ(::chdir(dir.path().c_str()), 0);
    EXPECT_TRUE(SameFilePath(file, "sub/List.vrf"));
    ASSERT_EQ(::chdir(previous.c_str()), 0);
}

} // namespace
